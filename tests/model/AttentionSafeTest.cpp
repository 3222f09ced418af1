// "Don't warn for this card": the mark goes into the safe's meta record,
// stays after a reopen, and a refused write leaves it unset.
#include <gtest/gtest.h>

#include "model/Field.h"
#include "model/MetaRecord.h"
#include "model/attention/Attention.h"
#include "tests/model/ModelFixture.h"

namespace {

class AttentionSafe : public ModelFixture {
protected:
    void SetUp() override {
        store.extended = true;
        fakeFormat = 3;
        ModelFixture::SetUp();
    }
    // A card with a password and a one-time code seed.
    Card* AddBothFactors() {
        Card* card = AddCard(AddFolder(u"Mail"), {u"Mail", u"pw", u"JBSWY3DPEHPK3PXP"});
        FieldAttributes password;
        password.what = ValueKind::kPassword;
        card->FieldAt(1)->SetAttributes(password);
        card->FieldAt(2)->SetType(kFieldOtpSeed);
        EXPECT_TRUE(card->Save());
        return card;
    }
    size_t BothFactorsFound() {
        size_t count = 0;
        for (const auto& f : attention::FindAttention(*folders, {{2026, 12, 13}, 30, safe->Meta()}))
            count += f.reason == attention::Reason::kBothFactors;
        return count;
    }
};

}  // namespace

TEST_F(AttentionSafe, DontWarnIsStoredAndSurvivesAReopen) {
    Card* card = AddBothFactors();
    EXPECT_EQ(BothFactorsFound(), 1u);
    ASSERT_TRUE(attention::SilenceBothFactors(*safe, *card));
    EXPECT_EQ(BothFactorsFound(), 0u);
    // Twice is one mark.
    ASSERT_TRUE(attention::SilenceBothFactors(*safe, *card));
    EXPECT_EQ(safe->Meta()->doNotWarn.size(), 1u);
    Reopen();
    EXPECT_EQ(BothFactorsFound(), 0u);
}

TEST_F(AttentionSafe, ARefusedWriteLeavesTheWarning) {
    Card* card = AddBothFactors();
    store.failWrites = 1;
    store.failAdds = 1;
    EXPECT_FALSE(attention::SilenceBothFactors(*safe, *card));
    EXPECT_EQ(BothFactorsFound(), 1u);
    Reopen();
    EXPECT_EQ(BothFactorsFound(), 1u);
}
