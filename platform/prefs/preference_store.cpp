#include "platform/prefs/preference_store.h"

#include "platform/core/log.h"
#include "platform/prefs/browser_storage.h"

#include <fmt/core.h>
#include <sqlite3.h>

#include <fcntl.h>
#include <stdio.h>
#include <sys/file.h>
#include <unistd.h>

#include <atomic>
#include <bit>
#include <cctype>
#include <cerrno>
#include <cfloat>
#include <chrono>
#include <cmath>
#include <condition_variable>
#include <cstring>
#include <ctime>
#include <filesystem>
#include <limits>
#include <mutex>
#include <system_error>
#include <thread>

namespace engine {

static_assert(sizeof(int) == sizeof(std::int32_t), "preferences store ints as 32-bit");

namespace {

namespace fs = std::filesystem;

// Stored in the file: never renumber.
enum Kind : int { kind_int = 1, kind_float = 2, kind_string = 3 };

// Frame flushes barely wait on another connection's lock (that would stall
// the frame): they give up after a millisecond and retry next frame.
// Opening, save() and the last flush at exit are rare and wait longer.
constexpr int frame_busy_ms = 1;
constexpr int open_busy_ms = 2000;
constexpr int save_busy_ms = 2000;

// The journal is written back on pauses, scene changes and at exit. In
// between, only a journal this long (pages of 4 KiB: 32 MiB) is written back
// during play: the write-back's disk syncs slow the frame's own journal
// writes on the same file, so it is kept for play that writes without pause.
// The journal file keeps its size once grown: growing it again is what costs.
constexpr int checkpoint_pages = 8192;

// The journal mode the store runs its file in. On the desktop, WAL: a
// frame's commit appends to the journal and never waits for a reader. In the
// browser there is neither shared memory for WAL's index nor a thread for
// the write-back, and the file is one process's alone in memory until the
// page copies it into the browser's storage: the plain rollback journal
// (DELETE) costs nothing there and leaves no journal file to copy.
#ifdef __EMSCRIPTEN__
constexpr const char* journal_mode = "delete";
constexpr const char* journal_mode_sql = "PRAGMA journal_mode=DELETE";
#else
constexpr const char* journal_mode = "wal";
constexpr const char* journal_mode_sql = "PRAGMA journal_mode=WAL";
#endif

// SQLite takes a name that begins with "file:" as a URI (with options that
// can switch off locking or keep nothing); the store's path is a file name.
std::string literal_file_name(const std::string& path) {
    return path.rfind("file:", 0) == 0 ? "./" + path : path;
}

// Runs fixed SQL (never built from input), keeping the first column of the
// first row when asked.
int run(sqlite3* db, const char* sql, std::string& error, std::string* first = nullptr) {
    sqlite3_stmt* stmt = nullptr;
    int rc = sqlite3_prepare_v2(db, sql, -1, &stmt, nullptr);
    if (rc != SQLITE_OK) {
        error = sqlite3_errmsg(db);
        return rc;
    }
    bool got_first = false;
    while ((rc = sqlite3_step(stmt)) == SQLITE_ROW) {
        if (first && !got_first) {
            const unsigned char* text = sqlite3_column_text(stmt, 0);
            *first = text ? reinterpret_cast<const char*>(text) : "";
        }
        got_first = true;
    }
    if (rc != SQLITE_DONE) error = sqlite3_errmsg(db);
    sqlite3_finalize(stmt);
    return rc == SQLITE_DONE ? SQLITE_OK : rc;
}

int prepare(sqlite3* db, const char* sql, sqlite3_stmt** stmt, std::string& error) {
    int rc = sqlite3_prepare_v3(db, sql, -1, SQLITE_PREPARE_PERSISTENT, stmt, nullptr);
    if (rc != SQLITE_OK) error = sqlite3_errmsg(db);
    return rc;
}

// Steps a statement that returns no rows, then readies it for reuse.
bool step_done(sqlite3* db, sqlite3_stmt* stmt, std::string& error) {
    int rc = sqlite3_step(stmt);
    if (rc != SQLITE_DONE) error = sqlite3_errmsg(db);
    sqlite3_reset(stmt);
    sqlite3_clear_bindings(stmt);
    return rc == SQLITE_DONE;
}

void bind_text(sqlite3_stmt* stmt, int index, std::string_view text) {
    // SQLITE_STATIC: the text outlives the step, and bindings are cleared after it.
    sqlite3_bind_text64(stmt, index, text.data(), text.size(), SQLITE_STATIC, SQLITE_UTF8);
}

// What the file's content says about a failure: damage is kept aside and
// replaced; anything else (no permission, locked, no space, missing folder)
// leaves the file alone.
// Only the library's own word for damage counts: a busy, locked or
// half-created file of another copy is never taken for a damaged one.
bool is_damage(int rc) {
    switch (rc & 0xff) {
    case SQLITE_NOTADB:
    case SQLITE_CORRUPT:
        return true;
    default:
        return false;
    }
}

int on_wal_commit(void* store, sqlite3*, const char*, int pages);

std::string timestamp() {
    std::time_t now = std::time(nullptr);
    std::tm local{};
    localtime_r(&now, &local);
    char buf[32];
    std::strftime(buf, sizeof buf, "%Y%m%d-%H%M%S", &local);
    return buf;
}

bool exists_any(const std::string& p) {
    std::error_code ec;
    return fs::exists(fs::symlink_status(p, ec));
}

// The journal files SQLite keeps beside a database.
constexpr const char* companions[] = {"-wal", "-shm", "-journal"};

bool is_link(const std::string& p) {
    std::error_code ec;
    return fs::is_symlink(fs::symlink_status(p, ec));
}

// The file a path names, with every link followed (a dangling last one too,
// since SQLite would create its target), as an absolute path. Every spelling
// of one save then shares one lock, one set of journals and one damaged copy.
std::string resolved_file(const std::string& path) {
    std::error_code ec;
    fs::path p = fs::absolute(path, ec);
    if (ec) return path;
    for (int hops = 0; hops < 40 && is_link(p.string()); ++hops) {
        fs::path target = fs::read_symlink(p, ec);
        if (ec) break;
        p = target.is_absolute() ? target : p.parent_path() / target;
    }
    fs::path resolved = fs::weakly_canonical(p, ec);
    return ec ? p.lexically_normal().string() : resolved.string();
}

// A URI that opens `file` immutable: SQLite then reads it as it stands, with
// no locks and no -shm beside it, which a folder we cannot write to cannot
// hold. Every byte that could mean something in a URI is escaped, so the name
// can add no option of its own.
std::string immutable_uri(const std::string& file) {
    std::error_code ec;
    fs::path abs = fs::absolute(file, ec);
    const std::string name = ec ? file : abs.string();
    std::string uri = name.starts_with('/') ? "file://" : "file:";
    for (unsigned char c : name) {
        if (std::isalnum(c) || c == '/' || c == '-' || c == '.' || c == '_' || c == '~')
            uri += static_cast<char>(c);
        else
            uri += fmt::format("%{:02X}", c);
    }
    return uri + "?immutable=1";
}

// Renames `from` to `to` only if nothing, not even a link, has that name: a
// file or link placed there is neither replaced nor written through.
// Returns 0 or an errno value (EEXIST: the name is taken).
int move_to_fresh_name(const std::string& from, const std::string& to) {
#ifdef RENAME_NOREPLACE // not in the browser's C library
    if (::renameat2(AT_FDCWD, from.c_str(), AT_FDCWD, to.c_str(), RENAME_NOREPLACE) == 0) return 0;
    if (errno != EINVAL && errno != ENOSYS) return errno;
#endif
    // Filesystems without the no-replace rename: a hard link fails on a
    // taken name too.
    if (::link(from.c_str(), to.c_str()) == 0) return ::unlink(from.c_str()) == 0 ? 0 : errno;
    if (errno == EEXIST) return EEXIST;
    // Nor hard links (FAT): the check and the rename are apart, which is the
    // best such a filesystem allows.
    if (exists_any(to)) return EEXIST;
    return ::rename(from.c_str(), to.c_str()) == 0 ? 0 : errno;
}

bool folder_writable(const std::string& file) {
    const fs::path folder = fs::path(file).parent_path();
    return ::access(folder.empty() ? "." : folder.c_str(), W_OK) == 0;
}

// SQLite creates and writes a database's journals by name, following a link
// found there; a link at one of those names is refused instead.
std::string linked_companion(const std::string& file) {
    for (const char* suffix : companions)
        if (is_link(file + suffix))
            return fmt::format("{}{} is a link, which the game does not write through", file, suffix);
    return {};
}

} // namespace

// Writes the journal back into the main file on its own connection, so the
// page copies and disk syncs of a checkpoint never land in a frame. A passive
// checkpoint never waits for, nor blocks, the frame's own commits.
class PreferenceStore::Checkpointer {
public:
    explicit Checkpointer(std::string file) : file_(std::move(file)), thread_([this] { run(); }) {}
    // Held through every checkpoint this worker runs. Two checkpoints on one
    // file meet on its checkpoint lock, which SQLite never waits for: the
    // later one fails at once with "database is locked", busy timeout or not.
    // save() holds this too, so its checkpoint waits for the worker's.
    std::mutex& serial() { return serial_; }
    ~Checkpointer() {
        {
            std::lock_guard lock(mutex_);
            stop_ = true;
        }
        wake_.notify_one();
        thread_.join();
    }
    void request() {
        {
            std::lock_guard lock(mutex_);
            requested_ = true;
        }
        wake_.notify_one();
    }

private:
    void run() {
        sqlite3* db = nullptr;
        if (sqlite3_open_v2(file_.c_str(), &db, SQLITE_OPEN_READWRITE, nullptr) != SQLITE_OK) {
            sqlite3_close_v2(db);
            db = nullptr;
        }
        std::unique_lock lock(mutex_);
        for (;;) {
            wake_.wait(lock, [&] { return requested_ || stop_; });
            if (stop_) break;
            requested_ = false;
            lock.unlock();
            // A failure (another connection reading old pages) is retried on
            // the next request; nothing is lost by it.
            if (db) {
                std::lock_guard serial(serial_);
                // A connection knows the file is in WAL mode only once it has
                // read it; until then a checkpoint does nothing.
                sqlite3_exec(db, "SELECT 1 FROM sqlite_master LIMIT 1", nullptr, nullptr, nullptr);
                sqlite3_wal_checkpoint_v2(db, nullptr, SQLITE_CHECKPOINT_PASSIVE, nullptr, nullptr);
            }
            lock.lock();
        }
        lock.unlock();
        sqlite3_close_v2(db);
    }

