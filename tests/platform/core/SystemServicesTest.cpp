// Registry file, device files and paths, locale data, clock and settings.
#include <gtest/gtest.h>

#include <sys/stat.h>
#include <unistd.h>
#include <fstream>

#include "platform/backend/Script.h"
#include "platform/system/Clock.h"
#include "platform/system/DeviceConfig.h"
#include "platform/system/DevicePaths.h"
#include "platform/system/FileApi.h"
#include "platform/system/Locale.h"
#include "platform/system/Registry.h"
#include "platform/system/RegistryStore.h"
#include "platform/system/SystemApi.h"
#include "tests/platform/core/TempFolder.h"

namespace {

using platform::RegistryStore;

// Each test points the registry singleton at its own file in a temporary folder. TearDown detaches
// it, so the next test starts from no stored file.
class RegistryTest : public ::testing::Test {
protected:
    void SetUp() override { RegistryStore::Instance().SetFile(File()); }
    void TearDown() override { RegistryStore::Instance().SetFile(""); }
    std::string File() const { return dir.Path() + "/registry.dat"; }
    // Creates the key, or opens it if it exists, under HKEY_LOCAL_MACHINE. A failed call fails the
    // test and returns a null handle.
    HKEY Create(LPCTSTR path) {
        HKEY k = nullptr;
        EXPECT_EQ(RegCreateKeyEx(HKEY_LOCAL_MACHINE, path, 0, nullptr, 0, 0, nullptr, &k, nullptr),
                  ERROR_SUCCESS);
        return k;
    }
    testkit::TempFolder dir;
};

TEST_F(RegistryTest, ValuesSurviveARestartAndKeysIgnoreCase) {
    HKEY k = Create(u"Software\\Quorvane Software\\Zafora");
    const DWORD lang = 0x0407;
    const char16_t delay[] = u"2";
    ASSERT_EQ(RegSetValueEx(k, u"Lang", 0, REG_DWORD, reinterpret_cast<const BYTE*>(&lang), 4),
              ERROR_SUCCESS);
    ASSERT_EQ(
        RegSetValueEx(k, u"delay", 0, REG_SZ, reinterpret_cast<const BYTE*>(delay), sizeof delay),
        ERROR_SUCCESS);
    RegCloseKey(k);
    // Pointing the store at the same file again reloads it from disk, so the queries below see
    // only what was saved.
    RegistryStore::Instance().SetFile(File());  // as a new process would read it
    HKEY again = nullptr;
    // A leading backslash and different case in every path part still open the key written above.
    ASSERT_EQ(
        RegOpenKeyEx(HKEY_LOCAL_MACHINE, u"\\SOFTWARE\\quorvane software\\ZAFORA", 0, 0, &again),
        ERROR_SUCCESS);
    DWORD value = 0, size = 4, type = 0;
    EXPECT_EQ(
        RegQueryValueEx(again, u"LANG", nullptr, &type, reinterpret_cast<BYTE*>(&value), &size),
        ERROR_SUCCESS);
    EXPECT_EQ(type, REG_DWORD);
    EXPECT_EQ(value, 0x0407u);
    char16_t text[8] = {};
    size = sizeof text;
    EXPECT_EQ(
        RegQueryValueEx(again, u"delay", nullptr, &type, reinterpret_cast<BYTE*>(text), &size),
        ERROR_SUCCESS);
    EXPECT_EQ(std::u16string(text), u"2");
    // The returned size is the byte count stored. u"2" plus its terminator is two char16_t, which
    // is 4 bytes.
    EXPECT_EQ(size, 4u);
    RegCloseKey(again);
}

TEST_F(RegistryTest, ShortBuffersMissingValuesAndDeletedKeysAreReported) {
    HKEY k = Create(u"Software\\Test");
    const char16_t text[] = u"1234567";
    RegSetValueEx(k, u"s", 0, REG_SZ, reinterpret_cast<const BYTE*>(text), sizeof text);
    char16_t small[4];
    DWORD size = sizeof small;
    // The value is 8 char16_t with the terminator (16 bytes), but the buffer holds 4 (8 bytes).
    // The call reports ERROR_MORE_DATA and sets size to the 16 bytes needed.
    EXPECT_EQ(RegQueryValueEx(k, u"s", nullptr, nullptr, reinterpret_cast<BYTE*>(small), &size),
              ERROR_MORE_DATA);
    EXPECT_EQ(size, sizeof text);
    // A missing value is reported as not found even when no data buffer is given.
    EXPECT_EQ(RegQueryValueEx(k, u"none", nullptr, nullptr, nullptr, &size), ERROR_FILE_NOT_FOUND);
    EXPECT_EQ(RegDeleteValue(k, u"none"), ERROR_FILE_NOT_FOUND);
    EXPECT_EQ(RegDeleteValue(k, u"s"), ERROR_SUCCESS);
    // The key removed under an open handle: calls fail; creating it again works.
    EXPECT_EQ(RegDeleteKey(HKEY_LOCAL_MACHINE, u"Software\\Test"), ERROR_SUCCESS);
    const DWORD one = 1;
    // The old handle still refers to the deleted key. Writing through it fails with not found
    // instead of silently creating the key again.
    EXPECT_EQ(RegSetValueEx(k, u"x", 0, REG_DWORD, reinterpret_cast<const BYTE*>(&one), 4),
              ERROR_FILE_NOT_FOUND);
    HKEY fresh = Create(u"Software\\Test");
    EXPECT_EQ(RegSetValueEx(fresh, u"x", 0, REG_DWORD, reinterpret_cast<const BYTE*>(&one), 4),
              ERROR_SUCCESS);
    RegCloseKey(k);
    RegCloseKey(fresh);
    // fresh was already closed above, so a second close of the same handle is rejected.
    EXPECT_EQ(RegCloseKey(fresh), ERROR_INVALID_HANDLE);
    HKEY missing = nullptr;
    EXPECT_EQ(RegOpenKeyEx(HKEY_LOCAL_MACHINE, u"Software\\Nothing", 0, 0, &missing),
              ERROR_FILE_NOT_FOUND);
}

TEST_F(RegistryTest, AFailedWriteChangesNothing) {
    HKEY k = Create(u"Software\\Test");
    const DWORD one = 1, two = 2;
    ASSERT_EQ(RegSetValueEx(k, u"v", 0, REG_DWORD, reinterpret_cast<const BYTE*>(&one), 4),
              ERROR_SUCCESS);
    // The temporary file cannot be made (a folder is in its way), as on a full disk.
    const std::string temp = File() + ".tmp." + std::to_string(getpid());
    std::filesystem::create_directory(temp);
    // Setting and deleting both fail with ERROR_WRITE_FAULT when the save cannot be written.
    EXPECT_EQ(RegSetValueEx(k, u"v", 0, REG_DWORD, reinterpret_cast<const BYTE*>(&two), 4),
              ERROR_WRITE_FAULT);
    EXPECT_EQ(RegDeleteValue(k, u"v"), ERROR_WRITE_FAULT);
    std::filesystem::remove(temp);
    DWORD value = 0, size = 4;
    EXPECT_EQ(RegQueryValueEx(k, u"v", nullptr, nullptr, reinterpret_cast<BYTE*>(&value), &size),
              ERROR_SUCCESS);
    // The value held in memory is still 1, so a failed save also leaves the in-memory value
    // unchanged.
    EXPECT_EQ(value, 1u);
    RegistryStore::Instance().SetFile(File());
    size = 4;
    EXPECT_EQ(RegQueryValueEx(k, u"v", nullptr, nullptr, reinterpret_cast<BYTE*>(&value), &size),
              ERROR_SUCCESS);
    // After a reload from disk the value is 1 again, so the old file was not replaced either.
    EXPECT_EQ(value, 1u);
    RegCloseKey(k);
}

TEST_F(RegistryTest, ADamagedFileIsSetAsideWithAMessage) {
    // Each text must be refused on load. The first lacks the header line that the other three
    // carry.
    for (const char* damage :
         {"not a registry\n", "ZAFORA-REGISTRY 1\nname=4:00\n",
          "ZAFORA-REGISTRY 1\n[HKLM\\A]\nv=4:0g\n", "ZAFORA-REGISTRY 1\n[HKLM\\A]\nv=x:00\n"}) {
        std::ofstream(File()) << damage;
        RegistryStore::Instance().SetFile(File());
        // Nothing of a refused file is kept. LoadProblem names it "damaged", and the file is moved
        // to the ".damaged" name next to it.
        EXPECT_FALSE(RegistryStore::Instance().KeyExists(u"HKLM\\A")) << damage;
        EXPECT_NE(RegistryStore::Instance().LoadProblem().find("damaged"), std::string::npos);
        std::ifstream aside(File() + ".damaged");
        EXPECT_TRUE(aside.good()) << damage;
        // The moved file is removed so the next iteration checks a ".damaged" file made by its own
        // load.
        std::remove((File() + ".damaged").c_str());
    }
    // Names with separators and line breaks come back as written.
    HKEY k = Create(u"Software\\Odd]Key");
    const char16_t name[] = u"a=b\\c\nd";
    const DWORD one = 1;
    ASSERT_EQ(RegSetValueEx(k, name, 0, REG_DWORD, reinterpret_cast<const BYTE*>(&one), 4),
              ERROR_SUCCESS);
    // The reload proves that a key name with "]", and a value name with "=", a backslash and a
    // line break, are written so they read back unchanged. An empty LoadProblem shows the file
    // parsed without complaint.
    RegistryStore::Instance().SetFile(File());
    DWORD value = 0, size = 4;
    EXPECT_EQ(RegQueryValueEx(k, name, nullptr, nullptr, reinterpret_cast<BYTE*>(&value), &size),
              ERROR_SUCCESS);
    EXPECT_TRUE(RegistryStore::Instance().LoadProblem().empty());
    RegCloseKey(k);
}

class DeviceFileTest : public ::testing::Test {
protected:
    // The device folder is this test's temporary folder. The data folder gets six one-byte files
    // with mixed-case names for the wildcard and case checks.
    void SetUp() override {
        platform::SetDeviceFolder(dir.Path());
        std::filesystem::create_directories(dir.Path() + "/Program Files/Zafora/data");
        for (const char* f : {"listbk.240.por.png", "listbk.240.lan.png", "Icon.low.pak",
                              "icon.hgh.pak", "selection.pak", "info.480.png"})
            std::ofstream(dir.Path() + "/Program Files/Zafora/data/" + f) << "x";
    }
    // Gathers every name from FindFirstFile and FindNextFile. An enumeration must end with
    // ERROR_NO_MORE_FILES. A failed first call gives an empty list.
    std::vector<std::u16string> Find(LPCTSTR pattern) {
        std::vector<std::u16string> out;
        WIN32_FIND_DATA d;
        HANDLE h = FindFirstFile(pattern, &d);
        if (h == INVALID_HANDLE_VALUE)
            return out;
        do
            out.push_back(d.cFileName);
        while (FindNextFile(h, &d));
        EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_NO_MORE_FILES));
        FindClose(h);
        return out;
    }
    testkit::TempFolder dir;
};

