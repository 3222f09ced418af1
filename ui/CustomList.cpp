// The list's rows, layout and setup.
#include "ui/CustomList.h"

#include <new>

#include "platform/gfx/Gdi.h"
#include "platform/gfx/ScopedGdi.h"
#include "platform/window/WindowDC.h"
#include "ui/AppProfile.h"
#include "ui/IconSet.h"
#include "ui/SkinPack.h"

namespace {

// Shared by every list: loaded by the first list constructed and kept until ResetSharedPack.
std::unique_ptr<SkinPack> selectionPack;
// Set on the first attempt whether or not it worked, so later lists do not search for a missing or
// short pack again.
bool selectionPackTried = false;

// The list's text font: the stock system font, which the layer already sizes
// for the screen's density (12 pixels at 96 dots per inch), so rows keep
// their proportion to titles and icons on every screen class.
HFONT MakeListFont(bool bold) {
    LOGFONT lf;
    GetObject(GetStockObject(SYSTEM_FONT), sizeof(lf), &lf);
    // A zero height means the system default size; the fallback asks for 12-pixel characters, a
    // negative height measuring the character rather than the cell.
    if (lf.lfHeight == 0)
        lf.lfHeight = -12;
    lf.lfWeight = bold ? FW_BOLD : FW_NORMAL;
    return CreateFontIndirect(&lf);
}

}  // namespace

SkinPack* CustomList::SelectionPack() {
    return selectionPack.get();
}

void CustomList::ResetSharedPack() {
    selectionPack.reset();
    selectionPackTried = false;
}

CustomList::CustomList() {
    // Set after the base constructor, which left the name null.
    className = u"QRVCUSTOMLIST";
    normalFont = MakeListFont(false);
    boldFont = MakeListFont(true);
    backgroundBrush = static_cast<HBRUSH>(GetStockObject(WHITE_BRUSH));
    if (!selectionPackTried) {
        selectionPackTried = true;
        char16_t path[DeviceProfile::kMaxPath];
        auto pack = std::make_unique<SkinPack>();
        // A pack with fewer than 9 images is destroyed with its unique_ptr, leaving SelectionPack
        // null.
        if (AppProfile().ResourcePath(u"selection.pak", path, false, false) && pack->Open(path) &&
            pack->Count() >= 9)
            selectionPack = std::move(pack);
    }
}

CustomList::~CustomList() {
    // Destroying the editor runs EditorProc's WM_NCDESTROY, which drops it from the editor map.
    if (editor)
        DestroyWindow(editor);
    editor = nullptr;
    if (normalFont)
        DeleteObject(normalFont);
    if (boldFont)
        DeleteObject(boldFont);
    if (selectionCache)
        DeleteObject(selectionCache);
    // The stock background brush is not deleted; only the fonts, the cached selection bitmap and
    // the editor brush belong to the list.
    if (editorBrush)
        DeleteObject(editorBrush);
}

bool CustomList::Create(HWND parent, LPCTSTR text, int x, int y, int width, int height, DWORD style,
                        DWORD exStyle, int id) {
    if (!CustomControl::Create(parent, text, x, y, width, height, style, exStyle, id))
        return false;
    // The bar is a full-height child of the list at its right edge; when it fails, false comes
    // back although the list window exists.
    return scrollBar.Create(window, width - scrollBar.BarWidth(), 0, height, WS_CHILD);
}

void CustomList::MoveList(int x, int y, int width, int height) {
    MoveWindow(window, x, y, width, height, FALSE);
    scrollBar.SetVisible(true);
    // Puts the bar at the new right edge; nothing is repainted here.
    scrollBar.MoveTo(width - scrollBar.BarWidth(), 0, height);
}

HWND CustomList::Window() {
    return window;
}

void CustomList::SetMargins(int left, int gap) {
    leftMargin = left;
    iconGap = gap;
}

ListItem* CustomList::Item(int index) {
    return index >= 0 && index < Count() ? items[index].get() : nullptr;
}

