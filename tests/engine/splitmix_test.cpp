// The seeded mix behind the world's random source, room names and simulated
// loss. Every seeded run and trace rests on its exact sequence.
#include <gtest/gtest.h>

#include "engine/splitmix.h"

TEST(Splitmix, GivesTheReferenceSequenceFromASeed) {
  uint64_t state = 0;
  EXPECT_EQ(engine::splitmix64(state), 0xE220A8397B1DCDAFull);
  EXPECT_EQ(engine::splitmix64(state), 0x6E789E6AA1B965F4ull);
  EXPECT_EQ(engine::splitmix64(state), 0x06C45D188009454Full);
  EXPECT_EQ(state, 3 * 0x9E3779B97F4A7C15ull) << "each step advances the state by the same odd constant";
}
