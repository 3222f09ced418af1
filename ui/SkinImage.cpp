/*
 * Holds a skin picture as a 16-bit colour DIB with an optional 8-bit opacity DIB, loaded from PNG
 * bytes or a file. Width and height come from the colour bitmap and bound every copy. DrawBlended
 * copies the screen under the picture into a caller-kept scratch bitmap, blends the picture over
 * it and copies the result back.
 */
#include "ui/SkinImage.h"

#include <algorithm>
#include <vector>

#include "platform/gfx/Gdi.h"
#include "platform/gfx/PngDecoder.h"
#include "platform/gfx/ScopedGdi.h"
#include "ui/CustomControl.h"
#include "ui/PackFile.h"
#include "ui/pack/Blend565.h"

namespace {

// Largest picture file read whole.
constexpr std::uint64_t kMaxPictureFile = 64u << 20;

// Succeeds only for a DIB section whose pixel bits are reachable, so the plane helpers get a real
// buffer.
bool Section(HBITMAP bitmap, DIBSECTION* out) {
    return bitmap && GetObject(bitmap, sizeof(DIBSECTION), out) == sizeof(DIBSECTION) &&
           out->dsBm.bmBits;
}

ui::pack::Plane PlaneOf(const DIBSECTION& ds) {
    return ui::pack::BottomUpPlane(static_cast<std::uint8_t*>(ds.dsBm.bmBits), ds.dsBm.bmWidth,
                                   ds.dsBm.bmHeight, ds.dsBm.bmBitsPixel);
}

ui::pack::ConstPlane ConstPlaneOf(const DIBSECTION& ds) {
    return ui::pack::BottomUpPlane(static_cast<const std::uint8_t*>(ds.dsBm.bmBits),
                                   ds.dsBm.bmWidth, ds.dsBm.bmHeight, ds.dsBm.bmBitsPixel);
}

}  // namespace

HBITMAP DecodeImage(const void* bytes, size_t count, int bits) {
    if (!bytes || count == 0)
        return nullptr;
    // A bits value of 0 asks for 16; the caller receives the decoded bitmap and must delete it.
    auto bitmap = platform::DecodePng(bytes, count, bits == 0 ? 16 : bits);
    return bitmap.release();
}

void SkinImage::Reset() {
    if (colour)
        DeleteObject(colour);
    if (alpha)
        DeleteObject(alpha);
    colour = alpha = nullptr;
    width = height = 0;
}

bool SkinImage::LoadColour(const void* bytes, size_t count) {
    // The old colour bitmap is replaced only after the new one decodes, so a bad picture leaves
    // the image as it was.
    HBITMAP decoded = DecodeImage(bytes, count, 16);
    if (!decoded)
        return false;
    if (colour)
        DeleteObject(colour);
    colour = decoded;
    BITMAP bm;
    GetObject(colour, sizeof(bm), &bm);
    width = bm.bmWidth;
    height = bm.bmHeight;
    return true;
}

bool SkinImage::LoadAlpha(const void* bytes, size_t count) {
    // An undecodable opacity picture is only reported; nothing is written
    // anywhere for inspection.
    HBITMAP rgb = DecodeImage(bytes, count, 24);
    if (!rgb)
        return false;
    DIBSECTION source;
    bool ok = false;
    if (Section(rgb, &source)) {
        // The opacity plane is an 8-bit DIB of the decoded size; if its creation or the conversion
        // fails, it is deleted and the previous opacity stays.
        HBITMAP grey = CustomControl::CreateDib(source.dsBm.bmWidth, source.dsBm.bmHeight, 8);
        DIBSECTION target;
        if (Section(grey, &target) &&
            ui::pack::OpacityFromBgr24(ConstPlaneOf(source), PlaneOf(target))) {
            if (alpha)
                DeleteObject(alpha);
            alpha = grey;
            ok = true;
        } else if (grey) {
            DeleteObject(grey);
        }
    }
    // The 24-bit decode serves only as the source for the conversion and is freed on every path.
    DeleteObject(rgb);
    return ok;
}

bool SkinImage::LoadFile(LPCTSTR path) {
    std::vector<std::uint8_t> bytes;
    // Files over 64 MiB are refused before reading; only the colour picture can come from a file.
    if (!ui::ReadWholeFile(path, bytes, kMaxPictureFile))
        return false;
    return LoadColour(bytes.data(), bytes.size());
}

