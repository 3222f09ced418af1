/*
 * Gives numbered access to the pictures of a pack file. Open checks the directory and keeps each
 * entry's offset and size along with the path, and every later read goes back to that file by
 * path. Image decodes an entry on first use, and the size, Picture and Draw calls all go through
 * it. FindComposite builds colour-over-opacity pictures into records sized to the entry count, and
 * DrawBlended draws them through one scratch section that the pack owns. Open must succeed before
 * any index is usable.
 */
#include "ui/SkinPack.h"

#include "platform/gfx/Gdi.h"
#include "platform/system/FileApi.h"
#include "ui/PackFile.h"
#include "ui/pack/PackDirectory.h"

// The scratch section is made through the pointer handed to SkinImage::DrawBlended; decoded
// pictures are freed by their unique_ptr.
SkinPack::~SkinPack() {
    if (scratch)
        DeleteObject(scratch);
}

bool SkinPack::Open(LPCTSTR file) {
    // Both lists are emptied first, so a failed Open leaves Count() at 0 and rejects every index.
    entries.clear();
    composites.clear();
    if (!file)
        return false;
    const std::int64_t fileSize = ui::FileSizeOf(file, 0);
    std::vector<std::uint8_t> head;
    if (fileSize < 4 || !ui::ReadFileRange(file, 0, 4, head, 0))
        return false;
    // The first four bytes hold the count, and the directory spans 4 + 8 × count bytes, e.g. 28
    // for 3 pictures. It must fit in the file before it is read.
    const std::uint64_t directory = ui::pack::SkinDirectorySize(ui::pack::ReadU32(head, 0));
    if (directory > static_cast<std::uint64_t>(fileSize))
        return false;
    std::vector<std::uint8_t> bytes;
    if (!ui::ReadFileRange(file, 0, static_cast<std::uint32_t>(directory), bytes, 0))
        return false;
    std::vector<ui::pack::PackEntry> parsed;
    if (ui::pack::ReadSkinDirectory(bytes, static_cast<std::uint64_t>(fileSize), parsed) !=
        ui::pack::PackStatus::Ok)
        return false;
    entries.resize(parsed.size());
    for (size_t i = 0; i < parsed.size(); ++i) {
        entries[i].offset = parsed[i].offset;
        entries[i].size = parsed[i].size;
    }
    // One composite record per entry, all free (colour 0) at first.
    composites.resize(parsed.size());
    path = file;
    return true;
}

bool SkinPack::Image(int index) {
    if (index < 0 || index >= Count())
        return false;
    Entry& entry = entries[index];
    // Already decoded: no file access.
    if (entry.image)
        return true;
    std::vector<std::uint8_t> bytes;
    if (!ui::ReadFileRange(path.c_str(), entry.offset, entry.size, bytes, 0))
        return false;
    auto image = std::make_unique<SkinImage>();
    if (!image->LoadColour(bytes.data(), bytes.size()))
        return false;
    entry.image = std::move(image);
    return true;
}

int SkinPack::ImageWidth(int index) {
    return Image(index) ? entries[index].image->Width() : 0;
}

int SkinPack::ImageHeight(int index) {
    return Image(index) ? entries[index].image->Height() : 0;
}

const SkinImage* SkinPack::Picture(int index) {
    return Image(index) ? entries[index].image.get() : nullptr;
}

void SkinPack::Draw(int index, HDC dc, int x, int y, int width, int height, int sourceX,
                    int sourceY) {
    if (Image(index))
        entries[index].image->Draw(dc, x, y, width, height, sourceX, sourceY);
}

int SkinPack::CompositeRecord(int colourIndex, int alphaIndex) const {
    // Records fill from 0 upward, so the first free record ends the scan.
    for (size_t i = 0; i < composites.size() && composites[i].colour != 0; ++i)
        if (composites[i].colour == colourIndex && composites[i].alpha == alphaIndex)
            return static_cast<int>(i);
    return -1;
}

SkinImage* SkinPack::FindComposite(int colourIndex, int alphaIndex) {
    // Colour index 0 is refused because a colour of 0 marks a free record.
    if (colourIndex <= 0 || colourIndex >= Count() || alphaIndex < 0 || alphaIndex >= Count())
        return nullptr;
    size_t slot = 0;
    for (; slot < composites.size() && composites[slot].colour != 0; ++slot)
        if (composites[slot].colour == colourIndex && composites[slot].alpha == alphaIndex)
            return composites[slot].image.get();
    // The last record is never filled: a new composite there replaces the
    // one in record 0, so at most Count() - 1 live at a time.
    if (slot + 1 >= composites.size())
        slot = 0;

    // With 4 entries, records 0 to 2 fill; a fourth new pair finds record 3 free and is put in
    // record 0 instead.
    const Entry& c = entries[colourIndex];
    const Entry& a = entries[alphaIndex];
    // Both pictures are read fresh from the file, not taken from the entries' decoded images.
    std::vector<std::uint8_t> colourBytes, alphaBytes;
    if (!ui::ReadFileRange(path.c_str(), c.offset, c.size, colourBytes, 0) ||
        !ui::ReadFileRange(path.c_str(), a.offset, a.size, alphaBytes, 0))
        return nullptr;
    auto image = std::make_unique<SkinImage>();
    if (!image->LoadColour(colourBytes.data(), colourBytes.size()) ||
        !image->LoadAlpha(alphaBytes.data(), alphaBytes.size()))
        return nullptr;
    // The record changes only after both decodes succeed, so a failure keeps the picture it held.
    Composite& record = composites[slot];
    record.colour = colourIndex;
    record.alpha = alphaIndex;
    record.image = std::move(image);
    return record.image.get();
}

void SkinPack::DrawBlended(int colourIndex, int alphaIndex, HDC dc, int x, int y) {
    if (SkinImage* image = FindComposite(colourIndex, alphaIndex))
        image->DrawBlended(dc, x, y, &scratch, &scratchWidth, &scratchHeight);
}
