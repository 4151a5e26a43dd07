#include "platform/navigation/navigation_world.h"

#include <algorithm>
#include <chrono>
#include <cmath>
#include <limits>
#include <thread>

#include <DetourCommon.h>
#include <DetourCrowd.h>
#include <fmt/format.h>
#include <fmt/ranges.h>

#include "platform/engine/engine.h"
#include "platform/core/recorders.h"
#include "platform/navigation/crowd_budget.h"
#include "platform/navigation/internal/detour_mesh.h"
#include "platform/navigation/nav_mesh_agent.h"
#include "platform/navigation/nav_mesh_input.h"
#include "platform/render/camera.h"
#include "platform/scene/scene_manager.h"

namespace engine {

ENGINE_SYSTEM(NavigationWorld, 20);

namespace {

[[maybe_unused]] const bool navigation_recorder = register_recorder("navigation", [](Engine& e) {
    std::vector<std::string> lines;
    if (const auto* w = e.system<NavigationWorld>()) lines = w->recorded();
    return lines;
});

// An agent this close (m) to the end of its path, or to its stopping
// distance, has arrived; the crowd itself only ever creeps up on the goal.
constexpr float arrive_tolerance = 0.05f;
// Slowest approach speed (m/s) while braking, so arrival takes finite time.
constexpr float braking_floor_speed = 0.5f;
// A destination moved by less than this (m) slides the end of the current
// path instead of planning a new one; a chaser re-aims every frame.
constexpr float slide_distance = 1.f;
// ... but a sliding path is planned anew this often (game s), so it does
// not wind up behind a target that walks in circles.
constexpr double replan_interval = 1.0;
// Faster than this (m/s) over the ground, an agent turns to face its way.
constexpr float turn_min_speed = 0.1f;
// The object moved by more than this (m) since the crowd put it there:
// someone else moved it, and the agent follows.
constexpr float moved_tolerance = 1e-3f;

// Straight shortcuts along the path are looked for this many radii ahead.
constexpr float shortcut_range_radii = 30.f;
constexpr int avoidance_bands = 4;
static_assert(2 * avoidance_bands <= DT_CROWD_MAX_OBSTAVOIDANCE_PARAMS);
constexpr unsigned char steer_flags = DT_CROWD_ANTICIPATE_TURNS | DT_CROWD_OBSTACLE_AVOIDANCE | DT_CROWD_SEPARATION |
                                      DT_CROWD_OPTIMIZE_VIS | DT_CROWD_OPTIMIZE_TOPO;
// A distant agent between its full updates: it follows its path (the crowd
// still pushes overlapping agents apart), without sampling velocities,
// keeping its distance or looking for shortcuts.
constexpr unsigned char light_steer_flags = DT_CROWD_ANTICIPATE_TURNS;
// Separation pushes an agent off its goal when others stand near it, so it
// stops this far (m, beyond the stopping distance) from the end of its path.
constexpr float separation_end = 2.f;
// Separation weight of the least important agent; the most important has none.
constexpr float separation_max = 2.5f;

// What an agent may ask of the crowd: a radius of kilometres makes every
// agent a neighbour of every other and stalls the frame.
constexpr float agent_max_radius = 4.f;          // m
constexpr float agent_max_height = 20.f;         // m
constexpr float agent_max_speed = 50.f;          // m/s
constexpr float agent_max_acceleration = 500.f;  // m/s^2

float dist_2d(const float* a, const float* b) { return dtVdist2D(a, b); }

bool planning(unsigned char state) {
    return state == DT_CROWDAGENT_TARGET_REQUESTING || state == DT_CROWDAGENT_TARGET_WAITING_FOR_QUEUE ||
           state == DT_CROWDAGENT_TARGET_WAITING_FOR_PATH;
}

// Length of the rest of the path over the agent's next corners; false when
// the end of the path is not among them.
bool corner_distance(const dtCrowdAgent& ag, float& out) {
    if (ag.ncorners == 0) {
        out = dist_2d(ag.npos, ag.targetPos);
        return true;
    }
    if (!(ag.cornerFlags[ag.ncorners - 1] & DT_STRAIGHTPATH_END)) return false;
    float d = dist_2d(ag.npos, ag.cornerVerts);
    for (int i = 1; i < ag.ncorners; ++i) d += dtVdist(&ag.cornerVerts[(i - 1) * 3], &ag.cornerVerts[i * 3]);
    out = d;
    return true;
}

} // namespace

struct NavigationWorld::Crowd {
    dtCrowd* crowd = dtAllocCrowd();
    // Game time of each crowd slot's last full plan.
    std::vector<double> planned_at;
    // This frame's agents waiting for a new plan, when each last planned,
    // and those picked (reused every frame).
    std::vector<NavMeshAgent*> wanting;
    std::vector<double> wanting_since;
    std::vector<int> chosen;
    Crowd() = default;
    Crowd(const Crowd&) = delete;
    Crowd& operator=(const Crowd&) = delete;
    ~Crowd() { dtFreeCrowd(crowd); }
};

// A first build on worker threads. The worker owns everything it reads (a
// copy of the level); the main thread reads its results only after `done`
// and the join.
struct NavigationWorld::Job {
    NavMeshInput input;
    NavMeshSettings settings;
    std::uint64_t key = 0;
    std::filesystem::path cached;
    std::atomic<bool> cancel{false};
    std::atomic<bool> done{false};
    NavBuildControl control;
    std::chrono::steady_clock::time_point started;
    // Written by the worker before `done`:
    std::unique_ptr<NavMesh> mesh;
    std::string error, save_error;
    double build_ms = 0.0;
    std::thread thread;
};

NavigationWorld::NavigationWorld(Engine& engine) : engine_(engine) {
    const std::string& prefs = engine.config().prefs_path;
    if (!prefs.empty() && prefs != ":memory:")
        cache_folder_ = std::filesystem::path(prefs).parent_path() / "navmesh-cache";
}

NavigationWorld::~NavigationWorld() {
    cancel_job();
    for (NavMeshAgent* a : agents_) {
        a->world_ = nullptr;
        a->crowd_index_ = -1;
    }
}

// ---- building -------------------------------------------------------------------
bool NavigationWorld::rebuild() {
    NavMeshInput input;
    collect_scene_input(engine_, input);
    return build_from(input);
}

bool NavigationWorld::build_from(const NavMeshInput& input) {
    cancel_job();
    built_ = true;
    built_load_ = engine_.scenes().load_count();
    std::vector<std::string> notes;
    clamp_settings(settings_, notes);
    if (!notes.empty()) engine_.log().warning(fmt::format("Navigation settings out of range: {}", fmt::join(notes, "; ")));
    const auto start = std::chrono::steady_clock::now();
    std::string error;
    const std::uint64_t key = nav_mesh_key(input, settings_);
    const std::filesystem::path cached =
        cache_folder_.empty() ? std::filesystem::path() : cache_folder_ / fmt::format("{:016x}.navmesh", key);
    if (!cached.empty() && input.has_walkable()) {
        if (std::unique_ptr<NavMesh> mesh = NavMesh::load(cached, key, settings_, error)) {
            const double ms =
                std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start).count();
            engine_.log().info(
                fmt::format("Navigation mesh loaded: {} polygons in {:.1f} ms", mesh->polygon_count(), ms));
            recorded_.add_format("mesh loaded: {} polygons", mesh->polygon_count());
            return install(std::move(mesh));
        }
        if (!error.empty()) engine_.log().warning(fmt::format("Navigation mesh cache not used: {}; building anew", error));
        error.clear();
    }
    if (background_ && input.has_walkable()) {
        start_job(input, key, cached);
        // The last scene's mesh is not this one's: agents wait for the new one.
        install(nullptr);
        return true;
    }
    NavBuildControl control;
    control.stop = &engine_.stop_request();
    std::unique_ptr<NavMesh> mesh = NavMesh::build(input, settings_, error, &control);
    if (control.stopped) {
        log_stopped();
        install(nullptr);
        return true;
    }
    if (!mesh) {
        if (!error.empty()) {
            engine_.log().error(fmt::format("Navigation mesh not built: {}", error));
            record("mesh failed");
        }
        install(nullptr);
        return error.empty();
    }
    const double ms =
        std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start).count();
    engine_.log().info(fmt::format("Navigation mesh built: {} polygons in {:.1f} ms", mesh->polygon_count(), ms));
    record(fmt::format("mesh built: {} polygons", mesh->polygon_count()));
    if (!cached.empty() && !mesh->save(cached, key, error))
        engine_.log().warning(fmt::format("Navigation mesh not kept for next time: {}", error));
    return install(std::move(mesh));
}

