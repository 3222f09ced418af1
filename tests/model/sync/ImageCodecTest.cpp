// The payload of a bundle: a body, a length or a count that does not fit the
// bytes is refused before anything is allocated for it, and the payload says
// nothing the encoder would not write.
#include <gtest/gtest.h>

#include "BundleFixture.h"
#include "model/sync/ImageCodec.h"
#include "model/sync/PayloadPipe.h"

namespace {

using bundles::DecodeImage;
using bundles::EncodeImage;
using merge::SafeImage;

uint32_t U32At(const std::vector<uint8_t>& b, size_t at) {
    return b[at] | b[at + 1] << 8 | b[at + 2] << 16 | static_cast<uint32_t>(b[at + 3]) << 24;
}
void PutU32At(std::vector<uint8_t>& b, size_t at, uint32_t v) {
    for (int i = 0; i < 4; ++i)
        b[at + i] = static_cast<uint8_t>(v >> (8 * i));
}

class ImageCodecTest : public ::testing::Test {
protected:
    ImageCodecTest() : image(bundletest::RichImage(5, 0)) {
        // One card with history, so that the history ends the payload.
        while (image.cards.size() > 1 || image.cards.begin()->second.history.versions.empty()) {
            auto it = image.cards.begin();
            if (image.cards.size() > 1 && it->second.history.versions.empty() == false)
                ++it;
            image.cards.erase(it);
        }
        image.meta.changedOnTwoDevices.clear();
        image.meta.doNotWarn.clear();
        payload = *EncodeImage(image);
        folderCount = 4 + U32At(payload, 0);
        folderCount += 4 + U32At(payload, folderCount);
    }
    bool Decodes(const std::vector<uint8_t>& bytes) {
        SafeImage out;
        return DecodeImage(bytes.data(), bytes.size(), out);
    }

