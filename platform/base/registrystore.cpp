// registrystore.cpp - the settings registry on SQLite: the database file, its schema, key paths and values.
//
// Schema (PRAGMA user_version 1):
//   keys(id INTEGER PRIMARY KEY AUTOINCREMENT, parent INTEGER REFERENCES keys(id),
//        name BLOB NOT NULL, folded BLOB NOT NULL, UNIQUE(parent, folded))
//     One row per key. The four roots have the fixed ids 1 to 4 and no parent; HKEY_USERS\.DEFAULT is made
//     with the schema. name holds the UTF-16LE name as first written, folded the same units after
//     char16ToLower, so lookups ignore case exactly as the rest of the system does (SQLite's NOCASE knows
//     ASCII only). Names are blobs so that every UTF-16 text, lone surrogates included, comes back unchanged.
//     AUTOINCREMENT keeps a deleted key's id from being handed to a new key, so an object that still holds
//     the old id can never write into a stranger.
//   vals(id INTEGER PRIMARY KEY, key INTEGER NOT NULL REFERENCES keys(id) ON DELETE CASCADE,
//        name BLOB NOT NULL, folded BLOB NOT NULL, type INTEGER NOT NULL, data BLOB NOT NULL,
//        UNIQUE(key, folded))
//     One row per value; id keeps the creation order for the enumeration.
// Foreign keys are on, so a write to a key that another object or process has deleted fails instead of
// leaving an orphan row. Every write is a single statement or one IMMEDIATE transaction, or a savepoint
// inside the transaction that a thread holds (RegistryTransaction).
//
// Opening a file first reads what it holds, and only a new empty file or one of this schema version is
// touched: another program's file or one of a newer version is refused as it is, still in its own journal
// mode. A new file is switched to WAL and given the schema inside one transaction that looks again, so
// processes that start together on it make it once.
//
// The connection is process-wide and opened on first use; a mutex serialises its users, because the cached
// statements are shared. A process made by fork() must not use its parent's connection, so a connection
// opened by another process id is abandoned (never closed: closing it could disturb the parent's locks)
// and a new one is opened. The busy time-out of the shared connection is set for each call from the calling
// thread's pass (RegistryPass), which lives in a thread-local record.
//
// A thread's RegistryTransaction keeps the shared connection inside one transaction across many calls, so
// for its duration the connection belongs to that thread: the other threads wait in Session, on a condition
// variable with the mutex let go, until the transaction ends or their busy time-out has passed. Nested scopes
// are savepoints. Key ids made inside a transaction are counted, because a rollback gives them back to
// AUTOINCREMENT: an object holding one could write into a stranger made later, so such a rollback raises the
// generation and every open key counts as closed.
#include "platform/base/registrystore.h"

#include "core/char16.h"
#include "platform/base/folders.h"
#include "platform/base/uniquefd.h"

#include <sqlite3.h>

#include <algorithm>
#include <array>
#include <atomic>
#include <bit>
#include <cerrno>
#include <chrono>
#include <climits>
#include <condition_variable>
#include <cstdlib>
#include <cstring>
#include <exception>
#include <mutex>
#include <string>
#include <thread>
#include <utility>

#include <fcntl.h>
#include <pthread.h>
#include <sys/stat.h>
#include <unistd.h>

// Stored text is UTF-16LE, as on the original platform; it is copied between memory and the database as is.
static_assert(std::endian::native == std::endian::little, "registry text is copied as UTF-16LE");