void NavigationWorld::log_stopped() { engine_.log().info("Navigation mesh build stopped: the game is stopping"); }

void NavigationWorld::start_job(const NavMeshInput& input, std::uint64_t key, std::filesystem::path cached) {
    auto job = std::make_unique<Job>();
    job->input = input;
    job->settings = settings_;
    job->key = key;
    job->cached = std::move(cached);
    job->control.stop = &engine_.stop_request();
    job->control.cancel = &job->cancel;
    job->started = std::chrono::steady_clock::now();
    Job* j = job.get();
    job->thread = std::thread([j] {
        j->mesh = NavMesh::build(j->input, j->settings, j->error, &j->control);
        j->build_ms = std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - j->started).count();
        if (j->mesh && !j->cached.empty()) j->mesh->save(j->cached, j->key, j->save_error);
        j->done.store(true, std::memory_order_release);
    });
    job_ = std::move(job);
    engine_.log().info("Navigation mesh building in the background; agents wait for it");
}

void NavigationWorld::cancel_job() {
    if (!job_) return;
    job_->cancel.store(true, std::memory_order_relaxed);
    job_->thread.join();
    const bool stopped_by_run = job_->control.stopped && engine_.stop_request().requested();
    job_.reset();
    if (stopped_by_run) log_stopped();
}

