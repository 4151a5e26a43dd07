#include "packages/fps/chasing_enemy.h"

#include "platform/engine/engine.h"
#include "packages/fps/fps_framework.h"
#include "packages/fps/fps_player.h"
#include "platform/navigation/nav_mesh_agent.h"
#include "platform/physics/collider.h"

namespace fps {

using namespace engine;

void ChasingEnemy::on_enabled() { framework(engine()).add_target(*this); }
void ChasingEnemy::on_disabled() { framework(engine()).remove_target(*this); }

void ChasingEnemy::find_player_and_agent(float speed) {
    if (GameObject* p = engine().find_with_tag("Player")) {
        player_ = *p;
        player_body_ = p->get_component<FpsPlayer>();
    }
    agent_ = game_object().get_component<NavMeshAgent>();
    if (agent_ != nullptr) agent_->speed = speed;
}

const EnemyThreat* ChasingEnemy::level_threat() { return framework(engine()).threat(); }

void ChasingEnemy::stand_facing(vec3 me, vec3 flat) {
    if (agent_ != nullptr) agent_->isStopped = true;
    if (glm::length(flat) > 1e-3f) game_object().look_at(me + flat);
}

void ChasingEnemy::walk_to(vec3 to, float interval) {
    if (agent_ == nullptr) return;
    agent_->isStopped = false;
    const double now = time().game_time();
    if (now >= next_path_) {
        next_path_ = now + interval;
        agent_->set_destination(to);
    }
}

bool ChasingEnemy::attack_due(float interval) {
    const double now = time().game_time();
    if (now < next_attack_) return false;
    next_attack_ = now + interval;
    return true;
}

void ChasingEnemy::lie_down(float seconds) {
    if (agent_ != nullptr) agent_->set_enabled(false);
    for (Collider* c : game_object().get_components_in_children<Collider>()) c->set_enabled(false);
    game_object().rotate({-90.f, 0.f, 0.f});
    engine().destroy(game_object(), seconds);
}

} // namespace fps
