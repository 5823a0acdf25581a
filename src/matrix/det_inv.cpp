// DET_INV: determinant and inverse by the full permutation expansion, bit for bit the result of
// the one-term-at-a-time algorithm (tests/support/det_inv_literal.cpp), some hundreds of times
// faster (order 10: milliseconds against seconds).
//
// What the literal algorithm computes. For a matrix of order r every term is the product
// ((((1 * a1) * s1) * a2) * s2) ... of the row elements in row order, with the signs si = +-1 of
// the positions; the terms are added one at a time, in lexicographic order of the permutations,
// to a total that starts at +0. The inverse takes the n^2 minors' totals the same way.
//
// Why the shortcuts below give the same bits (round to nearest, the default):
// - Multiplying by +-1 and negating are exact, and rounding commutes with negation, so a term is
//   +-(a1 * a2 * ... * ar) rounded left to right, its sign carried anywhere along the way. The
//   walk multiplies by -a (a negated copy of the matrix) for children of odd rank, and folds the
//   last levels' signs into subtracting instead of adding: x - y rounds as x + (-y).
// - The product of the first k factors is the same computation for every term that shares
//   those k columns, so a depth-first walk computes each prefix once and reuses it (exact).
// - Each total stays one chain of additions in lexicographic order: no sum is ever split,
//   regrouped or vectorised along its own chain. Only independent chains run side by side.
//
// The walk that shares the most: all minors with row l removed use the same n - 1 rows, so one
// walk over the partial permutations of n - 1 rows into n columns serves all n of them; the
// column left over at the end names the minor the term belongs to. For that minor the terms
// still come in its own lexicographic order (the walk's order restricted to the terms that leave
// that column over), and its own signs differ from the walk's by (-1)^(n-1-c), c the column left
// over (one rank per column greater than c): a fixed sign per minor, put back at the end. The
// walk's total is then the negated total or, when the total is zero, the same +0 (a sum that
// starts at +0 is never -0, and x + y = +0 exactly when x + (-y) is).
// The n removed rows are the lanes of the vectors: every lane walks the same columns, so every
// lane adds to the same minor column at each step. The lane with the last row removed multiplies
// the determinant's first n - 1 rows; times the last row's element in the column left over it
// gives the determinant's terms in their order, added to one more chain beside the minors. The
// determinant is known only at the end, so the minors are computed speculatively and dropped
// when it is exactly 0.
// The lanes are independent of each other, so with threads runs of them go to different workers;
// the determinant's own chain of n! additions then sets the pace.

#include "matrix/det_inv.h"

#include <algorithm>
#include <cstddef>

#include "matrix/det_inv_detail.h"
#include "matrix/det_inv_pool.h"
#include "matrix/det_inv_walk.h"
#include "matrix/simd_lanes.h"
#include "matrix/usable_cpus.h"

