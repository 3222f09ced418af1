// The card view's field list: opens the in-place editors over a row (an
// edit control for names, texts and numbers, the date picker for dates)
// and handles their keys: Enter commits, Up and Down go to the card view,
// and in selection mode Left and Right extend the selection with a
// synthetic Shift. Only one editor is open at a time; it belongs to the
// list and is destroyed by EndEdit or with the list.
#pragma once

#include "ui/FieldList.h"

class CardFieldList : public FieldList {
public:
    CardFieldList() = default;
    ~CardFieldList() override;

    // Tells the owner (event kEditStarting) before the editor exists; false
    // when the editor window could not be made.
    bool BeginFieldEdit(int row, const FieldEditOptions& options) override;
    void PlaceFieldEditor(int row, bool editName) override;
    void EndEdit() override;

    bool EditingDate() const { return editor && editingDate; }
    bool EditingName() const { return editingName; }
    // The picker's date as the field stores it (DateValue::StoredText) in a
    // new buffer of 260 characters (delete[]); null without a date editor.
    char16_t* EditDateText();

    static constexpr int kEditLimit = 128;

private:
    static LRESULT TextKeyProc(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam);
    static LRESULT DateKeyProc(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam);
    void EditorRect(int row, bool editName, int* x, int* y, int* width, int* height);

    bool editingName = false;
    bool editingDate = false;
    bool selectedAtOpen = false;
    bool shiftHeld = false;
    WNDPROC previousProc = nullptr;
    HFONT nameFont = nullptr;
};
