// The collation handed to the model: the locale's order, letter case
// ignored, accents counted; an unknown locale still gets an order.
#include <gtest/gtest.h>

#include "screens/folders/NameCollation.h"

namespace {

TEST(NameCollation, FollowsTheLocaleAndIgnoresLetterCase) {
    struct Case {
        const char* tag;
        const char16_t* a;
        const char16_t* b;
        int sign;  // of the comparison of a with b
    } cases[] = {
        {"en-US", u"\u00C4pfel", u"Zulu", -1},         // Ä with A
        {"de-DE", u"\u00C9mile", u"Zulu", -1},         // É with E
        {"sv-SE", u"\u00C4pfel", u"Zulu", 1},          // Ä after Z
        {"en-US", u"apple", u"APPLE", 0},              // case ignored
        {"en-US", u"r\u00E9sum\u00E9", u"resume", 1},  // accents count
        {"xx-XX", u"\u00C4pfel", u"Zulu", -1},         // unknown: the common order
        {"", u"b", u"a", 1},
    };
    for (const Case& c : cases) {
        const NameOrder order = LocaleNameOrder(c.tag);
        ASSERT_TRUE(order) << c.tag;
        const int result = order(c.a, c.b);
        EXPECT_EQ((result > 0) - (result < 0), c.sign) << c.tag;
    }
}

}  // namespace
