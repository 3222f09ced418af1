// The sync folder as a file-sync tool keeps it, at its worst: every device
// has its own view of the folder, and a seeded copier moves files between
// the views one at a time, in random order, sometimes cut short, sometimes
// an older version over a newer one, sometimes under a conflict copy's
// name. Devices edit and sync at random meanwhile; one scenario in four
// starts a device as a copy of another's device folder (a shared replica).
// Once the copies settle and every device has synced twice, every device
// holds the same content and nothing any device held is lost. The seed of a
// failing scenario is in the message; SYNC_SEED=n runs that one alone.
#include <gtest/gtest.h>

#include <cstdlib>
#include <map>
#include <memory>
#include <vector>

#include "MergeScenario.h"
#include "SyncDevice.h"

namespace {

using safesync::SyncStatus;
using synctest::Device;
using Bytes = std::vector<uint8_t>;

#ifdef ZAFORA_SANITIZED
constexpr uint32_t kScenarios = 25;
#else
constexpr uint32_t kScenarios = 250;
#endif

merge::SafeImage Content(merge::SafeImage image) {
    image.meta.replicas.clear();
    image.meta.highestClock = 0;
    return image;
}

// Every version of every bundle any device wrote, oldest first, and the
// views they are copied between.
class Copier {
public:
    Copier(std::vector<std::unique_ptr<Device>>& devices, std::mt19937& random)
        : devices_(devices), random_(random) {}

    // Takes note of what device just wrote into its own view.
    void Noticed(const Device& device) {
        const std::string name = safesync::BundleName(const_cast<Device&>(device).Safe().Replica());
        const auto own = device.folder.files.find(name);
        if (own == device.folder.files.end())
            return;
        std::vector<Version>& seen = versions_[name];
        if (seen.empty() || seen.back().bytes != own->second)
            seen.push_back({&device, own->second});
    }

    // One file copied into one view.
    void Step() {
        if (versions_.empty())
            return;
        auto it = versions_.begin();
        std::advance(it, Pick(versions_.size()));
        const std::vector<Version>& seen = it->second;
        Device& to = *devices_[Pick(devices_.size())];
        const bool stale = seen.size() > 1 && Pick(5) == 0;
        Bytes bytes = stale ? seen[Pick(seen.size() - 1)].bytes : seen.back().bytes;
        std::string name = it->first;
        switch (Pick(6)) {
            case 0:  // cut short: a copy still under way, or one that broke off
                bytes.resize(Pick(bytes.size()));
                break;
            case 1:  // the sync tool kept both versions
                name = ConflictName(name, Pick(60));
                break;
            default:
                break;
        }
        to.folder.files[name] = std::move(bytes);
    }

    // Every view gets the newest version of every bundle, whole; a name
    // that two devices wrote (a shared replica) keeps the other device's
    // newest version as a conflict copy, as a sync tool does.
    void Settle() {
        for (const auto& [name, seen] : versions_) {
            std::map<const Device*, const Bytes*> newest;
            for (const Version& version : seen)
                newest[version.writer] = &version.bytes;
            for (auto& device : devices_) {
                device->folder.files[name] = seen.back().bytes;
                int other = 0;
                for (const auto& [writer, bytes] : newest)
                    if (writer != seen.back().writer)
                        device->folder.files[ConflictName(name, other++)] = *bytes;
            }
        }
    }

private:
    size_t Pick(size_t n) { return std::uniform_int_distribution<size_t>(0, n - 1)(random_); }

    std::vector<std::unique_ptr<Device>>& devices_;
    std::mt19937& random_;
    struct Version {
        const Device* writer;
        Bytes bytes;
    };
    static std::string ConflictName(const std::string& name, size_t n) {
        return name.substr(0, 32) + ".sync-conflict-20261213-1015" + std::to_string(10 + n) +
               "-ABCDEFG.zbundle";
    }

    std::map<std::string, std::vector<Version>> versions_;
};

bool Scenario(uint32_t seed) {
    SCOPED_TRACE("seed " + std::to_string(seed));
    synctest::DeviceFolder replicaFiles;
    std::mt19937 random(seed);
    const int count = 2 + static_cast<int>(random() % 3);
    const bool sharedReplica = seed % 4 == 0;
    const arktest::Disk common = synctest::NewSafe(u"\\Safe0", random, 3);

    std::vector<std::unique_ptr<Device>> devices;
    for (int i = 0; i < count; ++i) {
        const std::u16string path = u"\\Safe" + std::u16string(1, char16_t(u'0' + i));
        devices.push_back(std::make_unique<Device>(
            path, i == 0 ? common : synctest::CopiedSafe(common, u"\\Safe0", path, false),
            u"device " + std::u16string(1, char16_t(u'0' + i))));
        if (!devices.back()->Unlock()) {
            ADD_FAILURE() << "device " << i << " does not open";
            return false;
        }
    }
    Copier copier(devices, random);
    auto sync = [&](Device& device) {
        EXPECT_EQ(device.Sync(), SyncStatus::kDone);
        copier.Noticed(device);
    };

    const int steps = 20 + static_cast<int>(random() % 20);
    for (int step = 0; step < steps; ++step) {
        Device& device = *devices[random() % devices.size()];
        switch (random() % 6) {
            case 0:
                device.Edit(random, 1 + static_cast<int>(random() % 3));
                break;
            case 1:
                sync(device);
                break;
            case 2:  // a lock and an unlock: the run starts again from the files
                device.Lock();
                EXPECT_TRUE(device.Unlock());
                break;
            default:
                copier.Step();
                break;
        }
        // A second device made by copying the first one's device folder
        // (its replica file with it) once the first has synced.
        if (sharedReplica && step == steps / 3) {
            Device& first = *devices[0];
            first.Lock();
            const std::u16string path = u"\\Safe9";
            devices.push_back(std::make_unique<Device>(
                path, synctest::CopiedSafe(first.fs.Current(), first.path, path, true), u"copy"));
            devices.back()->folder = first.folder;
            EXPECT_TRUE(first.Unlock());
            EXPECT_TRUE(devices.back()->Unlock());
        }
        if (testing::Test::HasFailure())
            return false;
    }

    // What every device holds before the end: none of it may be lost.
    std::vector<merge::SafeImage> before;
    for (auto& device : devices)
        before.push_back(device->Image());
    for (int round = 0; round < 2; ++round) {
        copier.Settle();
        for (auto& device : devices)
            sync(*device);
    }
    const merge::SafeImage expected = Content(devices[0]->Image());
    for (size_t i = 0; i < devices.size(); ++i) {
        const merge::SafeImage found = devices[i]->Image();
        EXPECT_TRUE(merge::SameContent(Content(found), expected))
            << "device " << i << " of " << devices.size() << " differs from device 0";
        for (size_t j = 0; j < before.size(); ++j) {
            const std::string lost = mergetest::WhatWasLost(before[j], found);
            EXPECT_EQ(lost, "") << "device " << i << " lost device " << j << "'s " << lost;
        }
    }
    return !testing::Test::HasFailure();
}

TEST(SyncCopier, EveryDeviceEndsWithTheSameContentAndNothingLost) {
    mergetest::RunSeeds("SYNC_SEED", kScenarios, Scenario);
}

}  // namespace
