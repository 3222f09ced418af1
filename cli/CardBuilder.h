// Turns the items of another manager into cards made from the built-in
// templates of the interface language: each value goes to the template
// field at its position, a value the template has no field for into a field
// added after the template's (named as the other manager names it), the
// item's notes alone into the note, and nothing is cut: a value longer than a field holds continues
// in further fields of the same name and kind, and a note longer than a card keeps continues in
// text fields after the others.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "cli/ImportPlan.h"

class TemplateList;

namespace cli {

// The templates items are made from, by their position in the built-in list
// (the same in every language).
enum class ItemTemplate : size_t {
    kAddress = 0,
    kCreditCard = 8,
    kNoteCard = 24,
    kPassport = 25,
    kPassword = 26,
    kWebSite = 33,
};

// One value of an item: into the template's field number `slot`, or, with
// slot -1 (or a slot the template lacks), into an added field named `label`
// of kind `kind`. Empty values are left out.
struct ItemValue {
    int slot = -1;
    std::u16string label;
    std::u16string value;
    uint16_t kind = 0;  // of an added field: FieldType
};

class CardBuilder {
public:
    // templates: the built-in ones of the interface language, unsorted;
    // borrowed for the builder's life.
    explicit CardBuilder(const TemplateList& templates);

    PlannedCard Build(ItemTemplate which, const std::vector<ItemValue>& values,
                      const std::u16string& note, size_t line) const;

    // The name of the text fields that carry the rest of a long note (the
    // note card's field name in the interface language).
    const std::u16string& NoteFieldName() const { return noteFieldName_; }

private:
    const TemplateList& templates_;
    std::u16string noteFieldName_;
};

// The kind a value of another manager's one-time code column (an
// otpauth://totp/ link or a bare base32 secret) is imported as: a seed field
// when it reads as a time-based seed the program takes, else text, kept as
// it is (counter-based links, other schemes, seeds out of bounds).
uint16_t SeedColumnKind(std::u16string_view value);

// Splits values longer than a field holds into further fields (never a
// seed, which is stored parsed and whole) and moves the
// part of the note beyond what a card keeps into text fields named
// noteFieldName, in place.
void FitCard(PlannedCard& card, const std::u16string& noteFieldName);

// Throws CliError (exit 65) naming file and the card's line when the plan
// holds a text the safe cannot keep whole: a NUL character in a note or a
// folder name (they end at the first NUL).
void RefuseUnstorable(const ImportPlan& plan, const std::string& file);

// A folder name as the program keeps it: trimmed, at most 254 units (a
// warning is added to `warnings` when it had to be shortened); `fallback`
// when nothing is left.
std::u16string FolderName(const std::u16string& name, const std::u16string& fallback,
                          std::vector<std::string>& warnings);

}  // namespace cli
