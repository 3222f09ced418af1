#include <gtest/gtest.h>

#include <cstring>

#include "ControlFixture.h"
#include "platform/controls/Clipboard.h"

namespace {

class FakeDesktop : public platform::ClipboardBridge {
public:
    bool GetText(std::u16string* text) override {
        if (!has)
            return false;
        *text = value;
        return true;
    }
    void SetText(const std::u16string& text) override {
        value = text;
        has = true;
    }
    std::u16string value;
    bool has = false;
};

TEST(Clipboard, TheProgramsCopySequence) {
    const std::u16string text = u"4111 1111 1111 1111";
    ASSERT_TRUE(OpenClipboard(nullptr));
    EXPECT_FALSE(OpenClipboard(nullptr));  // already open
    HLOCAL mem = LocalAlloc(LPTR, (text.size() + 1) * sizeof(char16_t));
    std::memcpy(mem, text.c_str(), (text.size() + 1) * sizeof(char16_t));
    EmptyClipboard();
    EXPECT_EQ(SetClipboardData(CF_UNICODETEXT, mem), mem);
    CloseClipboard();
    ASSERT_TRUE(OpenClipboard(nullptr));
    EXPECT_EQ(std::u16string(static_cast<const char16_t*>(GetClipboardData(CF_UNICODETEXT))), text);
    EXPECT_EQ(GetClipboardData(CF_TEXT), nullptr);
    CloseClipboard();
}

TEST(Clipboard, UnterminatedOrForeignMemoryIsRefused) {
    ASSERT_TRUE(OpenClipboard(nullptr));
    HLOCAL mem = LocalAlloc(LMEM_FIXED, 4 * sizeof(char16_t));
    std::memcpy(mem, u"abcd", 4 * sizeof(char16_t));  // no terminator
    EXPECT_EQ(SetClipboardData(CF_UNICODETEXT, mem), nullptr);
    LocalFree(mem);
    char16_t stack[] = u"x";
    EXPECT_EQ(SetClipboardData(CF_UNICODETEXT, stack), nullptr);
    EXPECT_EQ(SetClipboardData(CF_UNICODETEXT, nullptr), nullptr);
    CloseClipboard();
    EXPECT_EQ(SetClipboardData(CF_UNICODETEXT, stack), nullptr);  // closed
}

TEST(Clipboard, SharedWithTheDesktopThroughTheBridge) {
    FakeDesktop desktop;
    platform::SetClipboardBridge(&desktop);
    platform::SetClipboardText(nullptr, u"from the device");
    EXPECT_EQ(desktop.value, u"from the device");
    desktop.value = u"from the desktop";
    std::u16string text;
    ASSERT_TRUE(platform::ClipboardText(&text));
    EXPECT_EQ(text, u"from the desktop");
    platform::SetClipboardBridge(nullptr);
}

}  // namespace
