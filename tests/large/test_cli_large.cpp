// tesmera-cli on tables beyond the exact engine's limits: which engine runs, what --json,
// --scores and --check write, and that a table within the limits keeps the exact engine.

#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <nlohmann/json.hpp>

#include "cli/cli_run.h"
#include "temp_folder.h"

namespace tesmera {
namespace {

using Json = nlohmann::json;
using Strings = std::vector<std::string>;

struct CliRun {
  int status = -1;
  std::string out;
  std::string messages;
};

CliRun run_cli(const Strings& args) {
  CliRun run;
  // Standard output into a file: the results of a thousand rows outgrow a pipe's buffer.
  FILE* out = std::tmpfile();
  EXPECT_NE(out, nullptr);
  run.status = cli::run(args, ::fileno(out), run.messages);
  std::rewind(out);
  char buf[65536];
  for (;;) {
    const std::size_t got = std::fread(buf, 1, sizeof buf, out);
    if (got == 0) break;
    run.out.append(buf, got);
  }
  std::fclose(out);
  return run;
}

// m rows: a label, and n variables that are not linearly dependent; every seventh row has a
// missing cell when `gaps`.
std::string table(int m, int n, bool gaps) {
  std::string text = "名前";
  for (int v = 1; v <= n; ++v) {
    text += ",x";  // appended: GCC 12 misreads literal + to_string as an overlapping copy
    text += std::to_string(v);
  }
  text += "\n";
  unsigned state = 12345;
  for (int r = 1; r <= m; ++r) {
    text += 's';
    text += std::to_string(r);
    for (int v = 1; v <= n; ++v) {
      state = state * 1103515245u + 12345u;
      text += ",";
      if (gaps && r % 7 == 0 && v == 2) {
        text += "NA";
      } else {
        text += std::to_string(static_cast<int>((state >> 16) % 1000) + v * r % 13);
      }
    }
    text += "\n";
  }
  return text;
}

TEST(CliLarge, TheEngineFollowsTheLimits) {
  testing::TempFolder folder;
  struct Case {
    const char* what;
    int m, n;
    bool gaps;
    const char* engine;
    std::uint64_t samples;
  };
  const Case cases[] = {
      {"within the limits", 1000, 10, false, "exact", 1000},
      {"eleven variables", 40, 11, false, "large", 40},
      {"1001 rows", 1001, 3, false, "large", 1001},
      {"1100 rows of which 157 are left out", 1100, 3, true, "exact", 943},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    const std::string path = folder.write("t.csv", table(c.m, c.n, c.gaps));
    const CliRun run = run_cli({"--table", "--json", path});
    ASSERT_EQ(run.status, 0) << run.messages;
    const Json json = Json::parse(run.out);
    EXPECT_EQ(json["engine"], c.engine);
    EXPECT_EQ(json["sample_count"].get<std::uint64_t>(), c.samples);
    EXPECT_EQ(json["variable_count"].get<int>(), c.n);
    // Every row's scores and label on both sides of the limits.
    ASSERT_EQ(json["scores"].size(), c.samples);
    ASSERT_EQ(json["sample_labels"].size(), c.samples);
    EXPECT_EQ(json["sample_labels"][0], "s1");
  }
}

TEST(CliLarge, AFileTooLongForTheExactReaderFirstComesBackToIt) {
  // 1000 rows with long labels: beyond the size the exact reader is tried on first, within
  // its limits once read, so the exact engine analyses it after all.
  testing::TempFolder folder;
  std::string text = "label,a,b\n";
  for (int r = 1; r <= 1000; ++r) {
    text += std::string(1100, 'x');
    text += std::to_string(r);
    text += ',';
    text += std::to_string(r % 17);
    text += ',';
    text += std::to_string((r * r) % 23);
    text += '\n';
  }
  ASSERT_GT(text.size(), std::size_t{1} << 20);
  const std::string path = folder.write("long.csv", text);
  const CliRun run = run_cli({"--table", "--json", path});
  ASSERT_EQ(run.status, 0) << run.messages;
  const Json json = Json::parse(run.out);
  EXPECT_EQ(json["engine"], "exact");
  EXPECT_EQ(json["sample_count"].get<int>(), 1000);
  EXPECT_EQ(json["sample_labels"][999], std::string(1100, 'x') + "1000");
}

TEST(CliLarge, ScoresFileHasEveryKeptRowWithItsLabel) {
  testing::TempFolder folder;
  const std::string path = folder.write("t.csv", table(1500, 4, true));
  const std::string scores = folder.file("scores.csv");
  const CliRun run =
      run_cli({"--table", "--json", "--correlation", "--threads", "3", "--scores", scores, path});
  ASSERT_EQ(run.status, 0) << run.messages;
  const Json json = Json::parse(run.out);
  EXPECT_EQ(json["engine"], "large");
  EXPECT_EQ(json["excluded_row_count"].get<int>(), 214);
  EXPECT_EQ(json["excluded_rows"][0].get<int>(), 7);
  EXPECT_NE(run.messages.find("欠損値のため除いた行: 214 行"), std::string::npos) << run.messages;
  const std::string text = testing::read_bytes(scores);
  EXPECT_EQ(text.rfind("\xEF\xBB\xBF"
                       "サンプル,第1主成分,第2主成分,第3主成分,第4主成分\r\n",
                       0),
            0u);
  std::size_t lines = 0;
  for (char c : text) lines += c == '\n';
  EXPECT_EQ(lines, 1u + 1500u - 214u);
  EXPECT_NE(text.find("\r\ns1,"), std::string::npos);
  EXPECT_EQ(text.find("\r\ns7,"), std::string::npos);  // left out
  EXPECT_NE(text.find("\r\ns1500,"), std::string::npos);
  // Correlation scores are centred: their mean over the rows is 0 to rounding.
  double sum = 0.0;
  std::size_t pos = text.find("\r\n") + 2;
  while (pos < text.size()) {
    const std::size_t comma = text.find(',', pos);
    const std::size_t next = text.find(',', comma + 1);
    sum += std::stod(text.substr(comma + 1, next - comma - 1));
    pos = text.find("\r\n", pos) + 2;
  }
  EXPECT_NEAR(sum / 1286.0, 0.0, 1e-9);
  // The threads change nothing.
  const CliRun again = run_cli({"--table", "--json", "--correlation", "--threads", "1", path});
  EXPECT_EQ(again.out, run.out);
}

TEST(CliLarge, CheckAndOptionErrors) {
  testing::TempFolder folder;
  const std::string path = folder.write("t.csv", table(1200, 3, false));
  const CliRun check = run_cli({"--table", "--check", path});
  ASSERT_EQ(check.status, 0) << check.messages;
  EXPECT_NE(check.out.find("ヤコビ法 (巡回) の掃引数"), std::string::npos);
  const CliRun variables = run_cli({"--table", "--variables", path});
  EXPECT_EQ(variables.status, cli::kExitRefused);
  struct Case {
    Strings args;
    const char* message;
  };
  const std::string wide = folder.write("wide.csv", table(3, 501, false));
  const Case cases[] = {
      {{"--table", "--json", wide}, "大きな表の変数は 500 個までです。"},
      {{"--table", "--threads", "0", path}, "--threads は 1 から 1024"},
      {{"--table", "--threads", "x", path}, "--threads は 1 から 1024"},
      {{"--scores", "s.csv", path}, "--scores は --table と一緒に"},
  };
  for (const Case& c : cases) {
    const CliRun run = run_cli(c.args);
    EXPECT_EQ(run.status, cli::kExitUsage);
    EXPECT_NE(run.messages.find(c.message), std::string::npos) << run.messages;
  }
}

// --json with --components and --rotate varimax: the same interpretation keys as the exact
// path gives, no parallel-analysis count, no rotated scores; the numbers hang together
// (communalities the squares of the first K loadings, the rotated ones keeping them, the
// rotation matrix orthogonal).
TEST(CliLarge, InterpretationKeysAsTheExactPath) {
  testing::TempFolder folder;
  const std::string small = folder.write("small.csv", table(40, 4, false));
  const std::string large = folder.write("large.csv", table(1200, 12, false));
  const Strings options{"--table", "--json", "--components", "3", "--rotate", "varimax"};
  Strings exact_args = options;
  exact_args.push_back(small);
  Strings large_args = options;
  large_args.push_back(large);
  const CliRun exact = run_cli(exact_args);
  const CliRun run = run_cli(large_args);
  ASSERT_EQ(exact.status, 0) << exact.messages;
  ASSERT_EQ(run.status, 0) << run.messages;
  const Json e = Json::parse(exact.out);
  const Json j = Json::parse(run.out);
  ASSERT_EQ(e["engine"], "exact");
  ASSERT_EQ(j["engine"], "large");
  for (const char* key : {"loadings", "loading_correlations", "zeroed_components", "components",
                          "communalities", "retention", "rotation"}) {
    ASSERT_TRUE(e.contains(key)) << key;
    EXPECT_TRUE(j.contains(key)) << key;
  }
  for (const auto& [key, value] : e["rotation"].items()) EXPECT_TRUE(j["rotation"].contains(key)) << key;
  for (const auto& [key, value] : e["retention"].items()) EXPECT_TRUE(j["retention"].contains(key)) << key;
  EXPECT_TRUE(j["retention"]["parallel"].is_null());
  EXPECT_TRUE(j["rotation"]["rotated_scores"].is_null());
  EXPECT_EQ(j["components"], 3);
  EXPECT_EQ(j["rotation"]["components"], 3);
  EXPECT_EQ(j["rotation"]["method"], "varimax");
  EXPECT_TRUE(j["rotation"]["converged"].get<bool>());
  EXPECT_GT(j["rotation"]["iterations"].get<int>(), 0);

  const Json& loadings = j["loadings"];
  ASSERT_EQ(loadings.size(), 12u);
  const Json& rotated = j["rotation"]["rotated_loadings"];
  ASSERT_EQ(rotated.size(), 3u);
  for (std::size_t v = 0; v < 12; ++v) {
    double h2 = 0.0;
    double rotated_h2 = 0.0;
    for (std::size_t k = 0; k < 3; ++k) {
      // A loading is the eigenvector's element times the root of its eigenvalue.
      const double expected = j["eigenvectors"][k][v].get<double>() *
                              std::sqrt(j["eigenvalues"][k].get<double>());
      EXPECT_NEAR(loadings[k][v].get<double>(), expected, 1e-12 * std::fabs(expected) + 1e-300);
      h2 += loadings[k][v].get<double>() * loadings[k][v].get<double>();
      rotated_h2 += rotated[k][v].get<double>() * rotated[k][v].get<double>();
    }
    EXPECT_NEAR(j["communalities"][v].get<double>(), h2, 1e-12 * h2);
    EXPECT_NEAR(rotated_h2, h2, 1e-10 * h2);
  }
  const Json& t = j["rotation"]["rotation_matrix"];
  for (std::size_t a = 0; a < 3; ++a) {
    for (std::size_t b = 0; b < 3; ++b) {
      double dot = 0.0;
      for (std::size_t r = 0; r < 3; ++r) dot += t[r][a].get<double>() * t[r][b].get<double>();
      EXPECT_NEAR(dot, a == b ? 1.0 : 0.0, 1e-13);
    }
  }

  // --loadings as text, the export's tables, and a K beyond the table's variables.
  const CliRun text = run_cli({"--table", "--loadings", "--rotate", "varimax", large});
  ASSERT_EQ(text.status, 0) << text.messages;
  EXPECT_NE(text.out.find("平行分析: なし"), std::string::npos) << text.out;
  EXPECT_NE(text.out.find("回転後の主成分2"), std::string::npos);
  EXPECT_NE(text.out.find("x12\t"), std::string::npos);
  const std::string csv = (folder.path() / "r.csv").string();
  const CliRun exported = run_cli({"--table", "--export", csv, "--components", "2", "--rotate", "varimax", large});
  ASSERT_EQ(exported.status, 0) << exported.messages;
  const std::string tables = testing::read_bytes(csv);
  for (const char* name : {"負荷量", "共通性", "残す主成分の数", "バリマックス回転", "回転行列"}) {
    EXPECT_NE(tables.find(std::string(name) + "\r\n"), std::string::npos) << name;
  }
  EXPECT_EQ(tables.find("回転後の主成分得点"), std::string::npos);
  const std::string narrow = folder.write("narrow.csv", table(1200, 3, false));
  const CliRun too_many = run_cli({"--table", "--json", "--components", "4", narrow});
  EXPECT_EQ(too_many.status, cli::kExitUsage);
  EXPECT_NE(too_many.messages.find("--components は 1 から変数の数 3 までです: 4"), std::string::npos)
      << too_many.messages;
}

TEST(CliLarge, ChartsDrawAFixedSampleAndSaySo) {
#ifndef TESMERA_CLI_CHARTS
  GTEST_SKIP() << "this build has no chart layer";
#endif
  testing::TempFolder folder;
  const std::string path = folder.write("t.csv", table(6000, 3, false));
  // The titles of the chart window's builders (the biplot's with its scale between).
  struct Case {
    const char* kind;
    const char* title_start;
    const char* title_end;
  };
  const Case cases[] = {
      {"scores", "<title>主成分得点 (分散共分散行列, 平均を引かない得点) (6000 行から無作為に選んだ 5000 行)</title>", ""},
      {"biplot", "<title>バイプロット (分散共分散行列, 平均を引いた得点 × ", ") (6000 行から無作為に選んだ 5000 行)</title>"},
      {"scree", "<title>スクリープロット (分散共分散行列)</title>", ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.kind);
    const std::string svg = folder.file(std::string(c.kind) + ".svg");
    const CliRun run = run_cli({"--table", "--plot", c.kind, "-o", svg, path});
    ASSERT_EQ(run.status, 0) << run.messages;
    const std::string image = testing::read_bytes(svg);
    const std::size_t start = image.find(c.title_start);
    ASSERT_NE(start, std::string::npos);
    const std::size_t close = image.find("</title>", start);
    ASSERT_NE(close, std::string::npos);
    const std::string title = image.substr(start, close + 8 - start);
    const std::string end = *c.title_end != '\0' ? c.title_end : "</title>";
    EXPECT_TRUE(title.size() >= end.size() &&
                title.compare(title.size() - end.size(), end.size(), end) == 0)
        << title;
  }
  const CliRun beyond =
      run_cli({"--table", "--plot", "scores", "--pc", "1,4", "-o", folder.file("x.svg"), path});
  EXPECT_EQ(beyond.status, cli::kExitUsage);
}

}  // namespace
}  // namespace tesmera
