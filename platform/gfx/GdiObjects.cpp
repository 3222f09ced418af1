// Contexts, objects, state and clipping calls of Gdi.h.
#include <cstring>

#include "platform/gfx/Bitmap.h"
#include "platform/gfx/DeviceContext.h"
#include "platform/gfx/DrawTools.h"
#include "platform/gfx/Font.h"
#include "platform/gfx/Gdi.h"
#include "platform/gfx/PixelFormat.h"
#include "platform/gfx/StockObjects.h"

using platform::Bitmap;
using platform::DeviceContext;
using platform::GdiKind;
using platform::GdiObject;
using platform::Region;

namespace {

// Every call that takes an HDC checks it here first, so a deleted or foreign context is refused
// rather than dereferenced.
bool Live(HDC dc) {
    return DeviceContext::IsLive(dc);
}

}  // namespace

HDC CreateCompatibleDC(HDC reference) {
    // A null reference is allowed and gives a context with its own default dpi. A non-null
    // reference that is not live fails.
    if (reference && !Live(reference))
        return nullptr;
    auto* dc = new DeviceContext();
    if (reference)
        dc->dpi = reference->dpi;
    return dc;
}

BOOL DeleteDC(HDC dc) {
    if (!Live(dc))
        return FALSE;
    delete dc;
    return TRUE;
}

int SaveDC(HDC dc) {
    // Gives 0 for a dead context. Otherwise it returns whatever number SaveState hands back, which
    // is the value RestoreDC later takes.
    return Live(dc) ? dc->SaveState() : 0;
}

BOOL RestoreDC(HDC dc, int saved) {
    return Live(dc) && dc->RestoreState(saved) ? TRUE : FALSE;
}

int GetDeviceCaps(HDC dc, int index) {
    if (!Live(dc))
        return 0;
    // Only dpi and the target's size and depth are answered. Both LOGPIXELS indices give the same
    // dpi, and any other index gives 0.
    switch (index) {
        case LOGPIXELSX:
        case LOGPIXELSY:
            return dc->dpi;
        case HORZRES:
            return dc->Target()->Width();
        case VERTRES:
            return dc->Target()->Height();
        case BITSPIXEL:
            return dc->Target()->BitsPerPixel();
        default:
            return 0;
    }
}

HGDIOBJ SelectObject(HDC dc, HGDIOBJ object) {
    if (!Live(dc))
        return nullptr;
    return dc->Select(object);
}

BOOL DeleteObject(HGDIOBJ object) {
    // Delete also returns true for stock objects and for objects still selected, whose destruction
    // is only deferred. So TRUE does not mean the object is gone.
    return GdiObject::Delete(object) ? TRUE : FALSE;
}

HGDIOBJ GetStockObject(int which) {
    return platform::StockObject(which);
}

HGDIOBJ GetCurrentObject(HDC dc, UINT kind) {
    if (!Live(dc))
        return nullptr;
    // The numbers are the OBJ_* values noted beside each case. Regions and any other kind give
    // null.
    switch (kind) {
        case 1:  // OBJ_PEN
            return dc->SelectedPen();
        case 2:  // OBJ_BRUSH
            return dc->SelectedBrush();
        case 6:  // OBJ_FONT
            return dc->SelectedFont();
        case 7:  // OBJ_BITMAP
            return dc->SelectedBitmap();
        default:
            return nullptr;
    }
}

