#pragma once
// Engine: the runtime of one game. It owns the scene objects, the services
// (time, input, random, log, device, preferences, scenes, assets) and the
// systems, and runs the frame in this order:
//   0. input latched; pending start-ups; systems' begin_frame (UI pointer routing)
//   1. start-up of components that have not started (again before 2, 3, 6)
//   2. physics steps: physics-step hooks, simulation, collision hooks
//   3. frame hooks, then systems' frame work (crowds)
//   4. timed sequences that are due
//   5. animation pass
//   6. after-frame hooks
//   7. rendering
//   8. end of frame: pending destroys, a pending scene load, preference flush
#include <cstdint>
#include <exception>
#include <filesystem>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "platform/core/assets.h"
#include "platform/core/change_clock.h"
#include "platform/core/game_object.h"
#include "platform/core/log.h"
#include "platform/core/random.h"
#include "platform/core/sequence.h"
#include "platform/core/stop_request.h"
#include "platform/core/system.h"
#include "platform/core/time.h"
#include "platform/device/device.h"
#include "platform/input/input.h"

namespace engine {

class PreferenceStore;
class SceneManager;

// Milliseconds each part of the last frame took (wall clock), for the
// developer tools' frame-time graph.
struct PhaseTimes {
    float input = 0.f, physics = 0.f, frame = 0.f, sequences = 0.f, animation = 0.f, after_frame = 0.f,
          render = 0.f, end = 0.f;
};

struct EngineConfig {
    // Preference database; ":memory:" keeps nothing.
    std::string prefs_path = ":memory:";
    // Random seed; none means one from the clock.
    std::optional<std::uint64_t> seed;
    std::filesystem::path assets_root = FPS_ASSETS_DIR;
    bool log_echo = true;
    // Start addresses in the desktop opener (off in tests and headless runs).
    bool open_urls = false;
};

class Engine {
public:
    explicit Engine(EngineConfig config = {});
    ~Engine();
    Engine(const Engine&) = delete;
    Engine& operator=(const Engine&) = delete;

    // ---- services -------------------------------------------------------------
    Log& log() { return log_; }
    Time& time() { return time_; }
    Random& random() { return random_; }
    Input& input() { return input_; }
    // The cursor is held by the game (the mouse's motion turns the view and
    // the pointer reaches no UI): the game locked it and game time runs. A
    // pause, an end panel or an advert sets the pointer free.
    bool cursor_captured() const { return input_.cursor_locked() && time_.running(); }
    Device& device() { return device_; }
    // Set when the run is ending (the game quits, SIGINT, SIGTERM); long
    // loads check it and end early. Readable from any thread.
    StopRequest& stop_request() { return stop_; }
    const StopRequest& stop_request() const { return stop_; }
    PreferenceStore& prefs() { return *prefs_; }
    SceneManager& scenes() { return *scenes_; }
    Assets& assets() { return assets_; }
    Scheduler& scheduler() { return scheduler_; }
    const EngineConfig& config() const { return config_; }

    // ---- objects ----------------------------------------------------------------
    // Ticks whenever one of this engine's objects is moved, turned, scaled or
    // reparented (GameObject::transform_stamp() is taken from it); another
    // engine's objects have a clock of their own.
    const ChangeClock& transform_clock() const { return transform_clock_; }
    // A new, active scene object (under `parent` if given).
    GameObject& create_object(std::string name, GameObject* parent = nullptr);
    // Deep copies; references inside the original's tree point into the copy.
    // The copy's hooks start inside this call (created, enabled).
    GameObject* instantiate(const TemplateRef& t, vec3 position, quat rotation, GameObject* parent = nullptr);
    GameObject* instantiate(const GameObject& original, vec3 position, quat rotation, GameObject* parent = nullptr);
    GameObject* instantiate(const GameObject& original, GameObject* parent = nullptr);

    // Destruction at the end of this frame (or `delay` game seconds later).
    void destroy(GameObject& object, float delay = 0.f);
    void destroy(Component& component, float delay = 0.f);
    // Destruction at once: hooks run now and handles see null from here on.
    void destroy_now(GameObject& object);
    void destroy_now(Component& component);
    // Keeps the object's root alive through scene loads.
    void dont_destroy_on_load(GameObject& object);

    // Active objects only. A name with '/' is a path from a root object.
    GameObject* find(std::string_view name) const;
    GameObject* find_with_tag(std::string_view tag) const;
    std::vector<GameObject*> find_all_with_tag(std::string_view tag) const;
    // The same objects, in the same order, without a new vector: `out` is
    // cleared and refilled, so a vector the caller keeps stops allocating
    // once grown. For lookups in frame hooks.
    void find_all_with_tag(std::string_view tag, std::vector<GameObject*>& out) const;
    // Calls visit(GameObject&) for each of them; allocates nothing.
    template <class Visit>
    void for_each_with_tag(std::string_view tag, Visit&& visit) const {
        for (const auto& o : objects_)
            if (o && o->active_in_hierarchy_ && o->tag_ == tag) visit(*o);
    }
    // Any object, active or not, by its full path "Root/Child".
    GameObject* find_path(std::string_view path) const;
    std::vector<GameObject*> root_objects() const;
    std::size_t object_count() const;

