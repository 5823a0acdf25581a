#pragma once
// The large engine's reading side: a table of any length streamed from its file in blocks, in
// parallel, never held whole. The format (separator, decimal mark, encoding, header) and the
// columns are found as the table reader finds them (files/table_reader.h), on the first part of
// the file; every cell is read by the reader's cell rules (trimmed, "" and NA missing, the
// program's number form with full-width digits and a decimal comma).
//
// Blocks are fixed byte ranges of the file (block_bytes each, whatever the number of threads);
// a record belongs to the block its first byte lies in. A first pass finds, for each block, how
// each scanner state at its start maps to a state at its end (text_scan.h): composed in order
// they give the exact quoting state at every block start, so a quoted line end across a block
// boundary is read as the reader reads it. The second pass reads each block's records. Block
// results are combined in block order, so the result does not depend on the number of threads.
//
// Rows: a row with a missing cell in a chosen variable is left out (listwise), counted, and the
// first of them listed. Memory: the blocks being read (a few per thread) and what each block
// gives back; never the table.

#include <atomic>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "core/power_scale.h"
#include "files/table_reader.h"

namespace tesmera::large {

inline constexpr std::size_t kDefaultBlockBytes = std::size_t{1} << 20;
/// How many of the rows left out are listed by number (all are counted).
inline constexpr std::size_t kListedExcludedRows = 1000;
/// The first part of the file the format and the column kinds are judged on.
inline constexpr std::size_t kHeadBytes = std::size_t{256} << 10;
inline constexpr std::size_t kHeadRows = 1000;

/// Called with the bytes read so far and the bytes to read in all (each pass over the file
/// counts the file once), from the reading threads but never two calls at a time.
using Progress = std::function<void(std::uint64_t done, std::uint64_t total)>;

struct StreamOptions {
  unsigned threads = 1;
  std::size_t block_bytes = kDefaultBlockBytes;
  Progress progress;
  /// Checked before each block; when set, the pass stops and reports that it was cancelled.
  const std::atomic<bool>* cancel = nullptr;
};

/// The longest record read (bytes): a longer one is a fault of its row, found after reading
/// this much of it, so that no record, however long, is held whole.
inline constexpr std::size_t kMaxRecordBytes = std::size_t{16} << 20;

/// The bytes of a table, read piece by piece with pread: a regular file (never mapped, so a
/// file cut short while it is read is a fault reported, not a signal), a pipe or a kernel
/// file without a size copied first into an unnamed file in the temp folder (so standard input
/// is read in blocks too), or a buffer.
class TableSource {
 public:
  TableSource();
  ~TableSource();
  TableSource(TableSource&&) noexcept;
  TableSource& operator=(TableSource&&) noexcept;
  TableSource(const TableSource&) = delete;
  TableSource& operator=(const TableSource&) = delete;

  /// Opens the regular file at `path` (a pipe, socket, device or folder is refused at once).
  static TableError open_file(const std::string& path, TableSource& out);
  /// Reads `fd` where it is when it is a regular file with a size, else copies it to its end.
  static TableError open_fd(int fd, TableSource& out);
  static TableSource from_bytes(std::string bytes);

  /// The size the table had when it was opened.
  std::uint64_t size() const;
  /// The bytes [offset, offset + length) into `out` (its old content replaced); the range is
  /// cut at size(). A file now shorter than that, or changed since it was opened, is a fault.
  TableError read(std::uint64_t offset, std::size_t length, std::string& out) const;
  /// Every byte (for a table small enough to be held).
  TableError read_all(std::string& out) const;
  /// A fault when the file is no longer as it was opened (its size or modification time).
  TableError check_unchanged() const;

