// A wave level under load: level 3 of "GamePlay 1" with 40 framework zombies
// and 20 NPC enemies (shooters and zombies, all alerted) fighting the
// player, who holds the trigger. The enemies keep the health they ship with
// and die: besides the player's own shots, a killing hit lands on the next
// living enemy every kill_every frames (three kills a second), as the
// player's shots do, so corpses fall, lie and are removed, the level's
// zombie manager sends its waves and the kills pay; fresh enemies keep 40
// zombies and 20 NPCs standing. Only the player is kept alive (a dead player ends the
// level, and nothing more is measured), with rounds for the whole run, and
// the level's own ends are held off: the countdown never runs out and the
// enemy count never reaches 0.
//
// The game logic's cost per frame is the frame of that level minus the same
// frame with every game and framework component switched off (physics,
// crowds and the rest of the engine still run, nobody dies); it is printed
// beside the engine's empty frame, measured in the same run. Targets: under
// 1 ms of game logic per frame, and the fight still on at the end (game time
// running) with enemies killed and removed during the run.
#include <benchmark/benchmark.h>

#include "bench_support.h"

#include <cstdio>
#include <string>

#include "enemies/npc_vision.h"
#include "match/enemy_left.h"
#include "match/game_manager.h"
#include "match/score_script.h"
#include "match/timers.h"
#include "match/zombies_manager.h"
#include "platform/engine/engine.h"
#include "packages/fps/fps_body_part.h"
#include "packages/fps/fps_player.h"
#include "packages/fps/fps_weapon.h"
#include "packages/fps/fps_zombie.h"
#include "packages/inventory/npc_enemy.h"
#include "platform/prefs/preference_store.h"
#include "platform/scene/scene_manager.h"

namespace {

constexpr float frame_seconds = 1.f / 60.f;

engine::EngineConfig quiet() { return engine::EngineConfig{.prefs_path = ":memory:", .seed = 1, .log_echo = false}; }

constexpr int kill_every = 20; // frames

struct Fight {
    engine::Engine e{quiet()};
    engine::TemplateRef zombie, shooter, npc_zombie;
    engine::vec3 centre{0.f};
    int frame = 0;
    int kills = 0; // killing hits the bench dealt
    bool logic = true;

