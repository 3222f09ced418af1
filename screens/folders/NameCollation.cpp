/*
 * Turns a language tag into an ICU collator at secondary strength and wraps it in a three-way
 * comparison of UTF-16 names. DeviceNameOrder passes in the current locale's tag.
 */
#include "screens/folders/NameCollation.h"

#include <unicode/ucol.h>
#include <unicode/uloc.h>

#include <climits>
#include <memory>

#include "platform/system/Locale.h"

NameOrder LocaleNameOrder(const char* tag) {
    char locale[ULOC_FULLNAME_CAPACITY] = {};
    UErrorCode status = U_ZERO_ERROR;
    uloc_forLanguageTag(tag ? tag : "", locale, sizeof locale, nullptr, &status);
    // A tag that ICU cannot parse falls back to an empty locale name, which ucol_open treats as
    // the root collation.
    if (U_FAILURE(status))
        locale[0] = 0;
    status = U_ZERO_ERROR;
    UCollator* raw = ucol_open(locale, &status);
    if (U_FAILURE(status) || !raw) {
        if (raw)
            ucol_close(raw);
        return {};
    }
    // Secondary strength: accents count, letter case does not.
    ucol_setStrength(raw, UCOL_SECONDARY);
    // The shared_ptr closes the collator once the last copy of the returned function is gone.
    std::shared_ptr<UCollator> collator(raw, ucol_close);
    return [collator](std::u16string_view a, std::u16string_view b) {
        // Lengths above INT_MAX cannot be passed as int32_t, so such a pair is ordered by length
        // alone.
        if (a.size() > INT_MAX || b.size() > INT_MAX)
            return a.size() < b.size() ? -1 : 1;
        const UCollationResult result =
            ucol_strcoll(collator.get(), a.data(), static_cast<int32_t>(a.size()), b.data(),
                         static_cast<int32_t>(b.size()));
        return result == UCOL_LESS ? -1 : result == UCOL_GREATER ? 1 : 0;
    };
}

NameOrder DeviceNameOrder() {
    return LocaleNameOrder(platform::CurrentLocale()->tag);
}
