#pragma once
// What tesmera-cli hands its drawing helper, tesmera-plot, on the helper's standard input: this
// header, then the results as the bytes of one AnalysisState. Both programs come from the same
// build, so the layout is the same; the magic and the size catch a helper from another build.
// The helper answers with the image on its standard output and a RenderResult as exit status.

#include <cstdint>

#include "core/analysis_state.h"
#include "analysis/chart_kind.h"

namespace tesmera::cli {

inline constexpr char kPlotRequestMagic[8] = {'T', 'S', 'M', 'P', 'L', 'O', 'T', '1'};

struct PlotRequest {
  char magic[8];
  uint32_t state_size;  ///< sizeof(AnalysisState) of the sender
  int32_t kind;         ///< ChartKind
  int32_t format;       ///< ImageFormat
  int32_t pc_x;
  int32_t pc_y;
};

}  // namespace tesmera::cli