int GetObject(HGDIOBJ object, int size, void* out) {
    // Dead handles give 0, and so do pens and regions, which fall through every branch below.
    if (!GdiObject::IsLive(object))
        return 0;
    if (object->Kind() == GdiKind::Bitmap) {
        auto* b = static_cast<Bitmap*>(object);
        DIBSECTION ds;
        ds.dsBm.bmWidth = b->Width();
        ds.dsBm.bmHeight = b->Height();
        ds.dsBm.bmWidthBytes = b->Stride();
        ds.dsBm.bmBitsPixel = static_cast<WORD>(b->BitsPerPixel());
        ds.dsBm.bmBits = b->Bits();
        ds.dsBmih.biWidth = b->Width();
        ds.dsBmih.biHeight = b->Height();
        ds.dsBmih.biBitCount = static_cast<WORD>(b->BitsPerPixel());
        ds.dsBmih.biSizeImage = static_cast<DWORD>(b->ByteSize());
        // 16-bit bitmaps are described as BI_BITFIELDS with the 5-6-5 masks, the same layout that
        // CreateDIBSection insists on.
        if (b->BitsPerPixel() == 16) {
            ds.dsBmih.biCompression = BI_BITFIELDS;
            ds.dsBitfields[0] = platform::kRedMask565;
            ds.dsBitfields[1] = platform::kGreenMask565;
            ds.dsBitfields[2] = platform::kBlueMask565;
        }
        // A null out only asks for the needed size, the full DIBSECTION.
        if (!out)
            return static_cast<int>(sizeof(DIBSECTION));
        // The buffer size picks the shape. At least a DIBSECTION gets the whole record, at least a
        // BITMAP gets only dsBm, and anything smaller gets 0 with nothing written.
        if (size >= static_cast<int>(sizeof(DIBSECTION))) {
            std::memcpy(out, &ds, sizeof ds);
            return static_cast<int>(sizeof ds);
        }
        if (size >= static_cast<int>(sizeof(BITMAP))) {
            std::memcpy(out, &ds.dsBm, sizeof ds.dsBm);
            return static_cast<int>(sizeof ds.dsBm);
        }
        return 0;
    }
    if (object->Kind() == GdiKind::Font) {
        // Fonts copy out the LOGFONT held by the font. A buffer that is too small yields 0.
        if (!out)
            return static_cast<int>(sizeof(LOGFONT));
        if (size < static_cast<int>(sizeof(LOGFONT)))
            return 0;
        std::memcpy(out, &static_cast<platform::Font*>(object)->Description(), sizeof(LOGFONT));
        return static_cast<int>(sizeof(LOGFONT));
    }
    if (object->Kind() == GdiKind::Brush) {
        if (!out)
            return static_cast<int>(sizeof(LOGBRUSH));
        if (size < static_cast<int>(sizeof(LOGBRUSH)))
            return 0;
        auto* brush = static_cast<platform::Brush*>(object);
        LOGBRUSH lb;
        // Style 1 marks a null brush and 0 a solid one. The colour is reported in both cases.
        lb.lbStyle = brush->IsNull() ? 1 : 0;
        lb.lbColor = brush->Colour();
        std::memcpy(out, &lb, sizeof lb);
        return static_cast<int>(sizeof lb);
    }
    return 0;
}

