/*
 * Turns a SafeImage into the payload a bundle seals, and back: the meta record, deletions,
 * folders, templates, then each card with its folder identity, body and optional history, every
 * body behind a four-byte length. PayloadWriter builds the payload in one RecordWriter; given a
 * PayloadPut, it passes finished pieces on at each Drain and drops them, so a streamed encoding
 * holds little more than a piece at a time. PayloadReader walks the bytes with bounds checks.
 * Decode refuses duplicate or mismatched identities and trailing bytes, so it accepts one strict
 * layout. Running out of memory in either direction gives a failed result.
 */
#include "model/sync/ImageCodec.h"

#include <new>

#include "model/RecordReader.h"
#include "model/RecordWriter.h"
#include "secure/Wipe.h"

namespace bundles {

namespace {

// The fewest bytes a card can take: 16 raw identity bytes and two length words (the body's and an
// empty history's); Count uses it to bound a card count.
constexpr size_t kMinCardEntry = 16 + 4 + 4;  // folder identity, two lengths
constexpr size_t kReserveBase = 64 * 1024;
constexpr size_t kReservePerObject = 1024;

// The payload, written body by body straight into one buffer.
class PayloadWriter {
public:
    // ok_ is sticky: U32 and Raw return nothing, and their failure shows at the next Count, Body
    // or Drain.
    void U32(uint32_t value) { ok_ = out_.WriteU32(value) && ok_; }
    void Raw(const uint8_t* data, size_t size) { ok_ = out_.WriteBytes(data, size) && ok_; }
    bool Count(size_t count) {
        if (count > UINT32_MAX)
            return false;
        U32(static_cast<uint32_t>(count));
        return ok_;
    }
    // A uint32 length, then the body as written.
    template <typename T>
    bool Body(const T& body) {
        // A zero placeholder is written first, then patched with the body's real length once that
        // is known.
        const size_t at = out_.Length();
        if (!ok_ || !out_.WriteU32(0) || !body.Write(out_))
            return false;
        const size_t length = out_.Length() - at - 4;
        if (length > UINT32_MAX)
            return false;
        out_.PatchU32(at, static_cast<uint32_t>(length));
        return true;
    }

    // Hands whole pieces to put while more than a piece is held (the last
    // piece must be known as last); all that is left when ending.
    bool Drain(bool ending) {
        if (!ok_)
            return false;
        // Without a put, as in EncodeImage, everything stays in the buffer for Bytes.
        if (!put_)
            return true;
        size_t from = 0;
        // More than a piece must be held, so at least one byte stays for the call marked last.
        // E.g. with piece 65536 and 150000 bytes held, two pieces go and 18928 bytes stay; ending
        // then sends those 18928 with last set.
        while (out_.Length() - from > piece_) {
            if (!(*put_)(out_.Data() + from, piece_, false))
                return false;
            from += piece_;
        }
        if (ending) {
            if (!(*put_)(out_.Data() + from, out_.Length() - from, true))
                return false;
            from = out_.Length();
        }
        out_.Consume(from);
        return true;
    }
    void PutInPieces(size_t piece, const PayloadPut* put) {
        piece_ = piece;
        put_ = put;
    }
    // Generously: room reserved and never written costs nothing, while every
    // doubling of a payload of megabytes copies it.
    bool Reserve(size_t size) { return out_.Reserve(size); }
    std::vector<uint8_t> Bytes() const {
        return std::vector<uint8_t>(out_.Data(), out_.Data() + out_.Length());
    }

private:
    RecordWriter out_;
    bool ok_ = true;
    size_t piece_ = 0;
    const PayloadPut* put_ = nullptr;
};

class PayloadReader {
public:
    PayloadReader(const uint8_t* data, size_t size) : data_(data), size_(size) {}

