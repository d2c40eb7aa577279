#pragma once
// Small part templates with exactly the connectors each category needs, so a
// test can see which connector every part hangs on.

#include <string>

#include "engine/world.h"
#include "garage/part_connector.h"
#include "garage/part_lists.h"

namespace garage_test {

// Registers a part template named name whose connector slots are children
// "<name>/slot<i>" placed at the given local positions.
inline void registerPart(engine::World& world, const std::string& name, std::vector<glm::vec3> slots) {
  world.registerTemplate(name, [slots](engine::SceneObject& root) {
    if (slots.empty()) return;  // like a back: no connector component at all
    auto& connectors = root.addComponent<garage::PartConnector>();
    for (size_t i = 0; i < slots.size(); ++i) {
      auto& point = root.world().createObject("slot" + std::to_string(i), &root.transform());
      point.transform().setLocalPosition(slots[i]);
      connectors.connector.emplace_back(point);
    }
  });
}

// Two templates per category: "<category>0" and "<category>1".
inline garage::PartLists registerTestParts(engine::World& world) {
  const std::vector<glm::vec3> leg = {{0, 1, 0}};
  const std::vector<glm::vec3> shoulder = {{0, 0.5f, 0}, {-1, 0, 0.2f}, {1, 0, 0.2f}};
  const std::vector<glm::vec3> cockpit = {{0, 0.2f, -0.5f}, {0, 0.1f, 0.6f}};
  const std::vector<glm::vec3> weapon = {{0, 0, 1}};
  garage::PartLists lists;
  for (int i = 0; i < 2; ++i) {
    std::string n = std::to_string(i);
    registerPart(world, "leg" + n, leg);
    registerPart(world, "shoulder" + n, shoulder);
    registerPart(world, "cockpit" + n, cockpit);
    registerPart(world, "weapon" + n, weapon);
    registerPart(world, "back" + n, {});
    lists.legList.emplace_back(world.templateObject("leg" + n));
    lists.shoulderList.emplace_back(world.templateObject("shoulder" + n));
    lists.cockpitList.emplace_back(world.templateObject("cockpit" + n));
    lists.weaponList.emplace_back(world.templateObject("weapon" + n));
    lists.backList.emplace_back(world.templateObject("back" + n));
  }
  return lists;
}

inline engine::Transform& slotOf(engine::SceneObject& part, int slot) {
  return *part.component<garage::PartConnector>()->slot(slot);
}

// The template names of every part below an object, depth first.
inline std::vector<std::string> partsUnder(const engine::SceneObject& root) {
  std::vector<std::string> out;
  for (int i = 0; i < root.transform().childCount(); ++i) {
    const engine::SceneObject& child = root.transform().child(i).sceneObject();
    if (!child.templateName().empty()) out.push_back(child.templateName());
    for (auto& name : partsUnder(child)) out.push_back(name);
  }
  return out;
}

}  // namespace garage_test
