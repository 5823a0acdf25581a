#include "app/main_commands.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <memory>
#include <cstring>
#include <cmath>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "data_set.h"
#include "scripted_ports.h"
#include "temp_folder.h"

namespace fs = std::filesystem;

namespace tesmera {
namespace {

using testing::Event;
using testing::ScriptedPorts;
using testing::TempEnvFolder;
using testing::TempFolder;

// Expected events hold kind, text, title and a last field that carries the arguments of a launch.
// Whole events are compared, so a changed wording or title fails too.
const Event kNoDataBox{"information", "変量がありません。", "information", ""};
const Event kNoResultsBox{"information", "解がありません。", "information", ""};
const Event kSingularBox{"information", "行列式の値が[0]です。", "information", ""};
const Event kIndicator{"launch", "pelmo", "", "$$$_kanvo 3500 6500 0"};
// A completed run tells the chart window (its record carries the new data_state).
const Event kCompleted{"analysis_completed", "2", "", ""};

const auto load = testing::load_rows;

const std::vector<std::vector<double>> kFourSamples = testing::four_sample_rows();

// Text after the last CR LF is silently dropped, so a caller whose text has no final line end must
// append one, as the VersionBox test does.
std::vector<std::string> lines_of(const std::string& text) {
  std::vector<std::string> lines;
  std::size_t start = 0;
  for (std::size_t end; (end = text.find("\r\n", start)) != std::string::npos; start = end + 2)
    lines.push_back(text.substr(start, end - start));
  return lines;
}

class MainCommandsTest : public ::testing::Test {
 protected:
  TempEnvFolder temp;
  AnalysisState state;
  ScriptedPorts ports;