    bool U32(uint32_t& value) {
        if (Remaining() < 4)
            return false;
        value = 0;
        for (int i = 0; i < 4; ++i)
            value |= uint32_t{data_[position_ + i]} << (8 * i);
        position_ += 4;
        return true;
    }
    // A count of entries of at least minEntry bytes each.
    bool Count(uint32_t& count, size_t minEntry) {
        // Bounds a count from the data by what the rest could hold: with 100 bytes left and
        // minEntry 24, at most 4 entries pass, so a forged count cannot drive a long loop.
        return U32(count) && count <= Remaining() / minEntry;
    }
    bool Raw(uint8_t* out, size_t size) {
        if (Remaining() < size)
            return false;
        std::copy(data_ + position_, data_ + position_ + size, out);
        position_ += size;
        return true;
    }
    // A uint32 length, then a body that must read to its last byte. An empty
    // body is left to the caller (empty is true).
    template <typename T>
    bool Body(T& body, bool* empty = nullptr) {
        uint32_t length = 0;
        if (!U32(length) || length > Remaining())
            return false;
        if (empty)
            *empty = length == 0;
        // A zero length is accepted only from callers that pass empty, such as a card's history.
        if (length == 0)
            return empty != nullptr;
        RecordReader reader(data_ + position_, length);
        position_ += length;
        bool ok = body.Read(reader);
        // The record's bytes are wiped after the read, whether or not it succeeded.
        secure::Wipe(reader.Data(), reader.Size());
        return ok;
    }
    size_t Remaining() const { return size_ - position_; }

private:
    const uint8_t* data_;
    size_t size_;
    size_t position_ = 0;
};

// The meta record with 32 zero bytes in place of the sync key.
bool WriteMeta(const MetaRecord& meta, PayloadWriter& out) {
    MetaRecord shared;
    static const uint8_t kZeros[SyncKey::kSize] = {};
    // The payload carries zeros in place of the sync key, so the key itself never goes into a
    // bundle.
    if (!shared.syncKey.Assign(kZeros))
        return false;
    shared.lineage = meta.lineage;
    shared.highestClock = meta.highestClock;
    shared.lastMerge = meta.lastMerge;
    shared.replicas = meta.replicas;
    shared.changedOnTwoDevices = meta.changedOnTwoDevices;
    shared.doNotWarn = meta.doNotWarn;
    return out.Body(shared);
}

bool ReadMeta(PayloadReader& in, MetaRecord& meta) {
    static const uint8_t kZeros[SyncKey::kSize] = {};
    SyncKey zero;
    // Any other bytes in the key's place make the payload damaged; the key is then left unset for
    // the caller to fill.
    if (!in.Body(meta) || !zero.Assign(kZeros) || !(meta.syncKey == zero))
        return false;
    meta.syncKey = SyncKey{};
    return true;
}

// Folders and templates: a count, then each body.
template <typename Map>
bool WriteBodies(const Map& entries, PayloadWriter& out) {
    if (!out.Count(entries.size()))
        return false;
    for (const auto& [identity, entry] : entries)
        if (entry.body.identity != identity || !out.Body(entry.body))
            return false;
    return true;
}

template <typename Map>
bool ReadBodies(PayloadReader& in, Map& entries) {
    uint32_t count = 0;
    // Each entry takes at least its four-byte length.
    if (!in.Count(count, 4))
        return false;
    for (uint32_t i = 0; i < count; ++i) {
        typename Map::mapped_type entry;
        if (!in.Body(entry.body))
            return false;
        const Identity identity = entry.body.identity;
        // A second entry with the same identity fails the decode.
        if (!entries.emplace(identity, std::move(entry)).second)
            return false;
    }
    return true;
}

bool Encode(const merge::SafeImage& image, const MetaRecord& meta, PayloadWriter& out) {
    if (!WriteMeta(meta, out) || !out.Body(image.deletions) || !WriteBodies(image.folders, out) ||
        !WriteBodies(image.templates, out) || !out.Drain(false) || !out.Count(image.cards.size()))
        return false;
    for (const auto& [identity, card] : image.cards) {
        if (card.body.identity != identity)
            return false;
        // The folder identity goes in raw, with no length in front.
        out.Raw(card.folder.bytes.data(), card.folder.bytes.size());
        if (!out.Body(card.body))
            return false;
        // A card with no versions gets a zero length in place of a history record.
        if (card.history.versions.empty()) {
            out.U32(0);
        } else if (card.history.card != identity || !out.Body(card.history)) {
            return false;
        }
        if (!out.Drain(false))
            return false;
    }
    return out.Drain(true);
}

bool Decode(PayloadReader& in, merge::SafeImage& image) {
    uint32_t count = 0;
    if (!ReadMeta(in, image.meta) || !in.Body(image.deletions) || !ReadBodies(in, image.folders) ||
        !ReadBodies(in, image.templates))
        return false;
    if (!in.Count(count, kMinCardEntry))
        return false;
    for (uint32_t i = 0; i < count; ++i) {
        merge::ImageCard card;
        bool noHistory = false;
        if (!in.Raw(card.folder.bytes.data(), card.folder.bytes.size()) || !in.Body(card.body) ||
            !in.Body(card.history, &noHistory))
            return false;
        // An absent history is rebuilt as an empty one for this card; a present one must name this
        // card and hold versions, the only form Encode writes.
        const Identity identity = card.body.identity;
        // A history record is written only for a card with versions.
        if (noHistory)
            card.history.card = identity;
        else if (card.history.card != identity || card.history.versions.empty())
            return false;
        if (!image.cards.emplace(identity, std::move(card)).second)
            return false;
    }
    // Bytes left after the last card make the payload damaged.
    return in.Remaining() == 0;
}

}  // namespace

std::optional<std::vector<uint8_t>> EncodeImage(const merge::SafeImage& image) {
    try {
        PayloadWriter out;
        // E.g. 100 cards, 5 folders and 2 templates reserve 65536 + 107 × 1024 = 175104 bytes.
        if (!out.Reserve(kReserveBase +
                         kReservePerObject * (image.cards.size() + image.folders.size() +
                                              image.templates.size())) ||
            !Encode(image, image.meta, out))
            return std::nullopt;
        return out.Bytes();
    } catch (const std::bad_alloc&) {
        return std::nullopt;
    }
}

bool EncodeImageInPieces(const merge::SafeImage& image, const MetaRecord& meta, size_t piece,
                         const PayloadPut& put) {
    // With a piece of 0, Drain would hand on empty pieces without end.
    if (piece == 0)
        return false;
    try {
        PayloadWriter out;
        // Between drains the buffer holds up to a piece of leftover plus the bodies written since.
        if (!out.Reserve(2 * piece + kReserveBase))
            return false;
        out.PutInPieces(piece, &put);
        return Encode(image, meta, out);
    } catch (const std::bad_alloc&) {
        return false;
    }
}

bool DecodeImage(const uint8_t* data, size_t size, merge::SafeImage& image) {
    // The image is reset first; on false it may hold what was decoded before the failure.
    image = merge::SafeImage{};
    try {
        PayloadReader in(data, size);
        return Decode(in, image);
    } catch (const std::bad_alloc&) {
        return false;
    }
}

}  // namespace bundles
