#pragma once
// The refusals of the commands: what the user is told when there is nothing to work on or the
// analysis cannot be done. The desktop program shows them in information boxes, tesmera-cli on
// standard error.

#include "analysis/analysis_run.h"
#include "core/texts.h"

namespace tesmera {

inline constexpr const char* kNoDataText =
    TESMERA_TR_NOOP("tesmera", "変量がありません。");
inline constexpr const char* kNoResultsText =
    TESMERA_TR_NOOP("tesmera", "解がありません。");
inline constexpr const char* kSingularText =
    TESMERA_TR_NOOP("tesmera", "行列式の値が[0]です。");
inline constexpr const char* kNotConvergedText =
    TESMERA_TR_NOOP("tesmera", "固有値が収束しませんでした。");
/// The covariance of data near the ends of the doubles' range (values near 1e170, or 1e-170)
/// is itself beyond it; their correlation is not.
inline constexpr const char* kCovarianceOutOfRangeText = TESMERA_TR_NOOP(
    "tesmera",
    "値が大きすぎるか小さすぎるため、分散共分散行列では計算できません。相関行列なら計算できます。");

/// The refusal for an outcome; "" for one that was done or cancelled (a run is never cancelled).
constexpr const char* analysis_refusal_text(AnalysisOutcome outcome) {
  switch (outcome) {
    case AnalysisOutcome::no_data: return kNoDataText;
    case AnalysisOutcome::singular: return kSingularText;
    case AnalysisOutcome::not_converged: return kNotConvergedText;
    case AnalysisOutcome::cancelled:
    case AnalysisOutcome::done: break;
  }
  return "";
}

}  // namespace tesmera
