#include "matrix/instruction_set.h"

namespace tesmera {

bool isa_available(Isa isa) {
  if (isa == Isa::baseline) return true;
#if defined(__x86_64__)
  // The level's parts that the compiler may use in these kernels (every processor with AVX2 and
  // FMA has the rest of the level; clang 14 knows no names for the others).
  return __builtin_cpu_supports("avx2") && __builtin_cpu_supports("fma") &&
         __builtin_cpu_supports("avx") && __builtin_cpu_supports("bmi") &&
         __builtin_cpu_supports("bmi2");
#else
  return false;
#endif
}

Isa best_isa() { return isa_available(Isa::x86_64_v3) ? Isa::x86_64_v3 : Isa::baseline; }

}  // namespace tesmera
