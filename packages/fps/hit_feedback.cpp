#include "packages/fps/hit_feedback.h"

#include <algorithm>

#include "packages/fps/feedback_rules.h"
#include "platform/audio/audio_source.h"
#include "platform/core/registry.h"
#include "platform/engine/engine.h"
#include "platform/ui/image.h"
#include "platform/ui/text.h"

namespace fps {

using namespace engine;

Ref<HitFeedback> HitFeedback::instance;

namespace {
// Shows `image` at `alpha` of full strength; hidden at 0 so it costs no drawing.
void show(Image* image, float alpha) {
    if (!image) return;
    GameObject& o = image->game_object();
    const bool on = alpha > 0.f;
    if (o.active_self() != on) o.set_active(on);
    if (on) image->color.w = std::clamp(alpha, 0.f, 1.f);
}
} // namespace

void HitFeedback::on_start() {
    instance = *this;
    source_ = game_object().get_component<AudioSource>();
    if (kickTarget) kick_base_ = kickTarget->local_euler_angles();
    // Room for any kill line up front: writing one later reuses it.
    if (killLine) {
        killLine->text.reserve(96);
    }
    // Each piece is switched on once here and off again: the engine makes room for what is shown
    // the first time it is shown, and that should not fall on a frame of play.
    for (float alpha : {1.f, 0.f}) {
        show(hitMarker.get(), alpha);
        show(headMarker.get(), alpha);
        for (auto& a : arrows) show(a.get(), alpha);
        show(vignette.get(), alpha);
        if (killLine) killLine->game_object().set_active(alpha > 0.f);
    }
}

void HitFeedback::play(const AssetRef<AudioClip>& clip) {
    if (clip && source_ != nullptr && source_->enabled() && source_->game_object().active_in_hierarchy())
        source_->play_one_shot(clip);
}

void HitFeedback::show_hit(bool head, bool kill) {
    // A shotgun's pellets land in one frame: one tick for them all, a kill or head still rings.
    const bool first_this_frame = hit_at_ != now_;
    ++hits;
    hit_at_ = now_;
    if (head) {
        ++headHits;
        head_at_ = now_;
    }
    if (kill) ++kills;
    // One cue per hit: the kill's rings over the head's, the head's over the tick.
    if (first_this_frame || kill || head) play(kill ? killSound : head ? headSound : hitSound);
    idle_ = false;
}

void HitFeedback::show_kill(std::string_view weapon, std::string_view what, bool head) {
    kill_at_ = now_;
    idle_ = false;
    if (!killLine) return;
    std::string& t = killLine->text;
    t.assign(weapon.substr(0, 32));
    t.append(" > ");
    t.append(what.substr(0, 32));
    if (head) t.append("  HEAD SHOT");
}

void HitFeedback::show_hurt(vec3 attacker, vec3 player, vec3 view_forward) {
    ++hurts;
    hurt_at_ = now_;
    const float bearing = feedback::attacker_bearing(attacker, player, view_forward);
    arrow_at_[static_cast<int>(feedback::side_of(bearing))] = now_;
    // The view rolls away from the side the blow came from.
    roll_sign_ = bearing < 0.f ? -1.f : 1.f;
    // A crowd bites many times a second: the grunt at most every 0.4 s.
    if (now_ - hurt_sound_at_ >= 0.4) {
        hurt_sound_at_ = now_;
        play(hurtSound);
    }
    idle_ = false;
}

void HitFeedback::set_health(int health, int full) {
    const float v = feedback::vignette_strength(health, full, vignetteFrom);
    if (v != vignette_base_) idle_ = false;
    vignette_base_ = v;
}

float HitFeedback::kick() const { return feedback::hurt_kick(static_cast<float>(now_ - hurt_at_), kickSeconds, kickDegrees); }

void HitFeedback::apply_kick() {
    if (!kickTarget) return;
    const float k = kick();
    if (k <= 0.f && !kicking_) return;
    kicking_ = k > 0.f;
    kickTarget->set_local_euler_angles(kick_base_ + vec3{-k, 0.f, 0.5f * k * roll_sign_});
}

void HitFeedback::on_frame() {
    now_ += static_cast<double>(time().unscaled_frame_time());
    if (idle_) return;
    const auto age = [&](double at) { return static_cast<float>(now_ - at); };
    const float hit = feedback::marker_alpha(age(hit_at_), markerSeconds);
    const float head = feedback::marker_alpha(age(head_at_), headSeconds);
    show(hitMarker.get(), hit);
    show(headMarker.get(), head);
    bool any_arrow = false;
    for (std::size_t i = 0; i < arrows.size() && i < 4; ++i) {
        const float a = feedback::marker_alpha(age(arrow_at_[i]), arrowSeconds);
        any_arrow = any_arrow || a > 0.f;
        show(arrows[i].get(), a);
    }
    // The edge pulses on a blow, over what the health alone gives.
    const float pulse = 0.6f * feedback::marker_alpha(age(hurt_at_), kickSeconds * 2.f);
    const float edge = std::max(vignette_base_, pulse);
    show(vignette.get(), edge);
    const bool line = age(kill_at_) < killSeconds;
    if (killLine && killLine->game_object().active_self() != line) killLine->game_object().set_active(line);
    apply_kick();
    // Settled with nothing showing but the steady edge: skip the work until the next event.
    idle_ = hit <= 0.f && head <= 0.f && !any_arrow && pulse <= 0.f && !line && !kicking_;
}

} // namespace fps

ENGINE_COMPONENT(fps::HitFeedback, "HitFeedback") {
    using F = fps::HitFeedback;
    t.field("hitMarker", &F::hitMarker);
    t.field("headMarker", &F::headMarker);
    t.field("arrows", &F::arrows);
    t.field("vignette", &F::vignette);
    t.field("killLine", &F::killLine);
    t.field("kickTarget", &F::kickTarget);
    t.field("hitSound", &F::hitSound);
    t.field("headSound", &F::headSound);
    t.field("killSound", &F::killSound);
    t.field("hurtSound", &F::hurtSound);
    t.field("markerSeconds", &F::markerSeconds);
    t.field("headSeconds", &F::headSeconds);
    t.field("arrowSeconds", &F::arrowSeconds);
    t.field("killSeconds", &F::killSeconds);
    t.field("kickSeconds", &F::kickSeconds);
    t.field("kickDegrees", &F::kickDegrees);
    t.field("vignetteFrom", &F::vignetteFrom);
    t.field("hits", &F::hits);
    t.field("headHits", &F::headHits);
    t.field("kills", &F::kills);
    t.field("hurts", &F::hurts);
}
