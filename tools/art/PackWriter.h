// Builds skin packs and icon packs (format: ui/pack/PackFormat.md) from
// PNG bytes, and prepares the pictures that go into them.
#pragma once

#include <cstdint>
#include <string>
#include <utility>
#include <vector>

#include "tools/art/PngFile.h"

namespace art {

using Bytes = std::vector<std::uint8_t>;

// Lays out a skin pack: the directory, then every image in order. Returns
// false when the pack would not fit the format's 32-bit offsets or holds
// no image.
bool BuildSkinPack(const std::vector<Bytes>& images, Bytes& pack, std::string& error);

// Lays out an icon pack: the directory of (colour, opacity) pairs, then for
// every icon its colour picture followed by its opacity picture.
bool BuildIconPack(const std::vector<std::pair<Bytes, Bytes>>& icons, Bytes& pack,
                   std::string& error);

// Splits an RGBA picture into an opaque RGB colour picture (the straight
// colour; white where the pixel is fully transparent) and a grey picture
// whose brightness is the pixel's opacity.
void SplitOpacity(const Picture& rgba, Picture& colour, Picture& opacity);

// Composes an RGBA picture over a solid background into an opaque RGB one.
Picture Flatten(const Picture& rgba, std::uint8_t red, std::uint8_t green, std::uint8_t blue);

}  // namespace art