    std::string file_;
    std::mutex serial_;
    std::mutex mutex_;
    std::condition_variable wake_;
    bool requested_ = false;
    bool stop_ = false;
    std::thread thread_; // last: starts once the rest is ready
};

namespace {
int on_wal_commit(void* store, sqlite3*, const char*, int pages) {
    if (pages >= checkpoint_pages) static_cast<PreferenceStore*>(store)->request_checkpoint();
    return SQLITE_OK;
}
} // namespace

void PreferenceStore::request_checkpoint() {
    if (checkpointer_) checkpointer_->request();
}

PreferenceStore::PreferenceStore(std::string path, Log& log)
    : path_(std::move(path)), file_(path_), log_(log), in_memory_path_(path_ == ":memory:") {
    std::string folder_error;
    if (!in_memory_path_ && !path_.empty()) {
        const fs::path parent = fs::path(path_).parent_path();
        std::error_code ec;
        if (!parent.empty() && !fs::is_directory(parent, ec)) {
            fs::create_directories(parent, ec);
            if (ec) folder_error = fmt::format("; creating folder {} failed: {}", parent.string(), ec.message());
        }
        file_ = resolved_file(path_);
    }

    if (!in_memory_path_) {
        std::string lock_error;
        switch (take_lock(lock_error)) {
        case LockResult::taken:
            break;
        case LockResult::held:
            locked_ = true;
            log_.error(fmt::format("preferences: {} is in use by another copy of the game; close it first, or "
                                   "start with --prefs :memory: to play without saving",
                                   path_));
            return;
        case LockResult::refused:
            log_.error(fmt::format("preferences: cannot open {} ({}); changes will not be saved this session", path_,
                                   lock_error));
            return;
        }
    }

    std::string error;
    OpenResult result = open_database(error);
    if (result == OpenResult::foreign) {
        // Never touch it; our own file goes beside it.
        const std::string theirs = path_;
        path_ += ".fps-prefs";
        file_ = resolved_file(path_);
        std::string fresh_error;
        result = open_database(fresh_error);
        if (result == OpenResult::ok) {
            log_.warning(fmt::format("preferences: {} is another program's database ({}); left it untouched and "
                                     "keeping the game's preferences in {}",
                                     theirs, error, path_));
            start_checkpointer();
            return;
        }
        log_.error(fmt::format("preferences: {} is another program's database ({}) and {} cannot be used either "
                               "({}); changes will not be saved this session",
                               theirs, error, path_, fresh_error));
        close_database();
        return;
    }
    if (result == OpenResult::ok) {
        start_checkpointer();
        return;
    }
    if (result == OpenResult::read_only) {
        open_read_only(error);
        return;
    }
    if (result == OpenResult::unavailable) {
        log_.error(fmt::format("preferences: cannot open {} ({}{}); changes will not be saved this session", path_,
                               error, folder_error));
        return;
    }

    std::string copy, move_error;
    if (!keep_damaged_copy(copy, move_error)) {
        log_.error(fmt::format("preferences: {} is damaged ({}) and could not be moved aside ({}); left it untouched, "
                               "changes will not be saved this session",
                               path_, error, move_error));
        return;
    }
    std::string fresh_error;
    if (open_database(fresh_error) == OpenResult::ok) {
        log_.error(fmt::format("preferences: {} is damaged ({}); kept it as {} and started with empty preferences",
                               path_, error, copy));
        start_checkpointer();
    } else
        log_.error(fmt::format("preferences: {} is damaged ({}); kept it as {}, but a fresh file could not be "
                               "created ({}); changes will not be saved this session",
                               path_, error, copy, fresh_error));
}

PreferenceStore::~PreferenceStore() {
    if (db_) {
        // The last changes may wait for another connection's lock.
        sqlite3_busy_timeout(db_, save_busy_ms);
        std::string error;
        if (!flush(error))
            log_.error(fmt::format("preferences: could not write the last changes to {} ({})", path_, error));
    }
    // The worker's connection closes first, so closing ours, the last one,
    // writes the journal back and removes it.
    checkpointer_.reset();
    close_database();
    if (lock_fd_ >= 0) ::close(lock_fd_);
}

// The lock belongs to the file itself (its links followed), so a second copy
// reaching the save by another spelling or through a link still finds it.
PreferenceStore::LockResult PreferenceStore::take_lock(std::string& error) {
    if (file_.empty()) return LockResult::taken;
    const std::string lock_path = file_ + ".lock";
    lock_fd_ = ::open(lock_path.c_str(), O_RDWR | O_CREAT | O_CLOEXEC | O_NOFOLLOW, 0644);
    if (lock_fd_ < 0) {
        if (errno == ELOOP) {
            error = fmt::format("{} is a link, which the game does not write through", lock_path);
            return LockResult::refused;
        }
        // A folder we cannot write to: the file will be read-only or
        // unusable anyway, so there is nothing for a second copy to spoil.
        return LockResult::taken;
    }
    if (::flock(lock_fd_, LOCK_EX | LOCK_NB) == 0) return LockResult::taken;
    const bool held = errno == EWOULDBLOCK;
    ::close(lock_fd_);
    lock_fd_ = -1;
    return held ? LockResult::held : LockResult::taken;
}

void PreferenceStore::start_checkpointer() {
    if (in_memory_path_ || !db_ || std::string_view(journal_mode) != "wal") return;
    sqlite3_wal_hook(db_, on_wal_commit, this);
    checkpointer_ = std::make_unique<Checkpointer>(literal_file_name(file_));
}

// Reads everything, then keeps it in memory only: the file stays as it is.
void PreferenceStore::open_read_only(std::string& error) {
    auto read_all = [&](const std::string& name, int flags, std::string& why) {
        close_database();
        table_.clear();
        int rc = sqlite3_open_v2(name.c_str(), &db_, flags, nullptr);
        if (rc == SQLITE_OK) {
            sqlite3_extended_result_codes(db_, 1);
            sqlite3_busy_timeout(db_, open_busy_ms);
            std::string tables;
            rc = run(db_, "SELECT count(*) FROM sqlite_master WHERE type = 'table' AND name = 'prefs'", why,
                     &tables);
            if (rc == SQLITE_OK && tables != "0") rc = load_rows(why);
        } else {
            why = db_ ? sqlite3_errmsg(db_) : sqlite3_errstr(rc);
        }
        close_database();
        return rc;
    };
    int rc = SQLITE_OK;
    if (std::string linked = linked_companion(file_); !linked.empty()) {
        error = linked;
        rc = SQLITE_CANTOPEN;
    } else {
        rc = read_all(literal_file_name(file_), SQLITE_OPEN_READONLY, error);
    }
    // A WAL file needs its -shm beside it, even to read, and SQLite says it
    // cannot open or write the file when it can create none. A clean exit
    // leaves neither -shm nor journal, so in a folder we cannot write to the
    // main file alone is the whole save, and it is read as it stands. Not
    // when a journal holds frames (they would be skipped), nor when another
    // connection is busy with the file (its pages may be half written).
    std::error_code ec;
    const std::string wal = file_ + "-wal";
    const bool journal_has_frames = exists_any(wal) && (!fs::is_regular_file(wal, ec) || fs::file_size(wal, ec) != 0);
    const bool no_shm = (rc & 0xff) == SQLITE_CANTOPEN || (rc & 0xff) == SQLITE_READONLY;
    if (rc != SQLITE_OK && no_shm && !journal_has_frames && linked_companion(file_).empty()) {
        std::string immutable_error;
        if (read_all(immutable_uri(file_), SQLITE_OPEN_READONLY | SQLITE_OPEN_URI, immutable_error) == SQLITE_OK)
            rc = SQLITE_OK;
    } else if (rc != SQLITE_OK && no_shm && journal_has_frames) {
        error += fmt::format("; its last changes, in {}, can only be read where the folder can be written", wal);
    }
    if (rc != SQLITE_OK) {
        table_.clear();
        log_.error(fmt::format("preferences: {} is read-only and could not be read ({}); changes will not be saved "
                               "this session",
                               path_, error));
        return;
    }
    read_only_ = true;
    log_.warning(fmt::format("preferences: {} is read-only: its progress is loaded, but nothing will be kept this "
                             "session",
                             path_));
}

// ---- reads ----------------------------------------------------------------

const PreferenceStore::Value* PreferenceStore::find(std::string_view key) const {
    auto it = table_.find(key);
    return it == table_.end() ? nullptr : &it->second.value;
}

int PreferenceStore::get_int(std::string_view key, int def) const {
    const Value* v = find(key);
    const std::int32_t* i = v ? std::get_if<std::int32_t>(v) : nullptr;
    return i ? *i : def;
}

float PreferenceStore::get_float(std::string_view key, float def) const {
    const Value* v = find(key);
    const float* f = v ? std::get_if<float>(v) : nullptr;
    return f ? *f : def;
}

std::string_view PreferenceStore::get_string_view(std::string_view key, std::string_view def) const {
    const Value* v = find(key);
    const std::string* s = v ? std::get_if<std::string>(v) : nullptr;
    return s ? std::string_view(*s) : def;
}

std::string PreferenceStore::get_string(std::string_view key, std::string_view def) const {
    return std::string(get_string_view(key, def));
}

bool PreferenceStore::has_key(std::string_view key) const {
    const Value* v = find(key);
    return v && !std::holds_alternative<std::monostate>(*v);
}

PreferenceStore::ValueType PreferenceStore::type_of(std::string_view key) const {
    const Value* v = find(key);
    if (!v) return ValueType::none;
    if (std::holds_alternative<std::int32_t>(*v)) return ValueType::integer;
    if (std::holds_alternative<float>(*v)) return ValueType::number;
    if (std::holds_alternative<std::string>(*v)) return ValueType::text;
    return ValueType::none;
}

// ---- writes ---------------------------------------------------------------

void PreferenceStore::mark_dirty(Table::value_type& item) {
    if (!db_ || item.second.dirty) return;
    item.second.dirty = true;
    dirty_.push_back(&item);
}

PreferenceStore::Entry& PreferenceStore::entry_for_write(std::string_view key) {
    auto it = table_.find(key);
    if (it == table_.end()) it = table_.emplace(std::string(key), Entry{}).first;
    mark_dirty(*it);
    return it->second;
}

// A set that leaves the key as it is (same type, same value) changes
// nothing: components that clamp a value every frame must not cost a
// transaction every frame. A delete marker or a missing key never matches,
// so a delete followed by a set of the old value still writes the row.
bool PreferenceStore::holds(std::string_view key, std::int32_t value) const {
    const Value* v = find(key);
    const std::int32_t* i = v ? std::get_if<std::int32_t>(v) : nullptr;
    return i && *i == value;
}

bool PreferenceStore::holds(std::string_view key, float value) const {
    // Bit for bit: -0.0 differs from 0.0, and a NaN matches only the same NaN.
    const Value* v = find(key);
    const float* f = v ? std::get_if<float>(v) : nullptr;
    return f && std::bit_cast<std::uint32_t>(*f) == std::bit_cast<std::uint32_t>(value);
}

bool PreferenceStore::holds(std::string_view key, std::string_view value) const {
    const Value* v = find(key);
    const std::string* s = v ? std::get_if<std::string>(v) : nullptr;
    return s && *s == value;
}

void PreferenceStore::set_int(std::string_view key, int value) {
    if (holds(key, std::int32_t{value})) return;
    entry_for_write(key).value = std::int32_t{value};
}

void PreferenceStore::set_float(std::string_view key, float value) {
    if (holds(key, value)) return;
    entry_for_write(key).value = value;
}

void PreferenceStore::set_string(std::string_view key, std::string_view value) {
    if (holds(key, value)) return;
    Entry& e = entry_for_write(key);
    if (auto* s = std::get_if<std::string>(&e.value))
        s->assign(value);
    else
        e.value.emplace<std::string>(value);
}

void PreferenceStore::delete_key(std::string_view key) {
    if (!db_) {
        auto it = table_.find(key);
        if (it != table_.end()) table_.erase(it);
        return;
    }
    // Kept as a marker until the delete is written. Done even for keys not in
    // the table, so a row we could not read is removed from the file too.
    entry_for_write(key).value = std::monostate{};
}

void PreferenceStore::delete_all() {
    table_.clear();
    dirty_.clear();
    if (db_) clear_pending_ = true;
}

// ---- persistence ------------------------------------------------------------

bool PreferenceStore::flush(std::string& error) {
    if (!db_ || (dirty_.empty() && !clear_pending_)) return true;

    auto fail = [&] {
        if (!sqlite3_get_autocommit(db_)) {
            std::string ignored;
            step_done(db_, rollback_, ignored);
        }
        return false;
    };

    if (!step_done(db_, begin_, error)) return fail();
    if (clear_pending_ && !step_done(db_, erase_all_, error)) return fail();
    for (const Table::value_type* item : dirty_) {
        const std::string& key = item->first;
        const Value& value = item->second.value;
        sqlite3_stmt* stmt = upsert_;
        if (std::holds_alternative<std::monostate>(value)) {
            stmt = erase_;
            bind_text(stmt, 1, key);
        } else {
            bind_text(stmt, 1, key);
            if (auto* i = std::get_if<std::int32_t>(&value)) {
                sqlite3_bind_int(stmt, 2, kind_int);
                sqlite3_bind_int(stmt, 3, *i);
            } else if (auto* f = std::get_if<float>(&value)) {
                // fvalue keeps the file readable; ivalue keeps the exact bits,
                // which a REAL column does not (-0.0 is stored as integer 0,
                // NaN as NULL).
                sqlite3_bind_int(stmt, 2, kind_float);
                sqlite3_bind_int64(stmt, 3, std::bit_cast<std::uint32_t>(*f));
                sqlite3_bind_double(stmt, 4, static_cast<double>(*f));
            } else {
                sqlite3_bind_int(stmt, 2, kind_string);
                bind_text(stmt, 5, std::get<std::string>(value));
            }
        }
        if (!step_done(db_, stmt, error)) return fail();
    }
    if (!step_done(db_, commit_, error)) return fail();

    for (Table::value_type* item : dirty_) {
        item->second.dirty = false;
        if (std::holds_alternative<std::monostate>(item->second.value)) table_.erase(table_.find(item->first));
    }
    dirty_.clear();
    clear_pending_ = false;
    // A frame that wrote: the browser's copy follows (nothing on the desktop).
    sync_browser_storage();
    return true;
}

void PreferenceStore::end_frame() {
    if (!db_) return;
    std::string error;
    if (flush(error)) {
        if (write_failing_) log_.info(fmt::format("preferences: writing to {} works again", path_));
        write_failing_ = false;
        return;
    }
    // One line per failure, not one per frame while it lasts.
    if (!write_failing_)
        log_.error(fmt::format("preferences: could not write to {} ({}); changes are kept in memory and retried",
                               path_, error));
    write_failing_ = true;
}

// Durability: frames commit under synchronous=NORMAL, where a WAL commit is
// not synced to disk. A FULL checkpoint syncs the WAL, copies every committed
// frame into the main file and syncs that too, so after it everything is in
// the main file on disk. Unlike one commit under synchronous=FULL, this also
// covers earlier frames' commits when nothing is pending now.
//
// SQLite never waits for another checkpoint to finish: the file's checkpoint
// lock is tried once and a holder means "database is locked" at once. Our own
// worker's checkpoint is waited for through its mutex; another connection's
// (a tool's) is retried until the save's busy timeout runs out.
bool PreferenceStore::checkpoint(std::string& error) {
    if (in_memory_path_) return true;
    std::unique_lock<std::mutex> serial;
    if (checkpointer_) serial = std::unique_lock(checkpointer_->serial());
    int wal_frames = -1;
    int copied = -1;
    using clock = std::chrono::steady_clock;
    const auto deadline = clock::now() + std::chrono::milliseconds(save_busy_ms);
    int rc;
    for (;;) {
        const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - clock::now()).count();
        sqlite3_busy_timeout(db_, static_cast<int>(std::max<long long>(left, 1)));
        rc = sqlite3_wal_checkpoint_v2(db_, nullptr, SQLITE_CHECKPOINT_FULL, &wal_frames, &copied);
        if ((rc & 0xff) != SQLITE_BUSY || clock::now() >= deadline) break;
        std::this_thread::sleep_for(std::chrono::milliseconds(2));
    }
    sqlite3_busy_timeout(db_, frame_busy_ms);
    if (rc != SQLITE_OK) {
        error = sqlite3_errmsg(db_);
        return false;
    }
    if (wal_frames != copied) {
        error = "another connection kept part of the journal from being written back";
        return false;
    }
    return true;
}

