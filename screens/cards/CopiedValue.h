// A value copied out of the safe does not stay on the clipboard: whatever
// the program copies (a card view's Copy, an editor's Cut or Copy) is taken
// off again 30 seconds after the copy, when the safe locks and when the
// program ends, unless the clipboard has been given something else since.
// Switching to another program leaves it there: that is where it is pasted.
// The lock and the end of the program call ForgetCopiedValue.
#pragma once

#include <string_view>

#include "platform/Types.h"

namespace cards {

constexpr UINT kCopiedValueLifeMs = 30000;

// Arms the 30-second removal for every copy the program makes from now on.
void WatchCopiedValues();
// Puts text on the clipboard for owner and arms the removal. False when
// the clipboard refused.
bool CopySafeValue(HWND owner, std::u16string_view text);
// Removes the copied value now if the clipboard still holds it.
void ForgetCopiedValue();

}  // namespace cards
