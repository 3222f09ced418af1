// A memory context over a fresh 16-bit section, for pixel tests.
#pragma once

#include <gtest/gtest.h>

#include <cstring>

#include "platform/gfx/Bitmap.h"
#include "platform/gfx/DeviceContext.h"
#include "platform/gfx/Gdi.h"

// Builds a DIB section of the given depth; 16-bit sections get explicit 5-6-5 bitfield masks, and
// the static_assert checks that the three masks fill bmiColors exactly.
inline HBITMAP MakeDib(int width, int height, int bits) {
    BITMAPINFO info;
    info.bmiHeader.biWidth = width;
    info.bmiHeader.biHeight = height;
    info.bmiHeader.biBitCount = static_cast<WORD>(bits);
    if (bits == 16) {
        info.bmiHeader.biCompression = BI_BITFIELDS;
        const DWORD masks[3] = {0xF800, 0x07E0, 0x001F};
        static_assert(sizeof masks == sizeof info.bmiColors);
        std::memcpy(info.bmiColors, masks, sizeof masks);
    }
    return CreateDIBSection(nullptr, &info, DIB_RGB_COLORS, nullptr, nullptr, 0);
}

// Owns a memory context with its bitmap selected; the destructor puts the original object back
// before deleting the bitmap and the context.
class Canvas {
public:
    Canvas(int width, int height, int bits = 16) {
        dc = CreateCompatibleDC(nullptr);
        bitmap = MakeDib(width, height, bits);
        old = SelectObject(dc, bitmap);
    }
    ~Canvas() {
        SelectObject(dc, old);
        DeleteObject(bitmap);
        DeleteDC(dc);
    }
    // Casts the bitmap handle to a platform::Bitmap pointer, which gives tests raw pixels and text
    // marks.
    platform::Bitmap& Pixels() { return *static_cast<platform::Bitmap*>(bitmap); }
    void Fill(COLORREF c) {
        HBRUSH b = CreateSolidBrush(c);
        RECT r{0, 0, Pixels().Width(), Pixels().Height()};
        FillRect(dc, &r, b);
        DeleteObject(b);
    }
    HDC dc;
    HBITMAP bitmap;
    HGDIOBJ old;
};