TEST_F(DeviceFileTest, WildcardsMatchWithoutRegardToCase) {
    const std::u16string data = u"\\Program Files\\Zafora\\data\\";
    // The pattern matches without regard to case, and the name comes back with its on-disk
    // spelling. "icon.hgh.pak" is not matched.
    EXPECT_EQ(Find((data + u"*.LOW.pak").c_str()), (std::vector<std::u16string>{u"Icon.low.pak"}));
    // Each "?" stands for exactly one character. The expected list has "lan" before "por", so this
    // requires that order.
    EXPECT_EQ(Find((data + u"*.240.???.png").c_str()),
              (std::vector<std::u16string>{u"listbk.240.lan.png", u"listbk.240.por.png"}));
    EXPECT_TRUE(Find((data + u"*.320.sqr.png").c_str()).empty());
    // A missing folder gives INVALID_HANDLE_VALUE even with a null find-data pointer.
    EXPECT_EQ(FindFirstFile(u"\\no\\such\\folder\\*", nullptr), INVALID_HANDLE_VALUE);
    // Deleting under another case removes the file. The second delete finds nothing and sets
    // ERROR_FILE_NOT_FOUND.
    EXPECT_TRUE(DeleteFile((data + u"INFO.480.PNG").c_str()));
    EXPECT_FALSE(DeleteFile((data + u"info.480.png").c_str()));
    EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_FILE_NOT_FOUND));
    EXPECT_EQ(GetFileAttributes(u"\\program files\\zafora\\DATA\\selection.pak"),
              FILE_ATTRIBUTE_NORMAL);
    // A path with no file behind it gives INVALID_FILE_ATTRIBUTES.
    EXPECT_EQ(GetFileAttributes(u"\\windows\\home.cpl.xml"), INVALID_FILE_ATTRIBUTES);
}

