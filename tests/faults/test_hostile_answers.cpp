// Hostile answers at every prompt of data entry: the sample count and a value. A refused answer
// shows its error box, asks the same prompt again with the former default, and changes nothing
// (checked field by field after a cancel); an accepted one stores exactly its parse.

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "core/analysis_state.h"
#include "app/data_entry.h"
#include "core/number_text.h"
#include "core/table_index.h"
#include "fault_support.h"

namespace tesmera::faults {
namespace {

struct Hostile {
  const char* name;
  std::string answer;
  std::optional<double> as_value;  ///< the value stored when a value prompt takes it
  std::optional<int> as_count;     ///< the sample count when the count prompt takes it
};

const std::string k10kNines(10000, '9');
const std::string k10kZerosThen7 = std::string(9999, '0') + "7";
const std::string k10kSpacesAround4 = std::string(5000, ' ') + "4" + std::string(4999, ' ');

// The empty answer is a cancel, not a refusal: it is tested apart below.
const std::vector<Hostile>& hostile_answers() {
  static const std::vector<Hostile> table = {
      {"spaces only", "   ", {}, {}},
      {"beyond a double", "1e309", {}, {}},
      {"negative beyond a double", "-1e309", {}, {}},
      {"negative zero", "-0", -0.0, {}},
      {"hexadecimal", "0x10", {}, {}},
      {"hexadecimal float", "0x1p3", {}, {}},
      {"full-width digits", "１２", {}, {}},
      {"decimal comma", "3,5", {}, {}},
      {"infinity", "inf", {}, {}},
      {"not a number", "nan", {}, {}},
      {"10,000 nines", k10kNines, {}, {}},
      {"10,000 characters: zeros then 7", k10kZerosThen7, 7.0, 7},
      {"10,000 characters: spaces around 4", k10kSpacesAround4, 4.0, 4},
      {"start of heading", std::string("\x01"), {}, {}},
      {"escape after a digit", std::string("3\x1b"), {}, {}},
      {"NUL after a digit", std::string("3\0", 2), {}, {}},
      {"carriage return before a digit", std::string("\r3"), {}, {}},
      {"line feed after a digit", std::string("3\n"), {}, {}},
      {"delete", std::string("\x7f"), {}, {}},
      {"a count too large for 16 bits", "40000", 40000.0, {}},
      {"a count below 2", "1", 1.0, {}},
  };
  return table;
}

constexpr const char* kCountRefused = "error|サンプルの個数が不正です。|error";
constexpr const char* kValueRefused = "error|変量が不正です。|error";

// Two samples of two variables with results present: a change that should not happen shows.
std::unique_ptr<AnalysisState> entered_state() {
  auto s = state_with_results();
  s->sample_count = 2;
  s->var_count = 2;
  s->x_raw[1] = {0, 1.5, 2.5};
  s->x_raw[2] = {0, 3.5, 4.5};
  return s;
}

auto two_variables = [] { return static_cast<int16_t>(2); };

TEST(HostileAnswers, SampleCountPrompt) {
  for (const auto& h : hostile_answers()) {
    SCOPED_TRACE(h.name);
    auto state = entered_state();
    const auto former = std::make_unique<AnalysisState>(*state);
    ScriptedPorts ports;
    ports.answers = {h.answer, ""};  // the hostile answer, then cancel at the next prompt
    enter_data(*state, ports, two_variables);
    if (!h.as_count) {
      EXPECT_EQ(ports.lines(), (std::vector<std::string>{"prompt|サンプルの個数|サンプルの個数|2", kCountRefused,
                                                         "prompt|サンプルの個数|サンプルの個数|2"}));
      EXPECT_EQ(changed_field(*former, *state), "");
    } else {
      // The count changed: the results are no longer its own, and a chart window is told.
      ASSERT_EQ(ports.lines().size(), 3u);
      EXPECT_EQ(ports.lines()[1], "results_cleared");
      EXPECT_EQ(ports.lines()[2], "prompt|x11=|変量|1.5");
      EXPECT_EQ(state->sample_count, *h.as_count);
      EXPECT_EQ(state->data_state, kHasData);
    }
  }
}

TEST(HostileAnswers, ValuePromptAtEveryPosition) {
  // x11 (the first), x12 (a later variable) and x21 (a later sample).
  const struct {
    int sample, variable;
    std::vector<std::string> before;  // answers up to that prompt
  } positions[] = {{1, 1, {"2"}}, {1, 2, {"2", "1.5"}}, {2, 1, {"2", "1.5", "2.5"}}};
  for (const auto& pos : positions) {
    for (const auto& h : hostile_answers()) {
      SCOPED_TRACE(std::string(h.name) + " at x" + std::to_string(pos.sample) + std::to_string(pos.variable));
      auto state = entered_state();
      const auto former = std::make_unique<AnalysisState>(*state);
      ScriptedPorts ports;
      ports.answers.assign(pos.before.begin(), pos.before.end());
      ports.answers.push_back(h.answer);
      ports.answers.push_back("");  // cancel at the prompt after it
      enter_data(*state, ports, two_variables);

      // Appended piece by piece: GCC 12 misreads "x" + std::to_string(...) as overlapping copies.
      std::string label = "x";
      label += std::to_string(pos.sample);
      label += std::to_string(pos.variable);
      label += '=';
      const std::string same_prompt =
          "prompt|" + label + "|変量|" + real_to_text(former->x_raw[ix(pos.sample)][ix(pos.variable)]);
      const auto& events = ports.lines();
      ASSERT_GE(events.size(), pos.before.size() + 1);
      EXPECT_EQ(events[pos.before.size()], same_prompt);
      EXPECT_TRUE(ports.lines_starting("error|サンプル").empty());
      if (!h.as_value) {
        ASSERT_EQ(events.size(), pos.before.size() + 3);
        EXPECT_EQ(events[pos.before.size() + 1], kValueRefused);
        EXPECT_EQ(events[pos.before.size() + 2], same_prompt);  // the same cell, the former default
        EXPECT_EQ(changed_field(*former, *state), "");
      } else {
        EXPECT_TRUE(ports.lines_starting("error").empty());
        const double stored = state->x_raw[ix(pos.sample)][ix(pos.variable)];
        EXPECT_EQ(std::memcmp(&stored, &*h.as_value, sizeof stored), 0) << stored;  // -0 stays -0
        EXPECT_EQ(state->data_state, kHasData);  // a value changed under the results
      }
    }
  }
}

TEST(HostileAnswers, EmptyAnswerAtEachPromptChangesNothing) {
  // The empty answer (a cancel) straight away, or after a refused answer at the same prompt.
  const struct {
    std::vector<std::string> script;
    std::size_t refusals;
  } cases[] = {
      {{""}, 0},
      {{"2", ""}, 0},
      {{"2", "1.5", "2.5", ""}, 0},
      {{"0x10", ""}, 1},
      {{"2", "１２", ""}, 1},
      {{"2", "1.5", "3,5", ""}, 1},
      {{"2", "1.5", "2.5", "1e309", ""}, 1},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(::testing::PrintToString(c.script));
    auto state = entered_state();
    const auto former = std::make_unique<AnalysisState>(*state);
    ScriptedPorts ports;
    ports.answers.assign(c.script.begin(), c.script.end());
    enter_data(*state, ports, two_variables);
    EXPECT_TRUE(ports.answers.empty());
    EXPECT_EQ(ports.lines_starting("error").size(), c.refusals);
    EXPECT_EQ(changed_field(*former, *state), "");  // same count, same values: results still theirs
  }
}

}  // namespace
}  // namespace tesmera::faults
