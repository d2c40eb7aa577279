/*
 * Looks up the main camera once on wake, then each frame turns the object along that camera's view
 * direction and optionally rescales it.
 */
#include "frontend/ui_billboard.h"

#include "engine/camera.h"

namespace frontend {

void UIBillboard::onWake() {
  for (engine::Camera* c : world().findAll<engine::Camera>())
    if (c->isMain) camTrans = engine::Ref<engine::SceneObject>(c->sceneObject());
}

void UIBillboard::onFrame() {
  if (!camTrans) return;  // made where no camera looks: stays as it is
  engine::Transform& cam = camTrans->transform();
  engine::Transform& own = transform();
  own.lookAt(own.position() + cam.forward(), cam.up());
  if (!scaleWithDistance) return;
  size = glm::length(cam.position() - own.position());
  // At distance 50 with multiplier 2 the scale is 50 * 2 / 100 = 1.
  own.setLocalScale(glm::vec3(1) * size * scaleMultiplier / kDistanceUnit);
}

}  // namespace frontend
