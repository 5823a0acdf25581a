/*
 * Drives enter_data with a list of typed answers and compares the prompts and error boxes it
 * raised, in order, with the state it left behind. Entry joins the three parts: the state under
 * test, the scripted ports that give answers and record events, and the variable-count option. An
 * empty answer stands for cancel, so most scripts end with one. Samples and variables count from 1
 * in x_raw, as they do in the prompt labels.
 */
#include "app/data_entry.h"

#include <gtest/gtest.h>

#include <bit>
#include <cstdint>
#include <ostream>
#include <string>
#include <vector>

#include "core/number_text.h"
#include "core/table_index.h"
#include "data_set.h"
#include "scripted_ports.h"

namespace tesmera {
namespace {

using testing::Event;
using testing::ScriptedPorts;

// Events are compared whole, so the wording of these boxes is checked along with their place in
// the sequence.
const Event kCountRefused{"error", "サンプルの個数が不正です。", "error", ""};
const Event kValueRefused{"error", "変量が不正です。", "error", ""};

Event count_prompt(const std::string& default_text) {
  return {"prompt", "サンプルの個数", "サンプルの個数", default_text};
}
// The label names the cell, such as "x12=" for sample 1, variable 2; the default is the value that
// cell already holds, as text.
Event value_prompt(const std::string& label, const std::string& default_text) {
  return {"prompt", label, "変量", default_text};
}

// A state with results of a 4 x 2 data set, as after an analysis run.
AnalysisState state_with_results() {
  AnalysisState state;
  testing::load_four_samples(state);
  // Set by hand: no analysis runs, since the tests only look at whether this mark survives the
  // entry.
  state.data_state = kHasResults;
  return state;
}

struct Entry {
  explicit Entry(AnalysisState& entered) : state(entered) {}
  // A reference, so the state must outlive the Entry. Tests read it after the run, and two entries
  // in a row can share one state.
  AnalysisState& state;
  ScriptedPorts ports;
  int16_t option = 2;
  int option_reads = 0;