TEST_F(DeviceFileTest, DevicePathsStayInsideTheDeviceFolder) {
    // Backslashes become "/" below the device folder.
    EXPECT_EQ(platform::DeviceToHostPath(u"\\test.png"), dir.Path() + "/test.png");
    // ".." parts cannot climb above the device folder's root, so the result stays inside it as
    // dir/etc/passwd.
    EXPECT_EQ(platform::DeviceToHostPath(u"\\..\\..\\etc\\passwd"), dir.Path() + "/etc/passwd");
    // Existing folder names are matched without regard to case, and the host path uses the
    // spelling on disk.
    EXPECT_EQ(platform::DeviceToHostPath(u"\\PROGRAM FILES\\zafora\\Safe.ind"),
              dir.Path() + "/Program Files/Zafora/Safe.ind");
    char16_t module[MAX_PATH];
    ASSERT_GT(GetModuleFileName(nullptr, module, MAX_PATH), 0u);
    // The module name is this fixed device path, whatever the host binary is called.
    EXPECT_EQ(std::u16string(module), u"\\Program Files\\Zafora\\zafora.exe");
    char16_t shortBuffer[5];
    // A buffer of 5 holds 4 characters and the terminator. The return value is the 4 characters
    // copied.
    EXPECT_EQ(GetModuleFileName(nullptr, shortBuffer, 5), 4u);  // cut, still terminated
    EXPECT_EQ(shortBuffer[4], 0);
}

