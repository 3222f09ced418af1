/*
 * Implements the date picker window class. Each window owns a heap Picker, created on WM_CREATE,
 * kept in the window's user data and freed on WM_NCDESTROY. Keys, digits and taps choose a field
 * or change the date through SetDate, which clamps, repaints and notifies the parent. Painting and
 * tapping both rebuild a per-token Layout from the control font, so taps hit what is drawn. DTM_*
 * messages read the date, set it silently or replace the format.
 */
#include "platform/controls/DatePicker.h"

#include <algorithm>
#include <string>
#include <vector>

#include "platform/controls/ControlLook.h"
#include "platform/controls/DateFormat.h"
#include "platform/gfx/Gdi.h"
#include "platform/system/Clock.h"
#include "platform/system/Locale.h"

namespace platform {
namespace {

constexpr const char16_t* kClass = u"SysDateTimePick32";

struct Picker {
    HWND self = nullptr;
    SYSTEMTIME date;
    std::vector<DateToken> tokens;
    // -1 when the format has no day, month or year token; otherwise an index into tokens whose
    // kind is Editable.
    int field = -1;        // index of the selected editable token
    // Cleared whenever the field changes, the value is spun or focus moves, so the digits always
    // belong to one field.
    std::u16string typed;  // digits typed into the field so far
    bool focused = false;
};

Picker* Of(HWND hwnd) {
    return reinterpret_cast<Picker*>(GetWindowLong(hwnd, GWL_USERDATA));
}

bool Editable(const DateToken& t) {
    return t.kind == DateToken::Day || t.kind == DateToken::Month || t.kind == DateToken::Year;
}

void FirstField(Picker& p) {
    p.field = -1;
    for (size_t i = 0; i < p.tokens.size(); ++i)
        if (Editable(p.tokens[i])) {
            p.field = static_cast<int>(i);
            return;
        }
}

// Moves to the nearest editable token in the step direction; when none lies that way the field
// stays put, and typed digits are dropped either way.
void StepField(Picker& p, int step) {
    p.typed.clear();
    const int n = static_cast<int>(p.tokens.size());
    for (int i = p.field + step; i >= 0 && i < n; i += step)
        if (Editable(p.tokens[i])) {
            p.field = i;
            return;
        }
}

// The user locale's short-date pattern.
std::u16string DefaultFormat() {
    char16_t pattern[80];
    if (GetLocaleInfo(LOCALE_USER_DEFAULT, LOCALE_SSHORTDATE, pattern, 80) > 0)
        return pattern;
    return u"M/d/yyyy";
}

int SpinWidth() {
    return look::Scale(14);
}

void Notify(Picker& p) {
    HWND parent = GetParent(p.self);
    if (!parent)
        return;
    NMDATETIMECHANGE nm;
    nm.nmhdr.hwndFrom = p.self;
    nm.nmhdr.idFrom = static_cast<UINT_PTR>(GetDlgCtrlID(p.self));
    nm.nmhdr.code = DTN_DATETIMECHANGE;
    nm.dwFlags = GDT_VALID;
    nm.st = p.date;
    SendMessage(parent, WM_NOTIFY, nm.nmhdr.idFrom, reinterpret_cast<LPARAM>(&nm));
}

// Clamps before storing, the day last so it fits the clamped month: 31 February 2023 is stored as
// 28 February 2023. The weekday is recomputed so wDayOfWeek matches the stored date.
void SetDate(Picker& p, int year, int month, int day, bool notify) {
    year = std::clamp(year, 1601, 9999);
    month = std::clamp(month, 1, 12);
    day = std::clamp(day, 1, DaysInMonth(year, month));
    p.date.wYear = static_cast<WORD>(year);
    p.date.wMonth = static_cast<WORD>(month);
    p.date.wDay = static_cast<WORD>(day);
    p.date.wDayOfWeek = static_cast<WORD>(DayOfWeek(year, month, day));
    InvalidateRect(p.self, nullptr, TRUE);
    if (notify)
        Notify(p);
}

// Up / Down on the selected field: day and month wrap, the year stops at its ends.
void Spin(Picker& p, int delta) {
    if (p.field < 0)
        return;
    p.typed.clear();
    int y = p.date.wYear, m = p.date.wMonth, d = p.date.wDay;
    switch (p.tokens[p.field].kind) {
        case DateToken::Day: {
            const int days = DaysInMonth(y, m);
            // Wraps within the current month; adding days after delta % days keeps the sum
            // non-negative for any delta: day 1 with delta -1 in a 30-day month gives (0 - 1 + 30)
            // % 30 + 1 = 30.
            d = (d - 1 + delta % days + days) % days + 1;
            break;
        }
        case DateToken::Month:
            m = (m - 1 + delta % 12 + 12) % 12 + 1;
            break;
        case DateToken::Year:
            y += delta;
            break;
        default:
            return;
    }
    // A month or year change can leave the day past the month's end, which SetDate clamps: 31
    // January spun up becomes 28 or 29 February.
    SetDate(p, y, m, d, true);
}

void TypeDigit(Picker& p, char16_t c) {
    if (p.field < 0)
        return;
    const DateToken& t = p.tokens[p.field];
    p.typed += c;
    // The value is the whole digit run so far, not just the new digit: typing 1 then 2 into a
    // month gives 12.
    int value = 0;
    for (char16_t digit : p.typed)
        value = value * 10 + (digit - u'0');
    // Digits that fill the field: four for a year of three or more letters, two otherwise.
    const size_t full = t.kind == DateToken::Year ? (t.width <= 2 ? 2 : 4) : 2;
    int y = p.date.wYear, m = p.date.wMonth, d = p.date.wDay;
    // Day and month apply from the first digit, capped at the month's length or 12, and a lone 0
    // leaves them unchanged; the year changes only once all its digits are in, a two-digit year
    // landing in 2000 to 2099.
    if (t.kind == DateToken::Day && value >= 1)
        d = std::min(value, DaysInMonth(y, m));
    if (t.kind == DateToken::Month && value >= 1)
        m = std::min(value, 12);
    if (t.kind == DateToken::Year && p.typed.size() == full)
        y = full == 2 ? 2000 + value : value;
    SetDate(p, y, m, d, true);
    // A field is complete when it holds all its digits or no further digit could follow.
    const bool done = p.typed.size() >= full || (t.kind == DateToken::Day && value > 3) ||
                      (t.kind == DateToken::Month && value > 1);
    // E.g. a first day digit 3 waits for a second (30 or 31) while 4 moves on at once; a month
    // digit 1 waits, 2 moves on.
    if (done)
        StepField(p, 1);
}

struct Layout {
    std::vector<RECT> boxes;  // one per token
};

// Boxes run left to right from a small inset, each as wide as its formatted text in the font
// selected into dc and as tall as the client area; boxes[i] belongs to tokens[i].
Layout LayoutOf(Picker& p, HDC dc) {
    Layout l;
    RECT c;
    GetClientRect(p.self, &c);
    int x = c.left + look::Scale(3);
    for (const DateToken& t : p.tokens) {
        const std::u16string s = FormatDateToken(t, p.date);
        SIZE size{};
        GetTextExtentPoint32(dc, s.c_str(), static_cast<int>(s.size()), &size);
        l.boxes.push_back(RECT{x, c.top, x + size.cx, c.bottom});
        x += size.cx;
    }
    return l;
}

void Paint(Picker& p) {
    PAINTSTRUCT ps;
    HDC dc = BeginPaint(p.self, &ps);
    RECT c;
    GetClientRect(p.self, &c);
    SetTextColor(dc, GetSysColor(COLOR_WINDOWTEXT));
    SetBkColor(dc, GetSysColor(COLOR_WINDOW));
    HWND parent = GetParent(p.self);
    // The parent may supply the background brush and set the text colour on dc; that colour is
    // read back below.
    HBRUSH brush = parent ? reinterpret_cast<HBRUSH>(SendMessage(parent, WM_CTLCOLOREDIT,
                                                                 reinterpret_cast<WPARAM>(dc),
                                                                 reinterpret_cast<LPARAM>(p.self)))
                          : nullptr;
    if (!brush)
        brush = static_cast<HBRUSH>(GetStockObject(WHITE_BRUSH));
    FillRect(dc, &c, brush);
    if (GetWindowLong(p.self, GWL_STYLE) & WS_BORDER)
        look::Frame(dc, c, look::kFrame);
    const COLORREF text = GetTextColor(dc);
    SelectObject(dc, look::ControlFont());
    SetBkMode(dc, TRANSPARENT);
    const Layout l = LayoutOf(p, dc);
    std::u16string whole;
    for (const DateToken& t : p.tokens)
        whole += FormatDateToken(t, p.date);
    // The text starts at the first box's left edge, so its glyphs line up with the boxes the
    // highlight is cut from.
    RECT all{l.boxes.empty() ? c.left : l.boxes.front().left, c.top, c.right, c.bottom};
    const bool selected = p.focused && p.field >= 0;
    RECT sel{};
    // The highlight shows only while focused; SaveDC lets RestoreDC drop the exclusion before the
    // second pass clips to the highlight alone.
    if (selected) {
        sel = l.boxes[p.field];
        sel.top += look::Scale(2);
        sel.bottom -= look::Scale(2);
        look::FillColour(dc, sel, look::kAccent);
        SaveDC(dc);
        ExcludeClipRect(dc, sel.left, sel.top, sel.right, sel.bottom);
    }
    // The date is one text on the screen, whichever field is highlighted.
    SetTextColor(dc, text);
    DrawText(dc, whole.c_str(), static_cast<int>(whole.size()), &all,
             DT_SINGLELINE | DT_VCENTER | DT_NOPREFIX | DT_NOCLIP);
    if (selected) {
        RestoreDC(dc, -1);
        SaveDC(dc);
        IntersectClipRect(dc, sel.left, sel.top, sel.right, sel.bottom);
        SetTextColor(dc, look::kAccentText);
        DrawText(dc, whole.c_str(), static_cast<int>(whole.size()), &all,
                 DT_SINGLELINE | DT_VCENTER | DT_NOPREFIX | DT_NOCLIP);
        RestoreDC(dc, -1);
    }
    // The arrows at the right edge: up above, down below.
    const int w = SpinWidth(), cx = c.right - w / 2, h = look::Scale(3);
    const int upY = c.top + (c.bottom - c.top) / 4, downY = c.bottom - (c.bottom - c.top) / 4;
    // Row k is 2k+1 pixels wide, so the up arrow widens downward from its tip and the down arrow
    // upward, two triangles of h+1 rows.
    for (int k = 0; k <= h; ++k) {
        look::FillColour(dc, RECT{cx - k, upY - h / 2 + k, cx + k + 1, upY - h / 2 + k + 1}, text);
        look::FillColour(dc, RECT{cx - k, downY + h / 2 - k, cx + k + 1, downY + h / 2 - k + 1},
                         text);
    }
    EndPaint(p.self, &ps);
}

void OnTap(Picker& p, int x, int y) {
    RECT c;
    GetClientRect(p.self, &c);
    // Taps in the right-hand strip spin the field, upper half up and lower half down; with no
    // field selected the first editable one is picked first.
    if (x >= c.right - SpinWidth()) {
        if (p.field < 0)
            FirstField(p);
        Spin(p, y < (c.top + c.bottom) / 2 ? 1 : -1);
        return;
    }
    HDC dc = GetDC(p.self);
    SelectObject(dc, look::ControlFont());
    const Layout l = LayoutOf(p, dc);
    ReleaseDC(p.self, dc);
    // Boxes are widened a little on both sides to ease hitting narrow fields; the first matching
    // editable token wins and other taps change nothing.
    for (size_t i = 0; i < l.boxes.size(); ++i)
        if (Editable(p.tokens[i]) && x >= l.boxes[i].left - look::Scale(2) &&
            x < l.boxes[i].right + look::Scale(2)) {
            p.field = static_cast<int>(i);
            p.typed.clear();
            InvalidateRect(p.self, nullptr, TRUE);
            return;
        }
}

LRESULT PickerProc(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam) {
    Picker* p = Of(hwnd);
    // Until WM_CREATE has stored the Picker, other messages take the default path.
    if (!p && message != WM_CREATE)
        return DefWindowProc(hwnd, message, wParam, lParam);
    switch (message) {
        case WM_CREATE: {
            p = new Picker;
            p->self = hwnd;
            SYSTEMTIME now;
            Clock::LocalTime(&now);
            p->date = now;
            // A clock date out of range falls back to a fixed valid date, so the picker starts on
            // one IsValidDate accepts.
            if (!IsValidDate(p->date))
                p->date = SYSTEMTIME{2000, 1, 6, 1, 0, 0, 0, 0};
            p->date.wDayOfWeek =
                static_cast<WORD>(DayOfWeek(p->date.wYear, p->date.wMonth, p->date.wDay));
            p->tokens = ParseDateFormat(DefaultFormat());
            FirstField(*p);
            SetWindowLong(hwnd, GWL_USERDATA, reinterpret_cast<LONG_PTR>(p));
            return 0;
        }
        case WM_NCDESTROY:
            delete p;
            // Clearing the user data after freeing sends later messages down the default path
            // instead of to the freed Picker.
            SetWindowLong(hwnd, GWL_USERDATA, 0);
            return DefWindowProc(hwnd, message, wParam, lParam);
        // Nonzero skips the default erase; Paint fills the whole client area itself.
        case WM_ERASEBKGND:
            return 1;
        case WM_PAINT:
            Paint(*p);
            return 0;
        case WM_SETFOCUS:
        case WM_KILLFOCUS:
            p->focused = message == WM_SETFOCUS;
            p->typed.clear();
            InvalidateRect(hwnd, nullptr, TRUE);
            return 0;
        case WM_GETDLGCODE:
            return DLGC_WANTARROWS | DLGC_WANTCHARS;
        case WM_KEYDOWN:
            switch (wParam) {
                case VK_LEFT:
                    StepField(*p, -1);
                    break;
                case VK_RIGHT:
                    StepField(*p, 1);
                    break;
                case VK_UP:
                    Spin(*p, 1);
                    break;
                case VK_DOWN:
                    Spin(*p, -1);
                    break;
                default:
                    return 0;
            }
            InvalidateRect(hwnd, nullptr, TRUE);
            return 0;
        case WM_CHAR:
            if (wParam >= u'0' && wParam <= u'9')
                TypeDigit(*p, static_cast<char16_t>(wParam));
            return 0;
        case WM_LBUTTONDOWN:
            // Focusing first shows the highlight before the tap acts; IsWindow covers the window
            // being destroyed during the focus change.
            if (GetFocus() != hwnd)
                SetFocus(hwnd);
            if (IsWindow(hwnd))
                OnTap(*p, GET_X_LPARAM(lParam), GET_Y_LPARAM(lParam));
            return 0;
        case DTM_GETSYSTEMTIME:
            if (!lParam)
                return static_cast<LRESULT>(GDT_ERROR);
            *reinterpret_cast<SYSTEMTIME*>(lParam) = p->date;
            return GDT_VALID;
        case DTM_SETSYSTEMTIME: {
            const auto* st = reinterpret_cast<const SYSTEMTIME*>(lParam);
            // Only GDT_VALID with a real date is taken, and it is applied without a
            // DTN_DATETIMECHANGE notification.
            if (wParam != GDT_VALID || !st || !IsValidDate(*st))
                return FALSE;
            SetDate(*p, st->wYear, st->wMonth, st->wDay, false);
            return TRUE;
        }
        case DTM_SETFORMAT: {
            const auto* f = reinterpret_cast<LPCTSTR>(lParam);
            // A null format restores the locale's short date; the selection returns to the first
            // editable field of the new tokens.
            p->tokens = ParseDateFormat(f ? std::u16string(f) : DefaultFormat());
            FirstField(*p);
            InvalidateRect(hwnd, nullptr, TRUE);
            return TRUE;
        }
        default:
            return DefWindowProc(hwnd, message, wParam, lParam);
    }
}

}  // namespace

void RegisterDatePickerClass() {
    WNDCLASS existing;
    if (GetClassInfo(nullptr, kClass, &existing))
        return;
    WNDCLASS wc;
    wc.lpfnWndProc = PickerProc;
    wc.lpszClassName = kClass;
    RegisterClass(&wc);
}

}  // namespace platform
