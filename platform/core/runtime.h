#pragma once
// Runtime: the scene objects of one game and what the core gives them
// (time, random, log, assets, timed sequences, the stop request), the
// engine systems, and the lifecycle rules: created, enabled, start-up,
// destroy. The Engine (platform/engine/engine.h) is the one Runtime there
// is: it adds the services of the areas above the core (input, device,
// preferences, scenes) and runs the frame. The core sees those services
// only as references, so it includes none of their headers.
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

namespace engine {

class Device;
class Engine;
class Input;
class PreferenceStore;
class SceneManager;
struct PooledCopy;

class Runtime {
public:
    Runtime(const Runtime&) = delete;
    Runtime& operator=(const Runtime&) = delete;

    // The engine this runtime is.
    Engine& engine() const { return *engine_; }

    // ---- services -------------------------------------------------------------
    Log& log() { return log_; }
    Time& time() { return time_; }
    Random& random() { return random_; }
    // Made by the engine, which owns them (see platform/engine/engine.h).
    Input& input() { return *services_.input; }
    Device& device() { return *services_.device; }
    // Set when the run is ending (the game quits, SIGINT, SIGTERM); long
    // loads check it and end early. Readable from any thread.
    StopRequest& stop_request() { return stop_; }
    const StopRequest& stop_request() const { return stop_; }
    PreferenceStore& prefs() { return *services_.prefs; }
    SceneManager& scenes() { return *services_.scenes; }
    Assets& assets() { return assets_; }
    Scheduler& scheduler() { return scheduler_; }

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
    // Like instantiate, for things made and removed over and over (sound
    // carriers, spawned monsters): a copy of `t` destroyed earlier is kept,
    // inactive, and made again from it, reset to the template's state
    // (fields, transforms, active and enabled flags; components and children
    // it lost put back; ones added at run time taken off). Its hooks run as
    // for a fresh copy (created, enabled, start-up) and handles taken to the
    // old copy stay null. Destroying a pooled copy, or a component or object
    // inside it, has the usual effects; only the memory is kept. A copy whose
    // shape was changed otherwise (a child moved out of it) is freed, and the
    // pool makes a new one. Pools are emptied when a scene is loaded.
    GameObject* instantiate_pooled(const TemplateRef& t, vec3 position, quat rotation, GameObject* parent = nullptr);
    // Makes kept copies of `t` until the pool holds `count` (kept and in use
    // together), so play does not make them later: at a scene's start-up,
    // where making things costs nothing a player sees. No hooks run for them
    // until they are used.
    void reserve_pooled(const TemplateRef& t, std::size_t count);
    // Copies of `t` kept for reuse, and in use (for tests and benchmarks).
    struct PoolCount {
        std::size_t kept = 0, in_use = 0;
    };
    PoolCount pool_count(const TemplateRef& t) const;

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
    virtual void notify_scene_loaded();

protected:
    // The services the engine owns, handed over once they exist.
    struct Services {
        Input* input = nullptr;
        Device* device = nullptr;
        PreferenceStore* prefs = nullptr;
        SceneManager* scenes = nullptr;
    };
    Runtime(Engine& engine, std::uint64_t seed, std::filesystem::path assets_root);
    virtual ~Runtime();
    void set_services(const Services& services) { services_ = services; }
    void add_system(std::unique_ptr<EngineSystem> system) { systems_.push_back(std::move(system)); }
    // Everything goes: sequences, objects, systems. The engine calls it first
    // thing in its destructor, while the services still exist.
    void shut_down();

    enum TickList { tick_physics = 0, tick_frame, tick_after_frame, tick_list_count };
    void run_pending_starts();
    void dispatch(TickList list, void (Component::*hook)());
    void run_due_destroys();
    // End of frame, after the due destroys: finished sequences freed, the
    // tick lists rid of destroyed components, the destroyed freed.
    void collect_destroyed();

    Log log_;
    Time time_;
    Random random_;
    StopRequest stop_; // before the engine's device, which sets it on quit
    Assets assets_;
    Scheduler scheduler_;
    std::vector<std::unique_ptr<EngineSystem>> systems_;

private:
    friend class GameObject;
    friend class Component;
    friend struct PooledCopy;

    void attach(Component& c);
    void refresh_active(GameObject& o);
    void update_enabled(Component& c);
    // Logs the repeat counts of `c`'s missing references (null: everyone's) and forgets them.
    void flush_missing_repeats(const Component* c);
    GameObject* clone_tree(const GameObject& original, GameObject* parent,
                           std::vector<std::pair<const Object*, Object*>>& map);
    GameObject* find_path_in(std::string_view path, bool active_only) const;

    // ---- pooled copies (runtime.cpp) ----
    // destroy_now of a pooled copy's root: true when it was kept for reuse.
    bool park(GameObject& root);
    // destroy_now inside a pooled copy: kept in the copy's record instead of freed.
    void retire_component(Component& c, std::unique_ptr<Component> owned);
    void retire_object(GameObject& o);
    // A component of `type` that `o`'s copy had added and lost, made new.
    Component* reuse_spare(GameObject& o, const ComponentType& type);
    // Frees a pooled copy's kept parts (its own destroy_now frees the rest).
    void release_pooled(GameObject& root);
    void clear_pools();
    void park_pooled_descendants(GameObject& o);
    bool trim_to_template(const GameObject& source, GameObject& copy);
    void reset_to_template(const GameObject& source, GameObject& copy);
    void destroy_hooks(const std::vector<GameObject*>& tree);
    // A tree list for destroy_now, borrowed from buffers kept for reuse
    // (destroy hooks may destroy more, so calls nest).
    struct TreeBuffer {
        explicit TreeBuffer(Runtime& r);
        ~TreeBuffer();
        Runtime& runtime;
        std::vector<GameObject*>& tree;
    };
    std::vector<std::unique_ptr<std::vector<GameObject*>>> tree_buffers_;
    std::size_t tree_depth_ = 0;
    std::vector<Ref<Object>> due_; // run_due_destroys' list
    GameObject* revive(PooledCopy& copy, vec3 position, quat rotation, GameObject* parent);

    Engine* engine_;
    Services services_;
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
    std::size_t live_objects_ = 0;
    std::vector<std::unique_ptr<PooledCopy>> pooled_; // every pooled copy, kept or in use
    std::uint64_t compactions_ = 0;                   // end-of-frame list clean-ups so far
    bool freeing_pools_ = false;                      // a scene load: pooled copies are freed
    std::vector<std::pair<const Object*, Object*>> pool_map_; // reused by revive
    std::vector<std::pair<const ComponentType*, std::unique_ptr<Component>>> defaults_; // fresh values by type
};

} // namespace engine