HBITMAP CreateDIBSection(HDC dc, const BITMAPINFO* info, UINT usage, void** bits, void*, DWORD) {
    // *bits is cleared first, so every failure path below leaves the caller holding null.
    if (bits)
        *bits = nullptr;
    // A null dc is accepted. Only DIB_RGB_COLORS usage is supported.
    if ((dc && !Live(dc)) || !info || usage != DIB_RGB_COLORS)
        return nullptr;
    const BITMAPINFOHEADER& h = info->bmiHeader;
    // A biSize under 40 is shorter than a BITMAPINFOHEADER. Only a single plane is accepted.
    if (h.biSize < 40 || h.biPlanes != 1)
        return nullptr;
    // Top-down sections (negative height) are not offered: every caller
    // asks for bottom-up rows.
    if (h.biHeight <= 0 || h.biWidth <= 0)
        return nullptr;
    // 16-bit sections must use BI_BITFIELDS with exactly the 5-6-5 masks, so 5-5-5 masks (0x7C00,
    // 0x03E0, 0x001F) are refused. Every other depth must be BI_RGB.
    if (h.biBitCount == 16) {
        if (h.biCompression == BI_BITFIELDS) {
            DWORD masks[3];
            // Under BI_BITFIELDS the three DWORD masks sit where bmiColors starts, right after the
            // header.
            std::memcpy(masks, info->bmiColors, sizeof masks);
            if (masks[0] != platform::kRedMask565 || masks[1] != platform::kGreenMask565 ||
                masks[2] != platform::kBlueMask565)
                return nullptr;
        } else if (h.biCompression != BI_RGB) {
            return nullptr;
        }
        // A 16-bit BI_RGB section would be 5-5-5; the layer stores 5-6-5 only.
        if (h.biCompression == BI_RGB)
            return nullptr;
    } else if (h.biCompression != BI_RGB) {
        return nullptr;
    }
    // Bitmap::Create decides which sizes and depths exist. A null result fails the call.
    auto bitmap = Bitmap::Create(h.biWidth, h.biHeight, h.biBitCount);
    if (!bitmap)
        return nullptr;
    if (bits)
        *bits = bitmap->Bits();
    // The caller now owns the bitmap through the handle until DeleteObject, or until its last
    // selection is released after that.
    return bitmap.release();
}

HBITMAP CreateCompatibleBitmap(HDC dc, int width, int height) {
    if (dc && !Live(dc))
        return nullptr;
    // Compatible bitmaps are 16-bit whatever the dc holds. The dc is only checked for liveness.
    return Bitmap::Create(width, height, 16).release();
}

HBITMAP CreateBitmap(int width, int height, UINT planes, UINT bitsPerPixel, const void* bits) {
    if (planes != 1)
        return nullptr;
    auto bitmap = Bitmap::Create(width, height, static_cast<int>(bitsPerPixel));
    if (!bitmap)
        return nullptr;
    // Given pixels are top-down rows, each padded to an even byte count.
    if (bits) {
        const BYTE* src = static_cast<const BYTE*>(bits);
        // Each source row is padded to an even byte count, but only `copy` bytes of it are taken.
        // For example, width 3 at 8 bpp gives a stride of (24+15)/16*2 = 4 while 3 bytes are
        // copied.
        const int rowBytes = ((width * static_cast<int>(bitsPerPixel) + 15) / 16) * 2;
        const int copy = (width * static_cast<int>(bitsPerPixel) + 7) / 8;
        for (int y = 0; y < height; ++y)
            std::memcpy(bitmap->Row(y), src + static_cast<size_t>(y) * rowBytes, copy);
    }
    return bitmap.release();
}

HBRUSH CreateSolidBrush(COLORREF colour) {
    // The mask drops the top byte of the COLORREF, so only the 0x00BBGGRR part is stored.
    return new platform::Brush(colour & 0xFFFFFF, false);
}

HBRUSH GetSysColorBrush(int index) {
    return platform::SysColourBrush(index);
}

COLORREF GetSysColor(int index) {
    return platform::SysColour(index);
}

HPEN CreatePen(int style, int width, COLORREF colour) {
    // Only the solid, dash and null styles exist. Any other style fails with null.
    if (style != PS_SOLID && style != PS_DASH && style != PS_NULL)
        return nullptr;
    return new platform::Pen(style, width, colour & 0xFFFFFF);
}

COLORREF SetTextColor(HDC dc, COLORREF colour) {
    // CLR_INVALID marks a dead context. The stored colour is masked to 24 bits, so GetTextColor
    // returns the masked value.
    if (!Live(dc))
        return CLR_INVALID;
    COLORREF old = dc->textColour;
    dc->textColour = colour & 0xFFFFFF;
    return old;
}

COLORREF GetTextColor(HDC dc) {
    return Live(dc) ? dc->textColour : CLR_INVALID;
}

COLORREF SetBkColor(HDC dc, COLORREF colour) {
    if (!Live(dc))
        return CLR_INVALID;
    COLORREF old = dc->bkColour;
    dc->bkColour = colour & 0xFFFFFF;
    return old;
}

