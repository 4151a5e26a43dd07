// A wave level under load: level 3 of "GamePlay 1" with 40 framework zombies
// and 20 NPC enemies (shooters and zombies, all alerted) fighting the
// player, who holds the trigger. The game logic's cost per frame is the
// frame of that level minus the same frame with every game and framework
// component switched off (physics, crowds and the rest of the engine still
// run); it is printed beside the engine's empty frame, measured in the same
// run. Target: under 1 ms of game logic per frame.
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

struct Fight {
    engine::Engine e{quiet()};
    explicit Fight(bool logic) {
        e.prefs().set_int("level", 3);
        if (!e.scenes().load_now("GamePlay 1")) std::abort();
        e.step(frame_seconds);
        auto& scenes = e.scenes();
        std::string error;
        const engine::TemplateRef zombie = scenes.find_template("Zombie", error);
        const engine::TemplateRef shooter = scenes.find_template("NpcShooter", error);
        const engine::TemplateRef npc_zombie = scenes.find_template("NpcZombie", error);
        // Rings round the player, who stands at the spawn.
        const engine::vec3 centre = e.find("Player")->position();
        for (int i = 0; i < 40; ++i) {
            const float a = 6.2831853f * float(i) / 40.f;
            e.instantiate(zombie, centre + engine::vec3{std::sin(a) * 12.f, -1.1f, 8.f + std::cos(a) * 8.f},
                          engine::quat_identity);
        }
        for (int i = 0; i < 20; ++i) {
            const float a = 6.2831853f * float(i) / 20.f;
            auto* o = e.instantiate(i % 2 ? npc_zombie : shooter,
                                    centre + engine::vec3{std::sin(a) * 16.f, -1.1f, 18.f + std::cos(a) * 10.f},
                                    engine::quat_identity);
            o->get_component<inventory::NpcEnemy>()->alerted = true;
        }
        auto* p = e.find("Player")->get_component<fps::FpsPlayer>();
        p->hitPoints = 1'000'000'000;
        e.find_path("Player/Eyes/Pistol")->get_component<fps::FpsWeapon>()->ammo = 1'000'000'000;
        for (auto* z : e.find_objects_of_type<fps::FpsZombie>()) z->hitPoints = 1'000'000'000;
        for (auto* n : e.find_objects_of_type<inventory::NpcEnemy>()) n->health = 1'000'000'000;
        // The fight goes on: the survival countdown never runs out.
        for (auto* t : e.find_objects_of_type<Timers>()) t->timess = 1'000'000'000;
        e.input().set_button(engine::InputButton::Fire1, true);
        if (!logic) switch_off_game();
        for (int i = 0; i < 120; ++i) e.step(frame_seconds); // crowds settle, caches warm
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
    for (auto _ : state) f.e.step(frame_seconds);
}
void wave_level_frame_logic_off(benchmark::State& state) {
    Fight& f = without_logic();
    for (auto _ : state) f.e.step(frame_seconds);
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
    {
        Fight& f = with_logic();
        std::printf("after the run: time scale %.2f, zombies %zu, NPCs %zu\n", f.e.time().time_scale(),
                    f.e.find_objects_of_type<fps::FpsZombie>().size(),
                    f.e.find_objects_of_type<inventory::NpcEnemy>().size());
    }
    const double logic = full - bare;
    std::printf("wave level, 40 zombies + 20 NPCs: frame %.1f us, of which game logic %.1f us; "
                "empty engine frame %.2f us (logic = %.0fx the empty frame)\n",
                full, logic, empty_frame, empty_frame > 0 ? logic / empty_frame : 0.0);
    std::printf("target: game logic under 1000 us per frame\n");
    return bench::verdict(logic < 1000.0);
}
