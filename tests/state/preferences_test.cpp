/*
 * Checks saved progress against a throwaway preference store, and the names and flag rules of the
 * saved keys. Preferences::Instance gives a record of eight values, and one setter call writes all
 * eight back to the store. Other code may write the same store directly, so it matters when a
 * record takes its values.
 */
#include <gtest/gtest.h>

#include "platform/core/log.h"
#include "platform/prefs/preference_store.h"
#include "state/preferences.h"
#include "state/saved_keys.h"

namespace {

// log is declared before store because members are built in that order and store is handed log.
struct PreferencesTest : ::testing::Test {
    engine::Log log;
    engine::PreferenceStore store{":memory:", log};
    PreferencesTest() { log.set_echo(false); }
};

TEST_F(PreferencesTest, EmptyStoreGivesTheRecordDefaults) {
    const Preferences p = Preferences::Instance(store);
    EXPECT_EQ(p.Level(), 1);
    EXPECT_EQ(p.LevelUnlock(), 1);
    EXPECT_EQ(p.RateUs(), 1);
    EXPECT_EQ(p.Control(), 1);
    EXPECT_EQ(p.SwordSelected(), 1);
    EXPECT_EQ(p.Score(), 0);
    EXPECT_EQ(p.Sword1Unlock(), 0);
    EXPECT_EQ(p.Sword2Unlock(), 0);
    EXPECT_FALSE(store.has_key(key::level));
}

TEST_F(PreferencesTest, OneSetterWritesAllEightKeys) {
    Preferences::Instance(store).Level(5);
    const std::pair<std::string_view, int> expected[] = {
        {key::level, 5},   {key::levelUnlock, 1},   {key::score, 0},        {key::rateUs, 1},
        {key::control, 1}, {key::swordSelected, 1}, {key::sword1Unlock, 0}, {key::sword2Unlock, 0},
    };
    for (const auto& [k, v] : expected) {
        EXPECT_TRUE(store.has_key(k)) << k;
        // The fallback -99 keeps a missing key from passing for a real 0 or 1.
        EXPECT_EQ(store.get_int(k, -99), v) << k;
    }
}

TEST_F(PreferencesTest, SetterDoesNotOverwriteADirectWriteWithAnOlderValue) {
    // Level(3) also stores score 0. If the later LevelUnlock(4) wrote from values read before the
    // direct write, that 0 would replace the 750.
    Preferences::Instance(store).Level(3);
    // Another component pays coins straight into the store...
    store.set_int(key::score, 750);
    // ...and a later setter through a fresh record keeps them.
    Preferences::Instance(store).LevelUnlock(4);
    EXPECT_EQ(store.get_int(key::score), 750);
    EXPECT_EQ(store.get_int(key::levelUnlock), 4);
    EXPECT_EQ(store.get_int(key::level), 3);
}

TEST_F(PreferencesTest, RecordInUseStaysValidWhenInstanceIsCalledAgain) {
    // The outer record is fetched first, then the argument calls Instance again while the outer
    // one is still in use. Level goes from its default 1 to 2.
    Preferences::Instance(store).Level(Preferences::Instance(store).Level() + 1);
    EXPECT_EQ(Preferences::Instance(store).Level(), 2);
}

TEST_F(PreferencesTest, ResetDeletesEveryKeyIncludingForeignOnes) {
    Preferences::Instance(store).Level(7);
    store.set_string("ads.consent", "yes"); // a platform package's own key
    store.set_float("minimap.size", 2.5f);
    Preferences p = Preferences::Instance(store);
    p.Reset();
    EXPECT_FALSE(store.has_key(key::level));
    EXPECT_FALSE(store.has_key("ads.consent"));
    EXPECT_FALSE(store.has_key("minimap.size"));
    // The record that did the reset goes back too: its level was 7 and now reads 1.
    EXPECT_EQ(p.Level(), 1);
    EXPECT_EQ(p.LevelUnlock(), 1);
}

TEST(SavedKeys, FlagsCountOnlyWhenExactlySet) {
    EXPECT_TRUE(flag_set(1));
    EXPECT_FALSE(flag_set(2));
    EXPECT_FALSE(flag_set(0));
    EXPECT_TRUE(layout_flag_set("true"));
    EXPECT_FALSE(layout_flag_set("True"));
    EXPECT_FALSE(layout_flag_set(""));
}

TEST(SavedKeys, ControlLayoutTableIsComplete) {
    ASSERT_EQ(key::control_layout.size(), 11u);
    for (std::size_t i = 0; i < key::control_layout.size(); ++i) {
        const auto& c = key::control_layout[i];
        // Rows are numbered from 0 but flags from 1, so row 0 is "Customized1" and row 10 is
        // "Customized11".
        EXPECT_EQ(c.flag, "Customized" + std::to_string(i + 1));
        EXPECT_EQ(c.x, std::string(c.control) + "X");
        EXPECT_EQ(c.y, std::string(c.control) + "Y");
        EXPECT_EQ(c.z, std::string(c.control) + "Z");
        EXPECT_EQ(c.drag_component, std::string(c.control) + "_Drag");
        EXPECT_EQ(c.drop_component, std::string(c.control) + "_Drop");
    }
    EXPECT_EQ(key::reached_level(21), "level21");
}

} // namespace
