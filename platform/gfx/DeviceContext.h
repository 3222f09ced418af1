// A device context: drawing state over one target bitmap.
//
// A memory context (CreateCompatibleDC) draws into the bitmap selected into
// it (initially a 1 x 1 stock bitmap). A window context draws into the
// screen bitmap at an origin offset, limited to the window's visible
// rectangle; the window manager makes one with CreateWindowDC for GetDC and
// BeginPaint and releases it with DeleteDC / ReleaseDC.
//
// Logical coordinates are those of the caller; device coordinates are the
// target bitmap's. The clip region is kept in device coordinates and always
// lies inside the context's base clip (the window rectangle, or the whole
// bitmap). Selected objects are borrowed: the context only keeps them alive
// while selected (see GdiObject).
#pragma once

#include <vector>

#include "platform/Types.h"
#include "platform/gfx/Bitmap.h"
#include "platform/gfx/Region.h"

namespace platform {

class Brush;
class Pen;
class Font;

class DeviceContext {
public:
    // Memory context; selects the stock 1 x 1 bitmap.
    DeviceContext();
    // Window context over `screen` (not owned; must outlive the context).
    // `origin` is the window's top-left in screen pixels; `clip` the visible
    // part of the window in screen pixels.
    DeviceContext(Bitmap* screen, POINT origin, RECT clip);
    ~DeviceContext();
    DeviceContext(const DeviceContext&) = delete;
    DeviceContext& operator=(const DeviceContext&) = delete;

    // True for a context that exists (not yet deleted).
    static bool IsLive(const DeviceContext* dc);

    bool IsMemory() const { return memory_; }
    Bitmap* Target() const { return target_; }
    POINT Origin() const { return origin_; }

    // Selection; returns the previous object of that kind, or null when
    // `object` is not a selectable live object.
    GdiObject* Select(GdiObject* object);
    Bitmap* SelectedBitmap() const { return target_; }
    Brush* SelectedBrush() const { return brush_; }
    Pen* SelectedPen() const { return pen_; }
    Font* SelectedFont() const { return font_; }

    // Clipping (logical rectangles).
    const Region& Clip() const { return clip_; }
    int IntersectClip(const RECT& logical);
    int ExcludeClip(const RECT& logical);
    // Null region resets the clip to the base clip. Region is in logical
    // coordinates, as for SelectClipRgn.
    int SelectClip(const Region* logical);
    RECT ClipBox() const;  // logical
    int SaveState();
    bool RestoreState(int index);

    // Simple state.
    COLORREF textColour = 0;
    COLORREF bkColour = 0xFFFFFF;
    int bkMode = 2;  // OPAQUE
    POINT penPosition;
    int dpi;

    // Coordinate mapping.
    POINT ToDevice(int x, int y) const { return {x + origin_.x, y + origin_.y}; }
    RECT ToDevice(const RECT& r) const;
    RECT ToLogical(const RECT& r) const;

    // Region complexity codes of the clipping calls.
    static constexpr int kError = 0, kNull = 1, kSimple = 2, kComplex = 3;

private:
    struct State {
        Brush* brush;
        Pen* pen;
        Font* font;
        Bitmap* bitmap;
        Region clip;
        COLORREF textColour, bkColour;
        int bkMode;
        POINT penPosition;
    };
    int Complexity() const;
    void ResetClip();
    void Hold(GdiObject* o);
    void Drop(GdiObject* o);

    bool memory_;
    Bitmap* target_ = nullptr;
    POINT origin_;
    RECT baseClip_;
    Region clip_;
    Brush* brush_ = nullptr;
    Pen* pen_ = nullptr;
    Font* font_ = nullptr;
    std::vector<State> saved_;
};

// Context for the window manager: draws into `screen` (16-bit) at `origin`,
// clipped to `clip` (screen pixels). Release with DeleteDC.
DeviceContext* CreateWindowDC(Bitmap* screen, POINT origin, RECT clip);

// Layer settings shared by all contexts.
int ScreenDpi();  // LOGPIXELSX/Y of new contexts; 96 unless set
void SetScreenDpi(int dpi);
// The density of a screen of that size: 96 for the 176 and 240 classes,
// 128 for the 320 class, 192 for the 480 class (by the shorter side).
int DpiForScreen(int width, int height);

}  // namespace platform
