/*
 * Adds a light to the render system when it is enabled and removes it when disabled, skipping both
 * without that system, and binds its fields to their scene names.
 */
#include "platform/render/light.h"

#include "platform/engine/engine.h"
#include "platform/core/registry.h"
#include "platform/render/render_system.h"

namespace engine {

void Light::on_enabled() {
    if (auto* s = engine().system<RenderSystem>()) s->add(*this);
}

void Light::on_disabled() {
    if (auto* s = engine().system<RenderSystem>()) s->remove(*this);
}

ENGINE_COMPONENT(Light, "Light") {
    t.field("color", &Light::color);
    t.field("intensity", &Light::intensity);
    t.field("ambient", &Light::ambient);
    t.field("shadows", &Light::shadows);
}

} // namespace engine
