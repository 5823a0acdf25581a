#include "files/variables_file.h"

#include <algorithm>
#include <cstring>
#include <optional>

#include "core/number_text.h"
#include "core/table_index.h"
#include "files/cp932.h"
#include "files/table_text.h"

namespace tesmera {

long TextSource::read(char* data, std::size_t size) {
  std::size_t n = std::min({size, chunk_, text_.size()});
  if (n == 0) return 0;  // an empty view may have no storage at all: nothing to copy from
  std::memcpy(data, text_.data(), n);
  text_.remove_prefix(n);
  return static_cast<long>(n);
}

std::string variables_file_text(const AnalysisState& state) {
  const std::size_t m = ix(std::clamp<int>(state.sample_count, 0, kMaxSamples));
  const std::size_t n = ix(std::clamp<int>(state.var_count, 0, kMaxVars));
  std::string text;
  text.reserve(16 + m * n * 24);
  text += integer_to_text(state.sample_count);
  text += ',';
  text += integer_to_text(state.var_count);
  text += "\r\n";
  for (std::size_t s = 1; s <= m; ++s) {
    for (std::size_t v = 1; v <= n; ++v) {
      text += real_to_text(state.x_raw[s][v]);
      text += v < n ? "," : "\r\n";
    }
  }
  return text;
}

namespace {

constexpr int kEnd = -1;

bool is_blank(int c) { return c == ' ' || c == '\t'; }
bool is_line_end(int c) { return c == '\r' || c == '\n'; }

// Splits the input into fields: a field ends at a comma or a line end, spaces before and after
// it are dropped, a comma always promises one more field (empty if nothing follows), and lines
// with nothing on them hold no field. A field in double quotes may contain commas and line ends.
// Memory stays bounded: one buffer and at most kMaxFieldLength characters of a field.
class FieldReader {
 public:
  explicit FieldReader(ByteSource& source) : source_(source), buffer_(65536) {}

  /// 0 with the field's text, kErrPastEnd when no field is left, kErrTypeMismatch for a field
  /// too long to be a number, or a read error's code. line() and field_number() then tell where
  /// the field began.
  int next(std::string& field) {
    field.clear();
    if (int rc = skip_byte_order_mark(); rc != 0) return rc;
    line_ = next_line_;
    field_number_ = next_field_number_;
    for (;;) {
      int c = 0;
      if (int rc = skip_blanks(c); rc != 0) return rc;
      if (c == kEnd) {
        if (!after_comma_) return kErrPastEnd;
        after_comma_ = false;
        return 0;  // the empty field after a final comma
      }
      if (is_line_end(c)) {
        if (int rc = take_line_end(); rc != 0) return rc;
        next_field_number_ = 1;
        if (!after_comma_) {  // an empty line
          line_ = next_line_;
          field_number_ = 1;
          continue;
        }
        after_comma_ = false;
        return 0;  // the empty field between a comma and the line end
      }
      break;
    }
    int c = 0;
    if (int rc = peek(c); rc != 0) return rc;
    if (c == '"') {
      if (int rc = take_quoted(field); rc != 0) return rc;
    } else {
      for (;;) {
        if (int rc = peek(c); rc != 0) return rc;
        if (c == kEnd || c == ',' || is_line_end(c)) break;
        if (field.size() >= kMaxFieldLength) return kErrTypeMismatch;
        field += static_cast<char>(c);
        ++pos_;
      }
    }
    while (!field.empty() && is_blank(field.back())) field.pop_back();
    return take_terminator();
  }

  int line() const { return line_; }
  int field_number() const { return field_number_; }

 private:
  // Makes at least one byte available unless the input has ended; c is that byte or kEnd.
  int peek(int& c) {
    if (pos_ == len_ && !ended_) {
      long got = 0;
      do {
        got = source_.read(buffer_.data(), buffer_.size());
      } while (got == -EINTR);
      if (got < 0) return file_error_from_errno(static_cast<int>(-got));
      pos_ = 0;
      len_ = static_cast<std::size_t>(got);
      if (got == 0) ended_ = true;
    }
    c = pos_ < len_ ? static_cast<unsigned char>(buffer_[pos_]) : kEnd;
    return 0;
  }

  int skip_blanks(int& c) {
    for (;;) {
      if (int rc = peek(c); rc != 0) return rc;
      if (!is_blank(c)) return 0;
      ++pos_;
    }
  }

  // A line end is CR LF, a lone CR or a lone LF.
  int take_line_end() {
    int c = 0;
    if (int rc = peek(c); rc != 0) return rc;
    ++pos_;
    ++next_line_;
    if (c == '\r') {
      if (int rc = peek(c); rc != 0) return rc;
      if (c == '\n') ++pos_;
    }
    return 0;
  }

