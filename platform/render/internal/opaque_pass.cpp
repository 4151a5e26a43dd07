/*
 * Draws one camera's opaque list with sun, ambient, shadow and fog, optionally after a depth-only
 * pass over the same list. Instance data is uploaded once and read by both programs, which share
 * attribute locations 0 to 4 and must compute identical positions. Lighting values reach the
 * fragment shader as uniforms set on each draw, with texture unit 0 left active for the groups'
 * textures and unit 1 holding the shadow map. The map and its matrix must be ready before the
 * call, because nothing here renders them.
 */
#include "platform/render/internal/opaque_pass.h"

#include <glm/gtc/type_ptr.hpp>

#include "platform/render/internal/gl_shader.h"
#include "platform/render/internal/gpu_resources.h"
#include "platform/render/render_stats.h"

namespace engine {

namespace {

// The four model columns arrive as instance attributes, so one draw can cover many objects. Column
// lengths give the object's scale: a corner at 0.5 on an axis scaled by 4 has v_local 2.0, so a
// texture repeats over a larger object instead of stretching. The position expression has to stay
// the same as in depth_vs, or invariant no longer guarantees equal depths.
const char* mesh_vs = R"(
invariant gl_Position; // the same depth as the pre-pass's, to the last bit
layout(location = 0) in vec3 a_pos;
layout(location = 1) in vec4 a_model0;
layout(location = 2) in vec4 a_model1;
layout(location = 3) in vec4 a_model2;
layout(location = 4) in vec4 a_model3;
layout(location = 5) in vec4 a_color;
uniform mat4 u_view_proj;
uniform mat4 u_light_view_proj;
out vec3 v_world;
out vec3 v_local;
out vec3 v_light; // the point in the shadow map (0..1); the sun is orthographic, so it interpolates exactly
flat out vec4 v_color;
void main() {
    mat4 model = mat4(a_model0, a_model1, a_model2, a_model3);
    vec4 world = model * vec4(a_pos, 1.0);
    v_world = world.xyz;
    v_light = (u_light_view_proj * world).xyz * 0.5 + 0.5;
    // Texture space in metres along the object's own axes.
    v_local = a_pos * vec3(length(a_model0.xyz), length(a_model1.xyz), length(a_model2.xyz));
    v_color = a_color;
    gl_Position = u_view_proj * world;
}
)";

// The normal comes from screen derivatives and is turned towards the eye, so a face is lit from
// whichever side is seen. Texture coordinates drop the local axis the face points along most. The
// shadow bias grows from 1.5 texels for a face square to the sun to nearly 4.5 at a grazing angle,
// and full shadow still keeps a quarter of the diffuse light. Fog is squared for a slow start:
// with a range of 50 to 100, a point 75 metres away gets 0.5 squared, a quarter fog.
const char* mesh_fs = R"(
in vec3 v_world;
in vec3 v_local;
in vec3 v_light;
flat in vec4 v_color;
uniform sampler2D u_texture;
uniform float u_textured;     // 0: plain white, no texture to read
uniform sampler2DShadow u_shadow_map;
uniform float u_shadow_on;    // 0: no shadows this frame
uniform float u_shadow_soft;  // 1: four taps of the map, 0: one
uniform float u_shadow_texel; // one texel of the map, in map units
uniform vec3 u_eye;
uniform vec3 u_light_dir;   // the way the light travels
uniform vec3 u_light_color;
uniform vec3 u_ambient;
uniform vec3 u_fog_color;
uniform vec2 u_fog_range;   // start, end (metres from the eye)
out vec4 frag;
void main() {
    // One normal per face: flat shading without per-face vertices.
    vec3 n = normalize(cross(dFdx(v_world), dFdy(v_world)));
    vec3 to_eye = u_eye - v_world;
    if (dot(n, to_eye) < 0.0) n = -n;
    vec4 base = v_color;
    if (u_textured > 0.5) {
        vec3 ln = cross(dFdx(v_local), dFdy(v_local));
        vec3 a = abs(ln);
        vec2 uv = a.x > a.y && a.x > a.z ? v_local.zy : (a.y > a.z ? v_local.xz : v_local.xy);
        base *= texture(u_texture, uv + 0.5);
    }
    float diffuse = max(dot(n, -u_light_dir), 0.0);
    if (u_shadow_on > 0.5 && diffuse > 0.0) {
        vec3 p = v_light;
        if (p.x > 0.0 && p.x < 1.0 && p.y > 0.0 && p.y < 1.0 && p.z < 1.0) {
            // Faces turned from the light need more bias against acne.
            float bias = u_shadow_texel * (1.5 + 3.0 * (1.0 - dot(n, -u_light_dir)));
            float lit;
            if (u_shadow_soft > 0.5) {
                lit = 0.0;
                for (int x = -1; x <= 1; x += 2)
                    for (int y = -1; y <= 1; y += 2)
                        lit += texture(u_shadow_map, vec3(p.xy + vec2(x, y) * 0.5 * u_shadow_texel, p.z - bias));
                lit *= 0.25;
            } else {
                // The map's own linear filter still softens the edge over a texel.
                lit = texture(u_shadow_map, vec3(p.xy, p.z - bias));
            }
            diffuse *= mix(0.25, 1.0, lit);
        }
    }
    // A little light from the camera side keeps faces turned from the sun readable.
    float rim = 0.12 * max(dot(n, normalize(to_eye)), 0.0);
    vec3 lit = base.rgb * (u_ambient + u_light_color * diffuse + vec3(rim));
    float fog = clamp((length(to_eye) - u_fog_range.x) / max(u_fog_range.y - u_fog_range.x, 0.001), 0.0, 1.0);
    frag = vec4(mix(lit, u_fog_color, fog * fog), base.a);
}
)";