bool NavigationWorld::finish_job() {
    if (!job_) return has_mesh();
    job_->thread.join();
    std::unique_ptr<Job> j = std::move(job_);
    if (j->control.stopped) {
        log_stopped();
        install(nullptr);
        return false;
    }
    if (!j->mesh) {
        if (!j->error.empty()) {
            engine_.log().error(fmt::format("Navigation mesh not built: {}", j->error));
            record("mesh failed");
        }
        install(nullptr);
        return false;
    }
    engine_.log().info(fmt::format("Navigation mesh built: {} polygons in {:.1f} ms (in the background)",
                                   j->mesh->polygon_count(), j->build_ms));
    record(fmt::format("mesh built: {} polygons", j->mesh->polygon_count()));
    if (!j->save_error.empty())
        engine_.log().warning(fmt::format("Navigation mesh not kept for next time: {}", j->save_error));
    return install(std::move(j->mesh));
}

bool NavigationWorld::wait_for_mesh() { return finish_job(); }

bool NavigationWorld::install(std::unique_ptr<NavMesh> mesh) {
    for (NavMeshAgent* a : agents_) unplace(*a);
    crowd_.reset();
    mesh_ = std::move(mesh);
    if (!mesh_) {
        // No mesh is coming: a destination kept for one is dropped.
        if (!job_)
            for (NavMeshAgent* a : agents_) a->awaiting_mesh_ = false;
        return true;
    }

    auto crowd = std::make_unique<Crowd>();
    const float max_radius = std::max(1.f, settings_.agent_radius * 2.f);
    if (!crowd->crowd || !crowd->crowd->init(std::max(1, settings_.max_agents), max_radius, mesh_->impl().mesh)) {
        engine_.log().error("Navigation crowd not created: out of memory");
        return false;
    }
    const auto places = static_cast<std::size_t>(std::max(1, settings_.max_agents));
    crowd->planned_at.assign(places, -1e9);
    crowd->wanting.reserve(places);
    crowd->wanting_since.reserve(places);
    crowd->chosen.reserve(places);
    crowd->crowd->getEditableFilter(0)->setIncludeFlags(nav_poly_walk);
    // Priority bands, most important first: weigh the own course heavily
    // and the time to a collision lightly, and the reverse further down.
    // Each band comes twice: fine sampling for an agent with room to pick
    // its way, coarse for one packed in (what it could pick is hemmed in
    // by its neighbours anyway, and a crowd round the player is where the
    // cost would pile up).
    for (int k = 0; k < avoidance_bands; ++k) {
        const float t = static_cast<float>(k) / (avoidance_bands - 1);
        dtObstacleAvoidanceParams p{};
        p.velBias = 0.4f;
        p.weightDesVel = 3.f - 2.f * t;
        p.weightCurVel = 0.75f;
        p.weightSide = 0.75f;
        p.weightToi = 1.5f + 2.f * t;
        p.horizTime = 2.5f;
        p.gridSize = 33;
        p.adaptiveDivs = 5;
        p.adaptiveRings = 2;
        p.adaptiveDepth = 2;
        crowd->crowd->setObstacleAvoidanceParams(k, &p);
        p.adaptiveDepth = 1;
        crowd->crowd->setObstacleAvoidanceParams(k + avoidance_bands, &p);
    }
    crowd_ = std::move(crowd);
    for (NavMeshAgent* a : agents_) place(*a, a->game_object().position());
    return true;
}

