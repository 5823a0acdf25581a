// The kernel of DET_INV: a depth-first walk over the partial permutations of the columns, the
// rows of every lane multiplied in row order, each term added to its minor's running total the
// moment it is formed. The scheme and why it is exact are in det_inv.cpp; the vector types and
// the instruction sets are those of simd_lanes.h, and each lane does the same operations in the
// same order whatever the vector width.

#include "matrix/det_inv_walk.h"

#include <array>
#include <type_traits>
#include <utility>

#include "matrix/simd_lanes.h"

namespace tesmera::det_inv_detail {
namespace {

using simd_lanes::lanes2;
using simd_lanes::lanes4;
using simd_lanes::load;
using simd_lanes::fresh;
using simd_lanes::store;

// Everything below is inlined into the kernels' entry points (TESMERA_LANES_INLINE), so that
// each is compiled for its target and the running totals stay in registers.

// Row pointers of one vector, already moved to its first slot. Columns are offsets c * slots.
struct VecRows {
  const double* up_pos;   // row of the 4-children level
  const double* up_neg;
  const double* mid;      // next to last row
  const double* low;      // last row of the lane
  const double* last;     // the determinant's last row
};

// The last two rows over the three columns x < y < z left, prefix p (its sign included).
// Relative to p the six terms are, in lexicographic order:
//   (x,y | z) +   (x,z | y) -   (y,x | z) -   (y,z | x) +   (z,x | y) +   (z,y | x) -
// where "| c" is the column left over: the minor that term belongs to. The signs are folded into
// adding or subtracting, which rounds exactly as adding the negated term.
template <class V, bool Det, class DetV>
TESMERA_LANES_INLINE void last_two_rows(V p, const VecRows& r, int x, int y, int z, V& ax, V& ay, V& az,
                                  DetV& det) {
  const V qx = p * load<V>(r.mid + x);
  const V qy = p * load<V>(r.mid + y);  // rank 1: its minus sign is folded below
  const V qz = p * load<V>(r.mid + z);
  const V t1 = qx * load<V>(r.low + y);
  const V t2 = qx * load<V>(r.low + z);
  const V t3 = qy * load<V>(r.low + x);
  const V t4 = qy * load<V>(r.low + z);
  const V t5 = qz * load<V>(r.low + x);
  const V t6 = qz * load<V>(r.low + y);
  az = az + t1;
  ay = ay - t2;
  az = az - t3;
  ax = ax + t4;
  ay = ay + t5;
  ax = ax - t6;
  if constexpr (Det) {
    // The determinant's term is the same product times its last row's element in the column
    // left over, with the same sign: one chain, in the same order.
    det = det + t1 * load<V>(r.last + z);
    det = det - t2 * load<V>(r.last + y);
    det = det - t3 * load<V>(r.last + z);
    det = det + t4 * load<V>(r.last + x);
    det = det + t5 * load<V>(r.last + y);
    det = det - t6 * load<V>(r.last + x);
  }
}

// The level with four columns a < b < c < d left, for one vector: the four minors' totals of
// those columns stay in registers across its 24 terms.
template <class V, bool Det, class DetV>
TESMERA_LANES_INLINE void four_columns(V p, const VecRows& r, const int* o, double* acc, DetV& det) {
  const int a = o[0], b = o[1], c = o[2], d = o[3];
  V sa = load<V>(acc + a), sb = load<V>(acc + b), sc = load<V>(acc + c), sd = load<V>(acc + d);
  last_two_rows<V, Det>(p * load<V>(r.up_pos + a), r, b, c, d, sb, sc, sd, det);
  last_two_rows<V, Det>(p * load<V>(r.up_neg + b), r, a, c, d, sa, sc, sd, det);
  last_two_rows<V, Det>(p * load<V>(r.up_pos + c), r, a, b, d, sa, sb, sd, det);
  last_two_rows<V, Det>(p * load<V>(r.up_neg + d), r, a, b, c, sa, sb, sc, det);
  store(acc + a, sa);
  store(acc + b, sb);
  store(acc + c, sc);
  store(acc + d, sd);
}

// The vectors ("units") of a part in order, each given as (type, first local slot); the last
// one carries the determinant when Det. Where the target has 4-wide vectors the wide units are
// 4-wide; otherwise each is walked as two 2-wide halves, which GCC keeps in registers far better
// than the pairs it would make of a 4-wide type.
template <class V, int S, int Count, bool DetLast, class Op>
TESMERA_LANES_INLINE void for_each_unit(Op& op) {
  if constexpr (Count > 0) {
    op.template apply<V, S, DetLast && Count == 1>();
    for_each_unit<V, S + simd_lanes::lane_count<V>, Count - 1, DetLast>(op);
  }
}
template <class Target, int W, int N, bool Det, class Op>
TESMERA_LANES_INLINE void for_units(Op& op) {
  if constexpr (Target::widest == 4) {
    for_each_unit<lanes4, 0, W, Det && N == 0>(op);
    for_each_unit<lanes2, 4 * W, N, Det>(op);
  } else {
    for_each_unit<lanes2, 0, 2 * W + N, Det>(op);
  }
}
template <class Target, int W, int N>
struct UnitShape {
  static constexpr bool four_wide_last = Target::widest == 4 && N == 0;
  using DetV = std::conditional_t<four_wide_last, lanes4, lanes2>;
  // First slot of the last unit, the one with lane n - 1.
  static constexpr int det_first = four_wide_last ? 4 * (W - 1) : 4 * W + 2 * N - 2;
  static constexpr int slots = 4 * W + 2 * N;
};

// One unit: its prefix times the factor row[col], then the four-column level.
template <class DetV>
struct FourColumnsOp {
  const VecRows& rows;
  const double* prefix;
  const double* row;
  int col;
  const int* o4;
  double* acc;
  DetV& det;
  template <class V, int S, bool D>
  TESMERA_LANES_INLINE void apply() {
    const VecRows r{fresh(rows.up_pos) + S, fresh(rows.up_neg) + S, fresh(rows.mid) + S,
                    fresh(rows.low) + S, fresh(rows.last) + S};
    const V p = load<V>(fresh(prefix) + S) * load<V>(fresh(row) + col + S);
    four_columns<V, D>(p, r, o4, fresh(acc) + S, det);
  }
};

// The last two rows alone (order 3), starting from the prefix 1.
template <class DetV>
struct LastTwoRowsOp {
  const VecRows& rows;
  const double* ones;
  const int* o;
  double* acc;
  DetV& det;
  template <class V, int S, bool D>
  TESMERA_LANES_INLINE void apply() {
    const VecRows r{nullptr, nullptr, rows.mid + S, rows.low + S, rows.last + S};
    V sx = load<V>(acc + S + o[0]), sy = load<V>(acc + S + o[1]), sz = load<V>(acc + S + o[2]);
    last_two_rows<V, D>(load<V>(ones + S), r, o[0], o[1], o[2], sx, sy, sz, det);
    store(acc + S + o[0], sx);
    store(acc + S + o[1], sy);
    store(acc + S + o[2], sz);
  }
};

// dst = src * row for every unit: a prefix one level deeper.
struct TimesRowOp {
  double* dst;
  const double* src;
  const double* row;
  template <class V, int S, bool D>
  TESMERA_LANES_INLINE void apply() {
    store(dst + S, load<V>(src + S) * load<V>(row + S));
  }
};

// The level with five columns left: its five children in lexicographic order, each child's
// column list the parent's without that column, odd ranks through the negated rows.
template <class Target, int W, int N, bool Det, class DetV>
TESMERA_LANES_INLINE void five_columns(const VecRows& rows, const double* pos, const double* neg,
                                 const double* prefix, const int* o, double* acc, DetV& det) {
  const int lists[5][4] = {{o[1], o[2], o[3], o[4]},
                           {o[0], o[2], o[3], o[4]},
                           {o[0], o[1], o[3], o[4]},
                           {o[0], o[1], o[2], o[4]},
                           {o[0], o[1], o[2], o[3]}};
  for (int c = 0; c < 5; ++c) {
    FourColumnsOp<DetV> op{rows, prefix, c % 2 == 0 ? pos : neg, o[c], lists[c], acc, det};
    for_units<Target, W, N, Det>(op);
  }
}

// The walk of one part. Levels above the five-column one advance like an odometer: the deepest
// level that still has a child moves to it, the levels below restart at their first child.
template <class Target, int W, int N, bool Det>
TESMERA_LANES_INLINE void walk(const LaneMatrices& m, const WalkPart& part, WalkSums& out) {
  using Shape = UnitShape<Target, W, N>;
  using DetV = typename Shape::DetV;
  const int n = m.n;
  const int s0 = part.first_slot;
  const double* pos[kMaxOrder - 1] = {};
  const double* neg[kMaxOrder - 1] = {};
  for (int k = 0; k < n - 1; ++k) {
    pos[k] = m.pos[k] + s0;
    neg[k] = m.neg[k] + s0;
  }
  const VecRows rows{n >= 4 ? pos[n - 4] : nullptr, n >= 4 ? neg[n - 4] : nullptr, pos[n - 3],
                     pos[n - 2], m.last_row + s0};

  alignas(64) double acc[kMaxOrder * kMaxSlots] = {};
  double* const acc0 = acc + s0;
  DetV det = {};
  alignas(64) double prefix[kMaxOrder - 4][kMaxSlots];
  for (double& v : prefix[0]) v = 1.0;
  int cols[kMaxOrder - 4][kMaxOrder];
  int child[kMaxOrder - 5];
  for (int c = 0; c < n; ++c) cols[0][c] = c * m.slots;

  if (n == 3) {
    LastTwoRowsOp<DetV> op{rows, prefix[0], cols[0], acc0, det};
    for_units<Target, W, N, Det>(op);
  } else if (n == 4) {
    FourColumnsOp<DetV> op{rows, prefix[0], prefix[0], 0, cols[0], acc0, det};  // 1 * 1
    for_units<Target, W, N, Det>(op);
  } else {
    const int top = n - 5;  // levels above the five-column one
    // First child at every level from k down: column lists without their first column.
    const auto descend = [&](int k) TESMERA_LANES_INLINE_LAMBDA {
      for (int j = k; j < top; ++j) {
        child[j] = 0;
        for (int t = 0; t + 1 < n - j; ++t) cols[j + 1][t] = cols[j][t + 1];
        TimesRowOp op{prefix[j + 1], prefix[j], pos[j] + cols[j][0]};
        for_units<Target, W, N, false>(op);
      }
    };
    descend(0);
    for (;;) {
      five_columns<Target, W, N, Det>(rows, pos[top], neg[top], prefix[top], cols[top], acc0, det);
      int k = top - 1;
      while (k >= 0 && child[k] == n - k - 1) --k;
      if (k < 0) break;
      // Next child: its column list differs from the previous child's in one place only.
      const int c = child[k];
      cols[k + 1][c] = cols[k][c];
      child[k] = c + 1;
      TimesRowOp op{prefix[k + 1], prefix[k], ((c + 1) % 2 == 0 ? pos[k] : neg[k]) + cols[k][c + 1]};
      for_units<Target, W, N, false>(op);
      descend(k + 1);
    }
  }

  for (int c = 0; c < n; ++c)
    for (int s = 0; s < Shape::slots; ++s)
      out.sums[c * m.slots + s0 + s] = acc[c * m.slots + s0 + s];
  if constexpr (Det) out.det = simd_lanes::lane(det, n - 1 - (s0 + Shape::det_first));
}

using WalkFn = void (*)(const LaneMatrices&, const WalkPart&, WalkSums&);

template <int W, int N, bool Det>
struct WalkKernel {
  template <class Target>
  TESMERA_LANES_INLINE static void run(const LaneMatrices& m, const WalkPart& part, WalkSums& out) {
    walk<Target, W, N, Det>(m, part, out);
  }
};

// One compiled kernel per shape that walk_fits() admits: wide and narrow 0..2, not both 0, at
// index wide * 3 + narrow - 1.
constexpr int kShapes = 8;
constexpr int shape_index(const WalkPart& p) { return p.wide * 3 + p.narrow - 1; }

template <class Target, bool Det, int... I>
constexpr std::array<WalkFn, kShapes> kernels_of(std::integer_sequence<int, I...>) {
  return {&simd_lanes::compiled_for<Target, WalkKernel<(I + 1) / 3, (I + 1) % 3, Det>>::
              template call<const LaneMatrices&, const WalkPart&, WalkSums&>...};
}
template <class Target, bool Det>
constexpr std::array<WalkFn, kShapes> kKernels =
    kernels_of<Target, Det>(std::make_integer_sequence<int, kShapes>{});

template <class Target>
bool run_on(const LaneMatrices& m, const WalkPart& part, WalkSums& out) {
  if (!simd_lanes::supported<Target>()) return false;
  const auto& table = part.with_det ? kKernels<Target, true> : kKernels<Target, false>;
  table[static_cast<std::size_t>(shape_index(part))](m, part, out);
  return true;
}

}  // namespace

bool run_walk(VectorWidth width, const LaneMatrices& m, const WalkPart& part, WalkSums& out) {
  if (m.slots != layout_for(m.n).slots || !walk_fits(m.n, part)) return false;
  return width == VectorWidth::avx2 ? run_on<simd_lanes::avx2_target>(m, part, out)
                                    : run_on<simd_lanes::sse2_target>(m, part, out);
}

}  // namespace tesmera::det_inv_detail
