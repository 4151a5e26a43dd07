/*
 * Tests the drawing side of the engine through what can be asked of it: loaded assets, material
 * copies, the renderer list, the main camera, quality levels and built-in meshes. The RenderAssets
 * fixture writes a small assets folder and starts an Engine on it, so lookups run against real
 * files. The other tests start an Engine in the test body or ask for a mesh directly. Engines are
 * built afresh in each test that uses one, so no engine state passes between tests.
 */
#include <gtest/gtest.h>
#include <stb/stb_image_write.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <stdexcept>
#include <string>
#include <vector>

#include "platform/engine/engine.h"
#include "platform/core/recorders.h"
#include "platform/render/camera.h"
#include "platform/render/material.h"
#include "platform/render/mesh.h"
#include "platform/render/mesh_renderer.h"
#include "platform/render/render_system.h"
#include "platform/render/sprite.h"
#include "platform/render/texture.h"
#include "platform/scene/scene_manager.h"

namespace engine {
namespace {

namespace fs = std::filesystem;

// The parent folder is made first because an output stream does not create folders. The stream is
// a temporary, so the file is closed by the end of the statement and can be read straight after.
void write_file(const fs::path& p, const std::string& text) {
    fs::create_directories(p.parent_path());
    std::ofstream(p, std::ios::binary | std::ios::trunc) << text;
}

// Writes an image with 200 in every channel, alpha included; w * 4 is the row length in bytes, so
// 4 by 2 pixels make two rows of 16 bytes. ASSERT_NE returns from this helper alone, so SetUp goes
// on after a failed write.
void write_png(const fs::path& p, int w, int h) {
    fs::create_directories(p.parent_path());
    std::vector<unsigned char> rgba(static_cast<std::size_t>(w * h * 4), 200);
    ASSERT_NE(stbi_write_png(p.c_str(), w, h, 4, rgba.data(), w * 4), 0);
}

// A throw-away assets folder: two textures, a material file, a broken image.
class RenderAssets : public ::testing::Test {
protected:
    void SetUp() override {
        // Process id and test name make the path unique, so tests run in parallel processes do not
        // delete each other's folders.
        root = fs::temp_directory_path() /
               ("fps_render_" + std::to_string(::getpid()) + "_" +
                ::testing::UnitTest::GetInstance()->current_test_info()->name());
        fs::remove_all(root);
        write_png(root / "textures" / "bark.png", 4, 2);
        write_png(root / "textures" / "burned.png", 8, 8);
        write_png(root / "sprites" / "lock.png", 16, 32);
        // The file exists under the right name, so the failure comes from decoding it, not from
        // the lookup.
        write_file(root / "textures" / "broken.png", "not a picture");
        write_file(root / "materials" / "red.json", R"({"mainTexture": "bark", "color": [1, 0, 0]})");
        // Differs from the real key by one small letter, which shows that keys are matched by case
        // and unknown ones are refused.
        write_file(root / "materials" / "typo.json", R"({"maintexture": "bark"})");
        write_file(root / "materials" / "nosuch.json", R"({"mainTexture": "nosuch"})");
        e = std::make_unique<Engine>(EngineConfig{.prefs_path = ":memory:", .seed = 1, .assets_root = root,
                                                  .log_echo = false});
    }
    void TearDown() override {
        e.reset();
        fs::remove_all(root);
    }

