// Format 3 card and folder bodies: byte layout, round trips, damage refused,
// and one-time code seeds stored parsed.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "model/CardBody.h"
#include "model/RecordReader.h"
#include "model/RecordWriter.h"

namespace {

// Serializes a body and copies out the writer's bytes; a failed Write fails the test but still
// returns whatever was written.
std::vector<uint8_t> Encode(const CardBody& body) {
    RecordWriter w;
    EXPECT_TRUE(body.Write(w));
    return {w.Data(), w.Data() + w.Length()};
}

// Two fields with ids 1 and 3, skipping 2, which sits in the removed list. nextFieldId 4 is above
// every used id. Every stamp differs, so a round trip shows each one kept in its own place.
CardBody SampleCard() {
    CardBody card;
    card.identity.bytes[0] = 0x42;
    card.icon = 7;
    card.iconStamp = Stamp{100, 1};
    card.folderStamp = Stamp{101, 1};
    card.layoutStamp = Stamp{102, 1};
    card.nextFieldId = 4;
    FieldState name;
    name.id = 1;
    name.stamp = Stamp{103, 1};
    name.name = u"Name";
    name.value = std::u16string(300, u'n');  // beyond the old 255-unit cut
    FieldState pin;
    pin.id = 3;
    pin.type = 4;
    pin.stamp = Stamp{104, 2};
    pin.name = u"PIN";
    pin.value = u"1234";
    pin.attributes.what = ValueKind::kPin;
    pin.attributes.input = InputMode::kDigits;
    card.fields = {name, pin};
    card.note.stamp = Stamp{105, 1};
    card.note.value = u"a note";
    card.removed = {{2, Stamp{106, 1}}};
    return card;
}

TEST(CardBody, EmptyCardBytesAreAsDocumented) {
    CardBody card;
    card.identity.bytes.fill(0x11);
    card.icon = 0x0203;
    const std::vector<uint8_t> bytes = Encode(card);
    // A default card writes next field id 1. Each multi-byte number is little-endian, so icon
    // 0x0203 becomes 3, 2.
    std::vector<uint8_t> expected = {3, 0};
    expected.insert(expected.end(), 16, 0x11);
    expected.insert(expected.end(), {3, 2});  // icon
    // 36 bytes are three stamps of 12 bytes each: an 8-byte clock and a 4-byte replica, as the
    // history test spells them.
    expected.insert(expected.end(), 36, 0);   // icon, folder and layout stamps
    expected.insert(expected.end(), {0});     // not deleted
    expected.insert(expected.end(), {1, 0});  // next field id
    expected.insert(expected.end(), {0, 0});  // no fields
    expected.insert(expected.end(), 12, 0);   // note stamp
    expected.insert(expected.end(), {0, 0});  // empty note
    expected.insert(expected.end(), {0, 0});  // no removed fields
    EXPECT_EQ(bytes, expected);
    EXPECT_TRUE(IsFormat3Body(bytes.data(), bytes.size()));
}

TEST(CardBody, RoundTripKeepsEverything) {
    CardBody card = SampleCard();
    // Adds a deletion so the round trip also covers the deleted part, which SampleCard leaves
    // unset.
    card.deleted = Deletion{Stamp{200, 3}, Identity::Random()};
    const std::vector<uint8_t> bytes = Encode(card);
    RecordReader r(bytes.data(), bytes.size());
    CardBody back;
    ASSERT_TRUE(back.Read(r));
    EXPECT_EQ(back, card);
}

TEST(CardBody, EveryTruncationAndTrailingByteIsRefused) {
    const std::vector<uint8_t> bytes = Encode(SampleCard());
    // Every proper prefix, from zero bytes up to one byte short, must fail to read, and so must
    // one extra byte at the end. Read accepts only a record that ends exactly where the body does.
    for (size_t length = 0; length < bytes.size(); ++length) {
        RecordReader r(bytes.data(), length);
        CardBody back;
        EXPECT_FALSE(back.Read(r)) << "length " << length;
    }
    std::vector<uint8_t> longer = bytes;
    longer.push_back(0);
    RecordReader r(longer.data(), longer.size());
    CardBody back;
    EXPECT_FALSE(back.Read(r));
}

TEST(CardBody, BadFieldIdsAndFormatsAreRefused) {
    struct Case {
        const char* what;
        void (*change)(CardBody&);
    };
    const Case cases[] = {
        {"field id 0 (the note's)", [](CardBody& c) { c.fields[0].id = 0; }},
        {"field id 65535 (the card's)", [](CardBody& c) { c.fields[0].id = 0xFFFF; }},
        {"a field id used twice", [](CardBody& c) { c.fields[1].id = c.fields[0].id; }},
    };
    // Encode expects Write to succeed on each changed card, so the refusal has to come from Read.
    for (const Case& c : cases) {
        CardBody card = SampleCard();
        c.change(card);
        const std::vector<uint8_t> bytes = Encode(card);
        RecordReader r(bytes.data(), bytes.size());
        CardBody back;
        EXPECT_FALSE(back.Read(r)) << c.what;
    }
    // A format 2 body (icon 3 would look like the marker: the rest decides).
    const uint8_t old[] = {3, 0, 1, 0, 0, 0, 1, 0xAB, 'A', 0, 0};
    RecordReader r(old, sizeof old);
    CardBody back;
    EXPECT_FALSE(back.Read(r));
}

TEST(CardBody, FolderRoundTripAndBytes) {
    FolderBody folder;
    folder.identity.bytes.fill(0x22);
    // The stamp's clock and replica have distinct bytes, so the expected bytes show their order.
    folder.nameStamp = Stamp{0x0102, 0x0A0B0C0D};
    folder.name = u"Bank";
    RecordWriter w;
    ASSERT_TRUE(folder.Write(w));
    std::vector<uint8_t> expected = {3, 0};
    expected.insert(expected.end(), 16, 0x22);
    // Two zero bytes come first, then the stamp: clock 0x0102 as 8 little-endian bytes, then
    // replica 0x0A0B0C0D as 4.
    expected.insert(expected.end(), {0, 0, 2, 1, 0, 0, 0, 0, 0, 0, 0x0D, 0x0C, 0x0B, 0x0A});
    // The name: a 16-bit length 4 and four UTF-16 units, followed by one zero byte.
    expected.insert(expected.end(), {4, 0, 'B', 0, 'a', 0, 'n', 0, 'k', 0, 0});
    EXPECT_EQ(std::vector<uint8_t>(w.Data(), w.Data() + w.Length()), expected);

    // A deletion with a default identity; the round trip must keep both parts.
    folder.deleted = Deletion{Stamp{5, 6}, {}};
    RecordWriter w2;
    ASSERT_TRUE(folder.Write(w2));
    RecordReader r(w2.Data(), w2.Length());
    FolderBody back;
    ASSERT_TRUE(back.Read(r));
    EXPECT_EQ(back, folder);
}

// A seed is stored parsed and comes back as one canonical link that parses
// to the same seed, whatever form it was entered in.
TEST(CardBody, SeedsAreStoredParsedAndComeBackCanonical) {
    struct Case {
        std::u16string entered;
        std::u16string canonical;
    };
    // A bare base32 secret comes back as a link with the defaults filled in: SHA1, 6 digits and a
    // 30-second period. An @ in the label is written as %40.
    const Case cases[] = {
        {u"JBFHX9CSUMMI2IFV",
         u"otpauth://totp/?secret=JBFHX9CSUMMI2IFV&algorithm=SHA1&digits=6&period=30"},
        {u"otpauth://totp/Example:alice@example.com?secret=JBFHX9CSUMMI2IFV&issuer=Example"
         u"&algorithm=SHA256&digits=8&period=60",
         u"otpauth://totp/Example:alice%40example.com?secret=JBFHX9CSUMMI2IFV&issuer=Example"
         u"&algorithm=SHA256&digits=8&period=60"},
        {u"otpauth://totp/A%3AB:bob?secret=JBFHX9CSUMMI2IFV&issuer=A%3AB&algorithm=SHA512",
         // The label splits at its first colon (account "B:bob"); the issuer
         // parameter names the issuer.
         u"otpauth://totp/:B%3Abob?secret=JBFHX9CSUMMI2IFV&issuer=A%3AB&algorithm=SHA512&digits=6"
         u"&period=30"},
        {u"otpauth://totp/caf%C3%A9?secret=JBFHX9CSUMMI2IFV",
         u"otpauth://totp/caf%C3%A9?secret=JBFHX9CSUMMI2IFV&algorithm=SHA1&digits=6&period=30"},
    };
    for (const Case& c : cases) {
        RecordWriter w;
        // Field type 5 is the type whose value is stored parsed rather than as text.
        ASSERT_TRUE(WriteFieldValue(5, c.entered, w)) << testing::PrintToString(c.entered);
        RecordReader r(w.Data(), w.Length());
        std::u16string link;
        ASSERT_TRUE(ReadFieldValue(5, r, link));
        EXPECT_EQ(link, c.canonical);
        // Canonical is a fixed point.
        RecordWriter again;
        // Writing the canonical link again must give the very same bytes, so one pass through
        // reading and writing already settles.
        ASSERT_TRUE(WriteFieldValue(5, link, again));
        EXPECT_EQ(std::vector<uint8_t>(again.Data(), again.Data() + again.Length()),
                  std::vector<uint8_t>(w.Data(), w.Data() + w.Length()));
    }
    // Refused on writing: empty text, text that is not base32, an hotp link, and a bare secret
    // shorter than the others.
    for (const std::u16string bad :
         {u"", u"not base32!", u"otpauth://hotp/x?secret=JBFHX9CSUMMI2IFV", u"JBSWY3DP"}) {
        RecordWriter w;
        EXPECT_FALSE(WriteFieldValue(5, bad, w));
    }
    // Stored bounds are checked on reading: 9 digits; an issuer holding a
    // control character, an account ending in a blank (neither can come from
    // a link the program takes, and neither would come back the same).
    const std::vector<std::vector<uint8_t>> wrong = {
        {1, 9, 30, 0, 10, 0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 0, 0, 0, 0},
        {1, 6, 30, 0, 10, 0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 1, 0, 0x07, 0, 0, 0},
        {1, 6, 30, 0, 10, 0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 0, 0, 2, 0, 'a', 0, ' ', 0},
        {1, 6, 30, 0, 10, 0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 1, 0, 0xA0, 0, 0, 0},
    };
    for (const auto& bytes : wrong) {
        RecordReader r(bytes.data(), bytes.size());
        std::u16string link;
        EXPECT_FALSE(ReadFieldValue(5, r, link)) << testing::PrintToString(bytes);
    }
    // The accepted layout the wrong cases vary: a first byte 1, the digits, then 30, 0, then a
    // 16-bit secret length 10 and ten secret bytes. After these come the issuer and the account,
    // each as a 16-bit unit count and UTF-16 units; here the issuer is "A" and the account is
    // empty.
    const uint8_t right[] = {1, 6, 30, 0, 10, 0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 1, 0, 'A', 0, 0, 0};
    RecordReader fine(right, sizeof right);
    std::u16string link;
    EXPECT_TRUE(ReadFieldValue(5, fine, link));
}

}  // namespace
