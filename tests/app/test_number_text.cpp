/*
 * Pins down the conversions between numbers and text: formatting, the test for numeric input, the
 * tolerant parse and the rounding to 16 bits. is_numeric_text is strict about the whole text,
 * while parse_leading_number takes the numeric start and gives 0 when there is none. One test ties
 * the two together by requiring a finite value from texts the first accepts, and the last repeats
 * the basics under a locale with a decimal comma.
 */
#include "core/number_text.h"

#include <gtest/gtest.h>

#include <clocale>
#include <cmath>
#include <limits>
#include <string>

namespace tesmera {
namespace {

TEST(NumberText, IntegerToText) {
  EXPECT_EQ(integer_to_text(0), "0");
  EXPECT_EQ(integer_to_text(53), "53");
  EXPECT_EQ(integer_to_text(-32768), "-32768");
  EXPECT_EQ(integer_to_text(2147483647), "2147483647");
}

TEST(NumberText, RealToTextGeneralForm) {
  struct Case { double value; const char* text; };
  // At most 15 significant digits are kept and trailing zeros dropped: 0.6000000000000001 becomes
  // 0.6. 123456789012345 has 15 digits and stays plain, while 1e15 would need 16 and takes an
  // exponent; at the small end the change lies between 0.0001 and 1e-05.
  const Case cases[] = {
      {0.0, "0"},        {1.25, "1.25"},      {-3.0, "-3"},          {2.5, "2.5"},
      {0.1, "0.1"},      {1.0 / 3.0, "0.333333333333333"},          {1e15, "1e+15"},
      {123456789012345.0, "123456789012345"}, {1e-5, "1e-05"},       {0.0001, "0.0001"},
      {4.455410, "4.45541"},                  {0.6000000000000001, "0.6"},
  };
  for (const auto& c : cases) EXPECT_EQ(real_to_text(c.value), c.text) << c.value;
}

TEST(NumberText, NumericTest) {
  struct Case { const char* text; bool numeric; };
  // The two range limits differ: a value too small, 1e-400, still counts as numeric, but one too
  // large, 1e400, does not. Outer blanks are allowed, inner ones and full-width digits are not.
  const Case cases[] = {
      {"3", true},     {" 3 ", true},   {"-5", true},     {"+2.5", true},   {"1.", true},
      {".5", true},    {"1e3", true},   {"1E-3", true},   {"-0", true},     {"1e-400", true},
      {"", false},     {"   ", false}, {"x", false},     {"abc", false},   {"inf", false},
      {"nan", false},  {"0x1p3", false}, {"0x10", false}, {"1e400", false}, {"1e", false},
      {".", false},    {"1.2.3", false}, {"3,5", false},  {"1 2", false},   {"--1", false},
      {"１２", false}, {"1e+", false},  {"+", false},
  };
  for (const auto& c : cases) EXPECT_EQ(is_numeric_text(c.text), c.numeric) << '"' << c.text << '"';
}

TEST(NumberText, LeadingNumberParse) {
  struct Case { const char* text; double value; };
  const Case cases[] = {
      {"3", 3.0},   {"  3 ", 3.0},  {"2.5abc", 2.5}, {"1e3x", 1000.0}, {"1e", 1.0},
      {"-0.5", -0.5}, {"abc", 0.0}, {"", 0.0},       {"+7", 7.0},      {"1e400", 0.0},
  };
  for (const auto& c : cases) EXPECT_EQ(parse_leading_number(c.text), c.value) << c.text;
  // -0.0 == 0.0 is true, so only the sign bit can show that the minus was kept.
  EXPECT_TRUE(std::signbit(parse_leading_number("-0")));
}

TEST(NumberText, EveryAcceptedTextIsFinite) {
  for (const char* text : {"1e308", "1.7976931348623157e308", "4.9e-324", "1e-330", "-1e-400"}) {
    ASSERT_TRUE(is_numeric_text(text)) << text;
    EXPECT_TRUE(std::isfinite(parse_leading_number(text))) << text;
  }
  EXPECT_FALSE(is_numeric_text("1.8e308"));
  EXPECT_GT(parse_leading_number("4.9e-324"), 0.0);  // a subnormal stays a subnormal
}

TEST(NumberText, RealToInt16RoundsHalfToEven) {
  struct Case { double value; int expected; };
  // The range is judged after rounding: 32767.4 becomes 32767 and fits, while 32767.5 would become
  // 32768 and gives no value, just as NaN does.
  const Case cases[] = {{1.5, 2},      {2.5, 2},         {3.5, 4},       {-2.5, -2},
                        {1000.5, 1000}, {1000.6, 1001},  {32767.4, 32767}, {-32768.0, -32768}};
  for (const auto& c : cases) {
    auto r = real_to_int16(c.value);
    ASSERT_TRUE(r.has_value()) << c.value;
    EXPECT_EQ(*r, c.expected) << c.value;
  }
  for (double v : {32767.5, 32768.0, -32768.6, 1e10, std::numeric_limits<double>::quiet_NaN()})
    EXPECT_FALSE(real_to_int16(v).has_value()) << v;
}

TEST(NumberText, IndependentOfTheLocale) {
  const char* german = std::setlocale(LC_ALL, "de_DE.UTF-8");
  if (german == nullptr) german = std::setlocale(LC_ALL, "de_DE");
  if (german == nullptr) GTEST_SKIP() << "no German locale on this machine";
  EXPECT_EQ(real_to_text(2.5), "2.5");
  EXPECT_TRUE(is_numeric_text("2.5"));
  EXPECT_FALSE(is_numeric_text("2,5"));
  EXPECT_EQ(parse_leading_number("2.5"), 2.5);
  // The locale belongs to the whole process, so it is put back for the tests that run after this
  // one.
  std::setlocale(LC_ALL, "C");
}

}  // namespace
}  // namespace tesmera
