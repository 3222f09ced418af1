// SafeDatabase: building the folder and template lists, seeding a new safe.
#include <memory>
#include <new>
#include <vector>

#include "arkstore/Arkstore.h"
#include "model/Card.h"
#include "model/CardTemplate.h"
#include "model/Folder.h"
#include "model/FolderList.h"
#include "model/RecordReader.h"
#include "model/RecordResources.h"
#include "model/SafeDatabase.h"
#include "model/TemplateList.h"

namespace {
constexpr size_t kMaxBuiltInTemplates = 34;
constexpr size_t kRecordIdSize = 2;
}  // namespace

void SafeDatabase::CountUnshown(uint32_t id) {
    int32_t length = 0;
    if (engine_->GetRecordSize(id, &length) != 0 || length < 0)
        length = 0;
    unshown_[id] = length;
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

    for (size_t i = 0; i < ids.size(); ++i) {
        // Templates are LoadCustomTemplates' to count.
        if (kinds[i] != kKindFolder && kinds[i] != kKindCard && kinds[i] != kKindTemplate)
            CountUnshown(ids[i]);
        if (kinds[i] != kKindFolder)
            continue;
        RecordReader reader;
        auto folder = std::make_unique<Folder>();
        if (!ReadRecord(ids[i], reader) || !folder->Load(reader)) {
            CountUnshown(ids[i]);
            continue;
        }
        folder->SetId(ids[i]);
        list.Add(std::move(folder));
    }
    for (size_t i = 0; i < ids.size(); ++i) {
        if (kinds[i] != kKindCard)
            continue;
        RecordReader reader;
        uint32_t parent = 0;
        Folder* folder = nullptr;
        auto card = std::make_unique<Card>();
        if (!ReadRecord(ids[i], reader) || engine_->GetRecordParent(ids[i], &parent) != 0 ||
            !(folder = list.FindById(parent)) || !card->Load(reader)) {
            CountUnshown(ids[i]);
            continue;
        }
        card->SetId(ids[i]);
        card->SetFolderId(parent);
        folder->AddCard(std::move(card));
    }
    for (size_t i = 0; i < list.Count(); ++i)
        list.At(i)->SortCards();
    return true;
}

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
        if (!ReadRecord(id, reader) || !entry->Load(reader)) {
            CountUnshown(id);
            continue;
        }
        list.Push(std::move(entry));
    }
    return true;
}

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
        if (!reader.SetPosition(kRecordIdSize) || !entry->Load(reader))
            return false;
        list->Push(std::move(entry));
    }
    return true;
}

bool SafeDatabase::SeedSamples(uint16_t resourceId) {
    if (!engine_)
        return true;
    const HMODULE language = LanguageModule();
    auto insert = [&](size_t index, uint32_t parent, uint16_t kind) {
        RecordReader reader;
        uint16_t id = 0;
        if (!LoadResourceRecord(language, resourceId, index, reader) || !reader.ReadU16(id))
            return;
        uint32_t wanted = id;
        engine_->AddRecord(parent, reader.Data() + kRecordIdSize,
                           static_cast<int32_t>(reader.Size() - kRecordIdSize), &wanted, kind);
    };
    constexpr uint32_t kSamplesFolder = 9;
    for (size_t index : {5, 6, 7})
        insert(index, 0, kKindFolder);
    for (size_t index : {0, 1, 3, 4})
        insert(index, kSamplesFolder, kKindCard);
    return true;
}
