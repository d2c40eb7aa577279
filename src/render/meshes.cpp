/*
 * Builds the unit shapes as interleaved position and normal floats with 16-bit triangle indices.
 * Round bodies are stacked from addRing rows, which joinRows then stitches into quads; flat faces
 * and caps bring their own vertices, so their normals stay sharp at the edges. The helpers append
 * to the mesh and take their base index from its current size, so vertices must go in before the
 * indices that use them.
 */
#include "render/meshes.h"

#include <cmath>
#include <glm/glm.hpp>
#include <glm/gtc/constants.hpp>

namespace render {

namespace {
void addVertex(MeshData& m, glm::vec3 p, glm::vec3 n) {
  m.vertices.insert(m.vertices.end(), {p.x, p.y, p.z, n.x, n.y, n.z});
}
// Six floats make one vertex; the 16-bit result limits a mesh to indices up to 65535.
uint16_t vertexCount(const MeshData& m) { return static_cast<uint16_t>(m.vertices.size() / 6); }

// A quad a, b, c, d counter-clockwise seen from outside.
void addFace(MeshData& m, glm::vec3 a, glm::vec3 b, glm::vec3 c, glm::vec3 d, glm::vec3 n) {
  uint16_t base = vertexCount(m);
  for (glm::vec3 p : {a, b, c, d}) addVertex(m, p, n);
  m.indices.insert(m.indices.end(), {base, uint16_t(base + 1), uint16_t(base + 2), base, uint16_t(base + 2),
                                     uint16_t(base + 3)});
}

// Rows of vertices around the y axis; consecutive rows are joined by quads.
void joinRows(MeshData& m, uint16_t first, int rows, int segments) {
  // Each row holds one vertex more than it has segments, since addRing repeats the first position
  // at the end.
  const int stride = segments + 1;
  for (int r = 0; r + 1 < rows; ++r)
    for (int s = 0; s < segments; ++s) {
      // With 8 segments, first 0, r 1 and s 2 this gives a 11, b 12, c 20, d 21. The winding faces
      // outwards only if rows run from top to bottom.
      uint16_t a = static_cast<uint16_t>(first + r * stride + s), b = static_cast<uint16_t>(a + 1);
      uint16_t c = static_cast<uint16_t>(a + stride), d = static_cast<uint16_t>(c + 1);
      m.indices.insert(m.indices.end(), {a, c, b, b, c, d});
    }
}

// Angle 0 points along +z and grows towards +x.
glm::vec3 around(float angle) { return {std::sin(angle), 0, std::cos(angle)}; }

// A ring row on a round body: radius r at height y, normal tilted by ny.
void addRing(MeshData& m, int segments, float r, float y, float nr, float ny) {
  for (int s = 0; s <= segments; ++s) {
    glm::vec3 dir = around(glm::two_pi<float>() * static_cast<float>(s) / static_cast<float>(segments));
    addVertex(m, dir * r + glm::vec3(0, y, 0), glm::normalize(dir * nr + glm::vec3(0, ny, 0)));
  }
}

void addCap(MeshData& m, int segments, float y, float ny) {
  uint16_t centre = vertexCount(m);
  addVertex(m, {0, y, 0}, {0, ny, 0});
  for (int s = 0; s <= segments; ++s)
    addVertex(m, around(glm::two_pi<float>() * static_cast<float>(s) / static_cast<float>(segments)) * 0.5f +
                     glm::vec3(0, y, 0),
              {0, ny, 0});
  for (int s = 0; s < segments; ++s) {
    uint16_t a = static_cast<uint16_t>(centre + 1 + s), b = static_cast<uint16_t>(a + 1);
    // Seen from below the ring runs the other way round, so the bottom cap swaps a and b to keep
    // facing outwards.
    if (ny > 0)
      m.indices.insert(m.indices.end(), {centre, a, b});
    else
      m.indices.insert(m.indices.end(), {centre, b, a});
  }
}
}  // namespace

MeshData boxMesh() {
  MeshData m;
  const float h = 0.5f;
  addFace(m, {-h, -h, h}, {h, -h, h}, {h, h, h}, {-h, h, h}, {0, 0, 1});
  addFace(m, {h, -h, -h}, {-h, -h, -h}, {-h, h, -h}, {h, h, -h}, {0, 0, -1});
  addFace(m, {h, -h, h}, {h, -h, -h}, {h, h, -h}, {h, h, h}, {1, 0, 0});
  addFace(m, {-h, -h, -h}, {-h, -h, h}, {-h, h, h}, {-h, h, -h}, {-1, 0, 0});
  addFace(m, {-h, h, h}, {h, h, h}, {h, h, -h}, {-h, h, -h}, {0, 1, 0});
  addFace(m, {-h, -h, -h}, {h, -h, -h}, {h, -h, h}, {-h, -h, h}, {0, -1, 0});
  return m;
}

// Takes rings + 1 rows; the first and last have radius 0 (up to rounding), so the quads there
// shrink to triangles.
MeshData sphereMesh(int rings, int segments) {
  MeshData m;
  for (int r = 0; r <= rings; ++r) {
    float polar = glm::pi<float>() * static_cast<float>(r) / static_cast<float>(rings);  // 0 at the top
    addRing(m, segments, 0.5f * std::sin(polar), 0.5f * std::cos(polar), std::sin(polar), std::cos(polar));
  }
  joinRows(m, 0, rings + 1, segments);
  return m;
}

MeshData cylinderMesh(int segments) {
  MeshData m;
  addRing(m, segments, 0.5f, 0.5f, 1, 0);
  addRing(m, segments, 0.5f, -0.5f, 1, 0);
  joinRows(m, 0, 2, segments);
  addCap(m, segments, 0.5f, 1);
  addCap(m, segments, -0.5f, -1);
  return m;
}

// Needs rings of at least 2, because half divides the angle; an odd count rounds down, so 7 gives
// 3 per half.
MeshData capsuleMesh(int rings, int segments) {
  MeshData m;
  // Half-sphere rings on top, then the same mirrored below, 1 unit apart.
  const int half = rings / 2;
  for (int r = 0; r <= half; ++r) {
    float polar = glm::half_pi<float>() * static_cast<float>(r) / static_cast<float>(half);
    addRing(m, segments, 0.5f * std::sin(polar), 0.5f + 0.5f * std::cos(polar), std::sin(polar), std::cos(polar));
  }
  // Counting down starts at the lower half's widest row, which keeps the rows running downwards.
  // Joining it to the upper half's last row, from y 0.5 to -0.5, forms the straight side.
  for (int r = half; r >= 0; --r) {
    float polar = glm::half_pi<float>() * static_cast<float>(r) / static_cast<float>(half);
    addRing(m, segments, 0.5f * std::sin(polar), -0.5f - 0.5f * std::cos(polar), std::sin(polar),
            -std::cos(polar));
  }
  joinRows(m, 0, 2 * (half + 1), segments);
  return m;
}

MeshData quadMesh() {
  MeshData m;
  addFace(m, {-0.5f, -0.5f, 0}, {0.5f, -0.5f, 0}, {0.5f, 0.5f, 0}, {-0.5f, 0.5f, 0}, {0, 0, 1});
  return m;
}

}  // namespace render
