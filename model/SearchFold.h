// Texts made comparable for Find: Unicode full case folding, then every
// character decomposed canonically and its combining marks (nonspacing,
// category Mn) dropped, so that "É", "é" and "e" (or "Ё" and "е") match
// alike in every language. Every intermediate copy lives in a wiping
// buffer of ours (ICU writes into them; it keeps no copy of the text).
#pragma once

#include <string_view>

#include "secure/Wipe.h"

// Replaces `out` with the folded text. A string of ASCII only is lowered
// without ICU; an unpaired surrogate is kept as it is.
void FoldForSearch(std::u16string_view text, secure::SecretText* out);
