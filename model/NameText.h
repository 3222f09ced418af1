// Names that users type (folders, cards): surrounding blanks are not part
// of a name, so a name of blanks only is an empty name.
#pragma once

#include <string>
#include <string_view>

// True for the blanks a name may be padded with: ASCII white space, the
// no-break and the typographic spaces, the ideographic space.
bool IsNameBlank(char16_t c);
// The name without its leading and trailing blanks.
std::u16string TrimName(std::u16string_view name);
