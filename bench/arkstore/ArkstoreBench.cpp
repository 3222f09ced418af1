// Arkstore against SQLite, at 1,000 and 10,000 records of 300 bytes: one
// durable update, one insert, reading every record, and unlock. Every store
// lives in one folder (the working directory, or $ARKSTORE_BENCH_DIR), so all
// run on the same disk in the same run. Arkstore uses real files and the real
// Argon2id stretch through the public library.
#include <benchmark/benchmark.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <map>
#include <memory>
#include <random>
#include <string>
#include <vector>

#include "SqliteStore.h"
#include "arkstore/Arkstore.h"

namespace {

namespace fs = std::filesystem;
// Passed to Create when the database is made and to every Open.
constexpr uint32_t kType = 0x42454E43;
constexpr int kRecordSize = 300;
constexpr const char16_t* kPassword = u"benchmark password";

// Deterministic: the same seed always gives the same 300 bytes, each the low byte of one Mersenne
// Twister output.
std::vector<uint8_t> Payload(uint32_t seed) {
    std::vector<uint8_t> data(kRecordSize);
    std::mt19937 random(seed);
    for (auto& b : data)
        b = static_cast<uint8_t>(random());
    return data;
}

const fs::path& Folder() {
    // Made once on the first call; mkdtemp replaces the XXXXXX with a unique suffix and creates
    // the folder, and any failure ends the run.
    static const fs::path folder = [] {
        const char* base = std::getenv("ARKSTORE_BENCH_DIR");
        std::string pattern = (fs::path(base ? base : ".") / "arkstore-bench-XXXXXX").string();
        if (mkdtemp(pattern.data()) == nullptr)
            std::abort();
        // At exit, Folder returns the path already built and the whole tree is removed.
        std::atexit([] { fs::remove_all(Folder()); });
        return fs::path(pattern);
    }();
    return folder;
}

std::u16string U16(const std::string& s) {
    // Widens each byte to one code unit, so the folder path is carried over byte for byte.
    return std::u16string(s.begin(), s.end());
}

// One prepared Arkstore database per size, made once per run.
struct ArkFiles {
    std::u16string path;
    std::vector<uint32_t> ids;
};

const ArkFiles& ArkDatabaseOf(int records) {
    // Cached by record count, so the inserts happen once per run and outside every timed loop; map
    // nodes never move, so the returned reference stays valid.
    static std::map<int, ArkFiles> made;
    auto it = made.find(records);
    if (it != made.end())
        return it->second;
    ArkFiles files;
    files.path = U16((Folder() / ("ark" + std::to_string(records))).string());
    std::unique_ptr<MArkDatabase> db(ArkCreateDatabase());
    // Any nonzero result aborts the run.
    if (db->Initialize() || db->Create(files.path.c_str(), kType, u"Bench", 1, 256) ||
        db->SetPassword(kPassword)) {
        std::abort();
    }
    // All inserts share one batch, and EndBatch's result is checked as well.
    db->BeginBatch();
    for (int i = 0; i < records; ++i) {
        const auto data = Payload(static_cast<uint32_t>(i));
        uint32_t id = 0;
        if (db->AddRecord(0, data.data(), kRecordSize, &id, 0) != 0)
            std::abort();
        files.ids.push_back(id);
    }
    if (db->EndBatch() != 0)
        std::abort();
    return made.emplace(records, std::move(files)).first->second;
}

std::unique_ptr<MArkDatabase> OpenArk(const ArkFiles& files) {
    std::unique_ptr<MArkDatabase> db(ArkCreateDatabase());
    if (db->Initialize() || db->Open(files.path.c_str(), kType) ||
        db->CheckPassword(kPassword) != 1) {
        std::abort();
    }
    return db;
}

std::string SqlitePathOf(int records, const char* mode) {
    // Keyed by mode and count, e.g. "WAL1000"; the store is filled inside a block so it is closed
    // before its path is handed out.
    static std::map<std::string, std::string> made;
    const std::string key = std::string(mode) + std::to_string(records);
    auto it = made.find(key);
    if (it != made.end())
        return it->second;
    const std::string path = (Folder() / ("sqlite-" + key + ".db")).string();
    {
        SqliteStore store(path, mode);
        store.Fill(records, Payload(1));
    }
    return made.emplace(key, path).first->second;
}

// ---- Arkstore ----

void BM_Arkstore_Update(benchmark::State& state) {
    const ArkFiles& files = ArkDatabaseOf(static_cast<int>(state.range(0)));
    auto db = OpenArk(files);
    std::mt19937 random(7);
    uint32_t n = 0;
    for (auto _ : state) {
        const auto data = Payload(++n);
        // random() % size picks an index; with 1,000 records, an output of 123456 picks ids[456].
        const uint32_t id = files.ids[random() % files.ids.size()];
        if (db->WriteRecord(id, data.data(), kRecordSize) != 0)
            state.SkipWithError("write");
    }
}

void BM_Arkstore_Insert(benchmark::State& state) {
    const ArkFiles& files = ArkDatabaseOf(static_cast<int>(state.range(0)));
    auto db = OpenArk(files);
    std::vector<uint32_t> added;
    uint32_t n = 0;
    for (auto _ : state) {
        const auto data = Payload(++n);
        uint32_t id = 0;
        if (db->AddRecord(0, data.data(), kRecordSize, &id, 0) != 0)
            state.SkipWithError("add");
        added.push_back(id);
    }
    // After the timed loop: keep the prepared database near its size.
    db->BeginBatch();
    // Every added record is deleted in one batch; these results are not checked.
    for (uint32_t id : added)
        db->DeleteRecord(id, 0);
    db->EndBatch();
}

void BM_Arkstore_ReadAll(benchmark::State& state) {
    const ArkFiles& files = ArkDatabaseOf(static_cast<int>(state.range(0)));
    auto db = OpenArk(files);
    std::vector<uint8_t> buffer;
    for (auto _ : state) {
        int32_t count = 0;
        // Two calls: the first, with no buffer, gets the count that sizes ids, and the second
        // fills it; both run inside the timed loop.
        db->FindRecords(0xFFFFFFFF, nullptr, &count, 0, 0, 0);
        std::vector<uint32_t> ids(static_cast<size_t>(count));
        db->FindRecords(0xFFFFFFFF, ids.data(), &count, 0, 0, 0);
        size_t bytes = 0;
        for (uint32_t id : ids) {
            int32_t length = 0;
            db->GetRecordSize(id, &length);
            // Each record's stored length sizes the buffer before it is read.
            buffer.resize(static_cast<size_t>(length));
            if (db->ReadRecord(id, buffer.data()) != 0)
                state.SkipWithError("read");
            bytes += buffer.size();
        }
        benchmark::DoNotOptimize(bytes);
    }
}

void BM_Arkstore_Unlock(benchmark::State& state) {
    const ArkFiles& files = ArkDatabaseOf(static_cast<int>(state.range(0)));
    // Each iteration opens and checks the password from scratch, so it times the key stretch; the
    // database is destroyed at the end of the iteration.
    for (auto _ : state) {
        auto db = OpenArk(files);
        benchmark::DoNotOptimize(db.get());
    }
}

// ---- SQLite ----

template <const char* Mode>
void BM_Sqlite_Update(benchmark::State& state) {
    const int records = static_cast<int>(state.range(0));
    SqliteStore store(SqlitePathOf(records, Mode), Mode);
    std::mt19937 random(7);
    uint32_t n = 0;
    for (auto _ : state)
        store.Update(1 + random() % records, Payload(++n));
}

// Mode is a pointer template argument, so it must name an object with linkage, such as kRollback
// or kWal below, not a string literal.
template <const char* Mode>
void BM_Sqlite_Insert(benchmark::State& state) {
    const int records = static_cast<int>(state.range(0));
    const std::string path = SqlitePathOf(records, Mode);
    SqliteStore store(path, Mode);
    std::vector<int64_t> added;
    uint32_t n = 0;
    for (auto _ : state)
        added.push_back(store.Insert(Payload(++n)));
    // A second connection removes every row whose id is above the prepared count, so the table
    // returns to its prepared size for the next benchmark.
    sqlite3* db = nullptr;
    sqlite3_open(path.c_str(), &db);
    sqlite3_exec(db, ("DELETE FROM records WHERE id > " + std::to_string(records)).c_str(), nullptr,
                 nullptr, nullptr);
    sqlite3_close(db);
}

template <const char* Mode>
void BM_Sqlite_ReadAll(benchmark::State& state) {
    SqliteStore store(SqlitePathOf(static_cast<int>(state.range(0)), Mode), Mode);
    for (auto _ : state)
        benchmark::DoNotOptimize(store.ReadAll());
}

template <const char* Mode>
void BM_Sqlite_Unlock(benchmark::State& state) {
    const std::string path = SqlitePathOf(static_cast<int>(state.range(0)), Mode);
    for (auto _ : state)
        SqliteStore::OpenAndTouch(path);
}

// SQLite journal modes: DELETE is the rollback journal, WAL the write-ahead log.
constexpr char kRollback[] = "DELETE";
constexpr char kWal[] = "WAL";

#define SIZES ->Arg(1000)->Arg(10000)->Unit(benchmark::kMicrosecond)

BENCHMARK(BM_Arkstore_Update) SIZES;
BENCHMARK_TEMPLATE(BM_Sqlite_Update, kRollback) SIZES;
BENCHMARK_TEMPLATE(BM_Sqlite_Update, kWal) SIZES;
// A fixed 300 iterations bounds how many records each insert run adds before the cleanup deletes
// them.
BENCHMARK(BM_Arkstore_Insert) SIZES->Iterations(300);
BENCHMARK_TEMPLATE(BM_Sqlite_Insert, kRollback) SIZES->Iterations(300);
BENCHMARK_TEMPLATE(BM_Sqlite_Insert, kWal) SIZES->Iterations(300);
BENCHMARK(BM_Arkstore_ReadAll) SIZES;
BENCHMARK_TEMPLATE(BM_Sqlite_ReadAll, kRollback) SIZES;
BENCHMARK_TEMPLATE(BM_Sqlite_ReadAll, kWal) SIZES;
// Only five iterations, in milliseconds, since each one pays the full key stretch.
BENCHMARK(BM_Arkstore_Unlock) SIZES->Iterations(5)->Unit(benchmark::kMillisecond);
BENCHMARK_TEMPLATE(BM_Sqlite_Unlock, kRollback) SIZES;
BENCHMARK_TEMPLATE(BM_Sqlite_Unlock, kWal) SIZES;

}  // namespace

BENCHMARK_MAIN();
