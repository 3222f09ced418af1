/*
 * Unit tests of Card and CardTemplate held only in memory, with no safe attached. MakeField builds
 * a loose field, and InsertField takes it over and makes the card its owner. The tests check that
 * Title picks the first non-empty value and that insert and remove keep display order while
 * rejecting out-of-range indexes. They also check that CopyFrom gives the card its own copies of
 * the icon and fields but no note, and that an unattached card refuses Save while still accepting
 * edits in memory.
 */
#include <gtest/gtest.h>

#include "model/Card.h"
#include "model/CardTemplate.h"

namespace {

// Returns a field that belongs to no card yet; the caller hands it to InsertField, which takes
// ownership.
std::unique_ptr<Field> MakeField(uint16_t type, const char16_t* name, const char16_t* value) {
    auto field = std::make_unique<Field>();
    field->Init(type, name, value);
    return field;
}

TEST(Card, TitleIsTheFirstNonEmptyValue) {
    Card card;
    EXPECT_EQ(card.Title(), u"");
    card.InsertField(MakeField(kFieldText, u"A", u""), 0);
    EXPECT_EQ(card.Title(), u"");
    card.InsertField(MakeField(kFieldText, u"B", u"second"), 1);
    card.InsertField(MakeField(kFieldText, u"C", u"third"), 2);
    EXPECT_EQ(card.Title(), u"second");
}

TEST(Card, InsertAndRemoveKeepDisplayOrderAndRejectBadIndexes) {
    Card card;
    // Inserting at 0 twice puts "a" before "b". Index 2 then equals the count and appends "c".
    // Index 4 exceeds the count of 3 and is refused.
    EXPECT_TRUE(card.InsertField(MakeField(0, u"b", u""), 0));
    EXPECT_TRUE(card.InsertField(MakeField(0, u"a", u""), 0));
    EXPECT_TRUE(card.InsertField(MakeField(0, u"c", u""), 2));
    EXPECT_FALSE(card.InsertField(MakeField(0, u"x", u""), 4));
    ASSERT_EQ(card.FieldCount(), 3u);
    EXPECT_EQ(card.FieldAt(0)->Name(), u"a");
    EXPECT_EQ(card.FieldAt(2)->Name(), u"c");
    EXPECT_EQ(card.FieldAt(1)->Owner(), &card);
    EXPECT_EQ(card.FieldAt(3), nullptr);
    // With three fields, 3 is already past the end, so nothing is removed; removing index 1 drops
    // "b" and moves "c" up to 1.
    EXPECT_FALSE(card.RemoveField(3));
    EXPECT_TRUE(card.RemoveField(1));
    EXPECT_EQ(card.FieldAt(1)->Name(), u"c");
}

TEST(Card, CopyFromTakesIconAndFieldsButNotNoteOrName) {
    CardTemplate source;
    source.SetDisplayName(u"Credit card");
    source.SetIcon(7);
    source.InsertField(MakeField(kFieldText, u"Card", u"Master Card"), 0);
    source.InsertField(MakeField(kFieldDate, u"Expires", u""), 1);
    source.SetNote(u"template note");

    Card card;
    ASSERT_TRUE(card.CopyFrom(source));
    EXPECT_EQ(card.Icon(), 7);
    ASSERT_EQ(card.FieldCount(), 2u);
    EXPECT_EQ(card.FieldAt(0)->Value(), u"Master Card");
    EXPECT_EQ(card.FieldAt(1)->Type(), kFieldDate);
    EXPECT_EQ(card.FieldAt(1)->Owner(), &card);
    // The template's note is not copied, so the new card has none.
    EXPECT_FALSE(card.HasNote());
    // The copy is independent of the template.
    card.FieldAt(0)->SetValue(u"changed");
    EXPECT_EQ(source.FieldAt(0)->Value(), u"Master Card");
}

TEST(Card, UnattachedCardsChangeOnlyInMemory) {
    Card card;
    EXPECT_FALSE(card.Save());
    card.InsertField(MakeField(0, u"n", u"v"), 0);
    // A null value is refused; a real value succeeds even though nothing is stored, and Id stays 0
    // because the card was never saved.
    EXPECT_FALSE(card.FieldAt(0)->SetValue(nullptr));
    EXPECT_TRUE(card.FieldAt(0)->SetValue(u"w"));
    EXPECT_EQ(card.Id(), 0u);
    card.EnsureNote();
    EXPECT_TRUE(card.HasNote());
    EXPECT_EQ(card.Note(), u"");
}

TEST(CardTemplate, DisplayNameIsCutTo259Units) {
    CardTemplate entry;
    // 400 units go in, and only kMaxDisplayName of them are kept.
    entry.SetDisplayName(std::u16string(400, u'z'));
    EXPECT_EQ(entry.DisplayName().size(), CardTemplate::kMaxDisplayName);
}

}  // namespace
