/*
 * Builds fonts from LOGFONT descriptions on top of faces that FontLibrary shares. Create picks a
 * face and a pixel em, and each Font owns private FT_Size objects: one for its face and one for
 * each fallback face it uses, so fonts sharing a face keep separate sizes. Glyphs are rendered on
 * first request into 8-bit coverage bitmaps and cached by code point, and Advance, Metrics and
 * Advances all read from that cache. Because faces are shared while sizes belong to one Font, each
 * render first activates this Font's size on the face.
 */
#include "platform/gfx/Font.h"

#include <algorithm>
#include <cmath>

#include FT_SIZES_H
#include FT_OUTLINE_H
#include FT_GLYPH_H

#include "platform/gfx/FontLibrary.h"
#include "platform/gfx/Utf.h"

namespace platform {
namespace {

// Em in pixels used when lfHeight is 0; every requested height is clamped to kMaxEm.
constexpr int kDefaultEm = 12;
constexpr int kMaxEm = 1000;

// FT_Set_Pixel_Sizes acts on the face's active size, so the new size is activated first and stays
// active on return; on failure it is released and null is returned.
FT_Size NewSize(FT_Face face, int em) {
    FT_Size size = nullptr;
    if (FT_New_Size(face, &size) != 0)
        return nullptr;
    FT_Activate_Size(size);
    if (FT_Set_Pixel_Sizes(face, 0, static_cast<FT_UInt>(em)) != 0) {
        FT_Done_Size(size);
        return nullptr;
    }
    return size;
}

}  // namespace

std::unique_ptr<Font> Font::Create(const LOGFONT& d) {
    std::u16string face16;
    for (int i = 0; i < LF_FACESIZE && d.lfFaceName[i]; ++i)
        face16 += d.lfFaceName[i];
    const bool bold = d.lfWeight >= FW_SEMIBOLD;
    FT_Face face = FontLibrary::Instance().Match(Utf16ToUtf8(face16), bold, d.lfItalic != 0);
    if (!face)
        return nullptr;
    int em = kDefaultEm;
    // A negative height is the em itself; the negation is compared in 64 bits so the most negative
    // LONG cannot overflow before the clamp.
    if (d.lfHeight < 0) {
        em = -static_cast<int64_t>(d.lfHeight) > kMaxEm ? kMaxEm : -d.lfHeight;
    } else if (d.lfHeight > 0) {
        // A cell height: scale so that ascent plus descent fills it.
        const int cellUnits = face->ascender - face->descender;
        const int64_t h = std::min<int64_t>(d.lfHeight, kMaxEm);
        // Example: lfHeight 20 with units_per_EM 2048, ascender 1901 and descender -483 gives
        // cellUnits 2384 and em 20 * 2048 / 2384 = 17.
        em = cellUnits > 0 ? static_cast<int>(h * face->units_per_EM / cellUnits)
                           : static_cast<int>(h);
    }
    // Keeps at least a one-pixel em, for instance when a tiny cell height rounds down to 0.
    em = std::max(em, 1);
    FT_Size size = NewSize(face, em);
    if (!size)
        return nullptr;
    return std::unique_ptr<Font>(new Font(d, face, size, em));
}

// Synthetic emboldening is used only when a bold weight was asked for and the matched face is not
// bold itself.
Font::Font(const LOGFONT& description, FT_Face face, FT_Size size, int em)
    : GdiObject(GdiKind::Font),
      description_(description),
      face_(face),
      size_(size),
      em_(em),
      antialias_(description.lfQuality != NONANTIALIASED_QUALITY),
      embolden_(description.lfWeight >= FW_SEMIBOLD && !(face->style_flags & FT_STYLE_FLAG_BOLD)) {
    // Size metrics are 26.6 fixed point, and adding 63 before the shift rounds up, so 10.1 pixels
    // of ascent counts as 11. If rounding leaves the cell shorter than the em, the ascent is
    // raised so Height() is never below em_.
    ascent_ = static_cast<int>((size->metrics.ascender + 63) >> 6);
    descent_ = static_cast<int>((-size->metrics.descender + 63) >> 6);
    if (ascent_ + descent_ < em_)
        ascent_ = em_ - descent_;
}

// Only sizes are released here; faces belong to FontLibrary and stay open.
Font::~Font() {
    FT_Done_Size(size_);
    for (auto& [face, size] : fallbackSizes_)
        FT_Done_Size(size);
}

TEXTMETRIC Font::Metrics() const {
    TEXTMETRIC m;
    m.tmHeight = Height();
    m.tmAscent = ascent_;
    m.tmDescent = descent_;
    // The constructor keeps Height() at or above em_, so this is the cell space beyond the em.
    m.tmInternalLeading = std::max(0, Height() - em_);
    m.tmExternalLeading = 0;
    m.tmWeight = description_.lfWeight ? description_.lfWeight : FW_NORMAL;
    // Advance fills the glyph cache, which is why this const method needs a mutable self.
    Font* self = const_cast<Font*>(this);
    m.tmAveCharWidth = self->Advance(U'x');
    m.tmMaxCharWidth = std::max(self->Advance(U'W'), self->Advance(U'M'));
    return m;
}

// Returns a reference into glyphs_; insertions into an unordered_map do not move existing
// elements, so earlier references stay valid while the font lives.
const Glyph& Font::GlyphFor(char32_t ch) {
    auto it = glyphs_.find(ch);
    if (it != glyphs_.end())
        return it->second;
    FT_Face face = face_;
    FT_Size size = size_;
    // A fallback is looked up only for printable code points that the primary face maps to glyph
    // 0; if no fallback exists or its size cannot be made, the primary face renders its
    // missing-glyph shape.
    if (FT_Get_Char_Index(face_, ch) == 0 && ch >= 0x20) {
        if (FT_Face other =
                FontLibrary::Instance().FallbackFor(ch, description_.lfWeight >= FW_SEMIBOLD)) {
            auto s = fallbackSizes_.find(other);
            if (s == fallbackSizes_.end()) {
                // Each fallback face gets its own size at this font's em, made once and released
                // in the destructor.
                FT_Size made = NewSize(other, em_);
                if (made)
                    s = fallbackSizes_.emplace(other, made).first;
            }
            if (s != fallbackSizes_.end()) {
                face = other;
                size = s->second;
            }
        }
    }
    return glyphs_.emplace(ch, Render(face, size, ch)).first->second;
}

Glyph Font::Render(FT_Face face, FT_Size size, char32_t ch) {
    Glyph g;
    // Control characters take no room and draw nothing.
    if (ch < 0x20 || ch == 0x7F)
        return g;
    // Faces are shared, so this Font's size must be active before the glyph is loaded.
    FT_Activate_Size(size);
    const FT_Int32 load =
        FT_LOAD_DEFAULT | (antialias_ ? FT_LOAD_TARGET_LIGHT : FT_LOAD_TARGET_MONO);
    if (FT_Load_Char(face, ch, load) != 0)
        return g;
    FT_GlyphSlot slot = face->glyph;
    if (embolden_ && slot->format == FT_GLYPH_FORMAT_OUTLINE) {
        // Strength is one 24th of the em in 26.6 units, at least one pixel: a 12-pixel em gives
        // 768 / 24 = 32, raised to 64. The advance grows by the same amount so emboldened glyphs
        // do not crowd.
        const FT_Pos strength =
            std::max<FT_Pos>(64, FT_MulFix(face->units_per_EM, size->metrics.y_scale) / 24);
        FT_Outline_Embolden(&slot->outline, strength);
        slot->advance.x += strength;
    }
    // Adding 32 before the shift rounds the advance to the nearest whole pixel.
    g.advance = static_cast<int>((slot->advance.x + 32) >> 6);
    if (FT_Render_Glyph(slot, antialias_ ? FT_RENDER_MODE_LIGHT : FT_RENDER_MODE_MONO) != 0)
        return g;
    const FT_Bitmap& bm = slot->bitmap;
    g.left = slot->bitmap_left;
    g.top = slot->bitmap_top;
    g.width = static_cast<int>(bm.width);
    g.height = static_cast<int>(bm.rows);
    g.coverage.assign(static_cast<size_t>(g.width) * g.height, 0);
    for (int y = 0; y < g.height; ++y) {
        // Rows lie pitch bytes apart, which may be more than the width.
        const unsigned char* row = bm.buffer + static_cast<ptrdiff_t>(y) * bm.pitch;
        for (int x = 0; x < g.width; ++x) {
            // Mono bitmaps pack eight pixels per byte with the most significant bit leftmost; each
            // is widened to 0 or 255.
            BYTE v = bm.pixel_mode == FT_PIXEL_MODE_MONO
                         ? ((row[x >> 3] >> (7 - (x & 7))) & 1) * 255
                         : row[x];
            g.coverage[static_cast<size_t>(y) * g.width + x] = v;
        }
    }
    return g;
}

std::vector<int> Font::Advances(std::u16string_view text) {
    // Units that do not start a code point, such as a trailing surrogate, keep 0.
    std::vector<int> out(text.size(), 0);
    for (size_t i = 0; i < text.size();) {
        int units = 1;
        const char32_t cp = CodePointAt(text, i, &units);
        out[i] = Advance(cp);
        i += units;
    }
    return out;
}

}  // namespace platform
