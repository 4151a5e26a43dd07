/*
 * Captures the scale of each control and the alpha of its images and texts once at start-up, then
 * writes those values, multiplied by the player's settings, whenever the settings' revision
 * differs from the one last applied.
 */
#include "controls/control_appearance.h"

#include "platform/engine/engine.h"
#include "platform/core/registry.h"
#include "platform/input/player_settings.h"
#include "platform/ui/image.h"
#include "platform/ui/text.h"

using engine::FloatSetting;

void ControlAppearance::on_start() {
    settings_ = &engine::player_settings(engine());
    bases_.clear();
    for (const auto& c : controls) {
        engine::GameObject* o = c.get();
        if (!o) continue; // a control the scene does not have
        Base b;
        b.object = engine::Ref<engine::GameObject>(o);
        b.scale = o->local_scale();
        // Each Tint fills either its image or its text and leaves the other reference empty, which
        // is how Apply() tells them apart.
        for (engine::Image* i : o->get_components_in_children<engine::Image>(true))
            b.tints.push_back({engine::Ref<engine::Image>(i), {}, i->color.w});
        for (engine::Text* t : o->get_components_in_children<engine::Text>(true))
            b.tints.push_back({{}, engine::Ref<engine::Text>(t), t->color.w});
        bases_.push_back(std::move(b));
    }
    Apply();
}

void ControlAppearance::on_frame() {
    if (settings_->revision() != applied_revision_) Apply();
}

// Multiplies the captured values, not the current ones, so repeated calls do not compound: an
// alpha of 0.8 at opacity 0.5 gives 0.4 every time. Before on_start() has found the settings it
// does nothing.
void ControlAppearance::Apply() {
    if (!settings_) return;
    applied_revision_ = settings_->revision();
    const float size = settings_->get(FloatSetting::ControlSize);
    const float opacity = settings_->get(FloatSetting::ControlOpacity);
    for (Base& b : bases_) {
        if (engine::GameObject* o = b.object.get()) o->set_local_scale(b.scale * size);
        for (Tint& t : b.tints) {
            if (engine::Image* i = t.image.get()) i->color.w = t.alpha * opacity;
            if (engine::Text* x = t.text.get()) x->color.w = t.alpha * opacity;
        }
    }
}

ENGINE_COMPONENT(ControlAppearance, "ControlAppearance") {
    t.field("controls", &ControlAppearance::controls);
    t.operation("Apply", &ControlAppearance::Apply);
}
