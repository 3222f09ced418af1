// Sealing and opening sync bundles: a rich copy comes back whole; anything
// cut, altered, foreign or lying is refused as a whole, and the image the
// caller holds is left as it was.
#include <gtest/gtest.h>

#include <algorithm>

#include "BundleFixture.h"
#include "model/sync/Bundle.h"
#include "model/sync/DeviceName.h"
#include "model/sync/ImageCodec.h"

namespace {

using bundles::BundleHeader;
using bundles::OpenBundle;
using bundles::OpenResult;
using bundles::SealBundle;
using merge::SafeImage;

// Offset of the name's length byte. The header fields before it have fixed size; the name's UTF-8
// bytes follow this byte, then 24 more bytes come before the first message (see MessageStarts).
constexpr size_t kDeviceOffset = 174;  // the device name's length byte

// Appends text to itself `times` times; zero or a negative count gives an empty string.
std::u16string Repeat(std::u16string_view text, int times) {
    std::u16string out;
    for (int i = 0; i < times; ++i)
        out += text;
    return out;
}

class BundleTest : public ::testing::Test {
protected:
    // Builds the shared objects once for the whole suite; every test reads them and none changes
    // them, since Seal and OpenOver work on copies.
    static void SetUpTestSuite() {
        rich = new SafeImage(bundletest::RichImage(11));
        small = new SafeImage(bundletest::RichImage(12, 0));
        // With its cards cleared, small seals to a short bundle; the tests that loop over every
        // byte or every cut use it.
        small->cards.clear();
        key = new SyncKey(bundletest::NewKey());
        // The header is made for rich; Seal overwrites its lineage with that of whichever image it
        // seals.
        header = new BundleHeader(bundletest::HeaderFor(*rich, *key));
    }
    static void TearDownTestSuite() {
        delete rich;
        delete small;
        delete key;
        delete header;
    }

    static std::vector<uint8_t> Seal(const SafeImage& image) {
        // A copy of the shared header, so the suite's header stays as built. The lineage must
        // match the image, or SealBundle refuses it (see the "another lineage" case).
        BundleHeader h = *header;
        h.lineage = image.meta.lineage;
        auto bytes = SealBundle(h, *key, image);
        // A failed seal records a non-fatal failure and yields an empty vector, so the calling
        // test goes on with no bytes.
        EXPECT_TRUE(bytes.has_value());
        return bytes.value_or(std::vector<uint8_t>{});
    }
    // Opens bytes over an image that already holds something: a refusal
    // must leave it untouched.
    static OpenResult OpenOver(const std::vector<uint8_t>& bytes, size_t size,
                               const SyncKey& with) {
        // A copy of small stands in for the caller's image; after a refusal it is compared against
        // small itself.
        SafeImage held = *small;
        const OpenResult result = OpenBundle(bytes.data(), size, with, &held);
        // Only a refusal is held to the untouched rule; a successful open is free to change the
        // image.
        if (result != OpenResult::kOpened)
            EXPECT_TRUE(merge::SameContent(held, *small)) << "a refused bundle changed the image";
        return result;
    }
    static OpenResult OpenOver(const std::vector<uint8_t>& bytes) {
        return OpenOver(bytes, bytes.size(), *key);
    }
    // Where the messages start, and each message's start.
    static std::vector<size_t> MessageStarts(const std::vector<uint8_t>& bytes) {
        std::vector<size_t> starts;
        // Fixed part, one length byte, the name's bytes, then 24 bytes. With an empty name the
        // first message starts at 174 + 1 + 0 + 24 = 199.
        size_t at = kDeviceOffset + 1 + bytes[kDeviceOffset] + 24;
        // Each message opens with a 4-byte little-endian length of what follows. The walk stops
        // when fewer than 4 bytes remain and trusts the lengths as written.
        while (at + 4 <= bytes.size()) {
            starts.push_back(at);
            // The top byte is widened to size_t before the 24-bit shift; as an int, a byte of 0x80
            // or more shifted by 24 would overflow.
            at += 4 + (bytes[at] | bytes[at + 1] << 8 | bytes[at + 2] << 16 |
                       static_cast<size_t>(bytes[at + 3]) << 24);
        }
        return starts;
    }