COLORREF GetBkColor(HDC dc) {
    return Live(dc) ? dc->bkColour : CLR_INVALID;
}

int SetBkMode(HDC dc, int mode) {
    // A mode other than TRANSPARENT or OPAQUE returns 0 and leaves the mode as it was, just as a
    // dead context does.
    if (!Live(dc) || (mode != TRANSPARENT && mode != OPAQUE))
        return 0;
    int old = dc->bkMode;
    dc->bkMode = mode;
    return old;
}

int GetBkMode(HDC dc) {
    return Live(dc) ? dc->bkMode : 0;
}

int IntersectClipRect(HDC dc, int left, int top, int right, int bottom) {
    // The result is whatever the context's clip operation reports.
    return Live(dc) ? dc->IntersectClip({left, top, right, bottom}) : ERROR;
}

int ExcludeClipRect(HDC dc, int left, int top, int right, int bottom) {
    return Live(dc) ? dc->ExcludeClip({left, top, right, bottom}) : ERROR;
}

int SelectClipRgn(HDC dc, HRGN region) {
    if (!Live(dc))
        return ERROR;
    // A null region is passed on as nullptr. A non-null one must be a live region.
    if (region && !GdiObject::IsLive(region, GdiKind::Region))
        return ERROR;
    return dc->SelectClip(region ? &static_cast<platform::RegionObject*>(region)->region : nullptr);
}

int GetClipBox(HDC dc, RECT* out) {
    if (!Live(dc) || !out)
        return ERROR;
    *out = dc->ClipBox();
    const auto& rects = dc->Clip().Rects();
    // The clip is classified by its rectangle count: none gives NULLREGION, one gives SIMPLEREGION
    // and more give COMPLEXREGION.
    return rects.empty() ? NULLREGION : rects.size() == 1 ? SIMPLEREGION : COMPLEXREGION;
}

HRGN CreateRectRgn(int left, int top, int right, int bottom) {
    return new platform::RegionObject(RECT{left, top, right, bottom});
}

HRGN CreateRectRgnIndirect(const RECT* r) {
    return r ? CreateRectRgn(r->left, r->top, r->right, r->bottom) : nullptr;
}

int CombineRgn(HRGN dest, HRGN a, HRGN b, int mode) {
    // dest and a must be live regions. b is checked only for modes that read it, so RGN_COPY
    // ignores b.
    if (!GdiObject::IsLive(dest, GdiKind::Region) || !GdiObject::IsLive(a, GdiKind::Region))
        return ERROR;
    Region* d = &static_cast<platform::RegionObject*>(dest)->region;
    const Region* ra = &static_cast<platform::RegionObject*>(a)->region;
    // The result is built in a temporary, so dest can be the same region as a or b without being
    // overwritten halfway through.
    Region result;
    result.SetRects(ra->Rects());
    if (mode != RGN_COPY) {
        if (!GdiObject::IsLive(b, GdiKind::Region))
            return ERROR;
        const Region* rb = &static_cast<platform::RegionObject*>(b)->region;
        switch (mode) {
            case RGN_AND:
                result.Intersect(*rb);
                break;
            case RGN_OR:
                // Union and difference apply each of b's rectangles in turn.
                for (const RECT& r : rb->Rects())
                    result.Unite(r);
                break;
            case RGN_DIFF:
                for (const RECT& r : rb->Rects())
                    result.Subtract(r);
                break;
            // An unknown mode returns ERROR and leaves dest untouched, because dest is only
            // written after the switch.
            default:
                return ERROR;
        }
    }
    d->SetRects(result.Rects());
    // Classifies dest the same way GetClipBox classifies the clip.
    return d->IsEmpty() ? NULLREGION : d->Rects().size() == 1 ? SIMPLEREGION : COMPLEXREGION;
}
