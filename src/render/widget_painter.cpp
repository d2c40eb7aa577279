#include "render/widget_painter.h"

#include <algorithm>
#include <cfloat>
#include <imgui.h>

namespace render {

namespace {
using engine::ScreenRect;

// The interface's colours, as ImGui packs them (RGBA).
constexpr ImU32 kPanel = IM_COL32(18, 22, 30, 170);
constexpr ImU32 kPanelHeld = IM_COL32(40, 48, 64, 200);
constexpr ImU32 kCover = IM_COL32(12, 14, 20, 255);
constexpr ImU32 kEdge = IM_COL32(230, 236, 245, 90);
constexpr ImU32 kButton = IM_COL32(236, 128, 36, 235);
constexpr ImU32 kButtonHeld = IM_COL32(190, 92, 20, 255);
constexpr ImU32 kTrack = IM_COL32(10, 10, 14, 190);
constexpr ImU32 kFill = IM_COL32(96, 214, 110, 255);
constexpr ImU32 kKnob = IM_COL32(240, 244, 250, 200);
constexpr ImU32 kTextColour = IM_COL32(246, 248, 252, 255);
constexpr ImU32 kTextShade = IM_COL32(0, 0, 0, 170);

constexpr float kRounding = 0.18f;        // of the smaller side
constexpr float kTextOfHeight = 0.62f;    // a line of text fills this much of its rectangle
constexpr float kTextOfWidth = 0.86f;    // and at most this much of its width
constexpr float kLineSpacing = 1.15f;
constexpr float kMinScreenText = 10.0f;   // pixels
constexpr float kMinWorldText = 13.0f;
constexpr float kKnobOfSide = 0.38f;

ImU32 tinted(ImU32 colour, glm::vec4 tint) {
  ImVec4 c = ImGui::ColorConvertU32ToFloat4(colour);
  return ImGui::ColorConvertFloat4ToU32({c.x * tint.r, c.y * tint.g, c.z * tint.b, c.w * tint.a});
}

ImVec2 corner(const ScreenRect& r) { return {r.left, r.top}; }
ImVec2 farCorner(const ScreenRect& r) { return {r.left + r.width, r.top + r.height}; }
float rounding(const ScreenRect& r) { return std::min(r.width, r.height) * kRounding; }

int lineCount(const std::string& text) { return 1 + static_cast<int>(std::count(text.begin(), text.end(), '\n')); }

void paintPanel(ImDrawList& list, const engine::Widget& w, const ScreenRect& at, float scale) {
  if (w.rect.fillsScreen) {
    list.AddRectFilled(corner(at), farCorner(at), tinted(kCover, w.tint));
    return;
  }
  list.AddRectFilled(corner(at), farCorner(at), tinted(w.held() ? kPanelHeld : kPanel, w.tint), rounding(at));
  list.AddRect(corner(at), farCorner(at), tinted(kEdge, w.tint), rounding(at), 0, std::max(1.0f, 2 * scale));
  if (!w.held()) return;
  // Where the pointer holds it, kept inside: the stick's knob, the fire control's press.
  glm::vec2 c = at.centre();
  float px = std::clamp(w.heldAt().x * scale, -at.width / 2, at.width / 2);
  float py = std::clamp(-w.heldAt().y * scale, -at.height / 2, at.height / 2);
  list.AddCircleFilled({c.x + px, c.y + py}, std::min(at.width, at.height) * kKnobOfSide, tinted(kKnob, w.tint));
}

void paintBar(ImDrawList& list, const engine::Slider& s, const ScreenRect& at) {
  float range = s.maxValue - s.minValue;
  float part = range != 0 ? std::clamp((s.value() - s.minValue) / range, 0.0f, 1.0f) : 0.0f;
  list.AddRectFilled(corner(at), farCorner(at), tinted(kTrack, s.tint), rounding(at));
  if (part > 0)
    list.AddRectFilled(corner(at), {at.left + at.width * part, at.top + at.height}, tinted(kFill, s.tint),
                       rounding(at));
  if (s.receivesPointer && !s.inWorld) {
    float x = at.left + at.width * part;
    list.AddCircleFilled({x, at.top + at.height / 2}, at.height * 0.7f, tinted(kKnob, s.tint));
  }
}
}  // namespace

void WidgetPainter::paint(engine::World& world, const std::optional<View>& view, glm::vec2 screen) {
  ImDrawList& behind = *ImGui::GetBackgroundDrawList();
  ImDrawList& front = *ImGui::GetForegroundDrawList();
  float scale = engine::interfaceScale(screen);
  world.forEachComponent<engine::Widget>([&](const engine::Widget& w) {
    if (!w.isLive()) return;
    if (w.inWorld) {
      if (view) paintInWorld(behind, w, *view);
      return;
    }
    paintWidget(front, w, engine::layoutOnScreen(w.rect, screen), scale);
  });
}

void WidgetPainter::paintWidget(ImDrawList& list, const engine::Widget& w, const ScreenRect& at, float scale) {
  if (w.tint.a <= 0) return;  // catches pointers, shows nothing
  if (auto* text = dynamic_cast<const engine::Text*>(&w)) {
    paintText(list, text->text, at, w.inWorld ? kMinWorldText : kMinScreenText, w.tint);
  } else if (auto* button = dynamic_cast<const engine::Button*>(&w)) {
    list.AddRectFilled(corner(at), farCorner(at), tinted(w.held() ? kButtonHeld : kButton, w.tint), rounding(at));
    paintText(list, button->label, at, kMinScreenText, w.tint);
  } else if (auto* slider = dynamic_cast<const engine::Slider*>(&w)) {
    paintBar(list, *slider, at);
  } else {
    paintPanel(list, w, at, scale);
  }
}

void WidgetPainter::paintText(ImDrawList& list, const std::string& text, const ScreenRect& at, float minSize,
                              glm::vec4 tint) {
  if (text.empty()) return;
  int lines = lineCount(text);
  float size = std::max(minSize, at.height * std::min(kTextOfHeight, 0.9f / (kLineSpacing * lines)));
  ImFont* font = font_ ? font_ : ImGui::GetFont();
  const char* begin = text.c_str();
  const char* end = begin + text.size();
  // No line may be wider than the rectangle.
  float widest = 0;
  for (const char* line = begin; line <= end;) {
    const char* stop = std::find(line, end, '\n');
    widest = std::max(widest, font->CalcTextSizeA(size, FLT_MAX, 0, line, stop).x);
    line = stop + 1;
  }
  if (widest > at.width * kTextOfWidth) size = std::max(minSize, size * at.width * kTextOfWidth / widest);
  // Line by line, each centred in the rectangle.
  float top = at.top + at.height / 2 - size * kLineSpacing * lines / 2;
  for (const char* line = begin; line <= end;) {
    const char* stop = std::find(line, end, '\n');
    ImVec2 extent = font->CalcTextSizeA(size, FLT_MAX, 0, line, stop);
    ImVec2 pos{at.left + (at.width - extent.x) / 2, top + (size * kLineSpacing - extent.y) / 2};
    list.AddText(font, size, {pos.x + 1, pos.y + 1}, tinted(kTextShade, tint), line, stop);
    list.AddText(font, size, pos, tinted(kTextColour, tint), line, stop);
    top += size * kLineSpacing;
    line = stop + 1;
  }
}

void WidgetPainter::paintInWorld(ImDrawList& list, const engine::Widget& w, const View& view) {
  if (!((view.cullingMask >> (w.sceneObject().layer() & 31)) & 1u)) return;  // the camera hides its layer
  float depth = 0;
  auto pixel = view.project(w.transform().position(), &depth);
  if (!pixel) return;
  // Scene widgets keep their world size, so they shrink with distance.
  float pixelsPerUnit = view.pixelsPerUnitAtOneUnit / depth * engine::kWorldUnitsPerInterfaceUnit;
  glm::vec3 scale = w.transform().worldScale();
  float width = w.rect.width * pixelsPerUnit * scale.x, height = w.rect.height * pixelsPerUnit * scale.y;
  paintWidget(list, w, {pixel->x - width / 2, pixel->y - height / 2, width, height}, pixelsPerUnit);
}

}  // namespace render
