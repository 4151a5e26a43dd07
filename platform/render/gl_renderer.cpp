/*
 * Turns one engine's scene into a finished image, which can then be copied to the window or read
 * back as pixels. Each frame lists the drawable meshes once; each enabled camera then works out
 * its own matrices, lighting and fog, and the shared frame builder picks from that one list what
 * the camera sees. Drawing goes to whatever framebuffer is bound, so the target and viewport are
 * set before the cameras run and set again after the shadow map. Copying and reading back use the
 * finished image and do nothing until a frame has been drawn.
 */
#include "platform/render/gl_renderer.h"

#include <algorithm>
#include <chrono>
#include <cmath>

#include "platform/render/gl_api.h"
#include <fmt/format.h>
#include <glm/gtc/matrix_transform.hpp>
#include <stb/stb_image_write.h>

#include "platform/engine/engine.h"
#include "platform/core/log.h"
#include "platform/render/camera.h"
#include "platform/render/frame_builder.h"
#include "platform/render/internal/gl_target.h"
#include "platform/render/internal/gpu_resources.h"
#include "platform/render/internal/opaque_pass.h"
#include "platform/render/internal/particle_pass.h"
#include "platform/render/internal/quad_batch.h"
#include "platform/render/internal/shadow_pass.h"
#include "platform/render/internal/sky_pass.h"
#include "platform/render/internal/transparent_pass.h"
#include "platform/render/internal/ui_pass.h"
#include "platform/render/light.h"
#include "platform/render/material.h"
#include "platform/render/mesh.h"
#include "platform/render/mesh_renderer.h"
#include "platform/render/render_system.h"
#include "platform/render/sky.h"
#include "platform/render/texture.h"
#include "platform/scene/scene_manager.h"

namespace engine {

namespace {

glm::vec3 rgb(vec4 c) { return {c.x, c.y, c.z}; }

// CPU time only: GL may run the queued commands later, so a pass timed with this shows the cost of
// issuing it, not the GPU's own work.
float ms_since(std::chrono::steady_clock::time_point t) {
    return std::chrono::duration<float, std::milli>(std::chrono::steady_clock::now() - t).count();
}

} // namespace

// The frame: gather what there is to draw (the frame builder's items), then
// per camera the sun's shadow map, the opaque meshes, the sky behind them
// (the first camera, when the scene has one), the particles and the
// see-through 3D texts into the scene image (possibly multisampled and
// scaled), scaled into the finished frame, and the UI over it.
struct GlRenderer::Impl {
    Engine& engine;
    Log& log;
    // Declared before `ui`, which is constructed with it: members are built in this order and
    // destroyed in reverse, so the UI goes before the cache does.
    GpuResources gpu;
    // Shared by the shadow pass and the camera views, so one gather() serves them all.
    FrameBuilder builder;
    ShadowPass shadow;
    OpaquePass opaque;
    SkyPass sky;
    QuadBatch quads;
    ParticlePass particles;
    TransparentPass transparent;
    UiPass ui;
    GlTarget scene;   // the 3D view when multisampled or scaled
    GlTarget present; // the finished frame at the drawable size
    GLuint view_fbo = 0; // where this frame's 3D view goes: the scene image, or the frame itself
    // Set at the end of the first draw_frame(); show() and read_frame() turn back while it is
    // false.
    bool drawn = false;
    // Refilled for each camera; kept as a member so its storage is reused.
    DrawList view_list;
    std::vector<Camera*> cameras;
    RenderStats stats;

    explicit Impl(Engine& e)
        : engine(e), log(e.log()), gpu(e.log()), shadow(e.log()), opaque(e.log()), sky(e.log()), quads(e.log()), ui(e, gpu) {}

    // GlTarget has no destructor, so its GL objects are deleted by hand here. The GL context must
    // still be current.
    ~Impl() {
        scene.release();
        present.release();
    }

