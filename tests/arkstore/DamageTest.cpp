// Damaged or tampered databases: each kind of damage either is told (Open
// refuses it, a refused password is blamed on the file, or the check finds
// it and the database stays read-only) with the files left byte for byte as
// they were, or costs nothing: every record reads back whole and right.
#include <gtest/gtest.h>

#include <functional>

#include "TestDb.h"

namespace arktest {
namespace {

// One saved database plus the expected contents of each live record. The deleted record is left
// out, so checks that read every record cover only the live ones.
struct Made {
    Disk disk;
    std::map<uint32_t, Bytes> records;
    uint32_t card = 0;  // a record in the second page of the data file
};

// Builds a folder, six records of 180 to 630 bytes (the fifth, of 540 bytes, becomes card) and one
// 300-byte record that is added and then deleted. The snapshot is taken after the database is
// released.
Made MakeDatabase() {
    MemFs fs;
    Made m;
    auto db = CreateDb(fs);
    const uint32_t folder = Add(db.get(), Text("folder"), 0, 1);
    m.records[folder] = Text("folder");
    for (int i = 0; i < 6; ++i) {
        const uint32_t id = Add(db.get(), Pattern(180 + 90 * i, i), folder, 0);
        m.records[id] = Pattern(180 + 90 * i, i);
        if (i == 4)
            m.card = id;
    }
    const uint32_t gone = Add(db.get(), Pattern(300, 9), folder, 0);
    db->DeleteRecord(gone, 0);
    db.reset();
    m.disk = fs.Current();
    return m;
}

// Rewrites in place every index entry with the given id, through a copy that the callback edits.
// An id that is not present leaves the index unchanged. Only the bytes of kInd change.
void SetEntry(MemFs& fs, uint32_t id, const std::function<void(ark::IndexEntry&)>& change) {
    Bytes& index = fs.Contents(kInd);
    for (int i = 0; i < HeaderOf(index).entryCount; ++i) {
        ark::IndexEntry e = EntryOf(index, i);
        if (e.id == id) {
            change(e);
            std::memcpy(index.data() + ark::EntryOffset(i), &e, sizeof e);
        }
    }
}

// The expected outcome; each one picks a branch of the test. The outcomes are a refusal at Open, a
// key blamed on the file, a read-only database, or one of the four writable outcomes whose report
// names the repair (or nothing).
enum class Told {
    kOpenRefused,
    kDamagedKey,
    kReadOnly,
    kJournalSetAside,
    kKeyRepaired,
    kIndexRebuilt,
    kNothingLost
};

// One kind of damage, applied to a fresh copy of the saved files. With problems at 0, a read-only
// case only needs some problem bit, since the mask check then always holds.
struct Case {
    const char* name;
    std::function<void(MemFs&, const Made&)> damage;
    Told told;
    uint32_t problems = 0;  // for kReadOnly: bits that must be reported
};

const Case kCases[] = {
    // The journal's mirror of the index holds a second copy of the key fields.
    {"a flipped bit in the key blob", [](MemFs& fs, const Made&) { fs.Contents(kInd)[0x70] ^= 4; },
     Told::kKeyRepaired},
    {"a flipped bit in the salt", [](MemFs& fs, const Made&) { fs.Contents(kInd)[0xB3] ^= 1; },
     Told::kKeyRepaired},
    {"an impossible key scheme and memory cost",
     [](MemFs& fs, const Made&) {
         fs.Contents(kInd)[0xAE] = 7;
         fs.Contents(kInd)[0xC7] = 0x7F;
     },
     Told::kKeyRepaired},
    {"a flipped bit in the key blob of the index and of its mirror",
     [](MemFs& fs, const Made&) {
         // With the key blob damaged in both copies there is nothing to repair from, so even the
         // right password is refused as damage.
         fs.Contents(kInd)[0x70] ^= 4;
         fs.Contents(kTmp)[0x70] ^= 4;
     },
     Told::kDamagedKey},
    {"a flipped bit in the key blob, the mirror another database's",
     [](MemFs& fs, const Made&) {
         // The mirror's own change makes it belong to another database, so it is not used to
         // repair the key.
         fs.Contents(kInd)[0x70] ^= 4;
         fs.Contents(kTmp)[0x40] ^= 0x10;  // its id base
     },
     Told::kDamagedKey},
    // The journal's mirror holds the whole index: an index file that cannot
    // be used is rebuilt from it.
    {"an impossible entry count",
     [](MemFs& fs, const Made&) {
         fs.Contents(kInd)[0x5C] = 0xFF;
         fs.Contents(kInd)[0x5D] = 0xFF;
     },
     Told::kIndexRebuilt},
    {"the index cut short", [](MemFs& fs, const Made&) { fs.Contents(kInd).resize(250); },
     Told::kIndexRebuilt},
    {"the index zero-filled",
     [](MemFs& fs, const Made&) {
         std::fill(fs.Contents(kInd).begin(), fs.Contents(kInd).end(), 0);
     },
     Told::kIndexRebuilt},
    {"the index deleted", [](MemFs& fs, const Made&) { fs.Delete(kInd); }, Told::kIndexRebuilt},
    {"the index emptied", [](MemFs& fs, const Made&) { fs.Contents(kInd).clear(); },
     Told::kIndexRebuilt},
    {"the index cut short, its mirror cut too",
     [](MemFs& fs, const Made&) {
         // With the mirror cut as well, no whole copy of the index remains.
         fs.Contents(kInd).resize(250);
         fs.Contents(kTmp).resize(fs.Contents(kTmp).size() - 24);
     },
     Told::kOpenRefused},
    {"the index deleted, a mirror with one entry changed",
     [](MemFs& fs, const Made&) {
         // The mirror is then the only source, and its changed entry must make Open refuse rather
         // than rebuild from it.
         fs.Delete(kInd);
         fs.Contents(kTmp)[240 + 24 + 10] ^= 1;  // the second entry's kind
     },
     Told::kOpenRefused},
    {"the index cut short, a marked journal of another type",
     [](MemFs& fs, const Made&) {
         // A marked journal of another type is not applied to this database, and the cut index
         // alone cannot be opened.
         Bytes copy = fs.Contents(kInd);
         copy[0x44] ^= 0x55;  // the type id
         copy[0x4C] |= 1;
         std::fill(copy.begin() + 0xE4, copy.begin() + 0xEC, 0);  // as an earlier build's
         fs.Contents(kTmp) = copy;
         fs.Contents(kInd).resize(100);
     },
     Told::kOpenRefused},
    {"the data file deleted", [](MemFs& fs, const Made&) { fs.Delete(kDat); }, Told::kOpenRefused},
    {"a bogus journal beside an intact index",
     [](MemFs& fs, const Made&) {
         // 900 bytes of pattern, marked as a journal; the intact index is kept and the journal is
         // set aside.
         Bytes bogus = Pattern(900, 3);
         bogus[0x4C] |= 1;
         fs.Contents(kTmp) = bogus;
     },
     Told::kJournalSetAside},
    {"another database's index in the journal (same password)",
     [](MemFs& fs, const Made&) {
         // A real journal from a second database made the same way with the same password, so the
         // password alone cannot tell it apart.
         MemFs other;
         auto db = CreateDb(other);
         Add(db.get(), Text("someone else's"));
         db.reset();
         Bytes copy = other.Contents(kInd);
         copy[0x4C] |= 1;
         fs.Contents(kTmp) = copy;
     },
     Told::kJournalSetAside},
    {"a live entry marked deleted",
     [](MemFs& fs, const Made& m) {
         // The case name calls this entry deleted while its record is still present, and the check
         // must report it as an integrity problem.
         SetEntry(fs, m.card, [](ark::IndexEntry& e) { e.flags = 3; });
     },
     Told::kReadOnly, kArkProblemIntegrity},
    {"an entry given another kind",
     [](MemFs& fs, const Made& m) { SetEntry(fs, m.card, [](ark::IndexEntry& e) { e.kind = 2; }); },
     Told::kReadOnly, kArkProblemIntegrity},
    {"an entry given another parent",
     [](MemFs& fs, const Made& m) {
         SetEntry(fs, m.card, [](ark::IndexEntry& e) { e.parent = 0; });
     },
     Told::kReadOnly, kArkProblemIntegrity},
    {"an entry whose length reads 0x7FFFFFFF",
     [](MemFs& fs, const Made& m) {
         // An impossible length is a structure problem; the repair test below uses the same
         // damage.
         SetEntry(fs, m.card, [](ark::IndexEntry& e) { e.length = 0x7FFFFFFF; });
     },
     Told::kReadOnly, kArkProblemStructure},
    {"a flipped bit in a record's data",
     [](MemFs& fs, const Made& m) {
         // firstBlock is used as a byte offset into the stored data file; flipping the byte 20
         // past it changes the card's stored bytes.
         int32_t first = -1;
         SetEntry(fs, m.card, [&](ark::IndexEntry& e) { first = e.firstBlock; });
         fs.Contents(kDat)[first + 20] ^= 0x10;
     },
     Told::kReadOnly, kArkProblemIntegrity},
    {"the data file cut short", [](MemFs& fs, const Made&) { fs.Contents(kDat).resize(1024); },
     Told::kReadOnly, kArkProblemStructure},
    {"the data file emptied", [](MemFs& fs, const Made&) { fs.Contents(kDat).clear(); },
     Told::kReadOnly, kArkProblemStructure},
    {"a page zero-filled",
     [](MemFs& fs, const Made&) {
         // Problems is 0 in this case and the next: any reported bit will do.
         std::fill(fs.Contents(kDat).begin() + 1024, fs.Contents(kDat).begin() + 2048, 0);
     },
     Told::kReadOnly, 0},
    {"two pages swapped",
     [](MemFs& fs, const Made&) {
         Bytes& d = fs.Contents(kDat);
         std::swap_ranges(d.begin(), d.begin() + 1024, d.begin() + 1024);
     },
     Told::kReadOnly, 0},
    {"a complete journal of an earlier build (no checksum) after a crash",
     [](MemFs& fs, const Made&) {
         // The marked journal is the complete index, so the cut index is replaced from it and
         // every record survives with no problem reported.
         Bytes copy = fs.Contents(kInd);
         copy[0x4C] |= 1;
         fs.Contents(kTmp) = copy;
         fs.Contents(kInd).resize(100);  // cut while being rewritten
     },
     Told::kNothingLost},
};

// Each case runs as its own test, with the parameter indexing kCases.
class Damage : public CheapStretch, public ::testing::WithParamInterface<size_t> {};

TEST_P(Damage, IsToldAndChangesNothingOrLosesNothing) {
    const Case& c = kCases[GetParam()];
    const Made made = MakeDatabase();
    MemFs fs(made.disk);
    c.damage(fs, made);
    // The damaged files, which the refusing and read-only outcomes must still match byte for byte
    // at the end.
    const Disk damaged = fs.Current();

    auto db = NewDb(fs);
    // Open alone, before any password, is where unreadable or unrepairable files must be refused.
    const int32_t opened = db->Open(kPath, kType);
    if (c.told == Told::kOpenRefused) {
        EXPECT_NE(opened, 0);
        EXPECT_EQ(fs.Current(), damaged);
        return;
    }
    ASSERT_EQ(opened, 0);
    MArkExtendedAccess* x = db->GetExtendedAccess();
    if (c.told == Told::kDamagedKey) {
        // Both the right password and a wrong one fail, and each failure is blamed on the file.
        EXPECT_EQ(db->CheckPassword(u"pw"), 0);
        EXPECT_EQ(x->LastFailure(), kArkDamaged) << "the file, not the password";
        EXPECT_EQ(db->CheckPassword(u"wrong"), 0);
        EXPECT_EQ(x->LastFailure(), kArkDamaged);
        EXPECT_EQ(fs.Current(), damaged);
        return;
    }
    // All the remaining outcomes unlock with the right password.
    ASSERT_EQ(db->CheckPassword(u"pw"), 1);
    ArkCheckReport report;
    x->GetCheckReport(&report);
    if (c.told == Told::kReadOnly) {
        EXPECT_NE(report.problems, 0u);
        EXPECT_EQ(report.problems & c.problems, c.problems) << report.problems;
        EXPECT_EQ(x->IsReadOnly(), 1);
        // Every kind of write is refused, a re-key included, and closing the database writes
        // nothing either.
        uint32_t id = 0;
        EXPECT_EQ(db->AddRecord(0, "x", 1, &id, 0), kArkReadOnly);
        EXPECT_EQ(db->DeleteRecord(made.card, 0), kArkReadOnly);
        EXPECT_EQ(x->Rekey(u"pw"), kArkReadOnly);
        db.reset();
        EXPECT_EQ(fs.Current(), damaged) << "byte for byte as it was";
        return;
    }
    // Nothing lost: every record whole and right, and the database writable.
    if (c.told == Told::kJournalSetAside) {
        EXPECT_EQ(report.problems, kArkProblemJournalSetAside);
    } else if (c.told == Told::kIndexRebuilt) {
        EXPECT_EQ(report.problems, kArkProblemIndexRebuilt);
        // A rebuilt index equals the saved one exactly.
        EXPECT_EQ(fs.Contents(kInd), made.disk.at(kInd)) << "the index file as it was saved";
        int asides = 0;
        for (const auto& [path, bytes] : fs.Current()) {
            // Paths that start with "/safe.ind." (10 characters) and have at least 5 characters
            // more are the set-aside copies.
            if (path.rfind(u"/safe.ind.", 0) == 0 && path.size() > 14) {
                ++asides;
                EXPECT_EQ(bytes, damaged.at(kInd)) << "the unreadable index is kept";
            }
        }
        // A copy is set aside only when there was a non-empty index to keep: none for the deleted
        // and emptied cases, one when the index was cut or zero-filled.
        EXPECT_EQ(asides, damaged.count(kInd) != 0 && !damaged.at(kInd).empty() ? 1 : 0);
    } else if (c.told == Told::kKeyRepaired) {
        EXPECT_EQ(report.problems, kArkProblemKeyFieldsRepaired);
        EXPECT_EQ(Bytes(fs.Contents(kInd).begin() + 0x64, fs.Contents(kInd).begin() + 0xD4),
                  Bytes(made.disk.at(kInd).begin() + 0x64, made.disk.at(kInd).begin() + 0xD4))
            << "the index file has its key fields back";
    } else {
        EXPECT_EQ(report.problems, 0u);
    }
    // Every writable outcome leaves all live records readable and unchanged.
    EXPECT_EQ(x->IsReadOnly(), 0);
    for (const auto& [id, bytes] : made.records)
        EXPECT_EQ(ReadAll(db.get(), id), bytes) << id;
    // Taken before the first write, for the key blob check below.
    const Bytes index = fs.Contents(kInd);
    // A successful write shows that the database accepts changes.
    EXPECT_EQ(db->SetUserWord(7), 0);
    db.reset();
    if (c.told == Told::kJournalSetAside) {
        int asides = 0;
        for (const auto& [path, bytes] : fs.Current())
            asides += path.rfind(u"/safe.tmp.", 0) == 0 && path.size() > 14 ? 1 : 0;
        EXPECT_EQ(asides, 1) << "the journal is kept aside";
        EXPECT_EQ(Bytes(index.begin() + 0x64, index.begin() + 0xAC),
                  Bytes(made.disk.at(kInd).begin() + 0x64, made.disk.at(kInd).begin() + 0xAC))
            << "this database's key blob stays";
    }
    // After a write and a close, the next open must find nothing to report, so the repair or
    // set-aside is not done again.
    auto again = OpenDb(fs);
    ASSERT_NE(again, nullptr);
    ArkCheckReport after;
    again->GetExtendedAccess()->GetCheckReport(&after);
    EXPECT_EQ(after.problems, 0u);
}

INSTANTIATE_TEST_SUITE_P(Kinds, Damage, ::testing::Range<size_t>(0, std::size(kCases)),
                         [](const auto& info) {
                             // Case names become test names with every non-alphanumeric character
                             // turned into '_', so "the index deleted" becomes
                             // "the_index_deleted".
                             std::string name = kCases[info.param].name;
                             for (char& ch : name)
                                 if (!std::isalnum(static_cast<unsigned char>(ch)))
                                     ch = '_';
                             return name;
                         });

// A repair writes what can be read into a new database beside the old one.
TEST(DamageRepair, AReadableCopyKeepsEveryReadableRecord) {
    // Switched on here and switched off at the end of the test.
    CryptTestingUseCheapLegacyStretch(1);
    const Made made = MakeDatabase();
    MemFs fs(made.disk);
    SetEntry(fs, made.card, [](ark::IndexEntry& e) { e.length = 0x7FFFFFFF; });
    const Disk damaged = fs.Current();
    auto db = OpenDb(fs);
    ASSERT_NE(db, nullptr);
    ASSERT_EQ(db->GetExtendedAccess()->IsReadOnly(), 1);
    // Seven live records (the folder and six) minus the card, whose length makes it unreadable,
    // gives 6 copied.
    const int32_t copied = db->GetExtendedAccess()->WriteReadableCopy(u"/repaired", u"pw");
    EXPECT_EQ(copied, static_cast<int32_t>(made.records.size()) - 1);
    db.reset();
    // Writing the copy leaves the damaged files as they were.
    for (const std::u16string& name : {kInd, kTmp, kDat})
        EXPECT_EQ(fs.Contents(name), damaged.at(name));
    auto repaired = NewDb(fs);
    ASSERT_EQ(repaired->Open(u"/repaired", kType), 0);
    ASSERT_EQ(repaired->CheckPassword(u"pw"), 1);
    ArkCheckReport report;
    repaired->GetExtendedAccess()->GetCheckReport(&report);
    EXPECT_EQ(report.problems, 0u);
    for (const auto& [id, bytes] : made.records) {
        // The card is the only record not expected back.
        if (id != made.card) {
            EXPECT_EQ(ReadAll(repaired.get(), id), bytes) << id;
        }
    }
    CryptTestingUseCheapLegacyStretch(0);
}

}  // namespace
}  // namespace arktest
