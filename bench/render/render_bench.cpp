// Frame times of the window client: a twelve-unit match that the autopilot
// plays, drawn at 1280x720, and the CPU time of the draw path alone (gather,
// draw calls, interface), without the wait for the picture. Run it under a
// virtual display with Mesa's software renderer for comparable figures:
//   LIBGL_ALWAYS_SOFTWARE=1 xvfb-run -a -s "-screen 0 1280x720x24" build-release/bench/render/bench_render
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <string>
#include <vector>

#include "app/window_client.h"
#include "combat/player.h"
#include "render/gl_api.h"

namespace {
constexpr int kWidth = 1280, kHeight = 720;
constexpr double kFrame = 1.0 / 60.0;
constexpr double kWarmUpSeconds = 4;  // into the match, every unit built
constexpr int kMeasuredFrames = 600;

double percentile(std::vector<double> v, double p) {
  std::sort(v.begin(), v.end());
  size_t i = static_cast<size_t>(p * static_cast<double>(v.size() - 1) + 0.5);
  return v[std::min(i, v.size() - 1)];
}

void report(const char* what, const std::vector<double>& seconds) {
  std::printf("%-26s median %7.3f ms   p99 %7.3f ms   mean %7.3f ms\n", what, percentile(seconds, 0.5) * 1e3,
              percentile(seconds, 0.99) * 1e3,
              [&] {
                double sum = 0;
                for (double s : seconds) sum += s;
                return sum / static_cast<double>(seconds.size()) * 1e3;
              }());
}
}  // namespace

int main() {
  app::WindowClientOptions o;
  o.window.width = kWidth;
  o.window.height = kHeight;
  o.window.vsync = false;  // the frame's own cost, not the display's rate
  o.autopilot = true;
  std::string why;
  auto client = app::WindowClient::open(std::move(o), why);
  if (!client) {
    std::printf("bench_render: no window (%s); run it under xvfb-run\n", why.c_str());
    return 0;
  }
  std::printf("renderer: %s\n", reinterpret_cast<const char*>(render::gl::GetString(GL_RENDERER)));
  while (client->world().time().timeExact() < kWarmUpSeconds) {
    client->frame(kFrame);
    client->present();
  }
  std::vector<double> frames, draws, gathers, submits, paints, paintSubmits;
  for (auto* v : {&frames, &draws, &gathers, &submits, &paints, &paintSubmits}) v->reserve(kMeasuredFrames);
  for (int i = 0; i < kMeasuredFrames; ++i) {
    auto start = std::chrono::steady_clock::now();
    client->frame(kFrame);
    client->present();
    render::gl::Finish();
    frames.push_back(std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count());
    const render::DrawTimes& t = client->renderer().lastDrawTimes();
    draws.push_back(t.total());
    gathers.push_back(t.gather);
    submits.push_back(t.submit);
    paints.push_back(t.interface);
    paintSubmits.push_back(t.interfaceSubmit);
  }
  size_t units = client->world().findAll<combat::Player>().size();
  std::printf("%zu units, %zu shapes, %zu sprites, %d x %d, %d frames\n", units,
              client->renderer().scene().shapeCount(), client->renderer().scene().spriteCount(), kWidth, kHeight,
              kMeasuredFrames);
  report("whole frame (wall clock)", frames);
  report("draw path (CPU)", draws);
  report("  gather the scene", gathers);
  report("  scene draw calls", submits);
  report("  paint the interface", paints);
  report("  interface draw calls", paintSubmits);
  return 0;
}
