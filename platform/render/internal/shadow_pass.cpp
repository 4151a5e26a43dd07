/*
 * Renders sun depth into a map of still objects and, when something moves, into a second map that
 * starts as a copy of the first. Each map carries the signature of what was last drawn into it,
 * and is redrawn only when the frame's list has a different one. begin_frame must run before draw,
 * because its ring of clocks decides which objects count as still. When draw renders a map it
 * leaves that map's framebuffer and viewport bound, so the caller has to set its own afterwards.
 */
#include "platform/render/internal/shadow_pass.h"

#include <cmath>

#include <glm/gtc/matrix_transform.hpp>
#include <glm/gtc/type_ptr.hpp>

#include "platform/render/internal/gl_shader.h"
#include "platform/render/internal/gpu_resources.h"
#include "platform/render/quality_settings.h"
#include "platform/render/render_stats.h"

namespace engine {

namespace {

const char* depth_vs = R"(
layout(location = 0) in vec3 a_pos;
layout(location = 1) in vec4 a_model0;
layout(location = 2) in vec4 a_model1;
layout(location = 3) in vec4 a_model2;
layout(location = 4) in vec4 a_model3;
uniform mat4 u_view_proj;
void main() { gl_Position = u_view_proj * mat4(a_model0, a_model1, a_model2, a_model3) * vec4(a_pos, 1.0); }
)";

const char* depth_fs = R"(
void main() {}
)";

// The square moves in steps of this fraction of its half size: small moves
// of the camera keep the kept map, and shadows do not shimmer.
constexpr float snap_fraction = 1.f / 8.f;

} // namespace

// Does nothing while the size is unchanged, which is what lets a map survive across frames. A new
// size discards the old contents.
void ShadowPass::Map::ensure(int edge) {
    if (edge == size && fbo) return;
    release();
    size = edge;
    glGenTextures(1, &texture);
    glBindTexture(GL_TEXTURE_2D, texture);
    glTexImage2D(GL_TEXTURE_2D, 0, GL_DEPTH_COMPONENT24, edge, edge, 0, GL_DEPTH_COMPONENT, GL_UNSIGNED_INT, nullptr);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_LINEAR);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_LINEAR);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, GL_CLAMP_TO_EDGE);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, GL_CLAMP_TO_EDGE);
    // With comparison on, a sample returns how much of the filtered area is lit, not a depth, as
    // sampler2DShadow requires.
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_COMPARE_MODE, GL_COMPARE_REF_TO_TEXTURE);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_COMPARE_FUNC, GL_LEQUAL);
    glGenFramebuffers(1, &fbo);
    glBindFramebuffer(GL_FRAMEBUFFER, fbo);
    glFramebufferTexture2D(GL_FRAMEBUFFER, GL_DEPTH_ATTACHMENT, GL_TEXTURE_2D, texture, 0);
    const GLenum none = GL_NONE;
    // There is no colour attachment, so drawing and reading colour are both turned off.
    glDrawBuffers(1, &none);
    glReadBuffer(GL_NONE);
    signature = 0;
}

void ShadowPass::Map::release() {
    if (fbo) glDeleteFramebuffers(1, &fbo);
    if (texture) glDeleteTextures(1, &texture);
    fbo = texture = 0;
    size = 0;
    signature = 0;
}

ShadowPass::ShadowPass(Log& log) {
    program_ = link_program(depth_vs, depth_fs, log);
    u_view_proj_ = glGetUniformLocation(program_, "u_view_proj");
}

ShadowPass::~ShadowPass() {
    still_.release();
    live_.release();
    glDeleteProgram(program_);
}

// The slot after the one just written holds the oldest clock. Once 30 calls have been made, frame_
// is 30 and slot 0 still has the first call's clock.
void ShadowPass::begin_frame(std::uint64_t transform_clock) {
    clocks_[frame_ % still_frames] = transform_clock;
    ++frame_;
}

void ShadowPass::draw_map(Map& map, const DrawList& list, bool clear, const glm::mat4& view_proj, GpuResources& gpu,
                          RenderStats& stats) {
    glBindFramebuffer(GL_FRAMEBUFFER, map.fbo);
    glViewport(0, 0, map.size, map.size);
    // Clearing comes before the empty-list return, so a scene without casters gets a blank map
    // instead of old shadows.
    if (clear) glClear(GL_DEPTH_BUFFER_BIT);
    if (list.groups.empty()) return;
    glEnable(GL_DEPTH_TEST);
    glEnable(GL_POLYGON_OFFSET_FILL);
    // Pushes stored depths away from the light, more on steep slopes, so that surfaces do not
    // shadow themselves.
    glPolygonOffset(1.5f, 3.f);
    glUseProgram(program_);
    glUniformMatrix4fv(u_view_proj_, 1, GL_FALSE, glm::value_ptr(view_proj));
    gpu.upload_instances(list);
    stats.draw_calls += gpu.draw_groups(list, false);
    glDisable(GL_POLYGON_OFFSET_FILL);
}

