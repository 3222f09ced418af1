// The device's time zone: which names are zones, local times to UTC and
// back around the changes of daylight saving time, and the device clock
// that keeps UTC and shows local time.
#include <gtest/gtest.h>

#include <cstdint>
#include <cstdio>
#include <ctime>
#include <string>

#include "platform/system/Clock.h"
#include "platform/system/SystemApi.h"
#include "platform/system/TimeZone.h"

namespace {

// "2026-03-29T02:30:00" as seconds since 1970, no zone applied.
int64_t At(const char* text) {
    int64_t seconds = 0;
    EXPECT_TRUE(platform::ParseLocalTime(text, &seconds)) << text;
    return seconds;
}

std::string Text(const SYSTEMTIME& t) {
    char text[64];
    std::snprintf(text, sizeof text, "%04u-%02u-%02uT%02u:%02u:%02u", t.wYear, t.wMonth, t.wDay,
                  t.wHour, t.wMinute, t.wSecond);
    return text;
}

std::string Text(int64_t seconds) {
    SYSTEMTIME t{};
    platform::SecondsToSystemTime(seconds, &t);
    return Text(t);
}

// Puts a zone in force for one test and the host's back after it.
class ZoneTest : public ::testing::Test {
protected:
    void Use(const char* zone) {
        std::string error;
        ASSERT_TRUE(platform::SetDeviceTimeZone(zone, &error)) << zone << ": " << error;
    }
    void TearDown() override {
        platform::SetDeviceTimeZone("", nullptr);
        platform::Clock::Reset();
    }
};

}  // namespace

TEST(TimeZoneNames, OnlyZoneFilesOfTheDatabaseAreZones) {
    struct Case {
        const char* name;
        bool known;
    } cases[] = {
        {"UTC", true},
        {"Europe/Berlin", true},
        {"America/Argentina/Buenos_Aires", true},
        {"Etc/GMT+5", true},
        {"", false},
        {"Mars/Olympus_Mons", false},
        {"Europe", false},                      // a folder
        {"Europe/", false},                     // likewise
        {"zone.tab", false},                    // a file of the database, not a zone
        {"CET-1CEST,M3.5.0,M10.5.0/3", false},  // a rule, not a name
        {"/usr/share/zoneinfo/UTC", false},
        {"../zoneinfo/UTC", false},
        {"Europe/../UTC", false},
        {"./UTC", false},
        {"Europe/Berlin\n", false},
    };
    for (const auto& c : cases) {
        std::string error;
        EXPECT_EQ(platform::IsKnownTimeZone(c.name, &error), c.known) << '"' << c.name << '"';
        if (!c.known) {
            EXPECT_NE(error.find("zone"), std::string::npos) << error;
        }
    }
}

TEST_F(ZoneTest, AnUnknownZoneChangesNothing) {
    Use("Europe/Berlin");
    std::string error;
    EXPECT_FALSE(platform::SetDeviceTimeZone("Nowhere/Land", &error));
    EXPECT_NE(error.find("Nowhere/Land"), std::string::npos) << error;
    // Still Berlin, not UTC.
    EXPECT_EQ(Text(platform::UtcToLocalSeconds(At("2026-01-15T12:00:00"))), "2026-01-15T13:00:00");
}

TEST_F(ZoneTest, LocalTimesBecomeUtcAroundTheChanges) {
    struct Case {
        const char* zone;
        const char* local;
        const char* utc;
    } cases[] = {
        // Berlin: forward on 2026-03-29 at 02:00, back on 2026-10-25 at 03:00.
        {"Europe/Berlin", "2026-01-15T12:00:00", "2026-01-15T11:00:00"},
        {"Europe/Berlin", "2026-03-29T01:59:59", "2026-03-29T00:59:59"},
        {"Europe/Berlin", "2026-03-29T02:00:00", "2026-03-29T01:00:00"},  // skipped: as 03:00
        {"Europe/Berlin", "2026-03-29T02:30:00", "2026-03-29T01:30:00"},  // skipped: as 03:30
        {"Europe/Berlin", "2026-03-29T03:00:00", "2026-03-29T01:00:00"},
        {"Europe/Berlin", "2026-10-25T01:59:59", "2026-10-24T23:59:59"},
        {"Europe/Berlin", "2026-10-25T02:00:00", "2026-10-25T00:00:00"},  // twice: the first
        {"Europe/Berlin", "2026-10-25T02:30:00", "2026-10-25T00:30:00"},  // twice: the first
        {"Europe/Berlin", "2026-10-25T02:59:59", "2026-10-25T00:59:59"},  // twice: the first
        {"Europe/Berlin", "2026-10-25T03:00:00", "2026-10-25T02:00:00"},
        // Beyond the zone file's list of changes: its closing rule.
        {"Europe/Berlin", "2040-07-01T12:00:00", "2040-07-01T10:00:00"},
        {"Europe/Berlin", "2040-12-01T12:00:00", "2040-12-01T11:00:00"},
        // New York: forward on 2026-03-08 at 02:00, back on 2026-11-01 at 02:00.
        {"America/New_York", "2026-03-08T01:59:59", "2026-03-08T06:59:59"},
        {"America/New_York", "2026-03-08T02:30:00", "2026-03-08T07:30:00"},  // skipped
        {"America/New_York", "2026-03-08T03:00:00", "2026-03-08T07:00:00"},
        {"America/New_York", "2026-11-01T00:59:59", "2026-11-01T04:59:59"},
        {"America/New_York", "2026-11-01T01:00:00", "2026-11-01T05:00:00"},  // twice
        {"America/New_York", "2026-11-01T01:30:00", "2026-11-01T05:30:00"},  // twice
        {"America/New_York", "2026-11-01T02:00:00", "2026-11-01T07:00:00"},
        // A local date before 1970 reads a day back in UTC.
        {"America/New_York", "1969-12-31T20:00:00", "1970-01-01T01:00:00"},
        {"UTC", "2026-03-29T02:30:00", "2026-03-29T02:30:00"},
        {"UTC", "2026-10-25T02:30:00", "2026-10-25T02:30:00"},
        {"UTC", "2026-11-01T01:30:00", "2026-11-01T01:30:00"},
    };
    for (const auto& c : cases) {
        Use(c.zone);
        EXPECT_EQ(Text(platform::LocalToUtcSeconds(At(c.local))), c.utc)
            << c.zone << " " << c.local;
    }
}