// The storage card is another host folder: device paths below it go there
// (its name matched without regard to case), ".." never leaves the card or
// the device folder for the host, and a card others may write to is refused.
TEST_F(DeviceFileTest, TheStorageCardMapsToItsOwnCheckedFolder) {
    testkit::TempFolder card;
    std::filesystem::create_directories(card.Path() + "/Zafora Sync");
    std::string error;
    // The trailing "/" is dropped: StorageCardFolder returns the path without it.
    ASSERT_TRUE(platform::SetStorageCard(card.Path() + "/", &error)) << error;
    EXPECT_EQ(platform::StorageCardFolder(), card.Path());
    struct Case {
        const char16_t* device;
        std::string host;
    } cases[] = {
        {u"\\Storage Card\\Zafora Sync\\a.zbundle", card.Path() + "/Zafora Sync/a.zbundle"},
        {u"\\storage card\\ZAFORA SYNC", card.Path() + "/Zafora Sync"},
        {u"\\Storage Card", card.Path()},
        {u"\\Storage Card\\..\\..\\etc\\passwd", dir.Path() + "/etc/passwd"},
        {u"\\Storage Card\\..\\Windows", dir.Path() + "/Windows"},
        {u"\\Storage Cards\\x", dir.Path() + "/Storage Cards/x"},
        {u"\\Windows\\Storage Card", dir.Path() + "/Windows/Storage Card"},
    };
    // "Storage Card" must be a whole path part at the root. "Storage Cards" and
    // "\\Windows\\Storage Card" stay in the device folder. ".." from the card lands in the device
    // folder's root, never on the host.
    for (const auto& c : cases)
        EXPECT_EQ(platform::DeviceToHostPath(c.device), c.host)
            << platform::ToUtf8(std::u16string(c.device));

    // Files on the card are reached through the device's file calls.
    HANDLE f = CreateFile(u"\\Storage Card\\Zafora Sync\\note.txt", GENERIC_WRITE, 0, nullptr,
                          CREATE_ALWAYS, 0, nullptr);
    // Creating the file through the device call is what puts it in the card's host folder, as
    // checked next.
    ASSERT_NE(f, INVALID_HANDLE_VALUE);
    CloseHandle(f);
    EXPECT_TRUE(std::filesystem::exists(card.Path() + "/Zafora Sync/note.txt"));

    // A card not mounted yet is accepted and simply not there.
    ASSERT_TRUE(platform::SetStorageCard(card.Path() + "/absent", &error)) << error;
    // With the card folder absent on the host, the card's root reads as missing rather than as an
    // error at SetStorageCard.
    EXPECT_EQ(GetFileAttributes(u"\\Storage Card"), INVALID_FILE_ATTRIBUTES);

    // Refused: a relative path, a card other users may write to. No card is left in place.
    std::filesystem::permissions(card.Path(), std::filesystem::perms::others_write,
                                 std::filesystem::perm_options::add);
    // A relative path and a card that others may write to are both refused. After each refusal
    // StorageCardFolder is empty, so the earlier card is dropped, not kept.
    for (const std::string& bad : {std::string("relative/card"), card.Path()}) {
        error.clear();
        EXPECT_FALSE(platform::SetStorageCard(bad, &error)) << bad;
        EXPECT_NE(error.find("storage card"), std::string::npos) << error;
        EXPECT_EQ(platform::StorageCardFolder(), "");
    }
    // With no card set, "\\Storage Card" is an ordinary folder inside the device folder.
    EXPECT_EQ(platform::DeviceToHostPath(u"\\Storage Card\\x"), dir.Path() + "/Storage Card/x");
    // An empty path is accepted and clears the card for later tests.
    ASSERT_TRUE(platform::SetStorageCard("", &error));
}

// A device folder inside the bundles' folder or inside a sync tool's shared
// folder is found (its live files would be copied one at a time); a
// neighbour whose name only starts alike is not.
TEST(SyncedFolderTest, TheDeviceFolderInsideASyncedFolderIsFound) {
    // Four device folders are made: one in "sync", one in "sync2" (whose name only starts like
    // "sync"), one two levels under "shared", and one in "plain".
    testkit::TempFolder root;
    const std::string r = root.Path();
    for (const char* d : {"/sync/device", "/sync2/device", "/shared/deep/device", "/plain/device"})
        std::filesystem::create_directories(r + d);
    std::ofstream(r + "/shared/.stfolder");  // a marker file (the tool makes a folder or a file)
    // The link to "sync" checks that a link in either the device path or the sync folder still
    // gives the real "sync" path.
    std::filesystem::create_directory_symlink(r + "/sync", r + "/link");
    struct Case {
        std::string device, syncFolder, found;
    } cases[] = {
        {r + "/sync/device", r + "/sync", r + "/sync"},
        {r + "/sync/device", r + "/link/", r + "/sync"},
        {r + "/link/device", r + "/sync", r + "/sync"},
        {r + "/sync2/device", r + "/sync", ""},
        {r + "/shared/deep/device", "", r + "/shared"},
        {r + "/shared/deep/device", r + "/missing", r + "/shared"},
        {r + "/plain/device", r + "/sync", ""},
        {r + "/plain/device", "", ""},
    };
    // A given sync folder only counts when it holds the device as a whole path part ("sync2" is
    // not inside "sync"). Without it, or with a missing one, the ".stfolder" marker in an ancestor
    // is found. An empty string means nothing was found.
    for (const auto& c : cases) {
        platform::SetDeviceFolder(c.device);
        EXPECT_EQ(platform::SyncedFolderHoldingDevice(c.syncFolder), c.found) << c.device;
    }
}

