/*
 * Exercises the ad service: loading, showing, closing and reloading adverts, the banner, the
 * consent key and the hold on game time and sound. Adverts can be shown once initialize() has run
 * with a connection; after that the tests step frames of 0.02 s, so waits are counted in frames.
 * Outcomes are read from return values, from the lines of the "ads" recorder and from the panels
 * below the AdService object. Rewarded videos are asked for by a small component, so that each
 * callback has an owner in the scene.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "packages/ads/ad_service.h"
#include "platform/audio/audio_source.h"
#include "platform/audio/audio_system.h"
#include "platform/engine/engine.h"
#include "platform/core/recorders.h"
#include "platform/core/registry.h"
#include "platform/prefs/preference_store.h"
#include "platform/scene/scene_manager.h"
#include "platform/ui/ui_system.h"

namespace ads_test {

using namespace engine;

// Asks for rewarded videos and keeps what their callbacks said.
class AdsTestAsker : public Component {
public:
    std::vector<int> results; // 1 completed, 0 closed early
    // Hands over the component as well as the callback. The lambda holds a bare this, so it must
    // not run once the component is gone; the service drops it in that case. Returns false when no
    // video starts, for instance offline.
    bool ask() {
        return ad_service(engine()).show_rewarded_video(*this, [this](bool done) { results.push_back(done ? 1 : 0); });
    }
};
ENGINE_COMPONENT(AdsTestAsker, "AdsTestAsker") {}

struct AdsFixture : ::testing::Test {
    Engine e{EngineConfig{.prefs_path = ":memory:", .seed = 1, .log_echo = false}};
    // Both this and asker are built from e, so e has to stay declared first: members are
    // initialised in order of declaration.
    AdService& ads = ad_service(e);
    AdsTestAsker* asker = e.create_object("Asker").add_component<AdsTestAsker>();

    std::vector<std::string> lines() {
        std::vector<std::string> out;
        read_recorder(e, "ads", out);
        return out;
    }
    // Compares whole lines, so the expected text must be complete. The recorder is read again on
    // each call.
    bool recorded(const std::string& line) {
        auto l = lines();
        return std::find(l.begin(), l.end(), line) != l.end();
    }
};

TEST_F(AdsFixture, RequestsBeforeInitialiseOrOfflineHaveNoEffect) {
    EXPECT_FALSE(ads.show_interstitial());
    EXPECT_TRUE(recorded("interstitial not available: not initialised"));

    // Comes before initialize(), because with a connection an interstitial is ready straight after
    // it, as the next test shows.
    e.device().set_internet_reachable(false);
    ads.initialize();
    ads.show_banner_top();
    EXPECT_FALSE(ads.banner_visible());
    EXPECT_FALSE(ads.show_interstitial());
    EXPECT_FALSE(asker->ask());
    // 8 s, far more than the roughly 3 s in which an interstitial reloads in the next test.
    e.run_frames(400, 0.02f); // nothing loads without a connection
    EXPECT_FALSE(ads.interstitial_loaded());
    EXPECT_TRUE(asker->results.empty());
    EXPECT_TRUE(recorded("rewarded video not available: offline"));
    EXPECT_EQ(e.find("AdService"), nullptr) << "nothing was ever shown";

    // Back online: the banner asked for earlier appears; adverts load.
    e.device().set_internet_reachable(true);
    e.run_frames(1, 0.02f);
    EXPECT_TRUE(ads.banner_visible());
    EXPECT_TRUE(e.find_path("AdService/Banner")->active_self());
    e.run_frames(160, 0.02f);
    EXPECT_TRUE(ads.show_interstitial());
}

TEST_F(AdsFixture, InterstitialShowsUntilClosedThenReloads) {
    ads.initialize();
    EXPECT_TRUE(ads.show_interstitial());
    EXPECT_FALSE(ads.show_interstitial()) << "one on screen at a time";
    EXPECT_TRUE(recorded("interstitial not available: already showing"));
    GameObject* close = e.find_path("AdService/Interstitial/Close");
    ASSERT_NE(close, nullptr);
    std::string why;
    // Goes through the UI instead of calling close_interstitial(), so the link from the button to
    // the service is covered too.
    ASSERT_TRUE(e.system<UiSystem>()->click_object(*close, why)) << why;
    EXPECT_FALSE(ads.interstitial_showing());
    EXPECT_FALSE(e.find_path("AdService/Interstitial")->active_self());
    EXPECT_TRUE(recorded("interstitial closed"));

    EXPECT_FALSE(ads.show_interstitial()) << "the next one has not loaded yet";
    EXPECT_TRUE(recorded("interstitial not available: not loaded"));
    e.time().set_time_scale(0.f); // loading runs on real time
    // 3.02 s of real time. Game time stands still at scale 0, so a loader that counted game time
    // would not get anywhere.
    e.run_frames(151, 0.02f);
    EXPECT_TRUE(ads.show_interstitial());
}

TEST_F(AdsFixture, RewardedVideoCompletesOrClosesEarly) {
    ads.initialize();
    e.time().set_time_scale(0.f); // the game is paused behind the video
    ASSERT_TRUE(asker->ask());
    EXPECT_EQ(ads.video_seconds_left(), 5);
    // 4 of the 5 seconds, which leaves 1; the 50 frames further down add the last second and bring
    // the callback.
    e.run_frames(200, 0.02f);
    EXPECT_EQ(ads.video_seconds_left(), 1);
    EXPECT_TRUE(asker->results.empty());
    e.run_frames(50, 0.02f);
    EXPECT_EQ(asker->results, std::vector<int>{1});
    EXPECT_FALSE(e.find_path("AdService/RewardedVideo")->active_self());

    // 3 s for the next video to load; without this wait ask() could be refused.
    e.run_frames(150, 0.02f);
    ASSERT_TRUE(asker->ask());
    e.run_frames(10, 0.02f);
    ads.close_video();
    // 6 s, longer than a whole video: a timer still running after the early close would add a
    // third result.
    e.run_frames(300, 0.02f);
    EXPECT_EQ(asker->results, (std::vector<int>{1, 0})) << "closed early, called once";
    EXPECT_TRUE(recorded("rewarded video closed early"));
}

TEST_F(AdsFixture, CallbackOfAGoneAskerIsDropped) {
    ads.initialize();
    ASSERT_TRUE(asker->ask());
    // Destroyed while its video plays. From here on asker dangles and must not be used, by this
    // test or by the stored callback. The video itself still runs to its end, which the 6 s below
    // cover.
    e.destroy_now(asker->game_object());
    e.run_frames(300, 0.02f);
    EXPECT_FALSE(ads.video_showing());
    EXPECT_TRUE(recorded("rewarded video completed"));
}

TEST_F(AdsFixture, ConsentIsTheServicesOwnKeyAndPanelsSurviveLoads) {
    EXPECT_FALSE(ads.has_consent());
    ads.set_consent(true);
    EXPECT_TRUE(ads.has_consent());
    EXPECT_EQ(e.prefs().get_int("AdsConsent"), 1);
    // The query at the top is recorded before anything else, with the answer of that moment, so it
    // stays "no" after consent is given.
    EXPECT_EQ(lines().front(), "consent query: no");

    ads.initialize();
    ads.show_banner_top();
    ASSERT_TRUE(e.scenes().load_text_now(R"({"name": "Other", "objects": [{"name": "X"}]})", "other"));
    EXPECT_NE(e.find("AdService"), nullptr);
    EXPECT_TRUE(ads.banner_visible());
    EXPECT_TRUE(e.log().contains("Ads: banner shown"));
}

TEST_F(AdsFixture, AnAdvertOnScreenStopsGameTimeAndSoundUntilItCloses) {
    auto* music = e.create_object("Music").add_component<AudioSource>();
    music->clip = {"music_loop", make_audio_clip("music_loop", 10.f)};
    // Looping keeps the voice at index 0 alive through both cases, where voice_time() expects it.
    music->loop = true;
    music->play();
    AudioSystem& audio = *e.system<AudioSystem>();
    ads.initialize();
    e.run_frames(200, 0.02f); // both kinds loaded
    auto voice_time = [&] { return audio.voices().at(0).time; };

    // Plain function pointers cannot capture, so the lambdas get the fixture as a parameter.
    struct Case { const char* what; bool (*show)(AdsFixture&); void (*close)(AdsFixture&); };
    const Case cases[] = {
        {"interstitial", [](AdsFixture& f) { return f.ads.show_interstitial(); },
         [](AdsFixture& f) { f.ads.close_interstitial(); }},
        {"rewarded video", [](AdsFixture& f) { return f.asker->ask(); }, [](AdsFixture& f) { f.ads.close_video(); }},
    };
    for (const Case& c : cases) {
        e.run_frames(200, 0.02f);
        const double game = e.time().game_time(), heard = voice_time();
        ASSERT_TRUE(c.show(*this)) << c.what;
        // The game paused itself under the advert, as the pause panel does: that
        // must come back as the game left it, not as 1.
        e.time().set_time_scale(0.5f);
        // One second of real time, yet game time and the voice's position are compared for exact
        // equality: neither may creep on under the advert. The sound is silenced by its volume and
        // not by the listener's pause flag, which belongs to the game.
        e.run_frames(50, 0.02f);
        EXPECT_EQ(e.time().game_time(), game) << c.what;
        EXPECT_EQ(voice_time(), heard) << c.what << ": sound holds its place";
        EXPECT_EQ(audio.voices().at(0).mix.volume, 0.f) << c.what;
        EXPECT_FALSE(audio.listener_paused()) << c.what << ": the game's own listener pause is untouched";
        c.close(*this);
        e.run_frames(10, 0.02f);
        // 10 frames at scale 0.5 make 0.1 s of game time. A scale put back to 1 would give 0.2.
        EXPECT_NEAR(e.time().game_time() - game, 10 * 0.02 * 0.5, 1e-4) << c.what;
        EXPECT_GT(voice_time(), heard) << c.what;
        EXPECT_EQ(e.time().time_scale(), 0.5f) << c.what;
        // Back to 1, so that the second case starts like the first.
        e.time().set_time_scale(1.f);
    }
}

} // namespace ads_test
