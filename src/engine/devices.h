#pragma once
// The raw state of the desktop devices at the start of a frame, in the names
// the platform layer gives them ("W", "Space", "left", "leftx", ...). The
// window's event pump fills it; the desktop mappings turn it into widget
// presses and drags. Names point at the platform's own static texts.

#include <algorithm>
#include <glm/vec2.hpp>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace engine {

// The kind of device a player works the game with.
enum class PlayDevice { Touch, KeysAndMouse, Controller };

struct DeviceState {
  std::vector<std::string_view> keys;          // held keyboard keys
  std::vector<std::string_view> mouseButtons;  // held mouse buttons
  std::vector<std::string_view> padButtons;    // held game controller buttons
  std::vector<std::pair<std::string_view, float>> padAxes;  // sticks -1..1 (y down), triggers 0..1
  glm::vec2 mouse{0};        // pixels from the window's top-left corner
  glm::vec2 mouseMotion{0};  // pixels moved since the last frame
  glm::vec2 wheel{0};        // wheel notches since the last frame: y up, x right
  bool mouseInWindow = false;
  std::string typed;  // text typed since the last frame (UTF-8)
  int erased = 0;     // presses of the erase key since the last frame, repeats included
  // The device of the last press, click, movement or touch; a window starts with the keyboard and mouse.
  PlayDevice lastUsed = PlayDevice::KeysAndMouse;

  static bool has(const std::vector<std::string_view>& list, std::string_view name) {
    return std::find(list.begin(), list.end(), name) != list.end();
  }
  static void set(std::vector<std::string_view>& list, std::string_view name, bool held) {
    auto it = std::find(list.begin(), list.end(), name);
    if (held && it == list.end()) list.push_back(name);
    if (!held && it != list.end()) list.erase(it);
  }
  float axis(std::string_view name) const {
    for (auto& [n, v] : padAxes)
      if (n == name) return v;
    return 0;
  }
  void setAxis(std::string_view name, float value) {
    for (auto& [n, v] : padAxes)
      if (n == name) {
        v = value;
        return;
      }
    padAxes.emplace_back(name, value);
  }
};

}  // namespace engine
