/*
 * Builds a program from two shader bodies that carry no version line: each gets a header for its
 * stage and is compiled, then the two are linked. The first step to fail puts its log in error and
 * ends the build. The Shader owns the program and deletes it when destroyed.
 */
#include "render/shader.h"

#include <vector>

namespace render {

namespace {
// A phone build defines TORVANE_GLES and gets the ES version line.
#ifdef TORVANE_GLES
constexpr const char* kVersionLine = "#version 300 es\n";
#else
constexpr const char* kVersionLine = "#version 330 core\n";
#endif

// The version line has to come first in the source. ES fragment shaders have no default precision
// for floats, so one is given here; desktop GLSL accepts the line too.
std::string header(GLenum stage) {
  std::string h = kVersionLine;
  if (stage == GL_FRAGMENT_SHADER) h += "precision mediump float;\n";
  return h;
}

GLuint compile(GLenum stage, std::string_view body, std::string& error) {
  std::string source = header(stage) + std::string(body);
  const char* text = source.c_str();
  GLuint shader = gl::CreateShader(stage);
  gl::ShaderSource(shader, 1, &text, nullptr);
  gl::CompileShader(shader);
  GLint ok = 0;
  gl::GetShaderiv(shader, GL_COMPILE_STATUS, &ok);
  if (ok) return shader;
  GLint length = 0;
  gl::GetShaderiv(shader, GL_INFO_LOG_LENGTH, &length);
  // At least one zeroed byte, so that an empty log still reads as an empty string.
  std::vector<char> log(static_cast<size_t>(length > 1 ? length : 1));
  gl::GetShaderInfoLog(shader, static_cast<GLsizei>(log.size()), nullptr, log.data());
  error = std::string(stage == GL_VERTEX_SHADER ? "vertex shader: " : "fragment shader: ") + log.data();
  gl::DeleteShader(shader);
  return 0;
}
}  // namespace

Shader::~Shader() {
  if (program_) gl::DeleteProgram(program_);
}

bool Shader::build(std::string_view vertexBody, std::string_view fragmentBody, std::string& error) {
  GLuint vs = compile(GL_VERTEX_SHADER, vertexBody, error);
  if (!vs) return false;
  GLuint fs = compile(GL_FRAGMENT_SHADER, fragmentBody, error);
  if (!fs) {
    gl::DeleteShader(vs);
    return false;
  }
  program_ = gl::CreateProgram();
  gl::AttachShader(program_, vs);
  gl::AttachShader(program_, fs);
  gl::LinkProgram(program_);
  // An attached shader is only marked for deletion and goes with the program, so there are no
  // shader names to keep.
  gl::DeleteShader(vs);
  gl::DeleteShader(fs);
  GLint ok = 0;
  gl::GetProgramiv(program_, GL_LINK_STATUS, &ok);
  if (ok) return true;
  char log[1024] = {};
  gl::GetProgramInfoLog(program_, sizeof log, nullptr, log);
  error = std::string("link: ") + log;
  return false;
}

}  // namespace render