bool PreferenceStore::save() {
    if (!db_) {
        // The game saves at every step of the menus; one line at the start
        // is what a read-only save needs, not one per save.
        if (read_only_) return false;
        log_.error(fmt::format("preferences: not saved: {} could not be opened, changes are kept in memory only", path_));
        return false;
    }
    std::string error;
    sqlite3_busy_timeout(db_, save_busy_ms);
    const bool flushed = flush(error);
    sqlite3_busy_timeout(db_, frame_busy_ms);
    if (!flushed) {
        log_.error(fmt::format("preferences: save to {} failed ({}); changes are kept in memory", path_, error));
        write_failing_ = true;
        return false;
    }
    if (write_failing_) log_.info(fmt::format("preferences: writing to {} works again", path_));
    write_failing_ = false;
    if (!checkpoint(error)) {
        log_.error(fmt::format("preferences: save to {} could not be made durable ({})", path_, error));
        return false;
    }
    sync_browser_storage();
    return true;
}

PreferenceStore::OpenResult PreferenceStore::open_database(std::string& error) {
    if (error = linked_companion(file_); !error.empty()) return OpenResult::unavailable;
    // No SQLITE_OPEN_URI, and no name that looks like one: the path is a file.
    int rc = sqlite3_open_v2(literal_file_name(file_).c_str(), &db_, SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE,
                             nullptr);
    auto fail = [&](int code) {
        close_database();
        return is_damage(code) ? OpenResult::damaged : OpenResult::unavailable;
    };
    if (rc != SQLITE_OK) {
        error = db_ ? sqlite3_errmsg(db_) : sqlite3_errstr(rc);
        return fail(rc);
    }
    sqlite3_extended_result_codes(db_, 1);
    sqlite3_busy_timeout(db_, open_busy_ms);
    // Until the file checks out, closing must not write back or delete a
    // journal found beside it: a damaged file is kept aside as it was.
    sqlite3_db_config(db_, SQLITE_DBCONFIG_NO_CKPT_ON_CLOSE, 1, nullptr);
    if (!in_memory_path_ && sqlite3_db_readonly(db_, "main") == 1) {
        close_database();
        return OpenResult::read_only;
    }

    // Everything up to the journal mode switch only reads. The file is small;
    // a full structural check now beats finding damage in the middle of a game.
    std::string check;
    if ((rc = run(db_, "PRAGMA quick_check", error, &check)) != SQLITE_OK) {
        // A file we may write in a folder we may not: a WAL file cannot even
        // be read there without the -shm it cannot create, so it is read as
        // a read-only one.
        if ((rc & 0xff) == SQLITE_READONLY ||
            ((rc & 0xff) == SQLITE_CANTOPEN && !folder_writable(file_))) {
            close_database();
            return OpenResult::read_only;
        }
        return fail(rc);
    }
    if (check != "ok") {
        error = "integrity check: " + check;
        close_database();
        return OpenResult::damaged;
    }
    // Anything but our one table (and its key index) is another program's.
    std::string others;
    if ((rc = run(db_,
                  "SELECT group_concat(name, ', ') FROM sqlite_master WHERE NOT (type = 'table' AND name = 'prefs') "
                  "AND NOT (type = 'index' AND name = 'sqlite_autoindex_prefs_1')",
                  error, &others)) != SQLITE_OK)
        return fail(rc);
    if (!others.empty()) {
        error = "its tables: " + others;
        close_database();
        return OpenResult::foreign;
    }
    std::string tables;
    if ((rc = run(db_, "SELECT count(*) FROM sqlite_master WHERE name = 'prefs'", error, &tables)) != SQLITE_OK)
        return fail(rc);
    const bool had_table = tables != "0";
    if (had_table && (rc = prepare_statements(error)) != SQLITE_OK) {
        // A table of that name but not of our making.
        if ((rc & 0xff) != SQLITE_ERROR) return fail(rc);
        error = "a 'prefs' table of another shape: " + error;
        close_database();
        return OpenResult::foreign;
    }

    // Switching a rollback-journal file to WAL needs it to ourselves. SQLite
    // reports another holder's write lock at once here, without the busy
    // timeout (it would deadlock a reader waiting on a writer), so the wait
    // is ours.
    std::string mode;
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(open_busy_ms);
    while ((rc = run(db_, journal_mode_sql, error, &mode)) != SQLITE_OK && (rc & 0xff) == SQLITE_BUSY &&
           std::chrono::steady_clock::now() < deadline)
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    bool held_elsewhere = false;
    std::string held_error;
    if (rc != SQLITE_OK) {
        if ((rc & 0xff) == SQLITE_READONLY) {
            close_database();
            return OpenResult::read_only;
        }
        if ((rc & 0xff) != SQLITE_BUSY) return fail(rc);
        // Still held: its rows can be read all the same, and this session's
        // writes wait, frame by frame, until it lets go.
        held_elsewhere = true;
        held_error = error;
        if ((rc = run(db_, "PRAGMA journal_mode", error, &mode)) != SQLITE_OK) return fail(rc);
    }
    if (!in_memory_path_ && mode != journal_mode && !held_elsewhere)
        log_.warning(fmt::format("preferences: {} runs in journal mode '{}' instead of {}", path_, mode,
                                 journal_mode_sql + 20)); // the mode's name, after "PRAGMA journal_mode="
    if ((rc = run(db_, "PRAGMA synchronous=NORMAL", error)) != SQLITE_OK) return fail(rc);
    if (!had_table) {
        if ((rc = run(db_,
                      "CREATE TABLE prefs(key TEXT PRIMARY KEY NOT NULL, kind INTEGER NOT NULL, "
                      "ivalue INTEGER, fvalue REAL, svalue TEXT)",
                      error)) != SQLITE_OK)
            return fail(rc);
        if ((rc = prepare_statements(error)) != SQLITE_OK) return fail(rc);
    }

    if ((rc = load_rows(error)) != SQLITE_OK) {
        table_.clear();
        return fail(rc);
    }
    if (held_elsewhere)
        log_.warning(fmt::format("preferences: {} is being written by another program ({}, still after {} ms); its "
                                 "progress is loaded, and changes are written once it lets go",
                                 path_, held_error, open_busy_ms));
    sqlite3_db_config(db_, SQLITE_DBCONFIG_NO_CKPT_ON_CLOSE, 0, nullptr);
    sqlite3_busy_timeout(db_, frame_busy_ms);
    return OpenResult::ok;
}

