// One row of a list: texts, icon, a value for the owner, flags and colours.
#pragma once

#include <string>

#include "platform/Types.h"

// The row cannot be reached with the arrow keys.
constexpr int kItemNotSelectable = 1;
// The row's text is drawn bold.
constexpr int kItemBold = 2;

class ListItem {
public:
    // Null when the row has no text.
    const char16_t* Text() const { return hasText ? text.c_str() : nullptr; }
    const char16_t* SubText() const { return hasSubText ? subText.c_str() : nullptr; }
    // Copies the text (null removes it); false when the copy fails, and
    // the old text stays.
    bool SetText(const char16_t* value);
    bool SetSubText(const char16_t* value);
    // Wipes both texts in place (the program locks); the row keeps its
    // height and whether it has texts.
    void Scrub();

    int icon = -1;
    int value = 0;
    int flags = 0;
    COLORREF textColour = 0;
    COLORREF backColour = 0x00FFFFFF;
    int height = 0;

private:
    std::u16string text;
    std::u16string subText;
    bool hasText = false;
    bool hasSubText = false;
};
