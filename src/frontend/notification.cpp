/*
 * Losing focus queues the reminders and regaining it cancels them, both through the platform's
 * notification service. Start cancels as well, which covers reminders left by an earlier run that
 * ended without focus coming back.
 */
#include "frontend/notification.h"

#include "services/platform_services.h"

namespace frontend {

namespace {
constexpr double kHour = 3600;

struct Invitation {
  double hours;
  const char* text;
};

// In the order scheduled, each delay counted from the loss of focus.
constexpr Invitation kInvitations[] = {
    {24, "Got spare 5 minutes to spend?"},
    {48, "Spare 5 minutes to level up?"},
    {96, "Did you know that it only take 5 minutes for a match?"},
    {168, "5 minutes, 15 kills. What could've gone wrong?"},
    {720, "Are you free now? we need you!"},
};
}  // namespace

void Notification::onStart() {
  services::platform().social().initialize();
  services::platform().notifications().initialize(/*cancelPending=*/true);
}

void Notification::onFocusChanged(bool focus) {
  services::LocalNotifications& notes = services::platform().notifications();
  if (focus) {
    notes.initialize(/*cancelPending=*/true);
    return;
  }
  // The table counts hours and the schedule takes seconds, so 24 becomes 24 * 3600 = 86400.
  for (const Invitation& invitation : kInvitations)
    notes.schedule({kTitle, invitation.text, invitation.hours * kHour, "", "", ""});
}

}  // namespace frontend
