#pragma once
// SkyPass: the scene's sky behind the first camera's meshes, one triangle
// over the whole view at the far plane, drawn after the opaque meshes so
// the depth test leaves it only the pixels no mesh covered.
#include "platform/render/gl_api.h"
#include <glm/glm.hpp>

namespace engine {

class Log;

struct SkyLook {
    glm::vec3 zenith{0.f}, horizon{0.f}, ground{0.f}, fog{0.f};
    glm::vec3 sun_color{1.f};
    glm::vec3 to_sun{0.f, 1.f, 0.f}; // unit, from the eye towards the sun
    float sun_cos = 1.f;             // cosine of the disc's angular radius; 1: no disc
};

class SkyPass {
public:
    explicit SkyPass(Log& log);
    ~SkyPass();
    SkyPass(const SkyPass&) = delete;
    SkyPass& operator=(const SkyPass&) = delete;

    // `inverse_view_proj` takes a point of the view back to the world; `eye` is the camera's.
    void draw(const glm::mat4& inverse_view_proj, const glm::vec3& eye, const SkyLook& look);

private:
    GLuint program_ = 0, vao_ = 0;
    GLint u_inverse_view_proj = -1, u_eye = -1, u_zenith = -1, u_horizon = -1, u_ground = -1, u_fog = -1,
          u_sun_color = -1, u_to_sun = -1, u_sun_cos = -1;
};

} // namespace engine
