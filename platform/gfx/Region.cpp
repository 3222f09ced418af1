/*
 * Implements Region as a list of rectangles kept disjoint, together with the rectangle helpers it
 * is built on. Every rectangle is half-open, so its right and bottom edges lie outside it.
 * Intersect, Subtract and Unite each rebuild the list from pieces of the old one. Unite subtracts
 * before adding, so the pieces never overlap.
 */
#include "platform/gfx/Region.h"

#include <algorithm>

namespace platform {

bool RectIsEmpty(const RECT& r) {
    return r.right <= r.left || r.bottom <= r.top;
}

// Example: {0,0,10,10} with {5,5,20,20} gives {5,5,10,10}. With {20,20,30,30}, the max/min step
// gives {20,20,10,10}, which is empty and comes back as all zeros.
RECT RectIntersection(const RECT& a, const RECT& b) {
    RECT r{std::max(a.left, b.left), std::max(a.top, b.top), std::min(a.right, b.right),
           std::min(a.bottom, b.bottom)};
    if (RectIsEmpty(r))
        r = RECT{};
    return r;
}

Region::Region(const RECT& r) {
    SetRect(r);
}

RECT Region::Bounds() const {
    if (rects_.empty())
        return RECT{};
    RECT b = rects_.front();
    for (const RECT& r : rects_) {
        b.left = std::min(b.left, r.left);
        b.top = std::min(b.top, r.top);
        b.right = std::max(b.right, r.right);
        b.bottom = std::max(b.bottom, r.bottom);
    }
    return b;
}

// Points on the right or bottom edge are outside, matching the half-open rectangles.
bool Region::Contains(int x, int y) const {
    for (const RECT& r : rects_)
        if (x >= r.left && x < r.right && y >= r.top && y < r.bottom)
            return true;
    return false;
}

void Region::SetRect(const RECT& r) {
    rects_.clear();
    if (!RectIsEmpty(r))
        rects_.push_back(r);
}

// Pieces of disjoint rectangles, each cut by the same rectangle, stay disjoint.
void Region::Intersect(const RECT& clip) {
    std::vector<RECT> out;
    for (const RECT& r : rects_) {
        RECT i = RectIntersection(r, clip);
        if (!RectIsEmpty(i))
            out.push_back(i);
    }
    rects_ = std::move(out);
}

// Every pair is intersected, so the cost grows with the product of the two counts.
void Region::Intersect(const Region& other) {
    std::vector<RECT> out;
    for (const RECT& a : rects_)
        for (const RECT& b : other.rects_) {
            RECT i = RectIntersection(a, b);
            if (!RectIsEmpty(i))
                out.push_back(i);
        }
    rects_ = std::move(out);
}

void Region::Subtract(const RECT& cut) {
    if (RectIsEmpty(cut))
        return;
    std::vector<RECT> out;
    for (const RECT& r : rects_) {
        RECT i = RectIntersection(r, cut);
        if (RectIsEmpty(i)) {
            out.push_back(r);
            continue;
        }
        // Up to four pieces: above, below, left and right of the cut.
        if (i.top > r.top)
            out.push_back({r.left, r.top, r.right, i.top});
        if (i.bottom < r.bottom)
            out.push_back({r.left, i.bottom, r.right, r.bottom});
        if (i.left > r.left)
            out.push_back({r.left, i.top, i.left, i.bottom});
        if (i.right < r.right)
            out.push_back({i.right, i.top, r.right, i.bottom});
    }
    rects_ = std::move(out);
}

void Region::Unite(const RECT& add) {
    if (RectIsEmpty(add))
        return;
    Subtract(add);  // keeps the rectangles disjoint
    rects_.push_back(add);
}

void Region::Offset(int dx, int dy) {
    for (RECT& r : rects_) {
        r.left += dx;
        r.right += dx;
        r.top += dy;
        r.bottom += dy;
    }
}

}  // namespace platform
