// Brushes and pens: the simple drawing objects a context selects.
#pragma once

#include "platform/Types.h"
#include "platform/gfx/GdiObject.h"

namespace platform {

class Brush : public GdiObject {
public:
    // A null brush paints nothing (the hollow stock brush).
    Brush(COLORREF colour, bool null) : GdiObject(GdiKind::Brush), colour_(colour), null_(null) {}
    COLORREF Colour() const { return colour_; }
    bool IsNull() const { return null_; }

private:
    COLORREF colour_;
    bool null_;
};

class Pen : public GdiObject {
public:
    Pen(int style, int width, COLORREF colour)
        : GdiObject(GdiKind::Pen), style_(style), width_(width < 1 ? 1 : width), colour_(colour) {}
    int Style() const { return style_; }
    int Width() const { return width_; }
    COLORREF Colour() const { return colour_; }
    bool IsNull() const { return style_ == 5; }  // PS_NULL

private:
    int style_;
    int width_;
    COLORREF colour_;
};

}  // namespace platform
