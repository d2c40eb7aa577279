/*
 * Turns the design table into world templates, and those templates into the per-category lists
 * that units and the preview pick from. Registration stores one callback per design, which builds
 * the pieces, then the connectors, then for legs the walking components. The lists find their
 * templates by name, in the order the designs stand in the table.
 */
#include "content/parts.h"

#include <string>

#include "content/part_designs.h"
#include "engine/animator.h"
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
  // Slots are appended in layout order, so connector i is layout entry i.
  for (const ConnectorPoint& point : layout) {
    engine::SceneObject& object = root.world().createObject(std::string(point.name), &root.transform());
    object.transform().setLocalPosition(point.position);
    connectors.connector.emplace_back(object);
  }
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

// The designs name the templates, category by category in list order.
const std::array<std::string_view, kPartsPerCategory>& partTemplateNames(Part category) {
  using Names = std::array<std::array<std::string_view, kPartsPerCategory>, garage::kPartCount>;
  // Built once, on the first call. Each design takes the next free place of its category; a sixth
  // would be dropped, and a category with four would end in an empty name.
  static const Names names = [] {
    Names byCategory{};
    std::array<int, garage::kPartCount> filled{};
    for (const PartDesign& design : partDesigns()) {
      int c = static_cast<int>(design.category);
      if (filled[c] < kPartsPerCategory) byCategory[c][filled[c]++] = design.name;
    }
    return byCategory;
  }();
  return names[static_cast<int>(category)];
}

// Each callback keeps a reference to its design, so the design vector must outlive the world and
// must not reallocate.
void registerPartTemplates(engine::World& world) {
  for (const PartDesign& design : partDesigns())
    world.registerTemplate(std::string(design.name), [&design](engine::SceneObject& root) { buildPart(root, design); });
}

void fillPartLists(engine::World& world, garage::PartLists& lists) {
  // Registration adds all templates together, so the first leg's name answers for the whole set.
  if (!world.hasTemplate(partTemplateNames(Part::leg)[0])) registerPartTemplates(world);
  for (Part category : garage::kParts) {
    garage::TemplateList& list = lists.list(category);
    // Clearing first lets a second call replace the entries instead of doubling them.
    list.clear();
    for (std::string_view name : partTemplateNames(category)) list.emplace_back(world.templateObject(name));
  }
}

}  // namespace content