    // Everything enabled that has a mesh, with its box; once a frame.
    void gather() {
        auto& items = builder.items();
        // Clearing keeps the capacity, so a steady scene does not reallocate each frame.
        items.clear();
        for (MeshRenderer* r : engine.system<RenderSystem>()->renderers()) {
            if (!r->mesh) continue;
            const GpuMesh& g = gpu.mesh(r->mesh.asset);
            // A mesh that failed its checks has no vertex array; skipping it here keeps handle 0
            // out of the draw groups.
            if (!g.vao) continue;
            const Material* m = r->shared_material(0);
            const vec4 c = m ? m->color : vec4(1.f);
            // No material means white times white; a material without a texture also ends up with
            // the white texture, through the cache.
            const GLuint tex = m ? gpu.texture(m->mainTexture.asset) : gpu.white();
            const GameObject& o = r->game_object();
            const glm::mat4& model = o.local_to_world();
            DrawItem& item = items.emplace_back();
            item.mesh = g.vao;
            item.texture = tex;
            // A mirroring scale turns faces inside out: those are drawn from both sides.
            item.cull = g.closed && glm::determinant(glm::mat3(model)) > 0.f;
            item.instance = {model, c};
            item.box = r->world_bounds();
            // Lets a pass tell moved objects from still ones by comparing stamps, without
            // comparing matrices.
            item.stamp = o.transform_stamp();
            if (const auto& coarse = r->mesh.asset->coarse) {
                const GpuMesh& cg = gpu.mesh(coarse);
                if (cg.vao) {
                    item.coarse = cg.vao;
                    const vec3 e = item.box.extent;
                    // Grows with the object, so large things keep their full mesh for longer: a
                    // largest extent of 3 gives 6 times the per-size distance.
                    item.coarse_beyond = 2.f * std::max({e.x, e.y, e.z}) * Mesh::coarse_distance_per_size;
                }
            }
        }
        // Counted after the skips above, so renderers without a usable mesh are left out.
        stats.renderers = static_cast<int>(items.size());
    }

