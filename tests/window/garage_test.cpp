// The garage's turning preview, drawn on its own: a camera looking at the
// machine that a part choice builds.
#include "window_fixture.h"

#include "content/parts.h"
#include "engine/camera.h"
#include "engine/shape.h"
#include "garage/create_torvane.h"
#include "render/lighting.h"

using namespace window_test;

namespace {
// Sets up a camera, a turntable and a preview mount, lets the preview build two machines and
// judges them by the drawn pixels. show() leads from a part choice to a picture: it creates the
// machine, steps the world, draws it and reads the window back. One Garage serves both pictures,
// so camera and stand are the same in each.
constexpr int kWidth = 960, kHeight = 540;

struct Garage {
  engine::World world{1};
  garage::CreateTorvane* preview = nullptr;

  Garage() {
    engine::World::Scope in(world);
    auto& camera = world.createObject("Garage Camera");
    camera.addComponent<engine::Camera>().isMain = true;
    camera.transform().setPosition({1.6f, 2.2f, 3.4f});
    camera.transform().lookAt({0, 1.1f, 0});
    auto& stand = world.createObject("Turntable");
    stand.addComponent<engine::Shape>(engine::Shape::Primitive::Cylinder, glm::vec3(2.4f, 0.1f, 2.4f),
                                      glm::vec4(0.3f, 0.3f, 0.34f, 1));
    auto& mount = world.createObject("Garage Preview");
    mount.transform().setPosition({0, 0.05f, 0});
    preview = &mount.addComponent<garage::CreateTorvane>();
    content::fillPartLists(world, *preview);
    world.step(kFrame);
  }
  Picture show(render::Window& window, render::Renderer& renderer, int index, const std::string& name) {
    {
      engine::World::Scope in(world);
      // One index serves for all five arguments, so the choices 0 and 3 have no index in common.
      preview->Create(index, index, index, index, index);
    }
    world.step(kFrame);
    renderer.draw(world, window.drawableSize());
    Picture p;
    window.readPixels(p.rgba, p.width, p.height);
    // Pictures are written to disk only when the variable names a folder; the checks use the
    // pixels in memory either way.
    if (const char* folder = std::getenv("TORVANE_TEST_PICTURES"))
      render::writePng(std::string(folder) + "/" + name + ".png", p.width, p.height, p.rgba);
    return p;
  }
};
}  // namespace

TEST(GaragePicture, ThePreviewShowsTheChosenMachineAndAnotherChoiceLooksDifferent) {
  // Has to come before the window is opened. The last 0 keeps a value that the environment already
  // has.
  setenv("LIBGL_ALWAYS_SOFTWARE", "1", 0);
  std::string why;
  auto window = render::Window::open({kWidth, kHeight, false, false, "garage"}, why);
  if (!window) GTEST_SKIP() << "no window could be opened: " << why;
  render::Renderer renderer;
  ASSERT_TRUE(renderer.init(window->interfaceFont(), why)) << why;
  Garage garage;
  Picture starter = garage.show(*window, renderer, 0, "garage-parts-0");
  Picture other = garage.show(*window, renderer, 3, "garage-parts-3");
  glm::vec3 bg = render::lighting::toDisplay(render::lighting::kBackground) * 255.0f;
  // The cast cuts off the fraction, so adding 0.5 rounds to the nearest step: 25.6 becomes 26, not
  // 25.
  Colour background{static_cast<int>(bg.r + 0.5f), static_cast<int>(bg.g + 0.5f), static_cast<int>(bg.b + 0.5f)};
  // Whatever is not background counts, the turntable included.
  auto machine = [&](Colour c) { return !near(c, background, 3); };
  // The machine on its turntable fills a good part of the middle.
  EXPECT_GT(starter.share(kWidth / 3, kHeight / 5, kWidth * 2 / 3, kHeight * 4 / 5, machine), 0.25);
  int differing = 0;
  for (int y = 0; y < kHeight; ++y)
    for (int x = 0; x < kWidth; ++x)
      if (!near(starter.at(x, y), other.at(x, y), 24)) ++differing;
  // One pixel in fifty has to differ, which is 10368 of the 518400.
  EXPECT_GT(differing, kWidth * kHeight / 50);
}
