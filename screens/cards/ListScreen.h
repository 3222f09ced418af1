// The shape the card screens share: a title band over a list that fills
// the rest of the screen (the empty-folder screen draws a line of text
// there instead). What they all do alike lives here once: the whole client
// is painted by the screen, the list's background requests and Enter, a
// rotation passed on up to the main window, the Menu soft key's entries,
// Back held ending the screen, and laying the list out again on a resize.
#pragma once

#include <cstddef>
#include <functional>

#include "localization/MenuEntry.h"
#include "ui/BaseWindow.h"

class CustomList;
class PackIconSet;

class ListScreen : public BaseWindow {
public:
    // `list` is the screen's own list member (null: no list), borrowed; the
    // band is `headerUnits` long on the 240 screen class; Back held ends the
    // screen with `backResult`.
    ListScreen(CustomList* list, int headerUnits, int backResult);

    int OnEraseBackground(HDC dc) override;
    // MSG_LIST_BACKGROUND, MSG_LIST_ENTER (OnDefaultAction) and
    // MSG_ORIENTATION_CHANGED (to the parent); 0 for anything else.
    LRESULT OnMessage(UINT message, WPARAM wParam, LPARAM lParam) override;
    int OnInitMenuPopup(int index, HMENU menu) override;
    int OnBackKey(WPARAM wParam, LPARAM lParam) override;
    // Follows a rotation, then LayOut.
    int OnSize() override;
    // What Enter on the list does; nothing by default.
    virtual void OnDefaultAction() {}

protected:
    int Header();
    // Makes the list in the window under the band, bordered, its background
    // painted by this screen; false when it cannot be made.
    bool CreateList();
    // The start of a screen of card rows: Done and Menu soft keys, the
    // list made with the card icons and filled by refill, its first row
    // selected and focused, the screen counted as activity and shown.
    void StartCardRows(PackIconSet& icons, const std::function<void()>& refill);
    // Places the list under the band and repaints it (when it exists).
    virtual void LayOut();
    // Scrolls the list so that its selected row lies below the band.
    void BringIntoView();
    // The Menu soft key's entries (borrowed, static); `states` may grey or
    // leave out entries, null shows them all. A null table shows no menu.
    void SetMenu(const MenuEntry* table, size_t count, MenuItemState* states = nullptr);

private:
    CustomList* screenList;
    int headerUnits;
    int backResult;
    const MenuEntry* menuTable = nullptr;
    size_t menuCount = 0;
    MenuItemState* menuStates = nullptr;
};
