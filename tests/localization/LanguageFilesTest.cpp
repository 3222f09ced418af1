// The installed string files and language modules are complete.
#include <gtest/gtest.h>

#include <cctype>
#include <fstream>
#include <iterator>
#include <vector>

#include "localization/StringFile.h"
#include "model/SafeDatabase.h"
#include "model/TemplateList.h"
#include "platform/resources/DialogTemplate.h"
#include "platform/resources/Resources.h"
#include "resources/ProgramResources.h"
#include "tests/localization/InstalledFiles.h"

namespace {

// The non-English languages checked against the English file, named by their hex ids as they
// appear in the file names.
const char* const kLanguages[] = {"0407", "040C", "0C0A", "0419"};

// Reads loc/loc.<lang>.txt beside the test binary. Failures are EXPECTs, so the table is still
// parsed and the caller reports each missing key. The size check guards the reads of the
// byte-order mark, which must be FF FE (UTF-16 little-endian).
StringTable ReadInstalled(const std::string& lang) {
    const std::string path = ProgramFolderOfTests() + "/loc/loc." + lang + ".txt";
    std::ifstream in(path, std::ios::binary);
    EXPECT_TRUE(in) << path;
    std::vector<char> bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    EXPECT_GE(bytes.size(), 2u);
    if (bytes.size() >= 2) {
        EXPECT_EQ(static_cast<unsigned char>(bytes[0]), 0xFF) << "byte-order mark of " << path;
        EXPECT_EQ(static_cast<unsigned char>(bytes[1]), 0xFE) << "byte-order mark of " << path;
    }
    StringTable table;
    ParseStringFile(bytes.data(), bytes.size(), table);
    return table;
}

TEST(LanguageFiles, EveryLanguageDefinesEveryEnglishKey) {
    const StringTable english = ReadInstalled("0409");
    // Requiring more than 60 keys keeps the languages from being checked against a nearly empty
    // English file.
    ASSERT_GT(english.size(), 60u);
    for (const auto& [key, text] : english)
        EXPECT_FALSE(text.empty()) << key;
    for (const char* lang : kLanguages) {
        const StringTable table = ReadInstalled(lang);
        for (const auto& [key, text] : english) {
            ASSERT_EQ(table.count(key), 1u) << lang << " lacks " << key;
            EXPECT_FALSE(table.at(key).empty()) << lang << " " << key;
            // A format keeps its one argument.
            const bool format = text.find(u"%s") != std::u16string::npos;
            EXPECT_EQ(table.at(key).find(u"%s") != std::u16string::npos, format)
                << lang << " " << key;
        }
    }
}

// Registers the program's resources and points the module search at the test binary's folder,
// where the build put the language modules.
class LanguageModules : public ::testing::Test {
protected:
    void SetUp() override {
        RegisterZaforaResources();
        FindModulesBesideTests();
    }
};

TEST_F(LanguageModules, EachModuleHoldsAllTemplatesWithTheEnglishShape) {
    // A module source returning null makes LoadTemplates read the program's own English templates.
    // The three checks pin the list's size and both ends.
    SafeDatabase noSafe([] { return nullptr; });
    TemplateList english;
    ASSERT_TRUE(noSafe.LoadTemplates(SafeDatabase::kTemplateRecords, &english));
    ASSERT_EQ(english.Count(), 34u);
    EXPECT_EQ(english.At(0)->DisplayName(), u"Address");
    EXPECT_EQ(english.At(33)->DisplayName(), u"Web site");
    EXPECT_EQ(english.At(1)->FieldAt(0)->Value(), u"American Express");

    for (const char* lang : kLanguages) {
        // Module file names use the id in lower case, so 040C gives loc_zf.040c.
        std::u16string name = u"loc_zf.";
        for (const char* p = lang; *p; ++p)
            name.push_back(static_cast<char16_t>(std::tolower(*p)));
        HMODULE module = LoadLibraryEx(name.c_str(), nullptr, LOAD_LIBRARY_AS_DATAFILE);
        ASSERT_NE(module, nullptr) << lang;
        // Switching the source makes the same loader read the module's templates. They must match
        // English in count, icon, field count and field types, with non-empty names.
        noSafe.SetModuleSource([module] { return module; });
        TemplateList translated;
        ASSERT_TRUE(noSafe.LoadTemplates(SafeDatabase::kTemplateRecords, &translated)) << lang;
        ASSERT_EQ(translated.Count(), english.Count()) << lang;
        for (size_t i = 0; i < english.Count(); ++i) {
            const CardTemplate* a = english.At(i);
            const CardTemplate* b = translated.At(i);
            EXPECT_FALSE(b->DisplayName().empty());
            EXPECT_EQ(a->Icon(), b->Icon()) << lang << " " << i;
            ASSERT_EQ(a->FieldCount(), b->FieldCount()) << lang << " " << i;
            for (size_t f = 0; f < a->FieldCount(); ++f) {
                EXPECT_EQ(a->FieldAt(f)->Type(), b->FieldAt(f)->Type()) << lang << " " << i;
                EXPECT_FALSE(b->FieldAt(f)->Name().empty());
            }
        }
        platform::DialogTemplate settings;
        // The module's dialog 112 must carry a translated title, not the English one.
        EXPECT_TRUE(platform::LoadDialogTemplate(module, 112, settings)) << lang;
        EXPECT_NE(settings.title, u"Setting") << lang;
        // The source is cleared before FreeLibrary, so the database never holds a freed module.
        noSafe.SetModuleSource({});
        FreeLibrary(module);
    }
}

}  // namespace
