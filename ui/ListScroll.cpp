/*
 * Window-free arithmetic for the list: the offset after a scroll bar code, the offset that brings
 * a row into view, and the frames that slide the selection between two rows.
 */
#include "ui/ListScroll.h"

#include "platform/Messages.h"

int ScrollOffsetFor(int code, int thumb, int offset, int line, int total, int page) {
    if (total <= page)
        return 0;
    const int end = total - page;
    switch (code) {
        case SB_LINEUP:
            return offset < line ? 0 : offset - line;
        case SB_LINEDOWN:
            return total - offset - page < 2 * line ? end : offset + line;
        case SB_PAGEUP:
            return offset < page ? 0 : offset - page;
        case SB_PAGEDOWN:
            return total - offset - page < page ? end : offset + page;
        case SB_THUMBPOSITION:
        case SB_THUMBTRACK:
            return thumb < 0 ? 0 : (thumb > end ? end : thumb);
        default:
            return offset;
    }
}

int EnsureVisibleOffset(int top, int height, int page, int offset) {
    if (top < offset)
        return top;
    if (top + height >= page + offset)
        return top + height - page;
    return offset;
}

std::vector<SlideFrame> PlanSlide(bool down, int span, int area, int fromHeight, int toHeight) {
    std::vector<SlideFrame> frames;
    int step = area / 16;
    if (step < 1)
        step = 1;
    int count = span / step;
    if (count < 1)
        count = 1;
    int dh = 0;
    const int change = toHeight - fromHeight;
    if (change != 0) {
        // A change of 10 over 3 frames gives (10 + 2) / 3 = 4, so the heights run 4, 8, then the
        // target 10.
        dh = (change + (change > 0 ? count - 1 : -(count - 1))) / count;  // away from zero
        if (dh == 0)
            dh = change > 0 ? 1 : -1;
    }
    int height = fromHeight;
    auto next = [&] {
        const int h = height + dh;
        const bool between =
            change > 0 ? (h > fromHeight && h < toHeight) : (h < fromHeight && h > toHeight);
        // A step that would reach or pass the target lands on it, and every later frame stays
        // there.
        height = (change != 0 && between) ? h : toHeight;
        return height;
    };
    if (down) {
        for (int p = 1; p < span; p += step)
            frames.push_back({p, next()});
        frames.push_back({span, next()});
    } else {
        for (int p = span - 1; p > 0; p -= step)
            frames.push_back({p, next()});
        frames.push_back({0, next()});
    }
    return frames;
}
