// The list's painting: rows composed off screen, the plain and skinned
// selection, background delegation and the selection slide.
#include "platform/gfx/Gdi.h"
#include "platform/gfx/ScopedGdi.h"
#include "shell/ActivityWatch.h"
#include "ui/CustomList.h"
#include "ui/FitText.h"
#include "ui/IconSet.h"
#include "ui/ListScroll.h"
#include "ui/SkinPack.h"

namespace {

// One record is shared by every MSG_LIST_BACKGROUND request and refilled before each send, so the
// pointer handed to the parent holds only that call's values.
ListBackground backgroundRecord;

// Draws the two segments a to b to c with a one-pixel pen. The pen is declared before the
// selection, so it is deselected from the DC before GdiOwner deletes it.
void Line3(HDC dc, COLORREF colour, POINT a, POINT b, POINT c) {
    platform::GdiOwner<HPEN> pen(CreatePen(PS_SOLID, 1, colour));
    platform::ScopedSelect select(dc, pen);
    // Polyline leaves out its last point; the corners get it back below.
    const POINT points[3] = {a, b, c};
    Polyline(dc, points, 3);
    SetPixel(dc, c.x, c.y, colour);
}

}  // namespace

// Returns nonzero so the system skips erasing. OnPaint covers the rows and the space below them
// itself, which avoids a flash of the erase colour.
int CustomList::OnEraseBackground(HDC) {
    return 1;
}

void CustomList::Repaint() {
    // FALSE keeps the erase step out, and UpdateWindow makes the paint run now instead of waiting
    // in the queue.
    InvalidateRect(window, nullptr, FALSE);
    UpdateWindow(window);
}

void CustomList::FillBackground(HDC dc, const RECT& rect, int yOffset) {
    // With parentPaintsBackground the parent gets the DC, the rectangle and yOffset, so it can
    // line its picture up with where the rectangle sits in the list. The plain brush fill ignores
    // yOffset.
    if (parentPaintsBackground) {
        backgroundRecord.dc = dc;
        backgroundRecord.rect = rect;
        backgroundRecord.yOffset = yOffset;
        SendMessage(Parent(), MSG_LIST_BACKGROUND, reinterpret_cast<WPARAM>(&backgroundRecord), 0);
    } else {
        FillRect(dc, &rect, backgroundBrush);
    }
}

int CustomList::OnPaint() {
    // While hidden nothing is drawn; the default processing validates, so
    // the loop does not spin on the same paint.
    if (!contentVisible)
        return 0;
    // The layout is brought up to date first, because the row positions and FirstVisibleIndex
    // below depend on it.
    if (layoutDirty) {
        UpdateLayout();
        layoutDirty = false;
    }
    PAINTSTRUCT ps;
    HDC dc = BeginPaint(window, &ps);
    RECT client;
    ClientRect(&client);
    // Rows stop at the scroll bar. DrawRow and AnimateSelection both size their bitmaps from this
    // width.
    rowWidth = client.right - ScrollBarWidth();
    int index = FirstVisibleIndex();
    int y = 0;
    if (index >= 0) {
        // The first visible row starts at its list position minus the scroll offset, so it may
        // start above the client area. For example, heights before it of 100 and an offset of 130
        // give y = -30, and its top 30 pixels are clipped.
        y = SumHeightsBefore(index) - scrollOffset;
        // Stops after the last item or as soon as a row starts below the client area. DrawRow
        // returns each row's height, which moves y down.
        for (; index < Count() && y < client.bottom; ++index)
            y += DrawRow(dc, index, y);
    }
    // Whatever lies below the last drawn row is filled with background. When there is no visible
    // index, y stays 0 and the whole client area is filled.
    if (y < client.bottom) {
        RECT rest{0, y, client.right, client.bottom};
        FillBackground(dc, rest, 0);
    }
    EndPaint(window, &ps);
    return 1;
}

// Each row is composed in a memory bitmap of rowWidth by its height and copied with one BitBlt, so
// it never shows half drawn. A row with a height of zero or less advances y by 0. When the memory
// DC or bitmap cannot be made, the row is skipped but its height is still returned, so the rows
// below keep their places.
int CustomList::DrawRow(HDC dc, int index, int y) {
    const int h = items[index]->height;
    if (h <= 0 || rowWidth <= 0)
        return h > 0 ? h : 0;
    platform::MemoryDC memory(dc);
    platform::GdiOwner<HBITMAP> bitmap(CreateCompatibleBitmap(dc, rowWidth, h));
    if (!memory || !bitmap)
        return h;
    platform::ScopedSelect select(memory, bitmap);
    SetBkMode(memory, TRANSPARENT);
    const RECT row{0, 0, rowWidth, h};
    if (index == selected)
        DrawSelection(memory, row, index);
    else
        FillBackground(memory, row, y);
    DrawItem(memory, index, 0);
    BitBlt(dc, 0, y, rowWidth, h, memory, 0, 0, SRCCOPY);
    return h;
}