namespace {

/// The busy time-out in milliseconds (RegistryStore::setBusyTimeout). Constant-initialised, so it is valid before
/// any constructor runs.
std::atomic<int> busyTimeoutMs{5000};
constexpr int kSchemaVersion = 1;
constexpr std::int64_t kUsersRootId = 4;
constexpr std::int64_t kLastRootId = 4;

constexpr const char* kCreateSchema =
    "CREATE TABLE IF NOT EXISTS keys ("
    " id INTEGER PRIMARY KEY AUTOINCREMENT,"
    " parent INTEGER REFERENCES keys(id),"
    " name BLOB NOT NULL,"
    " folded BLOB NOT NULL,"
    " UNIQUE (parent, folded));"
    "CREATE TABLE IF NOT EXISTS vals ("
    " id INTEGER PRIMARY KEY,"
    " key INTEGER NOT NULL REFERENCES keys(id) ON DELETE CASCADE,"
    " name BLOB NOT NULL,"
    " folded BLOB NOT NULL,"
    " type INTEGER NOT NULL,"
    " data BLOB NOT NULL,"
    " UNIQUE (key, folded));";

// The cached statements; kSql below holds their text in this order.
enum class Sql : std::size_t {
    Begin,
    Commit,
    Savepoint,
    Release,
    InsertRoot,
    FindChild,
    InsertChild,
    KeyRowExists,
    HasChild,
    ListChildren,
    DeleteTree,
    ReadValue,
    ValueExists,
    WriteValue,
    DeleteValue,
    RenameValue,
    ListValues,
    Count
};

struct SqlText {
    const char* text;
    const char* what;  ///< names the operation in error messages
};

constexpr SqlText kSql[] = {
    {"BEGIN IMMEDIATE", "begin a transaction"},
    {"COMMIT", "commit"},
    // One name serves every level: RELEASE and ROLLBACK TO act on the most recent savepoint of that name,
    // which is the innermost scope's because scopes end in the reverse order of their making.
    {"SAVEPOINT zol", "begin a nested transaction"},
    {"RELEASE zol", "end a nested transaction"},
    {"INSERT OR IGNORE INTO keys(id, parent, name, folded) VALUES (?1, ?2, ?3, ?4)", "create a root key"},
    {"SELECT id FROM keys WHERE parent = ?1 AND folded = ?2", "find a key"},
    {"INSERT INTO keys(parent, name, folded) VALUES (?1, ?2, ?3)", "create a key"},
    {"SELECT 1 FROM keys WHERE id = ?1", "find a key"},
    {"SELECT 1 FROM keys WHERE parent = ?1 LIMIT 1", "look for subkeys"},
    {"SELECT name, folded FROM keys WHERE parent = ?1", "list subkeys"},
    {"DELETE FROM keys WHERE id IN (WITH RECURSIVE tree(id) AS (SELECT ?1 UNION ALL"
     " SELECT k.id FROM keys k JOIN tree t ON k.parent = t.id) SELECT id FROM tree)",
     "delete a key"},
    {"SELECT type, data FROM vals WHERE key = ?1 AND folded = ?2", "read a value"},
    {"SELECT 1 FROM vals WHERE key = ?1 AND folded = ?2", "look for a value"},
    {"INSERT INTO vals(key, name, folded, type, data) VALUES (?1, ?2, ?3, ?4, ?5)"
     " ON CONFLICT(key, folded) DO UPDATE SET type = excluded.type, data = excluded.data",
     "write a value"},
    {"DELETE FROM vals WHERE key = ?1 AND folded = ?2", "delete a value"},
    {"UPDATE vals SET name = ?3, folded = ?4 WHERE key = ?1 AND folded = ?2"
     " AND NOT EXISTS (SELECT 1 FROM vals WHERE key = ?1 AND folded = ?4)",
     "rename a value"},
    {"SELECT name FROM vals WHERE key = ?1 ORDER BY id", "list values"},
};
static_assert(std::size(kSql) == static_cast<std::size_t>(Sql::Count));

[[noreturn]] void raise(std::string_view text) { throw ERegistryException(utf8ToUtf16(text)); }

std::u16string quoted(std::u16string_view prefix, std::u16string_view name, std::u16string_view suffix = {}) {
    std::u16string s(prefix);
    s += u'\'';
    s += name;
    s += u'\'';
    s += suffix;
    return s;
}

std::u16string folded(std::u16string_view name) {
    std::u16string f(name);
    for (char16_t& c : f) c = char16ToLower(c);
    return f;
}

/// Finalizes its statement when it ends.
class SqliteStatement {
public:
    SqliteStatement() noexcept = default;
    ~SqliteStatement() { sqlite3_finalize(stmt_); }
    SqliteStatement(const SqliteStatement&) = delete;
    SqliteStatement& operator=(const SqliteStatement&) = delete;

    sqlite3_stmt* get() const noexcept { return stmt_; }
    void reset(sqlite3_stmt* stmt) noexcept {
        sqlite3_finalize(stmt_);
        stmt_ = stmt;
    }
    /// Forgets the statement without finalizing it (a connection inherited over fork).
    void abandon() noexcept { stmt_ = nullptr; }

private:
    sqlite3_stmt* stmt_ = nullptr;
};

/// Closes its connection when it ends.
class SqliteConnection {
public:
    SqliteConnection() noexcept = default;
    ~SqliteConnection() { sqlite3_close_v2(db_); }
    SqliteConnection(const SqliteConnection&) = delete;
    SqliteConnection& operator=(const SqliteConnection&) = delete;

    sqlite3* get() const noexcept { return db_; }
    sqlite3** out() noexcept { return &db_; }
    sqlite3* release() noexcept { return std::exchange(db_, nullptr); }
    void reset(sqlite3* db) noexcept {
        sqlite3_close_v2(db_);
        db_ = db;
    }

private:
    sqlite3* db_ = nullptr;
};

[[noreturn]] void raiseError(const std::string& path, const char* call, int error) {
    raise(path + ": " + call + ": " + std::strerror(error));
}

[[noreturn]] void raiseErrno(const std::string& path, const char* call) { raiseError(path, call, errno); }

/// Creates the database file with mode 0600 before SQLite does (SQLite would use 0644), so the journal
/// files, which SQLite gives the database's mode, are private too. A file at the default location that
/// others may read is made private.
void prepareFile(const std::string& path, bool defaultLocation) {
    if (defaultLocation) {
        const std::string folder = path.substr(0, path.rfind('/'));
        if (!createFolderPath(utf8ToUtf16(folder), 0700)) raiseErrno(folder, "mkdir");
    }
    UniqueFd fd(::open(path.c_str(), O_RDWR | O_CREAT | O_CLOEXEC, 0600));
    if (!fd.valid()) raiseErrno(path, "open");
    struct stat info {};
    if (::fstat(fd.get(), &info) != 0) raiseErrno(path, "fstat");
    if (defaultLocation && (info.st_mode & 077) != 0 && ::fchmod(fd.get(), 0600) != 0) raiseErrno(path, "fchmod");
    if (const int error = fd.close(); error != 0) raiseError(path, "close", error);
}

/// The calling thread's pass (RegistryPass): how deep passes nest, whether the pass has given up waiting, and
/// whether a database failure has been noted during it.
struct PassState {
    int depth = 0;
    bool failingFast = false;
    bool failed = false;
};

PassState& passState() noexcept {
    thread_local PassState state;
    return state;
}

/// What a file holds, read before anything in it is changed.
enum class Contents {
    Empty,    ///< a new file: no schema objects, version 0
    Current,  ///< this store's tables at this schema version
    Newer,    ///< a schema version above this store's
    Foreign,  ///< anything else: another program's database
};

/// This process's id, kept so that the fork check of every call costs no system call; 0 until it is asked
/// for, and again in a child made by fork(). Constant-initialised, so it is valid before any constructor runs.
std::atomic<pid_t> currentProcess{0};

void forgetProcessId() noexcept { currentProcess.store(0, std::memory_order_relaxed); }

pid_t processId() noexcept {
    pid_t pid = currentProcess.load(std::memory_order_relaxed);
    if (pid == 0) {
        pid = ::getpid();
        currentProcess.store(pid, std::memory_order_relaxed);
    }
    return pid;
}

std::string nonEmptyEnv(const char* name) {
    const char* value = std::getenv(name);
    return value ? value : "";
}

/// The process-wide connection with its cached statements. Every member is used with the mutex held.
class Database {
public:
    std::mutex mutex;
    /// Raised by every new connection, and by a rollback that undoes a key made in it; a key id opened under
    /// another generation counts as closed.
    std::atomic<std::uint64_t> generation{0};
    /// Signalled when a thread's transaction ends.
    std::condition_variable transactionEnded;

