// registrystore_test.cpp - the settings registry on SQLite: keys, values, the database file, crashes and
// two writing processes.
#include "platform/base/registrystore.h"

#include "core/char16.h"
#include "tests/testsupport/registrytest.h"

#include <gtest/gtest.h>

#include <sqlite3.h>

#include <array>
#include <atomic>
#include <cerrno>
#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <future>
#include <memory>
#include <mutex>
#include <optional>
#include <set>
#include <stdexcept>
#include <string>
#include <thread>
#include <vector>

#include <poll.h>
#include <signal.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

namespace {

/// The registry fixture with raw access to the database file, as another program would have.
class RawRegistryTest : public RegistryTest {
protected:
    /// Runs SQL with one blob parameter on a connection of its own, as another program would.
    void rawExec(const char* sql, const std::string& blob = {}) {
        sqlite3* db = nullptr;
        ASSERT_EQ(sqlite3_open(dbPath_.c_str(), &db), SQLITE_OK);
        sqlite3_stmt* stmt = nullptr;
        ASSERT_EQ(sqlite3_prepare_v2(db, sql, -1, &stmt, nullptr), SQLITE_OK) << sqlite3_errmsg(db);
        if (sqlite3_bind_parameter_count(stmt) > 0)
            sqlite3_bind_blob(stmt, 1, blob.data(), int(blob.size()), SQLITE_TRANSIENT);
        EXPECT_EQ(sqlite3_step(stmt), SQLITE_DONE) << sqlite3_errmsg(db);
        sqlite3_finalize(stmt);
        sqlite3_close(db);
    }

