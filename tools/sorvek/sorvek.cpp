// sorvek PRODUCT(ID) MAJOR.MINOR
//
// The suite's version check: tells whether the program that started it, which names itself as
// PRODUCT(ID) and gives its version as MAJOR.MINOR, belongs to this build of the suite. Prints
// one line; exit 0 when product and version match, 1 when they do not, 2 for malformed
// arguments.

#include <cstdio>
#include <optional>
#include <string>
#include <string_view>

#include "core/language.h"
#include "core/number_text.h"
#include "core/texts.h"
#include "core/version.h"

namespace {

constexpr int kMatch = 0;
constexpr int kMismatch = 1;
constexpr int kUsage = 2;

constexpr const char* kUsageLine =
    TESMERA_TR_NOOP("tesmera", "使い方: sorvek 製品名(ID) 主版.副版   例: sorvek Tesmera(kanvo) 1.0");

bool is_name_char(char c) {
  return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') ||
         c == '_' || c == '-';
}

bool is_name(std::string_view s) {
  if (s.empty()) return false;
  for (char c : s)
    if (!is_name_char(c)) return false;
  return true;
}

// "PRODUCT(ID)": the product's name, or nothing when the form is wrong.
std::optional<std::string_view> product_of(std::string_view arg) {
  const std::size_t open = arg.find('(');
  if (open == std::string_view::npos || arg.empty() || arg.back() != ')') return std::nullopt;
  const std::string_view product = arg.substr(0, open);
  const std::string_view id = arg.substr(open + 1, arg.size() - open - 2);
  if (!is_name(product) || !is_name(id)) return std::nullopt;
  return product;
}

std::optional<int> small_number(std::string_view digits) {
  if (digits.empty() || digits.size() > 4) return std::nullopt;
  int value = 0;
  for (char c : digits) {
    if (c < '0' || c > '9') return std::nullopt;
    value = value * 10 + (c - '0');
  }
  return value;
}

struct Version {
  int major;
  int minor;
};

// "MAJOR.MINOR", both plain decimal digits.
std::optional<Version> version_of(std::string_view arg) {
  const std::size_t dot = arg.find('.');
  if (dot == std::string_view::npos) return std::nullopt;
  const std::optional<int> major = small_number(arg.substr(0, dot));
  const std::optional<int> minor = small_number(arg.substr(dot + 1));
  if (!major || !minor) return std::nullopt;
  return Version{*major, *minor};
}

// "1.0": the suite's version as the arguments give it.
std::string suite_version() {
  return tesmera::integer_to_text(tesmera::kVersionMajor) + "." +
         tesmera::integer_to_text(tesmera::kVersionMinor);
}

// One line on `out` in the user's language.
void say(std::FILE* out, const tesmera::Texts& texts, const tesmera::Message& line) {
  std::fprintf(out, "%s\n", texts.rendered(line).c_str());
}

}  // namespace

int main(int argc, char* argv[]) {
  const tesmera::Texts texts(tesmera::language_from_environment());
  const std::string suite = std::string(tesmera::kProgramTitle) + " " + suite_version();
  if (argc == 2 && (std::string_view(argv[1]) == "--help" || std::string_view(argv[1]) == "-h")) {
    say(stdout, texts, tesmera::message(kUsageLine));
    say(stdout, texts,
        tesmera::message(TESMERA_TR_NOOP("tesmera",
                                           "製品名と版がこのスイート (%1) と一致すれば 0、"
                                           "一致しなければ 1、引数の形が正しくなければ 2 で終了します。"),
                           {suite}));
    return kMatch;
  }
  const std::optional<std::string_view> product =
      argc == 3 ? product_of(argv[1]) : std::nullopt;
  const std::optional<Version> version = argc == 3 ? version_of(argv[2]) : std::nullopt;
  if (!product || !version) {
    say(stderr, texts, tesmera::message(kUsageLine));
    return kUsage;
  }
  const bool same_product = *product == tesmera::kProgramTitle;
  const bool same_version =
      version->major == tesmera::kVersionMajor && version->minor == tesmera::kVersionMinor;
  const std::string given = std::string(argv[1]) + " " + argv[2];
  if (!same_product) {
    say(stdout, texts,
        tesmera::message(TESMERA_TR_NOOP("tesmera", "%1: このスイート (%2) の製品ではありません。"),
                           {given, suite}));
    return kMismatch;
  }
  say(stdout, texts,
      tesmera::message(same_version
                             ? TESMERA_TR_NOOP("tesmera", "%1: スイートの版 %2 と一致します。")
                             : TESMERA_TR_NOOP("tesmera", "%1: スイートの版 %2 と一致しません。"),
                         {given, suite_version()}));
  return same_version ? kMatch : kMismatch;
}