    SafeImage image;
    std::vector<uint8_t> payload;
    size_t folderCount = 0;  // where the folders' count lies
};

TEST_F(ImageCodecTest, RoundTripAndEveryCut) {
    SafeImage out;
    ASSERT_TRUE(DecodeImage(payload.data(), payload.size(), out));
    EXPECT_TRUE(merge::SameContent(out, image));
    for (size_t size = 0; size < payload.size(); ++size)
        ASSERT_FALSE(DecodeImage(payload.data(), size, out)) << "cut at " << size;
}

// In pieces, the payload is the same bytes: every piece but the last is
// exactly the piece size, the last (0 to a piece) says so, whatever the
// piece size against the payload's and its bodies' sizes; encoded on a
// thread of its own too, and a receiver that stops ends the encoding.
TEST_F(ImageCodecTest, PiecesAreThePayloadCutEvenly) {
    SafeImage big = bundletest::RichImage(40, 0);
    big.cards.begin()->second.body.note.value = std::u16string(30'000, u'n');  // 60 kB body
    // Enough cards for an encoder thread of its own.
    const merge::ImageCard model = std::prev(big.cards.end())->second;
    while (big.cards.size() < 300) {
        merge::ImageCard card = model;
        card.body.identity = Identity::Random();
        card.history.card = card.body.identity;
        big.cards[card.body.identity] = card;
    }
    const std::vector<uint8_t> whole = *EncodeImage(big);
    using Encoder =
        bool (*)(const SafeImage&, const MetaRecord&, size_t, const bundles::PayloadPut&);
    const std::pair<const char*, Encoder> encoders[] = {
        {"in pieces", &bundles::EncodeImageInPieces},
        {"alongside", &bundles::EncodeAlongside},
    };
    for (const auto& [how, encode] : encoders) {
        std::vector<size_t> pieces = {
            4096, 65536, whole.size() - 1, whole.size(), whole.size() + 1, whole.size() / 2};
        if (encode == encoders[0].second)  // a thread's hand-over for every byte is slow
            pieces.insert(pieces.end(), {1, 7});
        for (const size_t piece : pieces) {
            std::vector<uint8_t> joined;
            size_t lasts = 0;
            bool cut = true;
            ASSERT_TRUE(encode(big, big.meta, piece,
                               [&](const uint8_t* data, size_t size, bool last) {
                                   cut =
                                       cut && lasts == 0 && (last ? size <= piece : size == piece);
                                   lasts += last ? 1 : 0;
                                   joined.insert(joined.end(), data, data + size);
                                   return true;
                               }))
                << how << " " << piece;
            EXPECT_TRUE(cut) << how << " " << piece;
            EXPECT_EQ(lasts, 1u) << how << " " << piece;
            EXPECT_EQ(joined, whole) << how << " " << piece;
        }
        size_t calls = 0;
        EXPECT_FALSE(encode(big, big.meta, 4096, [&](const uint8_t*, size_t, bool) {
            return ++calls < 3;
        })) << how;
        EXPECT_EQ(calls, 3u) << how;
        // An image that cannot be encoded gives nothing whole.
        SafeImage bad = big;
        bad.cards.begin()->second.body.note.value = std::u16string(70'000, u'x');
        bool sawLast = false;
        EXPECT_FALSE(encode(bad, bad.meta, 4096, [&](const uint8_t*, size_t, bool last) {
            sawLast = sawLast || last;
            return true;
        })) << how;
        EXPECT_FALSE(sawLast) << how;
    }
}

TEST_F(ImageCodecTest, LiesAreRefused) {
    auto withCount = [&](uint32_t count) {
        auto bytes = payload;
        PutU32At(bytes, folderCount, count);
        return bytes;
    };
    auto duplicateFolder = [&] {
        auto bytes = payload;
        const size_t first = folderCount + 4;
        const size_t length = 4 + U32At(bytes, first);
        bytes.insert(bytes.begin() + first + length, payload.begin() + first,
                     payload.begin() + first + length);
        PutU32At(bytes, folderCount, U32At(payload, folderCount) + 1);
        return bytes;
    };
    auto historyOfAnotherCard = [&] {
        auto bytes = payload;
        // The payload ends with the card's history: its length is the one
        // whose body runs exactly to the end (format 3, then the card's
        // identity).
        size_t at = folderCount;
        while (U32At(bytes, at) + at + 4 != bytes.size() || bytes[at + 4] != 3)
            ++at;
        bytes[at + 4 + 2] ^= 1;
        return bytes;
    };
    auto withKey = [&] {
        auto bytes = payload;
        bytes[4 + 2 + 16] = 1;  // the meta body's first byte of the sync key
        return bytes;
    };
    auto trailing = [&] {
        auto bytes = payload;
        bytes.push_back(0);
        return bytes;
    };
    auto metaBeyond = [&] {
        auto bytes = payload;
        PutU32At(bytes, 0, static_cast<uint32_t>(bytes.size()));
        return bytes;
    };
    struct Case {
        const char* what;
        std::vector<uint8_t> bytes;
    } cases[] = {
        {"a count of 2^32 - 1 folders", withCount(0xFFFFFFFF)},
        {"one folder more than there are", withCount(U32At(payload, folderCount) + 1)},
        {"a folder twice", duplicateFolder()},
        {"a history naming another card", historyOfAnotherCard()},
        {"a sync key in the meta record", withKey()},
        {"a byte left over", trailing()},
        {"a meta body beyond the payload", metaBeyond()},
    };
    for (const Case& c : cases)
        EXPECT_FALSE(Decodes(c.bytes)) << c.what;
}

TEST_F(ImageCodecTest, TheEncoderRefusesWhatTheDecoderWould) {
    SafeImage wrongKey = image;
    auto node = wrongKey.cards.extract(wrongKey.cards.begin());
    node.key().bytes[0] ^= 1;
    wrongKey.cards.insert(std::move(node));
    EXPECT_FALSE(EncodeImage(wrongKey)) << "a card filed under another identity";

    SafeImage otherHistory = image;
    otherHistory.cards.begin()->second.history.card.bytes[0] ^= 1;
    EXPECT_FALSE(EncodeImage(otherHistory)) << "a history of another card";

    SafeImage tooLong = image;
    tooLong.cards.begin()->second.body.note.value.assign(65536, u'x');
    EXPECT_FALSE(EncodeImage(tooLong)) << "a text beyond 65535 units";
}

}  // namespace