TEST_F(DeviceFileTest, PreparingCopiesTheInstallationAndRestoresWhatIsMissing) {
    testkit::TempFolder install;
    std::filesystem::create_directories(install.Path() + "/data");
    std::filesystem::create_directories(install.Path() + "/loc");
    std::ofstream(install.Path() + "/data/a.png") << "a";
    std::ofstream(install.Path() + "/loc/loc.0409.txt") << "IDS_X=1";
    std::ofstream(install.Path() + "/loc_zf.0407") << "m";
    testkit::TempFolder device;
    platform::SetDeviceFolder(device.Path() + "/dev");
    std::string error;
    // The installation tree is copied into the program's folder under "\\Program Files" in the
    // device folder, as the attribute checks show.
    ASSERT_TRUE(platform::PrepareDeviceFolder(install.Path(), &error)) << error;
    EXPECT_EQ(GetFileAttributes(u"\\Program Files\\Zafora\\loc_zf.0407"), FILE_ATTRIBUTE_NORMAL);
    EXPECT_EQ(GetFileAttributes(u"\\Program Files\\Zafora\\loc\\loc.0409.txt"),
              FILE_ATTRIBUTE_NORMAL);
    auto read = [](const std::string& path) {
        std::ifstream in(path);
        return std::string(std::istreambuf_iterator<char>(in), {});
    };
    // Deleted files come back at the next start; files present stay as they are.
    EXPECT_TRUE(DeleteFile(u"\\Program Files\\Zafora\\data\\a.png"));
    EXPECT_TRUE(DeleteFile(u"\\Program Files\\Zafora\\loc_zf.0407"));
    std::ofstream(device.Path() + "/dev/Program Files/Zafora/loc/loc.0409.txt") << "IDS_X=2";
    // The second prepare restores the two deleted files and leaves the edited "IDS_X=2" file as it
    // is. The installation keeps its own files.
    ASSERT_TRUE(platform::PrepareDeviceFolder(install.Path(), &error)) << error;
    EXPECT_EQ(read(device.Path() + "/dev/Program Files/Zafora/data/a.png"), "a");
    EXPECT_EQ(read(device.Path() + "/dev/Program Files/Zafora/loc_zf.0407"), "m");
    EXPECT_EQ(read(device.Path() + "/dev/Program Files/Zafora/loc/loc.0409.txt"), "IDS_X=2");
    EXPECT_TRUE(std::filesystem::exists(install.Path() + "/data/a.png"));
    // Nothing is left behind of the copies.
    size_t files = 0;
    for (const auto& entry :
         std::filesystem::recursive_directory_iterator(device.Path() + "/dev/Program Files"))
        files += entry.is_regular_file() ? 1 : 0;
    // Exactly the three installed files remain, so no temporary copy is left behind.
    EXPECT_EQ(files, 3u);
    // An installed file that cannot be copied back is left out, not fatal.
    std::filesystem::permissions(install.Path() + "/data/a.png", std::filesystem::perms::none);
    EXPECT_TRUE(DeleteFile(u"\\Program Files\\Zafora\\data\\a.png"));
    if (!std::ifstream(install.Path() + "/data/a.png")) {  // not when running as root
        // The prepare still reports success, and the file it could not copy stays missing.
        EXPECT_TRUE(platform::PrepareDeviceFolder(install.Path(), &error));
        EXPECT_EQ(GetFileAttributes(u"\\Program Files\\Zafora\\data\\a.png"),
                  INVALID_FILE_ATTRIBUTES);
    }
    // The owner gets its rights to the source file back after the check.
    std::filesystem::permissions(install.Path() + "/data/a.png", std::filesystem::perms::owner_all);
}

