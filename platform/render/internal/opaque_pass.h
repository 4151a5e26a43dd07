#pragma once
// OpaquePass: a camera's meshes, flat shaded and lit by the sun with its
// shadow map, fogged over the far half of the view. What it draws comes
// from the frame builder, nearest first.
#include "platform/render/gl_api.h"
#include <glm/glm.hpp>

#include "platform/render/frame_builder.h"

namespace engine {

class GpuResources;
class Log;
struct RenderStats;

struct OpaqueLighting {
    glm::vec3 eye{0.f};
    glm::vec3 light_dir{0.f, -1.f, 0.f}; // the way the light travels
    glm::vec3 light_color{1.f};
    glm::vec3 ambient{0.f};
    glm::vec3 fog_color{0.f};
    glm::vec2 fog_range{0.f, 1.f}; // start, end (metres from the eye)
    bool shadows = false;
    bool soft_shadows = true; // four taps of the map, or one
    glm::mat4 light_view_proj{1.f};
    GLuint shadow_map = 0;
    float shadow_texel = 1.f;
};

class OpaquePass {
public:
    explicit OpaquePass(Log& log);
    ~OpaquePass();
    OpaquePass(const OpaquePass&) = delete;
    OpaquePass& operator=(const OpaquePass&) = delete;

    void draw(const DrawList& list, const glm::mat4& view_proj, const OpaqueLighting& light, GpuResources& gpu,
              bool depth_first, bool skip_white, RenderStats& stats);

private:
    GLuint program_ = 0, depth_program_ = 0;
    GLint d_view_proj = -1;
    GLint u_view_proj = -1, u_texture = -1, u_eye = -1, u_light_dir = -1, u_light_color = -1, u_ambient = -1,
          u_fog_color = -1, u_fog_range = -1, u_light_view_proj = -1, u_shadow_map = -1, u_shadow_on = -1,
          u_shadow_texel = -1, u_shadow_soft = -1, u_textured = -1;
};

} // namespace engine
