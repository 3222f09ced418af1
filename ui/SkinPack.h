// An open skin pack: numbered pictures in one file (format:
// ui/pack/PackFormat.md), decoded on first use, with a small cache of
// colour pictures blended through another picture's opacity.
//
// The pack keeps its path and re-opens the file for each picture it
// reads. Decoded pictures stay until the pack is destroyed.
#pragma once

#include <memory>
#include <string>
#include <vector>

#include "platform/Types.h"
#include "ui/SkinImage.h"

class SkinPack {
public:
    SkinPack() = default;
    SkinPack(const SkinPack&) = delete;
    SkinPack& operator=(const SkinPack&) = delete;
    virtual ~SkinPack();

    // Reads the directory; false for a missing or damaged file or a count
    // of 0. Every entry is checked to lie inside the file.
    bool Open(LPCTSTR path);
    int Count() const { return static_cast<int>(entries.size()); }
    // Decodes picture `index` on first use; false outside 0 … Count() - 1
    // or when it cannot be read (retried on the next use).
    bool Image(int index);
    int ImageWidth(int index);
    int ImageHeight(int index);
    // The decoded picture, or null.
    const SkinImage* Picture(int index);
    void Draw(int index, HDC dc, int x, int y, int width, int height, int sourceX, int sourceY);
    // Draws picture `colourIndex` made transparent where picture
    // `alphaIndex` is dark, over what `dc` shows. Colour index 0 cannot be
    // blended.
    void DrawBlended(int colourIndex, int alphaIndex, HDC dc, int x, int y);

    // The cache record holding the pair, or -1 (tests and diagnostics).
    int CompositeRecord(int colourIndex, int alphaIndex) const;

private:
    struct Entry {
        std::uint32_t offset = 0;
        std::uint32_t size = 0;
        std::unique_ptr<SkinImage> image;
    };
    struct Composite {
        int colour = 0;  // 0: a free record
        int alpha = 0;
        std::unique_ptr<SkinImage> image;
    };

    SkinImage* FindComposite(int colourIndex, int alphaIndex);

    std::vector<Entry> entries;
    std::vector<Composite> composites;
    std::u16string path;
    HBITMAP scratch = nullptr;
    int scratchWidth = 0;
    int scratchHeight = 0;
};
