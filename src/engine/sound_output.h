#pragma once
// The peer's overall sound output, which every sound passes through. The
// audio backend reads it; the game sets it from the player's settings.

namespace engine {

struct SoundOutput {
  float listenerVolume = 1;  // 0 silent .. 1 full
};

}  // namespace engine
