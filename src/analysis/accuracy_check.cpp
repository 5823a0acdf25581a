/*
 * Recomputes what a run's eigenpairs should satisfy from the stored matrix, eigenvalues and
 * eigenvectors, and turns the figures into labelled text. check_accuracy only reads the state and
 * gathers everything into a report, with the solver's diagnostics copied in beside the
 * measurements. accuracy_rows formats that report alone, and format_accuracy_table joins the same
 * rows into lines, so the table and the plain text show the same values. Matrices and vectors are
 * used from index 1, and eigenvector k is column k.
 */
#include "analysis/accuracy_check.h"

#include <algorithm>
#include <charconv>
#include <cmath>

#include "core/number_text.h"
#include "core/texts.h"

namespace tesmera {

namespace {

size_t ix(int i) { return static_cast<size_t>(i); }

constexpr const char* kOverflowText = TESMERA_TR_NOOP("tesmera", "オーバーフロー (overflow)");

// Three significant digits in exponent form: these are error sizes, not results.
std::string error_text(double value) {
  // An exact zero reads as "0" and not as "0.00e+00".
  if (value == 0.0) return "0";
  char buffer[32];
  // The precision counts digits after the point, so 0.000012345 becomes "1.23e-05". The longest
  // such text is far shorter than the buffer, so the error code is not looked at.
  const auto end = std::to_chars(buffer, buffer + sizeof buffer, value,
                                 std::chars_format::scientific, 2).ptr;
  return std::string(buffer, end);
}

}  // namespace

AccuracyReport check_accuracy(const AnalysisState& state, const JacobiDiagnostics& diagnostics) {
  AccuracyReport report;
  // The clamp keeps every index below within the tables. With a count of 0 the loops do not run
  // and the measured errors stay 0.
  const int n = std::clamp<int>(state.var_count, 0, kMaxVars);
  report.var_count = n;
  report.sample_count = state.sample_count;
  report.matrix_kind = state.matrix_kind;
  report.rotations = diagnostics.rotations;
  report.rotation_cap = diagnostics.rotation_cap;
  report.max_relative_off_diagonal = diagnostics.max_relative_off_diagonal;
  report.threshold = diagnostics.threshold;
  report.determinant = state.det_val;

  const VarMatrix& s = state.s_mat;
  const VarMatrix& v = state.eig_vec;
  for (int i = 1; i <= n; ++i) {
    for (int j = 1; j <= n; ++j) {
      report.matrix_scale = std::max(report.matrix_scale, std::abs(s[ix(i)][ix(j)]));
    }
    report.trace += s[ix(i)][ix(i)];
  }
  // An all-zero matrix never passes the determinant test; keep the residual absolute there.
  const double scale = report.matrix_scale > 0.0 ? report.matrix_scale : 1.0;

  // For each eigenpair, the worst row of S v - λ v, relative to the matrix's size. For S = [[2,
  // 1], [1, 2]] and v = (1, 1)/√2, λ = 3 gives 0, while λ = 3.01 would give 0.01 * 0.7071 / 2,
  // about 0.0035.
  for (int k = 1; k <= n; ++k) {
    const double lambda = state.eig_val[ix(k)];
    report.eigenvalue[ix(k)] = lambda;
    report.eigen_sum += lambda;
    double worst = 0.0;
    for (int i = 1; i <= n; ++i) {
      double sv = 0.0;
      for (int j = 1; j <= n; ++j) sv += s[ix(i)][ix(j)] * v[ix(j)][ix(k)];
      worst = std::max(worst, std::abs(sv - lambda * v[ix(i)][ix(k)]));
    }
    report.residual[ix(k)] = worst / scale;
  }

  // Compares each product of two eigenvector columns with the unit matrix: a == b tests the
  // length, a != b the right angle. A column of length 1.001 has the product 1.002001 with itself
  // and so contributes about 0.002.
  for (int a = 1; a <= n; ++a) {
    for (int b = 1; b <= n; ++b) {
      double dot = 0.0;
      for (int i = 1; i <= n; ++i) dot += v[ix(i)][ix(a)] * v[ix(i)][ix(b)];
      const double expected = a == b ? 1.0 : 0.0;
      report.orthogonality = std::max(report.orthogonality, std::abs(dot - expected));
    }
  }
  // A matrix's eigenvalues add up to its trace, so only numerical error should remain. Unlike the
  // residuals, this difference is not divided by the matrix scale and therefore grows with the
  // units of the data.
  report.trace_error = std::abs(report.eigen_sum - report.trace);
  return report;
}

// Gives nine fixed rows plus one residual row per variable, so 3 variables make 12 rows. Error
// sizes go through error_text with three digits; the trace, the eigenvalue sum and a finite
// determinant go through real_to_text.
std::vector<AccuracyRow> accuracy_rows(const AccuracyReport& r) {
  std::vector<AccuracyRow> rows;
  // Any kind other than kCorrelation is labelled as covariance.
  rows.push_back({TESMERA_TR_NOOP("tesmera", "行列"), r.matrix_kind == kCorrelation ? TESMERA_TR_NOOP("tesmera", "相関行列")
                                                         : TESMERA_TR_NOOP("tesmera", "分散共分散行列")});
  rows.push_back({TESMERA_TR_NOOP("tesmera", "データ"),
                  fill_text(TESMERA_TR_NOOP("tesmera", "%1 サンプル × %2 変量"),
                            {integer_to_text(r.sample_count), integer_to_text(r.var_count)})});
  for (int k = 1; k <= r.var_count; ++k) {
    rows.push_back({fill_text(TESMERA_TR_NOOP("tesmera", "主成分%1の残差 max|Sv-λv|/max|S|"), {integer_to_text(k)}),
                    error_text(r.residual[ix(k)])});
  }
  rows.push_back({TESMERA_TR_NOOP("tesmera", "固有ベクトルの直交性 max|V^T V-I|"), error_text(r.orthogonality)});
  rows.push_back({TESMERA_TR_NOOP("tesmera", "対角和 trace S"), real_to_text(r.trace)});
  rows.push_back({TESMERA_TR_NOOP("tesmera", "固有値の和 Σλ"), real_to_text(r.eigen_sum)});
  rows.push_back({TESMERA_TR_NOOP("tesmera", "固有値の和と対角和の差 |Σλ-trace S|"), error_text(r.trace_error)});
  rows.push_back({TESMERA_TR_NOOP("tesmera", "ヤコビ法の回転数"),
                  fill_text(TESMERA_TR_NOOP("tesmera", "%1 (上限 %2)"),
                            {integer_to_text(r.rotations), integer_to_text(r.rotation_cap)})});
  rows.push_back({TESMERA_TR_NOOP("tesmera", "残った最大の相対非対角要素 max|A(p,q)|/√|A(p,p)A(q,q)|"),
                  fill_text(TESMERA_TR_NOOP("tesmera", "%1 (収束の閾値 %2)"),
                            {error_text(r.max_relative_off_diagonal), error_text(r.threshold)})});
  // The expansion has no range check: a sum that left the range of a double is no value to
  // print, and the run was not refused for it.
  rows.push_back({TESMERA_TR_NOOP("tesmera", "行列式"), std::isfinite(r.determinant) ? real_to_text(r.determinant)
                                                        : std::string(kOverflowText)});
  return rows;
}

std::string format_accuracy_table(const AccuracyReport& report) {
  std::string text = "精度の確認\n";
  for (const AccuracyRow& row : accuracy_rows(report)) {
    text += row.label;
    text += ": ";
    text += row.value;
    text += '\n';
  }
  return text;
}

}  // namespace tesmera
