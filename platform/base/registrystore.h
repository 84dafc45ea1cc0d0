// registrystore.h - the settings registry: a tree of named keys with typed values, kept in SQLite.
//
// Every key lies below one of four roots. A path names keys separated by backslashes; a path that starts with
// a backslash starts at the root, any other path at the key this object has open (at the root when none is
// open). Empty components ("a\\b", a trailing backslash) are skipped. Key and value names compare ignoring
// case, one UTF-16 unit at a time through char16ToLower, and keep the case they were first written with.
// The empty value name is the key's unnamed default value.
//
// All objects of a process share one database connection, guarded by a mutex, so each call is atomic with
// respect to other threads; one RegistryStore object itself belongs to one thread at a time. Other
// processes (a second editor, the installer) share the file through SQLite's WAL journal and a busy
// time-out. Every write is one transaction, so a crash keeps either the old or the new value, never a part;
// a thread that writes many values at once holds one transaction across them (RegistryTransaction).
// A failing database call raises ERegistryException naming the database file and SQLite's text for the
// first call that failed; answers about missing keys and values are results, not exceptions.
//
// The layers above turn failures into their callers' defaults, so the store keeps the first database failure
// of the run for the program to show (takeFirstFailure). A file that is not a settings database of this
// version, another program's SQLite file or one of a newer schema, is refused before anything in it changes.
#pragma once

#include <chrono>
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "core/exception.h"

/// The roots of the key tree. HKEY_USERS holds the ".DEFAULT" key, the default user's settings.
enum class RegistryRoot : std::uint32_t {
    ClassesRoot,   ///< HKEY_CLASSES_ROOT
    CurrentUser,   ///< HKEY_CURRENT_USER
    LocalMachine,  ///< HKEY_LOCAL_MACHINE
    Users,         ///< HKEY_USERS
};

/// Stored value types; the numbers are those of the original registry (REG_SZ, REG_BINARY, REG_DWORD).
enum class RegistryDataType : std::uint32_t {
    None = 0,     ///< no value
    String = 1,   ///< UTF-16 text, stored with its terminating zero
    Binary = 3,   ///< bytes
    Integer = 4,  ///< 32-bit number, 4 bytes little-endian
};

/// A value as stored: its type and its bytes.
struct RegistryValue {
    RegistryDataType type = RegistryDataType::None;
    std::vector<std::uint8_t> data;

    /// The bytes read as UTF-16 text up to the first zero unit, or all of them when there is none (an odd
    /// last byte is dropped). Whatever the stored bytes, the result is a complete, terminated text.
    std::u16string text() const;
    /// The number of an Integer value; false (out untouched) for another type or a size other than 4 bytes.
    bool integer(std::int32_t& out) const noexcept;
};

/// Raised for a failed database call, a wrong value type or a write the open key does not allow.
class ERegistryException : public Exception {
public:
    using Exception::Exception;
    const char16_t* className() const noexcept override { return u"ERegistryException"; }
};

class RegistryStore {
public:
    /// No key open; the database is opened on first use.
    explicit RegistryStore(RegistryRoot root = RegistryRoot::CurrentUser) noexcept;
    ~RegistryStore();
    RegistryStore(const RegistryStore&) = delete;
    RegistryStore& operator=(const RegistryStore&) = delete;

    RegistryRoot rootKey() const noexcept { return root_; }
    /// Closes the open key and changes the root.
    void setRootKey(RegistryRoot root) noexcept;