    fs::path root;
    std::unique_ptr<Engine> e;
};

TEST_F(RenderAssets, TexturesSpritesAndMaterialsLoadOrSayWhy) {
    std::string error;
    auto bark = e->assets().get<Texture>("bark", error);
    ASSERT_TRUE(bark) << error;
    EXPECT_EQ(bark->width, 4);
    EXPECT_EQ(bark->height, 2);
    std::vector<std::uint8_t> px;
    ASSERT_TRUE(bark->read_pixels(px, error)) << error;
    EXPECT_EQ(px.size(), 4u * 2u * 4u);

    // SetUp writes no white.png, so this texture does not come from the folder. px still holds 32
    // bytes from bark: the exact comparison also shows that read_pixels replaces the old contents.
    auto white = e->assets().get<Texture>("white", error);
    ASSERT_TRUE(white);
    ASSERT_TRUE(white->read_pixels(px, error));
    EXPECT_EQ(px, (std::vector<std::uint8_t>{255, 255, 255, 255}));

    // Sprites come from their own folder first, then from the textures.
    auto lock = e->assets().get<Sprite>("lock", error);
    ASSERT_TRUE(lock) << error;
    EXPECT_EQ(lock->width, 16.f);
    EXPECT_EQ(lock->height, 32.f);
    // There is no sprites/burned.png, so the 8 by 8 texture of that name is used.
    auto from_texture = e->assets().get<Sprite>("burned", error);
    ASSERT_TRUE(from_texture) << error;
    EXPECT_EQ(from_texture->texture->width, 8);

    auto red = e->assets().get<Material>("red", error);
    ASSERT_TRUE(red) << error;
    EXPECT_EQ(red->mainTexture.name, "bark");
    // The file gives three numbers; the fourth is filled in as 1.
    EXPECT_EQ(red->color, vec4(1, 0, 0, 1));
    // A bare texture name is a material of that texture.
    auto bare = e->assets().get<Material>("burned", error);
    ASSERT_TRUE(bare) << error;
    EXPECT_EQ(bare->mainTexture.name, "burned");

    struct Bad {
        const char* kind;
        const char* name;
        const char* says;
    };
    // '../textures/bark' would lead to a real file, so its row shows that the name itself is
    // refused. The material nosuch does exist: its error comes from the texture it asks for, with
    // the key in front.
    for (const Bad& b : {Bad{"texture", "nosuch", "no texture named 'nosuch'"},
                         Bad{"texture", "broken", "not a readable image"},
                         Bad{"texture", "../textures/bark", "not a valid asset name"},
                         Bad{"texture", "/etc/passwd", "not a valid asset name"},
                         Bad{"sprite", "nosuch", "no sprite named 'nosuch'"},
                         Bad{"material", "typo", "unknown key 'maintexture'"},
                         Bad{"material", "nosuch", "/mainTexture: no texture named 'nosuch'"},
                         Bad{"material", "ghost", "no material named 'ghost'"}}) {
        error.clear();
        EXPECT_EQ(e->assets().load(b.kind, b.name, error), nullptr) << b.kind << " " << b.name;
        EXPECT_NE(error.find(b.says), std::string::npos) << b.kind << " " << b.name << ": " << error;
    }
}

TEST_F(RenderAssets, WritingAMaterialGivesThatRendererItsOwnCopy) {
    ASSERT_TRUE(e->scenes().load_text_now(R"({"objects": [
        {"name": "A", "components": [{"type": "MeshRenderer", "mesh": "cube", "materials": ["red", "bark"]}]},
        {"name": "B", "components": [{"type": "MeshRenderer", "mesh": "cube", "materials": ["red", "bark"]}]}
    ]})", "test"));
    auto* a = e->find("A")->get_component<MeshRenderer>();
    auto* b = e->find("B")->get_component<MeshRenderer>();
    ASSERT_TRUE(a && b);
    ASSERT_EQ(a->shared_material(0), b->shared_material(0)); // loaded once, shared

    std::string error;
    const auto burned = e->assets().get<Texture>("burned", error);
    // Slot 1 was shared with B until here; this write gives A its own copy of that slot and leaves
    // slot 0 shared.
    a->set_main_texture(1, burned);
    EXPECT_EQ(a->shared_material(1)->mainTexture.name, "burned");
    EXPECT_EQ(b->shared_material(1)->mainTexture.name, "bark");
    EXPECT_TRUE(a->owns_material(1));
    EXPECT_FALSE(a->owns_material(0));
    // Later writes go to the same copy.
    const Material* copy = a->shared_material(1);
    a->material(1).color = vec4(0, 1, 0, 1);
    // The same pointer means no second copy was made, and the texture set earlier is still there
    // after the colour write.
    EXPECT_EQ(a->shared_material(1), copy);
    EXPECT_EQ(a->shared_material(1)->mainTexture.name, "burned");

    // A copy of A starts out sharing A's instance; writing either leaves the other.
    GameObject* c = e->instantiate(*e->find("A"));
    auto* cr = c->get_component<MeshRenderer>();
    EXPECT_EQ(cr->shared_material(1), copy);
    // Both colours are written before either is read: were the instance still shared, both reads
    // would give the later one, (1, 1, 0, 1).
    cr->material(1).color = vec4(0, 0, 1, 1);
    a->material(1).color = vec4(1, 1, 0, 1);
    EXPECT_EQ(cr->shared_material(1)->color, vec4(0, 0, 1, 1));
    EXPECT_EQ(a->shared_material(1)->color, vec4(1, 1, 0, 1));

