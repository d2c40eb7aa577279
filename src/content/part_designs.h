#pragma once
// The looks of every part template: a few coloured primitives each, and the
// connector points of its category. Siblings share their connector points,
// so choosing another part changes how a machine looks, never where its
// shots leave from or where its camera looks.

#include <glm/vec3.hpp>
#include <string_view>
#include <vector>

#include "engine/shape.h"
#include "garage/part.h"

namespace content {

struct PartPiece {
  std::string_view name;
  engine::Shape::Primitive primitive;
  glm::vec3 position;  // local to the part's root
  glm::vec3 size;
  glm::vec3 colour;
  glm::vec3 turn{0, 0, 0};  // Euler degrees; turns a cylinder or capsule off the vertical
};

struct PartDesign {
  std::string_view name;  // template name and garage key
  garage::Part category;
  std::vector<PartPiece> pieces;
};

struct ConnectorPoint {
  std::string_view name;
  glm::vec3 position;
};

// Every part, category by category: the starter first, then the four that
// experience unlocks, in catalogue order.
const std::vector<PartDesign>& partDesigns();

// The connector slots of a category, in slot order.
const std::vector<ConnectorPoint>& connectorLayout(garage::Part category);

}  // namespace content