void NavigationWorld::scene_loaded() { rebuild(); }

// ---- queries ----------------------------------------------------------------------
bool NavigationWorld::sample_position(vec3 p, float max_distance, vec3& hit) const {
    if (!mesh_ || !(max_distance > 0.f)) return false;
    vec3 q;
    if (!mesh_->nearest_point(p, vec3(max_distance), q) || glm::distance(p, q) > max_distance) return false;
    hit = q;
    return true;
}

NavPath NavigationWorld::calculate_path(vec3 from, vec3 to) const {
    return mesh_ ? mesh_->find_path(from, to) : NavPath{};
}

void NavigationWorld::record(std::string line) {
    recorded_.add(std::move(line));
}

// ---- agents joining and leaving -------------------------------------------------------
void NavigationWorld::attach(NavMeshAgent& agent) {
    if (agent.world_ == this) return;
    agent.world_ = this;
    agent.crowd_index_ = -1;
    agent.halted_ = false;
    agents_.push_back(&agent);
    // While a new scene is being adopted the mesh is still the old scene's;
    // the build that follows places everyone.
    if (crowd_ && built_load_ == engine_.scenes().load_count()) place(agent, agent.game_object().position());
}

void NavigationWorld::detach(NavMeshAgent& agent) {
    if (agent.world_ != this) return;
    unplace(agent);
    agents_.erase(std::remove(agents_.begin(), agents_.end(), &agent), agents_.end());
    agent.world_ = nullptr;
}

void NavigationWorld::keep_in_limits(NavMeshAgent& agent) {
    // The component's own defaults (a component made here would cost an allocation every frame).
    struct {
        float radius = 0.5f, height = 2.f, speed = 3.5f, acceleration = 8.f;
    } const defaults;
    std::string said;
    const auto limit = [&](const char* name, float& v, float hi, float fallback) {
        if (std::isfinite(v) && v <= hi) return;
        said += fmt::format("{}{} {} (limit {}; {} used)", said.empty() ? "" : ", ", name, v, hi,
                            std::isfinite(v) ? hi : fallback);
        v = std::isfinite(v) ? hi : fallback;
    };
    limit("radius", agent.radius, agent_max_radius, defaults.radius);
    limit("height", agent.height, agent_max_height, defaults.height);
    limit("speed", agent.speed, agent_max_speed, defaults.speed);
    limit("acceleration", agent.acceleration, agent_max_acceleration, defaults.acceleration);
    if (!said.empty() && !agent.limits_logged_) {
        agent.limits_logged_ = true;
        engine_.log().warning(fmt::format("NavMeshAgent on '{}': {}", agent.game_object().path(), said));
    }
}