    std::string pragma(const char* sql) {
        sqlite3* db = nullptr;
        EXPECT_EQ(sqlite3_open(dbPath_.c_str(), &db), SQLITE_OK);
        sqlite3_stmt* stmt = nullptr;
        std::string result;
        if (sqlite3_prepare_v2(db, sql, -1, &stmt, nullptr) == SQLITE_OK && sqlite3_step(stmt) == SQLITE_ROW)
            result = reinterpret_cast<const char*>(sqlite3_column_text(stmt, 0));
        sqlite3_finalize(stmt);
        sqlite3_close(db);
        return result;
    }

};

std::string bytesOf(std::u16string_view text) {
    return std::string(reinterpret_cast<const char*>(text.data()), text.size() * 2);
}

// ---- the database file ----

TEST_F(RawRegistryTest, DatabasePathFollowsTheEnvironment) {
    EXPECT_EQ(RegistryStore::databasePath(), dbPath_);
    EnvGuard noDb("ZOLVANE_REGISTRY_DB", "");
    {
        EnvGuard xdg("XDG_CONFIG_HOME", "/cfg/x");
        EXPECT_EQ(RegistryStore::databasePath(), "/cfg/x/Brackenfold/registry.sqlite");
    }
    EnvGuard home("HOME", "/home/someone");
    for (const char* relative : {"relative/cfg", ""}) {
        EnvGuard xdg("XDG_CONFIG_HOME", relative);
        EXPECT_EQ(RegistryStore::databasePath(), "/home/someone/.config/Brackenfold/registry.sqlite") << relative;
    }
}

TEST_F(RawRegistryTest, DefaultLocationIsCreatedPrivateWithAWalJournal) {
    const std::string config = folder_ + "/config";
    EnvGuard noDb("ZOLVANE_REGISTRY_DB", nullptr);
    EnvGuard xdg("XDG_CONFIG_HOME", config.c_str());
    RegistryStore::reopenDatabase();
    RegistryStore store;
    ASSERT_TRUE(store.openKey(u"Software", true));
    store.writeInteger(u"x", 1);

    struct stat info {};
    ASSERT_EQ(stat((config + "/Brackenfold").c_str(), &info), 0);
    EXPECT_EQ(info.st_mode & 0777, 0700u);
    const std::string file = config + "/Brackenfold/registry.sqlite";
    for (const std::string& path : {file, file + "-wal"}) {
        ASSERT_EQ(stat(path.c_str(), &info), 0) << path;
        EXPECT_EQ(info.st_mode & 0777, 0600u) << path;
    }
    dbPath_ = file;
    EXPECT_EQ(pragma("PRAGMA journal_mode"), "wal");
    RegistryStore::reopenDatabase();
}

TEST_F(RawRegistryTest, AFileThatIsNoDatabaseRaisesWithItsName) {
    {
        std::FILE* f = std::fopen(dbPath_.c_str(), "wb");
        ASSERT_NE(f, nullptr);
        std::fputs("this is not a database, just some text that fills a page or so", f);
        std::fclose(f);
    }
    RegistryStore::reopenDatabase();
    RegistryStore store;
    try {
        store.openKey(u"Software", true);
        FAIL() << "no exception";
    } catch (const ERegistryException& e) {
        EXPECT_NE(std::string(e.what()).find(dbPath_), std::string::npos) << e.what();
        EXPECT_EQ(std::u16string(e.className()), u"ERegistryException");
    }
}

/// The file's bytes, to show that a refused database is left exactly as it was.
std::string fileBytes(const std::string& path) {
    std::string bytes;
    if (std::FILE* f = std::fopen(path.c_str(), "rb")) {
        char buffer[4096];
        for (std::size_t n; (n = std::fread(buffer, 1, sizeof buffer, f)) > 0;) bytes.append(buffer, n);
        std::fclose(f);
    }
    return bytes;
}

// A database of another program, or one of a newer version of this one, is refused before anything in it
// changes: no tables added, no schema version stamped, its journal mode kept.
TEST_F(RawRegistryTest, AForeignOrNewerDatabaseIsRefusedAndLeftUntouched) {
    struct Case {
        const char* name;
        bool ours;            // made by this store first, else by another program in rollback-journal mode
        const char* sql;      // then changed by another connection
        const char* journal;  // the journal mode it must keep
        const char* message;  // part of the refusal
    };
    const Case cases[] = {
        {"foreign", false, "CREATE TABLE notes(id INTEGER PRIMARY KEY, body TEXT); INSERT INTO notes(body) VALUES ('x')",
         "delete", "not a settings database"},
        {"foreign with a version", false, "CREATE TABLE keys(id INTEGER); PRAGMA user_version = 1", "delete",
         "not a settings database"},
        {"newer schema", true, "PRAGMA user_version = 2", "wal", "schema version 2"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        RegistryStore::reopenDatabase();
        std::filesystem::remove(dbPath_);
        if (c.ours) {
            RegistryStore store;
            ASSERT_TRUE(store.openKey(u"Software", true));
            store.writeInteger(u"kept", 7);
            RegistryStore::reopenDatabase();
        }
        sqlite3* db = nullptr;
        ASSERT_EQ(sqlite3_open(dbPath_.c_str(), &db), SQLITE_OK);
        EXPECT_EQ(sqlite3_exec(db, c.sql, nullptr, nullptr, nullptr), SQLITE_OK) << sqlite3_errmsg(db);
        sqlite3_close(db);
        const std::string before = fileBytes(dbPath_);
        ASSERT_FALSE(before.empty());

        RegistryStore store;
        try {
            store.openKey(u"Software", true);
            ADD_FAILURE() << "no exception";
        } catch (const ERegistryException& e) {
            EXPECT_NE(std::string(e.what()).find(dbPath_), std::string::npos) << e.what();
            EXPECT_NE(std::string(e.what()).find(c.message), std::string::npos) << e.what();
        }
        RegistryStore::reopenDatabase();
        EXPECT_TRUE(fileBytes(dbPath_) == before) << "the refused file was changed";
        EXPECT_EQ(pragma("PRAGMA journal_mode"), c.journal);
    }
}

// ---- failures: reported once, and one wait per pass ----

TEST_F(RawRegistryTest, TheFirstDatabaseFailureIsHandedOutOnce) {
    RegistryStore store;
    RegistryPass pass;
    EXPECT_THROW(store.readString(u"missing"), ERegistryException);  // answers, not database failures
    EXPECT_THROW(store.writeInteger(u"x", 1), ERegistryException);
    EXPECT_EQ(RegistryStore::takeFirstFailure(), u"");
    EXPECT_FALSE(pass.failed());

    RegistryStore::reopenDatabase();  // closing writes the journal back: the file is replaced after it
    {
        std::FILE* f = std::fopen(dbPath_.c_str(), "wb");
        ASSERT_NE(f, nullptr);
        std::fputs("this is not a database, just some text that fills a page or so", f);
        std::fclose(f);
    }
    std::string first;
    try {
        store.openKey(u"Software", true);
    } catch (const ERegistryException& e) {
        first = e.what();
    }
    EXPECT_THROW(store.keyExists(u"Other"), ERegistryException);
    const std::u16string failure = RegistryStore::takeFirstFailure();
    EXPECT_EQ(utf16ToUtf8(failure), first);
    EXPECT_NE(first.find(dbPath_), std::string::npos) << first;
    EXPECT_EQ(RegistryStore::takeFirstFailure(), u"");  // once
    EXPECT_TRUE(pass.failed());                          // the pass keeps its own record
    EXPECT_THROW(store.keyExists(u"Other"), ERegistryException);
    EXPECT_EQ(RegistryStore::takeFirstFailure(), u"");  // the first of the run only
    RegistryStore::reopenDatabase();                    // a new database starts over
    EXPECT_THROW(store.keyExists(u"Other"), ERegistryException);
    EXPECT_NE(RegistryStore::takeFirstFailure(), u"");
}

// A lock held by another connection, or by another thread's transaction, fails a call after the busy time-out
// that is in force, not after the default 5 s.
TEST_F(RawRegistryTest, ALockHeldElsewhereFailsACallAfterTheBusyTimeOut) {
    const BusyTimeoutGuard busy(std::chrono::milliseconds(200));
    RegistryStore store;
    ASSERT_TRUE(store.openKey(u"Locked", true));
    const auto waitedForAWrite = [&] {
        const auto began = std::chrono::steady_clock::now();
        EXPECT_THROW(store.writeInteger(u"x", 1), ERegistryException);
        return std::chrono::steady_clock::now() - began;
    };

    sqlite3* other = nullptr;
    ASSERT_EQ(sqlite3_open(dbPath_.c_str(), &other), SQLITE_OK);
    ASSERT_EQ(sqlite3_exec(other, "BEGIN IMMEDIATE", nullptr, nullptr, nullptr), SQLITE_OK);
    EXPECT_LT(waitedForAWrite(), std::chrono::seconds(4)) << "another connection";
    sqlite3_exec(other, "ROLLBACK", nullptr, nullptr, nullptr);
    sqlite3_close(other);

    std::promise<void> begun;
    std::promise<void> done;
    std::thread holder([&] {
        RegistryTransaction transaction;
        begun.set_value();
        done.get_future().wait();
    });
    begun.get_future().wait();
    EXPECT_LT(waitedForAWrite(), std::chrono::seconds(4)) << "another thread's transaction";
    done.set_value();
    holder.join();
}

// Another connection holds the write lock. The first write of a pass waits the busy time-out and fails; the
// later writes of that pass try once without waiting, so a lock released while one of them would have waited
// does not save it. After the pass every call waits again.
TEST_F(RawRegistryTest, AfterOneBusyTimeOutAPassFailsFast) {
    const BusyTimeoutGuard busy(std::chrono::seconds(1));  // longer than the 500 ms after which the lock goes
    RegistryStore store;
    ASSERT_TRUE(store.openKey(u"Locked", true));
    sqlite3* other = nullptr;
    ASSERT_EQ(sqlite3_open(dbPath_.c_str(), &other), SQLITE_OK);
    ASSERT_EQ(sqlite3_exec(other, "BEGIN IMMEDIATE", nullptr, nullptr, nullptr), SQLITE_OK);

    std::optional<RegistryPass> pass;
    pass.emplace();
    EXPECT_FALSE(pass->failingFast());
    try {
        store.writeInteger(u"first", 1);
        ADD_FAILURE() << "no exception";
    } catch (const ERegistryException& e) {
        EXPECT_NE(std::string(e.what()).find("locked"), std::string::npos) << e.what();
    }
    EXPECT_TRUE(pass->failingFast());
    EXPECT_TRUE(pass->failed());
    EXPECT_NE(RegistryStore::takeFirstFailure(), u"");
    EXPECT_THROW(RegistryTransaction{}, ERegistryException);  // its BEGIN does not wait either

    // The other connection lets go half a second from now, or as soon as the write below has returned.
    std::mutex mutex;
    std::condition_variable changed;
    bool returned = false;
    std::thread releaser([&] {
        std::unique_lock<std::mutex> lock(mutex);
        changed.wait_for(lock, std::chrono::milliseconds(500), [&] { return returned; });
        sqlite3_exec(other, "ROLLBACK", nullptr, nullptr, nullptr);
    });
    bool secondWritten = true;
    try {
        store.writeInteger(u"second", 2);
    } catch (const ERegistryException&) {
        secondWritten = false;
    }
    {
        std::lock_guard<std::mutex> lock(mutex);
        returned = true;
    }
    changed.notify_one();
    releaser.join();
    sqlite3_close(other);
    EXPECT_FALSE(secondWritten) << "the second write of the pass waited for the lock";

    store.writeInteger(u"third", 3);  // failing fast is not refusing: an unlocked database is written
    EXPECT_EQ(store.readInteger(u"third"), 3);
    {
        RegistryPass inner;  // an inner pass joins the outer one
        EXPECT_TRUE(inner.failingFast());
    }
    EXPECT_TRUE(pass->failingFast());
    pass.reset();
    RegistryPass next;  // the pass has ended: the next one waits again
    EXPECT_FALSE(next.failingFast());
    EXPECT_FALSE(next.failed());
}

TEST_F(RawRegistryTest, ReopeningClosesOpenKeys) {
    RegistryStore store;
    ASSERT_TRUE(store.openKey(u"A", true));
    RegistryStore::reopenDatabase();
    EXPECT_FALSE(store.hasOpenKey());
    EXPECT_THROW(store.writeInteger(u"x", 1), ERegistryException);
}

// ---- transactions ----

/// The rows of vals as another connection sees them.
int committedValues(const std::string& path) {
    sqlite3* db = nullptr;
    EXPECT_EQ(sqlite3_open(path.c_str(), &db), SQLITE_OK);
    sqlite3_stmt* stmt = nullptr;
    int count = -1;
    if (sqlite3_prepare_v2(db, "SELECT count(*) FROM vals", -1, &stmt, nullptr) == SQLITE_OK &&
        sqlite3_step(stmt) == SQLITE_ROW)
        count = sqlite3_column_int(stmt, 0);
    sqlite3_finalize(stmt);
    sqlite3_close(db);
    return count;
}

// Inside the transaction this thread reads its writes through any store object. Another connection sees none
// of them and cannot take the write lock; another thread of this process waits instead of running inside the
// transaction. All of it lands with one commit.
TEST_F(RawRegistryTest, ATransactionIsSeenByOthersOnlyOnceItCommits) {
    RegistryStore store;
    ASSERT_TRUE(store.openKey(u"Pass", true));
    store.writeInteger(u"before", 1);
    const int committedBefore = committedValues(dbPath_);
    sqlite3* other = nullptr;
    ASSERT_EQ(sqlite3_open(dbPath_.c_str(), &other), SQLITE_OK);  // no busy time-out: it answers at once

    std::mutex mutex;
    std::condition_variable changed;
    bool readerDone = false;
    std::atomic<bool> committing{false};
    bool readerSawTheCommit = false;
    std::int32_t readerValue = -1;
    std::thread reader;
    {
        RegistryTransaction transaction;
        store.writeInteger(u"a", 2);
        RegistryStore made;
        ASSERT_TRUE(made.openKey(u"\\Pass\\Made", true));
        made.writeString(u"s", u"text");
        EXPECT_EQ(made.readString(u"s"), u"text");
        RegistryStore second;
        ASSERT_TRUE(second.openKeyReadOnly(u"Pass"));
        EXPECT_EQ(second.readInteger(u"a"), 2);
        EXPECT_TRUE(second.keyExists(u"Made"));

        EXPECT_EQ(committedValues(dbPath_), committedBefore);
        EXPECT_EQ(sqlite3_exec(other, "BEGIN IMMEDIATE", nullptr, nullptr, nullptr), SQLITE_BUSY);

        reader = std::thread([&] {
            std::int32_t value = -1;
            try {
                RegistryStore s;
                if (s.openKeyReadOnly(u"Pass")) value = s.readInteger(u"a");
            } catch (const ERegistryException&) {
            }
            const bool afterCommit = committing.load();
            std::lock_guard<std::mutex> lock(mutex);
            readerValue = value;
            readerSawTheCommit = afterCommit;
            readerDone = true;
            changed.notify_one();
        });
        {
            std::unique_lock<std::mutex> lock(mutex);
            EXPECT_FALSE(changed.wait_for(lock, std::chrono::milliseconds(200), [&] { return readerDone; }))
                << "another thread read inside the transaction";
        }
        committing = true;
    }
    reader.join();
    EXPECT_TRUE(readerSawTheCommit);
    EXPECT_EQ(readerValue, 2);
    EXPECT_EQ(committedValues(dbPath_), committedBefore + 2);
    EXPECT_EQ(sqlite3_exec(other, "BEGIN IMMEDIATE", nullptr, nullptr, nullptr), SQLITE_OK);
    sqlite3_exec(other, "ROLLBACK", nullptr, nullptr, nullptr);
    sqlite3_close(other);
    EXPECT_TRUE(store.hasOpenKey());  // a commit closes no key
}

// A scope left by an exception, a commit() that fails, and a scope whose commit fails when it is left: none
// of their writes or keys remain. A commit fails here on a deferred foreign key that a trigger breaks for
// every Binary value written. Keys made in the scope are gone, so every open key counts as closed.
TEST_F(RawRegistryTest, AFailedTransactionLeavesNothing) {
    enum class End { Exception, Commit, ScopeEnd };
    {
        RegistryStore seed;
        ASSERT_TRUE(seed.openKey(u"Pass", true));
        seed.writeInteger(u"before", 1);
    }
    rawExec("CREATE TABLE poison(k INTEGER REFERENCES keys(id) DEFERRABLE INITIALLY DEFERRED)");
    rawExec("CREATE TRIGGER poisoned AFTER INSERT ON vals WHEN NEW.type = 3 BEGIN INSERT INTO poison VALUES (-1); END");
    const int committedBefore = committedValues(dbPath_);
    for (End end : {End::Exception, End::Commit, End::ScopeEnd}) {
        SCOPED_TRACE(static_cast<int>(end));
        RegistryStore::reopenDatabase();  // forgets the failure of the case before
        RegistryPass pass;
        RegistryStore store;
        RegistryStore made;
        ASSERT_TRUE(store.openKey(u"Pass", true));
        try {
            RegistryTransaction transaction;
            store.writeInteger(u"before", 2);
            ASSERT_TRUE(made.openKey(u"\\Pass\\Made\\Deeper", true));
            made.writeInteger(u"x", 1);
            if (end == End::Exception) throw std::runtime_error("the pass ends by an exception");
            made.writeBinary(u"poison", "x", 1);
            if (end == End::Commit) {
                EXPECT_THROW(transaction.commit(), ERegistryException);
            }
        } catch (const std::runtime_error&) {
        }
        EXPECT_EQ(pass.failed(), end != End::Exception);
        EXPECT_EQ(RegistryStore::takeFirstFailure().empty(), end == End::Exception);
        EXPECT_FALSE(made.hasOpenKey());
        EXPECT_FALSE(store.hasOpenKey());
        EXPECT_EQ(committedValues(dbPath_), committedBefore);
        ASSERT_TRUE(store.openKey(u"Pass", false));
        EXPECT_EQ(store.readInteger(u"before"), 1);
        EXPECT_FALSE(store.keyExists(u"Made"));
    }
}

// A failure that makes SQLite roll the whole transaction back by itself (here a trigger's RAISE(ROLLBACK)):
// the writes after it are refused rather than committed one by one, and the commit raises.
TEST_F(RawRegistryTest, AfterSqliteRolledTheTransactionBackItsWritesAreRefused) {
    RegistryStore store;
    ASSERT_TRUE(store.openKey(u"Pass", true));
    rawExec("CREATE TRIGGER refused BEFORE INSERT ON vals WHEN NEW.type = 3 BEGIN SELECT RAISE(ROLLBACK, 'no'); END");
    RegistryPass pass;
    RegistryTransaction transaction;
    store.writeInteger(u"a", 1);
    EXPECT_THROW(store.writeBinary(u"b", "x", 1), ERegistryException);
    EXPECT_TRUE(pass.failed());
    EXPECT_FALSE(store.valueExists(u"a"));
    EXPECT_THROW(store.writeInteger(u"c", 3), ERegistryException);
    EXPECT_THROW(store.deleteKey(u"\\Pass"), ERegistryException);
    EXPECT_THROW(transaction.commit(), ERegistryException);
    EXPECT_FALSE(store.valueExists(u"c"));
    store.writeInteger(u"d", 4);  // after the scope each write is its own transaction again
    EXPECT_EQ(store.readInteger(u"d"), 4);
}

// A nested scope is a savepoint: its writes wait for the outer commit, and an exception undoes only its own.
TEST_F(RawRegistryTest, NestedTransactionsJoinTheOuterOne) {
    RegistryStore store;
    ASSERT_TRUE(store.openKey(u"Nest", true));
    const int committedBefore = committedValues(dbPath_);
    {
        RegistryTransaction outer;
        store.writeInteger(u"outer", 1);
        {
            RegistryTransaction inner;
            store.writeInteger(u"left", 2);
        }
        {
            RegistryTransaction inner;
            store.writeInteger(u"committed", 3);
            inner.commit();
            store.writeInteger(u"afterInnerCommit", 4);  // belongs to the outer scope now
        }
        try {
            RegistryTransaction inner;
            store.writeInteger(u"undone", 5);
            store.writeInteger(u"outer", 9);
            throw std::runtime_error("inner scope fails");
        } catch (const std::runtime_error&) {
        }
        EXPECT_FALSE(store.valueExists(u"undone"));
        EXPECT_EQ(store.readInteger(u"outer"), 1);
        EXPECT_TRUE(store.hasOpenKey());  // the undone savepoint made no key
        EXPECT_EQ(committedValues(dbPath_), committedBefore);
    }
    EXPECT_EQ(committedValues(dbPath_), committedBefore + 4);
    for (const char16_t* name : {u"outer", u"left", u"committed", u"afterInnerCommit"})
        EXPECT_TRUE(store.valueExists(name)) << utf16ToUtf8(name);

    try {
        RegistryTransaction outer;
        {
            RegistryTransaction inner;
            store.writeInteger(u"innerOfAFailedOuter", 6);
        }
        throw std::runtime_error("outer scope fails");
    } catch (const std::runtime_error&) {
    }
    EXPECT_FALSE(store.valueExists(u"innerOfAFailedOuter"));
}

TEST_F(RawRegistryTest, ReopeningRollsBackAnOpenTransaction) {
    RegistryStore store;
    ASSERT_TRUE(store.openKey(u"Pass", true));
    RegistryTransaction transaction;
    store.writeInteger(u"a", 1);
    RegistryStore::reopenDatabase();
    EXPECT_THROW(transaction.commit(), ERegistryException);
    ASSERT_TRUE(store.openKey(u"\\Pass", false));
    EXPECT_FALSE(store.valueExists(u"a"));
}

// ---- keys ----

TEST_F(RawRegistryTest, KeyPathsIgnoreCaseAndKeepTheFirstSpelling) {
    RegistryStore store;
    ASSERT_TRUE(store.openKey(u"Software\\Brackenfold\\\u00C4rger", true));
    EXPECT_EQ(store.currentPath(), u"Software\\Brackenfold\\\u00C4rger");
    store.closeKey();
    // Other case, non-ASCII letters folded by the system's case rule, doubled and trailing separators.
    ASSERT_TRUE(store.openKey(u"\\SOFTWARE\\\\brackenfold\\\u00E4RGER\\", false));
    ASSERT_TRUE(store.openKey(u"\\software", false));
    EXPECT_EQ(store.keyNames(), std::vector<std::u16string>{u"Brackenfold"});
    EXPECT_TRUE(store.keyExists(u"BRACKENFOLD\\\u00C4rger"));
    EXPECT_FALSE(store.keyExists(u"Brackenfold\\Other"));
}

TEST_F(RawRegistryTest, RelativePathsStartAtTheOpenKey) {
    RegistryStore store;
    ASSERT_TRUE(store.openKey(u"A", true));
    ASSERT_TRUE(store.openKey(u"B", true));  // A\B
    EXPECT_EQ(store.currentPath(), u"A\\B");
    ASSERT_TRUE(store.openKey(u"\\C", true));  // from the root
    EXPECT_EQ(store.currentPath(), u"C");
    EXPECT_TRUE(store.keyExists(u"\\A\\B"));
    EXPECT_FALSE(store.keyExists(u"\\B"));
    EXPECT_FALSE(store.keyExists(u"A"));  // C\A
}

TEST_F(RawRegistryTest, FailedOpenClosesThePreviousKey) {
    RegistryStore store;
    ASSERT_TRUE(store.openKey(u"A", true));
    EXPECT_FALSE(store.openKey(u"\\Missing", false));
    EXPECT_FALSE(store.hasOpenKey());
    EXPECT_THROW(store.writeInteger(u"x", 1), ERegistryException);
    EXPECT_FALSE(store.openKeyReadOnly(u"\\Missing"));
    EXPECT_FALSE(store.keyExists(u"\\Missing"));  // opening without create made nothing
}

TEST_F(RawRegistryTest, RootsAreSeparateAndTheDefaultUserExists) {
    RegistryStore users(RegistryRoot::Users);
    EXPECT_TRUE(users.keyExists(u".default"));
    RegistryStore user;
    ASSERT_TRUE(user.openKey(u"Same", true));
    user.writeInteger(u"v", 1);
    RegistryStore machine(RegistryRoot::LocalMachine);
    EXPECT_FALSE(machine.keyExists(u"Same"));
    machine.setRootKey(RegistryRoot::CurrentUser);
    EXPECT_TRUE(machine.keyExists(u"Same"));
}

TEST_F(RawRegistryTest, DeleteKeyTakesSubkeysAndValues) {
    RegistryStore store;
    ASSERT_TRUE(store.openKey(u"Top\\Mid\\Leaf", true));
    store.writeString(u"s", u"deep");
    ASSERT_TRUE(store.openKey(u"\\Top\\Mid", false));
    store.writeInteger(u"n", 2);
    ASSERT_TRUE(store.openKey(u"\\Top\\Keep", true));
    store.closeKey();

    EXPECT_TRUE(store.deleteKey(u"top\\MID"));
    EXPECT_FALSE(store.keyExists(u"Top\\Mid\\Leaf"));
    EXPECT_FALSE(store.keyExists(u"Top\\Mid"));
    EXPECT_TRUE(store.keyExists(u"Top\\Keep"));
    EXPECT_EQ(pragma("SELECT count(*) FROM vals"), "0");
    EXPECT_FALSE(store.deleteKey(u"Top\\Mid"));
    EXPECT_FALSE(store.deleteKey(u""));  // a root is never deleted
    EXPECT_FALSE(store.deleteKey(u"\\"));
}

TEST_F(RawRegistryTest, WritingToADeletedKeyFailsInsteadOfReachingANewOne) {
    RegistryStore holder;
    ASSERT_TRUE(holder.openKey(u"Gone", true));
    RegistryStore other;
    ASSERT_TRUE(other.deleteKey(u"Gone"));
    ASSERT_TRUE(other.openKey(u"Fresh", true));  // must not get the deleted key's id
    EXPECT_FALSE(holder.valueExists(u"x"));
    EXPECT_THROW(holder.writeInteger(u"x", 1), ERegistryException);
    EXPECT_THROW(holder.openKey(u"Child", true), ERegistryException);
    EXPECT_TRUE(other.valueNames().empty());
}

TEST_F(RawRegistryTest, DeletingTheOpenKeyItself) {
    RegistryStore store;
    ASSERT_TRUE(store.openKey(u"Self\\Sub", true));
    ASSERT_TRUE(store.openKey(u"\\Self", false));
    EXPECT_TRUE(store.hasSubKeys());
    EXPECT_TRUE(store.deleteKey(u""));
    EXPECT_FALSE(store.keyExists(u"\\Self"));
}

// ---- values ----

TEST_F(RawRegistryTest, ValuesRoundTripByType) {
    RegistryStore store;
    ASSERT_TRUE(store.openKey(u"Types", true));
    const std::uint8_t bytes[] = {0, 1, 0, 255, 7};
    store.writeString(u"text", u"caf\u00E9 \U0001F600");
    store.writeString(u"empty", u"");
    store.writeInteger(u"negative", -5);
    store.writeBinary(u"bytes", bytes, sizeof bytes);
    store.writeBinary(u"none", nullptr, 0);
    store.writeString(u"", u"the default value");

    EXPECT_EQ(store.readString(u"TEXT"), u"caf\u00E9 \U0001F600");
    EXPECT_EQ(store.readString(u"empty"), u"");
    EXPECT_EQ(store.readInteger(u"Negative"), -5);
    EXPECT_EQ(store.readBinary(u"bytes"), std::vector<std::uint8_t>(std::begin(bytes), std::end(bytes)));
    EXPECT_TRUE(store.readBinary(u"none").empty());
    EXPECT_EQ(store.readString(u""), u"the default value");

    RegistryValue raw;
    ASSERT_TRUE(store.readValue(u"negative", raw));
    EXPECT_EQ(raw.type, RegistryDataType::Integer);
    EXPECT_EQ(raw.data, (std::vector<std::uint8_t>{0xFB, 0xFF, 0xFF, 0xFF}));
    ASSERT_TRUE(store.readValue(u"text", raw));
    EXPECT_EQ(raw.data.size(), 2 * 8u);  // stored with its terminating zero
    EXPECT_FALSE(store.readValue(u"missing", raw));
}

TEST_F(RawRegistryTest, TypedReadsRefuseOtherTypesAndMissingValues) {
    RegistryStore store;
    ASSERT_TRUE(store.openKey(u"Types", true));
    store.writeString(u"s", u"12");
    store.writeInteger(u"n", 12);
    EXPECT_THROW(store.readInteger(u"s"), ERegistryException);
    EXPECT_THROW(store.readString(u"n"), ERegistryException);
    EXPECT_THROW(store.readBinary(u"n"), ERegistryException);
    EXPECT_THROW(store.readString(u"missing"), ERegistryException);
    rawExec("UPDATE vals SET data = ?1 WHERE type = 4", "\x01\x02");
    EXPECT_THROW(store.readInteger(u"n"), ERegistryException);
}

TEST_F(RawRegistryTest, ValueNamesIgnoreCaseAndKeepFirstSpellingAndOrder) {
    RegistryStore store;
    ASSERT_TRUE(store.openKey(u"Names", true));
    store.writeInteger(u"Zeta", 1);
    store.writeInteger(u"\u00C9cole", 2);
    store.writeInteger(u"alpha", 3);
    store.writeInteger(u"ZETA", 4);          // replaces Zeta, keeps its spelling and place
    store.writeString(u"\u00E9COLE", u"x");  // É and é are one name
    EXPECT_EQ(store.valueNames(), (std::vector<std::u16string>{u"Zeta", u"\u00C9cole", u"alpha"}));
    EXPECT_EQ(store.readInteger(u"zeta"), 4);
    EXPECT_EQ(store.readString(u"\u00C9cole"), u"x");
    EXPECT_TRUE(store.valueExists(u"ALPHA"));
    EXPECT_TRUE(store.deleteValue(u"Alpha"));
    EXPECT_FALSE(store.deleteValue(u"alpha"));
    EXPECT_FALSE(store.valueExists(u"alpha"));
}

TEST_F(RawRegistryTest, KeyNamesAreSortedIgnoringCase) {
    RegistryStore store;
    for (const char16_t* name : {u"\\List\\beta", u"\\List\\Alpha", u"\\List\\gamma", u"\\List\\BETA2"})
        ASSERT_TRUE(store.openKey(name, true));
    ASSERT_TRUE(store.openKey(u"\\List", false));
    EXPECT_EQ(store.keyNames(), (std::vector<std::u16string>{u"Alpha", u"beta", u"BETA2", u"gamma"}));
    EXPECT_TRUE(store.valueNames().empty());
}

TEST_F(RawRegistryTest, RenameValueKeepsDataAndNeverOverwrites) {
    RegistryStore store;
    ASSERT_TRUE(store.openKey(u"Rename", true));
    store.writeString(u"", u"old viewer");
    store.writeInteger(u"taken", 1);
    store.renameValue(u"", u"Kept");
    EXPECT_FALSE(store.valueExists(u""));
    EXPECT_EQ(store.readString(u"kept"), u"old viewer");
    store.renameValue(u"kept", u"TAKEN");  // the target exists: nothing happens
    EXPECT_EQ(store.readString(u"Kept"), u"old viewer");
    EXPECT_EQ(store.readInteger(u"taken"), 1);
    store.renameValue(u"kept", u"KEPT");  // only the case differs: nothing happens
    EXPECT_EQ(store.valueNames(), (std::vector<std::u16string>{u"Kept", u"taken"}));  // a rename keeps the place
    store.renameValue(u"missing", u"new");
    EXPECT_FALSE(store.valueExists(u"new"));
}

TEST_F(RawRegistryTest, WithoutAWritableKeyWritesRaise) {
    RegistryStore store;
    EXPECT_FALSE(store.valueExists(u"x"));
    EXPECT_TRUE(store.valueNames().empty());
    EXPECT_FALSE(store.hasSubKeys());
    EXPECT_THROW(store.writeString(u"x", u"y"), ERegistryException);
    EXPECT_FALSE(store.deleteValue(u"x"));

    ASSERT_TRUE(store.openKey(u"RO", true));
    store.writeInteger(u"x", 1);
    ASSERT_TRUE(store.openKeyReadOnly(u"\\RO"));
    EXPECT_EQ(store.readInteger(u"x"), 1);
    EXPECT_THROW(store.writeInteger(u"x", 2), ERegistryException);
    EXPECT_THROW(store.deleteValue(u"x"), ERegistryException);
    EXPECT_THROW(store.renameValue(u"x", u"y"), ERegistryException);
    EXPECT_EQ(store.readInteger(u"x"), 1);
}

// Stored text is always handed out complete and terminated, whatever bytes another program left there.
TEST(RegistryValue, TextEndsAtTheFirstZeroOrWithTheBytes) {
    struct Case {
        std::string bytes;
        std::u16string text;
    };
    const Case cases[] = {
        {std::string("a\0b\0\0\0", 6), u"ab"},     // as written: with its terminator
        {std::string("a\0b\0", 4), u"ab"},         // no terminator
        {std::string("a\0b", 3), u"a"},            // odd size: the half unit is dropped
        {std::string("a\0\0\0c\0\0\0", 8), u"a"},  // text after the first zero is not part of it
        {std::string(), u""},
        {std::string("\x3D\xD8", 2), u"\xD83D"},  // a lone surrogate comes back as stored
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.bytes.size());
        RegistryValue v{RegistryDataType::String, std::vector<std::uint8_t>(c.bytes.begin(), c.bytes.end())};
        EXPECT_EQ(v.text(), c.text);
    }
}

TEST_F(RawRegistryTest, UnterminatedStoredStringReadsTerminated) {
    RegistryStore store;
    ASSERT_TRUE(store.openKey(u"Seeded", true));
    store.writeString(u"s", u"placeholder");
    rawExec("UPDATE vals SET data = ?1", bytesOf(u"abc") + "d");  // no terminator, odd size
    EXPECT_EQ(store.readString(u"s"), u"abc");
}

// ---- two processes ----

/// A forked child that is killed and reaped when the object ends, so a failing test never leaves it running.
class Child {
public:
    template <class F>
    explicit Child(F body) {
        int done[2];
        if (pipe(done) != 0) return;
        pid_ = fork();
        if (pid_ == 0) {
            ::close(done[0]);  // the write end stays open until this process ends
            int code = 3;
            try {
                code = body();
            } catch (const std::exception& e) {
                std::fprintf(stderr, "child: %s\n", e.what());
            }
            _exit(code);
        }
        ::close(done[1]);
        doneFd_ = done[0];
    }
    ~Child() {
        if (pid_ > 0 && !reaped_) {
            kill(pid_, SIGKILL);
            waitpid(pid_, nullptr, 0);
        }
        if (doneFd_ >= 0) ::close(doneFd_);
    }
    Child(const Child&) = delete;
    Child& operator=(const Child&) = delete;

