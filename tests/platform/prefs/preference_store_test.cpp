#include "platform/prefs/preference_store.h"

#include "platform/core/log.h"
#include "platform/prefs/data_location.h"

#include <fmt/core.h>
#include <gtest/gtest.h>
#include <sqlite3.h>
#include <unistd.h>

#include <bit>
#include <climits>
#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <iterator>
#include <limits>
#include <map>
#include <optional>
#include <random>
#include <set>
#include <string>
#include <vector>

namespace engine {
namespace {

namespace fs = std::filesystem;

std::string read_bytes(const fs::path& p) {
    std::ifstream in(p, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

void write_bytes(const fs::path& p, const std::string& bytes) {
    std::ofstream out(p, std::ios::binary | std::ios::trunc);
    out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
}

// A second, independent connection: what another process would see on disk.
class RawDb {
public:
    explicit RawDb(const fs::path& p, int flags = SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE) {
        EXPECT_EQ(sqlite3_open_v2(p.c_str(), &db_, flags, nullptr), SQLITE_OK);
    }
    ~RawDb() { sqlite3_close_v2(db_); }
    RawDb(const RawDb&) = delete;
    RawDb& operator=(const RawDb&) = delete;

    void exec(const char* sql) { ASSERT_EQ(sqlite3_exec(db_, sql, nullptr, nullptr, nullptr), SQLITE_OK) << sql; }

    // key -> ivalue or svalue rendered as text, for the rows now committed.
    std::map<std::string, std::string> rows() {
        std::map<std::string, std::string> out;
        sqlite3_stmt* stmt = nullptr;
        if (sqlite3_prepare_v2(db_, "SELECT key, coalesce(ivalue, fvalue, svalue) FROM prefs", -1, &stmt, nullptr) !=
            SQLITE_OK)
            return out;
        while (sqlite3_step(stmt) == SQLITE_ROW) {
            auto text = [&](int col) {
                auto* t = reinterpret_cast<const char*>(sqlite3_column_text(stmt, col));
                return t ? std::string(t, static_cast<std::size_t>(sqlite3_column_bytes(stmt, col))) : std::string();
            };
            out[text(0)] = text(1);
        }
        sqlite3_finalize(stmt);
        return out;
    }

private:
    sqlite3* db_ = nullptr;
};

class PreferenceFileTest : public ::testing::Test {
protected:
    void SetUp() override {
        std::random_device rd;
        dir = fs::temp_directory_path() / fmt::format("fps-prefs-test-{}-{:08x}", getpid(), rd());
        fs::create_directories(dir);
        db = dir / "sub" / "prefs.db";  // the store creates the missing folder
        log.set_echo(false);
    }
    void TearDown() override {
        std::error_code ec;
        fs::remove_all(dir, ec);
    }

    std::vector<fs::path> damaged_copies() const {
        std::vector<fs::path> out;
        for (const auto& e : fs::directory_iterator(db.parent_path())) {
            const std::string name = e.path().filename().string();
            if (name.rfind("prefs.db.damaged-", 0) == 0 && name.find("-wal") == std::string::npos &&
                name.find("-shm") == std::string::npos)
                out.push_back(e.path());
        }
        return out;
    }

    std::size_t error_lines() const {
        std::size_t n = 0;
        for (const auto& l : log.lines()) n += l.find("preferences:") != std::string::npos;
        return n;
    }

    fs::path dir;
    fs::path db;
    Log log;
};

// ---- the in-memory table ------------------------------------------------------

TEST(PreferenceStore, ReadsDefaultsUnlessTheKeyHoldsThatType) {
    struct Case {
        const char* name;
        std::function<void(PreferenceStore&)> write;
        int i;
        float f;
        std::string s;
    };
    const Case cases[] = {
        {"nothing written", [](PreferenceStore&) {}, -1, -2.f, "def"},
        {"int", [](PreferenceStore& p) { p.set_int("k", 5); }, 5, -2.f, "def"},
        {"float", [](PreferenceStore& p) { p.set_float("k", 2.5f); }, -1, 2.5f, "def"},
        {"string", [](PreferenceStore& p) { p.set_string("k", "x"); }, -1, -2.f, "x"},
        {"int replaced by string",
         [](PreferenceStore& p) {
             p.set_int("k", 5);
             p.set_string("k", "x");
         },
         -1, -2.f, "x"},
        {"string replaced by float",
         [](PreferenceStore& p) {
             p.set_string("k", "x");
             p.set_float("k", 1.f);
         },
         -1, 1.f, "def"},
        {"deleted",
         [](PreferenceStore& p) {
             p.set_int("k", 5);
             p.delete_key("k");
         },
         -1, -2.f, "def"},
        {"all deleted",
         [](PreferenceStore& p) {
             p.set_int("k", 5);
             p.delete_all();
         },
         -1, -2.f, "def"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Log log;
        log.set_echo(false);
        PreferenceStore p(":memory:", log);
        c.write(p);
        EXPECT_EQ(p.get_int("k", -1), c.i);
        EXPECT_EQ(p.get_float("k", -2.f), c.f);
        EXPECT_EQ(p.get_string("k", "def"), c.s);
        EXPECT_EQ(p.get_string_view("k", "def"), c.s);
        const bool written = c.i != -1 || c.f != -2.f || c.s != "def";
        EXPECT_EQ(p.has_key("k"), written);
        EXPECT_FALSE(p.has_key("other"));
        EXPECT_TRUE(log.lines().empty());
        EXPECT_TRUE(p.save());
    }
}

// ---- persistence ----------------------------------------------------------------

TEST_F(PreferenceFileTest, ValuesReadBackExactlyAfterReopening) {
    const std::map<std::string, int> ints = {{"min", INT_MIN}, {"max", INT_MAX}, {"zero", 0}, {"'; DROP TABLE prefs; --", 7}};
    const std::map<std::string, float> floats = {{"tenth", 0.1f},
                                                 {"neg zero", -0.0f},
                                                 {"tiny", std::numeric_limits<float>::denorm_min()},
                                                 {"inf", std::numeric_limits<float>::infinity()},
                                                 {"big", std::numeric_limits<float>::max()}};
    const std::map<std::string, std::string> strings = {
        {"empty", ""},
        {"quotes", "it's \"quoted\" \\ %s ?1"},
        {"unicode", "Jöhn – 日本語 ✓ 🙂"},
        {"sql", "'; DROP TABLE prefs; --"},
        {"embedded nul", std::string("a\0b", 3)},
        {"ключ ✓", "unicode key"},
    };
    {
        PreferenceStore p(db.string(), log);
        ASSERT_TRUE(p.persistent());
        for (const auto& [k, v] : ints) p.set_int(k, v);
        for (const auto& [k, v] : floats) p.set_float(k, v);
        for (const auto& [k, v] : strings) p.set_string(k, v);
        p.set_float("nan", std::numeric_limits<float>::quiet_NaN());
        p.set_int("retyped", 1);
        p.end_frame();
        p.set_string("retyped", "now a string");
        // No end_frame: the destructor must write the rest.
    }
    PreferenceStore p(db.string(), log);
    for (const auto& [k, v] : ints) EXPECT_EQ(p.get_int(k, 1), v) << k;
    for (const auto& [k, v] : floats)
        EXPECT_EQ(std::bit_cast<std::uint32_t>(p.get_float(k, 1.f)), std::bit_cast<std::uint32_t>(v)) << k;
    for (const auto& [k, v] : strings) EXPECT_EQ(p.get_string(k, "def"), v) << k;
    EXPECT_TRUE(std::isnan(p.get_float("nan", 1.f)));
    EXPECT_EQ(p.get_int("retyped", -1), -1);
    EXPECT_EQ(p.get_string("retyped"), "now a string");
    EXPECT_EQ(RawDb(db).rows().size(), ints.size() + floats.size() + strings.size() + 2);  // the table is intact
    EXPECT_EQ(error_lines(), 0u);
}

TEST_F(PreferenceFileTest, FrameWritesReachTheFileOnlyAtEndFrame) {
    PreferenceStore p(db.string(), log);
    RawDb other(db);
    p.set_int("score", 1);
    p.set_string("name", "ann");
    EXPECT_EQ(p.get_int("score"), 1);  // memory sees writes at once
    EXPECT_TRUE(other.rows().empty());

    p.end_frame();
    EXPECT_EQ(other.rows(), (std::map<std::string, std::string>{{"score", "1"}, {"name", "ann"}}));

    p.set_int("score", 2);
    p.delete_key("name");
    EXPECT_EQ(other.rows().at("score"), "1");
    p.end_frame();
    EXPECT_EQ(other.rows(), (std::map<std::string, std::string>{{"score", "2"}}));
}

TEST_F(PreferenceFileTest, SaveLeavesEverythingInTheMainFile) {
    PreferenceStore p(db.string(), log);
    p.set_int("earlier frame", 1);
    p.end_frame();  // committed to the journal only
    p.set_string("pending", "x");
    ASSERT_TRUE(p.save());

    // The main file alone, without its journal, must hold both.
    const fs::path copy = dir / "copy.db";
    fs::copy_file(db, copy);
    EXPECT_EQ(RawDb(copy).rows(), (std::map<std::string, std::string>{{"earlier frame", "1"}, {"pending", "x"}}));
}

TEST_F(PreferenceFileTest, DeletesPersist) {
    {
        PreferenceStore p(db.string(), log);
        for (const char* k : {"a", "b", "c"}) p.set_int(k, 1);
        p.end_frame();
        p.delete_key("b");
        p.set_int("d", 1);  // written and deleted in one frame
        p.delete_key("d");
        p.delete_key("c");  // deleted then written again
        p.set_int("c", 2);
        p.end_frame();
        EXPECT_EQ(RawDb(db).rows(), (std::map<std::string, std::string>{{"a", "1"}, {"c", "2"}}));

        p.delete_all();
        p.set_int("e", 3);
        p.end_frame();
        EXPECT_EQ(RawDb(db).rows(), (std::map<std::string, std::string>{{"e", "3"}}));
        p.delete_all();
    }
    PreferenceStore p(db.string(), log);
    EXPECT_FALSE(p.has_key("e"));
    EXPECT_TRUE(RawDb(db).rows().empty());
}

// ---- faults ---------------------------------------------------------------------

TEST_F(PreferenceFileTest, DamagedFileIsKeptAsideAndReplaced) {
    struct Case {
        const char* name;
        std::function<void(const fs::path&)> damage;
    };
    const Case cases[] = {
        {"garbage bytes",
         [](const fs::path& p) {
             std::string bytes;
             std::mt19937 rng(42);
             for (int i = 0; i < 8192; ++i) bytes.push_back(static_cast<char>(rng()));
             write_bytes(p, bytes);
             write_bytes(p.string() + "-wal", "a leftover journal");  // must go with it
         }},
        {"another program's table",
         [](const fs::path& p) {
             RawDb raw(p);
             raw.exec("CREATE TABLE prefs(name TEXT, data BLOB); INSERT INTO prefs VALUES('x', x'00ff')");
         }},
        {"overwritten table page",
         [this](const fs::path& p) {
             {
                 PreferenceStore s(p.string(), log);
                 for (int i = 0; i < 50; ++i) s.set_int(fmt::format("key{}", i), i);
             }
             std::string bytes = read_bytes(p);
             ASSERT_GE(bytes.size(), 3u * 4096);
             std::fill(bytes.begin() + 4096, bytes.begin() + 4096 + 512, '\xee');
             write_bytes(p, bytes);
         }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        fs::remove_all(db.parent_path());
        fs::create_directories(db.parent_path());
        c.damage(db);
        const std::string damaged = read_bytes(db);
        const bool had_journal = fs::exists(db.string() + "-wal");
        const std::string journal = read_bytes(db.string() + "-wal");
        log.clear();
        {
            PreferenceStore p(db.string(), log);
            EXPECT_TRUE(p.persistent());
            EXPECT_FALSE(p.has_key("key1"));
            EXPECT_FALSE(p.has_key("x"));

            const auto copies = damaged_copies();
            ASSERT_EQ(copies.size(), 1u);
            EXPECT_TRUE(read_bytes(copies[0]) == damaged) << "the copy differs from the damaged file";
            if (had_journal) {
                EXPECT_EQ(read_bytes(copies[0].string() + "-wal"), journal);
            }
            ASSERT_EQ(log.lines().size(), 1u);
            EXPECT_NE(log.lines()[0].find(db.string()), std::string::npos) << log.lines()[0];
            EXPECT_NE(log.lines()[0].find(copies[0].string()), std::string::npos) << log.lines()[0];

            p.set_string("after", "works");
        }
        PreferenceStore p(db.string(), log);
        EXPECT_EQ(p.get_string("after"), "works");
        EXPECT_EQ(log.lines().size(), 1u);  // the fresh file opens cleanly
    }
}

TEST_F(PreferenceFileTest, RepeatedDamageKeepsEveryCopy) {
    fs::create_directories(db.parent_path());
    for (const char* garbage : {"first garbage, not a database at all.....", "second garbage, also no database......"}) {
        write_bytes(db, garbage);
        PreferenceStore p(db.string(), log);
    }
    std::set<std::string> kept;
    for (const auto& c : damaged_copies()) kept.insert(read_bytes(c));
    EXPECT_EQ(kept, (std::set<std::string>{"first garbage, not a database at all.....",
                                           "second garbage, also no database......"}));
}

TEST_F(PreferenceFileTest, UnusablePathFallsBackToMemoryAndTouchesNothing) {
    struct Case {
        const char* name;
        fs::path path;
    };
    const fs::path blocker = dir / "blocker";
    write_bytes(blocker, "a file where a folder should be");
    fs::create_directories(dir / "folder.db");
    const Case cases[] = {
        {"parent is a file", blocker / "prefs.db"},
        {"path is a folder", dir / "folder.db"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        log.clear();
        PreferenceStore p(c.path.string(), log);
        EXPECT_FALSE(p.persistent());
        ASSERT_EQ(log.lines().size(), 1u);
        EXPECT_NE(log.lines()[0].find(c.path.string()), std::string::npos) << log.lines()[0];

        p.set_int("score", 3);
        p.set_int("gone", 1);
        p.delete_key("gone");
        p.end_frame();
        EXPECT_EQ(p.get_int("score"), 3);
        EXPECT_FALSE(p.has_key("gone"));
        EXPECT_FALSE(p.save());  // not durable, so not reported as saved
        EXPECT_EQ(log.lines().size(), 2u);
    }
    EXPECT_EQ(read_bytes(blocker), "a file where a folder should be");
    EXPECT_TRUE(fs::is_directory(dir / "folder.db"));
    EXPECT_TRUE(fs::is_empty(dir / "folder.db"));
}

TEST_F(PreferenceFileTest, FailedWritesStayPendingAndAreLoggedOnce) {
    PreferenceStore p(db.string(), log);
    p.set_int("before", 1);
    p.end_frame();
    {
        // Another connection holding the write lock makes every flush fail.
        RawDb locker(db);
        locker.exec("BEGIN IMMEDIATE");
        p.set_int("score", 42);
        p.end_frame();
        p.set_string("name", "ann");
        p.delete_key("before");
        p.end_frame();
        p.end_frame();
        EXPECT_EQ(error_lines(), 1u);
        EXPECT_EQ(p.get_int("score"), 42);
        EXPECT_FALSE(p.has_key("before"));
        locker.exec("ROLLBACK");
    }
    p.end_frame();
    EXPECT_TRUE(log.contains("works again"));
    EXPECT_EQ(RawDb(db).rows(), (std::map<std::string, std::string>{{"score", "42"}, {"name", "ann"}}));
}

// ---- where the file lives --------------------------------------------------------

class EnvGuard {
public:
    explicit EnvGuard(const char* name) : name_(name) {
        if (const char* v = std::getenv(name)) old_ = v;
    }
    ~EnvGuard() { set(old_); }
    void set(const std::optional<std::string>& v) {
        if (v)
            setenv(name_, v->c_str(), 1);
        else
            unsetenv(name_);
    }

private:
    const char* name_;
    std::optional<std::string> old_;
};

TEST(PreferencesPath, OptionThenEnvironmentThenDataFolder) {
    struct Case {
        std::optional<std::string> option, fps_prefs, xdg, home;
        std::string expected;
    };
    const std::optional<std::string> none;
    const Case cases[] = {
        {"/opt.db", "/env.db", "/xdg", "/home/u", "/opt.db"},
        {none, "/env.db", "/xdg", "/home/u", "/env.db"},
        {"", "/env.db", "/xdg", "/home/u", "/env.db"},
        {none, none, "/xdg", "/home/u", "/xdg/fps/preferences.db"},
        {none, "", "", "/home/u", "/home/u/.local/share/fps/preferences.db"},
        {none, none, "relative/xdg", "/home/u", "/home/u/.local/share/fps/preferences.db"},
    };
    EnvGuard fps_prefs("FPS_PREFS"), xdg("XDG_DATA_HOME"), home("HOME");
    for (const Case& c : cases) {
        SCOPED_TRACE(c.expected);
        fps_prefs.set(c.fps_prefs);
        xdg.set(c.xdg);
        home.set(c.home);
        EXPECT_EQ(resolve_preferences_path(c.option), c.expected);
    }
}

} // namespace
} // namespace engine
