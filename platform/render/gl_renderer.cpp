#include "platform/render/gl_renderer.h"

#include <algorithm>
#include <array>
#include <chrono>
#include <cmath>
#include <map>
#include <unordered_map>

#include "platform/render/gl_api.h"
#include <fmt/format.h>
#include <glm/gtc/matrix_transform.hpp>
#include <glm/gtc/type_ptr.hpp>
#include <stb/stb_image_write.h>

#include "platform/core/engine.h"
#include "platform/core/log.h"
#include "platform/render/bounds.h"
#include "platform/render/camera.h"
#include "platform/render/gl_ui.h"
#include "platform/render/light.h"
#include "platform/render/material.h"
#include "platform/render/mesh.h"
#include "platform/render/mesh_renderer.h"
#include "platform/render/render_system.h"
#include "platform/render/text_mesh.h"
#include "platform/render/texture.h"
#include "platform/particles/particle_system.h"
#include "platform/particles/particle_system_world.h"

namespace engine {

namespace {

// ---- shaders ----------------------------------------------------------------

const char* mesh_vs = R"(#version 330 core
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
flat out vec4 v_color;
void main() {
    mat4 model = mat4(a_model0, a_model1, a_model2, a_model3);
    vec4 world = model * vec4(a_pos, 1.0);
    v_world = world.xyz;
    // Texture space in metres along the object's own axes.
    v_local = a_pos * vec3(length(a_model0.xyz), length(a_model1.xyz), length(a_model2.xyz));
    v_color = a_color;
    gl_Position = u_view_proj * world;
}
)";

const char* mesh_fs = R"(#version 330 core
in vec3 v_world;
in vec3 v_local;
flat in vec4 v_color;
uniform mat4 u_light_view_proj;
uniform sampler2D u_texture;
uniform sampler2DShadow u_shadow_map;
uniform float u_shadow_on;    // 0: no shadows this frame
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
    vec3 ln = cross(dFdx(v_local), dFdy(v_local));
    vec3 a = abs(ln);
    vec2 uv = a.x > a.y && a.x > a.z ? v_local.zy : (a.y > a.z ? v_local.xz : v_local.xy);
    vec4 base = texture(u_texture, uv + 0.5) * v_color;
    float diffuse = max(dot(n, -u_light_dir), 0.0);
    if (u_shadow_on > 0.5 && diffuse > 0.0) {
        // An orthographic sun: no divide.
        vec3 p = (u_light_view_proj * vec4(v_world, 1.0)).xyz * 0.5 + 0.5;
        if (p.x > 0.0 && p.x < 1.0 && p.y > 0.0 && p.y < 1.0 && p.z < 1.0) {
            // Faces turned from the light need more bias against acne.
            float bias = u_shadow_texel * (1.5 + 3.0 * (1.0 - dot(n, -u_light_dir)));
            float lit = 0.0;
            for (int x = -1; x <= 1; x += 2)
                for (int y = -1; y <= 1; y += 2)
                    lit += texture(u_shadow_map, vec3(p.xy + vec2(x, y) * 0.5 * u_shadow_texel, p.z - bias));
            diffuse *= mix(0.25, 1.0, lit * 0.25);
        }
    }
    // A little light from the camera side keeps faces turned from the sun readable.
    float rim = 0.12 * max(dot(n, normalize(to_eye)), 0.0);
    vec3 lit = base.rgb * (u_ambient + u_light_color * diffuse + vec3(rim));
    float fog = clamp((length(to_eye) - u_fog_range.x) / max(u_fog_range.y - u_fog_range.x, 0.001), 0.0, 1.0);
    frag = vec4(mix(lit, u_fog_color, fog * fog), base.a);
}
)";

const char* depth_vs = R"(#version 330 core
layout(location = 0) in vec3 a_pos;
layout(location = 1) in vec4 a_model0;
layout(location = 2) in vec4 a_model1;
layout(location = 3) in vec4 a_model2;
layout(location = 4) in vec4 a_model3;
uniform mat4 u_view_proj;
void main() { gl_Position = u_view_proj * mat4(a_model0, a_model1, a_model2, a_model3) * vec4(a_pos, 1.0); }
)";

const char* depth_fs = R"(#version 330 core
void main() {}
)";

// Camera-facing quads (particles) and world quads (3D texts) from one unit quad.
const char* quad_vs = R"(#version 330 core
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

const char* quad_fs = R"(#version 330 core
in vec2 v_uv;
in vec4 v_color;
uniform sampler2D u_texture;
uniform float u_round;                   // 1: a soft round spark, 0: the texture as is
uniform vec3 u_fog_color;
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

GLuint compile(GLenum kind, const char* source, Log& log) {
    GLuint s = glCreateShader(kind);
    const auto parts = gl_shader_sources(source);
    glShaderSource(s, 2, parts.data(), nullptr);
    glCompileShader(s);
    GLint ok = 0;
    glGetShaderiv(s, GL_COMPILE_STATUS, &ok);
    if (!ok) {
        char text[2048] = {};
        glGetShaderInfoLog(s, sizeof text, nullptr, text);
        log.error(fmt::format("renderer: shader does not compile: {}", text));
    }
    return s;
}

