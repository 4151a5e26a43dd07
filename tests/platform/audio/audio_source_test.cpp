/*
 * Checks sound playback from the AudioSource component down to the recorder that logs what was
 * played. Most tests share a fixture with a live engine: they start sounds, advance frames of 0.02
 * s and compare the recorded lines, the live voices and the playback time. Recorded lines pile up
 * until they are cleared, so an expected list covers the test from its start or from the last
 * clear. The falloff test calls plain functions, and the last two tests drive a recorder of their
 * own without going through the audio system.
 */
#include "platform/audio/audio_source.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "platform/audio/audio_listener.h"
#include "platform/audio/audio_system.h"
#include "platform/engine/engine.h"
#include "platform/core/recorders.h"
#include "platform/scene/scene_manager.h"

namespace engine {
namespace {

// Frame counts in the tests follow from this: a 0.1 s clip lasts five frames, a 0.2 s one ten.
constexpr float frame = 0.02f;

AssetRef<AudioClip> clip(const std::string& name, float length) { return {name, make_audio_clip(name, length)}; }

class AudioTest : public ::testing::Test {
protected:
    // Must stay above audio, which is initialised from it; members are built in the order they are
    // declared.
    Engine e{EngineConfig{.prefs_path = ":memory:", .seed = 1, .log_echo = false}};
    AudioSystem& audio = *e.system<AudioSystem>();
    AssetRef<AudioClip> shot = clip("shot", 0.1f);
    AssetRef<AudioClip> beep = clip("beep", 0.2f);
    AssetRef<AudioClip> music = clip("music_loop", 1.f);

