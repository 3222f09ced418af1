// What lists show of secrets and one-time code seeds, and the link a typed
// seed is kept as.
#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "model/Card.h"
#include "model/Field.h"
#include "model/SeedValue.h"
#include "model/ShownValue.h"

namespace {

// A std::u16string copy of kMaskedValue, so each EXPECT_EQ below compares string contents rather
// than pointers.
const std::u16string kMask = kMaskedValue;
// Used both as the value stored in every test field and as the link that CanonicalSeedLink must
// produce for the bare, spaced and upper-case typed seeds below, so the canonical form spells out
// algorithm, digits and period even when they were not typed.
const std::u16string kLink =
    u"otpauth://totp/?secret=GEZDGNBVGY3TQOJQGEZDGNBVGY3TQOJQ&algorithm=SHA1&digits=6&period=30";

// Builds a field named "Name" of the given type and sets only its attribute flags; the default of
// 0 leaves kShowAlways off.
std::unique_ptr<Field> MakeField(uint16_t type, std::u16string_view value, uint8_t flags = 0) {
    auto field = std::make_unique<Field>();
    field->Init(type, u"Name", value);
    FieldAttributes attributes;
    attributes.flags = flags;
    field->SetAttributes(attributes);
    return field;
}

// Each case pushes the same link through three views: IsMaskedField gives the verdict,
// ListedFieldValue follows it with the mask or the link, and ShownFieldValue gives the link in
// every case.
TEST(MaskedValue, SecretsAndSeedsAreListedAsTheMaskUnlessShownAlways) {
    const struct {
        uint16_t type;
        uint8_t flags;
        bool masked;
    } cases[] = {
        {kFieldText, 0, false},
        {kFieldNumber, 0, false},
        {kFieldSecret, 0, true},
        {kFieldSecret, FieldAttributes::kShowAlways, false},
        // A seed's link is never listed, whatever its flags say.
        {kFieldOtpSeed, 0, true},
        {kFieldOtpSeed, FieldAttributes::kShowAlways, true},
    };
    for (const auto& c : cases) {
        const auto field = MakeField(c.type, kLink, c.flags);
        EXPECT_EQ(IsMaskedField(*field), c.masked) << c.type << " " << int(c.flags);
        // The second argument is false in every call in this file.
        EXPECT_EQ(ListedFieldValue(*field, false), c.masked ? kMask : kLink) << c.type;
        // The value itself is what Copy and the editor take.
        EXPECT_EQ(ShownFieldValue(*field, false), kLink) << c.type;
    }
}

// The empty first field does not title the card; the title comes from the secret or seed after it
// and is listed as the mask, never as "Shop".
TEST(MaskedValue, ACardTitledByASecretOrASeedIsListedAsTheMask) {
    for (uint16_t type : {kFieldSecret, kFieldOtpSeed}) {
        Card card;
        card.InsertField(MakeField(kFieldText, u""), 0);
        card.InsertField(MakeField(type, kLink), 1);
        card.InsertField(MakeField(kFieldText, u"Shop"), 2);
        EXPECT_EQ(ShownTitle(card, false), kMask) << type;
    }
    // A secret marked kShowAlways titles its card in plain text.
    Card shown;
    shown.InsertField(MakeField(kFieldSecret, u"tulip-42", FieldAttributes::kShowAlways), 0);
    EXPECT_EQ(ShownTitle(shown, false), u"tulip-42");
}

// Per the cases, a lower-case "sha-256" comes back as "SHA256" and the label before the colon is
// added as the issuer; the hotp link, the eight-character seed and the empty input are refused.
TEST(CanonicalSeedLink, EveryFormOfASeedIsKeptAsTheLinkAReloadGives) {
    const struct {
        const char16_t* typed;
        const char16_t* link;  // null: refused
    } cases[] = {
        {u"GEZDGNBVGY3TQOJQGEZDGNBVGY3TQOJQ", kLink.c_str()},
        {u"  gezd gnbv gy3t qojq gezd gnbv gy3t qojq  ", kLink.c_str()},
        {u"OTPAUTH://TOTP/?SECRET=GEZDGNBVGY3TQOJQGEZDGNBVGY3TQOJQ", kLink.c_str()},
        {u"otpauth://totp/Shop:carol?secret=GEZDGNBVGY3TQOJQGEZDGNBVGY3TQOJQ&algorithm=sha-256"
         u"&digits=8&period=60",
         u"otpauth://totp/Shop:carol?secret=GEZDGNBVGY3TQOJQGEZDGNBVGY3TQOJQ&issuer=Shop"
         u"&algorithm=SHA256&digits=8&period=60"},
        {u"otpauth://hotp/Shop?secret=GEZDGNBVGY3TQOJQGEZDGNBVGY3TQOJQ&counter=1", nullptr},
        {u"GEZDGNBV", nullptr},
        {u"", nullptr},
    };
    for (const auto& c : cases) {
        // The sentinel shows that a refused input leaves the output string untouched.
        std::u16string link = u"left as it was";
        const bool taken = CanonicalSeedLink(c.typed, link);
        // The pointer difference gives the index of the failing case.
        EXPECT_EQ(taken, c.link != nullptr) << "case " << (&c - cases);
        EXPECT_EQ(link, c.link ? c.link : u"left as it was") << "case " << (&c - cases);
    }
}

}  // namespace