GLuint link(const char* vs, const char* fs, Log& log) {
    GLuint p = glCreateProgram();
    GLuint v = compile(GL_VERTEX_SHADER, vs, log), f = compile(GL_FRAGMENT_SHADER, fs, log);
    glAttachShader(p, v);
    glAttachShader(p, f);
    glLinkProgram(p);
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

struct GpuMesh {
    GLuint vao = 0, vbo = 0, ibo = 0;
    GLsizei index_count = 0;
    bool closed = false; // back faces can never be seen
};

// Per-instance data, matching locations 1..5 of the mesh shader.
struct Instance {
    glm::mat4 model;
    glm::vec4 color;
};

// An offscreen image: colour (texture or multisampled renderbuffer) and depth.
struct Target {
    GLuint fbo = 0, color_tex = 0, color_rb = 0, depth_rb = 0;
    int width = 0, height = 0, samples = 0;

    void release() {
        if (fbo) glDeleteFramebuffers(1, &fbo);
        if (color_tex) glDeleteTextures(1, &color_tex);
        if (color_rb) glDeleteRenderbuffers(1, &color_rb);
        if (depth_rb) glDeleteRenderbuffers(1, &depth_rb);
        *this = {};
    }

    void ensure(int w, int h, int s) {
        if (fbo && w == width && h == height && s == samples) return;
        release();
        width = w;
        height = h;
        samples = s;
        glGenFramebuffers(1, &fbo);
        glBindFramebuffer(GL_FRAMEBUFFER, fbo);
        if (s > 0) {
            glGenRenderbuffers(1, &color_rb);
            glBindRenderbuffer(GL_RENDERBUFFER, color_rb);
            glRenderbufferStorageMultisample(GL_RENDERBUFFER, s, GL_RGBA8, w, h);
            glFramebufferRenderbuffer(GL_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_RENDERBUFFER, color_rb);
        } else {
            glGenTextures(1, &color_tex);
            glBindTexture(GL_TEXTURE_2D, color_tex);
            glTexImage2D(GL_TEXTURE_2D, 0, GL_RGBA8, w, h, 0, GL_RGBA, GL_UNSIGNED_BYTE, nullptr);
            glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_LINEAR);
            glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_LINEAR);
            glFramebufferTexture2D(GL_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_TEXTURE_2D, color_tex, 0);
        }
        glGenRenderbuffers(1, &depth_rb);
        glBindRenderbuffer(GL_RENDERBUFFER, depth_rb);
        if (s > 0) glRenderbufferStorageMultisample(GL_RENDERBUFFER, s, GL_DEPTH24_STENCIL8, w, h);
        else glRenderbufferStorage(GL_RENDERBUFFER, GL_DEPTH24_STENCIL8, w, h);
        glFramebufferRenderbuffer(GL_FRAMEBUFFER, GL_DEPTH_STENCIL_ATTACHMENT, GL_RENDERBUFFER, depth_rb);
    }
};

glm::vec3 rgb(vec4 c) { return {c.x, c.y, c.z}; }

} // namespace

struct GlRenderer::Impl {
    Engine& engine;
    Log& log;
    GLuint mesh_program = 0;
    GLint u_view_proj = -1, u_texture = -1, u_eye = -1, u_light_dir = -1, u_light_color = -1, u_ambient = -1,
          u_fog_color = -1, u_fog_range = -1;
    GLint u_light_view_proj = -1, u_shadow_map = -1, u_shadow_on = -1, u_shadow_texel = -1;
    GLuint instance_vbo = 0;
    std::size_t instance_capacity = 0;

    GLuint depth_program = 0;
    GLint d_view_proj = -1;
    GLuint shadow_fbo = 0, shadow_tex = 0;
    int shadow_size = 0;

    GLuint quad_program = 0;
    GLint q_view_proj = -1, q_right = -1, q_up = -1, q_extent = -1, q_texture = -1, q_round = -1;
    GLuint quad_vao = 0, quad_corners = 0, quad_instances = 0;
    std::size_t quad_capacity = 0;
    std::vector<glm::vec4> sparks; // two per particle: centre and size, colour

    // Keyed by the asset itself; the shared pointer keeps the key valid.
    std::unordered_map<const Mesh*, std::pair<std::shared_ptr<const Mesh>, GpuMesh>> meshes;
    std::unordered_map<const Texture*, std::pair<std::shared_ptr<const Texture>, GLuint>> textures;
    GLuint white = 0;

    std::unique_ptr<GlUiPainter> ui;

    Target scene;   // the 3D view, possibly multisampled and scaled
    Target present; // the finished frame at the drawable size
    bool drawn = false;

