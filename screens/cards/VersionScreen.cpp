/*
 * Shows a card as it stood in one chosen version of its history, one row per field plus a row for
 * the note, and offers a Restore command. FillRows rebuilds the shown copy with RestoreVersion
 * each time the rows are filled. Run restores through the folder list, marks the screen as
 * restored and ends the dialog. Scrub wipes every name and value of the shown copy and drops it,
 * and the destructor calls it so the copy's text is wiped when the screen goes.
 */
#include "screens/cards/VersionScreen.h"

#include "localization/Localizer.h"
#include "model/Card.h"
#include "model/CardVersions.h"
#include "model/DateText.h"
#include "model/Field.h"
#include "model/ShownValue.h"
#include "platform/window/Dialog.h"
#include "screens/access/DamageNotice.h"
#include "screens/access/MessageDialog.h"
#include "screens/cards/CardScreenKit.h"
#include "screens/cards/HistoryTexts.h"

using namespace cards;

namespace {
// Command id of the Restore soft key; Run acts on no other command.
constexpr int kCmdRestore = 40153;
}  // namespace

VersionScreen::VersionScreen(Card* card, const CardHistory& history, size_t index)
    : RowsScreen("IDS_CAP_RESTORE", kCmdRestore), card(card), history(history), index(index) {}

VersionScreen::~VersionScreen() {
    Scrub();
}

std::u16string VersionScreen::Title() {
    // An index past the last version has no closing date, so the plain history title is used.
    if (index >= history.versions.size())
        return AppLocalizer().Text("IDS_HISTORY");
    // The date alone: the band of the smallest screen holds no more.
    return AppLocalizer().TextWith("IDS_HISTORY_BEFORE", StampDate(history.versions[index].closed));
}

void VersionScreen::FillRows() {
    if (!card)
        return;
    // Holds the rebuilt card for Scrub and Run; when nothing can be rebuilt, no rows are set and
    // Run refuses to restore.
    shown = RestoreVersion(card->Filed(), history, index);
    if (!shown)
        return;
    const CardBody& body = shown->body;
    const bool canonical = KeepsCanonicalDates(card->Database());
    // One row per field plus one for the note, so three fields give four rows with the note at row
    // 3.
    SetRowCount(static_cast<int>(body.fields.size()) + 1);
    int row = 0;
    for (const FieldState& field : body.fields) {
        std::u16string value = field.value;
        // A secret and a one-time code seed stay out of sight here too.
        if (field.type == kFieldSecret || field.type == kFieldOtpSeed)
            value = kMaskedValue;
        else if (field.type == kFieldDate && canonical)
            value = datetext::LocaleTextFromCanonical(field.value);
        SetRow(row++, field.name, value);
    }
    SetRow(row, AppLocalizer().Text("IDS_NOTE"), body.note.value);
}

void VersionScreen::Run(int command) {
    if (command != kCmdRestore || !shown || !card)
        return;
    // A read-only safe refuses the restore before anything is changed.
    if (RefuseWhileReadOnly(window, card->Database()))
        return;
    FolderList* folders = Folders();
    // A missing folder list or a failed restore shows an error and leaves the screen open, with
    // restored still false.
    if (!folders || !RestoreCardVersion(*folders, *card, index)) {
        ShowMessage(window, "IDS_MSG_ERROR", "IDS_MSG_ERROR", kMessageError);
        return;
    }
    // The caller reads this flag through Restored() after the dialog ends.
    restored = true;
    EndDialog(window, kCmdDone);
}

void VersionScreen::Scrub() {
    if (!shown)
        return;
    for (FieldState& field : shown->body.fields) {
        secure::WipeString(field.name);
        secure::WipeString(field.value);
    }
    secure::WipeString(shown->body.note.value);
    shown.reset();
}
