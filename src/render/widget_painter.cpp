#include "render/widget_painter.h"

#include <algorithm>
#include <cfloat>
#include <imgui.h>

#include "engine/widget_layout.h"
#include "render/name_tags.h"
#include "render/size_marks.h"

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
constexpr ImU32 kField = IM_COL32(6, 8, 12, 220);

constexpr float kRounding = 0.18f;        // of the smaller side
constexpr float kTextOfHeight = 0.62f;    // a line of text fills this much of its rectangle
constexpr float kTextOfWidth = 0.86f;    // and at most this much of its width
constexpr float kLineSpacing = 1.15f;
constexpr float kMinScreenText = 10.0f;   // pixels
constexpr float kMinWorldText = 13.0f;
constexpr float kKnobOfSide = 0.38f;
constexpr float kRingOfSide = 0.4f;
constexpr float kRestingKnobOfSide = 0.17f;
constexpr float kWrapBelow = 0.6f;        // a line that would shrink below this share of its size wraps
constexpr float kWrapShrink = 0.85f;      // each try to fit wrapped lines shrinks them this much
constexpr int kWrapFitTries = 8;
constexpr float kLargestWrappedText = 34;  // interface units: a long text reads as prose, not a headline
constexpr float kMarkInset = 0.22f;       // of a toggle box's side, around its mark

ImU32 tinted(ImU32 colour, glm::vec4 tint) {
  ImVec4 c = ImGui::ColorConvertU32ToFloat4(colour);
  return ImGui::ColorConvertFloat4ToU32({c.x * tint.r, c.y * tint.g, c.z * tint.b, c.w * tint.a});
}

ImVec2 corner(const ScreenRect& r) { return {r.left, r.top}; }
ImVec2 farCorner(const ScreenRect& r) { return {r.left + r.width, r.top + r.height}; }
float rounding(const ScreenRect& r) { return std::min(r.width, r.height) * kRounding; }

// Calls f(begin, end) for each line of the text: at every line break and,
// with a wrap width, before a word that would pass it.
template <class F>
void forEachLine(const ImFont& font, float size, const char* begin, const char* end, float wrap, F f) {
  for (const char* line = begin; line <= end;) {
    const char* stop = std::find(line, end, '\n');
    const char* at = line;
    do {
      const char* cut = wrap > 0 ? font.CalcWordWrapPositionA(size / font.FontSize, at, stop, wrap) : stop;
      if (cut == at && cut < stop) ++cut;  // a word wider than the line still moves on
      f(at, cut);
      at = cut;
      while (at < stop && *at == ' ') ++at;
    } while (at < stop);
    line = stop + 1;
  }
}

void paintPanel(ImDrawList& list, const engine::Widget& w, const ScreenRect& at, float scale) {
  if (w.rect.fillsScreen) {
    list.AddRectFilled(corner(at), farCorner(at), tinted(kCover, w.tint));
    return;
  }
  list.AddRectFilled(corner(at), farCorner(at), tinted(w.held() ? kPanelHeld : kPanel, w.tint), rounding(at));
  list.AddRect(corner(at), farCorner(at), tinted(kEdge, w.tint), rounding(at), 0, std::max(1.0f, 2 * scale));
  if (!w.held()) {
    // A stick at rest shows where to put a finger: its knob in a ring.
    if (w.icon != engine::Icon::stick) return;
    glm::vec2 c = at.centre();
    float side = std::min(at.width, at.height);
    list.AddCircle({c.x, c.y}, side * kRingOfSide, tinted(kEdge, w.tint), 0, std::max(1.0f, 3 * scale));
    list.AddCircleFilled({c.x, c.y}, side * kRestingKnobOfSide, tinted(kKnob, w.tint));
    return;
  }
  // Where the pointer holds it, kept inside: the stick's knob, the fire control's press.
  glm::vec2 c = at.centre();
  float px = std::clamp(w.heldAt().x * scale, -at.width / 2, at.width / 2);
  float py = std::clamp(-w.heldAt().y * scale, -at.height / 2, at.height / 2);
  list.AddCircleFilled({c.x + px, c.y + py}, std::min(at.width, at.height) * kKnobOfSide, tinted(kKnob, w.tint));
}

