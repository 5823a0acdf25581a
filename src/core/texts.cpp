/*
 * Turns templates and their values into text in the chosen language. A message carries its
 * template and values unfilled; rendering in English looks the template up in a sorted table,
 * falls back to the Japanese source when no entry matches, and only then fills the placeholders.
 * The lookup therefore sees the bare template, and the values take no part in it.
 */
#include "core/texts.h"

#include <algorithm>

#include "core/number_text.h"

namespace tesmera {

namespace {

// The number of the placeholder at text[i] ("%1" .. "%9"), or 0.
int placeholder_at(std::string_view text, std::size_t i) {
  if (text[i] != '%' || i + 1 >= text.size()) return 0;
  const char digit = text[i + 1];
  // One digit is read, so "%10" is placeholder 1 followed by a plain 0.
  return digit >= '1' && digit <= '9' ? digit - '0' : 0;
}

const TextPair* exact_pair(std::string_view source) {
  const TextTable table = english_text_table();
  const TextPair* end = table.pairs + table.count;
  // Binary search, so the table must be sorted in the byte order that string_view compares by;
  // lower_bound gives the first entry not below the source, which may be a different text, hence
  // the equality check.
  const TextPair* found = std::lower_bound(
      table.pairs, end, source,
      [](const TextPair& pair, std::string_view s) { return std::string_view(pair.source) < s; });
  return found != end && std::string_view(found->source) == source ? found : nullptr;
}

// One pass over the template; `Args` is any sequence of the values (views or strings). %n is
// `count` where there is one.
template <typename Args>
std::string fill(std::string_view text, const Args& args, const std::string* count = nullptr) {
  std::string filled;
  filled.reserve(text.size());
  for (std::size_t i = 0; i < text.size(); ++i) {
    const int n = placeholder_at(text, i);
    // A number beyond the given values falls through and is copied as written. Inserted values go
    // straight to the output and are not scanned: "%1 of %2" with "%2" and "5" gives "%2 of 5".
    if (n != 0 && static_cast<std::size_t>(n) <= args.size()) {
      filled += *(args.begin() + (n - 1));
      ++i;
    } else if (count != nullptr && text[i] == '%' && i + 1 < text.size() && text[i + 1] == 'n') {
      filled += *count;
      ++i;
    } else {
      filled += text[i];
    }
  }
  return filled;
}

// Not marked: no translation has it, so it is filled as it is in every language.
constexpr std::string_view kVerbatim = "%1";

std::string filled_message(std::string_view text, const Message& message) {
  if (!message.count) return fill(text, message.args);
  const std::string count = integer_to_text(*message.count);
  return fill(text, message.args, &count);
}

}  // namespace

std::string fill_text(std::string_view text, std::initializer_list<std::string_view> args) {
  return fill(text, args);
}

std::string fill_text(std::string_view text, const std::vector<std::string>& args) {
  return fill(text, args);
}

std::string Message::japanese() const { return filled_message(id, *this); }

Message message(std::string_view id, std::initializer_list<std::string_view> args) {
  Message out;
  // The id stays a view, so the template must outlive the message; the values are copied.
  out.id = id;
  for (std::string_view arg : args) out.args.emplace_back(arg);
  return out;
}

Message counted(std::string_view id, std::int64_t count,
                std::initializer_list<std::string_view> args) {
  Message out = message(id, args);
  out.count = count;
  return out;
}

Message verbatim(std::string_view text) { return message(kVerbatim, {text}); }

std::string Texts::rendered(const Message& message) const {
  if (language_ == Language::japanese) return message.japanese();
  const TextPair* pair = exact_pair(message.id);
  // No entry, as for a verbatim text: the template is filled unchanged.
  if (pair == nullptr) return message.japanese();
  // English has two forms: one for exactly 1, the plural for every other count, 0 included.
  const bool plural = message.count && *message.count != 1 && pair->plural != nullptr;
  return filled_message(plural ? pair->plural : pair->translation, message);
}

std::string Texts::rendered(const std::vector<Message>& lines) const {
  std::string text;
  for (const Message& line : lines) {
    if (!text.empty()) text += '\n';
    text += rendered(line);
  }
  return text;
}

std::string Texts::translated(std::string_view text) const {
  if (language_ == Language::japanese) return std::string(text);
  const TextPair* pair = exact_pair(text);
  return pair != nullptr ? pair->translation : std::string(text);
}

}  // namespace tesmera
