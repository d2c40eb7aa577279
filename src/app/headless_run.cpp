#include "app/headless_run.h"

#include "content/scenes.h"
#include "engine/world.h"

namespace app {

namespace {
// A run without --seconds still ends, so scripts and tests never hang.
constexpr double kDefaultSeconds = 60;

engine::Prefs openPrefs(const Options& options, engine::Log& log) {
  engine::Prefs prefs(options.prefsFile.empty() ? engine::Prefs::defaultPath()
                                                : std::filesystem::path(options.prefsFile));
  prefs.load(log);
  return prefs;
}
}  // namespace

int runHeadless(const Options& options, std::FILE* out) {
  engine::World world(options.seed);
  world.log().echoTo(out, "[peer 1] ");
  world.setPrefs(openPrefs(options, world.log()));
  content::registerContent(world);
  world.log().info("headless run: seed " + std::to_string(options.seed));
  world.loadSceneNow(content::kMenuScene);
  double seconds = options.seconds > 0 ? options.seconds : kDefaultSeconds;
  world.run(seconds, kHeadlessFrame);
  world.prefs().save(&world.log());
  char summary[128];
  std::snprintf(summary, sizeof summary, "run ended: %d frames, %.3f s of game time, scene %s",
                world.time().frameCount(), world.time().timeExact(), world.activeSceneName().c_str());
  world.log().info(summary);
  return 0;
}

}  // namespace app
