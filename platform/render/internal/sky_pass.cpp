/*
 * Paints the sky with one oversized triangle whose vertices are computed in the shader. Each
 * corner is taken back to the world, and the line from the eye to it gives the pixel's direction,
 * from which the gradient, fog band and sun are worked out. It relies on the depth buffer left by
 * the opaque meshes, and its matrix and eye must belong to the same camera.
 */
#include "platform/render/internal/sky_pass.h"

#include <glm/gtc/type_ptr.hpp>

#include "platform/render/internal/gl_shader.h"

namespace engine {

namespace {

// One triangle that covers the view, from the vertex number alone (no buffer).
const char* sky_vs = R"(
uniform mat4 u_inverse_view_proj;
out vec3 v_far;
void main() {
    vec2 p = vec2(float((gl_VertexID & 1) << 2) - 1.0, float((gl_VertexID & 2) << 1) - 1.0);
    vec4 far = u_inverse_view_proj * vec4(p, 1.0, 1.0);
    v_far = far.xyz / far.w;
    // At the far plane: the depth test keeps the sky behind every mesh.
    gl_Position = vec4(p, 1.0, 1.0);
}
)";

const char* sky_fs = R"(
in vec3 v_far;
uniform vec3 u_eye;
uniform vec3 u_zenith;
uniform vec3 u_horizon;
uniform vec3 u_ground;
uniform vec3 u_fog;
uniform vec3 u_sun_color;
uniform vec3 u_to_sun;
uniform float u_sun_cos;
out vec4 frag;
void main() {
    vec3 d = normalize(v_far - u_eye);
    float up = d.y;
    // A fog band at the horizon (what far meshes fade into), the gradient above it, the ground colour below.
    vec3 c = up >= 0.0 ? mix(u_horizon, u_zenith, sqrt(clamp(up, 0.0, 1.0))) : mix(u_fog, u_ground, clamp(-up * 6.0, 0.0, 1.0));
    c = mix(c, u_fog, 1.0 - smoothstep(0.0, 0.12, abs(up)));
    float s = dot(d, u_to_sun);
    // The sun: a glow round it (powers by squaring: a software renderer's pow is dear), and its disc
    // with a soft rim of a tenth of its radius.
    float s2 = max(s, 0.0) * max(s, 0.0);
    float s8 = s2 * s2 * s2 * s2;
    float s64 = s8 * s8;
    s64 *= s64 * s64 * s64;
    float glow = s64 * 0.35 + s8 * 0.12;
    c += u_sun_color * glow;
    if (u_sun_cos < 1.0) {
        float edge = (1.0 - u_sun_cos) * 0.1;
        c = mix(c, u_sun_color, smoothstep(u_sun_cos - edge, u_sun_cos + edge, s));
    }
    frag = vec4(c, 1.0);
}
)";

} // namespace

SkyPass::SkyPass(Log& log) {
    program_ = link_program(sky_vs, sky_fs, log);
    u_inverse_view_proj = glGetUniformLocation(program_, "u_inverse_view_proj");
    u_eye = glGetUniformLocation(program_, "u_eye");
    u_zenith = glGetUniformLocation(program_, "u_zenith");
    u_horizon = glGetUniformLocation(program_, "u_horizon");
    u_ground = glGetUniformLocation(program_, "u_ground");
    u_fog = glGetUniformLocation(program_, "u_fog");
    u_sun_color = glGetUniformLocation(program_, "u_sun_color");
    u_to_sun = glGetUniformLocation(program_, "u_to_sun");
    u_sun_cos = glGetUniformLocation(program_, "u_sun_cos");
    // A core profile draws nothing without a vertex array bound, even one with no buffers.
    glGenVertexArrays(1, &vao_);
}

SkyPass::~SkyPass() {
    glDeleteVertexArrays(1, &vao_);
    glDeleteProgram(program_);
}

// Sets the depth, cull and blend state it needs itself, but draws into whatever framebuffer and
// viewport are bound.
void SkyPass::draw(const glm::mat4& inverse_view_proj, const glm::vec3& eye, const SkyLook& look) {
    glUseProgram(program_);
    glUniformMatrix4fv(u_inverse_view_proj, 1, GL_FALSE, glm::value_ptr(inverse_view_proj));
    glUniform3fv(u_eye, 1, glm::value_ptr(eye));
    glUniform3fv(u_zenith, 1, glm::value_ptr(look.zenith));
    glUniform3fv(u_horizon, 1, glm::value_ptr(look.horizon));
    glUniform3fv(u_ground, 1, glm::value_ptr(look.ground));
    glUniform3fv(u_fog, 1, glm::value_ptr(look.fog));
    glUniform3fv(u_sun_color, 1, glm::value_ptr(look.sun_color));
    glUniform3fv(u_to_sun, 1, glm::value_ptr(look.to_sun));
    glUniform1f(u_sun_cos, look.sun_cos);
    glEnable(GL_DEPTH_TEST);
    // The sky's depth is exactly 1, the same as a buffer cleared to the default, so GL_LESS would
    // reject it everywhere.
    glDepthFunc(GL_LEQUAL);
    glDepthMask(GL_FALSE);
    glDisable(GL_CULL_FACE);
    glDisable(GL_BLEND);
    glBindVertexArray(vao_);
    // Vertex numbers 0, 1 and 2 become (-1,-1), (3,-1) and (-1,3), a triangle that contains the
    // whole -1 to 1 square.
    glDrawArrays(GL_TRIANGLES, 0, 3);
    glBindVertexArray(0);
    // Turned back on because later passes and depth clears depend on the mask.
    glDepthMask(GL_TRUE);
}

} // namespace engine
