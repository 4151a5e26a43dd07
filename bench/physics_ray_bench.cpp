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
// ray does not bring it up to date. Target: ray 1 / ray 10 at most 1
// (medians of per-frame times, both measured in one run).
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

#include "platform/engine/engine.h"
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

// Frames of a level where things move: 50 of the boxes shift, the engine
// steps, then the frame's rays go out, and one of them is timed on its own:
// ray 1 on some frames, ray 10 on others. Both positions are measured in one
// run, frame by frame, so they meet the same level and the same machine.
// Each timed ray is timed twice, on two frames running, once at each
// position, and which position comes first alternates: a ray met again a
// frame later finds its part of the level nearer in the caches, and each
// position gets that as often as the other. The rays sent before ray 10 come
// from the other half of the list, so they do not bring in the timed ray's
// own input. Medians of the per-frame wall times: a frame the machine gave
// to another program spoils one sample, not the mean.
constexpr int moved_per_frame = 50;
constexpr int rays_per_frame = 10;
constexpr int frames_timed = 8000; // 4,000 at each position

struct NthRay {
    std::vector<double> first_ns, tenth_ns;
};
NthRay nth_ray;

void first_and_tenth_ray_of_a_frame(benchmark::State& state) {
    Scene& s = scene();
    const std::size_t groups = s.boxes.size() / moved_per_frame;
    for (auto _ : state) {
        nth_ray.first_ns.clear();
        nth_ray.tenth_ns.clear();
        for (std::size_t frame = 0; frame < static_cast<std::size_t>(frames_timed); ++frame) {
            // Each group of boxes goes one way on one turn and back on the
            // next: the level stays as it was.
            const float shift = (frame / groups) % 2 ? -0.25f : 0.25f;
            for (int i = 0; i < moved_per_frame; ++i) {
                GameObject& o = s.boxes[(frame % groups) * moved_per_frame + static_cast<std::size_t>(i)]->game_object();
                o.set_position(o.position() + vec3(shift, 0.f, 0.f));
            }
            s.engine.step(0.02f);
            const std::size_t pair = frame / 2;
            const bool tenth = (frame + pair) % 2 == 1; // pairs alternate which position goes first
            const std::size_t timed = pair * rays_per_frame;
            if (tenth)
                for (int k = 1; k < rays_per_frame; ++k)
                    benchmark::DoNotOptimize(broad_phase(s.rays[(timed + ray_count / 2 + static_cast<std::size_t>(k)) % ray_count]));
            const Ray& r = s.rays[timed % ray_count];
            const auto t0 = std::chrono::steady_clock::now();
            benchmark::DoNotOptimize(broad_phase(r));
            const auto t1 = std::chrono::steady_clock::now();
            (tenth ? nth_ray.tenth_ns : nth_ray.first_ns).push_back(std::chrono::duration<double, std::nano>(t1 - t0).count());
        }
    }
}

BENCHMARK(physics_world_raycast);
BENCHMARK(brute_force_raycast);
BENCHMARK(cached_boxes_raycast);
BENCHMARK(first_and_tenth_ray_of_a_frame)->Iterations(1)->Unit(benchmark::kMillisecond);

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
    if (!nth_ray.first_ns.empty() && nth_ray.first_ns.size() == nth_ray.tenth_ns.size()) {
        const double first = bench::percentile(nth_ray.first_ns, 0.5), tenth = bench::percentile(nth_ray.tenth_ns, 0.5);
        const auto mean = [](const std::vector<double>& v) {
            double sum = 0.0;
            for (double x : v) sum += x;
            return sum / static_cast<double>(v.size());
        };
        std::printf("ray 1 of a frame: median %.0f ns (mean %.0f); ray %d: median %.0f ns (mean %.0f); %zu frames each\n",
                    first, mean(nth_ray.first_ns), rays_per_frame, tenth, mean(nth_ray.tenth_ns), nth_ray.first_ns.size());
        const double ratio = first / tenth;
        std::printf("ratio: %.2f (target <= 1) first ray after a frame with %d moved colliders / ray %d of the frame, medians\n",
                    ratio, moved_per_frame, rays_per_frame);
        ok = ok && ratio <= 1.0;
    } else {
        ok = false;
    }
    return bench::verdict(ok);
}
