#pragma once
// A visible primitive as data: which primitive, how large and what colour.
// The object's transform places and turns it; the renderer scales a unit
// primitive to size and draws it lit in colour.

#include <glm/vec3.hpp>
#include <glm/vec4.hpp>

#include "engine/object.h"

namespace engine {

class Shape : public Component {
 public:
  // Box: a cube. Cylinder and capsule: round in X and Z, long along Y.
  enum class Primitive { Box, Cylinder, Sphere, Capsule };

  Shape() = default;
  Shape(Primitive primitive, glm::vec3 size, glm::vec4 colour)
      : primitive(primitive), size(size), colour(colour) {}

  Primitive primitive = Primitive::Box;
  // Full extent along each local axis, in units (a sphere of size 1 has radius 0.5).
  glm::vec3 size{1, 1, 1};
  // Linear RGBA, each channel 0..1.
  glm::vec4 colour{1, 1, 1, 1};
};

}  // namespace engine
