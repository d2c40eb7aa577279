#pragma once
// Keys and axes by name, as data. The window client fills them from the
// keyboard; headless runs and tests press the same names. A key that goes
// down between two frames reads as "went down" for exactly the next frame,
// so a behaviour that checks once per frame sees every press once.
//
// Names: "up", "down", "left", "right", "q", "e", "escape", ...; axes
// "Horizontal" and "Vertical" run from -1 to 1.

#include <set>
#include <map>
#include <string>
#include <string_view>

#include "engine/world.h"

namespace engine {

class Input : public WorldSystem {
 public:
  explicit Input(World&) {}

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

// The input of the world being stepped.
Input& input();

}  // namespace engine
