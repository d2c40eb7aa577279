/*
 * Converts between the proxy's link, kept in whole microseconds, and the game's link conditions,
 * kept in seconds, and leaves the parsing and writing of the text to the net functions.
 */
#include "netem/udp_proxy/link_text.h"

#include <cmath>

#include "net/link_text.h"

namespace netem {

namespace {

LinkDirection direction(const net::LinkConditions& c) {
  // Rounded and not cut off: 0.0125 s times 1e6 may come out a hair under 12500.
  return {Micros(std::llround(c.latency * 1e6)), Micros(std::llround(c.jitter * 1e6)), c.loss};
}

net::LinkConditions conditions(const LinkDirection& d) {
  return {static_cast<double>(d.latency.count()) / 1e6, static_cast<double>(d.jitter.count()) / 1e6, d.loss};
}

}  // namespace

std::optional<Link> readLink(const std::string& text, std::string& error) {
  const std::optional<net::LinkPair> pair = net::readLinkText(text, error);
  if (!pair) return std::nullopt;
  return Link{direction(pair->up), direction(pair->down)};
}

std::string linkText(const Link& link) { return net::linkText({conditions(link.up), conditions(link.down)}); }

}  // namespace netem
