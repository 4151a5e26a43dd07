#include "platform/physics/character_controller.h"

#include <algorithm>
#include <cmath>

#include "platform/engine/engine.h"
#include "platform/physics/physics_world.h"

namespace engine {

namespace {

constexpr int max_slides = 4;

bool finite(vec3 v) { return std::isfinite(v.x) && std::isfinite(v.y) && std::isfinite(v.z); }

// One move of an upright capsule against the world: sweeps that stop `skin`
// short of what they meet.
struct Mover {
    const PhysicsWorld& world;
    QueryFilter filter;
    float radius;
    float half; // centre to end-sphere centre
    float skin;
    float cos_limit;

    struct Result {
        vec3 centre{0.f};
        bool grounded = false;
        bool steep_landing = false; // came down on ground too steep to stand on
    };

    bool cast(vec3 c, vec3 dir, float distance, RaycastHit& hit) const {
        return world.capsule_cast(c - vec3_up * half, c + vec3_up * half, radius, dir, distance, hit, filter);
    }

    vec3 depenetration(vec3 c) const {
        return world.capsule_depenetration(c - vec3_up * half, c + vec3_up * half, radius, filter);
    }

    bool flat_enough(vec3 n) const { return n.y >= cos_limit - 1e-4f; }

    // Ground to stand on. A contact on an edge has a tilted normal; then the
    // surface just past the edge decides (a step's top, or a ramp).
    bool walkable(const RaycastHit& h) const {
        if (flat_enough(h.normal)) return true;
        if (h.normal.y <= 0.01f) return false;
        vec3 out(-h.normal.x, 0.f, -h.normal.z);
        if (glm::dot(out, out) < 1e-12f) return false;
        out = glm::normalize(out);
        RaycastHit g;
        const vec3 from = h.point + out * 0.02f + vec3_up * 0.05f;
        return world.raycast(from, -vec3_up, g, 0.1f, filter) && flat_enough(g.normal);
    }

    // A slope met while moving across: a real surface tilted no more than
    // the limit, not the rounded contact on an edge (a step too high).
    bool slope(const RaycastHit& h) const {
        if (!flat_enough(h.normal)) return false;
        RaycastHit g;
        if (!world.raycast(h.point + h.normal * 0.05f, -h.normal, g, 0.1f, filter)) return false;
        return glm::dot(g.normal, h.normal) > 0.98f;
    }

    // Moves along `delta` until something is `skin` away; true when it met something.
    bool sweep(vec3& c, vec3 delta, RaycastHit& hit) const {
        const float len = glm::length(delta);
        if (len < 1e-7f) return false;
        const vec3 dir = delta / len;
        if (!cast(c, dir, len + skin, hit)) {
            c += delta;
            return false;
        }
        c += dir * std::clamp(hit.distance - skin, 0.f, len);
        return true;
    }

    vec3 slide(vec3 c, vec3 move) const {
        vec3 remaining = move;
        for (int i = 0; i < max_slides; ++i) {
            const float len = glm::length(remaining);
            if (len < 1e-6f) break;
            const vec3 before = c;
            RaycastHit hit;
            if (!sweep(c, remaining, hit)) break;
            vec3 left = remaining * (1.f - std::min(1.f, glm::length(c - before) / len));
            vec3 n = hit.normal;
            // Anything but a walkable slope is a wall, whatever its tilt.
            if (!slope(hit)) {
                n.y = 0.f;
                if (glm::dot(n, n) < 1e-12f) break;
                n = glm::normalize(n);
            }
            left -= n * glm::dot(left, n);
            if (glm::dot(left, move) <= 0.f) break; // no turning back in a corner
            remaining = left;
        }
        return c;
    }

    // Comes down by `distance`, sliding off slopes too steep to stand on and
    // off edges higher than `highest` (a step too tall, caught by the round
    // of the capsule).
    void drop(vec3& c, float distance, float highest, bool& hit_any, bool& landed) const {
        hit_any = landed = false;
        vec3 remaining(0.f, -distance, 0.f);
        for (int i = 0; i < max_slides; ++i) {
            const float len = glm::length(remaining);
            if (len < 1e-7f) break;
            const vec3 before = c;
            RaycastHit hit;
            if (!sweep(c, remaining, hit)) break;
            hit_any = true;
            if (hit.point.y <= highest && walkable(hit)) {
                landed = true;
                break;
            }
            vec3 left = remaining * (1.f - std::min(1.f, glm::length(c - before) / len));
            left -= hit.normal * glm::dot(left, hit.normal);
            if (left.y > -1e-6f) break;
            remaining = left;
        }
    }

