// The upgrade priorities screen of the menu: one entry per upgrade in a
// scrolling list, and one description panel whose toggle marks the chosen one.
#include "content/menu_scene.h"
#include "content/upgrade_texts.h"
#include "content/widget_kit.h"
#include "frontend/ui_packed_list.h"
#include "progression/upgrade_catalogue.h"
#include "progression/upgrade_description.h"
#include "progression/upgrade_manager.h"

namespace content {

namespace {

constexpr float kEntryHeight = 56;
constexpr float kListHeight = 600;
// The first entry at the top of the list.
constexpr float kFirstEntryY = kListHeight / 2 - kEntryHeight / 2;

// Non-owning pointers to the widgets of the one description panel. Each entry gets the same four,
// so the panel's widgets must live as long as the entries do.
struct SharedPanel {
  engine::Text* count = nullptr;
  engine::Text* description = nullptr;
  engine::Toggle* toggle = nullptr;
  engine::Text* caption = nullptr;
};

// Held flat, the list stands on the left and the description on the right;
// upright, the list stands over the description.
SharedPanel buildDescriptionPanel(engine::SceneObject& screen) {
  SharedPanel shared;
  shared.count = &kit::text(screen.transform(), "Count", "", {-300, 300, 500, 40});
  shared.count->portrait = engine::Rect{-80, 590, 480, 40};
  engine::SceneObject& panel = kit::panel(screen.world(), &screen.transform(), "Description", {300, -30, 560, 560}, true);
  panel.component<engine::Widget>()->portrait = engine::Rect{0, -350, 680, 500};
  shared.description = &kit::text(panel.transform(), "Text", "Choose an upgrade to read about it.", {0, 80, 520, 260});
  shared.toggle = &kit::widget<engine::Toggle>(panel.transform(), "Priority", {0, -160, 300, 60});
  shared.caption = &kit::text(shared.toggle->transform(), "Caption", "", {0, 0, 300, 60});
  return shared;
}

void buildEntry(engine::SceneObject& list, std::string_view name, const SharedPanel& shared) {
  engine::Button& choose = kit::button(list.transform(), "Entry " + std::string(name), std::string(name), {0, 0, 480, 50});
  auto& entry = choose.sceneObject().addComponent<progression::UpgradeDescription>();
  entry.UpgradeName = std::string(name);
  entry.Description = upgradeDescription(name);
  entry.total = shared.count;
  entry.text = shared.description;
  entry.toggle = shared.toggle;
  entry.toggleText = shared.caption;
  engine::SceneObject& mark = kit::text(choose.transform(), "Highlight", "PRIORITY", {200, 0, 100, 40}).sceneObject();
  mark.setActive(false);
  entry.highlight = &mark;
  kit::onClick(choose, [entry = engine::Ref<progression::UpgradeDescription>(entry)] {
    if (entry) entry->UpdateDescription();
  });
}
}  // namespace

void buildPriorities(engine::World& world, engine::SceneObject& canvas, MenuLinks& links) {
  engine::SceneObject& screen = kit::panel(world, &canvas.transform(), "Priorities", {.fillsSafeArea = true}, false);
  auto& holder = *screen.component<engine::Widget>();
  holder.tint = {1, 1, 1, 0};  // holds the screen's controls; the hangar shows through
  holder.receivesPointer = false;
  SharedPanel shared = buildDescriptionPanel(screen);
  auto& scroll = kit::widget<engine::ScrollPanel>(screen.transform(), "Upgrade List", {-300, -30, 520, kListHeight});
  scroll.portrait = engine::Rect{0, 250, 520, kListHeight};
  scroll.horizontal = false;
  engine::SceneObject& entries = world.createObject("Entries", &scroll.transform());
  scroll.content = &entries;
  // Locked upgrades hide their entries; the unlocked ones stand together from the top.
  auto& packed = entries.addComponent<frontend::UIPackedList>();
  packed.first = {0, kFirstEntryY};
  packed.step = {0, -kEntryHeight};
  for (const progression::UpgradeRow& row : progression::catalogue(world).rows()) buildEntry(entries, row.name, shared);
  engine::Button& close =
      kit::button(screen.transform(), "Close", "DONE", {-100, -50, 160, 60, engine::anchor::kTopRight});
  kit::showOnClick(close, screen, false);
  kit::showOnClick(*links.priorities, screen, true);
  links.prioritiesPanel = &screen;
  links.closePriorities = &close;
}

}  // namespace content
