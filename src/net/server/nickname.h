#pragma once
// Nicknames as other peers see them: no control characters (they would
// break a log line or a label), and no longer than the server allows.
// Two peers may share a name; peers are told apart by number.

#include <cstddef>
#include <string>

namespace server {

// `raw` is valid UTF-8 (the wire decoder checks); so is the result, which is
// cut at `maxBytes` on a character boundary.
std::string cleanNickname(const std::string& raw, size_t maxBytes);

}  // namespace server
