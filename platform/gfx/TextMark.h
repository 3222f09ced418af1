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

// Rectangles are in the bitmap's own pixel coordinates.
struct TextMark {
    std::u16string text;
    RECT rect;  // the part drawn (cut to the text's own rectangle when it clips)
    // The whole text as laid out, clipped or not, and the box it was given:
    // its rectangle when the call clips to one, within the clip region's
    // bounds (a window's, or an off-screen row's) and the target's; a block
    // copy keeps the part copied. A text whose extent leaves its box is cut
    // or runs out of its control.
    RECT extent{};
    RECT box{};
};

}  // namespace platform
