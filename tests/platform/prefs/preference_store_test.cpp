/*
 * Checks a preference store from outside by comparing what it reports with what a separate SQLite
 * connection, the raw file bytes, its log or a reopened store shows. The path under test runs from
 * setters that change memory, through end_frame, which commits a frame to the journal, to a save,
 * a checkpoint or destruction, which bring the data into the main file. Most tests share a fixture
 * with a private folder and a log whose lines count as part of the expected result. Fault tests
 * first put the file, its folder or its locks into a bad state, then check both the store's answer
 * and that the bytes on disk survive. Some tests change process-wide state such as the working
 * directory, the environment or SQLite's extension list, and must put it back before the next test
 * runs.
 */
#include "platform/prefs/preference_store.h"

#include "platform/core/log.h"
#include "platform/prefs/data_location.h"

#include <fmt/core.h>
#include <gtest/gtest.h>
#include <signal.h>
#include <spawn.h>
#include <sqlite3.h>
#include <grp.h>
#include <sys/wait.h>
#include <unistd.h>

#include <atomic>
#include <bit>
#include <chrono>
#include <climits>
#include <cmath>
#include <cstdlib>
#include <ctime>
#include <filesystem>
#include <fstream>
#include <functional>
#include <iterator>
#include <limits>
#include <map>
#include <memory>
#include <optional>
#include <random>
#include <set>
#include <string>
#include <thread>
#include <vector>

// POSIX leaves this declaration to the program. The kill test walks the array to pass the current
// environment on to its child.
extern char** environ;

