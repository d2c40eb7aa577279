#pragma once
// Handles the audio server gives out. Zero names nothing, so a handle that
// was never set (or a failed call) reads as false.

#include <compare>
#include <cstdint>

namespace audio {

struct ClipId {
  uint32_t value = 0;
  explicit operator bool() const { return value != 0; }
  auto operator<=>(const ClipId&) const = default;
};

struct VoiceId {
  uint32_t value = 0;
  explicit operator bool() const { return value != 0; }
  auto operator<=>(const VoiceId&) const = default;
};

}  // namespace audio