    Database() noexcept { pthread_atfork(nullptr, nullptr, forgetProcessId); }
    ~Database() {
        if (owner_ != processId()) abandon();
    }

    /// Readies the connection for the calling thread: waits while another thread holds a transaction, then
    /// opens the connection when it is not open.
    void enter(std::unique_lock<std::mutex>& lock) {
        if (conn_.get() && owner_ != processId()) abandon();
        waitForOtherThreadsTransaction(lock);
        if (!conn_.get()) open();
        applyBusyTimeout();
    }

    /// Closing rolls back an open transaction; its thread finds it gone when its scope ends.
    void close() noexcept {
        if (owner_ != processId()) abandon();
        for (SqliteStatement& s : statements_) s.reset(nullptr);
        conn_.reset(nullptr);
        busyTimeout_ = -1;
        ++generation;
        releaseTransaction();
    }

    // The transaction that a thread holds across many calls (RegistryTransaction). While it is open the
    // connection belongs to that thread: the calls of other threads wait in enter() as another connection
    // would wait for the write lock, so none of them runs inside it or sees what it has not committed.

    /// Whether the calling thread holds the open transaction.
    bool ownsTransaction() const noexcept { return txOwner_ == std::this_thread::get_id(); }
    /// Whether the calling thread still holds the transaction that began as serial.
    bool holdsTransaction(std::uint64_t serial) const noexcept {
        return ownsTransaction() && txSerial_ == serial && conn_.get() && owner_ == processId();
    }
    std::uint64_t transactionSerial() const noexcept { return txSerial_; }
    /// The keys made inside the transaction and not undone.
    std::int64_t keysMade() const noexcept { return keysMade_; }
    /// Counts a key made inside the calling thread's transaction.
    void noteKeyMade() noexcept {
        if (ownsTransaction()) ++keysMade_;
    }
    /// BEGIN IMMEDIATE, waiting up to the busy time-out of the calling thread's pass; the thread then holds
    /// the transaction.
    void beginTransaction();
    /// Ends the calling thread's transaction: COMMIT, or ROLLBACK when commit is false or the COMMIT failed
    /// (which raises then). A transaction that SQLite has rolled back already raises on commit.
    void endTransaction(bool commit);
    /// Raises when SQLite has rolled back the calling thread's transaction after a failure: a write then
    /// would be committed on its own, without the writes before it.
    void requireIntactTransaction();
    /// Undoes the innermost savepoint of the transaction and releases it; keysAtStart is keysMade() when it
    /// was made. A rollback that undoes a key closes every open key, because the key's id can be handed out
    /// again; withKeys false: the caller knows no object holds those keys.
    void rollbackToSavepoint(std::int64_t keysAtStart, bool withKeys) noexcept;

    sqlite3* handle() const noexcept { return conn_.get(); }

    sqlite3_stmt* statement(Sql id) {
        SqliteStatement& s = statements_[static_cast<std::size_t>(id)];
        if (!s.get()) {
            sqlite3_stmt* stmt = nullptr;
            const SqlText& sql = kSql[static_cast<std::size_t>(id)];
            const int rc = sqlite3_prepare_v3(conn_.get(), sql.text, -1, SQLITE_PREPARE_PERSISTENT, &stmt, nullptr);
            s.reset(stmt);
            check(rc, sql.what);
        }
        return s.get();
    }

    void check(int rc, const char* what) {
        if (rc != SQLITE_OK) fail(what);
    }

    /// Raises the connection's last error for the operation what, noting it as a database failure.
    [[noreturn]] void fail(const char* what) {
        const int code = sqlite3_extended_errcode(conn_.get());
        const ERegistryException e(utf8ToUtf16(path_ + ": " + what + ": " + sqlite3_errmsg(conn_.get())));
        if (!opening_) noteFailure(e.message(), code);
        lastCode_ = code;
        // Some failures (a full disk, an I/O error) make SQLite roll back the whole transaction.
        if (ownsTransaction() && !txLost_ && sqlite3_get_autocommit(conn_.get())) transactionLost();
        throw e;
    }

    /// Keeps text when it is the run's first database failure and marks the calling thread's pass failed; a
    /// lock that outlasted the busy time-out makes the pass fail fast.
    void noteFailure(const std::u16string& text, int code) {
        PassState& pass = passState();
        if (pass.depth > 0) {
            pass.failed = true;
            if ((code & 0xFF) == SQLITE_BUSY) pass.failingFast = true;
        }
        if (failureSeen_) return;
        failureSeen_ = true;
        firstFailure_ = text;
    }

    std::u16string takeFirstFailure() { return std::exchange(firstFailure_, std::u16string()); }

    void forgetFailures() noexcept {
        failureSeen_ = false;
        firstFailure_.clear();
    }

private:
    void abandon() noexcept {
        for (SqliteStatement& s : statements_) s.abandon();
        conn_.release();
        releaseTransaction();  // another process's transaction
    }

    void waitForOtherThreadsTransaction(std::unique_lock<std::mutex>& lock) {
        const auto free = [this] { return txOwner_ == std::thread::id() || ownsTransaction(); };
        if (free()) return;
        const auto patience = std::chrono::milliseconds(passState().failingFast ? 0 : busyTimeoutMs.load());
        if (transactionEnded.wait_for(lock, patience, free)) return;
        const std::u16string text =
            utf8ToUtf16(path_ + ": wait for the transaction of another thread: database is locked");
        noteFailure(text, SQLITE_BUSY);
        throw ERegistryException(text);
    }

