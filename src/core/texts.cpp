#include "core/texts.h"

#include <algorithm>
#include <optional>
#include <vector>

namespace tesmera {

namespace {

// The number of the placeholder at text[i] ("%1" .. "%9"), or 0.
int placeholder_at(std::string_view text, std::size_t i) {
  if (text[i] != '%' || i + 1 >= text.size()) return 0;
  const char digit = text[i + 1];
  return digit >= '1' && digit <= '9' ? digit - '0' : 0;
}

bool has_placeholder(std::string_view text) {
  for (std::size_t i = 0; i < text.size(); ++i) {
    if (placeholder_at(text, i) != 0) return true;
  }
  return false;
}

const char* exact_translation(const TextTable& table, std::string_view source) {
  const TextPair* end = table.pairs + table.count;
  const TextPair* found = std::lower_bound(
      table.pairs, end, source,
      [](const TextPair& pair, std::string_view s) { return std::string_view(pair.source) < s; });
  return found != end && std::string_view(found->source) == source ? found->translation : nullptr;
}

// Matches `line` against `pattern` from pattern[p] and line[l] on; each placeholder takes one
// character at least, the shortest that lets the rest match; a placeholder met again must take
// the same text.
bool match_from(std::string_view pattern, std::size_t p, std::string_view line, std::size_t l,
                std::vector<std::optional<std::string_view>>& values) {
  while (p < pattern.size()) {
    if (const int n = placeholder_at(pattern, p); n != 0) {
      std::optional<std::string_view>& value = values[static_cast<std::size_t>(n - 1)];
      if (value) {
        if (line.substr(l, value->size()) != *value) return false;
        l += value->size();
        p += 2;
        continue;
      }
      for (std::size_t length = 1; l + length <= line.size(); ++length) {
        value = line.substr(l, length);
        if (match_from(pattern, p + 2, line, l + length, values)) return true;
      }
      value.reset();
      return false;
    }
    if (l >= line.size() || line[l] != pattern[p]) return false;
    ++p;
    ++l;
  }
  return l == line.size();
}

// The template's text before its first placeholder and after its last: a line that does not
// begin and end with them cannot come from it (which spares most lines the search).
bool may_match(std::string_view pattern, std::string_view line) {
  std::size_t first = pattern.size();
  std::size_t last_end = 0;
  for (std::size_t i = 0; i < pattern.size(); ++i) {
    if (placeholder_at(pattern, i) != 0) {
      first = std::min(first, i);
      last_end = i + 2;
    }
  }
  const std::string_view head = pattern.substr(0, first);
  const std::string_view tail = pattern.substr(last_end);
  return line.size() >= head.size() + tail.size() && line.substr(0, head.size()) == head &&
         line.substr(line.size() - tail.size()) == tail;
}

// One pass over the template; `Args` is any sequence of the values (views or strings).
template <typename Args>
std::string fill(std::string_view text, const Args& args) {
  std::string filled;
  filled.reserve(text.size());
  for (std::size_t i = 0; i < text.size(); ++i) {
    const int n = placeholder_at(text, i);
    if (n != 0 && static_cast<std::size_t>(n) <= args.size()) {
      filled += *(args.begin() + (n - 1));
      ++i;
    } else {
      filled += text[i];
    }
  }
  return filled;
}

}  // namespace

std::string fill_text(std::string_view text, std::initializer_list<std::string_view> args) {
  return fill(text, args);
}

std::string fill_text(std::string_view text, const std::vector<std::string>& args) {
  return fill(text, args);
}

Message message(std::string_view id, std::initializer_list<std::string_view> args) {
  Message out;
  out.id = id;
  for (std::string_view arg : args) out.args.emplace_back(arg);
  return out;
}

std::string Texts::rendered(const Message& message) const {
  if (language_ == Language::japanese) return message.japanese();
  const char* translation = exact_translation(english_text_table(), message.id);
  return fill_text(translation != nullptr ? std::string_view(translation) : message.id,
                   message.args);
}

std::string Texts::translated(std::string_view text) const {
  if (language_ == Language::japanese || text.empty()) return std::string(text);
  if (const char* whole = exact_translation(english_text_table(), text)) return whole;
  if (text.find('\n') == std::string_view::npos) return translated_line(text);
  std::string result;
  std::size_t start = 0;
  while (start < text.size()) {
    std::size_t end = text.find('\n', start);
    if (end == std::string_view::npos) end = text.size();
    std::size_t content_end = end;
    if (content_end > start && text[content_end - 1] == '\r') --content_end;
    result += translated_line(text.substr(start, content_end - start));
    result += text.substr(content_end, std::min(end + 1, text.size()) - content_end);
    start = end + 1;
  }
  return result;
}

std::string Texts::translated_line(std::string_view line) const {
  const TextTable table = english_text_table();
  if (line.empty()) return {};
  if (const char* exact = exact_translation(table, line)) return exact;
  // The template that fits with the most of its own text wins: "%1 列です。" is beaten by
  // "数値の列が %1 列です。" on a text that both could give.
  const TextPair* best = nullptr;
  std::size_t best_literal = 0;
  std::vector<std::optional<std::string_view>> best_values;
  for (std::size_t i = 0; i < table.count; ++i) {
    const std::string_view pattern = table.pairs[i].source;
    if (!has_placeholder(pattern) || !may_match(pattern, line)) continue;
    std::vector<std::optional<std::string_view>> values(9);
    if (!match_from(pattern, 0, line, 0, values)) continue;
    std::size_t literal = pattern.size();
    for (std::size_t p = 0; p < pattern.size(); ++p) {
      if (placeholder_at(pattern, p) != 0) literal -= 2;
    }
    if (best == nullptr || literal > best_literal) {
      best = &table.pairs[i];
      best_literal = literal;
      best_values = std::move(values);
    }
  }
  if (best == nullptr) return std::string(line);
  std::vector<std::string_view> args;
  for (const auto& value : best_values) args.push_back(value.value_or(std::string_view()));
  // fill_text takes an initializer list; nine values at most.
  return fill_text(best->translation, {args[0], args[1], args[2], args[3], args[4], args[5],
                                       args[6], args[7], args[8]});
}

}  // namespace tesmera
