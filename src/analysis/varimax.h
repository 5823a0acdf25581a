#pragma once
// Varimax rotation of the first K loadings: the orthogonal rotation that makes each rotated
// component's squared loadings as spread out as it can (a few large, the rest near 0), which is
// easier to read than the unrotated solution. It changes how the kept variance is shared out
// among the K components, never how much they keep: each variable's communality and the sum
// over the K components stay as they were.
//
// Kaiser normalisation: each row (variable) is scaled to unit length before the rotation and
// back after it, so that variables with a large communality do not dominate. The rotation is
// the classical iteration on the criterion's gradient: with Z = X T,
//   B = Xᵀ (Z∘Z∘Z − Z diag(Σ_v Z²) / p),   B = U S Vᵀ (SVD),   T ← U Vᵀ,
// until the relative change of the varimax criterion
//   V = Σ_j [ Σ_v z(v,j)⁴ / p − (Σ_v z(v,j)² / p)² ]
// falls below the tolerance and the rotation has stopped moving, or the iteration cap is
// reached, which the result reports. The criterion alone is not enough: it is flat at its
// maximum (it changes with the square of the rotation's distance from it), so a change of 1e-14
// in V still leaves the loadings some 1e-7 away; the rotation matrix's own change is first
// order and settles them to about 1e-12.
//
// The plain step can overshoot: about a clean simple structure it lands as far beyond the
// maximum as it started before it and swings back and forth for ever, and elsewhere it can
// lower the criterion. So a step that turns back against the previous one is halved, and one
// that still lowers the criterion is replaced by a shorter one along the gradient that raises it.
//
// Two components have a closed form (Kaiser's angle, varimax.cpp), the criterion's global
// maximum: no iteration, which could stop at the stationary minimum where it starts on some
// tables. For more, the criterion can have several local maxima: the iteration runs from the
// unrotated loadings and from random_starts random rotations (a fixed seed, so every run
// gives the same), and the highest criterion is kept; the result says how many starts reached
// it (within kVarimaxStartsTolerance of it, relative).
//
// The solution is unique up to the order and sign of its columns: each rotated column is given
// a positive sum, and the columns are ordered by their sums of squared loadings, descending
// (ties keep the order the iteration left them in).

#include <cstdint>
#include <vector>

#include "analysis/loadings.h"
#include "core/analysis_state.h"
#include "core/data_names.h"
#include "core/texts.h"

namespace tesmera {

inline constexpr double kVarimaxTolerance = 1e-14;
inline constexpr int kVarimaxMaxIterations = 1000;
inline constexpr int kVarimaxRandomStarts = 10;
inline constexpr std::uint64_t kVarimaxSeed = 20270102;
/// Starts whose criterion is within this (relative) of the highest reached it.
inline constexpr double kVarimaxStartsTolerance = 1e-10;

struct VarimaxOptions {
  double tolerance = kVarimaxTolerance;  ///< relative change of the criterion that ends it
  double rotation_tolerance = 1e-13;  ///< largest change of a rotation matrix element, likewise
  int max_iterations = kVarimaxMaxIterations;  ///< at least 1, for each start
  int random_starts = kVarimaxRandomStarts;    ///< besides the unrotated one; K >= 3 only
  std::uint64_t seed = kVarimaxSeed;           ///< of the random starts
};

enum class VarimaxStatus {
  converged,      ///< the criterion and the rotation stopped changing (both tolerances met)
  iteration_cap,  ///< stopped at max_iterations: the rotation is the last one reached
  no_data,        ///< K outside 2..the loadings' components, or options unusable: nothing rotated
};

struct VarimaxResult {
  VarimaxStatus status = VarimaxStatus::no_data;
  int var_count = 0;
  int component_count = 0;  ///< K
  int iterations = 0;       ///< SVD steps taken from the start kept; 1 for the closed form
  int starts = 0;           ///< rotations the iteration started from; 1 for the closed form
  int starts_at_best = 0;   ///< how many of them reached the highest criterion
  double criterion = 0.0;   ///< V of the normalised rotated loadings at the end
  /// rotated.value[v][j] (1-based): the rotated loadings, rotated = L_K · rotation. Its
  /// correlation table is the rotated one of the correlations; component_count is K.
  Loadings rotated;
  /// rotation[k][j] (1..K): the orthogonal matrix taking the first K loadings to the rotated
  /// ones, its columns in the rotated components' order and sign.
  ComponentMatrix rotation;
  ComponentVector sums_of_squares;  ///< [j]: Σ_v rotated(v, j)²
  ComponentVector shares;  ///< [j]: sums_of_squares[j] / the total variance; they add up to the
                       ///< cumulative contribution of the first K components
};

/// Rotates the first `components` columns of `loadings` (all n variables).
VarimaxResult varimax(const Loadings& loadings, int components, const VarimaxOptions& options = {});

/// Standardised component scores of sample s (1..m) for components 1..K: the score less the
/// component's mean score, over the square root of its eigenvalue, so that each has mean 0 and
/// variance 1 (population divisor m, as the dispersion matrix). 0 for a component whose
/// eigenvalue is not positive. Row 0 unused.
std::vector<VarVector> standardised_scores(const AnalysisState& results, int components);

/// The rotated component scores: the standardised scores of the first K components times the
/// rotation matrix. Row 0 unused; empty when the rotation has no data.
std::vector<VarVector> rotated_scores(const AnalysisState& results, const VarimaxResult& rotation);

/// "回転後の主成分2".
Message rotated_heading(int j);

}  // namespace tesmera
