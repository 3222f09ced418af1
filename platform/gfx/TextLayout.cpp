/*
 * Turns DrawText input into lines using only per-unit advances. PrepareText first removes prefix
 * marks and gives the display text. LayoutLines then splits that text at CR, LF or CR LF, and
 * hands each non-empty paragraph to WrapParagraph when wrapping is requested. Each TextLine
 * indexes the display text, so the advances need one entry per display unit.
 */
#include "platform/gfx/TextLayout.h"

#include "platform/Messages.h"

namespace platform {
namespace {

bool IsBlank(char16_t c) {
    return c == u' ' || c == u'\t';
}

bool IsLowSurrogate(char16_t c) {
    return c >= 0xDC00 && c < 0xE000;
}

int Width(const std::vector<int>& adv, size_t start, size_t end) {
    int w = 0;
    for (size_t i = start; i < end; ++i)
        w += adv[i];
    return w;
}

// Wraps one paragraph [start, end) into lines.
void WrapParagraph(std::u16string_view s, const std::vector<int>& adv, size_t start, size_t end,
                   int width, std::vector<TextLine>& out) {
    size_t pos = start;
    while (true) {
        size_t lineEnd = pos;
        int w = 0;
        size_t lastBreak = std::u16string::npos;  // line may end before this unit
        // Blanks never stop the scan, even past the width. They hang at the line's end and are
        // trimmed, instead of starting the next line.
        while (lineEnd < end) {
            const int next = w + adv[lineEnd];
            if (next > width && !IsBlank(s[lineEnd]))
                break;
            w = next;
            ++lineEnd;
            // A break may fall before a non-blank unit that follows a blank or a hyphen. For "ab
            // cd" with 10-pixel advances and width 30, the scan stops at "c" and cuts at 3, giving
            // "ab" (20 pixels) and then "cd".
            if (lineEnd < end && (IsBlank(s[lineEnd - 1]) || s[lineEnd - 1] == u'-') &&
                !IsBlank(s[lineEnd]))
                lastBreak = lineEnd;
        }
        if (lineEnd >= end) {
            size_t trimmed = end;
            while (trimmed > pos && IsBlank(s[trimmed - 1]))
                --trimmed;
            out.push_back({pos, trimmed - pos, Width(adv, pos, trimmed)});
            return;
        }
        size_t cut;
        if (lastBreak != std::u16string::npos && lastBreak > pos) {
            cut = lastBreak;
        } else {
            // No break opportunity: break inside the word, at least one
            // character (and never between the halves of a surrogate pair).
            cut = lineEnd > pos ? lineEnd : pos + 1;
            // If the cut would split a surrogate pair, it moves back one unit, or forward one when
            // moving back would leave the line empty.
            if (cut < end && IsLowSurrogate(s[cut]))
                cut = cut > pos + 1 ? cut - 1 : cut + 1;
        }
        size_t trimmed = cut;
        while (trimmed > pos && IsBlank(s[trimmed - 1]))
            --trimmed;
        out.push_back({pos, trimmed - pos, Width(adv, pos, trimmed)});
        // Blanks after the cut are skipped, so the next line does not start with them.
        pos = cut;
        while (pos < end && IsBlank(s[pos]))
            ++pos;
        if (pos >= end)
            return;
    }
}

}  // namespace

PreparedText PrepareText(std::u16string_view text, UINT format) {
    PreparedText p;
    p.display.reserve(text.size());
    const bool single = (format & DT_SINGLELINE) != 0;
    for (size_t i = 0; i < text.size(); ++i) {
        char16_t c = text[i];
        // "&&" draws one "&" and marks nothing, and only the first other marked unit is recorded.
        // For example, "&File" gives "File" with underline 0.
        if (!(format & DT_NOPREFIX) && c == u'&') {
            if (i + 1 < text.size()) {
                ++i;
                c = text[i];
                if (c != u'&' && p.underline < 0)
                    p.underline = static_cast<long>(p.display.size());
            } else {
                continue;  // a trailing '&' draws nothing
            }
        }
        if (single && (c == u'\r' || c == u'\n'))
            continue;
        p.display += c;
    }
    return p;
}

std::vector<TextLine> LayoutLines(std::u16string_view s, const std::vector<int>& adv, UINT format,
                                  int width) {
    std::vector<TextLine> lines;
    if (format & DT_SINGLELINE) {
        // In single-line mode, width is not used.
        lines.push_back({0, s.size(), Width(adv, 0, s.size())});
        return lines;
    }
    const bool wrap = (format & DT_WORDBREAK) != 0;
    size_t start = 0;
    while (true) {
        size_t end = start;
        while (end < s.size() && s[end] != u'\r' && s[end] != u'\n')
            ++end;
        // Empty paragraphs skip WrapParagraph and still give an empty line, so "a\r\n\r\nb" lays
        // out as "a", "" and "b". Empty text gives one empty line.
        if (wrap && end > start)
            WrapParagraph(s, adv, start, end, width, lines);
        else
            lines.push_back({start, end - start, Width(adv, start, end)});
        if (end >= s.size())
            break;
        // CR LF is consumed as a single break.
        start = end + ((s[end] == u'\r' && end + 1 < s.size() && s[end + 1] == u'\n') ? 2 : 1);
        if (start >= s.size())
            break;  // a final line break adds no empty line
    }
    return lines;
}

}  // namespace platform
