/*
 * Adds in-place editing and one-time-code rows to FieldList. BeginFieldEdit creates a child Edit
 * or date-picker control over a row's name or value line and subclasses it with TextKeyProc or
 * DateKeyProc. It also records the control in a static map from control to list, so the static
 * procedures can find their list; EndEdit undoes these steps in reverse. The key procedures
 * forward Enter and Up/Down to the parent as list messages. SetCodeRow marks rows that show a code
 * with its seconds left, and those rows are measured taller and drawn with a large font that
 * shrinks to fit.
 */
#include "screens/cards/CardFieldList.h"

#include <algorithm>
#include <string>
#include <unordered_map>

#include "localization/Localizer.h"
#include "platform/controls/Controls.h"
#include "platform/gfx/Gdi.h"
#include "platform/gfx/ScopedGdi.h"
#include "platform/system/Locale.h"
#include "platform/window/WindowDC.h"
#include "screens/cards/DateValue.h"
#include "shell/ActivityWatch.h"
#include "ui/AppFont.h"
#include "ui/AppProfile.h"
#include "ui/FitText.h"

namespace {

// This is the shared input mode that means none is saved; a text value then opens in IM_AMBIG.
constexpr LRESULT kNoInputMode = 666;

// One map serves every list. It links each open editor control to its owning list from
// BeginFieldEdit until EndEdit.
std::unordered_map<HWND, CardFieldList*>& Editors() {
    static std::unordered_map<HWND, CardFieldList*> editors;
    return editors;
}

// Returns null for a control that is not in the map, or no longer in it.
CardFieldList* ListOf(HWND editor) {
    const auto found = Editors().find(editor);
    return found == Editors().end() ? nullptr : found->second;
}

// A Shift key-up is sent only while Shift is down, and the flag is cleared either way.
void ReleaseShift(bool* held) {
    if (GetKeyState(VK_SHIFT) < 0)
        keybd_event(VK_SHIFT, 0, KEYEVENTF_KEYUP | KEYEVENTF_SILENT, 0);
    *held = false;
}

}  // namespace

CardFieldList::~CardFieldList() {
    // Any open editor is closed first, so its procedure is restored and its map entry removed
    // before the list goes.
    EndEdit();
    if (nameFont)
        DeleteObject(nameFont);
    if (codeFont)
        DeleteObject(codeFont);
}

void CardFieldList::EditorRect(int row, bool editName, int* x, int* y, int* width, int* height) {
    // Rows differ in height (a code's row is taller): the row's own top,
    // and the value line where a plain row has it.
    int top = 0, bottom = 0;
    ItemTopBottom(row, &top, &bottom);
    const int w = Width();
    const int s = ScrollBarWidth();
    const int t = TextHeight();
    // Example: with top 100 and TextHeight 16, a name editor sits at y 102 and is 16 tall, while a
    // value editor sits at y 121 and is 14 tall, starting from valueIndent.
    if (editName) {
        *x = 4, *y = top + 2, *width = w - s - 12, *height = t;
    } else {
        *x = valueIndent + 6, *y = top + t + 5, *width = w - s - valueIndent - 14;
        *height = t - 2;
    }
}

