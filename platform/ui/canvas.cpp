/*
 * Registers the canvas with the UI system when it is enabled and takes it out when it is disabled;
 * without a UiSystem both hooks do nothing.
 */
#include "platform/ui/canvas.h"

#include "platform/engine/engine.h"
#include "platform/core/registry.h"
#include "platform/ui/ui_system.h"

namespace engine {

void Canvas::on_enabled() {
    if (auto* s = engine().system<UiSystem>()) s->add(*this);
}

void Canvas::on_disabled() {
    if (auto* s = engine().system<UiSystem>()) s->remove(*this);
}

ENGINE_COMPONENT(Canvas, "Canvas") {
    t.field("sortingOrder", &Canvas::sortingOrder);
    t.field("referenceWidth", &Canvas::referenceWidth);
    t.field("referenceHeight", &Canvas::referenceHeight);
}

} // namespace engine
