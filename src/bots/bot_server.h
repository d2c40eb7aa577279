#pragma once
// The roster of an automated client: when its scene starts it takes one of
// its in-game names and that name's machine, stores them as this device's
// own name and part choices, and presses Play, so the device plays under
// that identity (a device with few unlocks sees the tutorial first, as a
// player would).

#include <string>
#include <vector>

#include "engine/world.h"

namespace frontend {
class UIMain;
}

namespace bots {

// One machine: leg, shoulder, cockpit, weapon and back, in that order.
struct botProfile {
  std::vector<int> parts;
};

class BotServer : public engine::Behaviour {
 public:
  static constexpr size_t kPartsPerMachine = 5;

  engine::Ref<frontend::UIMain> uiMain;
  std::vector<std::string> listofIGN;
  std::vector<botProfile> skin;  // entry i is the machine of name i

  void onStart() override;

 private:
  void storeIdentity(size_t pick);
};

}  // namespace bots
