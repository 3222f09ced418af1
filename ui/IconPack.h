// An open icon pack: numbered icons, each a colour picture with a grey
// opacity picture (format: ui/pack/PackFormat.md), decoded on first use.
#pragma once

#include <memory>
#include <string>
#include <vector>

#include "platform/Types.h"
#include "ui/SkinImage.h"

class IconPack {
public:
    IconPack() = default;
    IconPack(const IconPack&) = delete;
    IconPack& operator=(const IconPack&) = delete;
    ~IconPack() { Close(); }

    // Reads the directory and icon 0, whose size is taken as every
    // icon's; false for a missing or damaged file, no icon, or an icon 0
    // that cannot be decoded.
    bool Open(LPCTSTR path);
    // Decodes icon `index` on first use.
    bool Icon(int index);
    void LoadAll();
    // Blends icon `index` over what `dc` shows at (x, y).
    void DrawIcon(HDC dc, int x, int y, int index);
    void Close();

    int Count() const { return static_cast<int>(entries.size()); }
    int IconWidth() const { return iconWidth; }
    int IconHeight() const { return iconHeight; }
    bool IsDecoded(int index) const {
        return index >= 0 && index < Count() && entries[index].image;
    }

private:
    struct Entry {
        std::uint32_t colourOffset = 0, colourSize = 0, alphaOffset = 0, alphaSize = 0;
        std::unique_ptr<SkinImage> image;
    };
    std::vector<Entry> entries;
    HBITMAP scratch = nullptr;
    int scratchWidth = 0;
    int scratchHeight = 0;
    std::u16string path;
    int iconWidth = 0;
    int iconHeight = 0;
};
