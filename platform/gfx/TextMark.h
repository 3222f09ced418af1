// A text as drawn on a bitmap, with the rectangle it occupies there.
//
// Every bitmap remembers the texts drawn on it. Painting over the middle of
// a text forgets it, a text drawn over older ones replaces them, and block
// copies carry texts along with their pixels,
// so the screen bitmap always knows which texts are visible where, even when
// a control painted them off-screen first. Script commands that look for a
// text on the screen read the screen bitmap's marks.
#pragma once

#include <string>

#include "platform/Types.h"

namespace platform {

struct TextMark {
    std::u16string text;
    RECT rect;  // in the bitmap's own pixel coordinates
};

}  // namespace platform
