/*
 * Texts are shortened to fit a pixel width with the font selected in the DC. FitCount asks
 * GetTextExtentExPoint how many characters fit and steps back off a high surrogate. Cut keeps a
 * text that fits whole and otherwise keeps a prefix that leaves room for "...". FitFirstLine first
 * cuts at the first CR or LF.
 */
#include "ui/FitText.h"

#include "platform/gfx/Gdi.h"

namespace {

constexpr char16_t kDots[] = u"...";

// Characters of `text` that fit in `width`, never ending inside a pair.
int FitCount(HDC dc, const std::u16string& text, int width) {
    if (width <= 0 || text.empty())
        return 0;
    int fit = 0;
    SIZE size;
    if (!GetTextExtentExPoint(dc, text.c_str(), static_cast<int>(text.size()), width, &fit, nullptr,
                              &size))
        return 0;
    if (fit < 0)
        fit = 0;
    if (fit > static_cast<int>(text.size()))
        fit = static_cast<int>(text.size());
    // For example, when the fit ends on the high half of a pair at index 1, fit drops from 2 to 1
    // and the pair is kept whole.
    if (fit > 0 && fit < static_cast<int>(text.size()) && text[fit - 1] >= 0xD800 &&
        text[fit - 1] <= 0xDBFF)
        --fit;
    return fit;
}

std::u16string Cut(const std::u16string& text, HDC dc, int width) {
    if (FitCount(dc, text, width) == static_cast<int>(text.size()))
        return text;
    SIZE dots;
    GetTextExtentPoint32(dc, kDots, 3, &dots);
    // For example, a width of 100 with dots 12 wide fits the prefix into 88. A width smaller than
    // the dots gives a negative width, so FitCount returns 0 and only "..." remains.
    const int fit = FitCount(dc, text, width - dots.cx);
    return text.substr(0, fit) + kDots;
}

}  // namespace

std::u16string FitText(LPCTSTR text, HDC dc, const RECT& rect) {
    if (!text || !*text)
        return {};
    return Cut(text, dc, rect.right - rect.left);
}

std::u16string FitFirstLine(LPCTSTR text, HDC dc, const RECT& rect) {
    if (!text || !*text)
        return {};
    std::u16string all(text);
    const size_t brk = all.find_first_of(u"\r\n");
    if (brk == std::u16string::npos)
        return Cut(all, dc, rect.right - rect.left);
    return Cut(all.substr(0, brk) + kDots, dc, rect.right - rect.left);
}
