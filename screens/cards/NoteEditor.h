// The card's note in a full-screen dialog: a title band and a light-blue
// multi-line editor (at most 1000 characters; Enter starts a new line).
// Done hands the edited text back; Cancel leaves the caller's text as it
// was. The input mode is set before and read after the run.
#pragma once

#include <string>

#include "localization/MenuEntry.h"
#include "screens/shared/LockHolders.h"
#include "ui/BaseWindow.h"

class NoteEditor : public BaseWindow, public MenuItemState {
public:
    NoteEditor();
    ~NoteEditor() override;

    void SetTitle(const std::u16string& text) { title = text.substr(0, 259); }
    void SetInputMode(LRESULT mode) { inputMode = mode; }
    LRESULT InputMode() const { return inputMode; }
    // Runs modally over owner on the area (x, y, width, height); *text is
    // replaced (at most 1023 characters) only on Done. 1 Done, 2 Cancel.
    INT_PTR Run(HWND owner, std::u16string* text, int x, int y, int width, int height);

    int OnEraseBackground(HDC dc) override;
    int OnPaint() override;
    int OnCommand(int id, int code) override;
    int OnInitDialog() override;
    LRESULT OnMessage(UINT message, WPARAM wParam, LPARAM lParam) override;
    int OnInitMenuPopup(int index, HMENU menu) override;
    int OnBackKey(WPARAM wParam, LPARAM lParam) override;
    int OnActivate(int active, LPARAM lParam) override;
    int OnSize() override;
    int StateOf(const MenuEntry& entry) override;

    HWND Editor() const { return edit; }
    static constexpr int kNoteLimit = 1000;

private:
    int HeaderHeight();
    void RememberInputMode();
    static LRESULT NoteKeyProc(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam);
    // The lock: the note being typed sealed, the editor and the caller's
    // copy of the note wiped.
    void ScrubForLock();
    void RestoreAfterUnlock();

    std::u16string title;
    std::u16string* text = nullptr;
    HWND edit = nullptr;
    HFONT titleFont = nullptr;
    HBRUSH brush = nullptr;
    WNDPROC previousProc = nullptr;
    int x = 0, y = 0, width = 0, height = 0;
    LRESULT inputMode = 666;
    int selectionMode = 0;
    bool shiftHeld = false;
    SealedEditorText typed;
    LockHolder lockHolder{[this] { ScrubForLock(); }, [this] { RestoreAfterUnlock(); }};
};
