// The table commands of the main window and the names beside the state, through scripted ports:
// a table file or the clipboard through the import dialog's logic, the results exported, and the
// names kept or reset by data entry.

#include "app/table_commands.h"

#include <stdlib.h>

#include <gtest/gtest.h>

#include <deque>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "analysis/analysis_run.h"
#include "analysis/interpretation.h"
#include "analysis/parallel_analysis.h"
#include "analysis/refusals.h"
#include "files/file_errors.h"
#include "files/results_export.h"
#include "results/results_from_state.h"
#include "scripted_ports.h"
#include "scripted_table_ports.h"

namespace tesmera {
namespace {

using Strings = std::vector<std::string>;
using testing::ScriptedPorts;
using testing::ScriptedTables;

// An empty name gives the tables folder itself, which the folder case of OpenTable relies on.
std::string table_fixture(const std::string& name) {
  return std::string(TESMERA_TEST_DATA) + "/tables/" + name;
}

// Binary mode keeps CR LF and every other byte as stored, so the result can be compared with
// exported text and with what the dialog was handed. A file that cannot be opened gives an empty
// string, not a failure.
std::string slurp(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

// One fresh program state per case. Member order matters: tables is built from *state and names,
// so both must be declared before it.
struct Fixture {
  std::unique_ptr<AnalysisState> state = std::make_unique<AnalysisState>();
  DataNames names;
  ScriptedPorts ui;
  ScriptedTables tables{*state, names};
  // The variable count of each call to follow, in order; empty means that no data set was taken
  // over.
  std::vector<int> followed;
  // The lambda holds this object's address, so a Fixture has to stay where it was built.
  VarCountFollower follow = [this](int16_t n) { followed.push_back(n); };
};

// 表を読み込む: cancelled, a file that cannot be read, the dialog cancelled or answered OK.
TEST(TableCommands, OpenTable) {
  struct Case {
    const char* what;
    std::string name;
    bool press_ok;
    // True once the text reached the import dialog, even if the dialog is then cancelled; followed
    // tells whether data came out of it.
    bool imported;
    std::vector<int> followed;
    std::vector<int> errors;  ///< the file errors shown
    Strings variable_names;
  };
  const Case cases[] = {
      {"file dialog cancelled", "", true, false, {}, {}, {}},
      {"no such file", table_fixture("none.csv"), true, false, {}, {kErrFileNotFound}, {}},
      {"a folder", table_fixture(""), true, false, {}, {kErrPathAccess}, {}},
      {"import dialog cancelled", table_fixture("cp932_japanese.csv"), false, true, {}, {}, {}},
      {"read with OK", table_fixture("cp932_japanese.csv"), true, true, {2}, {}, {"身長", "体重"}},
      {"three variables", table_fixture("spreadsheet.tsv"), true, true, {3}, {}, {"x", "y", "z"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    Fixture f;
    f.tables.open_name = c.name;
    f.tables.press_ok = c.press_ok;
    mnuOpenTable_Click(*f.state, f.ui, f.tables, f.follow);
    EXPECT_EQ(f.tables.open_asked, 1);
    // ASSERT rather than EXPECT, because imports[0] is read next and must exist.
    ASSERT_EQ(f.tables.imports.size(), c.imported ? 1u : 0u);
    if (c.imported) {
      // The dialog gets the file's raw bytes: the CP932 fixture arrives undecoded.
      EXPECT_EQ(f.tables.imports[0].first, slurp(c.name));
      EXPECT_EQ(f.tables.imports[0].second, ImportSource::file);
    }
    EXPECT_EQ(f.followed, c.followed);
    const auto errors = f.ui.of_kind("error");
    ASSERT_EQ(errors.size(), c.errors.size());
    for (std::size_t i = 0; i < errors.size(); ++i) {
      EXPECT_EQ(errors[i].text, file_error_message(c.errors[i]).japanese());
    }
    EXPECT_EQ(f.names.variable_names, c.variable_names);
    // Each case starts without data, so a read that was cancelled or failed must leave kNoData
    // behind.
    EXPECT_EQ(f.state->data_state, c.followed.empty() ? kNoData : kHasData);
    // Results of other data would no longer be theirs: a chart window is told, and the text
    // area, which listed them, is emptied.
    EXPECT_EQ(f.ui.of_kind("results_cleared").size(), c.followed.empty() ? 0u : 1u);
    const auto texts = f.ui.of_kind("text");
    // A single text event with an empty string is the emptied text area; no event at all means it
    // was left alone.
    ASSERT_EQ(texts.size(), c.followed.empty() ? 0u : 1u);
    if (!texts.empty()) {
      EXPECT_EQ(texts[0].text, "");
    }
  }
}

// 表を貼り付け: an empty clipboard is refused with a box; a table goes to the dialog as pasted.
TEST(TableCommands, PasteTable) {
  struct Case {
    const char* what;
    std::string clipboard;
    bool imported;
    // A refusal shows the box and skips the dialog. The last case is not one: its text reaches the
    // dialog, no box appears and no data is taken.
    bool refused;
    std::vector<int> followed;
    Strings labels;
  };
  // White space alone counts as empty. In the spreadsheet case three columns give followed {2},
  // because the name column becomes the sample labels and only the two numeric columns are
  // variables.
  const Case cases[] = {
      {"empty clipboard", "", false, true, {}, {}},
      {"only white space", " \r\n\t\n", false, true, {}, {}},
      {"cells copied from a spreadsheet", "名前\t身長\t体重\n山田\t170\t60\n川口\t165\t58\n森\t180\t75\n",
       true, false, {2}, {"山田", "川口", "森"}},
      {"a table the dialog cannot read", "a\tb\n1\t2\n", true, false, {}, {}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    Fixture f;
    f.tables.clipboard = c.clipboard;
    mnuPasteTable_Click(*f.state, f.ui, f.tables, f.follow);
    ASSERT_EQ(f.tables.imports.size(), c.imported ? 1u : 0u);
    if (c.imported) {
      EXPECT_EQ(f.tables.imports[0].first, c.clipboard);
      EXPECT_EQ(f.tables.imports[0].second, ImportSource::clipboard);
    }
    const auto boxes = f.ui.of_kind("information");
    ASSERT_EQ(boxes.size(), c.refused ? 1u : 0u);
    if (c.refused) {
      EXPECT_EQ(boxes[0].text, kNoClipboardTableText);
    }
    EXPECT_EQ(f.followed, c.followed);
    EXPECT_EQ(f.names.sample_labels, c.labels);
  }
}

// A temporary folder of its own for each test, removed with its contents when the object goes.
class Folder {
 public:
  Folder() {
    std::string pattern =
        (std::filesystem::temp_directory_path() / "tesmera-table-commands-XXXXXX").string();
    // mkdtemp overwrites the X's in pattern with the name it chose, so path_ is taken from pattern
    // only after the call succeeded.
    if (::mkdtemp(pattern.data()) != nullptr) path_ = pattern;
  }
  ~Folder() {
    // With an error_code, remove_all reports a failed removal there instead of throwing out of the
    // destructor.
    std::error_code ec;
    std::filesystem::remove_all(path_, ec);
  }
  // A copy's destructor would delete the folder while the original still uses it.
  Folder(const Folder&) = delete;
  Folder& operator=(const Folder&) = delete;
  std::string file(const std::string& name) const { return (path_ / name).string(); }

 private:
  std::filesystem::path path_;
};

// 結果を書き出す: refused before a run; otherwise the file the name asks for, or the error box.
TEST(TableCommands, ExportResults) {
  Folder folder;
  struct Case {
    const char* what;
    bool run;
    std::string name;
    bool asked;
    bool written;
    int error_code;  ///< the file error shown, 0 for none
  };
  // The cases share one folder, so each has a file name of its own; otherwise a file from an
  // earlier case would pass for one written now. An error_code of -1 expects an error box without
  // fixing its text.
  const Case cases[] = {
      {"no results yet", false, folder.file("a.csv"), false, false, 0},
      {"name dialog cancelled", true, "", true, false, 0},
      {"CSV", true, folder.file("r.csv"), true, true, 0},
      {"XLSX", true, folder.file("r.xlsx"), true, true, 0},
      {"another ending", true, folder.file("r.txt"), true, false, kErrBadFileName},
      {"a folder that is not there", true, folder.file("none/r.csv"), true, false, -1},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    Fixture f;
    f.tables.open_name = table_fixture("r_quoted.csv");
    mnuOpenTable_Click(*f.state, f.ui, f.tables, f.follow);
    ASSERT_EQ(f.state->data_state, kHasData);
    if (c.run) {
      // The analysis is called directly, not through a window command, so it adds no events to
      // f.ui and the boxes counted below come from the commands.
      ASSERT_EQ(run_analysis(*f.state, false).outcome, AnalysisOutcome::done);
    }
    f.tables.export_name = c.name;
    mnuExport_Click(*f.state, f.names, f.ui, f.tables);
    EXPECT_EQ(f.tables.export_asked, c.asked ? 1 : 0);
    const auto boxes = f.ui.of_kind("information");
    ASSERT_EQ(boxes.size(), c.run ? 0u : 1u);
    if (!c.run) {
      EXPECT_EQ(boxes[0].text, kNoResultsText);
    }
    // Also covers the refused run: its name is set, yet no file may appear under it.
    EXPECT_EQ(!c.name.empty() && std::filesystem::exists(c.name), c.written);
    if (c.written && c.name.ends_with(".csv")) {
      // With the default interpretation (the parallel-analysis count's K), as tesmera-cli
      // --export writes it.
      const std::optional<Interpretation> interpretation =
          interpret_components(*f.state, parallel_analysis(*f.state));
      ASSERT_TRUE(interpretation.has_value());
      EXPECT_EQ(slurp(c.name),
                results_csv_text(results_from_state(*f.state, {}, f.names), &*interpretation));
      // The label O"Neil, Pat holds a quote and a comma, so the CSV has to double the quote inside
      // the quoted field.
      EXPECT_NE(slurp(c.name).find("O\"\"Neil, Pat"), std::string::npos);
    }
    const auto errors = f.ui.of_kind("error");
    ASSERT_EQ(errors.size(), c.error_code != 0 ? 1u : 0u);
    // Only a positive code names a message to compare; for -1 the box count above is the whole
    // check.
    if (c.error_code > 0) {
      EXPECT_EQ(errors[0].text, file_error_message(c.error_code).japanese());
    }
  }
}

// What the chart window shows is what is written out: its K and rotation, with the rotated
// scores.
TEST(TableCommands, ExportWritesTheInterpretationTheChartWindowShows) {
  Fixture f;
  f.tables.open_name = table_fixture("r_quoted.csv");
  mnuOpenTable_Click(*f.state, f.ui, f.tables, f.follow);
  ASSERT_EQ(run_analysis(*f.state, true).outcome, AnalysisOutcome::done);
  InterpretationRequest request;
  request.components = 2;
  request.rotate = true;
  const std::optional<Interpretation> shown =
      interpret_components(*f.state, parallel_analysis(*f.state), request);
  // Both parts are needed: there may be no interpretation at all, or one without a rotation.
  ASSERT_TRUE(shown && shown->rotation);
  // The port keeps only a pointer, so shown must outlive the export call.
  f.ui.shown = &*shown;
  Folder folder;
  f.tables.export_name = folder.file("r.csv");
  mnuExport_Click(*f.state, f.names, f.ui, f.tables);
  const std::string written = slurp(f.tables.export_name);
  EXPECT_EQ(written, results_csv_text(results_from_state(*f.state, {}, f.names), &*shown));
  // The comparison above would also hold if both texts lacked the rotation; finding these headings
  // rules that out.
  for (const char* sheet : {"回転行列\r\n", "回転後の主成分得点\r\n"}) {
    EXPECT_NE(written.find(sheet), std::string::npos) << sheet;
  }
}

// Data entry: the names of a table stay while the counts do; other counts give the defaults.
TEST(TableCommands, DataEntryKeepsNamesWhileTheCountsStay) {
  struct Case {
    const char* what;
    int16_t var_count_option;
    // The sample count first, then the values one by one; an empty string cancels at that point.
    std::deque<std::string> answers;
    Strings variables;
    Strings labels;
  };
  // The table has 4 samples of 2 variables.
  const Strings table_variables = {"height", "weight"};
  const Strings table_labels = {"Ann", "Bob", "O\"Neil, Pat", "Dan"};
  // Names depend on the counts, not on finishing: "4", "161", "" changes one value, cancels at the
  // next and keeps the names, while "3", "" cancels before any value and still resets them.
  // Entering everything takes 1 + 4 x 2 = 9 answers.
  const Case cases[] = {
      {"cancelled at the count", 2, {""}, table_variables, table_labels},
      {"one value corrected", 2, {"4", "161", ""}, table_variables, table_labels},
      {"every value entered again", 2,
       {"4", "1", "2", "3", "4", "5", "6", "7", "9"}, table_variables, table_labels},
      {"another sample count", 2, {"3", ""}, {"x1", "x2"}, {"1", "2", "3"}},
      {"another variable count", 3, {"4", ""}, {"x1", "x2", "x3"}, {"1", "2", "3", "4"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    Fixture f;
    f.tables.open_name = table_fixture("r_quoted.csv");
    mnuOpenTable_Click(*f.state, f.ui, f.tables, f.follow);
    ASSERT_EQ(f.names.sample_labels, table_labels);
    f.ui.answers = c.answers;
    enter_data_keeping_names(*f.state, f.names, f.ui, [&] { return c.var_count_option; });
    // A leftover answer would mean that entry stopped earlier than the case describes.
    EXPECT_TRUE(f.ui.answers.empty());
    EXPECT_EQ(f.names.variable_names, c.variables);
    EXPECT_EQ(f.names.sample_labels, c.labels);
  }
}

// Typing a data set from nothing gives the default names.
TEST(TableCommands, DataEntryFromNothingGivesDefaults) {
  Fixture f;
  // Two samples, then 2 x 2 values; no empty answer, so the entry runs to its end.
  f.ui.answers = {"2", "1", "2", "3", "5"};
  enter_data_keeping_names(*f.state, f.names, f.ui, [] { return int16_t{2}; });
  EXPECT_EQ(f.state->data_state, kHasData);
  EXPECT_EQ(f.names.variable_names, (Strings{"x1", "x2"}));
  EXPECT_EQ(f.names.sample_labels, (Strings{"1", "2"}));
}

}  // namespace
}  // namespace tesmera
