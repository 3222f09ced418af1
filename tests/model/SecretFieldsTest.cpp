// The secret-field rule against the built-in templates of every language:
// a translated template whose password or PIN field the rule misses would
// let search show that value.
#include "model/SecretFields.h"

#include <gtest/gtest.h>

#include <fstream>
#include <string>
#include <vector>

#include "platform/gfx/Utf.h"

namespace {

struct TemplateField {
    std::string templateLine;
    std::string name;
};

// The field names of a template source, in order ("    number PIN" -> "PIN";
// "    text Card = VISA" -> "Card").
std::vector<TemplateField> ReadFields(const std::string& language) {
    std::ifstream in(std::string(ZAFORA_SOURCE_DIR) + "/resources/templates/" + language + ".txt");
    std::vector<TemplateField> fields;
    std::string line, current;
    while (std::getline(in, line)) {
        if (line.rfind("template ", 0) == 0) {
            current = line;
        } else if (line.rfind("    ", 0) == 0) {
            std::string rest = line.substr(line.find(' ', 4) + 1);
            if (size_t eq = rest.find(" = "); eq != std::string::npos)
                rest.resize(eq);
            fields.push_back({current, rest});
        }
    }
    return fields;
}

TEST(SecretFields, EveryLanguageHidesTheTemplatesPasswordsAndPinsAndNothingElse) {
    const std::vector<TemplateField> english = ReadFields("0409");
    ASSERT_GT(english.size(), 100u);
    for (const char* language : {"0409", "0407", "040C", "0419", "0C0A"}) {
        const std::vector<TemplateField> fields = ReadFields(language);
        ASSERT_EQ(fields.size(), english.size()) << language;
        for (size_t i = 0; i < fields.size(); ++i) {
            const bool secret = english[i].name == "PIN" || english[i].name == "Password";
            EXPECT_EQ(IsSecretFieldName(platform::Utf8ToUtf16(fields[i].name)), secret)
                << language << ": " << fields[i].templateLine << " / " << fields[i].name;
        }
    }
}

TEST(SecretFields, NamesCompareWithoutLetterCaseOrSurroundingBlanks) {
    EXPECT_TRUE(IsSecretFieldName(u"  password "));
    EXPECT_TRUE(IsSecretFieldName(u"ПАРОЛЬ"));
    EXPECT_TRUE(IsSecretFieldName(u"security CODE"));
    EXPECT_TRUE(IsSecretFieldName(u"Earlier password"));
    EXPECT_FALSE(IsSecretFieldName(u"Password hint"));
    EXPECT_FALSE(IsSecretFieldName(u""));
}

}  // namespace
