/*
 * Checks the Localizer over string files that each test writes into the fixture's device folder. A
 * test writes files, calls DiscoverLanguages to find the loc.XXXX.txt languages, then calls
 * LoadLanguage or Initialise; lookups, the stored choice and the resource module follow from what
 * was loaded. Loading lays a language over English and keeps keys that earlier loads brought in.
 * Brand files override loc files of the same language.
 */
#include <map>

#include "tests/localization/LocalizerFixture.h"

namespace {

class Texts : public LocalizerFixture {};

TEST_F(Texts, LookupCutsToTheBufferAndMissingKeysGiveEmptyText) {
    WriteFile("loc.0409.txt", u"IDS_TEN\t0123456789\r\n");
    ASSERT_TRUE(localizer.DiscoverLanguages());
    ASSERT_TRUE(localizer.LoadLanguage(1033, false));
    // Five units hold four characters and the terminator, so the ten-digit text comes back as
    // 0123.
    char16_t buffer[5] = {u'z', u'z', u'z', u'z', u'z'};
    EXPECT_TRUE(localizer.Lookup("IDS_TEN", buffer, 5));
    EXPECT_EQ(std::u16string(buffer), u"0123");
    buffer[0] = u'z';
    // A missing key returns false and leaves an empty string, whereas a null key returns false
    // without writing anything.
    EXPECT_FALSE(localizer.Lookup("IDS_MISSING", buffer, 5));
    EXPECT_EQ(buffer[0], u'\0');
    buffer[0] = u'z';
    EXPECT_FALSE(localizer.Lookup(nullptr, buffer, 5));
    EXPECT_EQ(buffer[0], u'z');  // untouched
    EXPECT_FALSE(localizer.Lookup("IDS_TEN", nullptr, 5));
}

TEST_F(Texts, LanguagesLayOverEnglishAndKeepEarlierKeys) {
    WriteFile("loc.0409.txt", u"IDS_A\tEnglish A\nIDS_B\tEnglish B\n");
    WriteFile("loc.0407.txt", u"IDS_A\tDeutsch A\nIDS_ONLY_DE\tnur Deutsch\n");
    WriteFile("loc.040C.txt", u"IDS_B\tFran\u00E7ais B\n");
    WriteFile("brand.040C.txt", u"IDS_B\tMarque B\n");
    // A name that is not four hex digits is not a language, and brand files add no languages.
    WriteFile("loc.zzzz.txt", u"IDS_A\tignored\n");
    ASSERT_TRUE(localizer.DiscoverLanguages());
    EXPECT_EQ(localizer.InstalledLanguages(), (std::set<uint32_t>{0x0407, 0x0409, 0x040C}));

    ASSERT_TRUE(localizer.LoadLanguage(0x0407, false));
    EXPECT_EQ(Text("IDS_A"), u"Deutsch A");
    EXPECT_EQ(Text("IDS_B"), u"English B");
    EXPECT_EQ(localizer.CurrentLanguage(), 0x0407u);

    ASSERT_TRUE(localizer.LoadLanguage(0x040C, false));
    // English is laid down again before each language, so IDS_A loses the German text.
    // IDS_ONLY_DE, absent from the English and 0x040C files, keeps it.
    EXPECT_EQ(Text("IDS_A"), u"English A");
    EXPECT_EQ(Text("IDS_B"), u"Marque B");           // the brand file wins
    EXPECT_EQ(Text("IDS_ONLY_DE"), u"nur Deutsch");  // kept from German

    // The current language changes even when the load fails.
    EXPECT_FALSE(localizer.LoadLanguage(0x0419, false));  // not installed
    EXPECT_EQ(localizer.CurrentLanguage(), 0x0419u);
}

TEST_F(Texts, InitialiseFallsBackToEnglishAndAsksAtFirstStart) {
    Localizer empty;
    empty.Configure(u"\\Program Files\\Zafora", &settings);
    // With no string file, Initialise fails but still settles on 1033, which is 0x0409.
    EXPECT_FALSE(empty.Initialise(nullptr, true));  // no string file at all
    EXPECT_EQ(empty.CurrentLanguage(), 1033u);

    WriteFile("loc.0409.txt", u"IDS_A\tEnglish\n");
    WriteFile("loc.0407.txt", u"IDS_A\tDeutsch\n");
    int asked = 0;
    // No Lang value is stored yet, so Initialise calls the chooser once and loads the device's
    // language.
    localizer.SetLanguageChooser([&](HWND) { ++asked; });
    EXPECT_TRUE(localizer.Initialise(nullptr, true));
    EXPECT_EQ(asked, 1);
    EXPECT_EQ(Text("IDS_A"), u"English");  // the device's language

    ASSERT_TRUE(settings.WriteDword(u"Lang", 0x0407));
    Localizer german;
    german.Configure(u"\\Program Files\\Zafora", &settings);
    EXPECT_TRUE(german.Initialise(nullptr, true));
    EXPECT_EQ(german.CurrentLanguage(), 0x0407u);
    EXPECT_EQ(german.Text("IDS_A"), u"Deutsch");

    // "Lang" 0 means none chosen: English.
    ASSERT_TRUE(settings.WriteDword(u"Lang", 0));
    Localizer none;
    none.Configure(u"\\Program Files\\Zafora", &settings);
    EXPECT_TRUE(none.Initialise(nullptr, true));
    EXPECT_EQ(none.CurrentLanguage(), 1033u);
    EXPECT_EQ(none.Text("IDS_A"), u"English");
}

TEST_F(Texts, RememberedChoiceIsStored) {
    WriteFile("loc.0409.txt", u"IDS_A\tEnglish\n");
    WriteFile("loc.0419.txt", u"IDS_A\t\u0420\u0443\u0441\u0441\u043A\u0438\u0439\n");
    ASSERT_TRUE(localizer.DiscoverLanguages());
    // Passing true stores the id under Lang in the settings.
    ASSERT_TRUE(localizer.LoadLanguage(0x0419, true));
    DWORD stored = 0;
    ASSERT_TRUE(settings.ReadDword(u"Lang", stored));
    EXPECT_EQ(stored, 0x0419u);
}

TEST_F(Texts, LanguageModuleCarriesTranslatedDialogs) {
    WriteFile("loc.0409.txt", u"IDS_A\tEnglish\n");
    WriteFile("loc.0407.txt", u"IDS_A\tDeutsch\n");
    ASSERT_TRUE(localizer.DiscoverLanguages());
    ASSERT_TRUE(localizer.LoadLanguage(0x0407, false));
    ASSERT_NE(localizer.ResourceModule(), nullptr);
    // Dialog 112 exists in the 0x0407 module and is taken from it. Dialog 130 exists only in the
    // program, so it falls back to the program module.
    EXPECT_EQ(localizer.DialogModule(112), localizer.ResourceModule());
    EXPECT_EQ(localizer.DialogModule(130), GetModuleHandle(nullptr));  // only the program has it
    ASSERT_TRUE(localizer.LoadLanguage(1033, false));
    // Going back to 1033 unloads the language module.
    EXPECT_EQ(localizer.ResourceModule(), nullptr);
    EXPECT_FALSE(localizer.LoadResourceModule(0x0419 + 1));  // no such module
}

TEST_F(Texts, LanguageNamesComeFromThePlatformWithFallbacks) {
    for (const char* name : {"loc.0409.txt", "loc.0404.txt", "loc.0804.txt", "loc.7F01.txt"})
        WriteFile(name, u"IDS_A\tx\n");
    ASSERT_TRUE(localizer.DiscoverLanguages());
    std::map<uint32_t, std::u16string> names;
    localizer.LanguageNames(names);
    ASSERT_EQ(names.size(), 4u);
    EXPECT_FALSE(names.at(0x0409).empty());
    // An id the platform has no name for gets "Language" followed by its four upper-case hex
    // digits.
    EXPECT_EQ(names.at(0x7F01), u"Language 7F01");
    for (uint32_t id : {0x0404u, 0x0804u}) {
        // The names for 0x0404 and 0x0804 must be non-empty and at most 127 units.
        EXPECT_FALSE(names.at(id).empty());
        EXPECT_LE(names.at(id).size(), 127u);
    }
}

}  // namespace
