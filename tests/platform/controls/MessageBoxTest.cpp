/*
 * Tests modal message boxes: keys queued with Later answer the box while its own loop runs, and
 * each test checks the returned button, that the owner is disabled only while the box is open, and
 * that a pending quit message gets through.
 */
#include <gtest/gtest.h>

#include "ControlFixture.h"
#include "platform/controls/MessageBox.h"

namespace {

class Box : public ControlTest {
protected:
    // The release is sent as well, so the next box does not start with the key still down.
    void LaterKey(UINT vk) {
        Later([this, vk] {
            Wm().InjectKey(vk, true, 0);
            Wm().InjectKey(vk, false, 0);
        });
    }
};

TEST_F(Box, AnswersByKeys) {
    struct Case {
        UINT flags;
        std::vector<UINT> keys;
        int answer;
    } cases[] = {
        {MB_OK | MB_ICONERROR, {VK_RETURN}, IDOK},
        {MB_YESNO | MB_ICONQUESTION, {VK_RETURN}, IDYES},
        {MB_YESNO, {VK_RIGHT, VK_RETURN}, IDNO},
        {MB_YESNO | MB_DEFBUTTON2, {VK_RETURN}, IDNO},
        {MB_YESNOCANCEL, {VK_ESCAPE}, IDCANCEL},
        {MB_YESNO, {VK_ESCAPE}, IDNO},
        {MB_OKCANCEL | MB_ICONWARNING, {VK_ESCAPE}, IDCANCEL},
    };
    // Traced from the cases: Enter picks the first button unless MB_DEFBUTTON2 makes the second
    // the default, Right moves to the next button, and Escape gives Cancel when there is one and
    // No for a yes/no box.
    for (const Case& c : cases) {
        for (UINT k : c.keys)
            LaterKey(k);
        EXPECT_EQ(MessageBox(parent, u"Delete the card?", u"Zafora", c.flags), c.answer) << c.flags;
        // The owner is enabled again after every box, whatever the answer.
        EXPECT_TRUE(IsWindowEnabled(parent));
    }
    EXPECT_FALSE(device.ranDry);
}

TEST_F(Box, ShowsItsTextWhileOpenAndDisablesTheOwner) {
    bool shown = false, disabled = false;
    Later([&] {
        // These checks run inside the box's modal loop, before Enter closes it.
        shown = OnScreen(u"Cannot load localized strings!");
        disabled = !IsWindowEnabled(parent);
        Wm().InjectKey(VK_RETURN, true, 0);
    });
    EXPECT_EQ(MessageBox(parent, u"Cannot load localized strings! Please reinstall application",
                         u"Error", MB_ICONERROR),
              IDOK);
    EXPECT_TRUE(shown);
    EXPECT_TRUE(disabled);
    // Once closed, none of the text is left on the screen.
    EXPECT_FALSE(OnScreen(u"Cannot load"));
}

TEST_F(Box, WorksWithoutAnOwnerAndPassesQuitOn) {
    // With a quit already pending the box returns 0 without an answer and puts the quit back, so
    // GetMessage then ends with the exit code 5.
    PostQuitMessage(5);
    EXPECT_EQ(MessageBox(nullptr, u"text", nullptr, MB_OK), 0);
    MSG msg;
    EXPECT_FALSE(GetMessage(&msg, nullptr, 0, 0));
    EXPECT_EQ(msg.wParam, 5u);
    // The quit has been consumed here, so the fixture's flag is cleared by hand.
    Wm().quitPosted = false;
}

}  // namespace
