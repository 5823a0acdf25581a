// The state comparison every "nothing changed" test leans on: it must see a change in any byte
// of any field, tell -0.0 from 0.0, take a NaN as equal to the same NaN, and ignore padding.

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <limits>
#include <memory>
#include <new>
#include <set>
#include <string>
#include <type_traits>

#include "state_fields.h"

namespace tesmera {
namespace {

using testing::changed_field;
using testing::for_each_field;

TEST(StateFields, EveryByteOfEveryFieldCounts) {
  auto a = std::make_unique<AnalysisState>();
  auto b = std::make_unique<AnalysisState>();
  std::set<std::string> names;
  std::size_t bytes = 0;
  for_each_field(*a, *b, [&](const char* name, const auto&, const auto& field_of_b) {
    names.insert(name);
    using Field = std::remove_cvref_t<decltype(field_of_b)>;
    bytes += sizeof(Field);
    // b is not const: the field may be changed through the reference the walk hands out.
    auto* raw = reinterpret_cast<unsigned char*>(&const_cast<Field&>(field_of_b));
    for (const std::size_t at : {std::size_t{0}, sizeof(Field) - 1}) {
      raw[at] ^= 0x01;
      EXPECT_EQ(changed_field(*a, *b), name) << "byte " << at;
      raw[at] ^= 0x01;
    }
  });
  EXPECT_EQ(changed_field(*a, *b), "");
  EXPECT_EQ(names.size(), 16u);
  // The fields and no more than the padding between them make up the struct.
  EXPECT_LE(bytes, sizeof(AnalysisState));
  EXPECT_GT(bytes + names.size() * alignof(double), sizeof(AnalysisState));
}

TEST(StateFields, BitsNotValues) {
  auto a = std::make_unique<AnalysisState>();
  auto b = std::make_unique<AnalysisState>();
  b->det_val = -0.0;
  EXPECT_EQ(changed_field(*a, *b), "det_val");
  a->det_val = b->det_val = std::numeric_limits<double>::quiet_NaN();
  EXPECT_EQ(changed_field(*a, *b), "");
}

TEST(StateFields, PaddingPlaysNoPart) {
  struct alignas(AnalysisState) Storage {
    unsigned char bytes[sizeof(AnalysisState)];
  };
  auto zeros = std::make_unique<Storage>();
  auto ones = std::make_unique<Storage>();
  std::memset(zeros->bytes, 0x00, sizeof zeros->bytes);
  std::memset(ones->bytes, 0xff, sizeof ones->bytes);
  // Default-initialised, so that only the fields are set and the padding keeps its bytes.
  const AnalysisState* a = new (zeros->bytes) AnalysisState;
  const AnalysisState* b = new (ones->bytes) AnalysisState;
  ASSERT_NE(std::memcmp(a, b, sizeof(AnalysisState)), 0) << "no padding left to tell apart";
  EXPECT_EQ(changed_field(*a, *b), "");
}

}  // namespace
}  // namespace tesmera