    /// The connection has no transaction of a thread any more; the waiting threads go on.
    void releaseTransaction() noexcept {
        if (txOwner_ == std::thread::id()) return;
        txOwner_ = std::thread::id();
        keysMade_ = 0;
        txLost_ = false;
        transactionEnded.notify_all();
    }

    /// The keys made in the transaction are gone and their ids can be handed out again, so no object may keep
    /// one open: every open key counts as closed.
    void undoKeysMade() noexcept {
        if (keysMade_ > 0) ++generation;
        keysMade_ = 0;
    }

    /// SQLite rolled the transaction back by itself.
    void transactionLost() noexcept {
        txLost_ = true;
        undoKeysMade();
    }

    /// ROLLBACK of the whole transaction, unless SQLite has rolled it back already.
    void rollbackTransaction() noexcept {
        if (!sqlite3_get_autocommit(conn_.get())) sqlite3_exec(conn_.get(), "ROLLBACK", nullptr, nullptr, nullptr);
        undoKeysMade();
    }

    /// The busy time-out of the calling thread's pass: none once the pass fails fast.
    void applyBusyTimeout() {
        const int wanted = passState().failingFast ? 0 : busyTimeoutMs.load();
        if (wanted == busyTimeout_) return;
        check(sqlite3_busy_timeout(conn_.get(), wanted), "set the busy time-out");
        busyTimeout_ = wanted;
    }

    /// Opens and configures the connection. A failure is noted once it is final, with the code of the last
    /// attempt, not for each attempt that configureWaiting repeats.
    void open() {
        struct Opening {
            bool& flag;
            explicit Opening(bool& f) noexcept : flag(f) { flag = true; }
            ~Opening() { flag = false; }
        } opening(opening_);
        lastCode_ = SQLITE_OK;
        try {
            connect();
        } catch (const ERegistryException& e) {
            noteFailure(e.message(), lastCode_);
            throw;
        }
    }

    void connect() {
        const std::string path = RegistryStore::databasePath();
        prepareFile(path, nonEmptyEnv("ZOLVANE_REGISTRY_DB").empty());
        SqliteConnection conn;
        const int rc = sqlite3_open_v2(path.c_str(), conn.out(),
                                       SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE | SQLITE_OPEN_NOMUTEX, nullptr);
        path_ = path;
        if (rc != SQLITE_OK) {
            lastCode_ = rc;
            raise(path + ": open: " + (conn.get() ? sqlite3_errmsg(conn.get()) : sqlite3_errstr(rc)));
        }
        conn_.reset(conn.release());
        owner_ = processId();
        try {
            configureWaiting();
        } catch (...) {
            close();
            throw;
        }
        ++generation;
    }

    void exec(const char* sql, const char* what) {
        check(sqlite3_exec(conn_.get(), sql, nullptr, nullptr, nullptr), what);
    }

    /// Runs a one-row PRAGMA and returns its first column as text.
    std::string pragma(const char* sql) {
        sqlite3_stmt* raw = nullptr;
        check(sqlite3_prepare_v2(conn_.get(), sql, -1, &raw, nullptr), sql);
        SqliteStatement stmt;
        stmt.reset(raw);
        const int rc = sqlite3_step(raw);
        if (rc != SQLITE_ROW) fail(sql);
        const unsigned char* text = sqlite3_column_text(raw, 0);
        return text ? reinterpret_cast<const char*>(text) : "";
    }

    /// What the file holds, in one read; raises for a file that is no SQLite database at all.
    Contents contents(std::int64_t& version) {
        static constexpr const char* kQuery =
            "SELECT (SELECT user_version FROM pragma_user_version),"
            " (SELECT count(*) FROM sqlite_master),"
            " (SELECT count(*) FROM sqlite_master WHERE type = 'table' AND name IN ('keys', 'vals'))";
        static constexpr const char* kWhat = "read the schema";
        sqlite3_stmt* raw = nullptr;
        check(sqlite3_prepare_v2(conn_.get(), kQuery, -1, &raw, nullptr), kWhat);
        SqliteStatement stmt;
        stmt.reset(raw);
        if (sqlite3_step(raw) != SQLITE_ROW) fail(kWhat);
        version = sqlite3_column_int64(raw, 0);
        const std::int64_t objects = sqlite3_column_int64(raw, 1);
        const std::int64_t ours = sqlite3_column_int64(raw, 2);
        if (version == 0 && objects == 0) return Contents::Empty;
        if (version == kSchemaVersion && ours == 2) return Contents::Current;
        return version > kSchemaVersion ? Contents::Newer : Contents::Foreign;
    }

    /// Reads what the file holds and raises, leaving the file as it is, unless it is new or ours.
    Contents checkContents() {
        std::int64_t version = 0;
        const Contents c = contents(version);
        if (c == Contents::Newer) {
            raise(path_ + ": the settings database has schema version " + std::to_string(version) +
                  ", newer than version " + std::to_string(kSchemaVersion) +
                  " of this program; it is left unchanged");
        }
        if (c == Contents::Foreign) raise(path_ + ": not a settings database; it is left unchanged");
        return c;
    }

