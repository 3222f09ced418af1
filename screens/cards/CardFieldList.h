// The card view's field list: opens the in-place editors over a row (an
// edit control for names, texts and numbers, the date picker for dates)
// and handles their keys: Enter commits, Up and Down go to the card view,
// and in selection mode Left and Right extend the selection with a
// synthetic Shift. Only one editor is open at a time; it belongs to the
// list and is destroyed by EndEdit or with the list.
//
// A row may be a one-time code's: its value (the code) is drawn in large
// digits with the seconds it has left beside it.
#pragma once

#include <vector>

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

    // The next value editor opens on `text` (borrowed until BeginFieldEdit)
    // instead of the row's shown value (a mask, a code), and takes up to
    // `limit` characters (never fewer than kEditLimit, nor than the text
    // holds: a longer value is never cut).
    void OpenNextWith(const char16_t* text, int limit);

    // Marks `row` as a one-time code's row with `secondsLeft` (-1: a plain
    // row again). Rows past the list's count are plain.
    void SetCodeRow(int row, int secondsLeft);
    bool IsCodeRow(int row) const;
    void ClearCodeRows() { codeRows.clear(); }
    void MeasureItem(int index) override;
    void DrawItem(HDC dc, int index, int y) override;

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
    HFONT codeFont = nullptr;
    int CodeLineHeight();
    const char16_t* openingText = nullptr;
    int openingLimit = 0;
    int editingRow = -1;
    std::vector<int> codeRows;  // seconds left per row, -1 for a plain row
};
