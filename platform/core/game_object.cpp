/*
 * Places objects in a hierarchy, works out their world transforms on demand, and adds and lists
 * their components. Local values are what is stored: world setters convert into the parent's
 * space, and each change takes a stamp that makes cached world values out of date. Changes of
 * parent or active flag finish by handing the object to the runtime to refresh its active state.
 * Hook deliveries walk a snapshot of handles held in a reusable buffer.
 */
#include "platform/core/game_object.h"

#include <algorithm>

#include <fmt/format.h>
#include <glm/gtc/matrix_transform.hpp>

#include "platform/core/runtime.h"

namespace engine {

// The cache starts with stamp 0, so an object whose own stamp stayed 0 could match it and get the
// identity defaults; hence a stamp is taken at once.
GameObject::GameObject(Runtime& runtime, std::string name, bool is_template)
    : runtime_(&runtime), transform_clock_(&runtime.transform_clock_), name_(std::move(name)), is_template_(is_template) {
    touch_transform();
}

GameObject::~GameObject() = default;

Engine& GameObject::engine() const { return runtime_->engine(); }

std::string GameObject::path() const {
    std::string out;
    append_path(out);
    return out;
}

// Recurses up to the root before writing, so names come out root first, with no leading slash.
void GameObject::append_path(std::string& out) const {
    if (parent_) {
        parent_->append_path(out);
        out += '/';
    }
    out += name_;
}

void GameObject::set_active(bool active) {
    if (active_self_ == active) return;
    active_self_ = active;
    runtime_->refresh_active(*this);
}

// Recomputes when the newest stamp from here to the root differs from the cached one. With stamps
// 5 here, 9 on the parent and 7 above it, the cache holds 9; moving the topmost object gives it,
// say, 10, and the next call sees the difference.
const GameObject::WorldCache& GameObject::world() const {
    const std::uint64_t now = transform_stamp();
    if (world_.stamp == now) return world_;
    // Applied right to left: scale, then rotation, then translation.
    const glm::mat4 local = glm::translate(glm::mat4(1.f), local_position_) * glm::mat4_cast(local_rotation_) *
                            glm::scale(glm::mat4(1.f), local_scale_);
    if (parent_) {
        const WorldCache& p = parent_->world();
        world_.matrix = p.matrix * local;
        // Normalized again so rounding does not build up down a deep chain.
        world_.rotation = glm::normalize(p.rotation * local_rotation_);
        world_.scale = p.scale * local_scale_;
    } else {
        world_.matrix = local;
        world_.rotation = local_rotation_;
        world_.scale = local_scale_;
    }
    world_.stamp = now;
    return world_;
}

vec3 GameObject::position() const {
    if (!parent_) return local_position_;
    return vec3(world().matrix[3]);
}

// Stores the point in the parent's space. Under an unrotated parent at x = 10 with scale 2, a
// world x of 14 becomes a local x of 2.
void GameObject::set_position(vec3 p) {
    local_position_ = parent_ ? vec3(glm::inverse(parent_->local_to_world()) * vec4(p, 1.f)) : p;
    touch_transform();
}

quat GameObject::rotation() const { return parent_ ? world().rotation : local_rotation_; }

// World rotation is parent times local, so the local one is the parent's inverse times `q`, in
// that order.
void GameObject::set_rotation(quat q) {
    q = glm::normalize(q);
    local_rotation_ = parent_ ? glm::normalize(glm::inverse(parent_->rotation()) * q) : q;
    touch_transform();
}

vec3 GameObject::lossy_scale() const { return parent_ ? world().scale : local_scale_; }

vec3 GameObject::transform_point(vec3 local) const { return vec3(local_to_world() * vec4(local, 1.f)); }

vec3 GameObject::inverse_transform_point(vec3 world) const {
    return vec3(glm::inverse(local_to_world()) * vec4(world, 1.f));
}

void GameObject::look_at(vec3 target, vec3 up) {
    const vec3 d = target - position();
    // Compares squared length, so a target within about 1e-6 units gives no usable direction and
    // the rotation stays as it is.
    if (glm::dot(d, d) < 1e-12f) return;
    set_rotation(quat_look_rotation(d, up));
}

void GameObject::set_parent(GameObject* parent, bool keep_world_pose) {
    if (parent == parent_ || parent == this) return;
    if (parent && parent->is_descendant_of(*this)) return; // would make a cycle
    if (parent && parent->destroying_) {
        // It would be freed with that parent at the end of the frame.
        runtime_->log().warning(fmt::format("'{}' cannot be moved under '{}', which is being destroyed", path(),
                                           parent->path()));
        return;
    }
    // Taken before parent_ changes, since these getters read through the current parent.
    const vec3 wp = position();
    const quat wr = rotation();
    const vec3 ws = lossy_scale();
    if (parent_) {
        auto& sib = parent_->children_;
        sib.erase(std::remove(sib.begin(), sib.end(), this), sib.end());
    }
    parent_ = parent;
    if (parent_) parent_->children_.push_back(this);
    touch_transform();
    if (keep_world_pose) {
        set_position(wp);
        set_rotation(wr);
        const vec3 ps = parent_ ? parent_->lossy_scale() : vec3(1.f);
        // Divides out the new parent's scale: world 6 under a parent of 2 gives local 3. An axis
        // where the parent is 0 keeps the world value instead of dividing by zero.
        local_scale_ = vec3(ps.x != 0 ? ws.x / ps.x : ws.x, ps.y != 0 ? ws.y / ps.y : ws.y, ps.z != 0 ? ws.z / ps.z : ws.z);
    }
    // local_scale_ was written directly, without the stamp its setter takes.
    touch_transform();
    runtime_->refresh_active(*this);
}

GameObject* GameObject::find_child(std::string_view path) const {
    const auto slash = path.find('/');
    const std::string_view head = path.substr(0, slash);
    for (GameObject* c : children_) {
        if (c->name_ != head || c->destroying_) continue;
        if (slash == std::string_view::npos) return c;
        // A miss goes on to the next sibling of the same name: for "Arm/Hand", a first Arm without
        // a Hand does not end the search.
        if (GameObject* hit = c->find_child(path.substr(slash + 1))) return hit;
    }
    return nullptr;
}

GameObject& GameObject::root() {
    GameObject* o = this;
    while (o->parent_) o = o->parent_;
    return *o;
}

// Starts at the parent, so an object is not its own descendant; set_parent tests for that case
// separately.
bool GameObject::is_descendant_of(const GameObject& ancestor) const {
    for (const GameObject* o = parent_; o; o = o->parent_)
        if (o == &ancestor) return true;
    return false;
}

std::vector<Ref<Component>> GameObject::components_with(Hook hook) const {
    std::vector<Ref<Component>> out;
    components_with(hook, out);
    return out;
}

void GameObject::components_with(Hook hook, std::vector<Ref<Component>>& out) const {
    out.clear();
    for (const auto& c : components_)
        if (has(c->hooks_, hook) && !c->destroying_) out.emplace_back(c.get());
}

namespace {
// Buffers by nesting depth; each keeps its capacity between deliveries.
struct SnapshotPool {
    // Each buffer is allocated on its own, so adding one for a deeper level does not move those
    // that outer snapshots point to.
    std::vector<std::unique_ptr<std::vector<Ref<Component>>>> buffers;
    std::size_t depth = 0;
};
thread_local SnapshotPool snapshot_pool;
} // namespace

// Takes the buffer at the current depth: an outer delivery uses buffer 0, one nested in it buffer
// 1.
HookSnapshot::HookSnapshot(const GameObject& object, Hook hook) {
    SnapshotPool& pool = snapshot_pool;
    if (pool.depth == pool.buffers.size()) pool.buffers.push_back(std::make_unique<std::vector<Ref<Component>>>());
    buffer_ = pool.buffers[pool.depth++].get();
    object.components_with(hook, *buffer_);
}

// Gives back the top level, so snapshots must end in reverse order of their making and on the same
// thread, as locals in nested loops do.
HookSnapshot::~HookSnapshot() {
    buffer_->clear(); // lets go of the handles, keeps the capacity
    --snapshot_pool.depth;
}

Component* GameObject::add_component(const ComponentType& type) {
    // A pooled copy reuses one it had added before and lost (see
    // Engine::instantiate_pooled); anything else is made new.
    Component* spare = pooled_ && !is_template_ ? runtime_->reuse_spare(*this, type) : nullptr;
    if (!spare) {
        auto owned = type.create();
        owned->object_ = this;
        owned->type_ = &type;
        owned->hooks_ = type.hooks;
        components_.push_back(std::move(owned));
    }
    // Both paths rely on the component being last in the list, so reuse_spare has to leave a
    // reused one there. The reference is to the component, not its slot, and so survives the list
    // growing during on_created.
    Component& c = *components_.back();
    // On a template or an object being destroyed, the component is listed but neither attached nor
    // given hooks here.
    if (!is_template_ && !destroying_) {
        runtime_->attach(c);
        if (active_in_hierarchy_) {
            // Added to a live object: created (and enabled) right away.
            c.created_ = true;
            // created_ is already set when the hook runs, and enabling is left until after it.
            if (has(c.hooks_, Hook::created)) runtime_->guarded(c, [&] { c.on_created(); });
            runtime_->update_enabled(c);
        }
    }
    return &c;
}

} // namespace engine
