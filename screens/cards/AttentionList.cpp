/*
 * Measures and draws the Attention list's rows on top of CustomList. SetItemTexts stores a row's
 * title and reason and measures the row at once. MeasureItem sizes the row to its wrapped reason.
 * DrawItem paints the icon, the bold one-line title cut to fit, and the wrapped reason below it.
 * TextLeft and TextRight give the text column that both methods share, so the wrapping that is
 * measured is the wrapping that is drawn.
 */
#include "screens/cards/AttentionList.h"

#include <algorithm>

#include "platform/gfx/Gdi.h"
#include "platform/gfx/ScopedGdi.h"
#include "platform/window/WindowDC.h"
#include "ui/FitText.h"
#include "ui/IconSet.h"
#include "ui/ListItem.h"

namespace {
constexpr int kPad = 3;
}  // namespace

int AttentionList::SetItemTexts(int index, const char16_t* text, const char16_t* subText) {
    ListItem* item = Item(index);
    // Returns 0 when the row is missing or either text could not be stored; the row is then not
    // measured.
    if (!item || !item->SetText(text) || !item->SetSubText(subText))
        return 0;
    MeasureItem(index);
    return 1;
}

int AttentionList::TextLeft(const ListItem& item) {
    SIZE icon{};
    const bool hasIcon = iconSet && iconSet->IconSize(item.icon, &icon) && icon.cx > 0;
    // A row with no icon, or with a zero-width one, still keeps both the left margin and the gap.
    return leftMargin + (hasIcon ? icon.cx : 0) + iconGap;
}

int AttentionList::TextRight() {
    return Width() - ScrollBarWidth() - iconGap - 5;
}

void AttentionList::MeasureItem(int index) {
    ListItem* item = Item(index);
    if (!item)
        return;
    SIZE icon{};
    const int iconHeight = iconSet && iconSet->IconSize(item->icon, &icon) ? icon.cy : 0;
    int reason = 0;
    if (item->SubText()) {
        platform::WindowDC dc(window);
        if (dc) {
            platform::ScopedSelect select(dc, normalFont);
            // The box is at least one pixel wide, so DT_CALCRECT still has a width to wrap in when
            // TextRight falls left of the text start.
            RECT box{TextLeft(*item), 0, std::max(TextLeft(*item) + 1, TextRight()), 0};
            DrawText(dc, item->SubText(), -1, &box, DT_CALCRECT | DT_WORDBREAK | DT_NOPREFIX);
            // Without a reason, or without a DC, the reason counts as zero height.
            reason = box.bottom - box.top;
        }
    }
    // Example: an icon 32 tall, text 16 tall and a reason of two 16-pixel lines give max(32, 48) +
    // 6 + 4 = 58.
    item->height = std::max(iconHeight, TextHeight() + reason) + 2 * kPad + 4;
}

void AttentionList::DrawItem(HDC dc, int index, int y) {
    ListItem* item = Item(index);
    if (!item)
        return;
    const int h = item->height;
    SIZE icon{};
    if (iconSet && iconSet->IconSize(item->icon, &icon) && icon.cx > 0)
        iconSet->DrawIcon(item->icon, dc, leftMargin, y + (h - icon.cy) / 2);
    if (!item->Text())
        return;
    SetTextColor(dc, item->textColour);
    RECT title{TextLeft(*item), y + kPad + 2, TextRight(), y + kPad + 2 + TextHeight()};
    {
        platform::ScopedSelect select(dc, boldFont);
        const std::u16string shown = FitText(item->Text(), dc, title);
        DrawText(dc, shown.c_str(), static_cast<int>(shown.size()), &title,
                 DT_SINGLELINE | DT_NOCLIP | DT_NOPREFIX);
    }
    if (!item->SubText())
        return;
    // The reason runs from the title's bottom to the row's bottom less the pad, which is the space
    // MeasureItem allowed for it.
    RECT reason{title.left, title.bottom, TextRight(), y + h - kPad};
    platform::ScopedSelect select(dc, normalFont);
    DrawText(dc, item->SubText(), -1, &reason, DT_WORDBREAK | DT_NOCLIP | DT_NOPREFIX);
}