bool NavigationWorld::place(NavMeshAgent& agent, vec3 position) {
    GameObject& o = agent.game_object();
    keep_in_limits(agent);
    unplace(agent);
    vec3 snapped;
    if (!crowd_ || !mesh_->nearest_point(position, settings_.agent_snap_extent, snapped)) {
        if (!crowd_ && job_) {
            // The mesh is on its way; the agent is placed when it is in.
            agent.written_position_ = o.position();
            return false;
        }
        if (!agent.off_mesh_logged_) {
            agent.off_mesh_logged_ = true;
            engine_.log().warning(
                crowd_ ? fmt::format("NavMeshAgent on '{}': no navigation mesh near ({:.2f}, {:.2f}, {:.2f}); the agent "
                                     "stays idle",
                                     o.path(), position.x, position.y, position.z)
                       : fmt::format("NavMeshAgent on '{}': the scene has no navigation mesh; the agent stays idle",
                                     o.path()));
            record(fmt::format("agent {} off the mesh", o.name()));
        }
        agent.written_position_ = o.position();
        return false;
    }
    dtCrowdAgentParams params{};
    params.radius = std::max(agent.radius, 0.01f);
    params.height = std::max(agent.height, 0.01f);
    params.maxSpeed = std::max(agent.speed, 0.01f);
    params.maxAcceleration = std::max(agent.acceleration, 0.f);
    params.collisionQueryRange = params.radius * query_range_radii;
    params.pathOptimizationRange = params.radius * shortcut_range_radii;
    params.updateFlags = steer_flags;
    params.userData = &agent;
    const int idx = crowd_->crowd->addAgent(dt_ptr(snapped), &params);
    if (idx < 0) {
        agent.crowd_full_ = true;
        if (!crowd_full_logged_) {
            crowd_full_logged_ = true;
            engine_.log().warning(fmt::format("NavMeshAgent on '{}': the crowd is full ({} agents); the agent stays idle",
                                              o.path(), settings_.max_agents));
        }
        agent.written_position_ = o.position();
        return false;
    }
    agent.crowd_index_ = idx;
    agent.halted_ = false;
    agent.off_mesh_logged_ = false;
    agent.crowd_full_ = false;
    crowd_->planned_at[static_cast<std::size_t>(idx)] = -1e9;
    if (agent.has_destination_ && !agent.arrived_) agent.target_dirty_ = true;
    // The object itself is moved onto the mesh by the next crowd update.
    agent.written_position_ = o.position();
    update_params(agent);
    if (agent.awaiting_mesh_) {
        agent.awaiting_mesh_ = false;
        set_destination(agent, agent.latest_);
    }
    return true;
}

void NavigationWorld::unplace(NavMeshAgent& agent) {
    if (agent.crowd_index_ < 0) return;
    if (crowd_) crowd_->crowd->removeAgent(agent.crowd_index_);
    room_freed_ = true;
    agent.crowd_index_ = -1;
    agent.halted_ = false;
}

// ---- agent requests --------------------------------------------------------------------
bool NavigationWorld::set_destination(NavMeshAgent& agent, vec3 target) {
    if (!mesh_ && job_) {
        // Kept for when the mesh is in: a destination asked once at start-up is not lost.
        agent.latest_ = target;
        agent.awaiting_mesh_ = true;
        return true;
    }
    if (!mesh_ || agent.crowd_index_ < 0) return false;
    agent.latest_ = target;
    if (agent.has_destination_ && !agent.arrived_ && !agent.target_dirty_) {
        // Re-aimed at a target that has hardly moved: the path there will do.
        const vec3 at = agent.game_object().position();
        const float left = glm::distance(at, agent.destination_);
        const float refresh = std::min(settings_.destination_refresh_distance, 0.25f * left);
        if (glm::distance(target, agent.requested_) < refresh) {
            agent.refresh_waiting_ = true;
            return true;
        }
    }
    agent.refresh_waiting_ = false;
    vec3 p;
    if (!mesh_->nearest_point(target, settings_.destination_extent, p)) return false;
    agent.requested_ = target;
    if (agent.has_destination_ && glm::distance(p, agent.destination_) < 1e-3f) return true;
    agent.destination_ = p;
    agent.has_destination_ = true;
    agent.arrived_ = false;
    agent.target_dirty_ = true;
    return true;
}

void NavigationWorld::reset_path(NavMeshAgent& agent) {
    agent.has_destination_ = false;
    agent.awaiting_mesh_ = false;
    agent.refresh_waiting_ = false;
    agent.arrived_ = false;
    agent.target_dirty_ = false;
    if (agent.crowd_index_ >= 0 && !agent.halted_) crowd_->crowd->resetMoveTarget(agent.crowd_index_);
}

bool NavigationWorld::warp(NavMeshAgent& agent, vec3 position) {
    vec3 snapped;
    if (!crowd_ || !mesh_->nearest_point(position, settings_.agent_snap_extent, snapped)) return false;
    if (!place(agent, snapped)) return false;
    agent.game_object().set_position(snapped);
    agent.written_position_ = agent.game_object().position();
    return true;
}

