// The program's own vertical scroll bar, drawn from the shared skin pack
// "scrollbar.low.pak" / "scrollbar.hgh.pak" or, without it, as plain boxes.
//
// It keeps a range, a page and a position given by its owner, derives the
// thumb from them, tracks the stylus with capture and an auto-repeat timer
// and reports every user action to its owner (Parent()) as WM_VSCROLL:
// the code in the low word and the position (0 … 32767) in the high word
// of wParam, the bar's window in lParam. The owner sets the new position
// back with SetScrollState.
#pragma once

#include "ui/CustomControl.h"
#include "ui/ScrollGeometry.h"

class SkinPack;

// Timer of the bar's auto-repeat, and its period.
constexpr UINT_PTR kScrollRepeatTimer = 1011;
constexpr UINT kScrollRepeatMs = 100;

class ScrollBar : public CustomControl {
public:
    ScrollBar();
    ~ScrollBar() override;

    // Fails when the height cannot hold both arrows. Hidden until a page
    // smaller than the total is set.
    bool Create(HWND parent, int x, int y, int height, DWORD style);
    using CustomControl::Create;
    // A total or page below 1, or a position below 0, keeps the stored
    // value. Shown exactly while page < total.
    void SetScrollState(int total, int page, int position);
    // The position is the one the thumb stands for.
    void GetScrollState(int* total, int* page, int* position);
    // 0 while hidden.
    int BarWidth();
    // The width the bar has when shown.
    int FullWidth() const { return PlainWidth(); }
    void SetVisible(bool show);
    // Moves to the new edge and re-applies the state.
    void MoveTo(int x, int y, int height);

    int OnEraseBackground(HDC dc) override;
    int OnPaint() override;
    LRESULT OnMessage(UINT message, WPARAM wParam, LPARAM lParam) override;
    void OnMouse(int x, int y, int kind) override;

    // Paints the bar into `dc` (its size), skinned or plain.
    void PaintInto(HDC dc, int width, int height);

    // What is pressed: 0 nothing, 1 up arrow, 2 down arrow, 3 thumb, 4 page.
    int Pressed() const { return pressed; }
    const ScrollGeometry& Geometry() const { return geometry; }
    bool IsShown() const { return visible; }
    int ArrowHeight() const { return arrowHeight; }

    // The shared pack (null when missing); forgotten by ResetSharedPack so
    // the next bar looks again (tests, screen changes).
    static SkinPack* SharedPack();
    static void ResetSharedPack();
    // Whether the screen counts as large for the bar's sizes and pack.
    static bool LargeScreen();

private:
    void Layout();
    void Notify(int code, int position);
    int PlainWidth() const;
    void PaintSkinned(HDC dc, int width, int height);
    void PaintPlain(HDC dc, int width, int height);
    int DraggedTop(int y) const;

    int total = 0;
    int page = 0;
    int position = 0;
    ScrollGeometry geometry;
    HBRUSH barBrush = nullptr;
    int pressed = 0;
    int downX = 0, downY = 0;
    int lastX = 0, lastY = 0;
    bool visible = true;
    int arrowHeight = 18;
};