  // The quoted text, up to the closing quote; then only blanks may come before the terminator.
  int take_quoted(std::string& field) {
    ++pos_;  // the opening quote
    int c = 0;
    for (;;) {
      if (int rc = peek(c); rc != 0) return rc;
      if (c == kEnd) return kErrPastEnd;  // the file ends inside the quotes
      ++pos_;
      if (c == '"') break;
      // A line end inside the quotes is text, but the lines after it are counted on (a CR LF
      // once, at its LF).
      if (c == '\n') ++next_line_;
      if (c == '\r') {
        int after = 0;
        if (int rc = peek(after); rc != 0) return rc;
        if (after != '\n') ++next_line_;
      }
      if (field.size() >= kMaxFieldLength) return kErrTypeMismatch;
      field += static_cast<char>(c);
    }
    if (int rc = skip_blanks(c); rc != 0) return rc;
    if (c != kEnd && c != ',' && !is_line_end(c)) return kErrTypeMismatch;
    return 0;
  }

  int take_terminator() {
    int c = 0;
    if (int rc = peek(c); rc != 0) return rc;
    if (c == ',') {
      ++pos_;
      after_comma_ = true;
      ++next_field_number_;
      return 0;
    }
    after_comma_ = false;
    if (is_line_end(c)) {
      next_field_number_ = 1;
      return take_line_end();
    }
    return 0;
  }

  // A UTF-8 byte order mark at the very start of the file is not part of the first field.
  int skip_byte_order_mark() {
    if (started_) return 0;
    started_ = true;
    // Gather the first three bytes (a source may hand them out one at a time).
    while (len_ < 3 && !ended_) {
      long got = source_.read(buffer_.data() + len_, buffer_.size() - len_);
      if (got == -EINTR) continue;
      if (got < 0) return file_error_from_errno(static_cast<int>(-got));
      if (got == 0) ended_ = true;
      len_ += static_cast<std::size_t>(got);
    }
    if (len_ >= 3 && std::memcmp(buffer_.data(), "\xEF\xBB\xBF", 3) == 0) pos_ = 3;
    return 0;
  }

