/*
 * Swaps the card list for the garage camera, then shows the stored machine with the card's part
 * put in and captions it. Empty scene links are skipped, but without a card nothing happens beyond
 * the switch.
 */
#include "garage/view_part.h"

#include "garage/create_torvane.h"

namespace garage {

namespace {
void show(const engine::Ref<engine::SceneObject>& object, bool shown) {
  if (object) object->setActive(shown);
}
}  // namespace

// Both child counts are checked before a child is fetched, so a card of another shape gives an
// empty name.
std::string cardDisplayName(const PartCard& card) {
  const engine::Transform& root = card.transform();
  if (root.childCount() < 1) return "";
  const engine::Transform& face = root.child(0);
  if (face.childCount() < 2) return "";
  const auto* name = face.child(1).sceneObject().component<engine::Text>();
  return name ? name->text : "";
}

std::string viewPart::caption(Part category, const std::string& displayName) {
  return "Preview\n<size=11>Cosmetics only / Does not affect gameplay</size>\n\n<size=16>" +
         std::string(partName(category)) + "\n" + displayName + "</size>";
}

// The stored choice stays as it is; the scene's close control switches back.
void viewPart::view() {
  show(cardPanel, false);
  show(MainCamera, false);
  show(inventoryCamera, true);
  show(closeButton, true);
  show(topNavBar, false);
  PartCard* card = partCard.get();
  if (!card) return;
  PartTuple parts = readStoredChoice(card->world().prefs(), card->world().log());
  // Only this local copy changes: a stored (1, 2, 0, 3, 1) previewed with weapon 4 becomes (1, 2,
  // 0, 4, 1).
  parts[card->partCategory] = card->value;
  if (CreateTorvane* turntable = CreateTorvane::GetInstance()) turntable->Create(parts);
  if (preview) preview->text = caption(card->partCategory, cardDisplayName(*card));
}

}  // namespace garage