void CustomList::DrawItem(HDC dc, int index, int y) {
    ListItem* item = Item(index);
    if (!item)
        return;
    const int h = item->height;
    int x = leftMargin;
    SIZE icon{};
    // The icon is centred vertically: a 40-pixel row with a 16-pixel icon puts it at y + 12. The
    // text then starts after the icon plus iconGap.
    if (iconSet && iconSet->IconSize(item->icon, &icon) && icon.cx > 0) {
        iconSet->DrawIcon(item->icon, dc, x, y + (h - icon.cy) / 2);
        x += icon.cx;
    }
    if (!item->Text())
        return;
    const int t = TextHeight();
    RECT r;
    r.left = x + iconGap;
    // The text block is centred on TextHeight in the same way as the icon.
    r.top = y + (h - t) / 2;
    r.bottom = r.top + h;
    r.right = Width() - ScrollBarWidth() - iconGap;
    platform::ScopedSelect select(dc, (item->flags & kItemBold) ? boldFont : normalFont);
    SetTextColor(dc, item->textColour);
    RECT fit = r;
    // The fitting width is 5 pixels narrower than the drawing rectangle, so a cut text with its
    // dots stays clear of the right edge.
    fit.right -= 5;
    const std::u16string shown = FitText(item->Text(), dc, fit);
    DrawText(dc, shown.c_str(), static_cast<int>(shown.size()), &r,
             DT_WORDBREAK | DT_NOCLIP | DT_NOPREFIX);
}

void CustomList::DrawSelection(HDC dc, const RECT& rect, int index) {
    // The skinned selection is used whenever a selection pack exists. Otherwise the selection is
    // the flat fill with a bevel.
    if (SelectionPack())
        DrawSkinSelection(dc, rect, index);
    else
        DrawPlainSelection(dc, rect);
}

void CustomList::DrawPlainSelection(HDC dc, const RECT& r) {
    HBRUSH fill = CreateSolidBrush(RGB(180, 180, 255));
    FillRect(dc, &r, fill);
    DeleteObject(fill);
    SetTextColor(dc, RGB(0, 0, 0));
    const int L = r.left, T = r.top, R = r.right, B = r.bottom;
    // The top-left lines go down first, then the bottom-right lines. The later lines overwrite the
    // shared end pixels, and the extra SetPixel calls fill the inner corners.
    Line3(dc, RGB(120, 120, 169), {L, B - 1}, {L, T}, {R - 1, T});
    Line3(dc, RGB(165, 165, 232), {L + 1, B - 2}, {L + 1, T + 1}, {R - 2, T + 1});
    SetPixel(dc, L + 1, T + 1, RGB(165, 165, 232));
    Line3(dc, RGB(90, 90, 127), {R - 1, T}, {R - 1, B - 1}, {L, B - 1});
    SetPixel(dc, R - 2, B - 2, RGB(90, 90, 127));
    Line3(dc, RGB(135, 135, 190), {R - 2, T + 1}, {R - 2, B - 2}, {L + 1, B - 2});
    SetPixel(dc, R - 3, B - 3, RGB(135, 135, 190));
}

// Repeats an image of width w across length pixels and clips the last copy. For example, x 4,
// length 25 and w 10 draw at 4, 14 and 24 with widths 10, 10 and 5, and return 29, the right end.
// It returns 0 when there is nothing to tile or no pack, and callers then fall back to a fixed
// position.
int CustomList::TileImage(HDC dc, int image, int x, int y, int length, int height) {
    if (length <= 0 || !SelectionPack())
        return 0;
    const int w = SelectionPack()->ImageWidth(image);
    if (w <= 0)
        return x + length;
    for (int at = x; at < x + length; at += w) {
        const int part = (x + length - at < w) ? x + length - at : w;
        SelectionPack()->Draw(image, dc, at, y, part, height, 0, 0);
    }
    return x + length;
}

