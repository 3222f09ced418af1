// The shared library over real files with the real key stretch: what the
// program gets from ArkCreateDatabase.
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <cstdlib>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "arkstore/Arkstore.h"
#include "crypt/CryptTesting.h"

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
    for (const char* ext : {".ind", ".tmp", ".dat"}) {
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
}

TEST_F(RealDatabase, TheRealStretchIsPartOfTheFormat) {
    {
        auto db = New();
        ASSERT_EQ(db->Create(path.c_str(), kType, u"Safe", 1, 256), 0);
        ASSERT_EQ(db->SetPassword(u"pw"), 0);
    }
    CryptUseCheapStretchForTesting(1);
    {
        auto db = New();
        ASSERT_EQ(db->Open(path.c_str(), kType), 0);
        EXPECT_EQ(db->CheckPassword(u"pw"), 0) << "another stretch gives another key";
    }
    CryptUseCheapStretchForTesting(0);
    auto db = New();
    ASSERT_EQ(db->Open(path.c_str(), kType), 0);
    EXPECT_EQ(db->CheckPassword(u"pw"), 1);
}

}  // namespace
