// PNG pictures in memory decoded into bitmaps (the imaging calls of the
// toolkit decode through this).
//
// Every PNG colour type is accepted: grey, palette, true colour, with or
// without alpha, 1 to 16 bits per channel, interlaced or not. Transparent
// pixels are composited over black, as drawing the picture into a fresh
// (zeroed) section does. Damaged, truncated or oversized input gives null
// and a reason, never a crash.
#pragma once

#include <cstddef>
#include <memory>
#include <string>

#include "platform/gfx/Bitmap.h"

namespace platform {

// Largest picture accepted, in pixels (a 4096 x 4096 picture).
constexpr size_t kMaxPngPixels = size_t{4096} * 4096;

// A new bitmap of `bitsPerPixel` (8 grey, 16 5-6-5 or 24) holding the
// picture, or null with `*error` (when given) set to why.
std::unique_ptr<Bitmap> DecodePng(const void* bytes, size_t size, int bitsPerPixel,
                                  std::string* error = nullptr);

// Reads only the header: the picture's size, false for bytes that are not
// a PNG.
bool PngSize(const void* bytes, size_t size, int* width, int* height);

}  // namespace platform
