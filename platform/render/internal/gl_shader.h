#pragma once
// The one place the shading language version is chosen: every shader of the
// renderer is its body after this header, so a GLES 3.0 / WebGL2 build swaps
// the header (and a precision line) and nothing else.
#include "platform/render/gl_api.h"

namespace engine {

class Log;

// "#version 330 core", or the ES 3.0 header with its precisions
// (gl_api.h), and what every shader assumes after it.
extern const char* const shader_header;

// Compiles and links the two bodies (after the header). A shader that does
// not compile or link is one error line; the program then draws nothing.
GLuint link_program(const char* vertex_body, const char* fragment_body, Log& log);

} // namespace engine
