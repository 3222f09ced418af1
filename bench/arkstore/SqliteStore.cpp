/*
 * Wraps one SQLite connection whose three statements are prepared once in the constructor and then
 * reused. Update, Insert and ReadAll each bind, step and reset their own statement, so each call
 * leaves it ready for the next. The constructor sets the journal mode and synchronous=FULL, then
 * creates the records table, all before preparing. Fill puts its inserts in one explicit
 * transaction, while a lone Update or Insert commits by itself. OpenAndTouch uses its own
 * short-lived connection.
 */
#include "SqliteStore.h"

#include <stdexcept>

SqliteStore::SqliteStore(const std::string& path, const char* journalMode) {
    if (sqlite3_open(path.c_str(), &db_) != SQLITE_OK)
        throw std::runtime_error("sqlite open");
    // The journal mode is set before the table exists, so the records table is created under that
    // mode.
    Exec((std::string("PRAGMA journal_mode=") + journalMode).c_str());
    Exec("PRAGMA synchronous=FULL");
    Exec(
        "CREATE TABLE IF NOT EXISTS records (id INTEGER PRIMARY KEY, parent INTEGER, "
        "kind INTEGER, time INTEGER, data BLOB)");
    sqlite3_prepare_v2(db_, "UPDATE records SET data = ?1, time = ?2 WHERE id = ?3", -1, &update_,
                       nullptr);
    // Parameters are numbered, so ?2 takes the time and ?1 the data even though they appear in the
    // other order; parent and kind are always stored as 0.
    sqlite3_prepare_v2(db_, "INSERT INTO records (parent, kind, time, data) VALUES (0, 0, ?2, ?1)",
                       -1, &insert_, nullptr);
    sqlite3_prepare_v2(db_, "SELECT id, data FROM records", -1, &select_, nullptr);
}

SqliteStore::~SqliteStore() {
    sqlite3_finalize(update_);
    sqlite3_finalize(insert_);
    sqlite3_finalize(select_);
    sqlite3_close(db_);
}

void SqliteStore::Exec(const char* sql) {
    char* error = nullptr;
    if (sqlite3_exec(db_, sql, nullptr, nullptr, &error) != SQLITE_OK) {
        std::string message = error ? error : "?";
        sqlite3_free(error);
        throw std::runtime_error(message);
    }
}

void SqliteStore::Fill(int count, const std::vector<uint8_t>& data) {
    // With no explicit transaction, each Insert would commit, and so flush, on its own;
    // BEGIN/COMMIT makes the whole fill one durable write.
    Exec("BEGIN");
    for (int i = 0; i < count; ++i)
        Insert(data);
    Exec("COMMIT");
}

void SqliteStore::Update(int64_t id, const std::vector<uint8_t>& data) {
    // SQLITE_STATIC tells SQLite not to copy the bytes, so data must outlive the step below, which
    // it does because the step runs before this method returns.
    sqlite3_bind_blob(update_, 1, data.data(), static_cast<int>(data.size()), SQLITE_STATIC);
    // The time column is always written as 1.
    sqlite3_bind_int64(update_, 2, 1);
    sqlite3_bind_int64(update_, 3, id);
    if (sqlite3_step(update_) != SQLITE_DONE)
        throw std::runtime_error("update");
    // Resetting clears the statement's finished state so the next call can bind and step it again.
    sqlite3_reset(update_);
}

int64_t SqliteStore::Insert(const std::vector<uint8_t>& data) {
    sqlite3_bind_blob(insert_, 1, data.data(), static_cast<int>(data.size()), SQLITE_STATIC);
    sqlite3_bind_int64(insert_, 2, 1);
    if (sqlite3_step(insert_) != SQLITE_DONE)
        throw std::runtime_error("insert");
    sqlite3_reset(insert_);
    // This is the rowid of the row just inserted on this connection.
    return sqlite3_last_insert_rowid(db_);
}

size_t SqliteStore::ReadAll() {
    size_t bytes = 0;
    while (sqlite3_step(select_) == SQLITE_ROW) {
        bytes += static_cast<size_t>(sqlite3_column_bytes(select_, 1));
        (void)sqlite3_column_blob(select_, 1);
    }
    // Without this reset, a later ReadAll would step an exhausted statement and count nothing.
    sqlite3_reset(select_);
    return bytes;
}

void SqliteStore::OpenAndTouch(const std::string& path) {
    sqlite3* db = nullptr;
    sqlite3_open(path.c_str(), &db);
    sqlite3_exec(db, "SELECT count(*) FROM sqlite_master", nullptr, nullptr, nullptr);
    sqlite3_close(db);
}
