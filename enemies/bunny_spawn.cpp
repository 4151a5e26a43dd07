#include "enemies/bunny_spawn.h"

#include <fmt/format.h>

#include "enemies/killer_bunny.h"
#include "platform/engine/engine.h"
#include "platform/core/registry.h"
#include "platform/core/saturating.h"

namespace {
bool still_living(const engine::Ref<engine::GameObject>& o) {
    if (!o) return false;
    const auto* k = o->get_component<::killer_bunny>();
    return !k || !k->already_died;
}
} // namespace

int bunny_spawn::living() const {
    int n = 0;
    for (const auto& o : made_) n += still_living(o) ? 1 : 0;
    return n;
}

// Bodies lie 12 s after death before they can be made again: a few more
// than the cap cover the ones lying.
constexpr int bodies_lying = 4;

void bunny_spawn::on_start() {
    if (max_living > 0 && killer_bunny) {
        const auto most = static_cast<std::size_t>(max_living + bodies_lying);
        engine().reserve_pooled(killer_bunny, most);
        made_.reserve(static_cast<std::size_t>(max_living));
        // And their voice carriers (three each, see killer_bunny::on_start).
        if (const auto* k = killer_bunny.root->get_component<::killer_bunny>(); k && k->Audio_spawn) {
            const engine::Engine::PoolCount n = engine().pool_count(k->Audio_spawn);
            engine().reserve_pooled(k->Audio_spawn, n.kept + n.in_use + 3 * most);
        }
    }
}

void bunny_spawn::on_physics_step() {
    spawn_ticks_current = engine::saturating_sub(spawn_ticks_current, 1);
    if (!start_bunny_spawn || spawn_ticks_current >= 0 || in_spawn) return;
    // At the cap the spawn waits with the countdown run out, so it comes in
    // the first step after a death; the countdown starts again only then.
    if (max_living > 0 && living() >= max_living) return;
    spawn_ticks_current = spawn_ticks;
    engine::GameObject& me = game_object();
    if (me.child_count() == 0) {
        // A scene error: said once, and the countdown goes on.
        if (!no_points_logged_)
            log().error(fmt::format("bunny_spawn on '{}' has no spawn points (children)", me.path()));
        no_points_logged_ = true;
        return;
    }
    const int i = random().range(0, static_cast<int>(me.child_count()));
    // Spawned monsters are pooled: one removed 12 s after its death is made
    // again from the template, so a spawn costs no allocation once warm.
    engine::GameObject* made =
        engine().instantiate_pooled(killer_bunny, me.child(static_cast<std::size_t>(i))->position(), me.rotation());
    if (max_living <= 0 || !made) return;
    // The place of one that has died or gone, or a new one (at most max_living).
    for (auto& slot : made_)
        if (!still_living(slot)) {
            slot = made;
            return;
        }
    made_.emplace_back(made);
}

ENGINE_COMPONENT(bunny_spawn, "bunny_spawn") {
    t.field("start_bunny_spawn", &bunny_spawn::start_bunny_spawn);
    t.field("killer_bunny", &bunny_spawn::killer_bunny);
    t.field("spawn_ticks", &bunny_spawn::spawn_ticks);
    t.field("spawn_ticks_current", &bunny_spawn::spawn_ticks_current);
    t.field("in_spawn", &bunny_spawn::in_spawn);
    t.field("max_living", &bunny_spawn::max_living);
}
