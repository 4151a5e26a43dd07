/*
 * Runs a state machine described by a table and poses an object's parts from the current state's
 * clip. The table is built on first use; runtime_ and values_ run parallel to its states and
 * parameters. Each frame AnimationSystem calls advance(), which moves the clock and enters the
 * first state in table order whose conditions hold, then apply_pose(), and later run_ik_pass()
 * where ikPass is set. Hooks called on the way may switch the animator off, restart it or rebuild
 * the table, so its condition is checked again after each one.
 */
#include "platform/animation/animator.h"

#include <algorithm>

#include <fmt/format.h>

#include "platform/animation/animation_system.h"
#include "platform/engine/engine.h"
#include "platform/core/registry.h"

namespace engine {

namespace {
float clamp_weight(float w) { return w > 0.f ? (w < 1.f ? w : 1.f) : 0.f; } // NaN -> 0
} // namespace

Animator::Animator() = default;

Animator::~Animator() {
    // on_disabled() clears system_, so this acts only on an animator destroyed while still
    // registered, whose pointer would otherwise stay in the system's lists.
    if (system_) system_->remove(*this);
}

// ---- lifecycle ----------------------------------------------------------------
void Animator::on_enabled() {
    system_ = engine().system<AnimationSystem>();
    if (system_) system_->add(*this);
    // Each enabling starts the machine over, so parameter values set while the animator was off go
    // back to their defaults.
    restart();
}

void Animator::on_disabled() {
    if (system_) system_->remove(*this);
    system_ = nullptr;
}

// Clearing built_ makes restart() parse the parameters and states again through ensure_built().
// The current state and the parameter values are lost.
void Animator::rebuild() {
    built_ = false;
    restart();
}

void Animator::ensure_built() const {
    if (!built_) build();
}

void Animator::build() const {
    // Set whether or not errors follow, so a faulty table is parsed and logged once and not again
    // on each query.
    built_ = true;
    errors_.clear();
    // A rebuild starts from the parts' scene pose, not from wherever the last table left them.
    for (const Bone& b : bones_)
        if (GameObject* o = b.object.get()) {
            o->set_local_position(b.scene_position);
            o->set_local_rotation(b.scene_rotation);
        }
    bones_.clear();
    table_ = parse_animator_table(parameters, states, errors_);
    runtime_.assign(table_.states.size(), StateRuntime{});
    for (std::size_t s = 0; s < table_.states.size(); ++s) {
        AnimatorStateDef& def = table_.states[s];
        StateRuntime& rt = runtime_[s];
        if (!def.clip.empty()) {
            std::string error;
            auto clip = engine().assets().get<PoseClip>(def.clip, error).asset;
            if (!clip) {
                // The state stays in the machine without a clip: it can still be entered and call
                // its hooks, and the parts go to their scene pose.
                errors_.push_back(fmt::format("state '{}': {}", def.name, error));
            } else {
                if (!def.length_given) def.length = clip->length;
                rt.clip = std::move(clip);
            }
        }
        // Collects the triggers from all of the state's condition groups, each once, for enter()
        // to reset. A state reached by "jump" or by "land" therefore clears both, whichever of
        // them led there.
        for (const auto& group : def.any_of)
            for (const auto& c : group)
                if (table_.parameters[static_cast<std::size_t>(c.parameter)].type == AnimatorParameterType::trigger &&
                    std::find(rt.triggers.begin(), rt.triggers.end(), c.parameter) == rt.triggers.end())
                    rt.triggers.push_back(c.parameter);
        for (const std::string& path : def.behaviour_paths) {
            if (GameObject* o = game_object().find_child(path)) rt.behaviours.emplace_back(o);
            else errors_.push_back(fmt::format("state '{}': no object '{}' below this one", def.name, path));
        }
    }
    // Needs the clips loaded above, and may add errors of its own, so it comes before the errors
    // are logged.
    bind_bones();
    values_.resize(table_.parameters.size());
    for (std::size_t i = 0; i < values_.size(); ++i) values_[i] = table_.parameters[i].default_value;
    for (const std::string& e : errors_) log().error(fmt::format("Animator on '{}': {}", game_object().path(), e));
}

const AnimatorTable& Animator::table() const {
    ensure_built();
    return table_;
}

std::size_t Animator::posed_part_count() const {
    ensure_built();
    return bones_.size();
}

const PoseClip* Animator::state_clip(int state) const {
    ensure_built();
    if (state < 0 || static_cast<std::size_t>(state) >= runtime_.size()) return nullptr;
    return runtime_[static_cast<std::size_t>(state)].clip.get();
}

// Relies on bones_ being empty, as build() leaves it: paths and bones_ then grow together and
// share their indices. If one clip has tracks hip and arm and the next has arm and leg, the bones
// are hip 0, arm 1 and leg 2, and the second clip's track_bone is 1, 2.
void Animator::bind_bones() const {
    // Each part once, whichever clips name it; its scene pose is what clips turn and move from.
    std::vector<std::string> paths;
    for (StateRuntime& rt : runtime_) {
        if (!rt.clip) continue;
        rt.track_bone.assign(rt.clip->tracks.size(), -1);
        for (std::size_t t = 0; t < rt.clip->tracks.size(); ++t) {
            const std::string& path = rt.clip->tracks[t].bone;
            auto known = std::find(paths.begin(), paths.end(), path);
            if (known != paths.end()) {
                rt.track_bone[t] = static_cast<int>(known - paths.begin());
                continue;
            }
            GameObject* o = game_object().find_child(path);
            if (!o) {
                // Logged once per clip and part: another figure may share the clip without that part.
                const std::string e = fmt::format("clip '{}': no part '{}' below this object", rt.clip->name, path);
                if (std::find(errors_.begin(), errors_.end(), e) == errors_.end()) errors_.push_back(e);
                // The track keeps its -1, which apply_pose() skips.
                continue;
            }
            rt.track_bone[t] = static_cast<int>(paths.size());
            paths.push_back(path);
            Bone b;
            b.object = *o;
            b.scene_position = b.from_position = b.pose_position = o->local_position();
            b.scene_rotation = b.from_rotation = b.pose_rotation = o->local_rotation();
            bones_.push_back(b);
        }
    }
}

// Takes the parts as they stand now, so a blend that cuts another one short starts from the
// half-blended pose without a jump.
void Animator::begin_blend(float seconds) {
    for (Bone& b : bones_)
        if (GameObject* o = b.object.get()) {
            b.from_position = o->local_position();
            b.from_rotation = o->local_rotation();
        }
    blend_seconds_ = seconds;
    blend_elapsed_ = 0.f;
}

void Animator::apply_pose(float dt) {
    // With no time passed the pose and the blend both stand still. The negated test also stops a
    // NaN.
    if (bones_.empty() || current_ < 0 || !(dt > 0.f)) return;
    blend_elapsed_ += dt;
    // Starting from the scene pose brings back parts that the last state's clip moved and the
    // current one does not name.
    for (Bone& b : bones_) {
        b.pose_position = b.scene_position;
        b.pose_rotation = b.scene_rotation;
    }
    const StateRuntime& rt = runtime_[static_cast<std::size_t>(current_)];
    if (const PoseClip* clip = rt.clip.get()) {
        const float at = clip->seconds_at(info_.normalized_time);
        for (std::size_t t = 0; t < clip->tracks.size(); ++t) {
            const int bi = rt.track_bone[t];
            if (bi < 0) continue;
            Bone& b = bones_[static_cast<std::size_t>(bi)];
            const PoseTrack& track = clip->tracks[t];
            // Tracks hold offsets from the scene pose, not absolute values. The rotation is
            // multiplied on the right, so it turns the part about its own axes.
            b.pose_rotation = b.scene_rotation * track.rotation_at(at);
            b.pose_position = b.scene_position + track.move_at(at);
        }
    }
    // The weight rises evenly over the blend: 0.05 seconds into a blend of 0.2 gives 0.25. A blend
    // of 0 seconds gives full weight at once and avoids the division.
    const float w = blend_seconds_ > 0.f ? std::min(blend_elapsed_ / blend_seconds_, 1.f) : 1.f;
    for (Bone& b : bones_) {
        GameObject* o = b.object.get();
        if (!o) continue;
        if (w >= 1.f) {
            o->set_local_position(b.pose_position);
            o->set_local_rotation(b.pose_rotation);
        } else {
            o->set_local_position(glm::mix(b.from_position, b.pose_position, w));
            o->set_local_rotation(glm::slerp(b.from_rotation, b.pose_rotation, w));
        }
    }
}

void Animator::restart() {
    ensure_built();
    for (std::size_t i = 0; i < values_.size(); ++i) values_[i] = table_.parameters[i].default_value;
    for (IKGoal& g : ik_) g = IKGoal{};
    look_at_position_ = vec3(0.f);
    look_at_weight_ = 0.f;
    if (table_.states.empty()) {
        // A negative state makes advance() and apply_pose() return at once.
        current_ = -1;
        info_ = AnimatorStateInfo{};
        entry_pending_ = false;
        return;
    }
    current_ = 0;
    const AnimatorStateDef& s = table_.states.front();
    info_ = AnimatorStateInfo{s.name, string_to_hash(s.name), 0.f, s.length, speed * s.speed};
    // The entry hooks wait for the next advance(), so they run in the animation pass and not in
    // the middle of enabling or rebuilding. The flag also tells a delivery already under way that
    // the machine was restarted.
    entry_pending_ = true;
    // A figure switched on again (a pooled enemy, say) starts from its scene pose, not from where it fell.
    for (const Bone& b : bones_)
        if (GameObject* o = b.object.get()) {
            o->set_local_position(b.scene_position);
            o->set_local_rotation(b.scene_rotation);
        }
    // Called after the parts are back in their scene pose, so that is what it records. With 0
    // seconds the first pose applies in full.
    begin_blend(0.f);
}

// ---- the animation pass ----------------------------------------------------------
void Animator::advance(float dt) {
    // Game time stands still at a time scale of 0, and so does the machine.
    if (dt <= 0.f || current_ < 0) return;
    // The pass that delivers a restart's entry leaves the clock at 0, so the hooks see the very
    // start of the state. A change of state is still possible below in the same pass.
    if (entry_pending_) {
        entry_pending_ = false;
        deliver_entered(current_);
        // A hook may have switched us off or restarted us.
        if (!alive() || !is_active_and_enabled() || entry_pending_) return;
    } else {
        const AnimatorStateDef& s = table_.states[static_cast<std::size_t>(current_)];
        float rate = speed * s.speed;
        if (s.speed_parameter >= 0) rate *= static_cast<float>(values_[static_cast<std::size_t>(s.speed_parameter)]);
        info_.speed = rate;
        // Time counts in lengths of the state: at a rate of 1.5, a step of 0.1 seconds in a state
        // 2 seconds long adds 0.075. It is not wrapped here, so it runs on past 1, and a negative
        // rate counts it down.
        info_.normalized_time += dt * rate / s.length;
    }
    // A held state plays out; only the states above it may cut it short.
    std::size_t candidates = table_.states.size();
    const AnimatorStateDef& now = table_.states[static_cast<std::size_t>(current_)];
    // hold is in normalized time too. With state 3 current, a hold of 0.8 and the time at 0.5,
    // only states 0 to 2 are tried; from 0.8 on all of them are.
    if (now.hold > 0.f && info_.normalized_time < now.hold) candidates = static_cast<std::size_t>(current_);
    // Table order is priority. When the first match is the current state, the loop ends without
    // entering it again, and when nothing matches the current state simply goes on.
    for (std::size_t i = 0; i < candidates; ++i) {
        if (!state_matches(table_.states[i], values_)) continue;
        if (static_cast<int>(i) != current_) enter(static_cast<int>(i));
        break;
    }
}

void Animator::enter(int state) {
    const AnimatorStateDef& s = table_.states[static_cast<std::size_t>(state)];
    current_ = state;
    info_.name = s.name;
    info_.name_hash = string_to_hash(s.name);
    info_.normalized_time = 0.f;
    info_.length = s.length;
    float rate = speed * s.speed;
    if (s.speed_parameter >= 0) rate *= static_cast<float>(values_[static_cast<std::size_t>(s.speed_parameter)]);
    info_.speed = rate;
    // Entering consumes the triggers that led here.
    for (int t : runtime_[static_cast<std::size_t>(state)].triggers) values_[static_cast<std::size_t>(t)] = 0.0;
    // Comes before the hooks, so the blend starts from the last pose and not from wherever a hook
    // puts a part.
    if (!bones_.empty()) begin_blend(s.blend);
    // Last, when the new state is complete and its triggers are used up. A trigger that a hook
    // sets is therefore kept for the next pass.
    deliver_entered(state);
}

void Animator::deliver_entered(int state) {
    // Hooks may change the state; they all see the entry as it happened.
    const AnimatorStateInfo info = info_;
    GameObject& self = game_object();
    if (system_) system_->record("enter {} {}", self.name(), info.name);
    // entry_pending_ is false whenever a delivery begins, so finding it true means that a hook has
    // restarted the machine.
    auto still_running = [&] { return alive() && is_active_and_enabled() && !entry_pending_; };
    auto call_all = [&](GameObject& o) {
        // Walks a snapshot because hooks may add or remove components. One that an earlier hook
        // removed or disabled is passed over.
        for (const Ref<Component>& r : HookSnapshot(o, Hook::state_entered)) {
            Component* c = r.get();
            if (!c || !c->is_active_and_enabled()) continue;
            engine().guarded(*c, [&] { c->on_state_entered(*this, info, 0); });
            // The false result ends the whole delivery, including the calls to the behaviour
            // objects, since the entry they would hear of no longer stands.
            if (!still_running()) return false;
        }
        return true;
    };
    // The animated object hears the entry first, then the objects listed for this state.
    if (!call_all(self)) return;
    // Index loop and re-check: a hook may rebuild the table (then entry_pending_ stops us).
    for (std::size_t b = 0; b < runtime_[static_cast<std::size_t>(state)].behaviours.size(); ++b) {
        GameObject* o = runtime_[static_cast<std::size_t>(state)].behaviours[b].get();
        if (!o) continue;
        if (!call_all(*o)) return;
    }
}

// AnimationSystem calls this in a second loop, after the animators have been posed, so a hook can
// aim at another figure's parts where they are in this frame.
void Animator::run_ik_pass() {
    for (const Ref<Component>& r : HookSnapshot(game_object(), Hook::ik_pass)) {
        Component* c = r.get();
        if (!c || !c->is_active_and_enabled()) continue;
        engine().guarded(*c, [&] { c->on_ik_pass(0); });
        if (!alive() || !is_active_and_enabled()) return;
    }
}

// ---- parameters ---------------------------------------------------------------------
void Animator::warn_once(const std::string& key, const std::string& message) const {
    // insert() reports true only for a key not seen before, so a call repeated each frame logs one
    // line. Rebuilding does not clear the keys.
    if (warned_.insert(key).second)
        log().warning(fmt::format("Animator on '{}': {}", game_object().path(), message));
}

// The id is the parameter's index in the table, so one kept by a caller may point at another
// parameter after a rebuild with a changed list. An unknown name gives a negative id, which the
// setters ignore and the getters answer with zero or false.
int Animator::parameter_id(std::string_view name) const {
    ensure_built();
    const int id = table_.find_parameter(name);
    if (id < 0) warn_once(std::string(name), fmt::format("no parameter '{}'", name));
    return id;
}

bool Animator::has_parameter(std::string_view name) const {
    ensure_built();
    return table_.find_parameter(name) >= 0;
}

// Unlike parameter_id() this gives no warning for an unknown name, and it leaves type and value
// untouched when it returns false.
bool Animator::parameter_value(std::string_view name, AnimatorParameterType& type, double& value) const {
    ensure_built();
    const int id = table_.find_parameter(name);
    if (id < 0 || static_cast<std::size_t>(id) >= values_.size()) return false;
    type = table_.parameters[static_cast<std::size_t>(id)].type;
    value = values_[static_cast<std::size_t>(id)];
    return true;
}

// The one way in for the typed setters and getters: null means a bad id or another type, and the
// caller then does nothing or returns a zero value. Types are not converted, so set_float() on an
// integer parameter only warns. The pointer is good until the table is built again.
double* Animator::slot(int id, AnimatorParameterType type, const char* what) const {
    ensure_built();
    if (id < 0) return nullptr; // parameter_id has warned
    if (static_cast<std::size_t>(id) >= values_.size()) {
        warn_once(fmt::format("#{}", id), fmt::format("no parameter with id {}", id));
        return nullptr;
    }
    const AnimatorParameterDef& p = table_.parameters[static_cast<std::size_t>(id)];
    if (p.type != type) {
        warn_once(p.name + "/" + what, fmt::format("parameter '{}' is of type {}, not {}", p.name,
                                                 animator_parameter_type_name(p.type), what));
        return nullptr;
    }
    return &values_[static_cast<std::size_t>(id)];
}

void Animator::set_integer(int id, int value) {
    // Values of all types are kept as doubles, which hold a 32-bit integer exactly.
    if (double* s = slot(id, AnimatorParameterType::integer, "int")) *s = value;
}
int Animator::get_integer(int id) const {
    const double* s = slot(id, AnimatorParameterType::integer, "int");
    return s ? static_cast<int>(*s) : 0;
}
void Animator::set_float(int id, float value) {
    if (double* s = slot(id, AnimatorParameterType::floating, "float")) *s = value;
}
float Animator::get_float(int id) const {
    const double* s = slot(id, AnimatorParameterType::floating, "float");
    return s ? static_cast<float>(*s) : 0.f;
}
void Animator::set_bool(int id, bool value) {
    if (double* s = slot(id, AnimatorParameterType::boolean, "bool")) *s = value ? 1.0 : 0.0;
}
bool Animator::get_bool(int id) const {
    const double* s = slot(id, AnimatorParameterType::boolean, "bool");
    return s && *s != 0.0;
}
void Animator::set_trigger(int id) {
    // Stays set until a state whose conditions name it is entered, reset_trigger() is called or
    // the machine restarts, so a trigger fired during a held state waits for its turn.
    if (double* s = slot(id, AnimatorParameterType::trigger, "trigger")) *s = 1.0;
}
void Animator::reset_trigger(int id) {
    if (double* s = slot(id, AnimatorParameterType::trigger, "trigger")) *s = 0.0;
}

// ---- states -----------------------------------------------------------------------------
const AnimatorStateInfo& Animator::current_state_info(int /*layer*/) const { return info_; }

int Animator::string_to_hash(std::string_view name) {
    // FNV-1a: stable across runs and builds, so hashes may be kept in data.
    std::uint32_t h = 2166136261u;
    // Reading the bytes as unsigned gives names with non-ASCII characters the same hash whether or
    // not char is signed.
    for (unsigned char c : name) {
        h ^= c;
        h *= 16777619u;
    }
    // Hashes above the range of int come out negative, so they are fit for comparing, not for use
    // as an index.
    return static_cast<int>(h);
}

// ---- IK ---------------------------------------------------------------------------------
Animator::IKGoal* Animator::goal(AvatarIKGoal g) {
    // As unsigned, a negative value becomes a very large one, so one comparison refuses both ends
    // of the range.
    const auto i = static_cast<unsigned>(g);
    return i < 4 ? &ik_[i] : nullptr;
}
const Animator::IKGoal* Animator::goal(AvatarIKGoal g) const {
    const auto i = static_cast<unsigned>(g);
    return i < 4 ? &ik_[i] : nullptr;
}

void Animator::set_ik_position(AvatarIKGoal g, vec3 position) {
    if (IKGoal* k = goal(g)) k->position = position;
}
vec3 Animator::ik_position(AvatarIKGoal g) const {
    const IKGoal* k = goal(g);
    return k ? k->position : vec3(0.f);
}
void Animator::set_ik_rotation(AvatarIKGoal g, quat rotation) {
    if (IKGoal* k = goal(g)) k->rotation = rotation;
}
quat Animator::ik_rotation(AvatarIKGoal g) const {
    const IKGoal* k = goal(g);
    return k ? k->rotation : quat_identity;
}
// Weights are clamped on the way in, so readers get 0 to 1: 1.5 is stored as 1 and -0.2 as 0.
void Animator::set_ik_position_weight(AvatarIKGoal g, float weight) {
    if (IKGoal* k = goal(g)) k->position_weight = clamp_weight(weight);
}
float Animator::ik_position_weight(AvatarIKGoal g) const {
    const IKGoal* k = goal(g);
    return k ? k->position_weight : 0.f;
}
void Animator::set_ik_rotation_weight(AvatarIKGoal g, float weight) {
    if (IKGoal* k = goal(g)) k->rotation_weight = clamp_weight(weight);
}
float Animator::ik_rotation_weight(AvatarIKGoal g) const {
    const IKGoal* k = goal(g);
    return k ? k->rotation_weight : 0.f;
}
void Animator::set_look_at_weight(float weight) { look_at_weight_ = clamp_weight(weight); }

// A change to parameters or states takes effect at the next rebuild, while speed and ikPass are
// read afresh in each pass.
ENGINE_COMPONENT(Animator, "Animator") {
    t.field("parameters", &Animator::parameters);
    t.field("states", &Animator::states);
    t.field("ikPass", &Animator::ikPass);
    t.field("speed", &Animator::speed);
    t.operation("rebuild", &Animator::rebuild);
}

} // namespace engine
