/*
 * Turns another manager's items into planned cards. Build copies a template's icon and fields,
 * writes each non-empty value into its slot or into a field added after the template's, and sends
 * values whose label is too long for a field name into the note as "label: value" lines. FitCard
 * then splits long values and note overflow into further fields. RefuseUnstorable and FolderName
 * check and shape names and notes before anything is stored.
 */
#include "cli/CardBuilder.h"

#include "cli/CliError.h"
#include "cli/TerminalText.h"
#include "cli/Text.h"
#include "model/Card.h"
#include "model/CardTemplate.h"
#include "model/Field.h"
#include "model/Folder.h"
#include "model/NameText.h"
#include "model/NoCaseCompare.h"
#include "model/RecordWriter.h"
#include "model/TemplateList.h"
#include "otp/TotpSeed.h"

namespace cli {

namespace {

// The most UTF-16 units one field value or added field name may hold, the record writer's string
// limit.
constexpr size_t kFieldUnits = RecordWriter::kMaxString;

// True only for digits, spaces and hyphens, so "1234-5678" passes and "12/34" does not; empty text
// also passes.
bool IsNumberText(std::u16string_view text) {
    for (char16_t c : text)
        if (!(c >= u'0' && c <= u'9') && c != u' ' && c != u'-')
            return false;
    return true;
}

}  // namespace

// Linear search ignoring case, so "Work" and "work" share one folder that keeps the spelling seen
// first; a name not found starts a new empty folder at the end.
PlannedFolder& ImportPlan::FolderNamed(const std::u16string& name) {
    for (PlannedFolder& folder : folders)
        if (CompareNoCase(folder.name, name) == 0)
            return folder;
    folders.push_back(PlannedFolder{name, 0, {}});
    return folders.back();
}

size_t ImportPlan::CardCount() const {
    size_t count = 0;
    for (const PlannedFolder& folder : folders)
        count += folder.cards.size();
    return count;
}

// The note card's first field name, or "Note" when that template is absent, has no fields or names
// its first field with nothing.
CardBuilder::CardBuilder(const TemplateList& templates) : templates_(templates) {
    const CardTemplate* noteCard = templates_.At(static_cast<size_t>(ItemTemplate::kNoteCard));
    if (noteCard && noteCard->FieldCount() > 0)
        noteFieldName_ = noteCard->FieldAt(0)->Name();
    if (noteFieldName_.empty())
        noteFieldName_ = u"Note";
}

PlannedCard CardBuilder::Build(ItemTemplate which, const std::vector<ItemValue>& values,
                               const std::u16string& note, size_t line) const {
    PlannedCard card;
    card.line = line;
    card.note = note;
    const CardTemplate* pattern = templates_.At(static_cast<size_t>(which));
    if (pattern) {
        card.icon = pattern->Icon();
        for (size_t i = 0; i < pattern->FieldCount(); ++i) {
            const Field* field = pattern->FieldAt(i);
            PlannedField planned{field->Type(), field->Name(), field->Value()};
            planned.attributes = field->Attributes();
            card.fields.push_back(std::move(planned));
        }
    }
    std::vector<PlannedField> added;
    std::u16string extra;
    for (const ItemValue& value : values) {
        if (value.value.empty())
            continue;
        // A slot of -1 or one past the template's fields makes the value an added field, not an
        // error.
        const bool placed = value.slot >= 0 && static_cast<size_t>(value.slot) < card.fields.size();
        // Only added fields are named by their label, so only they need the label length check.
        if (!placed && value.label.size() > kFieldUnits) {
            // A name no field can hold whole: the value keeps it in the note.
            extra += (extra.empty() ? u"" : u"\n") + value.label + u": " + value.value;
            continue;
        }
        // A template field keeps its name and kind and only takes the value; added fields are
        // collected apart so they follow all template fields, in the order of the values.
        PlannedField& field = placed
                                  ? card.fields[static_cast<size_t>(value.slot)]
                                  : added.emplace_back(PlannedField{value.kind, value.label, {}});
        field.value = value.value;
        // The program's number fields take digits; other text stays readable as text.
        if (field.kind == kFieldNumber && !IsNumberText(value.value))
            field.kind = kFieldText;
    }
    for (PlannedField& field : added)
        card.fields.push_back(std::move(field));
    if (!extra.empty()) {
        // A blank line separates the item's note from the moved values; a note already ending in
        // '\n' gets one more, so "a\n" and "a" both become "a\n\nlabel: value".
        if (!card.note.empty())
            card.note += card.note.back() == u'\n' ? u"\n" : u"\n\n";
        card.note += extra;
    }
    // Runs last, so template values and added values are split alike.
    FitCard(card, noteFieldName_);
    return card;
}

uint16_t SeedColumnKind(std::u16string_view value) {
    // A scratch seed: only whether parsing succeeds matters here.
    otp::TotpSeed seed;
    return otp::TotpSeed::Parse(value, seed) == otp::SeedProblem::kNone ? kFieldOtpSeed
                                                                        : kFieldText;
}

void FitCard(PlannedCard& card, const std::u16string& noteFieldName) {
    std::vector<PlannedField> fitted;
    for (PlannedField& field : card.fields) {
        // Seed fields are kept whole, whatever their length.
        if (field.kind == kFieldOtpSeed) {
            fitted.push_back(std::move(field));
            continue;
        }
        // An empty value is still a field; a long one continues in further fields.
        // The parts after the first are new fields (no id of their own).
        std::u16string_view rest = field.value;
        bool first = true;
        // A do-while, so an empty value still yields one field; a value of 2.5 field lengths gives
        // three parts, and the second and third have id 0.
        do {
            const size_t cut = CutPoint(rest, kFieldUnits);
            PlannedField part = field;
            part.value = std::u16string(rest.substr(0, cut));
            if (!first)
                part.id = 0;
            fitted.push_back(std::move(part));
            first = false;
            rest.remove_prefix(cut);
        } while (!rest.empty());
    }
    // The note keeps the prefix CutPoint allows within Card::kMaxNote, and the rest follows as
    // text fields after every other field.
    if (card.note.size() > Card::kMaxNote) {
        const size_t keep = CutPoint(card.note, Card::kMaxNote);
        std::u16string_view rest = std::u16string_view(card.note).substr(keep);
        while (!rest.empty()) {
            const size_t cut = CutPoint(rest, kFieldUnits);
            fitted.push_back(
                PlannedField{kFieldText, noteFieldName, std::u16string(rest.substr(0, cut))});
            rest.remove_prefix(cut);
        }
        // Shortened only after the loop, because rest views card.note and would be left dangling.
        card.note.resize(keep);
    }
    card.fields = std::move(fitted);
}

void RefuseUnstorable(const ImportPlan& plan, const std::string& file) {
    for (const PlannedFolder& folder : plan.folders) {
        const size_t line = folder.cards.empty() ? 1 : folder.cards.front().line;
        if (folder.name.find(u'\0') != std::u16string::npos)
            throw BadInput(file, line, "a NUL character in a folder name cannot be stored");
        for (const PlannedCard& card : folder.cards)
            if (card.note.find(u'\0') != std::u16string::npos)
                throw BadInput(file, card.line, "a NUL character in a note cannot be stored");
    }
}

std::u16string FolderName(const std::u16string& name, const std::u16string& fallback,
                          std::vector<std::string>& warnings) {
    std::u16string trimmed = TrimName(name);
    if (trimmed.empty())
        trimmed = fallback;
    if (trimmed.size() > Folder::kMaxName) {
        warnings.push_back("the folder name \"" + TerminalText(trimmed) + "\" is shortened to " +
                           std::to_string(Folder::kMaxName) + " characters");
        trimmed.resize(CutPoint(trimmed, Folder::kMaxName));
        // Trimmed again because the cut can leave trailing blanks.
        trimmed = TrimName(trimmed);
    }
    return trimmed;
}

}  // namespace cli
