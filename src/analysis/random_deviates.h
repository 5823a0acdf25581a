#pragma once
// The random deviates of parallel analysis, the same bits on every machine: one std::mt19937_64
// (defined bit for bit by the C++ standard) and only +, -, *, /, sqrt and portable_log on top.
// - uniform(): (engine() >> 11) * 2^-53, in [0, 1).
// - normal(): Marsaglia's polar method: u = 2a - 1, v = 2b - 1 from two uniforms, rejected
//   unless 0 < s = u*u + v*v < 1, then u*f is returned and v*f kept for the next call, with
//   f = sqrt(-2 ln s / s). A uniform drawn in between leaves the kept deviate where it is.
// - chi_square(df): for df = 1 the square of one normal(); for df >= 2, 2 * G with G of the
//   gamma law of shape a = df / 2 by Marsaglia and Tsang's method: d = a - 1/3,
//   c = 1 / sqrt(9 d); repeat: x = normal(), v = 1 + c x, again unless v > 0; v = v*v*v,
//   u = uniform(); accept d v when u < 1 - 0.0331 (x*x)*(x*x), or when u is 0 or
//   ln u < 0.5 x*x + d (1 - v + ln v).
// ln is portable_log (a system's log may round differently).

#include <cstdint>
#include <random>

namespace tesmera {

class DeviateSource {
 public:
  explicit DeviateSource(std::uint64_t seed) : engine_(seed) {}

  double uniform() { return static_cast<double>(engine_() >> 11) * 0x1.0p-53; }
  double normal();
  /// df >= 1.
  double chi_square(std::uint64_t df);

 private:
  std::mt19937_64 engine_;
  double spare_ = 0.0;
  bool has_spare_ = false;
};

}  // namespace tesmera
