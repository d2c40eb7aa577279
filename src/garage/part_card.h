#pragma once
// One card of the garage: one part of one category. A card shows only when
// its part is available to the player; choosing it stores its index as the
// player's choice for the category and rebuilds the garage preview. The
// cards of a category share one choice group, so one of them is chosen at a time.

#include <string>

#include "engine/widgets.h"
#include "engine/world.h"
#include "garage/part.h"

namespace garage {

class PartCard : public engine::Behaviour {
 public:
  bool alwaysAvailable = true;  // needs no unlock
  // The stored-preference key whose existence makes the part available: the
  // catalogue name of a part unlocked with experience, or a starter's key.
  std::string id;
  Part partCategory = Part::leg;
  int value = 0;  // the part's index in its category's template lists
  // The card's select control, carrying a toggle of the category's choice group.
  engine::Ref<engine::SceneObject> selectButton;
  engine::Ref<engine::SceneObject> selected;  // shown while this card is the chosen one; may be empty
  engine::Ref<engine::SceneObject> lockedCard;  // shown in the card's place while its part is locked; may be empty

  bool available() const;
  engine::Toggle* selectToggle() const;

  void onWake() override;
  void onStart() override;
  void onDestroyed() override;
  // True: this card becomes the category's choice. False: another card did.
  void IsSelected(bool thisSelect);
  // Rebuilds the preview from the five stored choices.
  void createTorvane();

 private:
  void chooseThis();
  engine::Subscription selectLink_;
  bool choosing_ = false;  // switching our own toggle on must not choose again
};

}  // namespace garage