void NavigationWorld::issue_target(NavMeshAgent& agent) {
    agent.target_dirty_ = false;
    dtCrowdAgent* ag = crowd_->crowd->getEditableAgent(agent.crowd_index_);
    NavMesh::Impl& m = mesh_->impl();
    const float* dest = dt_ptr(agent.destination_);
    const double planned_at = crowd_->planned_at[static_cast<std::size_t>(agent.crowd_index_)];
    const double now = engine_.time().game_time();
    const bool close = dtVdist(ag->targetPos, dest) < slide_distance;
    if (close && ag->targetState == DT_CROWDAGENT_TARGET_VALID && now - planned_at < replan_interval) {
        if (ag->corridor.moveTargetPosition(dest, m.query, &m.filter) && dist_2d(ag->corridor.getTarget(), dest) < 0.01f) {
            dtVcopy(ag->targetPos, ag->corridor.getTarget());
            ag->targetRef = ag->corridor.getLastPoly();
            return;
        }
    }
    if (close && (ag->targetState == DT_CROWDAGENT_TARGET_WAITING_FOR_QUEUE ||
                  ag->targetState == DT_CROWDAGENT_TARGET_WAITING_FOR_PATH)) {
        // A plan to nearly here is under way: aim again once it is in.
        agent.target_dirty_ = true;
        return;
    }
    // A new plan: it waits for its turn in this frame's budget (see frame()).
    agent.target_dirty_ = true;
    crowd_->wanting.push_back(&agent);
    crowd_->wanting_since.push_back(planned_at);
}

void NavigationWorld::plan(NavMeshAgent& agent) {
    agent.target_dirty_ = false;
    NavMesh::Impl& m = mesh_->impl();
    dtPolyRef ref = 0;
    float on_mesh[3];
    const float ext[3] = {0.5f, 1.f, 0.5f};
    if (dtStatusFailed(m.query->findNearestPoly(dt_ptr(agent.destination_), ext, &m.filter, &ref, on_mesh)) || !ref) {
        agent.has_destination_ = false;
        crowd_->crowd->resetMoveTarget(agent.crowd_index_);
        return;
    }
    crowd_->crowd->requestMoveTarget(agent.crowd_index_, ref, on_mesh);
    crowd_->planned_at[static_cast<std::size_t>(agent.crowd_index_)] = engine_.time().game_time();
}

void NavigationWorld::halt(NavMeshAgent& agent) {
    const float zero[3] = {0.f, 0.f, 0.f};
    crowd_->crowd->requestMoveVelocity(agent.crowd_index_, zero);
    dtVset(crowd_->crowd->getEditableAgent(agent.crowd_index_)->vel, 0.f, 0.f, 0.f);
}

void NavigationWorld::update_params(NavMeshAgent& agent, CrowdStep step, bool shortcut) {
    dtCrowd& crowd = *crowd_->crowd;
    const dtCrowdAgent* ag = crowd.getAgent(agent.crowd_index_);
    const bool halt_now = agent.isStopped || !(agent.speed > 0.f);
    if (halt_now != agent.halted_) {
        agent.halted_ = halt_now;
        if (halt_now) {
            halt(agent);
        } else if (!agent.has_destination_ || agent.arrived_) {
            crowd.resetMoveTarget(agent.crowd_index_);
        }
        // Either way the path is planned again on resuming.
        if (agent.has_destination_ && !agent.arrived_) agent.target_dirty_ = true;
    }

    keep_in_limits(agent);
    dtCrowdAgentParams p = ag->params;
    p.radius = std::max(agent.radius, 0.01f);
    p.height = std::max(agent.height, 0.01f);
    p.maxAcceleration = std::max(agent.acceleration, 0.f);
    const bool packed = ag->nneis >= packed_neighbours;
    p.collisionQueryRange = p.radius * neighbour_range_radii(ag->nneis, step);
    p.pathOptimizationRange = p.radius * shortcut_range_radii;
    const int priority = std::clamp(agent.avoidancePriority, 0, 99);
    p.separationWeight = separation_max * static_cast<float>(priority) / 99.f;
    p.obstacleAvoidanceType = static_cast<unsigned char>(priority * avoidance_bands / 100 + (packed ? avoidance_bands : 0));
    // A halted agent neither steers nor dodges; the others go round it.
    p.updateFlags = agent.halted_ ? 0 : step == CrowdStep::full ? steer_flags : light_steer_flags;
    if (!shortcut) p.updateFlags &= static_cast<unsigned char>(~DT_CROWD_OPTIMIZE_VIS);

    float speed = std::max(agent.speed, 0.01f);
    bool straight_in = false; // steer right at the goal, no velocity sampling
    float goal = 0.f;
    const bool goal_known = ag->targetState == DT_CROWDAGENT_TARGET_VALID && corner_distance(*ag, goal);
    if (!agent.halted_ && goal_known) {
        if (agent.autoBraking) {
            const float room = std::max(goal - std::max(agent.stoppingDistance, 0.f), 0.f);
            speed = std::min(speed, std::max(std::sqrt(2.f * p.maxAcceleration * room), braking_floor_speed));
        }
        // The crowd slows every agent down over its last two radii on its
        // own. With nobody near, scale that back out so the speed above is
        // what it gets; the sampled avoidance is off then, as it could pick
        // a velocity up to the raised limit.
        const float slow_radius = p.radius * 2.f;
        if (ag->ncorners > 0 && ag->nneis == 0) {
            const float straight = dist_2d(ag->npos, &ag->cornerVerts[(ag->ncorners - 1) * 3]);
            if (straight < slow_radius) {
                speed /= std::max(straight / slow_radius, 0.05f);
                straight_in = true;
            }
        }
    }
    // Nowhere to go: sampling velocities for standing still is wasted work
    // (others still push it aside); packed chasers that reached the player
    // stand like this.
    const bool going = agent.has_destination_ && !agent.arrived_;
    if (straight_in || !going) p.updateFlags &= static_cast<unsigned char>(~DT_CROWD_OBSTACLE_AVOIDANCE);
    if (goal_known && goal < agent.stoppingDistance + separation_end)
        p.updateFlags &= static_cast<unsigned char>(~DT_CROWD_SEPARATION);
    p.maxSpeed = speed;
    crowd.updateAgentParameters(agent.crowd_index_, &p);
    if (agent.halted_) halt(agent);
}

