/*
 * Checks that the localizer's RunDialog takes a dialog template from the loaded language when that
 * language has one, and from the program otherwise. The fixture writes an English and a German
 * string file and discovers both. TitleProc records each dialog's title and closes it at once with
 * the value given to RunDialog, so each result shows which call ran.
 */
#include "platform/Messages.h"
#include "platform/window/Dialog.h"
#include "platform/window/WindowApi.h"
#include "platform/window/WindowManager.h"
#include "tests/localization/LocalizerFixture.h"

namespace {

std::u16string g_title;

// Acts only on WM_INITDIALOG. It reads at most 63 title characters into g_title, then ends the
// dialog with the init parameter as its result.
BOOL TitleProc(HWND dialog, UINT message, WPARAM, LPARAM param) {
    if (message != WM_INITDIALOG)
        return FALSE;
    char16_t title[64] = {};
    GetWindowText(dialog, title, 64);
    g_title = title;
    EndDialog(dialog, static_cast<intptr_t>(param));
    return TRUE;
}

class Dialogs : public LocalizerFixture {
protected:
    void SetUp() override {
        LocalizerFixture::SetUp();
        platform::WindowManager::Instance().Reset();
        WriteFile("loc.0409.txt", u"IDS_A\tEnglish\n");
        WriteFile("loc.0407.txt", u"IDS_A\tDeutsch\n");
        ASSERT_TRUE(localizer.DiscoverLanguages());
    }
    void TearDown() override {
        platform::WindowManager::Instance().Reset();
        LocalizerFixture::TearDown();
    }
};

TEST_F(Dialogs, RunDialogTakesTheLanguageModulesTemplateWhenItHasOne) {
    ASSERT_TRUE(localizer.LoadLanguage(0x0407, false));
    EXPECT_EQ(localizer.RunDialog(112, nullptr, TitleProc, 7), 7);
    EXPECT_EQ(g_title, u"Einstellungen");
    // The language dialog always comes from the program.
    EXPECT_EQ(localizer.RunDialog(130, nullptr, TitleProc, 8), 8);
    EXPECT_EQ(g_title, u"Interface Language");

    // 1033 is 0x0409, the language of the English file written in SetUp.
    ASSERT_TRUE(localizer.LoadLanguage(1033, false));
    EXPECT_EQ(localizer.RunDialog(112, nullptr, TitleProc, 9), 9);
    EXPECT_EQ(g_title, u"Setting");
}

}  // namespace