    // Reused every frame. What there is to draw is gathered once a frame;
    // each pass (the sun's, then each camera's) keeps what its view volume
    // holds, grouped by mesh and texture so a group is one instanced draw,
    // and uploads the pass's instances in one go.
    struct Batch {
        const GpuMesh* mesh = nullptr;
        GLuint texture = 0;
        bool cull = false; // closed and not mirrored: back faces skipped
        std::vector<Instance> instances;
        std::size_t first = 0; // where the group starts in the pass's upload
    };
    struct Item {
        Batch* batch;
        Instance instance;
        Aabb box;
        Batch* coarse = nullptr; // the mesh's lighter stand-in, if it has one
        float coarse_beyond = 0.f; // metres from the eye, before the LOD bias
    };
    std::map<std::pair<std::pair<const void*, GLuint>, bool>, Batch> batches;
    std::vector<Item> items;
    std::vector<Instance> pass_instances;
    std::vector<Camera*> cameras;
    RenderStats stats;

    explicit Impl(Engine& e) : engine(e), log(e.log()) {
        mesh_program = link(mesh_vs, mesh_fs, log);
        u_view_proj = glGetUniformLocation(mesh_program, "u_view_proj");
        u_texture = glGetUniformLocation(mesh_program, "u_texture");
        u_eye = glGetUniformLocation(mesh_program, "u_eye");
        u_light_dir = glGetUniformLocation(mesh_program, "u_light_dir");
        u_light_color = glGetUniformLocation(mesh_program, "u_light_color");
        u_ambient = glGetUniformLocation(mesh_program, "u_ambient");
        u_fog_color = glGetUniformLocation(mesh_program, "u_fog_color");
        u_fog_range = glGetUniformLocation(mesh_program, "u_fog_range");
        u_light_view_proj = glGetUniformLocation(mesh_program, "u_light_view_proj");
        u_shadow_map = glGetUniformLocation(mesh_program, "u_shadow_map");
        u_shadow_on = glGetUniformLocation(mesh_program, "u_shadow_on");
        u_shadow_texel = glGetUniformLocation(mesh_program, "u_shadow_texel");
        glGenBuffers(1, &instance_vbo);

        depth_program = link(depth_vs, depth_fs, log);
        d_view_proj = glGetUniformLocation(depth_program, "u_view_proj");
        glGenFramebuffers(1, &shadow_fbo);
        ensure_shadow_map(1);

        quad_program = link(quad_vs, quad_fs, log);
        q_view_proj = glGetUniformLocation(quad_program, "u_view_proj");
        q_right = glGetUniformLocation(quad_program, "u_right");
        q_up = glGetUniformLocation(quad_program, "u_up");
        q_extent = glGetUniformLocation(quad_program, "u_extent");
        q_texture = glGetUniformLocation(quad_program, "u_texture");
        q_round = glGetUniformLocation(quad_program, "u_round");
        glGenVertexArrays(1, &quad_vao);
        glBindVertexArray(quad_vao);
        const float corners[] = {-0.5f, -0.5f, 0.5f, -0.5f, 0.5f, 0.5f, -0.5f, -0.5f, 0.5f, 0.5f, -0.5f, 0.5f};
        glGenBuffers(1, &quad_corners);
        glBindBuffer(GL_ARRAY_BUFFER, quad_corners);
        glBufferData(GL_ARRAY_BUFFER, sizeof corners, corners, GL_STATIC_DRAW);
        glEnableVertexAttribArray(0);
        glVertexAttribPointer(0, 2, GL_FLOAT, GL_FALSE, 2 * sizeof(float), nullptr);
        glGenBuffers(1, &quad_instances);
        glBindBuffer(GL_ARRAY_BUFFER, quad_instances);
        for (GLuint i = 0; i < 2; ++i) {
            glEnableVertexAttribArray(1 + i);
            glVertexAttribPointer(1 + i, 4, GL_FLOAT, GL_FALSE, 2 * sizeof(glm::vec4),
                                  reinterpret_cast<const void*>(static_cast<std::uintptr_t>(i * sizeof(glm::vec4))));
            glVertexAttribDivisor(1 + i, 1);
        }
        glBindVertexArray(0);
        const std::uint8_t px[4] = {255, 255, 255, 255};
        white = upload_texture(px, 1, 1);
        ui = std::make_unique<GlUiPainter>(
            engine,
            [](void* self, const std::shared_ptr<const Texture>& t) -> unsigned {
                return static_cast<Impl*>(self)->texture_of(t);
            },
            this);
    }

    ~Impl() {
        ui.reset();
        for (auto& [k, v] : meshes) {
            glDeleteVertexArrays(1, &v.second.vao);
            glDeleteBuffers(1, &v.second.vbo);
            glDeleteBuffers(1, &v.second.ibo);
        }
        for (auto& [k, v] : textures)
            if (v.second != white) glDeleteTextures(1, &v.second);
        glDeleteTextures(1, &white);
        glDeleteBuffers(1, &instance_vbo);
        glDeleteProgram(mesh_program);
        glDeleteProgram(depth_program);
        glDeleteProgram(quad_program);
        glDeleteFramebuffers(1, &shadow_fbo);
        glDeleteTextures(1, &shadow_tex);
        glDeleteBuffers(1, &quad_corners);
        glDeleteBuffers(1, &quad_instances);
        glDeleteVertexArrays(1, &quad_vao);
        scene.release();
        present.release();
    }