    // Up by the step height (and any upward part of the move), across, then
    // down again by the step height and any downward part.
    Result attempt(vec3 c, vec3 across, float dy, float step, float step_offset) const {
        Result r;
        const float highest = c.y - half - radius + step_offset + 0.01f;
        const float rise = std::max(dy, 0.f) + step;
        float climbed = 0.f;
        if (rise > 0.f) {
            const float y0 = c.y;
            RaycastHit hit;
            sweep(c, vec3_up * rise, hit);
            climbed = c.y - y0;
        }
        c = slide(c, across);
        const float step_used = std::max(0.f, climbed - std::max(dy, 0.f));
        bool hit_any = false, landed = false;
        drop(c, step_used + std::max(-dy, 0.f), highest, hit_any, landed);
        r.centre = c;
        r.grounded = landed;
        r.steep_landing = step > 0.f && hit_any && !landed;
        return r;
    }
};

} // namespace

ColliderShape CharacterController::world_shape() const {
    ColliderShape c;
    quat turned;
    vec3 s;
    world_frame(c.position, turned, s);
    s = glm::abs(s);
    c.kind = ColliderShapeKind::capsule;
    c.rotation = quat_identity;
    c.axis = 1;
    c.radius = std::abs(radius) * std::max(s.x, s.z);
    c.height = std::max(std::abs(height) * s.y, 2.f * c.radius);
    return c;
}

void CharacterController::world_triangles(std::vector<vec3>&, std::vector<std::uint32_t>&) const {}

void CharacterController::on_enabled() {
    Collider::on_enabled();
    fall_speed_ = 0.f;
}

void CharacterController::on_disabled() { Collider::on_disabled(); }

bool CharacterController::simple_move(vec3 velocity_per_second) {
    const float dt = time().frame_time();
    const PhysicsWorld* w = engine().system<PhysicsWorld>();
    const float g = w ? -w->gravity.y : 9.81f;
    if (isGrounded) fall_speed_ = 0.f;
    fall_speed_ += g * dt;
    move(vec3(velocity_per_second.x * dt, -fall_speed_ * dt, velocity_per_second.z * dt));
    return isGrounded;
}

void CharacterController::move(vec3 displacement) {
    const PhysicsWorld* w = engine().system<PhysicsWorld>();
    if (!w || !is_active_and_enabled() || !finite(displacement)) return;
    // Standing still (every move while the game is paused) tests no ground:
    // it must not leave the character airborne.
    if (glm::length(displacement) < 1e-7f) {
        velocity = vec3(0.f);
        return;
    }
    GameObject& o = game_object();
    const ColliderShape s = world_shape();
    Mover m{*w, {}, s.radius, std::max(0.f, s.height * 0.5f - s.radius), std::max(skinWidth, 0.001f),
            std::cos(glm::radians(std::clamp(slopeLimit, 0.f, 90.f)))};
    // Solid level geometry on any layer; bodies that move on their own pass through.
    m.filter.layer_mask = ~0u;
    m.filter.hit_triggers = false;
    m.filter.hit_dynamic = false;
    m.filter.hit_characters = false;
    m.filter.ignore = this;

    const vec3 start = s.position;
    const vec3 c = start + m.depenetration(start);
    const vec3 across(displacement.x, 0.f, displacement.z);
    // The feet hover `skin` above the ground: rising by the rest lifts them to stepOffset.
    const float step = isGrounded && glm::length(across) > 1e-6f ? std::max(stepOffset - m.skin, 0.f) : 0.f;
    const float offset = std::max(stepOffset, 0.f);
    Mover::Result r = m.attempt(c, across, displacement.y, step, offset);
    // Stepping up onto something too steep or too high to stand on: no step after all.
    if (r.steep_landing) r = m.attempt(c, across, displacement.y, 0.f, offset);

    o.translate(r.centre - start);
    isGrounded = r.grounded;
    const float dt = time().frame_time();
    velocity = dt > 0.f ? (r.centre - start) / dt : vec3(0.f);
}

ENGINE_COMPONENT(CharacterController, "CharacterController") {
    t.field("center", &CharacterController::center);
    t.field("height", &CharacterController::height);
    t.field("radius", &CharacterController::radius);
    t.field("slopeLimit", &CharacterController::slopeLimit);
    t.field("stepOffset", &CharacterController::stepOffset);
    t.field("skinWidth", &CharacterController::skinWidth);
    t.field("isGrounded", &CharacterController::isGrounded);
    t.field("velocity", &CharacterController::velocity);
}

} // namespace engine
