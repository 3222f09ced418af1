// The device's sync settings: stored and read back, defaults for what is
// missing or was never valid, and device names held to what a bundle's
// label may carry.
#include "platform/Messages.h"
#include "shell/SettingsStore.h"
#include "shell/SyncSettings.h"
#include "tests/shell/ShellFixture.h"

namespace {

class SyncSettingsTest : public ShellFixture {};

TEST_F(SyncSettingsTest, StoredSettingsReadBackAndTheHostNameIsTheDefault) {
    SyncSettings none = ReadSyncSettings();
    EXPECT_FALSE(none.enabled);
    EXPECT_TRUE(none.deviceName.empty());
    EXPECT_EQ(DeviceNameInForce(none), DefaultDeviceName());
    EXPECT_TRUE(IsValidDeviceName(DefaultDeviceName()));

    ASSERT_TRUE(WriteSyncSettings({true, u"Zoë's handheld"}));
    SyncSettings read = ReadSyncSettings();
    EXPECT_TRUE(read.enabled);
    EXPECT_EQ(DeviceNameInForce(read), u"Zoë's handheld");

    // Back to the default name: the stored one goes.
    ASSERT_TRUE(WriteSyncSettings({false, u""}));
    read = ReadSyncSettings();
    EXPECT_FALSE(read.enabled);
    EXPECT_TRUE(read.deviceName.empty());

    // A stored name no bundle could carry (written by hand) reads as the default.
    SettingsStore store;
    ASSERT_TRUE(store.Open(HKEY_LOCAL_MACHINE, kSettingsKeyPath));
    ASSERT_TRUE(store.WriteString(u"SyncDeviceName", u"tab\there"));
    ASSERT_TRUE(store.WriteDword(u"SyncOn", 7));
    EXPECT_TRUE(ReadSyncSettings().deviceName.empty());
    EXPECT_FALSE(ReadSyncSettings().enabled) << "only 1 means on";
}

TEST(DeviceNameTest, NamesAreHeldToTheBundlesLabel) {
    const std::u16string cyrillic32(32, u'ж');  // 64 bytes of UTF-8
    struct Case {
        std::u16string name;
        bool valid;
    } cases[] = {
        {u"desk", true},
        {std::u16string(64, u'a'), true},
        {std::u16string(65, u'a'), false},
        {cyrillic32, true},
        {cyrillic32 + u"ж", false},
        {u"   ", false},
        {u"", false},
        {u"line\nbreak", false},
        {u"c1\u0085control", false},
        {u"emoji \U0001F600", true},
        {std::u16string(u"lone ") + char16_t(0xD83D), false},
        {std::u16string(1, char16_t(0xDE00)) + u"x", false},
    };
    for (const auto& c : cases)
        EXPECT_EQ(IsValidDeviceName(c.name), c.valid) << c.name.size();
}

}  // namespace
