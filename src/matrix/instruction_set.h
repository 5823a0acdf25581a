#pragma once
// The instruction sets the hot kernels are built for, and which of them this processor runs.
// Each kernel is compiled once for the baseline processor and once for x86-64-v3 (AVX2) and
// both copies give the same bits: contraction into FMA is off for the whole build.

namespace tesmera {

enum class Isa { baseline, x86_64_v3 };

/// True when this processor runs code built for `isa`.
bool isa_available(Isa isa);
/// The widest of them this processor runs.
Isa best_isa();

}  // namespace tesmera
