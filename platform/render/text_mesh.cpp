/*
 * Adds a TextMesh to the render system while it is enabled and removes it when disabled, doing
 * nothing if the engine has no such system, and registers its fields by name.
 */
#include "platform/render/text_mesh.h"

#include "platform/engine/engine.h"
#include "platform/core/registry.h"
#include "platform/render/render_system.h"

namespace engine {

void TextMesh::on_enabled() {
    if (auto* s = engine().system<RenderSystem>()) s->add(*this);
}

void TextMesh::on_disabled() {
    if (auto* s = engine().system<RenderSystem>()) s->remove(*this);
}

ENGINE_COMPONENT(TextMesh, "TextMesh") {
    t.field("text", &TextMesh::text);
    t.field("fontSize", &TextMesh::fontSize);
    t.field("color", &TextMesh::color);
    t.field("characterSize", &TextMesh::characterSize);
    t.field("anchor", &TextMesh::anchor);
}

} // namespace engine
