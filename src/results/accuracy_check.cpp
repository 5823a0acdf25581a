/*
 * Measures how well a finished set of results satisfies its own eigenproblem, then words the
 * measurements as a table. check_accuracy fills an AccuracyReport straight from the dispersion
 * matrix, eigenvalues and eigenvectors, copying over what the solver reported; accuracy_rows reads
 * that report alone, and format_accuracy_table renders the rows through the caller's Texts. No
 * state is kept between calls, and the rows stay free of any one language until that last step.
 * The residual and orthogonality passes each take on the order of n^3 operations.
 */
#include "results/accuracy_check.h"

#include <algorithm>
#include <charconv>
#include <cmath>

#include "core/number_text.h"
#include "core/texts.h"
#include "results/results_from_state.h"

namespace tesmera {

namespace {

// Stands in for a determinant that is infinite or NaN.
constexpr const char* kOverflowText = TESMERA_TR_NOOP("tesmera", "オーバーフロー (overflow)");

// Three significant digits in exponent form: these are error sizes, not results.
std::string error_text(double value) {
  // An exact zero would otherwise print as 0.00e+00; a negative zero compares equal and takes this
  // path too.
  if (value == 0.0) return "0";
  char buffer[32];
  // Precision 2 counts the digits after the point, so 0.00012345 becomes 1.23e-04. Even a
  // three-digit exponent with a sign needs only 10 characters, so 32 bytes always suffice.
  const auto end = std::to_chars(buffer, buffer + sizeof buffer, value,
                                 std::chars_format::scientific, 2).ptr;
  // to_chars writes no terminating null, so the returned end sets the length.
  return std::string(buffer, end);
}

std::string count_text(std::uint64_t value) { return std::to_string(value); }

}  // namespace

// Expects n eigenvalues and n x n tables in the record; the loops index by n without comparing
// sizes.
AccuracyReport check_accuracy(const Results& r) {
  AccuracyReport report;
  const std::size_t n = r.n;
  report.var_count = n;
  report.sample_count = r.sample_count;
  report.matrix_kind = r.matrix_kind();
  report.divisor = r.divisor_kind;
  report.solver = r.solver;
  report.determinant = r.determinant;

  for (std::size_t i = 0; i < n; ++i) {
    for (std::size_t j = 0; j < n; ++j) {
      report.matrix_scale = std::max(report.matrix_scale, std::abs(r.dispersion_at(i, j)));
    }
    report.trace += r.dispersion_at(i, i);
  }
  // An all-zero matrix never passes the determinant test; keep the residual absolute there.
  const double scale = report.matrix_scale > 0.0 ? report.matrix_scale : 1.0;

  // Eigenvectors are columns: vector(i, k) is element i of component k. Each pass forms S v_k one
  // row at a time and keeps the largest gap to λ_k v_k.
  for (std::size_t k = 0; k < n; ++k) {
    const double lambda = r.eigenvalues[k];
    report.eigenvalue.push_back(lambda);
    report.eigen_sum += lambda;
    double worst = 0.0;
    for (std::size_t i = 0; i < n; ++i) {
      double sv = 0.0;
      for (std::size_t j = 0; j < n; ++j) sv += r.dispersion_at(i, j) * r.vector(j, k);
      worst = std::max(worst, std::abs(sv - lambda * r.vector(i, k)));
    }
    // Dividing by the largest element makes the figure independent of the data's units: a gap of
    // 3e-13 on a matrix whose largest element is 200 gives 1.5e-15.
    report.residual.push_back(worst / scale);
  }

  // The diagonal is compared with 1, so a wrong length counts as well as a wrong angle: a column
  // of length 1.001 alone contributes about 0.002.
  for (std::size_t a = 0; a < n; ++a) {
    for (std::size_t b = 0; b < n; ++b) {
      double dot = 0.0;
      for (std::size_t i = 0; i < n; ++i) dot += r.vector(i, a) * r.vector(i, b);
      const double expected = a == b ? 1.0 : 0.0;
      report.orthogonality = std::max(report.orthogonality, std::abs(dot - expected));
    }
  }
  // The eigenvalues of a symmetric matrix sum to its trace, so any difference is numerical error.
  // Unlike the residual it is not divided by the scale and grows with the size of the data.
  report.trace_error = std::abs(report.eigen_sum - report.trace);
  return report;
}

// The names can stay empty because no figure in the report depends on them.
AccuracyReport check_accuracy(const AnalysisState& state, const JacobiDiagnostics& diagnostics) {
  return check_accuracy(results_from_state(state, diagnostics, DataNames{}));
}

// Gives 10 rows plus one per component, so 13 for three components; the order here is the order
// shown.
std::vector<AccuracyRow> accuracy_rows(const AccuracyReport& r) {
  std::vector<AccuracyRow> rows;
  rows.push_back({message(TESMERA_TR_NOOP("tesmera", "行列")),
                  message(r.matrix_kind == kCorrelation ? TESMERA_TR_NOOP("tesmera", "相関行列")
                                                        : TESMERA_TR_NOOP("tesmera", "分散共分散行列"))});
  rows.push_back({message(TESMERA_TR_NOOP("tesmera", "データ")),
                  message(TESMERA_TR_NOOP("tesmera", "%1 サンプル × %2 変量"),
                            {count_text(r.sample_count), count_text(r.var_count)})});
  rows.push_back({message(TESMERA_TR_NOOP("tesmera", "分散の除数")), verbatim(divisor_name(r.divisor))});
  // Components are numbered from 1 for the reader, while the report's vector starts at 0.
  for (std::size_t k = 0; k < r.residual.size(); ++k) {
    rows.push_back({message(TESMERA_TR_NOOP("tesmera", "主成分%1の残差 max|Sv-λv|/max|S|"), {count_text(k + 1)}),
                    verbatim(error_text(r.residual[k]))});
  }
  rows.push_back({message(TESMERA_TR_NOOP("tesmera", "固有ベクトルの直交性 max|V^T V-I|")), verbatim(error_text(r.orthogonality))});
  rows.push_back({message(TESMERA_TR_NOOP("tesmera", "対角和 trace S")), verbatim(real_to_text(r.trace))});
  rows.push_back({message(TESMERA_TR_NOOP("tesmera", "固有値の和 Σλ")), verbatim(real_to_text(r.eigen_sum))});
  rows.push_back({message(TESMERA_TR_NOOP("tesmera", "固有値の和と対角和の差 |Σλ-trace S|")), verbatim(error_text(r.trace_error))});
  // The solver decides the wording of the last three rows: the large engine reports sweeps with
  // its rotations, the other its rotations against their cap.
  const bool tables = r.solver.method == ResultsEngine::large;
  if (tables) {
    rows.push_back({message(TESMERA_TR_NOOP("tesmera", "片側ヤコビ法 (コレスキー因子) の掃引数")),
                    message(TESMERA_TR_NOOP("tesmera", "%1 (回転 %2)"),
                              {integer_to_text(r.solver.sweeps), integer_to_text(r.solver.rotations)})});
  } else {
    rows.push_back({message(TESMERA_TR_NOOP("tesmera", "ヤコビ法の回転数")),
                    message(TESMERA_TR_NOOP("tesmera", "%1 (上限 %2)"),
                              {integer_to_text(r.solver.rotations), integer_to_text(r.solver.rotation_cap)})});
  }
  // The one-sided solver's measure is the same ratio on the factor's Gram matrix G^T G: the
  // cosine between two of its columns.
  rows.push_back({tables ? message(TESMERA_TR_NOOP("tesmera", "因子の列の間に残った最大の余弦 max|gₚ·g_q|/(‖gₚ‖‖g_q‖)"))
                         : message(TESMERA_TR_NOOP("tesmera", "残った最大の相対非対角要素 max|A(p,q)|/√|A(p,p)A(q,q)|")),
                  message(TESMERA_TR_NOOP("tesmera", "%1 (収束の閾値 %2)"),
                            {error_text(r.solver.max_relative_off_diagonal), error_text(r.solver.threshold)})});
  // The expansion has no range check: a sum that left the range of a double is no value to
  // print, and the run was not refused for it.
  rows.push_back({message(tables ? TESMERA_TR_NOOP("tesmera", "行列式 (固有値の積)")
                                 : TESMERA_TR_NOOP("tesmera", "行列式")),
                  std::isfinite(r.determinant) ? verbatim(real_to_text(r.determinant))
                                               : message(kOverflowText)});
  return rows;
}

// Each row ends in a newline, the last included; three components give 14 lines with the title.
std::string format_accuracy_table(const AccuracyReport& report, const Texts& texts) {
  std::string text = texts.translated(TESMERA_TR_NOOP("tesmera", "精度の確認"));
  text += '\n';
  for (const AccuracyRow& row : accuracy_rows(report)) {
    text += texts.rendered(row.label);
    text += ": ";
    text += texts.rendered(row.value);
    text += '\n';
  }
  return text;
}

}  // namespace tesmera
