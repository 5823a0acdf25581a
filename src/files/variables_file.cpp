#include "files/variables_file.h"

#include <algorithm>
#include <cstring>
#include <optional>

#include "core/number_text.h"
#include "core/table_index.h"
#include "files/file_errors.h"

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
  /// too long to be a number, or a read error's code.
  int next(std::string& field) {
    field.clear();
    if (int rc = skip_byte_order_mark(); rc != 0) return rc;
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
        if (!after_comma_) continue;  // an empty line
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
      return 0;
    }
    after_comma_ = false;
    if (is_line_end(c)) return take_line_end();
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
};

// A field read as a real: empty reads as 0; anything that is not a number fails.
int field_to_real(const std::string& field, double& value) {
  if (field.empty()) {
    value = 0.0;
    return 0;
  }
  if (!is_numeric_text(field)) return kErrTypeMismatch;
  value = parse_leading_number(field);
  return 0;
}

// A field read as a 16-bit count: a fraction rounds to the nearest integer, a half to the even
// one, as a typed-in count does.
int read_count(FieldReader& reader, std::string& field, int16_t& count) {
  if (int rc = reader.next(field); rc != 0) return rc;
  double value = 0.0;
  if (int rc = field_to_real(field, value); rc != 0) return rc;
  std::optional<int16_t> rounded = real_to_int16(value);
  if (!rounded) return kErrOverflow;
  count = *rounded;
  return 0;
}

}  // namespace

int parse_variables(ByteSource& source, VariablesData& out) {
  FieldReader reader(source);
  std::string field;
  field.reserve(64);
  int16_t m = 0;
  int16_t n = 0;
  if (int rc = read_count(reader, field, m); rc != 0) return rc;
  if (int rc = read_count(reader, field, n); rc != 0) return rc;

  out.sample_count = m;
  out.var_count = n;
  out.values.clear();
  if (m > 0 && n > 0) {
    out.values.reserve(static_cast<std::size_t>(std::min<int>(m, kMaxSamples)) *
                       static_cast<std::size_t>(std::min<int>(n, kMaxVars)));
  }
  // Values in file order; the first one that would lie outside the tables ends the read.
  for (int s = 1; s <= m; ++s) {
    for (int v = 1; v <= n; ++v) {
      if (s > kMaxSamples || v > kMaxVars) return kErrOutOfRange;
      if (int rc = reader.next(field); rc != 0) return rc;
      double value = 0.0;
      if (int rc = field_to_real(field, value); rc != 0) return rc;
      out.values.push_back(value);
    }
  }
  // Counts the tables hold but the analysis cannot take.
  if (n > kMaxVars) return kErrOutOfRange;
  if (n < 2) return kErrNoSuchOption;
  if (m < 2) return kErrOutOfRange;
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
