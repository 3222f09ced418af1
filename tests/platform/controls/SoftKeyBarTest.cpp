/*
 * Tests the soft key bar built by SHCreateMenuBar from the program's resources, through helpers
 * that create a bar for the parent screen, set a key's state, text and command, and find the
 * centre of the left or right key. The tests tap keys and press the keypad soft keys, then check
 * the commands the parent heard, the popup of a menu key, the overridden back key, the layout of a
 * full-screen screen before and after turning, and that the bar goes away with its screen.
 */
#include <gtest/gtest.h>

#include "ControlFixture.h"
#include "platform/controls/Menu.h"
#include "platform/controls/Shell.h"
#include "platform/resources/Resources.h"
#include "resources/ProgramResources.h"

namespace {

class Bar : public ControlTest {
protected:
    void SetUp() override {
        ControlTest::SetUp();
        // The bar ids are looked up in these resources, so they must be registered before any bar
        // is made.
        RegisterZaforaResources();
        // The parent is made active so keypad keys reach it and its bar.
        SetActiveWindow(parent);
        Pump();
    }
    HWND Make(UINT id, DWORD flags = 0) {
        SHMENUBARINFO info;
        info.hwndParent = parent;
        info.nToolBarId = id;
        info.dwFlags = flags;
        info.hInstRes = GetModuleHandle(nullptr);
        // Fails, giving nullptr, when the resource holds no bar with that id.
        if (!SHCreateMenuBar(&info))
            return nullptr;
        // The bar must be laid out before its rectangle is read.
        Pump();
        return info.hwndMB;
    }
    // Sets a key as the program does: state always, text and command when given.
    void SetKey(HWND bar, int index, bool enabled, const char16_t* text, int command) {
        TBBUTTON button;
        ASSERT_TRUE(SendMessage(bar, TB_GETBUTTON, index, reinterpret_cast<LPARAM>(&button)));
        TBBUTTONINFO info;
        info.dwMask = TBIF_STATE;
        // A disabled key is shown indeterminate, which keeps it visible but greyed.
        info.fsState = enabled ? TBSTATE_ENABLED : TBSTATE_INDETERMINATE;
        // At most 127 characters are copied, so the last zero stays as terminator.
        char16_t buffer[128] = {};
        if (text) {
            std::u16string(text).copy(buffer, 127);
            info.dwMask |= TBIF_TEXT;
            info.pszText = buffer;
        }
        if (command) {
            info.dwMask |= TBIF_COMMAND;
            info.idCommand = command;
        }
        // TB_SETBUTTONINFO addresses the key by its command, not its position, hence the
        // TB_GETBUTTON lookup first.
        ASSERT_TRUE(
            SendMessage(bar, TB_SETBUTTONINFO, button.idCommand, reinterpret_cast<LPARAM>(&info)));
    }
    POINT KeyCentre(HWND bar, int index) {
        RECT r;
        GetWindowRect(bar, &r);
        // Each of the two keys takes half the bar: on a bar 240 wide, half is 120 and the centres
        // lie 60 and 180 from its left.
        const int half = (r.right - r.left) / 2;
        return POINT{r.left + half / 2 + index * half, (r.top + r.bottom) / 2};
    }
};

TEST_F(Bar, TwoKeysFromTheResourceWithTheirTextsAndCommands) {
    HWND bar = Make(1151);
    ASSERT_NE(bar, nullptr);
    EXPECT_EQ(SendMessage(bar, TB_BUTTONCOUNT, 0, 0), 2);
    SetKey(bar, 0, true, u"Done", 0);
    SetKey(bar, 1, true, u"Cancel", 0);
    EXPECT_TRUE(OnScreen(u"Done"));
    EXPECT_TRUE(OnScreen(u"Cancel"));
    // The bar sits along the bottom of the screen.
    RECT r;
    GetWindowRect(bar, &r);
    // The screen is 320 pixels high, so the bar ends at its bottom edge.
    EXPECT_EQ(r.bottom, 320);
    const POINT right = KeyCentre(bar, 1);
    Tap(right.x, right.y);
    ASSERT_EQ(Commands().size(), 1u);
    // In bar 1151 the right key sends command 2 and the left key command 1.
    EXPECT_EQ(Commands()[0], 2u);
    // The keypad's left soft key presses the left key.
    Key(VK_TSOFT1);
    EXPECT_EQ(Commands().back(), 1u);
}

TEST_F(Bar, GreyedKeyStaysVisibleButDoesNothing) {
    HWND bar = Make(1151);
    SetKey(bar, 0, false, u"Save", 0);
    EXPECT_TRUE(OnScreen(u"Save"));
    const POINT left = KeyCentre(bar, 0);
    Tap(left.x, left.y);
    // Neither the tap nor the soft key sends anything from the greyed key.
    Key(VK_TSOFT1);
    EXPECT_TRUE(Commands().empty());
    // A new command given to the key is what it sends once enabled again.
    SetKey(bar, 0, true, nullptr, 40050);
    Tap(left.x, left.y);
    ASSERT_EQ(Commands().size(), 1u);
    EXPECT_EQ(Commands()[0], 40050u);
    EXPECT_TRUE(OnScreen(u"Save"));  // no text given: the text stays
}

TEST_F(Bar, MenuKeyAsksForItsPopupAndShowsIt) {
    HWND bar = Make(1152);
    ASSERT_NE(bar, nullptr);
    SetKey(bar, 1, true, u"Menu", 0);
    // The key's command 40019 names the popup; the same value comes back in WM_INITMENUPOPUP.
    HMENU popup = reinterpret_cast<HMENU>(SendMessage(bar, SHCMBM_GETSUBMENU, 0, 40019));
    ASSERT_NE(popup, nullptr);
    // The screen refills the popup when it opens; here: two items, the second greyed.
    while (GetMenuItemCount(popup) > 0)
        DeleteMenu(popup, 0, MF_BYPOSITION);
    AppendMenu(popup, MF_STRING, 40030, u"Rename");
    AppendMenu(popup, MF_STRING | MF_GRAYED, 40031, u"Delete");
    const POINT key = KeyCentre(bar, 1);
    Later([&] {
        // The popup is open above the key: choose its first item.
        Wm().InjectKey(VK_DOWN, true, 0);
        Wm().InjectKey(VK_RETURN, true, 0);
    });
    Tap(key.x, key.y);
    Pump();
    ASSERT_GE(heard.size(), 2u);
    EXPECT_EQ(heard[0].message, static_cast<UINT>(WM_INITMENUPOPUP));
    EXPECT_EQ(reinterpret_cast<HMENU>(heard[0].wParam), popup);
    EXPECT_EQ(LOWORD(static_cast<uintptr_t>(heard[0].lParam)), 40019);
    EXPECT_EQ(Commands().back(), 40030u);
}

TEST_F(Bar, EmptyBarAndOneKeyBar) {
    HWND empty = Make(0, SHCMBF_EMPTYBAR);
    ASSERT_NE(empty, nullptr);
    EXPECT_EQ(SendMessage(empty, TB_BUTTONCOUNT, 0, 0), 0);
    HWND one = Make(1150);  // replaces the empty one
    EXPECT_EQ(SendMessage(one, TB_BUTTONCOUNT, 0, 0), 1);
    Key(VK_TSOFT2);  // the only key answers both soft keys
    EXPECT_EQ(Commands().back(), 1u);
    EXPECT_EQ(Make(9999), nullptr);  // no such bar
}

TEST_F(Bar, BackKeyGoesToTheScreenOnlyWhileOverridden) {
    HWND bar = Make(1151);
    Key(VK_ESCAPE);
    EXPECT_EQ(Count(WM_HOTKEY), 0);
    // The low word names the flags being changed and the high word gives their new values, so here
    // both are switched on.
    SendMessage(bar, SHCMBM_OVERRIDEKEY, VK_ESCAPE,
                MAKELPARAM(SHMBOF_NODEFAULT | SHMBOF_NOTIFY, SHMBOF_NODEFAULT | SHMBOF_NOTIFY));
    Key(VK_ESCAPE);
    ASSERT_EQ(Count(WM_HOTKEY), 2);  // press and release
    EXPECT_EQ(HIWORD(static_cast<uintptr_t>(heard.back().lParam)), VK_ESCAPE);
    // Both flags are now cleared and the back key no longer reaches the screen.
    SendMessage(bar, SHCMBM_OVERRIDEKEY, VK_ESCAPE,
                MAKELPARAM(SHMBOF_NODEFAULT | SHMBOF_NOTIFY, 0));
    Key(VK_ESCAPE);
    // The count stays at the two from the overridden press.
    EXPECT_EQ(Count(WM_HOTKEY), 2);
}

TEST_F(Bar, FullScreenScreenStaysAboveTheBarAlsoAfterTurning) {
    SHINITDLGINFO init;
    init.dwMask = SHIDIM_FLAGS;
    init.hDlg = parent;
    // The full-screen screen fills the area above the bar, and the done button comes from the same
    // flags.
    init.dwFlags = SHIDIF_DONEBUTTON | SHIDIF_SIZEDLGFULLSCREEN;
    ASSERT_TRUE(SHInitDialog(&init));
    HWND bar = Make(1151);
    auto check = [&](int width, int height) {
        RECT b, s;
        GetWindowRect(bar, &b);
        GetWindowRect(parent, &s);
        EXPECT_EQ(b.right - b.left, width);
        EXPECT_EQ(b.bottom, height);
        // The screen's bottom must meet the bar's top in both orientations.
        EXPECT_EQ(s.bottom, b.top);
    };
    check(240, 320);
    // Turning swaps the 240 by 320 screen to 320 by 240.
    Wm().Rotate();
    Pump();
    check(320, 240);
}

TEST_F(Bar, GoesAwayWithItsScreen) {
    HWND bar = Make(1151);
    // The bar belongs to its screen and is destroyed along with it.
    DestroyWindow(parent);
    Pump();
    EXPECT_FALSE(IsWindow(bar));
}

}  // namespace
