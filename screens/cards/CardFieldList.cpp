#include "screens/cards/CardFieldList.h"

#include <algorithm>
#include <string>
#include <unordered_map>

#include "platform/controls/Controls.h"
#include "platform/gfx/Gdi.h"
#include "platform/system/Locale.h"
#include "screens/cards/DateValue.h"
#include "shell/ActivityWatch.h"
#include "ui/AppFont.h"
#include "ui/AppProfile.h"

namespace {

constexpr LRESULT kNoInputMode = 666;

std::unordered_map<HWND, CardFieldList*>& Editors() {
    static std::unordered_map<HWND, CardFieldList*> editors;
    return editors;
}

CardFieldList* ListOf(HWND editor) {
    const auto found = Editors().find(editor);
    return found == Editors().end() ? nullptr : found->second;
}

void ReleaseShift(bool* held) {
    if (GetKeyState(VK_SHIFT) < 0)
        keybd_event(VK_SHIFT, 0, KEYEVENTF_KEYUP | KEYEVENTF_SILENT, 0);
    *held = false;
}

}  // namespace

CardFieldList::~CardFieldList() {
    EndEdit();
    if (nameFont)
        DeleteObject(nameFont);
}

void CardFieldList::EditorRect(int row, bool editName, int* x, int* y, int* width, int* height) {
    ListItem* item = Item(row);
    const int rowHeight = item ? item->height : 0;
    const int top = row * rowHeight - scrollOffset;
    const int w = Width();
    const int s = ScrollBarWidth();
    const int t = TextHeight();
    if (editName) {
        *x = 4, *y = top + 2, *width = w - s - 12, *height = t;
    } else {
        *x = valueIndent + 6, *y = top + rowHeight / 2, *width = w - s - valueIndent - 14;
        *height = t - 2;
    }
}

bool CardFieldList::BeginFieldEdit(int row, const FieldEditOptions& options) {
    const bool editName = options.editName, selectText = options.selectText;
    if (layoutDirty)
        UpdateLayout();
    SendMessage(Parent(), MSG_LIST_EDIT, kEditStarting, 0);
    EndEdit();
    ListItem* item = Item(row);
    if (!item || !window)
        return false;
    editingName = editName;
    selectedAtOpen = selectText;
    selectionMode = 0;
    shiftHeld = false;
    if (selectText)
        SetSelection(row);
    int x, y, width, height;
    EditorRect(row, editName, &x, &y, &width, &height);
    const char16_t* text = editName ? item->Text() : item->SubText();
    editingDate = options.date && !editName;
    if (!editingDate) {
        editor =
            CreateWindowEx(0, u"Edit", text ? text : u"", WS_CHILD | WS_VISIBLE | ES_AUTOHSCROLL, x,
                           y, width, height, window, nullptr, AppProfile().Instance(), nullptr);
    } else {
        INITCOMMONCONTROLSEX init{sizeof(INITCOMMONCONTROLSEX), ICC_DATE_CLASSES};
        InitCommonControlsEx(&init);
        DateValue value;
        value.Clear();
        value.FromText(text);
        editor = CreateWindowEx(0, u"SysDateTimePick32", u"", WS_CHILD | WS_VISIBLE, x, y, width,
                                height, window, nullptr, AppProfile().Instance(), nullptr);
        if (editor) {
            if (!value.IsCleared()) {
                SYSTEMTIME time = value.ToSystemTime();
                SendMessage(editor, DTM_SETSYSTEMTIME, GDT_VALID, reinterpret_cast<LPARAM>(&time));
            }
            char16_t pattern[80] = {};
            GetLocaleInfo(LOCALE_USER_DEFAULT, LOCALE_SSHORTDATE, pattern, 80);
            SendMessage(editor, DTM_SETFORMAT, 0, reinterpret_cast<LPARAM>(pattern));
        }
    }
    if (!editor)
        return false;
    Editors()[editor] = this;
    previousProc = reinterpret_cast<WNDPROC>(SetWindowLong(
        editor, GWL_WNDPROC, reinterpret_cast<LONG_PTR>(editingDate ? DateKeyProc : TextKeyProc)));
    if (!editName) {
        LRESULT mode = IM_NUMBERS;
        if (options.textInput)
            mode = SharedInputMode() == kNoInputMode ? IM_AMBIG : (SharedInputMode() & 0xFFFF);
        SendMessage(editor, EM_SETINPUTMODE, 0, mode);
    }
    if (!editingDate) {
        SendMessage(editor, EM_LIMITTEXT, kEditLimit, 0);
        const int length = GetWindowTextLength(editor);
        if (selectText)
            SendMessage(editor, EM_SETSEL, 0, length);
        else
            SendMessage(editor, EM_SETSEL, length, length);
        if (editName) {
            if (!nameFont)
                nameFont = CreateAppFont(kFontRoleTitle, true, false);
            SendMessage(editor, WM_SETFONT, reinterpret_cast<WPARAM>(nameFont), 0);
        } else {
            SendMessage(editor, WM_SETFONT, reinterpret_cast<WPARAM>(normalFont), 0);
        }
    }
    MoveWindow(editor, x, y, width, height, TRUE);
    editScroll = scrollOffset;
    editX = x, editY = y, editWidth = width, editHeight = height;
    InvalidateRect(window, nullptr, FALSE);
    UpdateWindow(window);
    SetFocus(editor);
    TouchActivity();
    return true;
}

