// The list of a card's fields: each row shows the field's name on its
// first line and its value, indented, on the second. The editors of the
// card view are opened and placed through BeginFieldEdit and
// PlaceFieldEditor, which the card view's field list overrides.
#pragma once

#include "ui/CustomList.h"

// How an editor opens over a row.
struct FieldEditOptions {
    bool editName = false;    // the row's name instead of its value
    bool selectText = false;  // the row selected and the whole text marked
    bool textInput = false;   // a value typed as text (otherwise digits first)
    bool date = false;        // a value picked as a date (not for names)
};

class FieldList : public CustomList {
public:
    FieldList();
    ~FieldList() override;

    LRESULT OnMessage(UINT message, WPARAM wParam, LPARAM lParam) override;
    void MeasureItem(int index) override;
    // Copies both texts and measures the row; false when a copy fails.
    int SetItemTexts(int index, const char16_t* name, const char16_t* value) override;
    void FinishEdit(int kind) override;
    void EndEdit() override;
    void FollowScroll() override;
    void DrawItem(HDC dc, int index, int y) override;
    int TextHeight() override;
    int CanLeaveEdit() override;
    int CommitForScroll() override;
    // The card view's editors; nothing here.
    virtual bool BeginFieldEdit(int row, const FieldEditOptions& options);
    virtual void PlaceFieldEditor(int row, bool editName);

    // Stored only while an editor is open.
    void SetSelectionMode(int value);
    int SelectionMode() const { return selectionMode; }
    int ValueIndent() const { return valueIndent; }

protected:
    int valueIndent = 0;
    int selectionMode = 0;
};
