// The sync folder: which names are bundles (and conflict copies of them),
// and whole-file writes on disk that never leave a part or a temporary file.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

#include "SyncDevice.h"
#include "model/sync/BundleFolder.h"

namespace {

namespace fs = std::filesystem;
using safesync::BundleNameReplica;
using safesync::IsConflictCopy;

const std::string kHex = "00112233445566778899aabbccddeeff";

TEST(BundleNames, BundlesAndConflictCopiesAreKnownByTheirNames) {
    struct Case {
        std::string name;
        bool bundle;
        bool conflict;
    };
    const Case cases[] = {
        {kHex + ".zbundle", true, false},
        {kHex + ".sync-conflict-20261213-101500-ABCDEFG.zbundle", true, true},
        {kHex + " (copy 2).zbundle", true, true},
        {kHex + ".x.zbundle", true, true},
        {"." + kHex + ".zbundle.tmp", false, false},  // our temporary file
        {"." + kHex + ".zbundle", false, false},
        {"00112233445566778899AABBCCDDEEFF.zbundle", false, false},  // upper case
        {kHex.substr(1) + ".zbundle", false, false},
        {kHex + "0.zbundle", false, false},
        {kHex + "_copy.zbundle", false, false},
        {kHex + ".zbundle.part", false, false},
        {kHex + "..zbundle", true, true},
        {kHex + ".zbundl", false, false},
        {"Safe.ind", false, false},
        {"", false, false},
    };
    for (const Case& c : cases) {
        const auto replica = BundleNameReplica(c.name);
        EXPECT_EQ(replica.has_value(), c.bundle) << c.name;
        EXPECT_EQ(IsConflictCopy(c.name), c.conflict) << c.name;
        if (replica) {
            EXPECT_EQ(replica->Hex(), kHex) << c.name;
        }
    }
    Identity identity;
    ASSERT_TRUE(Identity::FromHex(kHex, identity));
    EXPECT_EQ(safesync::BundleName(identity), kHex + ".zbundle");
}

TEST(DiskBundleFolder, WritesWholeFilesAndLeavesNothingBehindOnFailure) {
    synctest::DeviceFolder temp;
    const std::string path = temp.Path() + "/sync";
    safesync::DiskBundleFolder folder(path);
    std::vector<std::string> names;
    EXPECT_FALSE(folder.List(names)) << "a missing folder";
    fs::create_directory(path);

    const std::vector<uint8_t> one(100'000, 1), two = {2, 2};
    ASSERT_TRUE(folder.Write("a.zbundle", one));
    ASSERT_TRUE(folder.Write("a.zbundle", two));
    std::vector<uint8_t> read;
    ASSERT_TRUE(folder.Read("a.zbundle", read));
    EXPECT_EQ(read, two);
    EXPECT_EQ(fs::status(path + "/a.zbundle").permissions() & fs::perms::all,
              fs::perms::owner_read | fs::perms::owner_write);
    fs::create_directory(path + "/sub.zbundle");
    ASSERT_TRUE(folder.List(names));
    EXPECT_EQ(names, std::vector<std::string>{"a.zbundle"}) << "files only, no temporary one";

    // The temporary name is taken: nothing written, the old file as it was.
    fs::create_directory(path + "/.a.zbundle.tmp");
    EXPECT_FALSE(folder.Write("a.zbundle", one));
    ASSERT_TRUE(folder.Read("a.zbundle", read));
    EXPECT_EQ(read, two);
    fs::remove(path + "/.a.zbundle.tmp");
    // The name is a folder with something in it: the rename fails, and the
    // temporary file goes again.
    fs::create_directories(path + "/b.zbundle/inside");
    EXPECT_FALSE(folder.Write("b.zbundle", one));
    EXPECT_FALSE(fs::exists(path + "/.b.zbundle.tmp"));

    // Written while it is made: a maker or a caller that gives up half way
    // leaves the old file and no temporary one; ready is asked only once
    // the bytes are all flushed, and never when the maker failed.
    struct Case {
        const char* what;
        bool makes, isReady, written;
    };
    for (const Case c : {Case{"the maker fails", false, true, false},
                         Case{"the caller is not ready", true, false, false},
                         Case{"both go on", true, true, true}}) {
        bool asked = false;
        const bool done = folder.Write(
            "a.zbundle",
            [&](const safesync::BundleFolder::Sink& sink) {
                const std::vector<uint8_t> half(3 << 20, 7);  // past the first write-back
                return sink(half.data(), half.size()) && sink(half.data(), 5) && c.makes;
            },
            [&] {
                asked = true;
                EXPECT_EQ(fs::file_size(path + "/.a.zbundle.tmp"), (3u << 20) + 5) << c.what;
                return c.isReady;
            });
        EXPECT_EQ(done, c.written) << c.what;
        EXPECT_EQ(asked, c.makes) << c.what;
        EXPECT_FALSE(fs::exists(path + "/.a.zbundle.tmp")) << c.what;
        ASSERT_TRUE(folder.Read("a.zbundle", read));
        EXPECT_EQ(read.size(), c.written ? (3u << 20) + 5 : two.size()) << c.what;
    }
    ASSERT_TRUE(folder.Write("a.zbundle", two));

    // Names never reach outside the folder.
    for (const std::string bad : {"", ".", "..", "../a.zbundle", "x/a.zbundle"}) {
        EXPECT_FALSE(folder.Write(bad, one)) << bad;
        EXPECT_FALSE(folder.Read(bad, read)) << bad;
        EXPECT_FALSE(folder.Remove(bad)) << bad;
    }
    EXPECT_FALSE(fs::exists(temp.Path() + "/a.zbundle"));

    EXPECT_TRUE(folder.Remove("a.zbundle"));
    EXPECT_TRUE(folder.Remove("a.zbundle")) << "gone already is gone";
    EXPECT_FALSE(folder.Read("a.zbundle", read));
}

}  // namespace
