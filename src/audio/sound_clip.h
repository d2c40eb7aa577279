#pragma once
// A sound as content names it: its name in the synthesised sound library.
// An empty name is no sound, so a template may leave a clip unset.

#include <string>

namespace audio {

struct SoundClip {
  std::string name;
  explicit operator bool() const { return !name.empty(); }
};

}  // namespace audio
