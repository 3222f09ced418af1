// The SQLite peer of the benchmark: one table of records shaped like
// Arkstore's (id, parent, kind, time, data), synchronous=FULL.
#pragma once

#include <sqlite3.h>

#include <cstdint>
#include <string>
#include <vector>

class SqliteStore {
public:
    // journalMode: "DELETE" (rollback journal) or "WAL".
    SqliteStore(const std::string& path, const char* journalMode);
    ~SqliteStore();
    SqliteStore(const SqliteStore&) = delete;
    SqliteStore& operator=(const SqliteStore&) = delete;

    // Fills an empty table with count records of data, in one transaction.
    void Fill(int count, const std::vector<uint8_t>& data);
    void Update(int64_t id, const std::vector<uint8_t>& data);
    int64_t Insert(const std::vector<uint8_t>& data);
    // Reads every record; returns the bytes read.
    size_t ReadAll();
    // Opens the file and reads its schema: SQLite's "unlock".
    static void OpenAndTouch(const std::string& path);

private:
    void Exec(const char* sql);

    sqlite3* db_ = nullptr;
    sqlite3_stmt* update_ = nullptr;
    sqlite3_stmt* insert_ = nullptr;
    sqlite3_stmt* select_ = nullptr;
};