TEST(LocaleTest, ShortDatesNamesAndOrders) {
    struct Case {
        const char* tag;
        const char16_t* date;
        const char16_t* order;
    } cases[] = {
        {"en-US", u"12/5/2026", u"0"},  {"de-DE", u"05.12.2026", u"1"},
        {"fr-FR", u"05/12/2026", u"1"}, {"es-ES", u"05/12/2026", u"1"},
        {"ru-RU", u"05.12.2026", u"1"}, {"ja-JP", u"2026/12/05", u"2"},
    };
    SYSTEMTIME t;
    t.wYear = 2026;
    t.wMonth = 12;
    t.wDay = 5;
    // Each locale is set through the current device config. The short date follows it: en-US puts
    // the month first with no leading zero, while de-DE and ja-JP pad to two digits.
    for (const auto& c : cases) {
        platform::DeviceConfig config;
        config.locale = c.tag;
        platform::SetCurrentDevice(config);
        char16_t buffer[64];
        ASSERT_GT(GetDateFormat(LOCALE_SYSTEM_DEFAULT, DATE_SHORTDATE, &t, nullptr, buffer, 64), 0)
            << c.tag;
        EXPECT_EQ(std::u16string(buffer), c.date) << c.tag;
        // The order is one digit, and the count includes the terminator, so 2. The expected values
        // give month first as 0, day first as 1 and year first as 2.
        ASSERT_EQ(GetLocaleInfo(LOCALE_USER_DEFAULT, LOCALE_IDATE, buffer, 64), 2);
        EXPECT_EQ(std::u16string(buffer), c.order) << c.tag;
    }
    // The default config brings back the default user locale, checked as 0x0409 below.
    platform::SetCurrentDevice(platform::DeviceConfig{});
    char16_t name[128];
    ASSERT_GT(GetLocaleInfo(0x0407, LOCALE_SLANGUAGE, name, 128), 0);
    EXPECT_EQ(std::u16string(name), u"German (Germany)");
    ASSERT_GT(GetLocaleInfo(0x0C0A, LOCALE_SLANGUAGE, name, 128), 0);
    EXPECT_EQ(std::u16string(name), u"Spanish (Spain)");
    // A buffer of 5 is too small for the name. The call returns 0 and sets
    // ERROR_INSUFFICIENT_BUFFER.
    EXPECT_EQ(GetLocaleInfo(0x0409, LOCALE_SLANGUAGE, name, 5), 0);  // too small: nothing, an error
    EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_INSUFFICIENT_BUFFER));
    // A null buffer with size 0 asks for the needed length, which counts the terminator.
    EXPECT_EQ(GetLocaleInfo(0x0409, LOCALE_SLANGUAGE, nullptr, 0), 24);  // size asked
    EXPECT_EQ(GetUserDefaultLCID(), 0x0409u);
    t.wMonth = 2;
    t.wDay = 30;
    // February 30 is not a date, so formatting fails with 0 instead of rolling over.
    EXPECT_EQ(GetDateFormat(LOCALE_USER_DEFAULT, DATE_SHORTDATE, &t, nullptr, name, 128), 0);
    t.wDay = 3;
    t.wYear = 2007;
    // In the picture, "dddd" is the full weekday, "d" the day without a zero, "MMM" the short
    // month and "yy" a two-digit year. So 3 February 2007 gives "Saturday 3 Feb 07".
    GetDateFormat(LOCALE_USER_DEFAULT, 0, &t, u"dddd d MMM yy", name, 128);
    EXPECT_EQ(std::u16string(name), u"Saturday 3 Feb 07");
}

TEST(ClockTest, LocalTimeFollowsTheVirtualClock) {
    platform::Clock::Reset();
    int64_t start = 0;
    ASSERT_TRUE(platform::ParseLocalTime("2026-12-12T10:00:00", &start));
    platform::Clock::SetLocalStart(start);
    // 10 minutes plus 1.5 s is 601500 ms past 10:00:00, giving 10:10:01.500, checked field by
    // field below.
    platform::Clock::Advance(10 * 60 * 1000 + 1500);
    SYSTEMTIME t;
    GetLocalTime(&t);
    EXPECT_EQ(t.wYear, 2026);
    EXPECT_EQ(t.wMonth, 12);
    EXPECT_EQ(t.wDay, 12);
    EXPECT_EQ(t.wDayOfWeek, 6);  // a Saturday
    EXPECT_EQ(t.wHour, 10);
    EXPECT_EQ(t.wMinute, 10);
    EXPECT_EQ(t.wSecond, 1);
    EXPECT_EQ(t.wMilliseconds, 500);
    // Refused: an impossible date, a date without a time, hour 25, another layout, and a trailing
    // zone letter.
    for (const char* bad : {"2026-02-30T10:00:00", "2026-12-12", "2026-12-12T25:00",
                            "12/12/2026 10:00", "2026-12-12T10:00:00Z"})
        EXPECT_FALSE(platform::ParseLocalTime(bad, &start)) << bad;
    // A space instead of "T", no seconds, and a real leap day are all accepted.
    EXPECT_TRUE(platform::ParseLocalTime("2024-02-29 23:59", &start));
    platform::Clock::Reset();
}

