// The program's message box: texts, keys and results, layout of long texts,
// pictures per screen class, and the paint switch.
#include <gtest/gtest.h>

#include "ToolkitFixture.h"
#include "platform/backend/PngWriter.h"
#include "platform/gfx/Bitmap.h"
#include "screens/access/MessageDialog.h"
#include "shell/ActivityWatch.h"

namespace {

// Run queues two steps with Later, and the fixture's idle handler hands out one queued step each
// time the program waits. So the first step captures the screen once the dialog is up and waiting,
// and the second closes it with a key.
class Message : public ToolkitTest {
protected:
    // Runs the dialog; `inside` runs once it is shown, then Done is pressed.
    INT_PTR Run(const char16_t* text, const char16_t* caption, int flags,
                std::function<void()> inside = {}, UINT closeWith = VK_TSOFT1) {
        // The capture runs before `inside`. A check inside `inside` can therefore read `seen` for
        // the dialog as first shown.
        Later([this, inside] {
            seen = ScreenTexts();
            // When UI_SHOT is set, the composed screen is also written as a PNG to that path. Any
            // write error is left in `e` and not checked.
            if (getenv("UI_SHOT")) {
                std::string e;
                platform::WritePng(*Wm().Compose(), getenv("UI_SHOT"), &e);
            }
            if (inside)
                inside();
        });
        // Key down and key up are injected in the same step. ShowMessageText returns the result
        // only after this step has closed the dialog, so the default VK_TSOFT1 yields Done's
        // result.
        Later([this, closeWith] {
            Wm().InjectKey(closeWith, true, 0);
            Wm().InjectKey(closeWith, false, 0);
        });
        return ShowMessageText(parent, text, caption, flags);
    }
    // Seen matches substrings, so a text that is only part of a longer screen text still counts.
    bool Seen(const std::u16string& text) {
        for (const auto& t : seen)
            if (t.find(text) != std::u16string::npos)
                return true;
        return false;
    }
    // Filled at the dialog's first wait. It stays empty if the dialog returns without ever
    // waiting.
    std::vector<std::u16string> seen;
};

// A null caption with kMessageError is expected to show "Error". Only Done is expected as a key,
// and Done is expected to return 1.
TEST_F(Message, ANullCaptionShowsErrorAndDoneReturnsOne) {
    EXPECT_EQ(Run(u"The safe could not be opened.", nullptr, kMessageError), 1);
    EXPECT_TRUE(Seen(u"Error"));
    EXPECT_TRUE(Seen(u"The safe could not be opened."));
    EXPECT_TRUE(Seen(u"Done")) << ::testing::PrintToString(seen);
    EXPECT_FALSE(Seen(u"Cancel"));
}

// With kMessageDoneCancel, the second soft key is expected to show Cancel and close the dialog
// with 2.
TEST_F(Message, CancelKeyOfAQuestionReturnsTwo) {
    EXPECT_EQ(Run(u"Delete the folder \"Bank\"?", u"Delete", kMessageQuestion | kMessageDoneCancel,
                  {}, VK_TSOFT2),
              2);
    EXPECT_TRUE(Seen(u"Cancel"));
}

// Only key down is injected here, so the dialog is expected to close on the down alone. The
// resource name is expected to resolve through the English strings that UseScreen loads.
TEST_F(Message, LocalizedNamesAreLookedUp) {
    Later([this] { seen = ScreenTexts(); });
    Later([this] { Wm().InjectKey(VK_TSOFT1, true, 0); });
    EXPECT_EQ(ShowMessage(parent, "IDS_CAP_MENU", nullptr, kMessageInfo), 1);
    EXPECT_TRUE(Seen(u"Menu"));
}

// Traced cases: widths 176 and 320 both expect a ".240" picture and 480 expects a ".480" picture.
// Flags 0x00 and 0x50 expect an empty name.
TEST_F(Message, PictureNamesFollowTheScreenClass) {
    EXPECT_EQ(MessageDialog::PictureName(0x10, 240), u"Yell.240.png");
    EXPECT_EQ(MessageDialog::PictureName(0x21, 320), u"Info.240.png");
    EXPECT_EQ(MessageDialog::PictureName(0x30, 176), u"Yell.240.png");
    EXPECT_EQ(MessageDialog::PictureName(0x41, 480), u"Info.480.png");
    EXPECT_EQ(MessageDialog::PictureName(0x00, 480), u"");
    EXPECT_EQ(MessageDialog::PictureName(0x50, 240), u"");
}

// Twelve copies of a 50-character sentence give 600 characters on a 176 × 220 screen, far more
// than one screen holds.
TEST_F(Message, ALongTextWrapsAndStaysReadable) {
    UseScreen(176, 220);
    std::u16string text;
    for (int i = 0; i < 12; ++i)
        text += u"The password you entered does not open the safe. ";
    MessageDialog dialog(text, u"Password", kMessageWarning);
    int contentHeight = 0, scrollBefore = 0, scrollAfter = 0;
    bool pictureScaled = false;
    // Everything is read by reference inside the first wait, while `dialog` is still running.
    Later([&] {
        contentHeight = dialog.ContentHeight();
        pictureScaled = dialog.Picture().Width() == 176;
        scrollBefore = dialog.TextScroll();
        // Down is expected to move the text. The next step reads TextScroll after the key has been
        // handled.
        Wm().InjectKey(VK_DOWN, true, 0);
        Wm().InjectKey(VK_DOWN, false, 0);
    });
    Later([&] {
        scrollAfter = dialog.TextScroll();
        Wm().InjectKey(VK_TSOFT1, true, 0);
    });
    EXPECT_EQ(dialog.Run(parent), 1);
    EXPECT_GT(contentHeight, 220);  // the picture sits below the text
    EXPECT_TRUE(pictureScaled);
    EXPECT_EQ(dialog.TextRole(), 8);  // the smaller text font was needed
    EXPECT_EQ(scrollBefore, 0);
    EXPECT_GT(scrollAfter, 0);
}

// Runs on the constructor's default 240 × 320 screen. A short text is expected to keep role 18 and
// fill at least the screen minus a top and a bottom bar.
TEST_F(Message, AShortTextKeepsTheTitleFontAndTheScreensHeight) {
    MessageDialog dialog(u"Saved.", u"Zafora", kMessageInfo);
    int contentHeight = 0;
    Later([&] {
        contentHeight = dialog.ContentHeight();
        Wm().InjectKey(VK_RETURN, true, 0);
    });
    EXPECT_EQ(dialog.Run(parent), 1);
    EXPECT_EQ(dialog.TextRole(), 18);
    EXPECT_GE(contentHeight, profile->ScreenHeight() - 2 * profile->BarHeight());
}

TEST_F(Message, HiddenContentShowsOnlyTheSoftKeys) {
    // contentVisible is reset to true by the fixture for every test, so this setting only lasts
    // for this test.
    contentVisible = false;
    EXPECT_EQ(Run(u"Secret text", u"Caption", kMessageInfo), 1);
    EXPECT_FALSE(Seen(u"Secret text"));
    EXPECT_FALSE(Seen(u"Caption"));
    EXPECT_TRUE(Seen(u"Done"));
}

}  // namespace

namespace {

// The parent records MSG_ORIENTATION_CHANGED in `heard`, so Count sees exactly one rotation
// report. The picture width is read in the step after the rotation has been handled.
TEST_F(Message, ARotationIsReportedToTheOwnerAndTheLayoutFollows) {
    MessageDialog dialog(u"Turn the device", u"Zafora", kMessageInfo);
    int widthAfter = 0;
    Later([&] { Wm().Rotate(); });
    Later([&] {
        widthAfter = dialog.Picture().Width();
        Wm().InjectKey(VK_RETURN, true, 0);
    });
    EXPECT_EQ(dialog.Run(parent), 1);
    EXPECT_EQ(Count(MSG_ORIENTATION_CHANGED), 1);
    EXPECT_EQ(widthAfter, 320);  // the picture follows the new width
}

}  // namespace
