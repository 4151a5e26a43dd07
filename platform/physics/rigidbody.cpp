#include "platform/physics/rigidbody.h"

#include <limits>

#include "platform/engine/engine.h"
#include "platform/physics/collider.h"
#include "platform/physics/physics_world.h"

namespace engine {

Rigidbody::~Rigidbody() {
    if (world_) world_->remove(*this);
}

// Room for a step's few pushes from the start, so the first throw of a
// pooled body (a blood drop's) takes nothing from the heap mid-game.
Rigidbody::Rigidbody() { pending_.reserve(4); }

void Rigidbody::on_enabled() {
    if (PhysicsWorld* w = engine().system<PhysicsWorld>()) w->add(*this);
}

// Forces wait for the next step only on a body that is simulated: pushes
// given while it is switched off (or off in an inactive object) would all
// land at once when it came back. The switches are read rather than the
// world's registration, so a sibling component's created or enabled hook,
// which may run before this body's own, can still launch it.
bool Rigidbody::takes_forces() const {
    return !isKinematic && enabled() && game_object().active_in_hierarchy();
}

void Rigidbody::on_disabled() {
    if (world_) world_->remove(*this);
    pending_.clear();
}

// A push waits in the body like a field write: an idle world must look.
void Rigidbody::push(const PendingForce& f) {
    pending_.push_back(f);
    if (world_) world_->note_field_change();
}

void Rigidbody::add_force(vec3 force, ForceMode mode) {
    if (!takes_forces()) return;
    push({force, vec3(0.f), mode, false, false});
}

void Rigidbody::add_force_at_position(vec3 force, vec3 position, ForceMode mode) {
    if (!takes_forces()) return;
    push({force, position, mode, true, false});
}

void Rigidbody::add_torque(vec3 torque, ForceMode mode) {
    if (!takes_forces()) return;
    push({torque, vec3(0.f), mode, false, true});
}

void Rigidbody::add_explosion_force(float force, vec3 centre, float radius, float upwards_modifier, ForceMode mode) {
    if (!takes_forces()) return;
    // The body's point nearest the centre, over its own solid colliders.
    bool found = false;
    vec3 nearest = game_object().position();
    float best = std::numeric_limits<float>::infinity();
    // Walked in place (no list): explosions touch many bodies in one frame.
    auto visit = [&](auto& self, const GameObject& o) -> void {
        if (!o.active_in_hierarchy()) return;
        for (const auto& owned : o.components()) {
            auto* c = dynamic_cast<Collider*>(owned.get());
            if (!c || c->being_destroyed()) continue;
            if (c->isTrigger || !c->is_active_and_enabled() || c->attached_rigidbody() != this) continue;
            const vec3 p = c->closest_point(centre);
            const float d = glm::length(p - centre);
            if (d < best) {
                best = d;
                nearest = p;
                found = true;
            }
        }
        for (const GameObject* child : o.children()) self(self, *child);
    };
    visit(visit, game_object());
    const float distance = found ? best : glm::length(nearest - centre);
    float scale = 1.f;
    if (radius > 0.f) {
        if (distance > radius) return;
        scale = 1.f - distance / radius;
    }
    const vec3 origin = centre - vec3_up * upwards_modifier;
    vec3 dir = nearest - origin;
    // The centre inside the body: push from the centre through the middle.
    if (glm::dot(dir, dir) < 1e-12f) dir = game_object().position() - origin;
    if (glm::dot(dir, dir) < 1e-12f) dir = vec3_up;
    add_force_at_position(glm::normalize(dir) * (force * scale), nearest, mode);
}

void Rigidbody::wake_up() {
    wake_ = true;
    if (world_) world_->note_field_change();
}

ENGINE_COMPONENT(Rigidbody, "Rigidbody") {
    t.field("mass", &Rigidbody::mass);
    t.field("drag", &Rigidbody::drag);
    t.field("angularDrag", &Rigidbody::angularDrag);
    t.field("useGravity", &Rigidbody::useGravity);
    t.field("isKinematic", &Rigidbody::isKinematic);
    t.field("velocity", &Rigidbody::velocity);
    t.field("angularVelocity", &Rigidbody::angularVelocity);
}

} // namespace engine
