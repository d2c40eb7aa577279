#pragma once
// Where the world is heard from: usually on the main camera. With several
// enabled, the one enabled first is heard.

#include "engine/object.h"

namespace audio {

class AudioListener : public engine::Component {
 public:
  void onEnable() override;
  void onDisable() override;
};

}  // namespace audio