    // What scenario files see.
    std::vector<std::string> lines() {
        std::vector<std::string> out;
        // Reading does not empty the recorder, so a second call returns the earlier lines again
        // along with the new ones.
        EXPECT_TRUE(read_recorder(e, "audio", out));
        return out;
    }
    AudioSource& source(const std::string& name, const AssetRef<AudioClip>& c, GameObject* parent = nullptr) {
        // The component is added before it has a clip, so nothing starts by itself and the tests
        // decide when to play.
        auto* s = e.create_object(name, parent).add_component<AudioSource>();
        s->clip = c;
        return *s;
    }
    GameObject& ears(vec3 at = vec3(0.f)) {
        GameObject& cam = e.create_object("Camera");
        cam.set_position(at);
        cam.add_component<AudioListener>();
        return cam;
    }
    // Frames until the source falls silent (at most `limit`).
    int frames_until_silent(const AudioSource& s, int limit = 1000) {
        // Counting starts at 1 for the first step, so a sound that ends during that step gives 1.
        // A source that outlasts the limit gives -1, which no expected count can equal.
        for (int n = 1; n <= limit; ++n) {
            e.step(frame);
            if (!s.is_playing()) return n;
        }
        return -1;
    }
};

TEST_F(AudioTest, OneShotsOverlapWhilePlayCutsOffEverything) {
    GameObject& player = e.create_object("Player");
    AudioSource& gun = source("Gun", shot, &player);

    gun.play_one_shot(beep, 0.5f);
    gun.play_one_shot(beep);
    EXPECT_EQ(audio.voices().size(), 2u);
    // play() clears out the source's running one-shots as well, so two voices drop to the single
    // new one.
    gun.play();
    EXPECT_EQ(audio.voices().size(), 1u);
    // Two frames bring the clip to 0.04 s, the value the one-shot below must leave alone.
    e.run_frames(2, frame);
    gun.play_one_shot(beep);
    EXPECT_NEAR(gun.playback_time(), 0.04f, 1e-5) << "a one-shot must not restart the source's clip";
    gun.play();
    EXPECT_NEAR(gun.playback_time(), 0.f, 1e-6);

    EXPECT_EQ(lines(), (std::vector<std::string>{
                           "oneshot beep on Player/Gun volume 0.50",
                           "oneshot beep on Player/Gun volume 1.00",
                           "cut beep on Player/Gun",
                           "cut beep on Player/Gun",
                           "play shot on Player/Gun volume 1.00",
                           "oneshot beep on Player/Gun volume 1.00",
                           "cut shot on Player/Gun",
                           "cut beep on Player/Gun",
                           "play shot on Player/Gun volume 1.00",
                       }));
    ASSERT_EQ(audio.events().size(), 9u);
    // Event 6 is the cut of shot by the second play(): the clip is cut before the one-shot laid
    // over it.
    EXPECT_EQ(audio.events()[6].kind, AudioEventKind::cut);
}

// Started from a frame hook, before the audio system's own frame work.
struct PlaysInFrameHook : Component {
    AudioSource* target = nullptr;
    // Without this flag the hook would restart the clip in every frame and it would never end.
    bool done = false;
    void on_frame() override {
        if (!done) target->play();
        done = true;
    }
};

// Clips run on real time: the same five frames are expected at normal speed, in slow motion and
// with the game stopped.
TEST_F(AudioTest, AClipEndsAfterItsLengthInUnscaledTime) {
    struct Case {
        const char* what;
        float time_scale;
        bool from_hook;
    } cases[] = {
        {"normal speed", 1.f, false},
        {"slow motion", 0.25f, false},
        {"game paused", 0.f, false},
        {"started in a frame hook", 1.f, true},
    };
    for (const Case& c : cases) {
        AudioSource& s = source(c.what, shot);
        e.time().set_time_scale(c.time_scale);
        if (c.from_hook) {
            s.game_object().add_component<PlaysInFrameHook>()->target = &s;
            // The hook needs a frame to run in. That frame must not count towards the clip's
            // length, so five more are still expected after it.
            e.step(frame);
        } else {
            s.play();
        }
        ASSERT_TRUE(s.is_playing()) << c.what;
        // 0.1 s at 0.02 s per frame: silent in the fifth frame after the start.
        EXPECT_EQ(frames_until_silent(s), 5) << c.what;
        // The lines of earlier cases are still there; only the newest belongs to this one.
        EXPECT_EQ(lines().back(), std::string("ended shot on ") + c.what);
        EXPECT_EQ(s.playback_time(), 0.f);
    }
}

TEST_F(AudioTest, ALoopingClipKeepsPlayingUntilLoopIsCleared) {
    AudioSource& s = source("Music", music);
    s.loop = true;
    s.play();
    e.run_frames(149, frame); // 2.98 s
    EXPECT_TRUE(s.is_playing());
    // 2.98 s into a 1 s clip is two full rounds and 0.98 s. The wraps leave no line in the record.
    EXPECT_NEAR(s.playback_time(), 0.98f, 1e-3);
    s.loop = false;
    // Clearing loop lets the current round finish: from 0.98 s the next frame reaches the end.
    EXPECT_EQ(frames_until_silent(s), 1);
    EXPECT_EQ(lines(), (std::vector<std::string>{"play music_loop on Music volume 1.00 loop", "ended music_loop on Music"}));
}

TEST_F(AudioTest, ClipAtPointOutlivesItsRequesterAndIsRemovedWhenDone) {
    ears();
    GameObject& barrel = e.create_object("Barrel");
    barrel.set_position({2.f, 0.f, 0.f});
    // Taken while the barrel exists and before the carrier does. With both gone at the end, one
    // object fewer is left.
    const std::size_t objects_before = e.object_count();

    Ref<GameObject> carrier = play_clip_at_point(e, shot, barrel.position());
    ASSERT_TRUE(carrier);
    // The carrier is an object of its own, so the sound must go on without the barrel that asked
    // for it.
    e.destroy_now(barrel);
    // Removal follows the sound's clock, not game time.
    e.time().set_time_scale(0.f);
    // Four frames make 0.08 s of the 0.1 s clip, so it must still be playing; the next step ends
    // it.
    e.run_frames(4, frame);
    ASSERT_TRUE(carrier);
    EXPECT_TRUE(carrier->get_component<AudioSource>()->is_playing());
    e.step(frame);
    EXPECT_FALSE(carrier) << "the carrier goes at the end of the frame its clip ends in";
    EXPECT_EQ(e.object_count(), objects_before - 1);
    // The volume is 0.50 because the sound is 2 units from the listener at the origin.
    EXPECT_EQ(lines(), (std::vector<std::string>{"play shot on Sound at point (shot) at (2,0,0) volume 0.50",
                                                 "ended shot on Sound at point (shot)"}));

    // An empty clip reference gives no carrier at all, only a log entry.
    EXPECT_EQ(play_clip_at_point(e, AssetRef<AudioClip>{}, vec3(0.f)), nullptr);
    EXPECT_TRUE(e.log().contains("no clip"));
}

TEST_F(AudioTest, ListenerPauseSilencesAndFreezesEverything) {
    ears();
    AudioSource& m = source("Music", music);
    m.loop = true;
    m.play();
    e.run_frames(10, frame);
    audio.set_listener_paused(true);
    // Repeated on purpose: pausing twice must record one line, as the list at the end shows.
    audio.set_listener_paused(true);
    e.run_frames(50, frame);
    // Ten frames before the pause make 0.2 s, and the fifty after it add nothing.
    EXPECT_NEAR(m.playback_time(), 0.2f, 1e-4);
    EXPECT_TRUE(m.is_playing()) << "the source itself is not paused";
    ASSERT_EQ(audio.voices().size(), 1u);
    EXPECT_EQ(audio.voices()[0].mix.volume, 0.f);

    AudioSource& gun = source("Gun", shot);
    gun.play_one_shot(shot);
    // Ten times the length of the clip, so it would be long over if its clock ran during the
    // pause.
    e.run_frames(50, frame);
    EXPECT_TRUE(gun.is_playing()) << "a sound started under the pause waits for it to end";

    audio.set_listener_paused(false);
    EXPECT_EQ(frames_until_silent(gun), 5);
    // The five frames the gun needed also moved the music on, from 0.2 to 0.3 s.
    EXPECT_NEAR(m.playback_time(), 0.3f, 1e-4);
    EXPECT_EQ(lines(), (std::vector<std::string>{
                           "play music_loop on Music volume 1.00 loop",
                           "listener paused",
                           "oneshot shot on Gun volume 0.00 (listener paused)",
                           "listener resumed",
                           "ended shot on Gun",
                       }));
}

TEST(AudioFalloff, CurvesByDistance) {
    using R = AudioRolloff;
    // Both curves are full up to min. Logarithmic is then min / distance, so 1 / 250 = 0.004, and
    // stops falling at min / max, 1 / 500 = 0.002. Linear is (max - distance) / (max - min), so
    // (11 - 6) / 10 = 0.5. When max is not above min, linear is full inside min and silent beyond
    // it.
    struct Case {
        R rolloff;
        float min, max, distance, gain;
    } cases[] = {
        {R::logarithmic, 1, 500, 0, 1},      {R::logarithmic, 1, 500, 1, 1},
        {R::logarithmic, 1, 500, 2, 0.5f},   {R::logarithmic, 1, 500, 250, 0.004f},
        {R::logarithmic, 1, 500, 5000, 0.002f}, // held at min / max beyond max
        {R::logarithmic, 0, 10, 0.001f, 1},  {R::linear, 1, 11, 1, 1},
        {R::linear, 1, 11, 6, 0.5f},         {R::linear, 1, 11, 11, 0},
        {R::linear, 1, 11, 50, 0},           {R::linear, 5, 5, 6, 0}, // max not above min
        {R::linear, 5, 2, 4, 1},
    };
    for (const Case& c : cases)
        EXPECT_NEAR(distance_falloff(c.rolloff, c.min, c.max, c.distance), c.gain, 1e-6)
            << static_cast<int>(c.rolloff) << " min " << c.min << " max " << c.max << " at " << c.distance;

    // The blend moves from ignoring distance at 0 to following the falloff fully at 1: volume 1
    // with blend 0.5 and falloff 0 leaves 0.5. Volume and blend outside 0 to 1 count as the
    // nearest end, so a blend of 2 acts as 1 and a volume of -1 is silent.
    struct Mix {
        float volume, blend, falloff, heard;
    } mixes[] = {
        {30, 0, 1, 1},    // louder than full plays at full
        {0.5f, 0, 0, 0.5f}, // 2D ignores distance
        {1, 1, 0.25f, 0.25f}, {1, 0.5f, 0, 0.5f}, {-1, 1, 1, 0}, {1, 2, 0.5f, 0.5f},
    };
    for (const Mix& m : mixes)
        EXPECT_NEAR(heard_volume(m.volume, m.blend, m.falloff), m.heard, 1e-6)
            << m.volume << " " << m.blend << " " << m.falloff;
}

TEST_F(AudioTest, VolumeFallsOffWithDistanceToTheListener) {
    GameObject& cam = ears();
    // The range is 2 to 20, so a distance of 11 gives (20 - 11) / 18 = 0.5.
    struct Case {
        vec3 at;
        float heard;
    } cases[] = {{{0, 0, 1}, 1.f}, {{0, 0, 11}, 0.5f}, {{0, 0, 20}, 0.f}, {{0, 0, 300}, 0.f}};
    for (const Case& c : cases) {
        AudioSource& s = source("Speaker", beep);
        s.game_object().set_position(c.at);
        s.spatialBlend = 1.f;
        s.rolloff = AudioRolloff::linear;
        s.minDistance = 2.f;
        s.maxDistance = 20.f;
        s.play();
        EXPECT_NEAR(audio.events().back().volume, c.heard, 1e-5) << c.at.z;
        // Ends the voice too, so that voices()[0] further down is the music and not a leftover
        // speaker.
        e.destroy_now(s.game_object());
    }

    // The heard volume follows the source and the ears as they move; so does the pan.
    AudioSource& s = source("Speaker", music);
    s.spatialBlend = 1.f;
    s.loop = true;
    s.game_object().set_position({3.f, 0.f, 0.f});
    s.play();
    EXPECT_NEAR(audio.voices()[0].mix.volume, 1.f / 3.f, 1e-5);
    EXPECT_GT(audio.voices()[0].mix.pan, 0.9f) << "to the right of ears facing +z";
    // The listener passes the source at x = 3 and ends up 9 units to its right: the volume drops
    // to 1/9 and the pan changes sides.
    cam.set_position({12.f, 0.f, 0.f});
    e.step(frame);
    EXPECT_NEAR(audio.voices()[0].mix.volume, 1.f / 9.f, 1e-5);
    EXPECT_LT(audio.voices()[0].mix.pan, -0.9f);
    // The system's own list could be right while the output still had the old mix, so the recorder
    // is asked by voice id as well.
    EXPECT_NEAR(audio.recorder()->mix(audio.voices()[0].id).volume, 1.f / 9.f, 1e-5) << "the output was told";
}

// ears() is deliberately not called. The spatial source still starts and is recorded, but at
// volume 0 and with a warning in the log, while the 2D one plays in full.
TEST_F(AudioTest, WithoutListenerOnly2DSoundIsHeard) {
    AudioSource& flat = source("Menu", beep);
    AudioSource& spatial = source("Radio", beep);
    spatial.spatialBlend = 1.f;
    flat.play();
    spatial.play();
    EXPECT_EQ(lines(), (std::vector<std::string>{"play beep on Menu volume 1.00", "play beep on Radio at (0,0,0) volume 0.00"}));
    EXPECT_TRUE(e.log().contains("no audio listener"));
}

TEST_F(AudioTest, PlayOnAwakeStartsWhenTheSourceIsSwitchedOn) {
    ASSERT_TRUE(e.scenes().load_text_now(R"({"name": "t", "objects": [
        {"name": "Music", "components": [{"type": "AudioSource", "clip": "music_loop", "loop": true}]},
        {"name": "Voice1", "active": false, "components": [{"type": "AudioSource", "clip": "beep"}]},
        {"name": "Quiet", "components": [{"type": "AudioSource", "clip": "shot", "playOnAwake": false}]},
        {"name": "Empty", "components": [{"type": "AudioSource"}]}
    ]})", "test"));
    // Loading starts only Music: Voice1 is inactive, Quiet has playOnAwake off and Empty has no
    // clip.
    EXPECT_EQ(lines(), (std::vector<std::string>{"play music_loop on Music volume 1.00 loop"}));

