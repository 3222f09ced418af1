// Find: a text field in the band and below it every card, of every folder,
// whose field names, values (never a secret's) or note hold the typed text,
// letter case and accents ignored. The list narrows with each character.
// Enter, Open or a tap on the selected row opens the card; Back from the
// card returns here with the text and the selection kept. Back deletes a
// typed character; on an empty field, Back or Done ends the screen.
//
// The folded copy the search runs over is the program's one FindIndex
// (Shared().findIndex), made at the first Find after an unlock (and again
// after a change of the safe) and wiped at the lock. Run with RunFind over
// the main window.
#pragma once

#include <cstdint>
#include <vector>

#include "screens/cards/ListScreen.h"
#include "screens/shared/LockHolders.h"
#include "ui/CustomList.h"
#include "ui/IconSet.h"

class FindScreen : public ListScreen {
public:
    // `first` (0 for none) is typed into the field at the start: the
    // character that opened Find from the folder list.
    explicit FindScreen(char16_t first);
    ~FindScreen() override;

    int OnInitDialog() override;
    int OnPaint() override;
    int OnCommand(int id, int code) override;
    int OnBackKey(WPARAM wParam, LPARAM lParam) override;
    int OnActivate(int active, LPARAM lParam) override;
    void OnDefaultAction() override;

    CustomList& List() { return list; }
    HWND Editor() const { return edit; }
    // The index entries listed now, row by row.
    const std::vector<uint32_t>& Hits() const { return hits; }
    // Runs the search for the field's text and fills the list (the path of
    // every typed character).
    void Update();

protected:
    void LayOut() override;

private:
    static LRESULT FieldProc(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam);
    void OpenSelected();
    void ScrubForLock();
    void RestoreAfterUnlock();

    char16_t first;
    CustomList list;
    PackIconSet icons;
    HWND edit = nullptr;
    WNDPROC previousProc = nullptr;
    std::vector<uint32_t> hits;
    uint32_t selectedEntry = UINT32_MAX;  // kept across the lock
    bool backDeletes = false;             // the Back key went down on typed text
    SealedEditorText typed;
    LockHolder lockHolder{[this] { ScrubForLock(); }, [this] { RestoreAfterUnlock(); }};
};

// Runs Find over owner; the hook the folder list calls (RegisterCardScreens).
int RunFind(HWND owner, char16_t first);
