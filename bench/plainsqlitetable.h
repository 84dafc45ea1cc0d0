// plainsqlitetable.h - the baseline the registry benchmarks compare with: one SQLite table of full key paths
// and values, read and written through prepared statements, as plainly as SQLite allows.
#pragma once

#include <sqlite3.h>

#include <string>
#include <vector>

class PlainTable {
public:
    /// Opens (creating) the database file in WAL mode with the key-value table and its two statements.
    explicit PlainTable(const std::string& file) {
        sqlite3_open(file.c_str(), &db);
        sqlite3_busy_timeout(db, 5000);
        sqlite3_exec(db,
                     "PRAGMA journal_mode = WAL; PRAGMA synchronous = NORMAL;"
                     "CREATE TABLE IF NOT EXISTS kv(path BLOB PRIMARY KEY, value BLOB NOT NULL)",
                     nullptr, nullptr, nullptr);
        sqlite3_prepare_v2(db, "SELECT value FROM kv WHERE path = ?1", -1, &select, nullptr);
        sqlite3_prepare_v2(db,
                           "INSERT INTO kv(path, value) VALUES (?1, ?2)"
                           " ON CONFLICT(path) DO UPDATE SET value = excluded.value",
                           -1, &upsert, nullptr);
    }
    ~PlainTable() {
        sqlite3_finalize(select);
        sqlite3_finalize(upsert);
        sqlite3_close(db);
    }
    PlainTable(const PlainTable&) = delete;
    PlainTable& operator=(const PlainTable&) = delete;

    bool read(const std::u16string& path, std::vector<unsigned char>& out) {
        sqlite3_bind_blob(select, 1, path.data(), static_cast<int>(path.size() * 2), SQLITE_STATIC);
        const bool found = sqlite3_step(select) == SQLITE_ROW;
        if (found) {
            const auto* p = static_cast<const unsigned char*>(sqlite3_column_blob(select, 0));
            out.assign(p, p + sqlite3_column_bytes(select, 0));
        }
        sqlite3_reset(select);
        return found;
    }
    void write(const std::u16string& path, const void* data, int size) {
        sqlite3_bind_blob(upsert, 1, path.data(), static_cast<int>(path.size() * 2), SQLITE_STATIC);
        sqlite3_bind_blob(upsert, 2, data, size, SQLITE_STATIC);
        sqlite3_step(upsert);
        sqlite3_reset(upsert);
    }

    sqlite3* db = nullptr;
    sqlite3_stmt* select = nullptr;
    sqlite3_stmt* upsert = nullptr;
};
