#include "large/large_table.h"

#include <fcntl.h>
#include <sys/mman.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <cerrno>
#include <charconv>
#include <cmath>
#include <condition_variable>
#include <cstring>
#include <deque>
#include <mutex>
#include <set>
#include <thread>

#include "files/cp932.h"
#include "files/csv_records.h"
#include "files/file_errors.h"
#include "files/table_errors.h"
#include "large/text_scan.h"

namespace tesmera::large {

// ---------------------------------------------------------------------------------------------
// The bytes

struct TableSource::Impl {
  // Points into the mapping or into buffer; it stays null for an empty regular file, where size is
  // 0 too.
  const char* data = nullptr;
  std::size_t size = 0;
  bool mapped = false;
  std::string buffer;
  // Used for rounding the ranges given back to the system; the preset value stands when sysconf
  // gives no page size.
  std::size_t page = 4096;

  // Only a mapping is released by hand; buffered bytes go with the string.
  ~Impl() {
    if (mapped && data != nullptr) ::munmap(const_cast<char*>(data), size);
  }
};

TableSource::TableSource() : impl_(std::make_unique<Impl>()) {}
TableSource::~TableSource() = default;
// Moving hands over the Impl itself, so data and views from bytes() stay valid even when they
// point into a short string kept inside buffer. The source moved from has no Impl left, and its
// methods must not be called.
TableSource::TableSource(TableSource&&) noexcept = default;
TableSource& TableSource::operator=(TableSource&&) noexcept = default;

TableSource TableSource::from_bytes(std::string bytes) {
  TableSource source;
  source.impl_->buffer = std::move(bytes);
  // Taken after the bytes are in their final place: a short string lives inside its string object,
  // so a pointer taken before the move could be left behind.
  source.impl_->data = source.impl_->buffer.data();
  source.impl_->size = source.impl_->buffer.size();
  return source;
}

// Maps a regular file whole, from its first byte whatever the descriptor's position; reads
// anything else from the current position to its end. The descriptor stays open and remains the
// caller's, and out is set only on success.
TableError TableSource::open_fd(int fd, TableSource& out) {
  struct stat info {};
  if (::fstat(fd, &info) != 0) return table_read_failure(file_error_from_errno(errno));
  if (S_ISREG(info.st_mode)) {
    TableSource source;
    const auto size = static_cast<std::size_t>(info.st_size);
    source.impl_->size = size;
    const long page = ::sysconf(_SC_PAGESIZE);
    if (page > 0) source.impl_->page = static_cast<std::size_t>(page);
    // mmap refuses a length of zero, so an empty file skips it and simply gives an empty view.
    if (size > 0) {
      void* map = ::mmap(nullptr, size, PROT_READ, MAP_PRIVATE, fd, 0);
      if (map == MAP_FAILED) return table_read_failure(file_error_from_errno(errno));
      source.impl_->data = static_cast<const char*>(map);
      source.impl_->mapped = true;
      (void)::madvise(map, size, MADV_SEQUENTIAL);
    }
    out = std::move(source);
    return {};
  }
  // A pipe: there is nothing to map, so its bytes are kept.
  std::string bytes;
  char chunk[65536];
  for (;;) {
    const ssize_t got = ::read(fd, chunk, sizeof chunk);
    // A signal interrupted the read before any byte came: try again rather than report a failure.
    if (got < 0 && errno == EINTR) continue;
    if (got < 0) return table_read_failure(file_error_from_errno(errno));
    if (got == 0) break;
    bytes.append(chunk, static_cast<std::size_t>(got));
  }
  out = from_bytes(std::move(bytes));
  return {};
}

TableError TableSource::open_file(const std::string& path, TableSource& out) {
  if (path.empty()) return table_read_failure(kErrBadFileName);
  // As the table reader: opened without waiting, then judged on the descriptor itself.
  const int fd = ::open(path.c_str(), O_RDONLY | O_NONBLOCK | O_NOCTTY | O_CLOEXEC);
  if (fd < 0) {
    // Opening a socket file, or a device file with no device behind it, fails with ENXIO; it gets
    // the same error as the other paths that are no regular file.
    if (errno == ENXIO) return table_read_failure(kErrPathAccess);
    return table_read_failure(file_error_for_path(errno, path));
  }
  struct stat info {};
  TableError result;
  if (::fstat(fd, &info) != 0) {
    result = table_read_failure(file_error_from_errno(errno));
  } else if (!S_ISREG(info.st_mode)) {
    // open_fd would accept a pipe and read it, so whatever is no regular file is turned away
    // before the call.
    result = table_read_failure(kErrPathAccess);
  } else {
    result = open_fd(fd, out);
  }
  ::close(fd);  // a mapping outlives its descriptor
  return result;
}

std::string_view TableSource::bytes() const { return {impl_->data, impl_->size}; }

// Rounds outward to whole pages: with pages of 4096, the range 5000 to 9000 gives back 4096 to
// 12288. Pages still in use nearby may go too; the mapping is read-only and backed by the file, so
// the next access loads them again at the cost of time alone.
void TableSource::release_around(std::size_t begin, std::size_t end) const {
  if (!impl_->mapped) return;
  const std::size_t page = impl_->page;
  const std::size_t first = begin / page * page;
  const std::size_t last = std::min(impl_->size, (std::max(begin, end) / page + 1) * page);
  if (last <= first) return;
  (void)::madvise(const_cast<char*>(impl_->data) + first, last - first, MADV_DONTNEED);
}

// Rounds inward, so a page shared with a neighbouring block stays: with pages of 4096, the range
// 5000 to 9000 holds no whole page and nothing is given back. Bytes held in the buffer are left
// alone.
void TableSource::release(std::size_t begin, std::size_t end) const {
  if (!impl_->mapped) return;
  const std::size_t page = impl_->page;
  const std::size_t first = (begin + page - 1) / page * page;
  const std::size_t last = std::min(end, impl_->size) / page * page;
  if (last <= first) return;
  (void)::madvise(const_cast<char*>(impl_->data) + first, last - first, MADV_DONTNEED);
}

// ---------------------------------------------------------------------------------------------
// Cells

namespace {

bool is_digit(char c) { return c >= '0' && c <= '9'; }

// The whole text is sign, digits with at most one point (one digit at least), and an optional
// exponent: the program's number form (core/number_text.h), for text already in ASCII.
bool plain_number_form(std::string_view s) {
  std::size_t i = 0;
  const std::size_t n = s.size();
  if (i < n && (s[i] == '+' || s[i] == '-')) ++i;
  // Digits on both sides of the point are counted together, so "5." and ".5" pass and "." alone
  // does not.
  std::size_t digits = 0;
  while (i < n && is_digit(s[i])) ++i, ++digits;
  if (i < n && s[i] == '.') {
    ++i;
    while (i < n && is_digit(s[i])) ++i, ++digits;
  }
  if (digits == 0) return false;
  if (i < n && (s[i] == 'e' || s[i] == 'E')) {
    ++i;
    if (i < n && (s[i] == '+' || s[i] == '-')) ++i;
    std::size_t exponent = 0;
    while (i < n && is_digit(s[i])) ++i, ++exponent;
    if (exponent == 0) return false;
  }
  // Anything left over, such as a second point or a trailing letter, makes the text no number.
  return i == n;
}

std::string_view trim(std::string_view s) {
  while (!s.empty() && (s.front() == ' ' || s.front() == '\t')) s.remove_prefix(1);
  while (!s.empty() && (s.back() == ' ' || s.back() == '\t')) s.remove_suffix(1);
  return s;
}

}  // namespace

namespace {

// The powers of ten a double holds exactly.
constexpr std::array<double, 23> kPowersOfTen = {1e0,  1e1,  1e2,  1e3,  1e4,  1e5,  1e6,  1e7,
                                                 1e8,  1e9,  1e10, 1e11, 1e12, 1e13, 1e14, 1e15,
                                                 1e16, 1e17, 1e18, 1e19, 1e20, 1e21, 1e22};

// The common cell: sign, at most 15 significant digits, a point (or the decimal comma) and a
// small exponent. Its digits are an integer below 2^53 and its scale an exact power of ten, so
// one multiplication or division gives the correctly rounded value, the bits from_chars gives.
// False for everything else, which the slower ways read.
bool read_simple_number(std::string_view cell, char point, double& value) {
  const char* p = cell.data();
  const char* const end = p + cell.size();
  if (p == end) return false;
  bool negative = false;
  if (*p == '+' || *p == '-') {
    negative = *p == '-';
    ++p;
  }
  // Holds the digits with the point left out. For "-12.50" it becomes 1250 with fraction 2, so the
  // scale is -2 and the value 1250 / 100 = 12.5, then negated.
  std::uint64_t digits = 0;
  int significant = 0;
  int fraction = 0;
  bool any = false;
  for (; p != end && is_digit(*p); ++p) {
    any = true;
    // Leading zeros do not count as significant: "000.00123" has three such digits. Giving up at
    // the sixteenth also keeps the 64-bit integer from overflowing.
    if (digits != 0 || *p != '0') ++significant;
    digits = digits * 10 + static_cast<std::uint64_t>(*p - '0');
    if (significant > 15) return false;
  }
  if (p != end && *p == point) {
    ++p;
    for (; p != end && is_digit(*p); ++p) {
      any = true;
      if (digits != 0 || *p != '0') ++significant;
      digits = digits * 10 + static_cast<std::uint64_t>(*p - '0');
      ++fraction;
      if (significant > 15) return false;
    }
  }
  if (!any) return false;
  int exponent = 0;
  if (p != end && (*p == 'e' || *p == 'E')) {
    ++p;
    bool minus = false;
    if (p != end && (*p == '+' || *p == '-')) {
      minus = *p == '-';
      ++p;
    }
    // An exponent mark with nothing after it, as in "1e" or "1e+", is no number.
    if (p == end) return false;
    for (; p != end && is_digit(*p); ++p) {
      exponent = exponent * 10 + (*p - '0');
      // Stops the exponent long before the int could overflow; such a cell goes to the slower
      // ways.
      if (exponent > 1000) return false;
    }
    if (minus) exponent = -exponent;
  }
  if (p != end) return false;
  // The written exponent less the digits after the point: "1.5e3" has digits 15, fraction 1 and
  // exponent 3, so 15 is multiplied by ten to the power 2, giving 1500.
  const int scale = exponent - fraction;
  if (scale < -22 || scale > 22) return false;
  double x = static_cast<double>(digits);
  // Divides for a negative scale instead of multiplying by a negative power, because 0.1 and its
  // like are not exact in a double and would bring in a second rounding.
  x = scale < 0 ? x / kPowersOfTen[static_cast<std::size_t>(-scale)]
                : x * kPowersOfTen[static_cast<std::size_t>(scale)];
  value = negative ? -x : x;
  return true;
}

}  // namespace

// Tries three ways, the cheapest first: the short exact form, from_chars for longer ASCII numbers,
// and cell_number for whatever is left, such as cells with other characters. On false, value is
// left as it was. Missing cells should be sorted out before the call, since an empty cell is
// simply no number here.
bool read_number(std::string_view cell, DecimalMark mark, double& value) {
  if (read_simple_number(cell, mark == DecimalMark::comma ? ',' : '.', value)) return true;
  char swapped[64];
  // Cells that would not fit the buffer skip this way and go straight to cell_number.
  if (cell.size() < sizeof swapped) {
    bool plain = true;
    for (char c : cell) {
      if (!is_digit(c) && c != '.' && c != '-' && c != '+' && c != 'e' && c != 'E' &&
          !(c == ',' && mark == DecimalMark::comma)) {
        plain = false;
        break;
      }
    }
    if (plain) {
      std::string_view s = cell;
      if (mark == DecimalMark::comma) {
        // As the reader: the comma is the point there, and a point no number's.
        for (std::size_t i = 0; i < cell.size(); ++i) {
          // Point and comma change places: "1,5" becomes "1.5", while "1.234,5" becomes "1,234.5",
          // whose comma the form check then rejects.
          swapped[i] = cell[i] == ',' ? '.' : cell[i] == '.' ? ',' : cell[i];
        }
        s = std::string_view(swapped, cell.size());
      }
      // Made only of number characters yet not in number form, as "1-2" is: the answer is already
      // no. The check also ensures that s is not empty for the front() that follows.
      if (!plain_number_form(s)) return false;
      if (s.front() == '+') s.remove_prefix(1);  // from_chars takes no plus sign
      double x = 0.0;
      const auto [ptr, ec] = std::from_chars(s.data(), s.data() + s.size(), x);
      if (ec == std::errc() && ptr == s.data() + s.size() && std::isfinite(x)) {
        value = x;
        return true;
      }
      // Out of range: the reader's own rule tells overflow (no number) from underflow (zero).
    }
  }
  const std::optional<double> number = cell_number(cell, mark);
  if (!number) return false;
  value = *number;
  return true;
}

// ---------------------------------------------------------------------------------------------
// Opening: the format and the columns, judged on the first records

namespace {

// Past the blank records and the header at `pos`: the first data record, and the header's row.
std::size_t skip_header(std::string_view text, std::size_t pos, char separator, int& header_row) {
  // Counts rows from 1, with each blank record as one. For a blank CR LF line, a blank LF line and
  // then the header, header_row becomes 3, and open_with numbers the next record 4.
  header_row = 1;
  while (pos < text.size() && (text[pos] == '\r' || text[pos] == '\n')) {
    // CR LF is one line end and must count as one row.
    if (text[pos] == '\r' && pos + 1 < text.size() && text[pos + 1] == '\n') ++pos;
    ++pos;
    ++header_row;
  }
  if (pos >= text.size()) return text.size();
  // The header's first byte is put through the scanner here, so the search starts inside the
  // header. An opening quote there is thus known, and a line break within a quoted name does not
  // end the header.
  return next_record_start(text, pos + 1, scan_step(ScanState::record_start, text[pos], separator),
                           separator);
}

// The end of the first records: kHeadRows records after the header, or kHeadBytes, whichever
// comes first, but always a whole record.
std::size_t head_end(std::string_view text, char separator) {
  ScanState state = ScanState::record_start;
  std::size_t records = 0;
  std::size_t last_start = 0;
  for (std::size_t i = 0; i < text.size(); ++i) {
    state = scan_step(state, text[i], separator);
    // An LF ends a record at once. A CR does so only when no LF follows, so that CR LF counts as
    // one end and the cut never falls between the two.
    const bool at_start =
        state == ScanState::record_start ||
        (state == ScanState::after_cr && (i + 1 >= text.size() || text[i + 1] != '\n'));
    if (!at_start) continue;
    last_start = i + 1;
    ++records;
    // Tested only where a record ends, so a long record or a quoted field with line breaks goes
    // past kHeadBytes rather than being cut in the middle. Blank records are counted here as well.
    if (records > kHeadRows + 1 || (i + 1 >= kHeadBytes)) return last_start;
  }
  // The text ran out before either limit: all of it is the head, an unfinished last record
  // included.
  return text.size();
}

}  // namespace

namespace {

TableError open_with(TableSource source, const TableChoice& choice,
                     std::optional<TableEncoding> encoding, LargeTable& out) {
  const std::string_view bytes = source.bytes();
  TableFormatChoice forced;
  forced.encoding = encoding;
  // Quotes and line ends are the same bytes in either encoding and under every separator the
  // detection may choose, except the separator itself: cut where a comma table would end a
  // record, then let the reader detect on that.
  std::size_t cut = head_end(bytes, ',');
  Table head;
  TableError e = parse_table(bytes.substr(0, cut), forced, head);
  if (!e.ok()) return e;
  const char separator = separator_char(head.format.separator);
  if (separator != ',' && cut < bytes.size()) {
    cut = head_end(bytes, separator);
    if (e = parse_table(bytes.substr(0, cut), forced, head); !e.ok()) return e;
  }

  LargeTable table;
  table.format = head.format;
  for (const TableColumn& column : head.columns) table.column_names.push_back(column.name);

  ColumnChoice columns;
  if (choice.columns) {
    std::vector<std::size_t> indices;
    if (e = find_columns(head, *choice.columns, indices); !e.ok()) return e;
    std::set<std::size_t> seen;
    for (std::size_t c : indices) {
      if (!seen.insert(c).second) {
        return repeated_column_error(head.columns[c].name);
      }
    }
    columns.variables = std::move(indices);
  }
  if (choice.no_label) {
    columns.label = LabelChoice::none;
  } else if (choice.label) {
    if (e = find_column(head, *choice.label, columns.label_column); !e.ok()) return e;
    columns.label = LabelChoice::column;
  }
  if (choice.group) {
    std::size_t index = 0;
    if (e = find_column(head, *choice.group, index); !e.ok()) return e;
    columns.group_column = index;
  }
  auto is_name_column = [&](std::size_t c) {
    return (columns.group_column && *columns.group_column == c) ||
           (columns.label == LabelChoice::column && columns.label_column == c);
  };
  if (columns.variables) {
    table.variables = *columns.variables;
  } else {
    for (std::size_t c = 0; c < head.columns.size(); ++c) {
      const ColumnKind kind = head.columns[c].kind;
      if ((kind == ColumnKind::numeric || kind == ColumnKind::mixed) && !is_name_column(c)) {
        table.variables.push_back(c);
      }
    }
  }
  const bool chosen = columns.variables.has_value();
  if (table.variables.size() < 2) {
    return too_few_columns_error(table.variables.size(), chosen);
  }
  if (columns.label == LabelChoice::column) {
    table.label_column = columns.label_column;
  } else if (columns.label == LabelChoice::automatic) {
    for (std::size_t c = 0; c < head.columns.size(); ++c) {
      const bool variable =
          std::find(table.variables.begin(), table.variables.end(), c) != table.variables.end();
      const bool group = columns.group_column && *columns.group_column == c;
      if (head.columns[c].kind == ColumnKind::text && head.columns[c].all_distinct && !variable &&
          !group) {
        table.label_column = c;
        break;
      }
    }
  }
  table.group_column = columns.group_column;
  table.choice = choice;
  table.shift.assign(table.variables.size(), 0.0);
  for (const auto& cells : head.rows) {
    const bool complete = std::all_of(table.variables.begin(), table.variables.end(),
                                      [&](std::size_t c) { return cells[c].number.has_value(); });
    if (!complete) continue;
    for (std::size_t v = 0; v < table.variables.size(); ++v) {
      table.shift[v] = *cells[table.variables[v]].number;
    }
    break;
  }

  std::size_t start = table.format.byte_order_mark ? 3 : 0;
  if (table.format.header) {
    int header_row = 1;
    table.data_begin = skip_header(bytes, start, separator, header_row);
    table.first_row = header_row + 1;
  } else {
    table.data_begin = start;
    table.first_row = 1;
  }
  table.source = std::move(source);
  out = std::move(table);
  return {};
}

}  // namespace

// Leaves the encoding to be detected on the head. Bytes further down that are not UTF-8 come to
// light only in stream_moments, which then opens the table again.
TableError open_large_table(TableSource source, const TableChoice& choice, LargeTable& out) {
  return open_with(std::move(source), choice, std::nullopt, out);
}

// ---------------------------------------------------------------------------------------------
// Moments

void merge_moments(Moments& a, const Moments& b) {
  // An empty block has means of zero that stand for no data, so it must not take part.
  if (b.count == 0) return;
  if (a.count == 0) {
    // Also takes over b's size and vectors, so a need not have been laid out before.
    a = b;
    return;
  }
  const std::size_t n = a.n;
  const double na = static_cast<double>(a.count);
  const double nb = static_cast<double>(b.count);
  const double total = na + nb;
  // Joins two sets from their counts, means and co-moments alone. For {1, 3} (mean 2, co-moment 2)
  // and {5} (mean 5, co-moment 0), the difference is 3 and the weight 2/3, so the co-moment is 2 +
  // 0 + 9 * 2/3 = 8 and the mean 2 + 3 * 1/3 = 3, as for {1, 3, 5}.
  const double weight = na * nb / total;
  const double share = nb / total;
  std::vector<double> delta(n);
  // Taken from both old means, before a.mean is updated below.
  for (std::size_t i = 0; i < n; ++i) delta[i] = b.mean[i] - a.mean[i];
  for (std::size_t i = 0; i < n; ++i) {
    double* row = &a.comoment[i * n];
    const double* other = &b.comoment[i * n];
    const double di = delta[i] * weight;
    // Only the upper triangle, j from i on, is kept up during the streaming; moments_pass fills
    // the lower one at the end.
    for (std::size_t j = i; j < n; ++j) row[j] += other[j] + di * delta[j];
  }
  for (std::size_t i = 0; i < n; ++i) a.mean[i] += delta[i] * share;
  a.count += b.count;
}

// Expects values row by row, n to a row. Goes over them twice, first for the mean and then for the
// products of deviations, and fills the upper triangle of comoment only.
void block_moments(const double* values, std::size_t rows, std::size_t n, Moments& out) {
  out.n = n;
  out.count = rows;
  out.mean.assign(n, 0.0);
  out.comoment.assign(n * n, 0.0);
  if (rows == 0) return;
  const double count = static_cast<double>(rows);
  for (std::size_t r = 0; r < rows; ++r) {
    const double* x = values + r * n;
    for (std::size_t i = 0; i < n; ++i) out.mean[i] += x[i];
  }
  for (std::size_t i = 0; i < n; ++i) out.mean[i] /= count;
  // Deviations from the block's mean; their sums, zero but for rounding, correct the mean and
  // the products after.
  std::vector<double> d(n);
  std::vector<double> sum(n, 0.0);
  double* m = out.comoment.data();
  for (std::size_t r = 0; r < rows; ++r) {
    const double* x = values + r * n;
    for (std::size_t i = 0; i < n; ++i) {
      d[i] = x[i] - out.mean[i];
      sum[i] += d[i];
    }
    for (std::size_t i = 0; i < n; ++i) {
      const double di = d[i];
      double* row = m + i * n;
      for (std::size_t j = i; j < n; ++j) row[j] += di * d[j];
    }
  }
  for (std::size_t i = 0; i < n; ++i) {
    // Removes what an inexact mean added to the products. For 1, 2, 3 with a mean taken as 2.1,
    // the deviations sum to -0.3 and their squares to 2.03; taking off 0.09 / 3 gives the right 2,
    // and the line after the loop moves the mean by -0.3 / 3 to 2.
    for (std::size_t j = i; j < n; ++j) m[i * n + j] -= sum[i] * sum[j] / count;
  }
  for (std::size_t i = 0; i < n; ++i) out.mean[i] += sum[i] / count;
}

// ---------------------------------------------------------------------------------------------
// Blocks in parallel, their results taken in order

namespace {

// Runs process(k, slot, local) for every block on `threads` threads and consume(k, slot) for
// each block in block order, one at a time. At most 2 * threads blocks are done and waiting,
// which bounds the memory whatever the number of blocks.
template <typename Slot, typename Local, typename Process, typename Consume>
StreamStatus ordered_blocks(std::size_t blocks, unsigned threads, const std::atomic<bool>* cancel,
                            Process process, Consume consume) {
  threads = std::max(1u, threads);
  // More threads than blocks would have nothing to do; one is kept even for no blocks, and it
  // returns at once.
  if (blocks < threads) threads = static_cast<unsigned>(std::max<std::size_t>(1, blocks));
  // Block k works in slot k % ring. With 4 threads there are 8 slots: block 8 needs slot 0 and
  // cannot start until block 0 has been consumed.
  const std::size_t ring = std::size_t{threads} * 2;
  std::vector<Slot> slots(ring);
  std::vector<char> ready(ring, 0);
  std::mutex mutex;
  std::condition_variable changed;
  // The first block not yet handed out; taken is the first not yet consumed. These two, ready,
  // stop and status are read and written by the workers under the mutex only.
  std::size_t next = 0;
  std::size_t taken = 0;
  bool stop = false;
  StreamStatus status = StreamStatus::ok;

  auto worker = [&] {
    // One for each thread, kept from block to block, so that its buffers are allocated once and
    // grow to what is needed.
    Local local;
    for (;;) {
      std::size_t k = 0;
      {
        std::unique_lock lock(mutex);
        // A thread sleeps only while its next block's slot may still hold an unconsumed result.
        // Every change to stop or taken must be followed by a notify, or the sleepers would not
        // wake.
        changed.wait(lock, [&] { return stop || next >= blocks || next < taken + ring; });
        if (stop || next >= blocks) return;
        k = next++;
      }
      if (cancel != nullptr && cancel->load(std::memory_order_relaxed)) {
        std::lock_guard lock(mutex);
        // A stop already raised by a failure keeps its status; cancelling does not overwrite it.
        if (!stop) status = StreamStatus::cancelled;
        stop = true;
        changed.notify_all();
        return;
      }
      // Runs without the lock, which is where the parallel work happens. The wait above gives the
      // slot to this block alone until it is marked ready.
      process(k, slots[k % ring], local);
      std::lock_guard lock(mutex);
      ready[k % ring] = 1;
      // Whichever thread finishes the oldest waiting block consumes it and all ready ones that
      // follow: if blocks 1 and 2 are done and 0 comes last, its thread takes 0, 1 and 2. The lock
      // is held throughout, so consume needs none of its own, but a slow one holds the other
      // threads up.
      while (!stop && taken < blocks && ready[taken % ring] != 0) {
        // Cleared before taken moves on, because the slot then belongs to block taken + ring.
        ready[taken % ring] = 0;
        if (!consume(taken, slots[taken % ring])) {
          stop = true;
          status = StreamStatus::failed;
        }
        ++taken;
      }
      changed.notify_all();
    }
  };
  {
    // The threads are joined at the end of this scope, so the shared locals outlive them and
    // status is final when read. The calling thread is one of the team, hence the count from 1.
    std::vector<std::jthread> team;
    for (unsigned t = 1; t < threads; ++t) team.emplace_back(worker);
    worker();
  }
  return status;
}

// What the rows of a block went wrong with first.
struct RowFault {
  std::uint64_t record = 0;  // among the block's records, from 0
  // The column and the text describe a cell that is no number, fields the item count of a ragged
  // row; the other kind of fault leaves them at their defaults.
  std::size_t column = 0;
  std::size_t fields = 0;
  std::string text;
};

bool all_ascii(std::string_view s) {
  std::size_t i = 0;
  for (; i + 8 <= s.size(); i += 8) {
    std::uint64_t word = 0;
    // Tests eight bytes at a time for a set high bit. The copy avoids an unaligned read, and the
    // byte order does not matter to the mask.
    std::memcpy(&word, s.data() + i, 8);
    if ((word & 0x8080808080808080ULL) != 0) return false;
  }
  for (; i < s.size(); ++i) {
    if ((static_cast<unsigned char>(s[i]) & 0x80) != 0) return false;
  }
  return true;
}

// not_utf8 leaves CP932 to be tried, and stream_moments does so; bad_utf8 is final, because the
// file's byte order mark says that it is UTF-8.
enum class TextFault { none, not_utf8, bad_utf8, bad_cp932 };

// The block's records in UTF-8: the bytes themselves, or their CP932 converted.
TextFault block_text(const LargeTable& table, std::string_view raw, std::string& converted,
                     std::string_view& text) {
  if (table.format.encoding == TableEncoding::cp932) {
    // ASCII bytes are the same in both encodings, so such a block needs no conversion and text
    // views the source directly. Otherwise text views converted, which must live as long as the
    // fields read from it.
    if (all_ascii(raw)) {
      text = raw;
      return TextFault::none;
    }
    std::optional<std::string> utf8 = cp932_to_utf8(raw);
    if (!utf8) return TextFault::bad_cp932;
    converted = std::move(*utf8);
    text = converted;
    return TextFault::none;
  }
  text = raw;
  if (all_ascii(raw) || is_valid_utf8(raw)) return TextFault::none;
  return table.format.byte_order_mark ? TextFault::bad_utf8 : TextFault::not_utf8;
}

// Blocks are whole multiples of the block size from the start of the file, so that with the
// default size every block is whole pages, given back exactly when done with.
struct BlockBounds {
  // Has one entry more than there are blocks: the last is the state after the final byte.
  std::vector<ScanState> start;  // the scanner's state at each block's first byte
  std::size_t blocks = 0;
  std::size_t size = 0;  // bytes of the data region
  std::size_t data_begin = 0;
  std::size_t block = 1;
  ScanState end = ScanState::record_start;