    /// configure, repeated while another connection holds the file, up to the busy time-out. SQLite answers
    /// some lock conflicts at once instead of calling the busy handler: two connections switching a new
    /// file to WAL together each hold the read lock the other's switch needs, and one of them is told
    /// "database is locked" straight away. Every step of configure may run again.
    void configureWaiting() {
        using Clock = std::chrono::steady_clock;
        const Clock::time_point deadline = Clock::now() + std::chrono::milliseconds(busyTimeoutMs.load());
        auto pause = std::chrono::milliseconds(1);
        for (;;) {
            lastCode_ = SQLITE_OK;  // a refusal raised after a busy attempt is no lock conflict
            try {
                configure();
                return;
            } catch (const ERegistryException&) {
                if ((lastCode_ & 0xFF) != SQLITE_BUSY || passState().failingFast || Clock::now() + pause >= deadline)
                    throw;
            }
            std::this_thread::sleep_for(pause);
            pause = std::min(pause * 2, std::chrono::milliseconds(50));
        }
    }

    void configure() {
        sqlite3* db = conn_.get();
        check(sqlite3_extended_result_codes(db, 1), "configure");
        applyBusyTimeout();
        const Contents found = checkContents();
        if (pragma("PRAGMA journal_mode = WAL") != "wal") raise(path_ + ": the database refuses the WAL journal");
        exec("PRAGMA synchronous = NORMAL", "set synchronous");
        exec("PRAGMA foreign_keys = ON", "switch foreign keys on");
        if (found == Contents::Current) return;
        exec("BEGIN IMMEDIATE", "begin a transaction");
        try {
            if (checkContents() == Contents::Empty) createSchema();  // another process may have made it meanwhile
            exec("COMMIT", "commit");
        } catch (...) {
            sqlite3_exec(db, "ROLLBACK", nullptr, nullptr, nullptr);  // the first error is on its way
            throw;
        }
    }

    void createSchema();

    SqliteConnection conn_;
    std::array<SqliteStatement, static_cast<std::size_t>(Sql::Count)> statements_;
    std::string path_;
    pid_t owner_ = 0;
    int busyTimeout_ = -1;         ///< the time-out set on conn_; -1 before it is set
    bool opening_ = false;         ///< inside open(), which notes its failure itself
    int lastCode_ = SQLITE_OK;     ///< extended code of the last failed call
    bool failureSeen_ = false;     ///< the run's first failure has been noted (and maybe handed out)
    std::u16string firstFailure_;  ///< the run's first failure until it is handed out
    std::thread::id txOwner_;      ///< the thread holding the open transaction; none when there is none
    std::uint64_t txSerial_ = 0;   ///< raised by every transaction that begins
    std::int64_t keysMade_ = 0;    ///< keys made inside the transaction and not undone
    bool txLost_ = false;          ///< SQLite has rolled the transaction back after a failure
};

Database& database() {
    static Database db;
    return db;
}

/// One use of a cached statement: binds, steps, reads columns, and resets the statement when it ends.
class Run {
public:
    Run(Database& db, Sql id) : db_(db), stmt_(db.statement(id)), what_(kSql[static_cast<std::size_t>(id)].what) {}
    ~Run() {
        sqlite3_reset(stmt_);  // repeats the step's error, which was raised already
        sqlite3_clear_bindings(stmt_);
    }
    Run(const Run&) = delete;
    Run& operator=(const Run&) = delete;

    Run& id(int index, std::int64_t value) {
        db_.check(sqlite3_bind_int64(stmt_, index, value), what_);
        return *this;
    }
    Run& null(int index) {
        db_.check(sqlite3_bind_null(stmt_, index), what_);
        return *this;
    }
    /// Binds bytes that live until the statement is reset; an empty run is a zero-length blob, not NULL.
    Run& bytes(int index, const void* data, std::size_t size) {
        const int rc = size == 0 ? sqlite3_bind_zeroblob(stmt_, index, 0)
                                 : sqlite3_bind_blob64(stmt_, index, data, size, SQLITE_STATIC);
        db_.check(rc, what_);
        return *this;
    }
    Run& text(int index, std::u16string_view text) { return bytes(index, text.data(), text.size() * 2); }

    /// SQLITE_ROW, SQLITE_DONE or an error code the caller deals with.
    int stepCode() noexcept { return sqlite3_step(stmt_); }
    /// True for a row, false when done; raises for an error.
    bool step() {
        const int rc = sqlite3_step(stmt_);
        if (rc == SQLITE_ROW) return true;
        if (rc != SQLITE_DONE) db_.fail(what_);
        return false;
    }
    void done() {
        if (step()) db_.fail(what_);
    }