namespace engine {
namespace {

namespace fs = std::filesystem;

// A file that is missing or cannot be opened reads as an empty string, with no error. The damage
// test relies on this when it reads a journal that only one of its cases creates.
std::string read_bytes(const fs::path& p) {
    std::ifstream in(p, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

// Replaces the whole content. The stream closes on return, so the bytes are in the file before the
// caller opens it again.
void write_bytes(const fs::path& p, const std::string& bytes) {
    std::ofstream out(p, std::ios::binary | std::ios::trunc);
    out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
}

// A second, independent connection: what another process would see on disk.
class RawDb {
public:
    // By default a missing file is created, but a missing folder is not. A caller that must look
    // without changing anything passes its own flags, as main_file_rows does.
    explicit RawDb(const std::string& p, int flags = SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE) {
        // EXPECT is used because ASSERT returns from the function it stands in, which a
        // constructor does not allow. After a failed open the test goes on and later statements
        // fail too.
        EXPECT_EQ(sqlite3_open_v2(p.c_str(), &db_, flags, nullptr), SQLITE_OK);
    }
    ~RawDb() { sqlite3_close_v2(db_); }
    // A copy would hold the same handle and close it a second time.
    RawDb(const RawDb&) = delete;
    RawDb& operator=(const RawDb&) = delete;

    // The ASSERT leaves only this function, so a failed statement marks the test as failed but
    // does not stop the caller.
    void exec(const char* sql) { ASSERT_EQ(sqlite3_exec(db_, sql, nullptr, nullptr, nullptr), SQLITE_OK) << sql; }

    // key -> ivalue or svalue rendered as text, for the rows now committed.
    std::map<std::string, std::string> rows() {
        std::map<std::string, std::string> out;
        sqlite3_stmt* stmt = nullptr;
        // A value sits in one of three columns according to its type, and coalesce takes the first
        // that is not NULL: int 2 comes back as "2", string "ann" as "ann". If the table cannot be
        // read, the map is empty, so an empty result does not tell a missing table from an empty
        // one.
        if (sqlite3_prepare_v2(db_, "SELECT key, coalesce(ivalue, fvalue, svalue) FROM prefs", -1, &stmt, nullptr) !=
            SQLITE_OK)
            return out;
        while (sqlite3_step(stmt) == SQLITE_ROW) {
            auto text = [&](int col) {
                // The pointer is null for SQL NULL, which becomes an empty string. The byte count
                // is asked for after the text, so it measures the converted text, and using it
                // keeps characters behind an embedded NUL.
                auto* t = reinterpret_cast<const char*>(sqlite3_column_text(stmt, col));
                return t ? std::string(t, static_cast<std::size_t>(sqlite3_column_bytes(stmt, col))) : std::string();
            };
            out[text(0)] = text(1);
        }
        // A statement left open would keep the connection alive past sqlite3_close_v2, which puts
        // off the real close until the last statement is finalized.
        sqlite3_finalize(stmt);
        return out;
    }

private:
    sqlite3* db_ = nullptr;
};

// Gives each test its own folder, a database path inside a subfolder that does not exist yet, and
// a quiet log. Because the log is a fixture member, it outlives every store made in a test body,
// and lines logged by a store's destructor still have somewhere to go.
class PreferenceFileTest : public ::testing::Test {
protected:
    void SetUp() override {
        std::random_device rd;
        // The process id and a random number together keep test processes that run at the same
        // time out of each other's folders.
        dir = fs::temp_directory_path() / fmt::format("fps-prefs-test-{}-{:08x}", getpid(), rd());
        fs::create_directories(dir);
        db = dir / "sub" / "prefs.db";  // the store creates the missing folder
        log.set_echo(false);
    }
    void TearDown() override {
        std::error_code ec;
        // The error_code form does not throw, so a leftover that cannot be deleted does not turn a
        // finished test into a failure.
        fs::remove_all(dir, ec);
    }

    // Lists the main files that were set aside, without their journals. The prefix is tied to the
    // name prefs.db, so copies of a save with another name are not found. Links with a matching
    // name are included, and a caller that cares must filter them. The folder must exist, or the
    // iterator throws.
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
        // Each comparison adds 0 or 1. Lines without the store's own prefix are not counted, so
        // this can be lower than the log's line count.
        for (const auto& l : log.lines()) n += l.find("preferences:") != std::string::npos;
        return n;
    }

    fs::path dir;
    fs::path db;
    Log log;
};

// ---- the in-memory table ------------------------------------------------------

TEST(PreferenceStore, ReadsDefaultsUnlessTheKeyHoldsThatType) {
    // The same key is read as all three types, and i, f and s are the expected answers. A getter
    // of another type must give its default, not a converted value: after set_int("k", 5) the
    // float reads -2 and the string "def".
    struct Case {
        const char* name;
        std::function<void(PreferenceStore&)> write;
        int i;
        float f;
        std::string s;
    };
    // The two "replaced" cases check that a key has one type at a time: after a string goes over
    // int 5, the int getter is back at its default of -1.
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
        // A key counts as written when at least one getter differs from its default. Case values
        // must therefore differ from -1, -2 and "def"; a case that wrote int -1 would look as if
        // nothing had been written.
        const bool written = c.i != -1 || c.f != -2.f || c.s != "def";
        EXPECT_EQ(p.has_key("k"), written);
        EXPECT_FALSE(p.has_key("other"));
        EXPECT_TRUE(log.lines().empty());
        // A store asked for in memory reports a successful save. A store that fell back to memory
        // because its path was unusable must report false, which a later test checks.
        EXPECT_TRUE(p.save());
    }
}

// ---- persistence ----------------------------------------------------------------

TEST_F(PreferenceFileTest, ValuesReadBackExactlyAfterReopening) {
    // The last key is SQL text. It has to come back as an ordinary key, and the row count at the
    // end shows that the table was not dropped.
    const std::map<std::string, int> ints = {{"min", INT_MIN}, {"max", INT_MAX}, {"zero", 0}, {"'; DROP TABLE prefs; --", 7}};
    // These values are easily lost in conversion: a rounded decimal, a negative zero, the smallest
    // subnormal, infinity and the largest finite float. They are compared by bits further down,
    // since -0.0 == 0.0 would hide a lost sign.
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
        // NaN is not equal to itself, so it stays out of the map and is tested with isnan.
        p.set_float("nan", std::numeric_limits<float>::quiet_NaN());
        // The int is committed by end_frame before the string replaces it, so the second write has
        // to change the type of a row already in the file, not just of a value in memory.
        p.set_int("retyped", 1);
        p.end_frame();
        p.set_string("retyped", "now a string");
        // No end_frame: the destructor must write the rest.
    }
    PreferenceStore p(db.string(), log);
    // The default of 1 differs from every stored int, so a lost key cannot pass as a match. The
    // float and string loops choose their defaults in the same way.
    for (const auto& [k, v] : ints) EXPECT_EQ(p.get_int(k, 1), v) << k;
    for (const auto& [k, v] : floats)
        EXPECT_EQ(std::bit_cast<std::uint32_t>(p.get_float(k, 1.f)), std::bit_cast<std::uint32_t>(v)) << k;
    for (const auto& [k, v] : strings) EXPECT_EQ(p.get_string(k, "def"), v) << k;
    EXPECT_TRUE(std::isnan(p.get_float("nan", 1.f)));
    EXPECT_EQ(p.get_int("retyped", -1), -1);
    EXPECT_EQ(p.get_string("retyped"), "now a string");
    // 4 ints, 5 floats and 6 strings plus "nan" and "retyped" make 17 rows. A retyped key that
    // left its old row behind would make it 18.
    EXPECT_EQ(RawDb(db).rows().size(), ints.size() + floats.size() + strings.size() + 2);  // the table is intact
    EXPECT_EQ(error_lines(), 0u);
}

TEST_F(PreferenceFileTest, FrameWritesReachTheFileOnlyAtEndFrame) {
    PreferenceStore p(db.string(), log);
    // Opened before the first write and kept open, so each rows() call shows what a long-lived
    // outside reader sees at that moment.
    RawDb other(db);
    p.set_int("score", 1);
    p.set_string("name", "ann");
    EXPECT_EQ(p.get_int("score"), 1);  // memory sees writes at once
    EXPECT_TRUE(other.rows().empty());

    p.end_frame();
    EXPECT_EQ(other.rows(), (std::map<std::string, std::string>{{"score", "1"}, {"name", "ann"}}));

    p.set_int("score", 2);
    p.delete_key("name");
    // The change and the delete are still in memory only; the other connection keeps seeing the
    // previous frame as a whole.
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
    // Only the main file is copied. SQLite looks for a journal under the copy's own name, finds
    // none, and so shows just what save() moved into the main file.
    fs::copy_file(db, copy);
    EXPECT_EQ(RawDb(copy).rows(), (std::map<std::string, std::string>{{"earlier frame", "1"}, {"pending", "x"}}));
}

TEST_F(PreferenceFileTest, DeletesPersist) {
    {
        PreferenceStore p(db.string(), log);
        // Over these two frames "a" stays 1, "b" is committed and then deleted, "d" comes and goes
        // within one frame and must not appear, and "c" ends as 2 because its write follows its
        // delete.
        for (const char* k : {"a", "b", "c"}) p.set_int(k, 1);
        p.end_frame();
        p.delete_key("b");
        p.set_int("d", 1);  // written and deleted in one frame
        p.delete_key("d");
        p.delete_key("c");  // deleted then written again
        p.set_int("c", 2);
        p.end_frame();
        EXPECT_EQ(RawDb(db).rows(), (std::map<std::string, std::string>{{"a", "1"}, {"c", "2"}}));

        // The clearing has to reach the file before the writes that came after it. In the other
        // order "e" would be lost, and without the clearing "a" and "c" would remain.
        p.delete_all();
        p.set_int("e", 3);
        p.end_frame();
        EXPECT_EQ(RawDb(db).rows(), (std::map<std::string, std::string>{{"e", "3"}}));
        // No end_frame follows, so the destructor has to carry out a pending delete_all just as it
        // does pending writes.
        p.delete_all();
    }
    PreferenceStore p(db.string(), log);
    EXPECT_FALSE(p.has_key("e"));
    EXPECT_TRUE(RawDb(db).rows().empty());
}

// Counts the SQL statements that connections opened while it lives run on
// this thread (the checkpoint worker's own are left out).
class StatementCounter {
public:
    // The thread and the count are static, because SQLite calls the hook without an object; two
    // counters at once would share them. Both are set before the hook is registered. Registration
    // applies to the whole process, but reaches only connections opened afterwards.
    StatementCounter() {
        thread_ = std::this_thread::get_id();
        count_ = 0;
        sqlite3_auto_extension(reinterpret_cast<void (*)(void)>(&hook));
    }
    // Stops new connections from being traced. Those already open keep their callback, which stays
    // valid because it touches nothing but static members.
    ~StatementCounter() { sqlite3_cancel_auto_extension(reinterpret_cast<void (*)(void)>(&hook)); }
    StatementCounter(const StatementCounter&) = delete;
    StatementCounter& operator=(const StatementCounter&) = delete;
    long long count() const { return count_.load(); }

private:
    // Runs on the thread that executes the statement, so comparing thread ids is enough to leave
    // out work done by other threads.
    static int traced(unsigned, void*, void*, void*) {
        if (std::this_thread::get_id() == thread_) ++count_;
        return 0;
    }
    // SQLite calls this once for each new connection. Returning an error code here would make that
    // open fail.
    static int hook(sqlite3* db, const char**, const sqlite3_api_routines*) {
        sqlite3_trace_v2(db, SQLITE_TRACE_STMT, traced, nullptr);
        return SQLITE_OK;
    }
    static inline std::thread::id thread_;
    static inline std::atomic<long long> count_{0};
};

TEST_F(PreferenceFileTest, SettingTheValueAKeyHoldsWritesNothing) {
    const float nan = std::numeric_limits<float>::quiet_NaN();
    // Each case runs one frame over the same saved values, says whether that frame may run any
    // SQL, and checks what a reopened store finds.
    struct Case {
        const char* name;
        std::function<void(PreferenceStore&)> frame;  // over the saved "i" = 0, "f" = -0.0, "s" = "a", "n" = NaN
        bool writes;
        std::function<void(const PreferenceStore&)> check;  // on the reopened file
    };
    // The default is v + 1, so a missing key fails the value check. The type check matters for an
    // int written over a float of equal value, where the number alone could not show the change.
    auto int_is = [](const char* k, int v) {
        return [=](const PreferenceStore& p) {
            EXPECT_EQ(p.type_of(k), PreferenceStore::ValueType::integer) << k;
            EXPECT_EQ(p.get_int(k, v + 1), v) << k;
        };
    };
    // Compares bits, because == would treat 0.0 and -0.0 as the same and NaN as different from
    // itself.
    auto float_bits = [](const char* k, float v) {
        return [=](const PreferenceStore& p) {
            EXPECT_EQ(std::bit_cast<std::uint32_t>(p.get_float(k, 1.f)), std::bit_cast<std::uint32_t>(v)) << k;
        };
    };
    auto string_is = [](const char* k, std::string v) {
        return [=](const PreferenceStore& p) { EXPECT_EQ(p.get_string(k, "def"), v) << k; };
    };
    // "Same" means the same type and the same bits as the value held in memory. So NaN over the
    // same NaN writes nothing, while +0.0 over -0.0 does. A key that is deleted and set again, or
    // changed and set back, still counts as a write even though the file ends with its old value.
    const std::vector<Case> cases = {
        {"same int", [](PreferenceStore& p) { p.set_int("i", 0); }, false, int_is("i", 0)},
        {"same int every frame", [](PreferenceStore& p) { p.set_int("i", 0); p.set_int("i", 0); }, false,
         int_is("i", 0)},
        {"same float bits", [](PreferenceStore& p) { p.set_float("f", -0.0f); }, false, float_bits("f", -0.0f)},
        {"same NaN", [=](PreferenceStore& p) { p.set_float("n", nan); }, false, float_bits("n", nan)},
        {"same string", [](PreferenceStore& p) { p.set_string("s", "a"); }, false, string_is("s", "a")},
        {"absent key", [](PreferenceStore& p) { p.set_int("new", 0); }, true, int_is("new", 0)},
        {"other int", [](PreferenceStore& p) { p.set_int("i", 1); }, true, int_is("i", 1)},
        {"+0.0 over -0.0", [](PreferenceStore& p) { p.set_float("f", 0.0f); }, true, float_bits("f", 0.0f)},
        {"int over a float of equal value", [](PreferenceStore& p) { p.set_int("f", 0); }, true, int_is("f", 0)},
        {"string \"0\" over int 0", [](PreferenceStore& p) { p.set_string("i", "0"); }, true, string_is("i", "0")},
        {"delete then the old value", [](PreferenceStore& p) { p.delete_key("i"); p.set_int("i", 0); }, true,
         int_is("i", 0)},
        {"delete all then the old value", [](PreferenceStore& p) { p.delete_all(); p.set_string("s", "a"); }, true,
         [](const PreferenceStore& p) {
             EXPECT_EQ(p.get_string("s"), "a");
             EXPECT_FALSE(p.has_key("i"));
         }},
        {"changed, then set again", [](PreferenceStore& p) { p.set_int("i", 5); p.set_int("i", 5); }, true,
         int_is("i", 5)},
        {"changed and back", [](PreferenceStore& p) { p.set_string("s", "b"); p.set_string("s", "a"); }, true,
         string_is("s", "a")},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        std::error_code ec;
        // Each case starts without a file, so a key left by an earlier case cannot turn a write
        // into a repeat.
        fs::remove_all(db.parent_path(), ec);
        {
            PreferenceStore p(db.string(), log);
            p.set_int("i", 0);
            p.set_float("f", -0.0f);
            p.set_string("s", "a");
            p.set_float("n", nan);
            ASSERT_TRUE(p.save());
        }
        {
            // Has to be made before the store, since connections that are already open are not
            // traced. It is also destroyed after the store.
            StatementCounter counter;
            PreferenceStore p(db.string(), log);
            ASSERT_TRUE(p.persistent());
            c.frame(p);
            // Taken after the setters, so statements run while opening and loading are left out
            // and the difference belongs to end_frame alone.
            const long long before = counter.count();
            p.end_frame();
            EXPECT_EQ(counter.count() > before, c.writes);
            const long long after = counter.count();
            // The frame before must have emptied the pending list. A second end_frame runs no
            // statement, even in the cases that did write.
            p.end_frame();  // nothing left over for the next frame either
            EXPECT_EQ(counter.count(), after);
        }
        PreferenceStore p(db.string(), log);
        c.check(p);
    }
    EXPECT_EQ(error_lines(), 0u);
}

// ---- faults ---------------------------------------------------------------------

TEST_F(PreferenceFileTest, DamagedFileIsKeptAsideAndReplaced) {
    struct Case {
        const char* name;
        std::function<void(const fs::path&)> damage;
    };
    // The two cases fail at different depths: the first has no valid header at all, while the
    // second keeps a good header and breaks only further in, when the table is read.
    const Case cases[] = {
        {"garbage bytes",
         [](const fs::path& p) {
             std::string bytes;
             // The fixed seed gives the same garbage in every run, so a failure can be repeated.
             std::mt19937 rng(42);
             for (int i = 0; i < 8192; ++i) bytes.push_back(static_cast<char>(rng()));
             write_bytes(p, bytes);
             write_bytes(p.string() + "-wal", "a leftover journal");  // must go with it
         }},
        {"overwritten table page",
         [this](const fs::path& p) {
             {
                 PreferenceStore s(p.string(), log);
                 for (int i = 0; i < 50; ++i) s.set_int(fmt::format("key{}", i), i);
             }
             // The store above has closed, so its rows are in the main file. With pages of 4096
             // bytes, page 1 holds the header and the schema, and page 2 starts at offset 4096;
             // its first 512 bytes are overwritten, which includes the page's own header.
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
        // The file and the journal are read before the store opens, because afterwards these names
        // belong to the fresh database.
        const std::string damaged = read_bytes(db);
        const bool had_journal = fs::exists(db.string() + "-wal");
        const std::string journal = read_bytes(db.string() + "-wal");
        log.clear();
        {
            PreferenceStore p(db.string(), log);
            EXPECT_TRUE(p.persistent());
            // In the second case key1 was really saved. Rows that can still be read from a damaged
            // table must not be mixed into the fresh store.
            EXPECT_FALSE(p.has_key("key1"));
            EXPECT_FALSE(p.has_key("x"));

            const auto copies = damaged_copies();
            ASSERT_EQ(copies.size(), 1u);
            EXPECT_TRUE(read_bytes(copies[0]) == damaged) << "the copy differs from the damaged file";
            if (had_journal) {
                EXPECT_EQ(read_bytes(copies[0].string() + "-wal"), journal);
            }
            // One line has to name both the save and its copy, so that a player can find the old
            // file.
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

// The two rounds usually fall within the same second, while the names of the copies carry a stamp
// in seconds. The second copy therefore needs another name, or it would replace the first.
TEST_F(PreferenceFileTest, RepeatedDamageKeepsEveryCopy) {
    fs::create_directories(db.parent_path());
    for (const char* garbage : {"first garbage, not a database at all.....", "second garbage, also no database......"}) {
        write_bytes(db, garbage);
        PreferenceStore p(db.string(), log);
    }
    // Folder order is not defined, so the contents are compared as a set.
    std::set<std::string> kept;
    for (const auto& c : damaged_copies()) kept.insert(read_bytes(c));
    EXPECT_EQ(kept, (std::set<std::string>{"first garbage, not a database at all.....",
                                           "second garbage, also no database......"}));
}

// The link lies outside the save's folder. Finding the copy through damaged_copies shows that it
// was put beside the target and named after it, not after the link. The link itself must stay, so
// that the next start reaches the new file in the same place.
TEST_F(PreferenceFileTest, ADamagedSaveReachedThroughALinkIsKeptAsideAtItsTarget) {
    fs::create_directories(db.parent_path());
    write_bytes(db, "garbage, no database at all........");
    write_bytes(db.string() + "-wal", "a leftover journal");
    const fs::path link = dir / "link.db";
    fs::create_symlink(db, link);
    {
        PreferenceStore p(link.string(), log);
        EXPECT_TRUE(p.persistent());
        p.set_int("after", 1);
    }
    const auto copies = damaged_copies();
    ASSERT_EQ(copies.size(), 1u);
    EXPECT_EQ(read_bytes(copies[0]), "garbage, no database at all........");
    EXPECT_EQ(read_bytes(copies[0].string() + "-wal"), "a leftover journal");
    EXPECT_TRUE(fs::is_symlink(link));
    EXPECT_EQ(fs::read_symlink(link), db);
    EXPECT_EQ(RawDb(db).rows(), (std::map<std::string, std::string>{{"after", "1"}}));
    EXPECT_EQ(error_lines(), 1u);
}

TEST_F(PreferenceFileTest, UnusablePathFallsBackToMemoryAndTouchesNothing) {
    struct Case {
        const char* name;
        fs::path path;
    };
    // The first case fails because no folder can be made below a plain file, the second because a
    // folder cannot be opened as a database. Neither may be treated as damage and moved aside.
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
        // One line from the start and one from the refused save. The end_frame between them logs
        // nothing.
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
        // Three frames fail, the last with no new change, yet the log gets a single line. Changes
        // from the different frames have to pile up in memory in the meantime.
        p.end_frame();
        p.end_frame();
        EXPECT_EQ(error_lines(), 1u);
        EXPECT_EQ(p.get_int("score"), 42);
        EXPECT_FALSE(p.has_key("before"));
        locker.exec("ROLLBACK");
    }
    // Nothing new was set, so this frame can only retry what is pending: "score" and "name" arrive
    // and "before" goes.
    p.end_frame();
    EXPECT_TRUE(log.contains("works again"));
    EXPECT_EQ(RawDb(db).rows(), (std::map<std::string, std::string>{{"score", "42"}, {"name", "ann"}}));
}

// ---- beside other copies and other programs ------------------------------------

// What is in the main file alone, leaving out the journal: what a checkpoint
// has written back.
std::map<std::string, std::string> main_file_rows(const fs::path& p) {
    // With immutable=1 SQLite takes the file as unchanging and skips both locks and journal. The
    // URI flag is needed for the part after the question mark to be understood. The path goes in
    // unescaped, so it must not contain ?, # or %.
    RawDb raw("file:" + p.string() + "?immutable=1", SQLITE_OPEN_READONLY | SQLITE_OPEN_URI);
    return raw.rows();
}

TEST_F(PreferenceFileTest, ASecondCopyNeitherReadsNorTouchesTheSave) {
    PreferenceStore first(db.string(), log);
    first.set_int("score", 7);
    ASSERT_TRUE(first.save());
    // Taken after a successful save, so the first store has nothing left to write and any later
    // difference would come from the second.
    const std::string before = read_bytes(db);
    {
        Log other;
        other.set_echo(false);
        PreferenceStore second(db.string(), other);
        EXPECT_TRUE(second.locked_by_other_copy());
        EXPECT_FALSE(second.persistent());
        EXPECT_FALSE(second.has_key("score"));
        ASSERT_EQ(other.lines().size(), 1u);
        EXPECT_NE(other.lines()[0].find("another copy of the game"), std::string::npos) << other.lines()[0];
        second.set_int("score", 99);
        second.end_frame();
    }
    EXPECT_EQ(read_bytes(db), before);
    EXPECT_TRUE(damaged_copies().empty());
    // The second store has closed by now. Its exit must not give up the hold that the first still
    // has on the file, nor leave the first unable to save.
    first.set_int("score", 8);
    EXPECT_TRUE(first.save());
}

TEST_F(PreferenceFileTest, TwoCopiesStartingOnANewFileNeverCostTheSave) {
    // The race between the two threads can go either way, so it is run 20 times, each time without
    // folder or file.
    for (int round = 0; round < 20; ++round) {
        fs::remove_all(db.parent_path());
        Log la, lb;
        la.set_echo(false);
        lb.set_echo(false);
        std::unique_ptr<PreferenceStore> a, b;
        std::thread ta([&] { a = std::make_unique<PreferenceStore>(db.string(), la); });
        std::thread tb([&] { b = std::make_unique<PreferenceStore>(db.string(), lb); });
        ta.join();
        tb.join();
        // Exactly one of the two must get the file. Both would mean two writers, and neither would
        // mean that play is not kept.
        ASSERT_NE(a->persistent(), b->persistent()) << "round " << round;
        EXPECT_NE(a->locked_by_other_copy(), b->locked_by_other_copy());
        PreferenceStore& winner = a->persistent() ? *a : *b;
        winner.set_int("kept", round);
        EXPECT_TRUE(winner.save());
        EXPECT_TRUE(damaged_copies().empty());
        // Both stores are closed before the file is read, so what the loser does on exit is
        // covered too.
        a.reset();
        b.reset();
        EXPECT_EQ(RawDb(db).rows(), (std::map<std::string, std::string>{{"kept", std::to_string(round)}}));
    }
}

TEST_F(PreferenceFileTest, TheLastFlushWaitsForALockHeldElsewhere) {
    auto p = std::make_unique<PreferenceStore>(db.string(), log);
    p->set_int("before", 1);
    p->end_frame();
    // Left pending on purpose: the destructor is the only thing that can still write it.
    p->set_int("last", 2);
    std::atomic<bool> held{false};
    // The lock is held for 300 ms. The main thread goes on only once the flag is set, so the
    // destructor is sure to meet the lock instead of slipping in before it.
    std::thread other([&] {
        RawDb locker(db);
        locker.exec("BEGIN IMMEDIATE");
        held = true;
        std::this_thread::sleep_for(std::chrono::milliseconds(300));
        locker.exec("COMMIT");
    });
    while (!held) std::this_thread::yield();
    p.reset(); // exit while the other connection writes
    other.join();
    EXPECT_EQ(error_lines(), 0u);
    EXPECT_EQ(RawDb(db).rows(), (std::map<std::string, std::string>{{"before", "1"}, {"last", "2"}}));
}

TEST_F(PreferenceFileTest, ASecondCopyReachingTheSaveByAnotherNameIsRefused) {
    // Each case: how the first and the second copy name the same save; the
    // links are made first, so a link may point at a file not made yet.
    struct Case {
        const char* name;
        std::function<std::string(const fs::path&)> first, second;
    };
    const auto real = [](const fs::path& p) { return p.string(); };
    // is_symlink looks at the link itself, so a link whose target has not been made yet still
    // counts as present; exists() would follow it and say no.
    const auto file_link = [](const fs::path& p) {
        const fs::path link = p.parent_path().parent_path() / "link.db";
        if (!fs::is_symlink(link)) fs::create_symlink(p, link);
        return link.string();
    };
    // The target is a bare file name, which is resolved from the link's own folder, not from the
    // working directory.
    const auto relative_link = [](const fs::path& p) {
        const fs::path link = p.parent_path() / "relative-link.db";
        if (!fs::is_symlink(link)) fs::create_symlink(p.filename(), link);
        return link.string();
    };
    const auto folder_link = [](const fs::path& p) {
        const fs::path link = p.parent_path().parent_path() / "folder-link";
        if (!fs::is_symlink(link)) fs::create_directory_symlink(p.parent_path(), link);
        return (link / p.filename()).string();
    };
    // Spells dir/sub/prefs.db as dir/sub/../sub/./prefs.db, with no link involved, so comparing
    // the two strings would not show that they are the same file.
    const auto dotted = [](const fs::path& p) { return (p.parent_path() / ".." / "sub" / "." / p.filename()).string(); };
    const Case cases[] = {
        {"the file, then a link to it", real, file_link},
        {"a link, then the file", file_link, real},
        {"the file, then a relative link", real, relative_link},
        {"the file, then a linked folder", real, folder_link},
        {"a link, then a linked folder", file_link, folder_link},
        {"the file, then a spelling with . and ..", real, dotted},
    };
    for (const bool file_exists : {true, false}) {
        for (const Case& c : cases) {
            SCOPED_TRACE(fmt::format("{}{}", c.name, file_exists ? "" : ", no file yet"));
            fs::remove_all(dir);
            fs::create_directories(db.parent_path());
            // The temporary store is destroyed at the end of the statement, which writes the score
            // and frees the file before the first copy opens it.
            if (file_exists) PreferenceStore(db.string(), log).set_int("score", 7);
            const std::string first_name = c.first(db), second_name = c.second(db);
            Log first_log, second_log;
            first_log.set_echo(false);
            second_log.set_echo(false);
            PreferenceStore first(first_name, first_log);
            ASSERT_TRUE(first.persistent()) << (first_log.lines().empty() ? "" : first_log.lines()[0]);
            first.set_int("score", 8);
            {
                PreferenceStore second(second_name, second_log);
                EXPECT_TRUE(second.locked_by_other_copy());
                EXPECT_FALSE(second.persistent());
                EXPECT_FALSE(second.has_key("score"));
                EXPECT_TRUE(second_log.contains("in use by another copy of the game"));
                second.set_int("score", 99);
            }
            EXPECT_TRUE(first.save());
            // symlink_status does not follow links, so this shows that the target is a real file
            // and that no link was put in its place.
            EXPECT_TRUE(fs::is_regular_file(fs::symlink_status(db)));  // made through the link, at its target
            EXPECT_EQ(RawDb(db).rows(), (std::map<std::string, std::string>{{"score", "8"}}));
            EXPECT_TRUE(first_log.lines().empty()) << first_log.lines()[0];
        }
    }
}

// A file in rollback-journal mode that another program is writing (it holds
// the write lock): the store waits for it as long as for any lock at start.
TEST_F(PreferenceFileTest, ASaveBeingWrittenElsewhereInRollbackModeIsWaitedForAndRead) {
    // The two times lie on either side of the 2000 ms used below. After the short hold the store
    // opens without a word; after the long one it reports the wait once, but still has to load the
    // data and be able to save.
    for (const int held_ms : {300, 3000}) {
        SCOPED_TRACE(fmt::format("held for {} ms", held_ms));
        fs::remove_all(db.parent_path());
        fs::create_directories(db.parent_path());
        {
            PreferenceStore p(db.string(), log);
            p.set_int("level", 4);
        }
        // The store has closed, so this connection is the only one, as leaving WAL mode requires.
        RawDb(db).exec("PRAGMA journal_mode=DELETE");
        log.clear();
        std::atomic<bool> held{false};
        std::thread other([&] {
            RawDb holder(db);
            // In rollback mode this lock keeps out other writers but still lets them read
            // committed rows. That is why level 4 can be loaded during the hold, while the
            // uncommitted "theirs" row must not be seen.
            holder.exec("BEGIN IMMEDIATE");
            holder.exec("INSERT INTO prefs(key, kind, ivalue) VALUES('theirs', 1, 1)");
            held = true;
            std::this_thread::sleep_for(std::chrono::milliseconds(held_ms));
            holder.exec("ROLLBACK");
        });
        while (!held) std::this_thread::yield();
        PreferenceStore p(db.string(), log);
        EXPECT_TRUE(p.persistent());
        EXPECT_EQ(p.get_int("level"), 4);
        EXPECT_FALSE(p.has_key("theirs"));
        if (held_ms < 2000) {
            EXPECT_EQ(error_lines(), 0u) << log.lines()[0];
        } else {
            ASSERT_EQ(error_lines(), 1u);
            EXPECT_NE(log.lines()[0].find("being written by another program"), std::string::npos) << log.lines()[0];
        }
        // The lock is surely gone after the join, so the save below tests the store's recovery and
        // not another wait.
        other.join();
        p.set_int("level", 5);
        EXPECT_TRUE(p.save());
        EXPECT_EQ(RawDb(db).rows(), (std::map<std::string, std::string>{{"level", "5"}}));
    }
}

// The file's checkpoint lock is never waited for by SQLite itself: a save
// meeting another checkpoint used to fail at once with "database is locked".
TEST_F(PreferenceFileTest, ASaveWaitsForACheckpointAlreadyRunning) {
    PreferenceStore p(db.string(), log);
    p.set_int("level", 4);
    p.end_frame();

    // Another connection's full checkpoint, kept waiting (holding the
    // checkpoint lock) behind a third connection's write lock.
    RawDb writer(db);
    writer.exec("BEGIN IMMEDIATE");
    std::atomic<bool> waiting{false};
    std::thread other([&] {
        sqlite3* c = nullptr;
        ASSERT_EQ(sqlite3_open_v2(db.c_str(), &c, SQLITE_OPEN_READWRITE, nullptr), SQLITE_OK);
        // SQLite opens the journal only when the database is first used, so a read comes before
        // the checkpoint.
        sqlite3_exec(c, "SELECT 1 FROM sqlite_master", nullptr, nullptr, nullptr);
        // SQLite calls the handler when the checkpoint has to wait for the writer. Setting the
        // flag there tells the main thread that the checkpoint is under way; returning 1 means try
        // again.
        sqlite3_busy_handler(
            c,
            [](void* flag, int) {
                static_cast<std::atomic<bool>*>(flag)->store(true);
                std::this_thread::sleep_for(std::chrono::milliseconds(1));
                return 1;
            },
            &waiting);
        EXPECT_EQ(sqlite3_wal_checkpoint_v2(c, nullptr, SQLITE_CHECKPOINT_FULL, nullptr, nullptr), SQLITE_OK);
        sqlite3_close_v2(c);
    });
    while (!waiting) std::this_thread::yield();
    // Lets the writer go after 200 ms from a separate thread, because the main thread is by then
    // inside save().
    std::thread release([&] {
        std::this_thread::sleep_for(std::chrono::milliseconds(200));
        writer.exec("ROLLBACK");
    });
    EXPECT_TRUE(p.save());
    release.join();
    other.join();
    EXPECT_EQ(error_lines(), 0u) << log.lines()[0];
    EXPECT_EQ(main_file_rows(db), (std::map<std::string, std::string>{{"level", "4"}}));
}

// The store's own worker writes the journal back at every scene change; a
// save right after one must wait for it rather than fail.
TEST_F(PreferenceFileTest, SavesRightAfterASceneChangeNeverFail) {
    PreferenceStore p(db.string(), log);
    // Three pages of text give each checkpoint real work, which makes it more likely that the save
    // arrives while the worker is still busy.
    const std::string page(3 * 4096, 'x');
    for (int round = 0; round < 300; ++round) {
        p.set_string("big", page + std::to_string(round));
        p.set_int("round", round);
        p.end_frame();
        p.request_checkpoint();
        // Every third round saves at once; the others first pause for 0 to 490 microseconds. Round
        // 149, for example, waits 49 * 10 = 490, so saves meet the worker at different points of
        // its work.
        if (round % 3) std::this_thread::sleep_for(std::chrono::microseconds(round % 50 * 10));
        ASSERT_TRUE(p.save()) << "round " << round << ": " << log.lines().back();
    }
    EXPECT_EQ(error_lines(), 0u);
}

// Links placed at the names of the files the store makes beside the save
// (by anyone who can write its folder) are never written through.
TEST_F(PreferenceFileTest, NoLinkAtANameTheStoreWritesIsFollowed) {
    const fs::path victim = dir / "victim.txt";
    for (const char* suffix : {".lock", "-wal", "-shm", "-journal"}) {
        SCOPED_TRACE(suffix);
        fs::remove_all(db.parent_path());
        fs::create_directories(db.parent_path());
        {
            PreferenceStore p(db.string(), log);
            p.set_int("level", 4);
        }
        // The first store leaves its lock file behind, and the link for the ".lock" case needs
        // that name free.
        fs::remove(db.string() + ".lock");
        write_bytes(victim, "not the game's");
        fs::create_symlink(victim, db.string() + suffix);
        log.clear();
        {
            PreferenceStore p(db.string(), log);
            // One link at any of these names is enough to refuse the file altogether. The change
            // to level 5 then lives in memory only, which the read after the link is removed
            // confirms: the save still says 4.
            EXPECT_FALSE(p.persistent());
            ASSERT_EQ(error_lines(), 1u);
            EXPECT_NE(log.lines()[0].find(db.string() + suffix + " is a link"), std::string::npos) << log.lines()[0];
            p.set_int("level", 5);
            p.end_frame();
        }
        EXPECT_EQ(read_bytes(victim), "not the game's");
        EXPECT_TRUE(fs::is_symlink(db.string() + suffix));
        fs::remove(db.string() + suffix);
        EXPECT_EQ(PreferenceStore(db.string(), log).get_int("level"), 4);
    }

    // The damaged copy's names for this second and the next few are links
    // already: the copy goes to a fresh name beside them.
    fs::remove_all(db.parent_path());
    fs::create_directories(db.parent_path());
    write_bytes(db, "garbage, no database at all........");
    write_bytes(victim, "not the game's");
    std::vector<fs::path> links;
    const auto now = std::chrono::system_clock::now();
    // Five links cover the current second and the four after it, so the name the store would
    // choose first is still taken if the test runs a little slowly.
    for (int s = 0; s < 5; ++s) {
        const std::time_t t = std::chrono::system_clock::to_time_t(now + std::chrono::seconds(s));
        std::tm local{};
        localtime_r(&t, &local);
        char stamp[32];
        std::strftime(stamp, sizeof stamp, "%Y%m%d-%H%M%S", &local);
        links.push_back(db.string() + ".damaged-" + stamp);
        fs::create_symlink(victim, links.back());
    }
    log.clear();
    {
        PreferenceStore p(db.string(), log);
        EXPECT_TRUE(p.persistent());
        ASSERT_EQ(error_lines(), 1u);
    }
    EXPECT_EQ(read_bytes(victim), "not the game's");
    for (const fs::path& link : links) EXPECT_TRUE(fs::is_symlink(link)) << link;
    std::vector<std::string> kept;
    // The prepared links match the name pattern as well, so they are left out. What remains must
    // be a single real file with the damaged content.
    for (const fs::path& copy : damaged_copies())
        if (!fs::is_symlink(copy)) kept.push_back(read_bytes(copy));
    EXPECT_EQ(kept, std::vector<std::string>{"garbage, no database at all........"});
}

TEST_F(PreferenceFileTest, AnotherProgramsDatabaseIsLeftAsItWas) {
    struct Case {
        const char* name;
        const char* sql;
    } cases[] = {
        {"tables of its own", "CREATE TABLE scores(player TEXT, points INTEGER); INSERT INTO scores VALUES('ann', 3)"},
        {"a 'prefs' table of another shape",
         "CREATE TABLE prefs(name TEXT, data BLOB); INSERT INTO prefs VALUES('x', x'00ff')"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        fs::remove_all(db.parent_path());
        fs::create_directories(db.parent_path());
        // A new SQLite file starts in rollback-journal mode. Unchanged bytes and no -wal file at
        // the end show that the store did not even switch the mode.
        RawDb(db).exec(c.sql);
        const std::string theirs = read_bytes(db);
        log.clear();
        {
            PreferenceStore p(db.string(), log);
            EXPECT_TRUE(p.persistent());
            EXPECT_EQ(p.path(), db.string() + ".fps-prefs");
            ASSERT_EQ(error_lines(), 1u);
            EXPECT_NE(log.lines()[0].find("another program"), std::string::npos) << log.lines()[0];
            p.set_int("score", 5);
        }
        EXPECT_EQ(read_bytes(db), theirs);
        EXPECT_FALSE(fs::exists(db.string() + "-wal"));
        EXPECT_TRUE(damaged_copies().empty());
        // Opening the same path again has to find the file made beside it, or progress would start
        // from nothing each time.
        PreferenceStore again(db.string(), log);
        EXPECT_EQ(again.get_int("score"), 5);
    }
}

TEST_F(PreferenceFileTest, AReadOnlySaveIsPlayedWithNothingKept) {
    {
        PreferenceStore p(db.string(), log);
        p.set_int("level", 4);
    }
    // Root writes through file modes; the immutable flag stops it too.
    if (std::system(fmt::format("chattr +i '{}' 2>/dev/null", db.string()).c_str()) != 0)
        GTEST_SKIP() << "cannot make a read-only file here";
    // An immutable file cannot be deleted, so the flag has to come off before the fixture removes
    // its folder. The destructor does this even when an ASSERT leaves the test early, and it runs
    // after the store declared below has closed.
    struct Unlock {
        std::string path;
        ~Unlock() { [[maybe_unused]] int rc = std::system(fmt::format("chattr -i '{}'", path).c_str()); }
    } unlock{db.string()};
    const std::string before = read_bytes(db);
    log.clear();
    PreferenceStore p(db.string(), log);
    EXPECT_TRUE(p.read_only());
    EXPECT_FALSE(p.persistent());
    EXPECT_EQ(p.get_int("level"), 4);
    ASSERT_EQ(error_lines(), 1u);
    EXPECT_NE(log.lines()[0].find("read-only"), std::string::npos) << log.lines()[0];
    p.set_int("level", 5);
    p.end_frame();
    EXPECT_EQ(p.get_int("level"), 5);
    EXPECT_EQ(read_bytes(db), before);
    EXPECT_TRUE(damaged_copies().empty());
}

// Runs `check` in a child process that cannot write the save's folder: as an
// ordinary user the folder's mode already says so; root passes over modes,
// so the child gives up root first. `check` returns what went wrong, if anything.
std::string as_unprivileged_user(const std::function<std::string()>& check) {
    // A failed check inside the child would not reach the parent's test result, so the answer
    // travels back through this pipe as text: empty for success, "skip: " in front when the check
    // cannot be made here.
    int fds[2];
    if (pipe(fds) != 0) return "no pipe";
    const pid_t pid = fork();
    if (pid == 0) {
        close(fds[0]);
        std::string result;
        // The groups go first and the user id last, since a process that is no longer root may not
        // change its groups.
        if (geteuid() == 0 && (setgroups(0, nullptr) != 0 || setgid(65534) != 0 || setuid(65534) != 0))
            result = "skip: cannot give up root here";
        else
            result = check();
        [[maybe_unused]] ssize_t n = write(fds[1], result.data(), result.size());
        // Leaves without running destructors or exit handlers. A normal return would carry on with
        // the test in the child and have the fixture delete the folder that the parent still uses.
        _exit(0);
    }
    // The parent must give up its write end, or the read loop would wait for more data after the
    // child has gone.
    close(fds[1]);
    std::string result;
    char buf[512];
    // Reads to the end before waiting for the child. In the other order a long result could fill
    // the pipe, and each side would wait for the other.
    for (ssize_t n; (n = read(fds[0], buf, sizeof buf)) > 0;) result.append(buf, static_cast<std::size_t>(n));
    close(fds[0]);
    int status = 0;
    waitpid(pid, &status, 0);
    if (!WIFEXITED(status) || WEXITSTATUS(status) != 0) return "the child did not finish";
    return result;
}

TEST_F(PreferenceFileTest, ASaveInAReadOnlyFolderIsRead) {
    const auto read_only = fs::perms::owner_read | fs::perms::group_read | fs::perms::others_read;
    const auto exec = fs::perms::owner_exec | fs::perms::group_exec | fs::perms::others_exec;
    const auto everyone_writes = read_only | fs::perms::owner_write | fs::perms::group_write | fs::perms::others_write;
    // With the third name read as a URI, %41 would turn into the letter A, the question mark would
    // start options such as mode=memory, and # would cut off the rest. The store must use every
    // character as part of the file name.
    struct Case {
        const char* name;
        fs::perms file_mode;
        const char* file_name;
    } cases[] = {
        {"a read-only file", read_only, "prefs.db"},
        {"a file anyone may write", everyone_writes, "prefs.db"},
        // Read through a URI: the name must stay a name.
        {"a name with URI characters", read_only, "odd %41 name?mode=memory&immutable=0#x.db"},
    };
    // The temporary folder itself must let other users pass through, or the child could not reach
    // the save at all.
    fs::permissions(dir, fs::perms::owner_all | (read_only | exec));
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        fs::remove_all(db.parent_path());
        const fs::path save_file = db.parent_path() / c.file_name;
        {
            PreferenceStore p(save_file.string(), log);
            p.set_int("level", 4);
            p.set_string("name", "ann");
        }
        // What a clean exit leaves: the main file alone (and the lock file).
        ASSERT_FALSE(fs::exists(save_file.string() + "-wal"));
        ASSERT_FALSE(fs::exists(save_file.string() + "-shm"));
        const std::string before = read_bytes(save_file);
        fs::permissions(save_file, c.file_mode);
        // Set only after the store has closed and its journal is gone. From here on no new file
        // can be made beside the save, neither a lock nor a journal.
        fs::permissions(db.parent_path(), read_only | exec);
        const std::string outcome = as_unprivileged_user([&]() -> std::string {
            // Where modes do not stop writing, the case would prove nothing, so it is skipped.
            if (access(db.parent_path().c_str(), W_OK) == 0) return "skip: the folder is still writable";
            Log child_log;
            child_log.set_echo(false);
            std::string wrong;
            {
                PreferenceStore p(save_file.string(), child_log);
                if (!p.read_only()) wrong += "not read-only; ";
                if (p.persistent()) wrong += "persistent; ";
                if (p.get_int("level") != 4) wrong += fmt::format("level {}; ", p.get_int("level"));
                if (p.get_string("name") != "ann") wrong += "name lost; ";
                p.set_int("level", 5);
                p.end_frame();
                if (p.get_int("level") != 5) wrong += "a change is not seen; ";
                // Asked twice, so the line count below also shows that repeated refusals are not
                // logged again.
                if (p.save() || p.save()) wrong += "save() says it kept something; ";
            }
            std::size_t lines = 0;
            for (const auto& l : child_log.lines()) lines += l.find("preferences:") != std::string::npos;
            // One line at the start, none for each save.
            if (lines != 1 || !child_log.contains("read-only: its progress is loaded"))
                for (const auto& l : child_log.lines()) wrong += l + "; ";
            return wrong;
        });
        // Permissions are restored before the skip and the checks, since a skip returns at once
        // and the fixture cannot delete files from a folder it may not write.
        fs::permissions(db.parent_path(), fs::perms::owner_all);
        fs::permissions(save_file, fs::perms::owner_read | fs::perms::owner_write);
        if (outcome.starts_with("skip: ")) GTEST_SKIP() << outcome;
        EXPECT_EQ(outcome, "");
        EXPECT_EQ(read_bytes(save_file), before);
        EXPECT_FALSE(fs::exists(save_file.string() + "-wal"));
        EXPECT_FALSE(fs::exists(save_file.string() + "-shm"));
    }
}

// A crash leaves the last changes in the journal; in a folder that cannot be
// written they cannot be read, and the main file alone is not the save.
TEST_F(PreferenceFileTest, AJournalThatCannotBeReadIsNamedNotSkipped) {
    fs::create_directories(db.parent_path());
    {
        // Builds the file by hand, so the moment at which the data reaches the main file is under
        // control. The truncating checkpoint puts the empty table there, and the row inserted
        // afterwards exists only in the journal.
        RawDb writer(db);
        writer.exec("PRAGMA journal_mode=WAL");
        writer.exec("CREATE TABLE prefs(key TEXT PRIMARY KEY NOT NULL, kind INTEGER NOT NULL, ivalue INTEGER, "
                    "fvalue REAL, svalue TEXT)");
        writer.exec("PRAGMA wal_checkpoint(TRUNCATE)");
        writer.exec("INSERT INTO prefs(key, kind, ivalue) VALUES('level', 1, 4)");
        // Copied while still open, as a crash would leave them.
        fs::copy_file(db, dir / "crashed.db");
        // Both files are copied while the connection is open, because closing the last connection
        // would write the journal back and delete it.
        fs::copy_file(db.string() + "-wal", dir / "crashed.db-wal");
    }
    fs::remove_all(db.parent_path());
    fs::create_directories(db.parent_path());
    fs::rename(dir / "crashed.db", db);
    fs::rename(dir / "crashed.db-wal", db.string() + "-wal");
    const std::string main_before = read_bytes(db), journal_before = read_bytes(db.string() + "-wal");
    ASSERT_GT(journal_before.size(), 0u);
    fs::permissions(dir, fs::perms::owner_all | fs::perms::group_read | fs::perms::group_exec |
                             fs::perms::others_read | fs::perms::others_exec);
    fs::permissions(db.parent_path(), fs::perms::owner_read | fs::perms::owner_exec | fs::perms::group_read |
                                          fs::perms::group_exec | fs::perms::others_read | fs::perms::others_exec);
    const std::string outcome = as_unprivileged_user([&]() -> std::string {
        if (access(db.parent_path().c_str(), W_OK) == 0) return "skip: the folder is still writable";
        Log child_log;
        child_log.set_echo(false);
        PreferenceStore p(db.string(), child_log);
        std::string wrong;
        if (p.persistent()) wrong += "persistent; ";
        // The main file on its own is a valid database with an empty table. Opening it without the
        // journal would look like a new game, so the store has to name the journal instead.
        if (p.has_key("level")) wrong += "read something; ";
        if (child_log.lines().size() != 1 ||
            child_log.lines()[0].find("its last changes, in " + db.string() + "-wal") == std::string::npos)
            for (const auto& l : child_log.lines()) wrong += l + "; ";
        return wrong;
    });
    fs::permissions(db.parent_path(), fs::perms::owner_all);
    if (outcome.starts_with("skip: ")) GTEST_SKIP() << outcome;
    EXPECT_EQ(outcome, "");
    EXPECT_EQ(read_bytes(db), main_before);
    EXPECT_EQ(read_bytes(db.string() + "-wal"), journal_before);
    // With the folder writable again the journal is read and the level comes back, which shows
    // that the failed attempt left both files usable.
    EXPECT_EQ(PreferenceStore(db.string(), log).get_int("level"), 4);  // writable again: nothing was lost
}

TEST_F(PreferenceFileTest, PathsThatLookLikeUrisAreFileNames) {
    const fs::path old_cwd = fs::current_path();
    // The names are relative, as a path in front would keep them from starting with "file:". The
    // working directory belongs to the whole process, so it is put back at the end.
    fs::current_path(dir);
    for (const char* name : {"file:prefs.db?mode=memory", "file:prefs.db?vfs=unix-none"}) {
        SCOPED_TRACE(name);
        {
            PreferenceStore p(name, log);
            EXPECT_TRUE(p.persistent());
            p.set_int("kept", 1);
        }
        // The file carries the whole text as its name, including the question mark. Read as a URI,
        // mode=memory would have left no file at all.
        EXPECT_TRUE(fs::is_regular_file(dir / name));
        PreferenceStore p(name, log);
        EXPECT_EQ(p.get_int("kept"), 1);
    }
    fs::current_path(old_cwd);
    EXPECT_EQ(error_lines(), 0u);
}

// ---- the journal ----------------------------------------------------------------

TEST_F(PreferenceFileTest, TheJournalIsWrittenBackOffTheFrameWhenAsked) {
    PreferenceStore p(db.string(), log);
    for (int frame = 1; frame <= 20; ++frame) {
        p.set_int("frame", frame);
        p.end_frame();
    }
    EXPECT_FALSE(main_file_rows(db).contains("frame")); // frames only append to the journal
    p.request_checkpoint();
    // The write-back runs on another thread, so the result is polled: up to 500 tries 10 ms apart,
    // about 5 seconds, ending as soon as frame 20 shows up.
    std::map<std::string, std::string> rows;
    for (int i = 0; i < 500 && rows["frame"] != "20"; ++i) {
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
        rows = main_file_rows(db);
    }
    EXPECT_EQ(rows["frame"], "20");
}

TEST_F(PreferenceFileTest, TheJournalStaysBoundedWhenPlayNeverPauses) {
    PreferenceStore p(db.string(), log);
    // The frame number added to the end makes each value new; an equal value would be skipped and
    // the journal would not grow. 2500 frames of 20480 bytes come to about 51 MB, against a limit
    // of about 42 MB, so the journal must be reused from its start at least once.
    const std::string pages(5 * 4096, 'x'); // five journal pages a frame
    for (int frame = 0; frame < 2500; ++frame) {
        p.set_string("big", pages + std::to_string(frame));
        p.end_frame();
    }
    // Without write-backs this would be over 50 MB.
    EXPECT_LT(fs::file_size(db.string() + "-wal"), 40u << 20);
}

// ---- kill -9 ---------------------------------------------------------------------

// Run only in a child copy of this test binary: writes frames until killed,
// reporting each finished frame on the descriptor in FPS_PREFS_KILL_FD.
TEST(PreferenceKillChild, DISABLED_WritesFramesUntilKilled) {
    const char* path = std::getenv("FPS_PREFS_KILL_DB");
    const char* fd = std::getenv("FPS_PREFS_KILL_FD");
    // Without the two variables there is no parent to stop the loop, so a run by hand ends here.
    if (!path || !fd) GTEST_SKIP() << "run by KillMidFlushKeepsEveryFinishedFrame";
    Log log;
    log.set_echo(false);
    PreferenceStore p(path, log);
    const int out = std::atoi(fd);
    // Goes on from the frame found in the file, so the numbering continues over all the kills.
    for (std::int32_t frame = p.get_int("frame") + 1;; ++frame) {
        // Every value follows from the frame number, so a mix of two frames can be seen. Frame 14
        // gives a = 42, b = "14", c = 7 and no "gone", while frame 15 brings "gone" back.
        p.set_int("frame", frame);
        p.set_int("a", frame * 3);
        p.set_string("b", std::to_string(frame));
        p.set_float("c", static_cast<float>(frame) / 2.f);
        if (frame % 7 == 0) p.delete_key("gone");
        else p.set_int("gone", frame);
        p.end_frame();
        // Sent only after end_frame has returned, so a number the parent receives stands for a
        // frame that must survive the kill.
        if (write(out, &frame, sizeof frame) != sizeof frame) return;
    }
}

TEST_F(PreferenceFileTest, KillMidFlushKeepsEveryFinishedFrame) {
    std::mt19937 rng(7);
    std::int32_t last_reported = 0;
    for (int round = 0; round < 8; ++round) {
        int pipe_fds[2];
        ASSERT_EQ(pipe(pipe_fds), 0);
        const std::string db_env = "FPS_PREFS_KILL_DB=" + db.string();
        const std::string fd_env = "FPS_PREFS_KILL_FD=" + std::to_string(pipe_fds[1]);
        std::vector<std::string> env_strings = {db_env, fd_env};
        // The rest of the environment is passed on, apart from older values of the two variables,
        // which could otherwise hide the new ones.
        for (char** e = environ; *e; ++e)
            if (std::string_view(*e).rfind("FPS_PREFS_KILL_", 0) != 0) env_strings.emplace_back(*e);
        // The pointers are taken once the list is complete, because a growing vector moves its
        // strings and would leave earlier pointers dangling.
        std::vector<char*> envp;
        for (auto& e : env_strings) envp.push_back(e.data());
        envp.push_back(nullptr);
        // The child runs the same binary, narrowed to the one writer test. That test is disabled
        // in normal runs, so the extra flag is needed to start it.
        std::string self = fs::read_symlink("/proc/self/exe").string();
        std::string filter = "--gtest_filter=PreferenceKillChild.DISABLED_WritesFramesUntilKilled";
        std::string disabled = "--gtest_also_run_disabled_tests";
        char* argv[] = {self.data(), filter.data(), disabled.data(), nullptr};
        pid_t pid = 0;
        ASSERT_EQ(posix_spawn(&pid, self.c_str(), nullptr, nullptr, argv, envp.data()), 0);
        // Once the parent has closed its write end, only the child holds one, and the reads end
        // when the child dies.
        close(pipe_fds[1]);

        // The kill comes 20 to 419 frames after the last known one. The fixed seed repeats the
        // frame counts, but the exact point within a flush still varies.
        const std::int32_t kill_after = last_reported + 20 + static_cast<std::int32_t>(rng() % 400);
        std::int32_t frame = 0;
        while (read(pipe_fds[0], &frame, sizeof frame) == sizeof frame) {
            last_reported = frame;
            if (frame >= kill_after) break;
        }
        // Frames reported before the kill took effect may still be in the pipe. They are read out
        // first, since each of them must be in the file as well.
        kill(pid, SIGKILL);
        while (read(pipe_fds[0], &frame, sizeof frame) == sizeof frame) last_reported = frame;
        close(pipe_fds[0]);
        int status = 0;
        waitpid(pid, &status, 0);
        ASSERT_TRUE(WIFSIGNALED(status)) << "the child ended by itself in round " << round;

        PreferenceStore p(db.string(), log);
        const std::int32_t got = p.get_int("frame");
        // Every finished frame is there; at most the one being flushed is more.
        EXPECT_GE(got, last_reported) << "round " << round;
        // The child can die after the commit but before its report. If 57 was the last number
        // received, the file may hold 57 or 58, and nothing else.
        EXPECT_LE(got, last_reported + 1) << "round " << round;
        // All values must belong to the frame found, so a flush that was cut short has to
        // disappear as a whole.
        EXPECT_EQ(p.get_int("a"), got * 3);
        EXPECT_EQ(p.get_string("b"), std::to_string(got));
        EXPECT_EQ(p.get_float("c"), static_cast<float>(got) / 2.f);
        EXPECT_EQ(p.has_key("gone"), got % 7 != 0);
        // The file may be one frame ahead of the reports, and the next child continues from the
        // file, so the next round counts from there too.
        last_reported = got;
    }
    EXPECT_TRUE(damaged_copies().empty());
    EXPECT_EQ(error_lines(), 0u);
}

// ---- where the file lives --------------------------------------------------------

class EnvGuard {
public:
    // Remembers whether the variable was set at all, since unset and empty are different states to
    // restore. The name is kept as a pointer and must outlive the guard; here the names are
    // literals.
    explicit EnvGuard(const char* name) : name_(name) {
        if (const char* v = std::getenv(name)) old_ = v;
    }
    // Runs even when a test ends early, so later tests in this process see the original
    // environment.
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
        // An option or variable that is absent is kept apart from one that is present but empty;
        // the cases below need both.
        std::optional<std::string> option, fps_prefs, xdg, home;
        std::string expected;
    };
    const std::optional<std::string> none;
    // Each row removes or spoils the source that would win before it. An empty option falls
    // through to the environment, an empty or relative XDG_DATA_HOME falls through to HOME, and
    // only an absolute one is used.
    const Case cases[] = {
        {"/opt.db", "/env.db", "/xdg", "/home/u", "/opt.db"},
        {none, "/env.db", "/xdg", "/home/u", "/env.db"},
        {"", "/env.db", "/xdg", "/home/u", "/env.db"},
        {none, none, "/xdg", "/home/u", "/xdg/fps/preferences.db"},
        {none, "", "", "/home/u", "/home/u/.local/share/fps/preferences.db"},
        {none, none, "relative/xdg", "/home/u", "/home/u/.local/share/fps/preferences.db"},
    };
    // All three are saved up front and restored when the test ends, so the loop can overwrite or
    // unset them freely.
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
