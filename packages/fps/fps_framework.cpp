/*
 * Holds what the weapons, enemies and blasts of one engine share. Components register themselves
 * and are kept as references that are tested for null, so destroyed ones drop out.
 * start_bullet_time lowers the time scale, and frame counts down and restores it.
 */
#include "packages/fps/fps_framework.h"

#include <cassert>
#include <cmath>

#include "platform/engine/engine.h"
#include "packages/fps/enemy_threat.h"
#include "packages/fps/fps_weapon.h"

namespace fps {

FpsWeapon* FpsFramework::current_weapon() const { return current_.get(); }
void FpsFramework::set_current_weapon(FpsWeapon& w) { current_ = w; }

const EnemyThreat* FpsFramework::threat() const { return threat_.get(); }
void FpsFramework::set_threat(EnemyThreat& t) { threat_ = t; }
void FpsFramework::clear_threat(EnemyThreat& t) {
    if (threat_.get() == &t) threat_ = nullptr;
}

void FpsFramework::start_bullet_time() {
    engine_.time().set_time_scale(bullet_time_scale);
    // A further head shot restarts the countdown and does not add to it: with 0.4 s left it goes
    // back to 1.5.
    bullet_left_ = bullet_time_seconds;
    engine_.log().info("bullet time");
}

void FpsFramework::frame(float) {
    if (bullet_left_ <= 0.f) return;
    // Real time is needed here: counted in game time at scale 0.3, 1.5 seconds would last 5.
    bullet_left_ -= engine_.time().unscaled_frame_time();
    if (bullet_left_ > 0.f) return;
    bullet_left_ = 0.f;
    // A panel that paused the game meanwhile keeps its pause.
    if (std::abs(engine_.time().time_scale() - bullet_time_scale) < 1e-6f) engine_.time().set_time_scale(1.f);
}

void FpsFramework::remove_target(engine::Component& c) {
    std::erase_if(targets_, [&](const engine::Ref<engine::Component>& r) { return r == nullptr || r.get() == &c; });
}

// Returns a separate list, so targets may be removed while a caller loops over it. The raw
// pointers do not outlive their components, so callers that destroy things should hold a Ref.
std::vector<engine::Component*> FpsFramework::targets() {
    std::erase_if(targets_, [](const engine::Ref<engine::Component>& r) { return r == nullptr; });
    std::vector<engine::Component*> out;
    out.reserve(targets_.size());
    for (const auto& r : targets_) out.push_back(r.get());
    return out;
}

ENGINE_SYSTEM(FpsFramework, 50);

FpsFramework& framework(engine::Engine& engine) {
    FpsFramework* f = engine.system<FpsFramework>();
    assert(f && "the framework is registered with every engine");
    return *f;
}

} // namespace fps
