#include "app/window_run.h"

#include <algorithm>
#include <chrono>

#include "app/run_setup.h"
#include "app/version.h"
#include "app/window_client.h"
#include "engine/application.h"

namespace app {

namespace {
// A stall (a dragged window, a debugger) never turns into one giant step.
constexpr double kLongestFrame = 0.1;

WindowClientOptions clientOptions(const Options& options, SessionOptions session) {
  WindowClientOptions o;
  o.window.width = options.width;
  o.window.height = options.height;
  o.window.fullscreen = options.fullscreen;
  // A screenshot run draws as fast as it can.
  o.window.vsync = options.screenshot.empty();
  o.window.title = "Torvane Clash " + std::string(kVersion);
  o.session = std::move(session);
  o.autopilot = options.autopilot;
  o.sound = true;
  o.openLinks = true;  // a player's window: RATE US and the social links open the browser
  return o;
}
}  // namespace

bool runWindowed(const Options& options, std::FILE* out, std::string& why, int& exitCode) {
  std::optional<SessionOptions> session = sessionOptionsFor(options, out);
  if (!session) {
    exitCode = 2;
    return true;
  }
  auto client = WindowClient::open(clientOptions(options, std::move(*session)), why);
  if (!client) return false;

  // A screenshot is taken at an exact game time, so its frames are the fixed
  // frames of a headless run; play follows the clock.
  const bool fixedFrames = !options.screenshot.empty();
  auto last = std::chrono::steady_clock::now();
  exitCode = 0;
  for (;;) {
    auto now = std::chrono::steady_clock::now();
    double dt = fixedFrames ? engine::Time::kFixedFrame
                            : std::min(std::chrono::duration<double>(now - last).count(), kLongestFrame);
    last = now;
    if (!client->frame(dt) || engine::quitRequested(client->world())) break;
    double played = client->world().time().timeExact();
    if (fixedFrames && played + 1e-9 >= options.seconds) {
      if (!client->writeScreenshot(options.screenshot)) {
        std::fprintf(stderr, "torvane: cannot write the screenshot %s\n", options.screenshot.c_str());
        exitCode = 2;
      }
      break;
    }
    client->present();
    if (options.seconds > 0 && played + 1e-9 >= options.seconds) break;
  }
  client->session().saveAll();
  return true;
}

}  // namespace app
