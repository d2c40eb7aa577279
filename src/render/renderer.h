#pragma once
// Draws one world's frame into the current window: the scene through the
// main camera, then the interface over it.

#include <glm/vec2.hpp>
#include <string>

#include "engine/world.h"
#include "render/picture_cache.h"
#include "render/scene_renderer.h"
#include "render/widget_painter.h"

struct ImFont;

namespace render {

// CPU seconds on the drawing thread, by step of the last frame drawn.
struct DrawTimes {
  double gather = 0;     // reading the scene into batches
  double submit = 0;     // the scene's draw calls (a software driver shades vertices here)
  double interface = 0;  // painting the widgets into ImGui's lists
  double interfaceSubmit = 0;  // ImGui's draw calls
  double total() const { return gather + submit + interface + interfaceSubmit; }
};

class Renderer {
 public:
  // Needs the window's context current; false with the reason on failure.
  bool init(ImFont* font, std::string& error);
  void draw(engine::World& world, glm::vec2 screen);

  // CPU time of the last draw on this thread: the draw path alone, without
  // the wait for the picture to show.
  double lastDrawCpuSeconds() const { return times_.total(); }
  const DrawTimes& lastDrawTimes() const { return times_; }
  const SceneRenderer& scene() const { return scene_; }
  const PictureCache& pictures() const { return pictures_; }

 private:
  SceneRenderer scene_;
  PictureCache pictures_;
  WidgetPainter widgets_;
  DrawTimes times_;
};

}  // namespace render