// Depth alone, for the pre-pass: the same position, worked out the same way.
const char* depth_vs = R"(
invariant gl_Position;
layout(location = 0) in vec3 a_pos;
layout(location = 1) in vec4 a_model0;
layout(location = 2) in vec4 a_model1;
layout(location = 3) in vec4 a_model2;
layout(location = 4) in vec4 a_model3;
uniform mat4 u_view_proj;
void main() {
    mat4 model = mat4(a_model0, a_model1, a_model2, a_model3);
    vec4 world = model * vec4(a_pos, 1.0);
    gl_Position = u_view_proj * world;
}
)";

// Depth is written without any shader output, and the pre-pass masks colour off, so an empty body
// is enough.
const char* depth_fs = R"(
void main() {}
)";

} // namespace

// Looks the uniform locations up once, so that draw makes no queries by name. A uniform the linker
// dropped gives -1, which the glUniform calls silently ignore.
OpaquePass::OpaquePass(Log& log) {
    depth_program_ = link_program(depth_vs, depth_fs, log);
    d_view_proj = glGetUniformLocation(depth_program_, "u_view_proj");
    program_ = link_program(mesh_vs, mesh_fs, log);
    u_view_proj = glGetUniformLocation(program_, "u_view_proj");
    u_texture = glGetUniformLocation(program_, "u_texture");
    u_eye = glGetUniformLocation(program_, "u_eye");
    u_light_dir = glGetUniformLocation(program_, "u_light_dir");
    u_light_color = glGetUniformLocation(program_, "u_light_color");
    u_ambient = glGetUniformLocation(program_, "u_ambient");
    u_fog_color = glGetUniformLocation(program_, "u_fog_color");
    u_fog_range = glGetUniformLocation(program_, "u_fog_range");
    u_light_view_proj = glGetUniformLocation(program_, "u_light_view_proj");
    u_shadow_map = glGetUniformLocation(program_, "u_shadow_map");
    u_shadow_on = glGetUniformLocation(program_, "u_shadow_on");
    u_shadow_texel = glGetUniformLocation(program_, "u_shadow_texel");
    u_shadow_soft = glGetUniformLocation(program_, "u_shadow_soft");
    u_textured = glGetUniformLocation(program_, "u_textured");
}

OpaquePass::~OpaquePass() {
    glDeleteProgram(program_);
    glDeleteProgram(depth_program_);
}

// Expects the target framebuffer and viewport to be bound already, since it sets neither. With
// depth_first, the draw calls of both passes are added to stats.
void OpaquePass::draw(const DrawList& list, const glm::mat4& view_proj, const OpaqueLighting& l, GpuResources& gpu,
                      bool depth_first, bool skip_white, RenderStats& stats) {
    gpu.upload_instances(list);
    glEnable(GL_DEPTH_TEST);
    // After a pre-pass the visible fragments have exactly the stored depth, so a strict GL_LESS
    // would reject them all.
    glDepthFunc(GL_LEQUAL);
    if (depth_first && !list.groups.empty()) {
        // Depth alone first: the lit pass then shades each pixel once, however many faces cover it.
        glUseProgram(depth_program_);
        glUniformMatrix4fv(d_view_proj, 1, GL_FALSE, glm::value_ptr(view_proj));
        glColorMask(GL_FALSE, GL_FALSE, GL_FALSE, GL_FALSE);
        stats.draw_calls += gpu.draw_groups(list, false);
        glColorMask(GL_TRUE, GL_TRUE, GL_TRUE, GL_TRUE);
        // The pre-pass has already stored the nearest depths, so the lit pass only tests against
        // them.
        glDepthMask(GL_FALSE);
    }
    glUseProgram(program_);
    glUniformMatrix4fv(u_view_proj, 1, GL_FALSE, glm::value_ptr(view_proj));
    glUniform1i(u_texture, 0);
    glUniform3fv(u_eye, 1, glm::value_ptr(l.eye));
    glUniform3fv(u_light_dir, 1, glm::value_ptr(l.light_dir));
    glUniform3fv(u_light_color, 1, glm::value_ptr(l.light_color));
    glUniform3fv(u_ambient, 1, glm::value_ptr(l.ambient));
    glUniform3fv(u_fog_color, 1, glm::value_ptr(l.fog_color));
    glUniform2fv(u_fog_range, 1, glm::value_ptr(l.fog_range));
    glUniformMatrix4fv(u_light_view_proj, 1, GL_FALSE, glm::value_ptr(l.light_view_proj));
    glUniform1f(u_shadow_on, l.shadows ? 1.f : 0.f);
    glUniform1f(u_shadow_soft, l.soft_shadows ? 1.f : 0.f);
    glUniform1f(u_textured, 1.f);
    glUniform1f(u_shadow_texel, l.shadow_texel);
    // A sampler2D and a sampler2DShadow may not point at the same unit when drawing, so the shadow
    // map gets unit 1 even in frames without shadows.
    glUniform1i(u_shadow_map, 1);
    glActiveTexture(GL_TEXTURE1);
    glBindTexture(GL_TEXTURE_2D, l.shadow_map);
    // Back to unit 0, so that later texture binds do not replace the shadow map.
    glActiveTexture(GL_TEXTURE0);
    glDisable(GL_CULL_FACE);
    // Passing -1 leaves u_textured at the 1 set above, so white groups sample their texture like
    // the others.
    stats.draw_calls += gpu.draw_groups(list, true, skip_white ? u_textured : -1);
    // Also needed without a pre-pass mismatch in mind: glClear obeys the depth mask, so leaving it
    // off would stop later depth clears.
    glDepthMask(GL_TRUE);
}

} // namespace engine
