/*
 * Forwards an agent's requests and queries to the NavigationWorld it is registered with, and gives
 * fixed answers when there is none. Enabling asks the engine's world to attach the agent;
 * disabling or destroying it detaches it. Nothing here assigns world_, so methods that need the
 * world test it first.
 */
#include "platform/navigation/nav_mesh_agent.h"

#include <limits>

#include "platform/engine/engine.h"
#include "platform/core/registry.h"
#include "platform/navigation/navigation_world.h"

namespace engine {

ENGINE_COMPONENT(NavMeshAgent, "NavMeshAgent") {
    t.field("speed", &NavMeshAgent::speed);
    t.field("angularSpeed", &NavMeshAgent::angularSpeed);
    t.field("acceleration", &NavMeshAgent::acceleration);
    t.field("stoppingDistance", &NavMeshAgent::stoppingDistance);
    t.field("radius", &NavMeshAgent::radius);
    t.field("height", &NavMeshAgent::height);
    t.field("avoidancePriority", &NavMeshAgent::avoidancePriority);
    t.field("autoBraking", &NavMeshAgent::autoBraking);
    t.field("isStopped", &NavMeshAgent::isStopped);
    t.operation("ResetPath", &NavMeshAgent::reset_path);
}

NavMeshAgent::~NavMeshAgent() {
    // Runs before the members are destroyed, so detach still receives a usable agent.
    if (world_) world_->detach(*this);
}

void NavMeshAgent::on_enabled() {
    if (auto* w = engine().system<NavigationWorld>()) w->attach(*this);
}

void NavMeshAgent::on_disabled() {
    if (world_) world_->detach(*this);
}

bool NavMeshAgent::set_destination(vec3 target) { return world_ && world_->set_destination(*this, target); }

vec3 NavMeshAgent::destination() const { return has_destination_ ? destination_ : game_object().position(); }

void NavMeshAgent::reset_path() {
    // Without a world only the flag is cleared; destination_ keeps its old value, which
    // destination() then ignores.
    if (world_) world_->reset_path(*this);
    else has_destination_ = false;
}

float NavMeshAgent::remaining_distance() const {
    // Infinity keeps a check such as remaining_distance() <= stoppingDistance from passing as
    // arrival.
    if (!world_) return has_destination_ ? std::numeric_limits<float>::infinity() : 0.f;
    return world_->remaining_distance(*this);
}

bool NavMeshAgent::has_path() const { return world_ && world_->has_path(*this); }
bool NavMeshAgent::path_pending() const { return world_ && world_->path_pending(*this); }
vec3 NavMeshAgent::velocity() const { return world_ ? world_->velocity(*this) : vec3(0.f); }
bool NavMeshAgent::warp(vec3 position) { return world_ && world_->warp(*this, position); }
// Registration alone is not enough: slot 0 counts as placed, -1 does not.
bool NavMeshAgent::is_on_nav_mesh() const { return world_ && crowd_index_ >= 0; }

} // namespace engine
