// A value copied from a card onto the clipboard does not stay there: it is
// removed 30 seconds after the copy, when the safe locks and when the
// program ends, unless the clipboard has been given something else since.
#pragma once

#include <string>

#include "platform/Types.h"

namespace cards {

constexpr UINT kCopiedValueLifeMs = 30000;

// Puts text on the clipboard for owner and arms the removal. False when
// the clipboard refused.
bool CopySafeValue(HWND owner, const std::u16string& text);
// Removes the copied value now if the clipboard still holds it (the lock
// sequence and the program's end call this).
void ForgetCopiedValue();

}  // namespace cards
