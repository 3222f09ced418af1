// A value copied from a card onto the clipboard does not stay there: it is
// removed 30 seconds after the copy, as soon as the screens are hidden (the
// safe locks, or another program comes to the front, which locks it) and
// when the program ends, unless the clipboard has been given something
// else since.
#pragma once

#include <string>

#include "platform/Types.h"

namespace cards {

constexpr UINT kCopiedValueLifeMs = 30000;

// Puts text on the clipboard for owner and arms the removal. False when
// the clipboard refused.
bool CopySafeValue(HWND owner, const std::u16string& text);
// Removes the copied value now if the clipboard still holds it.
void ForgetCopiedValue();

}  // namespace cards
