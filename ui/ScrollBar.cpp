/*
 * A self-drawn vertical scroll bar: the first constructor loads one skin pack shared by every bar,
 * and without it bars paint plain boxes. SetScrollState stores the owner's total, page and
 * position and derives the thumb through LayoutScroll; presses, drags and the repeat timer become
 * WM_VSCROLL messages to the parent. The pressed part, set on a press and cleared on release,
 * drives the timer, the drag and which images are painted.
 */
#include "ui/ScrollBar.h"

#include <memory>

#include "platform/gfx/Gdi.h"
#include "platform/gfx/ScopedGdi.h"
#include "shell/ActivityWatch.h"
#include "ui/AppProfile.h"
#include "ui/SkinPack.h"

namespace {

// Shared by all bars; set by the first constructor that opens a pack whose image 0 has a height,
// and kept until ResetSharedPack.
std::unique_ptr<SkinPack> sharedPack;

// Largest position a WM_VSCROLL can carry as a signed 16-bit word.
constexpr int kMaxWordPosition = 32767;

// Repeats image index down column x for length pixels starting at y from, cutting the last copy
// short: h 10 and length 25 pass parts 10, 10 and 5. A height of 0 or less returns, since the loop
// could not advance.
void Tile(SkinPack& pack, int index, HDC dc, int x, int from, int length) {
    const int h = pack.ImageHeight(index);
    if (h <= 0)
        return;
    for (int y = from; y < from + length; y += h) {
        const int part = (from + length - y < h) ? from + length - y : h;
        pack.Draw(index, dc, x, y, 0, part, 0, 0);
    }
}

}  // namespace

bool ScrollBar::LargeScreen() {
    return AppProfile().LargeScreen();
}

SkinPack* ScrollBar::SharedPack() {
    return sharedPack.get();
}

void ScrollBar::ResetSharedPack() {
    sharedPack.reset();
}

ScrollBar::ScrollBar() : CustomControl(u"__ScrollBar") {
    barBrush = CreateSolidBrush(RGB(200, 200, 200));
    if (!sharedPack) {
        char16_t path[DeviceProfile::kMaxPath];
        auto pack = std::make_unique<SkinPack>();
        const char16_t* name = LargeScreen() ? u"scrollbar.hgh.pak" : u"scrollbar.low.pak";
        // A pack that fails to open or has no height is dropped, so this bar paints plain and the
        // next bar's constructor tries again.
        if (AppProfile().ResourcePath(name, path, false, false) && pack->Open(path) &&
            pack->ImageHeight(0) > 0)
            sharedPack = std::move(pack);
    }
    // The arrow height and the bar width both follow the pack's image 0 when it loaded, else fixed
    // sizes of 18 or 36 and 15 or 30.
    arrowHeight = sharedPack ? sharedPack->ImageHeight(0) : (LargeScreen() ? 36 : 18);
}

ScrollBar::~ScrollBar() {
    if (window)
        KillTimer(window, kScrollRepeatTimer);
    if (GetCapture() == window && window)
        ReleaseCapture();
    if (barBrush)
        DeleteObject(barBrush);
}

int ScrollBar::PlainWidth() const {
    if (sharedPack)
        return sharedPack->ImageWidth(0);
    return LargeScreen() ? 30 : 15;
}

bool ScrollBar::Create(HWND parent, int x, int y, int height, DWORD style) {
    if (2 * arrowHeight >= height)
        return false;
    if (!CustomControl::Create(parent, u"__ScrollBar", x, y, PlainWidth(), height, style, 0, 0))
        return false;
    // A page equal to the total leaves the bar hidden until the owner sets a real range.
    SetScrollState(height - y, height - y, 0);
    return true;
}

void ScrollBar::Layout() {
    geometry = LayoutScroll(Height(), arrowHeight, total, page, position);
}

void ScrollBar::SetScrollState(int newTotal, int newPage, int newPosition) {
    if (newTotal >= 1)
        total = newTotal;
    if (newPage >= 1)
        page = newPage;
    if (newPosition >= 0)
        position = newPosition;
    if (!window)
        return;
    Layout();
    if (page < total) {
        ShowWindow(window, SW_SHOWNA);
        visible = true;
        InvalidateRect(window, nullptr, TRUE);
        UpdateWindow(window);
    } else {
        ShowWindow(window, SW_HIDE);
        visible = false;
    }
}

void ScrollBar::GetScrollState(int* outTotal, int* outPage, int* outPosition) {
    if (outTotal)
        *outTotal = total;
    if (outPage)
        *outPage = page;
    if (outPosition)
        *outPosition = PositionFromThumb(geometry, geometry.thumbTop, total, page);
}

