/*
 * Draws and drives the icon picker grid. Create places the hidden scroll bar; Init loads the
 * scaled highlight picture, makes a 16-bit back buffer the size of the control and reads the icon
 * pack's count and sizes. Relayout then derives the columns and the spare width from the cell size
 * and gap. Keys, taps and scroll messages change `selected` or `scrollOffset`, then call SyncBar
 * and repaint. OnPaint draws the visible cells into the back buffer and copies it to the screen in
 * one blit.
 */
#include "screens/cards/SelectIconGrid.h"

#include <algorithm>

#include "platform/gfx/Gdi.h"
#include "platform/gfx/ScopedGdi.h"
#include "screens/access/MessageDialog.h"
#include "screens/cards/CardScreenKit.h"
#include "screens/cards/IconPickerDialog.h"
#include "shell/ActivityWatch.h"
#include "ui/AppProfile.h"
#include "ui/IconPack.h"

SelectIconGrid::SelectIconGrid() : CustomControl(u"SelectIconWindow") {}

SelectIconGrid::~SelectIconGrid() {
    if (backBuffer)
        DeleteObject(backBuffer);
}

bool SelectIconGrid::Create(HWND parent, LPCTSTR text, int x, int y, int width, int height,
                            DWORD style, DWORD exStyle, int id) {
    // Kept for OnPaint, which passes gridTop + 1 to the background picture's Draw.
    gridTop = y;
    if (!CustomControl::Create(parent, text, x, y, width, height, style, exStyle, id))
        return false;
    // The bar sits on the right edge and is created without WS_VISIBLE.
    if (!scrollBar.Create(window, Width() - scrollBar.FullWidth(), 0, Height(), WS_CHILD))
        return false;
    if (!Init())
        return false;
    // Set only after Init succeeds; SetSelectedIcon and OnSize do nothing before it.
    created = true;
    return true;
}

bool SelectIconGrid::Init() {
    char16_t path[260];
    // Scale(1) == 1 picks the 240 picture; any other scale picks the 480 one.
    const char16_t* name =
        AppProfile().Scale(1) == 1 ? u"select_icon.240.png" : u"select_icon.480.png";
    if (!AppProfile().ResourcePath(name, path, false, false) || !highlight.LoadFile(path)) {
        ShowMessage(GetParent(window), "IDS_ERROR_LOADING", "IDS_MSG_ERROR", kMessageError);
        return false;
    }
    lastWidth = Width(), lastHeight = Height();
    // The buffer's size is kept in lastWidth and lastHeight so OnSize makes a new one only when
    // the size changes.
    backBuffer = CreateDib(lastWidth, lastHeight, 16);
    if (!backBuffer)
        return false;
    IconPack& pack = cards::CardIcons();
    iconCount = pack.Count();
    iconWidth = pack.IconWidth(), iconHeight = pack.IconHeight();
    // A cell is exactly the size of the highlight picture.
    highlight.Size(&cellWidth, &cellHeight);
    gap = AppProfile().Scale(5);
    scrollOffset = 0;
    Relayout();
    return true;
}

int SelectIconGrid::ContentHeight() const {
    // Rows round up and the last row has no gap below it: 10 icons in 4 columns make 3 rows, and
    // with cells 40 high and a gap of 5 that is 3 × 45 − 5 = 130.
    const int rows = columns > 0 ? (iconCount + columns - 1) / columns : 0;
    return rows > 0 ? rows * (cellHeight + gap) - gap : 0;
}

void SelectIconGrid::Relayout() {
    const int width = Width();
    auto columnsFor = [&](int barWidth) {
        // At least one column: a width of 240 with no bar, cells 50 wide and a gap of 5 gives (240
        // + 5) / 55 = 4.
        return std::max(1, (width - barWidth + gap) / std::max(1, cellWidth + gap));
    };
    columns = columnsFor(scrollBar.BarWidth());
    // When the content is taller than the view and the bar is not shown, the bar is given a state
    // larger than its page and the columns are counted again against its width.
    if (ContentHeight() > Height() && !scrollBar.IsShown()) {
        scrollBar.SetScrollState(200, 100, 0);
        columns = columnsFor(scrollBar.BarWidth());
    }
    // The leftover width, which CellOrigin halves into the left margin: 240 + 5 − 4 × 55 = 25, so
    // cells start at x = 12.
    spare = gap + width - columns * (gap + cellWidth) - scrollBar.BarWidth();
    SyncBar();
}

