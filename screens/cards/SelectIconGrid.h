// A scrolling grid of every icon of the card icon pack, each centred in a
// cell that shows the highlight picture when selected. A tap selects on
// the way down and chooses on the way up (MSG_ICON_CHOSEN to the parent);
// Enter chooses; the arrow keys move the selection. MSG_ICON_SELECTED
// (wParam the index) selects from outside. Both messages are numbered in
// shell/AppMessages.h.
#pragma once

#include "shell/AppMessages.h"
#include "ui/CustomControl.h"
#include "ui/ScrollBar.h"
#include "ui/SkinImage.h"

class SelectIconGrid : public CustomControl {
public:
    SelectIconGrid();
    ~SelectIconGrid() override;

    // Also loads the highlight picture; false (after the error message)
    // when it is missing.
    bool Create(HWND parent, LPCTSTR text, int x, int y, int width, int height, DWORD style,
                DWORD exStyle, int id) override;
    // False before Create or outside 0 … iconCount - 1.
    bool SetSelectedIcon(int index);

    int OnKey(UINT key, int down) override;
    int OnGetDlgCode(WPARAM wParam) override;
    int OnEraseBackground(HDC dc) override;
    int OnPaint() override;
    LRESULT OnMessage(UINT message, WPARAM wParam, LPARAM lParam) override;
    int OnSize() override;
    void OnMouse(int x, int y, int kind) override;

    int Selected() const { return selected; }
    int Columns() const { return columns; }
    int ScrollOffset() const { return scrollOffset; }
    int ContentHeight() const;
    // The cell's top-left corner in the grid's coordinates.
    POINT CellOrigin(int index) const;

private:
    bool Init();
    void Relayout();
    void KeepSelectionVisible();
    void SyncBar();
    int CellAt(int x, int y) const;

    int gridTop = 0;
    int scrollOffset = 0;
    ScrollBar scrollBar;
    SkinImage highlight;
    HBITMAP backBuffer = nullptr;
    int selected = 0;
    int iconCount = 0;
    int cellWidth = 0, cellHeight = 0;
    int iconWidth = 0, iconHeight = 0;
    int gap = 0;
    int columns = 1;
    int spare = 0;
    bool created = false;
    int lastWidth = 0, lastHeight = 0;
    HBITMAP scratch = nullptr;
    int scratchWidth = 0, scratchHeight = 0;
};
