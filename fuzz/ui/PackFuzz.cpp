// Feeds arbitrary bytes to both pack directory readers, as a whole file and
// as a directory prefix of a file of another size, and blends a picture
// made of the same bytes into a small target.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <span>
#include <vector>

#include "ui/pack/Blend565.h"
#include "ui/pack/PackDirectory.h"

namespace {

void CheckInside(std::span<const std::uint8_t> file, ui::pack::PackEntry e) {
    if (std::uint64_t{e.offset} + e.size > file.size() ||
        ui::pack::EntryBytes(file, e).size() != e.size) {
        std::abort();
    }
}

void ReadBoth(std::span<const std::uint8_t> bytes, std::uint64_t fileSize,
              std::span<const std::uint8_t> whole) {
    std::vector<ui::pack::PackEntry> entries;
    if (ui::pack::ReadSkinDirectory(bytes, fileSize, entries) == ui::pack::PackStatus::Ok &&
        fileSize == whole.size()) {
        for (const auto& e : entries)
            CheckInside(whole, e);
    }
    std::vector<ui::pack::IconEntry> icons;
    if (ui::pack::ReadIconDirectory(bytes, fileSize, icons) == ui::pack::PackStatus::Ok &&
        fileSize == whole.size()) {
        for (const auto& icon : icons) {
            CheckInside(whole, icon.colour);
            CheckInside(whole, icon.opacity);
        }
    }
}

// A picture of up to 7 x 7 pixels taken from the data, blended into a
// target of up to 8 x 8; pixels must match the one-pixel blend.
void Blend(std::span<const std::uint8_t> data) {
    if (data.size() < 4)
        return;
    const int w = data[0] % 8, h = data[1] % 8, tw = data[2] % 9, th = data[3] % 9;
    data = data.subspan(4);
    const std::size_t need = static_cast<std::size_t>(w) * h * 3;
    if (data.size() < need)
        return;
    std::vector<std::uint16_t> colour(w * h), target(tw * th, 0x5555);
    std::vector<std::uint8_t> opacity(w * h);
    for (int i = 0; i < w * h; ++i) {
        colour[i] = static_cast<std::uint16_t>(data[3 * i] | data[3 * i + 1] << 8);
        opacity[i] = data[3 * i + 2];
    }
    const bool fits = w <= tw && h <= th;
    const bool done =
        ui::pack::BlendInto({reinterpret_cast<std::uint8_t*>(target.data()), 2 * tw, tw, th},
                            {reinterpret_cast<const std::uint8_t*>(colour.data()), 2 * w, w, h},
                            {opacity.data(), w, w, h});
    if (done != fits)
        std::abort();
    for (int y = 0; y < th; ++y)
        for (int x = 0; x < tw; ++x) {
            const bool covered = fits && x < w && y < h;
            const std::uint16_t want =
                covered ? ui::pack::Blend565(0x5555, colour[y * w + x], opacity[y * w + x])
                        : 0x5555;
            if (target[y * tw + x] != want)
                std::abort();
        }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::span<const std::uint8_t> whole(data, size);
    ReadBoth(whole, size, whole);
    if (size > 8) {
        // The directory prefix of a file that is claimed to be larger.
        ReadBoth(whole.first(size / 2), size + data[size - 1], whole);
    }
    Blend(whole);
    return 0;
}
