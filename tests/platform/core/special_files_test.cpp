// Special files where an asset should be: a FIFO (an open that would wait for
// a writer for ever), a link to the zero device (read until memory runs
// out), a folder (reads as nothing), a file past its kind's size (sparse, so
// the test writes nothing), garbage and plain text. Every kind of file the game reads
// refuses each with one line naming the file, at once.
#include <gtest/gtest.h>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <functional>
#include <string>

#include "platform/audio/audio_clip.h"
#include "platform/core/core_probe.h"
#include "platform/core/file_read.h"
#include "platform/render/material.h"
#include "platform/render/mesh.h"
#include "platform/render/texture.h"
#include "platform/scenario/scenario.h"
#include "platform/scene/scene_manager.h"

namespace core_test {
namespace {

namespace fs = std::filesystem;

enum class Special { fifo, zero_link, folder, oversize, garbage, prose };

const char* name_of(Special s) {
    switch (s) {
    case Special::fifo: return "FIFO";
    case Special::zero_link: return "link to /dev/zero";
    case Special::folder: return "folder";
    case Special::oversize: return "oversize";
    case Special::garbage: return "garbage";
    case Special::prose: return "page of prose";
    }
    return "?";
}

void make_special(const fs::path& file, Special s, std::size_t limit) {
    fs::create_directories(file.parent_path());
    switch (s) {
    case Special::fifo: ASSERT_EQ(::mkfifo(file.c_str(), 0600), 0); break;
    case Special::zero_link: fs::create_symlink("/dev/zero", file); break;
    case Special::folder: fs::create_directory(file); break;
    case Special::oversize: {
        const int fd = ::open(file.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
        ASSERT_GE(fd, 0);
        ASSERT_EQ(::ftruncate(fd, static_cast<off_t>(limit) + 1), 0);
        ::close(fd);
        break;
    }
    case Special::garbage: {
        std::string bytes;
        for (int i = 0; i < 4096; ++i) bytes.push_back(static_cast<char>((i * 7919 + 13) % 256));
        std::ofstream(file, std::ios::binary) << bytes;
        break;
    }
    case Special::prose: std::ofstream(file) << "Dear reader,\nthis is no asset at all.\n"; break;
    }
}

// One kind of file: where it lives under the assets root and how the game loads it.
struct Kind {
    const char* what;
    engine::FileKind kind;
    const char* relative; // under the assets root
    // Loads it; false with `error` as the game would report it.
    std::function<bool(engine::Engine&, const fs::path& root, std::string& error)> load;
};

const Kind kinds[] = {
    {"scene", engine::FileKind::scene, "scenes/level.json",
     [](engine::Engine& e, const fs::path& root, std::string& error) {
         return e.scenes().load_now((root / "scenes/level.json").string(), &error);
     }},
    {"template", engine::FileKind::template_file, "templates/Crate.json",
     [](engine::Engine& e, const fs::path&, std::string& error) {
         return static_cast<bool>(e.scenes().find_template("Crate", error).root);
     }},
    {"mesh", engine::FileKind::mesh, "meshes/rock.obj",
     [](engine::Engine& e, const fs::path&, std::string& error) {
         return static_cast<bool>(e.assets().get<engine::Mesh>("rock", error));
     }},
    {"material", engine::FileKind::material, "materials/paint.json",
     [](engine::Engine& e, const fs::path&, std::string& error) {
         return static_cast<bool>(e.assets().get<engine::Material>("paint", error));
     }},
    {"sound", engine::FileKind::sound, "sounds/boom.wav",
     [](engine::Engine& e, const fs::path&, std::string& error) {
         return static_cast<bool>(e.assets().get<engine::AudioClip>("boom", error));
     }},
    {"image", engine::FileKind::image, "textures/wall.png",
     [](engine::Engine& e, const fs::path&, std::string& error) {
         return static_cast<bool>(e.assets().get<engine::Texture>("wall", error));
     }},
    {"scenario", engine::FileKind::scenario, "run.json",
     [](engine::Engine&, const fs::path& root, std::string& error) {
         const engine::ScenarioParse p = engine::load_scenario_file((root / "run.json").string());
         error = p.error;
         return p.ok;
     }},
    {"scene index", engine::FileKind::scene_index, "scenes/scenes.json",
     // Read when the engine starts: the fixture's engine is made after the file.
     [](engine::Engine& e, const fs::path&, std::string& error) {
         error = e.scenes().index_error();
         return error.empty();
     }},
};

TEST(SpecialFiles, EveryKindOfAssetRefusesEachWithOneLineAndAtOnce) {
    for (const Kind& k : kinds)
        for (Special s : {Special::fifo, Special::zero_link, Special::folder, Special::oversize, Special::garbage,
                           Special::prose}) {
            SCOPED_TRACE(std::string(k.what) + " as a " + name_of(s));
            TempDir dir;
            const fs::path file = dir.path() / k.relative;
            make_special(file, s, engine::max_file_bytes(k.kind));
            EngineFixture f{dir.path()};
            const auto start = std::chrono::steady_clock::now();
            std::string error;
            EXPECT_FALSE(k.load(f.e, dir.path(), error));
            EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::seconds(2));
            EXPECT_EQ(error.find('\n'), std::string::npos) << error;
            EXPECT_NE(error.find(file.string()), std::string::npos) << error;
            const char* says = s == Special::folder      ? "a folder"
                               : s == Special::fifo      ? "a FIFO"
                               : s == Special::zero_link ? "a character device"
                               : s == Special::oversize  ? "MiB a "
                                                         : "";
            EXPECT_NE(error.find(says), std::string::npos) << error;
        }
}

// The reader itself: what is checked is the open file, and a file that is
// there is read whole.
TEST(SpecialFiles, TheReaderReadsRegularFilesWholeAndTellsMissingFromRefused) {
    TempDir dir;
    dir.write("a.txt", std::string(100000, 'x'));
    std::string out, error;
    EXPECT_EQ(engine::read_regular_file(dir.path() / "a.txt", engine::FileKind::scene, out, error),
              engine::FileRead::ok);
    EXPECT_EQ(out.size(), 100000u);
    dir.write("empty.txt", "");
    EXPECT_EQ(engine::read_regular_file(dir.path() / "empty.txt", engine::FileKind::scene, out, error),
              engine::FileRead::ok);
    EXPECT_TRUE(out.empty());
    EXPECT_EQ(engine::read_regular_file(dir.path() / "none.txt", engine::FileKind::scene, out, error),
              engine::FileRead::missing);
    EXPECT_EQ(engine::read_regular_file(dir.path() / "a.txt/below", engine::FileKind::scene, out, error),
              engine::FileRead::missing);
    // Exactly at the limit is read; one byte more is not.
    const fs::path at = dir.path() / "at.json";
    make_special(at, Special::oversize, engine::max_file_bytes(engine::FileKind::scene_index) - 1);
    EXPECT_EQ(engine::read_regular_file(at, engine::FileKind::scene_index, out, error), engine::FileRead::ok);
    EXPECT_EQ(out.size(), engine::max_file_bytes(engine::FileKind::scene_index));
}

} // namespace
} // namespace core_test
