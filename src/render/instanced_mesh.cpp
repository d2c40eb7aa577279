/*
 * Keeps a mesh's vertex, index and instance buffers behind one vertex array and draws many copies
 * per call. create uploads the fixed geometry and records the attribute layout; draw then only
 * refills the instance buffer and issues the call. create needs a current GL context and loaded gl
 * pointers; before it has run, draw and the destructor do nothing.
 */
#include "render/instanced_mesh.h"

#include <cstdint>

namespace render {

namespace {
constexpr GLuint kPositionLocation = 0;
constexpr GLuint kNormalLocation = 1;
constexpr GLuint kFirstInstanceLocation = 2;
constexpr size_t kFirstCapacity = 64;

const void* byteOffset(size_t bytes) { return reinterpret_cast<const void*>(static_cast<uintptr_t>(bytes)); }
}  // namespace

InstancedMesh::~InstancedMesh() {
  if (!vao_) return;
  GLuint buffers[] = {vertices_, indices_, instances_};
  gl::DeleteBuffers(3, buffers);
  gl::DeleteVertexArrays(1, &vao_);
}

void InstancedMesh::create(const MeshData& mesh, int vec4sPerInstance) {
  vec4sPerInstance_ = vec4sPerInstance;
  indexCount_ = static_cast<GLsizei>(mesh.indices.size());
  gl::GenVertexArrays(1, &vao_);
  gl::BindVertexArray(vao_);
  GLuint buffers[3];
  gl::GenBuffers(3, buffers);
  vertices_ = buffers[0];
  indices_ = buffers[1];
  instances_ = buffers[2];

  gl::BindBuffer(GL_ARRAY_BUFFER, vertices_);
  gl::BufferData(GL_ARRAY_BUFFER, static_cast<GLsizeiptr>(mesh.vertices.size() * sizeof(float)), mesh.vertices.data(),
                 GL_STATIC_DRAW);
  const GLsizei vertexStride = 6 * sizeof(float);
  gl::EnableVertexAttribArray(kPositionLocation);
  gl::VertexAttribPointer(kPositionLocation, 3, GL_FLOAT, GL_FALSE, vertexStride, byteOffset(0));
  gl::EnableVertexAttribArray(kNormalLocation);
  gl::VertexAttribPointer(kNormalLocation, 3, GL_FLOAT, GL_FALSE, vertexStride, byteOffset(3 * sizeof(float)));
  // The vertex array remembers the index buffer binding, so this must happen while vao_ is bound;
  // draw relies on it.
  gl::BindBuffer(GL_ELEMENT_ARRAY_BUFFER, indices_);
  gl::BufferData(GL_ELEMENT_ARRAY_BUFFER, static_cast<GLsizeiptr>(mesh.indices.size() * sizeof(uint16_t)),
                 mesh.indices.data(), GL_STATIC_DRAW);

  // VertexAttribPointer captures whichever array buffer is bound, so the instance buffer must be
  // bound before the loop below.
  gl::BindBuffer(GL_ARRAY_BUFFER, instances_);
  capacity_ = kFirstCapacity;
  // With 5 vec4s per instance the stride is 80 bytes and the attributes take locations 2 to 6.
  const GLsizei instanceStride = vec4sPerInstance * 4 * static_cast<GLsizei>(sizeof(float));
  gl::BufferData(GL_ARRAY_BUFFER, static_cast<GLsizeiptr>(capacity_) * instanceStride, nullptr, GL_STREAM_DRAW);
  for (int i = 0; i < vec4sPerInstance; ++i) {
    GLuint location = kFirstInstanceLocation + static_cast<GLuint>(i);
    gl::EnableVertexAttribArray(location);
    gl::VertexAttribPointer(location, 4, GL_FLOAT, GL_FALSE, instanceStride,
                            byteOffset(static_cast<size_t>(i) * 4 * sizeof(float)));
    // Divisor 1 moves the attribute on once per instance instead of once per vertex.
    gl::VertexAttribDivisor(location, 1);
  }
  gl::BindVertexArray(0);
}

void InstancedMesh::draw(const float* instances, size_t count) {
  if (count == 0 || !vao_) return;
  const size_t stride = static_cast<size_t>(vec4sPerInstance_) * 4 * sizeof(float);
  gl::BindVertexArray(vao_);
  gl::BindBuffer(GL_ARRAY_BUFFER, instances_);
  // Capacity doubles until it fits: 200 instances take 64 to 256. The buffer keeps its name, so
  // the recorded attribute pointers stay valid.
  if (count > capacity_) {
    while (capacity_ < count) capacity_ *= 2;
    gl::BufferData(GL_ARRAY_BUFFER, static_cast<GLsizeiptr>(capacity_ * stride), nullptr, GL_STREAM_DRAW);
  }
  gl::BufferSubData(GL_ARRAY_BUFFER, 0, static_cast<GLsizeiptr>(count * stride), instances);
  gl::DrawElementsInstanced(GL_TRIANGLES, indexCount_, GL_UNSIGNED_SHORT, nullptr, static_cast<GLsizei>(count));
  gl::BindVertexArray(0);
}

}  // namespace render