TEST_F(ZoneTest, UtcReadsAsLocalTimeWithTheOffsetInForce) {
    struct Case {
        const char* zone;
        const char* utc;
        const char* local;
    } cases[] = {
        {"Europe/Berlin", "2026-03-29T00:59:59", "2026-03-29T01:59:59"},
        {"Europe/Berlin", "2026-03-29T01:00:00", "2026-03-29T03:00:00"},
        // The repeated hour: two instants, one reading.
        {"Europe/Berlin", "2026-10-25T00:30:00", "2026-10-25T02:30:00"},
        {"Europe/Berlin", "2026-10-25T01:30:00", "2026-10-25T02:30:00"},
        {"America/New_York", "2026-11-01T05:30:00", "2026-11-01T01:30:00"},
        {"America/New_York", "2026-11-01T06:30:00", "2026-11-01T01:30:00"},
        {"America/New_York", "2040-07-01T12:00:00", "2040-07-01T08:00:00"},
        {"UTC", "2026-07-01T12:00:00", "2026-07-01T12:00:00"},
    };
    for (const auto& c : cases) {
        Use(c.zone);
        EXPECT_EQ(Text(platform::UtcToLocalSeconds(At(c.utc))), c.local) << c.zone << " " << c.utc;
    }
}

TEST_F(ZoneTest, TheDeviceClockKeepsUtcAndShowsLocalTime) {
    // The start time is read in the zone; an hour later the clock has
    // crossed the change: local time jumps, UTC does not.
    struct Case {
        const char* zone;
        const char* start;
        const char* localAfterAnHour;
        const char* utcAfterAnHour;
    } cases[] = {
        {"Europe/Berlin", "2026-03-29T01:30:00", "2026-03-29T03:30:00", "2026-03-29T01:30:00"},
        // 01:30 happens twice: the clock starts at the first, and an hour
        // later shows 01:30 again.
        {"America/New_York", "2026-11-01T01:30:00", "2026-11-01T01:30:00", "2026-11-01T06:30:00"},
        {"UTC", "2026-03-29T01:30:00", "2026-03-29T02:30:00", "2026-03-29T02:30:00"},
    };
    for (const auto& c : cases) {
        Use(c.zone);
        platform::Clock::Reset();
        platform::Clock::SetLocalStart(At(c.start));
        platform::Clock::Advance(3600 * 1000 + 250);
        SYSTEMTIME local{}, utc{};
        GetLocalTime(&local);
        GetSystemTime(&utc);
        EXPECT_EQ(Text(local), c.localAfterAnHour) << c.zone;
        EXPECT_EQ(Text(utc), c.utcAfterAnHour) << c.zone;
        EXPECT_EQ(local.wMilliseconds, 250) << c.zone;
        EXPECT_EQ(platform::DeviceUtcMillis(), At(c.utcAfterAnHour) * 1000 + 250) << c.zone;
    }
}

TEST_F(ZoneTest, WithoutAStartTimeTheClockIsTheHostsUtc) {
    Use("Asia/Kolkata");  // +05:30: no whole-hour slip can hide
    platform::Clock::Reset();
    const int64_t before = static_cast<int64_t>(std::time(nullptr)) * 1000;
    const int64_t now = platform::DeviceUtcMillis();
    const int64_t after = static_cast<int64_t>(std::time(nullptr)) * 1000 + 1000;
    EXPECT_GE(now, before);
    EXPECT_LE(now, after);
    SYSTEMTIME local{};
    GetLocalTime(&local);
    const int64_t shown = platform::SystemTimeToSeconds(local);
    EXPECT_NEAR(static_cast<double>(shown - now / 1000), 5.5 * 3600, 2.0);
}