    void ensure_shadow_map(int size) {
        if (size == shadow_size) return;
        if (shadow_tex) glDeleteTextures(1, &shadow_tex);
        shadow_size = size;
        glGenTextures(1, &shadow_tex);
        glBindTexture(GL_TEXTURE_2D, shadow_tex);
        glTexImage2D(GL_TEXTURE_2D, 0, GL_DEPTH_COMPONENT24, size, size, 0, GL_DEPTH_COMPONENT, GL_UNSIGNED_INT, nullptr);
        glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_LINEAR);
        glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_LINEAR);
        glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, GL_CLAMP_TO_EDGE);
        glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, GL_CLAMP_TO_EDGE);
        glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_COMPARE_MODE, GL_COMPARE_REF_TO_TEXTURE);
        glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_COMPARE_FUNC, GL_LEQUAL);
        glBindFramebuffer(GL_FRAMEBUFFER, shadow_fbo);
        glFramebufferTexture2D(GL_FRAMEBUFFER, GL_DEPTH_ATTACHMENT, GL_TEXTURE_2D, shadow_tex, 0);
        glDrawBuffer(GL_NONE);
        glReadBuffer(GL_NONE);
    }

    // Depth from the sun over a square around what the camera looks at.
    glm::mat4 draw_shadow_map(const QualityLevel& q, glm::vec3 light_dir, glm::vec3 eye, glm::vec3 forward) {
        ensure_shadow_map(q.shadow_resolution);
        const float r = q.shadow_distance * 0.5f;
        const glm::vec3 centre = eye + forward * r;
        const glm::vec3 up = std::abs(light_dir.y) > 0.99f ? glm::vec3(0, 0, 1) : glm::vec3(0, 1, 0);
        const glm::mat4 view = glm::lookAtLH(centre - light_dir * (r * 3.f), centre, up);
        const glm::mat4 proj = glm::orthoLH_NO(-r, r, -r, r, 0.f, r * 6.f);
        const glm::mat4 vp = proj * view;
        glBindFramebuffer(GL_FRAMEBUFFER, shadow_fbo);
        glViewport(0, 0, shadow_size, shadow_size);
        glClear(GL_DEPTH_BUFFER_BIT);
        glEnable(GL_DEPTH_TEST);
        glEnable(GL_POLYGON_OFFSET_FILL);
        glPolygonOffset(1.5f, 3.f);
        glUseProgram(depth_program);
        glUniformMatrix4fv(d_view_proj, 1, GL_FALSE, glm::value_ptr(vp));
        // Only what lies inside the sun's box can land in the map.
        stats.shadow_casters += static_cast<int>(fill_pass(Frustum(vp), eye, q.lod_bias));
        draw_pass(false);
        glDisable(GL_POLYGON_OFFSET_FILL);
        glBindVertexArray(0);
        return vp;
    }

    void upload_quads(const glm::vec4* data, std::size_t count) {
        glBindBuffer(GL_ARRAY_BUFFER, quad_instances);
        const std::size_t bytes = count * sizeof(glm::vec4);
        // Fresh storage each time: the driver may still be reading the last quads.
        quad_capacity = std::max(bytes, quad_capacity);
        glBufferData(GL_ARRAY_BUFFER, static_cast<GLsizeiptr>(quad_capacity), nullptr, GL_STREAM_DRAW);
        glBufferSubData(GL_ARRAY_BUFFER, 0, static_cast<GLsizeiptr>(bytes), data);
    }

    // Particles as camera-facing soft quads, then 3D texts; both see-through.
    void draw_quads(const glm::mat4& view_proj, const glm::mat4& camera_to_world) {
        sparks.clear();
        if (auto* pw = engine.system<ParticleSystemWorld>())
            for (const ParticleSystem* ps : pw->systems())
                for (const Particle& pt : ps->particles()) {
                    // Fade over the last third of a particle's life.
                    const float life = pt.start_lifetime > 0.f ? pt.remaining_lifetime / pt.start_lifetime : 1.f;
                    glm::vec4 c = pt.tint;
                    c.w *= std::clamp(life * 3.f, 0.f, 1.f);
                    sparks.emplace_back(pt.position, pt.size);
                    sparks.push_back(c);
                }
        const auto& texts = engine.system<RenderSystem>()->text_meshes();
        if (sparks.empty() && texts.empty()) return;
        glEnable(GL_BLEND);
        glBlendFuncSeparate(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA, GL_ONE, GL_ONE_MINUS_SRC_ALPHA);
        glDepthMask(GL_FALSE);
        glUseProgram(quad_program);
        glUniformMatrix4fv(q_view_proj, 1, GL_FALSE, glm::value_ptr(view_proj));
        glUniform1i(q_texture, 0);
        glActiveTexture(GL_TEXTURE0);
        glBindVertexArray(quad_vao);
        if (!sparks.empty()) {
            const glm::vec3 right(camera_to_world[0]), up(camera_to_world[1]);
            glUniform3fv(q_right, 1, glm::value_ptr(right));
            glUniform3fv(q_up, 1, glm::value_ptr(up));
            glUniform2f(q_extent, 0.f, 0.f);
            glUniform1f(q_round, 1.f);
            glBindTexture(GL_TEXTURE_2D, white);
            upload_quads(sparks.data(), sparks.size());
            glDrawArraysInstanced(GL_TRIANGLES, 0, 6, static_cast<GLsizei>(sparks.size() / 2));
        }
        glUniform1f(q_round, 0.f);
        // World texts are drawn over the geometry, never hidden by it: a
        // head-up text riding in front of the camera stays readable over the
        // weapon in the hands (and a label over a thing over its walls).
        if (!texts.empty()) glDisable(GL_DEPTH_TEST);
        constexpr int text_px = 48; // rendered at this size, then scaled into the world
        for (const TextMesh* t : texts) {
            int w = 0, h = 0;
            const GLuint tex = ui->text_texture(t->text, text_px, 0, w, h);
            if (!tex) continue;
            const GameObject& o = t->game_object();
            const float nominal = static_cast<float>(t->fontSize > 0 ? t->fontSize : 13);
            const float per_px = t->characterSize * nominal * 0.1f / static_cast<float>(text_px) * o.lossy_scale().y;
            const float ww = static_cast<float>(w) * per_px, wh = static_cast<float>(h) * per_px;
            const int a = static_cast<int>(t->anchor);
            const float cx = (a % 3 == 0) ? 0.5f : (a % 3 == 1) ? 0.f : -0.5f;
            const float cy = (a / 3 == 0) ? -0.5f : (a / 3 == 1) ? 0.f : 0.5f;
            const glm::vec3 right = o.right(), up = o.up();
            const glm::vec3 centre = o.position() + right * (cx * ww) + up * (cy * wh);
            const std::array<glm::vec4, 2> one{glm::vec4(centre, 1.f), t->color};
            glUniform3fv(q_right, 1, glm::value_ptr(right));
            glUniform3fv(q_up, 1, glm::value_ptr(up));
            glUniform2f(q_extent, ww, wh);
            glBindTexture(GL_TEXTURE_2D, tex);
            upload_quads(one.data(), one.size());
            glDrawArraysInstanced(GL_TRIANGLES, 0, 6, 1);
        }
        glEnable(GL_DEPTH_TEST);
        glBindVertexArray(0);
        glDepthMask(GL_TRUE);
        glDisable(GL_BLEND);
    }

    GLuint upload_texture(const std::uint8_t* rgba, int w, int h) {
        GLuint t = 0;
        glGenTextures(1, &t);
        glBindTexture(GL_TEXTURE_2D, t);
        glPixelStorei(GL_UNPACK_ALIGNMENT, 1);
        glTexImage2D(GL_TEXTURE_2D, 0, GL_RGBA8, w, h, 0, GL_RGBA, GL_UNSIGNED_BYTE, rgba);
        glGenerateMipmap(GL_TEXTURE_2D);
        glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_LINEAR_MIPMAP_LINEAR);
        glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_LINEAR);
        glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, GL_REPEAT);
        glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, GL_REPEAT);
        return t;
    }

    GLuint texture_of(const std::shared_ptr<const Texture>& tex) {
        if (!tex) return white;
        auto it = textures.find(tex.get());
        if (it != textures.end()) return it->second.second;
        std::vector<std::uint8_t> px;
        std::string error;
        GLuint id = white;
        if (!tex->read_pixels(px, error)) {
            log.error(fmt::format("texture '{}' is damaged; drawn plain: {}", tex->name, error));
        } else if (tex->width <= 0 || tex->height <= 0 ||
                   px.size() != static_cast<std::size_t>(tex->width) * static_cast<std::size_t>(tex->height) * 4) {
            log.error(fmt::format("texture '{}' is damaged (its pixels do not match its {}x{} size); drawn plain",
                                  tex->name, tex->width, tex->height));
        } else {
            // Rows go bottom first in GL.
            const std::size_t row = static_cast<std::size_t>(tex->width) * 4;
            std::vector<std::uint8_t> flipped(px.size());
            for (int y = 0; y < tex->height; ++y)
                std::copy_n(px.data() + static_cast<std::size_t>(y) * row, row,
                            flipped.data() + static_cast<std::size_t>(tex->height - 1 - y) * row);
            id = upload_texture(flipped.data(), tex->width, tex->height);
        }
        textures.emplace(tex.get(), std::make_pair(tex, id));
        return id;
    }

    const GpuMesh* mesh_of(const std::shared_ptr<const Mesh>& mesh) {
        auto it = meshes.find(mesh.get());
        if (it != meshes.end()) return &it->second.second;
        GpuMesh g;
        g.closed = mesh->closed;
        bool ok = !mesh->vertices.empty() && mesh->indices.size() % 3 == 0;
        for (std::uint32_t i : mesh->indices) ok = ok && i < mesh->vertices.size();
        if (!ok) {
            log.error(fmt::format("mesh '{}' is damaged (indices outside its vertices); not drawn", mesh->name));
        } else {
            glGenVertexArrays(1, &g.vao);
            glBindVertexArray(g.vao);
            glGenBuffers(1, &g.vbo);
            glBindBuffer(GL_ARRAY_BUFFER, g.vbo);
            glBufferData(GL_ARRAY_BUFFER, static_cast<GLsizeiptr>(mesh->vertices.size() * sizeof(vec3)),
                         mesh->vertices.data(), GL_STATIC_DRAW);
            glEnableVertexAttribArray(0);
            glVertexAttribPointer(0, 3, GL_FLOAT, GL_FALSE, sizeof(vec3), nullptr);
            glGenBuffers(1, &g.ibo);
            glBindBuffer(GL_ELEMENT_ARRAY_BUFFER, g.ibo);
            glBufferData(GL_ELEMENT_ARRAY_BUFFER, static_cast<GLsizeiptr>(mesh->indices.size() * sizeof(std::uint32_t)),
                         mesh->indices.data(), GL_STATIC_DRAW);
            g.index_count = static_cast<GLsizei>(mesh->indices.size());
            // Instance attributes come from the shared instance buffer.
            glBindBuffer(GL_ARRAY_BUFFER, instance_vbo);
            for (GLuint i = 0; i < 5; ++i) {
                glEnableVertexAttribArray(1 + i);
                glVertexAttribPointer(1 + i, 4, GL_FLOAT, GL_FALSE, sizeof(Instance),
                                      reinterpret_cast<const void*>(static_cast<std::uintptr_t>(i * sizeof(glm::vec4))));
                glVertexAttribDivisor(1 + i, 1);
            }
            glBindVertexArray(0);
        }
        return &meshes.emplace(mesh.get(), std::make_pair(mesh, g)).first->second.second;
    }

    Batch& batch_of(const GpuMesh* g, GLuint tex, bool cull) {
        Batch& b = batches[{{g, tex}, cull}];
        b.mesh = g;
        b.texture = tex;
        b.cull = cull;
        return b;
    }

    // Everything enabled that has a mesh, with its box; once a frame.
    void gather() {
        items.clear();
        for (MeshRenderer* r : engine.system<RenderSystem>()->renderers()) {
            if (!r->mesh) continue;
            const GpuMesh* g = mesh_of(r->mesh.asset);
            if (!g->vao) continue;
            const Material* m = r->shared_material(0);
            const vec4 c = m ? m->color : vec4(1.f);
            const GLuint tex = m ? texture_of(m->mainTexture.asset) : white;
            const glm::mat4& model = r->game_object().local_to_world();
            // A mirroring scale turns faces inside out: those are drawn from both sides.
            const bool cull = g->closed && glm::determinant(glm::mat3(model)) > 0.f;
            Item& item = items.emplace_back(Item{&batch_of(g, tex, cull), {model, c}, r->world_bounds()});
            if (const auto& coarse = r->mesh.asset->coarse) {
                const GpuMesh* cg = mesh_of(coarse);
                if (cg->vao) {
                    item.coarse = &batch_of(cg, tex, cull);
                    const vec3 e = item.box.extent;
                    item.coarse_beyond = 2.f * std::max({e.x, e.y, e.z}) * Mesh::coarse_distance_per_size;
                }
            }
        }
        stats.renderers = static_cast<int>(items.size());
    }

    // Keeps what `volume` holds and uploads it; returns how many that is.
    // Meshes with a coarse stand-in use it when far from `eye` (the camera's,
    // for its shadows too, so an object and its shadow switch together).
    std::size_t fill_pass(const Frustum& volume, glm::vec3 eye, float lod_bias) {
        const auto started = std::chrono::steady_clock::now();
        for (auto& [k, b] : batches) b.instances.clear();
        std::size_t kept = 0;
        for (const Item& it : items)
            if (volume.intersects(it.box)) {
                const float far = it.coarse_beyond * lod_bias;
                const glm::vec3 d = glm::vec3(it.box.centre.x, it.box.centre.y, it.box.centre.z) - eye;
                Batch* b = it.coarse && glm::dot(d, d) > far * far ? it.coarse : it.batch;
                b->instances.push_back(it.instance);
                ++kept;
            }
        pass_instances.clear();
        for (auto& [k, b] : batches) {
            b.first = pass_instances.size();
            pass_instances.insert(pass_instances.end(), b.instances.begin(), b.instances.end());
        }
        stats.prepare_ms += std::chrono::duration<float, std::milli>(std::chrono::steady_clock::now() - started).count();
        if (pass_instances.empty()) return 0;
        glBindBuffer(GL_ARRAY_BUFFER, instance_vbo);
        const std::size_t bytes = pass_instances.size() * sizeof(Instance);
        instance_capacity = std::max(bytes, instance_capacity);
        // Fresh storage each pass, so the driver never waits for the last one.
        glBufferData(GL_ARRAY_BUFFER, static_cast<GLsizeiptr>(instance_capacity), nullptr, GL_STREAM_DRAW);
        glBufferSubData(GL_ARRAY_BUFFER, 0, static_cast<GLsizeiptr>(bytes), pass_instances.data());
        return kept;
    }

    // One instanced draw per group of the pass, in mesh then texture order.
    void draw_pass(bool textured) {
        glBindBuffer(GL_ARRAY_BUFFER, instance_vbo);
        for (auto& [k, b] : batches) {
            if (b.instances.empty()) continue;
            glBindVertexArray(b.mesh->vao);
            const std::uintptr_t base = b.first * sizeof(Instance);
            for (GLuint i = 0; i < 5; ++i)
                glVertexAttribPointer(1 + i, 4, GL_FLOAT, GL_FALSE, sizeof(Instance),
                                      reinterpret_cast<const void*>(base + i * sizeof(glm::vec4)));
            if (textured) glBindTexture(GL_TEXTURE_2D, b.texture);
            // Faces are clockwise seen from the front.
            if (b.cull) {
                glEnable(GL_CULL_FACE);
                glFrontFace(GL_CW);
                glCullFace(GL_BACK);
            } else {
                glDisable(GL_CULL_FACE);
            }
            glDrawElementsInstanced(GL_TRIANGLES, b.mesh->index_count, GL_UNSIGNED_INT, nullptr,
                                    static_cast<GLsizei>(b.instances.size()));
            ++stats.draw_calls;
        }
        glDisable(GL_CULL_FACE);
        glBindVertexArray(0);
    }

    void draw_camera(const Camera& cam, int w, int h, bool first) {
        const QualityLevel& q = engine.system<RenderSystem>()->quality().current();
        const GameObject& o = cam.game_object();
        const glm::mat4 camera_to_world = glm::translate(glm::mat4(1.f), o.position()) * glm::mat4_cast(o.rotation());
        const glm::mat4 view = glm::inverse(camera_to_world);
        const float near = std::max(cam.nearClipPlane, 0.001f);
        const float far = std::max(cam.farClipPlane, near + 0.01f);
        const glm::mat4 proj =
            glm::perspectiveLH_NO(glm::radians(std::clamp(cam.fieldOfView, 1.f, 179.f)),
                                  static_cast<float>(w) / static_cast<float>(std::max(h, 1)), near, far);
        const glm::mat4 view_proj = proj * view;

        RenderSystem& rs = *engine.system<RenderSystem>();
        glm::vec3 light_dir = glm::normalize(glm::vec3(0.35f, -0.8f, 0.5f));
        glm::vec3 light_color(1.f, 0.96f, 0.88f), ambient(0.38f, 0.42f, 0.5f);
        bool casts = true;
        if (const Light* l = rs.main_light()) {
            light_dir = glm::normalize(l->game_object().forward());
            light_color = rgb(l->color) * l->intensity;
            ambient = rgb(l->ambient);
            casts = l->shadows;
        }
        const bool shadows = casts && q.shadow_distance > 0.f && q.shadow_resolution > 0;
        glm::mat4 light_vp(1.f);
        if (shadows) {
            light_vp = draw_shadow_map(q, light_dir, o.position(), o.forward());
            glBindFramebuffer(GL_FRAMEBUFFER, scene.fbo);
            glViewport(0, 0, w, h);
        }

        const vec4 bg = cam.backgroundColor;
        if (first) glClearColor(bg.x, bg.y, bg.z, 1.f);
        glClear(first ? GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT : GL_DEPTH_BUFFER_BIT);

        glUseProgram(mesh_program);
        glUniformMatrix4fv(u_view_proj, 1, GL_FALSE, glm::value_ptr(view_proj));
        glUniform1i(u_texture, 0);
        const vec3 eye = o.position();
        glUniform3f(u_eye, eye.x, eye.y, eye.z);
        glUniform3fv(u_light_dir, 1, glm::value_ptr(light_dir));
        glUniform3fv(u_light_color, 1, glm::value_ptr(light_color));
        glUniform3fv(u_ambient, 1, glm::value_ptr(ambient));
        glUniform3f(u_fog_color, bg.x, bg.y, bg.z);
        // Fog closes in over the far half, so things fade in instead of popping at the far plane.
        glUniform2f(u_fog_range, far * 0.5f, far);
        glUniformMatrix4fv(u_light_view_proj, 1, GL_FALSE, glm::value_ptr(light_vp));
        glUniform1f(u_shadow_on, shadows ? 1.f : 0.f);
        glUniform1f(u_shadow_texel, 1.f / static_cast<float>(std::max(shadow_size, 1)));
        glUniform1i(u_shadow_map, 1);
        glActiveTexture(GL_TEXTURE1);
        glBindTexture(GL_TEXTURE_2D, shadow_tex);
        glEnable(GL_DEPTH_TEST);
        glDepthFunc(GL_LEQUAL);
        glDisable(GL_CULL_FACE);
        glActiveTexture(GL_TEXTURE0);
        stats.drawn += static_cast<int>(fill_pass(Frustum(view_proj), o.position(), q.lod_bias));
        draw_pass(true);
        draw_quads(view_proj, camera_to_world);
    }

    void draw_frame(int w, int h) {
        w = std::max(w, 1);
        h = std::max(h, 1);
        const QualityLevel& q = engine.system<RenderSystem>()->quality().current();
        GLint max_samples = 0;
        glGetIntegerv(GL_MAX_SAMPLES, &max_samples);
        const int samples = std::min(q.anti_aliasing, static_cast<int>(max_samples));
        const int sw = std::max(1, static_cast<int>(static_cast<float>(w) * q.resolution_scale));
        const int sh = std::max(1, static_cast<int>(static_cast<float>(h) * q.resolution_scale));
        scene.ensure(sw, sh, samples);
        present.ensure(w, h, 0);

        stats = {};
        const auto started = std::chrono::steady_clock::now();
        gather();
        stats.prepare_ms += std::chrono::duration<float, std::milli>(std::chrono::steady_clock::now() - started).count();
        glBindFramebuffer(GL_FRAMEBUFFER, scene.fbo);
        glViewport(0, 0, sw, sh);
        bool first = true;
        engine.system<RenderSystem>()->cameras_by_depth(cameras);
        for (Camera* c : cameras) {
            if (!c->is_active_and_enabled()) continue;
            draw_camera(*c, sw, sh, first);
            first = false;
        }
        if (first) {
            // No camera: a plain backdrop for menus made only of UI.
            glClearColor(0.08f, 0.09f, 0.11f, 1.f);
            glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
        }
        glBindFramebuffer(GL_READ_FRAMEBUFFER, scene.fbo);
        glBindFramebuffer(GL_DRAW_FRAMEBUFFER, present.fbo);
        glBlitFramebuffer(0, 0, scene.width, scene.height, 0, 0, w, h, GL_COLOR_BUFFER_BIT,
                          scene.width == w && scene.height == h ? GL_NEAREST : GL_LINEAR);
        glBindFramebuffer(GL_FRAMEBUFFER, present.fbo);
        ui->paint(w, h);
        drawn = true;
    }
};

