/*
 * Builds the window, the renderer and the session, then runs them frame by frame. A frame polls
 * the devices into the first peer's world, applies the controls, steps every live peer and draws.
 * Showing the picture is a separate call, so a caller can read the pixels of a drawn frame first.
 */
#include "app/window_client.h"

#include "engine/input.h"
#include "render/screenshot.h"
#include "services/platform_services.h"

namespace app {

std::unique_ptr<WindowClient> WindowClient::open(WindowClientOptions options, std::string& why) {
  std::unique_ptr<WindowClient> client(new WindowClient());
  // On failure the partly built client is destroyed here, perhaps before it has a session.
  if (!client->start(std::move(options), why)) return nullptr;
  return client;
}

bool WindowClient::start(WindowClientOptions options, std::string& why) {
  window_ = render::Window::open(options.window, why);
  if (!window_) return false;
  // The renderer takes its font from the window, which must therefore be open.
  if (!renderer_.init(window_->interfaceFont(), why)) return false;
  session_ = std::make_unique<Session>(options.session);
  if (!session_->ready()) {
    why = "the session could not start (see the log)";
    return false;
  }
  // world() goes through session_, so this cannot move above the session's creation.
  audio_.install(world(), options.sound);
  if (options.openLinks)
    world().system<services::PlatformServices>().install(
        std::unique_ptr<services::UrlOpener>(std::make_unique<services::DesktopUrlOpener>(world().log())));
  // A player plays the window; the autopilot only when asked to.
  if (!options.autopilot)
    if (Autopilot* pilot = session_->pilot(0)) pilot->setEnabled(false);
  return true;
}

// The session goes first: its worlds may still hold widgets the window drew.
WindowClient::~WindowClient() { session_.reset(); }

bool WindowClient::frame(double dt, bool draw) {
  engine::World& shown = world();
  glm::vec2 screen = window_->drawableSize();
  shown.system<engine::Input>().screenSize = screen;
  // A close ends the frame before the session steps.
  if (!pump_.poll(*window_, shown, devices_)) return false;
  controls_.apply(shown, devices_, static_cast<float>(dt));
  session_->step(dt);
  if (draw) renderer_.draw(world(), screen);
  return true;
}

bool WindowClient::writeScreenshot(const std::string& path) {
  std::vector<uint8_t> rgba;
  int width = 0, height = 0;
  window_->readPixels(rgba, width, height);
  return render::writePng(path, width, height, rgba);
}

}  // namespace app
