#include <gtest/gtest.h>

#include "ControlFixture.h"
#include "platform/controls/ControlLook.h"
#include "platform/controls/Menu.h"
#include "platform/controls/PopupMenu.h"

namespace {

class Menus : public ControlTest {
protected:
    // Open, Greyed (greyed), a separator, More ▸ (Deep), Close.
    HMENU MakeMenu() {
        HMENU m = CreatePopupMenu();
        AppendMenu(m, MF_STRING, 101, u"Open");
        AppendMenu(m, MF_STRING | MF_GRAYED, 102, u"Greyed");
        AppendMenu(m, MF_SEPARATOR, 0, nullptr);
        HMENU sub = CreatePopupMenu();
        AppendMenu(sub, MF_STRING, 201, u"Deep");
        AppendMenu(m, MF_POPUP, reinterpret_cast<uintptr_t>(sub), u"More");
        AppendMenu(m, MF_STRING, 103, u"Close");
        return m;
    }
    UINT Track(HMENU m, UINT flags = TPM_RETURNCMD) {
        return static_cast<UINT>(TrackPopupMenuEx(m, flags, 20, 20, parent, nullptr));
    }
    void LaterKey(UINT vk) {
        Later([this, vk] {
            Wm().InjectKey(vk, true, 0);
            Wm().InjectKey(vk, false, 0);
        });
    }
    void LaterTap(int x, int y) {
        Later([this, x, y] {
            Wm().InjectStylus(WM_LBUTTONDOWN, x, y);
            Wm().InjectStylus(WM_LBUTTONUP, x, y);
        });
    }
};

TEST_F(Menus, ItemsStatesAndLookups) {
    HMENU m = MakeMenu();
    EXPECT_EQ(GetMenuItemCount(m), 5);
    EXPECT_EQ(GetMenuItemID(m, 0), 101u);
    EXPECT_EQ(GetMenuItemID(m, 3), static_cast<UINT>(-1));  // a popup
    ASSERT_NE(GetSubMenu(m, 3), nullptr);
    MENUITEMINFO info;
    info.fMask = MIIM_STATE | MIIM_ID;
    ASSERT_TRUE(GetMenuItemInfo(m, 102, FALSE, &info));
    EXPECT_EQ(info.fState, MFS_GRAYED);
    EXPECT_EQ(EnableMenuItem(m, 102, MF_BYCOMMAND | MF_ENABLED), MF_GRAYED);
    ASSERT_TRUE(GetMenuItemInfo(m, 201, FALSE, &info));  // found inside the popup
    EXPECT_EQ(info.wID, 201u);
    EXPECT_TRUE(DeleteMenu(m, 3, MF_BYPOSITION));
    EXPECT_EQ(GetMenuItemCount(m), 4);
    EXPECT_TRUE(DestroyMenu(m));
    EXPECT_FALSE(DestroyMenu(m));  // stale handle
}

TEST_F(Menus, KeysSkipGreyedItemsAndSeparators) {
    HMENU m = MakeMenu();
    LaterKey(VK_DOWN);  // Open
    LaterKey(VK_DOWN);  // More (Greyed and the separator are skipped)
    LaterKey(VK_DOWN);  // Close
    LaterKey(VK_RETURN);
    EXPECT_EQ(Track(m), 103u);
    EXPECT_EQ(Count(WM_INITMENUPOPUP), 1);
    DestroyMenu(m);
}

TEST_F(Menus, RightOpensASubmenuAndEnterChoosesFromIt) {
    HMENU m = MakeMenu();
    LaterKey(VK_UP);     // Close (from nothing, up goes to the last)
    LaterKey(VK_UP);     // More
    LaterKey(VK_RIGHT);  // opens it
    LaterKey(VK_DOWN);   // Deep
    LaterKey(VK_RETURN);
    EXPECT_EQ(Track(m), 201u);
    DestroyMenu(m);
}

TEST_F(Menus, TapChoosesAndGreyedItemsCannotBeChosen) {
    HMENU m = MakeMenu();
    // Items are one line plus 8 pixels high, starting 1 pixel inside the menu at (20, 20).
    const int rowH = platform::look::LineHeight() + platform::look::Scale(8);
    LaterTap(40, 20 + 1 + rowH + rowH / 2);  // Greyed: nothing happens
    LaterTap(40, 20 + 1 + rowH / 2);         // Open
    EXPECT_EQ(Track(m), 101u);
    LaterTap(230, 310);  // outside: the menu closes without a choice
    EXPECT_EQ(Track(m), 0u);
    EXPECT_FALSE(device.ranDry);
    DestroyMenu(m);
}

TEST_F(Menus, LiftingTheStylusThatOpenedTheMenuChoosesNothing) {
    // A menu opened by tap-and-hold appears under the still-pressed stylus.
    HMENU m = MakeMenu();
    const int rowH = platform::look::LineHeight() + platform::look::Scale(8);
    const int openY = 20 + 1 + rowH / 2;
    Later([this, openY] { Wm().InjectStylus(WM_LBUTTONUP, 40, openY); });
    LaterTap(230, 310);  // then a tap outside closes it without a choice
    EXPECT_EQ(Track(m), 0u);
    Later([this, openY] { Wm().InjectStylus(WM_LBUTTONUP, 40, openY); });
    LaterTap(40, openY);  // while a real tap afterwards chooses
    EXPECT_EQ(Track(m), 101u);
    DestroyMenu(m);
}

TEST_F(Menus, WithoutReturnCmdTheChoiceIsPostedToTheOwner) {
    HMENU m = MakeMenu();
    LaterKey(VK_DOWN);
    LaterKey(VK_RETURN);
    EXPECT_TRUE(TrackPopupMenu(m, 0, 20, 20, 0, parent, nullptr));
    Pump();
    ASSERT_FALSE(Commands().empty());
    EXPECT_EQ(Commands().back(), 101u);
    DestroyMenu(m);
}

}  // namespace
