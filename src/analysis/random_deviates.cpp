/*
 * Turns the engine's uniforms into normal and chi-square deviates by rejection, so the uniforms
 * used by a call vary and the order of calls decides each later value.
 */
#include "analysis/random_deviates.h"

#include <cmath>

#include "analysis/parallel_analysis.h"

namespace tesmera {

double DeviateSource::normal() {
  if (has_spare_) {
    has_spare_ = false;
    return spare_;
  }
  double u = 0.0;
  double v = 0.0;
  double s = 0.0;
  // s = 0 is redrawn because the factor below divides by s and takes its logarithm.
  do {
    u = 2.0 * uniform() - 1.0;
    v = 2.0 * uniform() - 1.0;
    s = u * u + v * v;
  } while (s >= 1.0 || s == 0.0);
  const double f = std::sqrt(-2.0 * portable_log(s) / s);
  spare_ = v * f;
  has_spare_ = true;
  return u * f;
}

double DeviateSource::chi_square(std::uint64_t df) {
  if (df <= 1) {
    const double z = normal();
    return z * z;
  }
  // For df = 2, d = 2/3 and c is about 0.408, so a normal below about -2.45 is drawn again.
  const double d = static_cast<double>(df) / 2.0 - 1.0 / 3.0;
  const double c = 1.0 / std::sqrt(9.0 * d);
  for (;;) {
    const double x = normal();
    double v = 1.0 + c * x;
    if (!(v > 0.0)) continue;
    v = v * v * v;
    const double u = uniform();
    const double x2 = x * x;
    if (u < 1.0 - 0.0331 * (x2 * x2)) return 2.0 * (d * v);
    // ln 0 is minus infinity, below anything.
    if (u == 0.0 || portable_log(u) < 0.5 * x2 + d * (1.0 - v + portable_log(v))) {
      return 2.0 * (d * v);
    }
  }
}

}  // namespace tesmera