    // Draws one camera into the bound framebuffer, whose size must be `w` by `h`. `first` marks
    // the camera that clears the colour and may draw the sky. The order matters: shadows come
    // before the opaque meshes that read them, and blended things come last so that they mix with
    // what is already behind them.
    void draw_camera(const Camera& cam, int w, int h, bool first) {
        RenderSystem& rs = *engine.system<RenderSystem>();
        const QualityLevel& q = rs.drawing_quality();
        const RenderTechniques& use = rs.techniques();
        const GameObject& o = cam.game_object();
        // Built from position and rotation only, so a scaled camera object does not stretch the
        // view.
        const glm::mat4 camera_to_world = glm::translate(glm::mat4(1.f), o.position()) * glm::mat4_cast(o.rotation());
        const glm::mat4 view = glm::inverse(camera_to_world);
        // The clamps keep the projection valid for any ordinary setting: near stays above zero,
        // far stays beyond near, and the angle stays short of 0 and 180 degrees, where the tangent
        // breaks down. A near of 0 and a far of 0 become 0.001 and 0.011.
        const float near = std::max(cam.nearClipPlane, 0.001f);
        const float far = std::max(cam.farClipPlane, near + 0.01f);
        const float fov = glm::radians(std::clamp(cam.fieldOfView, 1.f, 179.f));
        const glm::mat4 proj =
            glm::perspectiveLH_NO(fov, static_cast<float>(w) / static_cast<float>(std::max(h, 1)), near, far);
        const glm::mat4 view_proj = proj * view;

        // These values stand when the scene has no main light, and such a scene still casts
        // shadows if the quality level allows them.
        OpaqueLighting light;
        light.light_dir = glm::normalize(glm::vec3(0.35f, -0.8f, 0.5f));
        light.light_color = glm::vec3(1.f, 0.96f, 0.88f);
        light.ambient = glm::vec3(0.38f, 0.42f, 0.5f);
        bool casts = true;
        if (const Light* l = rs.main_light()) {
            light.light_dir = glm::normalize(l->game_object().forward());
            light.light_color = rgb(l->color) * l->intensity;
            light.ambient = rgb(l->ambient);
            casts = l->shadows;
        }
        // A zero distance or resolution in the quality level turns shadows off whatever the light
        // asks for.
        light.shadows = casts && q.shadow_distance > 0.f && q.shadow_resolution > 0;
        light.soft_shadows = q.soft_shadows;
        if (light.shadows) {
            const auto started = std::chrono::steady_clock::now();
            const ShadowPass::Result r =
                shadow.draw(builder, gpu, q, light.light_dir, o.position(), o.forward(), h, use.keep_shadows, stats);
            stats.shadow_ms += ms_since(started);
            light.light_view_proj = r.light_view_proj;
            light.shadow_map = r.texture;
            light.shadow_texel = r.texel;
            // The shadow pass draws into its own target, so the view's framebuffer and viewport
            // are put back before anything else is drawn.
            glBindFramebuffer(GL_FRAMEBUFFER, view_fbo);
            glViewport(0, 0, w, h);
        }

        const vec4 bg = cam.backgroundColor;
        if (first) glClearColor(bg.x, bg.y, bg.z, 1.f);
        // A later camera clears depth alone: its meshes cover the earlier picture without being
        // hidden by the earlier camera's depths.
        glClear(first ? GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT : GL_DEPTH_BUFFER_BIT);

        // A later camera draws over the first one's picture: only the first draws the sky.
        const Sky* sky_of_scene = first ? rs.main_sky() : nullptr;
        light.eye = o.position();
        // Without a sky, distant meshes fade into the background colour, so they still blend with
        // what is behind them.
        light.fog_color = sky_of_scene ? rgb(sky_of_scene->fogColor) : rgb(bg);
        const FogRange fog = fog_range(sky_of_scene, far);
        light.fog_range = {fog.start, fog.end};
        PassView pass;
        pass.view_proj = view_proj;
        pass.eye = o.position();
        pass.lod_bias = q.lod_bias;
        // Zero switches the size test off in the frame builder.
        pass.min_screen_size = use.cull_small ? q.small_object_cull : 0.f;
        pass.front_to_back = use.front_to_back;
        // Half the view's height at distance 1: a 60 degree view gives about 0.577, so at 10
        // metres the view is about 11.5 metres high.
        pass.tan_half_fov = std::tan(fov * 0.5f);
        const auto started = std::chrono::steady_clock::now();
        builder.build(pass, view_list);
        stats.prepare_ms += ms_since(started);
        stats.drawn += static_cast<int>(view_list.kept);
        stats.too_small += static_cast<int>(view_list.too_small);
        opaque.draw(view_list, view_proj, light, gpu, use.depth_prepass, use.skip_white, stats);
        if (sky_of_scene) {
            const Sky& k = *sky_of_scene;
            SkyLook look;
            look.zenith = rgb(k.zenithColor);
            look.horizon = rgb(k.horizonColor);
            look.ground = rgb(k.groundColor);
            look.fog = rgb(k.fogColor);
            look.sun_color = rgb(k.sunColor);
            // The light direction points the way the light travels, so the sun lies the opposite
            // way.
            look.to_sun = -light.light_dir;
            // The finite check comes first because clamping a NaN would return NaN. A bad size
            // counts as 0, whose cosine is 1; the largest radius, 30 degrees, gives about 0.866.
            const float radius = std::isfinite(k.sunSize) ? std::clamp(k.sunSize, 0.f, 30.f) : 0.f;
            look.sun_cos = radius > 0.f ? std::cos(glm::radians(radius)) : 1.f;
            sky.draw(glm::inverse(view_proj), o.position(), look);
            stats.draw_calls += 1;
        }
        particles.draw(engine, quads, view_proj, camera_to_world, gpu.white());
        transparent.draw(engine, quads, ui, view_proj);
    }

