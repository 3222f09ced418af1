// The list's scroll and selection-slide arithmetic, apart from any window.
#pragma once

#include <vector>

// The scroll offset after a scroll bar code (SB_LINEUP … SB_THUMBTRACK)
// for content `total` high in a window `page` high, with `line` the
// height of row 0. `thumb` is the signed position of the thumb codes.
// Thumb positions are kept inside 0 … total - page.
int ScrollOffsetFor(int code, int thumb, int offset, int line, int total, int page);

// The offset that shows the row at content y `top`, `height` high, in a
// window `page` high: unchanged when it is visible already.
int EnsureVisibleOffset(int top, int height, int page, int offset);

// The frames of the selection sliding between two rows: the highlight's
// top (relative to the upper row's top) and height in each frame.
struct SlideFrame {
    int position;
    int height;
};
// span: distance between the two rows' tops; area: span plus the lower
// row's height; down: the selection moves down.
std::vector<SlideFrame> PlanSlide(bool down, int span, int area, int fromHeight, int toHeight);
