#pragma once
// The pictures of picture widgets: each subject drawn once, off the screen,
// into a texture of its own through the scene renderer, and kept for as long
// as the window lives. A subject with no maker has no picture.

#include <cstdint>
#include <functional>
#include <map>
#include <string>

#include "engine/world.h"
#include "render/scene_renderer.h"

namespace render {

class PictureCache {
 public:
  static constexpr int kWidth = 192, kHeight = 128;

  PictureCache() = default;
  PictureCache(const PictureCache&) = delete;
  PictureCache& operator=(const PictureCache&) = delete;
  ~PictureCache();

  // Makes the pictures of the world's shown picture widgets that have none
  // yet; before the frame's scene is gathered, as it uses the same renderer.
  void makeMissing(engine::World& world, SceneRenderer& scene);
  // The texture of a subject's picture, 0 when it has none.
  uint32_t texture(const std::string& subject) const;
  // How many pictures were drawn so far: each subject once.
  int drawn() const { return drawn_; }

 private:
  uint32_t draw(const std::function<void(engine::World&)>& maker, SceneRenderer& scene);
  bool ensureTarget();

  std::map<std::string, uint32_t, std::less<>> textures_;
  uint32_t framebuffer_ = 0, depth_ = 0;
  int drawn_ = 0;
};

}  // namespace render
