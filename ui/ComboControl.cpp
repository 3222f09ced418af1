/*
 * Draws and drives a choice field over an ItemCollection: keys and taps move the selection,
 * repaint it and post WM_COMMAND notifications to the parent. arrowState doubles as the enable
 * flag: it starts at 3, which makes OnKey ignore all input, and AddEntry drops it to 0 once a
 * second entry exists. PaintInto draws the arrows, the selected text and the frame inside insets
 * scaled by AppProfile, over the parent's WM_CTLCOLORSTATIC brush.
 */
#include "ui/ComboControl.h"

#include "platform/gfx/Gdi.h"
#include "platform/gfx/ScopedGdi.h"
#include "shell/ActivityWatch.h"
#include "ui/AppProfile.h"

ComboControl::ComboControl() : CustomControl(u"QRVCOMBO") {
    // 24 pixels scaled by the profile; ArrowHit and all drawing take the arrow area from this
    // width at the right of Inner.
    arrowWidth = AppProfile().Scale(24);
}

ComboControl::~ComboControl() = default;

bool ComboControl::AddEntry(const char16_t* text) {
    // A failed Append returns false before the text or the arrow state change.
    if (!entries.Append())
        return false;
    // Leaving state 3 here enables keys and taps once there is a choice to step through.
    if (entries.Count() > 1)
        arrowState = 0;
    const bool ok = entries.SetText(entries.Count() - 1, text);
    if (window) {
        InvalidateRect(window, nullptr, TRUE);
        UpdateWindow(window);
    }
    return ok;
}

void ComboControl::SetSelection(int index) {
    if (index >= entries.Count() || index == selected)
        return;
    selected = index;
    if (window) {
        InvalidateRect(window, nullptr, TRUE);
        UpdateWindow(window);
    }
}

int ComboControl::SelectedValue() {
    // 0 when nothing is selected.
    return selected >= 0 ? entries.Value(selected) : 0;
}

void ComboControl::SetEntryValue(int index, int value) {
    entries.SetValue(index, value);
}

void ComboControl::SetFont(HFONT newFont, bool redraw) {
    font = newFont;
    if (redraw && window)
        Redraw(false);
}

void ComboControl::Notify(WORD code) {
    // Posted, not sent, so the parent handles it after OnKey returns; the id is cut to its low 16
    // bits.
    PostMessage(Parent(), WM_COMMAND,
                MAKEWPARAM(static_cast<WORD>(GetWindowLong(window, GWL_ID)), code),
                reinterpret_cast<LPARAM>(window));
}

int ComboControl::OnGetDlgCode(WPARAM key) {
    return (key == VK_LEFT || key == VK_RIGHT || key == VK_RETURN) ? DLGC_WANTALLKEYS : 0;
}

int ComboControl::OnKey(UINT key, int down) {
    // With fewer than two entries Enter is ignored as well, so a tap on the text opens nothing
    // either.
    if (arrowState == 3)
        return 0;
    if (down) {
        if (key == VK_RETURN) {
            Notify(kComboOpen);
            return 0;
        }
        if (key != VK_LEFT && key != VK_RIGHT)
            return 0;
        arrowState = key == VK_LEFT ? 1 : 2;
        // Wraps at both ends: with 3 entries, Left from 0 gives 2 and Right from 2 gives 0. With
        // no selection (-1), Right gives 0 and Left gives the last entry.
        int candidate = selected + (key == VK_LEFT ? -1 : 1);
        if (candidate < 0)
            candidate = entries.Count() - 1;
        if (candidate >= entries.Count())
            candidate = 0;
        if (candidate != selected) {
            // arrowState was set first, so this repaint already shows the pressed half inverted.
            SetSelection(candidate);
            Notify(kComboChanged);
            // Held or repeated presses already queued must not skip entries.
            MSG msg;
            while (PeekMessage(&msg, window, WM_KEYDOWN, WM_KEYDOWN, PM_REMOVE)) {
            }
            // Taps queued meanwhile are dropped the same way.
            while (PeekMessage(&msg, window, WM_LBUTTONDOWN, WM_LBUTTONDOWN, PM_REMOVE)) {
            }
        } else if (window) {
            Redraw(true);
        }
    } else if (arrowState != 0) {
        // Only the arrow area is repainted to clear the pressed highlight.
        arrowState = 0;
        RECT inner = Inner();
        RECT arrows{inner.right - arrowWidth, inner.top, inner.right, inner.bottom};
        InvalidateRect(window, &arrows, TRUE);
        UpdateWindow(window);
    }
    return 0;
}

RECT ComboControl::Inner() {
    RECT r;
    ClientRect(&r);
    const int s = AppProfile().Scale(2);
    return RECT{r.left + s, r.top + s, r.right - s, r.bottom - s};
}

bool ComboControl::ArrowHit(int x, int down) {
    const RECT inner = Inner();
    if (arrowWidth == 0 || x < inner.right - arrowWidth)
        return false;
    // The left half of the arrow area means Left: with an arrow width of 24, offsets 0 to 11 step
    // back and 12 to 23 step forward.
    OnKey(x - (inner.right - arrowWidth) < arrowWidth / 2 ? VK_LEFT : VK_RIGHT, down);
    return true;
}

