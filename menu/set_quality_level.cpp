/*
 * Each of the three buttons sets the engine's level first and then hands show_marker a single true
 * flag; the registration at the end exposes the markers and the operations by name.
 */
#include "menu/set_quality_level.h"

#include "platform/engine/engine.h"
#include "platform/render/render_system.h"

// Writes all three markers on each call, so the previous choice goes dark without being
// remembered. All three references must be bound, whichever level is chosen.
void SetQualityLevel::show_marker(bool low, bool medium, bool high) {
    onl->set_active(low);
    onm->set_active(medium);
    onh->set_active(high);
}

void SetQualityLevel::LowQ() {
    engine::quality_settings(engine()).set_level(low_level, true);
    show_marker(true, false, false);
}

void SetQualityLevel::MedQ() {
    engine::quality_settings(engine()).set_level(medium_level, true);
    show_marker(false, true, false);
}

void SetQualityLevel::HighQ() {
    engine::quality_settings(engine()).set_level(high_level, true);
    show_marker(false, false, true);
}

void SetQualityLevel::NotHappening() {
    auto& q = engine::quality_settings(engine());
    for (int level : {1, 3, 4}) q.set_level(level, true);
}

ENGINE_COMPONENT(SetQualityLevel, "SetQualityLevel") {
    t.field("onl", &SetQualityLevel::onl);
    t.field("onm", &SetQualityLevel::onm);
    t.field("onh", &SetQualityLevel::onh);
    t.operation("LowQ", &SetQualityLevel::LowQ);
    t.operation("MedQ", &SetQualityLevel::MedQ);
    t.operation("HighQ", &SetQualityLevel::HighQ);
    t.operation("NotHappening", &SetQualityLevel::NotHappening);
}