    std::int64_t columnInt(int column) const noexcept { return sqlite3_column_int64(stmt_, column); }
    std::vector<std::uint8_t> columnBytes(int column) const {
        const auto* data = static_cast<const std::uint8_t*>(sqlite3_column_blob(stmt_, column));
        const int size = sqlite3_column_bytes(stmt_, column);
        if (!data || size <= 0) return {};
        return {data, data + size};
    }
    std::u16string columnText(int column) const {
        const void* data = sqlite3_column_blob(stmt_, column);
        const int size = sqlite3_column_bytes(stmt_, column);
        std::u16string s;
        if (data && size > 1) {
            s.resize(static_cast<std::size_t>(size) / 2);
            std::memcpy(s.data(), data, s.size() * 2);
        }
        return s;
    }
    int changes() const noexcept { return sqlite3_changes(db_.handle()); }

private:
    Database& db_;
    sqlite3_stmt* stmt_;
    const char* what_;
};

void Database::createSchema() {
    exec(kCreateSchema, "create the tables");
    static constexpr const char16_t* kRootNames[] = {u"HKEY_CLASSES_ROOT", u"HKEY_CURRENT_USER", u"HKEY_LOCAL_MACHINE",
                                                     u"HKEY_USERS"};
    std::int64_t id = 1;
    for (const char16_t* name : kRootNames) {
        const std::u16string_view text(name);
        const std::u16string low = folded(text);
        Run(*this, Sql::InsertRoot).id(1, id++).null(2).text(3, text).text(4, low).done();
    }
    const std::u16string_view defaultUser(u".DEFAULT");
    const std::u16string low = folded(defaultUser);
    Run find(*this, Sql::FindChild);
    find.id(1, kUsersRootId).text(2, low);
    if (!find.step()) Run(*this, Sql::InsertChild).id(1, kUsersRootId).text(2, defaultUser).text(3, low).done();
    exec("PRAGMA user_version = 1", "set the schema version");
}

void Database::beginTransaction() {
    Run(*this, Sql::Begin).done();
    txOwner_ = std::this_thread::get_id();
    ++txSerial_;
    keysMade_ = 0;
    txLost_ = false;
}

void Database::endTransaction(bool commit) {
    struct Release {
        Database& db;
        ~Release() { db.releaseTransaction(); }
    } release{*this};
    if (txLost_) {
        if (commit) raise(path_ + ": commit: the transaction was rolled back after a failure");
        return;
    }
    if (!commit) {
        rollbackTransaction();
        return;
    }
    try {
        Run(*this, Sql::Commit).done();
    } catch (...) {
        rollbackTransaction();
        throw;
    }
}

void Database::requireIntactTransaction() {
    if (!ownsTransaction() || !txLost_) return;
    const std::u16string text = utf8ToUtf16(path_ + ": write: the transaction was rolled back after a failure");
    noteFailure(text, SQLITE_ABORT);
    throw ERegistryException(text);
}

void Database::rollbackToSavepoint(std::int64_t keysAtStart, bool withKeys) noexcept {
    if (txLost_) return;  // nothing of it is left
    sqlite3_exec(conn_.get(), "ROLLBACK TO zol; RELEASE zol", nullptr, nullptr, nullptr);  // the first error is out
    if (keysMade_ > keysAtStart && withKeys) ++generation;
    keysMade_ = keysAtStart;
}

/// Holds the mutex and an open connection for one operation.
class Session {
public:
    Session() : lock_(database().mutex) { db.enter(lock_); }
    Database& db = database();

private:
    std::unique_lock<std::mutex> lock_;
};

/// Makes one write of several statements atomic: BEGIN IMMEDIATE on construction, ROLLBACK on destruction
/// unless committed. Inside the calling thread's transaction a savepoint stands for it.
class WriteTransaction {
public:
    explicit WriteTransaction(Database& db) : db_(db), nested_(db.ownsTransaction()), keysAtStart_(db.keysMade()) {
        if (!nested_) {
            Run(db_, Sql::Begin).done();
            return;
        }
        db_.requireIntactTransaction();
        Run(db_, Sql::Savepoint).done();
    }
    ~WriteTransaction() {
        if (committed_) return;
        if (!nested_) {
            sqlite3_exec(db_.handle(), "ROLLBACK", nullptr, nullptr, nullptr);  // the first error is out
            return;
        }
        // The store keeps no key made by the failed write: the other open keys stay open.
        db_.rollbackToSavepoint(keysAtStart_, /*withKeys=*/false);
    }
    WriteTransaction(const WriteTransaction&) = delete;
    WriteTransaction& operator=(const WriteTransaction&) = delete;
    void commit() {
        Run(db_, nested_ ? Sql::Release : Sql::Commit).done();
        committed_ = true;
    }

private:
    Database& db_;
    const bool nested_;
    const std::int64_t keysAtStart_;
    bool committed_ = false;
};

std::vector<std::u16string_view> splitPath(std::u16string_view path) {
    std::vector<std::u16string_view> parts;
    std::size_t start = 0;
    while (start <= path.size()) {
        std::size_t end = path.find(u'\\', start);
        if (end == std::u16string_view::npos) end = path.size();
        if (end > start) parts.push_back(path.substr(start, end - start));
        start = end + 1;
    }
    return parts;
}

std::int64_t findChild(Database& db, std::int64_t parent, std::u16string_view name) {
    const std::u16string low = folded(name);
    Run r(db, Sql::FindChild);
    r.id(1, parent).text(2, low);
    return r.step() ? r.columnInt(0) : 0;
}

/// The id of the key at parts below start, 0 when a key is missing; with create the missing keys are made
/// (the caller holds a write transaction).
std::int64_t walk(Database& db, std::int64_t start, const std::vector<std::u16string_view>& parts, bool create) {
    if (parts.empty()) {
        Run r(db, Sql::KeyRowExists);
        r.id(1, start);
        return r.step() ? start : 0;
    }
    std::int64_t id = start;
    for (std::u16string_view part : parts) {
        std::int64_t child = findChild(db, id, part);
        if (child == 0) {
            if (!create) return 0;
            const std::u16string low = folded(part);
            Run(db, Sql::InsertChild).id(1, id).text(2, part).text(3, low).done();
            child = sqlite3_last_insert_rowid(db.handle());
            db.noteKeyMade();
        }
        id = child;
    }
    return id;
}

std::int64_t rootId(RegistryRoot root) noexcept { return static_cast<std::int64_t>(root) + 1; }

}  // namespace

std::u16string RegistryValue::text() const {
    std::u16string s(data.size() / 2, u'\0');
    if (!s.empty()) std::memcpy(s.data(), data.data(), s.size() * 2);
    const std::size_t zero = s.find(u'\0');
    if (zero != std::u16string::npos) s.resize(zero);
    return s;
}

bool RegistryValue::integer(std::int32_t& out) const noexcept {
    if (type != RegistryDataType::Integer || data.size() != 4) return false;
    const std::uint32_t u = std::uint32_t{data[0]} | std::uint32_t{data[1]} << 8 | std::uint32_t{data[2]} << 16 |
                            std::uint32_t{data[3]} << 24;
    out = static_cast<std::int32_t>(u);
    return true;
}

RegistryStore::RegistryStore(RegistryRoot root) noexcept : root_(root) {}

RegistryStore::~RegistryStore() = default;

void RegistryStore::setRootKey(RegistryRoot root) noexcept {
    closeKey();
    root_ = root;
}