    e.find_path("Voice1")->set_active(true);
    GameObject& m = *e.find("Music");
    // Moves the music to 0.1 s so that a restart can be told from carrying on. The 0.2 s beep is
    // still running afterwards, so no ended line gets into the list.
    e.run_frames(5, frame);
    m.set_active(false);
    m.set_active(true);
    EXPECT_NEAR(m.get_component<AudioSource>()->playback_time(), 0.f, 1e-6) << "switched on again: from the start";
    e.create_object("Late").add_component<AudioSource>(); // added from code: no clip yet, nothing to play
    EXPECT_FALSE(e.find("Quiet")->get_component<AudioSource>()->is_playing());
    EXPECT_EQ(lines(), (std::vector<std::string>{
                           "play music_loop on Music volume 1.00 loop",
                           "play beep on Voice1 volume 1.00",
                           "stopped music_loop on Music (disabled)",
                           "play music_loop on Music volume 1.00 loop",
                       }));
    EXPECT_FALSE(e.log().contains("AudioSource")) << "a source without a clip is not an error";
}

// However a source goes away, its clip and its one-shot must both leave the voice list, and both
// are recorded as stopped, not ended or cut. The path in the line must be the full one, even when
// the parent is what was destroyed.
TEST_F(AudioTest, DestroyingAPlayingSourceEndsIt) {
    struct Case {
        const char* what;
        // A plain function pointer is enough, as the lambdas below capture nothing.
        void (*destroy)(Engine&, AudioSource&);
    } cases[] = {
        {"destroy the object", [](Engine& e, AudioSource& s) { e.destroy(s.game_object()); e.step(frame); }},
        {"destroy the object now", [](Engine& e, AudioSource& s) { e.destroy_now(s.game_object()); }},
        {"destroy its parent", [](Engine& e, AudioSource& s) { e.destroy_now(*s.game_object().parent()); }},
        {"destroy the source only", [](Engine& e, AudioSource& s) { e.destroy_now(s); }},
        {"load another scene", [](Engine& e, AudioSource&) { e.scenes().load_text_now(R"({"objects": []})", "next"); }},
    };
    for (const Case& c : cases) {
        GameObject& holder = e.create_object("Holder");
        AudioSource& s = source("Speaker", music, &holder);
        s.loop = true;
        s.play();
        s.play_one_shot(beep);
        // Drops the two start lines, so that the list below holds only what the destruction
        // caused.
        audio.clear_events();
        // From here on s may refer to a destroyed component and must not be used.
        c.destroy(e, s);
        EXPECT_TRUE(audio.voices().empty()) << c.what;
        EXPECT_EQ(lines(), (std::vector<std::string>{"stopped music_loop on Holder/Speaker (destroyed)",
                                                     "stopped beep on Holder/Speaker (destroyed)"}))
            << c.what;
        // Some cases leave the holder alive. It has to go before the next round, which creates
        // another of the same name.
        if (e.find("Holder")) e.destroy_now(*e.find("Holder"));
        audio.clear_events();
        e.step(frame);
    }
}

TEST_F(AudioTest, PauseRewindAndStop) {
    AudioSource& s = source("Src", music);
    s.play();
    e.run_frames(5, frame);
    s.pause();
    EXPECT_FALSE(s.is_playing());
    e.run_frames(10, frame);
    // Five frames were played before the pause; the ten paused ones must not count.
    EXPECT_NEAR(s.playback_time(), 0.1f, 1e-5);
    s.unpause();
    e.step(frame);
    EXPECT_NEAR(s.playback_time(), 0.12f, 1e-5);
    // Unlike stop(), this keeps the sound playing and only sets its time back to 0.
    s.rewind();
    EXPECT_TRUE(s.is_playing());
    EXPECT_EQ(s.playback_time(), 0.f);
    s.stop();
    EXPECT_FALSE(s.is_playing());

    s.set_enabled(false);
    // A disabled source refuses to play: the log says so, and the list below has no line for the
    // attempt.
    s.play();
    EXPECT_TRUE(e.log().contains("cannot play while switched off"));
    EXPECT_EQ(lines(), (std::vector<std::string>{"play music_loop on Src volume 1.00", "paused music_loop on Src",
                                                 "resumed music_loop on Src", "rewound music_loop on Src",
                                                 "stopped music_loop on Src"}));
}


// The recorder keeps names once and points its records at them: a record
// must still read the path its voice started under after the object is
// renamed, after many more names were kept, and once the ring has turned.
TEST_F(AudioTest, RecordsKeepTheirStartingPathAndOnlyTheNewestEvents) {
    // Separate from the engine's recorder, so it sees only the calls made here.
    AudioRecorder rec;
    GameObject& player = e.create_object("Player");
    GameObject& gun = e.create_object("Gun", &player);
    VoiceStart v;
    v.id = 1;
    v.clip = shot.asset;
    v.object = &gun;
    rec.play(v);
    // Voice 1 was recorded as Player/Gun and must keep that path to its end; a voice started after
    // the rename reads Hero/Gun.
    player.set_name("Hero");
    for (int i = 0; i < 300; ++i) { // enough new names to rehash what keeps them
        GameObject& box = e.create_object("Box " + std::to_string(i));
        v.id = static_cast<VoiceId>(2 + i);
        v.object = &box;
        rec.play(v);
    }
    rec.stop(1, VoiceEnd::cut);
    v.id = 400;
    v.object = &gun;
    v.clip = nullptr;
    rec.play(v);
    std::vector<std::string> got = rec.lines();
    // One play, 300 boxes, the cut and the final play make 303.
    ASSERT_EQ(got.size(), 303u);
    EXPECT_EQ(got[0], "play shot on Player/Gun volume 1.00");
    EXPECT_EQ(got[1], "play shot on Box 0 volume 1.00");
    EXPECT_EQ(got[301], "cut shot on Player/Gun");
    EXPECT_EQ(got[302], "play (none) on Hero/Gun volume 1.00");

    rec.clear();
    // rec.clear() drops the events but not what is known of voice 400, so its path can still be
    // written out. Even rounds pause and odd ones resume. The ten extra events push out rounds 0
    // to 9, so the oldest one left is round 10, a pause.
    for (std::size_t i = 0; i < AudioRecorder::max_events + 10; ++i) rec.set_paused(400, i % 2 == 0);
    ASSERT_EQ(rec.events().size(), AudioRecorder::max_events);
    EXPECT_EQ(rec.events().front().kind, AudioEventKind::paused) << "the ten oldest went";
    got = rec.lines();
    EXPECT_EQ(got.front(), "paused (none) on Hero/Gun");
    EXPECT_EQ(got.back(), "resumed (none) on Hero/Gun");
    std::size_t n = 0;
    for (const AudioEvent& ev : rec.events()) n += ev.voice == 400 ? 1 : 0;
    EXPECT_EQ(n, AudioRecorder::max_events);
}

// Past the room the recorder keeps names in (more names than its index
// holds, more text than one chunk, a name longer than a chunk), every
// record still reads the name it started under.
TEST_F(AudioTest, KeptNamesStayReadableBeyondTheRecordersRoom) {
    AudioRecorder rec;
    VoiceStart v;
    v.clip = shot.asset;
    std::vector<std::string> want;
    // One very long name, used for object 600, with ordinary names kept before and after it.
    const std::string long_name(20'000, 'x');
    for (int i = 0; i < 1200; ++i) {
        GameObject& o = e.create_object(i == 600 ? long_name : "Crate number " + std::to_string(i) + std::string(20, '-'));
        v.id = static_cast<VoiceId>(1 + i);
        v.object = &o;
        rec.play(v);
        // The expected line is built from the object's name at the time it plays and compared only
        // after all the names are in, so text that was moved or overwritten later would show up.
        want.push_back("play shot on " + o.name() + " volume 1.00");
    }
    v.id = 5000;
    // Another object with exactly the name of crate 7.
    v.object = &e.create_object("Crate number 7" + std::string(20, '-'));
    rec.play(v); // a name met again: the same kept text
    want.push_back("play shot on Crate number 7" + std::string(20, '-') + " volume 1.00");
    // Needs all 1201 events still in the ring, so max_events must not fall below that.
    EXPECT_EQ(rec.lines(), want);
    // Compares addresses, not text: the repeated name must share the storage of the first one.
    EXPECT_EQ(rec.events()[7].object.data(), rec.events()[1200].object.data());
}

} // namespace
} // namespace engine
