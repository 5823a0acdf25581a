#pragma once
// The parallel-analysis line of parallel_analysis.h, for tables of every size, without simulated
// data. Draw i's dispersion matrix comes straight from its law: for m independent normal
// samples, centred, m times the covariance matrix (divisor m) is a Wishart matrix
// W ~ W_n(m - 1, Sigma), drawn by Bartlett's decomposition W = L L^T, L of n rows and
// c = min(m - 1, n) columns, lower triangular: L(i,i) = sqrt of a chi-square with m - i degrees
// of freedom (i = 1..c) and L(i,j) standard normal below the diagonal (j < i, j <= c). That is
// the law of the simulated data's own cross-products, exactly, also for m <= n (then W has rank
// m - 1): the centred data are m - 1 independent normal rows in disguise (Helmert), and the
// triangular factor of their QR decomposition has these entries. A draw costs n(n-1)/2 normals
// and c chi-squares instead of m n normals. The covariance kind analyses D W D / m,
// D = diag(sd); the correlation kind W's correlation matrix W(i,j) / sqrt(W(i,i) W(j,j)) (the
// roots apart where the product leaves the range of a double). Eigenvalues by Eigen's
// tridiagonal solver: a noise line needs them accurate relative to the largest, not each to
// itself.
//
// The bits are the same for any thread count (each draw is one thread's, and the solver's
// arithmetic is fixed by the build):
// - draw i (0-based) takes its own DeviateSource (analysis/random_deviates.h), seeded with
//   parallel_analysis_draw_seed(seed, i);
// - L is filled row by row, i = 1..n: the normals L(i,1) .. L(i,min(i-1,c)), then, for i <= c,
//   the chi-square of L(i,i) (df = m - i);
// - W(i,j) = sum over k = 1..min(i,j,c) of L(i,k) L(j,k), k ascending; the covariance kind takes
//   (W(i,j) / m) * sd(i) * sd(j), left to right;
// - the percentile is nearest_rank_percentile over the draws.
//
// Draws: a draw costs about n^3 (its product and the solver), so above 100 variables fewer than
// asked are drawn, keeping draws * n^3 within kWishartDrawBudget (1000 draws at n = 100), but
// never fewer than kWishartMinDraws (nor more than asked): 125 at n = 200 and 100 from n = 216
// on. Measured on one thread (m = 1e6, correlation): 0.14 s for the line of 50 variables,
// 0.4 s for 200 and 3.5 s for 500, divided by the threads used; 9 ms for 1000 draws of 10
// (a quarter of it seeding each draw's generator, half the solver), less than the rest of a
// run takes, so the line is neither cached nor drawn by a faster generator.
// The result states the draws made.

#include <cstdint>
#include <vector>

#include "analysis/parallel_analysis.h"

namespace tesmera {

/// The most variables the Wishart method takes.
inline constexpr int kMaxWishartVariables = 500;
inline constexpr int kWishartMinDraws = 100;
inline constexpr double kWishartDrawBudget = 1000.0 * 100.0 * 100.0 * 100.0;
/// The least work (draws * n^3) worth a thread of its own.
inline constexpr double kWishartWorkPerThread = 250000.0;

/// The draws made for n variables when `requested` are asked for.
int wishart_draws(int n, int requested);

/// The threads used for `draws` draws of n variables when `requested` (>= 1) may run: no more
/// than the work is worth (kWishartWorkPerThread each), at least 1.
int wishart_threads(int n, int draws, int requested);

/// The Wishart method's line: done; no_data unless 2 <= n <= kMaxWishartVariables and m > n
/// (the tables beyond the exact engine's limits; within them parallel_analysis takes any
/// m >= 2) or the options are unusable;
/// singular for a variance (covariance kind) that is not finite and > 0; not_converged;
/// cancelled. `variances` 0-based, n of them.
ParallelAnalysisResult parallel_analysis_wishart(std::uint64_t m, int n, bool correlation,
                                                 const std::vector<double>& variances,
                                                 const ParallelAnalysisOptions& options = {});

/// The line of `draws` (>= 1) draws of the scheme above, for counts and options already checked
/// (m >= 2, n >= 2, a usable percent); `sd` n standard deviations, unused for the correlation
/// kind: done, not_converged or cancelled. Both parallel_analysis and the function above end here.
ParallelAnalysisResult wishart_line(std::uint64_t m, int n, bool correlation,
                                    const std::vector<double>& sd, int draws,
                                    const ParallelAnalysisOptions& options);

/// The dispersion matrix (n x n row-major) of draw `index` of the scheme above, m >= 2; `sd` n
/// standard deviations (unused for the correlation kind).
std::vector<double> wishart_draw_matrix(std::uint64_t m, int n, bool correlation,
                                        const std::vector<double>& sd, std::uint64_t seed,
                                        std::uint64_t index);

}  // namespace tesmera
