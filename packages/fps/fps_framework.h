#pragma once
// FpsFramework: the first-person framework's per-engine state.
//   - The current weapon: the framework weapon that most recently started up
//     or was drawn again (see FpsWeapon). Read by the match controller.
//   - Bullet time: a short slow-down of game time after a head shot.
//     Game time runs at `bullet_time_scale` for `bullet_time_seconds` of real
//     time, then goes back to 1, unless something else (a pause panel) has
//     changed the scale meanwhile: that change is kept.
//   - Blast targets: what a grenade's explosion can reach.
//   - The last hit report: what the player's latest shot or blast did to
//     the thing it hit (written by the thing hit, read by the shooter for
//     the HUD's feedback).
//   - The level's threat: the enabled EnemyThreat (the newest wins), whose
//     numbers enemies take when they start up.
#include <vector>

#include "platform/core/component.h"
#include "platform/core/handle.h"
#include "platform/core/system.h"
#include "packages/fps/match_calls.h"

namespace engine {
class Engine;
}

namespace fps {

class FpsWeapon;
class EnemyThreat;

// What one hit by the player did: filled in by whatever took the damage.
struct HitReport {
    bool landed = false;       // something that takes damage took it
    bool head = false;         // through a head
    bool kill = false;         // the killing hit
    const char* what = "";     // what was hit, for the kill line ("Zombie")
};

class FpsFramework : public engine::EngineSystem {
public:
    explicit FpsFramework(engine::Engine& engine) : match_calls(make_match_calls(engine)), engine_(engine) {}

    // How this engine's framework and NPCs reach the game's match logic.
    MatchCalls match_calls;

    // Cleared by the shooter before each hit; see HitReport.
    HitReport hit_report;
    void report_hit(bool head, bool kill, const char* what) {
        hit_report.landed = true;
        hit_report.head = hit_report.head || head;
        hit_report.kill = hit_report.kill || kill;
        hit_report.what = what;
    }

    float bullet_time_scale = 0.3f;   // default 0.3
    float bullet_time_seconds = 1.5f; // real seconds; default 1.5

    FpsWeapon* current_weapon() const;
    void set_current_weapon(FpsWeapon& w);

    void start_bullet_time();
    bool in_bullet_time() const { return bullet_left_ > 0.f; }

    // Things a blast can hurt (Damageable components), added while enabled.
    void add_target(engine::Component& c) { targets_.emplace_back(c); }
    void remove_target(engine::Component& c);
    std::vector<engine::Component*> targets();

    // Null while no level's threat is enabled.
    const EnemyThreat* threat() const;
    void set_threat(EnemyThreat& t);
    void clear_threat(EnemyThreat& t); // only if `t` is the current one

    void frame(float frame_seconds) override;

private:
    engine::Engine& engine_;
    engine::Ref<FpsWeapon> current_;
    float bullet_left_ = 0.f;
    std::vector<engine::Ref<engine::Component>> targets_;
    engine::Ref<EnemyThreat> threat_;
};

FpsFramework& framework(engine::Engine& engine);

} // namespace fps
