#pragma once
// Keeps one carrier object alive across scene loads, for whatever must
// outlive a scene. The menu scene brings a new carrier each time it loads;
// only the first one stays.

#include "engine/world.h"

namespace frontend {

class DontDestroyManager : public engine::Behaviour {
 public:
  struct Statics {
    engine::Ref<DontDestroyManager> instance;
  };
  static DontDestroyManager* GetInstance();

  void onWake() override;
};

}  // namespace frontend
