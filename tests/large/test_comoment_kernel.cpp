// The co-moment kernel against the literal row-by-row update it replaces, bit for bit, in every
// build the processor runs: the tiles, the panels of rows and the edges of the matrix change
// the order of nothing.

#include <gtest/gtest.h>

#include <bit>
#include <cmath>
#include <cstdint>
#include <random>
#include <vector>

#include "large/comoment_kernel.h"

namespace tesmera::large {
namespace {

// One row after another: each row's products added to every cell of the upper triangle.
std::vector<double> row_by_row(const std::vector<double>& d, std::size_t rows, std::size_t n,
                               std::vector<double> m) {
  for (std::size_t r = 0; r < rows; ++r) {
    for (std::size_t i = 0; i < n; ++i) {
      for (std::size_t j = i; j < n; ++j) m[i * n + j] += d[r * n + i] * d[r * n + j];
    }
  }
  return m;
}

TEST(CoMomentKernel, SameBitsAsTheRowByRowUpdateInEveryBuild) {
  struct Case {
    std::size_t rows;
    std::size_t n;
  };
  // Widths about the tile's 4 x 8 and rows about the panel's 128.
  const Case cases[] = {{1, 1},   {3, 2},    {128, 7},  {129, 8},  {300, 9},
                        {257, 20}, {130, 33}, {64, 100}, {5, 203}};
  std::mt19937_64 random(42);
  std::normal_distribution<double> normal;
  std::uniform_int_distribution<int> scale(-30, 30);
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << c.rows << " x " << c.n);
    std::vector<double> d(c.rows * c.n);
    // Mixed magnitudes, so that the order of every addition shows in the last bits.
    for (double& x : d) x = std::ldexp(normal(random), scale(random));
    std::vector<double> start(c.n * c.n);
    for (double& x : start) x = normal(random);
    const std::vector<double> expected = row_by_row(d, c.rows, c.n, start);
    for (Isa isa : {Isa::baseline, Isa::x86_64_v3}) {
      if (!isa_available(isa)) continue;
      std::vector<double> m = start;
      add_products(d.data(), c.rows, c.n, m.data(), isa);
      for (std::size_t k = 0; k < m.size(); ++k) {
        ASSERT_EQ(std::bit_cast<std::uint64_t>(m[k]), std::bit_cast<std::uint64_t>(expected[k]))
            << "cell " << k / c.n << "," << k % c.n << " build " << static_cast<int>(isa);
      }
    }
  }
}

}  // namespace
}  // namespace tesmera::large
