// Which orbs a level drops: the three highest powers of two from 8 that it
// breaks into, each as its template number.
#include <gtest/gtest.h>

#include <climits>

#include "pickups/orb_drops.h"

TEST(PowerupIndex, ALevelBreaksIntoItsThreeHighestComponentsFromEight) {
  struct Case {
    int level;
    std::array<int, 3> templates;
  };
  const Case cases[] = {
      {8, {0, -1, -1}},     {12, {0, -1, -1}},   {24, {1, 0, -1}},    {56, {2, 1, 0}},
      {120, {3, 2, 1}},     {16, {1, -1, -1}},   {31, {1, 0, -1}},    {255, {4, 3, 2}},
      {7, {-1, -1, -1}},    {0, {-1, -1, -1}},   {-5, {-1, -1, -1}},  // below 8: nothing
      {4096, {9, -1, -1}},  {8192 + 4096 + 2048, {9, 9, 8}},         // capped at 9
      {INT_MAX, {9, 9, 9}},
  };
  for (const Case& c : cases) EXPECT_EQ(pickups::PowerupIndex(c.level), c.templates) << c.level;
}
