#pragma once
// How clearly the labels that hang over units show. A label stays on one
// line; it fades out with its distance from the camera, and where labels
// pile up on the screen the nearest reads clearly and those behind it fade,
// so a crowd is not a heap of names.

#include <vector>

#include "engine/widgets.h"

namespace render::name_tags {

// World units from the camera: clear up to the first, gone past the second.
inline constexpr float kClearUpTo = 22;
inline constexpr float kGoneBeyond = 42;
// What a label behind a nearer one keeps of its clearness.
inline constexpr float kBehindAnother = 0.25f;

// 1 up to kClearUpTo, 0 past kGoneBeyond, in a straight line between.
float distanceFade(float depth);

struct Placed {
  engine::ScreenRect at;
  float depth;
};

// One factor per label, in the order given: 1, or kBehindAnother for a
// label that lies over a nearer one. Keeps its lists from frame to frame,
// so a steady match draws its labels without allocating.
inline constexpr size_t kLabelsReserved = 32;  // more than a full match shows

class Crowd {
 public:
  Crowd() {
    nearestFirst_.reserve(kLabelsReserved);
    clear_.reserve(kLabelsReserved);
    fades_.reserve(kLabelsReserved);
  }
  const std::vector<float>& fades(const std::vector<Placed>& labels);

 private:
  std::vector<size_t> nearestFirst_, clear_;
  std::vector<float> fades_;
};

}  // namespace render::name_tags
