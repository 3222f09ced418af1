// The choice field: stepping with keys and arrows, wrap-around, opening.
#include <gtest/gtest.h>

#include "ToolkitFixture.h"
#include "ui/ComboControl.h"

namespace {

// Make creates a 200 by 30 combo at 10, 40 with id 1000, fills it, focuses it and pumps. Codes
// returns the notification codes of every WM_COMMAND heard and checks that each came from id 1000.
class Combo : public ToolkitTest {
protected:
    void Make(std::initializer_list<const char16_t*> entries) {
        ASSERT_TRUE(combo.Create(parent, u"", 10, 40, 200, 30, WS_CHILD | WS_VISIBLE | WS_TABSTOP,
                                 0, 1000));
        for (const char16_t* e : entries)
            ASSERT_TRUE(combo.AddEntry(e));
        combo.Focus();
        Pump();
    }
    std::vector<int> Codes() {
        std::vector<int> out;
        for (const Heard& h : Of(WM_COMMAND)) {
            EXPECT_EQ(LOWORD(h.wParam), 1000);
            out.push_back(HIWORD(h.wParam));
        }
        return out;
    }
    // Screen x of the left and right half of the arrows.
    int LeftArrowX() { return 10 + 200 - 2 - 24 + 4; }
    int RightArrowX() { return 10 + 200 - 2 - 4; }
    ComboControl combo;
};

TEST_F(Combo, OneEntryGreysTheArrowsAndIgnoresEverything) {
    Make({u"1 minute"});
    combo.SetSelection(0);
    // With a single entry ArrowState is 3; keys, Enter and a tap on the text then change nothing
    // and send no notification.
    EXPECT_EQ(combo.ArrowState(), 3);
    Key(VK_RIGHT);
    Key(VK_LEFT);
    Key(VK_RETURN);
    Tap(50, 55);
    EXPECT_EQ(combo.Selection(), 0);
    EXPECT_TRUE(Codes().empty());
}

TEST_F(Combo, RightOnTheLastWrapsToTheFirstAndLeftOnTheFirstToTheLast) {
    Make({u"Off", u"30 seconds", u"1 minute"});
    EXPECT_EQ(combo.ArrowState(), 0);
    combo.SetSelection(2);
    Key(VK_RIGHT);
    EXPECT_EQ(combo.Selection(), 0);
    Key(VK_LEFT);
    EXPECT_EQ(combo.Selection(), 2);
    EXPECT_EQ(Codes(), (std::vector<int>{kComboChanged, kComboChanged}));
    EXPECT_TRUE(OnScreen(u"1 minute"));
    Key(VK_RETURN);
    EXPECT_EQ(Codes().back(), kComboOpen);
}

TEST_F(Combo, HeldKeyRepeatsAlreadyQueuedAreDiscarded) {
    Make({u"a", u"b", u"c", u"d"});
    combo.SetSelection(0);
    // Three presses of a held key arrive before the combo handles the first.
    Wm().InjectKey(VK_RIGHT, true, 0);
    Wm().InjectKey(VK_RIGHT, true, 0);
    Wm().InjectKey(VK_RIGHT, true, 0);
    Wm().InjectKey(VK_RIGHT, false, 0);
    Pump();
    // Only the first press acts: one step to 1, one notification, and no arrow left pressed.
    EXPECT_EQ(combo.Selection(), 1);
    EXPECT_EQ(Codes().size(), 1u);
    EXPECT_EQ(combo.ArrowState(), 0);
}

TEST_F(Combo, ATapOnTheLeftArrowStepsBackOnceAndATapOnTheTextOpens) {
    Make({u"English", u"Deutsch", u"Français"});
    combo.SetSelection(1);
    Press(WM_LBUTTONDOWN, LeftArrowX(), 55);
    // The step happens on the press itself, and ArrowState shows 1 while the arrow is held; the
    // release clears it without stepping again.
    EXPECT_EQ(combo.Selection(), 0);
    EXPECT_EQ(combo.ArrowState(), 1);
    Press(WM_LBUTTONUP, LeftArrowX(), 55);
    EXPECT_EQ(combo.Selection(), 0);
    EXPECT_EQ(combo.ArrowState(), 0);
    Tap(RightArrowX(), 55);
    EXPECT_EQ(combo.Selection(), 1);
    Tap(40, 55);
    EXPECT_EQ(Codes(), (std::vector<int>{kComboChanged, kComboChanged, kComboOpen}));
    // The selected entry's value reads 0 until SetEntryValue gives it 42.
    EXPECT_EQ(combo.SelectedValue(), 0);
    combo.SetEntryValue(1, 42);
    EXPECT_EQ(combo.SelectedValue(), 42);
}

}  // namespace
