// The desktop's side of the large engine through scripted ports: a table beyond the limits read
// from a file or a paste to the eigenvalues of an independent __float128 oracle, a run cancelled
// mid-way, refusals, the results kept beside the state, the main window's commands while they
// are current, and the import dialog's decision and summary.

#include "app/large_run.h"

#include <gtest/gtest.h>

#include <charconv>
#include <cmath>
#include <random>
#include <string>
#include <vector>

#include "app/table_commands.h"
#include "files/results_listing.h"
#include "results/results.h"
#include "quad_jacobi.h"
#include "scripted_large_ports.h"
#include "scripted_ports.h"
#include "scripted_table_ports.h"
#include "temp_folder.h"

namespace tesmera {
namespace {

using testing::ScriptedLargePorts;
using testing::ScriptedPorts;
using testing::ScriptedTables;
using testing::TempFolder;

std::string shortest(double x) {
  char buf[32];
  const auto end = std::to_chars(buf, buf + sizeof buf, x).ptr;
  return std::string(buf, end);
}

// A table with a label column "name" and `vars` correlated numeric columns; `values` gets the
// numbers as written (they read back to the same doubles).
std::string make_table(std::size_t rows, std::size_t vars, std::vector<std::vector<double>>& values,
                       unsigned seed = 7) {
  std::mt19937_64 engine(seed);
  std::string text = "name";
  // Appended piece by piece: "x" + std::string trips a false -Wrestrict in GCC 12.
  for (std::size_t v = 0; v < vars; ++v) {
    text += ",x";
    text += std::to_string(v + 1);
  }
  text += "\n";
  values.assign(rows, std::vector<double>(vars));
  for (std::size_t r = 0; r < rows; ++r) {
    const double common = static_cast<double>(engine() % 20001) / 1000.0 - 10.0;
    text += 's';
    text += std::to_string(r + 1);
    for (std::size_t v = 0; v < vars; ++v) {
      const double own = static_cast<double>(engine() % 20001) / 1000.0 - 10.0;
      const double x = 100.0 * static_cast<double>(v) + common * static_cast<double>(v + 1) + own;
      values[r][v] = x;
      text += ',';
      text += shortest(x);
    }
    text += "\n";
  }
  return text;
}

// The covariance matrix (divisor m) of `values` in __float128, then its eigenvalues.
std::vector<double> oracle_eigenvalues(const std::vector<std::vector<double>>& values) {
  using oracle::Quad;
  const std::size_t m = values.size();
  const std::size_t n = values.front().size();
  std::vector<Quad> mean(n, 0);
  for (const auto& row : values)
    for (std::size_t v = 0; v < n; ++v) mean[v] += row[v];
  for (Quad& x : mean) x /= static_cast<Quad>(m);
  std::vector<std::vector<double>> cov(n, std::vector<double>(n));
  for (std::size_t i = 0; i < n; ++i) {
    for (std::size_t j = 0; j < n; ++j) {
      Quad sum = 0;
      for (const auto& row : values) sum += (row[i] - mean[i]) * (row[j] - mean[j]);
      cov[i][j] = static_cast<double>(sum / static_cast<Quad>(m));
    }
  }
  const oracle::QuadEigen eigen = oracle::quad_jacobi(cov);
  std::vector<double> out;
  for (Quad x : eigen.values) out.push_back(oracle::to_double(x));
  return out;
}

LargeRequest request_for_file(const std::string& path) {
  LargeRequest request;
  request.path = path;
  request.choice.label = "name";
  request.threads = 2;
  return request;
}

// A file and the same bytes pasted read to the oracle's eigenvalues; the charts' rows are the
// fixed sample's, and every sample is kept when there are at most 1000.
TEST(LargeRun, FileAndPasteGiveTheOraclesEigenvalues) {
  struct Case {
    std::size_t rows, vars;
  };
  for (const Case c : {Case{1500, 3}, Case{40, 12}, Case{6000, 2}}) {
    SCOPED_TRACE(std::to_string(c.rows) + " x " + std::to_string(c.vars));
    std::vector<std::vector<double>> values;
    const std::string text = make_table(c.rows, c.vars, values);
    TempFolder folder;
    const std::vector<double> expected = oracle_eigenvalues(values);
    for (const bool pasted : {false, true}) {
      LargeRequest request = request_for_file(pasted ? "" : folder.write("t.csv", text));
      if (pasted) request.bytes = text;
      LargeData data;
      const LargeRunResult run = run_large(request, {}, nullptr, data);
      ASSERT_EQ(run.status, LargeRunStatus::done) << run.what.japanese();
      const Results& r = data.results;
      EXPECT_EQ(r.sample_count, c.rows);
      ASSERT_EQ(r.n, c.vars);
      EXPECT_EQ(r.variable_names.front(), "x1");
      for (std::size_t k = 0; k < c.vars; ++k) {
        EXPECT_NEAR(r.eigenvalues[k], expected[k], 1e-12 * std::fabs(expected[k])) << k;
      }
      // Every row while the scores fit in memory, else the plot sample.
      const bool complete = scores_fit_memory(c.rows, c.vars);
      EXPECT_EQ(r.scores.complete, complete);
      const std::vector<std::uint64_t> drawn = plot_sample(c.rows);
      if (complete) {
        ASSERT_EQ(r.scores.size(), c.rows);
      } else {
        ASSERT_EQ(r.scores.rows, drawn);
      }
      EXPECT_EQ(r.scores.labels.front(), "s" + std::to_string(r.scores.rows.front() + 1));
      EXPECT_EQ(r.scores.labels.back(), "s" + std::to_string(r.scores.rows.back() + 1));
      const std::vector<std::size_t> plotted = plotted_rows(r);
      ASSERT_EQ(plotted.size(), drawn.size());
      for (std::size_t i = 0; i < drawn.size(); ++i) EXPECT_EQ(r.scores.rows[plotted[i]], drawn[i]);
      EXPECT_EQ(data.request.path, request.path);
    }
  }
}

// The cancel flag, set before the run or from its progress report, stops it and leaves `out`.
TEST(LargeRun, CancelStopsTheRunAndLeavesTheOutput) {
  std::vector<std::vector<double>> values;
  TempFolder folder;
  LargeRequest request = request_for_file(folder.write("t.csv", make_table(3000, 4, values)));
  request.block_bytes = 4096;  // many blocks, so the flag is seen mid-way
  for (const int at : {0, 30, 70}) {
    SCOPED_TRACE(at);
    ScriptedLargePorts runner;
    runner.cancel_at_percent = at;
    LargeData data;
    const LargeRunResult run = runner.run(request, data);
    EXPECT_EQ(run.status, LargeRunStatus::cancelled);
    EXPECT_EQ(run.what.japanese(), kLargeCancelledText);
    EXPECT_EQ(data.results.n, 0u);
    EXPECT_EQ(data.results.scores.size(), 0u);
  }
  std::atomic<bool> cancel{true};
  LargeData data;
  EXPECT_EQ(run_large(request, {}, &cancel, data).status, LargeRunStatus::cancelled);
  // Reported progress reaches the whole file in each pass, in both stages.
  std::vector<LargeStage> stages;
  std::uint64_t last_done = 0, last_total = 0;
  ASSERT_EQ(run_large(request,
                      [&](LargeStage stage, std::uint64_t done, std::uint64_t total) {
                        if (stages.empty() || stages.back() != stage) stages.push_back(stage);
                        last_done = done;
                        last_total = total;
                      },
                      nullptr, data)
                .status,
            LargeRunStatus::done);
  EXPECT_EQ(stages, (std::vector<LargeStage>{LargeStage::moments, LargeStage::scores}));
  EXPECT_EQ(last_done, last_total);
}

TEST(LargeRun, FailuresAndRefusalsSayWhy) {
  TempFolder folder;
  std::string constant = "a,b,c\n";
  for (int r = 0; r < 1200; ++r) constant += std::to_string(r) + ",5," + std::to_string(r % 7) + "\n";
  struct Case {
    const char* what;
    std::string path;
    std::vector<std::string> columns;
    LargeRunStatus status;
    std::string in_message;
  };
  const Case cases[] = {
      {"no file", folder / "none.csv", {}, LargeRunStatus::failed, ""},
      {"unknown column", folder.write("c.csv", constant), {"a", "zz"}, LargeRunStatus::failed,
       "zz"},
      {"constant variable", folder / "c.csv", {}, LargeRunStatus::refused, "b"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    LargeRequest request;
    request.path = c.path;
    request.threads = 1;
    if (!c.columns.empty()) request.choice.columns = c.columns;
    LargeData data;
    const LargeRunResult run = run_large(request, {}, nullptr, data);
    EXPECT_EQ(run.status, c.status);
    EXPECT_FALSE(run.what.empty());
    EXPECT_NE(run.what.japanese().find(c.in_message), std::string::npos) << run.what.japanese();
    EXPECT_EQ(data.results.n, 0u);
  }
}

std::unique_ptr<LargeData> small_large_data(bool correlation = false) {
  std::vector<std::vector<double>> values;
  LargeRequest request;
  request.bytes = make_table(1200, 3, values);
  request.choice.label = "name";
  request.correlation = correlation;
  request.threads = 1;
  auto data = std::make_unique<LargeData>();
  EXPECT_EQ(run_large(request, {}, nullptr, *data).status, LargeRunStatus::done);
  return data;
}

TEST(LargeSession, PendingAdoptedClearedAndHeard) {
  LargeSession session;
  std::vector<const LargeData*> heard;
  session.set_listener([&](const LargeData* d) { heard.push_back(d); });
  session.clear();  // nothing to drop: nothing heard
  EXPECT_TRUE(heard.empty());
  auto data = small_large_data();
  const LargeData* raw = data.get();
  session.set_pending(std::move(data));
  EXPECT_FALSE(session.active());
  session.clear();  // the former data go; the import's pending results stay
  EXPECT_TRUE(session.has_pending());
  session.adopt_pending();
  EXPECT_TRUE(session.active());
  EXPECT_EQ(session.current(), raw);
  EXPECT_FALSE(session.has_pending());
  session.clear();
  EXPECT_FALSE(session.active());
  EXPECT_EQ(heard, (std::vector<const LargeData*>{raw, nullptr}));
}

struct CommandFixture {
  std::unique_ptr<AnalysisState> state = std::make_unique<AnalysisState>();
  DataNames names;
  ScriptedPorts ui;
  ScriptedTables tables{*state, names};
  ScriptedLargePorts runner;
  LargeSession session;
};

// Each command of the main window while large results are current; none without them.
TEST(LargeCommands, EachCommandOnLargeResults) {
  const std::string refusal = std::string("information|") + kTooLargeText + "|information";
  struct Case {
    LargeCommand command;
    std::vector<std::string> lines;  ///< "summary" stands for the summary listing's text event
  };
  const Case cases[] = {
      {LargeCommand::display, {refusal}},
      {LargeCommand::write, {refusal}},       {LargeCommand::inv_write, {refusal}},
      {LargeCommand::inv_display, {"summary"}}, {LargeCommand::chart, {"chart_window"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(static_cast<int>(c.command));
    CommandFixture f;
    EXPECT_FALSE(large_command(c.command, f.session, f.ui, f.tables, f.runner, false));
    EXPECT_TRUE(f.ui.events.empty());
    f.session.set_pending(small_large_data());
    f.session.adopt_pending();
    EXPECT_TRUE(large_command(c.command, f.session, f.ui, f.tables, f.runner, false));
    std::vector<std::string> expected = c.lines;
    for (std::string& line : expected) {
      if (line == "summary") line = "text|" + results_listing_text(f.session.current()->results);
    }
    EXPECT_EQ(f.ui.lines(), expected);
    EXPECT_TRUE(f.runner.requests.empty());
    EXPECT_EQ(f.state->data_state, kNoData);  // the state is not touched
  }
}

// 解の計算 runs the engine again on the matrix the option names; a cancelled run keeps the
// former results.
TEST(LargeCommands, SolveAgainOnTheOtherMatrix) {
  CommandFixture f;
  f.session.set_pending(small_large_data(false));
  f.session.adopt_pending();
  ASSERT_TRUE(large_command(LargeCommand::inv_mat, f.session, f.ui, f.tables, f.runner, true));
  ASSERT_EQ(f.runner.requests.size(), 1u);
  EXPECT_TRUE(f.runner.requests[0].correlation);
  const Results& r = f.session.current()->results;
  EXPECT_TRUE(r.correlation);
  double trace = 0.0;
  for (double x : r.eigenvalues) trace += x;
  EXPECT_NEAR(trace, 3.0, 1e-12);  // a correlation matrix's trace is its order
  EXPECT_EQ(f.ui.lines(), (std::vector<std::string>{"text|" + results_listing_text(r)}));

  const LargeData* before = f.session.current();
  f.runner.cancel_at_percent = 0;
  f.ui.events.clear();
  ASSERT_TRUE(large_command(LargeCommand::inv_mat, f.session, f.ui, f.tables, f.runner, false));
  EXPECT_EQ(f.session.current(), before);
  EXPECT_TRUE(f.ui.events.empty());
}

TEST(LargeCommands, ExportWritesTheLargeTables) {
  CommandFixture f;
  TempFolder folder;
  f.session.set_pending(small_large_data());
  f.session.adopt_pending();
  f.tables.export_name = "";  // cancelled: nothing written, nothing said
  ASSERT_TRUE(large_command(LargeCommand::export_results, f.session, f.ui, f.tables, f.runner, false));
  EXPECT_TRUE(f.ui.events.empty());
  f.tables.export_name = folder / "out.csv";
  ASSERT_TRUE(large_command(LargeCommand::export_results, f.session, f.ui, f.tables, f.runner, false));
  EXPECT_TRUE(f.ui.events.empty());
  const std::string csv = testing::read_bytes(folder / "out.csv");
  EXPECT_EQ(csv.substr(0, 3), "\xEF\xBB\xBF");
  EXPECT_NE(csv.find("x3"), std::string::npos);
  f.tables.export_name = folder / "missing/out.csv";
  ASSERT_TRUE(large_command(LargeCommand::export_results, f.session, f.ui, f.tables, f.runner, false));
  EXPECT_EQ(f.ui.lines_starting("error|").size(), 1u);
}

std::string rows_of(std::size_t rows, std::size_t vars, const char* bad = nullptr) {
  std::string text;
  for (std::size_t v = 0; v < vars; ++v) {
    text += v ? ",c" : "c";
    text += std::to_string(v + 1);
  }
  text += "\n";
  for (std::size_t r = 0; r < rows; ++r) {
    for (std::size_t v = 0; v < vars; ++v) {
      text += v ? "," : "";
      if (bad != nullptr && r == 2 && v == 1) {
        text += bad;
      } else {
        text += std::to_string(r * (v + 1) % 97);
      }
    }
    text += "\n";
  }
  return text;
}

// The import dialog's decision: the large engine for more than 1000 rows, more than 10 chosen
// variables or a file seen by its first part; not for a table within the limits, a bad cell
// among the rows seen, or more than 500 variables.
TEST(LargeImport, WhenTheLargeEngineReadsTheDialogsChoice) {
  struct Case {
    const char* what;
    std::string bytes;
    bool whole;
    bool large;
  };
  const Case cases[] = {
      {"1001 rows", rows_of(1001, 2), true, true},
      {"1000 rows", rows_of(1000, 2), true, false},
      {"11 variables", rows_of(5, 11), true, true},
      {"10 variables", rows_of(5, 10), true, false},
      {"first part of a file", rows_of(5, 3), false, true},
      {"a bad cell in the first part", rows_of(5, 3, "abc"), false, false},
      {"501 variables", rows_of(3, 501), true, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    ImportModel model;
    model.load(c.bytes, ImportSource::file);
    ImportOrigin origin{"t.csv", c.whole, 123456789, {}};
    EXPECT_EQ(import_needs_large_engine(model, origin), c.large);
    const std::optional<ImportSummary> summary = large_import_summary(model, origin);
    EXPECT_EQ(summary.has_value(), c.large);
    if (summary) {
      EXPECT_FALSE(summary->error);
      EXPECT_NE(summary->text().find("大きな表の計算"), std::string::npos);
      EXPECT_NE(summary->text().find(c.whole ? "表の行 " : "ファイル 117.7 MB"), std::string::npos)
          << summary->text();
    }
  }
}

TEST(LargeImport, TheRequestNamesTheDialogsColumns) {
  ImportModel model;
  model.load("id,g,a,b,c\nr1,p,1,2,3\nr2,q,4,5,7\nr3,p,2,2,1\n", ImportSource::clipboard);
  model.set_group_column(1);
  model.set_variable_checked(3, false);
  const LargeRequest pasted = large_request_for(model, ImportOrigin{}, "BYTES", true);
  EXPECT_EQ(pasted.path, "");
  EXPECT_EQ(pasted.bytes, "BYTES");
  EXPECT_EQ(pasted.choice.columns, (std::vector<std::string>{"a", "c"}));
  EXPECT_EQ(pasted.choice.label, std::optional<std::string>("id"));
  EXPECT_FALSE(pasted.choice.no_label);
  EXPECT_EQ(pasted.choice.group, std::optional<std::string>("g"));
  EXPECT_TRUE(pasted.correlation);
  model.set_label_column(std::nullopt);
  const LargeRequest file = large_request_for(model, ImportOrigin{"/x/t.csv", false, 9, {}}, "BYTES", false);
  EXPECT_EQ(file.path, "/x/t.csv");
  EXPECT_EQ(file.bytes, "");  // read again from the file
  EXPECT_TRUE(file.choice.no_label);
}

// A file above the size the dialog holds whole is shown by its first part, cut at a line end.
TEST(LargeImport, ABigFileIsShownByItsFirstPart) {
  TempFolder folder;
  std::string big = "a,b\n";
  while (big.size() <= kWholeImportBytes) big += "12345,67890\n";
  std::string bytes;
  ImportOrigin origin;
  ASSERT_TRUE(read_import_bytes(folder.write("big.csv", big), bytes, origin).ok());
  EXPECT_FALSE(origin.whole);
  EXPECT_EQ(origin.size, big.size());
  EXPECT_LE(bytes.size(), large::kHeadBytes);
  EXPECT_EQ(bytes.back(), '\n');
  EXPECT_EQ(big.compare(0, bytes.size(), bytes), 0);
  ASSERT_TRUE(read_import_bytes(folder.write("small.csv", "a,b\n1,2\n3,4\n"), bytes, origin).ok());
  EXPECT_TRUE(origin.whole);
  EXPECT_EQ(bytes, "a,b\n1,2\n3,4\n");
  EXPECT_FALSE(read_import_bytes(folder / "none.csv", bytes, origin).ok());
}

// A paste longer than the dialog holds whole: the dialog gets its first part, the origin the
// whole text for the large engine; a short paste goes whole to the dialog.
TEST(LargeImport, ALongPasteIsShownByItsFirstPart) {
  CommandFixture f;
  f.tables.press_ok = false;
  std::string big = "a\tb\n";
  while (big.size() <= kWholeImportBytes) big += "12345\t67890\n";
  f.tables.clipboard = big;
  mnuPasteTable_Click(*f.state, f.ui, f.tables, {}, &f.session);
  ASSERT_EQ(f.tables.origins.size(), 1u);
  EXPECT_FALSE(f.tables.origins[0].whole);
  EXPECT_EQ(f.tables.origins[0].size, big.size());
  EXPECT_EQ(f.tables.origins[0].pasted, big);
  ASSERT_EQ(f.tables.imports.size(), 1u);
  EXPECT_LE(f.tables.imports[0].first.size(), large::kHeadBytes);
  EXPECT_EQ(f.tables.imports[0].first.back(), '\n');
  EXPECT_EQ(big.compare(0, f.tables.imports[0].first.size(), f.tables.imports[0].first), 0);

  f.tables.clipboard = "a\tb\n1\t2\n3\t5\n";
  mnuPasteTable_Click(*f.state, f.ui, f.tables, {}, &f.session);
  ASSERT_EQ(f.tables.origins.size(), 2u);
  EXPECT_TRUE(f.tables.origins[1].whole);
  EXPECT_TRUE(f.tables.origins[1].pasted.empty());
  EXPECT_EQ(f.tables.imports[1].first, f.tables.clipboard);
}

// 表を読み込む of a table beyond the limits: the former results are dropped, the large results
// taken up and listed; the state and the variable-count option are left as they were.
TEST(LargeImport, OpenTableTakesUpTheLargeResults) {
  CommandFixture f;
  TempFolder folder;
  std::vector<std::vector<double>> values;
  f.tables.open_name = folder.write("t.csv", make_table(1500, 3, values));
  f.tables.on_ok = [&f](const ImportModel& model) {
    EXPECT_TRUE(import_needs_large_engine(model, f.tables.origins.back()));
    auto data = std::make_unique<LargeData>();
    if (f.runner.run(large_request_for(model, f.tables.origins.back(), "", false), *data).status !=
        LargeRunStatus::done) {
      return false;
    }
    f.session.set_pending(std::move(data));
    return true;
  };
  std::vector<int> followed;
  f.ui.on_event = [&f](const testing::Event& e) {
    if (e.kind == "results_cleared") f.session.clear();  // as the main window's clearer does
  };
  mnuOpenTable_Click(*f.state, f.ui, f.tables, [&](int16_t n) { followed.push_back(n); },
                     &f.session);
  ASSERT_TRUE(f.session.active());
  EXPECT_EQ(f.session.current()->results.sample_count, 1500u);
  EXPECT_EQ(f.ui.lines(),
            (std::vector<std::string>{"results_cleared",
                                      "text|" + results_listing_text(f.session.current()->results)}));
  EXPECT_EQ(followed, std::vector<int>{3});  // the option group shows the table's 3 variables
  EXPECT_EQ(f.state->data_state, kNoData);
  ASSERT_EQ(f.tables.origins.size(), 1u);
  EXPECT_EQ(f.tables.origins[0].path, f.tables.open_name);

  // A small table afterwards drops the large results.
  f.tables.on_ok = nullptr;
  f.tables.open_name = folder.write("s.csv", "a,b\n1,2\n3,5\n4,4\n");
  mnuOpenTable_Click(*f.state, f.ui, f.tables, [&](int16_t n) { followed.push_back(n); },
                     &f.session);
  EXPECT_FALSE(f.session.active());
  EXPECT_EQ(followed, (std::vector<int>{3, 2}));
  EXPECT_EQ(f.state->data_state, kHasData);
}

}  // namespace
}  // namespace tesmera