void CustomList::DrawSkinSelection(HDC dc, const RECT& rect, int) {
    const int W = rect.right - rect.left, H = rect.bottom - rect.top;
    if (W <= 0 || H <= 0)
        return;
    // The framed picture is rebuilt only when the selection's size changes, because the cache is
    // keyed on width and height alone. After a failed creation the sizes are 0, so the next call
    // tries again.
    if (!selectionCache || cacheWidth != W || cacheHeight != H) {
        if (selectionCache)
            DeleteObject(selectionCache);
        selectionCache = CreateCompatibleBitmap(dc, W, H);
        cacheWidth = selectionCache ? W : 0;
        cacheHeight = selectionCache ? H : 0;
        if (!selectionCache)
            return;
        platform::MemoryDC memory(dc);
        platform::ScopedSelect select(memory, selectionCache);
        SkinPack& p = *SelectionPack();
        auto w = [&](int i) { return p.ImageWidth(i); };
        auto h = [&](int i) { return p.ImageHeight(i); };
        // Images 0, 3 and 6 form the top row, 1, 4 and 7 the middle and 2, 5 and 8 the bottom,
        // with the middle images tiled. For example, H 40 with h(3) and h(5) both 8 leaves a
        // middle of 24, which is skipped when not positive.
        const int middle = H - h(5) - h(3);
        p.Draw(0, memory, 0, 0, 0, 0, 0, 0);
        int x = TileImage(memory, 3, w(0), 0, W - w(6) - w(0), h(3));
        // When the tiling returned 0, the right piece goes straight after the left piece.
        p.Draw(6, memory, x ? x : w(0), 0, 0, 0, 0, 0);
        if (middle > 0) {
            p.Draw(1, memory, 0, h(0), 0, middle, 0, 0);
            x = TileImage(memory, 4, w(1), h(0), W - w(7) - w(1), middle);
            p.Draw(7, memory, x ? x : w(1), h(0), 0, middle, 0, 0);
        }
        p.Draw(2, memory, 0, H - h(2), 0, 0, 0, 0);
        x = TileImage(memory, 5, w(2), H - h(2), W - w(8) - w(2), h(5));
        p.Draw(8, memory, x ? x : w(2), H - h(2), 0, 0, 0, 0);
    }
    platform::MemoryDC memory(dc);
    platform::ScopedSelect select(memory, selectionCache);
    BitBlt(dc, rect.left, rect.top, W, H, memory, 0, 0, SRCCOPY);
}

void CustomList::AnimateSelection(int from, int to) {
    // Invalid indices, equal indices and a missing window end the call without drawing.
    if (!window || from < 0 || to < 0 || from >= Count() || to >= Count() || from == to)
        return;
    const int lo = from < to ? from : to, hi = from < to ? to : from;
    int top, bottom, hiTop, hiBottom;
    ItemTopBottom(lo, &top, &bottom);
    ItemTopBottom(hi, &hiTop, &hiBottom);
    // span is the distance between the tops of the two rows, and area reaches down to the bottom
    // of the lower one. For example, tops at 40 and 100 with a lower row of 30 give a span of 60
    // and an area of 90.
    const int span = hiTop - top;
    const int area = span + items[hi]->height;
    if (rowWidth <= 0 || area <= 0)
        return;
    // Frames are drawn through a window DC outside WM_PAINT, and each one is copied to the screen
    // as soon as it is composed.
    HDC dc = GetDC(window);
    {
        platform::MemoryDC memory(dc);
        platform::GdiOwner<HBITMAP> bitmap(CreateCompatibleBitmap(dc, rowWidth, area));
        if (memory && bitmap) {
            platform::ScopedSelect select(memory, bitmap);
            SetBkMode(memory, TRANSPARENT);
            // In each frame PlanSlide supplies the selection's position and height. The frame
            // paints the background for every row in the range, then the selection, then the items
            // on top, and copies the whole band to the list at top.
            for (const SlideFrame& frame :
                 PlanSlide(to > from, span, area, items[from]->height, items[to]->height)) {
                int y = 0;
                for (int i = lo; i <= hi; ++i) {
                    const RECT row{0, y, rowWidth, y + items[i]->height};
                    FillBackground(memory, row, top);
                    y += items[i]->height;
                }
                // Keeps the selection inside the bitmap when a frame runs past the lower row.
                int bottomEdge = frame.position + frame.height;
                if (bottomEdge > area)
                    bottomEdge = area;
                DrawSelection(memory, RECT{0, frame.position, rowWidth, bottomEdge}, to);
                y = 0;
                for (int i = lo; i <= hi; ++i) {
                    DrawItem(memory, i, y);
                    y += items[i]->height;
                }
                BitBlt(dc, 0, top, rowWidth, area, memory, 0, 0, SRCCOPY);
            }
        }
    }
    // The inner block has already released the memory DC and the bitmap, so they are gone before
    // the window DC is returned.
    ReleaseDC(window, dc);
}
