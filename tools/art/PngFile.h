// Reading and writing PNG files for the build-time art tools (libpng).
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace art {

// A top-down picture in memory: `channels` bytes per pixel (1 grey, 3 RGB,
// 4 RGBA with straight, not premultiplied, alpha).
struct Picture {
    int width = 0;
    int height = 0;
    int channels = 0;
    std::vector<std::uint8_t> pixels;

    std::uint8_t* Row(int y) {
        return pixels.data() + static_cast<std::size_t>(y) * width * channels;
    }
    const std::uint8_t* Row(int y) const {
        return pixels.data() + static_cast<std::size_t>(y) * width * channels;
    }
};

// Decodes any PNG into RGBA. Returns false with `error` set on failure.
bool ReadPngRgba(const std::string& path, Picture& out, std::string& error);

// Decodes PNG bytes held in memory into RGBA.
bool DecodePngRgba(const std::uint8_t* bytes, std::size_t size, Picture& out, std::string& error);

// Encodes a grey (1), RGB (3) or RGBA (4) picture as PNG bytes.
bool EncodePng(const Picture& picture, std::vector<std::uint8_t>& out, std::string& error);

bool WriteFile(const std::string& path, const std::vector<std::uint8_t>& bytes);

}  // namespace art
