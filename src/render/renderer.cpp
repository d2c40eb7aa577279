/*
 * Draws a frame in a fixed order: missing pictures, the cleared window, the scene, then the
 * widgets through ImGui on top. A world without a camera still gets its background and interface.
 */
#include "render/renderer.h"

#include <ctime>
#include <imgui.h>

#include "imgui_impl_opengl3.h"
#include "imgui_impl_sdl.h"
#include "render/gl_api.h"
#include "render/lighting.h"

namespace render {

namespace {
double threadCpuSeconds() {
  timespec t{};
  clock_gettime(CLOCK_THREAD_CPUTIME_ID, &t);
  return static_cast<double>(t.tv_sec) + static_cast<double>(t.tv_nsec) * 1e-9;
}
}  // namespace

bool Renderer::init(ImFont* font, std::string& error) {
  widgets_.setFont(font);
  widgets_.setPictures(&pictures_);
  return scene_.init(error);
}

void Renderer::draw(engine::World& world, glm::vec2 screen) {
  double mark = threadCpuSeconds();
  // Each lap starts where the last one ended, so the four times add up to the whole draw; making
  // pictures and clearing count as gather.
  auto lap = [&mark](double& into) {
    double now = threadCpuSeconds();
    into = now - mark;
    mark = now;
  };
  engine::World::Scope scope(world);
  pictures_.makeMissing(world, scene_);
  // Set after the pictures, which leave the viewport at their own size.
  gl::Viewport(0, 0, static_cast<GLsizei>(screen.x), static_cast<GLsizei>(screen.y));
  glm::vec3 background = lighting::toDisplay(lighting::kBackground);
  gl::ClearColor(background.r, background.g, background.b, 1);
  gl::DepthMask(GL_TRUE);
  gl::Clear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);

  std::optional<View> view = mainView(world, screen);
  if (view) scene_.gather(world, *view);
  lap(times_.gather);
  if (view) scene_.submit(*view);
  lap(times_.submit);

  ImGui_ImplOpenGL3_NewFrame();
  ImGui_ImplSDL2_NewFrame();
  ImGui::NewFrame();
  widgets_.paint(world, view, screen);
  ImGui::Render();
  lap(times_.interface);
  ImGui_ImplOpenGL3_RenderDrawData(ImGui::GetDrawData());
  lap(times_.interfaceSubmit);
}

}  // namespace render
