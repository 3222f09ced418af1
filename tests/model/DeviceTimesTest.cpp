// The times a safe keeps from the device's clock: the engine's record and
// header times in the unit of the safe's format (local time for format 2,
// UTC for format 3), and the UTC date-time in the names of set-aside files.
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>

#include "arkstore/Arkstore.h"
#include "model/SafeDatabase.h"
#include "model/SafeFiles.h"
#include "platform/system/Clock.h"
#include "platform/system/DevicePaths.h"
#include "platform/system/TimeZone.h"

namespace {

MArkDatabase* CheapEngine() {
    MArkDatabase* engine = ArkCreateDatabase();
    if (engine)
        engine->GetExtendedAccess()->SetKeyCost(1, 8);
    return engine;
}

uint32_t At(const char* text) {
    int64_t seconds = 0;
    EXPECT_TRUE(platform::ParseLocalTime(text, &seconds)) << text;
    return static_cast<uint32_t>(seconds);
}

// A device folder of its own, in Berlin (two hours ahead of UTC in summer,
// one in winter).
class DeviceTimes : public ::testing::Test {
protected:
    void SetUp() override {
        char pattern[] = "/tmp/zafora-times-XXXXXX";
        ASSERT_NE(mkdtemp(pattern), nullptr);
        folder = pattern;
        platform::SetDeviceFolder(folder);
        ASSERT_TRUE(platform::SetDeviceTimeZone("Europe/Berlin", nullptr));
    }
    void TearDown() override {
        platform::SetDeviceTimeZone("", nullptr);
        platform::Clock::Reset();
        std::filesystem::remove_all(folder);
    }
    std::string folder;
};

}  // namespace

TEST_F(DeviceTimes, TheEngineGetsLocalTimeForFormat2AndUtcForFormat3) {
    struct Case {
        int format;
        const char* utcNow;
        const char* stored;
    } cases[] = {
        {2, "2026-07-01T10:00:00", "2026-07-01T12:00:00"},
        {2, "2026-12-01T10:00:00", "2026-12-01T11:00:00"},
        {3, "2026-07-01T10:00:00", "2026-07-01T10:00:00"},
        {3, "2026-12-01T10:00:00", "2026-12-01T10:00:00"},
    };
    int n = 0;
    for (const auto& c : cases) {
        const std::u16string path =
            u"\\Safe" + std::u16string(1, static_cast<char16_t>(u'0' + n++));
        int64_t now = At(c.utcNow);
        uint32_t id = 0;
        {
            SafeDatabase safe(&CheapEngine);
            safe.SetCreateFormat(c.format);
            safe.SetClock([&now] { return now; });
            ASSERT_TRUE(safe.Create(path.c_str()));
            ASSERT_TRUE(safe.SetPassword(u"pw"));
            ASSERT_EQ(safe.Format(), c.format);
            const char body[] = "record";
            ASSERT_TRUE(safe.AddRecord(body, sizeof body, 0, SafeDatabase::kKindFolder, id));
            EXPECT_EQ(safe.Engine()->GetCreationTime(), At(c.stored)) << c.format << c.utcNow;
            EXPECT_EQ(safe.Engine()->GetChangeAccess()->GetRecordTime(id), At(c.stored))
                << c.format << c.utcNow;
        }
        // Opened again by a SafeDatabase that would create format 2: the
        // open safe's own format decides.
        now += 86400;
        SafeDatabase safe(&CheapEngine);
        safe.SetClock([&now] { return now; });
        ASSERT_TRUE(safe.Open(path.c_str()));
        ASSERT_TRUE(safe.CheckPassword(u"pw"));
        const char body[] = "changed";
        ASSERT_TRUE(safe.WriteRecord(body, sizeof body, id));
        EXPECT_EQ(safe.Engine()->GetChangeAccess()->GetRecordTime(id), At(c.stored) + 86400u)
            << c.format << c.utcNow;
        EXPECT_EQ(safe.Engine()->GetModificationTime(), At(c.stored) + 86400u)
            << c.format << c.utcNow;
    }
}

TEST_F(DeviceTimes, SetAsideNamesCarryUtc) {
    // Half past midnight on 2 January in Berlin is still 1 January in UTC.
    struct Case {
        const char* localNow;
        const char* name;
    } cases[] = {
        {"2026-01-02T00:30:00", "Note.ind.20260101-233000.bak"},
        {"2026-07-01T12:00:05", "Note.ind.20260701-100005.bak"},
    };
    for (const auto& c : cases) {
        std::ofstream(folder + "/Note.ind") << "x";
        platform::Clock::Reset();
        platform::Clock::SetLocalStart(At(c.localNow));
        ASSERT_TRUE(SetAsideFile(u"\\Note.ind"));
        EXPECT_TRUE(std::filesystem::exists(folder + "/" + c.name)) << c.name;
        EXPECT_FALSE(std::filesystem::exists(folder + "/Note.ind"));
    }
}