  // symlink_status looks at the name itself without following a link, so even a link whose target
  // is missing counts as present.
  bool marker_present() const { return fs::exists(fs::symlink_status(temp.marker())); }
};

TEST_F(MainCommandsTest, StartLaunchesVersionCheckAndClearsData) {
  state.data_state = kHasResults;
  START(state, ports);
  EXPECT_EQ(ports.events, (std::vector<Event>{{"launch", "sorvek", "", "Tesmera(kanvo) 1.0"}}));
  EXPECT_EQ(state.data_state, kNoData);
}

TEST_F(MainCommandsTest, RightAfterStartEveryGatedCommandRefuses) {
  START(state, ports);
  ports.events.clear();
  cmdDisplay_Click(state, ports);
  cmdWrite_Click(state, ports);
  cmdInvMat_Click(state, ports, false);
  cmdInvDisplay_Click(state, ports);
  cmdInvWrite_Click(state, ports);
  // The boxes come in the order of the clicks. Display, save and run ask for data; the two result
  // commands ask for results and give the other box even when there is no data at all.
  EXPECT_EQ(ports.events, (std::vector<Event>{kNoDataBox, kNoDataBox, kNoDataBox, kNoResultsBox,
                                              kNoResultsBox}));
  EXPECT_EQ(state.file_mode, 0);
  EXPECT_EQ(state.data_state, kNoData);
  EXPECT_TRUE(fs::is_empty(temp.path()));  // a refused run creates no marker
}

TEST_F(MainCommandsTest, ReadOpensFileWindowWithoutData) {
  cmdRead_Click(state, ports);
  EXPECT_EQ(state.file_mode, kFileRead);
  EXPECT_EQ(ports.events, (std::vector<Event>{{"file_window", "", "", ""}}));
}

// The mode is kept in the state, not with each window request: the later click overwrites
// kFileRead, and both clicks request the window. A click refused after that leaves the mode as it
// was.
TEST_F(MainCommandsTest, LaterCommandSetsTheModeOfTheOpenFileWindow) {
  load(state, kFourSamples);
  cmdRead_Click(state, ports);
  cmdWrite_Click(state, ports);
  EXPECT_EQ(state.file_mode, kFileSaveVariables);
  EXPECT_EQ(ports.of_kind("file_window").size(), 2u);

  cmdInvWrite_Click(state, ports);  // data but no results
  EXPECT_EQ(ports.events.back(), kNoResultsBox);
  EXPECT_EQ(state.file_mode, kFileSaveVariables);
}

TEST_F(MainCommandsTest, VariablesListingReplacesText) {
  load(state, {{1, 2}, {3, 4}});
  cmdDisplay_Click(state, ports);
  ASSERT_EQ(ports.events.size(), 1u);
  EXPECT_EQ(ports.events[0].kind, "text");
  EXPECT_EQ(ports.events[0].text, "x11 ... [1]\r\nx12 ... [2]\r\nx21 ... [3]\r\nx22 ... [4]\r\n");
}

TEST_F(MainCommandsTest, RunWithMarkerAndIndicatorThenResultsListing) {
  load(state, kFourSamples);
  bool marker_during_launch = false;
  // Looked up inside the hook because the marker stands only while the run lasts; once the click
  // has returned it is gone.
  ports.on_event = [&](const Event& e) {
    if (e.kind == "launch") marker_during_launch = marker_present();
  };
  cmdInvMat_Click(state, ports, false);
  EXPECT_EQ(ports.events, (std::vector<Event>{kIndicator, kCompleted}));
  EXPECT_TRUE(marker_during_launch);  // the indicator finds its marker
  EXPECT_FALSE(marker_present());
  EXPECT_EQ(state.data_state, kHasResults);
  EXPECT_EQ(state.matrix_kind, kCovariance);

  cmdInvDisplay_Click(state, ports);
  const std::vector<std::string> lines = lines_of(ports.events.back().text);
  ASSERT_GE(lines.size(), 8u);
  EXPECT_EQ(std::vector<std::string>(lines.begin(), lines.begin() + 7),
            (std::vector<std::string>{"分散共分散行列", "S11 ... [1.25]", "S12 ... [1.75]",
                                      "S21 ... [1.75]", "S22 ... [3.5]", "",
                                      "固有値・寄与率・累積寄与率"}));
  EXPECT_EQ(lines[7].rfind("固有値=1 ... [4.45541", 0), 0u) << lines[7];
}

// A table's data take the table test and the sign rule around the exact run; the same
// numbers typed in or read from a variables file take the exact run alone.
TEST_F(MainCommandsTest, ATablesDataTakeTheTableTestAndTheSignRule) {
  DataNames names;
  names.from_table = true;
  names.variable_names = {"a", "b", "c", "d"};
  // b and c copy a: the expansion's rounding residue would let the run through.
  const std::vector<std::vector<double>> equal = {
      {0.1, 0.1, 0.1, 4.0}, {0.7, 0.7, 0.7, 1.5}, {1.3, 1.3, 1.3, 2.5}, {2.9, 2.9, 2.9, 7.0},
      {3.3, 3.3, 3.3, 0.5}, {4.1, 4.1, 4.1, 3.0}};
  load(state, equal);
  names.sample_labels = {"1", "2", "3", "4", "5", "6"};
  const auto before = std::make_unique<AnalysisState>(state);
  cmdInvMat_Click(state, ports, false, names);
  EXPECT_EQ(ports.events.back(),
            (Event{"information", "変量 a, b, c がほぼ一次従属です。", "information", ""}));
  EXPECT_EQ(state.data_state, kHasData);
  EXPECT_EQ(std::memcmp(before.get(), &state, sizeof state), 0);  // left as it was

  // Well-posed data: each eigenvector's largest component positive, the exact run's
  // vectors up to that sign, and the scores with them.
  load(state, kFourSamples);
  names.variable_names = {"a", "b"};
  names.sample_labels = {"1", "2", "3", "4"};
  const auto copy = std::make_unique<AnalysisState>(state);  // large for the stack
  AnalysisState& specified = *copy;
  cmdInvMat_Click(specified, ports, true);
  cmdInvMat_Click(state, ports, true, names);
  ASSERT_EQ(state.data_state, kHasResults);
  for (std::size_t k = 1; k <= 2; ++k) {
    // The first component within a relative 1e-8 of the largest (a 2 x 2 correlation matrix
    // has (1, -1) / sqrt 2 up to rounding).
    const double largest = std::max(std::fabs(state.eig_vec[1][k]), std::fabs(state.eig_vec[2][k]));
    const std::size_t top = std::fabs(state.eig_vec[1][k]) >= largest * (1 - 1e-8) ? 1 : 2;
    EXPECT_GT(state.eig_vec[top][k], 0.0) << k;
    const double sign = state.eig_vec[top][k] == specified.eig_vec[top][k] ? 1.0 : -1.0;
    for (std::size_t v = 1; v <= 2; ++v) EXPECT_EQ(state.eig_vec[v][k], sign * specified.eig_vec[v][k]);
    for (std::size_t i = 1; i <= 4; ++i) EXPECT_EQ(state.pc_score[i][k], sign * specified.pc_score[i][k]);
    EXPECT_EQ(state.eig_val[k], specified.eig_val[k]);
  }
}

TEST_F(MainCommandsTest, CorrelationOptionAppliesToTheRun) {
  load(state, kFourSamples);
  cmdInvMat_Click(state, ports, true);
  EXPECT_EQ(state.matrix_kind, kCorrelation);
  cmdInvDisplay_Click(state, ports);
  EXPECT_EQ(lines_of(ports.events.back().text).at(0), "相関行列");
}

// Each way a run can end, with what it shows afterwards.
struct RunEnding {
  const char* name;
  std::vector<std::vector<double>> rows;
  int16_t var_count;  ///< 0: the rows' own count
  Event shown;
  int16_t data_state_after;
};

const RunEnding kRunEndings[] = {
    {"singular (second variable twice the first)", {{1, 2}, {2, 4}, {3, 6}}, 0, kSingularBox,
     kHasData},
    // As a failed read could once leave behind.
    {"counts beyond the tables", kFourSamples, 11, kNoDataBox, kHasData},
    {"completed", kFourSamples, 0, kCompleted, kHasResults},
};

// The marker is gone before anything of the run is shown: no busy window stands over a box, and
// a program killed while the box is open leaves no marker for the indicator to wait on.
TEST_F(MainCommandsTest, TheMarkerIsGoneBeforeAnythingIsShown) {
  for (const RunEnding& ending : kRunEndings) {
    SCOPED_TRACE(ending.name);
    load(state, ending.rows);
    // Set after load, which gives the state the rows' own count. data_state remains kHasData, so
    // the run gets past the first gate and launches the indicator; the no-data box then comes from
    // the count of 11.
    if (ending.var_count != 0) state.var_count = ending.var_count;
    ports.events.clear();
    std::vector<std::string> marker_at;  // the event kinds, and whether the marker stood then
    // Replaced in each round because it refers to that round's marker_at, which ceases to exist
    // when the round ends.
    ports.on_event = [&](const Event& e) {
      marker_at.push_back(e.kind + (marker_present() ? " with marker" : " without marker"));
    };
    cmdInvMat_Click(state, ports, false);
    EXPECT_EQ(ports.events, (std::vector<Event>{kIndicator, ending.shown}));
    EXPECT_EQ(marker_at, (std::vector<std::string>{"launch with marker", ending.shown.kind + " without marker"}));
    EXPECT_FALSE(marker_present());
    EXPECT_EQ(state.data_state, ending.data_state_after);
  }
}

TEST_F(MainCommandsTest, PlantedLinkMeansNoMarkerNoIndicatorButTheRunGoesOn) {
  TempFolder elsewhere;
  // The link takes up the marker's name beforehand. The run must go on without a marker, and so
  // without the indicator that waits on one, and must change neither the link nor the file behind
  // it.
  const fs::path victim = elsewhere.path() / "victim";
  { std::ofstream(victim) << "keep"; }
  fs::create_symlink(victim, temp.marker());
  load(state, kFourSamples);
  cmdInvMat_Click(state, ports, false);
  EXPECT_EQ(ports.events, std::vector<Event>{kCompleted});
  EXPECT_EQ(state.data_state, kHasResults);
  std::ifstream in(victim);
  EXPECT_EQ(std::string(std::istreambuf_iterator<char>(in), {}), "keep");
  EXPECT_TRUE(fs::is_symlink(temp.marker()));
}

TEST_F(MainCommandsTest, MissingTempFolderMeansNoIndicatorButTheRunGoesOn) {
  // Points TEMP at a folder that was never created, so no marker can be written. That costs only
  // the indicator: the run completes and reports as usual.
  testing::ScopedEnv missing("TEMP", (temp.path() / "gone").c_str());
  load(state, kFourSamples);
  cmdInvMat_Click(state, ports, false);
  EXPECT_EQ(ports.events, std::vector<Event>{kCompleted});
  EXPECT_EQ(state.data_state, kHasResults);
}

TEST_F(MainCommandsTest, ChartWindowNeedsResults) {
  // This first click has no data at all, the second has data but no run behind it. Both give the
  // same box, because only results count here.
  mnuChart_Click(state, ports);
  load(state, kFourSamples);
  mnuChart_Click(state, ports);
  EXPECT_EQ(ports.events, (std::vector<Event>{kNoResultsBox, kNoResultsBox}));
  ports.events.clear();
  cmdInvMat_Click(state, ports, false);
  ports.events.clear();
  mnuChart_Click(state, ports);
  const Event chart_window{"chart_window", "", "", ""};
  EXPECT_EQ(ports.events, std::vector<Event>{chart_window});
}

TEST_F(MainCommandsTest, RefusedRunDoesNotTellTheChartWindow) {
  // The deviations are -1, 0, 1 and -2, 0, 2, so their sums of products are 2, 8 and 4, and 2 * 8
  // - 4 * 4 = 0 whatever the divisor.
  load(state, {{1, 2}, {2, 4}, {3, 6}});  // second variable twice the first: singular
  cmdInvMat_Click(state, ports, false);
  for (const Event& e : ports.events) EXPECT_NE(e.kind, "analysis_completed");
}

TEST_F(MainCommandsTest, NewDataAfterRunRefusesResults) {
  load(state, kFourSamples);
  cmdInvMat_Click(state, ports, false);
  ASSERT_EQ(state.data_state, kHasResults);
  ports.events.clear();
  // The sample count 4, then eight values, two for each sample; the variable count 2 comes from
  // the callback. Completing the entry takes data_state from kHasResults back to kHasData, so
  // results of the old data can no longer be shown or saved.
  ports.answers = {"4", "1", "2", "2", "1", "3", "3", "4", "7"};
  cmdInput_Click(state, ports, [] { return int16_t{2}; });
  EXPECT_EQ(state.data_state, kHasData);
  ports.events.clear();
  cmdInvDisplay_Click(state, ports);
  cmdInvWrite_Click(state, ports);
  EXPECT_EQ(ports.events, (std::vector<Event>{kNoResultsBox, kNoResultsBox}));
}

TEST_F(MainCommandsTest, VersionBox) {
  cmdVersion_Click(ports);
  ASSERT_EQ(ports.events.size(), 1u);
  EXPECT_EQ(ports.events[0].kind, "information");
  EXPECT_EQ(ports.events[0].title, "version");
  const std::string& text = ports.events[0].text;
  EXPECT_EQ(text.rfind("Tesmera 1.00\r\n", 0), 0u);
  const std::vector<std::string> lines = lines_of(text + "\r\n");
  ASSERT_EQ(lines.size(), 3u);  // the first line and the two-line notice
  EXPECT_FALSE(lines[1].empty());
  EXPECT_FALSE(lines[2].empty());
  EXPECT_EQ(std::count(text.begin(), text.end(), '\n'), 2);  // two CR LF, no bare line feed
  EXPECT_EQ(std::count(text.begin(), text.end(), '\r'), 2);
}

TEST_F(MainCommandsTest, QuitEnds) {
  cmdQuit_Click(ports);
  EXPECT_EQ(ports.events, (std::vector<Event>{{"quit", "", "", ""}}));
}

// A help text in no folder: nothing is started and nothing shown.
TEST_F(MainCommandsTest, HelpFoundNowhereShowsNothing) {
  ports.help_path = "";
  ports.editor_available = false;
  cmdHelp_Click(ports);
  EXPECT_TRUE(ports.events.empty());
}

TEST_F(MainCommandsTest, HelpOpensInTheDesktopsEditor) {
  const fs::path help = temp.path() / "kanvo.txt";
  { std::ofstream(help) << "help\n"; }
  ports.help_path = help.string();
  cmdHelp_Click(ports);
  EXPECT_EQ(ports.events, (std::vector<Event>{{"editor", help.string(), "", ""}}));
}

// Without an editor the help text is shown in the program's own window, decoded from UTF-8 or
// from code page 932, line ends as they are.
TEST_F(MainCommandsTest, HelpWithoutAnEditorIsShownInOurOwnWindow) {
  struct Case {
    const char* name;
    std::string bytes;
    std::vector<Event> shown_after_the_editor;  // the window, or nothing
  };
  const std::string text = "Tesmera 説明書\r\n  終了 ｱ ①～\r\n";
  const Event window{"text_window", text, "kanvo.txt", ""};
  const Case cases[] = {
      {"UTF-8", text, {window}},
      {"UTF-8 with a byte order mark", "\xEF\xBB\xBF" + text, {window}},
      // The same text in CP932, spelt out byte by byte.
      {"code page 932", "Tesmera \x90\xE0\x96\xBE\x8F\x91\r\n  \x8FI\x97\xB9 \xB1 \x87@\x81`\r\n",
       {window}},
      {"LF line ends", "a\nb\n", {{"text_window", "a\nb\n", "kanvo.txt", ""}}},
      {"empty", "", {{"text_window", "", "kanvo.txt", ""}}},
      // 0x81 0x7F is no CP932 pair, and no UTF-8 either.
      {"neither UTF-8 nor CP932", std::string("ok \x81\x7F"), {}},
  };
  // This one file is rewritten in binary mode for each case, so bytes and line ends reach the disk
  // exactly as given.
  const fs::path help = temp.path() / "kanvo.txt";
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    { std::ofstream(help, std::ios::binary) << c.bytes; }
    ports.events.clear();
    ports.help_path = help.string();
    ports.editor_available = false;
    cmdHelp_Click(ports);
    // The editor is tried first even when it is unavailable, so its event leads. The text window
    // follows only if the bytes can be decoded; an empty file still gets a window, with empty
    // text.
    std::vector<Event> expected{{"editor", help.string(), "", ""}};
    expected.insert(expected.end(), c.shown_after_the_editor.begin(), c.shown_after_the_editor.end());
    EXPECT_EQ(ports.events, expected);
  }
}

// A launcher that fails only after it was started: the window comes when the failure is
// reported, with the text as it is then; a text gone by then shows nothing.
TEST_F(MainCommandsTest, HelpWindowWhenTheEditorFailsLater) {
  const fs::path help = temp.path() / "kanvo.txt";
  { std::ofstream(help) << "first"; }
  ports.help_path = help.string();
  ports.editor_available = false;
  // With this flag the failure callback is left in editor_failure, so the test itself chooses when
  // the failure arrives.
  ports.editor_fails_later = true;
  cmdHelp_Click(ports);
  EXPECT_EQ(ports.events, (std::vector<Event>{{"editor", help.string(), "", ""}}));
  ASSERT_TRUE(ports.editor_failure);
  { std::ofstream(help) << "second"; }
  // The file was rewritten after the click, so seeing "second" proves that the text is read when
  // the failure arrives, not when the command runs.
  ports.editor_failure();
  EXPECT_EQ(ports.events.back(), (Event{"text_window", "second", "kanvo.txt", ""}));

  ports.events.clear();
  // Emptied so that the assertion after the next click holds only if that click supplied a new
  // callback.
  ports.editor_failure = nullptr;
  cmdHelp_Click(ports);
  ASSERT_TRUE(ports.editor_failure);
  // Removed between the click and the failure: the callback then shows neither a window nor a box,
  // and the editor event stays the only one.
  fs::remove(help);
  ports.editor_failure();
  EXPECT_EQ(ports.events, (std::vector<Event>{{"editor", help.string(), "", ""}}));
}

}  // namespace
}  // namespace tesmera
