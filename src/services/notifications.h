#pragma once
// Local notifications: reminders the device shows the player later, even
// while the game is in the background.

#include <string>

namespace services {

struct Reminder {
  std::string title;
  std::string text;
  double delaySeconds = 0;  // from the moment it is scheduled
  std::string smallIcon;    // "" for none
  std::string largeIcon;    // "" for none
  std::string customData;
};

class LocalNotifications {
 public:
  virtual ~LocalNotifications() = default;
  // Readies the service; with cancelPending, reminders scheduled earlier are dropped.
  virtual void initialize(bool cancelPending) = 0;
  virtual void schedule(const Reminder& reminder) = 0;
  // Shows what has come due; called once per frame.
  virtual void poll() {}
};

}  // namespace services
