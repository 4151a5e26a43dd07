#pragma once
// ParticlePass: every live particle as a camera-facing soft round quad,
// blended over the opaque meshes and hidden by them.
#include <vector>

#include <glm/glm.hpp>

namespace engine {

class Engine;
class QuadBatch;

class ParticlePass {
public:
    void draw(Engine& engine, QuadBatch& quads, const glm::mat4& view_proj, const glm::mat4& camera_to_world,
              unsigned white);

private:
    std::vector<glm::vec4> sparks_; // two per particle: centre and size, colour
};

} // namespace engine
