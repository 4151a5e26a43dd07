/*
 * Packs the particles of all systems into one array of vec4 pairs and draws them as a single
 * QuadBatch call, using the camera's right and up axes so the quads face it.
 */
#include "platform/render/internal/particle_pass.h"

#include <algorithm>

#include "platform/engine/engine.h"
#include "platform/particles/particle_system.h"
#include "platform/particles/particle_system_world.h"
#include "platform/render/internal/quad_batch.h"

namespace engine {

void ParticlePass::draw(Engine& engine, QuadBatch& quads, const glm::mat4& view_proj,
                        const glm::mat4& camera_to_world, unsigned white) {
    sparks_.clear();
    if (auto* pw = engine.system<ParticleSystemWorld>())
        for (const ParticleSystem* ps : pw->systems())
            for (const Particle& pt : ps->particles()) {
                // Fade over the last third of a particle's life.
                const float life = pt.start_lifetime > 0.f ? pt.remaining_lifetime / pt.start_lifetime : 1.f;
                glm::vec4 c = pt.tint;
                // With 0.6 s left of 3 s, life is 0.2 and the tint's alpha is scaled by 0.6.
                c.w *= std::clamp(life * 3.f, 0.f, 1.f);
                sparks_.emplace_back(pt.position, pt.size);
                sparks_.push_back(c);
            }
    if (sparks_.empty()) return;
    quads.begin(view_proj);
    // The zero extent makes the shader take each quad's size from its data.
    quads.draw(sparks_.data(), sparks_.size() / 2, white, glm::vec3(camera_to_world[0]), glm::vec3(camera_to_world[1]),
               glm::vec2(0.f), true);
    quads.end();
}

} // namespace engine