void NavigationWorld::check_arrival(NavMeshAgent& agent) {
    if (agent.halted_ || !agent.has_destination_ || agent.arrived_ || agent.target_dirty_) return;
    const dtCrowdAgent* ag = crowd_->crowd->getAgent(agent.crowd_index_);
    if (ag->targetState != DT_CROWDAGENT_TARGET_VALID) return;
    float goal = 0.f;
    if (!corner_distance(*ag, goal) || goal > std::max(agent.stoppingDistance, arrive_tolerance)) return;
    agent.arrived_ = true;
    crowd_->crowd->resetMoveTarget(agent.crowd_index_);
    dtVset(crowd_->crowd->getEditableAgent(agent.crowd_index_)->vel, 0.f, 0.f, 0.f);
    recorded_.add_format("agent {} arrived", agent.game_object().name());
}

void NavigationWorld::write_back(NavMeshAgent& agent, float dt) {
    const dtCrowdAgent* ag = crowd_->crowd->getAgent(agent.crowd_index_);
    GameObject& o = agent.game_object();
    o.set_position(to_vec3(ag->npos) - vec3(0.f, mesh_->surface_offset(), 0.f));
    agent.written_position_ = o.position();
    const vec2 ground(ag->vel[0], ag->vel[2]);
    if (glm::length(ground) < turn_min_speed || !(agent.angularSpeed > 0.f)) return;
    const vec3 f = o.forward();
    const float current = glm::degrees(std::atan2(f.x, f.z));
    const float wanted = glm::degrees(std::atan2(ground.x, ground.y));
    float delta = std::remainder(wanted - current, 360.f);
    const float step = agent.angularSpeed * dt;
    delta = std::clamp(delta, -step, step);
    o.set_rotation(quat_from_euler({0.f, current + delta, 0.f}));
}

