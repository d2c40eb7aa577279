#pragma once
// The device services of one world: local notifications, the social SDK and
// URL opening. Desktop forms unless a run installs others; headless runs and
// tests install the recording forms and read back what was asked.

#include <memory>

#include "engine/world.h"
#include "services/notifications.h"
#include "services/social_sdk.h"
#include "services/url_opener.h"

namespace services {

class PlatformServices : public engine::WorldSystem {
 public:
  explicit PlatformServices(engine::World& world);

  LocalNotifications& notifications() { return *notifications_; }
  SocialSdk& social() { return *social_; }
  UrlOpener& urls() { return *urls_; }

  void install(std::unique_ptr<LocalNotifications> notifications) { notifications_ = std::move(notifications); }
  void install(std::unique_ptr<SocialSdk> social) { social_ = std::move(social); }
  void install(std::unique_ptr<UrlOpener> urls) { urls_ = std::move(urls); }
  // Puts recording forms in place of all three.
  void installRecorders();

  void beforeFrame() override;

 private:
  std::unique_ptr<LocalNotifications> notifications_;
  std::unique_ptr<SocialSdk> social_;
  std::unique_ptr<UrlOpener> urls_;
};

// The services of the world being stepped.
PlatformServices& platform();

}  // namespace services
