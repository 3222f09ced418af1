/*
 * Seals a SafeImage into a bundle and opens one again, using libsodium's XChaCha20-Poly1305
 * secretstream. A bundle is a clear header, then the stream header, then frames. Each frame is a
 * 4-byte little-endian length followed by that many bytes of ciphertext and tag. The first frame
 * authenticates the clear header together with the stream header as additional data, and the
 * stream ends on a FINAL tag. HeaderBytes and ParseHeader share one layout and one plausibility
 * check, so a header that would not read back is never written.
 */
#include "model/sync/Bundle.h"

#include <sodium.h>

#include <cstring>
#include <new>

#include "model/sync/DeviceName.h"
#include "model/sync/ImageCodec.h"
#include "model/sync/PayloadPipe.h"
#include "secure/Wipe.h"

namespace bundles {

namespace {

// Four fixed bytes that every bundle begins with.
constexpr uint8_t kMagic[4] = {'Z', 'B', 'N', 'D'};
// The parser reads the device name's length byte at the end of this fixed part and counts the
// name's bytes after it.
constexpr size_t kFixedHeader = 175;  // up to the device name's bytes
constexpr size_t kStreamHeader = crypto_secretstream_xchacha20poly1305_HEADERBYTES;
// Plaintext goes into frames of at most this size. The reader refuses any frame longer than this
// plus one tag.
constexpr size_t kChunk = 64 * 1024;
constexpr size_t kTagBytes = crypto_secretstream_xchacha20poly1305_ABYTES;

static_assert(kStreamHeader == 24 && kFixedHeader + kStreamHeader == 199);
static_assert(crypto_secretstream_xchacha20poly1305_KEYBYTES == SyncKey::kSize);

// Every integer is written little-endian, least significant byte first: 0x1234 goes out as 0x34,
// 0x12.
void PutU16(std::vector<uint8_t>& out, uint16_t v) {
    out.push_back(static_cast<uint8_t>(v));
    out.push_back(static_cast<uint8_t>(v >> 8));
}
void PutU32(std::vector<uint8_t>& out, uint32_t v) {
    for (int i = 0; i < 4; ++i)
        out.push_back(static_cast<uint8_t>(v >> (8 * i)));
}
void PutU64(std::vector<uint8_t>& out, uint64_t v) {
    for (int i = 0; i < 8; ++i)
        out.push_back(static_cast<uint8_t>(v >> (8 * i)));
}
template <size_t N>
void PutBytes(std::vector<uint8_t>& out, const std::array<uint8_t, N>& bytes) {
    out.insert(out.end(), bytes.begin(), bytes.end());
}

// Reads 1 to 8 little-endian bytes; the caller must make sure they lie within the buffer.
uint64_t GetLe(const uint8_t* p, int bytes) {
    uint64_t v = 0;
    for (int i = 0; i < bytes; ++i)
        v |= uint64_t{p[i]} << (8 * i);
    return v;
}
// Copies exactly N bytes and moves p past them, so reads follow the header's field order.
template <size_t N>
void GetBytes(const uint8_t*& p, std::array<uint8_t, N>& out) {
    std::memcpy(out.data(), p, N);
    p += N;
}

// What a header must hold beyond its layout, checked alike by the writer and
// the reader.
bool Plausible(const BundleHeader& header) {
    // Zero lineage or replica ids, a zero number, or a wrap cost outside the allowed range all
    // make a header unusable.
    return !header.lineage.IsZero() && !header.replica.IsZero() && header.number != 0 &&
           WrapCostAllowed(header.wrap.passes, header.wrap.memoryKiB);
}

// The clear header without the stream header; nothing when it would not read
// back.
std::optional<std::vector<uint8_t>> HeaderBytes(const BundleHeader& header) {
    std::string device;
    if (!Plausible(header) || !DeviceNameToUtf8(header.device, device))
        return std::nullopt;
    std::vector<uint8_t> out;
    // Capacity is set up front; the stream header is appended later by SealBundleTo.
    out.reserve(kMaxHeaderSize);
    out.insert(out.end(), kMagic, kMagic + 4);
    PutU16(out, kBundleVersion);
    PutBytes(out, header.lineage.bytes);
    PutBytes(out, header.replica.bytes);
    PutU64(out, header.number);
    PutU64(out, header.writtenAt);
    PutBytes(out, header.keyId);
    PutU64(out, header.keyClock);
    PutBytes(out, header.wrap.salt);
    PutU32(out, header.wrap.passes);
    PutU32(out, header.wrap.memoryKiB);
    PutBytes(out, header.wrap.nonce);
    PutBytes(out, header.wrap.box);
    // A single byte holds the length of the UTF-8 device name.
    out.push_back(static_cast<uint8_t>(device.size()));
    out.insert(out.end(), device.begin(), device.end());
    return out;
}

// The header and the number of bytes it takes, stream header included.
std::optional<BundleHeader> ParseHeader(const uint8_t* data, size_t size, size_t* length) {
    // The minimum size covers the fixed part and the stream header with an empty device name. The
    // real device length is only checked once its byte has been read.
    if (data == nullptr || size < kFixedHeader + kStreamHeader ||
        std::memcmp(data, kMagic, 4) != 0 || GetLe(data + 4, 2) != kBundleVersion)
        return std::nullopt;
    BundleHeader header;
    const uint8_t* p = data + 6;
    GetBytes(p, header.lineage.bytes);
    GetBytes(p, header.replica.bytes);
    header.number = GetLe(p, 8);
    header.writtenAt = GetLe(p + 8, 8);
    p += 16;
    GetBytes(p, header.keyId);
    header.keyClock = GetLe(p, 8);
    p += 8;
    GetBytes(p, header.wrap.salt);
    header.wrap.passes = static_cast<uint32_t>(GetLe(p, 4));
    header.wrap.memoryKiB = static_cast<uint32_t>(GetLe(p + 4, 4));
    p += 8;
    GetBytes(p, header.wrap.nonce);
    GetBytes(p, header.wrap.box);
    const size_t deviceBytes = *p++;
    // The device name must fit kMaxDeviceBytes and lie inside the buffer with room left for the
    // stream header after it.
    if (deviceBytes > kMaxDeviceBytes || size < kFixedHeader + deviceBytes + kStreamHeader ||
        !Plausible(header) ||
        !DeviceNameFromUtf8(reinterpret_cast<const char*>(p), deviceBytes, header.device))
        return std::nullopt;
    if (length)
        *length = kFixedHeader + deviceBytes + kStreamHeader;
    return header;
}

OpenResult Open(const uint8_t* data, size_t size, const SyncKey& key, merge::SafeImage* image) {
    size_t headerLength = 0;
    auto header = ParseHeader(data, size, &headerLength);
    if (!header || size > kMaxBundleSize)
        return OpenResult::kDamaged;
    // The key id in the header lets a wrong key be told apart from damage before any decryption.
    if (!key.IsSet() || header->keyId != KeyIdOf(key))
        return OpenResult::kOtherKey;
    crypto_secretstream_xchacha20poly1305_state state;
    // The stream header is the tail of headerLength, as ParseHeader counted it.
    if (crypto_secretstream_xchacha20poly1305_init_pull(&state, data + headerLength - kStreamHeader,
                                                        key.Data()) != 0)
        return OpenResult::kDamaged;
    std::vector<uint8_t> payload;
    payload.reserve(size - headerLength);
    size_t position = headerLength;
    bool final = false;
    bool ok = true;
    while (ok && !final) {
        // Running out of data before a FINAL tag is damage: a stream cut at a frame boundary is
        // not accepted.
        if (size - position < 4) {
            ok = false;
            break;
        }
        const size_t length = GetLe(data + position, 4);
        position += 4;
        // A frame must hold at least a tag, at most one full chunk plus its tag, and no more than
        // what is left. For a 100-byte piece, the prefix reads 100 plus ABYTES.
        if (length < kTagBytes || length > kChunk + kTagBytes || length > size - position) {
            ok = false;
            break;
        }
        const size_t at = payload.size();
        // The output grows by the frame's length less its tag, so a frame of exactly one tag adds
        // nothing.
        payload.resize(at + length - kTagBytes);
        unsigned long long got = 0;
        unsigned char tag = 0;
        // Only the frame right after the header sees the clear header and stream header as
        // additional data, matching SealBundleTo's first push.
        const bool first = position == headerLength + 4;
        ok = crypto_secretstream_xchacha20poly1305_pull(
                 &state, payload.data() + at, &got, &tag, data + position, length,
                 first ? data : nullptr, first ? headerLength : 0) == 0 &&
             (tag == crypto_secretstream_xchacha20poly1305_TAG_MESSAGE ||
              tag == crypto_secretstream_xchacha20poly1305_TAG_FINAL);
        final = tag == crypto_secretstream_xchacha20poly1305_TAG_FINAL;
        position += length;
    }
    sodium_memzero(&state, sizeof state);
    merge::SafeImage opened;
    // Bytes after the final frame, a payload that does not decode, or an image whose lineage
    // differs from the header's all make the bundle kDamaged.
    ok = ok && position == size && DecodeImage(payload.data(), payload.size(), opened) &&
         opened.meta.lineage == header->lineage;
    // The decrypted payload is wiped whether or not the open succeeded; the image is moved out
    // only after that.
    secure::Wipe(payload.data(), payload.size());
    if (!ok)
        return OpenResult::kDamaged;
    *image = std::move(opened);
    return OpenResult::kOpened;
}

}  // namespace

std::optional<BundleHeader> ReadBundleHeader(const uint8_t* data, size_t size) {
    try {
        // ParseHeader can allocate while converting the device name, so running out of memory is
        // reported as no header.
        return ParseHeader(data, size, nullptr);
    } catch (const std::bad_alloc&) {
        return std::nullopt;
    }
}

bool SealBundleTo(const BundleHeader& header, const SyncKey& key, const merge::SafeImage& image,
                  const BundleSink& sink) {
    // The key must be set and match the header's key id, and the image's lineage must match the
    // header's, before anything reaches the sink.
    if (!key.IsSet() || header.keyId != KeyIdOf(key) || image.meta.lineage != header.lineage ||
        sodium_init() < 0)
        return false;
    crypto_secretstream_xchacha20poly1305_state state;
    try {
        auto clear = HeaderBytes(header);
        if (!clear)
            return false;
        // The clear header with the stream header is the first message's
        // additional data.
        std::vector<uint8_t>& head = *clear;
        // Room is made for the stream header, which init_push then fills at the end of the clear
        // bytes, so one sink call sends both.
        head.resize(head.size() + kStreamHeader);
        crypto_secretstream_xchacha20poly1305_init_push(
            &state, head.data() + head.size() - kStreamHeader, key.Data());
        // The state is wiped on every path out, including a refusing sink.
        if (!sink(head.data(), head.size())) {
            sodium_memzero(&state, sizeof state);
            return false;
        }
        // This buffer is reused for every frame and holds the length prefix, one full chunk and
        // its tag.
        std::vector<uint8_t> sealed(4 + kChunk + kTagBytes);
        bool first = true;
        const bool done = EncodeAlongside(
            image, image.meta, kChunk, [&](const uint8_t* piece, size_t length, bool last) {
                // The prefix counts ciphertext plus tag, not the 4 prefix bytes themselves.
                const uint32_t framed = static_cast<uint32_t>(length + kTagBytes);
                for (int i = 0; i < 4; ++i)
                    sealed[static_cast<size_t>(i)] = static_cast<uint8_t>(framed >> (8 * i));
                crypto_secretstream_xchacha20poly1305_push(
                    &state, sealed.data() + 4, nullptr, piece, length,
                    first ? head.data() : nullptr, first ? head.size() : 0,
                    last ? crypto_secretstream_xchacha20poly1305_TAG_FINAL
                         : crypto_secretstream_xchacha20poly1305_TAG_MESSAGE);
                first = false;
                // Only the used part of the buffer is sent. A false return from the sink is passed
                // back to EncodeAlongside.
                return sink(sealed.data(), 4 + length + kTagBytes);
            });
        sodium_memzero(&state, sizeof state);
        return done;
    } catch (const std::bad_alloc&) {
        sodium_memzero(&state, sizeof state);
        return false;
    }
}

std::optional<std::vector<uint8_t>> SealBundle(const BundleHeader& header, const SyncKey& key,
                                               const merge::SafeImage& image) {
    try {
        std::vector<uint8_t> bytes;
        // Roughly what the payload takes: a few growths at most.
        bytes.reserve(64 * 1024 + 512 * (image.cards.size() + image.folders.size()));
        const bool sealed =
            SealBundleTo(header, key, image, [&bytes](const uint8_t* data, size_t size) {
                // This sink always accepts, so a failure here comes only from the checks or the
                // encoding.
                bytes.insert(bytes.end(), data, data + size);
                return true;
            });
        if (!sealed)
            return std::nullopt;
        return bytes;
    } catch (const std::bad_alloc&) {
        return std::nullopt;
    }
}

OpenResult OpenBundle(const uint8_t* data, size_t size, const SyncKey& key,
                      merge::SafeImage* image) {
    // A null image pointer gets the same answer as a damaged bundle.
    if (image == nullptr || sodium_init() < 0)
        return OpenResult::kDamaged;
    try {
        return Open(data, size, key, image);
    } catch (const std::bad_alloc&) {
        return OpenResult::kDamaged;
    }
}

}  // namespace bundles
