#pragma once
// Parallel analysis for tables of any size: the line of parallel_analysis.h without the
// simulated data. Draw i's dispersion matrix comes straight from its law: for m independent
// normal samples, centred, m times the covariance matrix (divisor m) is a Wishart matrix
// W ~ W_n(m - 1, Sigma), drawn by Bartlett's decomposition W = L L^T with L lower triangular,
// L(i,i) = sqrt of a chi-square with m - i degrees of freedom (i = 1..n) and L(i,j) standard
// normal below the diagonal. The covariance kind analyses D W D / m, D = diag(sd); the
// correlation kind W's correlation matrix W(i,j) / sqrt(W(i,i) W(j,j)) (the roots apart where
// the product leaves the range of a double). Eigenvalues by Eigen's tridiagonal solver: a noise
// line needs them accurate relative to the largest, not each to itself.
//
// The bits are the same for any thread count (each draw is one thread's, and the solver's
// arithmetic is fixed by the build):
// - draw i (0-based) takes its own DeviateSource (analysis/random_deviates.h), seeded with
//   parallel_analysis_draw_seed(seed, i), the data method's seeds;
// - L is filled row by row, i = 1..n: the normals L(i,1) .. L(i,i-1), then the chi-square of
//   L(i,i) (df = m - i);
// - W(i,j) = sum over k = 1..min(i,j) of L(i,k) L(j,k), k ascending; the covariance kind takes
//   (W(i,j) / m) * sd(i) * sd(j), left to right;
// - the percentile is nearest_rank_percentile over the draws, as the data method's.
//
// Draws: a draw costs about n^3 (its product and the solver), so above 100 variables fewer than
// asked are drawn, keeping draws * n^3 within kWishartDrawBudget (1000 draws at n = 100), but
// never fewer than kWishartMinDraws (nor more than asked): 125 at n = 200 and 100 from n = 216
// on. Measured on one thread (m = 1e6, correlation): 0.14 s for the line of 50 variables,
// 0.4 s for 200 and 3.5 s for 500, divided by the threads used.
// The result states the draws made.

#include <cstdint>
#include <vector>

#include "analysis/parallel_analysis.h"

namespace tesmera {

/// The most variables the Wishart method takes.
inline constexpr int kMaxWishartVariables = 500;
inline constexpr int kWishartMinDraws = 100;
inline constexpr double kWishartDrawBudget = 1000.0 * 100.0 * 100.0 * 100.0;

/// The draws made for n variables when `requested` are asked for.
int wishart_draws(int n, int requested);

/// The Wishart method's line: done; no_data unless 2 <= n <= kMaxWishartVariables and m > n
/// (with m <= n samples every dispersion matrix is singular) or the options are unusable;
/// singular for a variance (covariance kind) that is not finite and > 0; not_converged;
/// cancelled. `variances` 0-based, n of them.
ParallelAnalysisResult parallel_analysis_wishart(std::uint64_t m, int n, bool correlation,
                                                 const std::vector<double>& variances,
                                                 const ParallelAnalysisOptions& options = {});

/// The dispersion matrix (n x n row-major) of draw `index` of the scheme above; `sd` n
/// standard deviations (unused for the correlation kind).
std::vector<double> wishart_draw_matrix(std::uint64_t m, int n, bool correlation,
                                        const std::vector<double>& sd, std::uint64_t seed,
                                        std::uint64_t index);

}  // namespace tesmera
