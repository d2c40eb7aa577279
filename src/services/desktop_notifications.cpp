/*
 * Holds reminders in memory with the clock time each is due, and shows them from poll(). Nothing
 * here runs on a timer, so a reminder appears at the first poll() at or after its time.
 */
#include "services/desktop_notifications.h"

#include <algorithm>
#include <chrono>

namespace services {

namespace {
constexpr const char* kAppName = "Torvane Clash";
}

DesktopNotifications::DesktopNotifications(engine::Log& log, ProgramLauncher launcher, Clock clock)
    : log_(log), launcher_(std::move(launcher)), clock_(std::move(clock)) {}

double DesktopNotifications::steadySeconds() {
  using namespace std::chrono;
  return duration<double>(steady_clock::now().time_since_epoch()).count();
}

void DesktopNotifications::initialize(bool cancelPending) {
  if (cancelPending) pending_.clear();
}

void DesktopNotifications::schedule(const Reminder& reminder) {
  // A delay of 5 scheduled at clock 100 is due at 105.
  pending_.push_back({reminder, clock_() + reminder.delaySeconds});
}

void DesktopNotifications::poll() {
  // Comes before the early return, so notifiers started earlier are collected even when nothing is
  // pending.
  launcher_.reap();
  if (pending_.empty()) return;
  const double now = clock_();
  std::vector<Pending> due;
  // Due reminders leave the list before any is shown, and keep the order they were scheduled in,
  // not that of their due times.
  std::erase_if(pending_, [&](const Pending& p) {
    if (p.due > now) return false;
    due.push_back(p);
    return true;
  });
  for (const Pending& p : due) show(p.reminder);
}

// "--" ends the options, so a title that starts with a dash is still a title.
void DesktopNotifications::show(const Reminder& reminder) {
  if (auto notifier = launcher_.find(kNotifier)) {
    if (launcher_.launch(*notifier, {"--app-name", kAppName, "--", reminder.title, reminder.text})) return;
    log_.warning(std::string("notification: ") + kNotifier + " could not be started");
  }
  log_.info("notification: " + reminder.title + ": " + reminder.text);
}

}  // namespace services
