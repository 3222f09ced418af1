// The list's in-place editor: an "Edit" child over a row, in the program's
// blue, that commits on Enter and hands Up and Down to the owner.
#include <cstring>
#include <unordered_map>

#include "platform/gfx/Gdi.h"
#include "shell/ActivityWatch.h"
#include "ui/AppProfile.h"
#include "ui/CustomList.h"
#include "ui/IconSet.h"

namespace {

// The last input mode an editor was left in, shared by every list; 666
// until one has been saved.
constexpr LRESULT kNoInputMode = 666;
LRESULT lastInputMode = kNoInputMode;
// The Edit class's own procedure, captured when the first editor is subclassed and used for every
// editor after.
WNDPROC editClassProc = nullptr;

// Each open editor's list. The layer's edit control keeps its own state in
// the window's user data, so the list is found here instead.
std::unordered_map<HWND, CustomList*>& EditorLists() {
    static std::unordered_map<HWND, CustomList*> lists;
    return lists;
}

// Characters the editor accepts, well under the 260-character buffer EditText fills.
constexpr int kEditLimit = 128;
constexpr int kEditTextBuffer = 260;

}  // namespace

LRESULT& SharedInputMode() {
    return lastInputMode;
}

void CustomList::StartEdit(int index) {
    // The owner hears of the edit before the editor exists.
    SendMessage(Parent(), MSG_LIST_EDIT, kEditStarting, 0);
    BeginEdit(index);
}

void CustomList::CommitEdit() {
    // kEditByEnter tells the owner the commit came from Enter; CommitForScroll sends the same
    // commit with 0.
    SendMessage(Parent(), MSG_LIST_EDIT, kEditCommit, kEditByEnter);
}

void CustomList::FinishEdit(int kind) {
    // 1 commits, 2 cancels; any other kind does nothing.
    if (kind == 1)
        CommitEdit();
    else if (kind == 2)
        SendMessage(Parent(), MSG_LIST_EDIT, kEditCancel, 0);
}

void CustomList::EndEdit() {
    // DestroyWindow makes EditorProc clear editor and its map entry; the assignment below also
    // covers a failed destroy.
    if (editor)
        DestroyWindow(editor);
    editor = nullptr;
}

char16_t* CustomList::EditText() {
    if (!editor)
        return nullptr;
    auto* text = new (std::nothrow) char16_t[kEditTextBuffer];
    if (!text)
        return nullptr;
    // An empty string when GetWindowText copies nothing.
    text[0] = 0;
    GetWindowText(editor, text, kEditTextBuffer);
    return text;
}

void CustomList::FocusEditor() {
    if (!editor)
        return;
    SetFocus(editor);
    TouchActivity();
}

void CustomList::ClearEditor() {
    if (editor)
        SetWindowText(editor, u"");
}

int CustomList::CanLeaveEdit() {
    return 1;
}

int CustomList::CommitForScroll() {
    SendMessage(Parent(), MSG_LIST_EDIT, kEditCommit, 0);
    return 1;
}

bool CustomList::BeginEdit(int index) {
    ListItem* item = Item(index);
    // The list window is needed as the editor's parent.
    if (!item || !window)
        return false;
    // Created once and reused, also as the editor's background in WM_CTLCOLOREDIT; the destructor
    // frees it.
    if (!editorBrush)
        editorBrush = CreateSolidBrush(RGB(86, 181, 250));
    const int h = item->height;
    SIZE icon{};
    const int iconWidth = (iconSet && iconSet->IconSize(item->icon, &icon)) ? icon.cx : 0;
    const int t = TextHeight();
    const int x = leftMargin + iconGap + iconWidth + 2;
    // Takes the row top as h * index and centres the text line in it: h 26, t 16, index 3 and
    // offset 0 give y 85, and the window sits 2 pixels up and left, at 83.
    const int y = (h - t) / 2 + h * index - scrollOffset + 2;
    // The editor runs to the scroll bar, less the icon gap on the right.
    const int width = Width() - ScrollBarWidth() - iconGap - x;
    const int height = t - 4 + 2;  // "0pg" in the list's font, plus 2
    // An open editor is closed before another is made, so a list has one at most.
    if (editor)
        EndEdit();
    editor = CreateWindowEx(0, u"Edit", item->Text() ? item->Text() : u"",
                            WS_CHILD | WS_VISIBLE | ES_AUTOHSCROLL, x - 2, y - 2, width, height,
                            window, nullptr, AppProfile().Instance(), nullptr);
    if (!editor)
        return false;
    SendMessage(editor, WM_SETFONT, reinterpret_cast<WPARAM>(normalFont), 0);
    // Mapped before subclassing so EditorProc finds the list from its first message.
    EditorLists()[editor] = this;
    WNDPROC previous = reinterpret_cast<WNDPROC>(
        SetWindowLong(editor, GWL_WNDPROC, reinterpret_cast<LONG_PTR>(EditorProc)));
    // Every editor shares the Edit class procedure, so the first one saved serves all.
    if (!editClassProc)
        editClassProc = previous;
    SendMessage(editor, EM_SETINPUTMODE, 0,
                lastInputMode == kNoInputMode ? 1 : (lastInputMode & 0xFFFF));
    SendMessage(editor, EM_LIMITTEXT, kEditLimit, 0);
    const int length = GetWindowTextLength(editor);
    // Caret at the end of the text, nothing selected.
    SendMessage(editor, EM_SETSEL, length, length);
    // The placement is kept so FollowScroll can shift the editor by later scrolling.
    editScroll = scrollOffset;
    editX = x - 2;
    editY = y - 2;
    editWidth = width;
    editHeight = height;
    SetFocus(editor);
    TouchActivity();
    return true;
}