void RegistryStore::closeKey() noexcept {
    key_ = 0;
    readOnly_ = false;
    path_.clear();
}

std::int64_t RegistryStore::startKey(std::u16string_view path) const noexcept {
    const bool absolute = !path.empty() && path.front() == u'\\';
    const std::int64_t current = currentKey();
    return absolute || current == 0 ? rootId(root_) : current;
}

std::int64_t RegistryStore::currentKey() const noexcept {
    return key_ != 0 && generation_ == database().generation.load() ? key_ : 0;
}

bool RegistryStore::hasOpenKey() const noexcept { return currentKey() != 0; }

bool RegistryStore::openKey(std::u16string_view path, bool canCreate) {
    return open(path, canCreate, /*readOnly=*/false);
}

bool RegistryStore::openKeyReadOnly(std::u16string_view path) {
    return open(path, /*canCreate=*/false, /*readOnly=*/true);
}

bool RegistryStore::open(std::u16string_view path, bool canCreate, bool readOnly) {
    Session s;
    const std::int64_t current = currentKey();
    const std::int64_t start = startKey(path);
    const std::vector<std::u16string_view> parts = splitPath(path);
    std::int64_t id = 0;
    try {
        id = walk(s.db, start, parts, /*create=*/false);
        if (id == 0 && canCreate) {
            WriteTransaction t(s.db);
            id = walk(s.db, start, parts, /*create=*/true);
            t.commit();
        }
    } catch (...) {
        closeKey();  // a failed open never leaves the key before it open for later reads and writes
        throw;
    }
    if (id == 0) {
        closeKey();
        return false;
    }
    std::u16string newPath = start == current ? path_ : std::u16string();
    for (std::u16string_view part : parts) {
        if (!newPath.empty()) newPath += u'\\';
        newPath += part;
    }
    path_ = std::move(newPath);
    key_ = id;
    generation_ = s.db.generation.load();
    readOnly_ = readOnly;
    return true;
}

bool RegistryStore::keyExists(std::u16string_view path) {
    Session s;
    return walk(s.db, startKey(path), splitPath(path), /*create=*/false) != 0;
}

bool RegistryStore::deleteKey(std::u16string_view path) {
    Session s;
    const std::int64_t id = walk(s.db, startKey(path), splitPath(path), /*create=*/false);
    if (id == 0 || id <= kLastRootId) return false;
    s.db.requireIntactTransaction();
    Run r(s.db, Sql::DeleteTree);
    r.id(1, id).done();
    return r.changes() > 0;
}

bool RegistryStore::hasSubKeys() {
    Session s;
    const std::int64_t key = currentKey();
    if (key == 0) return false;
    Run r(s.db, Sql::HasChild);
    r.id(1, key);
    return r.step();
}

std::vector<std::u16string> RegistryStore::keyNames() {
    Session s;
    const std::int64_t key = currentKey();
    std::vector<std::pair<std::u16string, std::u16string>> rows;  // folded, name
    if (key != 0) {
        Run r(s.db, Sql::ListChildren);
        r.id(1, key);
        while (r.step()) rows.emplace_back(r.columnText(1), r.columnText(0));
    }
    std::sort(rows.begin(), rows.end());
    std::vector<std::u16string> names;
    names.reserve(rows.size());
    for (auto& row : rows) names.push_back(std::move(row.second));
    return names;
}

std::vector<std::u16string> RegistryStore::valueNames() {
    Session s;
    const std::int64_t key = currentKey();
    std::vector<std::u16string> names;
    if (key == 0) return names;
    Run r(s.db, Sql::ListValues);
    r.id(1, key);
    while (r.step()) names.push_back(r.columnText(0));
    return names;
}

bool RegistryStore::valueExists(std::u16string_view name) {
    Session s;
    const std::int64_t key = currentKey();
    if (key == 0) return false;
    const std::u16string low = folded(name);
    Run r(s.db, Sql::ValueExists);
    r.id(1, key).text(2, low);
    return r.step();
}

bool RegistryStore::readValue(std::u16string_view name, RegistryValue& out) {
    Session s;
    const std::int64_t key = currentKey();
    if (key == 0) return false;
    const std::u16string low = folded(name);
    Run r(s.db, Sql::ReadValue);
    r.id(1, key).text(2, low);
    if (!r.step()) return false;
    const std::int64_t type = r.columnInt(0);
    switch (type) {
    case static_cast<std::int64_t>(RegistryDataType::String):
    case static_cast<std::int64_t>(RegistryDataType::Binary):
    case static_cast<std::int64_t>(RegistryDataType::Integer):
        out.type = static_cast<RegistryDataType>(type);
        break;
    default:
        out.type = RegistryDataType::None;  // a type this layer does not write; every typed read refuses it
        break;
    }
    out.data = r.columnBytes(1);
    return true;
}

namespace {

RegistryValue typedValue(RegistryStore& store, std::u16string_view name, RegistryDataType type) {
    RegistryValue v;
    if (!store.readValue(name, v)) throw ERegistryException(quoted(u"Failed to get data for ", name));
    if (v.type != type) throw ERegistryException(quoted(u"Invalid data type for ", name));
    return v;
}

}  // namespace

std::u16string RegistryStore::readString(std::u16string_view name) {
    return typedValue(*this, name, RegistryDataType::String).text();
}

std::int32_t RegistryStore::readInteger(std::u16string_view name) {
    std::int32_t value = 0;
    if (!typedValue(*this, name, RegistryDataType::Integer).integer(value))
        throw ERegistryException(quoted(u"Invalid data size for ", name));
    return value;
}

std::vector<std::uint8_t> RegistryStore::readBinary(std::u16string_view name) {
    return typedValue(*this, name, RegistryDataType::Binary).data;
}

void RegistryStore::writeString(std::u16string_view name, std::u16string_view text) {
    std::u16string terminated(text);
    terminated.push_back(u'\0');
    writeValue(name, RegistryDataType::String, terminated.data(), terminated.size() * 2);
}

