/*
 * Converts between a scroll position and the thumb's place on the track between the two arrows,
 * both ways through double and truncated.
 */
#include "ui/ScrollGeometry.h"

ScrollGeometry LayoutScroll(int height, int arrowHeight, int total, int page, int position) {
    ScrollGeometry g;
    g.trackTop = arrowHeight;
    g.trackBottom = height - arrowHeight;
    const int track = g.trackBottom - g.trackTop;
    if (total <= 0 || track <= 0) {
        g.thumbTop = g.trackTop;
        return g;
    }
    // The thumb's share of the track follows page over total: height 136, arrows 18, total 400 and
    // page 100 give a track of 100 and a thumb of 25; position 150 of range 300 puts its top at 18
    // + 37 = 55.
    g.thumbLength = static_cast<int>(static_cast<double>(page) / total * track);
    if (g.thumbLength > track)
        g.thumbLength = track;
    if (g.thumbLength < 0)
        g.thumbLength = 0;
    const int range = total - page;
    g.thumbTop = g.trackTop;
    if (range > 0) {
        g.thumbTop +=
            static_cast<int>(static_cast<double>(position) / range * (track - g.thumbLength));
        if (g.thumbTop > g.trackBottom - g.thumbLength)
            g.thumbTop = g.trackBottom - g.thumbLength;
        if (g.thumbTop < g.trackTop)
            g.thumbTop = g.trackTop;
    }
    return g;
}

int PositionFromThumb(const ScrollGeometry& g, int thumbTop, int total, int page) {
    const int room = (g.trackBottom - g.trackTop) - g.thumbLength;
    if (room <= 0)
        return 0;
    return static_cast<int>(static_cast<double>(thumbTop - g.trackTop) * (total - page) / room);
}