  ByteSource& source_;
  std::vector<char> buffer_;
  std::size_t pos_ = 0;
  std::size_t len_ = 0;
  bool ended_ = false;
  bool started_ = false;
  bool after_comma_ = false;
  int line_ = 1;               // where the last field began
  int field_number_ = 1;
  int next_line_ = 1;          // where the next one will
  int next_field_number_ = 1;
};

// The field in the number form: full-width digits, signs, point and exponent letters, as an
// input method types them, read as their ASCII forms, in a UTF-8 file as in a CP932 one.
std::string ascii_field(const std::string& field) {
  if (std::all_of(field.begin(), field.end(),
                  [](char c) { return static_cast<unsigned char>(c) < 0x80; })) {
    return field;
  }
  if (is_valid_utf8(field)) return ascii_number_form(field, DecimalMark::point);
  if (std::optional<std::string> utf8 = cp932_to_utf8(field)) {
    return ascii_number_form(*utf8, DecimalMark::point);
  }
  return field;
}

// A field read as a real: empty reads as 0; anything that is not a number fails.
int field_to_real(const std::string& field, double& value) {
  if (field.empty()) {
    value = 0.0;
    return 0;
  }
  const std::string text = ascii_field(field);
  if (!is_numeric_text(text)) return kErrTypeMismatch;
  value = parse_leading_number(text);
  return 0;
}

bool is_number_field(const std::string& field) {
  double value = 0.0;
  return !field.empty() && field_to_real(field, value) == 0;
}

// A field as it was read, and where.
struct SeenField {
  std::string text;
  int line = 0;
  int field = 0;
  bool whole = true;  ///< false when the reader stopped inside it (a field too long)
};

FileErrorDetail detail_of(FileErrorDetail::Kind kind, const SeenField& seen) {
  FileErrorDetail d;
  d.kind = kind;
  d.line = seen.line;
  d.field = seen.field;
  d.text = seen.text.empty() ? std::string("0") : seen.text;  // an empty count reads as 0
  return d;
}

// A count field that is not a number on line 1: a header row when no field of that line is a
// number and there are at least two (a table's names, an empty corner cell allowed). Reads the
// rest of the line to judge, no further.
bool line_one_is_header(FieldReader& reader, const std::vector<SeenField>& before) {
  std::size_t fields = before.size();
  for (const SeenField& f : before) {
    if (is_number_field(f.text)) return false;
  }
  constexpr std::size_t kMaxHeaderFields = 1000;
  std::string field;
  while (before.back().whole && fields < kMaxHeaderFields) {
    const int rc = reader.next(field);
    if (rc == kErrTypeMismatch) {  // too long to be a number: a name
      ++fields;
      break;  // the reader cannot go on from inside the field
    }
    if (rc != 0 || reader.line() != 1) break;
    if (is_number_field(field)) return false;
    ++fields;
  }
  return fields >= 2;
}

// A field read as a 16-bit count: a fraction rounds to the nearest integer, a half to the even
// one, as a typed-in count does.
int read_count(FieldReader& reader, SeenField& seen, int16_t& count) {
  const int got = reader.next(seen.text);
  seen.line = reader.line();
  seen.field = reader.field_number();
  seen.whole = got == 0;
  if (got != 0) return got;
  double value = 0.0;
  if (int rc = field_to_real(seen.text, value); rc != 0) return rc;
  std::optional<int16_t> rounded = real_to_int16(value);
  if (!rounded) return kErrOverflow;
  count = *rounded;
  return 0;
}

}  // namespace

int parse_variables(ByteSource& source, VariablesData& out) {
  FileErrorDetail ignored;
  return parse_variables(source, out, ignored);
}

int parse_variables(ByteSource& source, VariablesData& out, FileErrorDetail& detail) {
  using Kind = FileErrorDetail::Kind;
  detail = FileErrorDetail{};
  FieldReader reader(source);
  SeenField m_field;
  SeenField n_field;
  int16_t m = 0;
  int16_t n = 0;
  // A count that is not a number: the field, or the hint for a table with a header row.
  auto count_failed = [&](int rc, const SeenField& at, std::vector<SeenField> before,
                          Kind kind) {
    if (rc == kErrTypeMismatch) {
      before.push_back(at);
      const bool header = at.line == 1 && line_one_is_header(reader, before);
      detail = detail_of(header ? Kind::header_row : Kind::not_a_number, at);
    } else if (rc == kErrOverflow) {
      detail = detail_of(kind, at);
    }
    return rc;
  };
  if (int rc = read_count(reader, m_field, m); rc != 0) {
    return count_failed(rc, m_field, {}, Kind::sample_count);
  }
  if (int rc = read_count(reader, n_field, n); rc != 0) {
    std::vector<SeenField> before;
    if (m_field.line == 1) before.push_back(m_field);
    return count_failed(rc, n_field, before, Kind::var_count);
  }

  out.sample_count = m;
  out.var_count = n;
  out.values.clear();
  if (m > 0 && n > 0) {
    out.values.reserve(static_cast<std::size_t>(std::min<int>(m, kMaxSamples)) *
                       static_cast<std::size_t>(std::min<int>(n, kMaxVars)));
  }
  // Values in file order; the first one that would lie outside the tables ends the read.
  std::string field;
  field.reserve(64);
  for (int s = 1; s <= m; ++s) {
    for (int v = 1; v <= n; ++v) {
      if (v > kMaxVars) {
        detail = detail_of(Kind::var_count, n_field);
        return kErrOutOfRange;
      }
      if (s > kMaxSamples) {
        detail = detail_of(Kind::sample_count, m_field);
        return kErrOutOfRange;
      }
      if (int rc = reader.next(field); rc != 0) {
        if (rc == kErrTypeMismatch) {
          detail = detail_of(Kind::not_a_number, {field, reader.line(), reader.field_number()});
        }
        return rc;
      }
      double value = 0.0;
      if (int rc = field_to_real(field, value); rc != 0) {
        detail = detail_of(Kind::not_a_number, {field, reader.line(), reader.field_number()});
        return rc;
      }
      out.values.push_back(value);
    }
  }
  // Counts the tables hold but the analysis cannot take.
  if (n > kMaxVars || n < 2) {
    detail = detail_of(Kind::var_count, n_field);
    return n < 2 ? kErrNoSuchOption : kErrOutOfRange;
  }
  if (m < 2) {
    detail = detail_of(Kind::sample_count, m_field);
    return kErrOutOfRange;
  }
  return 0;
}

void commit_variables(const VariablesData& data, AnalysisState& state) {
  const std::size_t m = ix(data.sample_count);
  const std::size_t n = ix(data.var_count);
  state.sample_count = data.sample_count;
  state.var_count = data.var_count;
  for (std::size_t s = 1; s <= m; ++s) {
    for (std::size_t v = 1; v <= n; ++v) {
      state.x_raw[s][v] = data.values[(s - 1) * n + (v - 1)];
    }
  }
  state.data_state = kHasData;
}

int read_variables_text(std::string_view text, AnalysisState& state) {
  TextSource source(text);
  VariablesData data;
  if (int rc = parse_variables(source, data); rc != 0) return rc;
  commit_variables(data, state);
  return 0;
}

}  // namespace tesmera
