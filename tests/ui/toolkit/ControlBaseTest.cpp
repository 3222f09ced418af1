// The screen and control bases: class registration, the procedures' routing
// of messages to slots, the off-screen sections and the soft keys.
#include <gtest/gtest.h>

#include "ToolkitFixture.h"
#include "platform/controls/ControlDefs.h"
#include "platform/gfx/Gdi.h"
#include "platform/window/Dialog.h"
#include "ui/BaseWindow.h"
#include "ui/CustomControl.h"
#include "ui/SoftKeys.h"

namespace {

// A control that records each paint, each stylus event as x, y and kind, and each key as its code
// and down flag.
class Probe : public CustomControl {
public:
    Probe() : CustomControl(u"ProbeControl") {}
    int OnPaint() override {
        ++paints;
        return 0;  // not painted: the default processing must validate
    }
    void OnMouse(int x, int y, int kind) override { mice.push_back({x, y, kind}); }
    int OnKey(UINT key, int down) override {
        keys.push_back({static_cast<int>(key), down, 0});
        return 0;
    }
    struct Event {
        int a, b, c;
    };
    int paints = 0;
    std::vector<Event> mice, keys;
};

using ControlBase = ToolkitTest;

TEST_F(ControlBase, ASecondControlOfARegisteredClassIsCreatedToo) {
    Probe a, b;
    ASSERT_TRUE(a.Create(parent, u"", 0, 0, 50, 50, WS_CHILD | WS_VISIBLE, 0, 1));
    ASSERT_TRUE(b.Create(parent, u"", 50, 0, 50, 50, WS_CHILD | WS_VISIBLE, 0, 2));
    // A second Create with the same class name succeeds, while a control built without a class
    // name fails.
    CustomControl nameless;
    EXPECT_FALSE(nameless.Create(parent, u"", 0, 0, 5, 5, WS_CHILD, 0, 3));
}

TEST_F(ControlBase, APaintThatReturnsZeroIsStillValidated) {
    Probe probe;
    ASSERT_TRUE(probe.Create(parent, u"", 0, 0, 50, 50, WS_CHILD | WS_VISIBLE, 0, 1));
    Pump();
    const int before = probe.paints;
    probe.Invalidate(nullptr, false);
    // Two pumps after one invalidation still show a single paint; a region left unvalidated would
    // bring WM_PAINT again.
    Pump();
    Pump();
    EXPECT_EQ(probe.paints, before + 1);
}

TEST_F(ControlBase, StylusAndKeysReachTheSlotsUnpacked) {
    Probe probe;
    ASSERT_TRUE(probe.Create(parent, u"", 20, 30, 50, 50, WS_CHILD | WS_VISIBLE, 0, 1));
    // The tap at 25, 40 lands at 5, 10 inside the control placed at 20, 30. Kind 1 is the press
    // and kind 2 the release, and a key gives a down flag of 1 and then 0.
    Tap(25, 40);
    ASSERT_EQ(probe.mice.size(), 2u);
    EXPECT_EQ(probe.mice[0].a, 5);
    EXPECT_EQ(probe.mice[0].b, 10);
    EXPECT_EQ(probe.mice[0].c, 1);
    EXPECT_EQ(probe.mice[1].c, 2);
    probe.Focus();
    Key(VK_DOWN);
    ASSERT_EQ(probe.keys.size(), 2u);
    EXPECT_EQ(probe.keys[0].b, 1);
    EXPECT_EQ(probe.keys[1].b, 0);
}

TEST_F(ControlBase, CloseWithTheDefaultSlotEndsTheMessageLoop) {
    Probe top;
    // A top-level popup: WM_CLOSE, handled by the default processing, destroys it, and the loop
    // ends on WM_QUIT with code 0.
    ASSERT_TRUE(top.Create(nullptr, u"Main", 0, 0, 240, 300, WS_POPUP | WS_VISIBLE, 0, 0));
    PostMessage(top.Handle(), WM_CLOSE, 0, 0);
    MSG msg;
    while (GetMessage(&msg, nullptr, 0, 0))
        DispatchMessage(&msg);
    EXPECT_EQ(msg.message, static_cast<UINT>(WM_QUIT));
    EXPECT_EQ(msg.wParam, 0u);
    EXPECT_EQ(top.Handle(), nullptr);  // destroyed by the default processing
}

TEST_F(ControlBase, SixteenBitSectionsAreBottomUpFiveSixFive) {
    HBITMAP bitmap = CustomControl::CreateDib(7, 5, 16);
    ASSERT_NE(bitmap, nullptr);
    DIBSECTION ds;
    ASSERT_EQ(GetObject(bitmap, sizeof(ds), &ds), static_cast<int>(sizeof(ds)));
    EXPECT_EQ(ds.dsBm.bmBitsPixel, 16);
    EXPECT_EQ(ds.dsBmih.biHeight, 5);  // positive: rows stored bottom-up
    // The bit fields give 5 bits of red, 6 of green and 5 of blue.
    EXPECT_EQ(ds.dsBitfields[0], 0xF800u);
    EXPECT_EQ(ds.dsBitfields[1], 0x07E0u);
    EXPECT_EQ(ds.dsBitfields[2], 0x001Fu);
    EXPECT_EQ(ds.dsBm.bmWidthBytes, 16);  // 14 bytes padded to 4
    DeleteObject(bitmap);
    HBITMAP grey = CustomControl::CreateDib(3, 3, 8);
    ASSERT_NE(grey, nullptr);
    GetObject(grey, sizeof(ds), &ds);
    EXPECT_EQ(ds.dsBm.bmBitsPixel, 8);
    DeleteObject(grey);
}

// A screen that records its slots.
class ProbeScreen : public BaseWindow {
public:
    // Builds a two-key bar with an enabled Done key for command 1 and a greyed Cancel key for
    // command 2, then runs onInit so a test can act from inside the dialog's own initialisation.
    int OnInitDialog() override {
        BaseWindow::OnInitDialog();
        softKeyBar = CreateSoftKeyBar(window, kBarTwoKeys, false);
        SetSoftKey(softKeyBar, 0, true, "IDS_CAP_DONE", 1);
        SetSoftKey(softKeyBar, 1, false, "IDS_CAP_CANCEL", 2);
        if (onInit)
            onInit(*this);
        return 0;
    }
    int OnActivate(int active, LPARAM lParam) override {
        activations.push_back(active);
        return BaseWindow::OnActivate(active, lParam);
    }
    int OnBackKey(WPARAM, LPARAM) override {
        ++backKeys;
        return 0;
    }
    // A zero result stops a command here, so id 77 never reaches OnCommand.
    int FilterCommand(WPARAM wParam, LPARAM) override { return LOWORD(wParam) != 77; }
    int OnCommand(int id, int code) override {
        commands.push_back(id);
        return BaseWindow::OnCommand(id, code);
    }
    // Set before DoModal and called with the screen at the end of OnInitDialog.
    std::function<void(ProbeScreen&)> onInit;
    std::vector<int> activations, commands;
    int backKeys = 0;
};

TEST_F(ControlBase, ScreenRoutesActivationHotKeysAndFilteredCommands) {
    ProbeScreen screen;
    screen.onInit = [](ProbeScreen& s) {
        HWND w = s.Window();
        // Sent in turn: a tap activation, a plain activation, two hot keys that together give one
        // OnBackKey call, a filtered and an unfiltered command, and then a posted IDCANCEL that
        // ends the dialog.
        SendMessage(w, WM_ACTIVATE, MAKEWPARAM(WA_CLICKACTIVE, 0), 0);
        SendMessage(w, WM_ACTIVATE, MAKEWPARAM(WA_ACTIVE, 0), 0);
        SendMessage(w, WM_HOTKEY, 1, MAKELPARAM(0, VK_TSOFT1));
        SendMessage(w, WM_HOTKEY, 1, MAKELPARAM(0, VK_ESCAPE));
        SendMessage(w, WM_COMMAND, 77, 0);
        SendMessage(w, WM_COMMAND, 78, 0);
        PostMessage(w, WM_COMMAND, IDCANCEL, 0);
    };
    // DoModal returns the id that closed the screen, and IDCANCEL is 2.
    EXPECT_EQ(screen.DoModal(parent, kScreenTemplate), 2);
    ASSERT_GE(screen.activations.size(), 2u);
    EXPECT_EQ(screen.activations[0], 0);  // a tap activation is not WA_ACTIVE
    EXPECT_EQ(screen.activations[1], 1);
    EXPECT_EQ(screen.backKeys, 1);
    EXPECT_EQ(screen.commands, (std::vector<int>{78, IDCANCEL}));
}

TEST_F(ControlBase, ScreensCoverTheScreenAndAMissingTemplateFails) {
    ProbeScreen screen;
    int width = 0, height = 0;
    screen.onInit = [&](ProbeScreen& s) {
        width = s.ClientWidth();
        height = s.ClientHeight();
        PostMessage(s.Window(), WM_COMMAND, IDOK, 0);
    };
    EXPECT_EQ(screen.DoModal(parent, kScreenTemplate), 1);
    // The client area spans the full width of 240; the height only needs to exceed 200.
    EXPECT_EQ(width, 240);
    EXPECT_GT(height, 200);
    ProbeScreen missing;
    // Template 4711 does not exist, so the result is neither IDOK nor IDCANCEL.
    const INT_PTR result = missing.DoModal(parent, 4711);
    EXPECT_NE(result, 1);
    EXPECT_NE(result, 2);
}

TEST_F(ControlBase, SoftKeysTakeTextsStatesAndCommands) {
    ProbeScreen screen;
    TBBUTTONINFO left, right;
    left.dwMask = right.dwMask = TBIF_STATE | TBIF_TEXT;
    char16_t leftText[64] = {}, rightText[64] = {};
    left.pszText = leftText;
    left.cchText = 64;
    right.pszText = rightText;
    right.cchText = 64;
    screen.onInit = [&](ProbeScreen& s) {
        // TB_GETBUTTONINFO takes a command id, so 1 and 2 read the Done and Cancel keys as they
        // were first set.
        SendMessage(s.SoftKeyBar(), TB_GETBUTTONINFO, 1, reinterpret_cast<LPARAM>(&left));
        SendMessage(s.SoftKeyBar(), TB_GETBUTTONINFO, 2, reinterpret_cast<LPARAM>(&right));
        // No text: only the state (and here the command) changes.
        SetSoftKey(s.SoftKeyBar(), 0, false, nullptr, 5);
        TBBUTTON first;
        SendMessage(s.SoftKeyBar(), TB_GETBUTTON, 0, reinterpret_cast<LPARAM>(&first));
        EXPECT_EQ(first.idCommand, 5);
        EXPECT_EQ(first.fsState, TBSTATE_INDETERMINATE);
        PostMessage(s.Window(), WM_COMMAND, IDOK, 0);
    };
    screen.DoModal(parent, kScreenTemplate);
    EXPECT_EQ(std::u16string(leftText), u"Done");
    EXPECT_EQ(left.fsState, TBSTATE_ENABLED);
    EXPECT_EQ(std::u16string(rightText), u"Cancel");
    EXPECT_EQ(right.fsState, TBSTATE_INDETERMINATE);  // greyed, still there
    // An unknown bar kind such as 12345 yields no bar.
    EXPECT_EQ(CreateSoftKeyBar(parent, 12345, false), nullptr);
}

}  // namespace
