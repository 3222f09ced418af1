/*
 * Lays out the packs that ui::pack reads: a little-endian 32-bit entry count, a directory of
 * (offset, size) pairs, then the data in directory order. The directory is allocated zeroed first,
 * and Place fills one slot per blob as it appends it, so offsets count from the start of the pack.
 */
#include "tools/art/PackWriter.h"

#include <limits>

namespace art {

namespace {

// Writes the low 32 bits of value little-endian at at; the four bytes must already exist.
void PutU32(Bytes& out, std::size_t at, std::uint64_t value) {
    for (int i = 0; i < 4; ++i) {
        out[at + i] = static_cast<std::uint8_t>(value >> (8 * i));
    }
}

constexpr std::uint64_t kMaxPack = std::numeric_limits<std::uint32_t>::max();

// Appends `bytes` and records its offset and size at `entry` of the directory.
bool Place(Bytes& pack, std::size_t entry, const Bytes& bytes, std::string& error) {
    // Checked before appending, so every offset and size recorded fits 32 bits.
    if (pack.size() + bytes.size() > kMaxPack) {
        error = "pack larger than 4 GiB";
        return false;
    }
    PutU32(pack, entry, pack.size());
    PutU32(pack, entry + 4, bytes.size());
    pack.insert(pack.end(), bytes.begin(), bytes.end());
    return true;
}

}  // namespace

bool BuildSkinPack(const std::vector<Bytes>& images, Bytes& pack, std::string& error) {
    if (images.empty()) {
        error = "a skin pack needs at least one image";
        return false;
    }
    // For two images the directory is 4 + 16 = 20 bytes, so the first image lands at offset 20.
    pack.assign(4 + 8 * images.size(), 0);
    PutU32(pack, 0, images.size());
    for (std::size_t i = 0; i < images.size(); ++i) {
        if (!Place(pack, 4 + 8 * i, images[i], error)) {
            return false;
        }
    }
    return true;
}

bool BuildIconPack(const std::vector<std::pair<Bytes, Bytes>>& icons, Bytes& pack,
                   std::string& error) {
    if (icons.empty()) {
        error = "an icon pack needs at least one icon";
        return false;
    }
    pack.assign(4 + 16 * icons.size(), 0);
    // The count is of entries, two per icon; icon k's colour slot is at 4 + 16k and its opacity
    // slot 8 bytes after it.
    PutU32(pack, 0, 2 * icons.size());
    for (std::size_t k = 0; k < icons.size(); ++k) {
        if (!Place(pack, 4 + 16 * k, icons[k].first, error) ||
            !Place(pack, 12 + 16 * k, icons[k].second, error)) {
            return false;
        }
    }
    return true;
}

void SplitOpacity(const Picture& rgba, Picture& colour, Picture& opacity) {
    colour = Picture{rgba.width, rgba.height, 3, {}};
    opacity = Picture{rgba.width, rgba.height, 1, {}};
    colour.pixels.resize(static_cast<std::size_t>(rgba.width) * rgba.height * 3);
    opacity.pixels.resize(static_cast<std::size_t>(rgba.width) * rgba.height);
    for (std::size_t i = 0; i < opacity.pixels.size(); ++i) {
        const std::uint8_t* in = &rgba.pixels[4 * i];
        const bool clear = in[3] == 0;
        for (int c = 0; c < 3; ++c) {
            // Fully transparent pixels become white; every other pixel keeps its colour.
            colour.pixels[3 * i + c] = clear ? 0xFF : in[c];
        }
        opacity.pixels[i] = in[3];
    }
}

Picture Flatten(const Picture& rgba, std::uint8_t red, std::uint8_t green, std::uint8_t blue) {
    Picture out{rgba.width, rgba.height, 3, {}};
    out.pixels.resize(static_cast<std::size_t>(rgba.width) * rgba.height * 3);
    const std::uint8_t back[3] = {red, green, blue};
    for (std::size_t i = 0; i < out.pixels.size() / 3; ++i) {
        const std::uint8_t* in = &rgba.pixels[4 * i];
        const unsigned a = in[3];
        for (int c = 0; c < 3; ++c) {
            // Straight-alpha over with rounding: white at alpha 128 over black gives (255 * 128 +
            // 127) / 255 = 128.
            out.pixels[3 * i + c] =
                static_cast<std::uint8_t>((in[c] * a + back[c] * (255 - a) + 127) / 255);
        }
    }
    return out;
}

}  // namespace art
