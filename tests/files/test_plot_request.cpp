// The request that tesmera-cli hands its drawing helper through the pipe: the results read back
// as the charts read them (of the scores, the rows a chart draws), and anything cut short,
// padded or malformed refused rather than read past its end.

#include <gtest/gtest.h>

#include <sys/stat.h>

#include <chrono>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <optional>
#include <string>
#include <vector>

#include "cli/plot_client.h"
#include "cli/plot_request.h"
#include "temp_folder.h"

namespace tesmera::cli {
namespace {

// n components and `held` rows (row i's scores i + k / 8), labelled and grouped as asked.
Results record(std::size_t n, std::uint64_t kept, std::size_t held, bool groups,
               std::vector<std::string> names = {}) {
  Results r;
  // Fewer rows held than kept, or more than 1000 kept, makes the record a large one: 32 of 32 is
  // exact, while 6000 of 6000 and 5000 of 2000000 are large.
  r.engine = held < kept || kept > 1000 ? ResultsEngine::large : ResultsEngine::exact;
  r.correlation = n % 2 == 0;
  r.n = n;
  r.sample_count = kept;
  r.has_groups = groups;
  for (std::size_t v = 0; v < n; ++v) {
    // Names run out before the components do when fewer than n are given, and the rest become v1,
    // v2 and so on. A name given as "" stays empty, since the test is on the position and not on
    // the text.
    r.variable_names.push_back(v < names.size() ? names[v] : std::string("v").append(std::to_string(v + 1)));
    r.eigenvalues.push_back(static_cast<double>(n - v) + 0.125);
    r.contributions.push_back(1.0 / static_cast<double>(n));
    r.cumulative.push_back(static_cast<double>(v + 1) / static_cast<double>(n));
    r.score_means.push_back(-0.5 * static_cast<double>(v));
    for (std::size_t k = 0; k < n; ++k) {
      // Off the diagonal the values are 0, 1e-300, 2e-300 and so on, so a transfer that flushed
      // tiny numbers to 0 would show up as a difference.
      r.eigenvectors.push_back(v == k ? 1.0 : 1e-300 * static_cast<double>(k));
      r.dispersion.push_back(v == k ? 2.0 + static_cast<double>(v) : 0.25);
    }
  }
  // Every kept row while held covers them all, else every (kept / held)-th.
  r.scores.complete = held == kept;
  for (std::size_t i = 0; i < held; ++i) {
    // With 5000 of 2000000 rows held the step is 400, giving rows 0, 400, up to 1999600. The
    // division is not reached with held at 0, as the loop then has no turns. held must not exceed
    // kept, or the step becomes 0 and the row numbers repeat.
    const std::uint64_t row = held == kept ? i : i * (kept / held);
    r.scores.rows.push_back(row);
    // The explicit length of 4 keeps the NUL and the line end inside the label; without it the
    // text would stop after "a".
    r.scores.labels.push_back(i % 3 == 0 ? std::string("佐藤～") + std::to_string(row)
                                         : std::string("a\0b\n", 4));
    // Rows 0 to 5 get "", G1, G2, G0, "", G2, so empty groups stand among filled ones. Without the
    // flag the list stays empty, which later code must check before indexing it.
    if (groups) r.scores.groups.push_back(i % 4 == 0 ? "" : std::string("G").append(std::to_string(i % 3)));
    for (std::size_t k = 0; k < n; ++k) {
      // Scores lie row by row, n to a row. Eighths are exact in binary (row 2, k = 3 gives 2.375),
      // so they can be compared with plain equality.
      r.scores.values.push_back(static_cast<double>(i) + static_cast<double>(k) / 8.0);
    }
  }
  return r;
}

struct Case {
  const char* name;
  Results results;
};

// The shapes differ in what the reader must handle: text with odd bytes, no rows, more rows than
// are drawn, a sparse sample and the optional line. Cases of more than 5 components are left out
// of the test that cuts the bytes short.
std::vector<Case> cases() {
  std::vector<Case> out;
  out.push_back({"small, named and grouped", record(3, 32, 32, true, {"身長", "", "体重"})});
  out.push_back({"one component, no rows", record(1, 0, 0, false)});
  out.push_back({"every row held beyond the plot's points", record(4, 6000, 6000, true)});
  out.push_back({"a sample held", record(12, 2000000, 5000, false)});
  Results with_line = record(5, 40, 40, false);
  // The thresholds number five, one for each component of this record.
  with_line.parallel = ParallelLine{"data", 20240607, 1000, 95, {3.0, 2.0, 1.5, 1.0, 0.5}};
  out.push_back({"with a parallel line", with_line});
  return out;
}

// Doubles are compared for exact equality, since nothing may be rounded on the way. A failed
// ASSERT here leaves only this function, and the calling test goes on with its next case.
void expect_same_charts(const Results& back, const Results& sent) {
  EXPECT_EQ(back.engine, sent.engine);
  EXPECT_EQ(back.correlation, sent.correlation);
  EXPECT_EQ(back.n, sent.n);
  EXPECT_EQ(back.sample_count, sent.sample_count);
  EXPECT_EQ(back.has_groups, sent.has_groups);
  EXPECT_EQ(back.variable_names, sent.variable_names);
  EXPECT_EQ(back.eigenvalues, sent.eigenvalues);
  EXPECT_EQ(back.contributions, sent.contributions);
  EXPECT_EQ(back.cumulative, sent.cumulative);
  EXPECT_EQ(back.eigenvectors, sent.eigenvectors);
  EXPECT_EQ(back.dispersion, sent.dispersion);
  EXPECT_EQ(back.score_means, sent.score_means);
  // Of the scores, the drawn rows' alone, in order, each with its label, group and scores.
  const std::vector<std::size_t> drawn = plotted_rows(sent);
  // The sizes must agree before the loop, which indexes the received rows by positions taken from
  // the sent record.
  ASSERT_EQ(back.scores.size(), drawn.size());
  // Choosing the drawn rows again from what arrived must keep them all, or the chart would be
  // thinned twice.
  EXPECT_EQ(plotted_rows(back).size(), drawn.size());
  for (std::size_t i = 0; i < drawn.size(); ++i) {
    // i counts rows in the received record, while s is the same row's position in the sent one.
    // The two part ways once rows have been left out.
    const std::size_t s = drawn[i];
    EXPECT_EQ(back.scores.rows[i], sent.scores.rows[s]);
    EXPECT_EQ(back.scores.labels[i], sent.scores.labels[s]);
    if (sent.has_groups) {
      EXPECT_EQ(back.scores.groups[i], sent.scores.groups[s]);
    }
    for (std::size_t k = 0; k < sent.n; ++k) EXPECT_EQ(back.score(i, k), sent.score(s, k));
  }
  // Both sides must agree on whether the line exists before either is dereferenced.
  ASSERT_EQ(back.parallel.has_value(), sent.parallel.has_value());
  if (sent.parallel) {
    EXPECT_EQ(back.parallel->method, sent.parallel->method);
    EXPECT_EQ(back.parallel->seed, sent.parallel->seed);
    EXPECT_EQ(back.parallel->draws, sent.parallel->draws);
    EXPECT_EQ(back.parallel->percent, sent.parallel->percent);
    EXPECT_EQ(back.parallel->threshold, sent.parallel->threshold);
  }
}

TEST(PlotRequest, ReadBackAsTheChartsReadIt) {
  for (const Case& c : cases()) {
    SCOPED_TRACE(c.name);
    // The components go in as 2 and 1, so a reader that swapped x and y would be caught.
    const std::string bytes = encode_plot_request(ChartKind::biplot, ImageFormat::png, 2, 1, c.results);
    const std::optional<DecodedPlotRequest> back = decode_plot_request(bytes);
    ASSERT_TRUE(back.has_value());
    EXPECT_EQ(back->kind, ChartKind::biplot);
    EXPECT_EQ(back->format, ImageFormat::png);
    EXPECT_EQ(back->pc_x, 2);
    EXPECT_EQ(back->pc_y, 1);
    expect_same_charts(back->results, c.results);
  }
}

// A record holding more rows than a chart draws sends the plot sample: kMaxPlotPoints rows.
TEST(PlotRequest, SendsTheDrawnRowsOnly) {
  const Results held = record(4, 6000, 6000, true);
  const std::optional<Results> back = decode_plot_results(encode_plot_results(held));
  ASSERT_TRUE(back.has_value());
  EXPECT_EQ(back->scores.size(), kMaxPlotPoints);
  EXPECT_EQ(back->sample_count, 6000u);
  // With all 6000 rows held, a row's position equals its number, so the received numbers can be
  // compared with the sample itself.
  EXPECT_EQ(back->scores.rows, plot_sample(6000));
}

TEST(PlotRequest, RefusesBytesCutShortOrPadded) {
  for (const Case& c : cases()) {
    SCOPED_TRACE(c.name);
    if (c.results.n > 5) continue;  // every cut of the small ones is enough
    const std::string bytes = encode_plot_request(ChartKind::scree, ImageFormat::svg, 1, 2, c.results);
    // Every cut within the header and the record's first and last fields, and every 13th byte
    // between (each cut there is another row's field, read the same way).
    for (size_t length = 0; length < bytes.size();
         length += (length < 512 || bytes.size() - length < 512) ? size_t{1} : size_t{13}) {
      EXPECT_FALSE(decode_plot_request(bytes.substr(0, length)).has_value()) << length;
    }
    EXPECT_FALSE(decode_plot_request(bytes + '\0').has_value());
    // The results are also decoded on their own, without a header whose size field could reveal
    // the extra byte, so their reader has to notice it itself.
    EXPECT_FALSE(decode_plot_results(encode_plot_results(c.results) + '\0').has_value());
  }
}

// Each field of the header and of the record's start, made something the rest does not fit.
TEST(PlotRequest, RefusesFieldsThatDoNotFit) {
  const Results small = record(3, 32, 32, true);
  const std::string good = encode_plot_request(ChartKind::scores, ImageFormat::svg, 1, 2, small);
  // The unpatched bytes must decode first, or the refusals below would prove nothing.
  ASSERT_TRUE(decode_plot_request(good).has_value());
  const size_t header = sizeof(PlotRequest);
  const size_t record_start = header;
  // Offsets into the record add up from its leading fields: two one-byte flags at 0 and 1, n in
  // eight bytes at 2, the kept count in eight at 10, the groups flag at 18, then the variable
  // names from 19. A change to that order or those widths must be carried over here, otherwise a
  // patch hits another field and may be refused for the wrong reason.
  const struct {
    const char* name;
    size_t at;
    std::uint64_t value;
    size_t width;
  } patches[] = {
      {"magic", 7, '2', 1},
      {"kind", offsetof(PlotRequest, kind), 3, 4},
      {"format", offsetof(PlotRequest, format), 2, 4},
      {"results size", offsetof(PlotRequest, results_size), 1, 8},
      {"engine flag", record_start, 2, 1},
      {"kind flag", record_start + 1, 7, 1},
      {"n one more", record_start + 2, 4, 8},
      {"n one less", record_start + 2, 2, 8},
      {"n beyond any table", record_start + 2, std::uint64_t{1} << 40, 8},
      {"fewer rows kept than held", record_start + 10, 31, 8},
      {"groups flag", record_start + 18, 3, 1},
      {"groups sent without the flag", record_start + 18, 0, 1},
      {"variable names beyond the bytes", record_start + 19, 0xffffffffffffull, 8},
  };
  for (const auto& p : patches) {
    // A fresh copy for each patch leaves one field wrong at a time.
    std::string bad = good;
    // Copying the first width bytes of a 64-bit value takes its low bytes on a little-endian
    // machine: kind 3 with width 4 becomes 03 00 00 00.
    std::memcpy(bad.data() + p.at, &p.value, p.width);
    EXPECT_FALSE(decode_plot_request(bad).has_value()) << p.name;
  }
  // Groups the record does not say it has are not sent.
  Results stray = small;
  // The 32 groups stay in the list and only the flag is cleared.
  stray.has_groups = false;
  const std::optional<Results> without = decode_plot_results(encode_plot_results(stray));
  ASSERT_TRUE(without.has_value());  // the sender leaves the groups out
  EXPECT_TRUE(without->scores.groups.empty());
}

// Gives 36 bytes plus the body: signature 8, chunk length and type 8, width and height 8, closing
// chunk 12. The filler stands where the rest of the header chunk belongs, so only the start and
// the end resemble a real PNG. With a body of 100 the total is 136, and cutting it to 130 spoils
// the closing chunk.
std::string png_bytes(std::uint32_t width, std::uint32_t height, std::size_t body) {
  std::string b("\x89PNG\r\n\x1a\n", 8);
  // The length is spelled out because the literal begins with NUL bytes and would otherwise give
  // an empty string.
  b += std::string("\0\0\0\x0dIHDR", 8);
  for (std::uint32_t v : {width, height}) {
    // PNG stores numbers with the high byte first: 1600 becomes 00 00 06 40.
    for (int shift = 24; shift >= 0; shift -= 8) b += static_cast<char>((v >> shift) & 0xFF);
  }
  b += std::string(body, 'x');
  b += std::string("\0\0\0\0IEND\xae\x42\x60\x82", 12);
  return b;
}

TEST(PlotHelper, OnlyAnImageOfTheFormatAskedIsTaken) {
  // The padding keeps length from deciding these cases; a bare "<svg></svg>" is refused as too
  // short.
  const std::string svg_body(100, ' ');
  struct ImageCase {
    const char* what;
    std::string bytes;
    ImageFormat format;
    bool image;
  };
  const ImageCase cases[] = {
      {"svg with a declaration", "<?xml version=\"1.0\"?>\n<svg>" + svg_body + "</svg>\n",
       ImageFormat::svg, true},
      {"svg element first", "<svg xmlns=\"x\">" + svg_body + "</svg>", ImageFormat::svg, true},
      {"svg cut short", "<?xml version=\"1.0\"?>\n<svg>" + svg_body, ImageFormat::svg, false},
      {"garbage", "garbage garbage garbage garbage garbage garbage garbage garbage garbage",
       ImageFormat::svg, false},
      {"too short", "<svg></svg>", ImageFormat::svg, false},
      {"png as svg", png_bytes(800, 600, 100), ImageFormat::svg, false},
      {"png", png_bytes(1600, 1200, 100), ImageFormat::png, true},
      {"png without its end", png_bytes(1600, 1200, 100).substr(0, 130), ImageFormat::png, false},
      {"png of no width", png_bytes(0, 1200, 100), ImageFormat::png, false},
      {"svg as png", "<svg>" + svg_body + "</svg>", ImageFormat::png, false},
  };
  for (const ImageCase& c : cases) {
    EXPECT_EQ(looks_like_image(c.bytes, c.format), c.image) << c.what;
  }
}

// A helper program written as a shell script into `folder`.
std::string fake_helper(const testing::TempFolder& folder, const std::string& name,
                        const std::string& body) {
  const std::string path = folder.file(name);
  // The first line names the shell and the mode set below makes the file executable, so it can be
  // started by its path like a real program.
  testing::write_bytes(path, "#!/bin/sh\n" + body);
  ::chmod(path.c_str(), 0755);
  return path;
}

// Two components with shares 2/3 and 1/3 and no score rows. That is enough here, because the
// scripts discard their input or leave it unread.
Results small_results() {
  Results r;
  r.n = 2;
  r.sample_count = 3;
  r.variable_names = {"a", "b"};
  r.eigenvalues = {2.0, 1.0};
  r.contributions = {2.0 / 3, 1.0 / 3};
  r.cumulative = {2.0 / 3, 1.0};
  r.eigenvectors = {1.0, 0.0, 0.0, 1.0};
  return r;
}

TEST(PlotHelper, AHelperThatHangsOrWritesGarbageGivesItsOwnResult) {
  testing::TempFolder folder;
  // With 80 spaces the garbage and the SVG are both long enough to be judged by content: the SVG
  // comes to 91 bytes.
  const std::string pad(80, ' ');
  struct HelperCase {
    const char* what;
    std::string script;
    RenderResult result;
  };
  // In the hanging scripts exec lets sleep take over the shell's own process, so ending the helper
  // leaves no child behind holding the pipe open.
  const HelperCase cases[] = {
      // Neither reads its input nor writes: ended at the limit.
      {"hangs", "exec sleep 600\n", RenderResult::timed_out},
      // Reads, then keeps its output open for ever.
      {"hangs after reading", "cat >/dev/null\nexec sleep 600\n", RenderResult::timed_out},
      {"garbage", "cat >/dev/null\nprintf 'garbage %s' '" + pad + "'\n", RenderResult::not_an_image},
      {"an svg", "cat >/dev/null\nprintf '<svg>%s</svg>' '" + pad + "'\n", RenderResult::ok},
      // The user's platform is never the helper's.
      {"platform", "cat >/dev/null\n[ \"$QT_QPA_PLATFORM\" = offscreen ] || exit 6\n"
                   "printf '<svg>%s</svg>' '" + pad + "'\n", RenderResult::ok},
  };
  ::setenv("QT_QPA_PLATFORM", "vnc", 1);
  int k = 0;
  for (const HelperCase& c : cases) {
    SCOPED_TRACE(c.what);
    const std::string helper = fake_helper(folder, "helper" + std::to_string(k++), c.script);
    // The image starts out filled, so a failed run has to clear it; leaving it untouched would
    // fail the check below.
    std::string image = "former";
    const RenderResult result = render_with_helper(helper, ChartRequest{}, small_results(), image,
                                                   std::chrono::milliseconds(300));
    EXPECT_EQ(result, c.result);
    if (result != RenderResult::ok) {
      EXPECT_TRUE(image.empty());
    }
  }
  ::unsetenv("QT_QPA_PLATFORM");
}

}  // namespace
}  // namespace tesmera::cli
