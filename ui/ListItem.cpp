/*
 * Stores a row's two texts through one helper that copies or clears a string together with its
 * presence flag, and wipes both texts in place.
 */
#include "ui/ListItem.h"

#include <new>

#include "secure/Wipe.h"

namespace {

// A null value clears both the text and its flag, so Text() then answers null.
bool Assign(std::u16string& target, bool& present, const char16_t* value) {
    if (!value) {
        target.clear();
        present = false;
        return true;
    }
    try {
        target.assign(value);
    } catch (const std::bad_alloc&) {
        return false;
    }
    present = true;
    return true;
}

}  // namespace

bool ListItem::SetText(const char16_t* value) {
    return Assign(text, hasText, value);
}

bool ListItem::SetSubText(const char16_t* value) {
    return Assign(subText, hasSubText, value);
}

void ListItem::Scrub() {
    secure::WipeString(text);
    secure::WipeString(subText);
}
