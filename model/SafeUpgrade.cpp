// SafeDatabase: the upgrade of a safe of the earlier format (2) to the
// current one (3) at its first unlock. A whole new safe is written beside the
// old one from what the old one holds, then put in its place by the switch of
// files that the repair uses; the old files are kept as
// "<file>.<date-time>.pre-upgrade.bak". Until the switch begins nothing of
// the old safe changes; once its index is set aside, the next start
// completes the switch (FinishRepairSwitch). SafeSwitch.cpp does the writing
// and the switch.
#include <cstring>
#include <memory>
#include <new>
#include <vector>

#include "arkstore/Arkstore.h"
#include "model/Card.h"
#include "model/CardBody.h"
#include "model/CardHistory.h"
#include "model/DateText.h"
#include "model/Folder.h"
#include "model/MetaRecord.h"
#include "model/RecordReader.h"
#include "model/RecordWriter.h"
#include "model/SafeDatabase.h"
#include "model/SafeFiles.h"
#include "model/TemplateAttributes.h"
#include "platform/system/DevicePaths.h"
#include "platform/system/FileApi.h"
#include "platform/system/TimeZone.h"
#include "secure/Wipe.h"

namespace {

struct NewRecord {
    uint32_t id = 0;
    uint32_t parent = 0;
    uint16_t kind = 0;
    std::vector<uint8_t> body;
};

std::vector<uint8_t> Bytes(const RecordWriter& writer) {
    return {writer.Data(), writer.Data() + writer.Length()};
}

}  // namespace

// Identities every copy of the old safe derives alike: keyed by the data key
// (through the engine's derivation key), of a purpose and the engine id.
bool SafeDatabase::DerivedIdentity(const char* purpose, const uint32_t* id, Identity& out) {
    MArkExtendedAccess* extended = engine_ ? engine_->GetExtendedAccess() : nullptr;
    if (!extended)
        return false;
    uint8_t message[32] = {};
    const size_t length = std::strlen(purpose);
    std::memcpy(message, purpose, length);
    size_t total = length;
    if (id) {
        for (int i = 0; i < 4; ++i)
            message[total++] = static_cast<uint8_t>(*id >> (8 * i));
    }
    return extended->DigestWithDataKey(message, static_cast<int32_t>(total), out.bytes.data(),
                                       static_cast<int32_t>(out.bytes.size())) == 0;
}

