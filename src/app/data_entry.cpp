/*
 * Fills the raw data table from prompt boxes, writing each accepted answer straight into the
 * analysis state. The sample count is asked first, the variable count is then fetched through the
 * callback, and the cells follow, each prompt offering the present value as its default. A refused
 * answer brings an error box and the same prompt again, while an empty one ends the chain. Results
 * are dropped, and the ports told, before a differing count or cell is stored.
 */
#include "app/data_entry.h"

#include <bit>
#include <optional>
#include <string>

#include "core/number_text.h"
#include "core/table_index.h"
#include "core/texts.h"

namespace tesmera {

namespace {

constexpr const char* kCountPrompt = TESMERA_TR_NOOP("tesmera", "サンプルの個数");
constexpr const char* kCountTitle = kCountPrompt;
constexpr const char* kCountRefused = TESMERA_TR_NOOP("tesmera", "サンプルの個数が不正です。");
constexpr const char* kValueTitle = TESMERA_TR_NOOP("tesmera", "変量");
constexpr const char* kValueRefused = TESMERA_TR_NOOP("tesmera", "変量が不正です。");
constexpr const char* kErrorTitle = TESMERA_TR_NOOP("tesmera", "error");

// Results computed from other data must not be listed or saved with this data.
void data_changed(AnalysisState& state, UiPorts& ports) {
  // Acts only on the step from results to data, so an entry that changes many cells reports
  // results_cleared once. Any other state stays as it is.
  if (state.data_state != kHasResults) return;
  state.data_state = kHasData;
  ports.results_cleared();
}

// The accepted sample count, or nothing when the user cancelled.
std::optional<int16_t> ask_sample_count(AnalysisState& state, UiPorts& ports) {
  for (;;) {
    const std::string answer =
        ports.prompt(kCountPrompt, kCountTitle, integer_to_text(state.sample_count));
    if (answer.empty()) return std::nullopt;
    if (is_numeric_text(answer)) {
      const std::optional<int16_t> count = real_to_int16(parse_leading_number(answer));
      // A number that does not convert gives no count; it and a count of 1 both fall through to
      // the error box and the next prompt.
      if (count && *count >= 2 && *count <= kMaxSamples) return count;
    }
    ports.error_box(kCountRefused, kErrorTitle);
  }
}

}  // namespace

bool enter_data(AnalysisState& state, UiPorts& ports,
                const std::function<int16_t()>& var_count_option) {
  const std::optional<int16_t> count = ask_sample_count(state, ports);
  if (!count) return false;
  if (*count != state.sample_count) data_changed(state, ports);
  state.sample_count = *count;

  const int16_t var_count = var_count_option();
  if (var_count < 2 || var_count > kMaxVars) return false;  // the option group gives 2..10
  if (var_count != state.var_count) data_changed(state, ports);
  state.var_count = var_count;

  for (int s = 1; s <= state.sample_count; ++s) {
    for (int v = 1; v <= state.var_count; ++v) {
      std::string label = prefixed_number("x", s);
      label += integer_to_text(v);
      label += '=';
      double& cell = state.x_raw[ix(s)][ix(v)];
      for (;;) {
        const std::string answer = ports.prompt(label, kValueTitle, real_to_text(cell));
        if (answer.empty()) return false;
        if (!is_numeric_text(answer)) {
          ports.error_box(kValueRefused, kErrorTitle);
          continue;
        }
        const double value = parse_leading_number(answer);
        // Bits are compared, not values: 0 replaced by -0 counts as a change, which == would miss.
        if (std::bit_cast<uint64_t>(value) != std::bit_cast<uint64_t>(cell)) {
          data_changed(state, ports);
        }
        cell = value;
        break;
      }
    }
  }
  data_changed(state, ports);  // a completed entry is new data, even with the same values
  // Needed for a first entry, because data_changed leaves a state without results alone.
  state.data_state = kHasData;
  return true;
}

}  // namespace tesmera