  void run(std::vector<std::string> answers) {
    ports.answers.assign(answers.begin(), answers.end());
    // The option goes in as a callback and not as a value, so that the tests can count how often
    // it is read, and see that a cancelled count never reads it.
    enter_data(state, ports, [this] {
      ++option_reads;
      return option;
    });
    // An answer left in the queue means that the entry ended sooner than the script expected.
    EXPECT_TRUE(ports.answers.empty()) << "answers left over";
  }
};

TEST(DataEntryTest, FirstPromptOffersZeroAndCancelChangesNothing) {
  AnalysisState state;
  Entry entry{state};
  entry.run({""});
  EXPECT_EQ(entry.ports.events, std::vector<Event>{count_prompt("0")});
  EXPECT_EQ(state.sample_count, 0);
  EXPECT_EQ(state.var_count, 0);
  EXPECT_EQ(state.data_state, kNoData);
  EXPECT_EQ(entry.option_reads, 0);  // the option is read only after a count is accepted
}

struct CountCase {
  const char* answer;
  int accepted;  // 0: refused
};
// GoogleTest finds this by argument lookup and shows the typed answer in a failure instead of the
// struct's raw bytes.
void PrintTo(const CountCase& c, std::ostream* os) { *os << '"' << c.answer << '"'; }

class SampleCountTest : public ::testing::TestWithParam<CountCase> {};

TEST_P(SampleCountTest, AcceptsTwoToThousandAfterRounding) {
  const CountCase c = GetParam();
  AnalysisState state;
  Entry entry{state};
  // Accepted: the first value prompt follows and is cancelled. Refused: the error box and the
  // count prompt again, still offering 0, which is cancelled.
  entry.run({c.answer, ""});
  if (c.accepted != 0) {
    EXPECT_EQ(state.sample_count, c.accepted);
    EXPECT_EQ(entry.ports.events,
              (std::vector<Event>{count_prompt("0"), value_prompt("x11=", "0")}));
  } else {
    EXPECT_EQ(state.sample_count, 0);
    EXPECT_EQ(entry.ports.events,
              (std::vector<Event>{count_prompt("0"), kCountRefused, count_prompt("0")}));
  }
  // An accepted count is stored at once, but with no complete set of values there is still no
  // data.
  EXPECT_EQ(state.data_state, kNoData);
}

// The range is tested after rounding, and halves go to the even neighbour: 1.5 and 2.5 both give
// 2, 3.5 gives 4. So 1000.5 becomes 1000 and passes, while 1000.6 becomes 1001 and is refused.
// 40000 is beyond a 16-bit integer and 1e10 beyond a 32-bit one; both must end in the ordinary
// refusal.
INSTANTIATE_TEST_SUITE_P(Answers, SampleCountTest,
                         ::testing::Values(CountCase{"1", 0}, CountCase{"0", 0},
                                           CountCase{"-5", 0}, CountCase{"1001", 0},
                                           CountCase{"abc", 0}, CountCase{"40000", 0},
                                           CountCase{"1e10", 0}, CountCase{"3x", 0},
                                           CountCase{"2", 2}, CountCase{"1000", 1000},
                                           CountCase{"1.5", 2}, CountCase{"2.5", 2},
                                           CountCase{"3.5", 4}, CountCase{"1000.5", 1000},
                                           CountCase{"1000.6", 0}, CountCase{" 3 ", 3}));

TEST(DataEntryTest, RefusedCountKeepsOldCountAsDefault) {
  AnalysisState state = state_with_results();
  Entry entry{state};
  // One answer that is no number and one below the range: each is refused, and the old count of 4
  // is offered again, not the refused text.
  entry.run({"abc", "1", ""});
  EXPECT_EQ(entry.ports.events,
            (std::vector<Event>{count_prompt("4"), kCountRefused, count_prompt("4"),
                                kCountRefused, count_prompt("4")}));
  EXPECT_EQ(state.sample_count, 4);
  EXPECT_EQ(state.var_count, 2);
  EXPECT_EQ(state.data_state, kHasResults);  // cancel after refusals changes nothing
}

TEST(DataEntryTest, AsksSampleBySampleAndCompletes) {
  AnalysisState state;
  Entry entry{state};
  // The count, then 3 x 2 values, with all variables of a sample asked before the next sample. The
  // last answer shows that exponents are read: -3.25e2 is stored as -325.
  entry.run({"3", "11", "12", "21", "22", "31", "-3.25e2"});
  std::vector<std::string> labels;
  for (const Event& e : entry.ports.of_kind("prompt")) labels.push_back(e.text);
  EXPECT_EQ(labels, (std::vector<std::string>{"サンプルの個数", "x11=", "x12=", "x21=", "x22=",
                                              "x31=", "x32="}));
  EXPECT_EQ(entry.option_reads, 1);
  EXPECT_EQ(state.sample_count, 3);
  EXPECT_EQ(state.var_count, 2);
  EXPECT_EQ(state.x_raw[1][1], 11);
  EXPECT_EQ(state.x_raw[2][2], 22);
  EXPECT_EQ(state.x_raw[3][2], -325);
  EXPECT_EQ(state.data_state, kHasData);
  EXPECT_TRUE(entry.ports.of_kind("error").empty());
}

TEST(DataEntryTest, VariableCountComesFromTheOption) {
  AnalysisState state;
  Entry entry{state};
  entry.option = 10;
  std::vector<std::string> answers{"2"};
  // Values 0 to 19 for 2 x 10 cells. With the count prompt first, value i answers prompt i + 1, so
  // there are 21 prompts and the last value, 19, lands in sample 2, variable 10.
  for (int i = 0; i < 20; ++i) answers.push_back(integer_to_text(i));
  entry.run(answers);
  const std::vector<Event> prompts = entry.ports.of_kind("prompt");
  ASSERT_EQ(prompts.size(), 21u);
  EXPECT_EQ(prompts[10].text, "x110=");  // sample 1, variable 10
  EXPECT_EQ(prompts[11].text, "x21=");
  EXPECT_EQ(state.var_count, 10);
  EXPECT_EQ(state.x_raw[2][10], 19);
}

TEST(DataEntryTest, RefusedValueAsksTheSameCellAgain) {
  AnalysisState state;
  Entry entry{state};
  // Two refusals in a row at x12, and its default stays "0": a refused text is neither stored nor
  // offered. Only the accepted 2 moves the entry on to x21.
  entry.run({"2", "1", "x", "1..2", "2", ""});
  EXPECT_EQ(entry.ports.events,
            (std::vector<Event>{count_prompt("0"), value_prompt("x11=", "0"),
                                value_prompt("x12=", "0"), kValueRefused,
                                value_prompt("x12=", "0"), kValueRefused,
                                value_prompt("x12=", "0"), value_prompt("x21=", "0")}));
  EXPECT_EQ(state.x_raw[1][2], 2);
}

TEST(DataEntryTest, OldValuesAreOfferedAgainAndKeptByOk) {
  AnalysisState state;
  Entry first{state};
  first.run({"2", "1.5", "-2", "1e-20", "0.1"});
  ASSERT_EQ(state.data_state, kHasData);

  Entry second{state};
  // Types the offered defaults back, as pressing OK on each prompt would. 1e-20 and 0.1 must
  // survive the way to text and back exactly, or merely stepping through the prompts would alter
  // the data.
  second.run({"2", "1.5", "-2", "1e-20", "0.1"});
  std::vector<std::string> defaults;
  for (const Event& e : second.ports.of_kind("prompt")) defaults.push_back(e.extra);
  EXPECT_EQ(defaults, (std::vector<std::string>{"2", "1.5", "-2", "1e-20", "0.1"}));
  EXPECT_EQ(state.x_raw[1][1], 1.5);
  EXPECT_EQ(state.x_raw[2][1], 1e-20);
  EXPECT_EQ(state.data_state, kHasData);
}

TEST(DataEntryTest, CancelAfterCountChangedKeepsNewCountAndAnsweredValues) {
  AnalysisState state;
  state.sample_count = 5;
  state.var_count = 2;
  // Each cell holds 10 * sample + variable, so a value tells where it came from: 12 is x12 and 52
  // is x52.
  for (int s = 1; s <= 5; ++s)
    for (int v = 1; v <= 2; ++v) state.x_raw[ix(s)][ix(v)] = 10 * s + v;
  state.data_state = kHasData;
  Entry entry{state};
  entry.run({"3", "9", ""});  // 5 samples become 3, x11 answered, cancel at x12
  EXPECT_EQ(entry.ports.of_kind("prompt").back(), value_prompt("x12=", "12"));
  EXPECT_EQ(state.sample_count, 3);
  EXPECT_EQ(state.var_count, 2);
  EXPECT_EQ(state.x_raw[1][1], 9);
  EXPECT_EQ(state.x_raw[1][2], 12);  // not reached: unchanged
  EXPECT_EQ(state.x_raw[5][2], 52);  // beyond the new count: left alone
  EXPECT_EQ(state.data_state, kHasData);
}

// Results belong to the data they were computed from: once a count or a value changes, they
// must not be listed or saved with the new data, even if the entry is then cancelled.
struct MendCase {
  const char* name;
  int16_t option;
  std::vector<std::string> answers;
  int16_t expected_state;
};
void PrintTo(const MendCase& c, std::ostream* os) { *os << c.name; }

class DataEntryMendTest : public ::testing::TestWithParam<MendCase> {};

TEST_P(DataEntryMendTest, ChangeWhileResultsPresentDropsToData) {
  const MendCase& c = GetParam();
  AnalysisState state = state_with_results();
  Entry entry{state};
  entry.option = c.option;
  entry.run(c.answers);
  EXPECT_EQ(state.data_state, c.expected_state) << c.name;
  // A chart window is told once, as the results go, and not when they stay.
  EXPECT_EQ(entry.ports.of_kind("results_cleared").size(), c.expected_state == kHasData ? 1u : 0u);
}

// The state starts as 4 samples of 2 variables. Values are compared as numbers, so "1.0" and "2e0"
// count as unchanged. A new count or option drops the results before any value is answered.
// Completing the entry ends in kHasData even when every value is the same, as the last case shows.
INSTANTIATE_TEST_SUITE_P(
    Cases, DataEntryMendTest,
    ::testing::Values(
        MendCase{"same_values_cancelled", 2, {"4", "1", "2", "2", ""}, kHasResults},
        MendCase{"same_values_other_spelling", 2, {"4", "1.0", " 2 ", "2e0", ""}, kHasResults},
        MendCase{"cancel_at_first_value", 2, {"4", ""}, kHasResults},
        MendCase{"value_changed_cancelled", 2, {"4", "1", "2.5", ""}, kHasData},
        MendCase{"count_changed_cancelled", 2, {"5", ""}, kHasData},
        MendCase{"count_lowered_cancelled", 2, {"3", "1", ""}, kHasData},
        MendCase{"variable_count_changed", 3, {"4", ""}, kHasData},
        MendCase{"refused_answers_change_nothing", 2, {"x", "4", "y", ""}, kHasResults},
        MendCase{"completed_same_values", 2, {"4", "1", "2", "2", "1", "3", "3", "4", "6"},
                 kHasData}),
    [](const ::testing::TestParamInfo<MendCase>& param_info) {
      // GoogleTest accepts only letters, digits and underscores here and wants each name once, so
      // the case names are written that way.
      return std::string(param_info.param.name);
    });

TEST(DataEntryTest, MendLeavesNoDataStateAlone) {
  AnalysisState state;
  Entry entry{state};
  // The count goes from 0 to 3 and x11 from 0 to 1, yet the state stays at kNoData: a change may
  // take results away but must not turn a cancelled entry into data.
  entry.run({"3", "1", ""});
  EXPECT_EQ(state.data_state, kNoData);
}

}  // namespace
}  // namespace tesmera
