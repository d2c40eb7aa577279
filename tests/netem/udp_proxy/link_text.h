#pragma once
// The proxy's link in the game's --net form (see net/link_text.h), so that a
// test names the same link for the proxy and for the simulated network.

#include <optional>
#include <string>

#include "netem/udp_proxy/udp_proxy.h"

namespace netem {

// The link `text` describes (every unset value 0), or nothing with `error` set.
std::optional<Link> readLink(const std::string& text, std::string& error);

// The same form back, both directions spelled out.
std::string linkText(const Link& link);

}  // namespace netem
