#pragma once
// Forms of the platform services that only remember what the game asked of
// them, for headless runs and tests.

#include <string>
#include <vector>

#include "services/notifications.h"
#include "services/social_sdk.h"
#include "services/url_opener.h"

namespace services {

class RecordingNotifications : public LocalNotifications {
 public:
  struct Initialisation {
    bool cancelPending;
  };
  std::vector<Initialisation> initialisations;
  std::vector<Reminder> scheduled;  // every reminder ever scheduled, in order
  std::vector<Reminder> pending;    // those not cancelled since

  void initialize(bool cancelPending) override {
    initialisations.push_back({cancelPending});
    if (cancelPending) pending.clear();
  }
  void schedule(const Reminder& reminder) override {
    scheduled.push_back(reminder);
    pending.push_back(reminder);
  }
};

class RecordingSocialSdk : public SocialSdk {
 public:
  int initialisations = 0;
  void initialize() override { ++initialisations; }
};

class RecordingUrlOpener : public UrlOpener {
 public:
  std::vector<std::string> opened;
  bool open(const std::string& url) override {
    opened.push_back(url);
    return true;
  }
};

}  // namespace services
