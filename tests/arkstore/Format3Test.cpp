// Format 3: nonce-headed pages, records that carry their tags, the save
// counter and stale copies, freed blocks zeroed, re-keys that take every tag
// anew. (The fault tests run every operation in both formats.)
#include <gtest/gtest.h>

#include <algorithm>
#include <map>
#include <random>
#include <set>

#include "ClearData.h"
#include "TestDb.h"

namespace arktest {
namespace {

// The data file's clear data bytes, deciphered outside the engine with the
// data key that password unwraps from the index.
Bytes ClearData(MemFs& fs, const char16_t* password) {
    return ClearDataOf(fs, kInd, kDat, password);
}

uint32_t SavesOf(MemFs& fs) {
    return HeaderOf(fs.Contents(kInd)).saveCounter;
}

// Closes db and opens the files again: the check finds them sound, with
// `live` records.
void ReopenSound(MemFs& fs, std::unique_ptr<ark::ArkDatabase>& db, size_t live) {
    db.reset();
    db = OpenDb(fs);
    ASSERT_NE(db, nullptr);
    ArkCheckReport report;
    db->GetCheckReport(&report);
    EXPECT_EQ(report.problems, 0u);
    EXPECT_EQ(report.liveRecords, static_cast<int32_t>(live));
}

class Format3 : public CheapStretch {
protected:
    FormatGuard format{3};
    MemFs fs;
};

TEST_F(Format3, RecordsRoundTripAndEverySaveCountsOnce) {
    std::map<uint32_t, Bytes> records;
    {
        auto db = CreateDb(fs);
        EXPECT_EQ(db->GetFormat(), 3);
        EXPECT_NE(HeaderOf(fs.Contents(kInd)).flags & ark::kFlagFormat3, 0);
        // Lengths around a block, a page of 1016 data bytes and several pages.
        for (const int length : {0, 1, 235, 236, 237, 1000, 1016, 1017, 3000, 5000}) {
            const Bytes data = Pattern(static_cast<size_t>(length), length);
            records[Add(db.get(), data)] = data;
        }
        const uint32_t saves = SavesOf(fs);
        const Bytes changed = Pattern(777, 5);
        const uint32_t some = records.begin()->first;
        ASSERT_EQ(db->WriteRecord(some, changed.data(), 777), 0);
        records[some] = changed;
        EXPECT_EQ(SavesOf(fs), saves + 1) << "one save, one count";
        db->BeginBatch();
        for (int i = 0; i < 3; ++i) {
            const Bytes data = Pattern(400, 60 + i);
            records[Add(db.get(), data)] = data;
        }
        ASSERT_EQ(db->EndBatch(), 0);
        EXPECT_EQ(SavesOf(fs), saves + 2) << "a batch is one save";
    }
    auto db = OpenDb(fs);
    ASSERT_NE(db, nullptr);
    EXPECT_EQ(db->GetFormat(), 3);
    ArkCheckReport report;
    db->GetCheckReport(&report);
    EXPECT_EQ(report.problems, 0u);
    for (const auto& [id, bytes] : records)
        EXPECT_EQ(ReadAll(db.get(), id), bytes) << id;
    // The data file holds 1016 data bytes per 1024-byte page, then the tag.
    int32_t length = 0;
    ASSERT_EQ(db->GetRecordSize(records.rbegin()->first, &length), 0);
    EXPECT_EQ(static_cast<size_t>(length), records.rbegin()->second.size());
}

TEST_F(Format3, APageWrittenAgainIsEncipheredAnew) {
    uint32_t id = 0;
    {
        auto db = CreateDb(fs);
        id = Add(db.get(), Pattern(200, 1));
    }
    const Bytes first(fs.Contents(kDat).begin(), fs.Contents(kDat).begin() + 64);
    {
        auto db = OpenDb(fs);
        ASSERT_NE(db, nullptr);
        // The same bytes again: a format 2 page would start the same.
        const Bytes same = Pattern(200, 1);
        uint32_t other = 0;
        ASSERT_EQ(db->AddRecord(0, same.data(), 200, &other, 0), 0);
    }
    const Bytes second(fs.Contents(kDat).begin(), fs.Contents(kDat).begin() + 64);
    EXPECT_NE(Bytes(first.begin(), first.begin() + 8), Bytes(second.begin(), second.begin() + 8))
        << "a new nonce heads the page";
    auto db = OpenDb(fs);
    ASSERT_NE(db, nullptr);
    EXPECT_EQ(ReadAll(db.get(), id), Pattern(200, 1));
}

// A flipped bit inside a record's content (not in a next offset): the
// structure is whole, the tag names the record.
TEST_F(Format3, ARecordChangedOutsideIsNamedByItsTag) {
    uint32_t id = 0, other = 0;
    {
        auto db = CreateDb(fs);
        id = Add(db.get(), Pattern(3000, 1));  // data offsets 0 .. 3000 + 16
        other = Add(db.get(), Pattern(100, 2));
    }
    // File offset 1024 + 8 + 84 lies in data offset 1100, inside the payload of
    // the block at 1024 (its next offset is 1024..1027).
    fs.Contents(kDat)[1024 + 8 + 84] ^= 0x40;
    const Disk damaged = fs.Current();
    auto db = NewDb(fs);
    ASSERT_EQ(db->Open(kPath, kType), 0);
    ASSERT_EQ(db->CheckPassword(u"pw"), 1);
    ArkCheckReport report;
    db->GetCheckReport(&report);
    EXPECT_EQ(report.problems & kArkProblemStructure, 0u);
    EXPECT_NE(report.problems & kArkProblemUnverified, 0u);
    uint32_t ids[4] = {};
    int32_t count = 4;
    ASSERT_EQ(db->GetUnverifiedRecords(ids, &count), 0);
    ASSERT_EQ(count, 1);
    EXPECT_EQ(ids[0], id);
    EXPECT_EQ(db->IsReadOnly(), 1);
    EXPECT_EQ(ReadAll(db.get(), other), Pattern(100, 2)) << "the others read as they are";
    EXPECT_EQ(ReadAll(db.get(), id).size(), 3000u) << "and so does the changed one";
    db.reset();
    EXPECT_EQ(fs.Current(), damaged);
}

TEST_F(Format3, NoEarlierValueOutlivesTheNextSave) {
    const Bytes secret = Text("old PIN 4711 old PIN 4711 old PIN 4711");
    const Bytes gone = Text("a deleted card's note, deleted card's note");
    {
        auto db = CreateDb(fs);
        const uint32_t card = Add(db.get(), secret);
        const uint32_t other = Add(db.get(), gone);
        Add(db.get(), Pattern(900, 3));
        const Bytes fresh = Text("new PIN 0815");
        ASSERT_EQ(db->WriteRecord(card, fresh.data(), static_cast<int32_t>(fresh.size())), 0);
        ASSERT_EQ(db->DeleteRecord(other, 0), 0);
        // Right after the freeing saves the old bytes may still be there;
        // the next save (here: closing) writes the zeros.
    }
    const Bytes clear = ClearData(fs, u"pw");
    ASSERT_FALSE(clear.empty());
    EXPECT_FALSE(Holds(clear, secret)) << "the edited field's earlier value";
    EXPECT_FALSE(Holds(clear, gone)) << "the deleted record";
    EXPECT_TRUE(Holds(clear, Text("new PIN 0815")));
    auto db = OpenDb(fs);
    ASSERT_NE(db, nullptr);
    ArkCheckReport report;
    db->GetCheckReport(&report);
    EXPECT_EQ(report.problems, 0u);
}

TEST_F(Format3, AnOlderIndexBesideItsNewerMirrorIsToldNotTaken) {
    uint32_t id = 0;
    Bytes olderIndex;
    {
        auto db = CreateDb(fs);
        id = Add(db.get(), Text("first"));
        olderIndex = fs.Contents(kInd);
        for (const char* text : {"second", "third"}) {
            const Bytes b = Text(text);
            ASSERT_EQ(db->WriteRecord(id, b.data(), static_cast<int32_t>(b.size())), 0);
        }
    }
    fs.Contents(kInd) = olderIndex;  // copied back from somewhere
    const Disk stale = fs.Current();
    {
        auto db = NewDb(fs);
        EXPECT_EQ(db->Open(kPath, kType), kArkOpenFailed);
        EXPECT_EQ(db->LastFailure(), kArkStaleCopy);
        uint32_t indexSaves = 0, journalSaves = 0;
        db->GetCopies(&indexSaves, &journalSaves, nullptr, nullptr);
        EXPECT_EQ(journalSaves, indexSaves + 2);
    }
    EXPECT_EQ(fs.Current(), stale) << "nothing written";
    {
        auto db = NewDb(fs);
        ASSERT_EQ(db->OpenChoosing(kPath, kType, 2), 0);
        ASSERT_EQ(db->CheckPassword(u"pw"), 1);
        EXPECT_EQ(ReadAll(db.get(), id), Text("third"));
        ArkCheckReport report;
        db->GetCheckReport(&report);
        EXPECT_EQ(report.problems, kArkProblemIndexRebuilt);
    }
    int kept = 0;
    for (const auto& [path, bytes] : fs.Current())
        kept += path.rfind(u"/safe.ind.", 0) == 0 && bytes == olderIndex ? 1 : 0;
    EXPECT_EQ(kept, 1) << "the older index is kept aside";
    auto db = OpenDb(fs);
    ASSERT_NE(db, nullptr);
    EXPECT_EQ(ReadAll(db.get(), id), Text("third"));
}

TEST_F(Format3, AnOlderMarkedJournalIsToldAndTheIndexCanBeChosen) {
    uint32_t id = 0;
    Bytes olderCopy;
    {
        auto db = CreateDb(fs);
        id = Add(db.get(), Text("first"));
        olderCopy = fs.Contents(kTmp);
        const Bytes b = Text("second");
        ASSERT_EQ(db->WriteRecord(id, b.data(), 6), 0);
    }
    olderCopy[0x4C] |= 1;  // marked complete, as a crash would leave it
    fs.Contents(kTmp) = olderCopy;
    {
        auto db = NewDb(fs);
        EXPECT_EQ(db->Open(kPath, kType), kArkOpenFailed);
        EXPECT_EQ(db->LastFailure(), kArkStaleCopy);
    }
    auto db = NewDb(fs);
    ASSERT_EQ(db->OpenChoosing(kPath, kType, 1), 0);
    ASSERT_EQ(db->CheckPassword(u"pw"), 1);
    EXPECT_EQ(ReadAll(db.get(), id), Text("second"));
    db.reset();
    EXPECT_NE(OpenDb(fs), nullptr) << "the journal is the index's mirror again";
}

TEST_F(Format3, ARekeyTakesEveryTagAnew) {
    std::map<uint32_t, Bytes> records;
    {
        auto db = CreateDb(fs, u"old");
        for (int i = 0; i < 6; ++i)
            records[Add(db.get(), Pattern(100 + 250 * i, i), 0, static_cast<uint16_t>(i))] =
                Pattern(100 + 250 * i, i);
        ASSERT_EQ(db->Rekey(u"new"), 0);
        for (const auto& [id, bytes] : records)
            EXPECT_EQ(ReadAll(db.get(), id), bytes);
    }
    EXPECT_EQ(OpenDb(fs, u"old"), nullptr);
    auto db = OpenDb(fs, u"new");
    ASSERT_NE(db, nullptr);
    ArkCheckReport report;
    db->GetCheckReport(&report);
    EXPECT_EQ(report.problems, 0u);
    for (const auto& [id, bytes] : records)
        EXPECT_EQ(ReadAll(db.get(), id), bytes);
    // The kind is in the tag: changing it writes the record anew.
    ASSERT_EQ(db->SetRecordKind(records.begin()->first, 9), 0);
    db.reset();
    db = OpenDb(fs, u"new");
    ASSERT_NE(db, nullptr);
    db->GetCheckReport(&report);
    EXPECT_EQ(report.problems, 0u);
    uint16_t kind = 0;
    ASSERT_EQ(db->GetRecordKind(records.begin()->first, &kind), 0);
    EXPECT_EQ(kind, 9);
}

// Deleted records whose deletion the model keeps elsewhere give up their
// entries: the ids stop answering, their chains are taken by later writes,
// and a refused call (a live id among them) changes nothing.
TEST_F(Format3, ReleasedEntriesGiveUpTheirIdsAndChains) {
    uint32_t gone1 = 0, gone2 = 0, kept = 0;
    {
        auto db = CreateDb(fs);
        gone1 = Add(db.get(), Pattern(700, 1));
        gone2 = Add(db.get(), Pattern(100, 2));
        kept = Add(db.get(), Pattern(300, 3));
        ASSERT_EQ(db->DeleteRecord(gone1, 0), 0);
        ASSERT_EQ(db->DeleteRecord(gone2, 0), 0);
        MArkExtendedAccess* ext = db->GetExtendedAccess();
        const Disk before = fs.Current();
        const uint32_t withLive[] = {gone1, kept};
        const uint32_t unknown[] = {gone1, 4242};
        EXPECT_EQ(ext->ReleaseEntries(withLive, 2), kArkNotFound);
        EXPECT_EQ(ext->ReleaseEntries(unknown, 2), kArkNotFound);
        EXPECT_EQ(ext->ReleaseEntries(nullptr, 1), kArkOpenFailed);
        EXPECT_EQ(fs.Current(), before) << "a refused call writes nothing";
        const uint32_t both[] = {gone1, gone2};
        ASSERT_EQ(ext->ReleaseEntries(both, 2), 0);
        uint16_t kind = 0;
        EXPECT_EQ(db->GetRecordKind(gone1, &kind), kArkNotFound);
        EXPECT_EQ(ext->ReleaseEntries(both, 1), kArkNotFound) << "released once";
    }
    const size_t dataSize = fs.Contents(kDat).size();
    auto db = OpenDb(fs);
    ASSERT_NE(db, nullptr);
    ArkCheckReport report;
    db->GetCheckReport(&report);
    EXPECT_EQ(report.problems, 0u);
    EXPECT_EQ(report.liveRecords, 1);
    uint16_t kind = 0;
    EXPECT_EQ(db->GetRecordKind(gone2, &kind), kArkNotFound);
    // A record that fits a released chain takes it: the file does not grow.
    const uint32_t again = Add(db.get(), Pattern(600, 4));
    EXPECT_EQ(fs.Contents(kDat).size(), dataSize);
    EXPECT_EQ(ReadAll(db.get(), again), Pattern(600, 4));
    EXPECT_EQ(ReadAll(db.get(), kept), Pattern(300, 3));
}

// A record may come with its id (a copy of another safe's, whose ids may
// share this safe's base): the ids handed out afterwards never take it.
TEST_F(Format3, AnIdChosenAboveTheLastIsNeverHandedOutAgain) {
    auto db = CreateDb(fs);
    const uint32_t first = Add(db.get(), Pattern(10, 1));
    std::map<uint32_t, Bytes> records{{first, Pattern(10, 1)}};
    for (const uint32_t ahead : {1u, 2u, 5u}) {
        const uint32_t wanted = first + ahead * 3;
        records[Add(db.get(), Pattern(20, wanted), 0, 0, wanted)] = Pattern(20, wanted);
    }
    for (int k = 0; k < 20; ++k) {
        uint32_t id = 0;
        const Bytes data = Pattern(30, 100 + k);
        ASSERT_EQ(db->AddRecord(0, data.data(), 30, &id, 0), 0) << k;
        ASSERT_TRUE(records.emplace(id, data).second) << "id " << id << " handed out twice";
    }
    ReopenSound(fs, db, records.size());
    ASSERT_NE(db, nullptr);
    for (const auto& [id, data] : records)
        EXPECT_EQ(ReadAll(db.get(), id), data) << id;
}

// Safes written before a chosen id raised lastId may hold ids above it, of
// live records and of deleted ones not yet released (a lookup would find a
// deleted entry before a new record of its id): none of them is handed out
// again, and the raised lastId reaches the disk with the next new id.
TEST_F(Format3, IdsAboveTheStoredLastIdAreNeverHandedOut) {
    std::map<uint32_t, Bytes> live;
    uint32_t first = 0, deleted = 0;
    {
        auto db = CreateDb(fs);
        first = Add(db.get(), Pattern(10, 1));
        live[first] = Pattern(10, 1);
        for (const uint32_t ahead : {2u, 4u})
            live[Add(db.get(), Pattern(20, ahead), 0, 0, first + ahead)] = Pattern(20, ahead);
        deleted = Add(db.get(), Pattern(30, 6), 0, 0, first + 6);
        ASSERT_EQ(db->DeleteRecord(deleted, 0), 0);
    }
    // As such a build left it: lastId at the first id, the codes sealed.
    Bytes& index = fs.Contents(kInd);
    ark::DatabaseHeader header = HeaderOf(index);
    ASSERT_EQ(header.lastId, deleted);
    header.lastId = first;
    std::memcpy(index.data(), &header, sizeof header);
    ASSERT_TRUE(Reseal(fs, u"pw"));
    fs.Contents(kTmp).clear();

    auto db = OpenDb(fs);
    ASSERT_NE(db, nullptr);
    ASSERT_EQ(db->IsReadOnly(), 0);
    for (int k = 0; k < 8; ++k) {
        const Bytes data = Pattern(40, 100 + k);
        const uint32_t id = Add(db.get(), data);
        ASSERT_NE(id, deleted);
        ASSERT_TRUE(live.emplace(id, data).second) << "id " << id << " handed out twice";
    }
    uint16_t flags = 0;
    ASSERT_EQ(db->GetRecordFlags(deleted, &flags), 0);
    EXPECT_NE(flags & 1, 0) << "the deleted record's entry is still its own";
    ReopenSound(fs, db, live.size());
    ASSERT_NE(db, nullptr);
    for (const auto& [id, data] : live)
        EXPECT_EQ(ReadAll(db.get(), id), data) << id;
    EXPECT_GT(HeaderOf(fs.Contents(kInd)).lastId, deleted);
}

// A database written whole (told the size first) keeps the pages it writes
// in a cache sized for them and enciphers them at the save, on two threads:
// told before the batch or inside it (pages waiting then go out first),
// committed or left unfinished, the disk then holds the batch whole or
// nothing of it.
TEST_F(Format3, ADatabaseWrittenWholeReadsBackWholeOrWithoutItsUnfinishedBatch) {
    struct Case {
        const char* name;
        int toldAt;  // before the record of this index; -1: before the batch
        bool commits;
    };
    const Case cases[] = {{"told first, committed", -1, true},
                          {"told inside, committed", 40, true},
                          {"told first, left unfinished", -1, false},
                          {"told inside, left unfinished", 40, false}};
    constexpr int kRecords = 400;  // about 300 pages
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        MemFs files;
        auto db = CreateDb(files);
        std::map<uint32_t, Bytes> kept{{Add(db.get(), Pattern(100, 1)), Pattern(100, 1)}};
        std::map<uint32_t, Bytes> batch;
        if (c.toldAt < 0) {
            ASSERT_EQ(db->ExpectRecords(kRecords, kRecords * 700), 0);
        }
        db->BeginBatch();
        for (int k = 0; k < kRecords; ++k) {
            if (k == c.toldAt) {
                ASSERT_EQ(db->ExpectRecords(kRecords - k, (kRecords - k) * 700), 0);
            }
            const Bytes data = Pattern(300 + static_cast<size_t>(k * 37 % 800), k);
            batch[Add(db.get(), data)] = data;
        }
        if (c.commits) {
            ASSERT_EQ(db->EndBatch(), 0);
            kept.merge(batch);
        }
        ReopenSound(files, db, kept.size());
        ASSERT_NE(db, nullptr);
        for (const auto& [id, data] : kept)
            ASSERT_EQ(ReadAll(db.get(), id), data) << id;
    }
}

// Whatever happened to an id's entry (a release, a batch left unfinished, a
// reopen), a lookup never misses a record, finds one that is gone, or lets
// an id in use be taken again.
TEST_F(Format3, EveryIdIsFoundWhateverHappenedToItsEntry) {
    std::mt19937 random(11);
    std::map<uint32_t, Bytes> live;
    std::set<uint32_t> deleted, released;
    uint32_t nextWanted = 100000;
    auto db = CreateDb(fs);
    auto verify = [&](const char* after) {
        for (const auto& [id, data] : live) {
            bool ok = false;
            ASSERT_EQ(ReadAll(db.get(), id, &ok), data) << "id " << id << " after " << after;
        }
        uint16_t kind = 0;
        for (const uint32_t id : released)
            ASSERT_EQ(db->GetRecordKind(id, &kind), kArkNotFound) << id << " after " << after;
    };
    for (int step = 0; step < 1500; ++step) {
        const Bytes data = Pattern(1 + random() % 600, random());
        switch (random() % 8) {
            case 0:
            case 1:
                live[Add(db.get(), data)] = data;
                break;
            case 2: {
                // A wanted id: new, or one whose entry a release gave up.
                uint32_t wanted = nextWanted++;
                if (!released.empty() && random() % 2) {
                    wanted = *released.begin();
                    released.erase(released.begin());
                }
                ASSERT_EQ(Add(db.get(), data, 0, 0, wanted), wanted);
                live[wanted] = data;
                if (!live.empty()) {
                    uint32_t taken = live.begin()->first;
                    EXPECT_EQ(db->AddRecord(0, data.data(), 1, &taken, 0), kArkIdInUse);
                }
                break;
            }
            case 3:
                if (!live.empty()) {
                    auto it = std::next(live.begin(), static_cast<long>(random() % live.size()));
                    ASSERT_EQ(db->DeleteRecord(it->first, 0), 0);
                    deleted.insert(it->first);
                    live.erase(it);
                }
                break;
            case 4:
                if (!deleted.empty()) {
                    std::vector<uint32_t> ids(deleted.begin(), deleted.end());
                    ids.resize(std::min<size_t>(ids.size(), 1 + random() % 4));
                    ASSERT_EQ(db->GetExtendedAccess()->ReleaseEntries(
                                  ids.data(), static_cast<int32_t>(ids.size())),
                              0);
                    for (const uint32_t id : ids) {
                        deleted.erase(id);
                        released.insert(id);
                    }
                }
                break;
            case 5:
                if (!live.empty()) {
                    auto it = std::next(live.begin(), static_cast<long>(random() % live.size()));
                    ASSERT_EQ(
                        db->WriteRecord(it->first, data.data(), static_cast<int32_t>(data.size())),
                        0);
                    it->second = data;
                }
                break;
            case 6: {
                // A batch the program leaves unfinished: closing forgets it.
                db->BeginBatch();
                Add(db.get(), data);
                uint32_t wanted = nextWanted++;
                Add(db.get(), data, 0, 0, wanted);
                db.reset();
                db = OpenDb(fs);
                ASSERT_NE(db, nullptr);
                uint16_t kind = 0;
                ASSERT_EQ(db->GetRecordKind(wanted, &kind), kArkNotFound);
                break;
            }
            case 7:
                if (random() % 8 == 0) {
                    db.reset();
                    db = OpenDb(fs);
                    ASSERT_NE(db, nullptr);
                }
                break;
        }
        if (step % 100 == 99)
            verify("a step");
    }
    verify("the last step");
    ReopenSound(fs, db, live.size());
    ASSERT_NE(db, nullptr);
    verify("a reopen");
}

}  // namespace
}  // namespace arktest
