// art_sheet: draws contact sheets of the built art for review.
//
//   art_sheet <data folder> <out folder>
//
// Writes icons.png (card and folder icons at both sizes, blended onto the
// list background with the program's own 5-6-5 blend, the low icons also
// magnified, the selection, scroll bars, grid highlight and message
// pictures) and backgrounds.png (every background at half size).
#include <cstdio>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "tools/art/PngFile.h"
#include "ui/pack/Blend565.h"
#include "ui/pack/PackDirectory.h"

namespace {

using art::Picture;
using Bytes = std::vector<std::uint8_t>;

[[noreturn]] void Die(const std::string& message) {
    std::fprintf(stderr, "art_sheet: %s\n", message.c_str());
    std::exit(1);
}

// Reads the whole file in binary into memory; a missing or unreadable file stops the tool through
// Die, so callers never check a result.
Bytes ReadAll(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    if (!in)
        Die("cannot read " + path);
    return Bytes(std::istreambuf_iterator<char>(in), {});
}

// Decodes PNG bytes into 4-channel RGBA. An empty span is rejected before reaching the decoder, so
// a zero-size pack entry also stops the tool.
Picture Decode(std::span<const std::uint8_t> bytes) {
    Picture p;
    std::string error;
    if (bytes.empty() || !art::DecodePngRgba(bytes.data(), bytes.size(), p, error))
        Die("bad picture");
    return p;
}

Picture LoadPicture(const std::string& path) {
    return Decode(ReadAll(path));
}

// One icon as an icon pack stores it: a colour picture and a separate picture whose grey level is
// the opacity, both decoded to RGBA here.
struct Icon {
    Picture colour, opacity;
};

// Parses the directory over the whole file, then decodes each entry's colour and opacity pictures
// in directory order, so index k of the result is the pack's k-th icon.
std::vector<Icon> LoadIconPack(const std::string& path) {
    const Bytes file = ReadAll(path);
    std::vector<ui::pack::IconEntry> entries;
    if (ui::pack::ReadIconDirectory(file, file.size(), entries) != ui::pack::PackStatus::Ok)
        Die("bad icon pack " + path);
    std::vector<Icon> icons;
    for (const auto& e : entries)
        icons.push_back({Decode(ui::pack::EntryBytes(file, e.colour)),
                         Decode(ui::pack::EntryBytes(file, e.opacity))});
    return icons;
}

// Like LoadIconPack, but each directory entry is one picture; Selection and ScrollBar pick parts
// by their position in this vector.
std::vector<Picture> LoadSkinPack(const std::string& path) {
    const Bytes file = ReadAll(path);
    std::vector<ui::pack::PackEntry> entries;
    if (ui::pack::ReadSkinDirectory(file, file.size(), entries) != ui::pack::PackStatus::Ok)
        Die("bad skin pack " + path);
    std::vector<Picture> images;
    for (const auto& e : entries)
        images.push_back(Decode(ui::pack::EntryBytes(file, e)));
    return images;
}

// Keeps the top 5, 6 and 5 bits of red, green and blue; for example (255, 128, 0) gives 31<<11 |
// 32<<5 | 0 = 0xFC00.
std::uint16_t To565(const std::uint8_t* p) {
    return static_cast<std::uint16_t>((p[0] >> 3) << 11 | (p[1] >> 2) << 5 | p[2] >> 3);
}

// Scales each field back to 0..255 by its maximum, so 0xFC00 comes back as (255, 129, 0), showing
// the precision the 5-6-5 path loses. Alpha is not touched.
void From565(std::uint16_t v, std::uint8_t* p) {
    p[0] = static_cast<std::uint8_t>((v >> 11) * 255 / 31);
    p[1] = static_cast<std::uint8_t>((v >> 5 & 63) * 255 / 63);
    p[2] = static_cast<std::uint8_t>((v & 31) * 255 / 31);
}

// The sheet: an RGBA canvas drawn in 5-6-5 precision where the program would.
struct Canvas {
    Picture pic;
    Canvas(int w, int h) {
        // Starts white and fully opaque; Fill, Copy and Blend write only RGB, so alpha stays 255
        // everywhere.
        pic = Picture{w, h, 4, Bytes(static_cast<std::size_t>(w) * h * 4, 255)};
    }
    std::uint8_t* At(int x, int y) { return pic.Row(y) + 4 * x; }
    bool Inside(int x, int y) const { return x >= 0 && y >= 0 && x < pic.width && y < pic.height; }

