// The per-scene GPU cache, with fake GPU copies: what a scene change frees,
// what it keeps, and when.
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "platform/render/scene_resource_cache.h"

namespace engine {
namespace {

struct Asset {
    std::string name;
};

struct Copies {
    std::vector<std::string> made, freed;
};

using Cache = SceneResourceCache<Asset, std::string>;

Cache make_cache(Copies& c) {
    return Cache([&](const Asset& a) { c.made.push_back(a.name); return a.name; },
                 [&](std::string& g) { c.freed.push_back(g); });
}

// `frames` drawn frames of scene `scene`, each using `used`.
void draw(Cache& cache, std::uint64_t scene, int frames, const std::vector<std::shared_ptr<const Asset>>& used) {
    for (int i = 0; i < frames; ++i) {
        cache.begin_frame(scene);
        for (const auto& a : used) cache.get(a);
    }
}

TEST(SceneResourceCache, ASceneChangeFreesWhatTheNewSceneDoesNotUseOnceItHasSettled) {
    Copies c;
    Cache cache = make_cache(c);
    auto ground = std::make_shared<const Asset>(Asset{"ground"});
    auto menu = std::make_shared<const Asset>(Asset{"menu"});
    auto bunny = std::make_shared<const Asset>(Asset{"bunny"});

    draw(cache, 1, 100, {ground, menu});
    EXPECT_EQ(c.made, (std::vector<std::string>{"ground", "menu"})); // once each, however many frames
    EXPECT_TRUE(c.freed.empty());

    // The arena: the ground again, a bunny; the menu's things wait until the scene has settled.
    draw(cache, 2, Cache::settle_frames, {ground, bunny});
    EXPECT_TRUE(c.freed.empty());
    EXPECT_EQ(cache.size(), 3u);
    draw(cache, 2, 1, {ground, bunny});
    EXPECT_EQ(c.freed, std::vector<std::string>{"menu"});
    EXPECT_EQ(cache.size(), 2u);

    // Staying in the scene frees nothing more.
    draw(cache, 2, 200, {ground});
    EXPECT_EQ(c.freed, std::vector<std::string>{"menu"});

    // Back to the menu: it is made again; the bunny goes.
    draw(cache, 3, Cache::settle_frames + 1, {ground, menu});
    EXPECT_EQ(c.made, (std::vector<std::string>{"ground", "menu", "bunny", "menu"}));
    EXPECT_EQ(c.freed, (std::vector<std::string>{"menu", "bunny"}));
}

TEST(SceneResourceCache, SomethingShownOnlyAMomentAfterTheLoadIsKept) {
    Copies c;
    Cache cache = make_cache(c);
    auto wall = std::make_shared<const Asset>(Asset{"wall"});
    auto enemy = std::make_shared<const Asset>(Asset{"enemy"});
    draw(cache, 1, 10, {wall, enemy});
    draw(cache, 2, 5, {wall});
    draw(cache, 2, Cache::settle_frames, {wall, enemy}); // the level's enemy shows up late
    EXPECT_TRUE(c.freed.empty());
}

TEST(SceneResourceCache, ClearingFreesEverythingOnce) {
    Copies c;
    {
        Cache cache = make_cache(c);
        draw(cache, 1, 1, {std::make_shared<const Asset>(Asset{"a"}), std::make_shared<const Asset>(Asset{"b"})});
    }
    EXPECT_EQ(c.freed.size(), 2u);
}

} // namespace
} // namespace engine