// ---- the frame --------------------------------------------------------------------
void NavigationWorld::frame(float dt) {
    if (job_ && job_->done.load(std::memory_order_acquire)) finish_job();
    // Objects made in code, with no scene load, get their mesh here.
    if (!built_ || built_load_ != engine_.scenes().load_count()) rebuild();
    if (!crowd_) {
        if (job_) return; // agents wait, silent, for the mesh being built
        for (NavMeshAgent* a : agents_)
            if (!a->off_mesh_logged_) place(*a, a->game_object().position()); // says why it idles
        return;
    }
    if (!(dt > 0.f)) return;

    // What each agent gets this frame: see crowd_budget.h.
    const Camera* camera = Camera::main(engine_);
    const vec3 focus = camera ? camera->game_object().position() : vec3(0.f);
    const std::int64_t turn = engine_.time().frame_count();
    crowd_->wanting.clear();
    crowd_->wanting_since.clear();
    const bool room = room_freed_;
    room_freed_ = false;
    for (NavMeshAgent* a : agents_) {
        // Not placed yet, or moved by someone else: (re)place it where its
        // object stands. One that found no mesh or no room waits until it
        // moves or an agent leaves, rather than trying every frame.
        const vec3 at = a->game_object().position();
        const float moved = glm::distance(at, a->written_position_);
        const bool retry = a->crowd_index_ >= 0 ? moved > moved_tolerance
                                                : !(moved <= moved_tolerance) || (a->crowd_full_ && room);
        if (retry && !place(*a, at)) continue;
        if (a->crowd_index_ < 0) continue;
        if (a->refresh_waiting_) set_destination(*a, a->latest_);
        const CrowdStep step = crowd_step(camera != nullptr, glm::distance(at, focus), settings_.near_distance, turn,
                                          a->crowd_index_, settings_.distant_update_interval);
        update_params(*a, step, shortcut_turn(turn, a->crowd_index_, settings_.shortcut_interval));
        if (!a->halted_ && a->target_dirty_) issue_target(*a);
    }
    // New plans, as many as the budget allows; the rest ask again next frame.
    pick_plans(crowd_->wanting_since, settings_.path_plans_per_frame, crowd_->chosen);
    for (int i : crowd_->chosen) plan(*crowd_->wanting[static_cast<std::size_t>(i)]);
    crowd_->crowd->update(dt, nullptr);
    for (NavMeshAgent* a : agents_) {
        if (a->crowd_index_ < 0) continue;
        write_back(*a, dt);
        check_arrival(*a);
    }
}

// ---- agent state, for NavMeshAgent's getters ------------------------------------------
float NavigationWorld::remaining_distance(const NavMeshAgent& agent) const {
    constexpr float unknown = std::numeric_limits<float>::infinity();
    if (agent.awaiting_mesh_) return unknown;
    if (!agent.has_destination_ || agent.arrived_) return 0.f;
    if (agent.crowd_index_ < 0) return unknown;
    const vec3 at = agent.game_object().position();
    if (agent.halted_) {
        const NavPath path = mesh_->find_path(at, agent.destination_);
        return path.status == PathStatus::invalid ? unknown : path.length();
    }
    dtCrowdAgent* ag = crowd_->crowd->getEditableAgent(agent.crowd_index_);
    if (agent.target_dirty_ || ag->targetState != DT_CROWDAGENT_TARGET_VALID) return unknown;
    float goal = 0.f;
    if (corner_distance(*ag, goal)) return goal;
    constexpr int max_corners = 256;
    float verts[max_corners * 3];
    unsigned char flags[max_corners];
    dtPolyRef polys[max_corners];
    NavMesh::Impl& m = mesh_->impl();
    const int n = ag->corridor.findCorners(verts, flags, polys, max_corners, m.query, &m.filter);
    if (n == 0) return dist_2d(ag->npos, ag->targetPos);
    float d = dist_2d(ag->npos, verts);
    for (int i = 1; i < n; ++i) d += dtVdist(&verts[(i - 1) * 3], &verts[i * 3]);
    return d;
}

bool NavigationWorld::has_path(const NavMeshAgent& agent) const {
    if (!agent.has_destination_ || agent.arrived_ || agent.crowd_index_ < 0) return false;
    if (agent.halted_) return true;
    return !agent.target_dirty_ && crowd_->crowd->getAgent(agent.crowd_index_)->targetState == DT_CROWDAGENT_TARGET_VALID;
}

bool NavigationWorld::path_pending(const NavMeshAgent& agent) const {
    if (agent.awaiting_mesh_) return true;
    if (!agent.has_destination_ || agent.arrived_ || agent.crowd_index_ < 0 || agent.halted_) return false;
    return agent.target_dirty_ || planning(crowd_->crowd->getAgent(agent.crowd_index_)->targetState);
}

vec3 NavigationWorld::velocity(const NavMeshAgent& agent) const {
    if (agent.crowd_index_ < 0) return vec3(0.f);
    return to_vec3(crowd_->crowd->getAgent(agent.crowd_index_)->vel);
}

} // namespace engine
