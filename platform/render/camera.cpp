/*
 * Enabled cameras sit in the render system's list and leave it when disabled, so choosing the main
 * camera searches just that list. Without a render system, enabling and disabling do nothing and
 * there is no main camera.
 */
#include "platform/render/camera.h"

#include "platform/engine/engine.h"
#include "platform/core/registry.h"
#include "platform/render/render_system.h"

namespace engine {

void Camera::on_enabled() {
    if (auto* s = engine().system<RenderSystem>()) s->add(*this);
}

void Camera::on_disabled() {
    if (auto* s = engine().system<RenderSystem>()) s->remove(*this);
}

Camera* Camera::main(Engine& engine) {
    auto* s = engine.system<RenderSystem>();
    if (!s || s->cameras().empty()) return nullptr;
    for (Camera* c : s->cameras())
        if (c->game_object().compare_tag("MainCamera")) return c;
    // No camera carries the tag; the empty check above keeps front() valid.
    return s->cameras().front();
}

ENGINE_COMPONENT(Camera, "Camera") {
    t.field("fieldOfView", &Camera::fieldOfView);
    t.field("nearClipPlane", &Camera::nearClipPlane);
    t.field("farClipPlane", &Camera::farClipPlane);
    t.field("depth", &Camera::depth);
    t.field("backgroundColor", &Camera::backgroundColor);
}

} // namespace engine
