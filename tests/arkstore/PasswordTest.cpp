// Passwords, the key blob and the key derivation.
#include <gtest/gtest.h>

#include "TestDb.h"
#include "arkstore/crypto/KeyWrap.h"

namespace arktest {
namespace {

// Covers the password side of a database: RepeatFill's output layout, HasPassword and
// CheckPassword, exact matching of passwords, ChangePassword, and the key blob in the header. The
// key blob test redoes the unwrap by hand with the KeyWrap functions and compares the key digest
// with the check value stored beside the key.
class Passwords : public CheapStretch {};

TEST_F(Passwords, RepeatFillRepeatsWithZeroSeparators) {
    uint8_t source[56], out[64];
    for (int i = 0; i < 56; ++i)
        source[i] = static_cast<uint8_t>(i + 1);
    // 56 source bytes fill out[0..55], then a 0 separator at 56, then the source again from its
    // first byte, so out[57..63] holds 1 through 7.
    ark::RepeatFill(source, 56, out, 64);
    for (int i = 0; i < 56; ++i)
        EXPECT_EQ(out[i], i + 1);
    EXPECT_EQ(out[56], 0);
    for (int i = 0; i < 7; ++i)
        EXPECT_EQ(out[57 + i], i + 1);
    const uint8_t abc[3] = {'a', 'b', 'c'};
    uint8_t small[9];
    // 3 bytes into 9 gives a, b, c, 0, a, b, c, 0, a: the zero separator follows every full copy.
    ark::RepeatFill(abc, 3, small, 9);
    EXPECT_EQ(Bytes(small, small + 9), Bytes({'a', 'b', 'c', 0, 'a', 'b', 'c', 0, 'a'}));
}

TEST_F(Passwords, HasPasswordFollowsSetPassword) {
    MemFs fs;
    auto db = CreateDb(fs, nullptr);
    EXPECT_EQ(db->HasPassword(), 0);
    EXPECT_EQ(db->CheckPassword(u""), 0) << "no key blob: every password is wrong";
    EXPECT_EQ(db->CheckPassword(u"anything"), 0);
    // Setting a password on a database created without one turns HasPassword on.
    EXPECT_EQ(db->SetPassword(u"pw"), 0);
    EXPECT_EQ(db->HasPassword(), 1);
}

TEST_F(Passwords, RightAndWrongPasswords) {
    MemFs fs;
    uint32_t id;
    {
        auto db = CreateDb(fs, u"correct horse");
        id = Add(db.get(), Text("battery staple"));
    }
    auto db = NewDb(fs);
    ASSERT_EQ(db->Open(kPath, kType), 0);
    const Bytes index = fs.Contents(kInd);
    // A prefix and a case change are both refused. Only the exact text returns 1, and after that
    // the records read back.
    EXPECT_EQ(db->CheckPassword(u"correct hors"), 0);
    EXPECT_EQ(db->CheckPassword(u"Correct horse"), 0);
    EXPECT_EQ(fs.Contents(kInd), index) << "a check writes nothing";
    EXPECT_EQ(db->CheckPassword(u"correct horse"), 1);
    EXPECT_EQ(ReadAll(db.get(), id), Text("battery staple"));
}

TEST_F(Passwords, EveryCharacterCounts) {
    const std::u16string password = u"abcdefghijklmnopqrstuvwxyz0123456789ABCDEFGHIJKLMN";  // 50
    MemFs fs;
    CreateDb(fs, password.c_str());
    struct Case {
        const char* what;
        std::u16string typed;
    } cases[] = {
        {"the first 28 characters", password.substr(0, 28)},
        {"the 29th character changed", password.substr(0, 28) + u"#" + password.substr(29)},
        {"the last character changed", password.substr(0, 49) + u"#"},
        {"one character more", password + u"O"},
        {"one character less", password.substr(0, 49)},
        {"another letter case at the end", password.substr(0, 49) + u"n"},
    };
    // Every case, whether a 28-character prefix, a change at character 29 or at the end, or one
    // character more or less, must fail to open. Only the full 50-character password opens.
    for (const Case& c : cases)
        EXPECT_EQ(OpenDb(fs, c.typed.c_str()), nullptr) << c.what;
    EXPECT_NE(OpenDb(fs, password.c_str()), nullptr);
}

TEST_F(Passwords, EmptyPasswordUsesItsStandIn) {
    MemFs fs;
    CreateDb(fs, u"");
    // A database created with an empty password opens with an empty password, while the typed text
    // below is refused.
    EXPECT_NE(OpenDb(fs, u""), nullptr);
    EXPECT_EQ(OpenDb(fs, u"Pq7!vW2$kR9&mT4*xZ6"), nullptr)
        << "the stand-in is 20 bytes with its zero, unlike the typed text";
}

TEST_F(Passwords, ChangePasswordKeepsEveryRecord) {
    MemFs fs;
    std::vector<uint32_t> ids;
    {
        auto db = CreateDb(fs, u"old");
        for (int i = 0; i < 6; ++i)
            ids.push_back(Add(db.get(), Pattern(100 + 200 * i, i)));
        const Bytes data = fs.Contents(kDat);
        const ark::DatabaseHeader before = HeaderOf(fs.Contents(kInd));
        // The data file bytes are unchanged, yet every record reads back under the new password;
        // so the same data key stays in use and only the 72-byte key blob is rewrapped.
        EXPECT_EQ(db->ChangePassword(u"old", u"new"), 0);
        EXPECT_EQ(fs.Contents(kDat), data) << "the data file is not touched";
        const ark::DatabaseHeader after = HeaderOf(fs.Contents(kInd));
        EXPECT_NE(Bytes(before.keyBlob, before.keyBlob + 72),
                  Bytes(after.keyBlob, after.keyBlob + 72));
    }
    EXPECT_EQ(OpenDb(fs, u"old"), nullptr);
    auto db = OpenDb(fs, u"new");
    ASSERT_NE(db, nullptr);
    for (int i = 0; i < 6; ++i)
        EXPECT_EQ(ReadAll(db.get(), ids[i]), Pattern(100 + 200 * i, i));
}

TEST_F(Passwords, ChangePasswordWithAWrongOldPasswordWritesNothing) {
    MemFs fs;
    auto db = CreateDb(fs, u"old");
    Add(db.get(), Text("keep"));
    const Disk before = fs.Current();
    // A wrong old password returns kArkNotFound before anything is written, so every file's
    // current bytes match the snapshot.
    EXPECT_EQ(db->ChangePassword(u"wrong", u"new"), kArkNotFound);
    EXPECT_EQ(fs.Current(), before);
    db.reset();
    EXPECT_NE(OpenDb(fs, u"old"), nullptr);
}

TEST_F(Passwords, KeyBlobUnwrapsToAKeyThatMatchesItsCheckValue) {
    MemFs fs;
    CreateDb(fs, u"pw");
    const ark::DatabaseHeader h = HeaderOf(fs.Contents(kInd));
    // The cipher is made with the same arguments the old-way loader uses for the data file.
    CAlgorithm* cipher = CreateCryptAlgorithm(1, 1, 56);
    CAlgorithm* digest = CreateCryptAlgorithm(3, 1, 0);
    uint8_t kek[56], key[56], check[16], computed[16];
    ark::KeyScheme scheme;
    ASSERT_TRUE(ark::ReadKeyScheme(h, &scheme));
    // The password gives a key-encryption key, and the blob unwraps with it into the data key and
    // its stored check value.
    ASSERT_TRUE(ark::DeriveKey(cipher, scheme, u"pw", kek));
    ASSERT_TRUE(ark::UnwrapKey(cipher, scheme, kek, h.keyBlob, key, check));
    ark::KeyDigest(digest, key, computed);
    EXPECT_EQ(Bytes(check, check + 16), Bytes(computed, computed + 16));
    // CreateCryptAlgorithm returns raw pointers, so the test deletes them itself.
    delete cipher;
    delete digest;
}

}  // namespace
}  // namespace arktest