    // materials() hands out own copies of every entry.
    for (Material* m : b->materials()) m->color = vec4(0.5f);
    // A still uses the shared red material in slot 0, so grey here would mean that B wrote to the
    // shared one.
    EXPECT_EQ(a->shared_material(0)->color, vec4(1, 0, 0, 1));
    EXPECT_EQ(b->shared_material(0)->color, vec4(0.5f));

    // Past the end: an error the hook boundary logs, not a crash.
    EXPECT_THROW(a->material(2), std::out_of_range);
    e->guarded(*a, [&] { a->material(5).color = vec4(0); });
    EXPECT_TRUE(e->log().contains("material 5 of a renderer with 2"));
}

TEST(RenderLists, RenderersLeaveTheListWhenDisabledOrDestroyed) {
    Engine e(EngineConfig{.prefs_path = ":memory:", .seed = 1, .log_echo = false});
    auto& rs = *e.system<RenderSystem>();
    GameObject& a = e.create_object("A");
    GameObject& b = e.create_object("B");
    auto* ra = a.add_component<MeshRenderer>();
    auto* rb = b.add_component<MeshRenderer>();
    EXPECT_EQ(rs.renderers(), (std::vector<MeshRenderer*>{ra, rb}));
    rb->set_enabled(false);
    EXPECT_EQ(rs.renderers(), (std::vector<MeshRenderer*>{ra}));
    rb->set_enabled(true);
    // The checks wait for a step here, whereas the camera test uses destroy_now and checks at
    // once.
    e.destroy(*ra);
    e.step(0.02f);
    EXPECT_EQ(rs.renderers(), (std::vector<MeshRenderer*>{rb}));
    EXPECT_EQ(a.get_component<MeshRenderer>(), nullptr);
    // The component stays enabled; its object being inactive is enough to take it off the list.
    b.set_active(false);
    EXPECT_TRUE(rs.renderers().empty());
}

TEST(RenderCameras, MainIsTheEnabledTaggedCameraElseTheFirst) {
    Engine e(EngineConfig{.prefs_path = ":memory:", .seed = 1, .log_echo = false});
    EXPECT_EQ(Camera::main(e), nullptr);
    GameObject& side = e.create_object("Side");
    auto* side_cam = side.add_component<Camera>();
    EXPECT_EQ(side_cam->fieldOfView, 60.f);
    EXPECT_EQ(side_cam->nearClipPlane, 0.3f);
    EXPECT_EQ(side_cam->farClipPlane, 1000.f);
    EXPECT_EQ(Camera::main(e), side_cam);

    GameObject& player = e.create_object("Player");
    player.set_tag("MainCamera");
    auto* player_cam = player.add_component<Camera>();
    EXPECT_EQ(Camera::main(e), player_cam); // tagged wins though added later
    // A disabled camera is passed over even with the tag, so the untagged one takes its place
    // again.
    player_cam->set_enabled(false);
    EXPECT_EQ(Camera::main(e), side_cam);
    player_cam->set_enabled(true);
    e.destroy_now(side);
    EXPECT_EQ(Camera::main(e), player_cam);

    // The frame summary names it and is noted only when something changes.
    e.run_frames(3, 0.02f);
    player_cam->farClipPlane = 250.f;
    e.step(0.02f);
    std::vector<std::string> lines;
    ASSERT_TRUE(read_recorder(e, "render", lines));
    // Frames 1 to 3 look the same and give one line; the far plane changes before frame 4, which
    // gives the second.
    ASSERT_EQ(lines.size(), 2u);
    EXPECT_EQ(lines[0], "frame 1: 0 renderers, 0 texts, camera Player fov 60 far 1000, quality High");
    EXPECT_EQ(lines[1], "frame 4: 0 renderers, 0 texts, camera Player fov 60 far 250, quality High");
}

TEST(RenderQuality, LevelsAreClampedNamedAndKeptAcrossScenes) {
    Engine e(EngineConfig{.prefs_path = ":memory:", .seed = 1, .log_echo = false});
    QualitySettings& q = quality_settings(e);
    EXPECT_EQ(q.level(), QualitySettings::default_level);
    const char* names[] = {"Very Low", "Low", "Medium", "High", "Very High", "Ultra"};
    for (int i = 0; i < QualitySettings::level_count; ++i) {
        EXPECT_STREQ(QualitySettings::level_name(i), names[i]);
        EXPECT_EQ(q.set_level(i), i);
        EXPECT_STREQ(q.current().name, names[i]);
    }
    EXPECT_FALSE(e.log().contains("does not exist"));

    struct Case {
        int asked, got;
    };
    // Six levels run from 0 to 5: -1 and -1000 become 0, 6 and 1000 become 5, and each time the
    // log names the number asked for.
    for (Case c : {Case{-1, 0}, Case{6, 5}, Case{1000, 5}, Case{-1000, 0}}) {
        e.log().clear();
        EXPECT_EQ(q.set_level(c.asked), c.got) << c.asked;
        EXPECT_EQ(q.level(), c.got);
        EXPECT_TRUE(e.log().contains("quality level " + std::to_string(c.asked) + " does not exist")) << c.asked;
    }
    EXPECT_STREQ(QualitySettings::level_name(6), "");

    // Lower levels never cost more than higher ones.
    const auto& t = QualitySettings::table();
    // Neighbours may be equal. The mip bias runs the other way because a larger bias picks
    // smaller, cheaper mips.
    for (std::size_t i = 1; i < t.size(); ++i) {
        EXPECT_LE(t[i - 1].shadow_distance, t[i].shadow_distance) << i;
        EXPECT_GE(t[i - 1].texture_mip_bias, t[i].texture_mip_bias) << i;
        EXPECT_LE(t[i - 1].anti_aliasing, t[i].anti_aliasing) << i;
        EXPECT_LE(t[i - 1].pixel_light_count, t[i].pixel_light_count) << i;
        EXPECT_LE(t[i - 1].lod_bias, t[i].lod_bias) << i;
    }

    // The level belongs to the run, not to a scene; nothing is saved.
    q.set_level(5);
    ASSERT_TRUE(e.scenes().load_text_now(R"({"objects": [{"name": "X"}]})", "next"));
    EXPECT_EQ(quality_settings(e).level(), 5);
    // A second engine starts at the default, so the level lives in the engine and not in a global.
    Engine fresh(EngineConfig{.prefs_path = ":memory:", .seed = 1, .log_echo = false});
    EXPECT_EQ(quality_settings(fresh).level(), QualitySettings::default_level);
}

} // namespace
} // namespace engine

