#pragma once
// A point of a chart in data units: a score, an arrow's tip, a label's anchor.

namespace tesmera {

struct PlotPoint {
  double x = 0.0;
  double y = 0.0;
  friend bool operator==(const PlotPoint&, const PlotPoint&) = default;
};

}  // namespace tesmera
