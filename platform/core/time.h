#pragma once
// Game time. `frame_time` is the real frame time (clamped, so a stall does
// not explode the simulation) times the game-time scale; the physics step
// length is fixed. Inside a physics step, frame_time() is the step length.
#include <cstdint>

namespace engine {

class Time {
public:
    // Seconds of game time this frame (the fixed step inside physics steps).
    float frame_time() const { return in_physics_step_ ? fixed_step_ : frame_time_; }
    float unscaled_frame_time() const { return unscaled_frame_time_; }
    // Seconds per physics step; default 0.02.
    float fixed_step() const { return fixed_step_; }
    void set_fixed_step(float seconds) { fixed_step_ = seconds > 0.f ? seconds : fixed_step_; }
    // Game-time scale; 1 by default, 0 freezes physics, animation and waits.
    float time_scale() const { return time_scale_; }
    void set_time_scale(float s) { time_scale_ = s > 0.f ? s : 0.f; }
    // Set while something outside the game covers the screen (an advert, as
    // a phone's own activity stops the game under it): game time stands
    // still whatever the scale, and sound holds its place. The scale is left
    // as the game set it, so the game comes back exactly as it was. Off by
    // default.
    bool suspended() const { return suspended_; }
    void set_suspended(bool on) { suspended_ = on; }
    // Game time is flowing: a scale above 0 and nothing covering the game.
    bool running() const { return time_scale_ > 0.f && !suspended_; }
    // Longest real frame time taken into account, seconds; default 0.25.
    float max_frame_time() const { return max_frame_time_; }
    void set_max_frame_time(float s) { max_frame_time_ = s; }

    double game_time() const { return game_time_; }
    double real_time() const { return real_time_; }
    std::int64_t frame_count() const { return frame_count_; }
    bool in_physics_step() const { return in_physics_step_; }

private:
    friend class Engine;
    float frame_time_ = 0.f;
    float unscaled_frame_time_ = 0.f;
    float fixed_step_ = 0.02f;
    float time_scale_ = 1.f;
    float max_frame_time_ = 0.25f;
    double game_time_ = 0.0;
    double real_time_ = 0.0;
    double physics_accumulator_ = 0.0;
    std::int64_t frame_count_ = 0;
    bool in_physics_step_ = false;
    bool suspended_ = false;
};

} // namespace engine
