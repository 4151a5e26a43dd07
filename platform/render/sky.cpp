/*
 * Hands each enabled Sky to the render system and takes it back when disabled; an engine without a
 * render system skips both. fog_range turns a sky's fog fields, or no sky, into a usable pair of
 * distances for one far plane.
 */
#include "platform/render/sky.h"

#include <algorithm>
#include <cmath>

#include "platform/core/registry.h"
#include "platform/engine/engine.h"
#include "platform/render/render_system.h"

namespace engine {

void Sky::on_enabled() {
    if (auto* s = engine().system<RenderSystem>()) s->add(*this);
}

void Sky::on_disabled() {
    if (auto* s = engine().system<RenderSystem>()) s->remove(*this);
}

FogRange fog_range(const Sky* sky, float far) {
    far = std::isfinite(far) && far > 0.01f ? far : 0.01f;
    // Without a sky, fog closes in over the far half, so things fade in instead of popping at the far plane.
    if (!sky) return {far * 0.5f, far};
    const auto finite_or = [](float v, float fallback) { return std::isfinite(v) ? v : fallback; };
    const float end = std::clamp(finite_or(sky->fogEnd, far), 0.01f, far);
    // The factor keeps start below end, so the fog's span is never zero: with fogStart 200, fogEnd
    // 150 and far 1000 the result is {149.85, 150}.
    const float start = std::clamp(finite_or(sky->fogStart, 0.f), 0.f, end * 0.999f);
    return {start, end};
}

ENGINE_COMPONENT(Sky, "Sky") {
    t.field("zenithColor", &Sky::zenithColor);
    t.field("horizonColor", &Sky::horizonColor);
    t.field("groundColor", &Sky::groundColor);
    t.field("sunColor", &Sky::sunColor);
    t.field("sunSize", &Sky::sunSize);
    t.field("fogColor", &Sky::fogColor);
    t.field("fogStart", &Sky::fogStart);
    t.field("fogEnd", &Sky::fogEnd);
}

} // namespace engine
