/*
 * Tests the emulated clipboard: the open, empty, set, close and get calls and the memory they
 * refuse, and the platform clipboard functions that reach a desktop through a ClipboardBridge.
 * FakeDesktop stands in for that desktop, storing one text, recording each Forget and dropping its
 * text only while it still matches. The tests that install a bridge or copy listener set both back
 * to nullptr before they end, so later tests start without them.
 */
#include <gtest/gtest.h>

#include <cstring>
#include <vector>

#include "ControlFixture.h"
#include "platform/controls/Clipboard.h"

namespace {

class FakeDesktop : public platform::ClipboardBridge {
public:
    // Fails when nothing is held, like an empty desktop clipboard.
    bool GetText(std::u16string* text) override {
        if (!has)
            return false;
        *text = value;
        return true;
    }
    void SetText(std::u16string_view text) override {
        value = text;
        has = true;
    }
    // Like a desktop clipboard: only the program's own text is taken away.
    void Forget(std::u16string_view text) override {
        forgotten.emplace_back(text);
        if (has && value == text)
            has = false, value.clear();
    }
    std::u16string value;
    bool has = false;
    std::vector<std::u16string> forgotten;
};

// File-scope counter for the copy listener, reset at the start of each case because the listener
// is a plain function with no state of its own.
int copies = 0;
void CountCopy() {
    ++copies;
}

// Memory the clipboard takes is returned as the handle and read back after the clipboard is
// reopened; the test does not free it, unlike the refused block below.
TEST(Clipboard, TheProgramsCopySequence) {
    const std::u16string text = u"4111 1111 1111 1111";
    ASSERT_TRUE(OpenClipboard(nullptr));
    EXPECT_FALSE(OpenClipboard(nullptr));  // already open
    // The size includes the terminating zero, which the next test shows is required.
    HLOCAL mem = LocalAlloc(LPTR, (text.size() + 1) * sizeof(char16_t));
    std::memcpy(mem, text.c_str(), (text.size() + 1) * sizeof(char16_t));
    EmptyClipboard();
    EXPECT_EQ(SetClipboardData(CF_UNICODETEXT, mem), mem);
    CloseClipboard();
    ASSERT_TRUE(OpenClipboard(nullptr));
    EXPECT_EQ(std::u16string(static_cast<const char16_t*>(GetClipboardData(CF_UNICODETEXT))), text);
    // Only the Unicode format was stored, so a request for plain text gives null.
    EXPECT_EQ(GetClipboardData(CF_TEXT), nullptr);
    CloseClipboard();
}

TEST(Clipboard, UnterminatedOrForeignMemoryIsRefused) {
    ASSERT_TRUE(OpenClipboard(nullptr));
    HLOCAL mem = LocalAlloc(LMEM_FIXED, 4 * sizeof(char16_t));
    std::memcpy(mem, u"abcd", 4 * sizeof(char16_t));  // no terminator
    EXPECT_EQ(SetClipboardData(CF_UNICODETEXT, mem), nullptr);
    // Refused memory stays the caller's, so the test frees it here.
    LocalFree(mem);
    char16_t stack[] = u"x";
    // Stack memory and null are refused too, and any set made after the clipboard is closed.
    EXPECT_EQ(SetClipboardData(CF_UNICODETEXT, stack), nullptr);
    EXPECT_EQ(SetClipboardData(CF_UNICODETEXT, nullptr), nullptr);
    CloseClipboard();
    EXPECT_EQ(SetClipboardData(CF_UNICODETEXT, stack), nullptr);  // closed
}

TEST(Clipboard, SharedWithTheDesktopThroughTheBridge) {
    FakeDesktop desktop;
    platform::SetClipboardBridge(&desktop);
    // Writes go straight to the bridge and reads come from it, so the desktop side's later value
    // is what ClipboardText returns.
    platform::SetClipboardText(nullptr, u"from the device");
    EXPECT_EQ(desktop.value, u"from the device");
    desktop.value = u"from the desktop";
    std::u16string text;
    ASSERT_TRUE(platform::ClipboardText(&text));
    EXPECT_EQ(text, u"from the desktop");
    platform::SetClipboardBridge(nullptr);
}

// The program's copy leaves the clipboard and the desktop when it is
// forgotten, whether the desktop still holds it or another program's text.
TEST(Clipboard, TheProgramsCopyIsForgottenHereAndOnTheDesktop) {
    struct Case {
        const char* name;
        bool otherProgramCopiedSince;
    };
    for (const Case& c : {Case{"still held", false}, Case{"copied over", true}}) {
        SCOPED_TRACE(c.name);
        FakeDesktop desktop;
        platform::SetClipboardBridge(&desktop);
        copies = 0;
        platform::SetCopyListener(CountCopy);
        ASSERT_TRUE(platform::SetClipboardText(nullptr, u"PIN 2468"));
        EXPECT_EQ(copies, 1);
        EXPECT_TRUE(platform::HoldsCopiedText());
        if (c.otherProgramCopiedSince)
            desktop.value = u"another program's";
        // Forget is sent with the copied text either way; FakeDesktop clears only when its value
        // still matches, which is why the other program's text survives in the second case.
        platform::ForgetCopiedText();
        EXPECT_FALSE(platform::HoldsCopiedText());
        EXPECT_EQ(desktop.forgotten, std::vector<std::u16string>{u"PIN 2468"});
        std::u16string now;
        if (c.otherProgramCopiedSince) {
            ASSERT_TRUE(platform::ClipboardText(&now));
            EXPECT_EQ(now, u"another program's");
        } else {
            EXPECT_FALSE(platform::ClipboardText(&now)) << "still holds the copy";
            EXPECT_FALSE(desktop.has);
        }
        // The program no longer holds a copy, so no second Forget reaches the desktop.
        platform::ForgetCopiedText();  // a second time: nothing to do
        EXPECT_EQ(desktop.forgotten.size(), 1u);
        platform::SetCopyListener(nullptr);
        platform::SetClipboardBridge(nullptr);
        // Clears the local clipboard between cases so the next one starts empty.
        if (OpenClipboard(nullptr)) {
            EmptyClipboard();
            CloseClipboard();
        }
    }
}

// Without a desktop (the headless backend) the program's own clipboard
// drops the copy.
TEST(Clipboard, WithoutADesktopTheCopyIsDropped) {
    // With no bridge installed, the text lives only in the program's own clipboard, and forgetting
    // it leaves nothing to read.
    ASSERT_TRUE(platform::SetClipboardText(nullptr, u"secret"));
    platform::ForgetCopiedText();
    std::u16string now;
    EXPECT_FALSE(platform::ClipboardText(&now));
}

}  // namespace
