// A safe of many cards for the model's benchmarks, made through the model as
// the program makes them (one batch), with a cheap stretch so that timings
// show the work, not the password's cost.
#pragma once

#include <cstdio>
#include <filesystem>
#include <memory>
#include <string>

#include "arkstore/Arkstore.h"
#include "model/Card.h"
#include "model/Field.h"
#include "model/Folder.h"
#include "model/FolderList.h"
#include "model/SafeDatabase.h"

namespace bench {

inline constexpr char16_t kPassword[] = u"a long enough master password";

// Every engine object with the cheapest stretch.
inline std::unique_ptr<SafeDatabase> CheapSafe() {
    return std::make_unique<SafeDatabase>([]() -> MArkDatabase* {
        MArkDatabase* db = ArkCreateDatabase();
        if (db && db->GetExtendedAccess())
            db->GetExtendedAccess()->SetKeyCost(1, 8);
        return db;
    });
}

// Makes a safe of `format` at device path with folders of 100 cards, each a
// web login of five fields (one a date in the locale's order) and a note.
// Calls perCard(safe, card) after each card is stored. False on failure.
template <typename PerCard>
bool MakeSafe(const char16_t* path, int format, int cards, PerCard perCard) {
    auto safe = CheapSafe();
    safe->SetCreateFormat(format);
    FolderList folders;
    if (!safe->Create(path) || !safe->SetPassword(kPassword) || !safe->LoadFolders(folders))
        return false;
    safe->BeginBatch();
    Folder* folder = nullptr;
    for (int i = 0; i < cards; ++i) {
        if (i % 100 == 0) {
            auto made = std::make_unique<Folder>();
            made->SetName((u"Folder " + std::u16string(1, char16_t(u'A' + i / 100 % 26)) +
                           std::u16string(1, char16_t(u'a' + i / 2600)))
                              .c_str());
            folder = made.get();
            if (!folders.Add(std::move(made)))
                return false;
        }
        auto card = std::make_unique<Card>();
        const std::u16string n(1, char16_t(u'0' + i % 10));
        const struct {
            FieldType type;
            const char16_t* name;
            std::u16string value;
        } fields[] = {
            {kFieldText, u"Name", u"Site " + n + u" of the bench"},
            {kFieldText, u"User", u"someone@example.com"},
            {kFieldText, u"Password", u"correct horse battery " + n},
            {kFieldNumber, u"PIN", u"4711"},
            {kFieldDate, u"Valid until", u"12/24/2026"},
        };
        for (const auto& f : fields) {
            auto field = std::make_unique<Field>();
            field->Init(f.type, f.name, f.value);
            card->InsertField(std::move(field), card->FieldCount());
        }
        card->SetNote(u"A note of a few words, as most cards have.");
        Card* raw = card.get();
        if (!folder->AddCard(std::move(card)))
            return false;
        perCard(*safe, *raw);
    }
    return safe->EndBatch();
}

// The safe's files at device path's host folder, copied to another name.
inline void CopySafe(const std::string& dir, const std::string& from, const std::string& to) {
    for (const char* ext : {".ind", ".dat", ".tmp"}) {
        std::filesystem::remove(dir + "/" + to + ext);
        if (std::filesystem::exists(dir + "/" + from + ext))
            std::filesystem::copy_file(dir + "/" + from + ext, dir + "/" + to + ext);
    }
}

}  // namespace bench
