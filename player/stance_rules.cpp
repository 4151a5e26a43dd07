/*
 * Works in two passes that share only the structs passed in: the first turns held keys into stance
 * flags, the second turns flags into speeds, animation values and a footstep name. Several flags
 * may be set at once, so the result depends on the order of the table rows, where the last
 * matching row wins.
 */
#include "player/stance_rules.h"

namespace {
void clear_directions(StanceFlags& f) {
    f.forward = f.back = f.right = f.left = false;
    f.forward_right = f.back_right = f.forward_left = f.back_left = false;
}
bool any_direction(const StanceFlags& f) {
    return f.forward || f.back || f.right || f.left || f.forward_right || f.back_right || f.forward_left ||
           f.back_left;
}
} // namespace

void apply_stance_rules(StanceFlags& f, const StanceKeys& k) {
    clear_directions(f);
    f.duck = f.duck_walk = f.reload = f.jump = f.run = false;
    f.key_run = k.run;
    f.forward = k.w;
    f.back = k.s;
    f.right = k.d;
    f.left = k.a;
    f.jump = k.jump;
    f.reload = k.reload;
    f.duck = k.duck;
    // Only forward or back is cleared for a diagonal; right or left stays set. W with D therefore
    // matches both the right and forward_right rows, and the later diagonal row overrides the
    // speed and direction.
    if (k.w && k.d) f.forward = false, f.forward_right = true;
    if (k.w && k.a) f.forward = false, f.forward_left = true;
    if (k.s && k.d) f.back = false, f.back_right = true;
    if (k.s && k.a) f.back = false, f.back_left = true;

    // Returns before idle is touched, so a latched idle survives crouching. Only W moves a
    // crouched player; S, A and D are dropped with the directions.
    if (k.duck && !k.run) {
        f.key_run = false;
        clear_directions(f);
        if (k.w) {
            f.duck = false;
            f.duck_walk = true;
        } else {
            f.duck = true;
            f.duck_walk = false;
        }
        return;
    }
    // Must precede the run test: left Shift alone would satisfy that one, but ends here as idle.
    if (!k.duck && !f.duck && !any_direction(f)) {
        f.key_run = false;
        f.duck = f.duck_walk = false;
        clear_directions(f);
        f.idle = true;
        return;
    }
    if (k.run && !k.s && !k.d && !k.a) {
        f.key_run = false;
        f.idle = f.duck = f.duck_walk = false;
        clear_directions(f);
        f.run = true;
    }
}

namespace {
// An empty optional means the row leaves that value alone.
struct Row {
    bool StanceFlags::*flag;
    const char* state;
    int legs;
    std::optional<float> legs_speed;
    float walk_speed;
    std::optional<float> forward_back;
    std::optional<float> right_left;
    bool walking, running;
    std::optional<bool> walking_side;
};

// Idle comes first so that, while latched, it acts as a base that any moving or crouching row
// overrides.
const Row rows[] = {
    {&StanceFlags::idle, "idle", 0, {}, 0.f, 0.f, 0.f, false, false, {}},
    {&StanceFlags::forward, "walk", 1, 1.f, 250.f, 1.2f, 0.f, true, false, {}},
    {&StanceFlags::back, "walk", 1, -1.f, 250.f, -1.2f, 0.f, true, false, {}},
    {&StanceFlags::right, "side_walk", 2, 1.f, 150.f, {}, 1.f, true, false, true},
    {&StanceFlags::left, "side_walk", 2, -1.f, 150.f, {}, -1.f, true, false, true},
    {&StanceFlags::forward_right, "walk", 2, 2.f, 150.f, 1.f, 1.f, true, false, {}},
    {&StanceFlags::forward_left, "walk", 2, 2.f, 150.f, 1.f, -1.f, true, false, {}},
    {&StanceFlags::back_right, "walk", 2, 2.f, 150.f, -1.f, 1.f, true, false, {}},
    {&StanceFlags::back_left, "walk", 2, 2.f, 150.f, -1.f, -1.f, true, false, {}},
    {&StanceFlags::run, "run", 3, {}, 400.f, 1.2f, 0.f, false, true, {}},
    {&StanceFlags::duck, "idle", 5, 0.f, 100.f, 0.f, 0.f, false, false, {}},
    {&StanceFlags::duck_walk, "duck_walk", 5, 1.f, 100.f, 1.f, 0.f, true, false, {}},
};
} // namespace

void apply_stance_effects(StanceEffect& e, const StanceFlags& f) {
    e.walking = e.running = e.walking_side = false;
    e.state = nullptr;
    e.legs_speed.reset();
    for (const Row& r : rows) {
        if (!(f.*r.flag)) continue;
        e.state = r.state;
        e.legs = r.legs;
        if (r.legs_speed) e.legs_speed = r.legs_speed;
        e.walk_speed = r.walk_speed;
        // With idle latched, D alone gives factors 0 and 1, because the idle row zeroed both
        // first. Going straight from a run to D, idle is clear and forward_back stays at 1.2.
        if (r.forward_back) e.forward_back = *r.forward_back;
        if (r.right_left) e.right_left = *r.right_left;
        e.walking = r.walking;
        e.running = r.running;
        if (r.walking_side) e.walking_side = *r.walking_side;
    }
}
