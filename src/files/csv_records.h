#pragma once
// The grammar of a delimited table, record by record: the one reading of quotes, separators and
// line ends that every table reader uses. A field that starts with a double quote runs to the
// next lone quote; inside it a doubled quote is one quote, and separators and line ends are
// text; text after the closing quote belongs to the field, as spreadsheets have it. CR LF, LF
// or CR end a record; a final line end does not start another. Works on UTF-8 and on CP932
// bytes alike: quotes, separators and line ends are ASCII below 0x40, which no CP932 trail byte
// is. (The streaming reader's parallel scanner, large/text_scan.h, follows the same rules
// state by state.)

#include <cstddef>
#include <cstring>
#include <deque>
#include <string>
#include <string_view>
#include <vector>

namespace tesmera {

/// The records of `text`, one at a time; the fields of the latest stay valid until the next.
class CsvRecords {
 public:
  enum class Kind { end, record, blank, open_quote };

  CsvRecords(std::string_view text, char separator) : text_(text), separator_(separator) {}

  /// Keeps at most `limit` fields of a record (the rest are counted, not kept), so that a
  /// record of many fields costs no memory beyond those a reader can use.
  void set_field_limit(std::size_t limit) { limit_ = limit; }

  Kind next() {
    fields_.clear();
    quoted_fields_.clear();
    count_ = 0;
    const std::size_t n = text_.size();
    if (pos_ >= n) return Kind::end;
    if (is_line_end(text_[pos_])) {
      skip_line_end();
      return Kind::blank;
    }
    std::size_t index = 0;
    for (;;) {
      const bool kept = index < limit_;
      ++count_;
      if (pos_ < n && text_[pos_] == '"') {
        if (kept && quoted_.size() <= index) quoted_.resize(index + 1);
        std::string* field = kept ? &quoted_[index] : nullptr;
        if (field != nullptr) field->clear();
        ++pos_;
        for (;;) {
          const void* found = std::memchr(text_.data() + pos_, '"', n - pos_);
          if (found == nullptr) return Kind::open_quote;
          const auto q = static_cast<std::size_t>(static_cast<const char*>(found) - text_.data());
          if (field != nullptr) field->append(text_.substr(pos_, q - pos_));
          pos_ = q + 1;
          if (pos_ < n && text_[pos_] == '"') {
            if (field != nullptr) *field += '"';
            ++pos_;
            continue;
          }
          break;
        }
        const std::size_t rest = pos_;
        pos_ = end_of_field(pos_);
        if (field != nullptr) {
          field->append(text_.substr(rest, pos_ - rest));
          fields_.push_back(*field);
          quoted_fields_.push_back(1);
        }
      } else {
        const std::size_t start = pos_;
        pos_ = end_of_field(pos_);
        if (kept) {
          fields_.push_back(text_.substr(start, pos_ - start));
          quoted_fields_.push_back(0);
        }
      }
      if (pos_ >= n) return Kind::record;
      if (text_[pos_] == separator_) {
        ++pos_;
        ++index;
        if (pos_ >= n) {
          if (index < limit_) {
            fields_.emplace_back();
            quoted_fields_.push_back(0);
          }
          ++count_;
          return Kind::record;
        }
        continue;
      }
      skip_line_end();
      return Kind::record;
    }
  }

  const std::vector<std::string_view>& fields() const { return fields_; }
  /// Whether each field kept started with a quote.
  const std::vector<char>& quoted() const { return quoted_fields_; }
  /// The latest record's number of fields, those beyond the limit included.
  std::size_t field_count() const { return count_; }
  /// Where the next record (or the end) begins.
  std::size_t position() const { return pos_; }

 private:
  static bool is_line_end(char c) { return c == '\r' || c == '\n'; }
  bool is_end_of_field(char c) const { return c == separator_ || c == '\r' || c == '\n'; }
  // The end of the unquoted text from `pos`: the next separator or line end.
  std::size_t end_of_field(std::size_t pos) const {
    const std::size_t n = text_.size();
    while (pos < n && !is_end_of_field(text_[pos])) ++pos;
    return pos;
  }
  void skip_line_end() {
    if (text_[pos_] == '\r' && pos_ + 1 < text_.size() && text_[pos_ + 1] == '\n') ++pos_;
    ++pos_;
  }

  std::string_view text_;
  char separator_;
  std::size_t pos_ = 0;
  std::size_t limit_ = static_cast<std::size_t>(-1);
  std::size_t count_ = 0;
  std::vector<std::string_view> fields_;
  std::vector<char> quoted_fields_;
  std::deque<std::string> quoted_;  // a deque: growing it moves no field already read
};

}  // namespace tesmera
