#pragma once
// One mesh on the graphics card with a buffer of per-instance values, so a
// whole batch of one mesh kind goes out in one draw call. Instance values
// are vec4s at attribute locations 2, 3, ...; the mesh's position and normal
// sit at 0 and 1.

#include <cstddef>

#include "render/gl_api.h"
#include "render/meshes.h"

namespace render {

class InstancedMesh {
 public:
  InstancedMesh() = default;
  InstancedMesh(const InstancedMesh&) = delete;
  InstancedMesh& operator=(const InstancedMesh&) = delete;
  ~InstancedMesh();

  void create(const MeshData& mesh, int vec4sPerInstance);
  // Uploads count instances (vec4sPerInstance × 4 floats each) and draws them.
  void draw(const float* instances, size_t count);

 private:
  GLuint vao_ = 0, vertices_ = 0, indices_ = 0, instances_ = 0;
  GLsizei indexCount_ = 0;
  int vec4sPerInstance_ = 0;
  size_t capacity_ = 0;  // instances the buffer holds; it only grows
};

}  // namespace render
