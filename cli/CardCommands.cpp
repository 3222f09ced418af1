// The commands that change cards: add, edit, rm, mv. Every value is checked
// and every name resolved before the first write; the writes of a command
// are one batch (WriteBatch), so a failure leaves the safe as it was.
#include <algorithm>
#include <memory>

#include "cli/CardLookup.h"
#include "cli/CardValues.h"
#include "cli/CliError.h"
#include "cli/Commands.h"
#include "cli/InterfaceTemplates.h"
#include "cli/TerminalText.h"
#include "cli/Text.h"
#include "cli/WriteBatch.h"
#include "localization/Localizer.h"
#include "model/Card.h"
#include "model/CardTemplate.h"
#include "model/Field.h"
#include "model/Folder.h"
#include "model/FolderList.h"
#include "model/TemplateList.h"

namespace cli {

namespace {

// Only field values count; the note does not give a card a value.
bool HasValue(const Card& card) {
    for (size_t i = 0; i < card.FieldCount(); ++i)
        if (!card.FieldAt(i)->Value().empty())
            return true;
    return false;
}

// Names from the safe reach the terminal escaped, as list shows them.
std::string Label(const Card& card) {
    return card.Title().empty() ? "(no title)" : TerminalText(card.Title());
}

// The card a command names with FOLDER CARD [N] at operands[first...].
Card& NamedCard(FolderList& folders, const CommandLine& line, Folder*& folder, bool withTarget) {
    // operands are FOLDER CARD [N], and for mv a target folder last; N is read only when the
    // operand count is that of the numbered form.
    folder = &RequireFolder(folders, line.operands[0]);
    const size_t numbered = withTarget ? 4 : 3;
    // For example "mv F C 2 T" has 4 operands and reads N from "2", while "mv F C T" has 3, so the
    // number is 0.
    const size_t number = line.operands.size() == numbered ? CardNumber(line.operands[2]) : 0;
    return RequireCard(*folder, line.operands[1], number);
}

// Matched by address; a card not in the folder gives CardCount, one past the end.
size_t IndexIn(const Folder& folder, const Card* card) {
    for (size_t i = 0; i < folder.CardCount(); ++i)
        if (folder.CardAt(i) == card)
            return i;
    return folder.CardCount();
}

}  // namespace

int AddCommand(const CommandLine& line, const CliEnvironment& env) {
    WriteBatch batch(env, line);
    const std::optional<std::u16string> note = NoteOf(line);
    Folder& folder = RequireFolder(batch.Folders(), line.operands[0]);
    TemplateList stored;
    batch.Database().LoadCustomTemplates(stored);
    const auto interface = LoadInterfaceTemplates();
    const auto english = LoadBuiltInTemplates(Localizer::kEnglish);
    // The template name is looked up among the safe's own templates, those of the interface
    // language and the English built-in ones.
    const CardTemplate& pattern = FindTemplate(line.operands[1], stored, *interface, *english);

    // As the program makes a new card: the template's icon and fields, then
    // the values; fields left empty are dropped.
    auto card = std::make_unique<Card>();
    card->CopyFrom(pattern);
    card->EnsureNote();
    // Every field name and value is resolved and checked before the first is set, so a bad --field
    // throws with the new card untouched.
    std::vector<std::pair<size_t, std::u16string>> values;
    for (const FieldValue& f : line.fields)
        values.emplace_back(FieldIndex(*card, f.name, f.occurrence),
                            FieldText(f.value, "the value of " + f.name));
    for (auto& [index, value] : values)
        card->FieldAt(index)->SetValue(value.c_str());
    // Walked from the end so removing a field does not shift those still to be visited.
    for (size_t i = card->FieldCount(); i-- > 0;)
        if (card->FieldAt(i)->Value().empty())
            card->RemoveField(i);
    if (!HasValue(*card))
        throw CliError(kExitUsage,
                       "a new card needs at least one value: give it with --field NAME=VALUE");
    if (note)
        card->SetNote(note->c_str());
    // Built before AddCard, which takes ownership of the card.
    const std::string done =
        "Added \"" + Label(*card) + "\" to \"" + TerminalText(folder.Name()) + "\".\n";
    const bool added = folder.AddCard(std::move(card));
    batch.Commit(added);
    *env.out << done;
    return kExitDone;
}

int EditCommand(const CommandLine& line, const CliEnvironment& env) {
    const std::optional<std::u16string> note = NoteOf(line);
    // Checked before the batch opens, so a command with nothing to change never touches the safe.
    if (line.fields.empty() && line.addFields.empty() && line.removeFields.empty() && !note)
        throw CliError(kExitUsage,
                       "nothing to change: give --field, --add-field, "
                       "--remove-field, --note or --note-file");
    WriteBatch batch(env, line);
    Folder* folder = nullptr;
    Card& card = NamedCard(batch.Folders(), line, folder, false);

    // Every name is resolved against the card as it is, before any change.
    std::vector<std::pair<size_t, std::u16string>> values;
    for (const FieldValue& f : line.fields)
        values.emplace_back(FieldIndex(card, f.name, f.occurrence),
                            FieldText(f.value, "the value of " + f.name));
    std::vector<size_t> removed;
    for (const std::string& text : line.removeFields) {
        const auto [name, occurrence] = SplitOccurrence(text);
        const size_t index = FieldIndex(card, name, occurrence);
        // Two removals that resolve to the same field, even through different spellings, are
        // refused.
        for (size_t other : removed)
            if (other == index)
                throw CliError(kExitUsage, "the field \"" + text + "\" is removed twice");
        removed.push_back(index);
    }
    std::vector<std::unique_ptr<Field>> added;
    for (const NewField& f : line.addFields) {
        auto field = std::make_unique<Field>();
        field->Init(f.kind, FieldText(f.name, "the name of a new field"),
                    FieldText(f.value, "the value of " + f.name));
        added.push_back(std::move(field));
    }
    // Descending, so removing the higher index first leaves the lower ones valid: removing {1, 3}
    // takes field 3, then field 1.
    std::sort(removed.rbegin(), removed.rend());
    // What the card holds afterwards: at least one value, as every card.
    bool anyValue = false;
    for (const auto& field : added)
        anyValue = anyValue || !field->Value().empty();
    for (size_t i = 0; i < card.FieldCount(); ++i) {
        if (std::find(removed.begin(), removed.end(), i) != removed.end())
            continue;
        const std::u16string* value = &card.FieldAt(i)->Value();
        for (const auto& [index, text] : values)
            if (index == i)
                value = &text;
        anyValue = anyValue || !value->empty();
    }
    if (!anyValue)
        throw CliError(kExitUsage, "the card would have no value left; rm deletes a card");

    // Inside the change, values are set first while indices still refer to the unchanged card;
    // removals follow, then new fields are appended at the end.
    const bool saved = card.ChangeAndSave(
        [&] {
            for (auto& [index, value] : values)
                card.FieldAt(index)->SetValue(value.c_str());
            for (size_t index : removed)
                card.RemoveField(index);
            for (auto& field : added)
                card.InsertField(std::move(field), card.FieldCount());
            if (note)
                card.SetNote(note->c_str());
        },
        [] {});
    // Built after the change, so a changed title is the one reported.
    const std::string done =
        "Changed \"" + Label(card) + "\" in \"" + TerminalText(folder->Name()) + "\".\n";
    batch.Commit(saved);
    *env.out << done;
    return kExitDone;
}

int RemoveCommand(const CommandLine& line, const CliEnvironment& env) {
    WriteBatch batch(env, line);
    Folder* folder = nullptr;
    Card& card = NamedCard(batch.Folders(), line, folder, false);
    // Built before the deletion, while the card and its title still exist.
    const std::string done =
        "Deleted \"" + Label(card) + "\" from \"" + TerminalText(folder->Name()) + "\".\n";
    // A safe of the current format keeps the card marked deleted, so that
    // every copy learns of the deletion.
    const bool deleted = folder->DeleteCardAt(IndexIn(*folder, &card));
    batch.Commit(deleted);
    *env.out << done;
    return kExitDone;
}

int MoveCommand(const CommandLine& line, const CliEnvironment& env) {
    WriteBatch batch(env, line);
    Folder* folder = nullptr;
    Card& card = NamedCard(batch.Folders(), line, folder, true);
    // The target folder is always the last operand, after the optional card number.
    Folder& target = RequireFolder(batch.Folders(), line.operands.back());
    const std::string done = "Moved \"" + Label(card) + "\" from \"" +
                             TerminalText(folder->Name()) + "\" to \"" +
                             TerminalText(target.Name()) + "\".\n";
    // The move's result goes to Commit as the batch's outcome, like the other commands' AddCard,
    // ChangeAndSave and DeleteCardAt results.
    batch.Commit(batch.Folders().MoveCard(&target, &card));
    *env.out << done;
    return kExitDone;
}

}  // namespace cli
