/*
 * Draws every 3D text as one flat quad in the world, turned by its object's own axes. The pixels
 * come from the UI pass's text cache, and the shared quad batch draws them one at a time between
 * begin and end.
 */
#include "platform/render/internal/transparent_pass.h"

#include <array>

#include "platform/render/gl_api.h"

#include "platform/engine/engine.h"
#include "platform/render/internal/quad_batch.h"
#include "platform/render/internal/ui_pass.h"
#include "platform/render/render_system.h"
#include "platform/render/text_mesh.h"

namespace engine {

void TransparentPass::draw(Engine& engine, QuadBatch& quads, UiPass& ui, const glm::mat4& view_proj) {
    const auto& texts = engine.system<RenderSystem>()->text_meshes();
    if (texts.empty()) return;
    quads.begin(view_proj);
    glDisable(GL_DEPTH_TEST);
    constexpr int text_px = 48; // rendered at this size, then scaled into the world
    for (const TextMesh* t : texts) {
        int w = 0, h = 0;
        const GLuint tex = ui.text_texture(t->text, text_px, 0, w, h);
        if (!tex) continue;
        const GameObject& o = t->game_object();
        // With fontSize 0 the size is 13, so at characterSize 1 and scale 1 a picture 48 pixels
        // high stands 48 * 13 * 0.1 / 48 = 1.3 units tall.
        const float nominal = static_cast<float>(t->fontSize > 0 ? t->fontSize : 13);
        const float per_px = t->characterSize * nominal * 0.1f / static_cast<float>(text_px) * o.lossy_scale().y;
        const float ww = static_cast<float>(w) * per_px, wh = static_cast<float>(h) * per_px;
        const int a = static_cast<int>(t->anchor);
        // Anchor 0 gives cx 0.5 and cy -0.5, which puts the quad's upper left corner on the
        // object's position.
        const float cx = (a % 3 == 0) ? 0.5f : (a % 3 == 1) ? 0.f : -0.5f;
        const float cy = (a / 3 == 0) ? -0.5f : (a / 3 == 1) ? 0.f : 0.5f;
        const glm::vec3 right = o.right(), up = o.up();
        const glm::vec3 centre = o.position() + right * (cx * ww) + up * (cy * wh);
        const std::array<glm::vec4, 2> one{glm::vec4(centre, 1.f), t->color};
        quads.draw(one.data(), 1, tex, right, up, glm::vec2(ww, wh), false);
    }
    glEnable(GL_DEPTH_TEST);
    quads.end();
}

} // namespace engine
