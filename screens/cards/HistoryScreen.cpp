/*
 * Lists a card's earlier versions through the RowsScreen base and opens a selected one in
 * VersionScreen. The history is reread by FillRows and wiped by Scrub, which runs at destruction
 * and, through the base, at the lock. A restore ends this screen too, reporting that the card
 * changed.
 */
#include "screens/cards/HistoryScreen.h"

#include "localization/Localizer.h"
#include "model/Card.h"
#include "platform/window/Dialog.h"
#include "screens/access/MessageDialog.h"
#include "screens/cards/CardScreenKit.h"
#include "screens/cards/HistoryTexts.h"
#include "screens/cards/VersionScreen.h"
#include "shell/ActivityWatch.h"

using namespace cards;

// The base shows Open as the soft key, and its command reaches Run.
HistoryScreen::HistoryScreen(Card* card) : RowsScreen("IDS_CAP_OPEN", kCmdOpen), card(card) {}

// Scrub runs here so the earlier values do not outlive the screen.
HistoryScreen::~HistoryScreen() {
    Scrub();
}

std::u16string HistoryScreen::Title() {
    return AppLocalizer().Text("IDS_HISTORY");
}

void HistoryScreen::FillRows() {
    // Read anew each time: the lock wiped the copy, a restore changed it.
    if (!card || !card->ReadHistory(history))
        history.versions.clear();
    const int count = static_cast<int>(history.versions.size());
    SetRowCount(count);
    for (int i = 0; i < count; ++i) {
        const HistoryVersion& version = history.versions[static_cast<size_t>(i)];
        SetRow(i, VersionText(version), StampDateTime(version.closed));
    }
}

void HistoryScreen::Run(int command) {
    const int row = SelectedRow();
    if (command != kCmdOpen || row < 0)
        return;
    VersionScreen screen(card, history, static_cast<size_t>(row));
    screen.DoModal(window, kScreenTemplate);
    TouchActivity();
    // If the lock struck while the version was open, the screen stops here without rereading.
    if (LockHoldersScrubbed())
        return;
    // After a restore, the list of versions no longer matches, so this screen ends with kCmdDone
    // instead of refilling.
    if (screen.Restored()) {
        restored = true;
        EndDialog(window, kCmdDone);
        return;
    }
    Refill();
}

void HistoryScreen::Scrub() {
    // The versions hold the card's earlier values.
    for (HistoryVersion& version : history.versions)
        for (HistoryChange& change : version.changes) {
            secure::WipeString(change.earlier.name);
            secure::WipeString(change.earlier.value);
        }
    history.versions.clear();
}

// A null card shows nothing and reports no restore.
bool ShowCardHistory(HWND owner, Card* card) {
    if (!card)
        return false;
    // The edits made so far are a version of their own.
    card->EndSession();
    HistoryScreen screen(card);
    screen.DoModal(owner, kScreenTemplate);
    TouchActivity();
    return screen.Restored();
}