ShadowPass::Result ShadowPass::draw(FrameBuilder& builder, GpuResources& gpu, const QualityLevel& q,
                                    glm::vec3 light_dir, glm::vec3 eye, glm::vec3 forward, int view_height,
                                    bool keep, RenderStats& stats) {
    const int edge = shadow_map_edge(q, view_height);
    still_.ensure(edge);
    const float r = q.shadow_distance * 0.5f;
    // A light close to vertical would be nearly parallel to the Y axis and leave lookAt without a
    // usable right vector.
    const glm::vec3 up = std::abs(light_dir.y) > 0.99f ? glm::vec3(0, 0, 1) : glm::vec3(0, 1, 0);
    // The centre snapped to a grid in the light's own axes.
    const glm::mat4 turn = glm::lookAtLH(glm::vec3(0.f), light_dir, up);
    const float step = r * snap_fraction;
    glm::vec3 c = glm::vec3(turn * glm::vec4(eye + forward * r, 1.f));
    // Rounds to the nearest grid step. For a shadow distance of 80, r is 40 and step 5, so a
    // coordinate of 13 becomes 15.
    c = glm::floor(c / step + 0.5f) * step;
    const glm::vec3 centre = glm::vec3(glm::inverse(turn) * glm::vec4(c, 1.f));
    // The eye stands 3r back and the depth range is 6r, which puts the centre halfway: with r 40,
    // 120 back in a range of 240.
    const glm::mat4 view = glm::lookAtLH(centre - light_dir * (r * 3.f), centre, up);
    const glm::mat4 proj = glm::orthoLH_NO(-r, r, -r, r, 0.f, r * 6.f);
    Result result;
    result.light_view_proj = proj * view;
    result.texel = 1.f / static_cast<float>(edge);

    PassView pass;
    pass.view_proj = result.light_view_proj;
    pass.eye = eye;
    pass.lod_bias = q.lod_bias;
    if (!keep) {
        // Everything, every frame.
        builder.build(pass, still_list_);
        stats.shadow_casters += static_cast<int>(still_list_.kept);
        draw_map(still_, still_list_, true, result.light_view_proj, gpu, stats);
        // This map now mixes still and moving things, so both signatures are dropped and the next
        // frame with keep set starts afresh.
        still_.signature = 0;
        live_.signature = 0;
        ++still_draws_;
        result.texture = still_.texture;
        return result;
    }
    // Still: not moved over the last still_frames frames (the oldest clock kept).
    pass.stamp_filter = 1;
    // Until the ring is full there is no clock old enough, and the limit stays 0.
    pass.stamp_limit = frame_ >= still_frames ? clocks_[frame_ % still_frames] : 0;
    builder.build(pass, still_list_);
    pass.stamp_filter = 2;
    builder.build(pass, moving_list_);
    stats.shadow_casters += static_cast<int>(still_list_.kept + moving_list_.kept);

    if (still_.signature != still_list_.signature) {
        draw_map(still_, still_list_, true, result.light_view_proj, gpu, stats);
        still_.signature = still_list_.signature;
        // The live map was built on the old still map, so it has to be rebuilt too.
        live_.signature = 0;
        ++still_draws_;
    }
    // Nothing moves, so the still map serves directly, without a copy or a second map.
    if (moving_list_.groups.empty()) {
        result.texture = still_.texture;
        return result;
    }
    live_.ensure(edge);
    // Mixes in the still map's signature, so a change in either list forces a redraw.
    const std::uint64_t signature = moving_list_.signature ^ (still_.signature * 31u);
    if (live_.signature != signature) {
        // The kept map, then what moves over it.
        glBindFramebuffer(GL_READ_FRAMEBUFFER, still_.fbo);
        glBindFramebuffer(GL_DRAW_FRAMEBUFFER, live_.fbo);
        // A depth blit needs GL_NEAREST and matching formats; ensure creates both maps alike and
        // at the same edge.
        glBlitFramebuffer(0, 0, edge, edge, 0, 0, edge, edge, GL_DEPTH_BUFFER_BIT, GL_NEAREST);
        draw_map(live_, moving_list_, false, result.light_view_proj, gpu, stats);
        live_.signature = signature;
        ++moving_draws_;
    }
    result.texture = live_.texture;
    return result;
}

} // namespace engine
