#pragma once
// Starts the device services with the game, and invites the player back:
// five reminders are scheduled whenever the game loses focus, and dropped
// again when it comes back, so at most one set waits while it is away.

#include "engine/world.h"

namespace frontend {

class Notification : public engine::Behaviour {
 public:
  static constexpr const char* kTitle = "Torvane Clash";

  void onStart() override;
  void onFocusChanged(bool focus) override;
};

}  // namespace frontend
