#pragma once
// Animator: a state machine driven by named parameters, plus the IK goals
// the renderer applies on top of the pose.
//
// Scene fields: `parameters` and `states` (text entries, format in
// platform/animation/state_table.h and docs/animation.md), `ikPass`,
// `speed`. Each animation pass (AnimationSystem, after the timed sequences)
// the animator moves to the first state, in table order, whose condition
// holds (staying put when none does), advances the state's normalized time
// by dt x speed / length, and on entering a state calls on_state_entered on:
//   - every component of the animator's own object that has that hook (all
//     states), then
//   - the components with that hook on the state's behaviour objects (the
//     paths after '@', below the animator's object), for that state only.
// Then, with `ikPass` on, on_ik_pass(0) on the components of the animator's
// object that have it; they set goals here for the renderer.
//
// Enabling the animator (again) restarts it: parameters back to their
// defaults, IK goals cleared, posed parts back to their scene pose, the
// default (first) state entered on the next pass. At a game-time scale of 0 the state machine is frozen (no time, no
// transitions, no state-entered calls); the IK pass still runs.
//
// A parameter that was not declared, or is used as the wrong type, is a
// warning once per name per animator; reading it gives 0, setting it does
// nothing. Hot paths resolve names once with parameter_id().
//
// Fields changed from code after the animator was enabled take effect with
// rebuild().
//
// Poses: a state with a clip (`clip = name`, a PoseClip) poses the parts
// its clip names, paths below this object, after each state machine step:
// rotations and moves from each part's own pose in the scene, blended in
// over the state's `blend` seconds from wherever the parts were. Every part
// any clip of the table names is posed in every state (a state without a
// clip, or whose clip leaves a part out, puts it back to its scene pose).
// A state with `hold` keeps the machine until that many play-throughs are
// over, unless a state above it in the table takes over.
#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <unordered_set>
#include <vector>

#include "platform/animation/pose_clip.h"
#include "platform/animation/state_table.h"
#include "platform/core/game_object.h"
#include "platform/core/math.h"

namespace engine {

class AnimationSystem;

struct AnimatorStateInfo {
    std::string name;
    int name_hash = 0;           // Animator::string_to_hash(name)
    float normalized_time = 0.f; // time in the state / length; the whole part counts play-throughs
    float length = 1.f;          // seconds of one play-through at speed 1
    float speed = 1.f;           // playback rate of the last pass (animator speed x state speed)

    bool is_name(std::string_view n) const { return name == n; }
};

enum class AvatarIKGoal { LeftFoot = 0, RightFoot = 1, LeftHand = 2, RightHand = 3 };

class Animator : public Component {
public:
    // Fields, in scene order.
    std::vector<std::string> parameters; // "name: int|float|bool|trigger [= default]"
    std::vector<std::string> states;     // first is the default
    bool ikPass = false;                 // call on_ik_pass on this object's components
    float speed = 1.f;                   // playback rate of every state; default 1

    Animator();
    ~Animator() override;

    void on_enabled() override;
    void on_disabled() override;

    // ---- parameters -------------------------------------------------------
    // Index for the id overloads; -1 (and a warning once) when undeclared.
    int parameter_id(std::string_view name) const;
    bool has_parameter(std::string_view name) const;
    // A declared parameter's type and raw value (bools and triggers as 1 or
    // 0), without the type check of the get_ functions; false when undeclared.
    bool parameter_value(std::string_view name, AnimatorParameterType& type, double& value) const;

    void set_integer(std::string_view name, int value) { set_integer(parameter_id(name), value); }
    void set_integer(int id, int value);
    int get_integer(std::string_view name) const { return get_integer(parameter_id(name)); }
    int get_integer(int id) const;
    void set_float(std::string_view name, float value) { set_float(parameter_id(name), value); }
    void set_float(int id, float value);
    float get_float(std::string_view name) const { return get_float(parameter_id(name)); }
    float get_float(int id) const;
    void set_bool(std::string_view name, bool value) { set_bool(parameter_id(name), value); }
    void set_bool(int id, bool value);
    bool get_bool(std::string_view name) const { return get_bool(parameter_id(name)); }
    bool get_bool(int id) const;
    // A trigger stays set until a state whose condition names it is entered.
    void set_trigger(std::string_view name) { set_trigger(parameter_id(name)); }
    void set_trigger(int id);
    void reset_trigger(std::string_view name) { reset_trigger(parameter_id(name)); }
    void reset_trigger(int id);

