// The scroll bar's arithmetic: where the thumb is for a range, a page and
// a position, and which position a thumb top stands for. Computed in
// double precision and truncated, as the bar draws it.
#pragma once

struct ScrollGeometry {
    int trackTop = 0;     // bottom of the up arrow
    int trackBottom = 0;  // top of the down arrow
    int thumbLength = 0;
    int thumbTop = 0;
};

// For a bar `height` high with arrows `arrowHeight` high. Meaningful while
// page < total; the thumb never leaves the track.
ScrollGeometry LayoutScroll(int height, int arrowHeight, int total, int page, int position);

// The position a thumb whose top is at `thumbTop` stands for (0 when the
// track has no room to move the thumb).
int PositionFromThumb(const ScrollGeometry& g, int thumbTop, int total, int page);
