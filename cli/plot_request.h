#pragma once
// What tesmera-cli hands its drawing helper, tesmera-plot, on the helper's standard input: one
// request for every chart of either analysis's results, of any size. A fixed header (magic,
// chart, format, pair, the size of what follows), then what the charts read of the results
// record: kind, counts, eigenvalues, contributions, eigenvectors, dispersion, score means,
// names, the rows a chart draws (labels, groups, scores: at most kMaxPlotPoints of them, the
// plot sample when more were kept) and the parallel-analysis line if the results carry one.
// Counts, numbers and strings are in the sender's byte order and sizes: both programs come from
// the same build, and the magic catches a helper from another. The helper answers with the
// image on its standard output and a RenderResult as exit status.

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "analysis/chart_kind.h"
#include "core/language.h"
#include "results/results.h"

namespace tesmera::cli {

inline constexpr char kPlotRequestMagic[8] = {'T', 'S', 'M', 'P', 'L', 'O', 'T', '4'};

/// More than the largest table's request needs (500 variables: two 500 x 500 matrices and
/// 5000 rows of 500 scores, with their labels): a larger size is refused before it is read.
inline constexpr std::uint64_t kMaxPlotRequestSize = std::uint64_t{256} << 20;

struct PlotRequest {
  char magic[8];
  std::int32_t kind;    ///< ChartKind
  std::int32_t format;  ///< ImageFormat
  std::int32_t pc_x;
  std::int32_t pc_y;
  std::int32_t language;  ///< Language: the chart's texts are in the caller's
  std::int32_t reserved;
  std::uint64_t results_size;  ///< bytes of the encoded results after the header
};

/// What a chart of `results` reads, as bytes: every part named above, and of the scores only
/// those of the rows plotted_rows gives (so the helper's plotted_rows gives all of them, and a
/// sample's title still counts every kept row).
std::string encode_plot_results(const Results& results);

/// The results back from encode_plot_results; nullopt when the bytes are cut short, hold more,
/// or give counts that do not fit together.
std::optional<Results> decode_plot_results(std::string_view bytes);

/// A whole request: the header, then the encoded results.
std::string encode_plot_request(ChartKind kind, ImageFormat format, int pc_x, int pc_y,
                                const Results& results, Language language = Language::japanese);

struct DecodedPlotRequest {
  ChartKind kind = ChartKind::scree;
  ImageFormat format = ImageFormat::svg;
  int pc_x = 1;
  int pc_y = 2;
  Language language = Language::japanese;
  Results results;
};

/// A request back from encode_plot_request; nullopt for another magic, a kind or format out of
/// range, or results that do not decode.
std::optional<DecodedPlotRequest> decode_plot_request(std::string_view bytes);

}  // namespace tesmera::cli
