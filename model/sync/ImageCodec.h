// A merge::SafeImage as the bytes a bundle carries (model/BUNDLE.md, "The
// payload"): what a merge needs and nothing of the copy it came from, no
// engine ids and no sync key.
#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <optional>
#include <vector>

#include "model/merge/SafeImage.h"

namespace bundles {

// The payload of image. The meta record's sync key is written as 32 zero
// bytes whether the image holds one or not. Nothing when a body cannot be
// encoded (a text beyond 65535 units, a count beyond its field), a card's
// history names another card, or memory runs out.
std::optional<std::vector<uint8_t>> EncodeImage(const merge::SafeImage& image);

// Receives a payload in order: pieces of exactly the piece size, but the
// last (last true), which holds 0 to piece bytes. The bytes are wiped once
// it returns. False stops the encoding.
using PayloadPut = std::function<bool(const uint8_t* data, size_t size, bool last)>;

// The same payload as EncodeImage, in pieces, with meta in place of
// image.meta; never more than about two pieces in memory. False when
// EncodeImage gives nothing or put returned false.
bool EncodeImageInPieces(const merge::SafeImage& image, const MetaRecord& meta, size_t piece,
                         const PayloadPut& put);

// Reads a payload into image (replaced whatever it held). False for anything
// EncodeImage does not write: a body that does not read, a length or count
// beyond the bytes left, an identity twice, a history of another card, or
// bytes left over; image is then unspecified. On success the engine ids are
// 0 and the meta record's sync key is unset (the merge keeps ours).
bool DecodeImage(const uint8_t* data, size_t size, merge::SafeImage& image);

}  // namespace bundles