void RegistryStore::writeInteger(std::u16string_view name, std::int32_t value) {
    const auto u = static_cast<std::uint32_t>(value);
    const std::uint8_t bytes[4] = {static_cast<std::uint8_t>(u), static_cast<std::uint8_t>(u >> 8),
                                   static_cast<std::uint8_t>(u >> 16), static_cast<std::uint8_t>(u >> 24)};
    writeValue(name, RegistryDataType::Integer, bytes, sizeof bytes);
}

void RegistryStore::writeBinary(std::u16string_view name, const void* data, std::size_t size) {
    writeValue(name, RegistryDataType::Binary, data, data ? size : 0);
}

void RegistryStore::writeValue(std::u16string_view name, RegistryDataType type, const void* data, std::size_t size) {
    Session s;
    const std::int64_t key = currentKey();
    if (key == 0) throw ERegistryException(quoted(u"Failed to set data for ", name, u": no key is open"));
    if (readOnly_) throw ERegistryException(quoted(u"Failed to set data for ", name, u": the key is open read-only"));
    s.db.requireIntactTransaction();
    const std::u16string low = folded(name);
    Run r(s.db, Sql::WriteValue);
    r.id(1, key).text(2, name).text(3, low).id(4, static_cast<std::int64_t>(type)).bytes(5, data, size);
    const int rc = r.stepCode();
    if (rc == SQLITE_DONE) return;
    if (rc == SQLITE_CONSTRAINT_FOREIGNKEY)
        throw ERegistryException(quoted(u"Failed to set data for ", name, u": the key has been deleted"));
    s.db.fail(kSql[static_cast<std::size_t>(Sql::WriteValue)].what);
}

bool RegistryStore::deleteValue(std::u16string_view name) {
    Session s;
    const std::int64_t key = currentKey();
    if (key == 0) return false;
    if (readOnly_) throw ERegistryException(quoted(u"Failed to delete ", name, u": the key is open read-only"));
    s.db.requireIntactTransaction();
    const std::u16string low = folded(name);
    Run r(s.db, Sql::DeleteValue);
    r.id(1, key).text(2, low).done();
    return r.changes() > 0;
}

void RegistryStore::renameValue(std::u16string_view oldName, std::u16string_view newName) {
    Session s;
    const std::int64_t key = currentKey();
    if (key == 0) return;
    if (readOnly_) throw ERegistryException(quoted(u"Failed to rename ", oldName, u": the key is open read-only"));
    s.db.requireIntactTransaction();
    const std::u16string oldLow = folded(oldName);
    const std::u16string newLow = folded(newName);
    Run(s.db, Sql::RenameValue).id(1, key).text(2, oldLow).text(3, newName).text(4, newLow).done();
}

std::string RegistryStore::databasePath() {
    std::string path = nonEmptyEnv("ZOLVANE_REGISTRY_DB");
    if (!path.empty()) return path;
    const std::u16string config = userConfigFolder();
    if (config.empty()) raise("registry database: neither $XDG_CONFIG_HOME nor a home folder is known");
    return utf16ToUtf8(config) + "/Brackenfold/registry.sqlite";
}

void RegistryStore::reopenDatabase() {
    Database& db = database();
    std::lock_guard<std::mutex> lock(db.mutex);
    db.close();
    db.forgetFailures();
}

std::u16string RegistryStore::takeFirstFailure() {
    Database& db = database();
    std::lock_guard<std::mutex> lock(db.mutex);
    return db.takeFirstFailure();
}

void RegistryStore::setBusyTimeout(std::chrono::milliseconds timeout) noexcept {
    busyTimeoutMs.store(static_cast<int>(std::clamp<std::chrono::milliseconds::rep>(timeout.count(), 0, INT_MAX)));
}

std::chrono::milliseconds RegistryStore::busyTimeout() noexcept {
    return std::chrono::milliseconds(busyTimeoutMs.load());
}

RegistryPass::RegistryPass() noexcept { ++passState().depth; }

RegistryPass::~RegistryPass() {
    PassState& state = passState();
    if (--state.depth > 0) return;
    state.failingFast = false;
    state.failed = false;
}

bool RegistryPass::failingFast() const noexcept { return passState().failingFast; }

bool RegistryPass::failed() const noexcept { return passState().failed; }

RegistryTransaction::RegistryTransaction() : uncaught_(std::uncaught_exceptions()) {
    Session s;
    if (!s.db.ownsTransaction()) {
        s.db.beginTransaction();
        serial_ = s.db.transactionSerial();
        outermost_ = true;
        return;
    }
    s.db.requireIntactTransaction();
    Run(s.db, Sql::Savepoint).done();
    serial_ = s.db.transactionSerial();
    keysAtStart_ = s.db.keysMade();
}

RegistryTransaction::~RegistryTransaction() {
    if (ended_) return;
    try {
        end(/*commit=*/std::uncaught_exceptions() <= uncaught_);
    } catch (...) {
        // A destructor cannot raise: a failed commit has been rolled back and noted as a database failure.
    }
}

void RegistryTransaction::commit() { end(/*commit=*/true); }

void RegistryTransaction::end(bool commit) {
    if (ended_) return;
    ended_ = true;
    Database& db = database();
    std::lock_guard<std::mutex> lock(db.mutex);  // no waiting: this thread holds the transaction, if any
    if (!db.holdsTransaction(serial_)) {
        if (commit) raise("registry transaction: the database was closed before the commit; nothing was written");
        return;
    }
    if (outermost_) {
        db.endTransaction(commit);
        return;
    }
    if (!commit) {
        db.rollbackToSavepoint(keysAtStart_, /*withKeys=*/true);
        return;
    }
    db.requireIntactTransaction();
    Run(db, Sql::Release).done();
}
