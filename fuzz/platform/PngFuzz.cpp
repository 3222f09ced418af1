// Feeds arbitrary bytes to the PNG decoder at each target depth: it must
// either decode or refuse, never crash or read out of bounds.
#include <cstddef>
#include <cstdint>
#include <string>

#include "platform/gfx/PngDecoder.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    for (int bits : {8, 16, 24}) {
        std::string error;
        auto bitmap = platform::DecodePng(data, size, bits, &error);
        if (bitmap) {
            volatile DWORD sink = bitmap->RawPixel(bitmap->Width() - 1, bitmap->Height() - 1);
            (void)sink;
        }
    }
    int w = 0, h = 0;
    platform::PngSize(data, size, &w, &h);
    return 0;
}
