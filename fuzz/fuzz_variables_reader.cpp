// Fuzz target: the variables file reader on any bytes, and the writer on whatever it accepts.
// Invariants: a failed read changes no field of the state and gives one of the reader's codes;
// an accepted read has counts of 2..1000 samples and 2..10 variables, finite values, and changes
// nothing but the counts, the data cells and data_state (now 1); the bytes read whole or a few
// at a time give the same result; the writer's text of an accepted data set is ASCII in the
// written layout and reads back to the same values to 15 digits.

#include <cmath>
#include <cstdint>
#include <cstring>
#include <string_view>
#include <memory>
#include <string>

#include "core/analysis_state.h"
#include "core/number_text.h"
#include "files/file_errors.h"
#include "files/variables_file.h"
#include "fuzz_support.h"

using namespace tesmera;
using tesmera::fuzz::check;

namespace {

bool is_read_code(int rc) {
  return rc == kErrOverflow || rc == kErrOutOfRange || rc == kErrTypeMismatch ||
         rc == kErrPastEnd || rc == kErrNoSuchOption;
}

void check_written_layout(const std::string& text, const AnalysisState& state) {
  for (char c : text) check(static_cast<unsigned char>(c) < 0x80, "the variables file is not ASCII");
  auto lines = fuzz::crlf_lines(text);
  const int m = state.sample_count, n = state.var_count;
  check(lines.size() == static_cast<std::size_t>(m) + 1, "the variables file has not m + 1 lines");
  check(lines[0] == integer_to_text(m) + "," + integer_to_text(n), "first line is not m,n");
  for (int s = 1; s <= m; ++s) {
    auto fields = fuzz::comma_fields(lines[static_cast<std::size_t>(s)]);
    check(fields.size() == static_cast<std::size_t>(n), "a sample line has not n values");
  }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, std::size_t size) {
  // The state is 440 kB: keep it off the stack.
  static auto state = std::make_unique<AnalysisState>();
  static auto back = std::make_unique<AnalysisState>();
  const AnalysisState& prior = fuzz::prior_state();
  const std::string_view text(reinterpret_cast<const char*>(data), size);

  *state = prior;
  int rc = read_variables_text(text, *state);

  // However the bytes arrive, a buffer at a time or a few bytes at a time, the read is the same.
  {
    TextSource whole(text);
    TextSource pieces(text, 1 + size % 7);
    VariablesData a, b;
    FileErrorDetail where_whole, where_pieces;
    int rc_whole = parse_variables(whole, a, where_whole);
    int rc_pieces = parse_variables(pieces, b, where_pieces);
    check(rc_whole == rc && rc_pieces == rc, "the read depends on how the bytes arrive");
    check(where_whole.kind == where_pieces.kind && where_whole.line == where_pieces.line &&
              where_whole.field == where_pieces.field && where_whole.text == where_pieces.text,
          "where a read failed depends on how the bytes arrive");
    check(rc != 0 || where_whole.kind == FileErrorDetail::Kind::none,
          "a read that succeeded tells of a failure");
    check(where_whole.kind == FileErrorDetail::Kind::none ||
              (where_whole.line >= 1 && where_whole.field >= 1 &&
               !file_error_detail_text(where_whole).empty()),
          "a failure's place is not a line and a field");
    if (rc == 0)
      check(a.sample_count == b.sample_count && a.var_count == b.var_count && a.values.size() == b.values.size() &&
                std::memcmp(a.values.data(), b.values.data(), a.values.size() * sizeof(double)) == 0,
            "the values depend on how the bytes arrive");
  }

  if (rc != 0) {
    check(is_read_code(rc), "a read failed with a code the reader does not give");
    check(fuzz::first_difference(*state, prior) == nullptr, "a failed read changed the state");
    return 0;
  }

  const int m = state->sample_count, n = state->var_count;
  check(counts_are_usable(m, n), "an accepted data set has counts outside 2..1000 x 2..10");
  check(state->data_state == kHasData, "an accepted read did not set data_state 1");
  check(fuzz::first_difference_outside_data(prior, *state) == nullptr,
        "an accepted read changed a field beyond the counts and the data cells");
  const auto rows = static_cast<std::size_t>(m), cols = static_cast<std::size_t>(n);
  for (std::size_t s = 1; s <= rows; ++s)
    for (std::size_t v = 1; v <= cols; ++v) check(std::isfinite(state->x_raw[s][v]), "a value read is not finite");

  const std::string written = variables_file_text(*state);
  check_written_layout(written, *state);
  *back = prior;
  check(read_variables_text(written, *back) == 0, "the writer's text does not read back");
  check(back->sample_count == m && back->var_count == n, "the writer's text reads back other counts");
  for (std::size_t s = 1; s <= rows; ++s)
    for (std::size_t v = 1; v <= cols; ++v)
      check(real_to_text(back->x_raw[s][v]) == real_to_text(state->x_raw[s][v]),
            "a value does not read back to the same 15 digits");
  return 0;
}
