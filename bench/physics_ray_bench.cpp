// Ray casts against 1,000 box colliders scattered over a level-sized
// volume: PhysicsWorld::raycast (Bullet's bounding-volume tree) against a
// brute-force loop that asks every collider for its world shape, tests the
// ray against its bounding box and then against the box itself, keeping the
// nearest hit. Both answer the same question (nearest solid hit, a ray
// starting inside a collider passes out of it); the answers are compared
// before timing. Target: the broad phase at least 10x faster.
//
// For scale only, a second loop tests precomputed world boxes (what a flat
// list without a tree would cost once the boxes are cached).
//
// The first ray after a frame in which colliders moved costs no more than
// the tenth of that frame: the step leaves the world in sync, so the first
// ray does not bring it up to date. Target: ray 1 / ray 10 at most 1.
#include <benchmark/benchmark.h>

#include "bench_support.h"

#include <chrono>
#include <cmath>
#include <cstdio>
#include <limits>
#include <map>
#include <random>
#include <string>
#include <vector>

#include "platform/core/engine.h"
#include "platform/physics/box_collider.h"
#include "platform/physics/physics_world.h"

namespace {

using namespace engine;

constexpr int collider_count = 1000;
constexpr int ray_count = 512;

struct Ray {
    vec3 origin;
    vec3 direction;
};

struct Scene {
    Engine engine{EngineConfig{.prefs_path = ":memory:", .seed = 1, .log_echo = false}};
    std::vector<BoxCollider*> boxes;
    std::vector<vec3> box_min, box_max;
    std::vector<Ray> rays;

    Scene() {
        std::mt19937 rng(7);
        std::uniform_real_distribution<float> across(-100.f, 100.f), up(0.f, 20.f), size(0.5f, 3.f),
            angle(0.f, 360.f), unit(-1.f, 1.f);
        for (int i = 0; i < collider_count; ++i) {
            GameObject& o = engine.create_object("Box");
            o.set_position({across(rng), up(rng), across(rng)});
            o.set_euler_angles({angle(rng), angle(rng), angle(rng)});
            auto* b = o.add_component<BoxCollider>();
            b->size = {size(rng), size(rng), size(rng)};
            boxes.push_back(b);
            box_min.push_back(b->bounds_min());
            box_max.push_back(b->bounds_max());
        }
        for (int i = 0; i < ray_count; ++i) {
            vec3 d;
            do d = {unit(rng), unit(rng) * 0.3f, unit(rng)};
            while (glm::length(d) < 0.1f);
            rays.push_back({{across(rng), up(rng), across(rng)}, glm::normalize(d)});
        }
        engine.step(0.02f);
    }
};

Scene& scene() {
    static Scene s;
    return s;
}

// Slab test: entry and exit distances of a ray through a box.
bool slab(vec3 o, vec3 d, vec3 lo, vec3 hi, float& t_in, float& t_out) {
    t_in = 0.f;
    t_out = std::numeric_limits<float>::infinity();
    for (int a = 0; a < 3; ++a) {
        if (std::abs(d[a]) < 1e-12f) {
            if (o[a] < lo[a] || o[a] > hi[a]) return false;
            continue;
        }
        float t0 = (lo[a] - o[a]) / d[a], t1 = (hi[a] - o[a]) / d[a];
        if (t0 > t1) std::swap(t0, t1);
        t_in = std::max(t_in, t0);
        t_out = std::min(t_out, t1);
        if (t_in > t_out) return false;
    }
    return true;
}

// Nearest hit by asking every collider, as a world without a broad phase must.
float brute_force(const Ray& r) {
    float best = std::numeric_limits<float>::infinity();
    for (const BoxCollider* b : scene().boxes) {
        const ColliderShape s = b->world_shape();
        vec3 lo, hi;
        shape_bounds(s, lo, hi);
        float t0, t1;
        if (!slab(r.origin, r.direction, lo, hi, t0, t1) || t0 >= best) continue;
        const quat inv = glm::inverse(s.rotation);
        const vec3 o = inv * (r.origin - s.position), d = inv * r.direction;
        if (!slab(o, d, -s.half_extents, s.half_extents, t0, t1)) continue;
        if (glm::all(glm::lessThanEqual(glm::abs(o), s.half_extents))) continue; // starts inside
        best = std::min(best, t0);
    }
    return best;
}

float cached_boxes(const Ray& r) {
    float best = std::numeric_limits<float>::infinity();
    const auto& lo = scene().box_min;
    const auto& hi = scene().box_max;
    for (std::size_t i = 0; i < lo.size(); ++i) {
        float t0, t1;
        if (slab(r.origin, r.direction, lo[i], hi[i], t0, t1) && t0 > 0.f) best = std::min(best, t0);
    }
    return best;
}

float broad_phase(const Ray& r) {
    RaycastHit hit;
    return scene().engine.system<PhysicsWorld>()->raycast(r.origin, r.direction, hit) ? hit.distance
                                                                                     : std::numeric_limits<float>::infinity();
}

void physics_world_raycast(benchmark::State& state) {
    std::size_t i = 0;
    for (auto _ : state) benchmark::DoNotOptimize(broad_phase(scene().rays[i++ % ray_count]));
    state.SetItemsProcessed(static_cast<std::int64_t>(state.iterations()));
}

void brute_force_raycast(benchmark::State& state) {
    std::size_t i = 0;
    for (auto _ : state) benchmark::DoNotOptimize(brute_force(scene().rays[i++ % ray_count]));
    state.SetItemsProcessed(static_cast<std::int64_t>(state.iterations()));
}

void cached_boxes_raycast(benchmark::State& state) {
    std::size_t i = 0;
    for (auto _ : state) benchmark::DoNotOptimize(cached_boxes(scene().rays[i++ % ray_count]));
    state.SetItemsProcessed(static_cast<std::int64_t>(state.iterations()));
}

// One frame of a level where things move: 50 of the boxes shift, the engine
// steps, then the frame's rays go out. Ray `nth` of the frame is timed on its
// own (the rays before it go out untimed), so ray 1 and ray 10 meet the same
// rays over a run and differ only in where they fall in the frame.
constexpr int moved_per_frame = 50;
constexpr int rays_per_frame = 10;
constexpr int frames_timed = 4000;

void nth_ray_of_a_frame(benchmark::State& state) {
    const int nth = static_cast<int>(state.range(0));
    Scene& s = scene();
    std::size_t frame = 0;
    for (auto _ : state) {
        const float shift = frame % 2 ? -0.25f : 0.25f; // back and forth: the level stays as it was
        for (int i = 0; i < moved_per_frame; ++i) {
            GameObject& o = s.boxes[(frame * moved_per_frame + static_cast<std::size_t>(i)) % s.boxes.size()]->game_object();
            o.set_position(o.position() + vec3(shift, 0.f, 0.f));
        }
        s.engine.step(0.02f);
        // The timed ray is the same for every `nth`; the ones before it differ.
        const std::size_t timed = (frame / 2) * rays_per_frame;
        for (int k = 1; k < nth; ++k) benchmark::DoNotOptimize(broad_phase(s.rays[(timed + k) % ray_count]));
        const Ray& r = s.rays[timed % ray_count];
        const auto t0 = std::chrono::steady_clock::now();
        benchmark::DoNotOptimize(broad_phase(r));
        const auto t1 = std::chrono::steady_clock::now();
        state.SetIterationTime(std::chrono::duration<double>(t1 - t0).count());
        ++frame;
    }
}

BENCHMARK(physics_world_raycast);
BENCHMARK(brute_force_raycast);
BENCHMARK(cached_boxes_raycast);
BENCHMARK(nth_ray_of_a_frame)->Arg(1)->Arg(rays_per_frame)->UseManualTime()->Iterations(frames_timed)->Unit(benchmark::kNanosecond);

} // namespace

