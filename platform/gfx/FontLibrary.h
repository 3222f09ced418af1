// Font faces found through fontconfig and opened with FreeType, shared by
// every Font of the process.
//
// Faces are opened once per file and kept for the life of the process; the
// library is not thread-safe (the program draws from one thread).
#pragma once

#include <string>

#include <ft2build.h>
#include FT_FREETYPE_H

namespace platform {

class FontLibrary {
public:
    static FontLibrary& Instance();

    // The face that best matches `family` (UTF-8; empty: the system face)
    // and weight; null when fontconfig finds nothing usable.
    FT_Face Match(const std::string& family, bool bold, bool italic);
    // A face that has a glyph for `ch`, for characters the chosen face lacks;
    // null when none has.
    FT_Face FallbackFor(char32_t ch, bool bold);

    FT_Library Library() const { return library_; }

private:
    FontLibrary();
    FT_Face Open(const std::string& file, int index);
    FT_Library library_ = nullptr;
};

// The face used for fonts created with an empty face name. UTF-16 names
// are those of fontconfig families, "DejaVu Sans" unless set.
void SetSystemFontFace(const std::u16string& family);
std::u16string SystemFontFace();

}  // namespace platform
