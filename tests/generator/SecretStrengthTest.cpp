/*
 * Checks two things. StrengthWordFor must map bits onto four words at fixed thresholds.
 * EstimateStrength must score known-weak texts low and long random ones high, and must score lower
 * when the secret is made from the context strings passed as its second argument.
 */
#include "generator/SecretStrength.h"

#include <gtest/gtest.h>

using namespace generator;

TEST(SecretStrengthTest, WordsFollowTheBits) {
    // Cases sit on both sides of each threshold: below 40 poor, from 40 weak, from 75 good, from
    // 100 excellent.
    const std::pair<double, StrengthWord> cases[] = {
        {0, StrengthWord::kPoor},        {39.99, StrengthWord::kPoor},
        {40, StrengthWord::kWeak},       {74.99, StrengthWord::kWeak},
        {75, StrengthWord::kGood},       {99.99, StrengthWord::kGood},
        {100, StrengthWord::kExcellent}, {800, StrengthWord::kExcellent},
    };
    for (const auto& [bits, word] : cases)
        EXPECT_EQ(StrengthWordFor(bits), word) << bits;
}

TEST(SecretStrengthTest, CommonPasswordsArePoorAndLongRandomOnesExcellent) {
    EXPECT_EQ(EstimateStrength(u"password", {}).word, StrengthWord::kPoor);
    EXPECT_EQ(EstimateStrength(u"123456", {}).word, StrengthWord::kPoor);
    EXPECT_EQ(EstimateStrength(u"qwertyuiop", {}).word, StrengthWord::kPoor);
    // An empty text scores exactly zero bits.
    EXPECT_EQ(EstimateStrength(u"", {}).bits, 0);
    EXPECT_EQ(EstimateStrength(u"kX9#mQ2$vL7@pR4!wZ8&", {}).word, StrengthWord::kExcellent);
    // Texts outside ASCII are measured too.
    EXPECT_GT(EstimateStrength(u"Пароль-Жёлтый-Ёж-93", {}).bits, 40);
}

// A password made of the card's own name, its folder or another value of
// the card is weaker than the same password without that context.
TEST(SecretStrengthTest, TheCardsOwnWordsMakeAPasswordWeaker) {
    const std::u16string secret = u"Zanzibarcorp!Lumbago";
    const double alone = EstimateStrength(secret, {}).bits;
    // The same words are given once as one spaced name and once as separate lower-case values; the
    // estimate must drop by more than 20 bits in either form.
    const double knowingName = EstimateStrength(secret, {u"Zanzibarcorp Lumbago"}).bits;
    const double knowingValues = EstimateStrength(secret, {u"lumbago", u"zanzibarcorp"}).bits;
    EXPECT_LT(knowingName, alone - 20);
    EXPECT_LT(knowingValues, alone - 20);
    EXPECT_EQ(EstimateStrength(secret, {u"Zanzibarcorp Lumbago"}).word, StrengthWord::kPoor);
}
