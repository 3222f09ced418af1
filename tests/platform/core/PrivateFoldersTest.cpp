// The folders that hold the safe and the sockets of running copies: new
// ones are private, open ones are refused, and the socket folder is found
// by the device's path in the runtime folder or, without one, in a shared
// temporary folder that is checked before use.
#include <gtest/gtest.h>

#include <sys/stat.h>
#include <unistd.h>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <optional>

#include "TempFolder.h"
#include "platform/system/DevicePaths.h"
#include "platform/window/InstanceLink.h"

namespace fs = std::filesystem;

namespace {

// Masks to the permission bits, including setuid, setgid and sticky. lstat reports a symlink's own
// mode rather than its target's, and a failed call leaves st zeroed, giving 0.
mode_t ModeOf(const std::string& path) {
    struct stat st {};
    lstat(path.c_str(), &st);
    return st.st_mode & 07777;
}

// Sets (or with nullopt removes) an environment variable for one scope.
class ScopedEnv {
public:
    // The old value is saved before the change, so the destructor can restore it. A variable that
    // was unset is remembered as nullopt and is unset again on exit.
    ScopedEnv(const char* name, std::optional<std::string> value) : name_(name) {
        if (const char* old = std::getenv(name))
            old_ = old;
        if (value)
            setenv(name, value->c_str(), 1);
        else
            unsetenv(name);
    }
    ~ScopedEnv() {
        if (old_)
            setenv(name_, old_->c_str(), 1);
        else
            unsetenv(name_);
    }

private:
    // Keeps the caller's pointer, so the name must outlive the object; the tests pass string
    // literals.
    const char* name_;
    std::optional<std::string> old_;
};

class PrivateFolders : public ::testing::Test {
protected:
    // The umask is process-wide, so it is saved here and restored in TearDown.
    void SetUp() override {
        fs::create_directories(install.Path() + "/data");
        std::ofstream(install.Path() + "/data/a.png") << "a";
        oldMask = umask(022);  // the usual umask would give 0755
    }
    void TearDown() override { umask(oldMask); }
    // Install stands in for the program's installed files. Temp holds the device and runtime
    // folders.
    testkit::TempFolder install, temp;
    mode_t oldMask = 0;
};

TEST_F(PrivateFolders, NewDeviceAndProgramFoldersAreTheUsersAlone) {
    // Neither level exists yet, so PrepareDeviceFolder must create both. Every created folder must
    // be 0700 despite the 022 umask.
    const std::string device = temp.Path() + "/new/device";
    platform::SetDeviceFolder(device);
    std::string error;
    ASSERT_TRUE(platform::PrepareDeviceFolder(install.Path(), &error)) << error;
    for (const std::string& folder : {temp.Path() + "/new", device, device + "/Windows",
                                      device + "/Program Files", device + "/Program Files/Zafora"})
        EXPECT_EQ(ModeOf(folder), 0700u) << folder;
}

TEST_F(PrivateFolders, ADeviceFolderOthersMayWriteToIsRefused) {
    // Only root can chown, so the foreign group and foreign owner cases are skipped otherwise.
    const bool root = geteuid() == 0;
    struct Case {
        const char* name;
        mode_t mode;
        bool foreignGroup;
        bool foreignOwner;
        bool accepted;
        const char* says;
    };
    // Folders whose only writers are the user and the user's own group are accepted. Folders
    // writable by others, sticky or not, are refused, and so are a foreign group's and another
    // user's. The says field is a substring the error must contain.
    const Case cases[] = {
        {"private", 0700, false, false, true, ""},
        {"readable by all", 0755, false, false, true, ""},
        {"writable by the user's own group", 0770, false, false, true, ""},
        {"writable by all", 0777, false, false, false, "writable by other users"},
        {"writable by all, sticky", 01777, false, false, false, "writable by other users"},
        {"writable by a foreign group", 0770, true, false, false, "group other than yours"},
        {"another user's", 0700, false, true, false, "belongs to another user"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        if ((c.foreignGroup || c.foreignOwner) && !root)
            continue;  // only root can hand a folder to someone else
        testkit::TempFolder folder;
        const std::string device = folder.Path() + "/device";
        fs::create_directory(device);
        chmod(device.c_str(), c.mode);
        if (c.foreignGroup) {
            // Adding 4321 to the effective group or user id gives an id different from the
            // caller's.
            ASSERT_EQ(chown(device.c_str(), -1, getegid() + 4321), 0);
        }
        if (c.foreignOwner) {
            ASSERT_EQ(chown(device.c_str(), geteuid() + 4321, -1), 0);
        }
        platform::SetDeviceFolder(device);
        std::string error;
        EXPECT_EQ(platform::PrepareDeviceFolder(install.Path(), &error), c.accepted) << error;
        if (!c.accepted) {
            EXPECT_NE(error.find(c.says), std::string::npos) << error;
            // A refused folder must be left unfilled.
            EXPECT_FALSE(fs::exists(device + "/Program Files")) << "prepared anyway";
        }
    }
}

// Returns the sorted entry names. A missing folder yields an empty list through the error_code
// rather than an exception.
std::vector<std::string> Entries(const std::string& folder) {
    std::vector<std::string> names;
    std::error_code ec;
    for (const auto& e : fs::directory_iterator(folder, ec))
        names.push_back(e.path().filename().string());
    std::sort(names.begin(), names.end());
    return names;
}

TEST_F(PrivateFolders, SocketsLiveInTheRuntimeFolderUnderAHashOfTheDevice) {
    const std::string runtime = temp.Path() + "/run";
    fs::create_directory(runtime);
    // Points XDG_RUNTIME_DIR at a fresh runtime folder for this test only.
    ScopedEnv env("XDG_RUNTIME_DIR", runtime);
    // A long device path, too long for a socket inside it.
    const std::string a = temp.Path() + "/" + std::string(120, 'a');
    const std::string b = temp.Path() + "/b";
    fs::create_directory(a);
    fs::create_directory(b);
    fs::create_directory_symlink(a, temp.Path() + "/link-to-a");
    std::string error;
    // Start makes one 0700 folder under runtime with the expected prefix, holding a single socket
    // named after this process id.
    ASSERT_TRUE(platform::InstanceLink::Start(a, &error)) << error;
    const auto first = Entries(runtime);
    ASSERT_EQ(first.size(), 1u);
    EXPECT_EQ(first[0].rfind("zafora-", 0), 0u);
    EXPECT_EQ(ModeOf(runtime + "/" + first[0]), 0700u);
    EXPECT_EQ(Entries(runtime + "/" + first[0]),
              std::vector<std::string>{std::to_string(getpid()) + ".sock"});
    platform::InstanceLink::Stop();
    // The same device under another spelling meets the same folder...
    ASSERT_TRUE(platform::InstanceLink::Start(temp.Path() + "/link-to-a/", &error)) << error;
    EXPECT_EQ(Entries(runtime), first);
    platform::InstanceLink::Stop();
    // ...and another device gets its own.
    ASSERT_TRUE(platform::InstanceLink::Start(b, &error)) << error;
    EXPECT_EQ(Entries(runtime).size(), 2u);
    platform::InstanceLink::Stop();
}

TEST_F(PrivateFolders, WithoutARuntimeFolderTheSharedFolderIsCheckedBeforeUse) {
    // With XDG_RUNTIME_DIR unset, the shared folder is TMPDIR's entry named with the prefix and
    // the effective user id.
    ScopedEnv noRuntime("XDG_RUNTIME_DIR", std::nullopt);
    const bool root = geteuid() == 0;
    struct Case {
        const char* name;
        void (*make)(const std::string& path, const std::string& elsewhere);
        bool accepted;
    };
    // Only a missing folder, which Start creates, and the user's existing 0700 folder are
    // accepted. A world-writable folder, a symlink even to a private folder, a plain file and
    // another user's folder are refused.
    const Case cases[] = {
        {"missing", [](const std::string&, const std::string&) {}, true},
        {"the user's, private",
         [](const std::string& p, const std::string&) { mkdir(p.c_str(), 0700); }, true},
        {"open to all",
         [](const std::string& p, const std::string&) {
             mkdir(p.c_str(), 0700);
             chmod(p.c_str(), 01777);
         },
         false},
        {"a link to a private folder",
         [](const std::string& p, const std::string& elsewhere) {
             mkdir(elsewhere.c_str(), 0700);
             symlink(elsewhere.c_str(), p.c_str());
         },
         false},
        {"a file", [](const std::string& p, const std::string&) { std::ofstream(p) << "x"; },
         false},
        {"another user's",
         [](const std::string& p, const std::string&) {
             mkdir(p.c_str(), 0700);
             if (chown(p.c_str(), geteuid() + 4321, -1) != 0)
                 ADD_FAILURE() << "chown";
         },
         false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Skipped without root, because chown to another user would fail.
        if (std::string(c.name) == "another user's" && !root)
            continue;
        testkit::TempFolder tmp, device;
        ScopedEnv env("TMPDIR", tmp.Path());
        const std::string shared = tmp.Path() + "/zafora-" + std::to_string(geteuid());
        const std::string elsewhere = tmp.Path() + "/elsewhere";
        c.make(shared, elsewhere);
        std::string error;
        EXPECT_EQ(platform::InstanceLink::Start(device.Path(), &error), c.accepted) << error;
        if (c.accepted) {
            EXPECT_EQ(ModeOf(shared), 0700u);
            EXPECT_EQ(Entries(shared).size(), 1u);
        } else {
            EXPECT_NE(error.find(shared), std::string::npos) << error;
            EXPECT_TRUE(Entries(elsewhere).empty()) << "followed the link";
        }
        // The link is stopped in each case before that case's temporary folders are removed.
        platform::InstanceLink::Stop();
    }
}

}  // namespace
