// The shared library over real files with the real key stretch: what the
// program gets from ArkCreateDatabase.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <map>

#include <fcntl.h>
#include <sys/file.h>
#include <unistd.h>

#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <memory>
#include <string>
#include <vector>

#include "arkstore/Arkstore.h"
#include "arkstore/format/DatabaseHeader.h"

namespace {

namespace fs = std::filesystem;
constexpr uint32_t kType = 0x5A415246;

class RealDatabase : public ::testing::Test {
protected:
    void SetUp() override {
        char pattern[] = "/tmp/arkrealXXXXXX";
        dir = mkdtemp(pattern);
        std::string p = dir + "/safe";
        path.assign(p.begin(), p.end());
    }
    void TearDown() override { fs::remove_all(dir); }
    std::unique_ptr<MArkDatabase> New() {
        std::unique_ptr<MArkDatabase> db(ArkCreateDatabase());
        EXPECT_EQ(db->Initialize(), 0);
        return db;
    }
    std::string dir;
    std::u16string path;
};

TEST_F(RealDatabase, CreateUnlockAndReadBack) {
    std::vector<uint32_t> ids;
    {
        auto db = New();
        ASSERT_EQ(db->Create(path.c_str(), kType, u"Safe", 1, 256), 0);
        ASSERT_EQ(db->SetPassword(u"real password"), 0);
        for (int i = 0; i < 20; ++i) {
            std::string text(50 + i * 40, static_cast<char>('a' + i));
            uint32_t id = 0;
            ASSERT_EQ(db->AddRecord(0, text.data(), static_cast<int32_t>(text.size()), &id, 0), 0);
            ids.push_back(id);
        }
    }
    for (const char* ext : {".ind", ".tmp", ".dat", ".lck"}) {
        struct stat st;
        ASSERT_EQ(stat((dir + "/safe" + ext).c_str(), &st), 0);
        EXPECT_EQ(st.st_mode & 0777, 0600u) << ext;
    }
    auto db = New();
    ASSERT_EQ(db->Open(path.c_str(), kType), 0);
    EXPECT_EQ(db->CheckPassword(u"wrong"), 0);
    ASSERT_EQ(db->CheckPassword(u"real password"), 1);
    for (int i = 0; i < 20; ++i) {
        int32_t length = 0;
        ASSERT_EQ(db->GetRecordSize(ids[i], &length), 0);
        std::string text(static_cast<size_t>(length), '\0');
        ASSERT_EQ(db->ReadRecord(ids[i], text.data()), 0);
        EXPECT_EQ(text, std::string(50 + i * 40, static_cast<char>('a' + i)));
    }
    // A second object cannot open the same database for writing meanwhile.
    auto second = New();
    EXPECT_EQ(second->Open(path.c_str(), kType), kArkOpenFailed);
    EXPECT_EQ(second->GetExtendedAccess()->LastFailure(), kArkInUse);
}

std::vector<uint8_t> FileBytes(const std::string& name) {
    std::ifstream in(name, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

// Every live record's bytes by id.
std::map<uint32_t, std::string> Records(MArkDatabase* db) {
    int32_t count = 0;
    db->FindRecords(0xFFFFFFFF, nullptr, &count, 0, 0, 0);
    std::vector<uint32_t> ids(static_cast<size_t>(count));
    db->FindRecords(0xFFFFFFFF, ids.data(), &count, 0, 0, 0);
    std::map<uint32_t, std::string> records;
    for (uint32_t id : ids) {
        int32_t length = 0;
        db->GetRecordSize(id, &length);
        std::string bytes(static_cast<size_t>(length), '\0');
        if (db->ReadRecord(id, bytes.data()) != 0)
            bytes = "(unreadable)";
        records[id] = bytes;
    }
    return records;
}

// Opens the database at path under password: the check finds nothing wrong,
// and the records are `expected`.
void ExpectSoundAt(const std::u16string& path, const char16_t* password,
                   const std::map<uint32_t, std::string>& expected) {
    std::unique_ptr<MArkDatabase> db(ArkCreateDatabase());
    ASSERT_EQ(db->Initialize(), 0);
    ASSERT_EQ(db->Open(path.c_str(), kType), 0);
    ASSERT_EQ(db->CheckPassword(password), 1);
    ArkCheckReport report{};
    db->GetExtendedAccess()->GetCheckReport(&report);
    EXPECT_EQ(report.problems, 0u);
    EXPECT_EQ(Records(db.get()), expected);
}

TEST_F(RealDatabase, ANewDatabaseRecordsTheBuildsCostAndItsOwnSalt) {
    for (const char* name : {"/a", "/b"}) {
        std::string p = dir + name;
        auto db = New();
        ASSERT_EQ(db->Create(std::u16string(p.begin(), p.end()).c_str(), kType, u"Safe", 1, 256),
                  0);
        ASSERT_EQ(db->SetPassword(u"the same password"), 0);
        EXPECT_EQ(db->GetExtendedAccess()->GetKeyScheme(), 2);
    }
    const auto a = FileBytes(dir + "/a.ind"), b = FileBytes(dir + "/b.ind");
    ark::DatabaseHeader ha, hb;
    std::memcpy(&ha, a.data(), sizeof ha);
    std::memcpy(&hb, b.data(), sizeof hb);
    EXPECT_EQ(ha.stretchPasses, 2u);
    EXPECT_EQ(ha.stretchMemoryKiB, 256u * 1024);
    EXPECT_NE(std::memcmp(ha.salt, hb.salt, sizeof ha.salt), 0);
    EXPECT_NE(std::memcmp(ha.keyBlob, hb.keyBlob, sizeof ha.keyBlob), 0);
}

// A safe that the program made under the first key scheme, at its real cost
// (tests/data/oldscheme): it opens with its password, keeps every record and
// is upgraded by Rekey with the same password.
TEST_F(RealDatabase, TheCommittedFirstSchemeSafeOpensAndIsUpgraded) {
    const std::u16string password = u"Correct horse, battery staple: 1984!";
    for (const char* ext : {".ind", ".dat"})
        fs::copy_file(std::string(TEST_DATA_DIR) + "/oldscheme/Safe" + ext, dir + "/safe" + ext);
    std::map<uint32_t, std::string> before;
    {
        auto db = New();
        ASSERT_EQ(db->Open(path.c_str(), 0x10009AED), 0);
        EXPECT_EQ(db->CheckPassword(u"correct horse, battery staple: 1984!"), 0);
        ASSERT_EQ(db->CheckPassword(password.c_str()), 1);
        EXPECT_EQ(db->GetExtendedAccess()->GetKeyScheme(), 1);
        before = Records(db.get());
        ASSERT_EQ(before.size(), 7u) << "three sample folders and four cards";
        for (const auto& [id, bytes] : before)
            EXPECT_NE(bytes, "(unreadable)") << id;
        ASSERT_EQ(db->GetExtendedAccess()->Rekey(password.c_str()), 0);
        EXPECT_EQ(db->GetExtendedAccess()->GetKeyScheme(), 2);
        EXPECT_EQ(Records(db.get()), before) << "the open object reads on under the new key";
    }
    EXPECT_FALSE(fs::exists(dir + "/safe.nid"));
    EXPECT_FALSE(fs::exists(dir + "/safe.ndt"));
    auto db = New();
    ASSERT_EQ(db->Open(path.c_str(), 0x10009AED), 0);
    EXPECT_EQ(db->GetExtendedAccess()->GetKeyScheme(), 2);
    EXPECT_EQ(db->CheckPassword(password.substr(0, 28).c_str()), 0)
        << "the upgraded safe counts every character";
    ASSERT_EQ(db->CheckPassword(password.c_str()), 1);
    EXPECT_EQ(Records(db.get()), before);
}

// Over real files a save returns at its commit and finishes in the
// background (the index written in place, the mark cleared); the next save
// and the close wait for it. Many mixed writes in a row, then the close:
// the journal is the index's mirror, and a new object reads every record.
TEST_F(RealDatabase, SavesFinishedInTheBackgroundLeaveTheMirrorAndEveryRecord) {
    std::map<uint32_t, std::string> expected;
    {
        auto db = New();
        ASSERT_EQ(db->GetExtendedAccess()->SetKeyCost(1, 8), 0);
        ASSERT_EQ(db->Create(path.c_str(), kType, u"Safe", 1, 256), 0);
        ASSERT_EQ(db->SetPassword(u"pw"), 0);
        std::vector<uint32_t> ids;
        for (int i = 0; i < 120; ++i) {
            std::string text(40 + (i * 97) % 900, static_cast<char>('a' + i % 26));
            if (i % 3 != 0 || ids.empty()) {
                uint32_t id = 0;
                ASSERT_EQ(db->AddRecord(0, text.data(), static_cast<int32_t>(text.size()), &id, 0),
                          0);
                ids.push_back(id);
            } else if (i % 9 == 0) {
                ASSERT_EQ(db->DeleteRecord(ids[static_cast<size_t>(i) % ids.size()], 0), 0);
            } else {
                const uint32_t id = ids[static_cast<size_t>(i * 7) % ids.size()];
                const int32_t r =
                    db->WriteRecord(id, text.data(), static_cast<int32_t>(text.size()));
                ASSERT_TRUE(r == 0 || r == kArkNotFound) << r;
            }
        }
        expected = Records(db.get());
    }
    auto index = FileBytes(dir + "/safe.ind"), journal = FileBytes(dir + "/safe.tmp");
    ASSERT_EQ(journal.size(), index.size());
    EXPECT_EQ(journal[0x4C] & 1, 0) << "the mark was cleared before the close returned";
    std::fill(journal.begin() + 0xE4, journal.begin() + 0xEC, 0);  // the copy's checksum
    EXPECT_EQ(journal, index);
    ExpectSoundAt(path, u"pw", expected);
}

// A database written beside another and switched into its place goes on
// under the new names: it takes their lock (refused while another holds
// it, and then nothing changes), keeps writing, and what it leaves opens
// there whole.
TEST_F(RealDatabase, ARelocatedDatabaseWorksOnUnderItsNewNamesAndHoldsTheirLock) {
    const std::string beside = dir + "/written";
    auto db = New();
    ASSERT_EQ(db->GetExtendedAccess()->SetKeyCost(1, 8), 0);
    ASSERT_EQ(
        db->Create(std::u16string(beside.begin(), beside.end()).c_str(), kType, u"Safe", 1, 256),
        0);
    ASSERT_EQ(db->SetPassword(u"pw"), 0);
    const auto add = [&](const std::string& text) {
        uint32_t id = 0;
        ASSERT_EQ(db->AddRecord(0, text.data(), static_cast<int32_t>(text.size()), &id, 0), 0);
    };
    add("before the switch");
    for (const char* ext : {".ind", ".tmp", ".dat"})
        fs::rename(beside + ext, dir + "/safe" + ext);
    MArkExtendedAccess* extended = db->GetExtendedAccess();

    // Another object's lock on the new names: refused, and nothing changed.
    const int other = ::open((dir + "/safe.lck").c_str(), O_CREAT | O_RDWR, 0600);
    ASSERT_GE(other, 0);
    ASSERT_EQ(::flock(other, LOCK_EX | LOCK_NB), 0);
    EXPECT_EQ(extended->Relocate(path.c_str()), kArkOpenFailed);
    EXPECT_EQ(extended->LastFailure(), kArkInUse);
    ::close(other);
    db->BeginBatch();
    EXPECT_EQ(extended->Relocate(path.c_str()), kArkOpenFailed) << "inside a batch";
    ASSERT_EQ(db->EndBatch(), 0);

    ASSERT_EQ(extended->Relocate(path.c_str()), 0);
    auto second = New();
    EXPECT_EQ(second->Open(path.c_str(), kType), kArkOpenFailed);
    EXPECT_EQ(second->GetExtendedAccess()->LastFailure(), kArkInUse);
    add("after the switch");
    // The switch files of a password change are made beside the new names.
    ASSERT_EQ(db->ChangePassword(u"pw", u"new pw"), 0);
    const auto expected = Records(db.get());
    ASSERT_EQ(expected.size(), 2u);
    db.reset();
    EXPECT_FALSE(fs::exists(beside + ".nid") || fs::exists(beside + ".ndt"));

    ExpectSoundAt(path, u"new pw", expected);
}

TEST_F(RealDatabase, TheFilesAreNeverOpenedThroughASymbolicLink) {
    {
        auto db = New();
        ASSERT_EQ(db->Create(path.c_str(), kType, u"Safe", 1, 256), 0);
    }
    // A link in place of the data file, pointing nowhere: neither Open nor
    // Create may follow it (and so create its target).
    fs::remove(dir + "/safe.dat");
    fs::create_symlink(dir + "/elsewhere", dir + "/safe.dat");
    EXPECT_NE(New()->Open(path.c_str(), kType), 0);
    EXPECT_NE(New()->Create(path.c_str(), kType, u"Safe", 1, 256), 0);
    EXPECT_FALSE(fs::exists(dir + "/elsewhere"));
}

}  // namespace
