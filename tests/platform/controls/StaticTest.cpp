/*
 * Checks the static control: it draws its text after asking the parent for colours, redraws when
 * its text changes, and reports taps to the parent only when created with SS_NOTIFY.
 */
#include <gtest/gtest.h>

#include "ControlFixture.h"

namespace {

class Static : public ControlTest {};

TEST_F(Static, ShowsItsTextAskingTheParentForColours) {
    HWND s =
        Child(u"Static", SS_CENTER, 10, 10, 220, 40, 11000, u"Enter the password to open the safe");
    EXPECT_TRUE(OnScreen(u"Enter the password to open the safe"));
    EXPECT_GE(Count(WM_CTLCOLORSTATIC), 1);
    SetWindowText(s, u"Wrong password");
    EXPECT_TRUE(OnScreen(u"Wrong password"));
    EXPECT_FALSE(OnScreen(u"Enter the password"));
}

TEST_F(Static, TapNotifiesOnlyWithSsNotify) {
    Child(u"Static", 0, 10, 10, 100, 20, 5, u"plain");
    Child(u"Static", SS_NOTIFY, 10, 40, 100, 20, 6, u"link");
    Tap(20, 15);
    Tap(20, 45);
    ASSERT_EQ(Commands().size(), 1u);
    // The whole wParam is recorded: id 6 in the low word, STN_CLICKED in the high.
    EXPECT_EQ(Commands()[0], static_cast<UINT>(MAKEWPARAM(6, STN_CLICKED)));
}

}  // namespace
