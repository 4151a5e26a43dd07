#include "controls/control_layout.h"

#include <algorithm>
#include <bit>
#include <cmath>
#include <cstdint>
#include <iterator>
#include <string>

#include <fmt/format.h>

#include "controls/layout_grid.h"
#include "platform/engine/engine.h"
#include "platform/core/log.h"
#include "platform/prefs/preference_store.h"
#include "platform/ui/rect_transform.h"

namespace controls {

bool layout_coordinate_ok(float v) { return std::isfinite(v) && std::fabs(v) <= layout_coordinate_limit; }

bool restore_layout(engine::PreferenceStore& prefs, const key::ControlLayoutKeys& keys,
                    const engine::Ref<engine::GameObject>& control, std::vector<float>& position,
                    LayoutRejected* rejected) {
    // A fresh zeroed working copy each time; resizing a 3-element vector keeps
    // its storage, so this costs no allocation.
    position.resize(3);
    std::fill(position.begin(), position.end(), 0.f);
    if (rejected) *rejected = {};
    if (!layout_flag_set(prefs.get_string_view(keys.flag))) return false;
    const float at[3] = {prefs.get_float(keys.x), prefs.get_float(keys.y), prefs.get_float(keys.z)};
    unsigned bad = 0;
    for (unsigned i = 0; i < 3; ++i)
        if (!layout_coordinate_ok(at[i])) bad |= 1u << i;
    if (bad) {
        // A control at NaN or 1e38 is neither drawn nor hit; the scene's place
        // is one the player can still reach and drag again.
        if (rejected) {
            rejected->keys = bad;
            std::copy(std::begin(at), std::end(at), rejected->values);
        }
        return false;
    }
    std::copy(std::begin(at), std::end(at), position.begin());
    control->set_position({at[0], at[1], at[2]});
    return true;
}

namespace {
void keep_on_screen(engine::GameObject* o) {
    if (!o) return;
    if (auto* r = o->get_component<engine::RectTransform>()) r->keepOnScreen = true;
}
} // namespace

// ---- both halves ----------------------------------------------------------------

void LayoutControl::settle(engine::GameObject* also) {
    if (engine::GameObject* c = control().get()) {
        home_ = c->local_position();
        home_known_ = true;
        keep_on_screen(c);
    }
    keep_on_screen(also);
}

void LayoutControl::restore() {
    LayoutRejected rejected;
    const bool placed = restore_layout(prefs(), layout_keys(), control(), button_position(), &rejected);
    if (rejected.keys || reported_) report(rejected);
    if (placed) {
        placed_ = true;
        return;
    }
    // Local, so the scene's place holds whatever the canvas's scale is now.
    if (placed_ && home_known_)
        if (engine::GameObject* c = control().get()) c->set_local_position(home_);
    placed_ = false;
}

void LayoutControl::report(const LayoutRejected& rejected) {
    const std::string_view names[3] = {layout_keys().x, layout_keys().y, layout_keys().z};
    for (unsigned i = 0; i < 3; ++i) {
        const unsigned bit = 1u << i;
        if (!(rejected.keys & bit)) continue;
        const float v = rejected.values[i];
        // Same value as last time (by bits: NaN never equals itself).
        if ((reported_ & bit) && std::bit_cast<std::uint32_t>(v) == std::bit_cast<std::uint32_t>(reported_values_[i]))
            continue;
        reported_values_[i] = v;
        const std::string line = fmt::format("controls: \"{}\" holds {}, outside {} to {}; using the scene's place",
                                             names[i], v, -layout_coordinate_limit, layout_coordinate_limit);
        // Both halves of a pair (and the next scene's copies) read the same
        // key: the first to see the value says so.
        if (!log().contains(line)) log().warning(line);
    }
    reported_ = rejected.keys;
}

// ---- drag half ------------------------------------------------------------------

void LayoutDrag::on_start() {
    // The dragged copy itself follows the finger, so it is kept on screen too.
    settle(&game_object());
    if (engine::GameObject* panel = game_object().parent())
        grid_ = panel->get_component_in_children<LayoutGrid>(true);
    SetKey();
}
void LayoutDrag::on_frame() { SetKey(); }

void LayoutDrag::SetKey() { restore(); }

void LayoutDrag::on_drag(const engine::PointerEvent&) {
    // The engine's current pointer, not the event's copy of it.
    engine::vec2 p = input().pointer_position();
    if (const LayoutGrid* grid = grid_.get(); grid && grid->is_active_and_enabled()) p = grid->snapped(p);
    game_object().set_position({p.x, p.y, 0.f});
    prefs().set_string(layout_keys().flag, key::layout_flag_set);
    const engine::vec3 at = control()->position();
    auto& position = button_position();
    position.assign({at.x, at.y, at.z});
    prefs().set_float(layout_keys().x, position[0]);
    prefs().set_float(layout_keys().y, position[1]);
    prefs().set_float(layout_keys().z, position[2]);
}

// ---- restore half ---------------------------------------------------------------

void LayoutDrop::on_start() {
    settle();
    GetKey();
}
void LayoutDrop::on_frame() { GetKey(); }

void LayoutDrop::GetKey() {
    const auto& keys = layout_keys();
    const std::string_view flag = prefs().get_string_view(keys.flag);
    if (layout_flag_set(flag) && (!logged_ || flag != logged_flag_)) {
        logged_flag_.assign(flag);
        logged_ = true;
        log().info(flag);
    }
    restore();
}

} // namespace controls