    // ---- states -----------------------------------------------------------
    // Only layer 0 exists; other layers give the same state.
    const AnimatorStateInfo& current_state_info(int layer = 0) const;
    // Index in the state table, -1 with no states.
    int current_state() const { return current_; }
    static int string_to_hash(std::string_view name);

    // ---- IK goals (world space), read by the renderer ------------------------
    // Weights are clamped to [0, 1]; everything starts at 0 / identity.
    void set_ik_position(AvatarIKGoal goal, vec3 position);
    vec3 ik_position(AvatarIKGoal goal) const;
    void set_ik_rotation(AvatarIKGoal goal, quat rotation);
    quat ik_rotation(AvatarIKGoal goal) const;
    void set_ik_position_weight(AvatarIKGoal goal, float weight);
    float ik_position_weight(AvatarIKGoal goal) const;
    void set_ik_rotation_weight(AvatarIKGoal goal, float weight);
    float ik_rotation_weight(AvatarIKGoal goal) const;
    void set_look_at_position(vec3 position) { look_at_position_ = position; }
    vec3 look_at_position() const { return look_at_position_; }
    void set_look_at_weight(float weight);
    float look_at_weight() const { return look_at_weight_; }

    // ---- set-up -------------------------------------------------------------
    // Re-reads `parameters` and `states` and restarts.
    void rebuild();
    // Problems found in the fields (also logged once, with the object path).
    const std::vector<std::string>& table_errors() const { return errors_; }
    const AnimatorTable& table() const;
    // Parts posed by the table's clips (0 without clips).
    std::size_t posed_part_count() const;
    // The clip of a state by index, or null.
    const PoseClip* state_clip(int state) const;

private:
    friend class AnimationSystem;

    struct IKGoal {
        vec3 position{0.f};
        quat rotation = quat_identity;
        float position_weight = 0.f;
        float rotation_weight = 0.f;
    };
    struct StateRuntime {
        std::vector<Ref<GameObject>> behaviours;
        std::vector<int> triggers; // trigger parameters its condition names
        std::shared_ptr<const PoseClip> clip;
        std::vector<int> track_bone; // per track of the clip: index into bones_, -1 when missing
    };
    struct Bone {
        Ref<GameObject> object;
        vec3 scene_position{0.f};
        quat scene_rotation = quat_identity;
        vec3 from_position{0.f}; // where the blend into the current state starts
        quat from_rotation = quat_identity;
        vec3 pose_position{0.f}; // this pass's pose before blending (kept: no allocation per pass)
        quat pose_rotation = quat_identity;
    };

    void ensure_built() const;
    void build() const;
    void restart();
    // One animation pass; dt is game time.
    void advance(float dt);
    void enter(int state);
    void deliver_entered(int state);
    void run_ik_pass();
    // Writes the current state's pose to the parts; dt is game time.
    void apply_pose(float dt);
    void begin_blend(float seconds);
    void bind_bones() const;
    // The value slot of a parameter of that type, or null after a warning.
    double* slot(int id, AnimatorParameterType type, const char* what) const;
    void warn_once(const std::string& key, const std::string& message) const;
    IKGoal* goal(AvatarIKGoal g);
    const IKGoal* goal(AvatarIKGoal g) const;

    // Built from the fields on first use (mutable: a getter may be first).
    mutable bool built_ = false;
    mutable AnimatorTable table_;
    mutable std::vector<StateRuntime> runtime_;
    mutable std::vector<std::string> errors_;
    mutable std::vector<double> values_;
    mutable std::unordered_set<std::string> warned_;
    mutable std::vector<Bone> bones_;
    float blend_seconds_ = 0.f;
    float blend_elapsed_ = 0.f;

    int current_ = -1;
    bool entry_pending_ = false;
    AnimatorStateInfo info_;
    IKGoal ik_[4];
    vec3 look_at_position_{0.f};
    float look_at_weight_ = 0.f;
    AnimationSystem* system_ = nullptr; // set while registered
};

} // namespace engine
