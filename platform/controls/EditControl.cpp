/*
 * Implements the edit window class on top of an EditModel that holds the text, caret and
 * selection. Each window owns a heap Edit created on WM_CREATE and freed on WM_NCDESTROY; the
 * window procedure routes keys, characters, taps and EM_/WM_ messages into the model, then calls
 * Changed for text edits or Moved for caret-only changes, both scrolling the caret into view and
 * repainting. Layout is never stored: painting, hit-testing, vertical moves and scrolling each
 * rebuild the displayed text, its advances and its lines from the current font and width. Shift
 * and Control state lives in two globals shared by all edit windows.
 */
#include "platform/controls/EditControl.h"

#include <algorithm>
#include <vector>

#include "platform/controls/Clipboard.h"
#include "platform/controls/ControlLook.h"
#include "platform/controls/EditModel.h"
#include "platform/controls/Shell.h"
#include "platform/gfx/Font.h"
#include "platform/gfx/Gdi.h"
#include "platform/gfx/TextLayout.h"
#include "platform/system/DeviceConfig.h"

namespace platform {
namespace {

constexpr const char16_t* kClass = u"Edit";

// Set on key down and cleared on key up or when any edit loses focus.
bool g_shift = false;
bool g_control = false;

struct Line {
    size_t start = 0;  // first unit
    // For a wrapped line end equals the next line's start, so it includes a trailing line break;
    // VisibleEnd trims that.
    size_t end = 0;    // one past the last unit that belongs to the line
};

struct Edit {
    HWND self = nullptr;
    EditModel model;
    DWORD style = 0;
    char16_t passwordChar = 0;
    HFONT font = nullptr;
    int inputMode = 0;
    bool modified = false;
    bool focused = false;
    bool dragging = false;
    // scrollX is used only by single-line edits and firstLine only by multi-line ones.
    int scrollX = 0;       // single line: pixels scrolled
    size_t firstLine = 0;  // multi-line: first line shown
};

Edit* Of(HWND hwnd) {
    return reinterpret_cast<Edit*>(GetWindowLong(hwnd, GWL_USERDATA));
}

Font& FontOf(const Edit& e) {
    // A font set by WM_SETFONT is used only while it is still a live GDI font; otherwise the
    // shared control font.
    HFONT f = e.font && GdiObject::IsLive(e.font, GdiKind::Font) ? e.font : look::ControlFont();
    return *static_cast<Font*>(f);
}

bool Multi(const Edit& e) {
    return (e.style & ES_MULTILINE) != 0;
}
int Margin() {
    return look::Scale(2);
}

// The text as drawn (a copy, wiped when it ends).
secure::SecretText Display(const Edit& e) {
    if (!e.passwordChar)
        return secure::SecretText(e.model.Text());
    // A password shows one password character per text unit, so caret and layout follow the hidden
    // text's length.
    return secure::SecretText(e.model.Text().size(), e.passwordChar);
}

int LineHeightOf(Edit& e);

// The text's room: inside the border, and for one line centred vertically.
RECT TextArea(Edit& e) {
    RECT c;
    GetClientRect(e.self, &c);
    const int border = (e.style & WS_BORDER) ? 1 : 0;
    RECT r{c.left + Margin() + border, c.top + look::Scale(1) + border, c.right - Margin() - border,
           c.bottom - look::Scale(1) - border};
    // For one line, a room taller than a text line is shrunk from the top to centre it, and a
    // shorter one is extended down to a full line height.
    if (!Multi(e)) {
        const int lh = LineHeightOf(e);
        if (r.bottom - r.top > lh)
            r.top += (r.bottom - r.top - lh) / 2;
        r.bottom = std::max<LONG>(r.bottom, r.top + lh);
    }
    return r;
}

std::vector<Line> Lines(Edit& e, std::u16string_view display, const std::vector<int>& adv) {
    std::vector<Line> out;
    if (!Multi(e)) {
        out.push_back({0, display.size()});
        return out;
    }
    const RECT area = TextArea(e);
    // Multi-line text wraps at word breaks to the area width, at least 1 pixel; only each line's
    // start is kept, and ends are filled in from the following start.
    const auto laid =
        LayoutLines(display, adv, DT_WORDBREAK, std::max<int>(1, area.right - area.left));
    for (size_t i = 0; i < laid.size(); ++i)
        out.push_back({laid[i].start, 0});
    for (size_t i = 0; i < out.size(); ++i) {
        size_t end = i + 1 < out.size() ? out[i + 1].start : display.size();
        // A line break belongs to the end of its line but draws nothing.
        out[i].end = end;
    }
    // Text ending in a line break: the caret may stand on the empty line after it.
    if (!display.empty() && (display.back() == u'\n' || display.back() == u'\r'))
        out.push_back({display.size(), display.size()});
    // Empty text still yields one empty line, so callers can index lines[0].
    if (out.empty())
        out.push_back({0, 0});
    return out;
}

size_t VisibleEnd(std::u16string_view s, const Line& l) {
    size_t end = l.end;
    // Stops at the line's start, so a line holding only a break gives end == start.
    while (end > l.start && (s[end - 1] == u'\n' || s[end - 1] == u'\r'))
        --end;
    return end;
}

// Pixel offset of pos from the line's left edge as a sum of advances; positions past the advances
// add nothing.
int XOf(const std::vector<int>& adv, const Line& l, size_t pos) {
    int x = 0;
    for (size_t i = l.start; i < pos && i < adv.size(); ++i)
        x += adv[i];
    return x;
}

size_t LineOf(const std::vector<Line>& lines, size_t pos) {
    for (size_t i = lines.size(); i-- > 0;)
        if (pos >= lines[i].start)
            return i;
    return 0;
}

// Rounds to the nearer gap: x before a character's midpoint lands before it, at or past it after
// it; x beyond the text lands at the visible end, never after the line break.
size_t PosAtX(std::u16string_view s, const std::vector<int>& adv, const Line& l, int x) {
    const size_t end = VisibleEnd(s, l);
    int left = 0;
    for (size_t i = l.start; i < end; ++i) {
        if (x < left + adv[i] / 2)
            return i;
        left += adv[i];
    }
    return end;
}

int LineHeightOf(Edit& e) {
    return FontOf(e).Height();
}

int VisibleLines(Edit& e) {
    const RECT a = TextArea(e);
    // At least one line, even when the area is shorter than a line.
    return std::max(1, static_cast<int>((a.bottom - a.top) / LineHeightOf(e)));
}

// Scrolls so the caret is in view.
void ShowCaret(Edit& e) {
    const secure::SecretText s = Display(e);
    const std::vector<int> adv = FontOf(e).Advances(s);
    const auto lines = Lines(e, s, adv);
    const size_t li = LineOf(lines, e.model.Caret());
    if (Multi(e)) {
        const size_t visible = static_cast<size_t>(VisibleLines(e));
        // Multi-line: scrolls by whole lines just enough to bring the caret's line into view, then
        // keeps firstLine within the line count.
        if (li < e.firstLine)
            e.firstLine = li;
        else if (li >= e.firstLine + visible)
            e.firstLine = li - visible + 1;
        e.firstLine = std::min(e.firstLine, lines.size() - 1);
        return;
    }
    const RECT area = TextArea(e);
    const int width = std::max<int>(1, area.right - area.left);
    const int x = XOf(adv, lines[li], e.model.Caret());
    // Single line: when the caret leaves the area the text jumps a further third of the width, so
    // typing does not scroll on every character; width 90, caret x 100, scrollX 0 gives 100 > 89,
    // so scrollX = 100 - 90 + 1 + 30 = 41.
    if (x - e.scrollX < 0)
        e.scrollX = std::max(0, x - width / 3);
    else if (x - e.scrollX > width - 1)
        e.scrollX = x - width + 1 + width / 3;
    int total = 0;
    for (int a : adv)
        total += a;
    // Scrolling stops once the text's end, with the caret after it, reaches the right edge; text
    // narrower than the area keeps scrollX at 0.
    e.scrollX = std::clamp(e.scrollX, 0, std::max(0, total - width + 1));
}

void Notify(Edit& e, WORD code) {
    HWND parent = GetParent(e.self);
    if (parent)
        SendMessage(parent, WM_COMMAND, MAKEWPARAM(static_cast<WORD>(GetDlgCtrlID(e.self)), code),
                    reinterpret_cast<LPARAM>(e.self));
}

// Called after each change to the text; Moved is the variant for caret or selection changes that
// leave the text alone.
void Changed(Edit& e) {
    e.modified = true;
    ShowCaret(e);
    InvalidateRect(e.self, nullptr, FALSE);
    Notify(e, EN_CHANGE);
}

void Moved(Edit& e) {
    ShowCaret(e);
    InvalidateRect(e.self, nullptr, FALSE);
}

bool ReadOnly(const Edit& e) {
    return (e.style & ES_READONLY) != 0;
}

void Insert(Edit& e, std::u16string_view text) {
    if (ReadOnly(e))
        return;
    secure::SecretText clean;
    for (char16_t c : text) {
        // Single-line edits drop CR and LF from inserted text, so pasted lines join into one.
        if (!Multi(e) && (c == u'\r' || c == u'\n'))
            continue;  // one line holds no breaks
        clean += c;
    }
    // An empty insert over a selection deletes it; with nothing selected there is nothing to do.
    if (clean.empty() && !e.model.HasSelection())
        return;
    const bool whole = e.model.ReplaceSelection(clean);
    Changed(e);
    // A false result is reported as EN_MAXTEXT, after the EN_CHANGE sent by Changed.
    if (!whole)
        Notify(e, EN_MAXTEXT);
}

bool NumericOnly(const Edit& e) {
    // Numeric input comes from ES_NUMBER, or on a smartphone device from a numbers mode in the low
    // word of inputMode.
    return (e.style & ES_NUMBER) ||
           (CurrentDevice().smartphone && (e.inputMode & 0xFFFF) == IM_NUMBERS);
}

bool AcceptsInNumericMode(char16_t c) {
    return (c >= u'0' && c <= u'9') || c == u'*' || c == u'#' || c == u'+' || c == u'-' ||
           c == u'.' || c == u',' || c == u'/' || c == u' ';
}

void Copy(Edit& e) {
    if (e.passwordChar || !e.model.HasSelection())
        return;  // a hidden text stays inside
    SetClipboardText(e.self, e.model.SelectedText());
}

void Paste(Edit& e) {
    secure::SecretText text;
    if (ClipboardText(&text))
        Insert(e, text);
}

void OnChar(Edit& e, char16_t c) {
    switch (c) {
        case 0x01:  // Ctrl+A
            e.model.Select(0, -1);
            Moved(e);
            return;
        // Ctrl+C, Ctrl+V and Ctrl+X arrive as these control characters.
        case 0x03:
            Copy(e);
            return;
        case 0x16:
            Paste(e);
            return;
        case 0x18:
            // Cut is copy then delete; a password edit copies nothing and so deletes nothing.
            if (!ReadOnly(e)) {
                Copy(e);
                if (!e.passwordChar)
                    Insert(e, u"");
            }
            return;
        case u'\b':
            if (!ReadOnly(e) && e.model.Backspace())
                Changed(e);
            return;
        case u'\r':
        case u'\n':
            // Enter inserts CR LF in a multi-line edit; single-line edits ignore it, as they do
            // Escape and Tab.
            if (Multi(e))
                Insert(e, u"\r\n");
            return;
        case 0x1B:
        case u'\t':
            return;
        default:
            break;
    }
    // Other control characters are ignored.
    if (c < 0x20)
        return;
    if (NumericOnly(e) && !AcceptsInNumericMode(c)) {
        MessageBeep(0);
        return;
    }
    // Only ASCII letters change case; lower-casing comes after upper-casing, so with both styles
    // set a letter ends lower-case.
    if (e.style & ES_UPPERCASE && c >= u'a' && c <= u'z')
        c = static_cast<char16_t>(c - 32);
    if (e.style & ES_LOWERCASE && c >= u'A' && c <= u'Z')
        c = static_cast<char16_t>(c + 32);
    Insert(e, std::u16string_view(&c, 1));
}

// Keeps the caret's pixel x across lines, landing on the nearest gap in the target line; moving
// above the first line goes to the text's start, below the last to its end.
void VerticalMove(Edit& e, int delta, bool extend) {
    const secure::SecretText s = Display(e);
    const std::vector<int> adv = FontOf(e).Advances(s);
    const auto lines = Lines(e, s, adv);
    const size_t li = LineOf(lines, e.model.Caret());
    const int x = XOf(adv, lines[li], e.model.Caret());
    const long target = static_cast<long>(li) + delta;
    size_t pos;
    if (target < 0)
        pos = 0;
    else if (target >= static_cast<long>(lines.size()))
        pos = s.size();
    else
        pos = PosAtX(s, adv, lines[target], x);
    e.model.MoveCaret(pos, extend);
    Moved(e);
}

void OnKeyDown(Edit& e, UINT vk) {
    // Shift held extends the selection; the caret is read before the key moves it.
    const bool extend = g_shift;
    const size_t caret = e.model.Caret();
    switch (vk) {
        case VK_SHIFT:
            g_shift = true;
            return;
        case VK_CONTROL:
            g_control = true;
            return;
        case VK_LEFT:
            // With a selection and no Shift, Left and Right collapse it to its start or end
            // instead of moving.
            if (e.model.HasSelection() && !extend)
                e.model.MoveCaret(e.model.SelStart(), false);
            else
                e.model.MoveCaret(g_control ? e.model.WordStart(caret) : e.model.Previous(caret),
                                  extend);
            Moved(e);
            return;
        case VK_RIGHT:
            if (e.model.HasSelection() && !extend)
                e.model.MoveCaret(e.model.SelEnd(), false);
            else
                e.model.MoveCaret(g_control ? e.model.WordEnd(caret) : e.model.Next(caret), extend);
            Moved(e);
            return;
        case VK_UP:
        case VK_DOWN:
            if (Multi(e))
                VerticalMove(e, vk == VK_UP ? -1 : 1, extend);
            return;
        case VK_HOME:
        case VK_END: {
            const secure::SecretText s = Display(e);
            const std::vector<int> adv = FontOf(e).Advances(s);
            const auto lines = Lines(e, s, adv);
            const Line& l = lines[LineOf(lines, caret)];
            // Home and End go to the caret line's start or visible end, before its break; with
            // Control held, to the whole text's start or end.
            size_t pos = vk == VK_HOME ? l.start : VisibleEnd(s, l);
            if (g_control)
                pos = vk == VK_HOME ? 0 : s.size();
            e.model.MoveCaret(pos, extend);
            Moved(e);
            return;
        }
        case VK_DELETE:
            if (!ReadOnly(e) && e.model.DeleteForward())
                Changed(e);
            return;
        default:
            break;
    }
    if (g_control) {
        // Control shortcuts arrive as keys when no character is typed.
        if (vk == 'A')
            OnChar(e, 0x01);
        else if (vk == 'C')
            OnChar(e, 0x03);
        else if (vk == 'V')
            OnChar(e, 0x16);
        else if (vk == 'X')
            OnChar(e, 0x18);
    }
}

// Maps a client point to a text position: the line from y, counted from firstLine and clamped to
// the existing lines, then the nearest gap to x, adding the horizontal scroll for a single line.
size_t HitTest(Edit& e, int x, int y) {
    const secure::SecretText s = Display(e);
    const std::vector<int> adv = FontOf(e).Advances(s);
    const auto lines = Lines(e, s, adv);
    const RECT area = TextArea(e);
    long li = 0;
    if (Multi(e)) {
        li = static_cast<long>(e.firstLine) + (y - area.top) / LineHeightOf(e);
        li = std::clamp<long>(li, 0, static_cast<long>(lines.size()) - 1);
    }
    return PosAtX(s, adv, lines[li], x - area.left + (Multi(e) ? 0 : e.scrollX));
}

void Paint(Edit& e) {
    PAINTSTRUCT ps;
    HDC dc = BeginPaint(e.self, &ps);
    RECT client;
    GetClientRect(e.self, &client);
    SetTextColor(dc, GetSysColor(COLOR_WINDOWTEXT));
    SetBkColor(dc, GetSysColor(COLOR_WINDOW));
    SetBkMode(dc, OPAQUE);
    // A read-only or disabled edit asks the parent for static colours, a writable one for edit
    // colours; with no parent or no brush it paints white.
    const bool grey = ReadOnly(e) || !IsWindowEnabled(e.self);
    HWND parent = GetParent(e.self);
    HBRUSH brush = parent ? reinterpret_cast<HBRUSH>(SendMessage(
                                parent, grey ? WM_CTLCOLORSTATIC : WM_CTLCOLOREDIT,
                                reinterpret_cast<WPARAM>(dc), reinterpret_cast<LPARAM>(e.self)))
                          : nullptr;
    if (!brush)
        brush = static_cast<HBRUSH>(GetStockObject(WHITE_BRUSH));
    FillRect(dc, &client, brush);
    if (e.style & WS_BORDER)
        look::Frame(dc, client, look::kFrame);
    // Disabled text is greyed after the parent's colour message, and that colour is kept for the
    // caret and unselected text.
    if (!IsWindowEnabled(e.self))
        SetTextColor(dc, GetSysColor(COLOR_GRAYTEXT));
    const COLORREF textColour = GetTextColor(dc);
    SelectObject(dc, &FontOf(e));
    SetBkMode(dc, TRANSPARENT);
    const secure::SecretText s = Display(e);
    const std::vector<int> adv = FontOf(e).Advances(s);
    const auto lines = Lines(e, s, adv);
    const RECT area = TextArea(e);
    SaveDC(dc);
    // Clipping to the text area keeps scrolled or overflowing text off the border.
    IntersectClipRect(dc, area.left, area.top, area.right, area.bottom);
    const int lh = LineHeightOf(e);
    // The selection shows only while focused unless ES_NOHIDESEL; while it shows, the caret bar is
    // not drawn.
    const bool showSel = e.model.HasSelection() && (e.focused || (e.style & ES_NOHIDESEL));
    const size_t first = Multi(e) ? e.firstLine : 0;
    for (size_t i = first; i < lines.size(); ++i) {
        const int y = area.top + static_cast<int>(i - first) * lh;
        if (y >= area.bottom)
            break;
        const Line& l = lines[i];
        const size_t end = VisibleEnd(s, l);
        const int x0 = area.left - (Multi(e) ? 0 : e.scrollX);
        const int count = static_cast<int>(end - l.start);
        size_t a = 0, b = 0;
        if (showSel) {
            // The selection cut to this line's visible part; a < b only where the two overlap.
            a = std::max(l.start, e.model.SelStart());
            b = std::min(end, e.model.SelEnd());
        }
        SetTextColor(dc, textColour);
        if (a < b) {
            // The selected part: highlight behind, the same line drawn again in
            // the highlight's text colour inside it, so the line stays one text.
            const RECT sel{x0 + XOf(adv, l, a), y, x0 + XOf(adv, l, b), y + lh};
            look::FillColour(dc, sel, look::kAccent);
            SaveDC(dc);
            ExcludeClipRect(dc, sel.left, sel.top, sel.right, sel.bottom);
            if (count > 0)
                TextOut(dc, x0, y, s.c_str() + l.start, count);
            RestoreDC(dc, -1);
            SaveDC(dc);
            IntersectClipRect(dc, sel.left, sel.top, sel.right, sel.bottom);
            SetTextColor(dc, look::kAccentText);
            TextOut(dc, x0, y, s.c_str() + l.start, count);
            RestoreDC(dc, -1);
        } else if (count > 0) {
            TextOut(dc, x0, y, s.c_str() + l.start, count);
        }
        // The caret is a bar at least one pixel wide, drawn only on its own line.
        if (e.focused && !showSel && LineOf(lines, e.model.Caret()) == i) {
            const int xc = x0 + XOf(adv, l, e.model.Caret());
            look::FillColour(dc, RECT{xc, y, xc + std::max(1, look::Scale(1)), y + lh}, textColour);
        }
    }
    RestoreDC(dc, -1);
    EndPaint(e.self, &ps);
}

// Copies at most capacity - 1 units plus a terminating zero and returns the count: capacity 4 with
// "hello" gives "hel" and 3. A null buffer or zero capacity copies nothing.
LRESULT CopyText(std::u16string_view text, WPARAM capacity, LPARAM buffer) {
    auto* out = reinterpret_cast<char16_t*>(buffer);
    if (!out || capacity == 0)
        return 0;
    const size_t n = std::min<size_t>(text.size(), capacity - 1);
    text.copy(out, n);
    out[n] = 0;
    return static_cast<LRESULT>(n);
}

LRESULT EditProc(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam) {
    Edit* e = Of(hwnd);
    // Until WM_CREATE has stored the Edit, other messages take the default path.
    if (!e && message != WM_CREATE)
        return DefWindowProc(hwnd, message, wParam, lParam);
    switch (message) {
        case WM_CREATE: {
            e = new Edit;
            e->self = hwnd;
            const auto* cs = reinterpret_cast<const CREATESTRUCT*>(lParam);
            e->style = static_cast<DWORD>(GetWindowLong(hwnd, GWL_STYLE));
            if (e->style & ES_PASSWORD)
                e->passwordChar = u'*';
            // An integer resource id given as the window name is not text and is skipped.
            if (cs && cs->lpszName && !IS_INTRESOURCE(cs->lpszName))
                e->model.SetText(cs->lpszName);
            // The model holds the text from now on; the window's own copy
            // (made at creation) would outlive a wipe of the model.
            DefWindowProc(hwnd, WM_SETTEXT, 0, reinterpret_cast<LPARAM>(u""));
            SetWindowLong(hwnd, GWL_USERDATA, reinterpret_cast<LONG_PTR>(e));
            return 0;
        }
        case WM_NCDESTROY:
            delete e;
            // Cleared after freeing so later messages take the default path instead of reaching
            // the freed Edit.
            SetWindowLong(hwnd, GWL_USERDATA, 0);
            return DefWindowProc(hwnd, message, wParam, lParam);
        case WM_SETTEXT:
            // Resets both scroll positions and clears the modified flag, yet still sends
            // EN_CHANGE.
            e->model.SetText(lParam ? std::u16string_view(reinterpret_cast<LPCTSTR>(lParam))
                                    : std::u16string_view());
            e->scrollX = 0;
            e->firstLine = 0;
            e->modified = false;
            InvalidateRect(hwnd, nullptr, FALSE);
            Notify(*e, EN_CHANGE);
            return TRUE;
        case WM_GETTEXT:
            return CopyText(e->model.Text(), wParam, lParam);
        case WM_GETTEXTLENGTH:
            return static_cast<LRESULT>(e->model.Text().size());
        case WM_SETFONT:
            e->font = reinterpret_cast<HFONT>(wParam);
            // The low word of lParam asks for a redraw.
            if (LOWORD(static_cast<uintptr_t>(lParam)))
                InvalidateRect(hwnd, nullptr, FALSE);
            return 0;
        case WM_GETFONT:
            return reinterpret_cast<LRESULT>(e->font);
        case WM_ERASEBKGND:
            return 1;
        case WM_PAINT:
            Paint(*e);
            return 0;
        case WM_SIZE:
            // A new size changes the room, so the caret is scrolled back into view.
            ShowCaret(*e);
            return 0;
        case WM_SETFOCUS:
            e->focused = true;
            InvalidateRect(hwnd, nullptr, FALSE);
            Notify(*e, EN_SETFOCUS);
            return 0;
        case WM_KILLFOCUS:
            e->focused = false;
            // Clearing the shared Shift and Control state here keeps a key released in another
            // window from leaving it stuck.
            g_shift = g_control = false;
            InvalidateRect(hwnd, nullptr, FALSE);
            Notify(*e, EN_KILLFOCUS);
            return 0;
        case WM_ENABLE:
            InvalidateRect(hwnd, nullptr, FALSE);
            return 0;
        case WM_GETDLGCODE:
            return DLGC_WANTCHARS | DLGC_WANTARROWS | DLGC_HASSETSEL |
                   (Multi(*e) ? DLGC_WANTALLKEYS : 0);
        case WM_KEYDOWN:
            OnKeyDown(*e, static_cast<UINT>(wParam));
            return 0;
        case WM_KEYUP:
            if (wParam == VK_SHIFT)
                g_shift = false;
            if (wParam == VK_CONTROL)
                g_control = false;
            return 0;
        case WM_CHAR:
            OnChar(*e, static_cast<char16_t>(wParam));
            return 0;
        case WM_HOTKEY:
            // The Back key handed over by the shell: delete backwards.
            if (HIWORD(static_cast<uintptr_t>(lParam)) == VK_ESCAPE &&
                !(LOWORD(static_cast<uintptr_t>(lParam)) & MOD_KEYUP))
                OnChar(*e, u'\b');
            return 0;
        case WM_LBUTTONDOWN: {
            if (GetFocus() != hwnd)
                SetFocus(hwnd);
            if (!IsWindow(hwnd))
                return 0;
            // With Shift held the tap extends the selection; capture keeps mouse moves coming
            // while dragging outside the window.
            e->model.MoveCaret(HitTest(*e, GET_X_LPARAM(lParam), GET_Y_LPARAM(lParam)), g_shift);
            e->dragging = true;
            SetCapture(hwnd);
            Moved(*e);
            return 0;
        }
        case WM_MOUSEMOVE:
            if (e->dragging) {
                e->model.MoveCaret(HitTest(*e, GET_X_LPARAM(lParam), GET_Y_LPARAM(lParam)), true);
                Moved(*e);
            }
            return 0;
        case WM_LBUTTONUP:
            if (e->dragging) {
                e->dragging = false;
                if (GetCapture() == hwnd)
                    ReleaseCapture();
            }
            return 0;
        case WM_CAPTURECHANGED:
            // Losing capture for any reason ends the drag.
            e->dragging = false;
            return 0;
        case EM_GETSEL: {
            const DWORD s = static_cast<DWORD>(e->model.SelStart()),
                        en = static_cast<DWORD>(e->model.SelEnd());
            if (wParam)
                *reinterpret_cast<DWORD*>(wParam) = s;
            if (lParam)
                *reinterpret_cast<DWORD*>(lParam) = en;
            // The return packs each end into 16 bits, capped at 0xFFFF; the full values go out
            // through the pointers.
            return static_cast<LRESULT>(MAKELPARAM(static_cast<WORD>(std::min<DWORD>(s, 0xFFFF)),
                                                   static_cast<WORD>(std::min<DWORD>(en, 0xFFFF))));
        }
        case EM_SETSEL:
            // wParam is read as signed, so a start of -1 survives the conversion.
            e->model.Select(static_cast<long>(static_cast<intptr_t>(wParam)),
                            static_cast<long>(lParam));
            Moved(*e);
            return 0;
        case EM_REPLACESEL:
            Insert(*e, lParam ? std::u16string_view(reinterpret_cast<LPCTSTR>(lParam))
                              : std::u16string_view());
            return 0;
        case EM_LIMITTEXT:
            e->model.SetLimit(static_cast<size_t>(wParam));
            return 0;
        case EM_GETLIMITTEXT:
            return static_cast<LRESULT>(e->model.Limit());
        case EM_SETPASSWORDCHAR:
            e->passwordChar = static_cast<char16_t>(wParam);
            InvalidateRect(hwnd, nullptr, FALSE);
            return 0;
        case EM_GETPASSWORDCHAR:
            return e->passwordChar;
        case EM_SETINPUTMODE:
            e->inputMode = static_cast<int>(lParam & IM_MASK);
            return TRUE;
        case EM_GETINPUTMODE:
            return e->inputMode;
        case EM_GETMODIFY:
            return e->modified ? TRUE : FALSE;
        case EM_SETMODIFY:
            e->modified = wParam != 0;
            return 0;
        case EM_SETREADONLY:
            // Changes only the stored style copy, not the window's GWL_STYLE.
            e->style = wParam ? (e->style | ES_READONLY) : (e->style & ~ES_READONLY);
            InvalidateRect(hwnd, nullptr, FALSE);
            return TRUE;
        case EM_GETLINECOUNT: {
            const secure::SecretText s = Display(*e);
            // The count is rebuilt from the current layout, so it follows width and font.
            return static_cast<LRESULT>(Lines(*e, s, FontOf(*e).Advances(s)).size());
        }
        case EM_SCROLLCARET:
            Moved(*e);
            return TRUE;
        case EM_CANUNDO:
        // There is no undo history, so both report failure.
        case EM_UNDO:
            return FALSE;
        case WM_COPY:
            Copy(*e);
            return 0;
        case WM_CUT:
            // Cut needs a writable, non-password edit with a selection.
            if (!ReadOnly(*e) && !e->passwordChar && e->model.HasSelection()) {
                Copy(*e);
                Insert(*e, u"");
            }
            return 0;
        case WM_PASTE:
            Paste(*e);
            return 0;
        case WM_CLEAR:
            if (!ReadOnly(*e) && e->model.HasSelection())
                Insert(*e, u"");
            return 0;
        default:
            return DefWindowProc(hwnd, message, wParam, lParam);
    }
}

}  // namespace

void RegisterEditClass() {
    WNDCLASS existing;
    // Registering only when the class is unknown makes repeat calls harmless.
    if (GetClassInfo(nullptr, kClass, &existing))
        return;
    WNDCLASS wc;
    wc.lpfnWndProc = EditProc;
    wc.lpszClassName = kClass;
    RegisterClass(&wc);
}

}  // namespace platform
