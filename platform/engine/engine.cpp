#include "platform/engine/engine.h"

#include <algorithm>
#include <chrono>
#include <unordered_set>
#include <cstdio>

#include <fmt/format.h>

#include "platform/prefs/preference_store.h"
#include "platform/scene/scene_manager.h"

namespace engine {

// ---- construction -----------------------------------------------------------
namespace {
std::uint64_t clock_seed() {
    return static_cast<std::uint64_t>(std::chrono::steady_clock::now().time_since_epoch().count());
}
} // namespace

Engine::Engine(EngineConfig config)
    : Runtime(*this, config.seed.value_or(clock_seed()), config.assets_root),
      config_(std::move(config)),
      device_(log_, &stop_) {
    log_.set_echo(config_.log_echo);
    device_.set_open_urls(config_.open_urls);
    prefs_ = std::make_unique<PreferenceStore>(config_.prefs_path, log_);
    scenes_ = std::make_unique<SceneManager>(*this);
    set_services({&input_, &device_, prefs_.get(), scenes_.get()});
    for (SystemFactory make : system_factories()) add_system(make(*this));
}

Engine::~Engine() {
    // The objects and systems go while the services they may use still exist.
    shut_down();
    scenes_.reset();
    prefs_.reset();
}

void Engine::notify_scene_loaded() {
    Runtime::notify_scene_loaded();
    // A scene change is a pause the player expects: write the journal back.
    prefs_->request_checkpoint();
}

// ---- the frame ----------------------------------------------------------------------
void Engine::step(float real_seconds) {
    // A clock that went backwards (or gave NaN) counts as no time at all;
    // NaN would otherwise stick in game time for good.
    if (!(real_seconds > 0.f)) real_seconds = 0.f;
    time_.unscaled_frame_time_ = std::min(real_seconds, time_.max_frame_time_);
    time_.frame_time_ = time_.suspended_ ? 0.f : time_.unscaled_frame_time_ * time_.time_scale_;
    time_.game_time_ += time_.frame_time_;
    time_.real_time_ += real_seconds;
    ++time_.frame_count_;
    using clock = std::chrono::steady_clock;
    auto mark = clock::now();
    // Time since the last mark into `slot`, in milliseconds.
    const auto lap = [&mark](float& slot) {
        const auto now = clock::now();
        slot = std::chrono::duration<float, std::milli>(now - mark).count();
        mark = now;
    };
    input_.begin_frame();
    // Start-ups before the UI routes the pointer: no click or drag reaches a
    // component that has not started.
    run_pending_starts();
    for (auto& s : systems_) s->begin_frame();

    // 1. start-up (of anything begin_frame work made)
    run_pending_starts();
    lap(phase_times_.input);

    // 2. physics steps
    time_.physics_accumulator_ += time_.frame_time_;
    const double fixed = time_.fixed_step_;
    while (time_.physics_accumulator_ + 1e-9 >= fixed && fixed > 0.0) {
        time_.physics_accumulator_ -= fixed;
        run_pending_starts();
        time_.in_physics_step_ = true;
        dispatch(tick_physics, &Component::on_physics_step);
        for (auto& s : systems_) s->simulate(time_.fixed_step_);
        for (auto& s : systems_) s->deliver_events();
        time_.in_physics_step_ = false;
    }
    if (time_.physics_accumulator_ < 0.0) time_.physics_accumulator_ = 0.0;
    lap(phase_times_.physics);

    // 3. frame hooks
    run_pending_starts();
    dispatch(tick_frame, &Component::on_frame);
    for (auto& s : systems_) s->frame(time_.frame_time_);
    lap(phase_times_.frame);

    // 4. timed sequences
    scheduler_.run_due(time_.game_time_, time_.frame_count_);
    lap(phase_times_.sequences);

    // 5. animation
    for (auto& s : systems_) s->animate(time_.frame_time_);
    lap(phase_times_.animation);

    // 6. after-frame hooks
    run_pending_starts();
    dispatch(tick_after_frame, &Component::on_after_frame);
    lap(phase_times_.after_frame);

    // 7. rendering
    for (auto& s : systems_) s->render();
    lap(phase_times_.render);

    // 8. end of frame
    end_frame();
    lap(phase_times_.end);
}

void Engine::end_frame() {
    run_due_destroys();
    // Objects that destroyed themselves while being created go now.
    if (scenes_->apply_pending()) run_due_destroys();
    collect_destroyed();
    prefs_->end_frame();
}

} // namespace engine
