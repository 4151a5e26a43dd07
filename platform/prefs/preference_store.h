#pragma once
// Player preferences: typed values under string keys, read from an in-memory
// table and written to an SQLite file once per frame.
//
// Reads and writes touch only the in-memory table, so they are cheap and see
// each other at once. end_frame() sends the frame's changes to the database
// in one transaction; save() also makes them durable before returning.
// Writing the journal back into the main file (a checkpoint) never happens
// inside a frame: a worker thread with its own connection does it when the
// journal has grown, when asked (pause, scene change), and the last
// connection does it at exit.
//
// Only one copy of the game uses a file at a time (an exclusive lock on
// <file>.lock, where <file> is the path with its links followed, so a link to
// the save shares the save's lock); a second copy keeps its changes in memory
// and is told so. The path is always a file name, never an SQLite URI. A
// damaged file (the library says corrupt or not a database, or the integrity
// check fails) is kept aside under a fresh name and replaced by an empty one;
// a read-only file is read and played with nothing kept, even where nothing
// can be written beside it; a database of another program (tables we did not
// make) is never changed: <path>.fps-prefs beside it is used instead. A file
// that cannot be used at all leaves the store working in memory only. The
// store never writes through a link placed at the name of a file it makes
// (the lock, a journal, a damaged copy). Nothing here throws at the caller or
// refuses to start.
#include <cstddef>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <unordered_map>
#include <variant>
#include <vector>

struct sqlite3;
struct sqlite3_stmt;

namespace engine {

class Log;

class PreferenceStore {
public:
    // `path` is a file path (its folders are created) or ":memory:".
    explicit PreferenceStore(std::string path, Log& log);
    // Flushes pending writes.
    ~PreferenceStore();

    PreferenceStore(const PreferenceStore&) = delete;
    PreferenceStore& operator=(const PreferenceStore&) = delete;

    // A key stored with another type reads as the default.
    int get_int(std::string_view key, int def = 0) const;
    float get_float(std::string_view key, float def = 0.f) const;
    std::string get_string(std::string_view key, std::string_view def = {}) const;
    // Valid until the key is next written or deleted (or `def` dies).
    std::string_view get_string_view(std::string_view key, std::string_view def = {}) const;
    bool has_key(std::string_view key) const;
    // The type a key holds; none when absent.
    enum class ValueType { none, integer, number, text };
    ValueType type_of(std::string_view key) const;

    // Writing a key with another type replaces the old value. Writing the
    // value a key already holds (same type; floats bit for bit) is no change
    // and costs the next flush nothing.
    void set_int(std::string_view key, int value);
    void set_float(std::string_view key, float value);
    void set_string(std::string_view key, std::string_view value);
    void delete_key(std::string_view key);
    void delete_all();

    // Called by the engine at the end of every frame: writes all changes
    // since the last flush in one transaction. On failure the changes stay
    // pending and the next call retries.
    void end_frame();
    // Flushes like end_frame, then makes everything durable. False (and an
    // error line) when that could not be done, including when the store
    // runs in memory only because its file could not be opened. A read-only
    // save says false with no line: opening it already said nothing is kept.
    bool save();

    // Asks the worker to write the journal back into the main file now; it
    // returns at once. For pauses and scene changes.
    void request_checkpoint();

    // The file in use (the fallback beside a foreign database, when used).
    const std::string& path() const { return path_; }
    // False when the file could not be opened and changes are not kept.
    bool persistent() const { return db_ != nullptr; }
    // Another copy of the game holds the file: nothing was read or is kept.
    bool locked_by_other_copy() const { return locked_; }
    // The file could be read but not written: its values are here, changes
    // are not kept.
    bool read_only() const { return read_only_; }

private:
    // monostate marks a key deleted in memory whose delete is not yet written.
    using Value = std::variant<std::monostate, std::int32_t, float, std::string>;
    struct Entry {
        Value value;
        bool dirty = false;
    };
    // Transparent hashing lets string_view lookups run without building a string.
    struct KeyHash {
        using is_transparent = void;
        std::size_t operator()(std::string_view s) const noexcept { return std::hash<std::string_view>{}(s); }
    };
    using Table = std::unordered_map<std::string, Entry, KeyHash, std::equal_to<>>;

    enum class OpenResult { ok, damaged, unavailable, read_only, foreign };

    const Value* find(std::string_view key) const;
    // The key already holds exactly this value.
    bool holds(std::string_view key, std::int32_t value) const;
    bool holds(std::string_view key, float value) const;
    bool holds(std::string_view key, std::string_view value) const;
    Entry& entry_for_write(std::string_view key);
    void mark_dirty(Table::value_type& item);

    enum class LockResult { taken, held, refused };
    LockResult take_lock(std::string& error);
    OpenResult open_database(std::string& error);
    void open_read_only(std::string& error);
    void start_checkpointer();
    // These two return an SQLite result code.
    int prepare_statements(std::string& error);
    int load_rows(std::string& error);
    bool keep_damaged_copy(std::string& copy_path, std::string& error);
    void close_database();
    // Writes pending changes; on failure fills `error` and keeps them pending.
    bool flush(std::string& error);
    bool checkpoint(std::string& error);

    std::string path_;
    // path_ with its links followed: what SQLite opens, and where the lock,
    // the journals and a damaged copy live.
    std::string file_;
    Log& log_;
    bool in_memory_path_ = false;
    bool locked_ = false;
    bool read_only_ = false;
    int lock_fd_ = -1;
    class Checkpointer;
    std::unique_ptr<Checkpointer> checkpointer_;

    Table table_;
    std::vector<Table::value_type*> dirty_;  // element pointers survive rehashing
    bool clear_pending_ = false;
    bool write_failing_ = false;

    sqlite3* db_ = nullptr;
    sqlite3_stmt* begin_ = nullptr;
    sqlite3_stmt* commit_ = nullptr;
    sqlite3_stmt* rollback_ = nullptr;
    sqlite3_stmt* upsert_ = nullptr;
    sqlite3_stmt* erase_ = nullptr;
    sqlite3_stmt* erase_all_ = nullptr;
};

} // namespace engine