    // Keys.
    /// Opens the key with read and write access; with canCreate the missing keys of the path are created
    /// (in one transaction). False when the key does not exist and was not created; the key open before is
    /// closed then, so later value calls cannot reach it by mistake. An empty path opens the open key again
    /// (the root when none is open). Raises ERegistryException when the database fails.
    bool openKey(std::u16string_view path, bool canCreate);
    /// As openKey without creating; value writes on the key then raise ERegistryException.
    bool openKeyReadOnly(std::u16string_view path);
    void closeKey() noexcept;
    bool hasOpenKey() const noexcept;
    /// The open key's path from the root, without a leading backslash; empty when none is open.
    const std::u16string& currentPath() const noexcept { return path_; }
    /// Whether the key exists; an empty path asks about the open key (the root when none is open).
    bool keyExists(std::u16string_view path);
    /// Deletes the key with all its subkeys and values, in one statement. An empty path deletes the open
    /// key itself. False when the key does not exist or is a root. Raises ERegistryException when the
    /// database fails.
    bool deleteKey(std::u16string_view path);
    /// Whether the open key has subkeys; false when no key is open.
    bool hasSubKeys();
    /// Names of the open key's subkeys, sorted ignoring case; empty when no key is open.
    std::vector<std::u16string> keyNames();
    /// Names of the open key's values in the order they were created; empty when no key is open.
    std::vector<std::u16string> valueNames();

    // Values of the open key.
    /// False when no key is open or it has no such value.
    bool valueExists(std::u16string_view name);
    /// The stored type and bytes; false (out untouched) when no key is open or the value is missing.
    bool readValue(std::u16string_view name, RegistryValue& out);
    /// A String value's text (RegistryValue::text). Raises ERegistryException when the value is missing or
    /// of another type.
    std::u16string readString(std::u16string_view name);
    /// An Integer value. Raises ERegistryException when the value is missing, of another type or not
    /// 4 bytes long.
    std::int32_t readInteger(std::u16string_view name);
    /// A Binary value's bytes. Raises ERegistryException when the value is missing or of another type.
    std::vector<std::uint8_t> readBinary(std::u16string_view name);
    /// Writes (creates or replaces) a value; a replaced value keeps its name's case and its place in the
    /// enumeration. Raises ERegistryException when no key is open, the key is open read-only, the key has
    /// been deleted meanwhile, or the database fails.
    void writeString(std::u16string_view name, std::u16string_view text);
    void writeInteger(std::u16string_view name, std::int32_t value);
    void writeBinary(std::u16string_view name, const void* data, std::size_t size);
    /// False when no key is open or it has no such value. Raises ERegistryException for a read-only key or
    /// when the database fails.
    bool deleteValue(std::u16string_view name);
    /// Gives the value oldName the name newName, keeping its type and data, in one statement. Nothing
    /// happens when oldName is missing or newName already exists (also when the two differ only in case).
    /// Raises ERegistryException as deleteValue does.
    void renameValue(std::u16string_view oldName, std::u16string_view newName);

    // The database.
    /// The file the next open uses: $ZOLVANE_REGISTRY_DB when set and not empty, else
    /// $XDG_CONFIG_HOME/Brackenfold/registry.sqlite (XDG_CONFIG_HOME taken only when absolute), else
    /// ~/.config/Brackenfold/registry.sqlite.
    static std::string databasePath();
    /// Closes the shared connection; the next call opens databasePath() again. Keys that objects have open
    /// count as closed afterwards, and the first failure is forgotten (a new database has its own). For tests
    /// and for the installer after it changed the environment.
    static void reopenDatabase();
    /// The message of the first database failure of this run, once: the first ERegistryException raised
    /// because the database file could not be opened, read or written, or was refused (another program's
    /// file, a newer schema). Answers about keys and values (missing, wrong type, read-only, no key open) do
    /// not count. Empty when there was none, and on every call after the one that handed it out; a failure
    /// after the first is never handed out. Any thread may call it.
    static std::u16string takeFirstFailure();
    /// Test seam: the busy time-out, how long a call waits for a lock that another connection or another
    /// thread's transaction holds before it fails (5 s). Every thread's next call uses the new value; a
    /// negative one counts as 0.
    static void setBusyTimeout(std::chrono::milliseconds timeout) noexcept;
    static std::chrono::milliseconds busyTimeout() noexcept;

private:
    bool open(std::u16string_view path, bool canCreate, bool readOnly);
    void writeValue(std::u16string_view name, RegistryDataType type, const void* data, std::size_t size);
    /// The open key's id, 0 when none is open or it belongs to an earlier connection.
    std::int64_t currentKey() const noexcept;
    /// Where path starts: the root for an absolute path or when no key is open, else the open key.
    std::int64_t startKey(std::u16string_view path) const noexcept;

