/*
 * Builds and queries the find index. Build walks the folders and their cards in list order and
 * makes one entry per card: its title, folder name, icon, and one folded text joining field names,
 * non-secret values and the note. Find folds what was typed and keeps a stack of earlier searches.
 * While each new text extends the last one, only the last result is scanned again; deleting
 * characters pops steps. CardAt checks the stored addresses against the live list before returning
 * a card, and Scrub wipes every copied text and needle.
 */
#include "model/FindIndex.h"

#include "model/Card.h"
#include "model/Field.h"
#include "model/Folder.h"
#include "model/FolderList.h"
#include "model/SearchFold.h"
#include "model/SecretFields.h"
#include "model/ShownValue.h"

namespace {

// Fields and notes are joined by a line break, which a typed text never
// holds, so no match runs from one text into the next.
constexpr char16_t kBreak = u'\n';

void AppendFolded(std::u16string_view text, secure::SecretText* folded,
                  secure::SecretText* scratch) {
    // An empty text adds nothing, not even a break.
    if (text.empty())
        return;
    FoldForSearch(text, scratch);
    folded->append(*scratch);
    folded->push_back(kBreak);
}

bool StartsWith(std::u16string_view text, std::u16string_view prefix) {
    return text.size() >= prefix.size() && text.substr(0, prefix.size()) == prefix;
}

}  // namespace

void FindIndex::Build(const FolderList& folders, uint64_t changes) {
    // A rebuild first wipes the old texts and drops search steps that index old entries.
    Scrub();
    secure::SecretText scratch;
    const bool canonicalDates = KeepsCanonicalDates(folders.Database());
    for (size_t f = 0; f < folders.Count(); ++f) {
        Folder* folder = folders.At(f);
        for (size_t c = 0; c < folder->CardCount(); ++c) {
            Card* card = folder->CardAt(c);
            Entry entry;
            entry.folder = folder;
            entry.card = card;
            entry.icon = card->Icon();
            entry.title.assign(ShownTitle(*card, canonicalDates));
            entry.folderName.assign(folder->Name());
            for (size_t i = 0; i < card->FieldCount(); ++i) {
                const Field* field = card->FieldAt(i);
                AppendFolded(field->Name(), &entry.folded, &scratch);
                // A secret field's name is searchable but its value never enters the index.
                if (IsSecretField(*field))
                    continue;
                // A date is found as it is shown and as it is stored.
                const std::u16string shown = ShownFieldValue(*field, canonicalDates);
                AppendFolded(shown, &entry.folded, &scratch);
                // The value is added a second time only when its shown form differs, e.g. a date
                // stored in another format than it is shown.
                if (shown != field->Value())
                    AppendFolded(field->Value(), &entry.folded, &scratch);
            }
            AppendFolded(card->Note(), &entry.folded, &scratch);
            entry.folded.shrink_to_fit();
            entries_.push_back(std::move(entry));
        }
    }
    // Recorded last; IsCurrent compares both.
    folders_ = &folders;
    changes_ = changes;
}

bool FindIndex::IsCurrent(const FolderList& folders, uint64_t changes) const {
    return folders_ == &folders && changes_ == changes;
}

const std::vector<uint32_t>& FindIndex::Find(std::u16string_view typed) {
    secure::SecretText needle;
    FoldForSearch(typed, &needle);
    // Clearing the steps makes the next search scan every entry.
    if (needle.empty()) {
        steps_.clear();
        return none_;
    }
    // Drops steps whose needle is not a prefix of the new one; e.g. with steps "ab" and "abc",
    // typing "abd" pops "abc" and narrows the hits of "ab".
    while (!steps_.empty() && !StartsWith(needle, steps_.back().needle))
        steps_.pop_back();
    if (!steps_.empty() && steps_.back().needle == needle)
        return steps_.back().hits;
    Step step;
    const std::u16string_view wanted(needle);
    auto matches = [&](uint32_t i) {
        return std::u16string_view(entries_[i].folded).find(wanted) != std::u16string_view::npos;
    };
    // Narrowing is sound because a text holding the longer needle also holds its prefix; either
    // way the hits stay in build order.
    if (steps_.empty()) {
        for (uint32_t i = 0; i < entries_.size(); ++i)
            if (matches(i))
                step.hits.push_back(i);
    } else {
        for (uint32_t i : steps_.back().hits)
            if (matches(i))
                step.hits.push_back(i);
    }
    step.needle = std::move(needle);
    steps_.push_back(std::move(step));
    // The reference points into steps_ and holds only until the next Find or Scrub.
    return steps_.back().hits;
}

Card* FindIndex::CardAt(size_t entry, Folder** folder) const {
    // Cleared first so every failure leaves the folder null.
    if (folder)
        *folder = nullptr;
    if (!folders_ || entry >= entries_.size())
        return nullptr;
    const Entry& e = entries_[entry];
    // Compared as addresses only: a folder or card that is gone is never read.
    for (size_t f = 0; f < folders_->Count(); ++f) {
        Folder* candidate = folders_->At(f);
        if (candidate != e.folder)
            continue;
        for (size_t c = 0; c < candidate->CardCount(); ++c)
            if (candidate->CardAt(c) == e.card) {
                if (folder)
                    *folder = candidate;
                return e.card;
            }
    }
    return nullptr;
}

void FindIndex::Scrub() {
    for (Entry& entry : entries_) {
        secure::WipeString(entry.title);
        secure::WipeString(entry.folderName);
        secure::WipeString(entry.folded);
    }
    entries_.clear();
    entries_.shrink_to_fit();
    for (Step& step : steps_)
        secure::WipeString(step.needle);
    steps_.clear();
    // Afterwards Built is false, IsCurrent fails and CardAt returns null.
    folders_ = nullptr;
    changes_ = 0;
}
