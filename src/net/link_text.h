#pragma once
// A link's conditions as text, the form a player or a test writes them in:
// "latency=MS,jitter=MS,loss=P", each key maybe with up- or down- (client to
// server, and back); a key without a direction sets both. Latency and jitter
// in milliseconds, 0 to 10000; loss a fraction, 0 to 1.

#include <optional>
#include <string>

#include "net/loopback.h"

namespace net {

// The link `text` describes (every unset value 0), or nothing with `error` set.
std::optional<LinkPair> readLinkText(const std::string& text, std::string& error);

// The same form back, both directions spelled out.
std::string linkText(const LinkPair& link);

}  // namespace net