GlRenderer::GlRenderer(Engine& engine) : impl_(std::make_unique<Impl>(engine)) {}
GlRenderer::~GlRenderer() = default;

void GlRenderer::draw_frame(int width, int height) { impl_->draw_frame(width, height); }

const RenderStats& GlRenderer::stats() const { return impl_->stats; }

void GlRenderer::show(int width, int height) {
    if (!impl_->drawn) return;
    glBindFramebuffer(GL_READ_FRAMEBUFFER, impl_->present.fbo);
    glBindFramebuffer(GL_DRAW_FRAMEBUFFER, 0);
    glBlitFramebuffer(0, 0, impl_->present.width, impl_->present.height, 0, 0, width, height, GL_COLOR_BUFFER_BIT,
                      GL_NEAREST);
    glBindFramebuffer(GL_FRAMEBUFFER, 0);
}

bool GlRenderer::read_frame(std::vector<std::uint8_t>& rgba, int& width, int& height) {
    if (!impl_->drawn) return false;
    width = impl_->present.width;
    height = impl_->present.height;
    std::vector<std::uint8_t> bottom_up(static_cast<std::size_t>(width) * static_cast<std::size_t>(height) * 4);
    glBindFramebuffer(GL_READ_FRAMEBUFFER, impl_->present.fbo);
    glPixelStorei(GL_PACK_ALIGNMENT, 1);
    glReadPixels(0, 0, width, height, GL_RGBA, GL_UNSIGNED_BYTE, bottom_up.data());
    glBindFramebuffer(GL_FRAMEBUFFER, 0);
    const std::size_t row = static_cast<std::size_t>(width) * 4;
    rgba.resize(bottom_up.size());
    for (int y = 0; y < height; ++y)
        std::copy_n(bottom_up.data() + static_cast<std::size_t>(height - 1 - y) * row, row,
                    rgba.data() + static_cast<std::size_t>(y) * row);
    // The frame is opaque whatever blending left in alpha.
    for (std::size_t i = 3; i < rgba.size(); i += 4) rgba[i] = 255;
    return true;
}

bool write_png(const std::string& file, const std::vector<std::uint8_t>& rgba, int width, int height,
               std::string& error) {
    if (width <= 0 || height <= 0 || rgba.size() != static_cast<std::size_t>(width) * static_cast<std::size_t>(height) * 4) {
        error = fmt::format("{}: no picture to write", file);
        return false;
    }
    if (!stbi_write_png(file.c_str(), width, height, 4, rgba.data(), width * 4)) {
        error = fmt::format("{}: cannot write the screenshot there", file);
        return false;
    }
    return true;
}

} // namespace engine
