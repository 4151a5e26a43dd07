#include "platform/navigation/nav_mesh_agent.h"

#include <limits>

#include "platform/core/engine.h"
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
    t.operation("ResetPath", &NavMeshAgent::ResetPath);
}

NavMeshAgent::~NavMeshAgent() {
    if (world_) world_->detach(*this);
}

void NavMeshAgent::on_enabled() {
    if (auto* w = engine().system<NavigationWorld>()) w->attach(*this);
}

void NavMeshAgent::on_disabled() {
    if (world_) world_->detach(*this);
}

bool NavMeshAgent::SetDestination(vec3 target) { return world_ && world_->set_destination(*this, target); }

vec3 NavMeshAgent::destination() const { return has_destination_ ? destination_ : game_object().position(); }

void NavMeshAgent::ResetPath() {
    if (world_) world_->reset_path(*this);
    else has_destination_ = false;
}

float NavMeshAgent::remainingDistance() const {
    if (!world_) return has_destination_ ? std::numeric_limits<float>::infinity() : 0.f;
    return world_->remaining_distance(*this);
}

bool NavMeshAgent::hasPath() const { return world_ && world_->has_path(*this); }
bool NavMeshAgent::pathPending() const { return world_ && world_->path_pending(*this); }
vec3 NavMeshAgent::velocity() const { return world_ ? world_->velocity(*this) : vec3(0.f); }
bool NavMeshAgent::Warp(vec3 position) { return world_ && world_->warp(*this, position); }
bool NavMeshAgent::isOnNavMesh() const { return world_ && crowd_index_ >= 0; }

} // namespace engine
