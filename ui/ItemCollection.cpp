/*
 * Rows are ListItem objects owned through unique_ptr in a vector. Every index goes through Row,
 * which gives null outside the range, so getters then return 0 or null and setters do nothing.
 * Growth reserves 64 spare slots and reports allocation failure as false. Find and Sort ignore
 * case through FoldChar and CompareNoCase, and Sort follows a selected row by its pointer.
 */
#include "ui/ItemCollection.h"

#include <algorithm>
#include <new>

// Lowers A to Z and three further code point ranges by a fixed offset, with 0xD7 left out; for
// example 0x41 becomes 0x61 and 0x400 becomes 0x450. Other characters are returned unchanged.
char16_t FoldChar(char16_t c) {
    if (c >= u'A' && c <= u'Z')
        return c + 32;
    if (c >= 0xC0 && c <= 0xDE && c != 0xD7)
        return c + 32;
    if (c >= 0x410 && c <= 0x42F)
        return c + 32;
    if (c >= 0x400 && c <= 0x40F)
        return c + 80;
    return c;
}

// Compares folded characters up to the first difference. A text that ends first has the smaller
// terminator and sorts first: "ab" against "ABC" gives -1, and "ab" against "AB" gives 0.
int CompareNoCase(const char16_t* a, const char16_t* b) {
    for (;; ++a, ++b) {
        const char16_t x = FoldChar(*a), y = FoldChar(*b);
        if (x != y)
            return x < y ? -1 : 1;
        if (!x)
            return 0;
    }
}

ListItem* ItemCollection::Row(int index) {
    return index >= 0 && index < static_cast<int>(items.size()) ? items[index].get() : nullptr;
}

int ItemCollection::Count() {
    return static_cast<int>(items.size());
}

bool ItemCollection::SetCount(int n) {
    if (n < 0)
        return false;
    try {
        // For example, growing to 10 from a capacity of 0 reserves 74, so later appends can skip
        // reallocating. Rows added before a failed allocation stay.
        if (n > static_cast<int>(items.capacity()))
            items.reserve(n + 64);
        if (n < static_cast<int>(items.size()))
            items.resize(n);
        while (static_cast<int>(items.size()) < n)
            items.push_back(std::make_unique<ListItem>());
    } catch (const std::bad_alloc&) {
        return false;
    }
    return true;
}

bool ItemCollection::Append() {
    try {
        if (items.size() == items.capacity())
            items.reserve(items.size() + 64);
        items.push_back(std::make_unique<ListItem>());
    } catch (const std::bad_alloc&) {
        return false;
    }
    return true;
}

void ItemCollection::Remove(int index) {
    // The later rows move down one index, and an invalid index is ignored.
    if (Row(index))
        items.erase(items.begin() + index);
}

void ItemCollection::Clear() {
    items.clear();
    // shrink_to_fit also returns the reserved spare slots.
    items.shrink_to_fit();
}

int ItemCollection::Icon(int index) {
    return Row(index) ? Row(index)->icon : 0;
}
void ItemCollection::SetIcon(int index, int icon) {
    if (ListItem* r = Row(index))
        r->icon = icon;
}
void ItemCollection::SetFlags(int index, int value, int mask) {
    // Only the masked bits change: flags 0b10 with value 0b01 and mask 0b11 become 0b01.
    if (ListItem* r = Row(index))
        r->flags = (value & mask) | (r->flags & ~mask);
}
void ItemCollection::SetBackColour(int index, COLORREF colour) {
    if (ListItem* r = Row(index))
        r->backColour = colour;
}
COLORREF ItemCollection::BackColour(int index) {
    return Row(index) ? Row(index)->backColour : 0;
}
void ItemCollection::SetTextColour(int index, COLORREF colour) {
    if (ListItem* r = Row(index))
        r->textColour = colour;
}
COLORREF ItemCollection::TextColour(int index) {
    return Row(index) ? Row(index)->textColour : 0;
}
void ItemCollection::SetHeight(int index, int height) {
    if (ListItem* r = Row(index))
        r->height = height;
}
int ItemCollection::Height(int index) {
    return Row(index) ? Row(index)->height : 0;
}
const char16_t* ItemCollection::Text(int index) {
    return Row(index) ? Row(index)->Text() : nullptr;
}
bool ItemCollection::IsSelectable(int index) {
    return Row(index) && !(Row(index)->flags & kItemNotSelectable);
}
bool ItemCollection::IsBold(int index) {
    return Row(index) && (Row(index)->flags & kItemBold);
}
bool ItemCollection::SetText(int index, const char16_t* text) {
    return Row(index) && Row(index)->SetText(text);
}
void ItemCollection::SetValue(int index, int value) {
    if (ListItem* r = Row(index))
        r->value = value;
}
int ItemCollection::Value(int index) {
    return Row(index) ? Row(index)->value : 0;
}

int ItemCollection::Find(const char16_t* text, bool exact) {
    if (!text)
        return -1;
    int best = -1, bestLength = -1;
    for (int i = 0; i < Count(); ++i) {
        const char16_t* row = items[i]->Text();
        if (!row)
            continue;
        // An exact search returns the first row whose text equals the given text when case is
        // ignored, and -1 when none does.
        if (exact) {
            if (CompareNoCase(row, text) == 0)
                return i;
            continue;
        }
        // Otherwise the row with the longest folded common prefix wins, and ties keep the earlier
        // row. For example, "And" against "Anna" and "Andrew" picks "Andrew" with 3. Rows without
        // text are skipped, so only a list with no texts gives -1.
        int n = 0;
        while (row[n] && text[n] && FoldChar(row[n]) == FoldChar(text[n]))
            ++n;
        if (n > bestLength) {
            best = i;
            bestLength = n;
        }
    }
    return best;
}

void ItemCollection::Swap(int i, int j) {
    if (Row(i) && Row(j))
        std::swap(items[i], items[j]);
}

int ItemCollection::Sort(int* selected) {
    const ListItem* chosen = selected ? Row(*selected) : nullptr;
    // A stable sort with a true ordering: rows without text count as the
    // empty text, so they stay together, first, in their old order.
    std::stable_sort(items.begin(), items.end(), [](const auto& a, const auto& b) {
        const char16_t* x = a->Text() ? a->Text() : u"";
        const char16_t* y = b->Text() ? b->Text() : u"";
        return CompareNoCase(x, y) < 0;
    });
    // The selected row is looked up again by its pointer after the sort. An index that named no
    // row leaves -1.
    if (selected) {
        *selected = -1;
        for (int i = 0; i < Count(); ++i)
            if (items[i].get() == chosen && chosen)
                *selected = i;
    }
    return Count();
}
