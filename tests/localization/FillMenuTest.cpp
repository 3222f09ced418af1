/*
 * Checks Localizer::FillMenu, which builds a popup menu from a table of command ids and string
 * keys. The Menus fixture writes and loads an English string file and also acts as the
 * MenuItemState provider: StateOf looks each command up in states and defaults to kShow. An entry
 * with command 0 opens a submenu that ends at the {-1, nullptr} entry. An entry whose key has no
 * text is left out.
 */
#include "platform/Messages.h"
#include "platform/controls/ControlDefs.h"
#include "platform/controls/Menu.h"
#include "tests/localization/LocalizerFixture.h"

namespace {

// Passed as its own provider in the state test, and as nullptr where every item should show.
class Menus : public LocalizerFixture, public MenuItemState {
protected:
    void SetUp() override {
        LocalizerFixture::SetUp();
        WriteFile("loc.0409.txt",
                  u"IDS_OPEN\tOpen\nIDS_MOVE\tMove\nIDS_ADD\tAdd Field\nIDS_TEXT\tText\n"
                  u"IDS_NUMBER\tNumber\nIDS_EXIT\tExit\n");
        ASSERT_TRUE(localizer.DiscoverLanguages());
        ASSERT_TRUE(localizer.LoadLanguage(1033, false));
        // Each test gets a fresh menu; TearDown destroys it before the base fixture removes the
        // folder.
        menu = CreatePopupMenu();
    }
    void TearDown() override {
        DestroyMenu(menu);
        LocalizerFixture::TearDown();
    }
    int StateOf(const MenuEntry& entry) override {
        const auto it = states.find(entry.command);
        return it == states.end() ? kShow : it->second;
    }
    // Reads back an item's label by position through a zeroed 64-unit buffer, so a failed read
    // yields an empty string.
    std::u16string ItemText(HMENU m, int position) {
        char16_t text[64] = {};
        MENUITEMINFO info;
        info.fMask = MIIM_TYPE;
        info.dwTypeData = text;
        info.cch = 64;
        GetMenuItemInfo(m, static_cast<UINT>(position), TRUE, &info);
        return text;
    }
    UINT ItemState(HMENU m, int position) {
        MENUITEMINFO info;
        info.fMask = MIIM_STATE;
        GetMenuItemInfo(m, static_cast<UINT>(position), TRUE, &info);
        return info.fState;
    }

    HMENU menu = nullptr;
    std::map<int32_t, int> states;
};

const MenuEntry kTable[] = {
    {40025, "IDS_OPEN"}, {40035, "IDS_MOVE"}, {0, "IDS_ADD"},      {1, "IDS_TEXT"},
    {2, "IDS_NUMBER"},   {-1, nullptr},       {40016, "IDS_EXIT"}, {40099, "IDS_MISSING"},
};

TEST_F(Menus, TableBuildsItemsAndASubmenu) {
    // The stale item shows that FillMenu empties the menu before filling it.
    AppendMenu(menu, MF_STRING, 5, u"stale");
    localizer.FillMenu(menu, kTable, std::size(kTable), nullptr);
    // There are four top-level items: Open, Move, the Add Field submenu and Exit. IDS_MISSING has
    // no text, so its item is not added.
    ASSERT_EQ(GetMenuItemCount(menu), 4);
    EXPECT_EQ(GetMenuItemID(menu, 0), 40025u);
    EXPECT_EQ(ItemText(menu, 1), u"Move");
    HMENU sub = GetSubMenu(menu, 2);
    ASSERT_NE(sub, nullptr);
    EXPECT_EQ(ItemText(menu, 2), u"Add Field");
    ASSERT_EQ(GetMenuItemCount(sub), 2);
    EXPECT_EQ(GetMenuItemID(sub, 1), 2u);
    EXPECT_EQ(GetMenuItemID(menu, 3), 40016u);  // the missing key is left out
}

TEST_F(Menus, ProviderHidesGreysAndDropsSubmenus) {
    // Left out removes Open. A greyed header drops its whole submenu rather than greying it, while
    // a greyed plain item stays in the menu, greyed.
    states = {{40025, kLeaveOut}, {40035, kGreyed}, {0, kGreyed}};
    localizer.FillMenu(menu, kTable, std::size(kTable), this);
    ASSERT_EQ(GetMenuItemCount(menu), 2);
    EXPECT_EQ(GetMenuItemID(menu, 0), 40035u);
    EXPECT_NE(ItemState(menu, 0) & MF_GRAYED, 0u);
    EXPECT_EQ(GetMenuItemID(menu, 1), 40016u);
    EXPECT_EQ(ItemState(menu, 1) & MF_GRAYED, 0u);
}

TEST_F(Menus, HeaderWithAMissingKeyLeavesItsItemsAtTheTop) {
    // When the header's key has no text, its items are not wrapped in a submenu but added at the
    // top level.
    const MenuEntry table[] = {{0, "IDS_NO_SUCH_HEADER"},
                               {1, "IDS_TEXT"},
                               {2, "IDS_NUMBER"},
                               {-1, nullptr},
                               {40016, "IDS_EXIT"}};
    localizer.FillMenu(menu, table, std::size(table), nullptr);
    ASSERT_EQ(GetMenuItemCount(menu), 3);
    EXPECT_EQ(GetMenuItemID(menu, 0), 1u);
    EXPECT_EQ(GetMenuItemID(menu, 1), 2u);
    EXPECT_EQ(GetMenuItemID(menu, 2), 40016u);
}

}  // namespace