  // Where block k begins in the data region.
  std::size_t begin(std::size_t k) const {
    if (k == 0) return 0;
    // Block edges are counted from the file's start, the result from data_begin. With data_begin
    // 100, blocks of 1000 bytes and 2500 bytes of data, the blocks begin at 0, 900 and 1900, and
    // begin(3) is 2500. When the header is longer than a block, the first blocks begin at 0 and
    // are empty.
    const std::size_t absolute = k * block;
    return absolute <= data_begin ? 0 : std::min(size, absolute - data_begin);
  }
};

// Called in block order once block k is done, and every block before it: its pages, and those
// before it that a later block's reading touched (the last record of a block reaches into the
// next one, and a page fault maps its neighbours too, 64 KiB about it on Linux), are given back.
// Without this, each block boundary would keep a few pages, and the memory would grow with
// the table.
void release_done(const LargeTable& table, const BlockBounds& bounds, std::size_t k) {
  // Well over the 64 KiB a fault may map, so what was touched shortly before the block is covered
  // too.
  constexpr std::size_t kNeighbourhood = std::size_t{256} << 10;
  const std::size_t begin = bounds.begin(k);
  table.source.release_around(table.data_begin + (begin > kNeighbourhood ? begin - kNeighbourhood : 0),
                              table.data_begin + bounds.begin(k + 1));
}

// What one pass reads. Progress totals are twice this, since a streaming call goes over the data
// once for the block starts and once for the records.
std::uint64_t pass_bytes(const LargeTable& table) {
  return table.source.bytes().size() - table.data_begin;
}

// The first pass: the state at each block's start.
StreamStatus find_block_starts(const LargeTable& table, const StreamOptions& options,
                               std::uint64_t progress_total, BlockBounds& bounds) {
  // Whether a line break ends a record depends on the quotes before it, back to the start of the
  // data. So each block is scanned without knowing its starting state, giving the end state for
  // each possible one, and the true states are strung together afterwards in order.
  const std::string_view data = table.source.bytes().substr(table.data_begin);
  // At least one byte, since the block size is divided by.
  const std::size_t block = std::max<std::size_t>(1, options.block_bytes);
  bounds.size = data.size();
  bounds.data_begin = table.data_begin;
  bounds.block = block;
  bounds.blocks = data.empty() ? 0 : (table.data_begin + data.size() + block - 1) / block;
  bounds.start.assign(bounds.blocks + 1, ScanState::record_start);
  const char separator = separator_char(table.format.separator);
  std::uint64_t done = 0;
  using Transfer = std::array<ScanState, kScanStates>;
  struct NoLocal {};
  const StreamStatus status = ordered_blocks<Transfer, NoLocal>(
      bounds.blocks, options.threads, options.cancel,
      [&](std::size_t k, Transfer& slot, NoLocal&) {
        const std::size_t begin = bounds.begin(k);
        const std::size_t end = bounds.begin(k + 1);
        slot = scan_transfer(data.substr(begin, end - begin), separator);
        table.source.release(table.data_begin + begin, table.data_begin + end);
      },
      [&](std::size_t k, Transfer& slot) {
        // slot[s] is the end state had the block begun in state s. The state at this block's start
        // is known by now, because blocks are consumed in order, and it selects the state at the
        // next one's start.
        bounds.start[k + 1] = slot[static_cast<std::size_t>(bounds.start[k])];
        done += bounds.begin(k + 1) - bounds.begin(k);
        release_done(table, bounds, k);
        if (options.progress) options.progress(done, progress_total);
        return true;
      });
  bounds.end = bounds.start[bounds.blocks];
  return status;
}

// The records of block k: [first, last) of the data region.
std::pair<std::size_t, std::size_t> block_records(std::string_view data, const BlockBounds& bounds,
                                                  std::size_t k, char separator) {
  // A record belongs to the block it starts in. With an edge at 900 and a record from 880 to 930,
  // the first block reads up to 930 and the second begins there. Both work out that place from the
  // same state, so no record is read twice or lost.
  const std::size_t begin = bounds.begin(k);
  const std::size_t first = next_record_start(data, begin, bounds.start[k], separator);
  const std::size_t next = bounds.begin(k + 1);
  const std::size_t last = k + 1 >= bounds.blocks
                               ? data.size()
                               : next_record_start(data, next, bounds.start[k + 1], separator);
  // Callers use last - first as an unsigned length, so it must not go below zero.
  return {first, std::max(first, last)};
}

// What one block of the first pass gives back.
struct MomentBlock {
  Moments moments;
  // Counts blank records as well, for row numbers in the file; data_rows leaves them out, for the
  // numbers of excluded rows.
  std::uint64_t records = 0;
  std::uint64_t data_rows = 0;
  std::uint64_t excluded = 0;
  std::vector<std::uint64_t> excluded_rows;  // among the block's data rows, from 0
  std::optional<RowFault> ragged;
  std::optional<RowFault> bad_cell;
  std::optional<std::uint64_t> open_quote;  // the record
  TextFault text_fault = TextFault::none;
};

// A thread's buffers: the kept rows of the block with the shift taken off, row by row, and the
// converted text that the fields point into.
struct RowReader {
  std::vector<double> values;
  std::string converted;
};

// Reads the chosen cells of one record into `x`; false with the fault when a cell is no
// number; `missing` tells a row to leave out.
bool read_row(const LargeTable& table, const std::vector<std::string_view>& fields, double* x,
              bool& missing, RowFault& fault) {
  // Goes on after a missing cell, so a bad cell in the same row is still reported; callers
  // therefore look at the result before missing. The fields must already be known to have the
  // table's width, as they are indexed unchecked.
  missing = false;
  bool ok = true;
  for (std::size_t v = 0; v < table.variables.size(); ++v) {
    const std::size_t c = table.variables[v];
    const std::string_view cell = trim(fields[c]);
    if (is_missing_cell(cell)) {
      missing = true;
      continue;
    }
    if (!read_number(cell, table.format.decimal_mark, x[v])) {
      // The leftmost bad cell in the order of the variables is the one kept.
      if (ok) {
        fault.column = c;
        fault.text = std::string(cell);
      }
      ok = false;
    }
  }
  return ok;
}

void read_moment_block(const LargeTable& table, std::string_view raw, MomentBlock& out,
                       RowReader& local) {
  out = MomentBlock{};
  const std::size_t n = table.variables.size();
  const std::size_t width = table.column_names.size();
  std::string_view text;
  out.text_fault = block_text(table, raw, local.converted, text);
  if (out.text_fault != TextFault::none) return;
  CsvRecords reader(text, separator_char(table.format.separator));
  local.values.clear();
  std::vector<double> x(n);
  for (;;) {
    const CsvRecords::Kind kind = reader.next();
    if (kind == CsvRecords::Kind::end) break;
    if (kind == CsvRecords::Kind::open_quote) {
      out.open_quote = out.records;
      break;
    }
    const std::uint64_t record = out.records++;
    if (kind == CsvRecords::Kind::blank) continue;
    const std::uint64_t data_row = out.data_rows++;
    const auto& fields = reader.fields();
    if (fields.size() != width) {
      if (!out.ragged) out.ragged = RowFault{record, 0, fields.size(), {}};
      continue;
    }
    bool missing = false;
    RowFault fault;
    if (!read_row(table, fields, x.data(), missing, fault)) {
      if (!out.bad_cell) {
        fault.record = record;
        out.bad_cell = std::move(fault);
      }
      continue;
    }
    if (missing) {
      ++out.excluded;
      if (out.excluded_rows.size() < kListedExcludedRows) out.excluded_rows.push_back(data_row);
      continue;
    }
    for (std::size_t v = 0; v < n; ++v) local.values.push_back(x[v] - table.shift[v]);
  }
  block_moments(local.values.data(), n == 0 ? 0 : local.values.size() / n, n, out.moments);
}

TableError text_fault_error(TextFault fault, const LargeTable& table) {
  switch (fault) {
    case TextFault::bad_utf8:
      return encoding_error(EncodingFault::bad_utf8);
    case TextFault::bad_cp932:
      return encoding_error(table.format.encoding == TableEncoding::cp932
                                ? EncodingFault::neither
                                : EncodingFault::bad_cp932);
    case TextFault::not_utf8:
    case TextFault::none:
      break;
  }
  return encoding_error(EncodingFault::neither);
}

// The faults found, in the order the table reader would meet them: the text, an open quote, a
// ragged row, then a cell that is no number.
struct Faults {
  TextFault text = TextFault::none;
  std::optional<std::uint64_t> open_quote_row;
  std::optional<RowFault> ragged;  // record: the file row
  std::optional<RowFault> bad_cell;

