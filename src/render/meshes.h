#pragma once
// The unit primitives every visible shape is drawn from, built once in code:
// a box, cylinder and sphere of size 1 and a capsule 1 wide and 2 tall (so a
// shape's size scales it like the others, its ends staying round), plus a
// flat quad for particles and shadows. Triangles wind counter-clockwise
// seen from outside.

#include <cstdint>
#include <vector>

namespace render {

struct MeshData {
  std::vector<float> vertices;    // position xyz, normal xyz
  std::vector<uint16_t> indices;  // triangles
};

MeshData boxMesh();
MeshData sphereMesh(int rings, int segments);
MeshData cylinderMesh(int segments);
MeshData capsuleMesh(int rings, int segments);
// Corners (-0.5..0.5) in x and y, facing +z.
MeshData quadMesh();

}  // namespace render
