// arkstore_read_bench: reading every record, Arkstore against SQLite
// (rollback journal and WAL), interleaved round by round in one run so that
// a shared, noisy machine hits all three alike; and the first pass after an
// unlock (open + password at a cheap key cost, which reads every record and
// checks it) beside deciphering every page of the data file once.
// Prints medians, 10th and 90th percentiles and the ratios of medians.
//
//   arkstore_read_bench [records] [rounds]   (defaults 10000 and 15)
//
// Files live in $ARKSTORE_BENCH_DIR or the working directory.
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <memory>
#include <random>
#include <string>
#include <vector>

#include "Series.h"
#include "SqliteStore.h"
#include "arkstore/Arkstore.h"
#include "crypt/Crypt.h"

namespace {

using bench::Clock;
using bench::Ms;
using bench::Series;

// Passed to both Create and every Open of the database.
constexpr uint32_t kType = 0x42454E43;
constexpr int kRecordSize = 300;

std::unique_ptr<MArkDatabase> OpenArk(const std::u16string& path) {
    std::unique_ptr<MArkDatabase> db(ArkCreateDatabase());
    // A failure to open, or a password mismatch (CheckPassword returns 1 on a match), ends the
    // run.
    if (db->Initialize() || db->Open(path.c_str(), kType) || db->CheckPassword(u"pw") != 1)
        std::abort();
    return db;
}

size_t ReadAll(MArkDatabase* db, std::vector<uint8_t>& buffer) {
    // The first FindRecords call, with no buffer, gets the count that sizes ids; the second fills
    // it.
    int32_t count = 0;
    db->FindRecords(0xFFFFFFFF, nullptr, &count, 0, 0, 0);
    std::vector<uint32_t> ids(static_cast<size_t>(count));
    db->FindRecords(0xFFFFFFFF, ids.data(), &count, 0, 0, 0);
    size_t bytes = 0;
    for (uint32_t id : ids) {
        int32_t length = 0;
        db->GetRecordSize(id, &length);
        buffer.resize(static_cast<size_t>(length));
        if (db->ReadRecord(id, buffer.data()) != 0)
            std::abort();
        bytes += buffer.size();
    }
    return bytes;
}

}  // namespace

