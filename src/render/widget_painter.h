#pragma once
// Paints the world's widgets with Dear ImGui's draw lists, each kind in its
// own look: widgets that hang in the scene (labels, bars over units) at
// their objects' projected places, facing the screen, then the screen's
// widgets laid out for its size. A kind without a look of its own is drawn
// as a panel, so new widgets show before they get one. Pointer input never
// goes through ImGui: the game's own pointer router owns it.

#include <optional>

#include "engine/widgets.h"
#include "engine/world.h"
#include "render/view.h"

struct ImDrawList;
struct ImFont;

namespace render {

class WidgetPainter {
 public:
  void setFont(ImFont* font) { font_ = font; }
  // Inside an ImGui frame.
  void paint(engine::World& world, const std::optional<View>& view, glm::vec2 screen);

 private:
  void paintOnScreen(ImDrawList& list, const engine::Widget& widget, glm::vec2 screen, float scale);
  void paintWidget(ImDrawList& list, const engine::Widget& widget, const engine::ScreenRect& at, float scale);
  void paintButton(ImDrawList& list, const engine::Widget& widget, const std::string& label,
                   const engine::ScreenRect& at, float scale);
  void paintText(ImDrawList& list, const std::string& text, const engine::ScreenRect& at, float minSize,
                 glm::vec4 tint, float scale);
  float textSize(ImFont& font, const char* begin, const char* end, const engine::ScreenRect& at, float minSize,
                 float& wrap);
  void paintInWorld(ImDrawList& list, const engine::Widget& widget, const View& view);

  ImFont* font_ = nullptr;
};

}  // namespace render
