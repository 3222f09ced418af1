/*
 * FieldList is a list of two-line rows: the name in a title font on the upper half, and the value
 * below it in blue, indented by valueIndent and cut to its first line. Rows are measured from
 * TextHeight and marked for relayout whenever their texts change. The editing hooks here only
 * repaint, move an open editor as the list scrolls, or ask the parent to commit. Derived lists
 * supply the real editors.
 */
#include "ui/FieldList.h"

#include "platform/gfx/Gdi.h"
#include "platform/gfx/ScopedGdi.h"
#include "ui/AppFont.h"
#include "ui/AppProfile.h"
#include "ui/FitText.h"

FieldList::FieldList() {
    // A fixed indent of 10 is used when ScreenClass() is 176; otherwise it is Scale(15).
    valueIndent = AppProfile().ScreenClass() == 176 ? 10 : AppProfile().Scale(15);
    editorBrush = CreateSolidBrush(RGB(86, 181, 250));
}

FieldList::~FieldList() = default;  // the base deletes the editor brush

LRESULT FieldList::OnMessage(UINT message, WPARAM wParam, LPARAM lParam) {
    // For an edit control's colour request, wParam is the edit's DC. Transparent mode draws its
    // text without an opaque box, and the message still goes on to the base.
    if (message == WM_CTLCOLOREDIT)
        SetBkMode(reinterpret_cast<HDC>(wParam), TRANSPARENT);
    return CustomList::OnMessage(message, wParam, lParam);
}

void FieldList::MeasureItem(int index) {
    // Two lines each padded by 5: a TextHeight of 16 gives (16 + 5) * 2 = 42.
    if (ListItem* item = Item(index))
        item->height = (TextHeight() + 5) * 2;
}

int FieldList::SetItemTexts(int index, const char16_t* name, const char16_t* value) {
    ListItem* item = Item(index);
    if (!item)
        return 0;
    // The layout is marked dirty before the copies, so even a failed copy makes OnPaint redo the
    // layout.
    layoutDirty = true;
    if (!item->SetText(name) || !item->SetSubText(value))
        return 0;
    MeasureItem(index);
    return 1;
}

void FieldList::FinishEdit(int kind) {
    CustomList::FinishEdit(kind);
    InvalidateRect(window, nullptr, FALSE);
    UpdateWindow(window);
}

void FieldList::EndEdit() {
    CustomList::EndEdit();
}

void FieldList::FollowScroll() {
    if (!editor)
        return;
    // The editor moves by the scroll change since the last call. For example, editY 100,
    // editScroll 0 and scrollOffset 30 give 70, and storing the offset makes the next call apply
    // only the new change.
    editY += editScroll - scrollOffset;
    editScroll = scrollOffset;
    editWidth = Width() - editX - ScrollBarWidth() - 6;
    MoveWindow(editor, editX, editY, editWidth, editHeight, TRUE);
}

int FieldList::TextHeight() {
    return CustomList::TextHeight();
}

int FieldList::CanLeaveEdit() {
    return 1;
}

int FieldList::CommitForScroll() {
    // The parent is asked to commit the open edit before the list scrolls, and scrolling is always
    // allowed.
    SendMessage(Parent(), MSG_LIST_EDIT, kEditCommit, 0);
    return 1;
}

bool FieldList::BeginFieldEdit(int, const FieldEditOptions&) {
    return false;
}

void FieldList::PlaceFieldEditor(int, bool) {}

void FieldList::SetSelectionMode(int value) {
    if (editor)
        selectionMode = value;
}

void FieldList::DrawItem(HDC dc, int index, int y) {
    ListItem* item = Item(index);
    if (!item)
        return;
    const int h = item->height;
    const int right = Width() - ScrollBarWidth() - 6;
    if (const char16_t* name = item->Text()) {
        RECT r{6, y + 3, right, y + 3 + h / 2};
        // The title font is created for each row drawn and freed by GdiOwner after the name is
        // drawn.
        platform::GdiOwner<HFONT> title(CreateAppFont(kFontRoleTitle, true, false));
        platform::ScopedSelect select(dc, title);
        SetTextColor(dc, RGB(0, 0, 0));
        RECT fit = r;
        fit.right -= 5;
        const std::u16string shown = FitText(name, dc, fit);
        DrawText(dc, shown.c_str(), static_cast<int>(shown.size()), &r,
                 DT_WORDBREAK | DT_NOCLIP | DT_NOPREFIX);
    }
    if (const char16_t* value = item->SubText()) {
        RECT r{valueIndent + 6, y + h / 2, right, y + h / 2 + h};
        platform::ScopedSelect select(dc, (item->flags & kItemBold) ? boldFont : normalFont);
        SetTextColor(dc, RGB(0, 0, 192));
        RECT fit = r;
        fit.right -= 5;
        // FitFirstLine is used so that a value with line breaks shows only its first line,
        // followed by dots.
        const std::u16string shown = FitFirstLine(value, dc, fit);
        DrawText(dc, shown.c_str(), static_cast<int>(shown.size()), &r,
                 DT_WORDBREAK | DT_NOCLIP | DT_NOPREFIX);
    }
}
