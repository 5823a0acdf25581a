// The names that tesmera-cli hands its drawing helper through the pipe: read back as written,
// and anything cut short, padded or malformed refused rather than read past its end.

#include <gtest/gtest.h>

#include <cstring>
#include <optional>
#include <string>
#include <vector>

#include "cli/plot_request.h"

namespace tesmera::cli {
namespace {

DataNames named(std::vector<std::string> variables, std::vector<std::string> labels,
                std::optional<std::vector<std::string>> groups) {
  DataNames names;
  names.variable_names = std::move(variables);
  names.sample_labels = std::move(labels);
  names.groups = std::move(groups);
  return names;
}

const DataNames kCases[] = {
    named({"身長", "体重"}, {"佐藤～一", "鈴木", "高橋"}, std::vector<std::string>{"A", "O", "A"}),
    named({"x1", "x2", "x3"}, {"1", "2"}, std::nullopt),
    // Empty strings, a NUL and a line end inside a name, an empty group list.
    named({"", std::string("a\0b", 3)}, {"line\nend", ""}, std::vector<std::string>{}),
    named({}, {}, std::nullopt),
};

TEST(PlotNames, ReadBackAsWritten) {
  for (const DataNames& names : kCases) {
    const std::optional<DataNames> back = decode_plot_names(encode_plot_names(names));
    ASSERT_TRUE(back.has_value());
    EXPECT_EQ(back->variable_names, names.variable_names);
    EXPECT_EQ(back->sample_labels, names.sample_labels);
    EXPECT_EQ(back->groups, names.groups);
  }
}

TEST(PlotNames, RefusesBytesCutShortOrPadded) {
  for (const DataNames& names : kCases) {
    const std::string bytes = encode_plot_names(names);
    for (size_t length = 0; length < bytes.size(); ++length) {
      EXPECT_FALSE(decode_plot_names(bytes.substr(0, length)).has_value()) << length;
    }
    EXPECT_FALSE(decode_plot_names(bytes + '\0').has_value());
  }
}

TEST(PlotNames, RefusesCountsBeyondTheBytes) {
  const std::string bytes = encode_plot_names(kCases[1]);
  const struct {
    const char* name;
    size_t at;       // the byte offset of a count
    uint32_t value;  // what it is made
  } cases[] = {
      {"variable count", 0, 0xffffffffu},
      {"first name's length", 4, 1000},
      {"sample count", 4 + 3 * (4 + 2), 0x40000000u},
  };
  for (const auto& c : cases) {
    std::string bad = bytes;
    std::memcpy(bad.data() + c.at, &c.value, sizeof c.value);
    EXPECT_FALSE(decode_plot_names(bad).has_value()) << c.name;
  }
  // The flag before the groups is 0 or 1 only.
  std::string flag = bytes;
  flag.back() = '\2';
  EXPECT_FALSE(decode_plot_names(flag).has_value());
}

}  // namespace
}  // namespace tesmera::cli