    template <class T>
    T* find_object_of_type() const {
        for (const auto& o : objects_)
            if (o && o->active_in_hierarchy_)
                if (T* t = o->get_component<T>(); t && t->is_active_and_enabled()) return t;
        return nullptr;
    }
    template <class T>
    std::vector<T*> find_objects_of_type() const {
        std::vector<T*> out;
        for (const auto& o : objects_)
            if (o && o->active_in_hierarchy_)
                for (T* t : o->get_components<T>())
                    if (t->is_active_and_enabled()) out.push_back(t);
        return out;
    }

    // ---- the frame ------------------------------------------------------------
    // Runs one frame of `real_seconds` wall time.
    void step(float real_seconds);
    const PhaseTimes& phase_times() const { return phase_times_; }
    void run_frames(int frames, float real_seconds) {
        for (int i = 0; i < frames; ++i) step(real_seconds);
    }
    // Runs pending start-ups now, between frames: the scenario runner does
    // before it clicks, calls an operation or writes a field, as a frame
    // does before it routes input.
    void run_start_ups();

    // ---- systems ----------------------------------------------------------------
    template <class T>
    T* system() const {
        for (const auto& s : systems_)
            if (auto* t = dynamic_cast<T*>(s.get())) return t;
        return nullptr;
    }

    // ---- for systems and loaders ----------------------------------------------
    // Calls f() as the given component's hook; a missing reference or other
    // error is logged with the component and object, and the game goes on.
    template <class F>
    void guarded(Component& c, F&& f) noexcept {
        try {
            f();
        } catch (...) {
            report_exception(c, std::current_exception());
        }
    }
    // A missing reference is logged in full the first time for each
    // component and message; repeats are counted, and the count is logged
    // once ("... (repeated N times)") when the component goes (destroyed,
    // its scene unloaded, or the engine shut down). A hook that fails every
    // frame writes two lines, not one a frame.
    void report_exception(Component& c, std::exception_ptr error) noexcept;

    // Objects that belong to no scene yet: scene and template loading build
    // into these, then adopt() makes a scene's roots live.
    GameObject& create_staged(std::string name, GameObject* parent);
    void adopt(const std::vector<GameObject*>& roots);
    // (A staged tree that is never adopted stays a template: never live.)
    // Throws away a staged tree that will never be used.
    void discard_staged(GameObject& root);
    // A staged deep copy of `original` under `parent` (staged too, or null):
    // references into the original's tree point into the copy; no hook runs
    // until the copy is adopted. Scene files place templates with this.
    GameObject& clone_staged(const GameObject& original, GameObject* parent);
    // Destroys every scene object not marked to survive loads (used by the
    // scene manager just before a new scene is adopted).
    void destroy_scene_objects();
    // Tells every system a scene has just been adopted (the scene manager
    // calls it for every load, deferred or at once).
    void notify_scene_loaded();

private:
    friend class GameObject;
    friend class Component;

    enum TickList { tick_physics = 0, tick_frame, tick_after_frame, tick_list_count };

    void attach(Component& c);
    void refresh_active(GameObject& o);
    void update_enabled(Component& c);
    void run_pending_starts();
    void dispatch(TickList list, void (Component::*hook)());
    void destroy_subtree(GameObject& o);
    void destroy_component_now(Component& c, bool object_going);
    void run_due_destroys();
    void end_frame();
    // Logs the repeat counts of `c`'s missing references (null: everyone's) and forgets them.
    void flush_missing_repeats(const Component* c);
    GameObject* clone_tree(const GameObject& original, GameObject* parent,
                           std::vector<std::pair<const Object*, Object*>>& map);
    GameObject* find_path_in(std::string_view path, bool active_only) const;

    EngineConfig config_;
    Log log_;
    Time time_;
    Random random_;
    Input input_;
    StopRequest stop_; // before device_, which sets it on quit
    Device device_;
    Assets assets_;
    Scheduler scheduler_;
    std::unique_ptr<PreferenceStore> prefs_;
    std::unique_ptr<SceneManager> scenes_;
    std::vector<std::unique_ptr<EngineSystem>> systems_;

    ChangeClock transform_clock_; // before the objects, which tick it
    std::vector<std::unique_ptr<GameObject>> objects_;  // live scene objects (null after destroy)
    std::vector<std::unique_ptr<GameObject>> staged_;   // templates and objects being loaded
    std::vector<std::unique_ptr<Object>> graveyard_;    // destroyed, freed at the end of the frame
    std::vector<Component*> ticking_[tick_list_count];
    std::vector<Component*> pending_start_;
    std::vector<Component*> start_batch_; // the batch being started (kept for its capacity)
    struct PendingDestroy {
        Ref<Object> target;
        double due;
    };
    std::vector<PendingDestroy> pending_destroys_;
    bool lists_dirty_ = false;
    // Missing references already logged, with their repeats since (a few
    // entries, for broken components only: searched on the error path alone).
    struct MissingRepeat {
        const Component* component;
        std::string line;
        std::size_t repeats;
    };
    std::vector<MissingRepeat> missing_repeats_;
    PhaseTimes phase_times_;
    std::size_t live_objects_ = 0;
};

} // namespace engine
