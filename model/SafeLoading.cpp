// SafeDatabase: building the folder and template lists, seeding a new safe.
#include <algorithm>
#include <map>
#include <memory>
#include <new>
#include <vector>

#include "arkstore/Arkstore.h"
#include "model/Card.h"
#include "model/CardTemplate.h"
#include "model/Folder.h"
#include "model/FolderList.h"
#include "model/MetaRecord.h"
#include "model/RecordReader.h"
#include "model/RecordResources.h"
#include "model/SafeDatabase.h"
#include "model/TemplateAttributes.h"
#include "model/TemplateList.h"

namespace {
constexpr size_t kMaxBuiltInTemplates = 34;
constexpr size_t kRecordIdSize = 2;

// Hands the clock every stamp a card body carries (icon, folder, layout, note, the deletion when
// there is one, each field and each removed field), as LoadFolders and LoadMeta do for folders and
// the meta record.
void SeeStamps(StampClock& clock, const CardBody& body) {
    clock.See(body.iconStamp);
    clock.See(body.folderStamp);
    clock.See(body.layoutStamp);
    clock.See(body.note.stamp);
    if (body.deleted)
        clock.See(body.deleted->stamp);
    for (const FieldState& field : body.fields)
        clock.See(field.stamp);
    for (const RemovedField& removed : body.removed)
        clock.See(removed.stamp);
}
}  // namespace

// Counts a record as unshown under its id, with its size in bytes. A failed size query or a
// negative length counts as 0 bytes, so the record still counts. The map is keyed by id, so
// counting one record twice replaces its entry instead of adding to it.
void SafeDatabase::CountUnshown(uint32_t id) {
    int32_t length = 0;
    if (engine_->GetRecordSize(id, &length) != 0 || length < 0)
        length = 0;
    unshown_[id] = length;
}

// Only a format 3 safe has a meta record. Clearing meta_ and metaId_ first leaves a safe without a
// readable one with none. The first meta record that reads wins; later ones are skipped, and ones
// that fail to read are counted unshown.
void SafeDatabase::LoadMeta(const std::vector<uint32_t>& ids, const std::vector<uint16_t>& kinds) {
    meta_.reset();
    metaId_ = 0;
    for (size_t i = 0; i < ids.size() && Format() == 3; ++i) {
        if (kinds[i] != kKindMeta || meta_)
            continue;
        RecordReader reader;
        auto meta = std::make_unique<MetaRecord>();
        if (!ReadRecord(ids[i], reader) || !meta->Read(reader)) {
            CountUnshown(ids[i]);
            continue;
        }
        stampClock_.See(meta->highestClock);
        meta_ = std::move(meta);
        metaId_ = ids[i];
    }
}

// Used to refresh only the meta record. It returns false with no engine, when the list fails, or
// when memory runs out.
bool SafeDatabase::ReloadMeta() {
    if (!engine_)
        return false;
    std::vector<uint32_t> ids;
    std::vector<uint16_t> kinds;
    try {
        if (!ListRecords(ids))
            return false;
        // 0xFFFF matches no kind, so a record whose kind cannot be read is not taken for a meta
        // record.
        kinds.assign(ids.size(), 0xFFFF);
    } catch (const std::bad_alloc&) {
        return false;
    }
    // The kinds are in the index: only the meta record itself is read.
    for (size_t i = 0; i < ids.size(); ++i)
        if (engine_->GetRecordKind(ids[i], &kinds[i]) != 0)
            kinds[i] = 0xFFFF;
    LoadMeta(ids, kinds);
    return true;
}