    explicit Fight(bool with_logic) : logic(with_logic) {
        e.prefs().set_int("level", 3);
        if (!e.scenes().load_now("GamePlay 1")) std::abort();
        e.step(frame_seconds);
        auto& scenes = e.scenes();
        std::string error;
        zombie = scenes.find_template("Zombie", error);
        shooter = scenes.find_template("NpcShooter", error);
        npc_zombie = scenes.find_template("NpcZombie", error);
        // Rings round the player, who stands at the spawn.
        centre = e.find("Player")->position();
        for (int i = 0; i < 40; ++i) add_zombie(i);
        for (int i = 0; i < 20; ++i) add_npc(i);
        e.find("Player")->get_component<fps::FpsPlayer>()->hitPoints = 1'000'000'000;
        for (auto* w : e.find("Player")->get_components_in_children<fps::FpsWeapon>(true)) w->ammo = 1'000'000'000;
        // The fight goes on: the survival countdown never runs out, the
        // counting objective never reaches 0.
        for (auto* t : e.find_objects_of_type<Timers>()) t->timess = 1'000'000'000;
        for (auto* l : e.find_objects_of_type<EnemyLeft>()) l->myenemiesleft = 1'000'000'000;
        e.input().set_button(engine::InputButton::Fire1, true);
        if (!logic) switch_off_game();
        for (int i = 0; i < 120; ++i) step(); // crowds settle, caches warm
    }
    void add_zombie(int i) {
        const float a = 6.2831853f * float(i % 40) / 40.f;
        e.instantiate(zombie, centre + engine::vec3{std::sin(a) * 12.f, -1.1f, 8.f + std::cos(a) * 8.f},
                      engine::quat_identity);
    }
    void add_npc(int i) {
        const float a = 6.2831853f * float(i % 20) / 20.f;
        auto* o = e.instantiate(i % 2 ? npc_zombie : shooter,
                                centre + engine::vec3{std::sin(a) * 16.f, -1.1f, 18.f + std::cos(a) * 10.f},
                                engine::quat_identity);
        o->get_component<inventory::NpcEnemy>()->alerted = true;
    }
    // A killing hit on the first living enemy, zombies and NPCs in turn, then
    // the fight is brought back to 40 zombies and 20 NPCs standing (whoever
    // made the dead: these hits, the player's shots), so the frames of the
    // run are of the same fight as the baseline's.
    void churn() {
        int zombies = 0, npcs = 0;
        bool hit = false;
        const bool npc_turn = kills % 2 == 1;
        for (auto* n : e.find_objects_of_type<inventory::NpcEnemy>()) {
            if (n->health <= 0) continue;
            if (npc_turn && !hit) {
                n->apply_damage(fps::Hit{.damage = 1'000'000, .by_player = true});
                hit = true;
                continue;
            }
            ++npcs;
        }
        for (auto* z : e.find_objects_of_type<fps::FpsZombie>()) {
            if (z->hitPoints <= 0) continue;
            if (!npc_turn && !hit) {
                z->apply_damage(fps::Hit{.damage = 1'000'000, .by_player = true});
                hit = true;
                continue;
            }
            ++zombies;
        }
        ++kills;
        for (; zombies < 40; ++zombies) add_zombie(kills + zombies);
        for (; npcs < 20; ++npcs) add_npc(kills + npcs);
    }
    void step() {
        if (logic && ++frame % kill_every == 0) churn();
        e.step(frame_seconds);
    }
    template <class T>
    void off() {
        for (auto* c : e.find_objects_of_type<T>()) c->set_enabled(false);
    }
    void switch_off_game() {
        off<fps::FpsZombie>();
        off<inventory::NpcShooter>();
        off<inventory::NpcZombie>();
        off<NPCVision>();
        off<fps::FpsPlayer>();
        off<fps::FpsWeapon>();
        off<GameManager>();
        off<ScoreScript>();
        off<Timers>();
        off<ZombiesManager>();
        off<EnemyLeft>();
    }
};

Fight& with_logic() {
    static Fight f(true);
    return f;
}
Fight& without_logic() {
    static Fight f(false);
    return f;
}
engine::Engine& empty() {
    static engine::Engine e{quiet()};
    return e;
}

void wave_level_frame(benchmark::State& state) {
    Fight& f = with_logic();
    for (auto _ : state) f.step();
}
void wave_level_frame_logic_off(benchmark::State& state) {
    Fight& f = without_logic();
    for (auto _ : state) f.step();
}
void empty_engine_frame(benchmark::State& state) {
    engine::Engine& e = empty();
    for (auto _ : state) e.step(frame_seconds);
}

BENCHMARK(wave_level_frame)->Unit(benchmark::kMicrosecond)->MinTime(1.0);
BENCHMARK(wave_level_frame_logic_off)->Unit(benchmark::kMicrosecond)->MinTime(1.0);
BENCHMARK(empty_engine_frame)->Unit(benchmark::kMicrosecond)->MinTime(0.3);

// The time of the benchmark whose name starts with `name` and a '/' (or is it).
double time_of(const bench::Times& t, const std::string& name) {
    for (const auto& [n, v] : t)
        if (n == name || n.rfind(name + "/", 0) == 0) return v;
    return 0.0;
}

} // namespace

int main(int argc, char** argv) {
    auto r = bench::run_all(argc, argv);
    if (!r) return 2;
    const double full = time_of(r->cpu, "wave_level_frame"), bare = time_of(r->cpu, "wave_level_frame_logic_off");
    const double empty_frame = time_of(r->cpu, "empty_engine_frame");
    if (full <= 0.0 || bare <= 0.0) return bench::verdict(true); // filtered run: nothing to compare
    Fight& f = with_logic();
    std::printf("after the run: %d frames, %d killing hits dealt (the dead replaced), time scale %.2f, zombies %zu, NPCs %zu, "
                "score %d\n",
                f.frame, f.kills, f.e.time().time_scale(), f.e.find_objects_of_type<fps::FpsZombie>().size(),
                f.e.find_objects_of_type<inventory::NpcEnemy>().size(), f.e.prefs().get_int("score"));
    const double logic = full - bare;
    std::printf("wave level, 40 zombies + 20 NPCs: frame %.1f us, of which game logic %.1f us; "
                "empty engine frame %.2f us (logic = %.0fx the empty frame)\n",
                full, logic, empty_frame, empty_frame > 0 ? logic / empty_frame : 0.0);
    bool ok = bench::figure("wave level: the fight still on at the end (game time running)",
                            f.e.time().time_scale() > 0.f);
    ok = bench::figure("wave level: enemies killed during the run", f.kills, "", ">=", 10) && ok;
    ok = bench::figure("wave level: game logic per frame, with deaths", logic, "us", "<", 1000.0) && ok;
    return bench::verdict(ok);
}