bool SafeDatabase::UpgradeToCurrentFormat(const char16_t* password) {
    MArkExtendedAccess* extended = engine_ ? engine_->GetExtendedAccess() : nullptr;
    if (!extended || Format() != 2 || IsReadOnly() || devicePath_.empty() || !password)
        return false;
    std::vector<uint32_t> ids;
    std::vector<NewRecord> records;
    try {
        if (!ListRecords(ids))
            return false;
        records.reserve(ids.size() + 1);
    } catch (const std::bad_alloc&) {
        return false;
    }
    // The stamp of the upgrade itself: what it changes (secret types,
    // canonical dates) is a change made now, the earlier value kept in the
    // card's history.
    const Stamp upgraded = NewStamp();
    const TemplateMatcher matcher = TemplateMatcher::LoadInstalled(kTemplateRecords);
    for (uint32_t id : ids) {
        NewRecord record;
        record.id = id;
        RecordReader reader;
        if (engine_->GetRecordKind(id, &record.kind) != 0 ||
            engine_->GetRecordParent(id, &record.parent) != 0 || !ReadRecord(id, reader))
            continue;
        const uint32_t local =
            engine_->GetChangeAccess() ? engine_->GetChangeAccess()->GetRecordTime(id) : 0;
        const int64_t utc = local != 0 ? platform::LocalToUtcSeconds(local) : 0;
        const Stamp made = Stamp::FromMillis(utc > 0 ? static_cast<uint64_t>(utc) * 1000 : 0);
        Identity identity;
        if (!DerivedIdentity("Zafora identity", &id, identity))
            return false;
        RecordWriter writer;
        std::optional<NewRecord> historyRecord;
        if (record.kind == kKindFolder) {
            Folder folder;
            if (folder.Load(reader, 2)) {
                FolderBody body = folder.ToBody();
                body.identity = identity;
                body.nameStamp = made;
                if (!body.Write(writer))
                    return false;
                record.body = Bytes(writer);
            }
        } else if (record.kind == kKindCard || record.kind == kKindTemplate) {
            Card card;
            if (card.Load(reader, 2)) {
                CardBody before = card.ToBody();
                before.identity = identity;
                before.iconStamp = before.folderStamp = before.layoutStamp = made;
                before.note.stamp = made;
                uint16_t next = 1;
                for (FieldState& field : before.fields) {
                    field.id = next++;
                    field.stamp = made;
                }
                before.nextFieldId = next;
                CardBody after = before;
                const std::vector<size_t> retyped =
                    GiveTemplateAttributes(matcher, after.icon, after.fields);
                for (size_t index : retyped)
                    after.fields[index].stamp = upgraded;
                for (FieldState& field : after.fields) {
                    if (field.type != 3)
                        continue;
                    const auto canonical = datetext::CanonicalFromLocaleText(field.value);
                    if (canonical && *canonical == field.value)
                        continue;
                    field.type = canonical ? 3 : 0;
                    if (canonical)
                        field.value = *canonical;
                    field.stamp = upgraded;
                }
                // Attributes alone are no change the user made: they go into
                // the earlier state too, so history shows only what changed.
                for (size_t i = 0; i < before.fields.size(); ++i)
                    before.fields[i].attributes = after.fields[i].attributes;
                if (!after.Write(writer))
                    return false;
                record.body = Bytes(writer);
                if (record.kind == kKindCard) {
                    if (auto version = CloseVersion(before, after, upgraded)) {
                        CardHistory history;
                        history.card = identity;
                        history.Add(std::move(*version));
                        RecordWriter historyWriter;
                        if (!history.Write(historyWriter))
                            return false;
                        historyRecord = NewRecord{0, id, kKindHistory, Bytes(historyWriter)};
                    }
                }
            }
        }
        // A record the model cannot read is carried over as it is.
        if (record.body.empty()) {
            record.body.assign(reader.Data(), reader.Data() + reader.Size());
        }
        records.push_back(std::move(record));
        if (historyRecord)
            records.push_back(std::move(*historyRecord));
    }

    std::optional<MetaRecord> meta = MetaRecord::New();
    if (!meta || !DerivedIdentity("Zafora lineage", nullptr, meta->lineage))
        return false;
    meta->highestClock = stampClock_.Highest();
    RecordWriter metaWriter;
    if (!meta->Write(metaWriter))
        return false;

    // The new safe, beside the old one; leftovers of an attempt that never
    // reached the switch are copies of what the old safe still holds.
    const std::u16string upgradedPath = UpgradedSafePath(devicePath_);
    for (const char16_t* ext : kSafeExtensions)
        if (SafeFileExists(upgradedPath + ext))
            DeleteFile((upgradedPath + ext).c_str());
    // The kept ids go in first: new ids (the history records') then count
    // on past them.
    const bool switched =
        SwitchToNewSafe(upgradedPath, password, kPreUpgradeSuffix, [&](SafeDatabase& successor) {
            for (const bool kept : {true, false})
                for (NewRecord& record : records) {
                    if ((record.id != 0) != kept)
                        continue;
                    uint32_t id = record.id;
                    if (!successor.AddRecordWithId(record.body.data(), record.body.size(),
                                                   record.parent, record.kind, id))
                        return false;
                }
            return successor.WriteRecord(metaWriter.Data(), metaWriter.Length(), successor.metaId_);
        });
    for (NewRecord& record : records)
        secure::Wipe(record.body.data(), record.body.size());
    return switched && Format() == 3;
}