    // Sizes the targets, gathers the items, draws the cameras in depth order and paints the UI
    // last. The UI is painted at `w` by `h` even when the 3D view is smaller, so text and buttons
    // stay sharp.
    void draw_frame(int w, int h) {
        // A window can report a zero size; one pixel keeps the images and the aspect ratio valid.
        w = std::max(w, 1);
        h = std::max(h, 1);
        RenderSystem& rs = *engine.system<RenderSystem>();
        const QualityLevel& q = rs.drawing_quality();
        GLint max_samples = 0;
        glGetIntegerv(GL_MAX_SAMPLES, &max_samples);
        // Asking for more samples than the driver supports is a GL error, so a setting of 16
        // becomes 8 where 8 is the limit.
        const int samples = std::min(q.anti_aliasing, static_cast<int>(max_samples));
        const float scale = view_scale(q, w, h, rs.techniques().cap_pixels);
        // Rounded down but never to zero: a width of 1280 at scale 0.75 gives 960.
        const int sw = std::max(1, static_cast<int>(static_cast<float>(w) * scale));
        const int sh = std::max(1, static_cast<int>(static_cast<float>(h) * scale));
        present.ensure(w, h, 0);
        // Full size and one sample: the view is drawn straight into the frame, no copy.
        const bool direct = rs.techniques().direct_view && samples == 0 && sw == w && sh == h;
        // Frees the separate image while it is not needed; releasing an empty target does nothing.
        if (direct) scene.release();
        else scene.ensure(sw, sh, samples);
        GlTarget& view = direct ? present : scene;

        // Reset before gather(), because the steps from here on add to these numbers.
        stats = {};
        const auto started = std::chrono::steady_clock::now();
        // Both caches are told about the new frame before gather() asks for meshes and textures.
        gpu.begin_frame(engine.scenes().load_count());
        shadow.begin_frame(engine.transform_clock().now());
        gather();
        stats.prepare_ms += ms_since(started);
        // Bound explicitly because ensure() leaves its framebuffer bound only when it rebuilds,
        // and the two targets may have been rebuilt in either combination.
        glBindFramebuffer(GL_FRAMEBUFFER, view.fbo);
        glViewport(0, 0, sw, sh);
        view_fbo = view.fbo;
        bool first = true;
        engine.system<RenderSystem>()->cameras_by_depth(cameras);
        for (Camera* c : cameras) {
            // A disabled camera leaves `first` set, so the next enabled one still clears the
            // colour.
            if (!c->is_active_and_enabled()) continue;
            draw_camera(*c, sw, sh, first);
            first = false;
        }
        if (first) {
            // No camera: a plain backdrop for menus made only of UI.
            glClearColor(0.08f, 0.09f, 0.11f, 1.f);
            glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
        }
        if (!direct) {
            glBindFramebuffer(GL_READ_FRAMEBUFFER, scene.fbo);
            glBindFramebuffer(GL_DRAW_FRAMEBUFFER, present.fbo);
            glBlitFramebuffer(0, 0, scene.width, scene.height, 0, 0, w, h, GL_COLOR_BUFFER_BIT,
                              scene.width == w && scene.height == h ? GL_NEAREST : GL_LINEAR);
        }
        // The UI goes straight into the finished frame, after any copy, so the copy cannot
        // overwrite it.
        glBindFramebuffer(GL_FRAMEBUFFER, present.fbo);
        ui.paint(w, h);
        stats.gpu_meshes = static_cast<int>(gpu.mesh_count());
        stats.gpu_textures = static_cast<int>(gpu.texture_count());
        drawn = true;
    }
};

GlRenderer::GlRenderer(Engine& engine) : impl_(std::make_unique<Impl>(engine)) {}
GlRenderer::~GlRenderer() = default;

void GlRenderer::draw_frame(int width, int height) { impl_->draw_frame(width, height); }

// The reference stays valid as long as the renderer, but its numbers change with the next
// draw_frame().
const RenderStats& GlRenderer::stats() const { return impl_->stats; }

void GlRenderer::show(int width, int height) {
    if (!impl_->drawn) return;
    glBindFramebuffer(GL_READ_FRAMEBUFFER, impl_->present.fbo);
    glBindFramebuffer(GL_DRAW_FRAMEBUFFER, 0);
    glBlitFramebuffer(0, 0, impl_->present.width, impl_->present.height, 0, 0, width, height, GL_COLOR_BUFFER_BIT,
                      GL_NEAREST);
    // Leaves the window's framebuffer bound for both reading and drawing.
    glBindFramebuffer(GL_FRAMEBUFFER, 0);
}

bool GlRenderer::read_frame(std::vector<std::uint8_t>& rgba, int& width, int& height) {
    if (!impl_->drawn) return false;
    width = impl_->present.width;
    height = impl_->present.height;
    // GL returns the bottom row first, so the pixels land here and are then copied out in reverse:
    // with a height of 3, output row 0 comes from row 2.
    std::vector<std::uint8_t> bottom_up(static_cast<std::size_t>(width) * static_cast<std::size_t>(height) * 4);
    glBindFramebuffer(GL_READ_FRAMEBUFFER, impl_->present.fbo);
    // Rows are packed without padding, which the row arithmetic below relies on.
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
    // The size check keeps the encoder from reading past the buffer: a 2x2 picture must have
    // exactly 16 bytes.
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