void ComboControl::OnMouse(int x, int, int kind) {
    if (kind == 1) {
        Focus();
        ArrowHit(x, 1);
    } else if (kind == 2) {
        // A release off the arrows acts as Enter; one on them acts as a key release and clears the
        // highlight.
        if (!ArrowHit(x, 0))
            OnKey(VK_RETURN, 1);
    }
}

HBRUSH ComboControl::ParentBrush(HDC dc) {
    auto brush = reinterpret_cast<HBRUSH>(SendMessage(Parent(), WM_CTLCOLORSTATIC,
                                                      reinterpret_cast<WPARAM>(dc),
                                                      reinterpret_cast<LPARAM>(window)));
    // The parent's WM_CTLCOLORSTATIC answer gives the background; white when it returns none.
    return brush ? brush : static_cast<HBRUSH>(GetStockObject(WHITE_BRUSH));
}

int ComboControl::OnEraseBackground(HDC dc) {
    RECT r;
    ClientRect(&r);
    FillRect(dc, &r, ParentBrush(dc));
    return 1;
}

int ComboControl::OnPaint() {
    if (!contentVisible)
        return 0;
    PAINTSTRUCT ps;
    HDC dc = BeginPaint(window, &ps);
    PaintInto(dc, GetFocus() == window);
    EndPaint(window, &ps);
    return 1;
}

void ComboControl::PaintInto(HDC dc, bool focused) {
    const RECT inner = Inner();
    RECT text = inner;
    text.right -= arrowWidth;
    const RECT arrows{inner.right - arrowWidth, inner.top, inner.right, inner.bottom};
    DrawArrows(dc, arrows);
    {
        platform::ScopedSelect select(dc, font);  // no font: the context's own
        SetBkMode(dc, TRANSPARENT);
        if (const char16_t* chosen = entries.Text(selected)) {
            text.left += AppProfile().Scale(2);
            DrawText(dc, chosen, -1, &text, DT_NOPREFIX | DT_SINGLELINE | DT_VCENTER);
        }
    }
    DrawFrame(dc, focused);
}

void ComboControl::DrawArrows(HDC dc, const RECT& area) {
    const int W = area.right - area.left, H = area.bottom - area.top;
    const int a = AppProfile().Scale(5);
    // E.g. an area 24 wide with a = 5 gives g = 2 * 4 = 8 rows, centred by v, and x0 = left + 10.
    // The loop grows each triangle one pixel per row to 4 pixels at the middle, pointing left from
    // x0 - 1 and right from x0 + a, a pixels apart.
    const int g = 2 * ((W - 3 * a) / 2);
    const int v = (H - g) / 2;
    const int x0 = area.left + W / 2 - a / 2;
    platform::GdiOwner<HBRUSH> brush(
        CreateSolidBrush(arrowState == 3 ? RGB(128, 128, 128) : RGB(32, 32, 32)));
    platform::ScopedSelect select(dc, brush);
    for (int i = 0; i < g / 2; ++i) {
        const int upper = area.top + v + i, lower = area.top + v + g - 1 - i;
        PatBlt(dc, x0 - 1 - i, upper, i + 1, 1, PATCOPY);
        PatBlt(dc, x0 - 1 - i, lower, i + 1, 1, PATCOPY);
        PatBlt(dc, x0 + a, upper, i + 1, 1, PATCOPY);
        PatBlt(dc, x0 + a, lower, i + 1, 1, PATCOPY);
    }
    // The held arrow's half is inverted: state 1 the left half, state 2 the right, which is one
    // pixel wider for an odd W.
    if (arrowState == 1)
        PatBlt(dc, area.left, area.top, W / 2, H, DSTINVERT);
    if (arrowState == 2)
        PatBlt(dc, area.left + W / 2, area.top, W - W / 2, H, DSTINVERT);
}

void ComboControl::DrawFrame(HDC dc, bool focused) {
    RECT r;
    ClientRect(&r);
    const int s = AppProfile().Scale(2);
    // A ring s pixels wide on the outer edge, red with focus; the brush is deleted after the four
    // fills.
    HBRUSH ring = CreateSolidBrush(focused ? RGB(255, 0, 0) : RGB(165, 170, 231));
    const RECT sides[4] = {{r.left, r.top, r.right, r.top + s},
                           {r.left, r.bottom - s, r.right, r.bottom},
                           {r.left, r.top + s, r.left + s, r.bottom - s},
                           {r.right - s, r.top + s, r.right, r.bottom - s}};
    for (const RECT& side : sides)
        FillRect(dc, &side, ring);
    DeleteObject(ring);
    // Without focus, the band of the same width just inside the ring is filled with the parent's
    // background.
    if (!focused) {
        HBRUSH back = ParentBrush(dc);
        const RECT in{r.left + s, r.top + s, r.right - s, r.bottom - s};
        const RECT inner[4] = {{in.left, in.top, in.right, in.top + s},
                               {in.left, in.bottom - s, in.right, in.bottom},
                               {in.left, in.top + s, in.left + s, in.bottom - s},
                               {in.right - s, in.top + s, in.right, in.bottom - s}};
        for (const RECT& side : inner)
            FillRect(dc, &side, back);
    }
}

int ComboControl::OnFocus(int gained, HWND) {
    if (!window || !contentVisible)
        return 0;
    HDC dc = GetDC(window);
    // Draws only the frame, straight to the window, so the ring follows focus without a full
    // repaint.
    DrawFrame(dc, gained != 0);
    ReleaseDC(window, dc);
    return 0;
}
