/*
 * Shows or hides a garage card by its part's availability and turns a selection into the stored
 * choice. Selection arrives from the card's toggle or, at start, from a stored choice equal to its
 * value; both go through IsSelected to chooseThis, which resets the group's other cards, stores
 * the index and rebuilds the preview.
 */
#include "garage/part_card.h"

#include "garage/create_torvane.h"

namespace garage {

bool PartCard::available() const { return alwaysAvailable || world().prefs().hasKey(id); }

engine::Toggle* PartCard::selectToggle() const {
  return selectButton ? selectButton->component<engine::Toggle>() : nullptr;
}

void PartCard::onWake() {
  sceneObject().setActive(false);
  if (available()) sceneObject().setActive(true);
  if (lockedCard) lockedCard->setActive(!available());
  if (!alwaysAvailable && selectButton) selectButton->setActive(true);
  if (engine::Toggle* toggle = selectToggle())
    selectLink_ = toggle->valueChanged.subscribe([this](bool on) {
      // Switching off is ignored here: the card that takes over calls IsSelected(false) on the
      // others.
      if (on) IsSelected(true);
    });
}

// Choices are compared as text: a stored "05" is no card's choice, though it
// still builds part 5.
void PartCard::onStart() {
  if (world().prefs().getString(activePartKey(partCategory)) == std::to_string(value)) IsSelected(true);
}

void PartCard::onDestroyed() { selectLink_.reset(); }

void PartCard::IsSelected(bool thisSelect) {
  if (thisSelect) {
    chooseThis();
    return;
  }
  if (selectButton) selectButton->setActive(true);
  if (selected) selected->setActive(false);
}

void PartCard::chooseThis() {
  if (choosing_) return;
  // setIsOn below can raise valueChanged, which leads back here through IsSelected(true); the flag
  // ends that second pass at once.
  choosing_ = true;
  engine::Toggle* toggle = selectToggle();
  if (toggle && toggle->group()) {
    for (PartCard* other : toggle->group()->sceneObject().componentsInTree<PartCard>(true))
      if (other != this && other->selectButton) other->IsSelected(false);
  }
  if (toggle) toggle->setIsOn(true);
  if (selectButton) selectButton->setActive(false);
  if (selected) selected->setActive(true);
  engine::Prefs& prefs = world().prefs();
  prefs.setString(activePartKey(partCategory), std::to_string(value));
  prefs.save(&world().log());
  // Comes after the store, because the preview is rebuilt from the stored choices, not from this
  // card's value.
  createTorvane();
  choosing_ = false;
}

void PartCard::createTorvane() {
  if (CreateTorvane* preview = CreateTorvane::GetInstance())
    preview->Create(readStoredChoice(world().prefs(), world().log()));
}

}  // namespace garage
