// A device folder of its own with a safe made at a cheap key cost, and
// zafora-cli's commands run in-process on it.
#pragma once

#include <gtest/gtest.h>

#include <functional>
#include <map>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

#include "TempFolder.h"
#include "model/FolderList.h"
#include "model/SafeDatabase.h"

namespace clitest {

struct CliRun {
    int code = -1;
    std::string out;
    std::string err;
    bool askedPassword = false;
};

// Engine objects that wrap new keys at 1 pass over 8 KiB.
MArkDatabase* CheapEngine();

// A card as the tests describe it: icon, (kind, name, value) fields, note.
struct CardContent {
    uint16_t icon = 0;
    std::vector<std::tuple<uint16_t, std::u16string, std::u16string>> fields;
    std::u16string note;
};
struct FolderContent {
    std::u16string name;
    uint16_t icon = 0;
    std::vector<CardContent> cards;
};

// Every folder and card of a loaded list, in its order.
std::vector<FolderContent> Describe(const FolderList& list);

class Device {
public:
    Device();
    const std::string& Folder() const { return folder_; }
    std::string SafeBase() const { return folder_ + "/Program Files/Zafora/Safe"; }

    // Makes the device current (ZAFORA_DEVICE_DIR and the platform's folder).
    void Use() const;
    // A new safe under password holding `folders`.
    void MakeSafe(const std::u16string& password, const std::vector<FolderContent>& folders) const;
    // The safe's folders and cards as the program loads them.
    std::vector<FolderContent> Read(const std::u16string& password) const;
    // The bytes of each safe file that exists, by extension.
    std::map<std::string, std::string> Files() const;
    std::string WriteFile(const std::string& name, const std::string& bytes) const;
    // German chosen in zafora ("Lang" 1031), its language module in the
    // program folder.
    void ChooseGerman() const;
    // The "Lang" setting in the device's registry; 0 when there is none.
    uint32_t ChosenLanguage() const;

    // Runs a command line in-process; standard input holds `input`: the
    // password on its first line, the values given as "-" on the next ones.
    // factory makes the engine objects (empty: CheapEngine).
    CliRun Run(const std::vector<std::string>& args, const std::string& input = "pw",
               SafeDatabase::EngineFactory factory = {}) const;

private:
    testkit::TempFolder temp_;
    std::string folder_;
};

std::string ReadBytes(const std::string& path);

// A copy of `from`'s safe files in `to` (one lineage, as a device made by
// copying another's safe).
void CopySafe(const Device& from, const Device& to);

// The folder of that name, or null.
inline const FolderContent* FolderNamed(const std::vector<FolderContent>& folders,
                                        const std::u16string& name) {
    for (const FolderContent& f : folders)
        if (f.name == name)
            return &f;
    return nullptr;
}

}  // namespace clitest
