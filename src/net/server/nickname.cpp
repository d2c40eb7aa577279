#include "net/server/nickname.h"

#include <algorithm>

namespace server {

namespace {

// Length of the UTF-8 sequence that starts with `lead`.
size_t sequenceLength(unsigned char lead) {
  if (lead < 0x80) return 1;
  if (lead >= 0xF0) return 4;
  if (lead >= 0xE0) return 3;
  return 2;
}

// C0 controls and DEL as single bytes; C1 controls (U+0080..U+009F) as 0xC2 0x80..0x9F.
bool isControl(const std::string& text, size_t at, size_t length) {
  const auto lead = static_cast<unsigned char>(text[at]);
  if (length == 1) return lead < 0x20 || lead == 0x7F;
  return length == 2 && lead == 0xC2 && static_cast<unsigned char>(text[at + 1]) <= 0x9F;
}

}  // namespace

std::string cleanNickname(const std::string& raw, size_t maxBytes) {
  std::string clean;
  for (size_t at = 0; at < raw.size();) {
    const size_t length = std::min(sequenceLength(static_cast<unsigned char>(raw[at])), raw.size() - at);
    if (!isControl(raw, at, length)) {
      if (clean.size() + length > maxBytes) break;
      clean.append(raw, at, length);
    }
    at += length;
  }
  return clean;
}

}  // namespace server
