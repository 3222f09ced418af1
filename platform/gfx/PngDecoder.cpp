/*
 * Decodes PNG bytes held in memory into Bitmaps of 8, 16 or 24 bits per pixel, using libpng's
 * simplified reader. DecodePng first checks the target depth and the signature, then reads the
 * header through ImageReader and limits the picture's size. libpng then expands every pixel to
 * RGBA, and the loop converts each row, compositing alpha over black. PngSize stops after the
 * header. Each failure returns early, and ImageReader's destructor frees libpng's state on every
 * one of those paths.
 */
#include "platform/gfx/PngDecoder.h"

#include <png.h>

#include <cstring>
#include <vector>

#include "platform/gfx/PixelFormat.h"

namespace platform {
namespace {

// Leaves the message unset when the caller passed null.
void Fail(std::string* error, const std::string& why) {
    if (error)
        *error = why;
}

// The simplified libpng reader keeps its own error handling (its setjmp
// stays inside libpng), so a damaged picture returns an error here.
struct ImageReader {
    png_image image;
    ImageReader() {
        // The simplified API needs a zeroed png_image with its version field set before the first
        // read call.
        std::memset(&image, 0, sizeof image);
        image.version = PNG_IMAGE_VERSION;
    }
    ~ImageReader() { png_image_free(&image); }
    bool Begin(const void* bytes, size_t size) {
        return png_image_begin_read_from_memory(&image, bytes, size) != 0;
    }
};

}  // namespace

bool PngSize(const void* bytes, size_t size, int* width, int* height) {
    // Eight bytes is the length of the PNG signature, so shorter input cannot be a picture.
    if (!bytes || size < 8)
        return false;
    ImageReader r;
    if (!r.Begin(bytes, size))
        return false;
    if (width)
        *width = static_cast<int>(r.image.width);
    if (height)
        *height = static_cast<int>(r.image.height);
    return true;
}

std::unique_ptr<Bitmap> DecodePng(const void* bytes, size_t size, int bitsPerPixel,
                                  std::string* error) {
    if (bitsPerPixel != 8 && bitsPerPixel != 16 && bitsPerPixel != 24) {
        Fail(error, "unsupported target depth");
        return nullptr;
    }
    // png_sig_cmp compares all eight signature bytes, so other formats get a clear reason before
    // libpng parses them.
    if (!bytes || size < 8 || png_sig_cmp(static_cast<png_const_bytep>(bytes), 0, 8) != 0) {
        Fail(error, "not a PNG picture");
        return nullptr;
    }
    ImageReader r;
    if (!r.Begin(bytes, size)) {
        Fail(error, std::string("damaged PNG header: ") + r.image.message);
        return nullptr;
    }
    const size_t width = r.image.width, height = r.image.height;
    // Zero sides, a side over Bitmap::kMaxSide, or more than kMaxPngPixels in total fail before
    // the RGBA buffer is sized, and that buffer takes four bytes per pixel.
    if (width == 0 || height == 0 || width > static_cast<size_t>(Bitmap::kMaxSide) ||
        height > static_cast<size_t>(Bitmap::kMaxSide) || width * height > kMaxPngPixels) {
        Fail(error, "PNG picture too large");
        return nullptr;
    }
    // Asking for RGBA makes libpng convert every colour type, bit depth and interlacing to four
    // 8-bit channels, so the loop below handles only one layout.
    r.image.format = PNG_FORMAT_RGBA;
    std::vector<png_byte> rgba(PNG_IMAGE_SIZE(r.image));
    // Null background, row stride 0 (libpng's default, width * 4 for RGBA) and no colormap.
    if (!png_image_finish_read(&r.image, nullptr, rgba.data(), 0, nullptr)) {
        Fail(error, std::string("damaged PNG data: ") + r.image.message);
        return nullptr;
    }
    auto bitmap = Bitmap::Create(static_cast<int>(width), static_cast<int>(height), bitsPerPixel);
    if (!bitmap) {
        Fail(error, "out of memory");
        return nullptr;
    }
    for (size_t y = 0; y < height; ++y) {
        const png_byte* src = rgba.data() + y * width * 4;
        BYTE* row = bitmap->Row(static_cast<int>(y));
        for (size_t x = 0; x < width; ++x, src += 4) {
            // Example: a channel of 255 at opacity 128 gives (255 * 128 + 127) / 255 = 128.
            const unsigned a = src[3];
            // Over black: each channel scaled by its opacity, rounded.
            const unsigned r = (src[0] * a + 127) / 255, g = (src[1] * a + 127) / 255,
                           b = (src[2] * a + 127) / 255;
            switch (bitsPerPixel) {
                case 16: {
                    // 5-6-5 packing keeps the top 5, 6 and 5 bits; red 255, green 128, blue 0
                    // gives 0xFC00, stored low byte first.
                    const unsigned p = ((r >> 3) << 11) | ((g >> 2) << 5) | (b >> 3);
                    row[2 * x] = static_cast<BYTE>(p);
                    row[2 * x + 1] = static_cast<BYTE>(p >> 8);
                    break;
                }
                case 24:
                    // 24-bit rows hold blue, green, red in that order.
                    row[3 * x] = static_cast<BYTE>(b);
                    row[3 * x + 1] = static_cast<BYTE>(g);
                    row[3 * x + 2] = static_cast<BYTE>(r);
                    break;
                default:
                    // Only depth 8 reaches here, because other depths were rejected at the top.
                    // Grey weights green twice: r 200, g 100, b 50 gives (200 + 200 + 50) / 4 =
                    // 112.
                    row[x] = static_cast<BYTE>((r + 2 * g + b) / 4);
            }
        }
    }
    return bitmap;
}

}  // namespace platform
