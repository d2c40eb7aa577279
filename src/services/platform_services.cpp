/*
 * Gives a world its desktop services, lets recording ones take their place, and polls for them
 * before each frame.
 */
#include "services/platform_services.h"

#include "services/desktop_notifications.h"
#include "services/recording_services.h"

namespace services {

PlatformServices::PlatformServices(engine::World& world)
    : notifications_(std::make_unique<DesktopNotifications>(world.log())),
      social_(std::make_unique<DesktopSocialSdk>(world.log())),
      urls_(std::make_unique<DesktopUrlOpener>(world.log())) {}

void PlatformServices::installRecorders() {
  // Installing destroys the service it replaces, so a reference taken earlier from
  // notifications(), social() or urls() must not be used afterwards.
  install(std::unique_ptr<LocalNotifications>(std::make_unique<RecordingNotifications>()));
  install(std::unique_ptr<SocialSdk>(std::make_unique<RecordingSocialSdk>()));
  install(std::unique_ptr<UrlOpener>(std::make_unique<RecordingUrlOpener>()));
}

void PlatformServices::beforeFrame() {
  notifications_->poll();
  urls_->poll();
}

PlatformServices& platform() { return engine::World::currentOrDie().system<PlatformServices>(); }

}  // namespace services