void SelectIconGrid::SyncBar() {
    // Neither length is ever zero, even for an empty grid or a control with no height.
    scrollBar.SetScrollState(std::max(1, ContentHeight()), std::max(1, Height()), scrollOffset);
}

POINT SelectIconGrid::CellOrigin(int index) const {
    const int column = columns > 0 ? index % columns : 0;
    const int row = columns > 0 ? index / columns : 0;
    // y is shifted by the scroll, so cells above the view get a negative y.
    return POINT{spare / 2 + column * (cellWidth + gap), row * (cellHeight + gap) - scrollOffset};
}

bool SelectIconGrid::SetSelectedIcon(int index) {
    if (!created || index < 0 || index >= iconCount)
        return false;
    selected = index;
    KeepSelectionVisible();
    SyncBar();
    Invalidate(nullptr, false);
    Update();
    return true;
}

void SelectIconGrid::KeepSelectionVisible() {
    // Scrolls up by the amount the row sticks out above, or down by the amount it sticks out
    // below: with rowTop −20 and an offset of 100 the offset becomes 80.
    const int rowTop = CellOrigin(selected).y;
    if (rowTop < 0)
        scrollOffset = std::max(0, scrollOffset + rowTop);
    if (rowTop + cellHeight > Height())
        scrollOffset += rowTop + cellHeight - Height();
}

int SelectIconGrid::OnGetDlgCode(WPARAM key) {
    // Enter and the four arrow keys (VK_LEFT to VK_DOWN in order) go to the grid instead of the
    // dialog's navigation.
    return key == VK_RETURN || (key >= VK_LEFT && key <= VK_DOWN) ? DLGC_WANTALLKEYS : 0;
}

int SelectIconGrid::OnKey(UINT key, int down) {
    if (!down)
        return 0;
    TouchActivity();
    switch (key) {
        case VK_RETURN:
            // wParam carries the selected index.
            SendMessage(Parent(), MSG_ICON_CHOSEN, selected, 0);
            return 1;
        case VK_LEFT:
            // Left and right step through the icons in order, wrapping across rows.
            if (selected > 0)
                --selected;
            break;
        case VK_RIGHT:
            if (selected < iconCount - 1)
                ++selected;
            break;
        case VK_UP:
            // Up and down move a whole row; a move that would leave the grid keeps the selection.
            if (selected - columns >= 0)
                selected -= columns;
            break;
        case VK_DOWN:
            if (selected + columns < iconCount) {
                selected += columns;
            } else if (selected / columns != (iconCount - 1) / columns) {
                scrollOffset = std::max(0, ContentHeight() - Height());
                SyncBar();
                Invalidate(nullptr, false);
                Update();
                return 1;
            }
            break;
        default:
            return 0;
    }
    KeepSelectionVisible();
    SyncBar();
    Invalidate(nullptr, false);
    Update();
    return 1;
}

int SelectIconGrid::OnEraseBackground(HDC) {
    // Nothing is erased here; OnPaint covers the area from the back buffer.
    return 1;
}

