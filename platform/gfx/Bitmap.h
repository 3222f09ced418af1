// A device-independent bitmap: the target of every device context.
//
// Pixels are stored bottom-up as the platform's DIB sections are: the first
// row in memory is the lowest row of the picture; each row is padded to a
// multiple of 4 bytes. Depths:
//   8  one grey byte per pixel (opacity planes)
//   16 5-6-5 words (masks 0xF800, 0x07E0, 0x001F), little-endian
//   24 blue, green, red bytes
// Coordinates given to the pixel accessors are top-down (y = 0 is the top
// row), like every drawing call. The bitmap owns its pixel memory; Bits()
// stays valid for the bitmap's life.
#pragma once

#include <memory>
#include <vector>

#include "platform/Types.h"
#include "platform/gfx/GdiDefs.h"
#include "platform/gfx/GdiObject.h"
#include "platform/gfx/TextMark.h"

namespace platform {

class Bitmap : public GdiObject {
public:
    // Largest side accepted; bigger requests fail instead of exhausting memory.
    static constexpr int kMaxSide = 16384;

    // Null for a depth other than 8, 16, 24, or a side outside 1 … kMaxSide.
    // Pixels start at zero (black).
    static std::unique_ptr<Bitmap> Create(int width, int height, int bitsPerPixel);
    ~Bitmap() override;

    // Wipes and forgets the texts drawn on every bitmap alive: the program
    // is locked and what the screens showed must not stay in memory.
    static void ForgetAllTexts();

    int Width() const { return width_; }
    int Height() const { return height_; }
    int BitsPerPixel() const { return bpp_; }
    int Stride() const { return stride_; }  // bytes per stored row
    size_t ByteSize() const { return pixels_.size(); }

    BYTE* Bits() { return pixels_.data(); }
    const BYTE* Bits() const { return pixels_.data(); }
    // Start of picture row y (top-down), 0 <= y < Height().
    BYTE* Row(int y) { return pixels_.data() + static_cast<size_t>(height_ - 1 - y) * stride_; }
    const BYTE* Row(int y) const {
        return pixels_.data() + static_cast<size_t>(height_ - 1 - y) * stride_;
    }

    bool Contains(int x, int y) const { return x >= 0 && y >= 0 && x < width_ && y < height_; }

    // The stored value: a 5-6-5 word, a grey byte, or 0x00RRGGBB for 24 bits.
    DWORD RawPixel(int x, int y) const;
    void SetRawPixel(int x, int y, DWORD value);
    // The stored value for a colour in this bitmap's format, and back.
    DWORD ToRaw(COLORREF colour) const;
    COLORREF FromRaw(DWORD raw) const;

    // Colour access; outside the bitmap GetPixel answers CLR_INVALID and
    // SetPixel does nothing.
    COLORREF GetPixel(int x, int y) const;
    void SetPixel(int x, int y, COLORREF colour);

    // Texts drawn on this bitmap (see TextMark.h).
    std::vector<TextMark>& TextMarks() { return marks_; }
    const std::vector<TextMark>& TextMarks() const { return marks_; }
    void AddTextMark(TextMark mark);
    // Forgets the texts whose centre lies inside `area`.
    void ForgetTextsIn(const RECT& area);
    // Wipes every text's characters and frees the list's storage.
    void ForgetTexts();

private:
    Bitmap(int width, int height, int bitsPerPixel);

    int width_;
    int height_;
    int bpp_;
    int stride_;
    std::vector<BYTE> pixels_;
    std::vector<TextMark> marks_;
};

}  // namespace platform
