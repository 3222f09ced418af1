// A font made from a LOGFONT description: one FreeType face at one pixel
// size, with its rendered glyphs cached.
//
// Advances are whole pixels, and measuring and drawing use the same
// advances, so a measured width is exactly the drawn width.
#pragma once

#include <memory>
#include <string_view>
#include <unordered_map>
#include <vector>

#include <ft2build.h>
#include FT_FREETYPE_H

#include "platform/gfx/GdiDefs.h"
#include "platform/gfx/GdiObject.h"

namespace platform {

struct Glyph {
    int advance = 0;  // pixels to the next character
    int left = 0;     // bitmap offset from the pen position
    int top = 0;      // bitmap top above the baseline
    int width = 0;
    int height = 0;
    std::vector<BYTE> coverage;  // width × height, 0 … 255
};

class Font : public GdiObject {
public:
    // Null when no face can be found or sized.
    static std::unique_ptr<Font> Create(const LOGFONT& description);
    ~Font() override;

    const LOGFONT& Description() const { return description_; }
    int Ascent() const { return ascent_; }
    int Descent() const { return descent_; }
    int Height() const { return ascent_ + descent_; }  // cell height: line spacing
    int EmPixels() const { return em_; }
    bool Underline() const { return description_.lfUnderline != 0; }
    TEXTMETRIC Metrics() const;

    const Glyph& GlyphFor(char32_t ch);
    int Advance(char32_t ch) { return GlyphFor(ch).advance; }

    // Advance of each UTF-16 unit of `text`; a surrogate pair's advance sits
    // on its first unit and the second has 0.
    std::vector<int> Advances(std::u16string_view text);

private:
    Font(const LOGFONT& description, FT_Face face, FT_Size size, int em);
    Glyph Render(FT_Face face, FT_Size size, char32_t ch);

    LOGFONT description_;
    FT_Face face_;
    FT_Size size_;
    int em_;
    int ascent_ = 0;
    int descent_ = 0;
    bool antialias_;
    bool embolden_;
    std::unordered_map<char32_t, Glyph> glyphs_;
    std::unordered_map<FT_Face, FT_Size> fallbackSizes_;
};

}  // namespace platform
