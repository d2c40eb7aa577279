/*
 * Opens the SDL window and its OpenGL context, starts Dear ImGui on top of them, and tears all of
 * it down in reverse. Creation runs in a fixed order, since each stage needs the one before:
 * video, window, context, GL functions, then the interface. A stage that fails puts its reason in
 * the caller's string and stops, and the destructor releases what had been made by then. After
 * that the object serves frames: the caller draws, may read the picture back, and then presents
 * it.
 */
#include "render/window.h"

#include <SDL.h>
#include <cstdlib>
#include <filesystem>
#include <imgui.h>
#include <string_view>

#include "imgui_impl_opengl3.h"
#include "imgui_impl_sdl.h"
#include "render/gl_api.h"

namespace render {

namespace {
constexpr int kGlMajor = 3, kGlMinor = 3;
constexpr int kDepthBits = 24;
constexpr const char* kImGuiShadingVersion = "#version 330 core";
// Text is laid out at this size and drawn smaller; larger sizes stay sharp.
constexpr float kFontPixels = 40.0f;
// A clear sans face from the system's fonts, when it has one; ImGui's own otherwise.
constexpr const char* kFontFiles[] = {
    "/usr/share/fonts/truetype/dejavu/DejaVuSans-Bold.ttf",
    "/usr/share/fonts/truetype/dejavu/DejaVuSans.ttf",
};

void* lookupGl(const char* name) { return SDL_GL_GetProcAddress(name); }

// SDL falls back to drivers that draw to no screen at all; a player would
// never see that window, so it counts as no display unless asked for by
// name (SDL_VIDEODRIVER=offscreen).
bool onADisplay() {
  // SDL returns null here while no video driver is running, and a string_view must not be built
  // from null.
  std::string_view driver = SDL_GetCurrentVideoDriver() ? SDL_GetCurrentVideoDriver() : "";
  bool screenless = driver == "offscreen" || driver == "dummy";
  return !screenless || std::getenv("SDL_VIDEODRIVER") != nullptr;
}
}  // namespace

std::unique_ptr<Window> Window::open(const WindowSettings& settings, std::string& why) {
  // The window is owned from the start, so when create fails halfway the destructor still runs and
  // frees the stages that were reached.
  std::unique_ptr<Window> w(new Window());
  if (!w->create(settings, why)) return nullptr;
  return w;
}

bool Window::create(const WindowSettings& settings, std::string& why) {
  // SDL_VIDEODRIVER alone is enough to go on, which lets a run without a display server use a
  // driver such as offscreen.
  if (!std::getenv("DISPLAY") && !std::getenv("WAYLAND_DISPLAY") && !std::getenv("SDL_VIDEODRIVER")) {
    why = "neither DISPLAY nor WAYLAND_DISPLAY is set";
    return false;
  }
  if (SDL_InitSubSystem(SDL_INIT_VIDEO | SDL_INIT_GAMECONTROLLER | SDL_INIT_EVENTS) != 0) {
    why = SDL_GetError();
    return false;
  }
  // Set before the next check can fail, so that the destructor gives the subsystems back.
  videoStarted_ = true;
  if (!onADisplay()) {
    why = std::string("SDL found only its ") + SDL_GetCurrentVideoDriver() + " video driver";
    return false;
  }
  // SDL reads these attributes when it creates the window and context, so they must be set before
  // both.
  SDL_GL_SetAttribute(SDL_GL_CONTEXT_PROFILE_MASK, SDL_GL_CONTEXT_PROFILE_CORE);
  SDL_GL_SetAttribute(SDL_GL_CONTEXT_MAJOR_VERSION, kGlMajor);
  SDL_GL_SetAttribute(SDL_GL_CONTEXT_MINOR_VERSION, kGlMinor);
  SDL_GL_SetAttribute(SDL_GL_DOUBLEBUFFER, 1);
  SDL_GL_SetAttribute(SDL_GL_DEPTH_SIZE, kDepthBits);
  Uint32 flags = SDL_WINDOW_OPENGL | SDL_WINDOW_RESIZABLE | SDL_WINDOW_ALLOW_HIGHDPI;
  if (settings.fullscreen) flags |= SDL_WINDOW_FULLSCREEN_DESKTOP;
  window_ = SDL_CreateWindow(settings.title.c_str(), SDL_WINDOWPOS_CENTERED, SDL_WINDOWPOS_CENTERED, settings.width,
                             settings.height, flags);
  if (!window_) {
    why = SDL_GetError();
    return false;
  }
  context_ = SDL_GL_CreateContext(window_);
  if (!context_) {
    why = std::string("no OpenGL 3.3 core context: ") + SDL_GetError();
    return false;
  }
  SDL_GL_MakeCurrent(window_, context_);
  // Function pointers are looked up only once the context is current; the loader returns the name
  // of a function it could not find, or null.
  if (const char* missing = gl::load(lookupGl)) {
    why = std::string("the OpenGL context lacks ") + missing;
    return false;
  }
  SDL_GL_SetSwapInterval(settings.vsync ? 1 : 0);

  IMGUI_CHECKVERSION();
  imgui_ = ImGui::CreateContext();
  ImGui::GetIO().IniFilename = nullptr;  // the interface keeps no state between runs
  loadInterfaceFont();
  // The OpenGL backend starts only if the SDL one did.
  backendsStarted_ = ImGui_ImplSDL2_InitForOpenGL(window_, context_) && ImGui_ImplOpenGL3_Init(kImGuiShadingVersion);
  if (!backendsStarted_) why = "the interface could not start on this context";
  return backendsStarted_;
}

void Window::loadInterfaceFont() {
  ImGuiIO& io = ImGui::GetIO();
  for (const char* file : kFontFiles) {
    std::error_code ec;
    if (!std::filesystem::exists(file, ec)) continue;
    font_ = io.Fonts->AddFontFromFileTTF(file, kFontPixels);
    if (font_) return;
  }
  ImFontConfig config;
  config.SizePixels = kFontPixels;
  font_ = io.Fonts->AddFontDefault(&config);
}

// The backends shut down while their ImGui context and the GL context still exist; the GL context
// goes before its window, and video last.
Window::~Window() {
  if (imgui_) {
    if (backendsStarted_) {
      ImGui_ImplOpenGL3_Shutdown();
      ImGui_ImplSDL2_Shutdown();
    }
    ImGui::DestroyContext(imgui_);
  }
  if (context_) SDL_GL_DeleteContext(context_);
  if (window_) SDL_DestroyWindow(window_);
  if (videoStarted_) SDL_QuitSubSystem(SDL_INIT_VIDEO | SDL_INIT_GAMECONTROLLER | SDL_INIT_EVENTS);
}

glm::vec2 Window::drawableSize() const {
  int w = 0, h = 0;
  SDL_GL_GetDrawableSize(window_, &w, &h);
  return {static_cast<float>(w), static_cast<float>(h)};
}

bool Window::fullscreen() const { return (SDL_GetWindowFlags(window_) & SDL_WINDOW_FULLSCREEN_DESKTOP) != 0; }

void Window::toggleFullscreen() { SDL_SetWindowFullscreen(window_, fullscreen() ? 0 : SDL_WINDOW_FULLSCREEN_DESKTOP); }

void Window::resize(int width, int height) { SDL_SetWindowSize(window_, width, height); }

void Window::present() { SDL_GL_SwapWindow(window_); }

// Call this before present, because the back buffer's contents are undefined after a swap.
void Window::readPixels(std::vector<uint8_t>& rgba, int& width, int& height) const {
  glm::vec2 size = drawableSize();
  width = static_cast<int>(size.x);
  height = static_cast<int>(size.y);
  const size_t row = static_cast<size_t>(width) * 4;
  rgba.resize(row * static_cast<size_t>(height));
  gl::ReadBuffer(GL_BACK);
  // Rows are written without padding, so row y starts at y * row; a width of 1280 gives rows of
  // 5120 bytes.
  gl::PixelStorei(GL_PACK_ALIGNMENT, 1);
  gl::ReadPixels(0, 0, width, height, GL_RGBA, GL_UNSIGNED_BYTE, rgba.data());
  // OpenGL's rows start at the bottom.
  std::vector<uint8_t> swap(row);
  // Swaps rows from both ends towards the middle: with height 5, rows 0 and 4 trade places, then 1
  // and 3, and row 2 stays.
  for (int y = 0; y < height / 2; ++y) {
    uint8_t* a = rgba.data() + static_cast<size_t>(y) * row;
    uint8_t* b = rgba.data() + static_cast<size_t>(height - 1 - y) * row;
    std::copy(a, a + row, swap.begin());
    std::copy(b, b + row, a);
    std::copy(swap.begin(), swap.end(), b);
  }
}

}  // namespace render