void CardFieldList::PlaceFieldEditor(int row, bool editName) {
    if (!editor)
        return;
    int x, y, width, height;
    EditorRect(row, editName, &x, &y, &width, &height);
    MoveWindow(editor, x, y, editWidth, editHeight, TRUE);
    editScroll = scrollOffset;
    editX = x, editY = y;
}

void CardFieldList::EndEdit() {
    if (editor) {
        if (shiftHeld)
            ReleaseShift(&shiftHeld);
        HWND old = editor;
        editor = nullptr;
        Editors().erase(old);
        // The control gets its own procedure back first: unhooked, the key
        // procedures no longer find this list, and the control would never
        // see its destruction (nor free and wipe what it holds).
        SetWindowLong(old, GWL_WNDPROC, reinterpret_cast<LONG_PTR>(previousProc));
        previousProc = nullptr;
        DestroyWindow(old);
    }
    selectionMode = 0;
}

char16_t* CardFieldList::EditDateText() {
    if (!editor || !editingDate)
        return nullptr;
    SYSTEMTIME time{};
    SendMessage(editor, DTM_GETSYSTEMTIME, 0, reinterpret_cast<LPARAM>(&time));
    DateValue value;
    value.FromSystemTime(time);
    const std::u16string stored = value.StoredText(CanonicalDates());
    auto* text = new char16_t[260];
    stored.copy(text, 259);
    text[std::min<size_t>(stored.size(), 259)] = 0;
    return text;
}

LRESULT CardFieldList::TextKeyProc(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam) {
    CardFieldList* list = ListOf(hwnd);
    if (!list)
        return DefWindowProc(hwnd, message, wParam, lParam);
    WNDPROC previous = list->previousProc;
    if (message == WM_GETDLGCODE)
        return DLGC_WANTALLKEYS;
    if (message == WM_KILLFOCUS && list->shiftHeld)
        ReleaseShift(&list->shiftHeld);
    TouchActivity();
    if (!list->shiftHeld) {
        switch (message) {
            case WM_KEYDOWN:
                if (wParam == VK_RETURN) {
                    list->selectionMode = 0;
                    SendMessage(list->Parent(), MSG_LIST_EDIT, kEditCommit, kEditByEnter);
                    return 0;
                }
                if ((wParam == VK_LEFT || wParam == VK_RIGHT) && list->selectionMode) {
                    keybd_event(VK_SHIFT, 0, KEYEVENTF_SILENT, 0);
                    list->shiftHeld = true;
                    PostMessage(hwnd, WM_KEYDOWN, wParam, lParam);
                    return 0;
                }
                if (wParam == VK_UP || wParam == VK_DOWN) {
                    list->selectionMode = 0;
                    SendMessage(list->Parent(), MSG_LIST_EDITOR_ARROW, wParam, 0);
                    return 0;
                }
                break;
            case WM_CHAR:
                list->selectionMode = 0;
                if (wParam == u'\r')
                    return 0;
                break;
            case WM_PAINT:
                if (!contentVisible) {
                    ValidateRect(hwnd, nullptr);
                    return 0;
                }
                break;
            default:
                break;
        }
    } else if (message == WM_KEYUP && (wParam == VK_LEFT || wParam == VK_RIGHT)) {
        ReleaseShift(&list->shiftHeld);
        return 0;
    }
    return CallWindowProc(previous, hwnd, message, wParam, lParam);
}

LRESULT CardFieldList::DateKeyProc(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam) {
    CardFieldList* list = ListOf(hwnd);
    if (!list)
        return DefWindowProc(hwnd, message, wParam, lParam);
    WNDPROC previous = list->previousProc;
    switch (message) {
        case WM_PAINT:
            if (!contentVisible) {
                ValidateRect(hwnd, nullptr);
                return 0;
            }
            break;
        case WM_ERASEBKGND:
            return 1;
        case WM_GETDLGCODE:
            return DLGC_WANTALLKEYS;
        case WM_CHAR:
            TouchActivity();
            if (wParam == u'\r')
                return 0;
            break;
        case WM_KEYDOWN:
            if (wParam == VK_RETURN) {
                SendMessage(list->Parent(), MSG_LIST_EDIT, kEditCommit, 0);
                return 0;
            }
            if (wParam == VK_UP || wParam == VK_DOWN) {
                SendMessage(list->Parent(), MSG_LIST_EDITOR_ARROW, wParam, 0);
                return 0;
            }
            break;
        default:
            break;
    }
    return CallWindowProc(previous, hwnd, message, wParam, lParam);
}