 private:
  struct Impl;
  std::unique_ptr<Impl> impl_;
};

/// The columns as the command line names them.
struct TableChoice {
  std::optional<std::vector<std::string>> columns;  ///< the variables, in order
  std::optional<std::string> label;
  bool no_label = false;
  std::optional<std::string> group;
  std::optional<bool> header;  ///< whether the first row is a header; judged when empty
};

/// An opened table: its format, its columns and the choice made of them.
struct LargeTable {
  TableSource source;
  TableFormat format;
  std::vector<std::string> column_names;
  std::vector<std::size_t> variables;  ///< column indices, in order
  std::optional<std::size_t> label_column;
  std::optional<std::size_t> group_column;
  TableChoice choice;  ///< as asked (to read the table again as CP932)
  std::vector<ColumnKind> kinds;  ///< each column's kind on the first part
  /// The columns whose later cells can still change the choice: with the variables not named,
  /// every column neither variable nor named whose first part holds no number.
  std::vector<std::size_t> watched;
  /// Subtracted from every value before the moments (the first complete row of the first
  /// part): far from the origin (values around 1e8, say) the means of the blocks would
  /// otherwise be rounded to a unit of their magnitude, and so would their differences that
  /// the merge multiplies.
  std::vector<double> shift;
  std::size_t data_begin = 0;  ///< offset of the first record after the header
  int first_row = 1;           ///< the file row (as the reader numbers rows) of that record
};

/// Judges the format and the columns on the first part of `source` and picks the columns.
/// Errors are the table reader's (a bad cell of a chosen column among the first rows, an
/// unknown column, ...); fewer than 2 variables is an error, more than 10 is not.
TableError open_large_table(TableSource source, const TableChoice& choice, LargeTable& out);

/// Count, means and co-moment matrix (sum of products of deviations from the means). Each
/// variable v is kept scaled by 2^-exponent[v], a power of two that brings its largest value
/// below 1: the sums of products then neither overflow (values near 1e153 and beyond) nor sink
/// into the subnormals (near 1e-160), whatever the data's unit. Scaling by a power of two is
/// exact, so where nothing left the range before, every sum has the bits of the unscaled one
/// times that power. comoment(i, j) is in units of 2^(exponent[i] + exponent[j]); the stream's
/// result carries the true means; a block's means are of its shifted values, in its units.
struct Moments {
  std::size_t n = 0;
  std::uint64_t count = 0;
  std::vector<double> mean;      ///< n
  std::vector<double> comoment;  ///< n x n row-major, symmetric, scaled
  std::vector<int> exponent;     ///< n; empty means all 0
};

/// The co-moment (i, j) in the data's own units: infinite or 0 where it leaves the range.
double comoment_value(const Moments& m, std::size_t i, std::size_t j);

/// The exponent of variable i (0 when none were set).
inline int moment_exponent(const Moments& m, std::size_t i) {
  return m.exponent.empty() ? 0 : m.exponent[i];
}

/// Adds `b` to `a` (Chan, Golub and LeVeque's pairwise update): exact in exact arithmetic, and
/// stable, as neither needs the sums of squares. The sum takes, variable by variable, the
/// larger of the two exponents; the other side is brought to it exactly (by a power of two).
void merge_moments(Moments& a, const Moments& b);

/// The moments of `rows` rows of n values (row-major), centred on their own means first; the
/// values are those already scaled by `exponent` (empty: unscaled).
void block_moments(const double* values, std::size_t rows, std::size_t n, Moments& out,
                   const std::vector<int>& exponent = {});

struct StreamSummary {
  Moments moments;
  std::uint64_t data_rows = 0;  ///< rows under the header (blank lines are none)
  std::uint64_t excluded_count = 0;
  std::vector<std::uint64_t> excluded_rows;  ///< data row numbers, the first ones
};

enum class StreamStatus { ok, failed, cancelled };

/// The first pass: every kept row's values into the moments. A table judged UTF-8 on its first
/// part that turns out not to be is opened again as CP932 (as the reader would have read it)
/// and read again.
StreamStatus stream_moments(LargeTable& table, const StreamOptions& options, StreamSummary& out,
                            TableError& error);

/// One kept row of the second pass.
struct ScoredRow {
  std::uint64_t index = 0;  ///< among the kept rows, from 0
  std::string label;        ///< the label column's cell, or the data row number
  std::string group;        ///< the group column's cell ("" without one)
  std::vector<double> scores;
};

/// What the second pass computes: for each kept row x, the scores
/// sum_v (x_v - shift_v) / scale_v * vectors(v, k) for every component k; each of x_v,
/// shift_v and scale_v first scaled by 2^-exponent[v] (exact), so that the difference cannot
/// overflow for values near the largest double.
struct ScoreBasis {
  std::size_t components = 0;
  std::vector<double> shift;    ///< n
  std::vector<double> scale;    ///< n
  std::vector<double> vectors;  ///< n x components row-major
  std::vector<int> exponent;    ///< n; empty means all 0
};

/// Receives the scored rows of one block, block after block in file order.
using ScoreSink = std::function<bool(std::vector<ScoredRow>& rows)>;

/// The second pass. `sink` returning false stops it (reported as failed with `error` left
/// empty: the sink knows why).
StreamStatus stream_scores(const LargeTable& table, const ScoreBasis& basis,
                           const StreamOptions& options, const ScoreSink& sink, TableError& error);

/// Reads one cell as the table reader does: false when it is not a number (missing cells are
/// the caller's to check first). The plain ASCII forms are read here directly, everything else
/// through the reader's own cell_number.
bool read_number(std::string_view trimmed_cell, DecimalMark mark, double& value);

}  // namespace tesmera::large
