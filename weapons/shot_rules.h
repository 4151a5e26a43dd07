#pragma once
// What a bullet does to the surface it meets, by the surface tag, written
// against a small interface so the table can be checked without a scene.
// shoot_handle supplies the real scene behind it.
#include <string_view>

#include "platform/core/math.h"

namespace shot {

enum class Impact { stone, dirt, wood, metall, blood };

// The scene as one shot's hit sees it: the hit object's reactions and the
// impact-effect pool.
class Target {
public:
    virtual ~Target() = default;
    // One pooled impact effect at `point`, its forward axis along `facing`.
    virtual void impact(Impact kind, engine::vec3 point, engine::vec3 facing) = 0;
    // Each returns false when the hit object lacks what it needs.
    virtual bool has_body_part() const = 0; // a monster part's damage receiver
    virtual void damage_body_part(int dmg) = 0;
    virtual bool has_petrol_can() const = 0;
    virtual void ignite_petrol_can() = 0;
    virtual bool has_rigidbody() const = 0;
    virtual void push(float force, engine::vec3 centre, float radius) = 0;
    virtual bool has_wood_prop() const = 0;
    // The prop's health, reduced in place; returns the new value.
    virtual int damage_wood_prop(int dmg) = 0;
    virtual void break_wood_prop() = 0;
};

enum class Outcome {
    done,          // the table ran (including tags that do nothing)
    no_body_part,  // "body" without a damage receiver
    no_petrol_can, // "petrol" without a can
    no_wood_body,  // "wood" prop without a rigid body: damaged, not pushed
};

// Radius of the pushes given to loose metal and wooden props.
inline constexpr float push_radius = 10.f;

// Applies the surface table for a hit at `point` on an object tagged `tag`,
// by a shot from `origin` of damage `dmg`. Effects face back to the shooter.
Outcome resolve_hit(std::string_view tag, engine::vec3 origin, engine::vec3 point, int dmg, Target& target);

// A short text for a scene error, for the log.
const char* describe(Outcome outcome);

} // namespace shot
