/*
 * Wraps libpng for the art tools: file and memory decoders share DecodeRgba, which turns any input
 * into 8-bit RGBA, and EncodePng writes grey, RGB or RGBA into a byte vector. Each libpng error
 * longjmps to the setjmp in the calling function, which frees the libpng structs and returns
 * false. out is assigned only after success.
 */
#include "tools/art/PngFile.h"

#include <png.h>

#include <algorithm>
#include <csetjmp>
#include <cstdio>
#include <memory>

namespace art {

namespace {

// unique_ptr deleter, so the file is closed on every return.
struct FileCloser {
    void operator()(std::FILE* f) const { std::fclose(f); }
};

// libpng write callback: appends each chunk to the vector registered as the io pointer.
void AppendBytes(png_structp png, png_bytep data, png_size_t length) {
    auto* out = static_cast<std::vector<std::uint8_t>*>(png_get_io_ptr(png));
    out->insert(out->end(), data, data + length);
}

// Writing goes to memory, so there is nothing to flush.
void NoFlush(png_structp) {}

int ColourType(int channels) {
    switch (channels) {
        case 1:
            return PNG_COLOR_TYPE_GRAY;
        case 3:
            return PNG_COLOR_TYPE_RGB;
        case 4:
            return PNG_COLOR_TYPE_RGBA;
        default:
            // Any other count makes EncodePng fail before libpng is set up.
            return -1;
    }
}

struct MemoryReader {
    const std::uint8_t* bytes;
    std::size_t size;
    std::size_t at;
};

void ReadFromMemory(png_structp png, png_bytep data, png_size_t length) {
    auto* in = static_cast<MemoryReader*>(png_get_io_ptr(png));
    // Compares against the bytes remaining rather than computing at + length, so the test cannot
    // overflow; a short read raises a libpng error that lands in the decoder's setjmp branch.
    if (length > in->size - in->at) {
        png_error(png, "truncated");
    }
    std::copy(in->bytes + in->at, in->bytes + in->at + length, data);
    in->at += length;
}

// Reads the picture through the reader already set on `png`.
void DecodeRgba(png_structp png, png_infop info, Picture* picture, std::vector<png_bytep>* rows) {
    png_read_info(png, info);
    // Expands palette and low-bit-depth data, reduces 16-bit samples to 8, turns grey into RGB and
    // adds an opaque alpha byte where none exists, so every input ends at 4 bytes per pixel.
    png_set_expand(png);
    png_set_strip_16(png);
    png_set_gray_to_rgb(png);
    png_set_add_alpha(png, 0xFF, PNG_FILLER_AFTER);
    // Refreshes info so the width, height and row layout read below reflect these transforms.
    png_read_update_info(png, info);
    picture->width = static_cast<int>(png_get_image_width(png, info));
    picture->height = static_cast<int>(png_get_image_height(png, info));
    picture->channels = 4;
    picture->pixels.resize(static_cast<std::size_t>(picture->width) * picture->height * 4);
    // Row pointers point into the picture's own buffer, so png_read_image decodes in place.
    rows->resize(picture->height);
    for (int y = 0; y < picture->height; ++y) {
        (*rows)[y] = picture->Row(y);
    }
    png_read_image(png, rows->data());
    png_read_end(png, nullptr);
}

}  // namespace

bool ReadPngRgba(const std::string& path, Picture& out, std::string& error) {
    std::unique_ptr<std::FILE, FileCloser> file(std::fopen(path.c_str(), "rb"));
    if (!file) {
        error = "cannot open " + path;
        return false;
    }
    png_structp png = png_create_read_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr);
    png_infop info = png ? png_create_info_struct(png) : nullptr;
    if (!info) {
        png_destroy_read_struct(&png, nullptr, nullptr);
        error = "out of memory";
        return false;
    }
    // Everything that changes after setjmp lives behind pointers handed to
    // the decoding helper, so a longjmp leaves no local in doubt.
    Picture picture;
    std::vector<png_bytep> rows;
    // A nonzero return means libpng jumped back here after an error while reading.
    if (setjmp(png_jmpbuf(png))) {
        png_destroy_read_struct(&png, &info, nullptr);
        error = "damaged PNG " + path;
        return false;
    }
    png_init_io(png, file.get());
    DecodeRgba(png, info, &picture, &rows);
    png_destroy_read_struct(&png, &info, nullptr);
    out = std::move(picture);
    return true;
}

bool DecodePngRgba(const std::uint8_t* bytes, std::size_t size, Picture& out, std::string& error) {
    png_structp png = png_create_read_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr);
    png_infop info = png ? png_create_info_struct(png) : nullptr;
    if (!info) {
        png_destroy_read_struct(&png, nullptr, nullptr);
        error = "out of memory";
        return false;
    }
    // Reading starts at offset 0 of the caller's buffer, which must stay alive until decoding
    // ends.
    MemoryReader reader{bytes, size, 0};
    Picture picture;
    std::vector<png_bytep> rows;
    if (setjmp(png_jmpbuf(png))) {
        png_destroy_read_struct(&png, &info, nullptr);
        error = "damaged PNG";
        return false;
    }
    png_set_read_fn(png, &reader, ReadFromMemory);
    DecodeRgba(png, info, &picture, &rows);
    png_destroy_read_struct(&png, &info, nullptr);
    out = std::move(picture);
    return true;
}

bool EncodePng(const Picture& picture, std::vector<std::uint8_t>& out, std::string& error) {
    const int type = ColourType(picture.channels);
    if (type < 0) {
        error = "unsupported channel count";
        return false;
    }
    png_structp png = png_create_write_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr);
    png_infop info = png ? png_create_info_struct(png) : nullptr;
    if (!info) {
        png_destroy_write_struct(&png, nullptr);
        error = "out of memory";
        return false;
    }
    std::vector<std::uint8_t> bytes;
    if (setjmp(png_jmpbuf(png))) {
        png_destroy_write_struct(&png, &info);
        error = "PNG encoding failed";
        return false;
    }
    png_set_write_fn(png, &bytes, AppendBytes, NoFlush);
    // Maximum zlib compression; rows are then written one at a time with no interlacing.
    png_set_compression_level(png, 9);
    png_set_IHDR(png, info, picture.width, picture.height, 8, type, PNG_INTERLACE_NONE,
                 PNG_COMPRESSION_TYPE_DEFAULT, PNG_FILTER_TYPE_DEFAULT);
    png_write_info(png, info);
    for (int y = 0; y < picture.height; ++y) {
        // libpng takes a non-const row pointer here; the row is only read.
        png_write_row(png, const_cast<png_bytep>(picture.Row(y)));
    }
    png_write_end(png, nullptr);
    png_destroy_write_struct(&png, &info);
    out = std::move(bytes);
    return true;
}

bool WriteFile(const std::string& path, const std::vector<std::uint8_t>& bytes) {
    std::unique_ptr<std::FILE, FileCloser> file(std::fopen(path.c_str(), "wb"));
    if (!file) {
        return false;
    }
    // Succeeds only if every byte was written and the flush succeeded.
    return std::fwrite(bytes.data(), 1, bytes.size(), file.get()) == bytes.size() &&
           std::fflush(file.get()) == 0;
}

}  // namespace art
