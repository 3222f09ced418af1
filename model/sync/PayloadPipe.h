// A payload encoded on a thread of its own while the calling thread works on
// the pieces already made (seals them, writes them, hashes them): the two
// overlap, and a bundle of megabytes costs little more than the slower.
#pragma once

#include <cstddef>

#include "model/MetaRecord.h"
#include "model/merge/SafeImage.h"
#include "model/sync/ImageCodec.h"

namespace bundles {

// As EncodeImageInPieces, with consume called on the calling thread, in
// order, while the next pieces are encoded (at most a few pieces ahead; a
// small image is encoded on the calling thread).
// Every piece is wiped once consume returned. False when the encoding
// failed or consume returned false.
bool EncodeAlongside(const merge::SafeImage& image, const MetaRecord& meta, size_t piece,
                     const PayloadPut& consume);

}  // namespace bundles
