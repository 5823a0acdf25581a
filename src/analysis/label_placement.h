#pragma once
// Where the text labels of a chart go, in pixels: boxes in, positions out, no drawing. Labels
// are placed one at a time in the order given (a chart puts the arrows' names first): each
// takes the first spot, nearest its anchor and in its preferred direction, where it stays in
// the plot area, clear of every label placed before it and of what must stay visible (the
// arrowheads). A label set off from its anchor gets a leader line back to it.
//
// Point labels are left out where they cannot be read: all of them when their boxes would
// cover more than a share of the plot area (max_cover, a quarter), and each one that finds no
// free spot. Labels marked `required` (a variable's name) are always placed: when no spot is
// free of points, they may cover points, never another label or an arrowhead if any spot
// avoids them.

#include <vector>

#include "analysis/plot_point.h"

namespace tesmera {

/// A rectangle in pixels, y growing downwards.
struct LabelBox {
  double left = 0.0;
  double top = 0.0;
  double right = 0.0;
  double bottom = 0.0;
  double width() const { return right - left; }
  double height() const { return bottom - top; }
  friend bool operator==(const LabelBox&, const LabelBox&) = default;
};

/// True when the boxes share more than an edge.
bool boxes_overlap(const LabelBox& a, const LabelBox& b);

struct LabelSegment {
  PlotPoint from;
  PlotPoint to;
};

/// True when the segment passes through the inside of the box.
bool segment_crosses(const LabelSegment& segment, const LabelBox& box);

struct LabelRequest {
  PlotPoint anchor;  ///< the point, or the arrow's tip
  double width = 0.0;
  double height = 0.0;
  /// Which way from the anchor the label would best go (an arrow's direction); (0, 0) for
  /// none: then up and to the right first.
  PlotPoint direction;
  bool required = false;  ///< placed even where no spot is free (a variable's name)
  /// Kept between the anchor and the label's nearest edge (the point's marker or the
  /// arrowhead is that far around it); below 0, the rules' first_distance.
  double clearance = -1.0;
};

struct LabelScene {
  LabelBox area;                         ///< every label stays inside
  std::vector<LabelBox> keep_clear;      ///< never covered while a spot avoids them (arrowheads)
  std::vector<LabelBox> avoid;           ///< covered only by a required label (point markers)
  std::vector<LabelSegment> avoid_lines; ///< likewise (arrow shafts)
};

struct LabelRules {
  double first_distance = 4.0;  ///< from the anchor to the nearest edge of its label, by default
  double padding = 1.5;         ///< kept free around every label
  int rings = 4;                ///< further distances tried, a label's height apart, with a leader
  int directions = 8;           ///< directions tried at each distance, evenly apart
  double max_cover = 0.25;      ///< point labels together may cover this share of the area
};

struct PlacedLabel {
  bool shown = false;
  LabelBox box;
  bool leader = false;    ///< set off from the anchor: a line joins leader_from and leader_to
  PlotPoint leader_from;  ///< the anchor
  PlotPoint leader_to;    ///< the point of the box nearest the anchor
};

/// One answer per request, in the same order.
std::vector<PlacedLabel> place_labels(const std::vector<LabelRequest>& labels,
                                      const LabelScene& scene, const LabelRules& rules = {});

}  // namespace tesmera
