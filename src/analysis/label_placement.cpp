/*
 * Finds a box for each chart label by walking a fixed list of spots and keeping the first that
 * passes. candidates builds the list ring by ring; place_labels walks it up to three times with
 * weaker demands, the second and third walks being for required labels. The padded boxes of labels
 * already placed carry over from one label to the next, and a placed label is not moved again, so
 * the order of requests decides who gets the better spot.
 */
#include "analysis/label_placement.h"

#include <algorithm>
#include <cmath>
#include <numbers>

namespace tesmera {

namespace {

LabelBox padded(const LabelBox& box, double by) {
  return {box.left - by, box.top - by, box.right + by, box.bottom + by};
}

bool inside(const LabelBox& box, const LabelBox& area) {
  return box.left >= area.left && box.top >= area.top && box.right <= area.right &&
         box.bottom <= area.bottom;
}

double overlap_area(const LabelBox& a, const LabelBox& b) {
  const double w = std::min(a.right, b.right) - std::max(a.left, b.left);
  const double h = std::min(a.bottom, b.bottom) - std::max(a.top, b.top);
  // Both signs are tested because boxes apart in both directions give two negative lengths, whose
  // product would look like a real overlap.
  return w > 0.0 && h > 0.0 ? w * h : 0.0;
}

double first_distance(const LabelRequest& label, const LabelRules& rules) {
  return label.clearance >= 0.0 ? label.clearance : rules.first_distance;
}

struct Candidate {
  LabelBox box;
  int ring = 0;
};

// The spots tried for a label: at each distance (the nearest first), the directions ordered by
// how far they turn from the preferred one.
std::vector<Candidate> candidates(const LabelRequest& label, const LabelRules& rules) {
  const double pi = std::numbers::pi;
  double preferred = pi / 4.0;  // up and to the right (y grows downwards)
  const double length = std::hypot(label.direction.x, label.direction.y);
  // A zero or non-finite direction has no usable angle and keeps the 45 degree default.
  if (length > 0.0 && std::isfinite(length)) {
    // y is negated because pixels grow downwards while the angle is measured with y upwards; uy
    // below turns it back.
    preferred = std::atan2(-label.direction.y, label.direction.x);
  }
  const int count = std::max(rules.directions, 1);
  std::vector<double> angles{preferred};
  // Turns alternate sides and widen. With 8 directions the offsets are 0, -45, +45, -90, +90,
  // -135, +135 and -180 degrees; the size check inside the loop stops +180 from repeating the last
  // one.
  for (int k = 1; static_cast<int>(angles.size()) < count; ++k) {
    const double turn = 2.0 * pi * k / count;
    angles.push_back(preferred - turn);  // clockwise first: below-right of up-right
    if (static_cast<int>(angles.size()) < count) angles.push_back(preferred + turn);
  }
  std::vector<Candidate> spots;
  // At least one pixel, so that rings still move outwards for a label without height. With
  // clearance 4, height 12 and 4 rings the distances are 4, 16, 28, 40 and 52.
  const double step = std::max(label.height, 1.0);
  for (int ring = 0; ring <= std::max(rules.rings, 0); ++ring) {
    const double r = first_distance(label, rules) + ring * step;
    for (double angle : angles) {
      const double ux = std::cos(angle);
      const double uy = -std::sin(angle);
      // The box's point nearest the anchor lies r from it along the direction: the middle of
      // a side for the four axis directions, else the corner that faces the anchor.
      const double ax = label.anchor.x;
      const double ay = label.anchor.y;
      // The cosine of a right angle comes out near 6e-17, not 0. Without this tolerance a label
      // straight above its anchor would be hung by a corner instead of centred.
      constexpr double kStraight = 1e-9;
      double left = 0.0;
      double top = 0.0;
      if (std::abs(uy) < kStraight) {
        left = ux > 0.0 ? ax + r : ax - r - label.width;
        top = ay - label.height / 2.0;
      } else if (std::abs(ux) < kStraight) {
        left = ax - label.width / 2.0;
        top = uy < 0.0 ? ay - r - label.height : ay + r;
      } else {
        // For up and right at r = 4 from (100, 100), the corner is about (102.8, 97.2). It becomes
        // the box's left and bottom, so the label extends away from the anchor.
        const double cx = ax + ux * r;
        const double cy = ay + uy * r;
        left = ux > 0.0 ? cx : cx - label.width;
        top = uy > 0.0 ? cy : cy - label.height;
      }
      spots.push_back({{left, top, left + label.width, top + label.height}, ring});
    }
  }
  return spots;
}

PlotPoint nearest_point(const LabelBox& box, PlotPoint p) {
  // An anchor inside the box comes back unchanged, which would give a leader of no length.
  return {std::clamp(p.x, box.left, box.right), std::clamp(p.y, box.top, box.bottom)};
}

}  // namespace

bool boxes_overlap(const LabelBox& a, const LabelBox& b) {
  return a.left < b.right && b.left < a.right && a.top < b.bottom && b.top < a.bottom;
}

bool segment_crosses(const LabelSegment& segment, const LabelBox& box) {
  // Liang-Barsky: clip the segment's parameter range to the box's four sides.
  const double dx = segment.to.x - segment.from.x;
  const double dy = segment.to.y - segment.from.y;
  double t0 = 0.0;
  double t1 = 1.0;
  // A negative p[i] means the segment enters across side i, a positive one that it leaves; q[i] is
  // how far the start lies inside that side. From (0,5) to (10,5) with a box from x 2 to 4 and y 0
  // to 10, entry is at t = 0.2 and exit at 0.4, so it crosses.
  const double p[4] = {-dx, dx, -dy, dy};
  const double q[4] = {segment.from.x - box.left, box.right - segment.from.x,
                       segment.from.y - box.top, box.bottom - segment.from.y};
  for (int i = 0; i < 4; ++i) {
    if (p[i] == 0.0) {
      if (q[i] <= 0.0) return false;  // parallel to this side and not strictly inside it
      continue;
    }
    const double t = q[i] / p[i];
    if (p[i] < 0.0) {
      t0 = std::max(t0, t);
    } else {
      t1 = std::min(t1, t);
    }
    // Equality counts as a miss, so a segment that just touches a corner does not block a spot.
    if (t0 >= t1) return false;
  }
  return true;
}

std::vector<PlacedLabel> place_labels(const std::vector<LabelRequest>& labels,
                                      const LabelScene& scene, const LabelRules& rules) {
  // Sized up front so that each answer keeps its request's index; a label skipped below simply
  // stays with shown = false.
  std::vector<PlacedLabel> placed(labels.size());
  double point_cover = 0.0;
  for (const LabelRequest& label : labels) {
    // Padding counts on both sides: a 40 by 12 label with padding 1.5 takes 43 * 15 = 645. On a
    // 400 by 300 area a quarter is 30000, so 46 such labels are tried and 47 are all dropped.
    if (!label.required) point_cover += (label.width + 2.0 * rules.padding) * (label.height + 2.0 * rules.padding);
  }
  const double area = std::max(scene.area.width(), 0.0) * std::max(scene.area.height(), 0.0);
  const bool points_readable = point_cover <= rules.max_cover * area;

  std::vector<LabelBox> taken;  // the placed labels, padded
  for (size_t i = 0; i < labels.size(); ++i) {
    const LabelRequest& label = labels[i];
    if (!label.required && !points_readable) continue;
    if (!std::isfinite(label.anchor.x) || !std::isfinite(label.anchor.y)) continue;
    const LabelBox anchor_spot{label.anchor.x, label.anchor.y, label.anchor.x, label.anchor.y};
    // Applies to required labels as well; an anchor exactly on the border still counts as on show.
    if (!inside(anchor_spot, scene.area)) continue;  // its point is not on show

    const std::vector<Candidate> spots = candidates(label, rules);
    const auto clear_of_labels = [&](const LabelBox& box) {
      // The candidate is padded and so are the boxes in taken, so two labels end up at least twice
      // the padding apart, 3 pixels by default.
      const LabelBox wide = padded(box, rules.padding);
      return inside(box, scene.area) &&
             std::none_of(taken.begin(), taken.end(),
                          [&](const LabelBox& t) { return boxes_overlap(wide, t); });
    };
    const auto clear_of_heads = [&](const LabelBox& box) {
      return std::none_of(scene.keep_clear.begin(), scene.keep_clear.end(),
                          [&](const LabelBox& k) { return boxes_overlap(box, k); });
    };
    const auto clear_of_points = [&](const LabelBox& box) {
      return std::none_of(scene.avoid.begin(), scene.avoid.end(),
                          [&](const LabelBox& a) { return boxes_overlap(box, a); }) &&
             std::none_of(scene.avoid_lines.begin(), scene.avoid_lines.end(),
                          [&](const LabelSegment& s) { return segment_crosses(s, box); });
    };
    const Candidate* chosen = nullptr;
    for (const Candidate& spot : spots) {
      if (clear_of_labels(spot.box) && clear_of_heads(spot.box) && clear_of_points(spot.box)) {
        chosen = &spot;
        break;
      }
    }
    // The second walk gives up clearance from markers and shafts but still respects labels and
    // arrowheads.
    if (chosen == nullptr && label.required) {
      for (const Candidate& spot : spots) {
        if (clear_of_labels(spot.box) && clear_of_heads(spot.box)) {
          chosen = &spot;
          break;
        }
      }
      if (chosen == nullptr) {
        // Nowhere free: the spot that covers the least of the labels and arrowheads.
        double least = 0.0;
        for (const Candidate& spot : spots) {
          if (!inside(spot.box, scene.area)) continue;
          double covered = 0.0;
          for (const LabelBox& t : taken) covered += overlap_area(spot.box, t);
          for (const LabelBox& k : scene.keep_clear) covered += overlap_area(spot.box, k);
          // The strict comparison keeps the earlier spot on a tie, which is the nearer one or the
          // one closer to the preferred direction.
          if (chosen == nullptr || covered < least) {
            chosen = &spot;
            least = covered;
          }
        }
      }
      // front() is valid because candidates yields at least one direction and ring 0 even for zero
      // or negative rules. The box may then reach outside the area.
      if (chosen == nullptr) chosen = &spots.front();  // a plot area smaller than the label
    }
    if (chosen == nullptr) continue;  // no room for this point's label: left out
    PlacedLabel& out = placed[i];
    out.shown = true;
    out.box = chosen->box;
    out.leader = chosen->ring > 0;
    out.leader_from = label.anchor;
    out.leader_to = nearest_point(chosen->box, label.anchor);
    taken.push_back(padded(chosen->box, rules.padding));
  }
  return placed;
}

}  // namespace tesmera
