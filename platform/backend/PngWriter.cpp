/*
 * Converts a bitmap to packed 8-bit RGB rows and writes them as a PNG with libpng, reporting any
 * failure through error.
 */
#include "platform/backend/PngWriter.h"

#include <png.h>
#include <cstdio>
#include <vector>

#include "platform/gfx/Bitmap.h"

namespace platform {

bool WritePng(const Bitmap& bitmap, const std::string& path, std::string* error) {
    auto fail = [&](const std::string& what) {
        if (error)
            *error = what;
        return false;
    };
    const int width = bitmap.Width(), height = bitmap.Height();
    // Convert first, so the libpng part holds nothing that needs unwinding.
    std::vector<png_byte> pixels(static_cast<size_t>(width) * height * 3);
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x) {
            const COLORREF c = bitmap.GetPixel(x, y);
            png_byte* p = &pixels[(static_cast<size_t>(y) * width + x) * 3];
            p[0] = GetRValue(c);
            p[1] = GetGValue(c);
            p[2] = GetBValue(c);
        }
    FILE* f = std::fopen(path.c_str(), "wb");
    if (!f)
        return fail("cannot write " + path);
    png_structp png = png_create_write_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr);
    png_infop info = png ? png_create_info_struct(png) : nullptr;
    if (!png || !info) {
        // Called even when only the write structure was created; it frees whichever of the two
        // exist.
        png_destroy_write_struct(&png, &info);
        std::fclose(f);
        return fail("out of memory writing " + path);
    }
    std::vector<png_bytep> rows(static_cast<size_t>(height));
    for (int y = 0; y < height; ++y)
        rows[y] = &pixels[static_cast<size_t>(y) * width * 3];
    // libpng reports errors by a longjmp back to here; the partial file is closed and removed, and
    // both structures are freed.
    if (setjmp(png_jmpbuf(png))) {
        png_destroy_write_struct(&png, &info);
        std::fclose(f);
        std::remove(path.c_str());
        return fail("cannot write " + path);
    }
    png_init_io(png, f);
    png_set_IHDR(png, info, static_cast<png_uint_32>(width), static_cast<png_uint_32>(height), 8,
                 PNG_COLOR_TYPE_RGB, PNG_INTERLACE_NONE, PNG_COMPRESSION_TYPE_DEFAULT,
                 PNG_FILTER_TYPE_DEFAULT);
    png_write_info(png, info);
    png_write_image(png, rows.data());
    png_write_end(png, nullptr);
    png_destroy_write_struct(&png, &info);
    // A failing close still counts as a write error, since buffered data may not have reached the
    // file.
    if (std::fclose(f) != 0)
        return fail("cannot write " + path);
    return true;
}

}  // namespace platform