void CustomList::PlaceEditor(int index) {
    ListItem* item = Item(index);
    if (!editor || !item)
        return;
    const int h = item->height;
    SIZE icon{};
    const int iconWidth = (iconSet && iconSet->IconSize(item->icon, &icon)) ? icon.cx : 0;
    const int t = TextHeight();
    // Unlike BeginEdit there is no 2-pixel shift, and the editor keeps its current size.
    const int x = leftMargin + iconGap + iconWidth;
    const int y = (h - t) / 2 + h * index - scrollOffset;
    RECT r;
    GetClientRect(editor, &r);
    MoveWindow(editor, x, y, r.right, r.bottom, TRUE);
    editScroll = scrollOffset;
    editX = x;
    editY = y;
    editWidth = r.right;
    editHeight = r.bottom;
}

void CustomList::FollowScroll() {
    if (!editor)
        return;
    // Moves by the scroll since the last placement: scrolled from 0 to 30, the editor rises 30
    // pixels.
    editY += editScroll - scrollOffset;
    editScroll = scrollOffset;
    // Width comes from the current list width, so a resized list resizes the editor.
    editWidth = Width() - editX - iconGap - ScrollBarWidth();
    MoveWindow(editor, editX, editY, editWidth, editHeight, TRUE);
}

void CustomList::SaveInputMode() {
    if (!editor)
        return;
    const LRESULT mode = SendMessage(editor, EM_GETINPUTMODE, 0, 1);
    // Numbers mode is never remembered, so the next editor does not start in it.
    if ((mode & 0xFFFF) != IM_NUMBERS)
        lastInputMode = mode;
}

LRESULT CustomList::EditorProc(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam) {
    const auto found = EditorLists().find(hwnd);
    CustomList* list = found == EditorLists().end() ? nullptr : found->second;
    // Before any editor has been subclassed there is no class procedure to call.
    if (!editClassProc)
        return DefWindowProc(hwnd, message, wParam, lParam);
    if (!list)
        return CallWindowProc(editClassProc, hwnd, message, wParam, lParam);
    switch (message) {
        case WM_CHAR:
            TouchActivity();
            // Enter is handled on WM_KEYDOWN; its character is swallowed so the edit control never
            // gets it.
            if (wParam == u'\r')
                return 0;
            break;
        case WM_GETDLGCODE:
            // Keeps dialog navigation from taking Enter and the arrows away from the editor.
            return DLGC_WANTALLKEYS;
        case WM_PAINT:
            // While contentVisible is false the editor validates itself without drawing.
            if (!contentVisible) {
                ValidateRect(hwnd, nullptr);
                return 1;
            }
            break;
        case WM_KEYDOWN:
            if (wParam == VK_RETURN) {
                list->CommitEdit();
                return 0;
            }
            if (wParam == VK_UP || wParam == VK_DOWN) {
                // The editor's parent is the list, so its grandparent is the list's owner, which
                // moves between rows.
                SendMessage(GetParent(GetParent(hwnd)), MSG_LIST_EDITOR_ARROW, wParam, 0);
                return 0;
            }
            break;
        case WM_NCDESTROY:
            if (list->editor == hwnd)
                list->editor = nullptr;
            // Dropped before the class procedure sees its last message; later lookups find
            // nothing.
            EditorLists().erase(hwnd);
            break;
        default:
            break;
    }
    return CallWindowProc(editClassProc, hwnd, message, wParam, lParam);
}
