#pragma once
// The machine layer of the determinant kernel: the vector types it computes with, their few
// operations, and the instruction sets it is compiled for. Everything in the kernel that depends
// on the compiler or on the processor is here; det_inv_walk.cpp is written once against it.
//
// Lanes. `lanes2` and `lanes4` hold 2 and 4 doubles (GCC/clang vector extensions). +, - and *
// act lane by lane with the rounding of the scalar operations: contraction into FMA is off for
// the whole build and no target below enables FMA, so a lane gives the same bits whatever vector
// it sits in. Values move between vectors and the double tables only through load() and
// store(), which need the address aligned to the vector's size.
//
// Targets. A target names an instruction set and the widest vector the kernel uses on it:
//   sse2_target   every x86-64, and the generic code elsewhere: lanes2 only
//   avx2_target   lanes4 as well, where the processor and the system support AVX2
// supported<Target>() says whether this machine can run code compiled for it.
//
// Kernels. A kernel is a class with `template <class Target> static void run(Args...)` whose
// body is all inline (TESMERA_LANES_INLINE); compiled_for<Target, Kernel>::call is its one
// out-of-line copy, compiled for that target's instruction set, so that each copy keeps its
// vectors in registers from the first operation to the last.
//
// Build flags that belong to this layer (set in this folder's CMakeLists.txt for the kernel's
// source): -Wno-psabi, since these vector types never cross a call boundary in the plain x86-64
// copy; and, for GCC, -O2 with scheduling before register allocation, which keeps the running
// totals in registers (about 10 % faster than -O3 here).

#include <cstdint>

namespace tesmera::simd_lanes {

#define TESMERA_LANES_INLINE [[gnu::always_inline]] inline
#define TESMERA_LANES_INLINE_LAMBDA __attribute__((always_inline))

using lanes2 = double __attribute__((vector_size(16)));
using lanes4 = double __attribute__((vector_size(32)));

template <class V>
inline constexpr int lane_count = static_cast<int>(sizeof(V) / sizeof(double));

namespace access {
// The same vectors for access through pointers to double tables.
template <class V>
struct of;
template <>
struct of<lanes2> {
  using type = double __attribute__((vector_size(16), may_alias));
};
template <>
struct of<lanes4> {
  using type = double __attribute__((vector_size(32), may_alias));
};
}  // namespace access

template <class V>
TESMERA_LANES_INLINE V load(const double* p) {
  return *reinterpret_cast<const typename access::of<V>::type*>(p);
}
template <class V>
TESMERA_LANES_INLINE void store(double* p, V v) {
  *reinterpret_cast<typename access::of<V>::type*>(p) = v;
}
/// Lane i of v.
template <class V>
TESMERA_LANES_INLINE double lane(V v, int i) {
  return v[i];
}

/// The same pointer, its value hidden from the optimiser: loads through two copies are then not
/// merged into one. GCC would otherwise hoist the loads of consecutive blocks out of them and
/// spill most of them to the stack.
template <class T>
TESMERA_LANES_INLINE T* fresh(T* p) {
  asm("" : "+r"(p));
  return p;
}

struct sse2_target {
  static constexpr int widest = 2;
};
struct avx2_target {
  static constexpr int widest = 4;
};

#if defined(__x86_64__) || defined(__i386__)
#define TESMERA_LANES_AVX2 __attribute__((target("avx2")))
#else
#define TESMERA_LANES_AVX2
#endif

template <class Target>
bool supported();
template <>
inline bool supported<sse2_target>() {
  return true;
}
template <>
inline bool supported<avx2_target>() {
#if defined(__x86_64__) || defined(__i386__)
  __builtin_cpu_init();  // in case this runs before the constructors that do it
  return __builtin_cpu_supports("avx2");  // also checks that the system saves the registers
#else
  return false;  // only the generic copy exists here
#endif
}

template <class Target, class Kernel>
struct compiled_for;
template <class Kernel>
struct compiled_for<sse2_target, Kernel> {
  template <class... Args>
  static void call(Args... args) {
    Kernel::template run<sse2_target>(args...);
  }
};
template <class Kernel>
struct compiled_for<avx2_target, Kernel> {
  template <class... Args>
  TESMERA_LANES_AVX2 static void call(Args... args) {
    Kernel::template run<avx2_target>(args...);
  }
};

}  // namespace tesmera::simd_lanes
