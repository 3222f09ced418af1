// A sync bundle: one copy's whole safe, sealed under the lineage's sync key,
// behind a clear header that says whose it is (model/BUNDLE.md has every
// byte). Pure functions over bytes in memory: reading and writing the files
// is the sync folder's job.
#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "model/Identity.h"
#include "model/MetaRecord.h"
#include "model/merge/SafeImage.h"
#include "model/sync/KeyWrap.h"

namespace bundles {

inline constexpr uint16_t kBundleVersion = 1;
// The device name's limit, in UTF-8 bytes.
inline constexpr size_t kMaxDeviceBytes = 64;
// Every header byte up to and with the stream header, for the longest name:
// a caller that wants only the header reads at most this many bytes.
inline constexpr size_t kMaxHeaderSize = 199 + kMaxDeviceBytes;
// No bundle is larger; OpenBundle refuses a larger one, and a folder reader
// need not read one in.
inline constexpr size_t kMaxBundleSize = size_t{1} << 30;

struct BundleHeader {
    Identity lineage;
    Identity replica;        // the writer's
    uint64_t number = 0;     // 1, 2, 3, ... per replica
    uint64_t writtenAt = 0;  // UTC milliseconds
    KeyId keyId{};           // of the key that seals the rest
    uint64_t keyClock = 0;   // the clock of that key's making; 0 for a first key
    WrappedKey wrap;         // that key under the writer's password
    std::u16string device;   // a label for the other devices, at most 64 UTF-8 bytes

    bool operator==(const BundleHeader&) const = default;
};

// The clear header at the start of data; no key needed, and bytes after the
// header are not looked at (a prefix of kMaxHeaderSize bytes is enough).
// Nothing for another magic or version, a zero lineage or replica, number 0,
// a wrap cost out of range, a device name that is not UTF-8, holds a control
// character or runs past the data, or data that ends before the header does.
std::optional<BundleHeader> ReadBundleHeader(const uint8_t* data, size_t size);

// The whole file's bytes: the header, then image's payload sealed under key.
// The caller makes header.wrap once with WrapKey (for this key, its id and
// clock) and reuses it until the key or the password changes. Nothing when
// key is unset or header.keyId is not its id, the header would not read back
// (see ReadBundleHeader: a zero identity, number 0, a cost out of range, a
// device name beyond 64 UTF-8 bytes, with a control character or an unpaired
// surrogate), image's lineage is not header.lineage, the image cannot be
// encoded (ImageCodec.h), or memory runs out.
std::optional<std::vector<uint8_t>> SealBundle(const BundleHeader& header, const SyncKey& key,
                                               const merge::SafeImage& image);

// Takes a bundle's bytes in order, a message at a time; false stops the
// sealing.
using BundleSink = std::function<bool(const uint8_t* data, size_t size)>;

// The same bytes as SealBundle, handed to sink while they are made (a
// message of at most 64 KiB at a time), so that a file can be written, and
// the disk be busy, while the rest is sealed. False for what SealBundle
// refuses, or when sink returned false; sink may then have had a part.
bool SealBundleTo(const BundleHeader& header, const SyncKey& key, const merge::SafeImage& image,
                  const BundleSink& sink);

enum class OpenResult {
    kOpened,
    kDamaged,   // anything that does not read back whole: no image is given
    kOtherKey,  // a good header sealed under another key id than key's (or key unset)
};

// Opens a whole bundle with key. image (not null) is replaced only when the
// result is kOpened: cut, altered or foreign bytes fail as a whole, and no
// part of them reaches image. The image's meta lineage is the header's; its
// sync key is unset and its engine ids 0. kDamaged also for a bundle larger
// than kMaxBundleSize, or when memory runs out.
OpenResult OpenBundle(const uint8_t* data, size_t size, const SyncKey& key,
                      merge::SafeImage* image);

}  // namespace bundles
