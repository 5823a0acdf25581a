// Tables a hostile user writes, through both readers: a record longer than any reader holds, a
// long ragged record, a header longer than the first part, kinds that change after the first
// rows, numbered headers, R's row names, the spellings of a missing value, thousands separators,
// a NUL in a cell, a file that changes while it is read, a kernel file and a pipe. Each case
// names the fault (built from the fault's own constructor with the row the case puts it in) or
// the table it must read as, whatever the block size and thread count.

#include <gtest/gtest.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>
#include <string>
#include <thread>
#include <vector>

#include "files/table_errors.h"
#include "files/table_reader.h"
#include "large/large_table.h"
#include "large_support.h"
#include "temp_folder.h"

namespace tesmera::large {
namespace {

using testing::stream;

// The parts appended one by one: GCC 12 misreads literal + to_string as an overlapping copy.
template <typename... Parts>
std::string cat(const Parts&... parts) {
  // Each part must be text already. Adding an int to a std::string would append the single
  // character with that code, which is why the callers pass numbers through std::to_string.
  std::string text;
  ((text += parts), ...);
  return text;
}

std::string repeated(const std::string& piece, std::size_t times) {
  std::string text;
  text.reserve(piece.size() * times);
  for (std::size_t i = 0; i < times; ++i) text += piece;
  return text;
}

// m rows "r<i>,<i>,<2i+ i%7>" under "id,a,b".
std::string rows_of(std::size_t first, std::size_t m) {
  // The rows are numbered from first to first + m - 1. For example rows_of(3000, 5) starts with
  // "r3000,3000,6004", as 3000 % 7 is 4, and ends at r3004. The remainder keeps b from being an
  // exact multiple of a.
  std::string text;
  // Appended piece by piece: GCC 12 misreads literal + to_string as an overlapping copy.
  for (std::size_t i = first; i < first + m; ++i) {
    text += 'r';
    text += std::to_string(i);
    text += ',';
    text += std::to_string(i);
    text += ',';
    text += std::to_string(2 * i + i % 7);
    text += '\n';
  }
  return text;
}

struct FaultCase {
  const char* what;
  std::string bytes;
  TableError expected;
};

TEST(HostileTables, FaultsNameTheirRowWhateverTheBlocks) {
  // A million times "1," and a last "1" make 1,000,001 fields in about 2 MB. The record has to
  // stay below kMaxRecordBytes, or the fault would be its length and not its number of fields.
  const std::size_t long_fields = 1000000;
  // Rows are counted from 1 with the header as row 1. After a header and 2000 rows the long record
  // is therefore row 2002, and after 3000 rows the ragged one is row 3002. The text with a NUL is
  // given its length, 17, because a plain literal would end at the NUL and lose the rest of that
  // row and the next.
  const FaultCase cases[] = {
      {"a header of NUL bytes longer than a record may be",
       std::string(kMaxRecordBytes + 10, '\0'), record_too_long_error(1, kMaxRecordBytes)},
      {"a data record longer than a record may be, far in the file",
       "id,a,b\n" + rows_of(1, 2000) + "x," + std::string(kMaxRecordBytes, '7') + ",1\n" +
           rows_of(3000, 5),
       record_too_long_error(2002, kMaxRecordBytes)},
      {"a long unquoted ragged record",
       "a,b\n1,2\n3,4\n" + repeated("1,", long_fields) + "1\n5,6\n",
       ragged_row_error(4, long_fields + 1, 2, true)},
      {"a ragged row before a byte that is no text: the first fault ends the pass",
       "id,a,b\n" + rows_of(1, 3000) + "r,1\n" + rows_of(4000, 10) + "\xFF\xFE,1,2\n",
       ragged_row_error(3002, 2, 3, true)},
      {"a text column with a number after its first rows",
       "id,a,b,note\n" + [] {
         std::string text;
         // The note is text in every row but one: record 1400 holds "42", and with the header
         // counted that is row 1401, the row the expected fault names.
         for (int i = 1; i <= 1500; ++i) {
           text += cat("r", std::to_string(i), ",", std::to_string(i), ",", std::to_string(i % 13),
                       ",", i == 1400 ? std::string("42") : cat("n", std::to_string(i)), "\n");
         }
         return text;
       }(),
       kind_changed_error("note", 1401)},
      {"a NUL in a number cell, shown",
       std::string("a,b\n1,2\n3,4\0\n5,6\n", 17),
       bad_cell_error(3, "b", "4\\x00")},
  };
  for (const FaultCase& c : cases) {
    SCOPED_TRACE(c.what);
    // The smallest block cuts these files into many pieces and the default may take a short one
    // whole, so a row number that depended on where a block begins would differ between the runs.
    for (std::size_t block : {std::size_t{4096}, std::size_t{65536}, kDefaultBlockBytes}) {
      for (unsigned threads : {1u, 4u}) {
        SCOPED_TRACE(cat("block ", std::to_string(block), ", threads ", std::to_string(threads)));
        const testing::Streamed s = stream(c.bytes, block, threads);
        // Depending on where it lies, a fault is found while the table is opened or during the
        // pass over its rows. The test accepts either and looks at the one that was set.
        const TableError& got = s.open_error.ok() ? s.error : s.open_error;
        EXPECT_EQ(got.code, c.expected.code) << got.message();
        // The message carries the row, column and cell, which the code alone does not show.
        EXPECT_EQ(got.message(), c.expected.message());
      }
    }
  }
}

struct ReadCase {
  const char* what;
  std::string bytes;
  TableChoice choice;
  // Left empty, this marks the case whose header is forced as data and which must end in a fault.
  std::vector<std::string> variables;  // the names of the variables chosen
  // No value means the table must have no label column, while an empty string means it has one
  // whose header cell is empty.
  std::optional<std::string> label;    // the label column's name
  std::uint64_t kept = 0;
  std::uint64_t excluded = 0;
};

TEST(HostileTables, TablesReadAsTheirWholeFileSays) {
  // 300 << 10 is 307,200 bytes for the first header cell alone.
  const std::string long_name(300 << 10, 'L');
  std::string late_numbers = "id,a,b,late\n";
  // The column "late" is missing in rows 1 to 1001 and holds digits from 1002 on. With 1500 rows
  // that makes 1001 excluded and 499 kept, provided the column is still chosen as a variable.
  for (int i = 1; i <= 1500; ++i) {
    late_numbers += cat("r", std::to_string(i), ",", std::to_string(i), ",",
                        std::to_string(i % 11), ",",
                        i <= 1001 ? std::string("NA") : std::to_string(i % 5), "\n");
  }
  // The form R's write.csv gives: an empty quoted cell above the row names, and the row names
  // quoted.
  std::string r_names = "\"\",\"a\",\"b\"\n";
  for (int i = 1; i <= 1200; ++i) {
    r_names += cat("\"", std::to_string(i), "\",", std::to_string(i % 17), ",",
                   std::to_string(i % 5), "\n");
  }
  // An empty name is still a choice, that of the unnamed column, and differs from leaving the
  // label unset. In the same way header is left unset for the reader to judge, or set to true or
  // false to force it.
  TableChoice unnamed_label;
  unnamed_label.label = "";
  TableChoice no_header;
  no_header.header = false;
  TableChoice header;
  header.header = true;
  const std::string numbers = rows_of(1, 1200);
  const ReadCase cases[] = {
      {"a header longer than the first part", long_name + ",a,b\n" + rows_of(1, 1500), {},
       {"a", "b"}, long_name, 1500, 0},
      {"a column missing in its first 1001 rows and numeric after", late_numbers, {},
       {"a", "b", "late"}, "id", 499, 1001},
      {"R's row names: an unnamed first column of row numbers", r_names, {}, {"a", "b"}, "",
       1200, 0},
      {"the unnamed column named as the label", r_names, unnamed_label, {"a", "b"}, "", 1200, 0},
      {"a header of numbers quoted, numbers below not",
       "\"1\",\"2\"\n" + [] {
         std::string text;
         // No number below the header is quoted, so the quotes are the only thing that tells the
         // header "1","2" from a row of data.
         for (int i = 0; i < 1200; ++i) text += cat(std::to_string(i % 9), ",", std::to_string(i % 4), "\n");
         return text;
       }(),
       {}, {"1", "2"}, std::nullopt, 1200, 0},
      {"a first row of numbers forced as a header", "1,2\n" + [] {
         std::string text;
         // The expected count is 1200 and not 1201 because the forced header "1,2" must not be
         // counted as a row.
         for (int i = 0; i < 1200; ++i) text += cat(std::to_string(i % 9), ",", std::to_string(i % 4), "\n");
         return text;
       }(),
       header, {"1", "2"}, std::nullopt, 1200, 0},
      {"a header forced as data", "id,a,b\n" + numbers, no_header, {}, std::nullopt, 0, 0},
      {"the spellings of a missing value",
       "id,a,b\n" + rows_of(1, 1200) + "m1,NaN,1\nm2,nan,2\nm3,N/A,3\nm4,NULL,4\nm5,#N/A,5\n",
       {}, {"a", "b"}, "id", 1200, 5},
  };
  for (const ReadCase& c : cases) {
    SCOPED_TRACE(c.what);
    for (std::size_t block : {std::size_t{4096}, kDefaultBlockBytes}) {
      for (unsigned threads : {1u, 3u}) {
        const testing::Streamed s = stream(c.bytes, block, threads, c.choice);
        if (c.variables.empty()) {
          // The header read as data: its names are no numbers, so the pass names row 1.
          const TableError& got = s.open_error.ok() ? s.error : s.open_error;
          // Column x1 holds text in every row, header included, so the first cell at fault is "a"
          // in x2.
          EXPECT_EQ(got.message(), bad_cell_error(1, "x2", "a").message());
          continue;
        }
        ASSERT_TRUE(s.open_error.ok()) << s.open_error.message();
        ASSERT_EQ(s.status, StreamStatus::ok) << s.error.message();
        std::vector<std::string> names;
        // The table keeps its chosen variables as column indices, which are turned into names for
        // the comparison.
        for (std::size_t v : s.table.variables) names.push_back(s.table.column_names[v]);
        EXPECT_EQ(names, c.variables);
        if (c.label) {
          ASSERT_TRUE(s.table.label_column.has_value());
          const std::size_t l = *s.table.label_column;
          // For an unnamed label in the first column its position is the whole check: the name
          // stored for that column is not compared.
          EXPECT_EQ(l == 0 && c.label->empty() ? std::string() : s.table.column_names[l], *c.label);
        } else {
          EXPECT_FALSE(s.table.label_column.has_value());
        }
        EXPECT_EQ(s.summary.moments.count, c.kept);
        EXPECT_EQ(s.summary.excluded_count, c.excluded);
      }
    }
    // The table reader, which judges on every row, chooses the same columns.
    Table table;
    TableFormatChoice forced;
    forced.header = c.choice.header;
    // parse_table fills the table as a side effect of this condition. The case that expects a
    // fault is skipped before that call, and so is a text this reader does not accept.
    if (c.variables.empty() || !parse_table(c.bytes, forced, table).ok()) continue;
    ColumnChoice choice;
    if (c.choice.label) {
      // This reader takes the label as an index, so the name is looked up first, and the kind of
      // choice must be set as well for the index to count.
      ASSERT_TRUE(find_column(table, *c.choice.label, choice.label_column).ok());
      choice.label = LabelChoice::column;
    }
    TableData data;
    const TableError e = choose_columns(table, choice, data);
    // This reader has a limit on rows that the large engine has not, so too many rows is an
    // accepted answer; the comparison of columns is then left out.
    ASSERT_TRUE(e.ok() || e.code == TableErrorCode::too_many_rows) << e.message();
    if (!e.ok()) continue;
    std::vector<std::string> names;
    for (std::size_t v : data.variable_columns) names.push_back(table.columns[v].name);
    EXPECT_EQ(names, c.variables);
  }
}

TEST(HostileTables, ThousandsSeparatorsAreNamedNotTakenForLabels) {
  std::string text = "id,amount,score\n";
  for (int i = 1; i <= 1200; ++i) {
    // The amount is quoted because its separator is also the field separator. For i = 1 it is 1 +
    // 1 and 100 + 1, giving "2,101" in row 2, the cell the expected message shows.
    text += cat(std::to_string(i), ",\"", std::to_string(1 + i % 9), ",",
                std::to_string(100 + i % 800), "\",", std::to_string(i % 7), "\n");
  }
  const TableError expected = table_error(
      TableErrorCode::grouped_digits,
      message(TESMERA_TR_NOOP("tesmera", "列 %1 の値は桁区切りのある数値のようです (%2行目 \"%3\")。"
                                         "桁区切りを除いた表にするか、使う列を選んでください。"),
              {"amount", "2", "2,101"}));
  const testing::Streamed s = stream(text, kDefaultBlockBytes, 2);
  EXPECT_EQ(s.open_error.code, TableErrorCode::grouped_digits);
  EXPECT_EQ(s.open_error.message(), expected.message());
  AnalysisState state;
  DataNames names;
  // The text is cut just before the record numbered 10, which leaves the header and nine rows, so
  // the other reader is tried on a small table with the same columns.
  const TableError small = read_table_text(text.substr(0, text.find("\n10,")), {}, {}, state, names);
  EXPECT_EQ(small.code, TableErrorCode::grouped_digits) << small.message();
  // "1,234" reads as no number, "12,34" and "1,2345" as no grouped number either.
  EXPECT_TRUE(is_grouped_number("1,234", DecimalMark::point));
  EXPECT_TRUE(is_grouped_number("-12,345,678.25", DecimalMark::point));
  // With a decimal comma the two marks change places: the point groups the digits and this cell
  // means 1234.5.
  EXPECT_TRUE(is_grouped_number("1.234,5", DecimalMark::comma));
  EXPECT_FALSE(is_grouped_number("12,34", DecimalMark::point));
  EXPECT_FALSE(is_grouped_number("1,2345", DecimalMark::point));
  EXPECT_FALSE(is_grouped_number("1234", DecimalMark::point));
  EXPECT_FALSE(cell_number("1,234", DecimalMark::point).has_value());
}

// The file cut short, or rewritten, between the opening and the passes: the reading says so.
TEST(HostileTables, AFileThatChangesWhileReadIsAFault) {
  enum class Change { cut_short, rewritten, grown };
  for (Change change : {Change::cut_short, Change::rewritten, Change::grown}) {
    tesmera::testing::TempFolder folder;
    // About 1.9 MB, many times the block of 65536 bytes set below, so one block cannot hold the
    // file.
    const std::string text = "id,a,b\n" + rows_of(1, 100000);
    const std::string path = folder.write("t.csv", text);
    TableSource source;
    ASSERT_TRUE(TableSource::open_file(path, source).ok());
    LargeTable table;
    // The table takes over the source, opened before the change, so what it knows of the file
    // dates from then.
    ASSERT_TRUE(open_large_table(std::move(source), {}, table).ok());
    StreamOptions options;
    options.block_bytes = 65536;
    options.threads = 2;
    bool changed = false;
    options.progress = [&](std::uint64_t, std::uint64_t) {
      // Progress is reported repeatedly but the file must change once. The flag is set before the
      // work so that a failed assertion inside, which leaves only this lambda, does not start the
      // change again.
      if (changed) return;
      changed = true;
      if (change == Change::cut_short) {
        std::filesystem::resize_file(path, text.size() / 3);
      } else {
        std::string other = text;
        if (change == Change::grown) other += rows_of(200000, 10);
        // Byte 10 is the first digit of column a in row 1, since "id,a,b\n" takes bytes 0 to 6 and
        // "r1," bytes 7 to 9. It turns from 1 to 2, so the table stays valid and, in the rewritten
        // case, keeps its size.
        other[10] = other[10] == '1' ? '2' : '1';
        // The first entry is the access time, left alone by UTIME_OMIT; the second is the
        // modification time, which is moved forward.
        struct timespec later[2] = {{0, UTIME_OMIT}, {0, 0}};
        (void)folder.write("t.csv", other);
        (void)::clock_gettime(CLOCK_REALTIME, &later[1]);
        later[1].tv_sec += 5;  // a time the opening did not see, whatever the clock's grain
        ASSERT_EQ(::utimensat(AT_FDCWD, path.c_str(), later, 0), 0);
      }
    };
    StreamSummary summary;
    TableError error;
    EXPECT_EQ(stream_moments(table, options, summary, error), StreamStatus::failed);
    EXPECT_EQ(error.code, TableErrorCode::read_failed);
    EXPECT_EQ(error.message(), changed_while_read_error().message());
  }
}

TEST(HostileTables, KernelFilesAndPipesAreReadInBlocks) {
  // The proc file system's files say their size is 0.
  TableSource cpu;
  ASSERT_TRUE(TableSource::open_file("/proc/self/status", cpu).ok());
  // The size must come from what was read and not from what the file system reports.
  EXPECT_GT(cpu.size(), 0u);
  std::string head;
  ASSERT_TRUE(cpu.read(0, 5, head).ok());
  EXPECT_EQ(head, "Name:");

  const std::string text = "a,b\n" + rows_of(1, 50000);
  int ends[2];
  ASSERT_EQ(::pipe(ends), 0);
  // The text is about 900 KB, more than a Linux pipe holds by default, so writing it on the
  // reading thread would block for good. The thread closes its end when done, which is how the
  // reader learns that the text is over.
  std::thread writer([&] {
    std::size_t done = 0;
    while (done < text.size()) {
      // A write may take only part of what is offered, so the loop goes on from the bytes already
      // taken; an error ends it.
      const ssize_t put = ::write(ends[1], text.data() + done, text.size() - done);
      if (put <= 0) break;
      done += static_cast<std::size_t>(put);
    }
    ::close(ends[1]);
  });
  TableSource piped;
  const TableError e = TableSource::open_fd(ends[0], piped);
  // The join comes before the assertion on the result: an ASSERT that returned earlier would
  // destroy a thread still joinable, and that ends the program.
  writer.join();
  ::close(ends[0]);
  ASSERT_TRUE(e.ok()) << e.message();
  std::string all;
  // The reading end is closed by now, so the source must be able to give the whole text without
  // that descriptor.
  ASSERT_TRUE(piped.read_all(all).ok());
  EXPECT_EQ(all, text);
}

}  // namespace
}  // namespace tesmera::large
