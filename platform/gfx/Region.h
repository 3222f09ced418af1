// A set of pixels made of non-overlapping rectangles: the clipping region of
// a device context, and (as RegionObject) the object behind HRGN.
#pragma once

#include <vector>

#include "platform/Types.h"
#include "platform/gfx/GdiObject.h"

namespace platform {

class Region {
public:
    Region() = default;
    explicit Region(const RECT& r);

    const std::vector<RECT>& Rects() const { return rects_; }
    bool IsEmpty() const { return rects_.empty(); }
    RECT Bounds() const;  // empty rectangle for an empty region
    bool Contains(int x, int y) const;

    void SetRect(const RECT& r);
    void SetRects(std::vector<RECT> rects) { rects_ = std::move(rects); }
    void Intersect(const RECT& r);
    void Intersect(const Region& other);
    void Subtract(const RECT& r);
    void Unite(const RECT& r);
    void Offset(int dx, int dy);

private:
    std::vector<RECT> rects_;
};

class RegionObject : public GdiObject {
public:
    explicit RegionObject(const RECT& r) : GdiObject(GdiKind::Region), region(r) {}
    Region region;
};

bool RectIsEmpty(const RECT& r);
RECT RectIntersection(const RECT& a, const RECT& b);

}  // namespace platform
