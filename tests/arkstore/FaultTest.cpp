// Fault injection below the encryption (MemFs behind the StoreFile seam).
// For each operation, and for every write, truncate and flush k that the
// operation makes, the k-th one crashes the process, loses power, or fails
// (once, or from then on). Reopening must then give the state before or the
// state after the operation, with every record whole, and the database must
// go on working.
#include <gtest/gtest.h>

#include <functional>
#include <map>
#include <set>
#include <string>
#include <tuple>

#include "OldLoader.h"
#include "TestDb.h"

namespace arktest {
namespace {

struct Rec {
    uint32_t parent = 0;
    uint16_t kind = 0;
    Bytes data;
    bool readable = true;
    bool operator==(const Rec&) const = default;
};
using State = std::map<uint32_t, Rec>;  // live records only

void PrintTo(const Rec& r, std::ostream* os) {
    *os << "{parent " << r.parent << ", kind " << r.kind << ", " << r.data.size() << " bytes"
        << (r.readable ? "" : ", unreadable") << "}";
}

State ReadState(MArkDatabase* db) {
    State state;
    int32_t count = 0;
    db->FindRecords(0xFFFFFFFF, nullptr, &count, 0, 0, 0);
    std::vector<uint32_t> ids(static_cast<size_t>(count));
    if (count > 0)
        db->FindRecords(0xFFFFFFFF, ids.data(), &count, 0, 0, 0);
    for (uint32_t id : ids) {
        Rec r;
        db->GetRecordParent(id, &r.parent);
        db->GetRecordKind(id, &r.kind);
        r.data = ReadAll(db, id, &r.readable);
        state[id] = r;
    }
    return state;
}

struct Op {
    const char* name;
    std::function<int32_t(MArkDatabase*)> run;
    const char16_t* passwordAfter = u"pw";
    // Several calls in one batch: an error in one leaves the others done, so
    // only crashes have a "before or after" to check.
    bool crashesOnly = false;
    // Re-keys: the records stay as they are, the key changes.
    bool rekeys = false;
    // Starts from the fixture turned into a database of the first key scheme.
    bool firstScheme = false;
};

// The database every operation starts from: a folder with three cards, a top
// card, two one-block tombstones, a larger tombstone and a holder of surplus
// blocks (free chains come first in the index, as reuse finds them).
struct Fixture {
    Disk disk;
    uint32_t folder, small, mid, large, top;
    uint32_t tombstones[3];
};

Fixture MakeFixture(bool firstScheme = false) {
    MemFs fs;
    Fixture f;
    auto db = CreateDb(fs);
    uint32_t tomb1 = Add(db.get(), Pattern(100, 8));
    uint32_t tomb2 = Add(db.get(), Pattern(100, 9));
    f.folder = Add(db.get(), Text("folder"), 0, 1);
    f.small = Add(db.get(), Pattern(100, 1), f.folder);
    f.mid = Add(db.get(), Pattern(300, 2), f.folder);
    f.large = Add(db.get(), Pattern(700, 3), f.folder);
    f.top = Add(db.get(), Pattern(500, 4));
    uint32_t gone = Add(db.get(), Pattern(600, 5));
    db->DeleteRecord(gone, 0);
    uint32_t shrunk = Add(db.get(), Pattern(1200, 6));
    const Bytes shorter = Pattern(200, 7);
    db->WriteRecord(shrunk, shorter.data(), 200);
    db->DeleteRecord(tomb1, 0);
    db->DeleteRecord(tomb2, 0);
    f.tombstones[0] = tomb1;
    f.tombstones[1] = tomb2;
    f.tombstones[2] = gone;
    db.reset();
    if (firstScheme) {
        EXPECT_TRUE(ToFirstScheme(fs, u"pw"));
    }
    f.disk = fs.Current();
    return f;
}

std::vector<Op> Operations(const Fixture& f) {
    auto write = [](uint32_t id, Bytes data) {
        return [id, data](MArkDatabase* db) {
            return db->WriteRecord(id, data.data(), static_cast<int32_t>(data.size()));
        };
    };
    return {
        {"Grow", write(f.small, Pattern(900, 11))},
        {"RewriteSameLength", write(f.mid, Pattern(300, 12))},
        {"Shrink", write(f.large, Pattern(50, 13))},
        {"Add",
         [&f](MArkDatabase* db) {
             uint32_t id = 0;
             const Bytes data = Pattern(400, 14);
             return db->AddRecord(f.folder, data.data(), 400, &id, 0);
         }},
        {"CascadeDelete", [&f](MArkDatabase* db) { return db->DeleteRecord(f.folder, 1); }},
        {"ReleaseEntriesAndAdd",
         [&f](MArkDatabase* db) {
             // Only the add shows in the live records; the released ids must
             // stay released or not, with the files sound either way.
             db->BeginBatch();
             db->GetExtendedAccess()->ReleaseEntries(f.tombstones, 3);
             uint32_t id = 0;
             const Bytes data = Pattern(450, 31);
             db->AddRecord(0, data.data(), 450, &id, 0);
             return db->EndBatch();
         },
         u"pw", true},
        {"ChangePassword", [](MArkDatabase* db) { return db->ChangePassword(u"pw", u"new pw"); },
         u"new pw"},
        {"PurgeAll", [](MArkDatabase* db) { return db->GetChangeAccess()->PurgeAll(); }},
        {"BatchRewrites",
         [&f](MArkDatabase* db) {
             db->BeginBatch();
             const Bytes a = Pattern(600, 21), b = Pattern(250, 22), c = Pattern(1000, 23);
             db->WriteRecord(f.mid, a.data(), 600);
             db->WriteRecord(f.mid, b.data(), 250);
             db->WriteRecord(f.small, c.data(), 1000);
             return db->EndBatch();
         },
         u"pw", true},
        {"BatchDeleteAndAdd",
         [&f](MArkDatabase* db) {
             db->BeginBatch();
             // Enough adds to use up every chain that is free on disk; the
             // deleted record's blocks must wait for the save.
             db->DeleteRecord(f.top, 0);
             for (int i = 0; i < 8; ++i) {
                 const Bytes data = Pattern(500, 24 + i);
                 uint32_t id = 0;
                 db->AddRecord(0, data.data(), 500, &id, 0);
             }
             return db->EndBatch();
         },
         u"pw", true},
        {"RekeyWithANewPassword",
         [](MArkDatabase* db) { return db->GetExtendedAccess()->Rekey(u"new pw"); }, u"new pw",
         false, true},
        {"UpgradeFromTheFirstScheme",
         [](MArkDatabase* db) { return db->GetExtendedAccess()->Rekey(u"pw"); }, u"pw", false, true,
         true},
    };
}

// Every operation is all or nothing, a record's rewrite included.
bool BeforeOrAfter(const State& got, const State& before, const State& after) {
    return got == before || got == after;
}

OldState AsOldState(const State& state) {
    OldState old;
    for (const auto& [id, rec] : state)
        old[id] = OldRecord{rec.parent, rec.kind, rec.data};
    return old;
}

// A build that follows the plain journal rules reads the files as they are
// (before this build's open touches them) and finds the state before or
// after too. (A re-key's switch of files is beyond those rules.)
void CheckOldLoader(const Disk& disk, const Op& op, const State& before, const State& after,
                    const std::string& where) {
    if (op.rekeys || gTestFormat == 3)
        return;  // format 3 is beyond the old rules
    std::optional<OldState> got = LoadTheOldWay(disk, u"pw");
    if (!got)
        got = LoadTheOldWay(disk, op.passwordAfter);
    ASSERT_TRUE(got.has_value()) << where << ": the old rules cannot read the files";
    EXPECT_TRUE(*got == AsOldState(before) || *got == AsOldState(after))
        << where << ": the old rules read neither the state before nor the one after";
}

// Reopens disk and checks it; then rewrites every record, adds two and reads
// everything back, which fails if any two chains share a block.
void CheckReopened(const Disk& disk, const Op& op, const State& before, const State& after,
                   const std::string& where, bool mustBeAfter) {
    MemFs fs(disk);
    const char16_t* password = u"pw";
    int32_t result = 0;
    auto db = OpenDb(fs, password, &result);
    if (db == nullptr)
        db = OpenDb(fs, password = op.passwordAfter, &result);
    ASSERT_NE(db, nullptr) << where << ": the database no longer opens (" << result << ")";
    std::string why;
    if (gTestFormat == 2) {  // the helper deciphers format 2 pages
        EXPECT_TRUE(ChainsAreDisjoint(fs.Current(), password, &why)) << where << ": " << why;
    }
    // Nothing to set aside or to refuse: no fault leaves a journal marked
    // complete that is not whole.
    ArkCheckReport report{};
    db->GetExtendedAccess()->GetCheckReport(&report);
    EXPECT_EQ(report.problems, 0u) << where << ": the check found problems";
    const State got = ReadState(db.get());
    ASSERT_TRUE(BeforeOrAfter(got, before, after))
        << where << ": neither the state before nor the one after";
    if (mustBeAfter) {
        ASSERT_EQ(got, after) << where << ": a reported success was lost";
    }
    EXPECT_TRUE(IsMirror(fs.Contents(kTmp), fs.Contents(kInd), &why))
        << where << ": after the open, " << why;
    EXPECT_FALSE(fs.Has(u"/safe.nid") || fs.Has(u"/safe.ndt"))
        << where << ": the files of a re-key outlived the open";
    if (op.rekeys && mustBeAfter) {
        EXPECT_EQ(db->GetExtendedAccess()->GetKeyScheme(), ark::kSchemeCurrent) << where;
        if (op.passwordAfter != std::u16string(u"pw")) {
            EXPECT_EQ(std::u16string(password), op.passwordAfter)
                << where << ": a reported re-key was lost";
        }
    }
    State expected = got;
    uint32_t n = 100;
    for (auto& [id, rec] : expected) {
        rec.data = Pattern(50 + (n * 37) % 900, n);
        ++n;
        ASSERT_EQ(db->WriteRecord(id, rec.data.data(), static_cast<int32_t>(rec.data.size())), 0)
            << where;
        rec.readable = true;
    }
    for (int i = 0; i < 2; ++i) {
        Rec rec{0, 0, Pattern(333 * (i + 1), n++), true};
        uint32_t id = Add(db.get(), rec.data);
        expected[id] = rec;
    }
    db.reset();
    EXPECT_TRUE(IsMirror(fs.Contents(kTmp), fs.Contents(kInd), &why))
        << where << ": after the close, " << why;
    auto again = OpenDb(fs, u"pw");
    if (again == nullptr)
        again = OpenDb(fs, op.passwordAfter);
    ASSERT_NE(again, nullptr) << where;
    EXPECT_EQ(ReadState(again.get()), expected) << where << ": records cross-linked after reuse";
}

struct Mode {
    const char* name;
    Fault fault;
    Loss loss;
    uint32_t seed;
};

const Mode kModes[] = {
    {"crash", Fault::kCrash, Loss::kProcessCrash, 0},
    {"power loss, unflushed dropped", Fault::kCrash, Loss::kDropUnflushed, 0},
    {"power loss, unflushed kept in part (seed 1)", Fault::kCrash, Loss::kRandomSubset, 1},
    {"power loss, unflushed kept in part (seed 2)", Fault::kCrash, Loss::kRandomSubset, 2},
    {"power loss, unflushed kept in part (seed 3)", Fault::kCrash, Loss::kRandomSubset, 3},
    {"I/O error once", Fault::kErrorOnce, Loss::kProcessCrash, 0},
    {"I/O error from then on", Fault::kErrorFromThenOn, Loss::kProcessCrash, 0},
};

// (operation, format)
class FaultInjection : public CheapStretch,
                       public ::testing::WithParamInterface<std::tuple<int, int>> {};

TEST_P(FaultInjection, EveryFaultPointGivesBeforeOrAfter) {
    const FormatGuard format(std::get<1>(GetParam()));
    const Fixture plain = MakeFixture();
    const Op op = Operations(plain)[static_cast<size_t>(std::get<0>(GetParam()))];
    if (op.firstScheme && gTestFormat == 3)
        GTEST_SKIP() << "format 3 never had the first key scheme";
    // (The re-keys use no record id of the fixture.)
    const Fixture fixture = op.firstScheme ? MakeFixture(true) : plain;

    MemFs reference(fixture.disk);
    State before, after;
    int64_t points = 0;
    {
        auto db = OpenDb(reference);
        ASSERT_NE(db, nullptr);
        before = ReadState(db.get());
        reference.Arm(Fault::kNone, 0);
        ASSERT_EQ(op.run(db.get()), 0);
        points = reference.mutations();
        after = ReadState(db.get());
    }
    ASSERT_GT(points, 0);
    if (op.rekeys) {
        ASSERT_EQ(before, after);
    } else if (op.passwordAfter == std::u16string(u"pw")) {
        ASSERT_NE(before, after);
    }

    for (const Mode& mode : kModes) {
        if (op.crashesOnly && mode.fault != Fault::kCrash)
            continue;
        for (int64_t k = 1; k <= points; ++k) {
            const std::string where = std::string(op.name) + ", " + mode.name + " at point " +
                                      std::to_string(k) + " of " + std::to_string(points);
            MemFs fs(fixture.disk);
            auto db = OpenDb(fs);
            ASSERT_NE(db, nullptr);
            fs.Arm(mode.fault, k);
            const int32_t result = op.run(db.get());
            ASSERT_TRUE(fs.faultHit()) << where;
            Disk disk;
            if (mode.fault == Fault::kCrash) {
                disk = fs.DiskAfterCrash(mode.loss, mode.seed * 1000 + static_cast<uint32_t>(k));
            } else {
                // The error is reported, and what this session reads is whole.
                // An error may go unreported only where the save is already
                // durable (cutting the emptied journal); then it is "after".
                if (result == 0) {
                    EXPECT_EQ(ReadState(db.get()), after) << where;
                }
                // A re-key that failed after its commit point closes the
                // database: the next open completes it.
                const bool closed = op.rekeys && db->GetExtendedAccess()->GetKeyScheme() == 0;
                if (!closed) {
                    const State session = ReadState(db.get());
                    EXPECT_TRUE(BeforeOrAfter(session, before, after)) << where;
                }
                db.reset();
                disk = fs.Current();
            }
            db.reset();
            CheckOldLoader(disk, op, before, after, where);
            CheckReopened(disk, op, before, after, where,
                          mode.fault != Fault::kCrash && result == 0);
            if (HasFatalFailure())
                return;
        }
    }
}

// The mark's clearing, the save's last write and flush, runs after the save
// has returned (in the background when the files allow threads). When it
// fails, the mirror may still be marked complete: the next save must not
// write into it in place. Every fault point of that next save then still
// gives the state before or after it, to this build and to the old rules.
class FailedClearing : public CheapStretch {};

TEST_F(FailedClearing, IsMadeGoodByTheNextSave) {
    const Fixture f = MakeFixture();
    const Bytes first = Pattern(300, 41), second = Pattern(800, 42);
    auto writeFirst = [&](MArkDatabase* db) { return db->WriteRecord(f.mid, first.data(), 300); };
    // An add: the header (a new count) and the new entry are two writes.
    const Op secondOp{"add", [&](MArkDatabase* db) {
                          uint32_t id = 0;
                          return db->AddRecord(f.folder, second.data(), 800, &id, 0);
                      }};
    int64_t points = 0;
    {
        MemFs fs(f.disk);
        auto db = OpenDb(fs);
        fs.Arm(Fault::kNone, 0);
        ASSERT_EQ(writeFirst(db.get()), 0);
        points = fs.mutations();
    }
    // The clearing's write and its flush are the first write's last two.
    for (const int64_t failing : {points - 1, points}) {
        State before, after;
        int64_t secondPoints = 0;
        {
            MemFs fs(f.disk);
            auto db = OpenDb(fs);
            fs.Arm(Fault::kErrorOnce, failing);
            ASSERT_EQ(writeFirst(db.get()), 0) << "the save itself had committed";
            ASSERT_TRUE(fs.faultHit());
            before = ReadState(db.get());
            fs.Arm(Fault::kNone, 0);
            ASSERT_EQ(secondOp.run(db.get()), 0);
            secondPoints = fs.mutations();
            after = ReadState(db.get());
        }
        for (const Mode& mode : kModes) {
            if (mode.fault != Fault::kCrash)
                continue;
            for (int64_t k = 1; k <= secondPoints; ++k) {
                const std::string where = "clearing failed at point " + std::to_string(failing) +
                                          ", then " + mode.name + " at point " + std::to_string(k) +
                                          " of the next save";
                MemFs fs(f.disk);
                auto db = OpenDb(fs);
                fs.Arm(Fault::kErrorOnce, failing);
                ASSERT_EQ(writeFirst(db.get()), 0);
                fs.Arm(mode.fault, k);
                (void)secondOp.run(db.get());
                const Disk disk =
                    fs.DiskAfterCrash(mode.loss, mode.seed * 1000 + static_cast<uint32_t>(k));
                db.reset();
                CheckOldLoader(disk, secondOp, before, after, where);
                CheckReopened(disk, secondOp, before, after, where, false);
                if (HasFatalFailure())
                    return;
            }
        }
    }
}

INSTANTIATE_TEST_SUITE_P(Operations, FaultInjection,
                         ::testing::Combine(::testing::Range(0, 11), ::testing::Values(2, 3)),
                         [](const auto& info) {
                             static const Fixture f = MakeFixture();
                             return std::string(Operations(f)[std::get<0>(info.param)].name) +
                                    "_Format" + std::to_string(std::get<1>(info.param));
                         });

}  // namespace
}  // namespace arktest
