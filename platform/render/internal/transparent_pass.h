#pragma once
// TransparentPass: the see-through things drawn after the opaque meshes and
// particles: 3D texts, each a world quad of its rendered text, over the
// geometry (never hidden by it: a head-up text riding in front of the camera
// stays readable over the weapon in the hands, a label over its walls).
#include <glm/glm.hpp>

namespace engine {

class Engine;
class QuadBatch;
class UiPass;

class TransparentPass {
public:
    void draw(Engine& engine, QuadBatch& quads, UiPass& texts, const glm::mat4& view_proj);
};

} // namespace engine
