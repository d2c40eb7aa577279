#pragma once
// Draws one world's frame into the current window: the scene through the
// main camera, then the interface over it.

#include <glm/vec2.hpp>
#include <string>

#include "engine/world.h"
#include "render/scene_renderer.h"
#include "render/widget_painter.h"

struct ImFont;

namespace render {

class Renderer {
 public:
  // Needs the window's context current; false with the reason on failure.
  bool init(ImFont* font, std::string& error);
  void draw(engine::World& world, glm::vec2 screen);

  // CPU seconds the last draw took on this thread: the draw path alone,
  // without the wait for the picture to show.
  double lastDrawCpuSeconds() const { return lastCpu_; }
  const SceneRenderer& scene() const { return scene_; }

 private:
  SceneRenderer scene_;
  WidgetPainter widgets_;
  double lastCpu_ = 0;
};

}  // namespace render