int SelectIconGrid::OnPaint() {
    PAINTSTRUCT ps;
    HDC dc = BeginPaint(window, &ps);
    if (contentVisible && backBuffer) {
        // The bar's strip is left out of the drawing.
        const int width = Width() - scrollBar.BarWidth(), height = Height();
        platform::MemoryDC memory(dc);
        platform::ScopedSelect select(memory, backBuffer);
        // Without a background picture the buffer is filled white.
        if (SkinImage* picture = cards::ListBackground()) {
            picture->Draw(memory, 0, 0, width, height, 1, gridTop + 1);
        } else {
            RECT all{0, 0, width, height};
            FillRect(memory, &all, static_cast<HBRUSH>(GetStockObject(WHITE_BRUSH)));
        }
        SetBkMode(memory, TRANSPARENT);
        IconPack& pack = cards::CardIcons();
        for (int i = 0; i < iconCount; ++i) {
            const POINT cell = CellOrigin(i);
            // Cells wholly above or below the view are skipped.
            if (cell.y + cellHeight < 0 || cell.y > height)
                continue;
            if (i == selected) {
                // The highlight pictures are opaque; one with opacity is blended.
                if (highlight.Alpha())
                    highlight.DrawBlended(memory, cell.x, cell.y, &scratch, &scratchWidth,
                                          &scratchHeight);
                else
                    highlight.Draw(memory, cell.x, cell.y, 0, 0, 0, 0);
            }
            // Each icon is centred in its cell.
            pack.DrawIcon(memory, cell.x + (cellWidth - iconWidth) / 2,
                          cell.y + (cellHeight - iconHeight) / 2, i);
        }
        BitBlt(dc, 0, 0, width, height, memory, 0, 0, SRCCOPY);
    }
    EndPaint(window, &ps);
    return 1;
}

LRESULT SelectIconGrid::OnMessage(UINT message, WPARAM wParam, LPARAM lParam) {
    // Answers with the selected index; wParam is not read.
    if (message == MSG_ICON_SELECTED)
        return selected;
    if (message != WM_VSCROLL)
        return CustomControl::OnMessage(message, wParam, lParam);
    TouchActivity();
    // The largest offset: content height less the view, never below 0.
    const int most = std::max(0, ContentHeight() - Height());
    switch (LOWORD(wParam)) {
        case SB_LINEUP:
            scrollOffset -= cellHeight + gap;
            break;
        case SB_LINEDOWN:
            scrollOffset += cellHeight + gap;
            break;
        case SB_PAGEUP:
            scrollOffset -= Height();
            break;
        case SB_PAGEDOWN:
            scrollOffset += Height();
            break;
        case SB_THUMBPOSITION:
        case SB_THUMBTRACK:
            // The thumb position comes from the high word of wParam.
            scrollOffset = HIWORD(wParam);
            break;
        default:
            break;
    }
    // Every scroll is held within 0 and the largest offset.
    scrollOffset = std::clamp(scrollOffset, 0, most);
    SyncBar();
    Invalidate(nullptr, false);
    Update();
    return 0;
}

int SelectIconGrid::OnSize() {
    if (AppProfile().Refresh())
        SendMessage(window, 2407, 0, 0);
    // Before Init there is no layout to redo.
    if (!created)
        return 1;
    if (Width() != lastWidth || Height() != lastHeight) {
        if (backBuffer)
            DeleteObject(backBuffer);
        lastWidth = Width(), lastHeight = Height();
        backBuffer = CreateDib(lastWidth, lastHeight, 16);
    }
    scrollBar.SetVisible(true);
    scrollBar.MoveTo(Width() - scrollBar.FullWidth(), 0, Height());
    scrollBar.SetVisible(false);
    Relayout();
    // The upper bound is never negative, so a grid shorter than the view scrolls to 0.
    scrollOffset = std::clamp(scrollOffset, 0, std::max(ContentHeight(), Height()) - Height());
    SyncBar();
    Invalidate(nullptr, false);
    Update();
    return 1;
}

int SelectIconGrid::CellAt(int x, int y) const {
    for (int i = 0; i < iconCount; ++i) {
        const POINT cell = CellOrigin(i);
        // Returns the first cell whose rectangle, edges included, holds the point; a point in a
        // gap gives −1.
        if (x >= cell.x && x <= cell.x + cellWidth && y >= cell.y && y <= cell.y + cellHeight)
            return i;
    }
    return -1;
}

void SelectIconGrid::OnMouse(int x, int y, int kind) {
    const int cell = CellAt(x, y);
    if (cell < 0)
        return;
    // kind 1 selects the cell; kind 2 chooses it only when it is already the selected one, so a
    // release over another cell chooses nothing.
    if (kind == 1) {
        selected = cell;
        Invalidate(nullptr, false);
        Update();
    } else if (kind == 2 && cell == selected) {
        SendMessage(Parent(), MSG_ICON_CHOSEN, selected, 0);
    }
}
