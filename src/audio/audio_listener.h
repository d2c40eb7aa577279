#pragma once
// Where the world is heard from: usually on the main camera. With several
// enabled, the one enabled first is heard.

#include "engine/object.h"

namespace audio {

class AudioListener : public engine::Component {
 public:
  void onEnabled() override;
  void onDisabled() override;
};

}  // namespace audio
