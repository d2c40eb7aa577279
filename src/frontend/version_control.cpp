/*
 * Decides whether the menu's gate closes, offers a retry or holds the player at an update notice.
 * onStart subscribes to the fetch result and starts a routine that fetches after a short delay and
 * then waits. The answer comes back through ApplyRemoteSettings, which sends fresh values to
 * applyValues and the other origins to the failure notice. applyValues compares the running
 * version with the fetched list and picks the live or the outdated display. Each of these displays
 * stops the routine, so its late retry control can't appear over an outcome already shown.
 */
#include "frontend/version_control.h"

#include "connection/keys.h"
#include "connection/net_access.h"
#include "engine/application.h"
#include "services/platform_services.h"

namespace frontend {

namespace {
const char* const kFailedTitle = "Failed to fetch version info";
const char* const kFailedMessage =
    "Please try again by hitting the retry button. Also its helpful if you're connected to the internet. If "
    "everything is good on your end, it might be us.";

void show(const engine::Ref<engine::SceneObject>& object, bool shown) {
  if (object) object->setActive(shown);
}
void write(const engine::Ref<engine::Text>& text, const std::string& value) {
  if (text) text->text = value;
}
}  // namespace

std::vector<std::string> splitVersions(const std::string& list, char separator) {
  std::vector<std::string> entries;
  size_t start = 0;
  for (size_t end; (end = list.find(separator, start)) != std::string::npos; start = end + 1)
    entries.push_back(list.substr(start, end - start));
  // The tail goes in even when empty, so the result holds at least one entry: "" gives {""}.
  // applyValues relies on this when it calls front().
  entries.push_back(list.substr(start));
  return entries;
}

std::string configAddress(const engine::Prefs& prefs) {
  if (prefs.hasKey(connection::PrefsKeys::configUrl)) return prefs.getString(connection::PrefsKeys::configUrl);
  return services::configAddressOn(connection::storedServer(prefs).host);
}

services::RemoteConfig& VersionControl::config() { return world().system<services::RemoteConfig>(); }

void VersionControl::onStart() {
  // Subscribed before the routine starts, so no answer can come before there is a listener.
  subscriptions_.push_back(config().fetchCompleted.subscribe([this](services::ConfigOrigin o) {
    ApplyRemoteSettings(o);
  }));
  write(version, std::string(engine::appVersion()));
  show(restartButton, false);
  show(checkUpdate, false);
  show(okButton, false);
  bindControls();
  startRoutine(queuedVersionCheck());
}

void VersionControl::onDestroyed() { subscriptions_.clear(); }

// Continue closes the gate; retry runs the whole check again; update opens the download page.
void VersionControl::bindControls() {
  auto bind = [this](const engine::Ref<engine::SceneObject>& object, std::function<void()> action) {
    if (auto* button = object ? object->component<engine::Button>() : nullptr)
      subscriptions_.push_back(button->clicked.subscribe(std::move(action)));
  };
  bind(okButton, [this] { sceneObject().setActive(false); });
  bind(restartButton, [this] { RestartGame(); });
  bind(checkUpdate, [this] { services::platform().urls().open(updateUrl); });
}

engine::Routine VersionControl::queuedVersionCheck() {
  co_await engine::WaitForSeconds(kFirstCheckDelay);
  config().fetch(configAddress(world().prefs()));
  co_await engine::WaitForSeconds(kAnswerWait);
  // Reached 7.5 seconds after the routine starts (0.5 + 7), unless an outcome has stopped it
  // first.
  show(restartButton, true);
}

void VersionControl::ApplyRemoteSettings(services::ConfigOrigin configResponse) {
  switch (configResponse) {
    case services::ConfigOrigin::Default:
      world().log().info("No settings loaded this session; using default values.");
      showFetchFailure();
      break;
    // Values from an earlier session don't reach applyValues, so an old list can't mark this build
    // as outdated.
    case services::ConfigOrigin::Cached:
      world().log().info("No settings loaded this session; using cached values from a previous session.");
      showFetchFailure();
      break;
    case services::ConfigOrigin::Remote:
      world().log().info("New settings loaded this session; update values accordingly.");
      applyValues();
      break;
  }
}

// Not modal: without fresh values the player may close the gate and play offline.
void VersionControl::showFetchFailure() {
  write(title, kFailedTitle);
  write(message, kFailedMessage);
  show(restartButton, true);
  show(okButton, true);
  stopAllRoutines();
}

void VersionControl::applyValues() {
  const std::string running(engine::appVersion());
  std::vector<std::string> live = splitVersions(config().getString("live_version"), kVersionSeparator);
  bool isLive = false;
  // Whole entries are compared as text, so "1.3" matches neither "1.30" nor " 1.3".
  for (const std::string& entry : live)
    if (entry == running) isLive = true;
  if (live.front().empty()) {
    // No list yet: ask again until one arrives.
    stopAllRoutines();
    // Stopping the old routine first keeps one check running at a time; the new one's opening
    // delay puts at least half a second between requests.
    startRoutine(queuedVersionCheck());
    return;
  }
  if (isLive)
    showLive();
  else
    showOutdated(live);
}

// The newest version is the second-to-last entry, since lists end with a
// separator; a list of one entry names that one.
void VersionControl::showOutdated(const std::vector<std::string>& live) {
  // "1.3;1.4;" splits into three entries, so index 3 - 2 = 1 gives "1.4"; "1.4" alone is one entry
  // and comes from back().
  const std::string& newest = live.size() >= 2 ? live[live.size() - 2] : live.back();
  write(title, "Version " + std::string(engine::appVersion()) + " is outdated");
  write(message, "A new critical version " + newest +
                     " containing important hotfix is now available for download. Update to the latest version "
                     "to play the game.");
  show(checkUpdate, true);
  show(restartButton, false);
  for (auto& blocked : blockedWhenOutdated) show(blocked, false);
  stopAllRoutines();
}

void VersionControl::showLive() {
  stopAllRoutines();
  show(okButton, true);
  show(restartButton, false);
  write(title, config().getString("title"));
  write(message, config().getString("message"));
  // Without a message there is nothing to confirm, so the gate closes itself.
  if (config().getString("message").empty()) sceneObject().setActive(false);
}

void VersionControl::RestartGame() { world().loadScene(world().activeSceneIndex()); }

}  // namespace frontend