  TableError error(const LargeTable& table) const {
    if (text != TextFault::none) return text_fault_error(text, table);
    if (open_quote_row) {
      return unterminated_quote_error(*open_quote_row);
    }
    if (ragged) {
      return ragged_row_error(ragged->record, ragged->fields, table.column_names.size(),
                              table.format.header);
    }
    if (bad_cell) {
      return bad_cell_error(bad_cell->record, table.column_names[bad_cell->column],
                            bad_cell->text);
    }
    return {};
  }
  bool any() const { return text != TextFault::none || open_quote_row || ragged || bad_cell; }
};

// Merges the blocks' moments in table order. For a given block size the rounding, and so the
// result to the last bit, does not depend on the number of threads. When cancelled it leaves out
// as it was.
StreamStatus moments_pass(const LargeTable& table, const StreamOptions& options, StreamSummary& out,
                          Faults& faults) {
  const std::uint64_t total = 2 * pass_bytes(table);
  BlockBounds bounds;
  if (StreamStatus s = find_block_starts(table, options, total, bounds); s != StreamStatus::ok) {
    return s;
  }
  const std::string_view data = table.source.bytes().substr(table.data_begin);
  const char separator = separator_char(table.format.separator);
  const std::size_t n = table.variables.size();
  StreamSummary summary;
  summary.moments.n = n;
  summary.moments.mean.assign(n, 0.0);
  summary.moments.comoment.assign(n * n, 0.0);
  std::uint64_t records = 0;
  // The search for block starts has already reported this much, so progress goes on from the
  // halfway mark.
  std::uint64_t done = pass_bytes(table);
  const StreamStatus status = ordered_blocks<MomentBlock, RowReader>(
      bounds.blocks, options.threads, options.cancel,
      [&](std::size_t k, MomentBlock& slot, RowReader& local) {
        const auto [first, last] = block_records(data, bounds, k, separator);
        read_moment_block(table, data.substr(first, last - first), slot, local);
        table.source.release(table.data_begin + bounds.begin(k),
                             table.data_begin + bounds.begin(k + 1));
      },
      [&](std::size_t k, MomentBlock& slot) {
        // The file row of the block's record 0. With first_row 2 and 100 records before the block,
        // its record 4 is row 106.
        const std::uint64_t row0 = static_cast<std::uint64_t>(table.first_row) + records;
        if (slot.text_fault != TextFault::none && faults.text == TextFault::none) {
          faults.text = slot.text_fault;
        }
        if (slot.open_quote && !faults.open_quote_row)
          faults.open_quote_row = row0 + *slot.open_quote;
        // Blocks arrive in table order, so the first fault of a kind to arrive is also the first
        // in the table.
        if (slot.ragged && !faults.ragged) {
          faults.ragged = slot.ragged;
          faults.ragged->record += row0;
        }
        if (slot.bad_cell && !faults.bad_cell) {
          faults.bad_cell = std::move(slot.bad_cell);
          faults.bad_cell->record += row0;
        }
        // Once a fault is known the sums are of no use and are left alone, but the counts below go
        // on, because faults in later blocks need their rows.
        if (!faults.any()) {
          merge_moments(summary.moments, slot.moments);
          for (std::uint64_t r : slot.excluded_rows) {
            if (summary.excluded_rows.size() >= kListedExcludedRows) break;
            // Data rows are numbered from 1 over the whole table, so the rows of earlier blocks
            // are added; data_rows must not yet include this block.
            summary.excluded_rows.push_back(summary.data_rows + r + 1);
          }
          summary.excluded_count += slot.excluded;
        }
        summary.data_rows += slot.data_rows;
        records += slot.records;
        done += bounds.begin(k + 1) - bounds.begin(k);
        release_done(table, bounds, k);
        if (options.progress) options.progress(done, total);
        // A text that is no UTF-8 is read again as CP932 from the start: nothing more to learn.
        return slot.text_fault != TextFault::not_utf8;
      });
  if (status == StreamStatus::cancelled) return status;
  if (bounds.end == ScanState::quoted && !faults.open_quote_row && faults.text == TextFault::none) {
    // The last record's quote never closes: the reader names the row it opened in.
    faults.open_quote_row = static_cast<std::uint64_t>(table.first_row) + records;
  }
  summary.moments.n = n;
  // The sums were of values less the shift, so the means get it back. Co-moments are built from
  // deviations and do not change with a shift.
  for (std::size_t i = 0; i < n; ++i) summary.moments.mean[i] += table.shift[i];
  for (std::size_t i = 0; i < n; ++i) {
    for (std::size_t j = 0; j < i; ++j) {
      summary.moments.comoment[i * n + j] = summary.moments.comoment[j * n + i];
    }
  }
  out = std::move(summary);
  // Ragged rows, bad cells and open quotes let all blocks run, so failure is judged by the faults
  // and not by the status of the blocks.
  return faults.any() ? StreamStatus::failed : StreamStatus::ok;
}

}  // namespace

StreamStatus stream_moments(LargeTable& table, const StreamOptions& options, StreamSummary& out,
                            TableError& error) {
  Faults faults;
  StreamStatus status = moments_pass(table, options, out, faults);
  if (status == StreamStatus::failed && faults.text == TextFault::not_utf8) {
    // Not UTF-8 after all (the first part was): the reader would have read it all as CP932.
    TableSource source = std::move(table.source);
    if (TableError e = open_with(std::move(source), table.choice, TableEncoding::cp932, table);
        !e.ok()) {
      error = e;
      return StreamStatus::failed;
    }
    faults = Faults{};
    status = moments_pass(table, options, out, faults);
  }
  if (status == StreamStatus::failed) error = faults.error(table);
  if (status != StreamStatus::ok) return status;
  const std::uint64_t kept = out.moments.count;
  if (out.data_rows == 0) {
    error = no_data_rows_error();
    return StreamStatus::failed;
  }
  if (kept < 2) {
    error = too_few_rows_error(kept, out.excluded_count);
    return StreamStatus::failed;
  }
  return StreamStatus::ok;
}

// ---------------------------------------------------------------------------------------------
// Scores

namespace {

struct ScoreBlock {
  std::vector<ScoredRow> rows;
  std::vector<std::uint64_t> data_row;  // each row's among the block's data rows
  // Includes the rows left out for missing cells, which kept does not; the two give the row labels
  // and the row indices.
  std::uint64_t data_rows = 0;
  std::uint64_t kept = 0;
  bool failed = false;
};

struct ScoreLocal {
  std::string converted;
  std::vector<double> z;
};

}  // namespace

StreamStatus stream_scores(const LargeTable& table, const ScoreBasis& basis,
                           const StreamOptions& options, const ScoreSink& sink, TableError& error) {
  const std::uint64_t total = 2 * pass_bytes(table);
  BlockBounds bounds;
  if (StreamStatus s = find_block_starts(table, options, total, bounds); s != StreamStatus::ok) {
    return s;
  }
  const std::string_view data = table.source.bytes().substr(table.data_begin);
  const char separator = separator_char(table.format.separator);
  const std::size_t n = table.variables.size();
  const std::size_t width = table.column_names.size();
  const std::size_t components = basis.components;

  // The data rows and kept rows before each block are known only in order; the first pass
  // counted them, but its counts are not kept, so this pass counts them again and numbers the
  // rows of a block relative to its start, fixed up in order.
  std::uint64_t data_rows = 0;
  std::uint64_t kept = 0;
  std::uint64_t done = pass_bytes(table);
  bool sink_failed = false;
  const StreamStatus status = ordered_blocks<ScoreBlock, ScoreLocal>(
      bounds.blocks, options.threads, options.cancel,
      [&](std::size_t k, ScoreBlock& slot, ScoreLocal& local) {
        slot.rows.clear();
        slot.data_row.clear();
        slot.data_rows = 0;
        slot.kept = 0;
        slot.failed = false;
        const auto [first, last] = block_records(data, bounds, k, separator);
        std::string_view text;
        if (block_text(table, data.substr(first, last - first), local.converted, text) !=
            TextFault::none) {
          slot.failed = true;
          return;
        }
        CsvRecords reader(text, separator);
        std::vector<double> x(n);
        local.z.resize(n);
        for (;;) {
          const CsvRecords::Kind kind = reader.next();
          if (kind == CsvRecords::Kind::end) break;
          if (kind == CsvRecords::Kind::open_quote) {
            slot.failed = true;
            break;
          }
          if (kind == CsvRecords::Kind::blank) continue;
          const std::uint64_t data_row = slot.data_rows++;
          const auto& fields = reader.fields();
          bool missing = false;
          RowFault fault;
          if (fields.size() != width || !read_row(table, fields, x.data(), missing, fault)) {
            slot.failed = true;
            break;
          }
          if (missing) continue;
          ScoredRow row;
          row.index = slot.kept++;
          // Data row numbers are fixed up in order; until then the block's own.
          if (table.label_column) row.label = std::string(trim(fields[*table.label_column]));
          slot.data_row.push_back(data_row);
          if (table.group_column) row.group = std::string(trim(fields[*table.group_column]));
          for (std::size_t v = 0; v < n; ++v) local.z[v] = (x[v] - basis.shift[v]) / basis.scale[v];
          row.scores.assign(components, 0.0);
          for (std::size_t v = 0; v < n; ++v) {
            const double zv = local.z[v];
            const double* vec = &basis.vectors[v * components];
            for (std::size_t c = 0; c < components; ++c) row.scores[c] += zv * vec[c];
          }
          slot.rows.push_back(std::move(row));
        }
        table.source.release(table.data_begin + bounds.begin(k),
                             table.data_begin + bounds.begin(k + 1));
      },
      [&](std::size_t k, ScoreBlock& slot) {
        if (slot.failed) return false;
        for (std::size_t r = 0; r < slot.rows.size(); ++r) {
          if (!table.label_column)
            slot.rows[r].label = std::to_string(data_rows + slot.data_row[r] + 1);
          slot.rows[r].index += kept;
        }
        data_rows += slot.data_rows;
        kept += slot.kept;
        done += bounds.begin(k + 1) - bounds.begin(k);
        release_done(table, bounds, k);
        if (options.progress) options.progress(done, total);
        if (!sink(slot.rows)) {
          sink_failed = true;
          return false;
        }
        return true;
      });
  if (status == StreamStatus::failed && !sink_failed) {
    error = table_error(TableErrorCode::read_failed, "表のファイルが読んでいる間に変わりました。");
  }
  return status;
}

}  // namespace tesmera::large
