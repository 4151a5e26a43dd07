/*
 * Draws textured, blended quads by instancing one unit quad over a stream of centre, size and
 * colour. The constructor records the vertex layout once in a vertex array, and each draw only
 * refills the instance buffer behind it. Calls go begin, then draws, then end: begin sets the
 * program, blending and depth mask that draw relies on, and end puts the blending and depth mask
 * back.
 */
#include "platform/render/internal/quad_batch.h"

#include <algorithm>
#include <cstdint>

#include <glm/gtc/type_ptr.hpp>

#include "platform/render/internal/gl_shader.h"

namespace engine {

namespace {

// The texture's v runs downwards: the top corners (y 0.5) get v 0 and the bottom ones v 1.
const char* quad_vs = R"(
layout(location = 0) in vec2 a_corner;   // -0.5 .. 0.5
layout(location = 1) in vec4 a_center;   // xyz, size
layout(location = 2) in vec4 a_color;
uniform mat4 u_view_proj;
uniform vec3 u_right;
uniform vec3 u_up;
uniform vec2 u_extent;                   // world quads: width, height (0: a_center.w square)
out vec2 v_uv;
out vec4 v_color;
void main() {
    vec2 size = u_extent.x > 0.0 ? u_extent : vec2(a_center.w);
    vec3 p = a_center.xyz + u_right * a_corner.x * size.x + u_up * a_corner.y * size.y;
    v_uv = vec2(a_corner.x + 0.5, 0.5 - a_corner.y);
    v_color = a_color;
    gl_Position = u_view_proj * vec4(p, 1.0);
}
)";

// For sparks, d is 0 at the centre and 1 at the middle of an edge. Alpha falls as 1 - d * d, so
// halfway out it is still 0.75, and the corners vanish.
const char* quad_fs = R"(
in vec2 v_uv;
in vec4 v_color;
uniform sampler2D u_texture;
uniform float u_round;                   // 1: a soft round spark, 0: the texture as is
out vec4 frag;
void main() {
    vec4 c = texture(u_texture, v_uv) * v_color;
    if (u_round > 0.5) {
        float d = length(v_uv - 0.5) * 2.0;
        c.a *= clamp(1.0 - d * d, 0.0, 1.0);
    }
    if (c.a < 0.01) discard;
    frag = c;
}
)";

} // namespace

QuadBatch::QuadBatch(Log& log) {
    program_ = link_program(quad_vs, quad_fs, log);
    u_view_proj = glGetUniformLocation(program_, "u_view_proj");
    u_right = glGetUniformLocation(program_, "u_right");
    u_up = glGetUniformLocation(program_, "u_up");
    u_extent = glGetUniformLocation(program_, "u_extent");
    u_texture = glGetUniformLocation(program_, "u_texture");
    u_round = glGetUniformLocation(program_, "u_round");
    glGenVertexArrays(1, &vao_);
    glBindVertexArray(vao_);
    // Two triangles, six corners, drawn without an index buffer.
    const float corners[] = {-0.5f, -0.5f, 0.5f, -0.5f, 0.5f, 0.5f, -0.5f, -0.5f, 0.5f, 0.5f, -0.5f, 0.5f};
    glGenBuffers(1, &corners_);
    glBindBuffer(GL_ARRAY_BUFFER, corners_);
    glBufferData(GL_ARRAY_BUFFER, sizeof corners, corners, GL_STATIC_DRAW);
    glEnableVertexAttribArray(0);
    glVertexAttribPointer(0, 2, GL_FLOAT, GL_FALSE, 2 * sizeof(float), nullptr);
    glGenBuffers(1, &instances_);
    glBindBuffer(GL_ARRAY_BUFFER, instances_);
    for (GLuint i = 0; i < 2; ++i) {
        glEnableVertexAttribArray(1 + i);
        // The vertex array remembers the buffer's name, not its storage, so draw can reallocate
        // instances_ without setting these pointers again.
        glVertexAttribPointer(1 + i, 4, GL_FLOAT, GL_FALSE, 2 * sizeof(glm::vec4),
                              reinterpret_cast<const void*>(static_cast<std::uintptr_t>(i * sizeof(glm::vec4))));
        // Advances once per quad instead of once per corner.
        glVertexAttribDivisor(1 + i, 1);
    }
    glBindVertexArray(0);
}

QuadBatch::~QuadBatch() {
    glDeleteBuffers(1, &corners_);
    glDeleteBuffers(1, &instances_);
    glDeleteVertexArrays(1, &vao_);
    glDeleteProgram(program_);
}

void QuadBatch::begin(const glm::mat4& view_proj) {
    glEnable(GL_BLEND);
    // Alpha uses GL_ONE so that an opaque target stays opaque: 0.5 over 1 gives 0.5 + 0.5 = 1,
    // where GL_SRC_ALPHA would give 0.75.
    glBlendFuncSeparate(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA, GL_ONE, GL_ONE_MINUS_SRC_ALPHA);
    // Quads must not hide others drawn after them. The depth test itself is left as the caller set
    // it.
    glDepthMask(GL_FALSE);
    glUseProgram(program_);
    glUniformMatrix4fv(u_view_proj, 1, GL_FALSE, glm::value_ptr(view_proj));
    glUniform1i(u_texture, 0);
    glActiveTexture(GL_TEXTURE0);
    glBindVertexArray(vao_);
}

void QuadBatch::end() {
    glBindVertexArray(0);
    glDepthMask(GL_TRUE);
    glDisable(GL_BLEND);
}

// Call only between begin and end; data must hold 2 * count vec4.
void QuadBatch::draw(const glm::vec4* data, std::size_t count, GLuint texture, glm::vec3 right, glm::vec3 up,
                     glm::vec2 extent, bool round) {
    if (count == 0) return;
    glUniform3fv(u_right, 1, glm::value_ptr(right));
    glUniform3fv(u_up, 1, glm::value_ptr(up));
    glUniform2fv(u_extent, 1, glm::value_ptr(extent));
    glUniform1f(u_round, round ? 1.f : 0.f);
    glBindTexture(GL_TEXTURE_2D, texture);
    glBindBuffer(GL_ARRAY_BUFFER, instances_);
    const std::size_t bytes = count * 2 * sizeof(glm::vec4);
    // Fresh storage each time: the driver may still be reading the last quads.
    capacity_ = std::max(bytes, capacity_);
    // The size never shrinks, so a smaller batch after a larger one asks for the same storage size
    // again. Only the bytes in use are then filled.
    glBufferData(GL_ARRAY_BUFFER, static_cast<GLsizeiptr>(capacity_), nullptr, GL_STREAM_DRAW);
    glBufferSubData(GL_ARRAY_BUFFER, 0, static_cast<GLsizeiptr>(bytes), data);
    glDrawArraysInstanced(GL_TRIANGLES, 0, 6, static_cast<GLsizei>(count));
}

} // namespace engine
