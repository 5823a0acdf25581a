// Fuzz target: the whole batch path on whatever the reader accepts: both kinds of analysis, the
// results report and both listings. Invariants: a refused run changes nothing; a completed run
// gives finite results; the report has 12 + 3n + m CR LF lines whose lines 3 and 4 give back
// the counts and whose number rows are numbers of the right width; the listings have their line
// counts and every line ends with CR LF.

#include <cmath>
#include <cstdint>
#include <memory>
#include <string>
#include <string_view>

#include "analysis/analysis_run.h"
#include "core/analysis_state.h"
#include "app/listings.h"
#include "core/number_text.h"
#include "files/file_operations.h"
#include "fuzz_support.h"

using namespace tesmera;
using tesmera::fuzz::check;

namespace {

// Headings of the report in code page 932.
constexpr std::string_view kKindLine = "\x8d\x73\x97\xf1\x8e\xed\x95\xca\x81\x46";     // 行列種別：
constexpr std::string_view kVarsLine = "\x90\xe0\x96\xbe\x95\xcf\x97\xca\x81\x46";     // 説明変量：
constexpr std::string_view kSamplesLine = "\x83\x54\x83\x93\x83\x76\x83\x8b\x81\x46";  // サンプル：
// The value expected after kKindLine in a correlation run, not a heading of its own.
constexpr std::string_view kCorrelationCp932 = "\x91\x8a\x8a\xd6\x8d\x73\x97\xf1";    // 相関行列

// The count after a heading, or -1 when the rest of the line is not plain digits.
long count_after(std::string_view line, std::string_view heading) {
  if (!line.starts_with(heading)) return -1;
  std::string_view digits = line.substr(heading.size());
  // Five digits cannot overflow a long and leave room for the largest count, 1000. The result -1
  // never equals a real count, so a malformed line fails the comparison in the caller.
  if (digits.empty() || digits.size() > 5) return -1;
  long value = 0;
  for (char c : digits) {
    if (c < '0' || c > '9') return -1;
    // For "120" the value goes 1, 12, 120.
    value = value * 10 + (c - '0');
  }
  return value;
}

void check_number_row(std::string_view row, int width) {
  auto fields = fuzz::comma_fields(row);
  check(fields.size() == static_cast<std::size_t>(width), "a number row of the report has the wrong width");
  for (auto f : fields) check(is_numeric_text(f), "a number row of the report holds a field that is not a number");
}

void check_report(const AnalysisState& state, bool correlation) {
  // Made once for the process; each completed run writes its report to the same path and reads it
  // back.
  static const std::string path = fuzz::scratch_folder() + "/report.txt";
  check(write_results_report(path, state) == 0, "the report of a completed run was not written");
  const std::string text = fuzz::read_bytes(path);
  auto lines = fuzz::crlf_lines(text);
  const int m = state.sample_count, n = state.var_count;
  // For m = 5 and n = 3 this is 12 + 9 + 5 = 26 lines. It is tested before the fixed positions
  // below are indexed.
  check(lines.size() == static_cast<std::size_t>(12 + 3 * n + m), "the report has not 12 + 3n + m lines");
  check(lines[0].starts_with(kKindLine), "line 1 of the report is not the kind");
  // Compares two truth values, so it also catches a covariance run whose report says correlation.
  check((lines[0].substr(kKindLine.size()) == kCorrelationCp932) == correlation,
        "line 1 of the report names the wrong kind");
  check(count_after(lines[2], kVarsLine) == n, "line 3 of the report does not give back n");
  check(count_after(lines[3], kSamplesLine) == m, "line 4 of the report does not give back m");
  // Takes line numbers from 1, as the messages do, while the vector counts from 0.
  auto line = [&](int number) { return lines[static_cast<std::size_t>(number - 1)]; };
  for (int i = 1; i <= n; ++i) check_number_row(line(6 + i), n);
  for (int k = 1; k <= n; ++k) check_number_row(line(8 + n + k), 3);
  for (int v = 1; v <= n; ++v) check_number_row(line(10 + 2 * n + v), n);
  for (int s = 1; s <= m; ++s) check_number_row(line(12 + 3 * n + s), n);
  for (int empty : {2, 5, 7 + n, 9 + 2 * n, 11 + 3 * n}) check(line(empty).empty(), "a separating line of the report is not empty");
}

void check_results(const AnalysisState& state) {
  const auto m = static_cast<std::size_t>(state.sample_count);
  const auto n = static_cast<std::size_t>(state.var_count);
  // The result tables are used from index 1, so the loops run from 1 up to and including the
  // count.
  for (std::size_t k = 1; k <= n; ++k) {
    check(std::isfinite(state.eig_val[k]) && std::isfinite(state.contrib[k]) &&
              std::isfinite(state.cum_contrib[k]),
          "a completed run has an eigenvalue or ratio that is not finite");
    // Equal neighbours are allowed. The previous value was already found finite in the pass
    // before.
    if (k > 1) check(state.eig_val[k - 1] >= state.eig_val[k], "eigenvalues not in descending order");
    // The component k is the second index in both tables; the first is the variable here and the
    // sample in the scores.
    for (std::size_t v = 1; v <= n; ++v) check(std::isfinite(state.eig_vec[v][k]), "an eigenvector is not finite");
    for (std::size_t s = 1; s <= m; ++s) check(std::isfinite(state.pc_score[s][k]), "a score is not finite");
  }
}

void check_listing_lines(const std::string& text, std::size_t expected, const char* what) {
  auto lines = fuzz::crlf_lines(text);
  check(lines.size() == expected, what);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, std::size_t size) {
  static const std::string input = fuzz::scratch_folder() + "/batch.csv";
  // The two states are allocated once and reused for every input, so each must be overwritten
  // before use.
  static auto accepted = std::make_unique<AnalysisState>();
  static auto run = std::make_unique<AnalysisState>();

  // The reader takes a path, so the bytes go through a file. The state is then reset to
  // prior_state, which keeps the outcome for one input independent of the inputs before it.
  fuzz::write_bytes(input, data, size);
  *accepted = fuzz::prior_state();
  // A refused file is an ordinary outcome for random bytes, and nothing further is checked for it.
  if (read_variables_file(input, *accepted) != 0) return 0;
  const int m = accepted->sample_count, n = accepted->var_count;
  // Comes before the products and listings below, which rely on these ranges.
  check(counts_are_usable(m, n), "an accepted data set has counts outside 2..1000 x 2..10");

  const auto mn = static_cast<std::size_t>(m) * static_cast<std::size_t>(n);
  const auto nn = static_cast<std::size_t>(n) * static_cast<std::size_t>(n);
  check_listing_lines(variables_listing(*accepted), mn, "the variables listing has not m * n lines");

  // Both kinds start from a fresh copy of the accepted data, so the second run does not build on
  // the first one's results, and the untouched original serves for comparison.
  for (bool correlation : {false, true}) {
    *run = *accepted;
    const AnalysisOutcome outcome = run_analysis(*run, correlation).outcome;
    if (outcome != AnalysisOutcome::done) {
      // A run may be refused for other reasons, but not for missing data once the reader has
      // accepted the file.
      check(outcome != AnalysisOutcome::no_data, "a run on an accepted data set found no data");
      // A null pointer means that no difference was found.
      check(fuzz::first_difference(*run, *accepted) == nullptr, "a refused run changed the state");
      continue;
    }
    check(run->data_state == kHasResults, "a completed run did not set data_state 2");
    check(run->matrix_kind == (correlation ? kCorrelation : kCovariance), "matrix_kind is not the run's kind");
    check(run->sample_count == m && run->var_count == n, "a run changed the counts");
    // Checked before the report, so a value that is not finite is named as such and not as a bad
    // field of a report row.
    check_results(*run);
    check_report(*run, correlation);
    // For m = 5 and n = 3 this is 1 + 18 + 9 + 6 + 15 = 49 lines.
    check_listing_lines(results_listing(*run), 1 + 2 * nn + 3 * static_cast<std::size_t>(n) + 6 + mn,
                        "the results listing has not 1 + 2n^2 + 3n + 6 + nm lines");
  }
  return 0;
}
