// The program's password change and upgrade over the real engine on an
// in-memory file system that fails at a chosen write: whatever fails, the
// safe stays usable under one of the two passwords, with every record.
#include <gtest/gtest.h>

#include <map>
#include <string>
#include <vector>

#include "MemFs.h"
#include "TestDb.h"
#include "arkstore/records/ArkDatabase.h"
#include "model/RecordReader.h"
#include "model/SafeDatabase.h"
#include "platform/system/DevicePaths.h"

namespace {

using arktest::Bytes;
using arktest::Disk;
using arktest::Fault;
using arktest::MemFs;
using Records = std::map<uint32_t, Bytes>;

// Builds a safe whose engine factory makes an ArkDatabase over fs with the cheap key cost. The
// lambda holds fs by reference, so fs must outlive every engine it makes.
std::unique_ptr<SafeDatabase> SafeOver(MemFs& fs) {
    return std::make_unique<SafeDatabase>([&fs]() -> MArkDatabase* {
        auto* db = new ark::ArkDatabase(&fs);
        db->SetKeyCost(arktest::kCheapPasses, arktest::kCheapMemoryKiB);
        return db;
    });
}

// Maps every record id to its bytes as read through SafeDatabase::ReadRecord. A record that cannot
// be read maps to empty bytes, so comparing with the expected map still fails on it. With no
// engine, or a failed count, the map is empty.
Records ReadRecords(SafeDatabase& safe) {
    Records records;
    MArkDatabase* engine = safe.Engine();
    int32_t count = 0;
    if (!engine || engine->FindRecords(0xFFFFFFFF, nullptr, &count, 0, 0, 0) != 0)
        return records;
    // The first call only counted. The second fills an array of exactly that size.
    std::vector<uint32_t> ids(static_cast<size_t>(count));
    engine->FindRecords(0xFFFFFFFF, ids.data(), &count, 0, 0, 0);
    for (uint32_t id : ids) {
        RecordReader reader;
        if (safe.ReadRecord(id, reader))
            records[id] = Bytes(reader.Data(), reader.Data() + reader.Size());
        else
            records[id] = {};
    }
    return records;
}

class SafeRekey : public arktest::CheapStretch {
protected:
    // Builds six records, of 150 to 1400 bytes, under the password old and keeps their bytes. It
    // then closes the safe and snapshots the disk, which every test starts from.
    void SetUp() override {
        arktest::CheapStretch::SetUp();
        MemFs fs;
        auto safe = SafeOver(fs);
        ASSERT_TRUE(safe->Create(u"\\Safe"));
        ASSERT_TRUE(safe->SetPassword(u"old"));
        for (int i = 0; i < 6; ++i) {
            const Bytes data = arktest::Pattern(150 + 250 * i, i);
            uint32_t id = 0;
            ASSERT_TRUE(safe->AddRecord(data.data(), data.size(), 0, 1, id));
        }
        records = ReadRecords(*safe);
        // The safe is closed first so that the snapshot holds everything it wrote.
        safe.reset();
        disk = fs.Current();
    }

    // Opens disk with one of the passwords; which one in *which.
    std::unique_ptr<SafeDatabase> OpenEither(MemFs& fs, std::u16string* which) {
        // Tries old first, then new, each with a fresh safe, and reports in *which the password
        // that worked.
        for (const char16_t* password : {u"old", u"new"}) {
            auto safe = SafeOver(fs);
            if (safe->Open(u"\\Safe") && safe->CheckPassword(password)) {
                *which = password;
                return safe;
            }
        }
        return nullptr;
    }

    Disk disk;
    Records records;
};

TEST_F(SafeRekey, AFailedPasswordChangeLeavesTheSafeUnderOnePassword) {
    int64_t points = 0;
    {
        MemFs fs(disk);
        std::u16string which;
        auto safe = OpenEither(fs, &which);
        ASSERT_NE(safe, nullptr);
        // A run with no fault counts how many writes a password change makes.
        fs.Arm(Fault::kNone, 0);
        ASSERT_TRUE(safe->ChangePassword(u"old", u"new"));
        points = fs.mutations();
    }
    // The sweep below covers every one of these write points, so there must be more than a handful
    // of them.
    ASSERT_GT(points, 10);
    for (Fault fault : {Fault::kErrorOnce, Fault::kErrorFromThenOn}) {
        // Each fault mode is tried at every write the clean change made, each time from the same
        // starting disk.
        for (int64_t k = 1; k <= points; ++k) {
            const std::string where =
                std::string(fault == Fault::kErrorOnce ? "error once" : "errors from then on") +
                " at write " + std::to_string(k);
            MemFs fs(disk);
            std::u16string which;
            auto safe = OpenEither(fs, &which);
            ASSERT_NE(safe, nullptr) << where;
            fs.Arm(fault, k);
            const bool changed = safe->ChangePassword(u"old", u"new");
            // The records of the still-open safe are checked only when a single write failed.
            if (fault == Fault::kErrorOnce) {
                EXPECT_EQ(ReadRecords(*safe), records) << where << ": the running program reads on";
            }
            safe.reset();
            // Faults are switched off before reopening, so the check sees only what is on the
            // disk.
            fs.Arm(Fault::kNone, 0);
            auto again = OpenEither(fs, &which);
            ASSERT_NE(again, nullptr) << where << ": opens with neither password";
            // A change reported as done must survive. A failed one may still have landed under the
            // new password.
            if (changed) {
                EXPECT_EQ(which, u"new") << where << ": a reported change was lost";
            }
            EXPECT_EQ(ReadRecords(*again), records) << where;
        }
    }
}

TEST_F(SafeRekey, TheFirstUnlockUpgradesAFirstSchemeSafe) {
    MemFs fs(disk);
    const std::string host = platform::DeviceToHostPath(u"\\Safe");
    // Rewrites the snapshot's safe to the first key scheme under old, at the host path of \Safe.
    ASSERT_TRUE(arktest::ToFirstScheme(fs, u"old", std::u16string(host.begin(), host.end())));
    {
        auto safe = SafeOver(fs);
        ASSERT_TRUE(safe->Open(u"\\Safe"));
        EXPECT_EQ(safe->Engine()->GetExtendedAccess()->GetKeyScheme(), 1);
        ASSERT_TRUE(safe->CheckPassword(u"old"));
        // The unlock moves the key to scheme 2, and the reopen below shows that it stays there.
        EXPECT_EQ(safe->Engine()->GetExtendedAccess()->GetKeyScheme(), 2);
        EXPECT_EQ(ReadRecords(*safe), records);
    }
    std::u16string which;
    auto again = OpenEither(fs, &which);
    ASSERT_NE(again, nullptr);
    EXPECT_EQ(again->Engine()->GetExtendedAccess()->GetKeyScheme(), 2);
    EXPECT_EQ(ReadRecords(*again), records);
}

}  // namespace
