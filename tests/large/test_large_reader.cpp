// The streaming reader against the table reader: the same rows, cells, numbers, rows left out
// and errors, whatever the block size (down to one byte, so that every quoted line end, CR LF
// and missing cell lies across a block boundary somewhere) and the number of threads.

#include <gtest/gtest.h>

#include <algorithm>
#include <bit>
#include <charconv>
#include <cmath>
#include <cstring>
#include <random>

#include "core/analysis_state.h"
#include "files/cp932.h"
#include "files/table_reader.h"
#include "large/large_table.h"
#include "large_support.h"

namespace tesmera::large {
namespace {

using testing::stream;

// cell_number is the oracle: read_number must accept the same texts and give the same double. The
// engine has a fixed seed, so a failing text comes up again on the next run.
TEST(LargeReadNumber, AgreesBitForBitOnManyNumbers) {
  // Written with 1 to 17 significant digits and exponents near the fast path's edges: every
  // one read as the reader reads it.
  std::mt19937_64 engine(42);
  std::uniform_real_distribution<double> mantissa(-10.0, 10.0);
  std::uniform_int_distribution<int> power(-30, 30);
  std::uniform_int_distribution<int> digits(1, 17);
  char buf[64];
  for (int i = 0; i < 20000; ++i) {
    const double x = mantissa(engine) * std::pow(10.0, power(engine));
    // For general format the precision is the count of significant digits, for fixed it is the
    // digits after the point. So every third text may be a tiny value written as 0.000 or -0.000.
    // The longest fixed text, a sign, 31 digits, the point and 17 decimals, takes 50 characters
    // and fits buf.
    const auto end =
        std::to_chars(buf, buf + sizeof buf, x,
                      i % 3 == 0 ? std::chars_format::fixed : std::chars_format::general,
                      digits(engine))
            .ptr;
    const std::string cell(buf, end);
    // The same digits go through both marks. With the comma, 1.25 becomes 1,25 before either
    // function sees it, so the two still get identical text.
    for (DecimalMark mark : {DecimalMark::point, DecimalMark::comma}) {
      std::string text = cell;
      if (mark == DecimalMark::comma) std::replace(text.begin(), text.end(), '.', ',');
      const std::optional<double> expected = cell_number(text, mark);
      double value = 0.0;
      ASSERT_EQ(read_number(text, mark, value), expected.has_value()) << text;
      if (expected) {
        // Bits are compared, not values, because == would let 0.0 pass for -0.0.
        ASSERT_EQ(std::bit_cast<std::uint64_t>(value), std::bit_cast<std::uint64_t>(*expected))
            << text;
      }
    }
  }
}

// No expected value is written down here: cell_number decides for each cell, refusals included. A
// new edge case therefore needs only a new string in the list.
TEST(LargeReadNumber, AgreesWithTheReadersCellRule) {
  // Among the limits: 4.94e-324 is the smallest subnormal, 2.2250738585072011e-308 lies just under
  // the smallest normal double, 1e22 is the last power of ten a double holds exactly, and
  // 9007199254740993 is 2^53 + 1, halfway between two doubles, so it shows the rounding.
  const char* cells[] = {"0",
                         "1",
                         "-1",
                         "+1",
                         "1.5",
                         ".5",
                         "5.",
                         "-.5e3",
                         "1e5",
                         "1E-5",
                         "1e",
                         "e5",
                         "+-1",
                         "1.2.3",
                         "1e400",
                         "-1e400",
                         "1e-400",
                         "-1e-400",
                         "4.9406564584124654e-324",
                         "2.2250738585072011e-308",
                         "123456789012345678901234567890",
                         "0.1000000000000000055511151231257827",
                         "1,5",
                         "1.5,",
                         "--1",
                         "",
                         ".",
                         "-",
                         "１２",
                         "－３",
                         "1 ",
                         "0x10",
                         "inf",
                         "nan",
                         "1e+308",
                         "1.7976931348623157e308",
                         "-0",
                         "-0.0",
                         "0e5",
                         "000000000000000000000001.5",
                         "1e22",
                         "1e23",
                         "123456789012345",
                         "1234567890123456",
                         "0.000000000000000000000001",
                         "9007199254740993",
                         "1e-22",
                         "1.5e-23",
                         "1e",
                         "1e+",
                         "+.e1"};
  // Each cell is tried under both marks, so 1,5 and 1.5 each meet the mark they fit and the one
  // they do not.
  for (DecimalMark mark : {DecimalMark::point, DecimalMark::comma}) {
    for (const char* cell : cells) {
      SCOPED_TRACE(cell);
      const std::optional<double> expected = cell_number(cell, mark);
      // A starting value that no cell spells. If read_number returned true without storing its
      // result, 12345 would be left behind and the bit comparison would fail.
      double value = 12345.0;
      const bool got = read_number(cell, mark, value);
      ASSERT_EQ(got, expected.has_value());
      if (got) {
        EXPECT_EQ(std::bit_cast<std::uint64_t>(value), std::bit_cast<std::uint64_t>(*expected));
      }
    }
  }
}

// The reader's data set of `bytes` (the exact engine's numbers and names), as the oracle.
struct ReaderData {
  // The first error met in parsing or choosing columns. When it is set, rows and names stay empty,
  // so callers check it first.
  TableError error;
  std::vector<std::vector<double>> rows;
  // sample_labels runs parallel to rows, one label for each row kept. excluded_rows holds the
  // numbers of the rows left out, counted from 1 over the data rows.
  DataNames names;
};

// Parses the whole text, lets choose_columns pick the columns, then collects the numbers itself
// row by row. The tables given to it hold either a number or a missing cell in their variable
// columns.
ReaderData read_with_reader(const std::string& bytes, const ColumnChoice& choice = {}) {
  ReaderData r;
  Table table;
  r.error = parse_table(bytes, {}, table);
  if (!r.error.ok()) return r;
  // The choice as the reader makes it, on at most the rows it takes; the rows themselves
  // then from every cell, the way it takes them.
  Table head = table;
  if (head.rows.size() > 1000) {
    // rows and file_rows describe the same rows, so both are cut to the same length.
    head.rows.resize(1000);
    head.file_rows.resize(1000);
  }
  TableData data;
  r.error = choose_columns(head, choice, data);
  if (!r.error.ok()) return r;
  for (std::size_t i = 0; i < table.rows.size(); ++i) {
    const auto& cells = table.rows[i];
    bool complete = true;
    std::vector<double> row;
    // Only variable columns decide whether a row is complete; a missing label does not drop it.
    // After a missing cell the loop goes on, but the partly filled row is thrown away below.
    for (std::size_t c : data.variable_columns) {
      if (cells[c].missing) {
        complete = false;
      } else {
        row.push_back(*cells[c].number);
      }
    }
    if (!complete) {
      r.names.excluded_rows.push_back(static_cast<int>(i) + 1);
      continue;
    }
    r.rows.push_back(row);
    // Without a label column the label is the row's number among all data rows, not among those
    // kept: if row 2 is left out, the labels run 1, 3, 4.
    r.names.sample_labels.push_back(data.label_column ? cells[*data.label_column].text
                                                      : std::to_string(i + 1));
  }
  return r;
}

// Means and co-moments in long double, two passes: independent of the engine's merge.
void expect_moments_of(const std::vector<std::vector<double>>& rows, const Moments& m) {
  // The count must agree before anything is divided by it. An ASSERT here leaves only this helper;
  // the calling test goes on with its next check.
  ASSERT_EQ(m.count, rows.size());
  const std::size_t n = m.n;
  std::vector<long double> mean(n, 0.0L);
  for (const auto& row : rows)
    for (std::size_t v = 0; v < n; ++v) mean[v] += row[v];
  for (auto& x : mean) x /= static_cast<long double>(rows.size());
  for (std::size_t i = 0; i < n; ++i) {
    EXPECT_NEAR(m.mean[i], static_cast<double>(mean[i]),
                1e-13 * (1.0 + std::fabs(static_cast<double>(mean[i]))));
    // j runs over all variables, not just from i up, so comoment_value is asked for each pair in
    // both orders.
    for (std::size_t j = 0; j < n; ++j) {
      long double c = 0.0L;
      // The tolerance follows the sum of absolute products, since the co-moment itself can cancel
      // out. Products of 3 and -3 give c = 0 but scale = 6, which allows an error of 6e-13. The
      // added 1e-300 keeps the bound above zero for a constant column.
      long double scale = 0.0L;
      for (const auto& row : rows) {
        c += (row[i] - mean[i]) * (row[j] - mean[j]);
        scale += std::fabs((row[i] - mean[i]) * (row[j] - mean[j]));
      }
      EXPECT_NEAR(comoment_value(m, i, j), static_cast<double>(c),
                  1e-13 * static_cast<double>(scale) + 1e-300);
    }
  }
}

// Collects the labels by way of stream_scores. The basis is a placeholder with one component, zero
// shifts and unit scales, sized to the table's variables; the scores themselves are not looked at.
std::vector<std::string> streamed_labels(const LargeTable& table, std::size_t block,
                                         unsigned threads) {
  const std::size_t n = table.variables.size();
  ScoreBasis basis;
  basis.components = 1;
  basis.shift.assign(n, 0.0);
  basis.scale.assign(n, 1.0);
  basis.vectors.assign(n, 1.0);
  StreamOptions options;
  options.block_bytes = block;
  options.threads = threads;
  std::vector<std::string> labels;
  TableError error;
  const StreamStatus status = stream_scores(
      table, basis, options,
      [&](std::vector<ScoredRow>& rows) {
        for (const ScoredRow& row : rows) {
          // Batches must come in file order, and index must count from 0 without gaps over the
          // rows handed out. EXPECT is used because ASSERT returns void and would not compile
          // inside a lambda that returns bool.
          EXPECT_EQ(row.index, labels.size());
          labels.push_back(row.label);
        }
        return true;
      },
      error);
  EXPECT_EQ(status, StreamStatus::ok) << error.message();
  return labels;
}

// what names the case in a failure's trace; bytes is the raw file content, before any decoding.
struct TableCase {
  const char* what;
  std::string bytes;
};

std::vector<TableCase> table_cases() {
  // Each table has to be readable, as the test asserts that the table reader takes it. The long
  // quoted field has 255 raw bytes between its outer quotes, so even 64-byte blocks can lie wholly
  // inside it, where commas and line ends must not split anything.
  std::vector<TableCase> cases = {
      {"quoted line ends, separators and quotes in labels",
       "name,a,b\r\n\"x\r\ny\",1,2\r\n\"p,\"\"q\"\"\",3,5\r\n\"multi\nline\nlabel\",4,9\r\n"
       "plain,6,1\r\n\"tail\"after,7,7\r\n"},
      {"quoted numbers and a final line without its line end",
       "\"a\",\"b\",lab\n\"1.5\",2,\"r\n1\"\n3,\"4\",r2\n5,6,r3"},
      {"CR only, blank lines and spaces around cells", "a,b\r\r 1 ,2\r\r\r3,\t4\r5,6\r"},
      {"a byte order mark and CRLF",
       "\xEF\xBB\xBF"
       "x,y\r\n1,2\r\n2,3\r\n4,4\r\n"},
      {"semicolons with decimal commas", "a;b;c\n1,5;2;x\n2,25;-3,5;y\n4;5,125;z\n"},
      {"tabs and full-width digits", "a\tb\n１\t2\n3\t－4\n5\t6.5\n"},
      {"missing cells in every row but a few",
       "id,a,b,c\nr1,1,,3\nr2,NA,2,3\nr3,1,2,3\nr4, ,2,3\nr5,4,5,6\nr6,\"\",5,6\nr7,7,8,10\n"
       "r8,NA,NA,NA\nr9,2,2,1\n"},
      {"no header", "1,2\n3,5\n4,4\n"},
      {"a long quoted field with doubled quotes", "t,a,b\n\"" + std::string(200, 'q') +
                                                      "\"\"\n\"\"" + std::string(50, ',') +
                                                      "\",1,2\nu,2,5\nv,3,1\n"},
  };
  // CP932: Japanese header and labels, as a Japanese spreadsheet saves them.
  const std::optional<std::string> cp932 =
      utf8_to_cp932("名前,身長,体重\n\"田中\r\n太郎\",170.5,65\n鈴木,160,55.5\n佐藤,180,80\n");
  // If the text cannot be converted, this case is left out and the others still run.
  if (cp932) cases.push_back({"CP932", *cp932});
  return cases;
}

TEST(LargeReader, ReadsEveryTableAsTheTableReaderWhateverTheBlocks) {
  for (const TableCase& c : table_cases()) {
    SCOPED_TRACE(c.what);
    const ReaderData expected = read_with_reader(c.bytes);
    ASSERT_TRUE(expected.error.ok()) << expected.error.message();
    // One byte puts a boundary between any two bytes; 3, 5 and 7 let the boundaries drift across
    // the records. With three threads, blocks may also finish out of order.
    for (std::size_t block :
         {std::size_t{1}, std::size_t{2}, std::size_t{3}, std::size_t{5}, std::size_t{7},
          std::size_t{16}, std::size_t{64}, kDefaultBlockBytes}) {
      for (unsigned threads : {1u, 3u}) {
        SCOPED_TRACE("block " + std::to_string(block) + ", threads " + std::to_string(threads));
        testing::Streamed s = stream(c.bytes, block, threads);
        ASSERT_TRUE(s.open_error.ok()) << s.open_error.message();
        ASSERT_EQ(s.status, StreamStatus::ok) << s.error.message();
        expect_moments_of(expected.rows, s.summary.moments);
        EXPECT_EQ(s.summary.excluded_count, expected.names.excluded_rows.size());
        // The lengths must match before the loop indexes both lists.
        ASSERT_EQ(s.summary.excluded_rows.size(), expected.names.excluded_rows.size());
        for (std::size_t i = 0; i < s.summary.excluded_rows.size(); ++i) {
          EXPECT_EQ(s.summary.excluded_rows[i],
                    static_cast<std::uint64_t>(expected.names.excluded_rows[i]));
        }
        // The labels need a run of their own over the table that stream opened, with the same
        // block size and threads.
        EXPECT_EQ(streamed_labels(s.table, block, threads), expected.names.sample_labels);
      }
    }
  }
}

// read_table_text is the oracle here, not read_with_reader, which has no check of its own on how
// many complete rows remain and so could not stand for the case with one row left.
TEST(LargeReader, FaultsReadAsTheTableReaderNamesThem) {
  const TableCase cases[] = {
      {"a ragged row", "a,b\n1,2\n3,4,5\n6,7\n"},
      {"a ragged row after a bad cell", "a,b\n1,x\n3,4\n5\n"},
      {"a bad cell", "a,b\n1,2\n3,4\n5,abc\n6,7\n"},
      {"a bad cell after a quoted line end", "l,a,b\n\"x\ny\",1,2\nz,3,4\nw,5,6x\n"},
      {"a quote that never closes", "a,b\n1,2\n\"3,4\n5,6\n"},
      {"no data rows", "a,b\n"},
      {"one row left", "a,b\n1,2\n3,NA\n"},
  };
  for (const TableCase& c : cases) {
    SCOPED_TRACE(c.what);
    AnalysisState state;
    DataNames names;
    const TableError expected = read_table_text(c.bytes, {}, {}, state, names);
    ASSERT_FALSE(expected.ok());
    for (std::size_t block : {std::size_t{1}, std::size_t{4}, kDefaultBlockBytes}) {
      testing::Streamed s = stream(c.bytes, block, 2);
      // The streaming reader may meet a fault while opening or only while streaming. Either is
      // accepted, as long as code and message match.
      const TableError& got = s.open_error.ok() ? s.error : s.open_error;
      EXPECT_EQ(got.code, expected.code) << got.message();
      EXPECT_EQ(got.message(), expected.message());
    }
  }
}

TEST(LargeReader, TheTextTurnsOutNotUtf8AfterItsFirstPart) {
  // Valid UTF-8 for more than the first part judged, then a CP932 label: read as CP932 all
  // through, as the table reader reads it.
  std::string utf8 = "l,a,b\n";
  // About 29,000 bytes of plain ASCII, which reads the same in both encodings, so at 4096 bytes a
  // block the deciding label comes only after several blocks.
  for (int r = 0; r < 3000; ++r) {
    utf8 += 'r';
    utf8 += std::to_string(r);
    utf8 += ',';
    utf8 += std::to_string(r % 7);
    utf8 += ',';
    utf8 += std::to_string(r % 5);
    utf8 += '\n';
  }
  const std::optional<std::string> tail = utf8_to_cp932("田中,1,2\n");
  ASSERT_TRUE(tail);
  const std::string bytes = utf8 + *tail;
  const ReaderData expected = read_with_reader(bytes);
  ASSERT_TRUE(expected.error.ok());
  testing::Streamed s = stream(bytes, 4096, 4);
  ASSERT_EQ(s.status, StreamStatus::ok) << s.error.message();
  EXPECT_EQ(s.table.format.encoding, TableEncoding::cp932);
  expect_moments_of(expected.rows, s.summary.moments);
  // The last label comes back as UTF-8 although the file holds it in CP932.
  EXPECT_EQ(streamed_labels(s.table, 4096, 4).back(), "田中");
}

TEST(LargeReader, OneAndEightThreadsGiveTheSameBits) {
  std::vector<std::vector<double>> rows = testing::correlated_rows(3000, 7, 1e3, 1e-2, 1e2, 7);
  std::string bytes = testing::csv_of(rows);
  // A missing cell now and then, so that rows left out fall in many blocks.
  for (std::size_t pos = 1000; pos < bytes.size(); pos += 3001) {
    // The cell after a comma is replaced, up to the next comma or line end, so the row keeps its
    // number of cells and its first cell is left alone. The step of 3001 is shorter than a
    // 4096-byte block, which spreads the gaps over the file.
    const std::size_t comma = bytes.find(',', pos);
    if (comma == std::string::npos) break;
    const std::size_t end = bytes.find_first_of(",\n", comma + 1);
    bytes.replace(comma + 1, end - comma - 1, "NA");
  }
  // Only the thread count differs. The block size stays the same because floating-point sums
  // depend on how they are grouped; across block sizes, moments are compared within a tolerance
  // instead.
  const testing::Streamed one = stream(bytes, 4096, 1);
  const testing::Streamed eight = stream(bytes, 4096, 8);
  ASSERT_EQ(one.status, StreamStatus::ok);
  ASSERT_EQ(eight.status, StreamStatus::ok);
  // Makes sure that rows really were left out, so the next comparison is not between two empty
  // lists.
  EXPECT_GT(one.summary.excluded_count, 10u);
  EXPECT_EQ(one.summary.excluded_rows, eight.summary.excluded_rows);
  EXPECT_EQ(one.summary.moments.count, eight.summary.moments.count);
  const auto& a = one.summary.moments;
  const auto& b = eight.summary.moments;
  // Floating-point addition is not associative, so equal bytes mean the partial results are merged
  // in an order that does not depend on which thread finishes first.
  EXPECT_EQ(std::memcmp(a.mean.data(), b.mean.data(), a.mean.size() * sizeof(double)), 0);
  EXPECT_EQ(std::memcmp(a.comoment.data(), b.comoment.data(), a.comoment.size() * sizeof(double)),
            0);
}

TEST(LargeReader, CancelledBeforeItsBlocks) {
  const std::string bytes = testing::csv_of(testing::correlated_rows(200, 3, 0.0, 1.0, 1.0, 3));
  LargeTable table;
  ASSERT_TRUE(open_large_table(TableSource::from_bytes(bytes), {}, table).ok());
  // The flag is set before the call, so the outcome does not hang on timing. options holds only
  // its address, so it must outlive stream_moments.
  std::atomic<bool> cancel{true};
  StreamOptions options;
  options.block_bytes = 256;
  options.threads = 2;
  options.cancel = &cancel;
  StreamSummary summary;
  TableError error;
  EXPECT_EQ(stream_moments(table, options, summary, error), StreamStatus::cancelled);
}

TEST(LargeReader, ProgressCountsEveryByteOfBothPasses) {
  const std::string bytes = testing::csv_of(testing::correlated_rows(500, 3, 0.0, 1.0, 1.0, 5));
  LargeTable table;
  ASSERT_TRUE(open_large_table(TableSource::from_bytes(bytes), {}, table).ok());
  StreamOptions options;
  options.block_bytes = 512;
  options.threads = 3;
  std::uint64_t last = 0;
  std::uint64_t total = 0;
  bool increasing = true;
  // These are plain variables without a lock, so the test relies on the calls coming one at a time
  // even with three threads. Equal values in a row are allowed; only a step back counts as a
  // failure.
  options.progress = [&](std::uint64_t done, std::uint64_t all) {
    if (done < last) increasing = false;
    last = done;
    total = all;
  };
  StreamSummary summary;
  TableError error;
  ASSERT_EQ(stream_moments(table, options, summary, error), StreamStatus::ok);
  EXPECT_TRUE(increasing);
  // Both passes cover the bytes from data_begin to the end. With 10,000 bytes and data beginning
  // at 6, the total would be 2 * 9994 = 19,988.
  EXPECT_EQ(total, 2 * (bytes.size() - table.data_begin));
  // The last call must report the full total, so a progress bar ends at its end.
  EXPECT_EQ(last, total);
}

}  // namespace
}  // namespace tesmera::large
