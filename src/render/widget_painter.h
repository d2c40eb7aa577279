#pragma once
// Paints the world's widgets with Dear ImGui's draw lists, each kind in its
// own look: widgets that hang in the scene (labels, bars over units) at
// their objects' projected places, facing the screen, then the screen's
// widgets laid out for its size. A kind without a look of its own is drawn
// as a panel, so new widgets show before they get one. Pointer input never
// goes through ImGui: the game's own pointer router owns it.

#include <optional>
#include <vector>

#include "engine/widgets.h"
#include "engine/world.h"
#include "render/name_tags.h"
#include "render/picture_cache.h"
#include "render/size_marks.h"
#include "render/view.h"

struct ImDrawList;
struct ImFont;

namespace render {

class WidgetPainter {
 public:
  WidgetPainter();
  void setFont(ImFont* font) { font_ = font; }
  void setPictures(const PictureCache* pictures) { pictures_ = pictures; }
  // Inside an ImGui frame.
  void paint(engine::World& world, const std::optional<View>& view, glm::vec2 screen);

 private:
  void paintOnScreen(ImDrawList& list, const engine::Widget& widget, glm::vec2 screen, float scale);
  void paintWidget(ImDrawList& list, const engine::Widget& widget, const engine::ScreenRect& at, float scale);
  void paintPicture(ImDrawList& list, const engine::Picture& picture, const engine::ScreenRect& at, float scale);
  void paintButton(ImDrawList& list, const engine::Widget& widget, const std::string& label,
                   const engine::ScreenRect& at, float scale);
  // oneLine: never broken between words, even when it must pass its rectangle's width.
  void paintText(ImDrawList& list, const std::string& text, const engine::ScreenRect& at, float minSize,
                 glm::vec4 tint, float scale, bool oneLine = false);
  void paintMarkedText(ImDrawList& list, ImFont& font, const std::vector<size_marks::Line>& lines,
                       const engine::ScreenRect& at, float minSize, glm::vec4 tint);
  float textSize(ImFont& font, const char* begin, const char* end, const engine::ScreenRect& at, float minSize,
                 float& wrap, bool oneLine);
  struct InWorld {
    engine::ScreenRect at;
    float depth;
    float pixelsPerUnit;
  };
  // Where a widget that hangs in the scene shows; nothing when the camera does not see it.
  std::optional<InWorld> placeInWorld(const engine::Widget& widget, const View& view) const;
  void paintInWorld(ImDrawList& list, const engine::Widget& widget, const View& view);
  void paintLabels(ImDrawList& list, const std::vector<const engine::Text*>& labels, const View& view);

  ImFont* font_ = nullptr;
  const PictureCache* pictures_ = nullptr;
  // Kept from frame to frame, so a steady frame allocates nothing.
  std::vector<const engine::Text*> labels_, shownLabels_;
  std::vector<InWorld> labelPlaces_;
  std::vector<name_tags::Placed> labelsOnScreen_;
  name_tags::Crowd crowd_;
};

}  // namespace render
