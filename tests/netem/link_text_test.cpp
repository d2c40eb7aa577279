// The link as text, in the game's --net form.
#include "netem/udp_proxy/link_text.h"

#include <gtest/gtest.h>

namespace {

using namespace std::chrono_literals;
using netem::Link;
using netem::LinkDirection;
using netem::readLink;

TEST(ProxyLinkText, AKeyWithoutADirectionSetsBoth) {
  std::string error;
  const std::optional<Link> link = readLink("latency=100,jitter=12.5,loss=0.05", error);
  ASSERT_TRUE(link) << error;
  // Fractions of a millisecond survive: 12.5 in the text is 12500 microseconds here.
  EXPECT_EQ(link->up, (LinkDirection{100ms, 12500us, 0.05}));
  EXPECT_EQ(link->down, link->up);
}

TEST(ProxyLinkText, UpAndDownSetOneDirectionEach) {
  std::string error;
  const std::optional<Link> link = readLink("latency=50,up-loss=0.1,down-latency=250", error);
  ASSERT_TRUE(link) << error;
  // The plain latency=50 reaches both directions, and down-latency=250 then holds for down alone,
  // while up-loss leaves the loss of down at 0.
  EXPECT_EQ(link->up, (LinkDirection{50ms, 0ms, 0.1}));
  EXPECT_EQ(link->down, (LinkDirection{250ms, 0ms, 0.0}));
  // Writing the link and reading it again must give an equal link, including directions that
  // differ.
  EXPECT_EQ(readLink(netem::linkText(*link), error), link) << netem::linkText(*link);
}

}  // namespace