// Shrinking destroys the rows past n; growing appends empty rows, reserving 64 extra slots so
// repeated growth rarely reallocates.
bool CustomList::SetCount(int n) {
    if (n < 0)
        return false;
    try {
        if (n > static_cast<int>(items.capacity()))
            items.reserve(n + 64);
        if (n < Count())
            items.resize(n);
        while (Count() < n)
            items.push_back(std::make_unique<ListItem>());
    } catch (const std::bad_alloc&) {
        // On allocation failure the rows added so far stay and the selection is not clamped.
        return false;
    }
    // The selection follows a shrink; with n 0 it becomes -1.
    if (selected >= n)
        selected = n - 1;
    layoutDirty = true;
    return true;
}

void CustomList::ScrubTexts() {
    for (auto& item : items)
        item->Scrub();
}

bool CustomList::SetItemText(int index, const char16_t* text) {
    ListItem* item = Item(index);
    if (!item)
        return false;
    // Marked dirty even when SetText fails; the height is measured only for a stored text.
    layoutDirty = true;
    if (!item->SetText(text))
        return false;
    MeasureItem(index);
    return true;
}

int CustomList::SetItemTexts(int, const char16_t*, const char16_t*) {
    return 1;
}

void CustomList::SetItemIcon(int index, int icon) {
    ListItem* item = Item(index);
    if (!item)
        return;
    item->icon = icon;
    SIZE size;
    // The height only grows to fit the icon; a smaller icon never shrinks the row.
    if (iconSet && iconSet->IconSize(icon, &size) && size.cy > item->height)
        item->height = size.cy;
}

int CustomList::TextHeight() {
    platform::WindowDC dc(window);
    if (!dc)
        return 4;
    platform::ScopedSelect select(dc, normalFont);
    SIZE size;
    // Measures a digit and two letters with descenders, then adds 4 pixels: a 12-pixel line gives
    // 16.
    GetTextExtentPoint32(dc, u"0pg", 3, &size);
    return size.cy + 4;
}

void CustomList::MeasureItem(int index) {
    ListItem* item = Item(index);
    if (!item)
        return;
    int iconHeight = 0;
    SIZE size;
    if (iconSet && iconSet->IconSize(item->icon, &size))
        iconHeight = size.cy;
    const int text = TextHeight() + 4;
    // The larger of icon and text-plus-4, plus 6: text 16 without an icon gives 26, a 30-pixel
    // icon gives 36.
    item->height = (iconHeight > text ? iconHeight : text) + 6;
}

// Out-of-range indexes are clamped to the first or last row; top and bottom are in window
// coordinates, so rows above the view come out negative.
void CustomList::ItemTopBottom(int index, int* top, int* bottom) {
    if (Count() == 0) {
        *top = *bottom = 0;
        return;
    }
    if (index >= Count())
        index = Count() - 1;
    if (index < 0)
        index = 0;
    *top = SumHeightsBefore(index) - scrollOffset;
    *bottom = *top + items[index]->height;
}

// The row holding the scroll offset, which is the top line of the view; -1 when empty or scrolled
// past every row.
int CustomList::FirstVisibleIndex() {
    int y = 0;
    for (int i = 0; i < Count(); ++i) {
        const int h = items[i]->height;
        if (scrollOffset >= y && scrollOffset < y + h)
            return i;
        y += h;
    }
    return -1;
}

// An n beyond Count sums every row; each call walks the rows from the start.
int CustomList::SumHeightsBefore(int n) {
    int sum = 0;
    for (int i = 0; i < n && i < Count(); ++i)
        sum += items[i]->height;
    return sum;
}

void CustomList::UpdateLayout() {
    // At most two passes; the second runs only when the content started or stopped overflowing the
    // client height.
    for (int pass = 0; pass < 2; ++pass) {
        layoutValid = false;
        const int total = SumHeightsBefore(Count());
        RECT client;
        ClientRect(&client);
        scrollBar.SetScrollState(total, client.bottom, scrollOffset);
        // Content that fits needs no scrolling, so a leftover offset is reset and the list
        // repainted.
        if (total <= client.bottom && scrollOffset != 0) {
            scrollOffset = 0;
            Repaint();
        }
        const bool over = total > client.bottom;
        if (over == overflow)
            break;
        // The usable width changed: measure every row again, then once more.
        overflow = over;
        for (int i = 0; i < Count(); ++i)
            MeasureItem(i);
    }
    // Also reached after two passes without settling.
    layoutValid = true;
}