bool CardFieldList::BeginFieldEdit(int row, const FieldEditOptions& options) {
    // Taken at once: a failed opening must not leave it for the next one.
    const char16_t* opening = openingText;
    const int limit = openingLimit;
    openingText = nullptr, openingLimit = 0;
    const bool editName = options.editName, selectText = options.selectText;
    // The layout is brought up to date first, so EditorRect works from the rows' current
    // positions.
    if (layoutDirty)
        UpdateLayout();
    // The parent is told of the start before EndEdit closes any earlier editor.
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
    // Opening text replaces only a value, never a name.
    if (!editName && opening)
        text = opening;
    // A date picker is never used for a name.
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
            // When the value is still cleared, the picker is given no time and keeps its own
            // initial date.
            if (!value.IsCleared()) {
                SYSTEMTIME time = value.ToSystemTime();
                SendMessage(editor, DTM_SETSYSTEMTIME, GDT_VALID, reinterpret_cast<LPARAM>(&time));
            }
            char16_t pattern[80] = {};
            // The picker shows dates in the user's short date pattern.
            GetLocaleInfo(LOCALE_USER_DEFAULT, LOCALE_SSHORTDATE, pattern, 80);
            SendMessage(editor, DTM_SETFORMAT, 0, reinterpret_cast<LPARAM>(pattern));
        }
    }
    if (!editor)
        return false;
    // The control is registered before it is subclassed, so the new procedure finds the list from
    // its very first message.
    Editors()[editor] = this;
    editingRow = row;
    // The control's own procedure is kept for passing on unhandled messages and for restoring in
    // EndEdit.
    previousProc = reinterpret_cast<WNDPROC>(SetWindowLong(
        editor, GWL_WNDPROC, reinterpret_cast<LONG_PTR>(editingDate ? DateKeyProc : TextKeyProc)));
    if (!editName) {
        LRESULT mode = IM_NUMBERS;
        // Values open in number mode unless the options ask for text. Text mode uses the low 16
        // bits of the saved shared mode, or IM_AMBIG when none is saved.
        if (options.textInput)
            mode = SharedInputMode() == kNoInputMode ? IM_AMBIG : (SharedInputMode() & 0xFFFF);
        SendMessage(editor, EM_SETINPUTMODE, 0, mode);
    }
    if (!editingDate) {
        // A value longer than the usual limit (an import, a seed link) keeps
        // every character it has.
        const int held = text ? static_cast<int>(std::char_traits<char16_t>::length(text)) : 0;
        // The limit is the largest of kEditLimit, the limit handed to OpenNextWith, and the
        // current text's length.
        SendMessage(editor, EM_LIMITTEXT, std::max({kEditLimit, limit, held}), 0);
        const int length = GetWindowTextLength(editor);
        // With the text selected, typing replaces it; otherwise the caret goes to the end.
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
    // The position, size and scroll offset are kept for PlaceFieldEditor.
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
    // Only the position follows the row; the size set at opening stays.
    MoveWindow(editor, x, y, editWidth, editHeight, TRUE);
    editScroll = scrollOffset;
    editX = x, editY = y;
}

void CardFieldList::EndEdit() {
    if (editor) {
        if (shiftHeld)
            ReleaseShift(&shiftHeld);
        HWND old = editor;
        // The editor state is cleared before the control is destroyed, so nothing reached during
        // its destruction still sees this list editing.
        editor = nullptr;
        editingRow = -1;
        Editors().erase(old);
        // The control gets its own procedure back first: unhooked, the key
        // procedures no longer find this list, and the control would never
        // see its destruction (nor free and wipe what it holds).
        SetWindowLong(old, GWL_WNDPROC, reinterpret_cast<LONG_PTR>(previousProc));
        previousProc = nullptr;
        DestroyWindow(old);
    }
    // Selection mode is reset even when no editor was open.
    selectionMode = 0;
}

void CardFieldList::OpenNextWith(const char16_t* text, int limit) {
    // The text is held until the next BeginFieldEdit, which clears it whether or not the editor
    // opens, so the text must stay valid until then.
    openingText = text;
    openingLimit = limit;
}

void CardFieldList::SetCodeRow(int row, int secondsLeft) {
    if (row < 0)
        return;
    // A row past the end grows the vector, filled with -1 (no code), but only when a code is being
    // set. Clearing a row that was never set does nothing.
    if (static_cast<size_t>(row) >= codeRows.size()) {
        if (secondsLeft < 0)
            return;
        codeRows.resize(static_cast<size_t>(row) + 1, -1);
    }
    // Only a switch between a code row and a plain row changes the height. Example: -1 to 25
    // remeasures the row, while 25 to 24 does not.
    const bool heightChanges = (codeRows[static_cast<size_t>(row)] < 0) != (secondsLeft < 0);
    codeRows[static_cast<size_t>(row)] = secondsLeft;
    if (heightChanges) {
        layoutDirty = true;
        MeasureItem(row);
    }
}

bool CardFieldList::IsCodeRow(int row) const {
    // A row is a code row only while it lies within both codeRows and items and its seconds are
    // zero or more.
    return row >= 0 && static_cast<size_t>(row) < codeRows.size() &&
           row < static_cast<int>(items.size()) && codeRows[static_cast<size_t>(row)] >= 0;
}

int CardFieldList::CodeLineHeight() {
    if (!codeFont) {
        // The value font at twice its height, bold: read from across a desk.
        LOGFONT lf{};
        // Without a value font no code font is made, and the line counts as twice the text height.
        if (normalFont && GetObject(normalFont, sizeof lf, &lf) == sizeof lf) {
            lf.lfHeight *= 2;
            lf.lfWeight = FW_BOLD;
            codeFont = CreateFontIndirect(&lf);
        }
    }
    if (!codeFont || !window)
        return TextHeight() * 2;
    platform::WindowDC dc(window);
    if (!dc)
        return TextHeight() * 2;
    platform::ScopedSelect select(dc, codeFont);
    SIZE size{};
    // The line is one digit's height in the code font, plus 4 pixels.
    GetTextExtentPoint32(dc, u"0", 1, &size);
    return size.cy + 4;
}

