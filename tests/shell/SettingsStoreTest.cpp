/*
 * Checks SettingsStore over the fixture's registry file: DWORD and string values read back after
 * writing, and failed reads report false. The tests also cover strings that do not fit the buffer,
 * stored text without a terminator, a key deleted underneath an open store, and arguments that
 * Open refuses.
 */
#include "platform/system/Registry.h"
#include "shell/SettingsStore.h"
#include "tests/shell/ShellFixture.h"

namespace {

class Settings : public ShellFixture {
protected:
    void SetUp() override {
        ShellFixture::SetUp();
        ASSERT_TRUE(store.Open(HKEY_LOCAL_MACHINE, kSettingsKeyPath));
    }
    SettingsStore store;
};

TEST_F(Settings, ValuesRoundTripAndMissingOnesReadAsFailures) {
    DWORD value = 7;
    // A failed read sets the value to 0, not just leaving the 7 that was put in beforehand.
    EXPECT_FALSE(store.ReadDword(u"Lang", value));
    EXPECT_EQ(value, 0u);
    EXPECT_TRUE(store.WriteDword(u"Lang", 0x0407));
    EXPECT_TRUE(store.ReadDword(u"Lang", value));
    EXPECT_EQ(value, 0x0407u);

    char16_t text[8];
    EXPECT_FALSE(store.ReadString(u"delay", text, 8));
    EXPECT_TRUE(store.WriteString(u"delay", u"2"));
    EXPECT_TRUE(store.ReadString(u"delay", text, 8));
    EXPECT_EQ(std::u16string(text), u"2");

    store.DeleteValue(u"delay");
    store.DeleteValue(u"never-written");  // nothing visible
    EXPECT_FALSE(store.ReadString(u"delay", text, 8));
}

// Seven characters plus the terminator just fit 8 units. With 4 units the read fails and puts a
// terminator in the first unit, so the old contents are not left behind.
TEST_F(Settings, TextLongerThanTheBufferReadsAsMissing) {
    ASSERT_TRUE(store.WriteString(u"delay", u"1234567"));
    char16_t fits[8];
    EXPECT_TRUE(store.ReadString(u"delay", fits, 8));
    char16_t small[4] = {u'x', u'x', u'x', u'x'};
    EXPECT_FALSE(store.ReadString(u"delay", small, 4));
    EXPECT_EQ(small[0], u'\0');
}

// The value is written straight to the registry with 4 units and no terminator. A 4-unit buffer is
// refused because there is no room to add one, while an 8-unit buffer gets "abcd" terminated.
TEST_F(Settings, UnterminatedTextThatFillsTheBufferIsRefused) {
    HKEY key = nullptr;
    ASSERT_EQ(RegCreateKeyEx(HKEY_LOCAL_MACHINE, kSettingsKeyPath, 0, nullptr, 0, 0, nullptr, &key,
                             nullptr),
              ERROR_SUCCESS);
    const char16_t raw[4] = {u'a', u'b', u'c', u'd'};
    ASSERT_EQ(
        RegSetValueEx(key, u"delay", 0, REG_SZ, reinterpret_cast<const BYTE*>(raw), sizeof raw),
        ERROR_SUCCESS);
    RegCloseKey(key);
    char16_t buffer[4];
    EXPECT_FALSE(store.ReadString(u"delay", buffer, 4));
    char16_t larger[8];
    EXPECT_TRUE(store.ReadString(u"delay", larger, 8));
    EXPECT_EQ(std::u16string(larger), u"abcd");
}

// The store's key is deleted behind its back. The read then fails, and the next write creates the
// key again.
TEST_F(Settings, RemovedKeyIsCreatedAgainByTheNextOperation) {
    ASSERT_TRUE(store.WriteDword(u"Cleanup", 1));
    ASSERT_EQ(RegDeleteKey(HKEY_LOCAL_MACHINE, kSettingsKeyPath), ERROR_SUCCESS);
    DWORD value = 0;
    EXPECT_FALSE(store.ReadDword(u"Cleanup", value));
    EXPECT_TRUE(store.WriteDword(u"Cleanup", 1));
    EXPECT_TRUE(store.ReadDword(u"Cleanup", value));
    EXPECT_EQ(value, 1u);
}

// Open refuses a null root, a null path and a 300-character path, and a store that never opened
// fails both reads and writes.
TEST_F(Settings, OpenNeedsARootAndAPath) {
    SettingsStore other;
    EXPECT_FALSE(other.Open(nullptr, kSettingsKeyPath));
    EXPECT_FALSE(other.Open(HKEY_LOCAL_MACHINE, nullptr));
    DWORD value = 0;
    EXPECT_FALSE(other.WriteDword(u"Lang", 1));
    EXPECT_FALSE(other.ReadDword(u"Lang", value));
    EXPECT_FALSE(other.Open(HKEY_LOCAL_MACHINE, std::u16string(300, u'k').c_str()));
}

}  // namespace
