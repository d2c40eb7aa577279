// A link's conditions as a player or a test writes them.
#include "net/link_text.h"

#include <gtest/gtest.h>

namespace {

TEST(LinkText, AKeyWithoutADirectionSetsBothAndOneWithADirectionOne) {
  std::string error;
  // Times are written in milliseconds and held in seconds, so 250 becomes 0.25; loss is a fraction
  // in both.
  auto both = net::readLinkText("latency=250,jitter=50,loss=0.05", error);
  ASSERT_TRUE(both) << error;
  EXPECT_EQ(*both, net::LinkPair::both({0.25, 0.05, 0.05}));
  // The plain key first gives both directions 0.1 s, then down-latency replaces the down side with
  // 0.4 s. The up side keeps 0.1 s, and up-loss leaves the down side's loss at 0.
  auto one = net::readLinkText("latency=100,up-loss=0.3,down-latency=400", error);
  ASSERT_TRUE(one) << error;
  EXPECT_EQ(one->up, (net::LinkConditions{0.1, 0, 0.3}));
  EXPECT_EQ(one->down, (net::LinkConditions{0.4, 0, 0}));
  // What linkText writes must read back as equal conditions, even when the two directions differ.
  EXPECT_EQ(net::readLinkText(net::linkText(*one), error), one) << net::linkText(*one);
  EXPECT_EQ(net::readLinkText("", error), net::LinkPair{}) << "nothing is a perfect link";
}

TEST(LinkText, RefusesWhatNoNetworkDoesAndSaysWhy) {
  // An item is refused for its shape, its key or its range. Trailing letters, nan and inf count as
  // bad shape, so they get the KEY=NUMBER message with the whole item quoted, not a range message.
  // The rows with -1 and 10001 sit just outside the range's two ends.
  const std::pair<const char*, const char*> refused[] = {
      {"loss=5", "loss wants a fraction from 0 to 1 (0.05 is 5 %)"},
      {"latency=-3", "latency -3 ms is out of range 0-10000"},
      {"jitter=10001", "jitter 10001 ms is out of range 0-10000"},
      {"speed=3", "unknown key speed (latency, jitter, loss, each maybe with up- or down-)"},
      {"sideways-loss=0.1", "unknown key sideways-loss (latency, jitter, loss, each maybe with up- or down-)"},
      {"latency", "wants KEY=NUMBER items separated by commas, got latency"},
      {"latency=", "wants KEY=NUMBER items separated by commas, got latency="},
      {"latency=10ms", "wants KEY=NUMBER items separated by commas, got latency=10ms"},
      {"latency=nan", "wants KEY=NUMBER items separated by commas, got latency=nan"},
      {"loss=inf", "wants KEY=NUMBER items separated by commas, got loss=inf"},
      {"loss=nan", "wants KEY=NUMBER items separated by commas, got loss=nan"},
      {"loss=1.5", "loss wants a fraction from 0 to 1 (0.05 is 5 %)"},
      {"latency=-1", "latency -1 ms is out of range 0-10000"},
  };
  for (auto [text, says] : refused) {
    // A fresh string for each row, so a message left by the row before cannot pass for this one's.
    std::string error;
    EXPECT_FALSE(net::readLinkText(text, error)) << text;
    EXPECT_EQ(error, says) << text;
  }
}

}  // namespace
