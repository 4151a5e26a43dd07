/*
 * Simulates adverts with a few flags, two loading slots and panels built from ordinary game
 * objects. A request changes the flags and then calls sync_panels, which brings the game's
 * suspension, the banner's log lines and the panels into line with them. The frame hook advances
 * loading and the video countdown in real time and syncs again. Nothing is served or advanced
 * until initialize has run. A video ends through finish_video whether it ran out, was closed or
 * was ended by a scenario, so its callback is handled in one place.
 */
#include "packages/ads/ad_service.h"

#include <cassert>
#include <cmath>

#include "platform/core/component.h"
#include "platform/engine/engine.h"
#include "platform/core/game_object.h"
#include "platform/prefs/preference_store.h"
#include "platform/ui/button.h"
#include "platform/ui/canvas.h"
#include "platform/ui/image.h"
#include "platform/ui/rect_transform.h"
#include "platform/ui/text.h"

namespace engine {

namespace {

// The service's own key in the preference store (platform packages keep
// theirs beside the game's).
constexpr std::string_view consent_key = "AdsConsent";

// The layout the panels are made for; the drawing backend scales it.
constexpr float layout_width = 1280.f;
constexpr float layout_height = 720.f;
constexpr float banner_width = 320.f;
constexpr float banner_height = 50.f;

GameObject& element(Engine& e, const char* name, GameObject& parent, vec3 position, float width, float height,
                    vec4 colour) {
    GameObject& o = e.create_object(name, &parent);
    o.set_local_position(position);
    auto* rect = o.add_component<RectTransform>();
    rect->width = width;
    rect->height = height;
    auto* image = o.add_component<Image>();
    image->color = colour;
    return o;
}

// No position is set, so the text stays at its parent's origin; with a centred panel that is the
// panel's middle.
Text& label(Engine& e, GameObject& parent, const std::string& text, int size, float width, float height) {
    GameObject& o = e.create_object("Label", &parent);
    auto* rect = o.add_component<RectTransform>();
    rect->width = width;
    rect->height = height;
    auto* t = o.add_component<Text>();
    t->text = text;
    t->fontSize = size;
    t->color = {1.f, 1.f, 1.f, 1.f};
    t->alignment = TextAnchor::MiddleCenter;
    return *t;
}

} // namespace

AdService::AdService(Engine& engine) : engine_(engine) {}
AdService::~AdService() = default;

bool AdService::online() const { return engine_.device().internet_reachable(); }

void AdService::note(const std::string& line) {
    engine_.log().info("Ads: " + line);
    lines_.add(line);
}

// ---- requests -----------------------------------------------------------------
void AdService::initialize() {
    note("initialise");
    // Set before sync_panels, because banner_visible depends on it: a banner requested before
    // start-up appears in this very call.
    initialized_ = true;
    load_now_if_online();
    sync_panels();
}

void AdService::load_now_if_online() {
    // When offline at start-up the slots stay empty, and the frame hook fills them after
    // reload_seconds of connected time.
    if (!online()) return;
    interstitial_.loaded = true;
    video_.loaded = true;
}

bool AdService::has_consent() {
    // A key that was never written reads as 0 and so counts as no consent.
    const bool yes = engine_.prefs().get_int(consent_key, 0) == 1;
    note(yes ? "consent query: yes" : "consent query: no");
    return yes;
}

void AdService::set_consent(bool recorded) { engine_.prefs().set_int(consent_key, recorded ? 1 : 0); }

void AdService::show_banner_top() {
    note("banner requested (top, standard)");
    banner_requested_ = true;
    sync_panels();
}

void AdService::hide_banner() {
    banner_requested_ = false;
    sync_panels();
}

bool AdService::banner_visible() const { return banner_requested_ && initialized_ && online(); }

// The order of the tests decides which single reason is noted: offline with an empty slot reports
// "offline". Either kind of full-screen advert blocks both kinds, so two never overlap.
bool AdService::can_serve(const char* kind, const Slot& slot, bool showing) {
    const char* why = nullptr;
    if (!initialized_) why = "not initialised";
    else if (!online()) why = "offline";
    else if (showing || interstitial_showing_ || video_showing_) why = "already showing";
    else if (!slot.loaded) why = "not loaded";
    if (!why) return true;
    note(std::string(kind) + " not available: " + why);
    return false;
}

bool AdService::show_interstitial() {
    note("interstitial requested");
    if (!can_serve("interstitial", interstitial_, interstitial_showing_)) return false;
    // The loaded advert is used up on showing, and the wait for the next one starts again from
    // zero.
    interstitial_.loaded = false;
    interstitial_.loading = 0.0;
    interstitial_showing_ = true;
    note("interstitial shown");
    sync_panels();
    return true;
}

bool AdService::show_rewarded_video(Component& owner, std::function<void(bool)> on_done) {
    note("rewarded video requested");
    if (!can_serve("rewarded video", video_, video_showing_)) return false;
    video_.loaded = false;
    video_.loading = 0.0;
    video_showing_ = true;
    video_left_ = video_seconds;
    video_owner_ = owner;
    video_done_ = std::move(on_done);
    note("rewarded video shown");
    sync_panels();
    return true;
}

int AdService::video_seconds_left() const {
    // Rounds up, so 4.2 seconds left reads 5 and the last second reads 1. The small subtraction
    // absorbs summing errors: 3.000004 left gives 3, where plain rounding up would show 4.
    return video_showing_ ? static_cast<int>(std::ceil(video_left_ - 1e-5)) : 0;
}

void AdService::close_interstitial() {
    if (!interstitial_showing_) return;
    interstitial_showing_ = false;
    note("interstitial closed");
    sync_panels();
}

void AdService::close_video() {
    if (video_showing_) finish_video(false);
}

void AdService::finish_video(bool completed) {
    video_showing_ = false;
    video_left_ = 0.0;
    note(completed ? "rewarded video completed" : "rewarded video closed early");
    // The callback is moved to a local and the service's state cleared before it runs, so it finds
    // no video showing and anything it starts is not wiped afterwards. A moved-from std::function
    // has an unspecified value, hence the explicit null.
    auto done = std::move(video_done_);
    video_done_ = nullptr;
    Component* owner = video_owner_.get();
    video_owner_.reset();
    // Lifts the suspension before the callback runs; if the callback shows an interstitial, that
    // request suspends the game again.
    sync_panels();
    // The asker may have left with its scene; its callback goes with it.
    if (owner && done) engine_.guarded(*owner, [&] { done(completed); });
}

// ---- per frame --------------------------------------------------------------------
void AdService::tick_loading(Slot& slot, float seconds) {
    if (slot.loaded) return;
    slot.loading += seconds;
    // The tolerance lets a sum such as 2.999995 count as a full 3 seconds.
    if (slot.loading + 1e-5 >= reload_seconds) slot.loaded = true;
}

void AdService::frame(float) {
    if (!initialized_) return;
    // Real time: a video plays on while the game is paused behind it.
    const float dt = engine_.time().unscaled_frame_time();
    // Losing the connection pauses loading without discarding it: after 2 of 3 seconds, one more
    // connected second is enough. A video already playing counts down regardless.
    if (online()) {
        // A slot does not load while its own advert is on screen, so its wait really begins at
        // closing; the other kind's slot keeps loading meanwhile.
        if (!interstitial_showing_) tick_loading(interstitial_, dt);
        if (!video_showing_) tick_loading(video_, dt);
    }
    if (video_showing_) {
        video_left_ -= dt;
        if (video_left_ <= 1e-5) finish_video(true); // frame times summed in floats fall a hair short
    }
    // Needed each frame, since the connection can come or go without any call to the service, and
    // the countdown text has to follow.
    sync_panels();
}

// ---- the panels ---------------------------------------------------------------------
void AdService::ensure_panels() {
    if (root_ != nullptr) return;
    GameObject& root = engine_.create_object("AdService");
    engine_.dont_destroy_on_load(root);
    auto* canvas = root.add_component<Canvas>();
    canvas->sortingOrder = 1000; // over every game canvas
    canvas->referenceWidth = layout_width;
    canvas->referenceHeight = layout_height;
    root_ = root;

    const vec4 dark{0.08f, 0.08f, 0.1f, 0.96f};
    GameObject& banner = element(engine_, "Banner", root,
                                 {layout_width * 0.5f, layout_height - banner_height * 0.5f, 0.f}, banner_width,
                                 banner_height, {0.15f, 0.15f, 0.2f, 1.f});
    banner.get_component<Image>()->raycastTarget = false;
    banner.get_component<RectTransform>()->anchorY = 1.f; // at the top of a window of any shape
    label(engine_, banner, "Advert", 18, banner_width, banner_height);
    banner_ = banner;

    const vec3 centre{layout_width * 0.5f, layout_height * 0.5f, 0.f};
    // Relative to the panel's centre: (570, 310) lands at (1210, 670) in the layout, so the 100 by
    // 60 button keeps 20 units from the top and right edges.
    const vec3 close_at{layout_width * 0.5f - 70.f, layout_height * 0.5f - 50.f, 0.f};
    GameObject& inter = element(engine_, "Interstitial", root, centre, layout_width, layout_height, dark);
    label(engine_, inter, "Advert", 48, 600.f, 120.f);
    GameObject& inter_close = element(engine_, "Close", inter, close_at, 100.f, 60.f, {0.8f, 0.2f, 0.2f, 1.f});
    label(engine_, inter_close, "X", 28, 100.f, 60.f);
    // The listener holds a bare pointer to the service, so the panels must not outlive it.
    inter_close.add_component<Button>()->add_listener([this] { close_interstitial(); });
    interstitial_panel_ = inter;

    GameObject& video = element(engine_, "RewardedVideo", root, centre, layout_width, layout_height, dark);
    countdown_ = label(engine_, video, "", 40, 600.f, 120.f);
    GameObject& video_close = element(engine_, "Close", video, close_at, 100.f, 60.f, {0.8f, 0.2f, 0.2f, 1.f});
    label(engine_, video_close, "X", 28, 100.f, 60.f);
    video_close.add_component<Button>()->add_listener([this] { close_video(); });
    video_panel_ = video;
    // Differs from a starting count such as 5, so the first sync writes the empty label.
    shown_seconds_ = -1;
}

void AdService::sync_panels() {
    // A full-screen advert stops the game under it, as a phone's advert
    // activity does: no game time passes and nothing is heard until it
    // closes, and the game's own time-scale changes stay as they are.
    engine_.time().set_suspended(interstitial_showing_ || video_showing_);
    const bool banner = banner_visible();
    // Compared with the last noted state, so a line is logged once per change and not once per
    // frame.
    if (banner != banner_shown_) {
        banner_shown_ = banner;
        note(banner ? "banner shown" : "banner hidden");
    }
    // Nothing to draw yet: build the panels only once something shows.
    if (root_ == nullptr && !banner && !interstitial_showing_ && !video_showing_) return;
    ensure_panels();
    // Also puts freshly built panels into the right state, hiding those that were not asked for.
    if (banner_->active_self() != banner) banner_->set_active(banner);
    if (interstitial_panel_->active_self() != interstitial_showing_) interstitial_panel_->set_active(interstitial_showing_);
    if (video_panel_->active_self() != video_showing_) video_panel_->set_active(video_showing_);
    // Rewrites the text only when the whole second changes. A later video starting at 5 differs
    // from the 1 left by the previous one, so it is written at once.
    if (video_showing_ && video_seconds_left() != shown_seconds_) {
        shown_seconds_ = video_seconds_left();
        countdown_->text = "Reward in " + std::to_string(shown_seconds_);
    }
}

ENGINE_SYSTEM(AdService, 45);

AdService& ad_service(Engine& engine) {
    AdService* a = engine.system<AdService>();
    // Asserts vanish in builds with NDEBUG; code that must cope with an engine without the service
    // should query system<AdService>() and test the pointer.
    assert(a && "the ad service is registered with every engine");
    return *a;
}

namespace {
// Looks the service up directly instead of through ad_service, so an engine without one yields an
// empty list and no assert.
const bool ads_recorder_registered = register_recorder("ads", [](Engine& e) {
    const AdService* a = e.system<AdService>();
    return a ? a->recorded() : std::vector<std::string>{};
});
} // namespace

} // namespace engine
