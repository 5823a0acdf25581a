// DET_INV against the literal one-term-at-a-time algorithm, bit for bit, for every vector width
// this machine has and for one to five threads; and the worked cases of the routine.

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <bit>
#include <cmath>
#include <cstdint>
#include <limits>
#include <random>
#include <string>
#include <thread>
#include <vector>

#include "det_inv_literal.h"
#include "matrix/det_inv.h"
#include "matrix/det_inv_detail.h"
#include "matrix/det_inv_walk.h"

namespace tesmera {
namespace {

using det_inv_detail::VectorWidth;

// Marks what the routine must not write.
constexpr double kUntouched = -12345.678;

struct Outcome {
  int16_t status = 99;
  double det = kUntouched;
  VarMatrix inverse;
  Outcome() {
    for (auto& row : inverse) row.fill(kUntouched);
  }
};

struct Config {
  unsigned threads;
  VectorWidth width;
  std::string name() const {
    return std::string(width == VectorWidth::avx2 ? "avx2" : "sse2") + "/" +
           std::to_string(threads) + " threads";
  }
};

std::vector<Config> configs() {
  std::vector<Config> out;
  for (VectorWidth w : {VectorWidth::sse2, VectorWidth::avx2}) {
    if (!det_inv_detail::width_supported(w)) continue;
    for (unsigned t : {1u, 2u, 3u, 4u, 5u}) out.push_back({t, w});
  }
  return out;
}

Outcome fast(int16_t n, const VarMatrix& m, const Config& c) {
  Outcome o;
  det_inv_detail::det_inv_with(n, m, o.det, o.inverse, o.status, c.threads, c.width);
  return o;
}

Outcome literal(int16_t n, const VarMatrix& m) {
  Outcome o;
  det_inv_literal(n, m, o.det, o.inverse, o.status);
  return o;
}

Outcome public_entry(int16_t n, const VarMatrix& m) {
  Outcome o;
  DET_INV(n, m, o.det, o.inverse, o.status);
  return o;
}

// Equal bits; two NaNs count as equal (their sign and payload follow the operand order the
// compiler picks, which neither version prescribes).
bool same(double a, double b) {
  if (std::isnan(a) && std::isnan(b)) return true;
  return std::bit_cast<uint64_t>(a) == std::bit_cast<uint64_t>(b);
}

std::string bits(double v) {
  char buf[64];
  std::snprintf(buf, sizeof buf, "%.17g (0x%016llx)", v,
                static_cast<unsigned long long>(std::bit_cast<uint64_t>(v)));
  return buf;
}

// Status, determinant and the whole inverse table (written and unwritten elements) agree.
void expect_identical(const Outcome& got, const Outcome& want, const std::string& what) {
  SCOPED_TRACE(what);
  ASSERT_EQ(got.status, want.status);
  EXPECT_TRUE(same(got.det, want.det)) << bits(got.det) << " vs " << bits(want.det);
  int wrong = 0;
  for (size_t i = 0; i <= kMaxVars; ++i)
    for (size_t j = 0; j <= kMaxVars; ++j)
      if (!same(got.inverse[i][j], want.inverse[i][j]) && ++wrong <= 5)
        ADD_FAILURE() << "inverse(" << i << "," << j << ") " << bits(got.inverse[i][j])
                      << " vs " << bits(want.inverse[i][j]);
}

void expect_all_configs_match_literal(int16_t n, const VarMatrix& m, const std::string& what) {
  const Outcome want = literal(n, m);
  for (const Config& c : configs()) expect_identical(fast(n, m, c), want, what + ", " + c.name());
  expect_identical(public_entry(n, m), want, what + ", DET_INV");
}

VarMatrix from_rows(const std::vector<std::vector<double>>& rows) {
  VarMatrix m{};
  for (size_t i = 0; i < rows.size(); ++i)
    for (size_t j = 0; j < rows[i].size(); ++j) m[i + 1][j + 1] = rows[i][j];
  return m;
}

void expect_untouched(const Outcome& o) {
  EXPECT_TRUE(same(o.det, kUntouched));
  for (const auto& row : o.inverse)
    for (double v : row) ASSERT_TRUE(same(v, kUntouched));
}

TEST(DetInv, OrdersOutsideTwoToTenComputeNothing) {
  const VarMatrix m = from_rows({{1, 2}, {3, 4}});
  for (int16_t n : {int16_t{-1}, int16_t{0}, int16_t{1}, int16_t{11}, int16_t{32767}}) {
    SCOPED_TRACE(n);
    for (const Outcome& o : {literal(n, m), public_entry(n, m)}) {
      EXPECT_EQ(o.status, kDetBadOrder);
      expect_untouched(o);
    }
  }
}

TEST(DetInv, TwoByTwoMultipliesByTheReciprocal) {
  const VarMatrix m = from_rows({{4, 7}, {2, 6}});
  const Outcome o = public_entry(2, m);
  ASSERT_EQ(o.status, kDetOk);
  EXPECT_EQ(o.det, 10.0);
  // 6 * (1/10) and -7 * (1/10); a division would give 0.6 and -0.7.
  EXPECT_TRUE(same(o.inverse[1][1], 0.6000000000000001)) << bits(o.inverse[1][1]);
  EXPECT_TRUE(same(o.inverse[1][2], -0.7000000000000001)) << bits(o.inverse[1][2]);
  EXPECT_NE(o.inverse[1][1], 6.0 / 10.0);
  EXPECT_TRUE(same(o.inverse[2][1], -0.2));
  EXPECT_TRUE(same(o.inverse[2][2], 0.4));
  EXPECT_TRUE(same(o.inverse[0][0], kUntouched));  // only rows and columns 1..n are written
  EXPECT_TRUE(same(o.inverse[3][3], kUntouched));
  expect_all_configs_match_literal(2, m, "4 7 / 2 6");
}

TEST(DetInv, IdentityOfOrderThree) {
  const VarMatrix m = from_rows({{1, 0, 0}, {0, 1, 0}, {0, 0, 1}});
  const Outcome o = public_entry(3, m);
  ASSERT_EQ(o.status, kDetOk);
  EXPECT_EQ(o.det, 1.0);
  for (size_t i = 1; i <= 3; ++i)
    for (size_t j = 1; j <= 3; ++j) EXPECT_EQ(o.inverse[i][j], i == j ? 1.0 : 0.0);
  expect_all_configs_match_literal(3, m, "identity");  // includes the signs of the zeros
}

TEST(DetInv, LiteralTableVisitsOrderThreeInLexicographicOrderWithItsSigns) {
  LiteralPermutationTable t;
  t.reset(3);
  const std::vector<std::pair<std::string, int>> want = {
      {"123", 1}, {"132", -1}, {"213", -1}, {"231", 1}, {"312", 1}, {"321", -1}};
  for (const auto& [perm, sign] : want) {
    std::string got;
    int s = 1;
    for (int k = 1; k <= 3; ++k) {
      got += static_cast<char>('0' + t.value(k));
      s *= t.sign(k);
    }
    EXPECT_EQ(got, perm);
    EXPECT_EQ(s, sign) << perm;
    t.advance();
  }
  for (int k = 1; k <= 3; ++k) EXPECT_EQ(t.counter(k), 0);  // the last advance only resets
}

TEST(DetInv, LiteralTableSignIsTheParityForEveryPermutationOfOrderSix) {
  LiteralPermutationTable t;
  t.reset(6);
  std::array<int, 6> prev{};
  for (int index = 0; index < 720; ++index) {
    std::array<int, 6> p{};
    int sign = 1;
    for (int k = 1; k <= 6; ++k) {
      p[static_cast<size_t>(k - 1)] = t.value(k);
      sign *= t.sign(k);
    }
    int inversions = 0;
    for (size_t a = 0; a < 6; ++a)
      for (size_t b = a + 1; b < 6; ++b) inversions += p[a] > p[b] ? 1 : 0;
    ASSERT_EQ(sign, inversions % 2 == 0 ? 1 : -1) << index;
    if (index > 0) {
      ASSERT_LT(prev, p) << index;  // strictly lexicographic, so all 720 distinct
    }
    prev = p;
    t.advance();
  }
}

TEST(DetInv, TermsAreAddedInLexicographicOrder) {
  // Exact terms 2^53, 1, 1, -1/2, -2, -2^53 in the order 123 ... 321: added in that order they
  // give -2; the exact sum is -1/2 and the reverse order gives 1.
  const double p26 = std::ldexp(1.0, 26), p27 = std::ldexp(1.0, 27);
  const VarMatrix m = from_rows(
      {{p27, 1, p27}, {-std::ldexp(1.0, -26), 1, -std::ldexp(1.0, -27)}, {p26, 1, p26}});
  const int perms[6][3] = {{1, 2, 3}, {1, 3, 2}, {2, 1, 3}, {2, 3, 1}, {3, 1, 2}, {3, 2, 1}};
  const double signs[6] = {1, -1, -1, 1, 1, -1};
  double forward = 0.0, backward = 0.0;
  double terms[6];
  for (int k = 0; k < 6; ++k) {
    const auto* p = perms[k];
    terms[k] = signs[k] * m[1][static_cast<size_t>(p[0])] * m[2][static_cast<size_t>(p[1])] *
               m[3][static_cast<size_t>(p[2])];
    forward += terms[k];
  }
  for (int k = 5; k >= 0; --k) backward += terms[k];
  ASSERT_NE(forward, backward);  // the fixture tells the orders apart
  const Outcome o = public_entry(3, m);
  EXPECT_EQ(o.status, kDetOk);
  EXPECT_EQ(o.det, forward);
  EXPECT_EQ(o.det, -2.0);
  expect_all_configs_match_literal(3, m, "order-revealing");
}

TEST(DetInv, EqualIntegerRowsGiveStatusOneAndWriteNothing) {
  const VarMatrix m = from_rows({{1, 2, 3}, {1, 2, 3}, {4, 5, 6}});
  for (const Outcome& o : {literal(3, m), public_entry(3, m)}) {
    EXPECT_EQ(o.status, kDetZero);
    expect_untouched(o);
  }
  expect_all_configs_match_literal(3, m, "equal rows");
  const VarMatrix two = from_rows({{2, 3}, {4, 6}});
  EXPECT_EQ(public_entry(2, two).status, kDetZero);
}

TEST(DetInv, RoundingResidueIsNotZero) {
  // Two equal rows, but the rounded sum in the prescribed order is about -3.5e-18.
  const VarMatrix m = from_rows({{0.1, 0.2, 0.3}, {0.4, 0.5, 0.7}, {0.1, 0.2, 0.3}});
  const Outcome o = public_entry(3, m);
  ASSERT_EQ(o.status, kDetOk);
  EXPECT_LT(o.det, -3e-18);
  EXPECT_GT(o.det, -4e-18);
  expect_all_configs_match_literal(3, m, "residue");
}

TEST(DetInv, TinyDeterminantIsInverted) {
  const VarMatrix m = from_rows({{1, 1}, {1, 1 + 1e-15}});
  const Outcome o = public_entry(2, m);
  ASSERT_EQ(o.status, kDetOk);
  EXPECT_EQ(o.det, (1 + 1e-15) - 1.0);
  EXPECT_TRUE(same(o.inverse[2][2], 1.0 * (1.0 / o.det)));
  expect_all_configs_match_literal(2, m, "tiny");
}

// Seeded matrices of the kinds that test the order of every operation.
enum class Kind {
  uniform,        // entries in (-1, 1)
  magnitudes,     // entries 10^-8 .. 10^8 of both signs: cancellation and rounding residues
  integers,       // small integers: exact totals, many of them 0
  near_repeated,  // two rows equal but for one element: many minors exactly 0, the det not
  dependent,      // last row the sum of two others: determinant exactly 0
  subnormal,      // terms in the subnormal range, not flushed
  special,        // an infinity and a NaN among ordinary entries
};

const char* kind_name(Kind k) {
  switch (k) {
    case Kind::uniform: return "uniform";
    case Kind::magnitudes: return "magnitudes";
    case Kind::integers: return "integers";
    case Kind::near_repeated: return "near_repeated";
    case Kind::dependent: return "dependent";
    case Kind::subnormal: return "subnormal";
    case Kind::special: return "special";
  }
  return "?";
}

VarMatrix make_matrix(int n, Kind kind, std::mt19937_64& rng) {
  std::uniform_real_distribution<double> unit(-1.0, 1.0);
  std::uniform_int_distribution<int> small(-4, 4);
  std::uniform_int_distribution<int> exponent(-8, 8);
  VarMatrix m{};
  const auto N = static_cast<size_t>(n);
  for (size_t i = 1; i <= N; ++i) {
    for (size_t j = 1; j <= N; ++j) {
      switch (kind) {
        case Kind::uniform: m[i][j] = unit(rng); break;
        case Kind::magnitudes: m[i][j] = unit(rng) * std::pow(10.0, exponent(rng)); break;
        case Kind::subnormal:
          // Products of n factors near 10^(-310/n) fall among the subnormals.
          m[i][j] = unit(rng) * std::pow(10.0, -310.0 / n + unit(rng));
          break;
        default: m[i][j] = small(rng); break;
      }
    }
  }
  if (kind == Kind::near_repeated) {
    m[2] = m[1];
    m[2][N] += 1.0;
  }
  if (kind == Kind::dependent)
    for (size_t j = 1; j <= N; ++j) m[N][j] = m[1][j] + m[2][j];
  if (kind == Kind::special) {
    m[1][N] = std::numeric_limits<double>::infinity();
    if (n > 2) m[N][1] = std::numeric_limits<double>::quiet_NaN();
  }
  return m;
}

class DetInvRandom : public ::testing::TestWithParam<int> {};

TEST_P(DetInvRandom, SameBitsAsTheLiteralAlgorithm) {
  const int n = GetParam();
  std::mt19937_64 rng(20240601u + static_cast<unsigned>(n));
  for (Kind kind : {Kind::uniform, Kind::magnitudes, Kind::integers, Kind::near_repeated,
                    Kind::dependent, Kind::subnormal, Kind::special}) {
    const int copies = n <= 6 ? 4 : 1;
    for (int copy = 0; copy < copies; ++copy) {
      const VarMatrix m = make_matrix(n, kind, rng);
      expect_all_configs_match_literal(static_cast<int16_t>(n), m,
                                       std::string(kind_name(kind)) + " #" + std::to_string(copy));
    }
  }
}

std::string order_name(const ::testing::TestParamInfo<int>& p) {
  return "order" + std::to_string(p.param);
}
INSTANTIATE_TEST_SUITE_P(Orders, DetInvRandom, ::testing::Range(2, 10), order_name);

TEST(DetInv, OrderTenSameBitsAsTheLiteralAlgorithm) {
  // One matrix, the literal run taking seconds: entries of many magnitudes; rows 1 and 2 equal
  // but for one element, for cancellation and rounding residues; row 5 zero but for its first
  // element, so that the nine minors without column 1 that keep row 5 are exactly 0, reached
  // through terms that are +0 and -0.
  std::mt19937_64 rng(77);
  VarMatrix m = make_matrix(10, Kind::magnitudes, rng);
  m[2] = m[1];
  m[2][10] *= 1.0 + 1e-9;
  for (size_t j = 2; j <= 10; ++j) m[5][j] = 0.0;
  const Outcome want = literal(10, m);
  ASSERT_EQ(want.status, kDetOk);
  int zero_cofactors = 0;
  for (size_t i = 1; i <= 10; ++i)
    for (size_t j = 1; j <= 10; ++j) zero_cofactors += want.inverse[i][j] == 0.0 ? 1 : 0;
  EXPECT_EQ(zero_cofactors, 9);  // the fixture does reach the exactly-zero minors
  for (const Config& c : configs()) expect_identical(fast(10, m, c), want, c.name());
  expect_identical(public_entry(10, m), want, "DET_INV");
}

TEST(DetInv, OrderTenSingularGivesStatusOne) {
  std::mt19937_64 rng(5);
  const VarMatrix m = make_matrix(10, Kind::dependent, rng);
  const Outcome want = literal(10, m);
  ASSERT_EQ(want.status, kDetZero);
  for (const Config& c : configs()) {
    const Outcome o = fast(10, m, c);
    EXPECT_EQ(o.status, kDetZero) << c.name();
    expect_untouched(o);
  }
}

// The lanes of matrix `a` as det_inv_walk.h lays them out, filled here from that description.
void lay_out_lanes(int n, const VarMatrix& a, det_inv_detail::LaneMatrices& m) {
  m = det_inv_detail::LaneMatrices{};
  m.n = n;
  m.slots = det_inv_detail::layout_for(n).slots;
  const auto at = [&a](int row, int col) {
    return a[static_cast<size_t>(row + 1)][static_cast<size_t>(col + 1)];
  };
  for (int lane = 0; lane < n; ++lane)
    for (int k = 0; k < n - 1; ++k)
      for (int c = 0; c < n; ++c) {
        const double v = at(k < lane ? k : k + 1, c);
        m.pos[k][c * m.slots + lane] = v;
        m.neg[k][c * m.slots + lane] = -v;
      }
  for (int c = 0; c < n; ++c) m.last_row[c * m.slots + n - 1] = at(n - 1, c);
}

TEST(DetInv, WalkRunsExactlyThePartsAKernelTakes) {
  using det_inv_detail::WalkPart;
  struct Case {
    const char* what;
    int n;
    WalkPart part;
    bool fits;
  };
  const Case cases[] = {
      {"whole of order 8", 8, {0, 2, 0, true}, true},
      {"last 4-wide vector of order 8", 8, {4, 1, 0, true}, true},
      {"last 2-wide pair of order 8", 8, {4, 0, 2, true}, true},
      {"last lane pair of order 8", 8, {6, 0, 1, true}, true},
      {"first pair, no determinant", 8, {0, 0, 1, false}, true},
      {"whole of order 7", 7, {0, 2, 0, true}, true},
      {"whole of order 5", 5, {0, 1, 1, true}, true},
      {"whole of order 3", 3, {0, 1, 0, true}, true},
      {"no vectors", 8, {0, 0, 0, true}, false},
      {"three 4-wide vectors", 10, {0, 3, 0, true}, false},
      {"three 2-wide vectors", 10, {4, 0, 3, true}, false},
      {"4-wide vector off its 32-byte slot", 8, {2, 1, 1, true}, false},
      {"odd first slot", 8, {5, 0, 1, false}, false},
      {"negative first slot", 8, {-2, 0, 1, false}, false},
      {"past the layout", 8, {6, 0, 2, false}, false},
      {"determinant's lane outside the part", 8, {0, 1, 0, true}, false},
      {"last 4-wide vector, no determinant", 8, {4, 1, 0, false}, true},
      {"determinant's lane early in a 4-wide vector", 7, {4, 1, 0, true}, true},
      {"order 2", 2, {0, 1, 0, true}, false},
      {"order 11", 11, {0, 1, 0, true}, false},
  };
  std::mt19937_64 rng(3);
  for (VectorWidth w : {VectorWidth::sse2, VectorWidth::avx2}) {
    if (!det_inv_detail::width_supported(w)) continue;
    for (const Case& c : cases) {
      SCOPED_TRACE(std::string(c.what) + (w == VectorWidth::avx2 ? ", avx2" : ", sse2"));
      EXPECT_EQ(det_inv_detail::walk_fits(c.n, c.part), c.fits);
      const int n = std::clamp(c.n, 3, 10);
      const VarMatrix a = make_matrix(n, Kind::magnitudes, rng);
      det_inv_detail::LaneMatrices lanes;
      lay_out_lanes(n, a, lanes);
      lanes.n = c.n;  // an order the layout was not made for is refused as well
      if (c.n != n) lanes.slots = det_inv_detail::layout_for(c.n).slots;
      det_inv_detail::WalkSums out;
      for (double& v : out.sums) v = kUntouched;
      out.det = kUntouched;
      ASSERT_EQ(det_inv_detail::run_walk(w, lanes, c.part, out), c.fits);
      if (!c.fits) {
        for (double v : out.sums) ASSERT_TRUE(same(v, kUntouched));
        EXPECT_TRUE(same(out.det, kUntouched));
      } else if (c.part.with_det) {
        EXPECT_TRUE(same(out.det, literal(static_cast<int16_t>(n), a).det));
      }
    }
  }
}

TEST(DetInv, ConcurrentCallsGiveTheSameBits) {
  // Callers that find the worker threads busy do the work alone; every result is the same.
  std::mt19937_64 rng(11);
  const VarMatrix m = make_matrix(9, Kind::magnitudes, rng);
  const Outcome want = literal(9, m);
  std::vector<Outcome> got(4);
  std::vector<std::thread> callers;
  for (auto& g : got)
    callers.emplace_back([&m, &g] {
      for (int rep = 0; rep < 3; ++rep) g = fast(9, m, {3, det_inv_detail::best_width()});
    });
  for (auto& t : callers) t.join();
  for (const Outcome& g : got) expect_identical(g, want, "concurrent");
}

}  // namespace
}  // namespace tesmera
