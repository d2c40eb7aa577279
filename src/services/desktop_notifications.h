#pragma once
// Local notifications on a desktop: reminders wait in memory while the game
// runs and are shown through notify-send when they come due, or written to
// the log where the desktop has no notify-send. A desktop has no service
// that outlives the program, so reminders still pending at exit are lost.

#include <functional>
#include <vector>

#include "engine/log.h"
#include "services/notifications.h"
#include "services/program_launcher.h"

namespace services {

class DesktopNotifications : public LocalNotifications {
 public:
  using Clock = std::function<double()>;  // seconds, only differences matter
  static constexpr const char* kNotifier = "notify-send";

  DesktopNotifications(engine::Log& log, ProgramLauncher launcher = ProgramLauncher(), Clock clock = steadySeconds);

  void initialize(bool cancelPending) override;
  void schedule(const Reminder& reminder) override;
  void poll() override;
  size_t pendingCount() const { return pending_.size(); }

  static double steadySeconds();

 private:
  struct Pending {
    Reminder reminder;
    double due;
  };
  void show(const Reminder& reminder);

  engine::Log& log_;
  ProgramLauncher launcher_;
  Clock clock_;
  std::vector<Pending> pending_;
};

}  // namespace services
