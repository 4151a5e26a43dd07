#pragma once
// The OpenGL functions the renderer and the window call, from one place:
// desktop OpenGL 3.3 core through libepoxy, or OpenGL ES 3.0 (WebGL2 in a
// browser) through Emscripten's own headers. The drawing code is the same
// for both; what differs is kept here: the shaders' header (their bodies
// come after it: internal/gl_shader.cpp), and the few desktop calls ES
// spells another way.
#ifdef __EMSCRIPTEN__
#include <GLES3/gl3.h>
#else
#include <epoxy/gl.h>
#endif

namespace engine {

#ifdef __EMSCRIPTEN__
inline constexpr bool gl_es = true;
// ES 3.0 has no default precision for floats in fragment shaders, nor for
// shadow samplers anywhere.
inline constexpr const char* gl_shader_header =
    "#version 300 es\nprecision highp float;\nprecision highp int;\nprecision highp sampler2DShadow;\n";
// ES has only the plural form.
inline void glDrawBuffer(GLenum buffer) { glDrawBuffers(1, &buffer); }
#else
inline constexpr bool gl_es = false;
inline constexpr const char* gl_shader_header = "#version 330 core\n";
#endif

} // namespace engine