bool SafeDatabase::LoadFolders(FolderList& list) {
    if (!engine_)
        return false;
    std::vector<uint32_t> ids;
    try {
        if (!ListRecords(ids))
            return false;
    } catch (const std::bad_alloc&) {
        return false;
    }
    unshown_.clear();
    loadedRecords_ = static_cast<int32_t>(ids.size());
    list.SetDatabase(this);
    std::vector<uint16_t> kinds(ids.size(), 0xFFFF);
    for (size_t i = 0; i < ids.size(); ++i)
        if (engine_->GetRecordKind(ids[i], &kinds[i]) != 0)
            kinds[i] = 0xFFFF;

    const int format = Format();
    // The kinds this format can read. In format 3 these also include history, deletions and meta.
    // Any other kind is counted unshown, whatever its size.
    auto known = [format](uint16_t kind) {
        return kind == kKindFolder || kind == kKindCard || kind == kKindTemplate ||
               (format == 3 &&
                (kind == kKindHistory || kind == kKindDeletions || kind == kKindMeta));
    };
    std::vector<uint32_t> deletedFolders;
    // Each card's history record, by the card's id (the first when damage
    // left two).
    std::map<uint32_t, uint32_t> histories;
    // Only format 3 has history records. emplace keeps the first one found for a parent, so a
    // second history record for the same card is ignored.
    for (size_t i = 0; i < ids.size() && format == 3; ++i) {
        uint32_t parent = 0;
        if (kinds[i] == kKindHistory && engine_->GetRecordParent(ids[i], &parent) == 0)
            histories.emplace(parent, ids[i]);
    }
    deletedObjects_ = 0;
    LoadMeta(ids, kinds);
    for (size_t i = 0; i < ids.size(); ++i) {
        // Templates are LoadCustomTemplates' to count.
        if (!known(kinds[i]))
            CountUnshown(ids[i]);
        if (kinds[i] != kKindFolder)
            continue;
        RecordReader reader;
        auto folder = std::make_unique<Folder>();
        // A folder that cannot be read or loaded is counted unshown and gets no place in the list.
        // Its cards then find no parent and are counted unshown too.
        if (!ReadRecord(ids[i], reader) || !folder->Load(reader, format)) {
            CountUnshown(ids[i]);
            continue;
        }
        stampClock_.See(folder->NameStamp());
        if (folder->Deleted()) {
            stampClock_.See(folder->Deleted()->stamp);
            deletedFolders.push_back(ids[i]);
            ++deletedObjects_;
            continue;
        }
        folder->SetId(ids[i]);
        list.Add(std::move(folder));
    }
    // The second pass, for cards.
    for (size_t i = 0; i < ids.size(); ++i) {
        if (kinds[i] != kKindCard)
            continue;
        RecordReader reader;
        uint32_t parent = 0;
        const bool parented = engine_->GetRecordParent(ids[i], &parent) == 0;
        Folder* folder = nullptr;
        auto card = std::make_unique<Card>();
        CardBody body;
        // In format 3 the body is read first, so that a deleted card, or one in a deleted folder,
        // is counted and skipped before any folder lookup.
        if (format == 3) {
            if (!ReadRecord(ids[i], reader) || !body.Read(reader)) {
                CountUnshown(ids[i]);
                continue;
            }
            SeeStamps(stampClock_, body);
            // Deleted cards (Recently deleted) and the cards of a deleted
            // folder are not in the list.
            if (body.deleted || (parented && std::find(deletedFolders.begin(), deletedFolders.end(),
                                                       parent) != deletedFolders.end())) {
                ++deletedObjects_;
                continue;
            }
            card->FromBody(body);
        }
        // The format != 3 tests avoid reading a format 3 record a second time. Any card without a
        // parent, whose parent is not a folder in the list, or whose format 2 record fails to load
        // is counted unshown.
        if ((format != 3 && !ReadRecord(ids[i], reader)) || !parented ||
            !(folder = list.FindById(parent)) || (format != 3 && !card->Load(reader))) {
            CountUnshown(ids[i]);
            continue;
        }
        card->SetId(ids[i]);
        card->SetFolderId(parent);
        // Links the card to the history record found for its id in the first loop, if there is
        // one.
        if (const auto history = histories.find(ids[i]); history != histories.end())
            card->SetHistoryId(history->second);
        folder->AddCard(std::move(card));
    }
    // Sorting comes after every card is added, so each folder is sorted once.
    for (size_t i = 0; i < list.Count(); ++i)
        list.At(i)->SortCards();
    return true;
}

// Does not clear unshown_, so templates counted here add to the counts LoadFolders made. Calling
// LoadFolders afterwards would wipe them.
bool SafeDatabase::LoadCustomTemplates(TemplateList& list) {
    if (!engine_)
        return false;
    std::vector<uint32_t> ids;
    try {
        if (!ListRecords(ids))
            return false;
    } catch (const std::bad_alloc&) {
        return false;
    }
    for (uint32_t id : ids) {
        uint16_t kind = 0;
        if (engine_->GetRecordKind(id, &kind) != 0 || kind != kKindTemplate)
            continue;
        RecordReader reader;
        auto entry = std::make_unique<CardTemplate>();
        if (!ReadRecord(id, reader) || !entry->Load(reader, Format())) {
            CountUnshown(id);
            continue;
        }
        list.Push(std::move(entry));
    }
    return true;
}

