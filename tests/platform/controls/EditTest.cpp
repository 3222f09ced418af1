/*
 * Exercises the edit control through the fixture: Make creates a focused edit with id 1048, Sel
 * reads the selection through EM_GETSEL, and Notified counts the WM_COMMAND notifications of that
 * id recorded in heard. The tests cover the text limit, password hiding, selection by messages,
 * keys and stylus, the clipboard, multi-line wrapping and scrolling, the smartphone number mode,
 * the handed-over back key and colouring by the parent.
 */
#include <gtest/gtest.h>

#include "ControlFixture.h"
#include "platform/controls/Clipboard.h"
#include "platform/gfx/Bitmap.h"
#include "platform/gfx/Gdi.h"
#include "platform/gfx/PixelFormat.h"
#include "platform/system/DeviceConfig.h"

namespace {

class Edit : public ControlTest {
protected:
    HWND Make(DWORD style = ES_AUTOHSCROLL, int w = 200, int h = 24) {
        // The box sits at x 10, y 50, so with the default size taps at x 12 and 205 land on its
        // left and right ends.
        HWND e = Child(u"Edit", style, 10, 50, w, h, 1048);
        SetFocus(e);
        Pump();
        return e;
    }
    std::pair<DWORD, DWORD> Sel(HWND e) {
        DWORD s = 0, en = 0;
        SendMessage(e, EM_GETSEL, reinterpret_cast<WPARAM>(&s), reinterpret_cast<LPARAM>(&en));
        return {s, en};
    }
    // Matching on the control id keeps notifications from other windows out of the count.
    int Notified(WORD code) const {
        int n = 0;
        for (const Heard& h : heard)
            if (h.message == WM_COMMAND && HIWORD(h.wParam) == code && LOWORD(h.wParam) == 1048)
                ++n;
        return n;
    }
};

TEST_F(Edit, TypedTextStopsAtTheLimitAndTellsTheParent) {
    HWND e = Make();
    SendMessage(e, EM_LIMITTEXT, 5, 0);
    Type(u"abcdefg");
    EXPECT_EQ(TextOf(e), u"abcde");
    EXPECT_GE(Notified(EN_MAXTEXT), 1);
    // Pasting is cut to the room left, never beyond.
    SendMessage(e, EM_SETSEL, 1, 3);
    platform::SetClipboardText(parent, u"XYZW");
    // Traced: "abcde" is full at five, removing the selected "bc" frees two places, so only "XY"
    // of "XYZW" goes in.
    SendMessage(e, WM_PASTE, 0, 0);
    EXPECT_EQ(TextOf(e), u"aXYde");  // two selected characters made room for two
    // Text set by the program is not limited.
    SetWindowText(e, u"0123456789");
    EXPECT_EQ(TextOf(e), u"0123456789");
    // The limit itself stays 5 even though the program set longer text.
    EXPECT_EQ(SendMessage(e, EM_GETLIMITTEXT, 0, 0), 5);
}

TEST_F(Edit, PasswordCharacterHidesTheTextAndKeepsItOffTheClipboard) {
    HWND e = Make(ES_AUTOHSCROLL | ES_PASSWORD);
    SendMessage(e, EM_SETPASSWORDCHAR, u'\u2022', 0);
    Type(u"secret");
    EXPECT_EQ(TextOf(e), u"secret");
    EXPECT_FALSE(OnScreen(u"secret"));
    EXPECT_TRUE(OnScreen(u"\u2022\u2022\u2022\u2022\u2022\u2022"));
    platform::SetClipboardText(parent, u"before");
    // An end of -1 selects up to the end of the text.
    SendMessage(e, EM_SETSEL, 0, -1);
    SendMessage(e, WM_COPY, 0, 0);
    // Neither copy nor cut reaches the clipboard from a password edit, and cut also leaves the
    // text in place.
    SendMessage(e, WM_CUT, 0, 0);
    std::u16string clip;
    ASSERT_TRUE(platform::ClipboardText(&clip));
    EXPECT_EQ(clip, u"before");
    EXPECT_EQ(TextOf(e), u"secret");
}

TEST_F(Edit, SelectionByMessagesKeysAndSelectAll) {
    HWND e = Make();
    SetWindowText(e, u"hello world");
    SendMessage(e, EM_SETSEL, 6, -1);
    EXPECT_EQ(Sel(e), std::make_pair(DWORD{6}, DWORD{11}));
    SendMessage(e, EM_SETSEL, 3, 3);
    // Shift is held across both right arrows, extending the selection from 3 to 5.
    Wm().InjectKey(VK_SHIFT, true, 0);
    Key(VK_RIGHT);
    Key(VK_RIGHT);
    Wm().InjectKey(VK_SHIFT, false, 0);
    Pump();
    EXPECT_EQ(Sel(e), std::make_pair(DWORD{3}, DWORD{5}));
    // Typing replaces the selection.
    Type(u"L");
    // The selected "lo" at 3..5 is replaced by the typed letter.
    EXPECT_EQ(TextOf(e), u"helL world");
    Key('A', 0x01);  // Ctrl+A
    // The text is ten characters long after the replacement.
    EXPECT_EQ(Sel(e), std::make_pair(DWORD{0}, DWORD{10}));
    // A selection wider than the text is clamped.
    SendMessage(e, EM_SETSEL, 2, 500);
    EXPECT_EQ(Sel(e), std::make_pair(DWORD{2}, DWORD{10}));
}

TEST_F(Edit, StylusPlacesTheCaretAndDragSelects) {
    HWND e = Make();
    SetWindowText(e, u"abcdefghij");
    // Tap far right: caret at the end; drag from the start selects.
    Tap(205, 60);
    EXPECT_EQ(Sel(e), std::make_pair(DWORD{10}, DWORD{10}));
    // Pressing at x 12, just inside the left end, puts the anchor at offset 0; releasing at the
    // right end extends to the end.
    Wm().InjectStylus(WM_LBUTTONDOWN, 12, 60);
    Wm().InjectStylus(WM_MOUSEMOVE, 205, 60);
    Wm().InjectStylus(WM_LBUTTONUP, 205, 60);
    Pump();
    EXPECT_EQ(Sel(e), std::make_pair(DWORD{0}, DWORD{10}));
}

TEST_F(Edit, CutCopyPasteThroughTheClipboard) {
    HWND e = Make();
    SetWindowText(e, u"Übergröße");
    // The first four characters "Über" are cut, leaving the five of "größe"; the paste then goes
    // at offset 5, the end.
    SendMessage(e, EM_SETSEL, 0, 4);
    SendMessage(e, WM_CUT, 0, 0);
    EXPECT_EQ(TextOf(e), u"größe");
    // The cut text is offered both as Unicode and as 8-bit text.
    EXPECT_TRUE(IsClipboardFormatAvailable(CF_UNICODETEXT));
    EXPECT_TRUE(IsClipboardFormatAvailable(CF_TEXT));
    SendMessage(e, EM_SETSEL, 5, 5);
    SendMessage(e, WM_PASTE, 0, 0);
    EXPECT_EQ(TextOf(e), u"größeÜber");
    SendMessage(e, EM_SETSEL, 0, 2);
    SendMessage(e, WM_COPY, 0, 0);
    std::u16string clip;
    platform::ClipboardText(&clip);
    EXPECT_EQ(clip, u"gr");
    // The cut and the paste each changed the text.
    EXPECT_GE(Notified(EN_CHANGE), 2);
}

TEST_F(Edit, MultiLineWrapsTakesEnterAndMovesByLines) {
    HWND e = Make(ES_MULTILINE | ES_AUTOVSCROLL, 100, 60);
    Type(u"one");
    // Enter in a multi-line edit stores a two-character "\r\n" break.
    Key(VK_RETURN, u'\r');
    Type(u"two");
    EXPECT_EQ(TextOf(e), u"one\r\ntwo");
    EXPECT_EQ(SendMessage(e, EM_GETLINECOUNT, 0, 0), 2);
    // From the end of "two" the caret moves up to the same column, the end of "one".
    Key(VK_UP);
    Type(u"X");
    EXPECT_EQ(TextOf(e), u"oneX\r\ntwo");
    SetWindowText(e, u"a long note that certainly needs several lines in a narrow box");
    // Wrapped in a box 100 pixels wide, the sentence needs at least four lines.
    EXPECT_GE(SendMessage(e, EM_GETLINECOUNT, 0, 0), 4);
    // Backspace over a line break removes both of its characters.
    SetWindowText(e, u"ab\r\ncd");
    // Offset 4 is just after the two break characters.
    SendMessage(e, EM_SETSEL, 4, 4);
    Key(VK_BACK, u'\b');
    EXPECT_EQ(TextOf(e), u"abcd");
}

TEST_F(Edit, MultiLineScrollsToKeepTheCaretInView) {
    HWND e = Make(ES_MULTILINE | ES_AUTOVSCROLL, 200, 40);  // room for two lines
    for (const char16_t* line : {u"first", u"second", u"third", u"fourth"}) {
        Type(line);
        Key(VK_RETURN, u'\r');
    }
    Type(u"last");
    EXPECT_TRUE(OnScreen(u"last"));
    EXPECT_FALSE(OnScreen(u"first"));
    SendMessage(e, EM_SETSEL, 0, 0);
    EXPECT_TRUE(OnScreen(u"first"));
    EXPECT_FALSE(OnScreen(u"last"));
}

TEST_F(Edit, SingleLineKeepsNoLineBreaks) {
    HWND e = Make();
    // Enter is ignored, and a pasted line break is dropped without leaving a space.
    Key(VK_RETURN, u'\r');
    platform::SetClipboardText(parent, u"first\r\nsecond");
    SendMessage(e, WM_PASTE, 0, 0);
    EXPECT_EQ(TextOf(e), u"firstsecond");
}

TEST_F(Edit, NumericModeOnTheSmartphoneTypesOnlyNumberCharacters) {
    platform::DeviceConfig config = platform::CurrentDevice();
    HWND e = Make();
    SendMessage(e, EM_SETINPUTMODE, 0, IM_NUMBERS);
    EXPECT_EQ(SendMessage(e, EM_GETINPUTMODE, 0, 1), IM_NUMBERS);
    Type(u"a1");
    EXPECT_EQ(TextOf(e), u"a1");  // Pocket PC: the mode is only kept
    config.smartphone = true;
    platform::SetCurrentDevice(config);
    SetWindowText(e, u"");
    // Letters and parentheses are dropped; digits, plus, space and minus are kept.
    Type(u"+49 a(30)-12");
    EXPECT_EQ(TextOf(e), u"+49 30-12");
    // The device is put back so later tests run as a Pocket PC again.
    config.smartphone = false;
    platform::SetCurrentDevice(config);
}

TEST_F(Edit, BackKeyHandedOverDeletesBackwards) {
    HWND e = Make();
    SetWindowText(e, u"abc");
    SendMessage(e, EM_SETSEL, 3, 3);
    // The back key arrives as a press and a release in WM_HOTKEY, and one backspace removes only
    // the "c" before the caret.
    SendMessage(e, WM_HOTKEY, 0, MAKELPARAM(0, VK_ESCAPE));
    SendMessage(e, WM_HOTKEY, 0, MAKELPARAM(MOD_KEYUP, VK_ESCAPE));
    EXPECT_EQ(TextOf(e), u"ab");
}

TEST_F(Edit, ParentColoursTheEditor) {
    // The brush is set before the edit is created so the parent's colour answer uses it from the
    // first paint.
    editBrush = CreateSolidBrush(RGB(86, 181, 250));
    HWND e = Make();
    SetWindowText(e, u"x");
    InvalidateRect(e, nullptr, TRUE);
    Pump();
    EXPECT_GE(Count(WM_CTLCOLOREDIT), 1);
    platform::Bitmap* screen = Wm().Compose();
    // The point at (160, 62) lies inside the box but right of the text; the expected colour goes
    // through 565 and back because the composed screen holds 16-bit colour, so the exact RGB value
    // would not match.
    EXPECT_EQ(screen->GetPixel(10 + 150, 50 + 12),
              platform::ColourFrom565(platform::ColourTo565(RGB(86, 181, 250))));
}

}  // namespace