bool SkinImage::Size(int* w, int* h) const {
    if (!colour)
        return false;
    if (w)
        *w = width;
    if (h)
        *h = height;
    return true;
}

void SkinImage::Draw(HDC dc, int x, int y, int w, int h, int sourceX, int sourceY) const {
    if (!colour)
        return;
    platform::MemoryDC memory(dc);
    platform::ScopedSelect select(memory, colour);
    w = w ? w : width;
    h = h ? h : height;
    BitBlt(dc, x, y, w, h, memory, sourceX, sourceY, SRCCOPY);
    // A screen larger than the picture: what it does not reach takes the
    // colour of its bottom-right corner instead of staying unpainted.
    const int coveredW = std::clamp(width - sourceX, 0, w);
    const int coveredH = std::clamp(height - sourceY, 0, h);
    if (coveredW < w || coveredH < h) {
        platform::GdiOwner<HBRUSH> brush(CreateSolidBrush(GetPixel(memory, width - 1, height - 1)));
        const RECT right{x + coveredW, y, x + w, y + h};
        const RECT below{x, y + coveredH, x + coveredW, y + h};
        if (coveredW < w)
            FillRect(dc, &right, brush);
        if (coveredH < h)
            FillRect(dc, &below, brush);
    }
}

void SkinImage::StretchDraw(HDC dc, const RECT& dest, const RECT* source) const {
    if (!colour)
        return;
    const RECT whole{0, 0, width, height};
    const RECT& s = source ? *source : whole;
    platform::MemoryDC memory(dc);
    platform::ScopedSelect select(memory, colour);
    StretchBlt(dc, dest.left, dest.top, dest.right - dest.left, dest.bottom - dest.top, memory,
               s.left, s.top, s.right - s.left, s.bottom - s.top, SRCCOPY);
}

void SkinImage::StretchDraw(HBITMAP target, const RECT& dest, const RECT* source) const {
    if (!target)
        return;
    // The target is selected into a memory DC so that the picture is stretched straight into its
    // pixels.
    platform::MemoryDC memory(nullptr);
    platform::ScopedSelect select(memory, target);
    StretchDraw(memory, dest, source);
}

bool SkinImage::CreateBlank(int w, int h, bool withAlpha) {
    Reset();
    colour = CustomControl::CreateDib(w, h, 16);
    if (!colour)
        return false;
    width = w;
    height = h;
    if (withAlpha) {
        alpha = CustomControl::CreateDib(w, h, 8);
        if (!alpha)
            return false;
    }
    return true;
}

void SkinImage::BlendInto(HBITMAP target) const {
    DIBSECTION t, c, a;
    // Blending needs all three to be DIB sections: a 16-bit target and colour and an 8-bit
    // opacity. Any other combination leaves the target untouched.
    if (!alpha || !Section(target, &t) || !Section(colour, &c) || !Section(alpha, &a))
        return;
    if (t.dsBm.bmBitsPixel != 16 || c.dsBm.bmBitsPixel != 16 || a.dsBm.bmBitsPixel != 8)
        return;
    ui::pack::BlendInto(PlaneOf(t), ConstPlaneOf(c), ConstPlaneOf(a));
}

void SkinImage::DrawBlended(HDC dc, int x, int y, HBITMAP* scratch, int* scratchWidth,
                            int* scratchHeight) const {
    if (!colour || !alpha)
        return;
    // The scratch bitmap belongs to the caller and is reused while it matches the picture size;
    // otherwise it is replaced and its size recorded, or zeroed when creation fails.
    if (!*scratch || *scratchWidth != width || *scratchHeight != height) {
        if (*scratch)
            DeleteObject(*scratch);
        *scratch = CustomControl::CreateDib(width, height, 16);
        *scratchWidth = *scratch ? width : 0;
        *scratchHeight = *scratch ? height : 0;
        if (!*scratch)
            return;
    }
    platform::MemoryDC memory(dc);
    platform::ScopedSelect select(memory, *scratch);
    // The screen under the picture is copied first, so the blend mixes the picture over what is
    // already drawn there.
    BitBlt(memory, 0, 0, width, height, dc, x, y, SRCCOPY);
    select.Restore();  // the blend writes the bitmap's pixels unselected
    BlendInto(*scratch);
    // Selected again so the blended result can be copied back to the same place.
    platform::ScopedSelect blended(memory, *scratch);
    BitBlt(dc, x, y, width, height, memory, 0, 0, SRCCOPY);
}
