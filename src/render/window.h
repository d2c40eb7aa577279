#pragma once
// The game's window: SDL2 with an OpenGL 3.3 core context, and the Dear ImGui
// context with its SDL2 and OpenGL 3 backends, which live and die with it.

#include <cstdint>
#include <glm/vec2.hpp>
#include <memory>
#include <string>
#include <vector>

struct SDL_Window;
struct ImGuiContext;
struct ImFont;

namespace render {

struct WindowSettings {
  int width = 1280;
  int height = 720;
  bool fullscreen = false;
  bool vsync = true;
  std::string title = "Torvane Clash";
};

class Window {
 public:
  // Opens the window; null when there is no display or no context, with the reason in why.
  static std::unique_ptr<Window> open(const WindowSettings& settings, std::string& why);
  ~Window();
  Window(const Window&) = delete;
  Window& operator=(const Window&) = delete;

  // Pixels that are drawn to (more than the window's size on dense screens).
  glm::vec2 drawableSize() const;
  void toggleFullscreen();
  // Asks for a new size in window units, as a player dragging its edge would.
  void resize(int width, int height);
  bool fullscreen() const;
  // Shows what was drawn.
  void present();
  // The drawn picture, RGBA, top row first.
  void readPixels(std::vector<uint8_t>& rgba, int& width, int& height) const;

  SDL_Window* sdlWindow() const { return window_; }
  ImFont* interfaceFont() const { return font_; }

 private:
  Window() = default;
  bool create(const WindowSettings& settings, std::string& why);
  void loadInterfaceFont();

  SDL_Window* window_ = nullptr;
  void* context_ = nullptr;
  ImGuiContext* imgui_ = nullptr;
  ImFont* font_ = nullptr;
  bool videoStarted_ = false;
  bool backendsStarted_ = false;
};

}  // namespace render