    RegistryRoot root_;
    std::int64_t key_ = 0;          ///< row id of the open key; 0 when none is open
    std::uint64_t generation_ = 0;  ///< connection generation the key id belongs to
    bool readOnly_ = false;
    std::u16string path_;
};

/// A pass: one thread reading or writing many settings in a row, such as the start-up read of all settings,
/// the save at exit or a string list loaded or saved. While another connection holds the database, a call
/// waits up to the busy time-out (5 s, RegistryStore::busyTimeout) before it fails. Within a pass only the
/// first such failure waits: once a call of the pass has waited the full time-out in vain, every later call of
/// the pass on this thread tries once and fails at once if the database is still locked (it succeeds when the
/// lock has gone). So a locked database costs one time-out per pass, not one per value.
///
/// The pass lasts from the construction of the outermost RegistryPass object on a thread to its end; passes
/// made inside it join it. Passes belong to their thread: calls of other threads wait as usual. Calls outside
/// any pass always wait the full time-out.
class RegistryPass {
public:
    RegistryPass() noexcept;
    ~RegistryPass();
    RegistryPass(const RegistryPass&) = delete;
    RegistryPass& operator=(const RegistryPass&) = delete;

    /// Whether the pass has given up waiting for the database.
    bool failingFast() const noexcept;
    /// Whether a database failure, as takeFirstFailure counts them, was raised on this thread since the pass
    /// began; a failure that a caller turned into a default counts too. Unlike takeFirstFailure it hands
    /// nothing out, so the run's first failure stays for the program's error report.
    bool failed() const noexcept;
};

/// One transaction across many calls of one thread, such as all the writes of the settings saved at exit:
/// one commit instead of one per value, and the writes of the scope land together or not at all. A crash
/// before the commit keeps every value as it was before the scope began.
///
/// Construction begins the transaction with BEGIN IMMEDIATE, waiting for the write lock up to the busy
/// time-out of the thread's pass (RegistryPass); it raises ERegistryException when the lock cannot be had
/// or the database fails, and then no transaction is open. Leaving the scope normally commits; leaving it by
/// an exception rolls everything back. commit() commits at once and raises ERegistryException after rolling
/// back when the commit fails; a commit that fails when the scope is left cannot raise, so it is rolled back
/// and noted as a database failure (takeFirstFailure, RegistryPass::failed). A failure that makes SQLite
/// roll the transaction back by itself (a full disk, an I/O error) rolls back the whole scope: later writes
/// in it raise, and so does the commit.
///
/// Until the commit the calls of this thread, through any RegistryStore object, run inside the transaction
/// and read what it has written. The connection is shared by the process, so while the transaction is open
/// the calls of other threads wait for it to end, up to the busy time-out of their own pass, as another
/// process waits for the write lock; no other thread ever runs inside the transaction or reads what it has
/// not committed. Other processes read the values as they were before it until the commit.
///
/// A transaction made while the thread has one open nests inside it as a savepoint: leaving it normally (or
/// commit()) keeps its writes for the outer commit, leaving it by an exception undoes only its own writes.
/// Scopes end in the reverse order of their making. A rollback that undoes a key made in it closes every
/// open key of the process, as reopenDatabase does, because that key's id can be handed out again.
/// reopenDatabase rolls back an open transaction; its commit then raises.
class RegistryTransaction {
public:
    RegistryTransaction();
    ~RegistryTransaction();
    RegistryTransaction(const RegistryTransaction&) = delete;
    RegistryTransaction& operator=(const RegistryTransaction&) = delete;

    /// Commits the scope's writes now (a nested scope: keeps them for the outer commit). Nothing happens
    /// once the scope has ended. Raises ERegistryException, after rolling back, when the commit fails.
    void commit();

private:
    void end(bool commit);

    std::uint64_t serial_ = 0;       ///< the transaction this scope belongs to
    std::int64_t keysAtStart_ = 0;   ///< keys made in the transaction before a nested scope began
    int uncaught_ = 0;               ///< exceptions in flight when the scope began
    bool outermost_ = false;
    bool ended_ = false;
};