// The sphere and its far stand-in: the same closed ball of diameter 1, the
// stand-in lighter, neither paying for triangles of no area at the poles.
TEST(RenderMeshes, SphereAndItsCoarseStandInAreTheSameBallWithoutEmptyTriangles) {
    const auto fine = engine::make_primitive_mesh("sphere");
    ASSERT_TRUE(fine && fine->coarse);
    const auto& coarse = *fine->coarse;
    EXPECT_LT(coarse.triangle_count(), fine->triangle_count());
    EXPECT_TRUE(fine->closed && coarse.closed);
    EXPECT_FALSE(coarse.coarse);
    for (const engine::Mesh* m : {fine.get(), &coarse}) {
        SCOPED_TRACE(m->name);
        EXPECT_NEAR(m->bounds_min().y, -0.5f, 1e-5f);
        EXPECT_NEAR(m->bounds_max().y, 0.5f, 1e-5f);
        // Writing t + 2 < size also works for an empty index list, where size - 2 would wrap
        // round.
        for (std::size_t t = 0; t + 2 < m->indices.size(); t += 3) {
            const engine::vec3 a = m->vertices[m->indices[t]], b = m->vertices[m->indices[t + 1]],
                               c = m->vertices[m->indices[t + 2]];
            // The cross product's length is twice the area. Two corners at one pole point make an
            // edge zero, and the length with it.
            EXPECT_GT(glm::length(glm::cross(b - a, c - a)), 1e-4f) << "triangle " << t / 3;
        }
    }
    EXPECT_FALSE(engine::make_primitive_mesh("cube")->coarse);
}
