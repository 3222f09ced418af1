// A decoded picture: a 16-bit 5-6-5 colour section and, for pictures drawn
// with opacity, an 8-bit section of the same size (0 transparent, 255
// opaque). The image owns both sections.
#pragma once

#include <cstddef>

#include "platform/Types.h"

// Decodes picture bytes (PNG) into a new bottom-up section of `bits` per
// pixel (16, 24 or 8; 0 means like the screen, 16). Null on failure; the
// caller owns the result.
HBITMAP DecodeImage(const void* bytes, size_t count, int bits);

class SkinImage {
public:
    SkinImage() = default;
    ~SkinImage() { Reset(); }
    SkinImage(const SkinImage&) = delete;
    SkinImage& operator=(const SkinImage&) = delete;

    // Deletes both sections and clears the size.
    void Reset();
    bool LoadColour(const void* bytes, size_t count);
    // Opacity from a grey picture: (red + 2 x green + blue) / 4 per pixel.
    bool LoadAlpha(const void* bytes, size_t count);
    // Reads a picture file (device path) as the colour.
    bool LoadFile(LPCTSTR path);
    bool Size(int* width, int* height) const;
    // Copies the colour; a width or height of 0 means the image's own.
    void Draw(HDC dc, int x, int y, int width, int height, int sourceX, int sourceY) const;
    // Stretched copy; a null source means the whole image.
    void StretchDraw(HDC dc, const RECT& dest, const RECT* source) const;
    void StretchDraw(HBITMAP target, const RECT& dest, const RECT* source) const;
    bool CreateBlank(int width, int height, bool withAlpha);
    // Blends the colour through the opacity into the top-left corner of a
    // 16-bit section at least as large; nothing without opacity.
    void BlendInto(HBITMAP target) const;
    // Blends the image over what `dc` shows at (x, y), through a 16-bit
    // scratch section of the image's size kept by the caller (re-made when
    // the size differs). Nothing without both sections.
    void DrawBlended(HDC dc, int x, int y, HBITMAP* scratch, int* scratchWidth,
                     int* scratchHeight) const;

    HBITMAP Colour() const { return colour; }
    HBITMAP Alpha() const { return alpha; }
    int Width() const { return width; }
    int Height() const { return height; }

private:
    HBITMAP colour = nullptr;
    HBITMAP alpha = nullptr;
    int width = 0;
    int height = 0;
};
