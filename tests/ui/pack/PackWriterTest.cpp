/*
 * Exercises the art pack writer. Building skin or icon packs from empty input fails. SplitOpacity
 * turns four-channel pixels into a three-channel colour picture and a one-channel opacity picture.
 * Flatten composes a picture over a given background colour.
 */
#include "tools/art/PackWriter.h"

#include <gtest/gtest.h>

namespace art {
namespace {

TEST(PackWriter, EmptyPacksAreNotWritten) {
    Bytes pack;
    std::string error;
    EXPECT_FALSE(BuildSkinPack({}, pack, error));
    EXPECT_FALSE(BuildIconPack({}, pack, error));
}

TEST(PackWriter, SplitKeepsStraightColourAndMovesAlphaToGrey) {
    // Opaque red, half-transparent blue, and a fully clear pixel.
    const Picture rgba{3, 1, 4, {255, 0, 0, 255, 0, 0, 200, 128, 10, 20, 30, 0}};
    Picture colour, opacity;
    SplitOpacity(rgba, colour, opacity);
    EXPECT_EQ(colour.channels, 3);
    // The fully clear pixel comes out as 255, 255, 255 instead of its stored 10, 20, 30, while the
    // half-transparent one keeps its straight 0, 0, 200.
    EXPECT_EQ(colour.pixels, (Bytes{255, 0, 0, 0, 0, 200, 255, 255, 255}));
    EXPECT_EQ(opacity.channels, 1);
    EXPECT_EQ(opacity.pixels, (Bytes{255, 128, 0}));
}

TEST(PackWriter, FlattenComposesOverTheBackground) {
    const Picture rgba{2, 1, 4, {0, 0, 0, 255, 0, 0, 0, 0}};
    const Picture flat = Flatten(rgba, 255, 255, 255);
    EXPECT_EQ(flat.channels, 3);
    EXPECT_EQ(flat.pixels, (Bytes{0, 0, 0, 255, 255, 255}));
}

}  // namespace
}  // namespace art