TEST(DeviceConfigTest, SettingsAreReadOrRefusedClearly) {
    struct Case {
        std::map<std::string, std::string> env;
        bool ok;
        const char* errorPart;
    } cases[] = {
        {{}, true, ""},
        {{{"ZAFORA_SCREEN", "480x640"},
          {"ZAFORA_EDITION", "smartphone"},
          {"ZAFORA_LOCALE", "de-DE"}},
         true,
         ""},
        {{{"ZAFORA_SCREEN", "240"}}, false, "ZAFORA_SCREEN"},
        {{{"ZAFORA_SCREEN", "99999x320"}}, false, "ZAFORA_SCREEN"},
        {{{"ZAFORA_EDITION", "tablet"}}, false, "ZAFORA_EDITION"},
        {{{"ZAFORA_BACKEND", "x11"}}, false, "ZAFORA_BACKEND"},
        {{{"ZAFORA_LOCALE", "xx-YY"}}, false, "ZAFORA_LOCALE"},
        {{{"ZAFORA_START_TIME", "yesterday"}}, false, "ZAFORA_START_TIME"},
        {{{"ZAFORA_DEVICE_DIR", "relative/dir"}}, false, "ZAFORA_DEVICE_DIR"},
        {{{"ZAFORA_STORAGE_CARD", "card"}}, false, "ZAFORA_STORAGE_CARD"},
        {{{"ZAFORA_STORAGE_CARD", "/media/card"}}, true, ""},
        {{{"ZAFORA_BACKEND", "sdl"}, {"ZAFORA_SCRIPT", "a.txt"}}, false, "headless"},
        {{{"ZAFORA_ZOOM", "0"}}, false, "ZAFORA_ZOOM"},
        {{{"ZAFORA_TIMEZONE", "America/New_York"}}, true, ""},
        {{{"ZAFORA_TIMEZONE", "Mars/Olympus_Mons"}}, false, "ZAFORA_TIMEZONE"},
        {{{"ZAFORA_TIMEZONE", "../../../etc/passwd"}}, false, "ZAFORA_TIMEZONE"},
    };
    // The getter has no capture. It reads the case under test through this static pointer, which
    // is set again before each call.
    static const std::map<std::string, std::string>* current = nullptr;
    for (const auto& c : cases) {
        current = &c.env;
        platform::DeviceConfig config;
        std::string error;
        const bool ok = platform::DeviceConfig::FromGetter(
            [](const char* name) -> const char* {
                auto it = current->find(name);
                return it == current->end() ? nullptr : it->second.c_str();
            },
            &config, &error);
        EXPECT_EQ(ok, c.ok) << error;
        if (!c.ok) {
            EXPECT_NE(error.find(c.errorPart), std::string::npos) << error;
        }
        // Defaults are checked only for the empty environment. With no display variable given, the
        // headless backend is chosen.
        if (ok && c.env.empty()) {
            EXPECT_EQ(config.backend,
                      platform::DeviceConfig::Backend::Headless);  // no display in the env given
            EXPECT_EQ(config.screenWidth, 240);
            EXPECT_FALSE(config.smartphone);
            EXPECT_TRUE(config.hasKeyboard);
            EXPECT_EQ(config.locale, "en-US");
            EXPECT_EQ(config.timeZone, "");  // the host's
        }
    }
}

TEST(PlatformTypeTest, EditionDecidesThePlatformType) {
    char16_t type[64];
    platform::DeviceConfig config;
    config.smartphone = true;
    platform::SetCurrentDevice(config);
    ASSERT_TRUE(SystemParametersInfo(SPI_GETPLATFORMTYPE, sizeof type, type, 0));
    EXPECT_EQ(std::u16string(type), u"SmartPhone");
    platform::SetCurrentDevice(platform::DeviceConfig{});
    ASSERT_TRUE(SystemParametersInfo(SPI_GETPLATFORMTYPE, sizeof type, type, 0));
    EXPECT_EQ(std::u16string(type), u"PocketPC");
    // A 4-byte buffer cannot hold the platform name, so the call fails.
    EXPECT_FALSE(SystemParametersInfo(SPI_GETPLATFORMTYPE, 4, type, 0));
}

// A text to look for in memory is given in hexadecimal UTF-8 and kept only
// masked, in its UTF-16 form and (from 8 bytes on, where a chance match is
// rare) its UTF-8 form; the step's name tells no byte of it.
TEST(ScriptTest, MemoryTextStepsKeepTheTextMaskedInBothForms) {
    std::vector<platform::ScriptStep> steps;
    std::string error;
    ASSERT_TRUE(platform::ParseScript(
        "memory-lacks-text 41c3a9\nmemory-holds-text 41\nmemory-lacks-text 3132333435363738\n",
        &steps, &error))
        << error;
    ASSERT_EQ(steps.size(), 3u);
    const uint8_t m = platform::kMemoryMask;
    // Six hex digits are 3 bytes, below the 8-byte limit, so only the masked UTF-16 form is kept.
    // That form is 2 characters, 2 bytes each, each byte combined with the mask.
    EXPECT_TRUE(steps[0].bytes.empty()) << "3 bytes of UTF-8 would match by chance";
    EXPECT_EQ(steps[0].wideBytes, (std::vector<uint8_t>{0x41 ^ m, 0x00 ^ m, 0xE9 ^ m, 0x00 ^ m}));
    // "lacks" sets down to false and "holds" sets it to true. The lacks step is limited to
    // writable memory.
    EXPECT_FALSE(steps[0].down);
    EXPECT_TRUE(steps[0].writableOnly);
    // The step's name gives the character count, never the bytes.
    EXPECT_EQ(steps[0].lineText, "memory-lacks-text (2 characters)");
    EXPECT_TRUE(steps[1].down);
    // Sixteen hex digits are 8 bytes, so the UTF-8 form is kept as well, and the UTF-16 form is
    // twice its length.
    EXPECT_EQ(steps[2].bytes.size(), 8u);
    EXPECT_EQ(steps[2].bytes[0], 0x31 ^ m);
    EXPECT_EQ(steps[2].wideBytes.size(), 16u);
}