int main(int argc, char** argv) {
    // Same answers first: a fast wrong ray cast is no use.
    int hits = 0, mismatches = 0;
    for (const Ray& r : scene().rays) {
        const float a = broad_phase(r), b = brute_force(r);
        if (std::isinf(a) != std::isinf(b) || (!std::isinf(a) && std::abs(a - b) > 1e-3f)) ++mismatches;
        hits += !std::isinf(a);
    }
    std::printf("%d of %d rays hit; %d answers differ from the brute force\n", hits, ray_count, mismatches);

    const auto times = bench::run_all(argc, argv);
    if (!times) return 1;

    bool ok = mismatches == 0;
    const bench::Times& ns = times->cpu;
    if (ns.count("physics_world_raycast") && ns.count("brute_force_raycast")) {
        const double ratio = ns.at("brute_force_raycast") / ns.at("physics_world_raycast");
        std::printf("ratio: %.1f (target >= 10) brute force / broad phase, %d colliders; %.0f rays per second\n",
                    ratio, collider_count, 1e9 / ns.at("physics_world_raycast"));
        ok = ok && ratio >= 10.0;
        if (ns.count("cached_boxes_raycast"))
            std::printf("for scale: %.1f cached-box loop / broad phase\n",
                        ns.at("cached_boxes_raycast") / ns.at("physics_world_raycast"));
    } else {
        ok = false;
    }
    // Manual time: what the one timed ray took on the wall clock.
    const bench::Times& wall = times->real;
    const auto name = [](int nth) {
        return "nth_ray_of_a_frame/" + std::to_string(nth) + "/iterations:" + std::to_string(frames_timed) + "/manual_time";
    };
    const std::string first = name(1), tenth = name(rays_per_frame);
    if (wall.count(first) && wall.count(tenth)) {
        const double ratio = wall.at(first) / wall.at(tenth);
        std::printf("ratio: %.2f (target <= 1) first ray after a frame with %d moved colliders / ray %d of the frame\n",
                    ratio, moved_per_frame, rays_per_frame);
        ok = ok && ratio <= 1.0;
    } else {
        ok = false;
    }
    return bench::verdict(ok);
}
