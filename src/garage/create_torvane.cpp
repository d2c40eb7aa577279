#include "garage/create_torvane.h"

#include "engine/world.h"
#include "garage/machine_assembly.h"

namespace garage {

namespace {
constexpr size_t kTurntablePanels = 2;
}

CreateTorvane* CreateTorvane::GetInstance() {
  return engine::World::currentOrDie().statics<Statics>().instance.get();
}

void CreateTorvane::onWake() { world().statics<Statics>().instance = engine::Ref<CreateTorvane>(this); }

void CreateTorvane::Create(int leg, int shoulder, int cockpit, int weapon, int back) {
  Create(PartTuple{{leg, shoulder, cockpit, weapon, back}});
}

void CreateTorvane::Create(const PartTuple& parts) {
  removeShownMachine();
  Assembly made = buildMachine(*this, transform(), parts);
  // Remembered even when the build stopped part-way, so the next choice
  // clears the half-built machine instead of stacking another beside it.
  createdTorvane = made.leg;
}

// Destruction waits for the end of the frame; hiding and detaching the old
// machine now means the preview never shows two machines at once.
void CreateTorvane::removeShownMachine() {
  engine::SceneObject* shown = createdTorvane.get();
  createdTorvane.reset();
  if (!shown) return;
  shown->setActive(false);
  shown->transform().setParent(nullptr);
  world().destroy(*shown);
}

bool CreateTorvane::hasPanels() const {
  return content.size() >= kTurntablePanels && content[0] && content[1];
}

float CreateTorvane::turntableYaw() const {
  if (!hasPanels()) return 0;
  float offset = content[0]->transform().localPosition().x + content[1]->transform().localPosition().x;
  return offset * kYawPerPanelUnit;
}

void CreateTorvane::onFrame() {
  if (!hasPanels()) return;  // a preview without its panels keeps its heading
  transform().setRotation(engine::eulerDegrees(0, turntableYaw(), 0));
}

}  // namespace garage
