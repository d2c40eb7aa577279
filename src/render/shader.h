#pragma once
// A linked shader program from sources written in the shading language that
// OpenGL ES 3.00 and desktop 3.30 core share; the version line is chosen for
// the context at compile time.

#include <string>
#include <string_view>

#include "render/gl_api.h"

namespace render {

class Shader {
 public:
  Shader() = default;
  Shader(const Shader&) = delete;
  Shader& operator=(const Shader&) = delete;
  ~Shader();

  // Compiles and links; on failure returns false and says why in error.
  bool build(std::string_view vertexBody, std::string_view fragmentBody, std::string& error);
  void use() const { gl::UseProgram(program_); }
  GLint uniform(const char* name) const { return gl::GetUniformLocation(program_, name); }

 private:
  GLuint program_ = 0;
};

}  // namespace render
