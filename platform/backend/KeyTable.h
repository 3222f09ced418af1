// Names of the device's keys in scripts and the keys that type characters.
//
//   left-soft  VK_TSOFT1     right-soft  VK_TSOFT2     back  VK_TBACK (Escape)
//   up down left right  the directional pad             enter VK_RETURN
//   one character       the key that types it (letters A-Z, digits, space;
//                       any other character is typed without a key code)
//   ctrl-a ctrl-x ctrl-c ctrl-v  an edit control's select all, cut, copy
//                       and paste (the control character they type)
#pragma once

#include <string>

#include "platform/Types.h"

namespace platform {

// False for an unknown name.
bool KeyFromName(const std::u16string& name, UINT* virtualKey, char16_t* character);
// The key code used when typing `c` (0 when no key has it).
UINT KeyForCharacter(char16_t c);

}  // namespace platform
