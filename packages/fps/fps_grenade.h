#pragma once
// FpsGrenade: a thrown hand grenade (on the grenade template, with a
// Rigidbody and a collider). It explodes `fuseSeconds` after it is thrown:
// every framework target within `radius` (zombies, NPCs) takes `damage`
// falling off to half at the edge, as an explosion (never a head shot);
// rigid bodies nearby are pushed away; `explosionTemplate` is made at the
// blast point and the grenade goes.
#include "platform/core/component.h"
#include "platform/core/template_ref.h"

namespace fps {

class FpsGrenade : public engine::Component {
public:
    // Fields, in scene order.
    float fuseSeconds = 2.f;
    float radius = 6.f;    // metres
    int damage = 200;      // at the centre
    float force = 600.f;   // explosion force on rigid bodies
    engine::TemplateRef explosionTemplate;

    void on_start() override;
    void Explode();

private:
    engine::Sequence fuse();
    bool exploded_ = false;
};

} // namespace fps
