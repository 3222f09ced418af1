#include "model/sync/ImageCodec.h"

#include <new>

#include "model/RecordReader.h"
#include "model/RecordWriter.h"
#include "secure/Wipe.h"

namespace bundles {

namespace {

constexpr size_t kMinCardEntry = 16 + 4 + 4;  // folder identity, two lengths
constexpr size_t kReserveBase = 64 * 1024;
constexpr size_t kReservePerObject = 1024;

class PayloadWriter {
public:
    std::vector<uint8_t> bytes;

    ~PayloadWriter() { WipeBody(); }

    void U32(uint32_t value) {
        for (int i = 0; i < 4; ++i)
            bytes.push_back(static_cast<uint8_t>(value >> (8 * i)));
    }
    void Raw(const uint8_t* data, size_t size) { bytes.insert(bytes.end(), data, data + size); }
    bool Count(size_t count) {
        if (count > UINT32_MAX)
            return false;
        U32(static_cast<uint32_t>(count));
        return true;
    }
    // A uint32 length, then the body as written.
    template <typename T>
    bool Body(const T& body) {
        WipeBody();
        writer_.Clear();
        if (!body.Write(writer_) || !Count(writer_.Length()))
            return false;
        Raw(writer_.Data(), writer_.Length());
        return true;
    }

private:
    void WipeBody() { secure::Wipe(const_cast<uint8_t*>(writer_.Data()), writer_.Length()); }

    // One buffer for every body, each wiped before the next.
    RecordWriter writer_;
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
        if (length == 0)
            return empty != nullptr;
        RecordReader reader(data_ + position_, length);
        position_ += length;
        bool ok = body.Read(reader);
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
    if (!in.Count(count, 4))
        return false;
    for (uint32_t i = 0; i < count; ++i) {
        typename Map::mapped_type entry;
        if (!in.Body(entry.body))
            return false;
        const Identity identity = entry.body.identity;
        if (!entries.emplace(identity, std::move(entry)).second)
            return false;
    }
    return true;
}

bool Encode(const merge::SafeImage& image, PayloadWriter& out) {
    if (!WriteMeta(image.meta, out) || !out.Body(image.deletions) ||
        !WriteBodies(image.folders, out) || !WriteBodies(image.templates, out) ||
        !out.Count(image.cards.size()))
        return false;
    for (const auto& [identity, card] : image.cards) {
        if (card.body.identity != identity)
            return false;
        out.Raw(card.folder.bytes.data(), card.folder.bytes.size());
        if (!out.Body(card.body))
            return false;
        if (card.history.versions.empty()) {
            out.U32(0);
        } else if (card.history.card != identity || !out.Body(card.history)) {
            return false;
        }
    }
    return true;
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
        const Identity identity = card.body.identity;
        // A history record is written only for a card with versions.
        if (noHistory)
            card.history.card = identity;
        else if (card.history.card != identity || card.history.versions.empty())
            return false;
        if (!image.cards.emplace(identity, std::move(card)).second)
            return false;
    }
    return in.Remaining() == 0;
}

}  // namespace

std::optional<std::vector<uint8_t>> EncodeImage(const merge::SafeImage& image) {
    try {
        PayloadWriter out;
        // Generously: pages reserved and never written cost nothing, while
        // every doubling of a payload of megabytes copies it and faults in
        // fresh pages.
        out.bytes.reserve(kReserveBase +
                          kReservePerObject *
                              (image.cards.size() + image.folders.size() + image.templates.size()));
        if (!Encode(image, out)) {
            secure::Wipe(out.bytes.data(), out.bytes.size());
            return std::nullopt;
        }
        return std::move(out.bytes);
    } catch (const std::bad_alloc&) {
        return std::nullopt;
    }
}

bool DecodeImage(const uint8_t* data, size_t size, merge::SafeImage& image) {
    image = merge::SafeImage{};
    try {
        PayloadReader in(data, size);
        return Decode(in, image);
    } catch (const std::bad_alloc&) {
        return false;
    }
}

}  // namespace bundles
