#include "large/comoment_kernel.h"

#include <algorithm>

namespace tesmera::large {

namespace {

// Tiles of 4 x kTileColumns cells (eight vector registers of sums) over panels of rows that
// stay in the cache, so that a wide table is not one pass over the whole matrix per row. The
// cells are vectorised across, never the rows, and nothing is contracted into a fused
// multiply-add (-ffp-contract=off): every build adds the same products in the same order.
template <std::size_t kTileColumns>
[[gnu::always_inline]] inline void products(const double* d, std::size_t rows, std::size_t n,
                                            double* m) {
  constexpr std::size_t kTileRows = 4;
  constexpr std::size_t kPanel = 128;  // rows at a time: 128 x 500 deviations in 512 KiB
  for (std::size_t r0 = 0; r0 < rows; r0 += kPanel) {
    const std::size_t r1 = std::min(rows, r0 + kPanel);
    for (std::size_t i0 = 0; i0 < n; i0 += kTileRows) {
      const std::size_t i_count = std::min(kTileRows, n - i0);
      for (std::size_t j0 = i0 - i0 % kTileColumns; j0 < n; j0 += kTileColumns) {
        const std::size_t j_count = std::min(kTileColumns, n - j0);
        if (i_count == kTileRows && j_count == kTileColumns) {
          double acc[kTileRows][kTileColumns];
          for (std::size_t a = 0; a < kTileRows; ++a) {
            for (std::size_t b = 0; b < kTileColumns; ++b) acc[a][b] = m[(i0 + a) * n + j0 + b];
          }
          for (std::size_t r = r0; r < r1; ++r) {
            const double* row = d + r * n;
            for (std::size_t a = 0; a < kTileRows; ++a) {
              const double da = row[i0 + a];
              for (std::size_t b = 0; b < kTileColumns; ++b) acc[a][b] += da * row[j0 + b];
            }
          }
          for (std::size_t a = 0; a < kTileRows; ++a) {
            for (std::size_t b = 0; b < kTileColumns; ++b) {
              if (j0 + b >= i0 + a) m[(i0 + a) * n + j0 + b] = acc[a][b];
            }
          }
          continue;
        }
        // The edges of the matrix, cell by cell in the same order.
        for (std::size_t a = 0; a < i_count; ++a) {
          const std::size_t i = i0 + a;
          for (std::size_t b = 0; b < j_count; ++b) {
            const std::size_t j = j0 + b;
            if (j < i) continue;
            double cell = m[i * n + j];
            for (std::size_t r = r0; r < r1; ++r) cell += d[r * n + i] * d[r * n + j];
            m[i * n + j] = cell;
          }
        }
      }
    }
  }
}

void products_baseline(const double* d, std::size_t rows, std::size_t n, double* m) {
  products<8>(d, rows, n, m);
}

#if defined(__x86_64__)
__attribute__((target("arch=x86-64-v3"))) void products_v3(const double* d, std::size_t rows,
                                                              std::size_t n, double* m) {
  products<8>(d, rows, n, m);
}
#endif

}  // namespace

void add_products(const double* d, std::size_t rows, std::size_t n, double* m, Isa isa) {
#if defined(__x86_64__)
  if (isa == Isa::x86_64_v3 && isa_available(Isa::x86_64_v3)) {
    products_v3(d, rows, n, m);
    return;
  }
#endif
  (void)isa;
  products_baseline(d, rows, n, m);
}

}  // namespace tesmera::large
