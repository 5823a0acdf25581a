#pragma once
// Powers of two that bring a variable's values near 1 before sums of their products are taken:
// multiplying by a power of two is exact (short of the subnormals), so the scaled sums carry
// the bits of the unscaled ones where those fitted, and fit where those overflowed (values near
// 1e153) or sank into the subnormals (near 1e-160).

#include <cmath>

namespace tesmera {

/// e with every magnitude up to `largest` below 2^e, largest >= 2^(e-1) (0 for 0 and for what
/// is not finite): values scaled by 2^-e lie in (-1, 1).
inline int scale_exponent(double largest) {
  if (!(largest > 0.0) || !std::isfinite(largest)) return 0;
  int e = 0;
  (void)std::frexp(largest, &e);
  return e;
}

/// Within 2^±250 sums of a thousand squares stay ordinary numbers, deviations included (they
/// are at least 2^-52 of the values): data there are analysed unscaled, bit for bit as ever.
inline constexpr int kOrdinaryExponent = 250;

}  // namespace tesmera
