/*
 * Open reads a 4-byte head, derives the directory size from it and checks that size against the
 * file, then parses the directory into colour and opacity byte ranges. Icon decodes an entry into
 * a SkinImage on first use and keeps it. Open needs icon 0 to decode, because its size becomes the
 * pack's icon size. DrawIcon decodes as needed and blends through one scratch bitmap. Open starts
 * with Close, so reopening drops the old icons.
 */
#include "ui/IconPack.h"

#include "platform/gfx/Gdi.h"
#include "platform/gfx/ScopedGdi.h"
#include "platform/system/FileApi.h"
#include "ui/CustomControl.h"
#include "ui/PackFile.h"
#include "ui/pack/PackDirectory.h"

bool IconPack::Open(LPCTSTR file) {
    Close();
    if (!file)
        return false;
    path = file;
    const std::int64_t fileSize = ui::FileSizeOf(file, FILE_SHARE_READ);
    std::vector<std::uint8_t> head;
    if (fileSize < 4 || !ui::ReadFileRange(file, 0, 4, head, FILE_SHARE_READ))
        return false;
    // The directory size comes from the first 32-bit value and must not exceed the file size
    // before it is read.
    const std::uint64_t directory = ui::pack::IconDirectorySize(ui::pack::ReadU32(head, 0));
    if (directory > static_cast<std::uint64_t>(fileSize))
        return false;
    std::vector<std::uint8_t> bytes;
    if (!ui::ReadFileRange(file, 0, static_cast<std::uint32_t>(directory), bytes, FILE_SHARE_READ))
        return false;
    std::vector<ui::pack::IconEntry> parsed;
    if (ui::pack::ReadIconDirectory(bytes, static_cast<std::uint64_t>(fileSize), parsed) !=
        ui::pack::PackStatus::Ok)
        return false;
    entries.resize(parsed.size());
    for (size_t i = 0; i < parsed.size(); ++i) {
        entries[i].colourOffset = parsed[i].colour.offset;
        entries[i].colourSize = parsed[i].colour.size;
        entries[i].alphaOffset = parsed[i].opacity.offset;
        entries[i].alphaSize = parsed[i].opacity.size;
    }
    // Decoding icon 0 here makes a pack whose first icon is bad fail to open, rather than fail
    // later at the first draw.
    if (!Icon(0)) {
        Close();
        return false;
    }
    iconWidth = entries[0].image->Width();
    iconHeight = entries[0].image->Height();
    return true;
}

bool IconPack::Icon(int index) {
    if (index < 0 || index >= Count())
        return false;
    Entry& entry = entries[index];
    // A decoded entry is reused. After a failed read or decode the entry stays undecoded, and the
    // next call tries again.
    if (entry.image)
        return true;
    std::vector<std::uint8_t> colour, alpha;
    if (!ui::ReadFileRange(path.c_str(), entry.colourOffset, entry.colourSize, colour,
                           FILE_SHARE_READ) ||
        !ui::ReadFileRange(path.c_str(), entry.alphaOffset, entry.alphaSize, alpha,
                           FILE_SHARE_READ))
        return false;
    auto image = std::make_unique<SkinImage>();
    if (!image->LoadColour(colour.data(), colour.size()) ||
        !image->LoadAlpha(alpha.data(), alpha.size()))
        return false;
    entry.image = std::move(image);
    return true;
}

void IconPack::LoadAll() {
    for (int i = 0; i < Count(); ++i)
        Icon(i);
}

void IconPack::DrawIcon(HDC dc, int x, int y, int index) {
    if (!Icon(index))
        return;
    const SkinImage& image = *entries[index].image;
    // One scratch of the icon size; an icon of another size is blended
    // only when it fits into it.
    if (!scratch) {
        // The scratch bitmap is made on the first draw at the pack's icon size and kept until
        // Close.
        scratch = CustomControl::CreateDib(iconWidth, iconHeight, 16);
        scratchWidth = iconWidth;
        scratchHeight = iconHeight;
        if (!scratch)
            return;
    }
    if (image.Width() != scratchWidth || image.Height() != scratchHeight) {
        platform::MemoryDC memory(dc);
        platform::ScopedSelect select(memory, scratch);
        // The pixels already at (x, y) are copied into the scratch, so the blend mixes the icon
        // with what it covers before the result is copied back.
        BitBlt(memory, 0, 0, scratchWidth, scratchHeight, dc, x, y, SRCCOPY);
        select.Restore();  // the blend writes the bitmap's pixels unselected
        image.BlendInto(scratch);
        platform::ScopedSelect blended(memory, scratch);
        BitBlt(dc, x, y, scratchWidth, scratchHeight, memory, 0, 0, SRCCOPY);
        return;
    }
    // Icons of the pack's size are left to DrawBlended, which gets the scratch bitmap and its size
    // by pointer.
    image.DrawBlended(dc, x, y, &scratch, &scratchWidth, &scratchHeight);
}

// Close releases every decoded image and the scratch bitmap and clears the sizes. The destructor
// relies on it.
void IconPack::Close() {
    entries.clear();
    if (scratch)
        DeleteObject(scratch);
    scratch = nullptr;
    scratchWidth = scratchHeight = 0;
    iconWidth = iconHeight = 0;
}