// Preparing these also checks that an existing table has the columns and the
// key constraint the store relies on.
int PreferenceStore::prepare_statements(std::string& error) {
    int rc;
    if ((rc = prepare(db_, "BEGIN IMMEDIATE", &begin_, error)) != SQLITE_OK ||
        (rc = prepare(db_, "COMMIT", &commit_, error)) != SQLITE_OK ||
        (rc = prepare(db_, "ROLLBACK", &rollback_, error)) != SQLITE_OK ||
        (rc = prepare(db_,
                      "INSERT INTO prefs(key, kind, ivalue, fvalue, svalue) VALUES(?1, ?2, ?3, ?4, ?5) "
                      "ON CONFLICT(key) DO UPDATE SET kind = excluded.kind, ivalue = excluded.ivalue, "
                      "fvalue = excluded.fvalue, svalue = excluded.svalue",
                      &upsert_, error)) != SQLITE_OK ||
        (rc = prepare(db_, "DELETE FROM prefs WHERE key = ?1", &erase_, error)) != SQLITE_OK ||
        (rc = prepare(db_, "DELETE FROM prefs", &erase_all_, error)) != SQLITE_OK)
        return rc;
    return SQLITE_OK;
}

int PreferenceStore::load_rows(std::string& error) {
    sqlite3_stmt* stmt = nullptr;
    int rc = prepare(db_, "SELECT key, kind, ivalue, fvalue, svalue FROM prefs", &stmt, error);
    if (rc != SQLITE_OK) return rc;

    int skipped = 0;
    while ((rc = sqlite3_step(stmt)) == SQLITE_ROW) {
        const auto* key_text = reinterpret_cast<const char*>(sqlite3_column_text(stmt, 0));
        if (!key_text) {
            ++skipped;
            continue;
        }
        std::string key(key_text, static_cast<std::size_t>(sqlite3_column_bytes(stmt, 0)));
        Value value;
        switch (sqlite3_column_int64(stmt, 1)) {
        case kind_int:
            if (sqlite3_column_type(stmt, 2) == SQLITE_INTEGER) {
                const sqlite3_int64 i = sqlite3_column_int64(stmt, 2);
                if (i >= std::numeric_limits<std::int32_t>::min() && i <= std::numeric_limits<std::int32_t>::max())
                    value = static_cast<std::int32_t>(i);
            }
            break;
        case kind_float: {
            const int type = sqlite3_column_type(stmt, 3);
            const sqlite3_int64 bits = sqlite3_column_int64(stmt, 2);
            if (sqlite3_column_type(stmt, 2) == SQLITE_INTEGER && bits >= 0 &&
                bits <= std::numeric_limits<std::uint32_t>::max()) {
                value = std::bit_cast<float>(static_cast<std::uint32_t>(bits));
            } else if (type == SQLITE_NULL) {
                value = std::numeric_limits<float>::quiet_NaN();
            } else if (type == SQLITE_FLOAT || type == SQLITE_INTEGER) {
                const double d = sqlite3_column_double(stmt, 3);
                // Out of float range would be undefined to convert.
                if (!std::isfinite(d) || std::fabs(d) <= FLT_MAX) value = static_cast<float>(d);
            }
            break;
        }
        case kind_string:
            if (sqlite3_column_type(stmt, 4) == SQLITE_TEXT) {
                const auto* s = reinterpret_cast<const char*>(sqlite3_column_text(stmt, 4));
                value = std::string(s, static_cast<std::size_t>(sqlite3_column_bytes(stmt, 4)));
            }
            break;
        default:
            break;
        }
        if (std::holds_alternative<std::monostate>(value)) {
            ++skipped;
            continue;
        }
        table_.insert_or_assign(std::move(key), Entry{std::move(value), false});
    }
    if (rc != SQLITE_DONE) error = sqlite3_errmsg(db_);
    sqlite3_finalize(stmt);
    if (rc != SQLITE_DONE) return rc;

    if (skipped > 0)
        log_.warning(fmt::format("preferences: skipped {} unreadable entr{} in {}; left them in the file", skipped,
                                 skipped == 1 ? "y" : "ies", path_));
    return SQLITE_OK;
}

