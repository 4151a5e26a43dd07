/*
 * Queues shots and resolves them once per frame. register_shoot appends to added_shoots, on_frame
 * works through the queue, and shoot casts the ray and passes the hit object, wrapped in a
 * SceneTarget, to shot::resolve_hit, which reaches the scene through that interface. The particle
 * pool is looked up on first use and kept in pool_.
 */
#include "weapons/shoot_handle.h"

#include <fmt/format.h>

#include "effects/destory_simple.h"
#include "effects/petrol_can.h"
#include "effects/recyle_inst.h"
#include "enemies/bunny_receive_dmg.h"
#include "packages/fps/hit_feedback.h"
#include "platform/engine/engine.h"
#include "platform/core/registry.h"
#include "platform/core/saturating.h"
#include "platform/physics/physics_world.h"
#include "platform/physics/rigidbody.h"
#include "weapons/shot_rules.h"

namespace {

// The hit object's side of the surface table.
class SceneTarget final : public shot::Target {
public:
    // Borrows both references, so it must not outlive them; shoot makes one on the stack for each
    // hit.
    SceneTarget(engine::GameObject& hit, recyle_inst& pool) : hit_(hit), pool_(pool) {}

    void impact(shot::Impact kind, engine::vec3 point, engine::vec3 facing) override {
        // There is no default case, so a new impact kind shows no particles until it gets its own
        // line.
        switch (kind) {
        case shot::Impact::stone: pool_.stone_particle_new(point, facing); break;
        case shot::Impact::dirt: pool_.dirt_particle_new(point, facing); break;
        case shot::Impact::wood: pool_.wood_particle_new(point, facing); break;
        case shot::Impact::metall: pool_.metall_particle_new(point, facing); break;
        case shot::Impact::blood: pool_.blood_particle_new(point, facing); break;
        }
    }
    bool has_body_part() const override { return part() != nullptr; }
    // Call only when has_body_part is true, since the part is dereferenced directly. The push and
    // wood prop methods need their own has_ check in the same way.
    void damage_body_part(int dmg) override {
        bunny_receive_dmg& p = *part();
        // Read before take_dmg, which can change dead. A kill counts only when this shot turns
        // dead from false to true; hitting a part that was already dead still shows a hit, but no
        // second kill.
        const bool head = p.is_head, was_dead = p.dead;
        p.take_dmg(dmg);
        // The HUD marks the hit (the monster's death flags every part, this one too).
        if (fps::HitFeedback* hud = fps::HitFeedback::instance.get()) {
            const bool kill = !was_dead && p.dead;
            hud->show_hit(head, kill);
            if (kill) hud->show_kill("Shot", "Killer bunny", head);
        }
    }
    bool has_petrol_can() const override { return hit_.get_component<petrol_can>() != nullptr; }
    void ignite_petrol_can() override {
        if (auto* can = hit_.get_component<petrol_can>()) can->explosion_on();
    }
    bool has_rigidbody() const override { return body() != nullptr; }
    void push(float force, engine::vec3 centre, float radius) override {
        body()->add_explosion_force(force, centre, radius, 0.f, engine::ForceMode::Force);
    }
    bool has_wood_prop() const override { return prop() != nullptr; }
    int damage_wood_prop(int dmg) override {
        // Stores the remaining health and returns it: 50 health and 20 damage give 30. Breaking
        // the prop is a separate call left to the caller.
        return prop()->current_health = engine::saturating_sub(prop()->current_health, dmg);
    }
    void break_wood_prop() override { prop()->Destroyy(); }

private:
    // These lookups run again on each call and give null when the component is absent, which the
    // has_ methods rely on.
    bunny_receive_dmg* part() const { return hit_.get_component<bunny_receive_dmg>(); }
    destory_simple* prop() const { return hit_.get_component<destory_simple>(); }
    // Only a body on the hit object itself is pushed.
    engine::Rigidbody* body() const { return hit_.get_component<engine::Rigidbody>(); }

    engine::GameObject& hit_;
    recyle_inst& pool_;
};

} // namespace

void shoot_handle::on_start() {
    // Replaces whatever object the scene file gave, and the cached pool is cleared with it so the
    // next use looks it up on the new object.
    recyle_particles_performance = engine().find_with_tag("rycle");
    pool_ = nullptr;
}

recyle_inst& shoot_handle::pool() {
    if (!pool_) {
        engine::GameObject& o = *recyle_particles_performance;
        pool_ = engine::Ref<recyle_inst>(o.get_component<recyle_inst>());
    }
    return *pool_;
}

// Only queues the shot; the ray is cast when on_frame reaches it.
void shoot_handle::register_shoot(engine::vec3 pos, engine::vec3 rot, int dmg) { added_shoots.emplace_back(pos, rot, dmg); }

void shoot_handle::on_frame() {
    // Only the shots queued before this step; each failure is its own.
    const std::size_t n = added_shoots.size();
    // The loop uses an index and copies each entry because a shot that queued another could
    // reallocate the vector and leave a reference dangling.
    for (std::size_t i = 0; i < n; ++i) {
        const add_shoot s = added_shoots[i];
        engine().guarded(*this, [&] { shoot(s.pos, s.rot, s.dmg); });
    }
    // Removes just the handled entries: with 3 queued at the start and 1 added meanwhile, that 1
    // stays for the next frame.
    added_shoots.erase(added_shoots.begin(), added_shoots.begin() + static_cast<std::ptrdiff_t>(n));
}

void shoot_handle::shoot(engine::vec3 pos, engine::vec3 rot, int dmg) {
    engine::RaycastHit hit;
    // The rot value serves as the ray's direction. A miss ends here, before the pool is needed.
    if (!engine::raycast(engine(), pos, rot, hit)) return;
    engine::GameObject& o = *hit.object;
    SceneTarget target(o, pool());
    const shot::Outcome out = shot::resolve_hit(o.tag(), pos, hit.point, dmg, target);
    // Any outcome other than done is logged with the hit object's path, and the queue carries on.
    if (out != shot::Outcome::done) log().error(fmt::format("shoot_handle: '{}' {}", o.path(), shot::describe(out)));
}

// A queued shot in scene files and scenarios: {"pos": [x, y, z], "rot": [x, y, z], "dmg": n}.
template <>
struct engine::record_traits<shoot_handle::add_shoot> {
    static shoot_handle::add_shoot blank() { return {engine::vec3(0.f), engine::vec3(0.f), 0}; }
    static void describe(engine::RecordBuilder<shoot_handle::add_shoot>& r) {
        r.member("pos", &shoot_handle::add_shoot::pos);
        r.member("rot", &shoot_handle::add_shoot::rot);
        r.member("dmg", &shoot_handle::add_shoot::dmg);
    }
};

ENGINE_COMPONENT(shoot_handle, "shoot_handle") {
    t.field("recyle_particles_performance", &shoot_handle::recyle_particles_performance);
    t.field("added_shoots", &shoot_handle::added_shoots);
    // Of the two operations, register_shoot waits for the next on_frame while shoot resolves the
    // hit at once, outside the queue and its guard.
    t.operation("register_shoot", &shoot_handle::register_shoot);
    t.operation("shoot", &shoot_handle::shoot);
}
