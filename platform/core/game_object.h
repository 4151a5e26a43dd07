#pragma once
// GameObject: a scene object with a name, tag, layer, active flags, a
// transform in a hierarchy and an ordered list of components. Objects are
// owned by the engine; game code holds them through Ref<GameObject>.
#include <algorithm>
#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "platform/core/change_clock.h"
#include "platform/core/component.h"
#include "platform/core/math.h"

namespace engine {

struct PooledCopy;

// Layers are small integers; this one is skipped by default ray casts.
inline constexpr int layer_default = 0;
inline constexpr int layer_ignore_raycast = 2;

class GameObject final : public Object {
public:
    ~GameObject() override;

    // ---- identity ---------------------------------------------------------
    const std::string& name() const { return name_; }
    void set_name(std::string name) { name_ = std::move(name); }
    const std::string& tag() const { return tag_; }
    void set_tag(std::string tag) { tag_ = std::move(tag); }
    bool compare_tag(std::string_view tag) const { return tag_ == tag; }
    int layer() const { return layer_; }
    void set_layer(int layer) { layer_ = layer; }
    // "Root/Child/Grandchild", for messages.
    std::string path() const;
    // The same, added to the end of `out` (a reused buffer stays allocation-free).
    void append_path(std::string& out) const;
    Engine& engine() const;
    // The engine's objects and core services, for code below the engine.
    Runtime& runtime() const { return *runtime_; }
    // A template's own objects are never part of a scene and get no hooks.
    bool is_template() const { return is_template_; }

    // ---- active flags -----------------------------------------------------
    bool active_self() const { return active_self_; }
    bool active_in_hierarchy() const { return active_in_hierarchy_; }
    void set_active(bool active);

    // ---- transform: local -------------------------------------------------
    vec3 local_position() const { return local_position_; }
    void set_local_position(vec3 p) {
        local_position_ = p;
        touch_transform();
    }
    quat local_rotation() const { return local_rotation_; }
    void set_local_rotation(quat q) {
        local_rotation_ = glm::normalize(q);
        touch_transform();
    }
    vec3 local_euler_angles() const { return euler_from_quat(local_rotation_); }
    void set_local_euler_angles(vec3 degrees) {
        local_rotation_ = quat_from_euler(degrees);
        touch_transform();
    }
    vec3 local_scale() const { return local_scale_; }
    void set_local_scale(vec3 s) {
        local_scale_ = s;
        touch_transform();
    }

    // ---- transform: world -------------------------------------------------
    // World values are cached until the object or an ancestor moves.
    vec3 position() const;
    void set_position(vec3 p);
    quat rotation() const;
    void set_rotation(quat q);
    vec3 euler_angles() const { return euler_from_quat(rotation()); }
    void set_euler_angles(vec3 degrees) { set_rotation(quat_from_euler(degrees)); }
    // Product of the scales up the chain (ignores skew, as game code expects).
    vec3 lossy_scale() const;
    glm::mat4 local_to_world() const { return world().matrix; }
    // Changes (grows) whenever the world transform may have changed: when
    // this object or an ancestor is moved, turned, scaled or reparented.
    // Systems that mirror transforms compare it with the one they last saw.
    std::uint64_t transform_stamp() const {
        std::uint64_t s = stamp_;
        for (const GameObject* o = parent_; o; o = o->parent_) s = std::max(s, o->stamp_);
        return s;
    }
    // Stamps are taken from the engine's transform clock
    // (Engine::transform_clock()): while it reads the same, none of that
    // engine's objects has moved.

    vec3 forward() const { return rotation() * vec3_forward; }
    vec3 right() const { return rotation() * vec3_right; }
    vec3 up() const { return rotation() * vec3_up; }

    // Directions ignore position and scale; points use the whole transform.
    vec3 transform_direction(vec3 local) const { return rotation() * local; }
    vec3 inverse_transform_direction(vec3 world) const { return glm::inverse(rotation()) * world; }
    vec3 transform_point(vec3 local) const;
    vec3 inverse_transform_point(vec3 world) const;

    // Turns forward toward `target`, up as close to `up` as it can be.
    void look_at(vec3 target, vec3 up = vec3_up);
    void translate(vec3 delta_world) { set_position(position() + delta_world); }
    // Rotates by Euler degrees about the object's own axes.
    void rotate(vec3 euler_degrees) { set_local_rotation(local_rotation_ * quat_from_euler(euler_degrees)); }

    // ---- hierarchy ----------------------------------------------------------
    GameObject* parent() const { return parent_; }
    // Reparents; by default the world pose is kept.
    void set_parent(GameObject* parent, bool keep_world_pose = true);
    const std::vector<GameObject*>& children() const { return children_; }
    std::size_t child_count() const { return children_.size(); }
    GameObject* child(std::size_t index) const { return index < children_.size() ? children_[index] : nullptr; }
    // Room for `count` children in all, for an object that is given children
    // in play (so parenting them there allocates nothing).
    void reserve_children(std::size_t count) { children_.reserve(count); }
    // Finds a descendant by a "Child/Grandchild" path (active or not).
    GameObject* find_child(std::string_view path) const;
    GameObject& root();
    bool is_descendant_of(const GameObject& ancestor) const;

