/*
 * Builds a GL program from two shader bodies, putting the shared header before each and logging
 * what the driver rejects.
 */
#include "platform/render/internal/gl_shader.h"

#include <fmt/format.h>

#include "platform/core/log.h"

namespace engine {

const char* const shader_header = gl_shader_header;

namespace {

GLuint compile(GLenum kind, const char* body, Log& log) {
    GLuint s = glCreateShader(kind);
    // GL joins the strings in order; the header goes first because #version must precede any other
    // code.
    const char* parts[] = {shader_header, body};
    glShaderSource(s, 2, parts, nullptr);
    glCompileShader(s);
    GLint ok = 0;
    glGetShaderiv(s, GL_COMPILE_STATUS, &ok);
    if (!ok) {
        char text[2048] = {};
        glGetShaderInfoLog(s, sizeof text, nullptr, text);
        log.error(fmt::format("renderer: shader does not compile: {}", text));
    }
    // Returned even after a failed compile, so linking fails too and is logged as well.
    return s;
}

} // namespace

GLuint link_program(const char* vertex_body, const char* fragment_body, Log& log) {
    GLuint p = glCreateProgram();
    GLuint v = compile(GL_VERTEX_SHADER, vertex_body, log), f = compile(GL_FRAGMENT_SHADER, fragment_body, log);
    glAttachShader(p, v);
    glAttachShader(p, f);
    glLinkProgram(p);
    // The shaders stay attached, so GL only marks them here and frees them along with the program.
    glDeleteShader(v);
    glDeleteShader(f);
    GLint ok = 0;
    glGetProgramiv(p, GL_LINK_STATUS, &ok);
    if (!ok) {
        char text[2048] = {};
        glGetProgramInfoLog(p, sizeof text, nullptr, text);
        log.error(fmt::format("renderer: shaders do not link: {}", text));
    }
    return p;
}

} // namespace engine
