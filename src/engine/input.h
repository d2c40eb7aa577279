#pragma once
// What the player's devices say, as data the game can read: keys and axes by
// name, and the screen the interface is laid out on. The window client fills
// it from the keyboard, the game controller and the window's size; headless
// runs and tests press the same names. A key that goes down between two
// frames reads as "went down" for exactly the next frame, so a behaviour
// that checks once per frame sees every press once.
//
// Names: "up", "down", "left", "right", "q", "e", "escape", ... (the keyboard's
// key names in lower case); axes "Horizontal" and "Vertical" run from -1 to 1.

#include <glm/vec2.hpp>
#include <map>
#include <set>
#include <string>
#include <string_view>

#include "engine/devices.h"
#include "engine/widgets.h"
#include "engine/world.h"

namespace engine {

class Input : public WorldSystem {
 public:
  explicit Input(World&) {}

  // Pixels of the screen the widgets are laid out on; headless runs keep the reference.
  glm::vec2 screenSize = kReferenceResolution;
  // What the player last worked the game with, so texts name the right
  // controls; headless runs keep a phone's touch screen.
  PlayDevice device = PlayDevice::Touch;
  // Pixels along each edge that a notch, a rounded corner or the system's
  // bars take: the screen's widgets lie inside, what fills the screen does
  // not. A desktop window has none; a phone's platform layer fills it in.
  ScreenInsets safeArea;

  // ---- filled by the window client, the autopilot or a test ----
  void press(const std::string& key);
  void release(const std::string& key);
  void setAxis(const std::string& name, float value);

  // ---- read by behaviours ----
  // Held now.
  bool key(std::string_view name) const { return held_.count(name) != 0; }
  // Went down since the frame before this one.
  bool keyDown(std::string_view name) const { return downThisFrame_.count(name) != 0; }
  // 0 for an axis nobody set.
  float axis(std::string_view name) const;

  void beforeFrame() override;

 private:
  std::set<std::string, std::less<>> held_;
  std::set<std::string, std::less<>> pendingDown_;
  std::set<std::string, std::less<>> downThisFrame_;
  std::map<std::string, float, std::less<>> axes_;
};

// Keys the game reads that more than one device works.
namespace keys {
// Escape on the keyboard, B on a game controller, a phone's back key.
inline constexpr const char* kBack = "escape";
}  // namespace keys

// The input of the world being stepped.
Input& input();

}  // namespace engine