// New cards copy their template's attributes; in the current format its
// passwords, PINs and security codes are secrets (a safe of the earlier
// format keeps the types earlier builds know).
void SafeDatabase::GiveBuiltInTraits(size_t index, Card& entry) const {
    // Null when no traits are known for this index, icon and field count; the card is then left as
    // it is.
    const auto* traits = BuiltInTemplateTraits(index, entry.Icon(), entry.FieldCount());
    if (!traits)
        return;
    for (size_t f = 0; f < traits->size(); ++f) {
        Field* field = entry.FieldAt(f);
        field->SetAttributes((*traits)[f].attributes);
        // With no safe open: for the safes this object makes.
        const int format = Format() != 0 ? Format() : createFormat_;
        if (format == 3)
            field->SetType((*traits)[f].type);
    }
}

// Custom templates come first, then built-in ones in resource order. A missing name ends the list
// and returns true. A missing record only skips that index. A record that fails to load returns
// false, and the list keeps what was pushed before it.
bool SafeDatabase::LoadTemplates(uint16_t resourceId, TemplateList* list) {
    if (!list)
        return false;
    LoadCustomTemplates(*list);
    const HMODULE language = LanguageModule();
    for (size_t i = 0; i < kMaxBuiltInTemplates; ++i) {
        auto entry = std::make_unique<CardTemplate>();
        std::u16string name;
        if (!LoadTemplateName(language, resourceId, i, name))
            return true;
        entry->SetDisplayName(name);
        RecordReader reader;
        if (!LoadResourceRecord(language, resourceId, i, reader))
            continue;
        // Each resource record begins with its id, which the template does not read.
        if (!reader.SetPosition(kRecordIdSize) || !entry->Load(reader))
            return false;
        GiveBuiltInTraits(i, *entry);
        list->Push(std::move(entry));
    }
    return true;
}

bool SafeDatabase::SeedSamples(uint16_t resourceId) {
    // Without an engine there is nothing to seed, and that counts as success.
    if (!engine_)
        return true;
    const HMODULE language = LanguageModule();
    constexpr uint32_t kSamplesFolder = 9;
    constexpr size_t kFolderRecords[] = {5, 6, 7};
    constexpr size_t kCardRecords[] = {0, 1, 3, 4};
    if (Format() == 3) {
        // The resources hold format 2 bodies: made into folders and cards
        // of this safe, each with an identity of its own.
        BeginBatch();
        // Maps a folder's resource id to the id its Save gave it in this safe, so that cards can
        // be filed under the new id.
        std::map<uint16_t, uint32_t> folderIds;
        for (size_t index : kFolderRecords) {
            RecordReader reader;
            uint16_t id = 0;
            Folder folder;
            if (!LoadResourceRecord(language, resourceId, index, reader) || !reader.ReadU16(id) ||
                !folder.Load(reader, 2))
                continue;
            folder.SetDatabase(this);
            if (folder.Save())
                folderIds[id] = folder.Id();
        }
        const TemplateMatcher matcher = TemplateMatcher::LoadInstalled(kTemplateRecords);
        for (size_t index : kCardRecords) {
            RecordReader reader;
            uint16_t id = 0;
            Card card;
            if (!LoadResourceRecord(language, resourceId, index, reader) || !reader.ReadU16(id) ||
                !card.Load(reader, 2) || !folderIds.count(kSamplesFolder))
                continue;
            CardBody body = card.ToBody();
            // The format 2 fields get the installed templates' attributes, as the upgrade does,
            // before the card is saved in format 3.
            GiveTemplateAttributes(matcher, body.icon, body.fields);
            card.FromBody(body);
            card.SetFolderId(folderIds[kSamplesFolder]);
            card.SetDatabase(this);
            card.Save();
        }
        EndBatch();
        return true;
    }
    // Earlier format: the resource bytes after the id go in unchanged. The resource id is asked
    // for as the record id, so that a card's parent kSamplesFolder names the folder added under
    // that id.
    auto insert = [&](size_t index, uint32_t parent, uint16_t kind) {
        RecordReader reader;
        uint16_t id = 0;
        if (!LoadResourceRecord(language, resourceId, index, reader) || !reader.ReadU16(id))
            return;
        uint32_t wanted = id;
        engine_->AddRecord(parent, reader.Data() + kRecordIdSize,
                           static_cast<int32_t>(reader.Size() - kRecordIdSize), &wanted, kind);
    };
    for (size_t index : kFolderRecords)
        insert(index, 0, kKindFolder);
    for (size_t index : kCardRecords)
        insert(index, kSamplesFolder, kKindCard);
    return true;
}