    // ---- components ---------------------------------------------------------
    const std::vector<std::unique_ptr<Component>>& components() const { return components_; }

    template <class T>
    T* get_component() const {
        for (const auto& c : components_)
            if (!c->destroying_)
                if (auto* t = dynamic_cast<T*>(c.get())) return t;
        return nullptr;
    }
    template <class T>
    std::vector<T*> get_components() const {
        std::vector<T*> out;
        for (const auto& c : components_)
            if (!c->destroying_)
                if (auto* t = dynamic_cast<T*>(c.get())) out.push_back(t);
        return out;
    }
    // This object first, then its descendants depth first.
    template <class T>
    T* get_component_in_children(bool include_inactive = false) const {
        if (include_inactive || active_in_hierarchy_)
            if (T* t = get_component<T>()) return t;
        for (GameObject* c : children_)
            if (T* t = c->get_component_in_children<T>(include_inactive)) return t;
        return nullptr;
    }
    template <class T>
    std::vector<T*> get_components_in_children(bool include_inactive = false) const {
        std::vector<T*> out;
        collect_in_children<T>(out, include_inactive);
        return out;
    }
    // This object first, then its ancestors.
    template <class T>
    T* get_component_in_parent() const {
        for (const GameObject* o = this; o; o = o->parent_)
            if (T* t = o->get_component<T>()) return t;
        return nullptr;
    }

    // The components that have `hook`, as handles taken now: a loop calling
    // them is not disturbed by a hook that adds or destroys components (a
    // destroyed one reads as null). Allocates only when there is one.
    std::vector<Ref<Component>> components_with(Hook hook) const;
    // The same into `out` (cleared first), so a caller can reuse its buffer.
    void components_with(Hook hook, std::vector<Ref<Component>>& out) const;

    template <class T>
    T* add_component();
    Component* add_component(const ComponentType& type);

private:
    friend class Runtime;
    template <class T>
    void collect_in_children(std::vector<T*>& out, bool include_inactive) const {
        if (include_inactive || active_in_hierarchy_)
            for (T* t : get_components<T>()) out.push_back(t);
        for (GameObject* c : children_) c->collect_in_children<T>(out, include_inactive);
    }

    GameObject(Runtime& runtime, std::string name, bool is_template);

    // One clock for every object of the engine: a stamp taken later is always larger.
    void touch_transform() { stamp_ = transform_clock_->tick(); }
    struct WorldCache {
        glm::mat4 matrix{1.f};
        quat rotation = quat_identity;
        vec3 scale{1.f};
        std::uint64_t stamp = 0; // transform_stamp() it was worked out at; 0 never
    };
    const WorldCache& world() const;

    Runtime* runtime_;
    ChangeClock* transform_clock_; // the engine's
    std::string name_;
    std::string tag_ = "Untagged";
    int layer_ = layer_default;
    bool active_self_ = true;
    bool active_in_hierarchy_ = false;
    bool is_template_ = false;
    bool survives_loads_ = false;
    std::size_t slot_ = 0; // index in the engine's object list
    bool destroying_ = false;

    vec3 local_position_{0.f};
    quat local_rotation_ = quat_identity;
    vec3 local_scale_{1.f};
    std::uint64_t stamp_ = 0;
    mutable WorldCache world_;

    GameObject* parent_ = nullptr;
    std::vector<GameObject*> children_;
    PooledCopy* pooled_ = nullptr; // the record of the pooled copy this object belongs to
    std::vector<std::unique_ptr<Component>> components_;
};

} // namespace engine

#include "platform/core/registry.h"

namespace engine {
template <class T>
T* GameObject::add_component() {
    return static_cast<T*>(add_component(component_type_of<T>()));
}
// HookSnapshot: the components of an object that have a hook, as handles
// taken now, in a buffer borrowed from a per-thread pool. Delivering a hook in
// steady state then costs no allocation, and deliveries may nest (a hook that
// makes another object's hooks run gets a buffer of its own).
//
//   for (const Ref<Component>& r : HookSnapshot(object, Hook::ik_pass)) ...
class HookSnapshot {
public:
    HookSnapshot(const GameObject& object, Hook hook);
    ~HookSnapshot();
    HookSnapshot(const HookSnapshot&) = delete;
    HookSnapshot& operator=(const HookSnapshot&) = delete;

    std::vector<Ref<Component>>::const_iterator begin() const { return buffer_->begin(); }
    std::vector<Ref<Component>>::const_iterator end() const { return buffer_->end(); }

private:
    std::vector<Ref<Component>>* buffer_;
};

} // namespace engine
