/*
 * Turns finger touches into key states and look motion once per frame. Controls are registered
 * with the system while they are enabled. begin_frame() gives each new touch to the control under
 * it, frees controls whose finger is gone, and then collects the keys the controls ask for in
 * next_keys_. Comparing that set with held_keys_ from the frame before tells which keys to
 * release, so two controls mapped to one key keep it down until both let go.
 */
#include "packages/touch/touch_input.h"

#include <algorithm>
#include <cmath>

#include "platform/engine/engine.h"
#include "platform/core/registry.h"
#include "platform/ui/canvas.h"
#include "platform/ui/rect_transform.h"
#include "platform/ui/ui_system.h"

namespace engine {

namespace {

// The key a TouchButton's "key" names: a key, or a named button's first key.
KeyCode mapped_key(const std::string& name) {
    // Named buttons are tried before key names. A name that is neither gives None, which hold()
    // ignores.
    if (auto b = input_button_from_name(name)) {
        switch (*b) {
        case InputButton::Fire1: return KeyCode::Mouse0;
        case InputButton::Fire2: return KeyCode::Mouse1;
        case InputButton::Fire3: return KeyCode::Mouse2;
        case InputButton::Jump: return KeyCode::Space;
        }
    }
    return key_code_from_name(name).value_or(KeyCode::None);
}

} // namespace

// Dividing by the half size makes the dead zone a fraction of the pad. On a pad with half size 100
// by 100 and a dead zone of 0.25, an offset of (60, -30) becomes (0.6, -0.3) and holds D and S,
// while (20, 90) becomes (0.1, 0.9) and holds W alone.
PadKeys pad_keys(vec2 offset, vec2 half_size, float dead_zone) {
    PadKeys k;
    // The negated test refuses a NaN size as well as zero and negative ones, before anything is
    // divided by it.
    if (!(half_size.x > 0.f) || !(half_size.y > 0.f)) return k;
    const vec2 n{offset.x / half_size.x, offset.y / half_size.y};
    // Each axis on its own, so a diagonal holds two keys as a thumb expects.
    k.d = n.x > dead_zone;
    k.a = n.x < -dead_zone;
    k.w = n.y > dead_zone;
    k.s = n.y < -dead_zone;
    return k;
}

void TouchControl::on_enabled() {
    if (auto* s = engine().system<TouchInputSystem>()) s->add(*this);
}

void TouchControl::on_disabled() {
    // Without this a control switched on again could still count as held. Its key goes up in the
    // next begin_frame(), because a control that is off the list asks for nothing.
    finger_ = -1;
    if (auto* s = engine().system<TouchInputSystem>()) s->remove(*this);
}

TouchInputSystem::TouchInputSystem(Engine& engine) : engine_(engine) {}

void TouchInputSystem::add(TouchControl& c) {
    if (std::find(controls_.begin(), controls_.end(), &c) == controls_.end()) controls_.push_back(&c);
}

void TouchInputSystem::remove(TouchControl& c) { std::erase(controls_, &c); }

TouchControl* TouchInputSystem::control_at(vec2 p) const {
    // Topmost first, as the UI draws them.
    TouchControl* best = nullptr;
    int best_order = 0;
    for (TouchControl* c : controls_) {
        const RectTransform* rt = c->game_object().get_component<RectTransform>();
        if (!rt || !rt->is_active_and_enabled() || !rt->contains_screen_point(p)) continue;
        const Canvas* canvas = c->game_object().get_component_in_parent<Canvas>();
        if (!canvas || !canvas->is_active_and_enabled()) continue;
        // On equal sorting orders >= lets the control registered later win: with orders 0, 5 and 5
        // in list order, the third is returned.
        if (!best || canvas->sortingOrder >= best_order) {
            best = c;
            best_order = canvas->sortingOrder;
        }
    }
    return best;
}

// Passing false only adds nothing; it does not take out a key that another control has asked for
// in this frame.
void TouchInputSystem::hold(KeyCode k, bool on) {
    if (on && k != KeyCode::None && std::find(next_keys_.begin(), next_keys_.end(), k) == next_keys_.end())
        next_keys_.push_back(k);
}

void TouchInputSystem::begin_frame() {
    Input& in = engine_.input();
    next_keys_.clear();
    for (const Touch& t : in.touches()) {
        TouchControl* owner = nullptr;
        for (TouchControl* c : controls_)
            if (c->finger_ == t.id) owner = c;
        if (!owner && t.began) {
            owner = control_at(t.position);
            // The second finger gets no control at all, not the one underneath, and stays without
            // one until it lifts, since only a touch that has just begun looks for an owner.
            if (owner && owner->held()) owner = nullptr; // one finger per control
            if (owner) {
                owner->finger_ = t.id;
                owner->finger_start_ = t.position;
            }
        }
        if (!owner) continue;
        owner->finger_position_ = t.position;
        if (auto* look = dynamic_cast<TouchLook*>(owner); look && !t.began)
            in.add_control_delta(t.delta * look->sensitivity);
        // Cleared only after the last position and motion have been used.
        if (t.ended) owner->finger_ = -1;
    }
    // A finger that is gone without an end (focus lost, all released) lets go.
    for (TouchControl* c : controls_) {
        if (!c->held()) continue;
        bool present = false;
        for (const Touch& t : in.touches()) present = present || t.id == c->finger_;
        if (!present) c->finger_ = -1;
    }
    for (TouchControl* c : controls_) {
        if (auto* b = dynamic_cast<TouchButton*>(c)) {
            // A tap shorter than a frame still counts as a press.
            bool touched = b->held();
            // Such a touch has already cleared finger_ in the first loop, so held() misses it and
            // its position has to be looked up again.
            for (const Touch& t : in.touches()) touched = touched || (t.began && t.ended && control_at(t.position) == b);
            hold(mapped_key(b->key), touched);
        } else if (auto* p = dynamic_cast<TouchPad*>(c); p && p->held()) {
            const RectTransform* rt = p->game_object().get_component<RectTransform>();
            if (!rt) continue;
            const ScreenRect r = rt->screen_rect();
            const PadKeys k = pad_keys(p->finger_position() - r.center(), r.size * 0.5f, p->deadZone);
            hold(KeyCode::W, k.w);
            hold(KeyCode::A, k.a);
            hold(KeyCode::S, k.s);
            hold(KeyCode::D, k.d);
        }
    }
    for (KeyCode k : held_keys_)
        if (std::find(next_keys_.begin(), next_keys_.end(), k) == next_keys_.end()) in.set_key_from_control(k, false);
    for (KeyCode k : next_keys_) in.set_key_from_control(k, true);
    // This frame's keys become the set to compare with next time. What is left in next_keys_ is
    // stale until begin_frame() clears it.
    std::swap(held_keys_, next_keys_);
}

bool touch_key_down(Engine& engine, KeyCode key) { return engine.input().key_down(key); }

bool touch_play_forced(Engine& engine) {
    const TouchInputSystem* s = engine.system<TouchInputSystem>();
    return s && s->touch_play;
}

// Before the UI routes the pointer, so a control's key is already held
// when a button under the same finger reacts.
ENGINE_SYSTEM(TouchInputSystem, 5);

ENGINE_COMPONENT(TouchButton, "TouchButton") { t.field("key", &TouchButton::key); }
ENGINE_COMPONENT(TouchPad, "TouchPad") { t.field("deadZone", &TouchPad::deadZone); }
ENGINE_COMPONENT(TouchLook, "TouchLook") { t.field("sensitivity", &TouchLook::sensitivity); }

} // namespace engine
