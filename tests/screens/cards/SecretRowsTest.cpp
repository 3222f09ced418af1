// What "Hide this value" and "Show this value always" make of a field, and
// which fields Show (the * key) can show for now.
#include <gtest/gtest.h>

#include <memory>

#include "model/Card.h"
#include "model/Field.h"
#include "screens/cards/SecretRows.h"

namespace {

using cards::SecrecyAfter;
using cards::ShownSecrets;

TEST(SecrecyAfter, HideMakesASecretAndShowAlwaysOnlySetsTheFlag) {
    FieldAttributes pin;
    pin.what = ValueKind::kPin;
    pin.input = InputMode::kDigits;
    FieldAttributes shownAlways;
    shownAlways.flags = FieldAttributes::kShowAlways;
    const struct {
        uint16_t type;
        FieldAttributes before;
        bool hide;
        uint16_t type2;
        InputMode input;
        uint8_t flags;
    } cases[] = {
        {kFieldText, {}, true, kFieldSecret, InputMode::kText, 0},
        {kFieldPhone, {}, true, kFieldSecret, InputMode::kText, 0},
        // A number hidden is still typed as digits.
        {kFieldNumber, {}, true, kFieldSecret, InputMode::kDigits, 0},
        {kFieldSecret, pin, false, kFieldSecret, InputMode::kDigits, FieldAttributes::kShowAlways},
        {kFieldSecret, shownAlways, true, kFieldSecret, InputMode::kText, 0},
    };
    for (const auto& c : cases) {
        const auto after = SecrecyAfter(c.type, c.before, c.hide);
        EXPECT_EQ(after.type, c.type2) << "case " << (&c - cases);
        EXPECT_EQ(after.attributes.input, c.input) << "case " << (&c - cases);
        EXPECT_EQ(after.attributes.flags, c.flags) << "case " << (&c - cases);
        // What the value is and how it is made stay.
        EXPECT_EQ(after.attributes.what, c.before.what) << "case " << (&c - cases);
    }
}

TEST(ShownSecrets, OnlyMaskedSecretsAreShownAndForgottenWithTheirField) {
    Card card;
    auto add = [&](uint16_t type, uint8_t flags) {
        auto field = std::make_unique<Field>();
        field->Init(type, u"Name", u"value");
        FieldAttributes attributes;
        attributes.flags = flags;
        field->SetAttributes(attributes);
        Field* raw = field.get();
        card.InsertField(std::move(field), card.FieldCount());
        return raw;
    };
    Field* secret = add(kFieldSecret, 0);
    Field* text = add(kFieldText, 0);
    Field* always = add(kFieldSecret, FieldAttributes::kShowAlways);
    Field* seed = add(kFieldOtpSeed, 0);
    ShownSecrets shown;
    for (const Field* other : {text, always, seed, static_cast<Field*>(nullptr)}) {
        EXPECT_FALSE(shown.Toggle(other));
        EXPECT_FALSE(shown.Has(other));
    }
    EXPECT_TRUE(shown.Toggle(secret));
    EXPECT_TRUE(shown.Has(secret));
    EXPECT_TRUE(shown.Toggle(secret));
    EXPECT_FALSE(shown.Has(secret));
    shown.Toggle(secret);
    card.RemoveField(0);
    shown.KeepOnly(card);
    EXPECT_FALSE(shown.Has(secret));
}

}  // namespace