namespace tesmera {
namespace det_inv_detail {
namespace {

// Below this order the whole computation takes about as long as waking the workers (order 8:
// 0.12 ms on one thread, 0.18 ms on three).
constexpr int kThreadedOrder = 9;
// The most parts a walk is cut into: one per 2-lane block at order 10.
constexpr int kMaxParts = 5;

double closed_form_det(const VarMatrix& a) {
  // The two terms of order 2, in the literal order: +a11*a22, then -(a12*a21).
  double total = 0.0;
  total = total + a[1][1] * a[2][2];
  total = total - a[1][2] * a[2][1];
  return total;
}

void fill_lanes(int n, const VarMatrix& a, LaneMatrices& m) {
  m = LaneMatrices{};
  m.n = n;
  m.slots = layout_for(n).slots;
  const int S = m.slots;
  for (int lane = 0; lane < n; ++lane) {
    for (int k = 0; k < n - 1; ++k) {
      const int row = k < lane ? k : k + 1;  // row `lane` removed
      for (int c = 0; c < n; ++c) {
        const double v = a[static_cast<std::size_t>(row + 1)][static_cast<std::size_t>(c + 1)];
        m.pos[k][c * S + lane] = v;
        m.neg[k][c * S + lane] = -v;
      }
    }
  }
  for (int c = 0; c < n; ++c)
    m.last_row[c * S + n - 1] = a[static_cast<std::size_t>(n)][static_cast<std::size_t>(c + 1)];
}

// Splitting the walk for threads. The lanes go in blocks of two (one 2-wide vector each); a
// part is a run of consecutive blocks, the last block holding lane n - 1 and the determinant.
// Rough costs measured in tenths of one vector's walk (order 10: 1.6 ms): the determinant's
// terms add 1.3 vectors of work, and its chain takes at least as long as 2.3 vectors. A 4-wide
// vector costs what a 2-wide one does, so with AVX2 two blocks on a 32-byte slot are the price
// of one, and on two CPUs the cheapest split leaves the determinant's block alone.
constexpr int kVectorCost = 10;
constexpr int kDetWork = 13;
constexpr int kDetChain = 23;

struct BlockRun {
  int first = 0;
  int end = 0;
};

int part_cost(const WalkPart& p, VectorWidth width) {
  const int work = walk_vectors(p, width) * kVectorCost;
  return p.with_det ? std::max(work + kDetWork, kDetChain) : work;
}

WalkPart part_of(BlockRun r, int blocks) {
  const int len = r.end - r.first;
  WalkPart p;
  p.first_slot = 2 * r.first;
  p.wide = r.first % 2 == 0 ? len / 2 : 0;
  p.narrow = r.first % 2 == 0 ? len % 2 : len;
  p.with_det = r.end == blocks;
  return p;
}

// The whole walk as one part: what a single thread runs, and the fallback for any part no
// kernel takes.
constexpr WalkPart whole_walk(int n) {
  const LaneLayout l = layout_for(n);
  return WalkPart{0, l.wide, l.narrow, true};
}
constexpr bool every_order_walks_whole() {
  for (int n = 3; n <= kMaxOrder; ++n)
    if (!walk_fits(n, whole_walk(n))) return false;
  return true;
}
static_assert(every_order_walks_whole());

// The parts of the walk for `threads` threads: the cheapest split into runs, and among equally
// cheap ones the finest (a worker slowed by other programs then holds up less). The part with
// the determinant comes first, so that the caller starts the longest chain at once.
int plan_parts(int n, unsigned threads, VectorWidth width, WalkPart* parts) {
  const int blocks = (n + 1) / 2;
  if (threads <= 1 || n < kThreadedOrder) {
    parts[0] = whole_walk(n);
    return 1;
  }
  const int most = static_cast<int>(std::min(
      {threads, static_cast<unsigned>(kMaxParts), static_cast<unsigned>(blocks)}));
  BlockRun best[kMaxParts] = {{0, blocks}};
  int best_count = 1;
  int best_cost = part_cost(part_of(best[0], blocks), width);
  // Bit b of `cuts` set: a part ends after block b.
  for (unsigned cuts = 1; cuts < (1u << (blocks - 1)); ++cuts) {
    BlockRun runs[kMaxParts];
    int count = 0;
    bool fits = true;
    int cost = 0;
    for (int b = 0, first = 0; b < blocks && fits; ++b) {
      if (b + 1 < blocks && !(cuts & (1u << b))) continue;
      // A run starting at an odd block cannot use 4-wide vectors (they need 32-byte alignment).
      const WalkPart part = part_of({first, b + 1}, blocks);
      fits = count < most && walk_fits(n, part);
      if (!fits) break;
      runs[count] = {first, b + 1};
      cost = std::max(cost, part_cost(part, width));
      ++count;
      first = b + 1;
    }
    if (fits && (cost < best_cost || (cost == best_cost && count > best_count))) {
      best_cost = cost;
      best_count = count;
      for (int i = 0; i < count; ++i) best[i] = runs[i];
    }
  }
  parts[0] = part_of(best[best_count - 1], blocks);
  for (int i = 0; i + 1 < best_count; ++i) parts[i + 1] = part_of(best[i], blocks);
  return best_count;
}

struct WalkJob {
  VectorWidth width;
  const LaneMatrices* lanes;
  const WalkPart* parts;
  WalkSums* sums;
  bool* walked;
};

void run_part(void* context, unsigned index) {
  const auto& job = *static_cast<const WalkJob*>(context);
  job.walked[index] = run_walk(job.width, *job.lanes, job.parts[index], job.sums[index]);
}

// The determinant and every minor's total, in `sums[c * slots + l]` for minor (l, c).
double walk_all(int n, const VarMatrix& a, unsigned threads, VectorWidth width, LaneMatrices& m,
                double* sums) {
  fill_lanes(n, a, m);
  WalkPart parts[kMaxParts];
  int count = plan_parts(n, threads, width, parts);
  WalkSums out[kMaxParts];
  bool walked[kMaxParts] = {};
  WalkJob job{width, &m, parts, out, walked};
  if (count == 1 || !WalkPool::shared(default_threads() - 1).run(static_cast<unsigned>(count),
                                                                 run_part, &job)) {
    for (int i = 0; i < count; ++i) run_part(&job, static_cast<unsigned>(i));
  }
  if (!std::all_of(walked, walked + count, [](bool w) { return w; })) {
    // A part no kernel takes, or a width this machine lacks: the whole walk, 2-wide if need be.
    count = 1;
    parts[0] = whole_walk(n);
    if (!run_walk(width, m, parts[0], out[0])) run_walk(VectorWidth::sse2, m, parts[0], out[0]);
  }
  double det = 0.0;
  for (int i = 0; i < count; ++i) {
    const WalkPart& p = parts[i];
    const int width_slots = 4 * p.wide + 2 * p.narrow;
    for (int c = 0; c < n; ++c)
      for (int s = p.first_slot; s < p.first_slot + width_slots; ++s)
        sums[c * m.slots + s] = out[i].sums[c * m.slots + s];
    if (p.with_det) det = out[i].det;
  }
  return det;
}

}  // namespace

bool width_supported(VectorWidth width) {
  switch (width) {
    case VectorWidth::sse2: return simd_lanes::supported<simd_lanes::sse2_target>();
    case VectorWidth::avx2: return simd_lanes::supported<simd_lanes::avx2_target>();
  }
  return false;
}

VectorWidth best_width() {
  return width_supported(VectorWidth::avx2) ? VectorWidth::avx2 : VectorWidth::sse2;
}

unsigned default_threads() {
  // Counted once, as the pool's workers are started once: reading the affinity mask and the
  // cgroup files every call would cost more than the whole walk at the small orders.
  static const unsigned threads = std::clamp(usable_cpus(), 1u, static_cast<unsigned>(kMaxParts));
  return threads;
}

void det_inv_with(int16_t n, const VarMatrix& matrix, double& det, VarMatrix& inverse,
                  int16_t& status, unsigned threads, VectorWidth width) {
  status = kDetOk;
  if (n < 2 || n > 10) {
    status = kDetBadOrder;
    return;
  }
  const auto N = static_cast<std::size_t>(n);
  VarMatrix cof{};  // cof[i][j]: cofactor of element (i, j), 1-based
  double d = 0.0;
  if (n == 2) {
    d = closed_form_det(matrix);
    if (d == 0.0) {
      status = kDetZero;
      return;
    }
    cof[1][1] = matrix[2][2];
    cof[1][2] = -matrix[2][1];
    cof[2][1] = -matrix[1][2];
    cof[2][2] = matrix[1][1];
  } else {
    LaneMatrices lanes;
    alignas(64) double sums[kMaxOrder * kMaxSlots];
    d = walk_all(n, matrix, threads, width, lanes, sums);
    if (d == 0.0) {
      status = kDetZero;
      return;
    }
    for (int l = 0; l < n; ++l) {
      for (int c = 0; c < n; ++c) {
        const double walked = sums[c * lanes.slots + l];
        // The minor's own total: the walk's with the sign of (-1)^(n-1-c), +0 staying +0.
        const double total = (walked == 0.0) ? 0.0 : ((n - 1 - c) % 2 != 0 ? -walked : walked);
        cof[static_cast<std::size_t>(l + 1)][static_cast<std::size_t>(c + 1)] =
            ((l + c) % 2 == 0) ? total : -total;
      }
    }
  }
  const double reciprocal = 1.0 / d;  // multiplied, never divided: 10^-1 * 6 is 0.6000000000000001
  det = d;
  for (std::size_t i = 1; i <= N; ++i)
    for (std::size_t j = 1; j <= N; ++j) inverse[i][j] = cof[j][i] * reciprocal;
}

}  // namespace det_inv_detail

void DET_INV(int16_t n, const VarMatrix& matrix, double& det, VarMatrix& inverse,
             int16_t& status) {
  det_inv_detail::det_inv_with(n, matrix, det, inverse, status, det_inv_detail::default_threads(),
                               det_inv_detail::best_width());
}

}  // namespace tesmera
