/*
 * Expands the one list of GL calls twice: into null function pointers, then into lookups that stop
 * at the first missing name.
 */
#include "render/gl_api.h"

#include <string>

namespace render::gl {

#define TORVANE_GL_DEFINE(type, name) type name = nullptr;
TORVANE_GL_CALLS(TORVANE_GL_DEFINE)
#undef TORVANE_GL_DEFINE

const char* load(ProcLookup lookup) {
#define TORVANE_GL_LOAD(type, name)                                    \
  name = reinterpret_cast<type>(lookup("gl" #name));                   \
  if (!name) return "gl" #name;
  TORVANE_GL_CALLS(TORVANE_GL_LOAD)
#undef TORVANE_GL_LOAD
  return nullptr;
}

}  // namespace render::gl
