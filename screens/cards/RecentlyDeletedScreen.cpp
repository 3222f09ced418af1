/*
 * Lists the safe's recently deleted cards and folders as rows and runs Restore and Empty on them.
 * FillRows loads the RecentlyDeleted model from the database behind the folder list and writes one
 * row per entry, in the model's order: the name over a place-and-date line. Restore and Empty each
 * stop without a database or without something to act on, or when the safe is read-only. Otherwise
 * they act on the model, report a refusal or failure in a message, note activity and call Refill
 * so the rows are loaded again. The model's contents are scrubbed when the screen is destroyed.
 */
#include "screens/cards/RecentlyDeletedScreen.h"

#include <iterator>
#include <string>

#include "localization/Localizer.h"
#include "model/FolderList.h"
#include "model/SafeDatabase.h"
#include "platform/window/Dialog.h"
#include "screens/access/DamageNotice.h"
#include "screens/access/MessageDialog.h"
#include "screens/cards/CardScreenKit.h"
#include "screens/cards/HistoryTexts.h"
#include "shell/ActivityWatch.h"

using namespace cards;

namespace {

// Command numbers sent by the left soft key and the menu entries; Run dispatches on these two,
// while kCmdRowsBack is handled by RowsScreen.
constexpr int kCmdRestore = 40154;
constexpr int kCmdEmpty = 40155;

const MenuEntry kMenu[] = {
    {kCmdRestore, "IDS_CAP_RESTORE"},
    {kCmdEmpty, "IDS_CAP_EMPTY"},
    {kCmdRowsBack, "IDS_CAP_BACK"},
};

// Replaces only the first occurrence of mark; text without it is returned unchanged.
void Replace(std::u16string& text, std::u16string_view mark, const std::u16string& with) {
    const size_t at = text.find(mark);
    if (at != std::u16string::npos)
        text.replace(at, mark.size(), with);
}

// "Bank · 12/3/2026" (the folder a card was in), "Folder (2) · 12/3/2026".
std::u16string WhereAndWhen(const DeletedEntry& entry) {
    // A card with no recorded place shows only the date.
    const std::u16string when = StampDate(entry.deleted);
    if (!entry.isFolder && entry.place.empty())
        return when;
    std::u16string text =
        AppLocalizer().Text(entry.isFolder ? "IDS_DELETED_FOLDER" : "IDS_DELETED_CARD_IN");
    // The date first: a folder's name may hold "%2".
    Replace(text, u"%2", when);
    // For a folder %1 becomes the number of cards it held, so a folder holding 2 cards reads like
    // "Folder (2) · 12/3/2026".
    if (entry.isFolder) {
        const std::string count = std::to_string(entry.cards.size());
        Replace(text, u"%1", std::u16string(count.begin(), count.end()));
    } else {
        Replace(text, u"%1", entry.place);
    }
    return text;
}

// Null when there is no folder list, so callers treat a missing database as nothing to show or do.
SafeDatabase* Safe() {
    FolderList* folders = Folders();
    return folders ? folders->Database() : nullptr;
}

}  // namespace

RecentlyDeletedScreen::RecentlyDeletedScreen()
    : RowsScreen("IDS_CAP_RESTORE", kCmdRestore, kMenu, std::size(kMenu)) {}

RecentlyDeletedScreen::~RecentlyDeletedScreen() {
    deleted.Scrub();
}

std::u16string RecentlyDeletedScreen::Title() {
    return AppLocalizer().Text("IDS_RECENTLY_DELETED");
}

void RecentlyDeletedScreen::FillRows() {
    SafeDatabase* safe = Safe();
    // A failed load is shown like an empty bin: the screen's empty row.
    if (!safe || !deleted.Load(*safe)) {
        SetRowCount(0);
        return;
    }
    const int count = static_cast<int>(deleted.Entries().size());
    SetRowCount(count);
    for (int i = 0; i < count; ++i) {
        const DeletedEntry& entry = deleted.Entries()[static_cast<size_t>(i)];
        // An entry without a name takes the caption of a new card.
        const std::u16string name =
            entry.name.empty() ? AppLocalizer().Text("IDS_NEW_CARD") : entry.name;
        SetRow(i, name, WhereAndWhen(entry));
    }
}

void RecentlyDeletedScreen::Run(int command) {
    if (command == kCmdRestore)
        Restore();
    else if (command == kCmdEmpty)
        Empty();
}

void RecentlyDeletedScreen::Restore() {
    const int row = SelectedRow();
    SafeDatabase* safe = Safe();
    // SelectedRow is -1 while the list shows only its empty row, so nothing is restored then.
    if (row < 0 || !safe || RefuseWhileReadOnly(window, safe))
        return;
    // The row number is the entry's index, because FillRows wrote the entries in the model's
    // order.
    switch (deleted.Restore(*safe, *Folders(), static_cast<size_t>(row),
                            AppLocalizer().Text("IDS_RESTORED_FOLDER"))) {
        case RecentlyDeleted::Outcome::kRestored:
            break;
        case RecentlyDeleted::Outcome::kNameTaken:
            ShowMessage(window, "IDS_RESTORE_NAME_TAKEN", "IDS_MSG_WARNING", kMessageInfo);
            break;
        case RecentlyDeleted::Outcome::kFailed:
            ShowMessage(window, "IDS_MSG_ERROR", "IDS_MSG_ERROR", kMessageError);
            break;
    }
    // The rows are reloaded after every outcome, not only after a restore.
    TouchActivity();
    Refill();
}

void RecentlyDeletedScreen::Empty() {
    SafeDatabase* safe = Safe();
    if (!safe || deleted.Entries().empty() || RefuseWhileReadOnly(window, safe))
        return;
    // Only a confirmed question (IDOK) empties the bin; Cancel leaves everything in place.
    if (ShowMessage(window, "IDS_EMPTY_QUESTION", "IDS_MSG_WARNING",
                    kMessageWarning | kMessageDoneCancel) != IDOK)
        return;
    if (!deleted.Empty(*safe))
        ShowMessage(window, "IDS_MSG_ERROR", "IDS_MSG_ERROR", kMessageError);
    TouchActivity();
    Refill();
}

// Returns 1 whatever way the screen was closed.
int RunRecentlyDeleted(HWND owner) {
    RecentlyDeletedScreen screen;
    screen.DoModal(owner, kScreenTemplate);
    TouchActivity();
    return 1;
}
