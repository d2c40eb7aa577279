#pragma once
// The link as text, in the game's --net form: "latency=MS,jitter=MS,loss=P",
// each key maybe with up- or down- (client to server, and back); a key
// without a direction sets both. Latency and jitter in milliseconds, 0 to
// 10000; loss a fraction, 0 to 1.

#include <optional>
#include <string>

#include "netem/udp_proxy/udp_proxy.h"

namespace netem {

// The link `text` describes (every unset value 0), or nothing with `error` set.
std::optional<Link> readLink(const std::string& text, std::string& error);

// The same form back, both directions spelled out.
std::string linkText(const Link& link);

}  // namespace netem