    void Fill(int x, int y, int w, int h, std::uint32_t rgb) {
        for (int j = y; j < y + h; ++j)
            for (int i = x; i < x + w; ++i)
                if (Inside(i, j)) {
                    std::uint8_t* p = At(i, j);
                    p[0] = rgb >> 16, p[1] = rgb >> 8 & 255, p[2] = rgb & 255;
                }
    }
    // Copies a picture, optionally magnified, with one colour left out.
    void Copy(const Picture& src, int x, int y, int zoom = 1, int sx = 0, int sy = 0, int w = -1,
              int h = -1, long transparent = -1) {
        // A negative width or height means the rest of the source from sx or sy.
        if (w < 0)
            w = src.width - sx;
        if (h < 0)
            h = src.height - sy;
        // Nearest-neighbour magnification: destination pixel (i, j) samples source pixel (i /
        // zoom, j / zoom), so at zoom 2 each source pixel becomes a 2 x 2 block. Only the
        // destination is clipped.
        for (int j = 0; j < h * zoom; ++j)
            for (int i = 0; i < w * zoom; ++i) {
                const std::uint8_t* s = src.Row(sy + j / zoom) + 4 * (sx + i / zoom);
                // transparent is a packed 0xRRGGBB value and -1 turns the test off; pixels of
                // exactly that colour leave the canvas as it was.
                if (transparent >= 0 && (s[0] << 16 | s[1] << 8 | s[2]) == transparent)
                    continue;
                if (Inside(x + i, y + j))
                    std::copy(s, s + 3, At(x + i, y + j));
            }
    }
    // Blends an icon at (x, y) exactly as the program does: through 5-6-5.
    void Blend(const Icon& icon, int x, int y, int zoom = 1) {
        // Converts the canvas area under the icon and the icon colour to 5-6-5 and the opacity to
        // one byte per pixel, all at the icon's unzoomed size, blends them with BlendInto, then
        // writes the result back through From565.
        const int w = icon.colour.width, h = icon.colour.height;
        std::vector<std::uint16_t> dest(w * h), colour(w * h);
        std::vector<std::uint8_t> opacity(w * h);
        for (int j = 0; j < h; ++j)
            for (int i = 0; i < w; ++i) {
                dest[j * w + i] = To565(At(x + i, y + j));
                colour[j * w + i] = To565(icon.colour.Row(j) + 4 * i);
                const std::uint8_t* o = icon.opacity.Row(j) + 4 * i;
                // Reads the opacity picture as grey with weights 1:2:1, so a pure grey (g, g, g)
                // gives exactly g.
                opacity[j * w + i] = static_cast<std::uint8_t>((o[0] + 2 * o[1] + o[2]) / 4);
            }
        // Each argument gives the buffer, its row stride in bytes, width and height: 2 bytes per
        // 5-6-5 pixel, 1 per opacity byte.
        ui::pack::BlendInto({reinterpret_cast<std::uint8_t*>(dest.data()), 2 * w, w, h},
                            {reinterpret_cast<const std::uint8_t*>(colour.data()), 2 * w, w, h},
                            {opacity.data(), w, w, h});
        // At zoom above 1 the blended pixels are repeated, but the background they were blended
        // with came only from the unzoomed w x h area at (x, y).
        for (int j = 0; j < h * zoom; ++j)
            for (int i = 0; i < w * zoom; ++i)
                From565(dest[(j / zoom) * w + i / zoom], At(x + i, y + j));
    }
    // A small number in a 3 x 5 pixel font, magnified twice.
    void Number(int value, int x, int y, std::uint32_t rgb) {
        // Each string holds 15 cells read row by row, three per row for five rows; '1' marks a lit
        // cell, and the index is the digit.
        static const char* glyphs[10] = {"111101101101111", "010110010010111", "111001111100111",
                                         "111001111001111", "101101111001001", "111100111001111",
                                         "111100111101111", "111001001001001", "111101111101111",
                                         "111101111001111"};
        const std::string text = std::to_string(value);
        for (char c : text) {
            const char* g = glyphs[c - '0'];
            for (int k = 0; k < 15; ++k)
                if (g[k] == '1')
                    Fill(x + (k % 3) * 2, y + (k / 3) * 2, 2, 2, rgb);
            // A doubled digit is 6 pixels wide, so advancing by 8 leaves a 2-pixel gap.
            x += 8;
        }
    }
};

void Save(const Canvas& canvas, const std::string& path) {
    Bytes bytes;
    std::string error;
    if (!art::EncodePng(canvas.pic, bytes, error) || !art::WriteFile(path, bytes))
        Die("cannot write " + path);
}

// Icons in rows of `perRow`, each in a cell over the list background.
int IconGrid(Canvas& c, const Picture& back, const std::vector<Icon>& icons, int left, int top,
             int cell, int perRow, int zoom) {
    // Rows are rounded up, each the cell plus 14 pixels for its number; for example 40 icons at 17
    // per row give 3 rows and a height of 3 x 64 = 192.
    const int rows = (static_cast<int>(icons.size()) + perRow - 1) / perRow;
    const int height = rows * (cell + 14);
    // Tiles the background over perRow cells plus a 10-pixel margin at each side, cutting the last
    // tile in each direction to fit.
    for (int y = 0; y < height; y += back.height)
        for (int x = 0; x < perRow * cell + 20; x += back.width)
            c.Copy(back, left + x, top + y, 1, 0, 0, std::min(back.width, perRow * cell + 20 - x),
                   std::min(back.height, height - y));
    for (std::size_t k = 0; k < icons.size(); ++k) {
        const int col = static_cast<int>(k) % perRow, row = static_cast<int>(k) / perRow;
        const int x = left + 10 + col * cell, y = top + row * (cell + 14);
        const int size = icons[k].colour.width * zoom;
        // Centres the zoomed icon across its cell, 4 pixels below the row top; vertical position
        // is not centred.
        c.Blend(icons[k], x + (cell - size) / 2, y + 4, zoom);
        // The 1-based index starts 8 pixels left of the cell centre, which roughly centres a
        // two-digit label (14 pixels wide).
        c.Number(static_cast<int>(k) + 1, x + cell / 2 - 8, y + size + 6, 0x5B6B7A);
    }
    return top + height + 16;
}

// The nine selection parts composed into a w x h row, as the list draws it.
void Selection(Canvas& c, const std::vector<Picture>& p, int x, int y, int w, int h) {
    auto tile = [&](const Picture& img, int px, int py, int len, int ht) {
        for (int at = 0; at < len; at += img.width)
            c.Copy(img, px + at, py, 1, 0, 0, std::min(img.width, len - at), ht);
    };
    // The middle band's height is what is left of h after the heights of parts 3 and 5.
    const int mid = h - p[5].height - p[3].height;
    // Parts 0, 3 and 6 form the top band (left corner, tiled edge, right corner), 1, 4 and 7 the
    // middle, 2, 5 and 8 the bottom; only the middle parts stretch.
    c.Copy(p[0], x, y);
    tile(p[3], x + p[0].width, y, w - p[6].width - p[0].width, p[3].height);
    c.Copy(p[6], x + w - p[6].width, y);
    c.Copy(p[1], x, y + p[0].height, 1, 0, 0, -1, mid);
    tile(p[4], x + p[1].width, y + p[0].height, w - p[7].width - p[1].width, mid);
    c.Copy(p[7], x + w - p[7].width, y + p[0].height, 1, 0, 0, -1, mid);
    c.Copy(p[2], x, y + h - p[2].height);
    tile(p[5], x + p[2].width, y + h - p[2].height, w - p[8].width - p[2].width, p[5].height);
    c.Copy(p[8], x + w - p[8].width, y + h - p[2].height);
}

// A scroll bar of height h with the thumb from `thumbTop` over `thumbLen`.
void ScrollBar(Canvas& c, const std::vector<Picture>& p, int x, int y, int h, int thumbTop,
               int thumbLen, bool dragging) {
    // Tiles part 2 down the whole height as the track, then draws parts 0 and 1 over its top and
    // bottom ends.
    for (int at = 0; at < h; at += p[2].height)
        c.Copy(p[2], x, y + at, 1, 0, 0, -1, std::min(p[2].height, h - at));
    c.Copy(p[0], x, y);
    c.Copy(p[1], x, y + h - p[1].height);
    // Parts 10 to 12 replace 3, 4 and 6 while dragging; the body is tiled over thumbLen from
    // thumbTop.
    const Picture& body = p[dragging ? 10 : 3];
    for (int at = 0; at < thumbLen; at += body.height)
        c.Copy(body, x, y + thumbTop + at, 1, 0, 0, -1, std::min(body.height, thumbLen - at));
    // The thumb ends are blended with opacity parts 5 and 7: the top end sits above thumbTop by
    // part 4's height, the bottom end directly after the body.
    c.Blend({p[dragging ? 11 : 4], p[5]}, x, y + thumbTop - p[4].height);
    c.Blend({p[dragging ? 12 : 6], p[7]}, x, y + thumbTop + thumbLen);
}

}  // namespace

