// tesmera-cli keeps the same promises on both sides of the exact engine's limits: --scores writes
// its file, --components runs to the variables' count, --report is in the report's encoding, a
// folder named as an output is a path error, the JSON says why a determinant is missing, and the
// progress line never runs into the output.

#include <gtest/gtest.h>
#include <poll.h>
#include <pty.h>
#include <termios.h>
#include <unistd.h>

#include <algorithm>
#include <cmath>
#include <filesystem>
#include <optional>
#include <cstdio>
#include <nlohmann/json.hpp>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "cli/cli_large.h"
#include "cli/cli_options.h"
#include "cli/cli_run.h"
#include "files/cp932.h"
#include "large/large_table.h"
#include "cli_run.h"
#include "temp_folder.h"

namespace tesmera {
namespace {

using Json = nlohmann::json;
using Strings = std::vector<std::string>;
using testing::CliRun;
using testing::read_all;
using testing::run_cli;

// m rows: a label, a group, and n variables from a fixed-seed generator (times `scale`); every
// seventh row lacks its second variable when `gaps`.
std::string table(int m, int n, bool gaps = false, double scale = 1.0, const std::string& first_name = "x1") {
  std::string text = "名前,組";
  for (int v = 1; v <= n; ++v) {
    text += ',';
    if (v == 1) {
      text += first_name;
    } else {
      text += 'x';  // appended: GCC 12 misreads literal + to_string as an overlapping copy
      text += std::to_string(v);
    }
  }
  text += '\n';
  unsigned state = 2463534242u;
  char buf[40];
  for (int r = 1; r <= m; ++r) {
    text += 's';
    text += std::to_string(r);
    text += r % 3 == 0 ? ",A" : ",B";
    for (int v = 1; v <= n; ++v) {
      state ^= state << 13;
      state ^= state >> 17;
      state ^= state << 5;
      text += ',';
      if (gaps && r % 7 == 0 && v == 2) {
        text += "NA";
        continue;
      }
      std::snprintf(buf, sizeof buf, "%.17g", (static_cast<double>(state % 100000) / 1000.0 + v * (r % 11)) * scale);
      text += buf;
    }
    text += '\n';
  }
  return text;
}

// The data rows of a table() that no cell is missing from: label, group and values.
struct Row {
  std::string label, group;
  std::vector<double> values;
};
std::vector<Row> kept_rows(const std::string& text) {
  std::vector<Row> rows;
  std::stringstream lines(text);
  std::string line;
  std::getline(lines, line);
  while (std::getline(lines, line)) {
    std::stringstream fields(line);
    Row row;
    std::getline(fields, row.label, ',');
    std::getline(fields, row.group, ',');
    bool missing = false;
    for (std::string field; std::getline(fields, field, ',');) {
      if (field == "NA") missing = true;
      else row.values.push_back(std::stod(field));
    }
    if (!missing) rows.push_back(row);
  }
  return rows;
}

std::vector<std::string> csv_lines(const std::string& text) {
  std::vector<std::string> lines;
  std::size_t start = 0;
  for (std::size_t end; (end = text.find("\r\n", start)) != std::string::npos; start = end + 2) {
    lines.push_back(text.substr(start, end - start));
  }
  return lines;
}

// --scores writes every kept row's label, group and scores at every size, and the JSON names
// the file; each score is the row's values times the component's eigenvector (the covariance
// kind's raw scores), computed here from the table itself.
TEST(CliEverySize, ScoresFileIsWrittenByEitherEngine) {
  testing::TempFolder folder;
  struct Case {
    const char* what;
    int m, n;
    bool gaps;
    const char* engine;
  };
  const Case cases[] = {
      {"a small table", 40, 4, false, "exact"},
      {"within the limits once rows are left out", 1100, 3, true, "exact"},
      {"ten variables and a thousand rows", 1000, 10, false, "exact"},
      {"eleven variables", 60, 11, false, "large"},
      {"1500 rows", 1500, 3, true, "large"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    const std::string text = table(c.m, c.n, c.gaps);
    const std::string path = folder.write("t.csv", text);
    const std::string scores = folder.file("scores.csv");
    std::remove(scores.c_str());
    const CliRun run = run_cli({"--table", "--group", "組", "--json", "--scores", scores, path});
    ASSERT_EQ(run.status, 0) << run.messages;
    const Json j = Json::parse(run.out);
    EXPECT_EQ(j["engine"], c.engine);
    EXPECT_EQ(j["scores_rows"]["scores_file"], scores);
    const std::vector<Row> rows = kept_rows(text);
    const std::vector<std::string> lines = csv_lines(testing::read_bytes(scores));
    ASSERT_EQ(lines.size(), rows.size() + 1);
    std::string header = "\xEF\xBB\xBF"
                         "サンプル,グループ";
    for (int k = 1; k <= c.n; ++k) {
      header += ",第";
      header += std::to_string(k);
      header += "主成分";
    }
    EXPECT_EQ(lines[0], header);
    const auto n = static_cast<std::size_t>(c.n);
    for (std::size_t r = 0; r < rows.size(); ++r) {
      std::stringstream fields(lines[r + 1]);
      std::string field;
      std::getline(fields, field, ',');
      ASSERT_EQ(field, rows[r].label) << r;
      std::getline(fields, field, ',');
      EXPECT_EQ(field, rows[r].group) << r;
      for (std::size_t k = 0; k < n; ++k) {
        ASSERT_TRUE(std::getline(fields, field, ','));
        double want = 0.0;
        for (std::size_t v = 0; v < n; ++v) want += rows[r].values[v] * j["eigenvectors"][k][v].get<double>();
        EXPECT_NEAR(std::stod(field), want, 1e-9 * (std::fabs(want) + 100.0)) << r << " " << k;
      }
    }
  }
}

// A folder, or a path ending in "/", as the scores file or the output: the path error 75 with
// its message, by either engine, and nothing written into the folder.
TEST(CliEverySize, AFolderAsAnOutputIsAPathError) {
  testing::TempFolder folder;
  const std::string small = folder.write("small.csv", table(40, 3));
  const std::string large = folder.write("large.csv", table(1200, 3));
  const std::string dir = folder.file("out");
  std::filesystem::create_directory(dir);
  struct Case {
    const char* what;
    Strings args;
  };
  const Case cases[] = {
      {"scores into a folder, small", {"--table", "--json", "--scores", dir + "/", small}},
      {"scores into a folder, large", {"--table", "--json", "--scores", dir + "/", large}},
      {"scores named as a folder, small", {"--table", "--json", "--scores", dir, small}},
      {"scores named as a folder, large", {"--table", "--json", "--scores", dir, large}},
      {"scores into a missing folder", {"--table", "--json", "--scores", dir + "/missing/", small}},
      {"output into a folder, small", {"--table", "--json", "-o", dir + "/", small}},
      {"output into a folder, large", {"--table", "--json", "-o", dir + "/", large}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    const CliRun run = run_cli(c.args);
    EXPECT_EQ(run.status, cli::kExitFileError);
    EXPECT_EQ(run.out, "");
    EXPECT_NE(run.messages.find("ﾊﾟｽが無効です。(ｺｰﾄﾞ 75)"), std::string::npos) << run.messages;
    EXPECT_TRUE(std::filesystem::is_empty(dir));
    std::vector<std::string> names = folder.names();
    std::sort(names.begin(), names.end());
    EXPECT_EQ(names, (std::vector<std::string>{"large.csv", "out", "small.csv"}));
  }
}

// K runs from 1 to the variables of the table read, whichever engine reads it; beyond the most
// variables a table may have, the command line refuses it before reading.
TEST(CliEverySize, ComponentsRunToTheVariablesCount) {
  testing::TempFolder folder;
  const std::string four = folder.write("four.csv", table(40, 4));
  const std::string twelve = folder.write("twelve.csv", table(300, 12));
  const std::string three = folder.write("three.csv", table(1200, 3));
  struct Case {
    const char* what;
    Strings args;
    int status;
    int components;
    const char* message;
  };
  const Case cases[] = {
      {"every component of four", {"--components", "4", four}, 0, 4, ""},
      {"eleven of twelve", {"--components", "11", twelve}, 0, 11, ""},
      {"twelve of twelve, rotated", {"--components", "12", "--rotate", "varimax", twelve}, 0, 12, ""},
      {"five of four", {"--components", "5", four}, cli::kExitUsage, 0,
       "--components は 1 から変数の数 4 までです: 5"},
      {"four of three", {"--components", "4", three}, cli::kExitUsage, 0,
       "--components は 1 から変数の数 3 までです: 4"},
      {"beyond any table", {"--components", "501", twelve}, cli::kExitUsage, 0,
       "--components は 1 から 500 までの主成分の数です: 501"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    Strings args{"--table", "--json"};
    args.insert(args.end(), c.args.begin(), c.args.end());
    const CliRun run = run_cli(args);
    ASSERT_EQ(run.status, c.status) << run.messages;
    if (c.status == 0) {
      const Json j = Json::parse(run.out);
      EXPECT_EQ(j["components"], c.components);
      EXPECT_EQ(j["communalities"].size(), j["variable_count"].get<std::size_t>());
    } else {
      EXPECT_NE(run.messages.find(c.message), std::string::npos) << run.messages;
    }
  }
}

// Whether `text` is well-formed UTF-8 with at least one character beyond ASCII.
bool valid_utf8(const std::string& text) {
  bool beyond_ascii = false;
  for (std::size_t i = 0; i < text.size();) {
    const auto lead = static_cast<unsigned char>(text[i]);
    const std::size_t length = lead < 0x80 ? 1 : (lead >> 5) == 0x6 ? 2 : (lead >> 4) == 0xE ? 3 : (lead >> 3) == 0x1E ? 4 : 0;
    if (length == 0 || i + length > text.size()) return false;
    for (std::size_t k = 1; k < length; ++k) {
      if ((static_cast<unsigned char>(text[i + k]) & 0xC0) != 0x80) return false;
    }
    beyond_ascii = beyond_ascii || length > 1;
    i += length;
  }
  return beyond_ascii;
}

// --report is in code page 932 unless --encoding says otherwise, the listings in UTF-8, at
// every size; a name that code page 932 cannot write is said so, with the way out.
TEST(CliEverySize, ReportEncodingIsTheSameAtEverySize) {
  testing::TempFolder folder;
  const std::string small = folder.write("small.csv", table(40, 3));
  const std::string large = folder.write("large.csv", table(1200, 3));
  const std::string emoji = folder.write("emoji.csv", table(1200, 3, false, 1.0, "x\U0001F600"));
  struct Case {
    const char* what;
    Strings args;
    bool cp932;
  };
  const Case cases[] = {
      {"report, small", {"--report", small}, true},
      {"report, large", {"--report", large}, true},
      {"report in UTF-8, large", {"--report", "--encoding", "utf-8", large}, false},
      {"listing, small", {"--listing", small}, false},
      {"listing, large", {"--listing", large}, false},
      {"listing in cp932, large", {"--listing", "--encoding", "cp932", large}, true},
      {"report in UTF-8, a name beyond cp932", {"--report", "--encoding", "utf-8", emoji}, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    Strings args{"--table"};
    args.insert(args.end(), c.args.begin(), c.args.end());
    const CliRun run = run_cli(args);
    ASSERT_EQ(run.status, 0) << run.messages;
    // Japanese text in the encoding asked for: UTF-8 reads as such, cp932 does not (its
    // Japanese is no UTF-8) but converts.
    EXPECT_EQ(valid_utf8(run.out), !c.cp932);
    if (c.cp932) {
      const std::optional<std::string> decoded = cp932_to_utf8(run.out);
      ASSERT_TRUE(decoded.has_value());
      EXPECT_TRUE(valid_utf8(*decoded));
    }
  }
  const CliRun refused = run_cli({"--table", "--report", emoji});
  EXPECT_EQ(refused.status, cli::kExitFileError);
  EXPECT_EQ(refused.out, "");
  EXPECT_NE(refused.messages.find("出力に cp932 で書けない文字があります。--encoding utf-8 なら書けます。"),
            std::string::npos)
      << refused.messages;
}

// A determinant that a double cannot hold (the product of eigenvalues near 1e119, or near
// 1e-121) is null with a note saying why; one it can hold is a number and the note null.
TEST(CliEverySize, AMissingDeterminantSaysWhy) {
  testing::TempFolder folder;
  struct Case {
    const char* what;
    int m, n;
    double scale;
    bool representable;
  };
  const Case cases[] = {
      {"large, ordinary", 60, 11, 1.0, true},
      {"small, ordinary", 60, 3, 1.0, true},
      {"large, values near 1e60", 60, 11, 1e60, false},
      {"large, values near 1e-60", 60, 11, 1e-60, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    const CliRun run = run_cli({"--table", "--json", folder.write("t.csv", table(c.m, c.n, false, c.scale))});
    ASSERT_EQ(run.status, 0) << run.messages;
    const Json j = Json::parse(run.out);
    ASSERT_TRUE(j.contains("determinant_note"));
    // The product of the eigenvalues in long double, whose range holds it.
    long double product = 1.0L;
    for (const Json& value : j["eigenvalues"]) product *= value.get<double>();
    if (c.representable) {
      ASSERT_TRUE(j["determinant"].is_number());
      EXPECT_TRUE(j["determinant_note"].is_null());
      EXPECT_NEAR(j["determinant"].get<double>(), static_cast<double>(product),
                  1e-9 * std::fabs(static_cast<double>(product)));
    } else {
      EXPECT_TRUE(std::fabs(std::log10(product)) > 308.0L) << static_cast<double>(std::log10(product));
      EXPECT_TRUE(j["determinant"].is_null());
      EXPECT_EQ(j["determinant_note"], "outside the range of a double");
    }
  }
}

// On a terminal the progress line is erased (carriage return, erase-line) before the output
// reaches it, and each update erases what a longer one before it left.
TEST(CliEverySize, TheProgressLineIsErasedBeforeTheOutput) {
  testing::TempFolder folder;
  const std::string path = folder.write("t.csv", table(3000, 3));
  for (const char* output : {"--check", "--listing"}) {
    SCOPED_TRACE(output);
    cli::ParsedArgs parsed = cli::parse_args({"--table", output, "--threads", "1", path});
    ASSERT_EQ(parsed.action, cli::Action::run);
    // What a file gets, with no terminal and so no progress line.
    std::string plain;
    {
      large::TableSource source;
      ASSERT_TRUE(large::TableSource::open_file(path, source).ok());
      FILE* out = std::tmpfile();
      ASSERT_NE(out, nullptr);
      std::string messages;
      ASSERT_EQ(cli::run_large_table(parsed.options, source, ::fileno(out), messages, -1), 0) << messages;
      plain = read_all(out);
      std::fclose(out);
    }
    ASSERT_FALSE(plain.empty());

    int master = -1;
    int slave = -1;
    ASSERT_EQ(::openpty(&master, &slave, nullptr, nullptr, nullptr), 0);
    termios raw{};
    ASSERT_EQ(::tcgetattr(slave, &raw), 0);
    ::cfmakeraw(&raw);  // the bytes as written, no line ends added
    ASSERT_EQ(::tcsetattr(slave, TCSANOW, &raw), 0);
    parsed.options.progress_after = std::chrono::milliseconds(0);
    large::TableSource source;
    ASSERT_TRUE(large::TableSource::open_file(path, source).ok());
    int status = -1;
    std::string messages;
    // Output and progress on the one terminal, read here while the run writes it.
    std::thread writer([&] {
      status = cli::run_large_table(parsed.options, source, slave, messages, slave);
      ::close(slave);
    });
    std::string seen;
    for (;;) {
      pollfd ready{master, POLLIN, 0};
      if (::poll(&ready, 1, 10000) <= 0) break;
      char buf[4096];
      const ssize_t got = ::read(master, buf, sizeof buf);
      if (got <= 0) break;  // EIO once the terminal's last writer has closed it
      seen.append(buf, static_cast<std::size_t>(got));
    }
    writer.join();
    ::close(master);
    ASSERT_EQ(status, 0) << messages;
    const std::string erase = "\r\x1b[K";
    ASSERT_NE(seen.find("\r読み込み中 "), std::string::npos) << seen;
    ASSERT_GT(seen.size(), plain.size() + erase.size());
    EXPECT_EQ(seen.substr(seen.size() - plain.size() - erase.size()), erase + plain);
    for (std::size_t at = seen.find("\r読み込み中 "); at != std::string::npos;
         at = seen.find("\r読み込み中 ", at + 1)) {
      const std::size_t percent = seen.find('%', at);
      ASSERT_NE(percent, std::string::npos);
      EXPECT_EQ(seen.compare(percent + 1, 3, "\x1b[K"), 0) << at;
    }
  }
}

}  // namespace
}  // namespace tesmera
