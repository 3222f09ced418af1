// arkstore_write_bench: durable writes, Arkstore against SQLite with
// synchronous=FULL (rollback journal and WAL), interleaved operation by
// operation so that a shared, noisy disk hits all three alike: one update
// of a 300-byte record, then one insert, per round and store. Prints
// medians, 10th and 90th percentiles and the ratios of medians.
//
//   arkstore_write_bench [records...] [-r rounds]   (defaults 1000 10000, 41)
//
// Files live in $ARKSTORE_BENCH_DIR or the working directory: put them on the
// disk to be measured (not a memory file system, where a flush is free).
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <memory>
#include <random>
#include <string>
#include <vector>

#include "Series.h"
#include "SqliteStore.h"
#include "arkstore/Arkstore.h"

namespace {

using bench::Clock;
using bench::Ms;
using bench::Series;

constexpr uint32_t kType = 0x42454E43;
constexpr int kRecordSize = 300;

void Fail(const char* what) {
    std::fprintf(stderr, "arkstore_write_bench: %s failed\n", what);
    std::exit(1);
}

std::vector<uint8_t> Payload(std::mt19937& random) {
    std::vector<uint8_t> data(kRecordSize);
    for (auto& b : data)
        b = static_cast<uint8_t>(random());
    return data;
}

void Run(const std::filesystem::path& dir, int records, int rounds) {
    std::filesystem::create_directories(dir);
    const std::string base = (dir / "ark").string();
    const std::u16string path(base.begin(), base.end());
    std::mt19937 random(static_cast<unsigned>(records));
    const std::vector<uint8_t> data = Payload(random);

    std::unique_ptr<MArkDatabase> ark(ArkCreateDatabase());
    // A cheap key cost: the stretch is not what is measured here.
    if (ark->Initialize() || ark->GetExtendedAccess()->SetKeyCost(1, 8) ||
        ark->Create(path.c_str(), kType, u"Bench", 1, 256) || ark->SetPassword(u"pw")) {
        Fail("creating the Arkstore database");
    }
    std::vector<uint32_t> ids(static_cast<size_t>(records));
    ark->BeginBatch();
    for (uint32_t& id : ids) {
        id = 0;
        if (ark->AddRecord(0, data.data(), kRecordSize, &id, 0))
            Fail("filling the Arkstore database");
    }
    if (ark->EndBatch())
        Fail("saving the Arkstore database");
    // As the program finds a safe: opened and unlocked.
    ark.reset(ArkCreateDatabase());
    if (ark->Initialize() || ark->Open(path.c_str(), kType) || ark->CheckPassword(u"pw") != 1)
        Fail("opening the Arkstore database");
    SqliteStore rollback((dir / "rollback.db").string(), "DELETE");
    SqliteStore wal((dir / "wal.db").string(), "WAL");
    rollback.Fill(records, data);
    wal.Fill(records, data);

    const std::string n = std::to_string(records);
    Series arkUpdate{"Arkstore update, " + n, {}}, rbUpdate{"SQLite rollback update, " + n, {}},
        walUpdate{"SQLite WAL update, " + n, {}};
    Series arkInsert{"Arkstore insert, " + n, {}}, rbInsert{"SQLite rollback insert, " + n, {}},
        walInsert{"SQLite WAL insert, " + n, {}};
    std::uniform_int_distribution<int> pick(0, records - 1);
    for (int round = 0; round < rounds; ++round) {
        const std::vector<uint8_t> next = Payload(random);
        const int k = pick(random);
        auto t = Clock::now();
        if (ark->WriteRecord(ids[static_cast<size_t>(k)], next.data(), kRecordSize))
            Fail("an Arkstore update");
        arkUpdate.ms.push_back(Ms(t));
        t = Clock::now();
        rollback.Update(k + 1, next);
        rbUpdate.ms.push_back(Ms(t));
        t = Clock::now();
        wal.Update(k + 1, next);
        walUpdate.ms.push_back(Ms(t));

        t = Clock::now();
        uint32_t id = 0;
        if (ark->AddRecord(0, next.data(), kRecordSize, &id, 0))
            Fail("an Arkstore insert");
        arkInsert.ms.push_back(Ms(t));
        t = Clock::now();
        rollback.Insert(next);
        rbInsert.ms.push_back(Ms(t));
        t = Clock::now();
        wal.Insert(next);
        walInsert.ms.push_back(Ms(t));
    }
    ark.reset();

    std::printf("%d records of %d bytes, %d rounds\n", records, kRecordSize, rounds);
    std::printf("%-36s %9s %9s %9s\n", "ms", "median", "p10", "p90");
    for (const Series* s : {&arkUpdate, &rbUpdate, &walUpdate, &arkInsert, &rbInsert, &walInsert})
        std::printf("%-36s %9.3f %9.3f %9.3f\n", s->name.c_str(), s->At(0.5), s->At(0.1),
                    s->At(0.9));
    std::printf("update, Arkstore / SQLite rollback: %.2f (goal at most 0.8); / WAL: %.2f\n",
                arkUpdate.At(0.5) / rbUpdate.At(0.5), arkUpdate.At(0.5) / walUpdate.At(0.5));
    std::printf("insert, Arkstore / SQLite rollback: %.2f (goal at most 0.8); / WAL: %.2f\n\n",
                arkInsert.At(0.5) / rbInsert.At(0.5), arkInsert.At(0.5) / walInsert.At(0.5));
}

}  // namespace

int main(int argc, char** argv) {
    std::vector<int> sizes;
    int rounds = 41;
    for (int i = 1; i < argc; ++i) {
        if (std::strcmp(argv[i], "-r") == 0 && i + 1 < argc)
            rounds = std::atoi(argv[++i]);
        else
            sizes.push_back(std::atoi(argv[i]));
    }
    if (sizes.empty())
        sizes = {1000, 10000};
    const char* where = std::getenv("ARKSTORE_BENCH_DIR");
    const std::filesystem::path dir =
        std::filesystem::path(where ? where : ".") / ("write-bench-" + std::to_string(getpid()));
    for (int records : sizes) {
        Run(dir / std::to_string(records), records, rounds);
    }
    std::filesystem::remove_all(dir);
    return 0;
}
