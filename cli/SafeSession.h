// The safe of the device folder, opened the way a command needs it.
//
// Before anything is opened, a running zafora program for the device folder
// is asked for through the single-instance link: when one answers (locked
// or not), the command ends with exit 3 and nothing is touched. Reading
// commands open the safe read-only (a shared lock; nothing is written and a
// safe of an earlier key scheme is not upgraded); writing commands open it
// for writing (the writer's lock). Failures throw CliError with the exit
// code and the reason.
#pragma once

#include <memory>
#include <string>

#include "model/FolderList.h"
#include "model/SafeDatabase.h"
#include "secure/Wipe.h"

namespace cli {

// The device folder in force (ZAFORA_DEVICE_DIR or the per-user default)
// and the safe's device path in it.
struct SafeLocation {
    std::string deviceFolder;
    std::u16string safePath;
    // Host path of the safe's files without extension.
    std::string HostPath() const;
};
SafeLocation LocateSafe();

// Exit 3 when a zafora program runs for the device folder.
void RefuseWhenInUse(const SafeLocation& location);

class SafeSession {
public:
    enum class Mode { kRead, kWrite };

    SafeSession(const SafeLocation& location, SafeDatabase::EngineFactory factory);
    ~SafeSession();

    // In-use check, then open: exit 2 without a safe or when it cannot be
    // opened, 3 when another program holds it.
    void Open(Mode mode);
    // Exit 1 for a wrong password, 2 when the key fields are damaged. Loads
    // the folders and cards (sorted as the program sorts them).
    void Unlock(const secure::SecretText& password);

    SafeDatabase& Database() { return *database_; }
    FolderList& Folders() { return *folders_; }
    // Ends the engine object (keys and buffers wiped) and forgets the texts.
    void Close();

private:
    SafeLocation location_;
    std::unique_ptr<SafeDatabase> database_;
    std::unique_ptr<FolderList> folders_;
};

// Whether the unlock found records that cannot be read or shown, or a
// problem of structure, integrity or key fields (a journal that was set
// aside alone is no damage: nothing was lost).
bool IsDamaged(const SafeDamage& damage);
// What the unlock found, as lines for standard error; empty when nothing.
std::string DescribeDamage(const SafeDamage& damage);

}  // namespace cli