int main(int argc, char** argv) {
    if (argc != 3)
        Die("usage: art_sheet <data folder> <out folder>");
    // Both folders get a trailing slash, so file names below are appended directly.
    const std::string data = std::string(argv[1]) + "/", out = std::string(argv[2]) + "/";
    const Picture back = LoadPicture(data + "listbk.240.por.png");

    Canvas sheet(920, 1800);
    int y = 10;
    const auto cards_low = LoadIconPack(data + "icon.low.pak");
    const auto cards_high = LoadIconPack(data + "icon.hgh.pak");
    // Low cards at natural size, then magnified twice, then high cards; each call starts where the
    // previous one ended.
    y = IconGrid(sheet, back, cards_low, 10, y, 50, 17, 1);
    y = IconGrid(sheet, back, cards_low, 10, y, 72, 12, 2);
    y = IconGrid(sheet, back, cards_high, 10, y, 72, 12, 1);
    const auto folders_low = LoadIconPack(data + "folder.low.pak");
    const auto folders_high = LoadIconPack(data + "folder.hgh.pak");
    // The three folder grids share one top and sit side by side; only the last return is kept, so
    // the next block starts below the high folder grid.
    IconGrid(sheet, back, folders_low, 10, y, 50, 4, 1);
    IconGrid(sheet, back, folders_low, 240, y, 72, 4, 2);
    y = IconGrid(sheet, back, folders_high, 560, y, 80, 4, 1);

    // Selection rows of the sizes the lists use, on the list background.
    const auto sel = LoadSkinPack(data + "selection.pak");
    sheet.Copy(back, 10, y, 1, 0, 0, 240, 240);
    sheet.Copy(back, 260, y, 1, 0, 0, 240, 240);
    Selection(sheet, sel, 12, y + 10, 220, 34);
    sheet.Blend(cards_low[6], 16, y + 13);
    Selection(sheet, sel, 12, y + 60, 220, 44);
    Selection(sheet, sel, 262, y + 10, 236, 62);
    sheet.Blend(cards_high[0], 268, y + 13);
    Selection(sheet, sel, 262, y + 90, 236, 78);

    // Scroll bars: at rest and dragged, low and high.
    const auto bar_low = LoadSkinPack(data + "scrollbar.low.pak");
    const auto bar_high = LoadSkinPack(data + "scrollbar.hgh.pak");
    ScrollBar(sheet, bar_low, 520, y, 200, 40, 60, false);
    ScrollBar(sheet, bar_low, 545, y, 200, 100, 60, true);
    ScrollBar(sheet, bar_high, 580, y, 240, 60, 100, false);
    ScrollBar(sheet, bar_high, 625, y, 240, 120, 80, true);

    // Grid highlight with an icon on it, both sizes.
    const Picture hl240 = LoadPicture(data + "select_icon.240.png");
    const Picture hl480 = LoadPicture(data + "select_icon.480.png");
    sheet.Copy(back, 680, y, 1, 0, 0, 220, 120);
    sheet.Copy(hl240, 690, y + 10);
    // Centres a 28-pixel low icon and a 56-pixel high icon by each highlight's own size.
    sheet.Blend(cards_low[24], 690 + (hl240.width - 28) / 2, y + 10 + (hl240.height - 28) / 2);
    sheet.Copy(hl480, 750, y + 10);
    sheet.Blend(cards_high[24], 750 + (hl480.width - 56) / 2, y + 10 + (hl480.height - 56) / 2);
    y += 250;

    // Message pictures over a menu-grey, white left out as the program does.
    for (const char* name : {"Yell", "Info"}) {
        const Picture small = LoadPicture(data + name + ".240.png");
        const Picture large = LoadPicture(data + name + ".480.png");
        // Small picture in a 240-wide band, large in a 480-wide band beside it; the next pair
        // starts 10 pixels below the large one.
        sheet.Fill(10, y, 240, small.height, 0xF0F0F0);
        sheet.Copy(small, 10, y, 1, 0, 0, -1, -1, 0xFFFFFF);
        sheet.Fill(260, y, 480, large.height, 0xF0F0F0);
        sheet.Copy(large, 260, y, 1, 0, 0, -1, -1, 0xFFFFFF);
        y += large.height + 10;
    }
    // Cuts the canvas to the used height: rows are top-down and contiguous, so shrinking the
    // buffer keeps exactly the first y rows, and min stops it growing.
    sheet.pic.height = std::min(sheet.pic.height, y);
    sheet.pic.pixels.resize(static_cast<std::size_t>(sheet.pic.width) * sheet.pic.height * 4);
    Save(sheet, out + "icons.png");

    // Backgrounds at half size, packed in rows: one row per class, the
    // list backgrounds first, then the password-screen backgrounds.
    const char* suffixes[5] = {"por", "lan", "sqr", "pwd", "lwd"};
    // One row per size class, each with 10 pictures: the 5 suffixes for listbk., then the 5 for
    // zf_wm_back..
    std::vector<std::vector<Picture>> rows;
    for (int cls : {176, 240, 320, 480}) {
        rows.emplace_back();
        for (const char* base : {"listbk.", "zf_wm_back."}) {
            for (const char* suffix : suffixes) {
                const Picture p =
                    LoadPicture(data + base + std::to_string(cls) + "." + suffix + ".png");
                // Halves by averaging each 2 x 2 block per channel, alpha included; an odd last
                // row or column is dropped, so 241 x 321 becomes 120 x 160.
                Picture half{p.width / 2, p.height / 2, 4, Bytes(p.width / 2 * (p.height / 2) * 4)};
                for (int j = 0; j < half.height; ++j)
                    for (int i = 0; i < half.width; ++i)
                        for (int k = 0; k < 4; ++k)
                            half.Row(j)[4 * i + k] = static_cast<std::uint8_t>(
                                (p.Row(2 * j)[8 * i + k] + p.Row(2 * j)[8 * i + 4 + k] +
                                 p.Row(2 * j + 1)[8 * i + k] + p.Row(2 * j + 1)[8 * i + 4 + k]) /
                                4);
                rows.back().push_back(std::move(half));
            }
        }
    }
    // First pass measures: the widest row with 10-pixel margins and gaps, and the sum of each
    // row's tallest picture plus gaps.
    int sheetWidth = 0, sheetHeight = 10;
    for (const auto& row : rows) {
        int w = 10, h = 0;
        for (const Picture& p : row)
            w += p.width + 10, h = std::max(h, p.height);
        sheetWidth = std::max(sheetWidth, w);
        sheetHeight += h + 10;
    }
    Canvas bg(sheetWidth, sheetHeight);
    int top = 10;
    for (const auto& row : rows) {
        int x = 10, h = 0;
        for (const Picture& p : row) {
            // Fills a rectangle one pixel larger on every side; the copy covers its inside,
            // leaving a 1-pixel frame.
            bg.Fill(x - 1, top - 1, p.width + 2, p.height + 2, 0x8A99A8);
            bg.Copy(p, x, top);
            x += p.width + 10;
            h = std::max(h, p.height);
        }
        top += h + 10;
    }
    Save(bg, out + "backgrounds.png");
    return 0;
}
