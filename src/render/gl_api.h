/*
 * Names each OpenGL entry point once in a macro list and turns that list into function pointers
 * inside render::gl, so the renderer writes gl::Clear where C code would write glClear. The
 * header's own prototypes are switched off, which leaves its types and constants. The pointers are
 * shared by the whole program and get their functions from load, so load has to run with a context
 * current, and return null, before anything calls through them.
 */
#pragma once
// The OpenGL calls the renderer makes, loaded at run time from the context.
// Types and constants come from the OpenGL ES 3.0 header, so any call or
// constant outside that subset fails to compile: the same code runs on a
// desktop OpenGL 3.3 core context and, later, on phones.

#define GL_GLES_PROTOTYPES 0
#include <GLES3/gl3.h>

// One entry for each call: its pointer type, then its name without the gl prefix. Whoever expands
// the list passes a macro for X, so everything made from it covers the same calls. Type and name
// are paired by hand: PFNGLCLEARPROC beside ClearColor would still compile here. Each line but the
// last must end in its backslash, or the rest falls outside the macro.
#define TORVANE_GL_CALLS(X)                                    \
  X(PFNGLACTIVETEXTUREPROC, ActiveTexture)                   \
  X(PFNGLATTACHSHADERPROC, AttachShader)                     \
  X(PFNGLBINDBUFFERPROC, BindBuffer)                         \
  X(PFNGLBINDFRAMEBUFFERPROC, BindFramebuffer)               \
  X(PFNGLBINDRENDERBUFFERPROC, BindRenderbuffer)             \
  X(PFNGLBINDTEXTUREPROC, BindTexture)                       \
  X(PFNGLBINDVERTEXARRAYPROC, BindVertexArray)               \
  X(PFNGLBLENDFUNCPROC, BlendFunc)                           \
  X(PFNGLBUFFERDATAPROC, BufferData)                         \
  X(PFNGLBUFFERSUBDATAPROC, BufferSubData)                   \
  X(PFNGLCHECKFRAMEBUFFERSTATUSPROC, CheckFramebufferStatus) \
  X(PFNGLCLEARPROC, Clear)                                   \
  X(PFNGLCLEARCOLORPROC, ClearColor)                         \
  X(PFNGLCOMPILESHADERPROC, CompileShader)                   \
  X(PFNGLCREATEPROGRAMPROC, CreateProgram)                   \
  X(PFNGLCREATESHADERPROC, CreateShader)                     \
  X(PFNGLCULLFACEPROC, CullFace)                             \
  X(PFNGLDELETEBUFFERSPROC, DeleteBuffers)                   \
  X(PFNGLDELETEFRAMEBUFFERSPROC, DeleteFramebuffers)         \
  X(PFNGLDELETEPROGRAMPROC, DeleteProgram)                   \
  X(PFNGLDELETERENDERBUFFERSPROC, DeleteRenderbuffers)       \
  X(PFNGLDELETESHADERPROC, DeleteShader)                     \
  X(PFNGLDELETETEXTURESPROC, DeleteTextures)                 \
  X(PFNGLDELETEVERTEXARRAYSPROC, DeleteVertexArrays)         \
  X(PFNGLDEPTHFUNCPROC, DepthFunc)                           \
  X(PFNGLDEPTHMASKPROC, DepthMask)                           \
  X(PFNGLDISABLEPROC, Disable)                               \
  X(PFNGLDRAWARRAYSINSTANCEDPROC, DrawArraysInstanced)       \
  X(PFNGLDRAWELEMENTSINSTANCEDPROC, DrawElementsInstanced)   \
  X(PFNGLENABLEPROC, Enable)                                 \
  X(PFNGLENABLEVERTEXATTRIBARRAYPROC, EnableVertexAttribArray)\
  X(PFNGLFINISHPROC, Finish)                                 \
  X(PFNGLFRAMEBUFFERRENDERBUFFERPROC, FramebufferRenderbuffer)\
  X(PFNGLFRAMEBUFFERTEXTURE2DPROC, FramebufferTexture2D)     \
  X(PFNGLFRONTFACEPROC, FrontFace)                           \
  X(PFNGLGENBUFFERSPROC, GenBuffers)                         \
  X(PFNGLGENFRAMEBUFFERSPROC, GenFramebuffers)               \
  X(PFNGLGENRENDERBUFFERSPROC, GenRenderbuffers)             \
  X(PFNGLGENTEXTURESPROC, GenTextures)                       \
  X(PFNGLGENVERTEXARRAYSPROC, GenVertexArrays)               \
  X(PFNGLGETERRORPROC, GetError)                             \
  X(PFNGLGETPROGRAMINFOLOGPROC, GetProgramInfoLog)           \
  X(PFNGLGETPROGRAMIVPROC, GetProgramiv)                     \
  X(PFNGLGETSHADERINFOLOGPROC, GetShaderInfoLog)             \
  X(PFNGLGETSHADERIVPROC, GetShaderiv)                       \
  X(PFNGLGETSTRINGPROC, GetString)                           \
  X(PFNGLGETUNIFORMLOCATIONPROC, GetUniformLocation)         \
  X(PFNGLLINKPROGRAMPROC, LinkProgram)                       \
  X(PFNGLPIXELSTOREIPROC, PixelStorei)                       \
  X(PFNGLREADBUFFERPROC, ReadBuffer)                         \
  X(PFNGLREADPIXELSPROC, ReadPixels)                         \
  X(PFNGLRENDERBUFFERSTORAGEPROC, RenderbufferStorage)       \
  X(PFNGLSHADERSOURCEPROC, ShaderSource)                     \
  X(PFNGLTEXIMAGE2DPROC, TexImage2D)                         \
  X(PFNGLTEXPARAMETERIPROC, TexParameteri)                   \
  X(PFNGLUNIFORM1FPROC, Uniform1f)                           \
  X(PFNGLUNIFORM3FVPROC, Uniform3fv)                         \
  X(PFNGLUNIFORMMATRIX4FVPROC, UniformMatrix4fv)             \
  X(PFNGLUSEPROGRAMPROC, UseProgram)                         \
  X(PFNGLVERTEXATTRIBDIVISORPROC, VertexAttribDivisor)       \
  X(PFNGLVERTEXATTRIBPOINTERPROC, VertexAttribPointer)       \
  X(PFNGLVIEWPORTPROC, Viewport)

namespace render::gl {

// Turns an entry into a declaration: PFNGLCLEARPROC and Clear become extern PFNGLCLEARPROC Clear.
// The extern keeps this header from making a pointer of its own in every source file that includes
// it, so each name needs exactly one definition in the program.
#define TORVANE_GL_DECLARE(type, name) extern type name;
// The entries stand side by side with nothing between them, so the semicolon that ends each
// declaration comes from the helper macro. The helper is dropped right after, while the list stays
// defined for code that includes this header and has to walk the same names.
TORVANE_GL_CALLS(TORVANE_GL_DECLARE)
#undef TORVANE_GL_DECLARE

using ProcLookup = void* (*)(const char* name);

// Loads every call through the context's lookup. Returns the name of the
// first call the context lacks, or null when all are there.
const char* load(ProcLookup lookup);

}  // namespace render::gl
