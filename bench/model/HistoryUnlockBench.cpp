// model_history_bench: what history costs at the unlock. Two safes of the
// same cards, one with a history record of 10 closed versions on every card,
// interleaved round by round:
//   unlock:  open + the right password (the engine's first pass over every
//            record, tags included)
//   folders: LoadFolders, reading the current cards (history records are
//            not read)
//   cards:   the current cards' records read through the engine's public
//            interface (FindRecords, GetRecordSize, ReadRecord), against
//            SQLite (rollback journal) reading a table of as many records of
//            a card's size: the read goal of the engine
// Prints medians and the spread (10th and 90th percentile) in ms and the
// ratios with history / without.
//
//   model_history_bench [rounds] [cards]   (defaults 9 and 10000)
//
// The safes live in $ZAFORA_BENCH_DIR or the working directory.
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>

#include "BenchSafe.h"
#include "bench/arkstore/Series.h"
#include "bench/arkstore/SqliteStore.h"
#include "model/CardHistory.h"
#include "model/RecordWriter.h"
#include "platform/system/DevicePaths.h"

using bench::Clock;
using bench::Ms;
using bench::Series;

namespace {

// Ten versions, each the earlier value of two fields, as a week of edits
// leaves them.
bool AddHistory(SafeDatabase& safe, Card& card) {
    CardHistory history;
    history.card = card.GetIdentity();
    for (int v = 0; v < 10; ++v) {
        HistoryVersion version;
        version.closed = safe.NewStamp();
        for (uint16_t field : {1, 3}) {
            HistoryChange change;
            change.fieldId = field;
            change.earlier.id = field;
            change.earlier.stamp = safe.NewStamp();
            change.earlier.name = field == 1 ? u"Name" : u"Password";
            change.earlier.value = u"an earlier value, version " + std::u16string(1, u'0' + v);
            version.changes.push_back(change);
        }
        history.versions.push_back(version);
    }
    RecordWriter writer;
    uint32_t id = 0;
    return history.Write(writer) && safe.AddRecord(writer.Data(), writer.Length(), card.Id(),
                                                   SafeDatabase::kKindHistory, id);
}

// Reads every card record of the unlocked safe; the bytes read.
size_t ReadCards(MArkDatabase* engine, std::vector<uint8_t>* last) {
    int32_t count = 0;
    engine->FindRecords(0xFFFFFFFF, nullptr, &count, SafeDatabase::kKindCard, 0xFFFF, 0);
    std::vector<uint32_t> ids(static_cast<size_t>(count));
    engine->FindRecords(0xFFFFFFFF, ids.data(), &count, SafeDatabase::kKindCard, 0xFFFF, 0);
    size_t bytes = 0;
    std::vector<uint8_t> buffer;
    for (uint32_t id : ids) {
        int32_t length = 0;
        if (engine->GetRecordSize(id, &length) != 0)
            return 0;
        buffer.resize(static_cast<size_t>(length));
        if (engine->ReadRecord(id, buffer.data()) != 0)
            return 0;
        bytes += buffer.size();
    }
    if (last != nullptr)
        *last = buffer;
    return bytes;
}

}  // namespace

int main(int argc, char** argv) {
    const int rounds = argc > 1 ? std::atoi(argv[1]) : 9;
    const int cards = argc > 2 ? std::atoi(argv[2]) : 10000;
    const char* where = std::getenv("ZAFORA_BENCH_DIR");
    const std::string dir =
        std::string(where ? where : ".") + "/history-bench-" + std::to_string(getpid());
    std::filesystem::create_directories(dir);
    platform::SetDeviceFolder(dir);

    bool failed = false;
    if (!bench::MakeSafe(u"\\Plain", 3, cards, [](SafeDatabase&, Card&) {}) ||
        !bench::MakeSafe(
            u"\\History", 3, cards,
            [&](SafeDatabase& safe, Card& card) { failed = failed || !AddHistory(safe, card); }) ||
        failed) {
        std::fprintf(stderr, "cannot make the safes in %s\n", dir.c_str());
        return 1;
    }
    // SQLite's table: as many records as cards, each of a card's bytes.
    std::vector<uint8_t> card;
    {
        auto safe = bench::CheapSafe();
        if (!safe->Open(u"\\History") || !safe->CheckPassword(bench::kPassword) ||
            ReadCards(safe->Engine(), &card) == 0) {
            std::fprintf(stderr, "cannot read the cards\n");
            return 1;
        }
    }
    const std::string sqlitePath = dir + "/cards.sqlite";
    {
        SqliteStore store(sqlitePath, "DELETE");
        store.Fill(cards, card);
    }
    SqliteStore sqlite(sqlitePath, "DELETE");
    Series unlock[2] = {{"unlock"}, {"unlock"}}, load[2] = {{"folders"}, {"folders"}};
    Series engineReads{"cards"}, sqliteReads{"sqlite"};
    for (int round = 0; round < rounds; ++round) {
        for (int turn = 0; turn < 2; ++turn) {
            const int which = (round + turn) % 2;  // 1: with history
            auto safe = bench::CheapSafe();
            auto start = Clock::now();
            if (!safe->Open(which ? u"\\History" : u"\\Plain") ||
                !safe->CheckPassword(bench::kPassword)) {
                std::fprintf(stderr, "cannot unlock\n");
                return 1;
            }
            unlock[which].ms.push_back(Ms(start));
            FolderList folders;
            start = Clock::now();
            if (!safe->LoadFolders(folders) || folders.Count() == 0) {
                std::fprintf(stderr, "cannot read the folders\n");
                return 1;
            }
            load[which].ms.push_back(Ms(start));
            if (which == 1) {
                // The same safe, unlocked: its cards read raw, then SQLite's.
                start = Clock::now();
                if (ReadCards(safe->Engine(), nullptr) == 0) {
                    std::fprintf(stderr, "cannot read the cards\n");
                    return 1;
                }
                engineReads.ms.push_back(Ms(start));
                start = Clock::now();
                sqlite.ReadAll();
                sqliteReads.ms.push_back(Ms(start));
            }
        }
    }
    std::printf("%d cards, %d rounds (ms: median [p10, p90])\n", cards, rounds);
    for (const Series* pair : {unlock, load}) {
        for (int which = 0; which < 2; ++which)
            std::printf("  %-8s %-16s %8.1f [%8.1f, %8.1f]\n", pair[which].name.c_str(),
                        which ? "with history" : "without", pair[which].At(0.5),
                        pair[which].At(0.1), pair[which].At(0.9));
        std::printf("  %s: with / without = %.2f\n", pair[0].name.c_str(),
                    pair[1].At(0.5) / pair[0].At(0.5));
    }
    std::printf("  cards, raw (with history) %8.2f [%8.2f, %8.2f]\n", engineReads.At(0.5),
                engineReads.At(0.1), engineReads.At(0.9));
    std::printf("  SQLite, as many records  %8.2f [%8.2f, %8.2f]\n", sqliteReads.At(0.5),
                sqliteReads.At(0.1), sqliteReads.At(0.9));
    std::printf("  cards: Arkstore / SQLite rollback = %.2f (goal at most 1.0)\n",
                engineReads.At(0.5) / sqliteReads.At(0.5));
    std::filesystem::remove_all(dir);
    return 0;
}