int main(int argc, char** argv) {
    // Defaults are 10,000 records and 15 rounds; atoi turns a non-numeric argument into 0.
    const int records = argc > 1 ? std::atoi(argv[1]) : 10000;
    const int rounds = argc > 2 ? std::atoi(argv[2]) : 15;
    const char* where = std::getenv("ARKSTORE_BENCH_DIR");
    const std::filesystem::path dir =
        std::filesystem::path(where ? where : ".") / ("read-bench-" + std::to_string(getpid()));
    std::filesystem::create_directories(dir);
    const std::string base = (dir / "ark").string();
    // Widened byte by byte into UTF-16.
    const std::u16string path(base.begin(), base.end());

    std::vector<uint8_t> data(kRecordSize);
    std::mt19937 random(1);
    for (auto& b : data)
        b = static_cast<uint8_t>(random());
    {
        std::unique_ptr<MArkDatabase> db(ArkCreateDatabase());
        // The key cost is set before Create and SetPassword, which keeps each unlock in the timed
        // rounds cheap.
        if (db->Initialize() || db->GetExtendedAccess()->SetKeyCost(1, 8) ||
            db->Create(path.c_str(), kType, u"Bench", 1, 256) || db->SetPassword(u"pw")) {
            return 1;
        }
        db->BeginBatch();
        // Every record holds the same 300 bytes, as do the SQLite rows below.
        for (int i = 0; i < records; ++i) {
            uint32_t id = 0;
            db->AddRecord(0, data.data(), kRecordSize, &id, 0);
        }
        db->EndBatch();
    }
    const std::string rollback = (dir / "rollback.db").string();
    const std::string wal = (dir / "wal.db").string();
    {
        // Both SQLite files are filled, and closed by the end of this block, before any timing.
        SqliteStore a(rollback, "DELETE"), b(wal, "WAL");
        a.Fill(records, data);
        b.Fill(records, data);
    }
    // The data file's size sets both the page buffer and the extent of the decipher loop.
    int64_t dataSize = static_cast<int64_t>(std::filesystem::file_size(base + ".dat"));

    Series ark{"Arkstore: read every record", {}};
    Series sqliteRollback{"SQLite rollback: read every record", {}};
    Series sqliteWal{"SQLite WAL: read every record", {}};
    Series open{"Arkstore: open (index loaded)", {}};
    Series firstPass{"Arkstore: open + unlock (first pass)", {}};
    Series decipher{"decipher every page once", {}};
    auto db = OpenArk(path);
    SqliteStore a(rollback, "DELETE"), b(wal, "WAL");
    std::vector<uint8_t> buffer, pages(static_cast<size_t>(dataSize));
    std::unique_ptr<CAlgorithm> cipher(CreateCryptAlgorithm(1, 1, 56));
    uint8_t key[56] = {1}, iv[8] = {};
    cipher->SetKey(key);
    size_t sink = 0;
    // Each round times the three readers back to back in one fixed order, so load changes hit all
    // of them.
    for (int round = 0; round < rounds; ++round) {
        auto t = Clock::now();
        sink += ReadAll(db.get(), buffer);
        ark.ms.push_back(Ms(t));
        t = Clock::now();
        sink += a.ReadAll();
        sqliteRollback.ms.push_back(Ms(t));
        t = Clock::now();
        sink += b.ReadAll();
        sqliteWal.ms.push_back(Ms(t));
        db.reset();  // the writer's lock: one object at a time
        t = Clock::now();
        // The clock starts before the object is made, so open includes creation, Initialize and
        // Open.
        db.reset(ArkCreateDatabase());
        if (db->Initialize() || db->Open(path.c_str(), kType))
            return 1;
        open.ms.push_back(Ms(t));
        if (db->CheckPassword(u"pw") != 1)
            return 1;
        // Measured from the same start, so this is open plus unlock, not unlock alone.
        firstPass.ms.push_back(Ms(t));
        t = Clock::now();
        // Pages are 1024 bytes, with the IV reset for each; the length is rounded down to whole
        // 8-byte blocks, e.g. a final 1003 bytes becomes 1000.
        for (int64_t at = 0; at < dataSize; at += 1024) {
            cipher->SetIv(iv);
            cipher->Decrypt(pages.data() + at,
                            static_cast<int32_t>(std::min<int64_t>(1024, dataSize - at)) & ~7);
        }
        decipher.ms.push_back(Ms(t));
    }
    // The database is closed before its folder is removed.
    db.reset();
    std::filesystem::remove_all(dir);

    std::printf("%d records of %d bytes, %d rounds (data file %lld bytes)\n", records, kRecordSize,
                rounds, static_cast<long long>(dataSize));
    std::printf("%-40s %9s %9s %9s\n", "ms", "median", "p10", "p90");
    // Each row gives the median, 10th and 90th percentiles of one series.
    for (const Series* s : {&ark, &sqliteRollback, &sqliteWal, &open, &firstPass, &decipher})
        std::printf("%-40s %9.2f %9.2f %9.2f\n", s->name.c_str(), s->At(0.5), s->At(0.1),
                    s->At(0.9));
    // Ratios of medians, printed beside their goals.
    std::printf("read every record, Arkstore / SQLite rollback: %.2f (goal at most 1.0)\n",
                ark.At(0.5) / sqliteRollback.At(0.5));
    std::printf("first pass / deciphering each page once: %.2f (goal at most 1.5)\n",
                firstPass.At(0.5) / decipher.At(0.5));
    // sink keeps every read's result in use; a run that read nothing exits with 1.
    return sink == 0 ? 1 : 0;
}
