#pragma once
// The walk that yields the determinant and all minors of a matrix of order n = 3..10 at once.
// det_inv.cpp explains the scheme; this header holds the data the walk reads and writes.
//
// Lanes: lane l (0-based) stands for the minors with row l removed, so it holds the n - 1 rows
// of the matrix other than row l, in order. Lane n - 1 holds rows 0..n-2, whose products are
// also the determinant's prefixes. Lanes sit side by side in slots, several per vector: the
// first vectors are 4 wide, the last may be 2 wide (layout_for below). The vector types and the
// instruction sets are those of simd_lanes.h.

#include "matrix/det_inv_detail.h"

namespace tesmera::det_inv_detail {

inline constexpr int kMaxOrder = 10;
inline constexpr int kMaxSlots = 12;  // 10 lanes rounded up to whole 4-wide vectors

/// How the lanes of order n are grouped into vectors: `wide` vectors of 4 lanes, then `narrow`
/// vectors of 2; `slots` is the stride between columns, a multiple of 4 (32 bytes).
struct LaneLayout {
  int wide = 0;
  int narrow = 0;
  int slots = 0;
};
constexpr LaneLayout layout_for(int n) {
  const int rest = n % 4;
  LaneLayout l;
  l.wide = n / 4 + (rest == 3 ? 1 : 0);
  l.narrow = (rest == 1 || rest == 2) ? 1 : 0;
  l.slots = 4 * l.wide + 4 * l.narrow;
  return l;
}

/// Read-only input of every walk: element (row k, column c) of lane s at [k][c * slots + s].
/// `neg` holds the same values negated (exact), for the children of odd rank. `last_row` holds
/// the matrix's last row in the slot of lane n - 1 and 0 elsewhere: the determinant's factor.
struct LaneMatrices {
  int n = 0;
  int slots = 0;
  alignas(64) double pos[kMaxOrder - 1][kMaxOrder * kMaxSlots];
  alignas(64) double neg[kMaxOrder - 1][kMaxOrder * kMaxSlots];
  alignas(64) double last_row[kMaxOrder * kMaxSlots];
};

/// One walk over the lanes of `wide` 4-wide then `narrow` 2-wide vectors from slot
/// `first_slot` (a multiple of 4 when wide > 0); wide and narrow are 0..2. The part that holds
/// lane n - 1 in its last vector may also carry the determinant's chain.
struct WalkPart {
  int first_slot = 0;
  int wide = 0;
  int narrow = 0;
  bool with_det = false;
};

/// What a walk writes: sums[c * slots + s] is the walk's sum of the minor (lane s, column c),
/// for the part's own slots only; det the determinant's total when the part carries it.
struct WalkSums {
  alignas(64) double sums[kMaxOrder * kMaxSlots];
  double det = 0.0;
};

/// True when a kernel walks `part` of a matrix of order n: 1..4 vectors, at most 2 of each
/// width, inside the layout, 4-wide vectors on 32-byte slots; with the determinant only when
/// lane n - 1 is in the part's last two slots, where its chain is kept.
constexpr bool walk_fits(int n, const WalkPart& part) {
  if (n < 3 || n > kMaxOrder) return false;
  if (part.wide < 0 || part.wide > 2 || part.narrow < 0 || part.narrow > 2) return false;
  const int width = 4 * part.wide + 2 * part.narrow;
  const int end = part.first_slot + width;
  if (width == 0 || part.first_slot < 0 || end > layout_for(n).slots) return false;
  if (part.first_slot % (part.wide > 0 ? 4 : 2) != 0) return false;
  return !part.with_det || (n - 1 >= end - 2 && n - 1 < end);
}

/// The vectors the kernel of that width walks side by side for `part`: a 4-wide vector is one
/// with AVX2 and two 2-wide halves without (simd_lanes.h).
constexpr int walk_vectors(const WalkPart& part, VectorWidth width) {
  return (width == VectorWidth::avx2 ? 1 : 2) * part.wide + part.narrow;
}

/// Runs one part of the walk with the kernel of the given width. Returns false, having written
/// nothing, when no kernel fits the part (walk_fits) or this machine lacks that width.
bool run_walk(VectorWidth width, const LaneMatrices& m, const WalkPart& part, WalkSums& out);

}  // namespace tesmera::det_inv_detail
