#pragma once
// A card's preview control: shows the card's part on the garage preview
// without choosing it, switches to the garage camera and captions the view.

#include <string>

#include "engine/widgets.h"
#include "engine/world.h"
#include "garage/part_card.h"

namespace garage {

class viewPart : public engine::Component {
 public:
  engine::Ref<PartCard> partCard;
  engine::Ref<engine::SceneObject> topNavBar;
  engine::Ref<engine::SceneObject> cardPanel;
  engine::Ref<engine::SceneObject> MainCamera;
  engine::Ref<engine::SceneObject> inventoryCamera;
  engine::Ref<engine::SceneObject> closeButton;
  engine::Ref<engine::Text> preview;

  void view();

  // The caption of a previewed part, in the interface's size markup.
  static std::string caption(Part category, const std::string& displayName);
};

// The part's name as its card shows it: the text on the second child of the
// card's first child; "" when the card is not built that way.
std::string cardDisplayName(const PartCard& card);

}  // namespace garage
