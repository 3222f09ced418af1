// Sync bundles from arbitrary bytes. The first byte picks what reads the
// rest: 0 opens it as a whole bundle under a fixed key (the clear header and
// the stream's framing; a fuzzer rarely gets past the tags), 1 reads it as a
// payload, the bytes inside the stream, which then must seal and open again
// to the same content.
#include <cstddef>
#include <cstdint>
#include <cstdlib>

#include "model/sync/Bundle.h"
#include "model/sync/ImageCodec.h"

namespace {

const SyncKey& FixedKey() {
    static const SyncKey key = [] {
        uint8_t bytes[SyncKey::kSize];
        for (size_t i = 0; i < sizeof bytes; ++i)
            bytes[i] = static_cast<uint8_t>(i);
        SyncKey k;
        if (!k.Assign(bytes))
            std::abort();
        return k;
    }();
    return key;
}

void CheckBundle(const uint8_t* data, size_t size) {
    merge::SafeImage image;
    const auto result = bundles::OpenBundle(data, size, FixedKey(), &image);
    const auto header = bundles::ReadBundleHeader(data, size);
    if (result != bundles::OpenResult::kDamaged && !header)
        std::abort();  // opened, or told another key, without a readable header
    if (result == bundles::OpenResult::kOpened && image.meta.lineage != header->lineage)
        std::abort();
}

void CheckPayload(const uint8_t* data, size_t size) {
    merge::SafeImage image;
    if (!bundles::DecodeImage(data, size, image))
        return;
    bundles::BundleHeader header;
    header.lineage = image.meta.lineage;
    header.replica.bytes.fill(1);
    header.number = 1;
    header.keyId = bundles::KeyIdOf(FixedKey());
    header.wrap.passes = 1;
    header.wrap.memoryKiB = 8;
    // A zero lineage makes no header; anything else that decoded must seal.
    const auto sealed = bundles::SealBundle(header, FixedKey(), image);
    if (!sealed) {
        if (!image.meta.lineage.IsZero())
            std::abort();
        return;
    }
    merge::SafeImage opened;
    if (bundles::OpenBundle(sealed->data(), sealed->size(), FixedKey(), &opened) !=
            bundles::OpenResult::kOpened ||
        !merge::SameContent(opened, image))
        std::abort();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size == 0)
        return 0;
    if ((data[0] & 1) == 0)
        CheckBundle(data + 1, size - 1);
    else
        CheckPayload(data + 1, size - 1);
    return 0;
}
