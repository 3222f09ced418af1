// Recently deleted: the cards and folders deleted in the last 30 days,
// newest first, each over where it was and when it was deleted. Restore
// (the left soft key, Enter, a tap) puts the selected one back; Empty (the
// menu) removes them all for good after a question. Opened from the folder
// list's menu through OpenRecentlyDeleted.
#pragma once

#include "model/RecentlyDeleted.h"
#include "screens/cards/RowsScreen.h"

class RecentlyDeletedScreen : public RowsScreen {
public:
    RecentlyDeletedScreen();
    ~RecentlyDeletedScreen() override;

    const RecentlyDeleted& Deleted() const { return deleted; }

protected:
    std::u16string Title() override;
    void FillRows() override;
    const char* EmptyKey() const override { return "IDS_DELETED_NONE"; }
    void Run(int command) override;
    void Scrub() override { deleted.Scrub(); }

private:
    void Restore();
    void Empty();

    RecentlyDeleted deleted;
};

// Runs the screen over owner; the hook the folder list calls.
int RunRecentlyDeleted(HWND owner);
