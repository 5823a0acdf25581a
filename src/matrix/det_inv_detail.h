#pragma once
// Internal controls of DET_INV for tests and benchmarks: the vector width of the kernel and the
// number of threads. Every choice gives the same bits; only the speed differs.

#include <cstdint>

#include "core/analysis_state.h"

namespace tesmera::det_inv_detail {

enum class VectorWidth {
  sse2,  ///< 128-bit vectors, every x86-64
  avx2,  ///< 256-bit vectors where the processor and the system support AVX2
};

/// True when this machine can run the kernel of that width.
bool width_supported(VectorWidth width);
/// The widest supported width: what DET_INV uses.
VectorWidth best_width();
/// Threads DET_INV uses at the large orders: the CPUs this process may use (usable_cpus(),
/// counted on the first call), at most as many as it has independent parts to give them.
unsigned default_threads();

/// DET_INV with the width and the thread count chosen (1 = all on the calling thread; more are
/// taken from a pool kept for the life of the program and created on first use).
void det_inv_with(int16_t n, const VarMatrix& matrix, double& det, VarMatrix& inverse,
                  int16_t& status, unsigned threads, VectorWidth width);

}  // namespace tesmera::det_inv_detail
