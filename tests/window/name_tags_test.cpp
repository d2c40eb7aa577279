// Labels over units: clear near the camera, gone far away, and where they
// pile up only the nearest reads clearly.
#include <gtest/gtest.h>

#include "render/name_tags.h"

namespace {
using render::name_tags::Placed;

TEST(NameTags, FadeOutBetweenTwentyTwoAndFortyTwoUnitsFromTheCamera) {
  const struct {
    float depth, fade;
  } cases[] = {{2, 1}, {22, 1}, {32, 0.5f}, {37, 0.25f}, {42, 0}, {80, 0}};
  for (auto c : cases) EXPECT_NEAR(render::name_tags::distanceFade(c.depth), c.fade, 1e-5f) << "at " << c.depth;
}

TEST(NameTags, InACrowdTheNearestLabelReadsClearlyAndThoseOverItFade) {
  // Given farthest first, so the order on the screen is not the order of depth.
  const std::vector<Placed> labels = {
      {{100, 100, 80, 20}, 30},  // over the nearest one
      {{300, 100, 80, 20}, 25},  // alone
      {{120, 110, 80, 20}, 10},  // the nearest
      {{170, 115, 80, 20}, 20},  // over the nearest one too
      {{215, 100, 80, 20}, 28},  // over a faded one only: nothing clear hides it
  };
  const std::vector<float> expected = {0.25f, 1, 1, 0.25f, 1};
  render::name_tags::Crowd crowd;
  EXPECT_EQ(crowd.fades(labels), expected);
  EXPECT_TRUE(crowd.fades({}).empty());
  EXPECT_EQ(crowd.fades(labels), expected) << "the same again, from its kept lists";
}
}  // namespace