TEST(ScriptTest, LinesBecomeStepsOrNameTheirFault) {
    std::vector<platform::ScriptStep> steps;
    std::string error;
    ASSERT_TRUE(platform::ParseScript(
        "# comment\n\ntap 10 20\nkey back\ntype ab\nwait 0.5\r\nexpect Zafora safe\n"
        "await 2.5 New card\n",
        &steps, &error))
        << error;
    // tap: down, pause, up; key: down, up; type: two keys of two steps; wait; expect; await.
    ASSERT_EQ(steps.size(), 3u + 2u + 4u + 1u + 1u + 1u);
    // Step indexes follow the count above: tap 0 to 2, key 3 and 4, type 5 to 8, wait 9, expect
    // 10, await 11.
    EXPECT_EQ(steps[0].message, static_cast<UINT>(WM_LBUTTONDOWN));
    // "back" is sent as VK_ESCAPE.
    EXPECT_EQ(steps[3].virtualKey, static_cast<UINT>(VK_ESCAPE));
    EXPECT_EQ(steps[5].character, u'a');
    // 0.5 s becomes 500 ms, and the "\r" before the line break is accepted.
    EXPECT_EQ(steps[9].ms, 500);
    EXPECT_EQ(steps[10].text, u"Zafora safe");
    EXPECT_EQ(steps[11].kind, platform::ScriptStep::Kind::Await);
    EXPECT_EQ(steps[11].ms, 2500);
    EXPECT_EQ(steps[11].text, u"New card");
    struct Bad {
        const char* text;
        const char* part;
    } bad[] = {{"tap 10", "line 1"},
               {"wait soon", "seconds"},
               {"key F13", "unknown key"},
               {"\n\nfly 1 2", "line 3"},
               {"shot", "file"},
               {"wait -1", "seconds"},
               {"away now", "no arguments"},
               {"memory-lacks-text", "hexadecimal"},
               {"memory-lacks-text 4g", "hexadecimal"},
               {"memory-holds-text 414", "hexadecimal"},
               {"await New card", "seconds"},
               {"await 5", "a text"}};
    for (const auto& b : bad) {
        steps.clear();
        EXPECT_FALSE(platform::ParseScript(b.text, &steps, &error)) << b.text;
        EXPECT_NE(error.find(b.part), std::string::npos) << error;
    }
}

}  // namespace

#include "platform/system/StringApi.h"

namespace {

TEST(StringApiTest, CaseInsensitiveCompareAndNumbers) {
    EXPECT_EQ(lstrcmpi(u"Credit Card", u"credit card"), 0);
    // Case is ignored across Latin-1 and Cyrillic letters, not just ASCII.
    EXPECT_EQ(lstrcmpi(u"\u00C4pfel", u"\u00E4PFEL"), 0);  // Latin-1
    EXPECT_EQ(
        lstrcmpi(u"\u041F\u0430\u0440\u043E\u043B\u044C", u"\u043F\u0410\u0420\u041E\u041B\u042C"),
        0);  // Cyrillic
    // The capital Y with diaeresis lies outside Latin-1, yet it still pairs with its small form
    // inside Latin-1.
    EXPECT_EQ(lstrcmpi(u"\u0178", u"\u00FF"), 0);
    // The order ignores case too: "apple" sorts before "Banana" even though "B" has the smaller
    // code unit.
    EXPECT_LT(lstrcmpi(u"apple", u"Banana"), 0);
    EXPECT_GT(lstrcmpi(u"b", u"A"), 0);
    EXPECT_LT(lstrcmpi(u"ab", u"abc"), 0);
    // A null string sorts before the empty string.
    EXPECT_LT(lstrcmpi(nullptr, u""), 0);
    struct Case {
        const char16_t* text;
        int value;
    } numbers[] = {{u"  42abc", 42},
                   {u"-7", -7},
                   {u"+3", 3},
                   {u"x1", 0},
                   {u"", 0},
                   {u"99999999999", 2147483647},
                   {u"-99999999999", -2147483647 - 1},
                   {u"\t5/3/07", 5}};
    // _wtoi skips leading blanks and tabs, takes one sign and stops at the first non-digit. It
    // gives 0 when there are no digits and clamps overflow to the int range.
    for (const auto& c : numbers)
        EXPECT_EQ(_wtoi(c.text), c.value);
    char16_t text[] = u"Stra\u00DFe \u00C9T\u00C9";
    // CharLower changes the buffer in place and returns it. "ß" is left as it is, and "É" becomes
    // "é".
    EXPECT_EQ(std::u16string(CharLower(text)), u"stra\u00DFe \u00E9t\u00E9");
}

}  // namespace