void CardFieldList::MeasureItem(int index) {
    FieldList::MeasureItem(index);
    ListItem* item = Item(index);
    if (item && IsCodeRow(index))
        item->height = TextHeight() + 5 + CodeLineHeight() + 5;
}

void CardFieldList::DrawItem(HDC dc, int index, int y) {
    ListItem* item = Item(index);
    if (!item || !IsCodeRow(index)) {
        FieldList::DrawItem(dc, index, y);
        return;
    }
    const int right = Width() - ScrollBarWidth() - 6;
    const int line = TextHeight() + 5;
    if (const char16_t* name = item->Text()) {
        RECT r{6, y + 3, right, y + line};
        if (!nameFont)
            nameFont = CreateAppFont(kFontRoleTitle, true, false);
        platform::ScopedSelect select(dc, nameFont);
        SetTextColor(dc, RGB(0, 0, 0));
        const std::u16string shown = FitText(name, dc, r);
        DrawText(dc, shown.c_str(), -1, &r, DT_SINGLELINE | DT_NOPREFIX);
    }
    // The seed's editor covers the code's line: the code stays out of its way.
    if (editor && editingRow == index && !editingName)
        return;
    // The seconds left at the right of the code's line, the code before them.
    std::u16string seconds = AppLocalizer().Text("IDS_CODE_SECONDS_LEFT");
    // The digits are built from the last one up, and the empty check writes "0" for zero. Example:
    // 27 inserts '7' and then '2', giving "27".
    const std::u16string count = [&] {
        std::u16string n;
        for (int left = codeRows[static_cast<size_t>(index)]; n.empty() || left > 0; left /= 10)
            n.insert(n.begin(), static_cast<char16_t>(u'0' + left % 10));
        return n;
    }();
    // Only the first "%s" is replaced; a text without one is drawn as it stands.
    const size_t at = seconds.find(u"%s");
    if (at != std::u16string::npos)
        seconds.replace(at, 2, count);
    RECT codeLine{valueIndent + 6, y + line, right, static_cast<LONG>(y + item->height)};
    {
        platform::ScopedSelect select(dc, normalFont);
        SetTextColor(dc, RGB(0, 0, 192));
        DrawText(dc, seconds.c_str(), -1, &codeLine,
                 DT_SINGLELINE | DT_NOPREFIX | DT_RIGHT | DT_VCENTER);
        SIZE size{};
        GetTextExtentPoint32(dc, seconds.c_str(), static_cast<int>(seconds.size()), &size);
        // The code's space ends 8 pixels left of the seconds text.
        codeLine.right -= size.cx + 8;
    }
    if (const char16_t* code = item->SubText()) {
        // Every digit must be seen: on a narrow screen the digits shrink
        // until the code fits beside the seconds.
        HFONT font = codeFont ? codeFont : boldFont;
        platform::GdiOwner<HFONT> fitted;
        const int room = static_cast<int>(codeLine.right - codeLine.left);
        SIZE size{};
        {
            platform::ScopedSelect measure(dc, font);
            GetTextExtentPoint32(dc, code,
                                 static_cast<int>(std::char_traits<char16_t>::length(code)), &size);
        }
        LOGFONT lf{};
        if (size.cx > room && room > 0 && GetObject(font, sizeof lf, &lf) == sizeof lf) {
            // The height is scaled by room over width. Example: height -40, a code 200 wide and a
            // room of 150 give -40 * 150 / 200 = -30.
            lf.lfHeight = lf.lfHeight * room / size.cx;
            fitted = platform::GdiOwner<HFONT>(CreateFontIndirect(&lf));
            // If the fitted font cannot be made, the code is drawn in the full-size font.
            if (fitted)
                font = fitted;
        }
        platform::ScopedSelect select(dc, font);
        SetTextColor(dc, RGB(0, 0, 192));
        DrawText(dc, code, -1, &codeLine, DT_SINGLELINE | DT_NOPREFIX | DT_VCENTER);
    }
}

// Returns a new 260-element buffer holding the picker's date in stored form, cut to 259
// characters, which the caller frees with delete[]. Returns null when no date editor is open.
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
    // copy writes no terminator, so one is added here.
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
                    // In selection mode, Left and Right are posted again with Shift pressed so
                    // that the control extends the selection; the matching key-up releases Shift.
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
                // The Enter character is dropped, because its key-down already committed the edit.
                if (wParam == u'\r')
                    return 0;
                break;
            case WM_PAINT:
                if (!contentVisible) {
                    // While content is hidden, the editor is marked painted without drawing, so
                    // its value never shows.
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
    // Every other message goes to the control's own procedure.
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
            // The erase is reported as done without painting anything.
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
                // The date picker commits with an lParam of 0, where the text editor sends
                // kEditByEnter.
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
