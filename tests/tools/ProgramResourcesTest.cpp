// The compiled-in resources that the screens and the toolkit read.
#include <gtest/gtest.h>

#include "platform/resources/DialogTemplate.h"
#include "platform/resources/MenuBarResource.h"
#include "platform/resources/Resources.h"
#include "resources/ProgramResources.h"

namespace {

// Resources are registered before each test, so loads that pass a null module find the program's
// compiled-in resources.
class ProgramResources : public ::testing::Test {
protected:
    void SetUp() override { RegisterZaforaResources(); }
};

// Dialogs are loaded by their numeric IDs 110, 102, 112 and 130. The checks cover title, font,
// size, item count and several item fields of each.
TEST_F(ProgramResources, DialogTemplates) {
    platform::DialogTemplate blank;
    ASSERT_TRUE(platform::LoadDialogTemplate(nullptr, 110, blank));
    EXPECT_EQ(blank.title, u"Zafora");
    EXPECT_EQ(blank.font, u"Zafora");
    EXPECT_EQ(blank.pointSize, 9);
    EXPECT_EQ(blank.cx, 114);
    EXPECT_EQ(blank.cy, 119);
    EXPECT_TRUE(blank.items.empty());

    platform::DialogTemplate message;
    ASSERT_TRUE(platform::LoadDialogTemplate(nullptr, 102, message));
    ASSERT_EQ(message.items.size(), 3u);
    EXPECT_EQ(message.items[1].id, 11001);
    EXPECT_EQ(message.items[1].cy, 61);
    EXPECT_EQ(message.items[2].style & 0x10000000u, 0u);  // the hidden line

    platform::DialogTemplate settings;
    ASSERT_TRUE(platform::LoadDialogTemplate(nullptr, 112, settings));
    EXPECT_EQ(settings.title, u"Setting");
    ASSERT_EQ(settings.items.size(), 2u);
    EXPECT_EQ(settings.items[0].className, u"COMBOBOX");

    platform::DialogTemplate language;
    ASSERT_TRUE(platform::LoadDialogTemplate(nullptr, 130, language));
    EXPECT_EQ(language.title, u"Interface Language");
    EXPECT_EQ(language.cx, 127);
    EXPECT_EQ(language.cy, 72);
    // The whole style word is compared, so any change to a style bit of this dialog fails the
    // test.
    EXPECT_EQ(language.style,
              0x80000000u | 0x10000000u | 0x00C00000u | 0x00080000u | 0x80u | 0x200u | 0x40u);
    ASSERT_EQ(language.items.size(), 2u);
    EXPECT_EQ(language.items[0].id, 1008);
    EXPECT_EQ(language.items[0].text, u"Interface Language:");
    EXPECT_EQ(language.items[1].id, 1009);
    EXPECT_EQ(language.items[1].cx, 107);
}

// Menu bar 1150 has one button without an image. Bar 1151 has two buttons with no submenu. Bar
// 1152 has a second button whose submenu index 1 points into the menu template with the same ID.
TEST_F(ProgramResources, SoftKeyBarsAndTheirMenus) {
    platform::MenuBarResource bar;
    ASSERT_TRUE(platform::LoadMenuBar(nullptr, 1150, bar));
    ASSERT_EQ(bar.buttons.size(), 1u);
    EXPECT_EQ(bar.buttons[0].image, platform::I_IMAGENONE);
    EXPECT_EQ(bar.buttons[0].command, 1);
    EXPECT_EQ(bar.buttons[0].stringId, 40001);

    ASSERT_TRUE(platform::LoadMenuBar(nullptr, 1151, bar));
    ASSERT_EQ(bar.buttons.size(), 2u);
    EXPECT_EQ(bar.buttons[1].command, 2);
    EXPECT_EQ(bar.buttons[1].subMenu, platform::NOMENU);

    ASSERT_TRUE(platform::LoadMenuBar(nullptr, 1152, bar));
    EXPECT_EQ(bar.menuId, 1152);
    ASSERT_EQ(bar.buttons.size(), 2u);
    EXPECT_EQ(bar.buttons[1].command, 40019);
    EXPECT_EQ(bar.buttons[1].style, 0x08 | 0x10);
    EXPECT_EQ(bar.buttons[1].subMenu, 1);

    // Menu template 1152 has two top items, and the second holds one child item.
    std::vector<platform::MenuTemplateItem> menu;
    ASSERT_TRUE(platform::LoadMenuTemplate(nullptr, 1152, menu));
    ASSERT_EQ(menu.size(), 2u);
    EXPECT_EQ(menu[0].id, 1);
    EXPECT_EQ(menu[1].text, u"2");
    ASSERT_EQ(menu[1].children.size(), 1u);
    EXPECT_EQ(menu[1].children[0].id, 2);
    EXPECT_EQ(menu[1].children[0].text, u"3");

    // LoadString returns the number of characters it copied: 1 for "2", and 0 for the ID 40003,
    // for which no string is found.
    char16_t text[8];
    EXPECT_EQ(LoadString(nullptr, 40002, text, 8), 1);
    EXPECT_EQ(std::u16string(text), u"2");
    EXPECT_EQ(LoadString(nullptr, 40003, text, 8), 0);
}

// Each parser returns false for bytes that end too soon or for null data.
TEST(ResourceParsers, DamagedBytesAreRefused) {
    platform::DialogTemplate dialog;
    const uint8_t shortDialog[] = {0, 0, 0, 0x80, 0, 0};
    EXPECT_FALSE(platform::ParseDialogTemplate(shortDialog, sizeof shortDialog, dialog));
    EXPECT_FALSE(platform::ParseDialogTemplate(nullptr, 10, dialog));
    platform::MenuBarResource bar;
    const uint8_t barTooShort[] = {0x7E, 0x04, 2, 0, 0xFE, 0xFF, 1, 0};
    EXPECT_FALSE(platform::ParseMenuBar(barTooShort, sizeof barTooShort, bar));
    std::vector<platform::MenuTemplateItem> menu;
    const uint8_t popupWithoutItems[] = {0x90, 0, 1, 0, '2', 0};
    EXPECT_FALSE(platform::ParseMenuTemplate(popupWithoutItems, sizeof popupWithoutItems, menu));
}

}  // namespace