    bool started() const { return pid_ > 0; }
    void kill9() const { kill(pid_, SIGKILL); }
    /// Waits up to timeoutMs for the child to end; its wait status, or nothing on time-out.
    std::optional<int> wait(int timeoutMs) {
        pollfd p{doneFd_, POLLIN, 0};
        if (poll(&p, 1, timeoutMs) != 1) return std::nullopt;
        int status = 0;
        if (waitpid(pid_, &status, 0) != pid_) return std::nullopt;
        reaped_ = true;
        return status;
    }

private:
    pid_t pid_ = -1;
    int doneFd_ = -1;
    bool reaped_ = false;
};

std::u16string crashValue(std::uint32_t i) {
    // Values of 1 to about 24,000 characters, so a kill lands inside a write now and then.
    return std::u16string((i * 7919u) % 24000u + 1u, static_cast<char16_t>(u'a' + i % 26));
}

std::u16string crashName(std::uint32_t i) {
    std::u16string name = u"v";
    for (char c : std::to_string(i)) name.push_back(static_cast<char16_t>(c));
    return name;
}

TEST_F(RawRegistryTest, KilledWriterLeavesEveryCommittedValueAndNoPartialOne) {
    RegistryStore parentStore;
    ASSERT_TRUE(parentStore.openKey(u"Crash", true));  // the parent has the database open across fork

    int reports[2];
    ASSERT_EQ(pipe(reports), 0);
    Child child([&] {
        ::close(reports[0]);
        RegistryStore store;
        if (!store.openKey(u"Crash", true)) return 1;
        for (std::uint32_t i = 0; i < 1'000'000; ++i) {
            store.writeString(crashName(i), crashValue(i));
            if (write(reports[1], &i, sizeof i) != sizeof i) return 2;  // reported only once committed
        }
        return 0;
    });
    ::close(reports[1]);
    ASSERT_TRUE(child.started());

    // Let a few hundred writes commit, then kill the writer wherever it is.
    std::set<std::uint32_t> committed;
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(60);
    bool killed = false;
    for (;;) {
        const auto left =
            std::chrono::duration_cast<std::chrono::milliseconds>(deadline - std::chrono::steady_clock::now());
        pollfd p{reports[0], POLLIN, 0};
        if (left.count() <= 0 || poll(&p, 1, static_cast<int>(left.count())) != 1) break;
        std::uint32_t i = 0;
        const ssize_t n = read(reports[0], &i, sizeof i);
        if (n != sizeof i) break;  // the pipe closed: the child has ended
        committed.insert(i);
        if (!killed && committed.size() >= 400) {
            child.kill9();
            killed = true;  // reports already in the pipe still count
        }
    }
    ::close(reports[0]);
    ASSERT_TRUE(killed) << "the writer stopped after " << committed.size() << " values";
    const std::optional<int> status = child.wait(10'000);
    ASSERT_TRUE(status.has_value());
    EXPECT_TRUE(WIFSIGNALED(*status));

    RegistryStore::reopenDatabase();
    EXPECT_EQ(pragma("PRAGMA integrity_check"), "ok");
    RegistryStore store;
    ASSERT_TRUE(store.openKey(u"Crash", false));
    for (std::uint32_t i : committed) ASSERT_EQ(store.readString(crashName(i)), crashValue(i)) << i;
    const std::vector<std::u16string> names = store.valueNames();
    EXPECT_GE(names.size(), committed.size());
    EXPECT_LE(names.size(), committed.size() + 1);  // at most the write the kill interrupted after its commit
    for (std::size_t k = 0; k < names.size(); ++k) {
        const std::uint32_t i =
            static_cast<std::uint32_t>(std::stoul(std::string(names[k].begin() + 1, names[k].end())));
        EXPECT_EQ(store.readString(names[k]), crashValue(i)) << i;
    }
    std::printf("[ reliability ] %zu writes reported committed before SIGKILL, %zu values found, all intact\n",
                committed.size(), names.size());
}

// A writer killed inside a transaction keeps every value its earlier transaction committed and none of the open
// one's, however many of them it had written.
TEST_F(RawRegistryTest, KilledWriterKeepsNothingOfItsOpenTransaction) {
    constexpr std::uint32_t kFirst = 50;
    int reports[2];
    ASSERT_EQ(pipe(reports), 0);
    Child child([&] {
        ::close(reports[0]);
        RegistryStore store;
        if (!store.openKey(u"Crash", true)) return 1;
        {
            RegistryTransaction first;
            for (std::uint32_t i = 0; i < kFirst; ++i) store.writeString(crashName(i), crashValue(i));
        }
        RegistryTransaction open;
        for (std::uint32_t i = kFirst; i < 1'000'000; ++i) {
            store.writeString(crashName(i), crashValue(i));
            if (write(reports[1], &i, sizeof i) != sizeof i) return 2;  // written, never committed
        }
        return 0;
    });
    ::close(reports[1]);
    ASSERT_TRUE(child.started());

    std::uint32_t written = 0;
    bool killed = false;
    for (;;) {
        pollfd p{reports[0], POLLIN, 0};
        if (poll(&p, 1, 60'000) != 1) break;
        std::uint32_t i = 0;
        if (read(reports[0], &i, sizeof i) != sizeof i) break;
        if (++written == 300) {
            child.kill9();
            killed = true;
            break;
        }
    }
    ::close(reports[0]);
    ASSERT_TRUE(killed) << "the writer stopped after " << written << " values";
    const std::optional<int> status = child.wait(10'000);
    ASSERT_TRUE(status.has_value());
    EXPECT_TRUE(WIFSIGNALED(*status));

    RegistryStore::reopenDatabase();
    EXPECT_EQ(pragma("PRAGMA integrity_check"), "ok");
    RegistryStore store;
    ASSERT_TRUE(store.openKey(u"Crash", false));
    EXPECT_EQ(store.valueNames().size(), kFirst);
    for (std::uint32_t i = 0; i < kFirst; ++i) ASSERT_EQ(store.readString(crashName(i)), crashValue(i)) << i;
}

// A child made by fork() while the parent is inside a transaction opens a connection of its own: it does not
// see what the parent has not committed.
TEST_F(RawRegistryTest, AForkedChildUsesAConnectionOfItsOwn) {
    RegistryStore store;
    ASSERT_TRUE(store.openKey(u"Fork", true));
    RegistryTransaction transaction;
    store.writeInteger(u"uncommitted", 1);
    Child child([] {
        RegistryStore own;
        if (!own.openKeyReadOnly(u"\\Fork")) return 1;
        return own.valueExists(u"uncommitted") ? 2 : 0;
    });
    ASSERT_TRUE(child.started());
    const std::optional<int> status = child.wait(10'000);
    ASSERT_TRUE(status.has_value());
    ASSERT_TRUE(WIFEXITED(*status));
    EXPECT_EQ(WEXITSTATUS(*status), 0);
    EXPECT_TRUE(store.valueExists(u"uncommitted"));
}

TEST_F(RawRegistryTest, TwoProcessesWritingAtOnceKeepBothSets) {
    constexpr int kValues = 300;
    int start[2];
    ASSERT_EQ(pipe(start), 0);
    const auto writer = [&](char16_t who) {
        return [&, who] {
            ::close(start[1]);
            char go = 0;
            if (read(start[0], &go, 1) != 1) return 1;
            RegistryStore store;
            for (int i = 0; i < kValues; ++i) {
                // Both create the same keys and write into the same key, alternating with their own key.
                if (!store.openKey(u"\\Shared\\Common", true)) return 1;
                const std::u16string n = std::u16string(1, who) + crashName(static_cast<std::uint32_t>(i));
                store.writeInteger(n, i);
                if (!store.openKey(std::u16string(u"\\Shared\\Own") + who, true)) return 1;
                store.writeString(n, crashValue(static_cast<std::uint32_t>(i)));
            }
            return 0;
        };
    };
    Child a(writer(u'A'));
    Child b(writer(u'B'));
    ASSERT_TRUE(a.started() && b.started());
    ::close(start[0]);
    const char go[2] = {1, 1};
    ASSERT_EQ(write(start[1], go, 2), 2);  // both start at the same moment
    ::close(start[1]);

    for (Child* c : {&a, &b}) {
        const std::optional<int> status = c->wait(60'000);
        ASSERT_TRUE(status.has_value()) << "a writer did not finish in time";
        ASSERT_TRUE(WIFEXITED(*status));
        EXPECT_EQ(WEXITSTATUS(*status), 0);
    }

    RegistryStore store;
    ASSERT_TRUE(store.openKey(u"\\Shared", false));
    EXPECT_EQ(store.keyNames(), (std::vector<std::u16string>{u"Common", u"OwnA", u"OwnB"}));
    ASSERT_TRUE(store.openKey(u"Common", false));
    EXPECT_EQ(store.valueNames().size(), 2u * kValues);
    for (char16_t who : {u'A', u'B'}) {
        for (int i = 0; i < kValues; ++i) {
            const std::u16string n = std::u16string(1, who) + crashName(static_cast<std::uint32_t>(i));
            ASSERT_TRUE(store.openKey(u"\\Shared\\Common", false));
            ASSERT_EQ(store.readInteger(n), i);
            ASSERT_TRUE(store.openKey(std::u16string(u"\\Shared\\Own") + who, false));
            ASSERT_EQ(store.readString(n), crashValue(static_cast<std::uint32_t>(i)));
        }
    }
}

// Programs started together on a brand-new database all open it: the first open waits for the others, as every
// other call does, instead of failing at once on the switch to the WAL journal. The same processes meet on a
// new database in each round; each is let go through a pipe of its own, so all start at the same moment.
TEST_F(RawRegistryTest, ProcessesStartingTogetherOnANewDatabaseAllOpenIt) {
    constexpr int kRounds = 100;
    constexpr int kProcesses = 4;
    int reports[2];
    ASSERT_EQ(pipe(reports), 0);
    std::array<std::array<int, 2>, kProcesses> go{};
    for (auto& p : go) ASSERT_EQ(pipe(p.data()), 0);
    const auto databaseOfRound = [&](int round) { return folder_ + "/new" + std::to_string(round) + ".sqlite"; };

    std::vector<std::unique_ptr<Child>> children;
    for (int i = 0; i < kProcesses; ++i) {
        children.push_back(std::make_unique<Child>([&, i] {
            for (int round = 0; round < kRounds; ++round) {
                char byte = 0;
                if (read(go[i][0], &byte, 1) != 1) return 1;
                setenv("ZOLVANE_REGISTRY_DB", databaseOfRound(round).c_str(), 1);
                RegistryStore::reopenDatabase();
                char ok = 0;
                try {
                    RegistryStore store;
                    if (store.openKey(u"Start", true)) {
                        store.writeInteger(u"x", 1);
                        ok = 1;
                    }
                } catch (const ERegistryException& e) {
                    std::fprintf(stderr, "round %d: %s\n", round, e.what());
                }
                if (write(reports[1], &ok, 1) != 1) return 1;
            }
            return 0;
        }));
        ASSERT_TRUE(children.back()->started());
    }
    ::close(reports[1]);

    int failures = 0;
    for (int round = 0; round < kRounds; ++round) {
        for (auto& p : go) ASSERT_EQ(write(p[1], "", 1), 1);
        for (int i = 0; i < kProcesses; ++i) {
            pollfd p{reports[0], POLLIN, 0};
            ASSERT_EQ(poll(&p, 1, 60'000), 1) << "a process did not finish round " << round << " in time";
            char ok = 0;
            ASSERT_EQ(read(reports[0], &ok, 1), 1);
            if (!ok) ++failures;
        }
    }
    ::close(reports[0]);
    EXPECT_EQ(failures, 0) << "opens failed in " << kRounds << " rounds of " << kProcesses << " processes";
    for (const auto& child : children) {
        const std::optional<int> status = child->wait(60'000);
        ASSERT_TRUE(status.has_value());
        EXPECT_TRUE(WIFEXITED(*status) && WEXITSTATUS(*status) == 0);
    }
    for (auto& p : go) {
        ::close(p[0]);
        ::close(p[1]);
    }
}

}  // namespace
