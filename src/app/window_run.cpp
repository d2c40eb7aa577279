#include "app/window_run.h"

#include <algorithm>
#include <chrono>

#include "app/frame_pacer.h"
#include "app/match_summary.h"
#include "app/run_setup.h"
#include "app/window_client.h"
#include "engine/application.h"

namespace app {

namespace {
// A stall (a dragged window, a debugger) never turns into one giant step.
constexpr double kLongestFrame = 0.1;

// Flags that only the autopilot, or only a headless run, carries out are said
// to do nothing here, rather than left to look as if they did.
void noteUnusedFlags(const Options& options, std::FILE* err) {
  if (!options.autopilot && !options.menu.empty())
    std::fprintf(err, "torvane: --garage and --prioritise are carried out by the autopilot: add --autopilot, or choose "
                      "in the garage and the upgrades screen yourself\n");
  if (options.menu.bank)
    std::fprintf(err, "torvane: --bank ends a headless run; in a window the experience screen banks whenever the menu "
                      "comes back\n");
}

WindowClientOptions clientOptions(const Options& options, SessionOptions session) {
  WindowClientOptions o;
  o.window.width = options.width;
  o.window.height = options.height;
  o.window.fullscreen = options.fullscreen;
  // A screenshot run draws as fast as it can.
  o.window.vsync = options.screenshot.empty();
  o.window.title = "Torvane Clash " + std::string(engine::appVersion());
  o.session = std::move(session);
  o.autopilot = options.autopilot;
  o.sound = true;
  o.openLinks = true;  // a player's window: RATE US and the social links open the browser
  return o;
}
}  // namespace

bool runWindowed(const Options& options, std::FILE* out, std::string& why, int& exitCode) {
  noteUnusedFlags(options, stderr);
  Options run = options;
  run.seed = chooseWindowSeed(options, out);
  std::optional<SessionOptions> session = sessionOptionsFor(run, out);
  if (!session) {
    exitCode = 2;
    return true;
  }
  session->namesFromSeed = false;  // a new player on this device is named by the device, not by the seed
  auto client = WindowClient::open(clientOptions(options, std::move(*session)), why);
  if (!client) return false;
  MatchSummary summary(client->session().peer(0));

  // A screenshot is taken at an exact game time, so its frames are the fixed
  // frames of a headless run; play follows the clock.
  const bool fixedFrames = !options.screenshot.empty();
  auto last = std::chrono::steady_clock::now();
  FramePacer pacer;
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
    pacer.wait(client->world().time().requestedFrameRate());
  }
  client->session().saveAll();
  if (!options.summaryFile.empty() && !summary.writeFile(options.summaryFile, stderr)) exitCode = 2;
  return true;
}

}  // namespace app