int ScrollBar::BarWidth() {
    if (!visible)
        return 0;
    if (window)
        return Width();
    return PlainWidth();
}

void ScrollBar::SetVisible(bool show) {
    if (!window)
        return;
    visible = show;
    ShowWindow(window, show ? SW_SHOWNA : SW_HIDE);
}

void ScrollBar::MoveTo(int x, int y, int height) {
    if (!window)
        return;
    const int width = BarWidth();
    if (width == 0)
        return;
    MoveWindow(window, x, y, width, height, FALSE);
    int t, p, pos;
    GetScrollState(&t, &p, &pos);
    // The owner's position, not the one the old thumb stood for: the
    // thumb arithmetic truncates and would creep on every move.
    SetScrollState(t, p, position);
    (void)pos;
}

void ScrollBar::Notify(int code, int pos) {
    // The position travels as a 16-bit word, so it is clamped first; SendMessage returns only
    // after the parent has handled the code.
    if (pos < 0)
        pos = 0;
    if (pos > kMaxWordPosition)
        pos = kMaxWordPosition;
    SendMessage(Parent(), WM_VSCROLL, MAKEWPARAM(static_cast<WORD>(code), static_cast<WORD>(pos)),
                reinterpret_cast<LPARAM>(window));
}

int ScrollBar::DraggedTop(int y) const {
    // The thumb follows the stylus's travel since the press and stays inside the track: thumbTop
    // 40, downY 50 and y 120 ask for 110, which is then capped at trackBottom - thumbLength.
    int top = geometry.thumbTop + (y - downY);
    if (top > geometry.trackBottom - geometry.thumbLength)
        top = geometry.trackBottom - geometry.thumbLength;
    if (top < geometry.trackTop)
        top = geometry.trackTop;
    return top;
}

void ScrollBar::OnMouse(int x, int y, int kind) {
    if (kind == 1) {
        downX = lastX = x;
        downY = lastY = y;
        const int current = PositionFromThumb(geometry, geometry.thumbTop, total, page);
        // Hit test: at or above trackTop is the up arrow, at or below trackBottom the down arrow,
        // and between them the thumb (edges included) or the page area above or below it.
        if (y <= geometry.trackTop) {
            pressed = 1;
            Notify(SB_LINEUP, current);
        } else if (y < geometry.trackBottom) {
            if (y < geometry.thumbTop || y > geometry.thumbTop + geometry.thumbLength) {
                pressed = 4;
                Notify(y < geometry.thumbTop ? SB_PAGEUP : SB_PAGEDOWN, current);
            } else {
                pressed = 3;
            }
        } else {
            pressed = 2;
            Notify(SB_LINEDOWN, current);
        }
        if (!window)
            return;
        SetCapture(window);
        InvalidateRect(window, nullptr, FALSE);
        UpdateWindow(window);
        SetTimer(window, kScrollRepeatTimer, kScrollRepeatMs, nullptr);
    } else if (kind == 0) {
        lastX = x;
        lastY = y;
        // Only a thumb press reports moves, as SB_THUMBTRACK, with SB_THUMBPOSITION on release;
        // for other presses lastX and lastY feed the timer's hit test.
        if (pressed == 3)
            Notify(SB_THUMBTRACK, PositionFromThumb(geometry, DraggedTop(y), total, page));
    } else if (kind == 2) {
        if (window)
            KillTimer(window, kScrollRepeatTimer);
        int current = PositionFromThumb(geometry, geometry.thumbTop, total, page);
        if (pressed == 3) {
            current = PositionFromThumb(geometry, DraggedTop(y), total, page);
            lastX = x;
            lastY = y;
            Notify(SB_THUMBPOSITION, current);
        }
        const bool wasPressed = pressed != 0;
        pressed = 0;
        if (!wasPressed)
            return;  // a release the bar sent itself after the press ended
        Notify(SB_ENDSCROLL, PositionFromThumb(geometry, geometry.thumbTop, total, page));
        if (GetCapture() == window)
            ReleaseCapture();
        InvalidateRect(window, nullptr, FALSE);
        UpdateWindow(window);
    }
}