bool PreferenceStore::keep_damaged_copy(std::string& copy_path, std::string& error) {
    if (in_memory_path_ || path_.empty()) {
        error = "not a file";
        return false;
    }
    // The file itself moves, not a link to it, and only to a name nothing
    // holds yet: a file or link already there is never replaced or followed.
    const std::string base = file_ + ".damaged-" + timestamp();
    copy_path = base;
    // The main file first: if it cannot move, nothing has changed. Its
    // journals follow, so the copy opens as it was and the fresh file does
    // not pick up a stale journal.
    for (int n = 2;; ++n) {
        bool taken = false;
        for (const char* suffix : companions) taken = taken || exists_any(copy_path + suffix);
        if (!taken) {
            const int err = move_to_fresh_name(file_, copy_path);
            if (err == 0) break;
            if (err != EEXIST || n > 1000) {
                error = fmt::format("moving it to {} failed: {}", copy_path, std::strerror(err));
                return false;
            }
        }
        copy_path = fmt::format("{}-{}", base, n);
    }
    for (const char* suffix : companions) {
        const std::string from = file_ + suffix;
        if (!exists_any(from)) continue;
        if (const int err = move_to_fresh_name(from, copy_path + suffix); err != 0) {
            error = fmt::format("moved it to {}, but moving {} failed: {}", copy_path, from, std::strerror(err));
            return false;
        }
    }
    return true;
}

void PreferenceStore::close_database() {
    for (sqlite3_stmt** stmt : {&begin_, &commit_, &rollback_, &upsert_, &erase_, &erase_all_}) {
        sqlite3_finalize(*stmt);
        *stmt = nullptr;
    }
    if (db_) sqlite3_close_v2(db_);
    db_ = nullptr;
}

} // namespace engine
