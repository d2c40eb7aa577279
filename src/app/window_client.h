#pragma once
// The game in a window: a session of one or more peers, the first of which
// is shown and played. Each frame reads the devices into the shown peer's
// widgets, steps the session and draws the shown peer's world. The program
// and the window tests drive the same client.

#include <memory>
#include <string>
#include <vector>

#include "app/session.h"
#include "app/window_audio.h"
#include "engine/devices.h"
#include "frontend/desktop_controls.h"
#include "render/device_pump.h"
#include "render/renderer.h"
#include "render/window.h"

namespace app {

struct WindowClientOptions {
  render::WindowSettings window;
  SessionOptions session;
  bool autopilot = false;
  bool sound = false;  // through the sound device; else the silent recorder
  // Links (the store page, the social pages) open in the desktop's browser;
  // else they are only recorded, as in headless runs.
  bool openLinks = false;
};

class WindowClient {
 public:
  // Null when no window could be opened (no display, no context), with the reason.
  static std::unique_ptr<WindowClient> open(WindowClientOptions options, std::string& why);
  ~WindowClient();

  // One frame of dt seconds, drawn unless told otherwise (tests skip to the
  // moment they look at). Returns false once the player closed the window.
  bool frame(double dt, bool draw = true);
  // Shows the frame just drawn.
  void present() { window_->present(); }
  bool writeScreenshot(const std::string& path);

  Session& session() { return *session_; }
  engine::World& world() { return session_->peer(0); }
  render::Window& window() { return *window_; }
  render::Renderer& renderer() { return renderer_; }

 private:
  WindowClient() = default;
  bool start(WindowClientOptions options, std::string& why);

  std::unique_ptr<render::Window> window_;
  std::unique_ptr<Session> session_;
  render::Renderer renderer_;
  render::DevicePump pump_;
  engine::DeviceState devices_;
  frontend::DesktopControls controls_;
  WindowAudio audio_;
};

}  // namespace app
