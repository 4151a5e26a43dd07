#pragma once
// The player's stance rules and stance effects as pure functions, so the
// whole table can be checked without a scene. polygon_fps_controller copies
// its flags in and out of these every physics step.
#include <optional>

struct StanceKeys {
    bool w = false, s = false, d = false, a = false;
    bool reload = false, duck = false, jump = false, run = false; // R, C, Space, left Shift
};

struct StanceFlags {
    bool key_run = false;
    bool idle = false; // latched: only running clears it
    bool forward = false, back = false, right = false, left = false;
    bool forward_right = false, back_right = false, forward_left = false, back_left = false;
    bool duck = false, duck_walk = false, reload = false, jump = false, run = false;
};

// Recomputes the flags from the keys held this step (idle carries over).
void apply_stance_rules(StanceFlags& f, const StanceKeys& k);

// What the stance does this step. Values a row keeps stay as they were.
struct StanceEffect {
    const char* state = nullptr; // footstep state; null: no row applied
    int legs = 0;
    std::optional<float> legs_speed; // unset: no row wrote it this step
    float walk_speed = 0.f;
    float forward_back = 0.f;
    float right_left = 0.f;
    bool walking = false, running = false, walking_side = false;
};

// Applies every set flag's row in table order, later rows overriding;
// `e` carries the values kept from the previous step (speed factors).
void apply_stance_effects(StanceEffect& e, const StanceFlags& f);
