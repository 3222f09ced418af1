// SafeDatabase: writing a repaired safe from what a damaged one can read.
#include <algorithm>
#include <vector>

#include "arkstore/Arkstore.h"
#include "model/CardBody.h"
#include "model/NoCaseCompare.h"
#include "model/RecordReader.h"
#include "model/RecordWriter.h"
#include "model/SafeDatabase.h"
#include "model/SafeFiles.h"
#include "platform/system/DevicePaths.h"

bool SafeDatabase::Repair(const char16_t* password, const char16_t* notVerifiedFolder) {
    MArkExtendedAccess* extended = engine_ ? engine_->GetExtendedAccess() : nullptr;
    if (!extended || !password || devicePath_.empty())
        return false;
    const std::u16string repaired = RepairedSafePath(devicePath_);
    // Leftovers of an earlier attempt that never reached the switch.
    for (const char16_t* ext : kSafeExtensions)
        if (SafeFileExists(repaired + ext) && !SetAsideFile(repaired + ext))
            return false;
    // The copy carries every readable record under a new tag: the ones that
    // did not verify must not come out of it looking as sound as the rest
    // (history included, which the unlock verifies only when read).
    VerifyEverything();
    const std::vector<uint32_t> unverified = UnverifiedRecords();
    const std::u16string hostRepaired =
        platform::FromUtf8(platform::DeviceToHostPath(repaired.c_str()));
    if (extended->WriteReadableCopy(hostRepaired.c_str(), password) < 0)
        return false;
    // The engine holds the files (and their lock) until it ends.
    const std::u16string path = devicePath_;
    Close();
    const bool switched =
        SwitchToRepairedSafe(path, repaired) || FinishRepairSwitch(path, repaired);
    if (!Open(path.c_str()) || !CheckPassword(password))
        return false;
    const bool filed = unverified.empty() || !notVerifiedFolder ||
                       FileUnverifiedCards(unverified, notVerifiedFolder);
    return switched && filed && !IsReadOnly();
}

bool SafeDatabase::FileUnverifiedCards(const std::vector<uint32_t>& ids, const char16_t* name) {
    // The copy keeps record ids, so ids still name the same records.
    std::vector<uint32_t> cards;
    for (uint32_t id : ids) {
        uint16_t kind = 0xFFFF;
        if (engine_->GetRecordKind(id, &kind) == 0 && kind == kKindCard)
            cards.push_back(id);
    }
    if (cards.empty())
        return true;
    std::vector<uint32_t> all;
    if (!ListRecords(all))
        return false;
    // A folder of that name, from an earlier repair or the user's, is used.
    uint32_t folderId = 0;
    for (uint32_t id : all) {
        uint16_t kind = 0xFFFF;
        RecordReader reader;
        FolderBody folder;
        if (engine_->GetRecordKind(id, &kind) != 0 || kind != kKindFolder ||
            !ReadRecord(id, reader) || !folder.Read(reader) || folder.deleted)
            continue;
        if (CompareNoCase(folder.name, name) == 0) {
            folderId = id;
            break;
        }
    }
    BeginBatch();
    bool ok = true;
    if (folderId == 0) {
        FolderBody folder;
        folder.identity = Identity::Random();
        folder.name = name;
        folder.nameStamp = NewStamp();
        RecordWriter writer;
        ok = folder.Write(writer) &&
             AddRecord(writer.Data(), writer.Length(), 0, kKindFolder, folderId);
    }
    for (uint32_t id : cards) {
        if (!ok)
            break;
        // A move is stamped, so that a merge sees where the card went.
        RecordReader reader;
        CardBody card;
        if (!ReadRecord(id, reader) || !card.Read(reader))
            continue;  // left where it is, unshown as before
        card.folderStamp = NewStamp();
        RecordWriter writer;
        ok = card.Write(writer) && WriteRecord(writer.Data(), writer.Length(), id) &&
             SetParent(id, folderId);
    }
    return EndBatch() && ok;
}
