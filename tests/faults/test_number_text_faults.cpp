// Number text at the edges of a double, found by fuzzing: whatever real_to_text writes must pass
// the numeric test and read back to the same text, or a saved data set would not load again and
// a value prompt would refuse its own default.

#include <gtest/gtest.h>

#include <cfloat>
#include <cmath>
#include <limits>

#include "core/number_text.h"

namespace tesmera {
namespace {

TEST(NumberTextFaults, LargestMagnitudesReadBackFromTheirText) {
  const double cases[] = {
      DBL_MAX, -DBL_MAX,
      std::nextafter(DBL_MAX, 0.0),
      1.797693134862315e308,   // the smallest value whose 15-digit rounding passes DBL_MAX
      1.79769313486231e308,    // just below it: fine before the mend too
      DBL_MIN, std::numeric_limits<double>::denorm_min(), -std::numeric_limits<double>::denorm_min(),
  };
  for (double x : cases) {
    const std::string text = real_to_text(x);
    SCOPED_TRACE(text);
    EXPECT_TRUE(is_numeric_text(text));
    const double back = parse_leading_number(text);
    EXPECT_TRUE(std::isfinite(back));
    EXPECT_EQ(real_to_text(back), text);
    EXPECT_LE(std::fabs(back - x), 5e-15 * std::fabs(x));
  }
}

}  // namespace
}  // namespace tesmera
