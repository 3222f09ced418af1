// The device folder and device paths.
//
// The program runs inside a writable device folder (per user by default:
// $XDG_DATA_HOME/zafora/device or ~/.local/share/zafora/device; or
// ZAFORA_DEVICE_DIR). It holds what a device's storage held: the program
// folder "\Program Files\Zafora" with its data/ and loc/ folders and
// language modules, the safe's files, "\Windows", and the registry file.
// Device paths use backslashes; an absolute device path ("\test.png",
// "\Program Files\Zafora\Safe") lies inside the device folder. Names are
// found without regard to case, as on the device; ".." never leaves the
// device folder.
//
// "\Storage Card" is the one exception: when the device has a storage card
// (ZAFORA_STORAGE_CARD names a host folder), device paths below it lie in
// that folder instead, so that a folder another program keeps in step
// (a sync tool's folder, a network share) is reachable from the device.
// Without a card, "\Storage Card" is an ordinary name inside the device
// folder (on a device without a card it does not exist).
#pragma once

#include <string>

#include "platform/Types.h"

namespace platform {

// Host path of the device folder (no trailing slash).
std::string DeviceFolder();
void SetDeviceFolder(const std::string& hostPath);
// The per-user default, from XDG_DATA_HOME or HOME.
std::string DefaultDeviceFolder();

// The storage card's host folder, or empty when the device has none.
std::string StorageCardFolder();
// Inserts the storage card at `hostPath` (empty: removes it). The path must
// be absolute; a folder that exists must pass the device folder's rule (the
// user's own, writable by no other user), since the safe's bundles are
// read from it. A folder that does not exist is a card not yet mounted:
// accepted, and device paths below "\Storage Card" then do not exist.
// False with a message (and no card) when the path is refused.
bool SetStorageCard(const std::string& hostPath, std::string* error);
// "\Storage Card"
const char16_t* StorageCardDevicePath();

// The synced folder the device folder lies in, or empty: a file-sync tool
// copies a folder's files one at a time, so the safe's live files would
// reach another device out of step with each other. Found by the host
// paths (links resolved): the device folder inside `syncFolder` (the host
// folder the bundles go to; may be empty or missing), or inside a folder
// that holds a ".stfolder" marker (a sync tool's shared folder).
std::string SyncedFolderHoldingDevice(const std::string& syncFolder);

// The program's folder and module file on the device.
const char16_t* ProgramFolderDevicePath();  // u"\\Program Files\\Zafora"
const char16_t* ProgramModuleDevicePath();  // u"\\Program Files\\Zafora\\zafora.exe"

// Host path for a device path (existing components matched without regard
// to case). Empty for a null path.
std::string DeviceToHostPath(const char16_t* devicePath);
std::string DeviceToHostPath(const std::u16string& devicePath);

// The folder of the running executable (links resolved): where the
// installed program files lie beside zafora and zafora-cli.
std::string ExecutableFolder();

// Copies the installed program files (data/, loc/ and language modules
// "loc_zf.*" from `installDir`, the folder of the installed program) into
// the device's program folder when that folder does not exist yet, and
// makes "\Windows". When it exists, copies back the installed files it
// lacks (files present are kept as they are; a file that cannot be copied
// back is only reported). New folders are made 0700 (only the user may
// enter them); a device folder that is not the user's, or that other users
// or a group other than the user's own may write to, is refused. Installed
// files are only read. False with a message on failure (a half-made
// program folder is removed again).
bool PrepareDeviceFolder(const std::string& installDir, std::string* error);

// UTF-16 <-> UTF-8 for host paths and messages (invalid units become U+FFFD).
std::string ToUtf8(const std::u16string& s);
std::u16string FromUtf8(const std::string& s);

}  // namespace platform
