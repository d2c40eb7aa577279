/*
 * Draws each subject into its own texture by building it in a throwaway world and sending that
 * world through the frame's scene renderer. makeMissing finds the subjects without an entry, draw
 * makes their textures, and texture looks them up afterwards. One framebuffer and one depth
 * buffer, made for the first picture, serve every drawing. The OpenGL calls need the window's
 * context current, in the destructor too.
 */
#include "render/picture_cache.h"

#include <optional>
#include <vector>

#include "engine/camera.h"
#include "engine/picture_makers.h"
#include "engine/widgets.h"
#include "render/gl_api.h"
#include "render/view.h"

namespace render {

PictureCache::~PictureCache() {
  for (auto& [subject, texture] : textures_)
    if (texture) gl::DeleteTextures(1, &texture);
  if (depth_) gl::DeleteRenderbuffers(1, &depth_);
  if (framebuffer_) gl::DeleteFramebuffers(1, &framebuffer_);
}

void PictureCache::makeMissing(engine::World& world, SceneRenderer& scene) {
  const auto& makers = world.statics<engine::PictureMakers>().bySubject;
  std::vector<std::string> wanted;
  world.forEachComponent<engine::Picture>([&](const engine::Picture& p) {
    if (p.isLive() && !textures_.count(p.subject)) wanted.push_back(p.subject);
  });
  for (const std::string& subject : wanted) {
    // Two widgets may ask for the same subject, which then stands in wanted twice; the first pass
    // has already filled its entry.
    if (textures_.count(subject)) continue;
    auto maker = makers.find(subject);
    // A 0 is stored as well, for a subject without a maker or a drawing that failed, so it is not
    // tried again every frame.
    textures_[subject] = maker == makers.end() ? 0 : draw(maker->second, scene);
  }
}

uint32_t PictureCache::texture(const std::string& subject) const {
  auto found = textures_.find(subject);
  return found == textures_.end() ? 0 : found->second;
}

bool PictureCache::ensureTarget() {
  if (framebuffer_) return true;
  gl::GenFramebuffers(1, &framebuffer_);
  gl::GenRenderbuffers(1, &depth_);
  gl::BindRenderbuffer(GL_RENDERBUFFER, depth_);
  gl::RenderbufferStorage(GL_RENDERBUFFER, GL_DEPTH_COMPONENT24, kWidth, kHeight);
  gl::BindRenderbuffer(GL_RENDERBUFFER, 0);
  return framebuffer_ != 0;
}

// The subject in a world of its own, seen through its camera into a new texture.
uint32_t PictureCache::draw(const std::function<void(engine::World&)>& maker, SceneRenderer& scene) {
  if (!ensureTarget()) return 0;
  engine::World scratch{1};
  std::optional<View> view;
  {
    engine::World::Scope in(scratch);
    maker(scratch);
    view = mainView(scratch, {kWidth, kHeight});
  }
  if (!view) return 0;
  uint32_t texture = 0;
  gl::GenTextures(1, &texture);
  gl::BindTexture(GL_TEXTURE_2D, texture);
  gl::TexImage2D(GL_TEXTURE_2D, 0, GL_RGBA8, kWidth, kHeight, 0, GL_RGBA, GL_UNSIGNED_BYTE, nullptr);
  gl::TexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_LINEAR);
  gl::TexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_LINEAR);
  gl::TexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, GL_CLAMP_TO_EDGE);
  gl::TexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, GL_CLAMP_TO_EDGE);
  gl::BindTexture(GL_TEXTURE_2D, 0);
  gl::BindFramebuffer(GL_FRAMEBUFFER, framebuffer_);
  // The shared framebuffer takes the new texture in place of the last one; the depth buffer has
  // the same size, 192 by 128, and is cleared for each picture.
  gl::FramebufferTexture2D(GL_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_TEXTURE_2D, texture, 0);
  gl::FramebufferRenderbuffer(GL_FRAMEBUFFER, GL_DEPTH_ATTACHMENT, GL_RENDERBUFFER, depth_);
  const bool complete = gl::CheckFramebufferStatus(GL_FRAMEBUFFER) == GL_FRAMEBUFFER_COMPLETE;
  if (complete) {
    // The viewport is not put back afterwards, so the caller sets its own before drawing to the
    // window.
    gl::Viewport(0, 0, kWidth, kHeight);
    gl::ClearColor(0, 0, 0, 0);  // the card shows through around the part
    gl::DepthMask(GL_TRUE);
    gl::Clear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
    engine::World::Scope in(scratch);
    scene.gather(scratch, *view);
    scene.submit(*view);
    ++drawn_;
  }
  gl::BindFramebuffer(GL_FRAMEBUFFER, 0);
  if (!complete) {
    gl::DeleteTextures(1, &texture);
    return 0;
  }
  return texture;
}

}  // namespace render
