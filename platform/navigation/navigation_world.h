#pragma once
// NavigationWorld: the navigation mesh of the running scene and the crowd of
// agents walking on it.
//
// The mesh is built when a scene has loaded, at the first frame when objects
// were made in code without a scene load, and on rebuild(), from the
// scene's active static colliders: walkable colliders are ground, the other
// ones (triggers aside) are obstacles whose tops are cut away. A scene with
// no walkable collider has no mesh; its agents stay idle.
//
// A built mesh is kept in a cache folder next to the save data (the folder
// of the preference database, "navmesh-cache"), one file per hash of the
// input and settings, so a level is built once and then loaded until it or
// the settings change. A file that fails its checks (see NavMesh::load) is
// one warning and a rebuild, as a missing one is. A ":memory:" store keeps
// no cache; set_cache_folder() puts it elsewhere (or turns it off with an
// empty path).
//
// A first build (nothing in the cache) can run in the background
// (set_build_in_background): the scene load returns at once and the scene
// plays while worker threads build; its agents wait, idle and silent, and
// move once the mesh is in (a destination asked meanwhile is kept). The
// played game builds this way; tests and scenario runs do not, so their
// scene loads return with the mesh built and every run repeats exactly
// (wait_for_mesh() waits for a background build). The build works on its
// own copy of the level, so unloading the scene under it is safe: a new
// build, a new scene or the end of the engine cancels it first, and the
// engine's stop request ends it within a few milliseconds.
//
// Each frame, after the frame hooks, the crowd moves every agent by the game
// frame time (nothing moves at a time scale of 0) and writes the positions
// back to the objects.
//
// Avoidance priority (0 most important ... 99 least) sets two things per
// agent, as the crowd steers every agent on its own:
// - separation: how hard the agent pushes itself away from neighbours
//   within eight radii; none at 0, rising to the most at 99 (off within
//   2 m of the end of its path, so agents near each other still arrive);
// - the velocity-sampling weights, in four bands: the most important weigh
//   keeping their course heavily and an early collision lightly, the least
//   important the reverse.
// So when two meet, it is the less important one that swerves; the more
// important one keeps close to its line.
//
// What keeps a crowd cheap (settings in NavMeshSettings, rules in
// crowd_budget.h): an agent packed in by neighbours looks half as far and
// samples coarsely; one standing with nowhere to go samples nothing; a
// destination re-aimed by less than the refresh distance keeps its path;
// new plans are capped per frame, the longest waiting first (path_pending()
// stays true meanwhile); each agent looks for shortcuts every few frames;
// agents far from the main camera get their full update in turn and a light
// step in between. An agent with no mesh under it, or no room in the crowd
// (1024 places by default), waits until it is moved or an agent leaves.
#include <atomic>
#include <cstdint>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "platform/core/math.h"
#include "platform/core/recorders.h"
#include "platform/core/system.h"
#include "platform/navigation/crowd_budget.h"
#include "platform/navigation/nav_mesh.h"
#include "platform/navigation/nav_mesh_settings.h"

namespace engine {

class Engine;
class NavMeshAgent;

class NavigationWorld final : public EngineSystem {
public:
    explicit NavigationWorld(Engine& engine);
    ~NavigationWorld() override;

    // Build settings; changes take effect at the next build.
    NavMeshSettings& settings() { return settings_; }

    // Rebuilds the mesh from the scene now; agents are placed again where
    // they stand and keep their destinations. False when the build failed
    // (logged); true also for a scene with nothing walkable (no mesh).
    bool rebuild();
    // Builds from a given triangle soup instead of the scene (tools, tests).
    bool build_from(const NavMeshInput& input);
    bool has_mesh() const { return mesh_ != nullptr; }
    // First builds on worker threads, off the main thread (default off).
    void set_build_in_background(bool on) { background_ = on; }
    bool build_in_background() const { return background_; }
    // A background build is under way.
    bool building() const { return job_ != nullptr; }
    // Waits for a background build to end and puts its mesh in place (at
    // once when none is under way); false when it failed or was stopped.
    bool wait_for_mesh();
    // Where built meshes are kept; empty: nowhere.
    const std::filesystem::path& cache_folder() const { return cache_folder_; }
    void set_cache_folder(std::filesystem::path folder) { cache_folder_ = std::move(folder); }
    const NavMesh* mesh() const { return mesh_.get(); }

    // The nearest mesh point within `max_distance` of `p`; false if none.
    bool sample_position(vec3 p, float max_distance, vec3& hit) const;
    NavPath calculate_path(vec3 from, vec3 to) const;

    std::size_t agent_count() const { return agents_.size(); }
    // What happened, for the "navigation" recorder (newest last, capped).
    std::vector<std::string> recorded() const { return recorded_.lines(); }

    // ---- EngineSystem ------------------------------------------------------
    void frame(float frame_seconds) override;
    void scene_loaded() override;

private:
    friend class NavMeshAgent;
    struct Crowd;
    struct Job;

    // NavMeshAgent
    void attach(NavMeshAgent& agent);
    void detach(NavMeshAgent& agent);
    bool set_destination(NavMeshAgent& agent, vec3 target);
    void reset_path(NavMeshAgent& agent);
    bool warp(NavMeshAgent& agent, vec3 position);
    float remaining_distance(const NavMeshAgent& agent) const;
    bool has_path(const NavMeshAgent& agent) const;
    bool path_pending(const NavMeshAgent& agent) const;
    vec3 velocity(const NavMeshAgent& agent) const;

    bool install(std::unique_ptr<NavMesh> mesh);
    void start_job(const NavMeshInput& input, std::uint64_t key, std::filesystem::path cached);
    // Joins the background build and installs what it made.
    bool finish_job();
    // Ends a background build without using it.
    void cancel_job();
    // The build was ended by the engine's stop request: says so once.
    void log_stopped();
    bool place(NavMeshAgent& agent, vec3 position);
    void unplace(NavMeshAgent& agent);
    void update_params(NavMeshAgent& agent, CrowdStep step = CrowdStep::full, bool shortcut = true);
    // Clamps the agent's sizes and speeds to what the crowd copes with (once logged).
    void keep_in_limits(NavMeshAgent& agent);
    // Hands a new destination to the crowd: slides the path's end when that
    // will do, else queues the agent for a plan.
    void issue_target(NavMeshAgent& agent);
    // Plans the agent's path to its destination (one of this frame's budget).
    void plan(NavMeshAgent& agent);
    void halt(NavMeshAgent& agent);
    void write_back(NavMeshAgent& agent, float dt);
    void check_arrival(NavMeshAgent& agent);
    void record(std::string line);

    Engine& engine_;
    NavMeshSettings settings_;
    std::unique_ptr<NavMesh> mesh_;
    std::unique_ptr<Crowd> crowd_;
    std::unique_ptr<Job> job_;
    bool background_ = false;
    std::vector<NavMeshAgent*> agents_;
    bool built_ = false;       // a build has been attempted for this scene
    std::uint64_t built_load_ = 0; // the scene load that build was for
    bool crowd_full_logged_ = false;
    bool room_freed_ = false; // an agent left the crowd since the last frame
    std::filesystem::path cache_folder_;
    RecordedLines recorded_{512};
};

} // namespace engine
