#pragma once
// AdService: the advertising package, simulated. There is no network code:
// "loading" an advert is a wait of `reload_seconds` of real time while the
// device reports a connection, and the adverts are panels of our own drawn on
// top of everything (a root object "AdService" that survives scene loads,
// built on first use):
//   - the banner: a 320 x 50 strip at the top centre of a 1280 x 720 layout;
//     it lets the pointer through;
//   - an interstitial: a full-screen panel the player closes with its
//     "AdService/Interstitial/Close" button;
//   - a rewarded video: a full-screen panel counting down `video_seconds` of
//     real time (it runs while the game-time scale is 0), then it closes and
//     calls its completion callback with true; closing it early with
//     "AdService/RewardedVideo/Close" calls it with false.
//
// Contract:
//   - initialize() brings the service up; while online, one interstitial and
//     one rewarded video are loaded at once. Calling it again is harmless.
//   - has_consent() reads the service's own preference key "AdsConsent"
//     (1 = the user's consent has been recorded); set_consent() writes it.
//   - A request the service cannot serve (not initialised, offline, nothing
//     loaded yet, or one already on screen) has no effect: nothing is shown
//     and the callback is never called. The request functions return
//     whether the advert was shown.
//   - After an interstitial or video has been shown, the next one of its kind
//     loads `reload_seconds` later (online time only).
//   - A completion callback belongs to the component that asked; if that
//     component is gone by then (scene left), the callback is dropped. It
//     runs guarded, as a hook of that component.
//   - While an interstitial or a video covers the screen the game is
//     suspended (Time::suspended): no game time passes and no sound plays;
//     both come back as they were when it closes.
//   - The banner, once asked for, shows whenever the service is initialised
//     and online; hide_banner() takes it away.
//   - Every request and outcome is one engine log line starting "Ads: " and
//     the same text (without the prefix) as a line of the "ads" recorder:
//       initialise | consent query: yes | consent query: no
//       banner requested (top, standard) | banner shown | banner hidden
//       interstitial requested | interstitial shown | interstitial closed
//       rewarded video requested | rewarded video shown
//       rewarded video completed | rewarded video closed early
//       <kind> not available: offline | not initialised | not loaded | already showing
#include <cstddef>
#include <functional>
#include <string>
#include <vector>

#include "platform/core/handle.h"
#include "platform/core/recorders.h"
#include "platform/core/system.h"

namespace engine {

class Component;
class GameObject;
class Text;

class AdService : public EngineSystem {
public:
    static constexpr std::size_t max_recorded_lines = 4096;

    explicit AdService(Engine& engine);
    ~AdService() override;

    // ---- settings -----------------------------------------------------------
    // Real seconds an advert takes to load after the last one of its kind was
    // shown; default 3.
    float reload_seconds = 3.f;
    // Real seconds a rewarded video plays before it counts as completed;
    // default 5.
    float video_seconds = 5.f;

    // ---- requests -------------------------------------------------------------
    void initialize();
    bool initialized() const { return initialized_; }
    bool has_consent();
    void set_consent(bool recorded);

    // The standard banner at the top of the screen.
    void show_banner_top();
    void hide_banner();
    bool banner_visible() const;

    bool show_interstitial();
    // `on_done(completed)` is called once, as a hook of `owner`, when the
    // video ends or is closed; never when the request is not served.
    bool show_rewarded_video(Component& owner, std::function<void(bool)> on_done);

    // ---- what is on screen ------------------------------------------------------
    bool interstitial_showing() const { return interstitial_showing_; }
    bool video_showing() const { return video_showing_; }
    // Whole seconds left on the video's countdown (0 when none plays).
    int video_seconds_left() const;
    // The player's close buttons.
    void close_interstitial();
    void close_video();
    // Ends the showing video at once, as if it had run out (`completed`) or
    // been closed: a scenario need not wait out its countdown.
    void end_video(bool completed) {
        if (video_showing_) finish_video(completed);
    }

    bool interstitial_loaded() const { return interstitial_.loaded; }
    bool video_loaded() const { return video_.loaded; }

    std::vector<std::string> recorded() const { return lines_.lines(); }
    void clear_recorded() { lines_.clear(); }

    // ---- engine hooks -------------------------------------------------------------
    void frame(float frame_seconds) override;

private:
    struct Slot {
        bool loaded = false;
        double loading = 0.0; // online real seconds spent loading
    };

    void note(const std::string& line);
    bool can_serve(const char* kind, const Slot& slot, bool showing);
    void load_now_if_online();
    void tick_loading(Slot& slot, float seconds);
    void finish_video(bool completed);
    void ensure_panels();
    void sync_panels();
    bool online() const;

    Engine& engine_;
    RecordedLines lines_{max_recorded_lines};
    bool initialized_ = false;
    bool banner_requested_ = false;
    bool banner_shown_ = false; // as last noted
    Slot interstitial_;
    Slot video_;
    bool interstitial_showing_ = false;
    bool video_showing_ = false;
    double video_left_ = 0.0;
    Ref<Component> video_owner_;
    std::function<void(bool)> video_done_;

    Ref<GameObject> root_, banner_, interstitial_panel_, video_panel_;
    Ref<Text> countdown_;
    int shown_seconds_ = -1;
};

// The engine's ad service.
AdService& ad_service(Engine& engine);

} // namespace engine
