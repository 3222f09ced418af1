// Key schemes: one stretch per password, a salt of each database's own, the
// first scheme read and upgraded, re-keying, the lock and the record clock.
#include <gtest/gtest.h>

#include "TestDb.h"
#include "crypt/CryptTesting.h"

namespace arktest {
namespace {

class KeySchemes : public CheapStretch {};

// Argon2id runs that f makes.
template <typename F>
uint64_t StretchesOf(F f) {
    // CryptTestingStretchCount is a running counter, so the difference taken around f counts only
    // the stretches f caused.
    const uint64_t before = CryptTestingStretchCount();
    f();
    return CryptTestingStretchCount() - before;
}

TEST_F(KeySchemes, OneStretchPerPasswordTried) {
    MemFs fs;
    // Creating the database with a password costs exactly one stretch.
    EXPECT_EQ(StretchesOf([&] { CreateDb(fs, u"pw"); }), 1u) << "SetPassword";
    auto db = NewDb(fs);
    ASSERT_EQ(db->Open(kPath, kType), 0);
    // A wrong password costs one stretch, the same as the right one.
    EXPECT_EQ(StretchesOf([&] { EXPECT_EQ(db->CheckPassword(u"wrong"), 0); }), 1u);
    EXPECT_EQ(StretchesOf([&] { EXPECT_EQ(db->CheckPassword(u"pw"), 1); }), 1u);
    EXPECT_EQ(StretchesOf([&] { EXPECT_EQ(db->GetExtendedAccess()->Rekey(u"next"), 0); }), 1u);
    // Two stretches: one to check the old password and one to wrap the key under the new one.
    EXPECT_EQ(StretchesOf([&] { EXPECT_EQ(db->ChangePassword(u"next", u"last"), 0); }), 2u)
        << "the old password is checked, the new one wrapped";
}

TEST_F(KeySchemes, TheFirstSchemeStretchesEveryKeyAndCountsTwentyEightCharacters) {
    MemFs fs;
    const std::u16string p28 = u"abcdefghijklmnopqrstuvwxyz01";
    CreateDb(fs, (p28 + u"-one").c_str());
    ASSERT_TRUE(ToFirstScheme(fs, (p28 + u"-one").c_str()));
    auto db = NewDb(fs);
    ASSERT_EQ(db->Open(kPath, kType), 0);
    // The scheme is known right after Open, before any password is tried.
    EXPECT_EQ(db->GetExtendedAccess()->GetKeyScheme(), 1) << "told by the header alone";
    // The first scheme costs 2 stretches for a wrong password, against 1 under scheme 2.
    EXPECT_EQ(StretchesOf([&] { EXPECT_EQ(db->CheckPassword(u"wrong"), 0); }), 2u);
    // A password that shares the first 28 characters but differs after them is accepted, and the
    // check costs 3 stretches.
    EXPECT_EQ(StretchesOf([&] { EXPECT_EQ(db->CheckPassword((p28 + u"-two").c_str()), 1); }), 3u)
        << "the first scheme's weakness: only 28 characters count";
    // A successful check leaves the scheme at 1.
    EXPECT_EQ(db->GetExtendedAccess()->GetKeyScheme(), 1);
}

TEST_F(KeySchemes, TwoDatabasesWithOnePasswordShareNoKeyMaterial) {
    MemFs a, b;
    CreateDb(a, u"same");
    CreateDb(b, u"same");
    const ark::DatabaseHeader ha = HeaderOf(a.Contents(kInd)), hb = HeaderOf(b.Contents(kInd));
    // Both databases have the same password, yet their 16-byte salts differ.
    EXPECT_NE(Bytes(ha.salt, ha.salt + 16), Bytes(hb.salt, hb.salt + 16));
    // Each database's key blob opens only under its own salt.
    MemFs mixed(a.Current());
    ark::DatabaseHeader h = HeaderOf(mixed.Contents(kInd));
    std::memcpy(h.salt, hb.salt, sizeof h.salt);
    // The key checksum is recomputed with b's salt, so the checksum itself does not reject the
    // header. Only unwrapping the blob can fail.
    ark::KeyChecksum(h, h.keyChecksum);
    std::memcpy(mixed.Contents(kInd).data(), &h, sizeof h);
    mixed.Contents(kTmp).clear();  // without the mirror's second copy of the key fields
    EXPECT_EQ(OpenDb(mixed, u"same"), nullptr);
    // The untouched copy still opens, so the failure comes from the salt alone.
    EXPECT_NE(OpenDb(a, u"same"), nullptr);
}

TEST_F(KeySchemes, ImpossibleSchemeFieldsAreRefusedAsDamage) {
    struct Case {
        const char* what;
        size_t offset;
        std::vector<uint8_t> bytes;
    } cases[] = {
        {"unknown marker", 0xAC, {'X'}},
        {"unknown scheme", 0xAE, {3, 0}},
        {"no passes", 0xC0, {0, 0, 0, 0}},
        {"9 passes", 0xC0, {9, 0, 0, 0}},
        {"16 passes", 0xC0, {16, 0, 0, 0}},
        {"4 KiB", 0xC4, {4, 0, 0, 0}},
        {"2 GiB", 0xC4, {0, 0, 0x20, 0}},
        {"two lanes", 0xC8, {2}},
        {"Argon2i", 0xC9, {1}},
    };
    MemFs made;
    CreateDb(made, u"pw");
    for (const Case& c : cases) {
        // Each case starts from a fresh copy of the same database, so earlier edits do not carry
        // over.
        MemFs fs(made.Current());
        std::copy(c.bytes.begin(), c.bytes.end(), fs.Contents(kInd).begin() + c.offset);
        // Without the journal's mirror, whose key fields would stand in.
        fs.Contents(kTmp).clear();
        auto db = NewDb(fs);
        EXPECT_EQ(db->Open(kPath, kType), kArkOpenFailed) << c.what;
        // A bad scheme field fails Open as damage (kArkDamaged), not as a wrong password.
        EXPECT_EQ(db->GetExtendedAccess()->LastFailure(), kArkDamaged) << c.what;
    }
}

TEST_F(KeySchemes, KeyCostStaysInItsRange) {
    MemFs fs;
    auto db = NewDb(fs);
    MArkExtendedAccess* x = db->GetExtendedAccess();
    EXPECT_EQ(x->SetKeyCost(0, 64), kArkOpenFailed);
    EXPECT_EQ(x->SetKeyCost(9, 64), kArkOpenFailed);
    EXPECT_EQ(x->SetKeyCost(8, 64), 0);
    EXPECT_EQ(x->SetKeyCost(1, 7), kArkOpenFailed);
    // Passes 0 and 9 are refused while 8 is accepted. For memory, 7 KiB and 1048577 KiB are
    // refused.
    EXPECT_EQ(x->SetKeyCost(1, 1024 * 1024 + 1), kArkOpenFailed);
    EXPECT_EQ(x->SetKeyCost(3, 16), 0);
    ASSERT_EQ(db->Create(kPath, kType, u"Safe", 1, 256), 0);
    // A cost set before Create is the one SetPassword writes into the header.
    ASSERT_EQ(db->SetPassword(u"pw"), 0);
    const ark::DatabaseHeader h = HeaderOf(fs.Contents(kInd));
    EXPECT_EQ(h.stretchPasses, 3u);
    EXPECT_EQ(h.stretchMemoryKiB, 16u);
}

TEST_F(KeySchemes, RekeyReplacesTheDataKeySoAnOldIndexNoLongerReadsTheData) {
    MemFs fs;
    std::vector<uint32_t> ids;
    {
        auto db = CreateDb(fs, u"old");
        for (int i = 0; i < 5; ++i)
            ids.push_back(Add(db.get(), Pattern(200 + 300 * i, i), 0, static_cast<uint16_t>(i)));
        // This deletes the largest of the five records (1400 bytes). The entry table must still
        // keep it unchanged after Rekey.
        db->DeleteRecord(ids[4], 0);
    }
    const Bytes oldIndex = fs.Contents(kInd), oldData = fs.Contents(kDat);
    {
        auto db = OpenDb(fs, u"old");
        ASSERT_NE(db, nullptr);
        ASSERT_EQ(db->GetExtendedAccess()->Rekey(u"new"), 0);
        EXPECT_EQ(ReadAll(db.get(), ids[1]), Pattern(500, 1));
        EXPECT_EQ(db->GetExtendedAccess()->GetKeyScheme(), 2);
    }
    // Rekey re-enciphers the data file with the same length but different bytes.
    EXPECT_EQ(fs.Contents(kDat).size(), oldData.size()) << "page for page";
    EXPECT_NE(fs.Contents(kDat), oldData);
    // The entries are the same bytes: ids, kinds, times, the deleted record.
    EXPECT_EQ(Bytes(fs.Contents(kInd).begin() + 240, fs.Contents(kInd).end()),
              Bytes(oldIndex.begin() + 240, oldIndex.end()));
    // After Rekey the old password no longer opens the database.
    EXPECT_EQ(OpenDb(fs, u"old"), nullptr);
    auto db = OpenDb(fs, u"new");
    ASSERT_NE(db, nullptr);
    for (int i = 0; i < 4; ++i)
        EXPECT_EQ(ReadAll(db.get(), ids[i]), Pattern(200 + 300 * i, i)) << i;
    db.reset();

    // A copy of the index from before, with its old password, on today's data.
    MemFs stale(fs.Current());
    stale.Contents(kInd) = oldIndex;
    auto old = OpenDb(stale, u"old");
    ASSERT_NE(old, nullptr) << "the old key blob still opens under the old password";
    for (int i = 0; i < 4; ++i)
        EXPECT_NE(ReadAll(old.get(), ids[i]), Pattern(200 + 300 * i, i)) << i;
}

TEST_F(KeySchemes, RekeyNeedsAnUnlockedDatabase) {
    MemFs fs;
    CreateDb(fs, u"pw");
    auto db = NewDb(fs);
    // Rekey is refused with kArkNotOpen while closed, while open but locked, and after a wrong
    // password.
    EXPECT_EQ(db->GetExtendedAccess()->Rekey(u"x"), kArkNotOpen);
    ASSERT_EQ(db->Open(kPath, kType), 0);
    EXPECT_EQ(db->GetExtendedAccess()->Rekey(u"x"), kArkNotOpen);
    EXPECT_EQ(db->CheckPassword(u"wrong"), 0);
    EXPECT_EQ(db->GetExtendedAccess()->Rekey(u"x"), kArkNotOpen);
    ASSERT_EQ(db->CheckPassword(u"pw"), 1);
    db->BeginBatch();
    // Inside a batch, Rekey fails with kArkOpenFailed. After EndBatch it succeeds.
    EXPECT_EQ(db->GetExtendedAccess()->Rekey(u"x"), kArkOpenFailed) << "not inside a batch";
    EXPECT_EQ(db->EndBatch(), 0);
    EXPECT_EQ(db->GetExtendedAccess()->Rekey(u"x"), 0);
}

TEST_F(KeySchemes, TheWritersLockOutlivesTheSwitchOfFiles) {
    MemFs fs;
    auto db = CreateDb(fs, u"pw");
    auto second = NewDb(fs);
    EXPECT_EQ(second->Open(kPath, kType), kArkOpenFailed);
    EXPECT_EQ(second->GetExtendedAccess()->LastFailure(), kArkInUse);
    ASSERT_EQ(db->GetExtendedAccess()->Rekey(u"pw"), 0);
    // Even after the files are switched by Rekey, the second handle is still refused with
    // kArkInUse.
    EXPECT_EQ(second->Open(kPath, kType), kArkOpenFailed);
    EXPECT_EQ(second->GetExtendedAccess()->LastFailure(), kArkInUse);
    db.reset();
    // Only once the first handle is released can the second handle open.
    EXPECT_EQ(second->Open(kPath, kType), 0);
    EXPECT_EQ(second->GetExtendedAccess()->LastFailure(), 0);
    // Opening a path that does not exist fails with kArkPathNotFound and creates no lock file.
    EXPECT_EQ(NewDb(fs)->Open(u"/missing", kType), kArkPathNotFound);
    EXPECT_FALSE(fs.Has(u"/missing.lck")) << "no lock file beside a database that is not there";
}

TEST_F(KeySchemes, OpenClearsTheFilesOfAReKeyThatNeverCommitted) {
    MemFs fs;
    CreateDb(fs, u"pw");
    fs.Contents(u"/safe.nid") = Text("half a new index");
    fs.Contents(u"/safe.ndt") = Text("half a new data file");
    // Opening deletes leftover .nid and .ndt files from a re-key that did not complete.
    EXPECT_NE(OpenDb(fs, u"pw"), nullptr);
    EXPECT_FALSE(fs.Has(u"/safe.nid"));
    EXPECT_FALSE(fs.Has(u"/safe.ndt"));
}

uint32_t FixedClock(void* context) {
    // Returns whatever value the context points at, so the test can move time by changing now.
    return *static_cast<uint32_t*>(context);
}

TEST_F(KeySchemes, TimesComeFromTheClockGiven) {
    MemFs fs;
    auto db = NewDb(fs);
    uint32_t now = 1'000'000'000;
    db->GetExtendedAccess()->SetClock(&FixedClock, &now);
    ASSERT_EQ(db->Create(kPath, kType, u"Safe", 1, 256), 0);
    EXPECT_EQ(db->GetCreationTime(), now);
    ASSERT_EQ(db->SetPassword(u"pw"), 0);
    // The clock is moved forward 60 before the Add. Both the record time and the modification time
    // must pick up the new value.
    now += 60;
    const uint32_t id = Add(db.get(), Text("x"));
    EXPECT_EQ(db->GetChangeAccess()->GetRecordTime(id), now);
    EXPECT_EQ(db->GetModificationTime(), now);
}

}  // namespace
}  // namespace arktest
