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

/// Multiplication by 2^e, as ldexp(x, e) gives it: where 2^e is itself a double (e from -1074
/// to 1023) one multiplication, which rounds the exact product as ldexp does; else ldexp.
class PowerOfTwo {
 public:
  explicit PowerOfTwo(int e) : e_(e), factor_(e >= -1074 && e <= 1023 ? std::ldexp(1.0, e) : 0.0) {}
  double of(double x) const { return factor_ != 0.0 ? x * factor_ : std::ldexp(x, e_); }

 private:
  int e_;
  double factor_;
};

/// Within 2^±250 sums of a thousand squares stay ordinary numbers, deviations included (they
/// are at least 2^-52 of the values): data there are analysed unscaled, bit for bit as ever.
inline constexpr int kOrdinaryExponent = 250;

}  // namespace tesmera