// Rows of lines of falling length, as a board of names reads from afar.
void paintBoardSign(ImDrawList& list, const ScreenRect& room, glm::vec4 tint) {
  constexpr int kRows = 3;
  float side = std::min(room.width, room.height) * 0.7f;
  float left = room.left + (room.width - side) / 2, top = room.top + (room.height - side) / 2;
  float row = side / (2 * kRows - 1);
  for (int i = 0; i < kRows; ++i) {
    float length = side * (1.0f - 0.22f * static_cast<float>(i));
    float y = top + row * static_cast<float>(2 * i);
    list.AddRectFilled({left, y}, {left + length, y + row}, tinted(kTextColour, tint), row / 3);
  }
}

// A box at the toggle's left end, filled while it is on; a toggle with a
// sign shows it beside the box.
void paintToggle(ImDrawList& list, const engine::Toggle& t, const ScreenRect& at, float scale) {
  float side = std::min(at.width, at.height);
  ScreenRect box{at.left, at.top + (at.height - side) / 2, side, side};
  if (t.icon == engine::Icon::board) {
    ScreenRect room{at.left + side, at.top, at.width - side, at.height};
    list.AddRectFilled(corner(room), farCorner(room), tinted(kPanel, t.tint), rounding(room));
    paintBoardSign(list, room, t.tint);
  }
  list.AddRectFilled(corner(box), farCorner(box), tinted(kTrack, t.tint), rounding(box));
  list.AddRect(corner(box), farCorner(box), tinted(kEdge, t.tint), rounding(box), 0, std::max(1.0f, 2 * scale));
  if (!t.isOn()) return;
  float inset = side * kMarkInset;
  ImU32 mark = tinted(t.usable ? kFill : kEdge, t.tint);
  list.AddRectFilled({box.left + inset, box.top + inset}, {box.left + side - inset, box.top + side - inset}, mark,
                     rounding(box) / 2);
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

// Room for the labels of a full match from the start, so labels coming into
// view later allocate nothing.
WidgetPainter::WidgetPainter() {
  labels_.reserve(name_tags::kLabelsReserved);
  shownLabels_.reserve(name_tags::kLabelsReserved);
  labelPlaces_.reserve(name_tags::kLabelsReserved);
  labelsOnScreen_.reserve(name_tags::kLabelsReserved);
}

void WidgetPainter::paint(engine::World& world, const std::optional<View>& view, glm::vec2 screen) {
  ImDrawList& behind = *ImGui::GetBackgroundDrawList();
  ImDrawList& front = *ImGui::GetForegroundDrawList();
  float scale = engine::interfaceScale(screen);
  labels_.clear();
  world.forEachComponent<engine::Widget>([&](const engine::Widget& w) {
    if (!w.isLive()) return;
    if (w.inWorld) {
      if (auto* label = dynamic_cast<const engine::Text*>(&w))
        labels_.push_back(label);
      else if (view)
        paintInWorld(behind, w, *view);
      return;
    }
    paintOnScreen(front, w, screen, scale);
  });
  if (view) paintLabels(behind, labels_, *view);
}

// Where a scroll panel hides part of the widget, only the shown part is painted.
void WidgetPainter::paintOnScreen(ImDrawList& list, const engine::Widget& w, glm::vec2 screen, float scale) {
  std::optional<ScreenRect> shown = engine::visibleRectOf(w, screen);
  if (!shown) return;
  ScreenRect whole = engine::screenRectOf(w, screen);
  bool clipped = shown->width < whole.width || shown->height < whole.height;
  if (clipped) list.PushClipRect(corner(*shown), farCorner(*shown), true);
  paintWidget(list, w, whole, scale);
  if (clipped) list.PopClipRect();
}

void WidgetPainter::paintWidget(ImDrawList& list, const engine::Widget& w, const ScreenRect& at, float scale) {
  if (w.tint.a <= 0) return;  // catches pointers, shows nothing
  if (auto* text = dynamic_cast<const engine::Text*>(&w)) {
    paintText(list, text->text, at, w.inWorld ? kMinWorldText : kMinScreenText, w.tint, scale);
  } else if (auto* button = dynamic_cast<const engine::Button*>(&w)) {
    paintButton(list, w, button->label, at, scale);
  } else if (auto* control = dynamic_cast<const engine::HoldControl*>(&w)) {
    paintButton(list, w, control->label, at, scale);
  } else if (auto* slider = dynamic_cast<const engine::Slider*>(&w)) {
    paintBar(list, *slider, at);
  } else if (auto* toggle = dynamic_cast<const engine::Toggle*>(&w)) {
    paintToggle(list, *toggle, at, scale);
  } else if (auto* field = dynamic_cast<const engine::TextField*>(&w)) {
    list.AddRectFilled(corner(at), farCorner(at), tinted(kField, w.tint), rounding(at));
    // A field being typed into wears the controls' colour round its edge.
    ImU32 edge = tinted(field->editing ? kButton : kEdge, w.tint);
    list.AddRect(corner(at), farCorner(at), edge, rounding(at), 0, std::max(1.0f, (field->editing ? 4 : 2) * scale));
    paintText(list, field->text(), at, kMinScreenText, w.tint, scale);
  } else if (auto* picture = dynamic_cast<const engine::Picture*>(&w)) {
    paintPicture(list, *picture, at, scale);
  } else if (dynamic_cast<const engine::ScrollPanel*>(&w)) {
    return;  // a window onto its content, which paints itself
  } else {
    paintPanel(list, w, at, scale);
  }
}

// On a panel of its own, so a picture not made yet (or of no subject) still shows its place.
void WidgetPainter::paintPicture(ImDrawList& list, const engine::Picture& p, const ScreenRect& at, float scale) {
  paintPanel(list, p, at, scale);
  uint32_t texture = pictures_ ? pictures_->texture(p.subject) : 0;
  if (!texture) return;
  // The picture keeps its shape, centred; its texture's rows start at the bottom.
  float fit = std::min(at.width / PictureCache::kWidth, at.height / PictureCache::kHeight);
  float width = PictureCache::kWidth * fit, height = PictureCache::kHeight * fit;
  ImVec2 from{at.left + (at.width - width) / 2, at.top + (at.height - height) / 2};
  list.AddImage(reinterpret_cast<ImTextureID>(static_cast<intptr_t>(texture)), from, {from.x + width, from.y + height},
                {0, 1}, {1, 0}, tinted(IM_COL32_WHITE, p.tint));
}

void WidgetPainter::paintButton(ImDrawList& list, const engine::Widget& w, const std::string& label,
                                const ScreenRect& at, float scale) {
  list.AddRectFilled(corner(at), farCorner(at), tinted(w.held() ? kButtonHeld : kButton, w.tint), rounding(at));
  paintText(list, label, at, kMinScreenText, w.tint, scale);
}

void WidgetPainter::paintText(ImDrawList& list, const std::string& text, const ScreenRect& at, float minSize,
                              glm::vec4 tint, float scale, bool oneLine) {
  if (text.empty()) return;
  ImFont* font = font_ ? font_ : ImGui::GetFont();
  if (size_marks::hasMarks(text)) {
    paintMarkedText(list, *font, size_marks::lines(text), at, minSize, tint);
    return;
  }
  const char* begin = text.c_str();
  const char* end = begin + text.size();
  float wrap = 0;
  float size = textSize(*font, begin, end, at, minSize, wrap, oneLine);
  if (wrap > 0) size = std::max(minSize, std::min(size, kLargestWrappedText * scale));
  int lines = 0;
  forEachLine(*font, size, begin, end, wrap, [&](const char*, const char*) { ++lines; });
  // Line by line, each centred in the rectangle.
  float top = at.top + at.height / 2 - size * kLineSpacing * static_cast<float>(lines) / 2;
  forEachLine(*font, size, begin, end, wrap, [&](const char* line, const char* stop) {
    ImVec2 extent = font->CalcTextSizeA(size, FLT_MAX, 0, line, stop);
    ImVec2 pos{at.left + (at.width - extent.x) / 2, top + (size * kLineSpacing - extent.y) / 2};
    list.AddText(font, size, {pos.x + 1, pos.y + 1}, tinted(kTextShade, tint), line, stop);
    list.AddText(font, size, pos, tinted(kTextColour, tint), line, stop);
    top += size * kLineSpacing;
  });
}

// Lines of their own sizes: the plain size is the largest at which every
// line fits the width and all of them the height.
void WidgetPainter::paintMarkedText(ImDrawList& list, ImFont& font, const std::vector<size_marks::Line>& lines,
                                    const ScreenRect& at, float minSize, glm::vec4 tint) {
  float shares = 0;
  float plain = at.height * kTextOfHeight;
  for (const size_marks::Line& line : lines) {
    shares += line.relativeSize;
    float widthAtOne = font.CalcTextSizeA(1, FLT_MAX, 0, line.text.c_str()).x * line.relativeSize;
    if (widthAtOne > 0) plain = std::min(plain, at.width * kTextOfWidth / widthAtOne);
  }
  if (shares > 0) plain = std::min(plain, at.height * 0.9f / (kLineSpacing * shares));
  plain = std::max(plain, minSize);
  float top = at.top + (at.height - plain * kLineSpacing * shares) / 2;
  for (const size_marks::Line& line : lines) {
    float size = plain * line.relativeSize;
    const char* begin = line.text.c_str();
    const char* end = begin + line.text.size();
    ImVec2 extent = font.CalcTextSizeA(size, FLT_MAX, 0, begin, end);
    ImVec2 pos{at.left + (at.width - extent.x) / 2, top + (size * kLineSpacing - extent.y) / 2};
    list.AddText(&font, size, {pos.x + 1, pos.y + 1}, tinted(kTextShade, tint), begin, end);
    list.AddText(&font, size, pos, tinted(kTextColour, tint), begin, end);
    top += size * kLineSpacing;
  }
}

// The size that fills the rectangle's height without passing its width. A
// line that would have to shrink far is broken between words instead
// (wrap: the width lines break at, 0 for none), and the size then shrinks
// until the broken lines fit the height.
float WidgetPainter::textSize(ImFont& font, const char* begin, const char* end, const ScreenRect& at, float minSize,
                              float& wrap, bool oneLine) {
  const float room = at.width * kTextOfWidth;
  int lines = 1 + static_cast<int>(std::count(begin, end, '\n'));
  float size = std::max(minSize, at.height * std::min(kTextOfHeight, 0.9f / (kLineSpacing * lines)));
  float widest = 0;
  forEachLine(font, size, begin, end, 0, [&](const char* line, const char* stop) {
    widest = std::max(widest, font.CalcTextSizeA(size, FLT_MAX, 0, line, stop).x);
  });
  if (widest <= room) return size;
  float shrunk = size * room / widest;
  if (oneLine || shrunk >= size * kWrapBelow || room <= 0) return std::max(minSize, shrunk);
  wrap = room;
  for (int i = 0; i < kWrapFitTries && size > minSize; ++i) {
    lines = 0;
    forEachLine(font, size, begin, end, wrap, [&](const char*, const char*) { ++lines; });
    float fits = at.height * 0.9f / (kLineSpacing * static_cast<float>(lines));
    if (size <= fits) break;
    size = std::max(minSize, std::max(fits, size * kWrapShrink));
  }
  return size;
}

std::optional<WidgetPainter::InWorld> WidgetPainter::placeInWorld(const engine::Widget& w, const View& view) const {
  if (!((view.cullingMask >> (w.sceneObject().layer() & 31)) & 1u)) return std::nullopt;  // the camera hides its layer
  float depth = 0;
  auto pixel = view.project(w.transform().position(), &depth);
  if (!pixel) return std::nullopt;
  // Scene widgets keep their world size, so they shrink with distance.
  float pixelsPerUnit = view.pixelsPerUnitAtOneUnit / depth * engine::kWorldUnitsPerInterfaceUnit;
  glm::vec3 scale = w.transform().worldScale();
  float width = w.rect.width * pixelsPerUnit * scale.x, height = w.rect.height * pixelsPerUnit * scale.y;
  return InWorld{{pixel->x - width / 2, pixel->y - height / 2, width, height}, depth, pixelsPerUnit};
}

void WidgetPainter::paintInWorld(ImDrawList& list, const engine::Widget& w, const View& view) {
  if (auto placed = placeInWorld(w, view)) paintWidget(list, w, placed->at, placed->pixelsPerUnit);
}

// Labels over units: each on one line, fading with distance, and those
// behind a nearer label faded further.
void WidgetPainter::paintLabels(ImDrawList& list, const std::vector<const engine::Text*>& labels, const View& view) {
  shownLabels_.clear();
  labelPlaces_.clear();
  labelsOnScreen_.clear();
  for (const engine::Text* label : labels) {
    if (label->tint.a <= 0 || label->text.empty()) continue;
    auto placed = placeInWorld(*label, view);
    if (!placed) continue;
    shownLabels_.push_back(label);
    labelPlaces_.push_back(*placed);
    labelsOnScreen_.push_back({placed->at, placed->depth});
  }
  const std::vector<float>& crowd = crowd_.fades(labelsOnScreen_);
  for (size_t i = 0; i < shownLabels_.size(); ++i) {
    glm::vec4 tint = shownLabels_[i]->tint;
    tint.a *= name_tags::distanceFade(labelPlaces_[i].depth) * crowd[i];
    if (tint.a <= 0) continue;
    paintText(list, shownLabels_[i]->text, labelPlaces_[i].at, kMinWorldText, tint, labelPlaces_[i].pixelsPerUnit,
              /*oneLine=*/true);
  }
}

}  // namespace render
