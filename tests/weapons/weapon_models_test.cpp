// The framework's weapons as they are seen: each held gun of "GamePlay 1" is
// its own model with a muzzle at its barrel's end, and each has its own
// picture in the menu's weapon panels and the shop.
#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdint>
#include <string>
#include <vector>

#include <fmt/format.h>

#include "packages/fps/fps_weapon.h"
#include "platform/engine/engine.h"
#include "platform/render/mesh_renderer.h"
#include "platform/render/sprite.h"
#include "platform/scene/scene_manager.h"
#include "platform/ui/image.h"

namespace {

engine::EngineConfig quiet() { return engine::EngineConfig{.prefs_path = ":memory:", .seed = 1, .log_echo = false}; }

// A picture brought to a common grid, over the colour of the menu's cards,
// so pictures of any size can be compared.
struct Grid {
    static constexpr int w = 96, h = 36;
    std::array<float, w * h * 3> rgb{};
    std::array<bool, w * h> covered{};
    float coverage = 0.f; // share of the grid the picture covers
};

constexpr float card[3] = {0.17f, 0.2f, 0.26f};

Grid sample(const std::vector<std::uint8_t>& rgba, int width, int height) {
    Grid g;
    int covered = 0;
    for (int y = 0; y < Grid::h; ++y)
        for (int x = 0; x < Grid::w; ++x) {
            const int sx = (2 * x + 1) * width / (2 * Grid::w), sy = (2 * y + 1) * height / (2 * Grid::h);
            const std::size_t i = (static_cast<std::size_t>(sy) * static_cast<std::size_t>(width) + sx) * 4;
            const float a = rgba[i + 3] / 255.f;
            g.covered[static_cast<std::size_t>(y * Grid::w + x)] = a > 0.5f;
            if (a > 0.5f) ++covered;
            for (int c = 0; c < 3; ++c)
                g.rgb[(y * Grid::w + x) * 3 + c] = rgba[i + c] / 255.f * a + card[c] * (1.f - a);
        }
    g.coverage = static_cast<float>(covered) / (Grid::w * Grid::h);
    return g;
}

// The share of the cells either picture covers where the two differ plainly
// (in outline or in colour): 0 for the same picture, 1 for pictures that
// have nothing in common.
float difference(const Grid& a, const Grid& b) {
    int either = 0, differ = 0;
    for (std::size_t cell = 0; cell < a.covered.size(); ++cell) {
        if (!a.covered[cell] && !b.covered[cell]) continue;
        ++either;
        float worst = 0.f;
        for (std::size_t c = 0; c < 3; ++c) worst = std::max(worst, std::abs(a.rgb[cell * 3 + c] - b.rgb[cell * 3 + c]));
        if (worst > 0.1f) ++differ;
    }
    return either ? static_cast<float>(differ) / static_cast<float>(either) : 0.f;
}

// The picture every weapon panel used to share: a dark body with a wooden
// stock, a grip and a barrel, drawn as flat boxes in a 600 x 100 frame.
Grid old_shared_picture() {
    const int w = 600, h = 100;
    std::vector<std::uint8_t> rgba(static_cast<std::size_t>(w) * h * 4, 0);
    auto fill = [&](int cx, int cy, int bw, int bh, std::array<float, 3> c) {
        // Centre (from the frame's middle, y up) and size in frame pixels.
        for (int y = 0; y < h; ++y)
            for (int x = 0; x < w; ++x) {
                const int fx = x - w / 2 + 40, fy = h / 2 - y; // the drawing sat 40 px right of centre
                if (std::abs(fx - cx) * 2 > bw || std::abs(fy - cy) * 2 > bh) continue;
                const std::size_t i = (static_cast<std::size_t>(y) * w + x) * 4;
                for (int k = 0; k < 3; ++k) rgba[i + k] = static_cast<std::uint8_t>(c[static_cast<std::size_t>(k)] * 255);
                rgba[i + 3] = 255;
            }
    };
    fill(0, 0, 420, 70, {0.15f, 0.15f, 0.16f});
    fill(-180, -12, 80, 40, {0.45f, 0.3f, 0.15f});
    fill(-60, -40, 30, 50, {0.15f, 0.15f, 0.16f});
    fill(240, 8, 120, 16, {0.2f, 0.2f, 0.22f});
    return sample(rgba, w, h);
}

struct Shown {
    std::string where, sprite;
    Grid grid;
};

Shown picture_at(engine::Engine& e, const std::string& path) {
    engine::GameObject* o = e.find_path(path);
    if (!o) ADD_FAILURE() << path << ": no such object";
    auto* image = o ? o->get_component<engine::Image>() : nullptr;
    if (o && !image) ADD_FAILURE() << path << ": no picture there";
    if (!image || !image->sprite || !image->sprite->texture) {
        if (image) ADD_FAILURE() << path << ": its picture did not load";
        return {path, "", {}};
    }
    std::vector<std::uint8_t> rgba;
    std::string error;
    const auto& t = *image->sprite->texture;
    if (!t.read_pixels(rgba, error)) ADD_FAILURE() << path << ": " << error;
    return {path, image->sprite.name, rgba.empty() ? Grid{} : sample(rgba, t.width, t.height)};
}

TEST(WeaponPictures, EveryWeaponHasAPictureOfItsOwnInTheWeaponPanelsAndTheShop) {
    engine::Engine e(quiet());
    std::string error;
    ASSERT_TRUE(e.scenes().load_now("MainMenu", &error)) << error;
    std::vector<Shown> shown;
    for (const char* info : {"Ak47InfoPanel", "MachineGunInfoPanel", "PistolInfoPanel", "M416InfoPanel",
                             "ShotgunInfoPanel", "SniperInfoPanel"})
        shown.push_back(picture_at(e, fmt::format("Canvas/InventoryPanel/{}/Gun", info)));
    // The shop sells grenades, in packs and for a video: every card shows the grenade's picture.
    const Shown grenade = picture_at(e, "Canvas/ShopPanel/GrenadePanel/Pack2/Icon");
    for (const char* card : {"Pack3/Icon", "Pack4/Icon", "Free/Icon"})
        EXPECT_EQ(picture_at(e, fmt::format("Canvas/ShopPanel/GrenadePanel/{}", card)).sprite, grenade.sprite) << card;
    shown.push_back(grenade);
    ASSERT_FALSE(::testing::Test::HasFailure());

    const Grid old = old_shared_picture();
    for (std::size_t i = 0; i < shown.size(); ++i) {
        const Shown& a = shown[i];
        // A cut-out of the weapon: a fair part of the frame, never all of it.
        EXPECT_GT(a.grid.coverage, 0.05f) << a.where << " (" << a.sprite << ") is all but empty";
        EXPECT_LT(a.grid.coverage, 0.6f) << a.where << " (" << a.sprite << ") has no clear background";
        EXPECT_GT(difference(a.grid, old), 0.3f) << a.where << " is still the old shared picture";
        for (std::size_t j = i + 1; j < shown.size(); ++j) {
            EXPECT_NE(a.sprite, shown[j].sprite) << a.where << " and " << shown[j].where;
            EXPECT_GT(difference(a.grid, shown[j].grid), 0.3f)
                << a.where << " (" << a.sprite << ") looks like " << shown[j].where << " (" << shown[j].sprite << ")";
        }
    }
}

TEST(HeldWeapons, EachGunInTheHandsIsItsOwnModelWithItsMuzzleAtTheBarrelsEnd) {
    engine::Engine e(quiet());
    std::string error;
    ASSERT_TRUE(e.scenes().load_now("GamePlay 1", &error)) << error;
    std::vector<std::string> meshes_seen;
    for (const char* name : {"Ak47", "Pistol", "M416", "Mp5", "ShotGun", "Sniper", "Grenade"}) {
        SCOPED_TRACE(name);
        engine::GameObject* gun = e.find_path(fmt::format("Player/Eyes/{}", name));
        ASSERT_NE(gun, nullptr);
        ASSERT_NE(gun->get_component<fps::FpsWeapon>(), nullptr);
        engine::GameObject* muzzle = gun->find_child("Muzzle");
        ASSERT_NE(muzzle, nullptr) << "no Muzzle";

        // The model's bounds, in the gun's own space (its parts sit at its origin).
        engine::vec3 lo(1e9f), hi(-1e9f);
        int parts = 0;
        for (engine::GameObject* part : gun->children()) {
            auto* r = part->get_component<engine::MeshRenderer>();
            if (!r) continue;
            ASSERT_TRUE(r->mesh) << part->name() << " has no mesh";
            EXPECT_NE(r->mesh.name, "cube") << part->name() << " is still a box";
            EXPECT_EQ(part->local_position(), engine::vec3(0.f));
            lo = glm::min(lo, r->mesh->bounds_min());
            hi = glm::max(hi, r->mesh->bounds_max());
            meshes_seen.push_back(r->mesh.name);
            ++parts;
        }
        ASSERT_GE(parts, 2) << "a model of one finish";
        const engine::vec3 m = muzzle->local_position();
        EXPECT_TRUE(m.x >= lo.x && m.x <= hi.x && m.y >= lo.y && m.y <= hi.y) << "the muzzle is beside the model";
        if (std::string(name) == "Grenade") {
            EXPECT_TRUE(m.z >= lo.z && m.z <= hi.z) << "the grenade's release point is off it";
        } else {
            // At the barrel's end: the front of the model, and ahead of the eyes.
            EXPECT_NEAR(m.z, hi.z, 0.005f) << "the muzzle is not at the barrel's end";
            EXPECT_GT(gun->local_position().z + m.z, 0.5f) << "the muzzle is not ahead of the eyes";
        }
    }
    // No two guns share a mesh.
    std::sort(meshes_seen.begin(), meshes_seen.end());
    EXPECT_EQ(std::adjacent_find(meshes_seen.begin(), meshes_seen.end()), meshes_seen.end());
}

} // namespace
