/*
 * Folds a UTF-16 text for search. ASCII-only text is lowered in a plain loop. Any other text is
 * case-folded with ICU, then decomposed character by character with the NFD instance, and every
 * nonspacing mark is dropped. The intermediate copies are secure::SecretText strings or the stack
 * array that is wiped at the end.
 */
#include "model/SearchFold.h"

#include <unicode/uchar.h>
#include <unicode/unorm2.h>
#include <unicode/ustring.h>
#include <unicode/utf16.h>

namespace {

bool IsAscii(std::u16string_view text) {
    for (char16_t c : text)
        if (c >= 0x80)
            return false;
    return true;
}

// Full case folding into `out`, growing it until ICU's result fits.
bool FoldCase(std::u16string_view text, secure::SecretText* out) {
    // This is a first guess at the folded length: 10 units give a capacity of 38. If ICU reports
    // an overflow, the second pass uses the exact length it returned plus one. If that pass also
    // fails, the fold fails.
    int32_t capacity = static_cast<int32_t>(text.size()) * 3 + 8;
    for (int attempt = 0; attempt < 2; ++attempt) {
        out->assign(static_cast<size_t>(capacity), u'\0');
        UErrorCode status = U_ZERO_ERROR;
        const int32_t length =
            u_strFoldCase(out->data(), capacity, text.data(), static_cast<int32_t>(text.size()),
                          U_FOLD_CASE_DEFAULT, &status);
        if (U_SUCCESS(status)) {  // also when the result just fills the buffer, unterminated
            out->resize(static_cast<size_t>(length));
            return true;
        }
        if (status != U_BUFFER_OVERFLOW_ERROR)
            return false;
        capacity = length + 1;
    }
    return false;
}

}  // namespace

void FoldForSearch(std::u16string_view text, secure::SecretText* out) {
    out->clear();
    if (IsAscii(text)) {
        out->reserve(text.size());
        for (char16_t c : text)
            out->push_back(c >= u'A' && c <= u'Z' ? static_cast<char16_t>(c + 32) : c);
        return;
    }
    secure::SecretText folded;
    // If the fold fails, the unfolded text goes on to the decomposition, so only the marks are
    // dropped and letter case stays as it is.
    if (!FoldCase(text, &folded))
        folded.assign(text);
    UErrorCode status = U_ZERO_ERROR;
    const UNormalizer2* nfd = unorm2_getNFDInstance(&status);
    out->reserve(folded.size());
    // One character's canonical decomposition fits in a few units; this
    // stack buffer is wiped before it is left.
    UChar parts[32];
    size_t i = 0;
    while (i < folded.size()) {
        UChar32 c;
        const size_t start = i;
        U16_NEXT(folded.data(), i, folded.size(), c);
        int32_t length = -1;
        // If the NFD instance could not be had, every character takes the no-decomposition path
        // below and is kept as folded, unless it is a mark.
        if (U_SUCCESS(status) && nfd) {
            UErrorCode local = U_ZERO_ERROR;
            length = unorm2_getDecomposition(nfd, c, parts, 32, &local);
            if (U_FAILURE(local))
                length = -1;
        }
        if (length < 0) {  // no decomposition: the character itself, unless a mark
            if (u_charType(c) != U_NON_SPACING_MARK)
                out->append(folded, start, i - start);
            continue;
        }
        int32_t k = 0;
        while (k < length) {
            UChar32 part;
            const int32_t partStart = k;
            U16_NEXT(parts, k, length, part);
            // For example, é decomposes to e followed by U+0301. The acute accent is category Mn
            // and is dropped, which leaves e, as for a plain e.
            if (u_charType(part) != U_NON_SPACING_MARK)
                out->append(parts + partStart, static_cast<size_t>(k - partStart));
        }
    }
    secure::Wipe(parts, sizeof parts);
}
