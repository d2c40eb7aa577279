/*
 * Turns the list of part designs into templates that build machine parts, and into small scenes
 * from which pictures of them are made. Both go through addPiece, so a picture shows the same
 * shapes as the part. The names per category come from the same list, and fillPartLists uses them
 * to hand the garage its template objects, registering the templates first if need be.
 */
#include "content/parts.h"

#include <algorithm>
#include <cmath>
#include <string>

#include "content/part_designs.h"
#include "engine/animator.h"
#include "engine/camera.h"
#include "engine/picture_makers.h"
#include "engine/shape.h"
#include "garage/part_connector.h"
#include "scene/leg_pace.h"

namespace content {

namespace {
using garage::Part;

void addPiece(engine::SceneObject& root, const PartPiece& piece) {
  engine::SceneObject& object = root.world().createObject(std::string(piece.name), &root.transform());
  object.transform().setLocalPosition(piece.position);
  object.transform().setLocalEulerAngles(piece.turn);
  object.addComponent<engine::Shape>(piece.primitive, piece.size, glm::vec4(piece.colour, 1));
}

void addConnectors(engine::SceneObject& root, Part category) {
  const auto& layout = connectorLayout(category);
  if (layout.empty()) return;  // a back hangs on the cockpit and holds nothing
  auto& connectors = root.addComponent<garage::PartConnector>();
  for (const ConnectorPoint& point : layout) {
    engine::SceneObject& object = root.world().createObject(std::string(point.name), &root.transform());
    object.transform().setLocalPosition(point.position);
    // Added in layout order, so a connector's index here equals its slot in connectorLayout.
    connectors.connector.emplace_back(object);
  }
}

// The part's pieces, the camera that frames them from the front and above.
void buildPartPicture(engine::World& scratch, const PartDesign& design) {
  engine::SceneObject& root = scratch.createObject(std::string(design.name));
  // Starts inside out, so the first piece sets both corners and later ones can only widen the box.
  glm::vec3 low(1e9f), high(-1e9f);
  for (const PartPiece& piece : design.pieces) {
    addPiece(root, piece);
    low = glm::min(low, piece.position - piece.size / 2.0f);
    high = glm::max(high, piece.position + piece.size / 2.0f);
  }
  const glm::vec3 centre = (low + high) / 2.0f;
  // Half the box's diagonal, the radius of a ball around it. The floor of 0.3 keeps the camera
  // from closing in on tiny parts.
  const float reach = std::max(0.3f, glm::length(high - low) / 2);
  constexpr float kFieldOfView = 30;
  auto& camera = scratch.createObject("Picture Camera").addComponent<engine::Camera>();
  camera.isMain = true;
  camera.fieldOfView = kFieldOfView;
  // The distance at which the reach fills half the view angle, plus a tenth as margin. A reach of
  // 0.3 gives 0.3 / tan 15° * 1.1, about 1.23.
  const float away = reach / std::tan(glm::radians(kFieldOfView / 2)) * 1.1f;
  camera.transform().setPosition(centre + glm::normalize(glm::vec3(0.8f, 0.6f, 1.4f)) * away);
  camera.transform().lookAt(centre);
}

void buildPart(engine::SceneObject& root, const PartDesign& design) {
  for (const PartPiece& piece : design.pieces) addPiece(root, piece);
  addConnectors(root, design.category);
  // The legs walk at the pace the machine moves; a bot's brain reads the
  // first animator below its unit to tell when the bot stands about.
  if (design.category == Part::leg) {
    root.addComponent<engine::Animator>();
    root.addComponent<scene::LegPace>();
  }
}
}  // namespace

// The one place that spells the key, so asking for a picture and registering it cannot drift
// apart.
std::string partPictureSubject(std::string_view partName) { return "part " + std::string(partName); }

void registerPartPictures(engine::World& world) {
  auto& makers = world.statics<engine::PictureMakers>().bySubject;
  // The makers keep references into the list, so partDesigns() has to return the same lasting
  // vector, not one built per call.
  for (const PartDesign& design : partDesigns())
    makers[partPictureSubject(design.name)] = [&design](engine::World& scratch) { buildPartPicture(scratch, design); };
}

// The designs name the templates, category by category in list order.
const std::array<std::string_view, kPartsPerCategory>& partTemplateNames(Part category) {
  using Names = std::array<std::array<std::string_view, kPartsPerCategory>, garage::kPartCount>;
  // Sorted once, on the first call. The views point into the designs' own names and hold no
  // copies.
  static const Names names = [] {
    Names byCategory{};
    std::array<int, garage::kPartCount> filled{};
    for (const PartDesign& design : partDesigns()) {
      int c = static_cast<int>(design.category);
      // Designs beyond kPartsPerCategory are passed over; a category with fewer keeps empty names
      // at its end.
      if (filled[c] < kPartsPerCategory) byCategory[c][filled[c]++] = design.name;
    }
    return byCategory;
  }();
  return names[static_cast<int>(category)];
}

void registerPartTemplates(engine::World& world) {
  for (const PartDesign& design : partDesigns())
    world.registerTemplate(std::string(design.name), [&design](engine::SceneObject& root) { buildPart(root, design); });
}

void fillPartLists(engine::World& world, garage::PartLists& lists) {
  // The templates are registered all together, so finding the first leg is enough to know that the
  // rest are there.
  if (!world.hasTemplate(partTemplateNames(Part::leg)[0])) registerPartTemplates(world);
  for (Part category : garage::kParts) {
    garage::TemplateList& list = lists.list(category);
    // Emptied first, so filling the same lists again does not double their entries.
    list.clear();
    for (std::string_view name : partTemplateNames(category)) list.emplace_back(world.templateObject(name));
  }
}

}  // namespace content
