// Record and header times in the safe follow the device's clock (its start
// time), not the host's; a safe of format 2 keeps them in the device's local
// time (Berlin: UTC would read two hours earlier in summer).
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

#include "ChildProcess.h"
#include "ProgramRun.h"
#include "platform/system/Clock.h"

using e2e::Device;
using e2e::operator+;
using Lines = std::vector<std::string>;

namespace {

uint32_t Le32(const std::string& bytes, size_t at) {
    uint32_t v = 0;
    for (int i = 3; i >= 0; --i)
        v = v << 8 | static_cast<unsigned char>(bytes[at + static_cast<size_t>(i)]);
    return v;
}

struct IndexTimes {
    uint32_t created = 0, modified = 0;
    std::vector<uint32_t> records;  // live records' times, 0 left out
};

IndexTimes ReadTimes(const std::string& bytes) {
    IndexTimes times;
    if (bytes.size() < 240)
        return times;
    times.created = Le32(bytes, 0x50);
    times.modified = Le32(bytes, 0x54);
    for (size_t at = 240; at + 24 <= bytes.size(); at += 24) {
        const unsigned flags = static_cast<unsigned char>(bytes[at + 8]);
        const uint32_t time = Le32(bytes, at + 20);
        if (flags == 2 && time != 0)
            times.records.push_back(time);
    }
    return times;
}

uint32_t Seconds(const char* text) {
    int64_t seconds = 0;
    EXPECT_TRUE(platform::ParseLocalTime(text, &seconds)) << text;
    return static_cast<uint32_t>(seconds);
}

}  // namespace

// The program makes safes of the current format, whose files keep UTC: the
// start times below are Berlin's, two hours (summer) and one hour (winter)
// ahead of it.
TEST(RecordTimes, FollowTheDeviceClock) {
    Device device;
    const uint32_t first = Seconds("2021-06-01T12:00:00") - 7200;
    const auto made = device.Run(
        e2e::FirstStart("pw") + Lines{"key right-soft", "tap-text New folder", "type Archive",
                                      "key left-soft", "expect Archive"},
        {}, {{"ZAFORA_START_TIME", "2021-06-01T12:00:00"}, {"ZAFORA_TIMEZONE", "Europe/Berlin"}});
    ASSERT_EQ(made.exitCode, 0) << made.errors;
    const IndexTimes before = ReadTimes(device.SafeIndex());
    // Within an hour of the start: the virtual clock hardly moves.
    EXPECT_THAT(before.created, testing::AllOf(testing::Ge(first), testing::Le(first + 3600)));
    EXPECT_THAT(before.modified, testing::AllOf(testing::Ge(first), testing::Le(first + 3600)));
    ASSERT_FALSE(before.records.empty());
    EXPECT_THAT(before.records,
                testing::Each(testing::AllOf(testing::Ge(first), testing::Le(first + 3600))));

    // A later start at another date: the renamed folder (the first row) and the header's
    // save time follow it, the creation time stays.
    const uint32_t second = Seconds("2023-02-01T08:30:00") - 3600;
    const auto renamed = device.Run(
        e2e::Login("pw") + Lines{"key right-soft", "tap-text Rename", "type 2", "key left-soft",
                                 "expect Business2"},
        {}, {{"ZAFORA_START_TIME", "2023-02-01T08:30:00"}, {"ZAFORA_TIMEZONE", "Europe/Berlin"}});
    ASSERT_EQ(renamed.exitCode, 0) << renamed.errors;
    const IndexTimes after = ReadTimes(device.SafeIndex());
    EXPECT_EQ(after.created, before.created);
    EXPECT_THAT(after.modified, testing::AllOf(testing::Ge(second), testing::Le(second + 3600)));
    EXPECT_THAT(after.records,
                testing::Contains(testing::AllOf(testing::Ge(second), testing::Le(second + 3600))));
}