    static SafeImage* rich;
    static SafeImage* small;
    static SyncKey* key;
    static BundleHeader* header;
};

// Static data members declared in the class need these definitions outside it.
SafeImage* BundleTest::rich;
SafeImage* BundleTest::small;
SyncKey* BundleTest::key;
BundleHeader* BundleTest::header;

TEST_F(BundleTest, RichImageComesBackWhole) {
    const auto bytes = Seal(*rich);
    // The boundary and swap tests below depend on rich filling more than one message.
    ASSERT_GT(MessageStarts(bytes).size(), 1u) << "the image should span several messages";

    SafeImage opened;
    ASSERT_EQ(OpenBundle(bytes.data(), bytes.size(), *key, &opened), OpenResult::kOpened);
    EXPECT_TRUE(merge::SameContent(opened, *rich));
    EXPECT_EQ(opened.meta.lastMerge, rich->meta.lastMerge);
    EXPECT_FALSE(opened.meta.syncKey.IsSet()) << "the key never travels in the payload";
    for (const auto& [identity, card] : opened.cards) {
        // Every opened card comes back with record 0 and a history naming the card it is filed
        // under.
        EXPECT_EQ(card.record, 0u);
        EXPECT_EQ(card.history.card, identity);
        EXPECT_EQ(card.body, rich->cards.at(identity).body) << "fields keep their order";
    }

    auto read = bundles::ReadBundleHeader(bytes.data(), bundles::kMaxHeaderSize);
    ASSERT_TRUE(read.has_value());
    // Equal because Seal set the lineage to rich's, the same image HeaderFor was given.
    EXPECT_EQ(*read, *header);
    // The wrap in the header gives the key back under the writer's password.
    auto unwrapped =
        bundles::UnwrapKey(read->wrap, read->keyId, read->keyClock, bundletest::kPassword);
    ASSERT_TRUE(unwrapped.has_value());
    EXPECT_TRUE(*unwrapped == *key);
}

TEST_F(BundleTest, PayloadHoldsNoKeyAndOnlyTheSharedMeta) {
    auto payload = bundles::EncodeImage(*rich);
    ASSERT_TRUE(payload.has_value());
    const uint8_t* k = rich->meta.syncKey.Data();
    // std::search returns end only if the key's raw bytes appear nowhere in the encoded payload.
    EXPECT_EQ(std::search(payload->begin(), payload->end(), k, k + SyncKey::kSize), payload->end());
}

TEST_F(BundleTest, EveryCutIsRefused) {
    const auto bytes = Seal(*small);
    // Every prefix, even one too short to reach the key id, counts as damage and never as another
    // key.
    for (size_t size = 0; size < bytes.size(); ++size)
        ASSERT_EQ(OpenOver(bytes, size, *key), OpenResult::kDamaged) << "cut at " << size;
}

TEST_F(BundleTest, ACutAtAMessageBoundaryIsRefused) {
    // Whole messages dropped from the end leave a stream that decrypts up to
    // there: only the missing final tag tells.
    const auto bytes = Seal(*rich);
    // Cutting at a message's start drops that message and every one after it, leaving only whole
    // messages.
    for (size_t start : MessageStarts(bytes))
        EXPECT_EQ(OpenOver(bytes, start, *key), OpenResult::kDamaged) << "cut at " << start;
}

TEST_F(BundleTest, EveryFlippedByteIsRefused) {
    const auto bytes = Seal(*small);
    for (size_t at = 0; at < bytes.size(); ++at) {
        auto altered = bytes;
        altered[at] ^= 0x01;
        const OpenResult result = OpenOver(altered);
        // A key id bit names another key; any other bit damages the bundle.
        const bool keyId = at >= 54 && at < 70;
        ASSERT_EQ(result, keyId ? OpenResult::kOtherKey : OpenResult::kDamaged) << "byte " << at;
    }
}

TEST_F(BundleTest, MessagesOutOfOrderOrFromAnotherBundleAreRefused) {
    const auto bytes = Seal(*rich);
    const auto starts = MessageStarts(bytes);
    ASSERT_GE(starts.size(), 3u);
    // Two whole messages swapped: every length stays plausible.
    const size_t a = starts[0], b = starts[1], c = starts[2];
    // Built as the bytes before the first message, then the second message, then the first, then
    // the rest.
    std::vector<uint8_t> swapped(bytes.begin(), bytes.begin() + a);
    swapped.insert(swapped.end(), bytes.begin() + b, bytes.begin() + c);
    swapped.insert(swapped.end(), bytes.begin() + a, bytes.begin() + b);
    swapped.insert(swapped.end(), bytes.begin() + c, bytes.end());
    EXPECT_EQ(OpenOver(swapped), OpenResult::kDamaged);

    // The same image sealed again (a new stream header): its messages do not
    // splice onto the first bundle's header.
    const auto again = Seal(*rich);
    std::vector<uint8_t> spliced(bytes.begin(), bytes.begin() + a);
    // Both bundles seal the same image with the same header, so their first messages start at the
    // same offset a. The spliced bundle keeps the first bundle's bytes up to a.
    spliced.insert(spliced.end(), again.begin() + a, again.end());
    EXPECT_EQ(OpenOver(spliced), OpenResult::kDamaged);
}

TEST_F(BundleTest, TrailingBytesAreRefused) {
    auto bytes = Seal(*small);
    // One zero byte after the final message.
    bytes.push_back(0);
    EXPECT_EQ(OpenOver(bytes), OpenResult::kDamaged);
    // A second final message after the first.
    auto twice = Seal(*small);
    const size_t first = MessageStarts(twice)[0];
    // All messages are copied again after the end, so a second final message follows the first.
    twice.insert(twice.end(), twice.begin() + first, twice.end());
    EXPECT_EQ(OpenOver(twice), OpenResult::kDamaged);
}

TEST_F(BundleTest, AnotherKeyIsToldApartFromDamage) {
    const auto bytes = Seal(*small);
    const SyncKey other = bundletest::NewKey();
    // A different random key and an unset key are both reported as another key.
    EXPECT_EQ(OpenOver(bytes, bytes.size(), other), OpenResult::kOtherKey);
    EXPECT_EQ(OpenOver(bytes, bytes.size(), SyncKey{}), OpenResult::kOtherKey);

    // A foreign bundle whose header claims our key id: its stream does not
    // open with our key.
    BundleHeader foreign = *header;
    foreign.lineage = small->meta.lineage;
    foreign.keyId = bundles::KeyIdOf(other);
    auto sealed = SealBundle(foreign, other, *small);
    ASSERT_TRUE(sealed.has_value());
    const auto ours = bundles::KeyIdOf(*key);
    // The header now names our key, so the key check passes; the refusal must then come from the
    // stream, as damage.
    std::copy(ours.begin(), ours.end(), sealed->begin() + 54);
    EXPECT_EQ(OpenOver(*sealed), OpenResult::kDamaged);
}

TEST_F(BundleTest, LyingLengthsAreRefused) {
    const auto bytes = Seal(*rich);
    const size_t first = MessageStarts(bytes)[0];
    // Overwrites four bytes at `at` with `length`, little-endian.
    auto withLength = [&](size_t at, uint32_t length) {
        auto altered = bytes;
        for (int i = 0; i < 4; ++i)
            altered[at + i] = static_cast<uint8_t>(length >> (8 * i));
        return altered;
    };
    struct Case {
        const char* what;
        std::vector<uint8_t> bytes;
    } cases[] = {
        {"message length 0", withLength(first, 0)},
        {"message shorter than its tag", withLength(first, 16)},
        {"message beyond 64 KiB", withLength(first, 65536 + 17 + 1)},
        {"message beyond the file", withLength(first, 0xFFFFFFFF)},
        {"message one byte short", withLength(first, 65536 + 16)},
    };
    for (const Case& c : cases)
        EXPECT_EQ(OpenOver(c.bytes), OpenResult::kDamaged) << c.what;

    // A file beyond the limit is refused before anything past the header is
    // read (the size given here is far more than the buffer holds).
    SafeImage held;
    // The claimed size alone is beyond the limit, so the bundle is refused without touching the
    // buffer past its real end.
    EXPECT_EQ(OpenBundle(bytes.data(), bundles::kMaxBundleSize + 1, *key, &held),
              OpenResult::kDamaged);

    // The device name's length byte.
    for (uint8_t length : {uint8_t{0}, uint8_t{16}, uint8_t{65}, uint8_t{255}}) {
        auto altered = Seal(*small);
        // The names that follow stay as written: 65 and 255 are beyond the 64 bytes the writer
        // allows, and 0 and 16 move where the reader thinks the name ends.
        altered[kDeviceOffset] = length;
        EXPECT_EQ(OpenOver(altered), OpenResult::kDamaged) << "device length " << int(length);
    }
}

TEST_F(BundleTest, TheWriterRefusesWhatNoReaderTakes) {
    struct Case {
        const char* what;
        void (*change)(BundleHeader&);
    } cases[] = {
        {"65-byte device name", [](BundleHeader& h) { h.device = std::u16string(33, u'é'); }},
        {"control character", [](BundleHeader& h) { h.device = u"a\nb"; }},
        {"C1 control", [](BundleHeader& h) { h.device = u"a\u0085b"; }},
        {"unpaired surrogate", [](BundleHeader& h) { h.device = std::u16string(1, u'\xD800'); }},
        {"number 0", [](BundleHeader& h) { h.number = 0; }},
        {"zero replica", [](BundleHeader& h) { h.replica = Identity{}; }},
        {"zero lineage", [](BundleHeader& h) { h.lineage = Identity{}; }},
        {"another lineage", [](BundleHeader& h) { h.lineage = Identity::Random(); }},
        {"another key id", [](BundleHeader& h) { h.keyId[0] ^= 1; }},
        {"cost beyond range", [](BundleHeader& h) { h.wrap.passes = 9; }},
        {"memory beyond range", [](BundleHeader& h) { h.wrap.memoryKiB = 4; }},
    };
    // Each case changes one field of an otherwise good header and expects the writer to refuse.
    // For example, 33 'é' take 66 UTF-8 bytes, two over the limit.
    for (const Case& c : cases) {
        BundleHeader h = *header;
        h.lineage = small->meta.lineage;
        c.change(h);
        EXPECT_FALSE(SealBundle(h, *key, *small).has_value()) << c.what;
    }
    BundleHeader h = *header;
    h.lineage = small->meta.lineage;
    EXPECT_FALSE(SealBundle(h, SyncKey{}, *small).has_value()) << "unset key";
    // 64 ASCII characters take exactly 64 UTF-8 bytes, the most allowed.
    h.device = std::u16string(64, u'x');
    EXPECT_TRUE(SealBundle(h, *key, *small).has_value()) << "64 bytes is allowed";
    h.device = u"";
    EXPECT_TRUE(SealBundle(h, *key, *small).has_value()) << "an empty name is allowed";
}

TEST_F(BundleTest, DeviceNamesReadAsWritten) {
    // Names the writer takes come back; UTF-8 no writer makes is refused.
    for (std::u16string name : {std::u16string(u"Телефон"), std::u16string(u"📱 Pixel"),
                                std::u16string(u"\uFFFD"), Repeat(u"😀", 16)}) {
        // 16 emoji of 4 UTF-8 bytes each also reach exactly 64 bytes.
        BundleHeader h = *header;
        h.lineage = small->meta.lineage;
        h.device = name;
        auto bytes = SealBundle(h, *key, *small);
        ASSERT_TRUE(bytes.has_value());
        auto read = bundles::ReadBundleHeader(bytes->data(), bytes->size());
        ASSERT_TRUE(read.has_value());
        EXPECT_EQ(read->device, name);
    }
    struct Case {
        const char* what;
        std::vector<uint8_t> utf8;
    } cases[] = {
        {"overlong slash", {0xC0, 0xAF}},
        {"overlong three bytes", {0xE0, 0x80, 0xAF}},
        {"encoded surrogate", {0xED, 0xA0, 0x80}},
        {"beyond U+10FFFF", {0xF4, 0x90, 0x80, 0x80}},
        {"lone continuation", {0x80}},
        {"cut sequence", {'a', 0xE2, 0x82}},
        {"DEL", {0x7F}},
        {"encoded C1 control", {0xC2, 0x85}},
    };
    const auto good = Seal(*small);
    // Offset just after the good name's bytes; each case keeps everything after it.
    const size_t tail = kDeviceOffset + 1 + good[kDeviceOffset];
    for (const Case& c : cases) {
        // The bytes before the length byte, a new length byte, the bad name, then the good
        // bundle's tail. Only the header read is checked.
        std::vector<uint8_t> bytes(good.begin(), good.begin() + kDeviceOffset);
        bytes.push_back(static_cast<uint8_t>(c.utf8.size()));
        bytes.insert(bytes.end(), c.utf8.begin(), c.utf8.end());
        bytes.insert(bytes.end(), good.begin() + tail, good.end());
        EXPECT_FALSE(bundles::ReadBundleHeader(bytes.data(), bytes.size()).has_value()) << c.what;
    }
}

TEST(DeviceName, FitMakesAnyNameOneTheWriterTakes) {
    struct Case {
        std::u16string name, fitted;
    } cases[] = {
        {u"Laptop", u"Laptop"},
        {u"tab\there\u0085", u"tab here "},
        {u"lone " + std::u16string(1, u'\xDC00') + u"half", u"lone  half"},
        // 64 bytes: the last whole character that fits stays.
        {std::u16string(63, u'x') + u"é", std::u16string(63, u'x')},
        {std::u16string(62, u'x') + u"é!", std::u16string(62, u'x') + u"é"},
        {std::u16string(60, u'x') + u"😀😀", std::u16string(60, u'x') + u"😀"},
        {std::u16string(61, u'x') + u"😀", std::u16string(61, u'x')},
    };
    // Controls and a lone surrogate each become one space. A name is cut at a character boundary
    // within 64 bytes: 62 'x' plus 'é' plus '!' is 65 bytes, so '!' goes and 64 remain; 60 'x'
    // plus two emoji is 68 bytes, so one emoji goes.
    for (const Case& c : cases) {
        const std::u16string fitted = bundles::FitDeviceName(c.name);
        EXPECT_EQ(fitted, c.fitted);
        std::string utf8;
        // Each fitted name must also convert to UTF-8.
        EXPECT_TRUE(bundles::DeviceNameToUtf8(fitted, utf8));
    }
}

TEST_F(BundleTest, HeaderFieldsAreChecked) {
    const auto good = Seal(*small);
    struct Case {
        const char* what;
        size_t at;
        uint8_t value;
    } cases[] = {
        {"magic", 0, 'X'},   {"version 2", 4, 2}, {"version 0", 4, 0},
        {"passes 0", 94, 0}, {"passes 9", 94, 9}, {"memory below 8 KiB", 98, 7},
    };
    for (const Case& c : cases) {
        auto bytes = good;
        bytes[c.at] = c.value;
        // Passes at 94 and memory at 98 are 4-byte little-endian; zeroing the upper three bytes
        // leaves the field equal to the one byte set.
        if (c.at == 94 || c.at == 98)
            std::fill(bytes.begin() + c.at + 1, bytes.begin() + c.at + 4, 0);
        EXPECT_FALSE(bundles::ReadBundleHeader(bytes.data(), bytes.size()).has_value()) << c.what;
        EXPECT_EQ(OpenOver(bytes), OpenResult::kDamaged) << c.what;
    }
    auto memory = good;
    // Little-endian 0x00100001 = 1,048,577 KiB, one KiB over 1,048,576 KiB.
    const uint8_t beyond[4] = {0x01, 0x00, 0x10, 0x00};  // 1 GiB + 1 KiB
    std::copy(beyond, beyond + 4, memory.begin() + 98);
    EXPECT_FALSE(bundles::ReadBundleHeader(memory.data(), memory.size()).has_value());
    // The header alone, up to the stream header, is enough to read it.
    const size_t headerSize = kDeviceOffset + 1 + good[kDeviceOffset] + 24;
    EXPECT_TRUE(bundles::ReadBundleHeader(good.data(), headerSize).has_value());
    EXPECT_FALSE(bundles::ReadBundleHeader(good.data(), headerSize - 1).has_value());
}

}  // namespace
