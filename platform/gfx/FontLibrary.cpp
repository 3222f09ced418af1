/*
 * Finds font files through fontconfig and opens them with FreeType, caching each opened face by
 * file and face index so it is opened once and shared by all fonts. Match builds a pattern from
 * family, weight and slant, while FallbackFor builds one from a single character; both go through
 * MatchPattern to get a file and index, then through Open. The process-wide system face name, used
 * when a family is empty, is kept here too.
 */
#include "platform/gfx/FontLibrary.h"

#include <fontconfig/fontconfig.h>

#include <cstdlib>
#include <map>
#include <utility>

#include "platform/gfx/Utf.h"

namespace platform {
namespace {

std::u16string& SystemFace() {
    static std::u16string face = u"DejaVu Sans";
    return face;
}

// Faces stored here are never closed.
std::map<std::pair<std::string, int>, FT_Face>& OpenFaces() {
    static std::map<std::pair<std::string, int>, FT_Face> faces;
    return faces;
}

// Runs a fontconfig match of `pattern` (consumed) and returns file and index.
bool MatchPattern(FcPattern* pattern, std::string* file, int* index) {
    // Config and default substitutions must run before FcFontMatch so the pattern holds the values
    // matching relies on; the pattern is destroyed here whether or not a match is found.
    FcConfigSubstitute(nullptr, pattern, FcMatchPattern);
    FcDefaultSubstitute(pattern);
    FcResult result = FcResultNoMatch;
    FcPattern* match = FcFontMatch(nullptr, pattern, &result);
    FcPatternDestroy(pattern);
    if (!match)
        return false;
    FcChar8* path = nullptr;
    int idx = 0;
    // The path belongs to the match pattern, so it is copied into *file before the match is
    // destroyed; a missing index leaves 0.
    bool ok = FcPatternGetString(match, FC_FILE, 0, &path) == FcResultMatch;
    if (ok) {
        FcPatternGetInteger(match, FC_INDEX, 0, &idx);
        *file = reinterpret_cast<const char*>(path);
        *index = idx;
    }
    FcPatternDestroy(match);
    return ok;
}

}  // namespace

void SetSystemFontFace(const std::u16string& family) {
    SystemFace() = family.empty() ? u"DejaVu Sans" : family;
}

std::u16string SystemFontFace() {
    return SystemFace();
}

FontLibrary& FontLibrary::Instance() {
    static FontLibrary library;
    return library;
}

FontLibrary::FontLibrary() {
    FcInit();
    // Fontconfig's caches live until the process ends; handing them back
    // then keeps leak checkers quiet about them.
    std::atexit([] { FcFini(); });
    // On failure library_ stays null, and Open, and with it Match and FallbackFor, returns null.
    if (FT_Init_FreeType(&library_) != 0)
        library_ = nullptr;
}

FT_Face FontLibrary::Open(const std::string& file, int index) {
    auto key = std::make_pair(file, index);
    auto it = OpenFaces().find(key);
    if (it != OpenFaces().end())
        return it->second;
    FT_Face face = nullptr;
    if (!library_ || FT_New_Face(library_, file.c_str(), index, &face) != 0)
        return nullptr;
    // Only scalable faces are kept, since fonts are sized to arbitrary pixel ems.
    if (!FT_IS_SCALABLE(face)) {
        FT_Done_Face(face);
        return nullptr;
    }
    // The Unicode charmap lets char32_t code points be looked up directly.
    FT_Select_Charmap(face, FT_ENCODING_UNICODE);
    OpenFaces()[key] = face;
    return face;
}

FT_Face FontLibrary::Match(const std::string& family, bool bold, bool italic) {
    const std::string name = family.empty() ? Utf16ToUtf8(SystemFace()) : family;
    FcPattern* p = FcPatternCreate();
    FcPatternAddString(p, FC_FAMILY, reinterpret_cast<const FcChar8*>(name.c_str()));
    FcPatternAddInteger(p, FC_WEIGHT, bold ? FC_WEIGHT_BOLD : FC_WEIGHT_REGULAR);
    FcPatternAddInteger(p, FC_SLANT, italic ? FC_SLANT_ITALIC : FC_SLANT_ROMAN);
    FcPatternAddBool(p, FC_SCALABLE, FcTrue);
    std::string file;
    int index = 0;
    if (!MatchPattern(p, &file, &index))
        return nullptr;
    return Open(file, index);
}

FT_Face FontLibrary::FallbackFor(char32_t ch, bool bold) {
    // Results are cached per character and weight, null ones included, so a character that no face
    // has is searched for only once.
    static std::map<std::pair<char32_t, bool>, FT_Face> cache;
    auto key = std::make_pair(ch, bold);
    auto it = cache.find(key);
    if (it != cache.end())
        return it->second;
    FcPattern* p = FcPatternCreate();
    FcCharSet* set = FcCharSetCreate();
    FcCharSetAddChar(set, ch);
    FcPatternAddCharSet(p, FC_CHARSET, set);
    FcCharSetDestroy(set);
    FcPatternAddInteger(p, FC_WEIGHT, bold ? FC_WEIGHT_BOLD : FC_WEIGHT_REGULAR);
    FcPatternAddBool(p, FC_SCALABLE, FcTrue);
    std::string file;
    int index = 0;
    FT_Face face = MatchPattern(p, &file, &index) ? Open(file, index) : nullptr;
    // Fontconfig returns its closest match even when that face lacks the character, so the glyph
    // is checked here.
    if (face && FT_Get_Char_Index(face, ch) == 0)
        face = nullptr;
    cache[key] = face;
    return face;
}

}  // namespace platform
