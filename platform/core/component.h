#pragma once
// Component: a behaviour attached to a scene object. Override only the hooks
// you need (public); the engine calls only the hooks a type overrides.
#include <string>
#include <string_view>

#include "platform/core/handle.h"
#include "platform/core/hooks.h"
#include "platform/core/log.h"
#include "platform/core/object.h"
#include "platform/core/sequence.h"

namespace engine {

class Engine;
class Runtime;
class GameObject;
struct ComponentType;
class Time;
class Input;
class Log;
class Random;
class Device;
class PreferenceStore;
class SceneManager;

// Defined by the physics and animation areas; hooks only pass them on.
struct Collision;
class Collider;
class Animator;
struct AnimatorStateInfo;

class Component : public Object {
public:
    Component() = default;
    ~Component() override = default;

    // ---- hooks ----------------------------------------------------------
    // Once, when the object first becomes active in the hierarchy.
    virtual void on_created() {}
    virtual void on_enabled() {}
    virtual void on_disabled() {}
    // Once, before the first physics-step, frame or after-frame hook.
    virtual void on_start() {}
    virtual void on_physics_step() {}
    virtual void on_frame() {}
    virtual void on_after_frame() {}
    virtual void on_collision_begin(const Collision&) {}
    virtual void on_trigger_enter(Collider&) {}
    virtual void on_particle_collision(GameObject&) {}
    virtual void on_ik_pass(int /*layer*/) {}
    virtual void on_state_entered(Animator&, const AnimatorStateInfo&, int /*layer*/) {}
    virtual void on_destroyed() {}

    // ---- identity ---------------------------------------------------------
    GameObject& game_object() const { return *object_; }
    Engine& engine() const;
    // The engine's objects and core services, for code below the engine.
    Runtime& runtime() const;
    const ComponentType& type() const { return *type_; }
    const std::string& type_name() const;
    HookMask hooks() const { return hooks_; }

    bool enabled() const { return enabled_; }
    void set_enabled(bool on);
    // Enabled and its object active in the hierarchy.
    bool is_active_and_enabled() const { return active_enabled_; }
    // True from the moment its destruction takes effect (so inside the
    // on_disabled and on_destroyed it gets then): tells "destroyed" from
    // "switched off".
    bool being_destroyed() const { return destroying_; }

    // ---- timed sequences --------------------------------------------------
    // Runs the sequence now up to its first wait. An inactive object cannot
    // start one (logged; the handle is empty).
    SequenceHandle start_sequence(Sequence sequence);
    void stop_all_sequences();

    // ---- services -----------------------------------------------------------
    Time& time() const;
    Input& input() const;
    // The engine log, with this component named as the source of what it
    // writes (Log::sources()); converts to Log& for anything else.
    class SourcedLog {
    public:
        SourcedLog(Log& log, const Component& c) : log_(log), c_(c) {}
        void info(std::string_view line) const { write(LogLevel::info, line); }
        void warning(std::string_view line) const { write(LogLevel::warning, line); }
        void error(std::string_view line) const { write(LogLevel::error, line); }
        void write(LogLevel level, std::string_view line) const;
        bool contains(std::string_view text) const { return log_.contains(text); }
        operator Log&() const { return log_; }

    private:
        Log& log_;
        const Component& c_;
    };
    SourcedLog log() const;
    Random& random() const;
    Device& device() const;
    PreferenceStore& prefs() const;
    SceneManager& scenes() const;

private:
    friend class Runtime;
    friend class GameObject;
    friend class Scheduler;

    GameObject* object_ = nullptr;
    const ComponentType* type_ = nullptr;
    HookMask hooks_ = 0;
    bool enabled_ = true;
    bool created_ = false;        // on_created has run
    bool active_enabled_ = false; // enabled and object active in hierarchy
    bool started_ = false;
    bool start_pending_ = false;
    bool ticking_ = false;   // active_enabled_ && started_: receives per-frame hooks
    bool destroying_ = false;
    unsigned sequence_count_ = 0; // running sequences owned (skip the scan when 0)
};

} // namespace engine
