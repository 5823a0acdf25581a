#pragma once
// The tables are std::arrays, indexed by size_t, while counts and 1-based positions are ints
// (the state keeps its counts as int16_t). ix() is the one conversion between the two; loops
// over a table convert their count once and count in size_t.

#include <cassert>
#include <cstddef>

namespace tesmera {

/// A position (never negative) as a table index.
constexpr std::size_t ix(int i) {
  assert(i >= 0);
  return static_cast<std::size_t>(i);
}

}  // namespace tesmera
