/*
 * Turns label depths and screen rectangles into fade factors: one from distance alone, one from
 * walking the labels nearest first and testing each against those already found clear.
 */
#include "render/name_tags.h"

#include <algorithm>
#include <numeric>

namespace render::name_tags {

namespace {
bool overlap(const engine::ScreenRect& a, const engine::ScreenRect& b) {
  return a.left < b.left + b.width && b.left < a.left + a.width && a.top < b.top + b.height && b.top < a.top + a.height;
}
}  // namespace

float distanceFade(float depth) {
  // Depth 32 gives (42 - 32) / (42 - 22) = 0.5; the clamp holds nearer labels at 1 and farther
  // ones at 0.
  return std::clamp((kGoneBeyond - depth) / (kGoneBeyond - kClearUpTo), 0.0f, 1.0f);
}

const std::vector<float>& Crowd::fades(const std::vector<Placed>& labels) {
  nearestFirst_.resize(labels.size());
  std::iota(nearestFirst_.begin(), nearestFirst_.end(), 0);
  // Insertion order among equal depths, without the buffer a stable sort takes.
  for (size_t i = 1; i < nearestFirst_.size(); ++i)
    for (size_t j = i; j > 0 && labels[nearestFirst_[j]].depth < labels[nearestFirst_[j - 1]].depth; --j)
      std::swap(nearestFirst_[j], nearestFirst_[j - 1]);
  fades_.assign(labels.size(), 1.0f);
  clear_.clear();  // the labels shown clearly so far, nearest first
  for (size_t i : nearestFirst_) {
    // Only clear labels count as cover, so one that overlaps just a faded label still shows
    // clearly.
    bool behind =
        std::any_of(clear_.begin(), clear_.end(), [&](size_t c) { return overlap(labels[i].at, labels[c].at); });
    if (behind)
      fades_[i] = kBehindAnother;
    else
      clear_.push_back(i);
  }
  return fades_;
}

}  // namespace render::name_tags
