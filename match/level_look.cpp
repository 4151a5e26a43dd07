/*
 * Copies a LevelLook onto the render system's main sky and main light. The two are handled apart,
 * so a scene with just one of them still gets that half, and without a render system nothing
 * happens. The sun's colour goes to both, which keeps the sun in the sky in step with the light it
 * casts.
 */
#include "match/level_look.h"

#include "platform/core/game_object.h"
#include "platform/engine/engine.h"
#include "platform/render/light.h"
#include "platform/render/render_system.h"
#include "platform/render/sky.h"

namespace {
// The table's colours have three parts; alpha is fixed at 1.
engine::vec4 colour(const std::array<float, 3>& c) { return {c[0], c[1], c[2], 1.f}; }
} // namespace

void apply_level_look(engine::Engine& e, const LevelLook& look) {
    auto* rs = e.system<engine::RenderSystem>();
    if (!rs) return;
    if (engine::Sky* sky = rs->main_sky()) {
        sky->zenithColor = colour(look.zenith);
        sky->horizonColor = colour(look.horizon);
        sky->groundColor = colour(look.ground);
        sky->fogColor = colour(look.fog);
        sky->sunColor = colour(look.sun_color);
        sky->sunSize = look.sun_size;
        sky->fogStart = look.fog_start;
        sky->fogEnd = look.fog_end;
    }
    if (engine::Light* sun = rs->main_light()) {
        sun->color = colour(look.sun_color);
        sun->intensity = look.sun_intensity;
        sun->ambient = colour(look.ambient);
        // The light shines along its forward axis: pitched down by the sun's height.
        sun->game_object().set_euler_angles({look.sun_pitch, look.sun_yaw, 0.f});
    }
}