LRESULT ScrollBar::OnMessage(UINT message, WPARAM wParam, LPARAM lParam) {
    // While an arrow or the page area is held, each tick repeats its action if the last stylus
    // point is still on that part; during a thumb drag or with no press, ticks go only to the base
    // class.
    if (message == WM_TIMER && pressed != 3 && pressed != 0) {
        const int x = lastX, y = lastY;
        const int current = PositionFromThumb(geometry, geometry.thumbTop, total, page);
        bool handled = false;
        if (x >= 0 && x <= Width() && y >= 0 && y <= Height()) {
            if (y <= geometry.trackTop) {
                if (pressed == 1) {
                    Notify(SB_LINEUP, current);
                    handled = true;
                }
            } else if (y < geometry.trackBottom) {
                const bool onThumb =
                    y >= geometry.thumbTop && y <= geometry.thumbTop + geometry.thumbLength;
                // Paging stops once the thumb has reached the stylus, because a point on the thumb
                // counts as off the pressed part.
                if (!onThumb && pressed == 4) {
                    Notify(y < geometry.thumbTop ? SB_PAGEUP : SB_PAGEDOWN, current);
                    handled = true;
                }
            } else if (pressed == 2) {
                Notify(SB_LINEDOWN, current);
                handled = true;
            }
        }
        // The stylus has left the pressed part, so the bar sends itself a release at the last
        // point, which ends the press.
        if (!handled)
            SendMessage(window, WM_LBUTTONUP, 0,
                        MAKELPARAM(static_cast<WORD>(x), static_cast<WORD>(y)));
    }
    return CustomControl::OnMessage(message, wParam, lParam);
}

int ScrollBar::OnEraseBackground(HDC) {
    return 1;
}

int ScrollBar::OnPaint() {
    // Hidden content: validated by the default processing, nothing drawn.
    if (!contentVisible)
        return 0;
    PAINTSTRUCT ps;
    HDC dc = BeginPaint(window, &ps);
    const int width = Width(), height = Height();
    // Drawn into a 16-bit off-screen DIB and copied in one BitBlt; without the DIB nothing is
    // drawn, but EndPaint still validates the area.
    platform::GdiOwner<HBITMAP> bitmap(CreateDib(width, height, 16));
    if (bitmap) {
        platform::MemoryDC memory(dc);
        platform::ScopedSelect select(memory, bitmap);
        PaintInto(memory, width, height);
        BitBlt(dc, 0, 0, width, height, memory, 0, 0, SRCCOPY);
    }
    EndPaint(window, &ps);
    return 1;
}

void ScrollBar::PaintInto(HDC dc, int width, int height) {
    if (sharedPack)
        PaintSkinned(dc, width, height);
    else
        PaintPlain(dc, width, height);
}

void ScrollBar::PaintSkinned(HDC dc, int, int height) {
    SkinPack& pack = *sharedPack;
    Tile(pack, 2, dc, 0, 0, height);
    // Pressed arrows use images 8 and 9 instead of 0 and 1; while dragging, the thumb body and its
    // caps use 10, 11 and 12 instead of 3, 4 and 6.
    pack.Draw(pressed == 1 ? 8 : 0, dc, 0, 0, 0, 0, 0, 0);
    pack.Draw(pressed == 2 ? 9 : 1, dc, 0, height - arrowHeight, 0, 0, 0, 0);
    const bool dragging = pressed == 3;
    Tile(pack, dragging ? 10 : 3, dc, 0, geometry.thumbTop, geometry.thumbLength);
    pack.DrawBlended(dragging ? 11 : 4, 5, dc, 0, geometry.thumbTop - pack.ImageHeight(4));
    pack.DrawBlended(dragging ? 12 : 6, 7, dc, 0, geometry.thumbTop + geometry.thumbLength);
}

void ScrollBar::PaintPlain(HDC dc, int width, int height) {
    RECT all{0, 0, width, height};
    FillRect(dc, &all, static_cast<HBRUSH>(GetStockObject(WHITE_BRUSH)));
    HBRUSH black = static_cast<HBRUSH>(GetStockObject(BLACK_BRUSH));
    RECT up{0, 0, width, arrowHeight};
    FillRect(dc, &up, pressed == 1 ? black : barBrush);
    // One-pixel black lines edge both arrows on the side facing the track, and both ends of the
    // thumb; no thumb is drawn while the bar is hidden or the thumb has zero length.
    PatBlt(dc, 0, arrowHeight - 1, width, 1, BLACKNESS);
    RECT down{0, height - arrowHeight, width, height};
    FillRect(dc, &down, pressed == 2 ? black : barBrush);
    PatBlt(dc, 0, height - arrowHeight, width, 1, BLACKNESS);
    if (visible && geometry.thumbLength > 0) {
        RECT thumb{0, geometry.thumbTop, width, geometry.thumbTop + geometry.thumbLength};
        FillRect(dc, &thumb, barBrush);
        PatBlt(dc, 0, thumb.top, width, 1, BLACKNESS);
        PatBlt(dc, 0, thumb.bottom - 1, width, 1, BLACKNESS);
    }
}
