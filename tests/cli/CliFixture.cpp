/*
 * Gives each test a private device folder inside a temporary folder and drives the safe and the
 * command-line program against it. Use() points the environment and the platform layer at that
 * folder, and every method that touches the safe, the program or the registry calls it or
 * redirects the registry store first. MakeSafe builds a safe through the model classes, and Read
 * loads it back into plain FolderContent values. Run calls the CLI entry point in the same
 * process, with captured streams and scripted password answers. Key wrapping is set to the
 * cheapest cost so tests stay fast.
 */
#include "CliFixture.h"

#include <sys/stat.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>

#include "arkstore/Arkstore.h"
#include "cli/CliMain.h"
#include "cli/Text.h"
#include "model/Card.h"
#include "model/Field.h"
#include "model/Folder.h"
#include "platform/system/DevicePaths.h"
#include "platform/system/Registry.h"
#include "platform/system/RegistryStore.h"
#include "shell/SettingsStore.h"

namespace clitest {

namespace {
// Names, in the program's backslash form, the same safe that SafeBase() gives as a host path under
// the device folder.
constexpr char16_t kSafe[] = u"\\Program Files\\Zafora\\Safe";
}

// A failed ArkCreateDatabase is passed on as null, with no key cost set.
MArkDatabase* CheapEngine() {
    MArkDatabase* engine = ArkCreateDatabase();
    if (engine)
        engine->GetExtendedAccess()->SetKeyCost(1, 8);
    return engine;
}

// Walks folders, cards and fields by index, so the result keeps the list's own order; Read sorts
// the list before calling this.
std::vector<FolderContent> Describe(const FolderList& list) {
    std::vector<FolderContent> out;
    for (size_t f = 0; f < list.Count(); ++f) {
        const ::Folder* folder = list.At(f);
        FolderContent shown{folder->Name(), folder->Icon(), {}};
        for (size_t c = 0; c < folder->CardCount(); ++c) {
            const Card* card = folder->CardAt(c);
            CardContent values{card->Icon(), {}, card->Note()};
            for (size_t i = 0; i < card->FieldCount(); ++i)
                values.fields.emplace_back(card->FieldAt(i)->Type(), card->FieldAt(i)->Name(),
                                           card->FieldAt(i)->Value());
            shown.cards.push_back(std::move(values));
        }
        out.push_back(std::move(shown));
    }
    return out;
}

// folder_ is built from temp_, which works only because temp_ is declared before folder_ in the
// class.
Device::Device() : folder_(temp_.Path() + "/device") {
    std::filesystem::create_directories(folder_ + "/Program Files/Zafora");
    std::filesystem::permissions(folder_, std::filesystem::perms::owner_all);
}

// Both variables are process-wide and overwritten, so with several devices the last one to call
// Use() is the one in effect.
void Device::Use() const {
    setenv("ZAFORA_DEVICE_DIR", folder_.c_str(), 1);
    setenv("ZAFORA_TIMEZONE", "Europe/Berlin", 1);  // not the host's
    platform::SetDeviceFolder(folder_);
}

// Each ASSERT_TRUE returns from this void method on failure, which can leave a partly built safe
// behind.
void Device::MakeSafe(const std::u16string& password,
                      const std::vector<FolderContent>& folders) const {
    Use();
    SafeDatabase safe(&CheapEngine);
    ASSERT_TRUE(safe.Create(kSafe));
    ASSERT_TRUE(safe.SetPassword(password.c_str()));
    FolderList list;
    list.SetDatabase(&safe);
    for (const FolderContent& wanted : folders) {
        auto folder = std::make_unique<::Folder>();
        folder->SetName(wanted.name.c_str());
        folder->SetIcon(wanted.icon);
        ::Folder* added = folder.get();
        // The raw pointer is taken before the move because the list takes ownership of the folder.
        ASSERT_TRUE(list.Add(std::move(folder)));
        for (const CardContent& values : wanted.cards) {
            auto card = std::make_unique<Card>();
            for (const auto& [kind, name, value] : values.fields) {
                auto field = std::make_unique<Field>();
                field->Init(kind, name, value);
                // Inserting at the current count appends, so fields keep the order given in
                // CardContent.
                card->InsertField(std::move(field), card->FieldCount());
            }
            card->SetNote(values.note.c_str());
            card->SetIcon(values.icon);
            ASSERT_TRUE(added->AddCard(std::move(card)));
        }
    }
}

// Any failure yields an empty vector, so a missing safe and a wrong password look alike to the
// caller.
std::vector<FolderContent> Device::Read(const std::u16string& password) const {
    Use();
    SafeDatabase safe(&CheapEngine);
    FolderList list;
    if (!safe.OpenReadOnly(kSafe) || !safe.CheckPassword(password.c_str()) ||
        !safe.LoadFolders(list))
        return {};
    list.Sort();
    return Describe(list);
}

// Extensions with no file are left out of the map rather than mapped to empty text.
std::map<std::string, std::string> Device::Files() const {
    std::map<std::string, std::string> files;
    for (const char* ext : {".ind", ".tmp", ".dat", ".nid", ".ndt"})
        if (std::filesystem::exists(SafeBase() + ext))
            files[ext] = ReadBytes(SafeBase() + ext);
    return files;
}

// The file goes into the temporary folder next to the device folder, not inside it, so it is not
// among the device's files.
std::string Device::WriteFile(const std::string& name, const std::string& bytes) const {
    const std::string path = temp_.Path() + "/" + name;
    std::ofstream(path, std::ios::binary) << bytes;
    return path;
}

// Each readPassword call consumes one line of `password`. For "pw\nWeb\n" the first call gives
// "pw" (next 3), the second gives "Web" (next 7), and a third returns false because next equals
// the size. askedPassword is set even when no line is left.
CliRun Device::Run(const std::vector<std::string>& args, const std::string& password,
                   SafeDatabase::EngineFactory factory) const {
    Use();
    CliRun run;
    std::ostringstream out, err;
    cli::CliEnvironment env;
    env.out = &out;
    env.err = &err;
    size_t next = 0;  // the start of the next line of `password`
    env.readPassword = [&](const char*, secure::SecretText& text) {
        run.askedPassword = true;
        if (next >= password.size())
            return false;
        size_t end = password.find('\n', next);
        if (end == std::string::npos)
            end = password.size();
        std::u16string decoded;
        cli::DecodeUtf8(password.substr(next, end - next), decoded);
        text.assign(decoded.begin(), decoded.end());
        next = end + 1;
        return true;
    };
    // An empty factory falls back to CheapEngine, the engine MakeSafe and Read use.
    env.engineFactory = factory ? factory : &CheapEngine;
    // These match CheapEngine's cost, so keys the CLI wraps in sync are just as cheap.
    env.syncWrapPasses = 1;
    env.syncWrapMemoryKiB = 8;
    run.code = cli::RunCli(args, env);
    run.out = out.str();
    run.err = err.str();
    return run;
}

void Device::ChooseGerman() const {
    // copy_file with default options throws if the module is already there, so this runs once per
    // device.
    std::filesystem::copy_file(LANGUAGE_MODULE_DE, folder_ + "/Program Files/Zafora/loc_zf.0407");
    // Points the registry at a file inside the device, so the setting never reaches the host and
    // ChosenLanguage reads the same file.
    platform::RegistryStore::Instance().SetFile(folder_ + "/registry.dat");
    HKEY key = nullptr;
    ASSERT_EQ(RegCreateKeyEx(HKEY_LOCAL_MACHINE, kSettingsKeyPath, 0, nullptr, 0, 0, nullptr, &key,
                             nullptr),
              ERROR_SUCCESS);
    const DWORD german = 1031;
    RegSetValueEx(key, u"Lang", 0, REG_DWORD, reinterpret_cast<const BYTE*>(&german),
                  sizeof german);
    RegCloseKey(key);
}

uint32_t Device::ChosenLanguage() const {
    platform::RegistryStore::Instance().SetFile(folder_ + "/registry.dat");
    HKEY key = nullptr;
    if (RegOpenKeyEx(HKEY_LOCAL_MACHINE, kSettingsKeyPath, 0, 0, &key) != ERROR_SUCCESS)
        return 0;
    DWORD value = 0, type = 0, size = sizeof value;
    const LONG result =
        RegQueryValueEx(key, u"Lang", nullptr, &type, reinterpret_cast<BYTE*>(&value), &size);
    RegCloseKey(key);
    // A missing key or a failed query both give 0.
    return result == ERROR_SUCCESS ? value : 0;
}

// A file that cannot be opened yields an empty string.
std::string ReadBytes(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    std::stringstream text;
    text << in.rdbuf();
    return text.str();
}

void CopySafe(const Device& from, const Device& to) {
    namespace fs = std::filesystem;
    // Only these three extensions are copied; files the source lacks are skipped, and existing
    // ones in `to` are overwritten.
    for (const char* ext : {".ind", ".dat", ".tmp"})
        if (fs::exists(from.SafeBase() + ext))
            fs::copy_file(from.SafeBase() + ext, to.SafeBase() + ext,
                          fs::copy_options::overwrite_existing);
}

}  // namespace clitest
