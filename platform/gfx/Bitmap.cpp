/*
 * Owns each bitmap's pixel memory and a list of text marks recording where texts were drawn. Every
 * bitmap enters a shared set when constructed and leaves it when destroyed, which lets
 * ForgetAllTexts reach all live bitmaps. Pixel access turns top-down coordinates into stored rows
 * through Row and packs colours per depth through ToRaw and FromRaw. GetPixel and SetPixel add the
 * bounds check that RawPixel and SetRawPixel leave to the caller.
 */
#include "platform/gfx/Bitmap.h"

#include <algorithm>
#include <unordered_set>

#include "platform/gfx/PixelFormat.h"
#include "secure/Wipe.h"

namespace platform {

namespace {

std::unordered_set<Bitmap*>& LiveBitmaps() {
    static std::unordered_set<Bitmap*> bitmaps;
    return bitmaps;
}

}  // namespace

std::unique_ptr<Bitmap> Bitmap::Create(int width, int height, int bitsPerPixel) {
    if (bitsPerPixel != 8 && bitsPerPixel != 16 && bitsPerPixel != 24)
        return nullptr;
    if (width < 1 || height < 1 || width > kMaxSide || height > kMaxSide)
        return nullptr;
    return std::unique_ptr<Bitmap>(new Bitmap(width, height, bitsPerPixel));
}

Bitmap::Bitmap(int width, int height, int bitsPerPixel)
    : GdiObject(GdiKind::Bitmap),
      width_(width),
      height_(height),
      bpp_(bitsPerPixel),
      stride_(((width * bitsPerPixel + 31) / 32) * 4),
      pixels_(static_cast<size_t>(stride_) * height, 0) {
    LiveBitmaps().insert(this);
}

Bitmap::~Bitmap() {
    // Texts are wiped before the bitmap leaves the live set, so none of its drawn texts outlive
    // it.
    ForgetTexts();
    LiveBitmaps().erase(this);
}

void Bitmap::ForgetAllTexts() {
    for (Bitmap* bitmap : LiveBitmaps())
        bitmap->ForgetTexts();
}

void Bitmap::ForgetTexts() {
    for (TextMark& mark : marks_)
        secure::WipeString(mark.text);
    marks_.clear();
    // Erased marks may have left short texts in the storage past the end.
    secure::Wipe(static_cast<void*>(marks_.data()), marks_.capacity() * sizeof(TextMark));
    // Swapping with an empty vector releases the wiped storage, which clear alone would keep as
    // capacity.
    std::vector<TextMark>().swap(marks_);
}

DWORD Bitmap::RawPixel(int x, int y) const {
    const BYTE* p = Row(y);
    switch (bpp_) {
        case 8:
            return p[x];
        case 16:
            // Low byte first: stored bytes 0x1F, 0xF8 read as 0xF81F.
            return static_cast<DWORD>(p[2 * x] | (p[2 * x + 1] << 8));
        default:
            p += 3 * x;
            // Memory order blue, green, red yields 0x00RRGGBB, the same packing ToRaw produces for
            // 24 bits.
            return static_cast<DWORD>(p[0] | (p[1] << 8) | (p[2] << 16));
    }
}

void Bitmap::SetRawPixel(int x, int y, DWORD value) {
    BYTE* p = Row(y);
    switch (bpp_) {
        case 8:
            p[x] = static_cast<BYTE>(value);
            break;
        case 16:
            p[2 * x] = static_cast<BYTE>(value);
            p[2 * x + 1] = static_cast<BYTE>(value >> 8);
            break;
        default:
            p += 3 * x;
            p[0] = static_cast<BYTE>(value);
            p[1] = static_cast<BYTE>(value >> 8);
            p[2] = static_cast<BYTE>(value >> 16);
    }
}

DWORD Bitmap::ToRaw(COLORREF c) const {
    switch (bpp_) {
        case 8:
            return ColourToGrey(c);
        case 16:
            return ColourTo565(c);
        default:  // blue, green, red in memory order
            return static_cast<DWORD>(GetBValue(c) | (GetGValue(c) << 8) | (GetRValue(c) << 16));
    }
}

COLORREF Bitmap::FromRaw(DWORD raw) const {
    switch (bpp_) {
        case 8:
            return ColourFromGrey(static_cast<BYTE>(raw));
        case 16:
            return ColourFrom565(static_cast<WORD>(raw));
        default:
            return RGB(static_cast<BYTE>(raw >> 16), static_cast<BYTE>(raw >> 8),
                       static_cast<BYTE>(raw));
    }
}

COLORREF Bitmap::GetPixel(int x, int y) const {
    if (!Contains(x, y))
        return CLR_INVALID;
    return FromRaw(RawPixel(x, y));
}

void Bitmap::SetPixel(int x, int y, COLORREF colour) {
    if (Contains(x, y))
        SetRawPixel(x, y, ToRaw(colour));
}

void Bitmap::AddTextMark(TextMark mark) {
    // A text drawn again over the place of older ones replaces them; a
    // smaller text drawn inside a bigger one (a highlighted part) does not.
    const RECT& n = mark.rect;
    // Only marks lying wholly inside the new rectangle go: a new {0,0,100,20} drops an old
    // {10,0,50,20} but keeps an old {0,0,200,20}.
    marks_.erase(std::remove_if(marks_.begin(), marks_.end(),
                                [&](const TextMark& m) {
                                    return m.rect.left >= n.left && m.rect.top >= n.top &&
                                           m.rect.right <= n.right && m.rect.bottom <= n.bottom;
                                }),
                 marks_.end());
    // Bound the list: a program that never clears would otherwise grow it.
    constexpr size_t kMaxMarks = 4096;
    // The oldest mark, at the front, gives way, so the list never holds more than 4096.
    if (marks_.size() >= kMaxMarks)
        marks_.erase(marks_.begin());
    marks_.push_back(std::move(mark));
}

void Bitmap::ForgetTextsIn(const RECT& a) {
    marks_.erase(std::remove_if(marks_.begin(), marks_.end(),
                                [&](const TextMark& m) {
                                    // A mark belongs to the area by its centre, with the right and
                                    // bottom edges excluded: mark {10,10,30,20} has centre (20,15)
                                    // and is kept for area {0,0,20,20}.
                                    const LONG cx = (m.rect.left + m.rect.right) / 2;
                                    const LONG cy = (m.rect.top + m.rect.bottom) / 2;
                                    return cx >= a.left && cx < a.right && cy >= a.top &&
                                           cy < a.bottom;
                                }),
                 marks_.end());
}

}  // namespace platform
