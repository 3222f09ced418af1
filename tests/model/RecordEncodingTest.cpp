/*
 * Tests the byte layout of records. RecordWriter writes a string as a count byte, an optional
 * alignment byte and little-endian UTF-16 units, and RecordReader reads it back, refusing any read
 * past the end without moving. Card and Folder serialize to and load from these records. A card is
 * an icon, a field count, the fields and an optional note section with its own tag and length.
 * Loading fails on short, overlong or wrongly tagged data, while unknown field types pass through
 * unchanged, and long strings and notes are cut without splitting a surrogate pair.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "model/Card.h"
#include "model/Folder.h"
#include "model/RecordReader.h"
#include "model/RecordWriter.h"

namespace {

// Copies the writer's bytes so whole records can be compared with vector equality.
std::vector<uint8_t> Bytes(const RecordWriter& w) {
    return {w.Data(), w.Data() + w.Length()};
}

TEST(RecordWriter, StringAlignmentDependsOnTheCountByteOffset) {
    struct Case {
        size_t before;  // bytes written before the string
        std::u16string text;
        std::vector<uint8_t> expected;  // bytes of the string alone
    };
    // The alignment puts the characters on an even offset. With before=0 the count is at 0, the
    // pad at 1 and the characters start at 2. With before=1 the count is at 1 and the characters
    // start at 2. With before=2 the count is at 2, the pad at 3 and the characters start at 4.
    const Case cases[] = {
        {0, u"A", {1, 0xAB, 'A', 0}},  // count at even offset: alignment byte
        {1, u"A", {1, 'A', 0}},        // count at odd offset: characters at once
        {2, u"Hi", {2, 0xAB, 'H', 0, 'i', 0}},
        {0, u"", {0}},  // empty: the single byte 0, never aligned
        {1, u"", {0}},
        {0, u"\u0416", {1, 0xAB, 0x16, 0x04}},  // little-endian code units
    };
    for (const auto& c : cases) {
        RecordWriter w;
        for (size_t i = 0; i < c.before; ++i)
            w.WriteByte(0x11);
        ASSERT_TRUE(w.WriteString(c.text));
        std::vector<uint8_t> tail(w.Data() + c.before, w.Data() + w.Length());
        EXPECT_EQ(tail, c.expected) << "before=" << c.before;

        RecordReader r(w.Data(), w.Length());
        // Skips the filler so the reader stands on the count byte, just as the writer did.
        std::vector<uint8_t> skip(c.before);
        ASSERT_TRUE(r.ReadBytes(skip.data(), skip.size()));
        std::u16string back;
        ASSERT_TRUE(r.ReadString(back));
        EXPECT_EQ(back, c.text);
        // The read must consume the pad and every character, leaving nothing behind.
        EXPECT_EQ(r.Remaining(), 0u);
    }
}

TEST(RecordWriter, LongStringsAreCutTo255Characters) {
    RecordWriter w;
    const std::u16string text(300, u'x');
    ASSERT_TRUE(w.WriteString(text));
    // One count byte, one pad because the count sits at offset 0, and 255 two-byte units: 512
    // bytes.
    EXPECT_EQ(w.Length(), 1u + 1u + 2u * 255u);
    EXPECT_EQ(w.Data()[0], 255);
    RecordReader r(w.Data(), w.Length());
    std::u16string back;
    ASSERT_TRUE(r.ReadString(back));
    EXPECT_EQ(back, std::u16string(255, u'x'));
}

TEST(RecordWriter, CutNeverSplitsASurrogatePair) {
    std::u16string text(254, u'a');
    // A cut at 255 would keep only the high half of this pair, at unit 254, so the writer stops at
    // 254 units.
    text += u"\U0001F600";  // units 254 and 255
    RecordWriter w;
    ASSERT_TRUE(w.WriteString(text));
    EXPECT_EQ(w.Data()[0], 254);
}

TEST(RecordReader, AlignmentByteIsSkippedWhateverItsValue) {
    // The pad here is 0 rather than the writer's value, and the reader still skips it.
    const uint8_t bytes[] = {1, 0x00, 'Z', 0};
    RecordReader r(bytes, sizeof bytes);
    std::u16string s;
    ASSERT_TRUE(r.ReadString(s));
    EXPECT_EQ(s, u"Z");
}

TEST(RecordReader, ReadsThatRunPastTheEndFailWithoutMoving) {
    const uint8_t bytes[] = {3, 0xAB, 'a', 0, 'b', 0};  // claims 3 characters, holds 2
    RecordReader r(bytes, sizeof bytes);
    std::u16string s;
    EXPECT_FALSE(r.ReadString(s));
    // A failed read leaves the position where it was.
    EXPECT_EQ(r.Position(), 0u);
    uint16_t v = 0;
    RecordReader one(bytes, 1);
    // One byte cannot hold a 16-bit value.
    EXPECT_FALSE(one.ReadU16(v));
    EXPECT_EQ(one.Position(), 0u);
    // A default reader holds no bytes, so any string read fails.
    EXPECT_FALSE(RecordReader().ReadString(s));
    // In a 6-byte buffer, position 6 is refused and position 5 is accepted.
    EXPECT_FALSE(r.SetPosition(sizeof bytes));
    EXPECT_TRUE(r.SetPosition(sizeof bytes - 1));
    char16_t buffer[256];
    const uint8_t full[] = {1, 0xAB, 'q', 0};
    RecordReader into(full, sizeof full);
    // ReadStringInto fills a fixed char16_t buffer, which the next line reads as a zero-terminated
    // string.
    ASSERT_TRUE(into.ReadStringInto(buffer));
    EXPECT_EQ(std::u16string(buffer), u"q");
}

// Builds a card with one number field, PIN=1234, icon 7 and the given note. The note pointer is
// handed to SetNote as it is, null included.
std::unique_ptr<Card> CardWithNote(const char16_t* note) {
    auto card = std::make_unique<Card>();
    auto field = std::make_unique<Field>();
    field->Init(kFieldNumber, u"PIN", u"1234");
    card->InsertField(std::move(field), 0);
    card->SetIcon(7);
    card->SetNote(note);
    return card;
}

TEST(CardRecord, EmptyCardIsIconAndZeroCount) {
    Card card;
    card.SetIcon(0x0102);
    RecordWriter w;
    ASSERT_TRUE(card.Serialize(w, 2));
    // Icon 0x0102 as little-endian 02 01, then a zero field count in two bytes, and no note
    // section.
    EXPECT_EQ(Bytes(w), (std::vector<uint8_t>{0x02, 0x01, 0, 0}));
}

TEST(CardRecord, NoteSectionHasTagLengthAndUnalignedCharacters) {
    Card card;
    card.SetNote(u"ab");
    RecordWriter w;
    ASSERT_TRUE(card.Serialize(w, 2));
    // After the icon and the count come tag 5 and length 2, each 16-bit, then the characters with
    // no count byte and no pad.
    EXPECT_EQ(Bytes(w), (std::vector<uint8_t>{0, 0, 0, 0, 5, 0, 2, 0, 'a', 0, 'b', 0}));

    Card empty;
    empty.SetNote(u"");
    RecordWriter e;
    ASSERT_TRUE(empty.Serialize(e, 2));
    // An empty but set note still writes its tag and a zero length, which keeps it apart from
    // having no note.
    EXPECT_EQ(Bytes(e), (std::vector<uint8_t>{0, 0, 0, 0, 5, 0, 0, 0}));
}

TEST(CardRecord, RoundTripKeepsFieldsTypesAndNote) {
    struct Case {
        const char16_t* note;
        bool hasNote;
    };
    // A null note gives a card without a note. An empty note reads back as present.
    for (const Case c : {Case{nullptr, false}, Case{u"", true}, Case{u"remember the milk", true}}) {
        auto card = CardWithNote(c.note);
        RecordWriter w;
        ASSERT_TRUE(card->Serialize(w, 2));
        Card back;
        RecordReader r(w.Data(), w.Length());
        ASSERT_TRUE(back.Load(r));
        EXPECT_EQ(back.Icon(), 7);
        ASSERT_EQ(back.FieldCount(), 1u);
        EXPECT_EQ(back.FieldAt(0)->Type(), kFieldNumber);
        EXPECT_EQ(back.FieldAt(0)->Name(), u"PIN");
        EXPECT_EQ(back.FieldAt(0)->Value(), u"1234");
        // Loaded fields point back at the card that holds them.
        EXPECT_EQ(back.FieldAt(0)->Owner(), &back);
        EXPECT_EQ(back.HasNote(), c.hasNote);
        if (c.note) {
            EXPECT_EQ(back.Note(), c.note);
        }
    }
}

TEST(CardRecord, UnknownFieldTypesAreCarriedUnchanged) {
    Card card;
    auto field = std::make_unique<Field>();
    field->Init(42, u"X", u"y");
    card.InsertField(std::move(field), 0);
    RecordWriter w;
    card.Serialize(w, 2);
    Card back;
    RecordReader r(w.Data(), w.Length());
    ASSERT_TRUE(back.Load(r));
    // Type 42 is not one of the named field types, yet it reads back unchanged.
    EXPECT_EQ(back.FieldAt(0)->Type(), 42);
}

TEST(CardRecord, DamagedRecordsFailToLoad) {
    auto good = CardWithNote(u"note");
    RecordWriter w;
    good->Serialize(w, 2);
    const std::vector<uint8_t> bytes = Bytes(w);
    // Counting back from the end: 4 characters of 2 bytes, then a length and a tag of 2 bytes
    // each. So noteAt is the first byte of the tag.
    const size_t noteAt = bytes.size() - 2 * 4 - 4;  // tag, length, 4 characters

    struct Case {
        const char* what;
        std::vector<uint8_t> bytes;
    };
    std::vector<Case> cases;
    cases.push_back({"only an icon", {1, 0}});
    // Declares two fields but holds only one before the data ends.
    cases.push_back({"count larger than the fields", {0, 0, 2, 0, 0, 0, 1, 0xAB, 'a', 0, 0}});
    // Cuts inside the first field, inside the note's length, and one byte short of the end.
    for (size_t cut : {size_t{5}, size_t{9}, noteAt + 3, bytes.size() - 1}) {
        cases.push_back({"cut", std::vector<uint8_t>(bytes.begin(), bytes.begin() + cut)});
    }
    // Only tag 5 starts a note. The tags on either side of it are refused.
    auto tag4 = bytes;
    tag4[noteAt] = 4;
    cases.push_back({"note tag 4", tag4});
    auto tag6 = bytes;
    tag6[noteAt] = 6;
    cases.push_back({"note tag 6", tag6});

    for (const auto& c : cases) {
        Card card;
        RecordReader r(c.bytes.data(), c.bytes.size());
        EXPECT_FALSE(card.Load(r)) << c.what << " size " << c.bytes.size();
    }
}

TEST(CardRecord, RecordEndingAfterTheLastFieldHasNoNote) {
    auto card = CardWithNote(nullptr);
    RecordWriter w;
    card->Serialize(w, 2);
    std::vector<uint8_t> bytes = Bytes(w);
    bytes.push_back(0x55);  // one stray byte: fewer than 2 remain, still no note
    Card back;
    RecordReader r(bytes.data(), bytes.size());
    ASSERT_TRUE(back.Load(r));
    EXPECT_FALSE(back.HasNote());
}

TEST(CardRecord, NoteLongerThanTheLoaderKeepsIsCutAtACharacterBoundary) {
    for (const bool pairAtCut : {false, true}) {
        std::u16string note(Card::kMaxNote + 500, u'n');
        if (pairAtCut) {
            // A high surrogate is the last kept unit and its low half lies just past the cut. The
            // loader drops the high half too, keeping kMaxNote - 1 units.
            note[Card::kMaxNote - 1] = 0xD83D;  // a pair across the cut
            note[Card::kMaxNote] = 0xDE00;
        }
        Card card;
        card.SetNote(note.c_str());
        RecordWriter w;
        card.Serialize(w, 2);
        Card back;
        RecordReader r(w.Data(), w.Length());
        ASSERT_TRUE(back.Load(r));
        const size_t expected = pairAtCut ? Card::kMaxNote - 1 : Card::kMaxNote;
        EXPECT_EQ(back.Note(), note.substr(0, expected));
    }
}

TEST(FolderRecord, LoadsIconAndName) {
    RecordWriter w;
    w.WriteU16(3);
    // A folder record is a 16-bit icon followed by a counted string.
    w.WriteString(u"Travel");
    Folder folder;
    RecordReader r(w.Data(), w.Length());
    ASSERT_TRUE(folder.Load(r));
    EXPECT_EQ(folder.Icon(), 3);
    EXPECT_EQ(folder.Name(), u"Travel");

    // Icon 0 and a count of 4 with its pad, but only one character: the load fails.
    const uint8_t cut[] = {0, 0, 4, 0xAB, 'a', 0};
    Folder damaged;
    RecordReader rc(cut, sizeof cut);
    EXPECT_FALSE(damaged.Load(rc));
}

}  // namespace
