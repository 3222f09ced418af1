/*
 * Keeps each context's drawing state over one target bitmap and counts a selection reference on
 * each object it selects or saves, so deleting an object while selected does not free it under the
 * context. Hold adds a reference, and Drop releases one when a selection is replaced, a saved
 * state is discarded or the context is destroyed. Clipping offsets logical rectangles by the
 * origin into device coordinates. A shared set of live contexts lets IsLive reject pointers to
 * deleted ones.
 */
#include "platform/gfx/DeviceContext.h"

#include <unordered_set>

#include "platform/gfx/DrawTools.h"
#include "platform/gfx/Font.h"
#include "platform/gfx/GdiDefs.h"
#include "platform/gfx/StockObjects.h"

namespace platform {
namespace {

int g_screenDpi = 96;

std::unordered_set<const DeviceContext*>& LiveContexts() {
    static std::unordered_set<const DeviceContext*> live;
    return live;
}

RECT Offset(RECT r, int dx, int dy) {
    return {r.left + dx, r.top + dy, r.right + dx, r.bottom + dy};
}

}  // namespace

int ScreenDpi() {
    return g_screenDpi;
}
void SetScreenDpi(int dpi) {
    // Zero or negative falls back to 96; contexts made earlier keep the dpi they copied when
    // constructed.
    g_screenDpi = dpi > 0 ? dpi : 96;
}

int DpiForScreen(int width, int height) {
    // The class goes by the shorter side: 240 x 320 gives 96, 320 x 480 gives 128, and 480 x 800
    // gives 192.
    const int shorter = width < height ? width : height;
    if (shorter >= 480)
        return 192;
    if (shorter >= 320)
        return 128;
    return 96;
}

bool DeviceContext::IsLive(const DeviceContext* dc) {
    return dc && LiveContexts().count(dc) != 0;
}

DeviceContext::DeviceContext() : dpi(g_screenDpi), memory_(true) {
    LiveContexts().insert(this);
    target_ = StockBitmap();
    Hold(target_);
    baseClip_ = {0, 0, target_->Width(), target_->Height()};
    Select(StockBrush(WHITE_BRUSH));
    Select(StockPen(BLACK_PEN));
    Select(StockFont());
    ResetClip();
}

DeviceContext::DeviceContext(Bitmap* screen, POINT origin, RECT clip)
    : dpi(g_screenDpi), memory_(false), target_(screen), origin_(origin) {
    LiveContexts().insert(this);
    Hold(target_);
    // The visible rectangle is cut to the screen bitmap, so a window partly off screen never clips
    // outside its pixels.
    baseClip_ = RectIntersection(clip, RECT{0, 0, screen->Width(), screen->Height()});
    Select(StockBrush(WHITE_BRUSH));
    Select(StockPen(BLACK_PEN));
    Select(StockFont());
    ResetClip();
}

DeviceContext::~DeviceContext() {
    LiveContexts().erase(this);
    // Saved states hold their own references from SaveState, released here before the current
    // selection's.
    while (!saved_.empty()) {
        State& s = saved_.back();
        Drop(s.brush);
        Drop(s.pen);
        Drop(s.font);
        Drop(s.bitmap);
        saved_.pop_back();
    }
    Drop(brush_);
    Drop(pen_);
    Drop(font_);
    Drop(target_);
}

void DeviceContext::Hold(GdiObject* o) {
    if (o)
        o->AddSelection();
}

void DeviceContext::Drop(GdiObject* o) {
    if (o)
        GdiObject::ReleaseSelection(o);
}

GdiObject* DeviceContext::Select(GdiObject* object) {
    if (!GdiObject::IsLive(object))
        return nullptr;
    GdiObject* previous = nullptr;
    switch (object->Kind()) {
        case GdiKind::Bitmap:
            // A window context's target is the screen, so a bitmap cannot be selected into it;
            // nothing changes and null comes back.
            if (!memory_)
                return nullptr;
            previous = target_;
            Hold(object);
            target_ = static_cast<Bitmap*>(object);
            baseClip_ = {0, 0, target_->Width(), target_->Height()};
            ResetClip();
            break;
        case GdiKind::Brush:
            previous = brush_;
            Hold(object);
            brush_ = static_cast<Brush*>(object);
            break;
        case GdiKind::Pen:
            previous = pen_;
            Hold(object);
            pen_ = static_cast<Pen*>(object);
            break;
        case GdiKind::Font:
            previous = font_;
            Hold(object);
            font_ = static_cast<Font*>(object);
            break;
        case GdiKind::Region:
            // A region is copied into the clip rather than held, so it is returned itself and no
            // reference changes.
            SelectClip(&static_cast<RegionObject*>(object)->region);
            return object;
    }
    // The caller gets the previous object back, so it must stay alive for
    // now even if it was deleted while selected; release it after handing over.
    Drop(previous);
    // If releasing leaves the previous object no longer live, as after its deletion while
    // selected, the caller gets null.
    return GdiObject::IsLive(previous) ? previous : nullptr;
}

RECT DeviceContext::ToDevice(const RECT& r) const {
    return Offset(r, origin_.x, origin_.y);
}
RECT DeviceContext::ToLogical(const RECT& r) const {
    return Offset(r, -origin_.x, -origin_.y);
}

void DeviceContext::ResetClip() {
    clip_.SetRect(baseClip_);
}

int DeviceContext::Complexity() const {
    if (clip_.IsEmpty())
        return kNull;
    return clip_.Rects().size() == 1 ? kSimple : kComplex;
}

int DeviceContext::IntersectClip(const RECT& logical) {
    clip_.Intersect(ToDevice(logical));
    return Complexity();
}

int DeviceContext::ExcludeClip(const RECT& logical) {
    clip_.Subtract(ToDevice(logical));
    return Complexity();
}

int DeviceContext::SelectClip(const Region* logical) {
    if (!logical) {
        ResetClip();
        return Complexity();
    }
    // A new region replaces the current clip instead of narrowing it, then is offset and cut to
    // the base clip.
    Region device;
    device.SetRects(logical->Rects());
    device.Offset(origin_.x, origin_.y);
    device.Intersect(baseClip_);
    clip_.SetRects(device.Rects());
    return Complexity();
}

RECT DeviceContext::ClipBox() const {
    return ToLogical(clip_.Bounds());
}

int DeviceContext::SaveState() {
    // The clip is copied, and each Hold below gives the saved state its own reference, so later
    // selections cannot release these objects.
    State s{brush_, pen_, font_, target_, Region(), textColour, bkColour, bkMode, penPosition};
    s.clip.SetRects(clip_.Rects());
    Hold(brush_);
    Hold(pen_);
    Hold(font_);
    Hold(target_);
    saved_.push_back(std::move(s));
    return static_cast<int>(saved_.size());
}

bool DeviceContext::RestoreState(int index) {
    const int count = static_cast<int>(saved_.size());
    // A negative index counts back from the newest: with 3 saved, -1 is 3 and -2 is 2. Restoring 2
    // discards state 3, applies state 2 and removes it, leaving 1 saved.
    const int target = index < 0 ? count + index + 1 : index;
    if (target < 1 || target > count)
        return false;
    while (static_cast<int>(saved_.size()) > target) {
        State& s = saved_.back();
        Drop(s.brush);
        Drop(s.pen);
        Drop(s.font);
        Drop(s.bitmap);
        saved_.pop_back();
    }
    State s = std::move(saved_.back());
    saved_.pop_back();
    // The saved references become the selected ones.
    Drop(brush_);
    Drop(pen_);
    Drop(font_);
    Drop(target_);
    brush_ = s.brush;
    pen_ = s.pen;
    font_ = s.font;
    target_ = s.bitmap;
    // Only a memory context's base clip follows the restored bitmap; a window context keeps its
    // window rectangle.
    baseClip_ = memory_ ? RECT{0, 0, target_->Width(), target_->Height()} : baseClip_;
    clip_.SetRects(s.clip.Rects());
    textColour = s.textColour;
    bkColour = s.bkColour;
    bkMode = s.bkMode;
    penPosition = s.penPosition;
    return true;
}

DeviceContext* CreateWindowDC(Bitmap* screen, POINT origin, RECT clip) {
    if (!GdiObject::IsLive(screen, GdiKind::Bitmap))
        return nullptr;
    return new DeviceContext(screen, origin, clip);
}

}  // namespace platform
