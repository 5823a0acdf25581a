#pragma once
// The results of an analysis, whoever computed them: the one record that every output reads
// (JSON, the listing of a table's results, the accuracy table, the exports, the scores file,
// every chart, the loading tab, the drawing helper's protocol). Two producers fill it: the
// exact analysis (AnalysisState through VAR_MAT, DET_INV and eigen_jacobi, copied here as
// it is: results_from_state.h) and the table analysis of any size (the streaming moments and
// the one-sided Jacobi on a Cholesky factor: large/large_analysis.h). Plain data, no Qt, sized for hundreds of
// variables and any number of rows; every index below is 0-based.
//
// Scores: every kept row's scores are held while they fit kScoresMemoryBytes; beyond it the
// scores pass streams every row to the scores file (when one was asked for) and the record
// holds a fixed-seed sample of kMaxPlotPoints rows for the charts. `scores.complete` says
// which, and every output that shows scores says so too.

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "analysis/interpretation.h"
#include "analysis/loadings.h"
#include "analysis/sampling_adequacy.h"

namespace tesmera {

/// Scores are held for every row while rows x components x 8 bytes stay within this.
inline constexpr std::uint64_t kScoresMemoryBytes = std::uint64_t{64} << 20;
/// The most rows a score plot or biplot draws; beyond it a fixed-seed sample.
inline constexpr std::size_t kMaxPlotPoints = 5000;
inline constexpr std::uint64_t kPlotSampleSeed = 20240611;

/// Which analysis produced the results ("exact" or "large" in the JSON).
enum class ResultsEngine { exact, large };

/// What the eigen solver did.
struct SolverReport {
  /// The largest-element Jacobi, or the tables' one-sided Jacobi on a pivoted Cholesky factor
  /// G (matrix/cholesky_jacobi.h).
  ResultsEngine method = ResultsEngine::exact;
  long long rotations = 0;
  long long rotation_cap = 0;  ///< the exact solver's cap; 0 for the tables' one
  int sweeps = 0;              ///< the tables' solver's; 0 for the exact one
  /// Largest |A(p,q)| / sqrt(|A(p,p) A(q,q)|) the solver left, and its eps on that measure; for
  /// the tables' solver A is G^T G, the ratio the cosine between two columns of G.
  double max_relative_off_diagonal = 0.0;
  double threshold = 0.0;
  unsigned threads = 1;
};

/// The scores held in memory: every kept row's, or a sample of them (see above).
struct ScoreRows {
  bool complete = true;                ///< every kept row is here, in order
  std::vector<std::uint64_t> rows;     ///< each held row's index among the kept rows, ascending
  std::vector<std::string> labels;     ///< each held row's label (or its data row number)
  std::vector<std::string> groups;     ///< each held row's group; empty without groups
  std::vector<double> values;          ///< held rows x n, row-major: the scores of every component
  std::uint64_t seed = 0;              ///< of the sample, when not complete
  std::string streamed_to;             ///< the scores file every row went to, "" when none

  std::size_t size() const { return rows.size(); }
  double at(std::size_t row, std::size_t k, std::size_t n) const { return values[row * n + k]; }
};

/// The parallel-analysis line drawn for the results: for each component, the percentile of the
/// k-th largest eigenvalue of random data of the same size and variances.
struct ParallelLine {
  std::string method;  ///< how the random dispersion matrices were drawn ("wishart")
  std::uint64_t seed = 0;
  int draws = 0;
  int percent = 0;
  std::vector<double> threshold;  ///< n
};

/// What the co-moments of a table are divided by: the count m (the default, as the variables
/// file and the prompts always do) or m - 1 (the sample covariance of most packages).
enum class Divisor { m, m_minus_one };

/// The divisor's name in every output: "m" or "m-1".
inline const char* divisor_name(Divisor d) { return d == Divisor::m ? "m" : "m-1"; }

struct Results {
  ResultsEngine engine = ResultsEngine::exact;
  bool correlation = false;
  std::size_t n = 0;
  std::uint64_t sample_count = 0;  ///< the rows analysed
  double divisor = 0.0;            ///< the count the co-moments were divided by
  Divisor divisor_kind = Divisor::m;  ///< which of the two `divisor` is
  std::uint64_t data_rows = 0;     ///< the rows read, kept and left out
  std::uint64_t excluded_count = 0;
  std::vector<std::uint64_t> excluded_rows;  ///< data row numbers of the first rows left out
  std::vector<std::string> variable_names;   ///< n
  bool has_groups = false;
  std::vector<double> mean;        ///< n
  std::vector<double> sd;          ///< n, with the divisor
  std::vector<double> dispersion;  ///< n x n row-major
  /// The determinant of the dispersion matrix: the full expansion's value for the exact
  /// analysis, the product of the eigenvalues for the table analysis.
  double determinant = 0.0;
  std::vector<double> eigenvalues;    ///< n, descending
  std::vector<double> contributions;  ///< n
  std::vector<double> cumulative;     ///< n
  std::vector<double> eigenvectors;   ///< n x n row-major: (v, k) is variable v of component k
  std::vector<double> score_means;    ///< n: each component's mean score over every kept row
  /// KMO and Bartlett's test, from the correlations whatever kind was analysed.
  SamplingAdequacy adequacy;
  SolverReport solver;
  ScoreRows scores;
  std::optional<ParallelLine> parallel;
  std::optional<Interpretation> interpretation;  ///< as asked for (K, rotation)

  int matrix_kind() const { return correlation ? kCorrelation : kCovariance; }
  double vector(std::size_t v, std::size_t k) const { return eigenvectors[v * n + k]; }
  double dispersion_at(std::size_t i, std::size_t j) const { return dispersion[i * n + j]; }
  /// eigenvector * sqrt(eigenvalue); 0 for a negative eigenvalue.
  double loading(std::size_t v, std::size_t k) const;
  /// Held row `row`'s score on component k.
  double score(std::size_t row, std::size_t k) const { return scores.at(row, k, n); }
};

/// The eigenpairs, cumulative contributions and variances, 1-based, for the interpretation.
EigenSummary eigen_summary(const Results& results);

/// The names record of the results: variable names, and the held rows' labels and groups.
DataNames results_names(const Results& results);

/// Whether every kept row's scores fit `memory_bytes` (kScoresMemoryBytes but in tests).
bool scores_fit_memory(std::uint64_t rows, std::size_t components,
                       std::uint64_t memory_bytes = kScoresMemoryBytes);

/// The kept rows a score plot draws, ascending: all of them up to kMaxPlotPoints, else that
/// many drawn without repetition by a seeded generator (the same rows on every run).
std::vector<std::uint64_t> plot_sample(std::uint64_t kept);

/// The held rows a chart draws: all of them up to kMaxPlotPoints, else the plot sample's rows
/// among them (positions into scores.rows).
std::vector<std::size_t> plotted_rows(const Results& results);

/// The rotated scores of the held rows: standardised scores (each component's score over the
/// root of its eigenvalue) times the rotation matrix; [held row][j], K columns.
std::vector<std::vector<double>> rotated_scores(const Results& results,
                                                const VarimaxResult& rotation);

/// The interpretation of the results for `request`, with the parallel line the results carry;
/// none when the K asked for does not fit.
std::optional<Interpretation> interpret(const Results& results,
                                        const InterpretationRequest& request = {});
/// The same with another parallel-analysis line (the chart window's, drawn for these results),
/// none for no line.
std::optional<Interpretation> interpret(const Results& results, const ParallelAnalysisResult* line,
                                        const InterpretationRequest& request);

}  // namespace tesmera
