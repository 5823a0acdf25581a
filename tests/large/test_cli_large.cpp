// tesmera-cli on tables beyond the exact engine's limits: which engine runs, what --json,
// --scores and --check write, and that a table within the limits keeps the exact engine.

#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <cstdio>
#include <nlohmann/json.hpp>

#include <set>
#include <sstream>

#include "cli/cli_large.h"
#include "cli/cli_options.h"
#include "cli/cli_run.h"
#include "large/large_table.h"
#include "cli_run.h"
#include "temp_folder.h"

namespace tesmera {
namespace {

using Json = nlohmann::json;
using Strings = std::vector<std::string>;
using testing::CliRun;
using testing::run_cli;

// m rows: a label, and n variables that are not linearly dependent; every seventh row has a
// missing cell when `gaps`.
std::string table(int m, int n, bool gaps) {
  // The label column has a Japanese heading, so the commands also read a header that is not ASCII.
  std::string text = "名前";
  for (int v = 1; v <= n; ++v) {
    text += ",x";  // appended: GCC 12 misreads literal + to_string as an overlapping copy
    text += std::to_string(v);
  }
  text += "\n";
  // A fixed start for the generator below. Its unsigned arithmetic wraps by definition, so the
  // sequence is the same wherever unsigned has 32 bits.
  unsigned state = 12345;
  for (int r = 1; r <= m; ++r) {
    text += 's';
    text += std::to_string(r);
    for (int v = 1; v <= n; ++v) {
      // The state advances before the gap test, so a missing cell uses up a number too and the
      // other cells are the same with and without gaps.
      state = state * 1103515245u + 12345u;
      text += ",";
      // With gaps, rows 7, 14, 21 and so on lose x2. That makes 157 incomplete rows in 1100 and
      // 214 in 1500.
      if (gaps && r % 7 == 0 && v == 2) {
        text += "NA";
      } else {
        // The product is taken before the remainder, so the added term is 0 to 12 and a cell lies
        // between 0 and 1011.
        text += std::to_string(static_cast<int>((state >> 16) % 1000) + v * r % 13);
      }
    }
    text += "\n";
  }
  return text;
}

// Rows of n variables from a fixed-seed generator, each variable in units from 10^decades down
// to 10^-decades, with columns 2..equal+1 copies of the first.
std::string mixed_units_table(int m, int n, int equal = 0, double decades = 3.0) {
  std::string text;
  for (int v = 1; v <= n; ++v) {
    if (v > 1) text += ',';
    text += 'x';
    text += std::to_string(v);
  }
  text += '\n';
  std::uint64_t state = 88172645463325252ull;
  char buf[40];
  for (int r = 0; r < m; ++r) {
    double first = 0.0;
    for (int v = 0; v < n; ++v) {
      state ^= state << 13;
      state ^= state >> 7;
      state ^= state << 17;
      const double unit = std::pow(10.0, decades - 2.0 * decades * v / (n > 1 ? n - 1 : 1));
      double x = (static_cast<double>(state >> 11) / 9007199254740992.0 - 0.5) * unit;
      if (v == 0) first = x;
      if (v > 0 && v <= equal) x = first;
      if (v > 0) text += ',';
      std::snprintf(buf, sizeof buf, "%.17g", x);
      text += buf;
    }
    text += '\n';
  }
  return text;
}

// One rule on both sides of the exact engine's limits: the same signs at 1000 rows as at 1001,
// three equal columns refused by both naming all three, and data in mixed units analysed.
TEST(CliLarge, TheSameDecisionsOnBothSidesOfTheLimits) {
  testing::TempFolder folder;
  // The first 1000 rows, then the same with one row more.
  const std::string rows1001 = mixed_units_table(1001, 6);
  const std::string rows1000 = rows1001.substr(0, rows1001.rfind('\n', rows1001.size() - 2) + 1);
  for (const bool correlation : {false, true}) {
    SCOPED_TRACE(correlation);
    Strings args{"--table", "--json"};
    if (correlation) args.push_back("--correlation");
    Strings exact_args = args;
    exact_args.push_back(folder.write("a.csv", rows1000));
    Strings large_args = args;
    large_args.push_back(folder.write("b.csv", rows1001));
    const CliRun exact = run_cli(exact_args);
    const CliRun large = run_cli(large_args);
    ASSERT_EQ(exact.status, 0) << exact.messages;
    ASSERT_EQ(large.status, 0) << large.messages;
    const Json e = Json::parse(exact.out);
    const Json l = Json::parse(large.out);
    ASSERT_EQ(e["engine"], "exact");
    ASSERT_EQ(l["engine"], "large");
    for (std::size_t k = 0; k < 6; ++k) {
      for (std::size_t v = 0; v < 6; ++v) {
        const double a = e["eigenvectors"][k][v].get<double>();
        const double b = l["eigenvectors"][k][v].get<double>();
        // One row in a thousand moves a vector little: the same sign wherever it is not near 0.
        if (std::fabs(a) > 0.05) {
          EXPECT_EQ(std::signbit(a), std::signbit(b)) << k << " " << v;
        }
      }
    }
  }
  for (const int m : {1000, 1001}) {
    SCOPED_TRACE(m);
    const CliRun run = run_cli({"--table", "--json", folder.write("c.csv", mixed_units_table(m, 6, 2))});
    EXPECT_EQ(run.status, cli::kExitRefused);
    EXPECT_EQ(run.out, "");
    EXPECT_NE(run.messages.find("変量 x1, x2, x3 がほぼ一次従属です。"), std::string::npos) << run.messages;
  }
  // 200 variables whose units run from 1e4 to 1e-4 (their variances over 16 orders): ordinary
  // data, analysed as such, where a test of the smallest eigenvalue against n eps times the
  // largest would call them dependent.
  const CliRun mixed =
      run_cli({"--table", "--json", folder.write("d.csv", mixed_units_table(600, 200, 0, 4.0))});
  ASSERT_EQ(mixed.status, 0) << mixed.messages;
  const Json j = Json::parse(mixed.out);
  EXPECT_EQ(j["variable_count"], 200);
  EXPECT_GT(j["eigenvalues"][199].get<double>(), 0.0);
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
    // The labels alone come to 1000 * 1100 = 1,100,000 bytes, more than the 1,048,576 asserted
    // below.
    text += std::string(1100, 'x');
    text += std::to_string(r);
    text += ',';
    text += std::to_string(r % 17);
    text += ',';
    text += std::to_string((r * r) % 23);
    text += '\n';
  }
  // Without this size the test would pass without reaching the path it is about.
  ASSERT_GT(text.size(), std::size_t{1} << 20);
  const std::string path = folder.write("long.csv", text);
  const CliRun run = run_cli({"--table", "--json", path});
  ASSERT_EQ(run.status, 0) << run.messages;
  const Json json = Json::parse(run.out);
  EXPECT_EQ(json["engine"], "exact");
  EXPECT_EQ(json["sample_count"].get<int>(), 1000);
  // JSON arrays count from 0, so element 999 is row 1000. Comparing the whole label shows that it
  // was not shortened.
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
  // Every row is held too, and the JSON names the file they went to.
  EXPECT_EQ(json["scores_rows"]["complete"], true);
  EXPECT_EQ(json["scores_rows"]["scores_file"], scores);
  EXPECT_EQ(json["scores"].size(), 1286u);
  // The threads change nothing; without a scores file only its name is gone.
  const CliRun again = run_cli({"--table", "--json", "--correlation", "--threads", "1", path});
  Json without = Json::parse(again.out);
  EXPECT_TRUE(without["scores_rows"]["scores_file"].is_null());
  Json with = json;
  with["scores_rows"].erase("scores_file");
  without["scores_rows"].erase("scores_file");
  EXPECT_EQ(without, with);
}

TEST(CliLarge, CheckAndOptionErrors) {
  testing::TempFolder folder;
  const std::string path = folder.write("t.csv", table(1200, 3, false));
  const CliRun check = run_cli({"--table", "--check", path});
  ASSERT_EQ(check.status, 0) << check.messages;
  EXPECT_NE(check.out.find("片側ヤコビ法 (コレスキー因子) の掃引数"), std::string::npos);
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
// path gives, with a parallel-analysis count and rotated scores; the numbers hang together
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
  // A parallel-analysis line for every size: drawn as Wishart matrices beyond 1000 rows, and
  // its count the leading eigenvalues above it.
  ASSERT_TRUE(j["parallel_line"].is_object());
  EXPECT_EQ(j["parallel_line"]["method"], "wishart");
  ASSERT_EQ(j["parallel_line"]["threshold"].size(), 12u);
  std::size_t above = 0;
  while (above < 12 && j["eigenvalues"][above].get<double>() >
                           j["parallel_line"]["threshold"][above].get<double>()) {
    ++above;
  }
  EXPECT_EQ(j["retention"]["parallel"].get<std::size_t>(), above);
  // The rotated scores of every row: the standardised scores turned by an orthogonal matrix,
  // so each column has mean 0 and variance 1 (divisor m), and the columns are uncorrelated.
  const Json& turned = j["rotation"]["rotated_scores"];
  ASSERT_EQ(turned.size(), 1200u);
  for (std::size_t a = 0; a < 3; ++a) {
    double mean = 0.0;
    for (const Json& row : turned) mean += row[a].get<double>();
    EXPECT_NEAR(mean / 1200.0, 0.0, 1e-12) << a;
    for (std::size_t b = a; b < 3; ++b) {
      double product = 0.0;
      for (const Json& row : turned) product += row[a].get<double>() * row[b].get<double>();
      EXPECT_NEAR(product / 1200.0, a == b ? 1.0 : 0.0, 1e-10) << a << " " << b;
    }
  }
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
  EXPECT_EQ(text.out.find("平行分析: なし"), std::string::npos) << text.out;
  EXPECT_NE(text.out.find("平行分析"), std::string::npos) << text.out;
  EXPECT_NE(text.out.find("回転後の主成分2"), std::string::npos);
  EXPECT_NE(text.out.find("x12\t"), std::string::npos);
  const std::string csv = (folder.path() / "r.csv").string();
  const CliRun exported = run_cli({"--table", "--export", csv, "--components", "2", "--rotate", "varimax", large});
  ASSERT_EQ(exported.status, 0) << exported.messages;
  const std::string tables = testing::read_bytes(csv);
  for (const char* name : {"負荷量", "共通性", "残す主成分の数", "バリマックス回転", "回転行列"}) {
    EXPECT_NE(tables.find(std::string(name) + "\r\n"), std::string::npos) << name;
  }
  EXPECT_NE(tables.find("回転後の主成分得点\r\n"), std::string::npos);
  const std::string narrow = folder.write("narrow.csv", table(1200, 3, false));
  const CliRun too_many = run_cli({"--table", "--json", "--components", "4", narrow});
  EXPECT_EQ(too_many.status, cli::kExitUsage);
  EXPECT_NE(too_many.messages.find("--components は 1 から変数の数 3 までです: 4"), std::string::npos)
      << too_many.messages;
}

// The cells of a table() as numbers: its labels and its rows of values.
struct Cells {
  std::vector<std::string> labels;
  std::vector<std::vector<double>> rows;
};
Cells cells_of(const std::string& text) {
  Cells out;
  std::stringstream lines(text);
  std::string line;
  std::getline(lines, line);  // the header
  while (std::getline(lines, line)) {
    std::stringstream fields(line);
    std::string field;
    std::getline(fields, field, ',');
    out.labels.push_back(field);
    std::vector<double> row;
    while (std::getline(fields, field, ',')) row.push_back(std::stod(field));
    out.rows.push_back(row);
  }
  return out;
}

std::vector<std::string> keys_of(const Json& object) {
  std::vector<std::string> keys;
  for (const auto& item : object.items()) keys.push_back(item.key());
  return keys;
}

// Whichever analysis runs, the JSON has the same keys, and a table with a label column lists
// every row's label and scores. The scores are checked against the rows themselves: for the
// covariance kind each is the row's raw values times the component's eigenvector.
TEST(CliLarge, JsonHasTheSameKeysAtEverySize) {
  testing::TempFolder folder;
  struct Case {
    int m, n;
    const char* engine;
  };
  const Case cases[] = {{1000, 10, "exact"}, {1001, 10, "large"}, {32, 10, "exact"}, {32, 11, "large"}};
  std::optional<std::vector<std::string>> first_keys;
  std::optional<std::vector<std::string>> first_retention;
  for (const Case& c : cases) {
    SCOPED_TRACE(std::to_string(c.m) + " x " + std::to_string(c.n));
    const std::string text = table(c.m, c.n, false);
    const std::string path = folder.write("t.csv", text);
    const CliRun run = run_cli({"--table", "--json", path});
    ASSERT_EQ(run.status, 0) << run.messages;
    const Json j = Json::parse(run.out);
    EXPECT_EQ(j["engine"], c.engine);
    if (!first_keys) {
      first_keys = keys_of(j);
      first_retention = keys_of(j["retention"]);
    }
    EXPECT_EQ(keys_of(j), *first_keys);
    EXPECT_EQ(keys_of(j["retention"]), *first_retention);
    EXPECT_EQ(j["scores_rows"], Json({{"complete", true}, {"scores_file", nullptr}}));
    EXPECT_EQ(j["excluded_row_count"], 0);
    EXPECT_EQ(j["solver"]["method"], std::string(c.engine) == "exact" ? "jacobi" : "cholesky_one_sided_jacobi");

    const Cells cells = cells_of(text);
    const auto m = static_cast<std::size_t>(c.m);
    const auto n = static_cast<std::size_t>(c.n);
    EXPECT_EQ(j["sample_labels"], Json(cells.labels));
    ASSERT_EQ(j["scores"].size(), m);
    for (std::size_t s = 0; s < m; ++s) {
      ASSERT_EQ(j["scores"][s].size(), n);
      for (std::size_t k = 0; k < n; ++k) {
        double want = 0.0;
        for (std::size_t v = 0; v < n; ++v) {
          want += cells.rows[s][v] * j["eigenvectors"][k][v].get<double>();
        }
        EXPECT_NEAR(j["scores"][s][k].get<double>(), want, 1e-9 * 1000.0) << s << " " << k;
      }
    }
  }
}

// Scores beyond the memory they may take: the results hold the plot sample and say so, while
// the scores file still gets every row; the sample's scores are those rows' lines of the file.
TEST(CliLarge, ScoresBeyondTheirMemoryAreASampleAndSaySo) {
  testing::TempFolder folder;
  const std::string path = folder.write("t.csv", table(6000, 4, true));
  const std::string scores = folder.file("scores.csv");
  cli::ParsedArgs parsed = cli::parse_args({"--table", "--json", "--scores", scores, path});
  ASSERT_EQ(parsed.action, cli::Action::run);
  parsed.options.scores_memory_bytes = 1000 * 4 * sizeof(double);  // room for 1000 rows
  large::TableSource source;
  ASSERT_TRUE(large::TableSource::open_file(path, source).ok());
  FILE* out = std::tmpfile();
  ASSERT_NE(out, nullptr);
  std::string messages;
  const int status = cli::run_large_table(parsed.options, source, ::fileno(out), messages, -1);
  std::rewind(out);
  std::string text;
  char buf[65536];
  for (std::size_t got; (got = std::fread(buf, 1, sizeof buf, out)) > 0;) text.append(buf, got);
  std::fclose(out);
  ASSERT_EQ(status, cli::kExitOk) << messages;

  const Json j = Json::parse(text);
  const std::uint64_t kept = 6000 - 6000 / 7;
  ASSERT_EQ(j["sample_count"].get<std::uint64_t>(), kept);
  const Json& held = j["scores_rows"];
  EXPECT_EQ(keys_of(held), (std::vector<std::string>{"complete", "of", "rows", "sampled", "scores_file", "seed"}));
  EXPECT_EQ(held["complete"], false);
  EXPECT_EQ(held["sampled"].get<std::size_t>(), kMaxPlotPoints);
  EXPECT_EQ(held["of"].get<std::uint64_t>(), kept);
  EXPECT_EQ(held["seed"].get<std::uint64_t>(), kPlotSampleSeed);
  EXPECT_EQ(held["scores_file"], scores);
  const std::vector<std::uint64_t> rows = held["rows"].get<std::vector<std::uint64_t>>();
  ASSERT_EQ(rows.size(), kMaxPlotPoints);
  EXPECT_TRUE(std::is_sorted(rows.begin(), rows.end()));
  EXPECT_EQ(std::set<std::uint64_t>(rows.begin(), rows.end()).size(), rows.size());
  EXPECT_LT(rows.back(), kept);
  ASSERT_EQ(j["scores"].size(), kMaxPlotPoints);
  ASSERT_EQ(j["sample_labels"].size(), kMaxPlotPoints);
  EXPECT_FALSE(j.contains("rotation"));  // none asked for

  // The file's line of kept row i is line i + 1 (after the header).
  std::vector<std::string> lines;
  {
    const std::string file = testing::read_bytes(scores);
    std::size_t start = 0;
    for (std::size_t end; (end = file.find("\r\n", start)) != std::string::npos; start = end + 2) {
      lines.push_back(file.substr(start, end - start));
    }
  }
  ASSERT_EQ(lines.size(), kept + 1);
  for (std::size_t i = 0; i < rows.size(); i += 97) {
    std::stringstream fields(lines[rows[i] + 1]);
    std::string field;
    std::getline(fields, field, ',');
    EXPECT_EQ(j["sample_labels"][i], field) << i;
    for (std::size_t k = 0; k < 4; ++k) {
      std::getline(fields, field, ',');
      EXPECT_EQ(j["scores"][i][k].get<double>(), std::stod(field)) << i << " " << k;
    }
  }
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

TEST(CliLarge, ControlCharactersOfLabelsNeverReachTheSvgRaw) {
#ifndef TESMERA_CLI_CHARTS
  GTEST_SKIP() << "this build has no chart layer";
#endif
  testing::TempFolder folder;
  // Labels with an escape sequence that retitles a terminal, a bell and a form feed.
  const std::string path = folder.write(
      "c.csv",
      "name,a,b,c\n\x1b]0;x\x07,1,2,3.5\nb\x0c,2,1,4\n\x01c,3,5,1\nd,4,3,2\ne,5,4,4.5\n");
  for (const char* kind : {"scores", "biplot"}) {
    SCOPED_TRACE(kind);
    const std::string svg = folder.file(std::string(kind) + ".svg");
    const CliRun run = run_cli({"--table", "--plot", kind, "-o", svg, path});
    ASSERT_EQ(run.status, 0) << run.messages;
    const std::string image = testing::read_bytes(svg);
    for (char c : {'\x1b', '\x07', '\x0c', '\x01'}) EXPECT_EQ(image.find(c), std::string::npos);
    EXPECT_NE(image.find("]0;x"), std::string::npos);  // the rest of the label is drawn
    if (std::system("command -v rsvg-convert >/dev/null 2>&1") == 0) {
      // Another program's reader takes the document.
      const std::string command =
          "rsvg-convert '" + svg + "' -o '" + folder.file(std::string(kind) + ".png") + "' 2>/dev/null";
      EXPECT_EQ(std::system(command.c_str()), 0);
    }
  }
}

}  // namespace
}  // namespace tesmera
