// The kernel of DET_INV: a depth-first walk over the partial permutations of the columns, the
// rows of every lane multiplied in row order, each term added to its minor's running total the
// moment it is formed. The scheme and why it is exact are in det_inv.cpp.
//
// The same source is compiled twice: for plain x86-64 (SSE2, 2-wide vectors) and with AVX2
// (4-wide, and 2-wide for the odd pair of lanes); the program picks one at run time. Each lane
// does the same operations in the same order whatever the width. Contraction into FMA is off for
// the whole build, and the AVX2 copy does not even enable FMA, so both give the same bits.

#include "matrix/det_inv_walk.h"

#include <type_traits>

namespace tesmera::det_inv_detail {
namespace {

// Everything below is inlined into the two entry points, so that each is compiled for its width
// and the running totals stay in registers.
#define TESMERA_INLINE [[gnu::always_inline]] inline
#define TESMERA_INLINE_LAMBDA __attribute__((always_inline))

using v4d = double __attribute__((vector_size(32)));
using v2d = double __attribute__((vector_size(16)));

// The same vectors for access through pointers to the double tables.
template <class V>
struct Access;
template <>
struct Access<v4d> {
  using type = double __attribute__((vector_size(32), may_alias));
};
template <>
struct Access<v2d> {
  using type = double __attribute__((vector_size(16), may_alias));
};

template <class V>
TESMERA_INLINE V load(const double* p) {
  return *reinterpret_cast<const typename Access<V>::type*>(p);
}
template <class V>
TESMERA_INLINE void store(double* p, V v) {
  *reinterpret_cast<typename Access<V>::type*>(p) = v;
}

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
TESMERA_INLINE void last_two_rows(V p, const VecRows& r, int x, int y, int z, V& ax, V& ay, V& az,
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
TESMERA_INLINE void four_columns(V p, const VecRows& r, const int* o, double* acc, DetV& det) {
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
// one carries the determinant when Det. With AVX2 the wide vectors are 4-wide; the plain x86-64
// copy walks each as two 2-wide halves, which GCC keeps in registers far better than the pairs
// it would make of a 4-wide type.
template <class V, int S, int Count, bool DetLast, class Op>
TESMERA_INLINE void for_each_unit(Op& op) {
  if constexpr (Count > 0) {
    op.template apply<V, S, DetLast && Count == 1>();
    for_each_unit<V, S + static_cast<int>(sizeof(V) / sizeof(double)), Count - 1, DetLast>(op);
  }
}
template <bool Avx2, int W, int N, bool Det, class Op>
TESMERA_INLINE void for_units(Op& op) {
  if constexpr (Avx2) {
    for_each_unit<v4d, 0, W, Det && N == 0>(op);
    for_each_unit<v2d, 4 * W, N, Det>(op);
  } else {
    for_each_unit<v2d, 0, 2 * W + N, Det>(op);
  }
}
template <bool Avx2, int W, int N>
struct UnitShape {
  using DetV = std::conditional_t<Avx2 && N == 0, v4d, v2d>;
  // First slot of the last unit, the one with lane n - 1.
  static constexpr int det_first = (N > 0 || !Avx2) ? 4 * W + 2 * N - 2 : 4 * (W - 1);
  static constexpr int slots = 4 * W + 2 * N;
};

// Stops GCC from treating two blocks' loads through `p` as one: it would hoist them out of
// the blocks and spill most of them to the stack.
template <class T>
TESMERA_INLINE T* fresh(T* p) {
  asm("" : "+r"(p));
  return p;
}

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
  TESMERA_INLINE void apply() {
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
  TESMERA_INLINE void apply() {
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
  TESMERA_INLINE void apply() {
    store(dst + S, load<V>(src + S) * load<V>(row + S));
  }
};

// The level with five columns left: its five children in lexicographic order, each child's
// column list the parent's without that column, odd ranks through the negated rows.
template <bool Avx2, int W, int N, bool Det, class DetV>
TESMERA_INLINE void five_columns(const VecRows& rows, const double* pos, const double* neg,
                                 const double* prefix, const int* o, double* acc, DetV& det) {
  const int lists[5][4] = {{o[1], o[2], o[3], o[4]},
                           {o[0], o[2], o[3], o[4]},
                           {o[0], o[1], o[3], o[4]},
                           {o[0], o[1], o[2], o[4]},
                           {o[0], o[1], o[2], o[3]}};
  for (int c = 0; c < 5; ++c) {
    FourColumnsOp<DetV> op{rows, prefix, c % 2 == 0 ? pos : neg, o[c], lists[c], acc, det};
    for_units<Avx2, W, N, Det>(op);
  }
}

// The walk of one part. Levels above the five-column one advance like an odometer: the deepest
// level that still has a child moves to it, the levels below restart at their first child.
template <bool Avx2, int W, int N, bool Det>
TESMERA_INLINE void walk(const LaneMatrices& m, const WalkPart& part, WalkSums& out) {
  using Shape = UnitShape<Avx2, W, N>;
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
    for_units<Avx2, W, N, Det>(op);
  } else if (n == 4) {
    FourColumnsOp<DetV> op{rows, prefix[0], prefix[0], 0, cols[0], acc0, det};  // 1 * 1
    for_units<Avx2, W, N, Det>(op);
  } else {
    const int top = n - 5;  // levels above the five-column one
    // First child at every level from k down: column lists without their first column.
    const auto descend = [&](int k) TESMERA_INLINE_LAMBDA {
      for (int j = k; j < top; ++j) {
        child[j] = 0;
        for (int t = 0; t + 1 < n - j; ++t) cols[j + 1][t] = cols[j][t + 1];
        TimesRowOp op{prefix[j + 1], prefix[j], pos[j] + cols[j][0]};
        for_units<Avx2, W, N, false>(op);
      }
    };
    descend(0);
    for (;;) {
      five_columns<Avx2, W, N, Det>(rows, pos[top], neg[top], prefix[top], cols[top], acc0, det);
      int k = top - 1;
      while (k >= 0 && child[k] == n - k - 1) --k;
      if (k < 0) break;
      // Next child: its column list differs from the previous child's in one place only.
      const int c = child[k];
      cols[k + 1][c] = cols[k][c];
      child[k] = c + 1;
      TimesRowOp op{prefix[k + 1], prefix[k], ((c + 1) % 2 == 0 ? pos[k] : neg[k]) + cols[k][c + 1]};
      for_units<Avx2, W, N, false>(op);
      descend(k + 1);
    }
  }

  for (int c = 0; c < n; ++c)
    for (int s = 0; s < Shape::slots; ++s)
      out.sums[c * m.slots + s0 + s] = acc[c * m.slots + s0 + s];
  if constexpr (Det) out.det = det[n - 1 - (s0 + Shape::det_first)];
}

using WalkFn = void (*)(const LaneMatrices&, const WalkPart&, WalkSums&);

template <int W, int N, bool Det>
void walk_sse2(const LaneMatrices& m, const WalkPart& part, WalkSums& out) {
  walk<false, W, N, Det>(m, part, out);
}
#if defined(__x86_64__) || defined(__i386__)
template <int W, int N, bool Det>
__attribute__((target("avx2"))) void walk_avx2(const LaneMatrices& m, const WalkPart& part,
                                               WalkSums& out) {
  walk<true, W, N, Det>(m, part, out);
}
#else
// Elsewhere only the generic copy exists; width_supported() never offers AVX2.
template <int W, int N, bool Det>
void walk_avx2(const LaneMatrices& m, const WalkPart& part, WalkSums& out) {
  walk<false, W, N, Det>(m, part, out);
}
#endif

template <bool Avx2, int W, int N, bool Det>
constexpr WalkFn pick() {
  if constexpr (Avx2)
    return &walk_avx2<W, N, Det>;
  else
    return &walk_sse2<W, N, Det>;
}

template <bool Avx2, bool Det>
WalkFn pick_shape(int wide, int narrow) {
  switch (wide * 3 + narrow) {
    case 1: return pick<Avx2, 0, 1, Det>();
    case 2: return pick<Avx2, 0, 2, Det>();
    case 3: return pick<Avx2, 1, 0, Det>();
    case 4: return pick<Avx2, 1, 1, Det>();
    case 5: return pick<Avx2, 1, 2, Det>();
    case 6: return pick<Avx2, 2, 0, Det>();
    case 7: return pick<Avx2, 2, 1, Det>();
    case 8: return pick<Avx2, 2, 2, Det>();
    default: return nullptr;
  }
}

}  // namespace

void run_walk(VectorWidth width, const LaneMatrices& m, const WalkPart& part, WalkSums& out) {
  const bool avx2 = width == VectorWidth::avx2;
  const WalkFn fn = avx2 ? (part.with_det ? pick_shape<true, true>(part.wide, part.narrow)
                                          : pick_shape<true, false>(part.wide, part.narrow))
                         : (part.with_det ? pick_shape<false, true>(part.wide, part.narrow)
                                          : pick_shape<false, false>(part.wide, part.narrow));
  fn(m, part, out);
}

}  // namespace tesmera::det_inv_detail
