// The art installed by the default build: every file the program asks for
// is there, survives the clean-up on its device, and decodes.
#include <gtest/gtest.h>
#include <png.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <set>
#include <string>
#include <vector>

#include "tests/ui/pack/DeviceScreens.h"
#include "ui/pack/PackDirectory.h"

namespace {

namespace fs = std::filesystem;
using Bytes = std::vector<std::uint8_t>;
using ui::pack::PackStatus;

// Data directory fixed by the build; every test reads its files by bare name relative to it.
const fs::path kData = ZAFORA_DATA_DIR;

// Reads the whole file as bytes. A name that cannot be opened gives an empty vector, which Decode
// reports as not ok, so a missing file shows up as a failed decode.
Bytes ReadAll(const std::string& name) {
    std::ifstream in(kData / name, std::ios::binary);
    return Bytes(std::istreambuf_iterator<char>(in), {});
}

// Bare file names from the top level only, since directory_iterator does not descend. A
// subdirectory would still appear as a name, which the read-back test rejects as unexpected.
std::set<std::string> Installed() {
    std::set<std::string> names;
    for (const auto& entry : fs::directory_iterator(kData))
        names.insert(entry.path().filename().string());
    return names;
}

// A decoded picture: its size, whether the file is grey or carries alpha,
// and its grey levels (or the alpha of an RGBA decode).
struct Decoded {
    // Set only once the full decode has succeeded; while false, the sizes stay 0 and level stays
    // empty.
    bool ok = false;
    int width = 0, height = 0;
    bool grey = false, alpha = false;
    Bytes level;  // one byte per pixel: grey value for grey files, else alpha
};

// A two-step libpng simplified read. The header pass tells whether the file is grey and whether it
// has alpha; the pixels are then asked for as one grey byte per pixel, or as four RGBA bytes
// otherwise. With row stride 0 the rows come packed, so level[y * width + x] is pixel (x, y).
// Colour pictures keep only their alpha byte, which is 255 throughout an opaque file.
Decoded Decode(std::span<const std::uint8_t> bytes) {
    Decoded out;
    png_image image{};
    image.version = PNG_IMAGE_VERSION;
    // An empty buffer, such as a file that could not be read, is rejected before libpng sees it.
    if (bytes.empty() || !png_image_begin_read_from_memory(&image, bytes.data(), bytes.size())) {
        return out;
    }
    out.grey = (image.format & PNG_FORMAT_FLAG_COLOR) == 0;
    out.alpha = (image.format & PNG_FORMAT_FLAG_ALPHA) != 0;
    image.format = out.grey ? PNG_FORMAT_GRAY : PNG_FORMAT_RGBA;
    // PNG_IMAGE_SIZE sizes the buffer for the output format just chosen, not for the file's own
    // format.
    Bytes pixels(PNG_IMAGE_SIZE(image));
    if (!png_image_finish_read(&image, nullptr, pixels.data(), 0, nullptr)) {
        png_image_free(&image);
        return out;
    }
    out.ok = true;
    out.width = static_cast<int>(image.width);
    out.height = static_cast<int>(image.height);
    if (out.grey) {
        out.level = std::move(pixels);
    } else {
        // Alpha is the fourth byte of each RGBA quadruple: indices 3, 7, 11 and so on.
        for (std::size_t i = 3; i < pixels.size(); i += 4)
            out.level.push_back(pixels[i]);
    }
    return out;
}

// Checks the names AskedFor derives against the installed directory for every known screen, naming
// the device on each miss.
TEST(ArtData, EveryFileAskedForOnEveryScreenIsInstalled) {
    const std::set<std::string> installed = Installed();
    for (const auto& screen : art_test::KnownScreens()) {
        for (const std::string& name : art_test::AskedFor(screen)) {
            EXPECT_TRUE(installed.count(name))
                << name << " for " << screen.width << "x" << screen.height;
        }
    }
}

// Simulates the first-start clean-up for each screen and requires that it keeps every asked-for
// file, with one known exception, and exactly the expected number of backgrounds.
TEST(ArtData, CleanupKeepsWhatTheScreenAsksFor) {
    const std::set<std::string> installed = Installed();
    for (const auto& screen : art_test::KnownScreens()) {
        const std::set<std::string> kept = art_test::KeptByCleanup(screen, installed);
        const std::string device =
            std::to_string(screen.width) + "x" + std::to_string(screen.height);
        for (const std::string& name : art_test::AskedFor(screen)) {
            // In landscape on the 480 class the scroll bar's usable side is
            // below its threshold, so it asks for the low pack that the clean-up
            // removes there; the bar then draws itself plainly.
            if (name == "scrollbar.low.pak" && art_test::ScreenClass(screen) == 480)
                continue;
            EXPECT_TRUE(kept.count(name)) << name << " deleted on " << device;
        }
        // Of the backgrounds only the ones of this class and shape stay.
        const int backgrounds =
            static_cast<int>(std::count_if(kept.begin(), kept.end(), [](const std::string& n) {
                // rfind at position 0 can only match at the start, so this is a prefix test for
                // the two background families.
                return n.rfind("listbk.", 0) == 0 || n.rfind("zf_wm_back.", 0) == 0;
            }));
        // A non-square screen keeps two shapes (lan and por, or lwd and pwd) for each of the two
        // families, giving 4; a square screen keeps only sqr, giving 2.
        EXPECT_EQ(backgrounds, screen.width == screen.height ? 2 : 4) << device;
    }
}

// Walks every installed name: .png files must decode, .pak files must have a directory the
// matching reader accepts, and any other file fails. The totals then pin the count of each kind,
// so adding or removing a file means updating them here.
TEST(ArtData, EveryInstalledFileReadsBack) {
    int pictures = 0, packs = 0;
    for (const std::string& name : Installed()) {
        const Bytes file = ReadAll(name);
        if (name.ends_with(".png")) {
            ++pictures;
            EXPECT_TRUE(Decode(file).ok) << name;
        } else if (name.ends_with(".pak")) {
            ++packs;
            // icon. and folder. packs pair a colour entry with an opacity entry per icon and use
            // the icon directory; all other packs use the skin directory.
            const bool icons = name.starts_with("icon.") || name.starts_with("folder.");
            std::vector<ui::pack::PackEntry> entries;
            std::vector<ui::pack::IconEntry> iconEntries;
            EXPECT_EQ(icons ? ui::pack::ReadIconDirectory(file, file.size(), iconEntries)
                            : ui::pack::ReadSkinDirectory(file, file.size(), entries),
                      PackStatus::Ok)
                << name;
        } else {
            ADD_FAILURE() << "unexpected file " << name;
        }
    }
    // 2 x 20 backgrounds, 2 grid highlights, 4 message pictures; 7 packs.
    EXPECT_EQ(pictures, 46);
    EXPECT_EQ(packs, 7);
}

// Each screen's held and rotated sizes must each find an opaque background of the screen's class
// and matching suffix, at least as large as that size. Example: 240x400 is class 240 and wide, so
// listbk.240.pwd.png must be at least 240x400 and listbk.240.lwd.png at least 400x240.
TEST(ArtData, BackgroundsCoverTheirScreensInBothOrientations) {
    for (const auto& screen : art_test::KnownScreens()) {
        const int cls = art_test::ScreenClass(screen);
        for (const auto& [w, h] :
             {std::pair{screen.width, screen.height}, std::pair{screen.height, screen.width}}) {
            for (const char* base : {"listbk.", "zf_wm_back."}) {
                const std::string name = base + std::to_string(cls) + "." +
                                         art_test::OrientationSuffix(cls, w, h) + ".png";
                const Decoded d = Decode(ReadAll(name));
                // ASSERT, so that a missing file stops here before its zero sizes are compared.
                ASSERT_TRUE(d.ok) << name;
                EXPECT_FALSE(d.alpha) << name;
                EXPECT_GE(d.width, w) << name;
                EXPECT_GE(d.height, h) << name;
            }
        }
    }
}

void ExpectOpaqueColour(const Decoded& d, const std::string& what) {
    EXPECT_TRUE(d.ok) << what;
    EXPECT_FALSE(d.grey) << what;
    EXPECT_FALSE(d.alpha) << what;
}

// Opacity of the outermost ring of pixels: low, so nothing is cut at the edge.
int EdgeOpacity(const Decoded& d) {
    // Scans every pixel, but only those on the border count; the result is the highest level found
    // there. Needs level packed as width x height bytes, as Decode gives for grey files; an
    // undecoded picture has size 0 and yields 0.
    int most = 0;
    for (int y = 0; y < d.height; ++y)
        for (int x = 0; x < d.width; ++x)
            if (x == 0 || y == 0 || x == d.width - 1 || y == d.height - 1)
                most = std::max<int>(most, d.level[static_cast<std::size_t>(y) * d.width + x]);
    return most;
}

struct IconPackCase {
    const char* name;
    int count;  // 0: at least one
    // Expected width and height of every colour picture in the pack, in pixels.
    int size;
};

// Every icon pairs an opaque colour picture of the pack's size with a grey opacity picture of the
// same size. The opacity picture's border stays at or below 96, and more than a sixteenth of its
// pixels are fully opaque. Example: for 28-pixel icons that is more than 784 / 16 = 49 pixels at
// 255.
TEST(ArtData, IconPacksHoldEveryIconAsColourAndGreyOpacity) {
    const IconPackCase packs[] = {{"icon.low.pak", 34, 28},
                                  {"icon.hgh.pak", 34, 56},
                                  {"folder.low.pak", 0, 32},
                                  {"folder.hgh.pak", 0, 64}};
    for (const IconPackCase& pack : packs) {
        const Bytes file = ReadAll(pack.name);
        std::vector<ui::pack::IconEntry> icons;
        ASSERT_EQ(ui::pack::ReadIconDirectory(file, file.size(), icons), PackStatus::Ok)
            << pack.name;
        // Folder packs have count 0, so only their pictures are checked.
        if (pack.count) {
            EXPECT_EQ(static_cast<int>(icons.size()), pack.count) << pack.name;
        }
        for (std::size_t k = 0; k < icons.size(); ++k) {
            const std::string what = std::string(pack.name) + " icon " + std::to_string(k);
            const Decoded colour = Decode(ui::pack::EntryBytes(file, icons[k].colour));
            const Decoded opacity = Decode(ui::pack::EntryBytes(file, icons[k].opacity));
            ExpectOpaqueColour(colour, what);
            ASSERT_TRUE(opacity.ok) << what;
            EXPECT_TRUE(opacity.grey) << what;
            EXPECT_EQ(colour.width, pack.size) << what;
            EXPECT_EQ(colour.height, pack.size) << what;
            EXPECT_EQ(opacity.width, colour.width) << what;
            EXPECT_EQ(opacity.height, colour.height) << what;
            EXPECT_LE(EdgeOpacity(opacity), 96) << what;
            // For a grey file, level holds the grey values themselves, so 255 marks a fully opaque
            // pixel.
            const auto opaque = std::count(opacity.level.begin(), opacity.level.end(), 255);
            EXPECT_GT(opaque, pack.size * pack.size / 16) << what;  // not an empty picture
        }
    }
}

// Decodes every entry of a skin pack in directory order. A refused directory is recorded as a
// failure; since entries starts empty, it then yields no images, and the callers' size assertions
// stop there.
std::vector<Decoded> SkinImages(const char* name) {
    const Bytes file = ReadAll(name);
    std::vector<ui::pack::PackEntry> entries;
    EXPECT_EQ(ui::pack::ReadSkinDirectory(file, file.size(), entries), PackStatus::Ok) << name;
    std::vector<Decoded> images;
    for (const auto& e : entries)
        images.push_back(Decode(ui::pack::EntryBytes(file, e)));
    return images;
}

// Nine opaque colour parts, indexed as 3 * c + r: parts 3c to 3c + 2 share a width, and parts r, r
// + 3 and r + 6 share a height.
TEST(ArtData, SelectionPackHasNineMatchingParts) {
    const auto p = SkinImages("selection.pak");
    ASSERT_EQ(p.size(), 9u);
    for (std::size_t i = 0; i < p.size(); ++i)
        ExpectOpaqueColour(p[i], "selection " + std::to_string(i));
    // Columns 0-2, 3-5, 6-8 share widths; rows 0/3/6, 1/4/7, 2/5/8 share heights.
    for (int c = 0; c < 3; ++c)
        for (int r = 1; r < 3; ++r)
            EXPECT_EQ(p[3 * c + r].width, p[3 * c].width);
    for (int r = 0; r < 3; ++r)
        for (int c = 1; c < 3; ++c)
            EXPECT_EQ(p[3 * c + r].height, p[r].height);
    // The middle parts are cut to the row height: taller than any row.
    EXPECT_GE(p[1].height, 200);
}

// Each scroll-bar pack holds 13 pictures, all as wide as the bar, none with alpha, and only
// entries 5 and 7 grey. The heights tie entries together: 0, 1, 8 and 9 match the arrow size, 4
// and 11 match 5, 6 and 12 match 7, and 3 matches 10. The high pack doubles the low pack's sizes.
TEST(ArtData, ScrollBarPacksMatchTheBarSizes) {
    const struct {
        const char* name;
        int width, arrow;
    } packs[] = {{"scrollbar.low.pak", 15, 18}, {"scrollbar.hgh.pak", 30, 36}};
    for (const auto& pack : packs) {
        const auto p = SkinImages(pack.name);
        ASSERT_EQ(p.size(), 13u) << pack.name;
        for (std::size_t i = 0; i < p.size(); ++i) {
            const std::string what = std::string(pack.name) + " image " + std::to_string(i);
            ASSERT_TRUE(p[i].ok) << what;
            EXPECT_EQ(p[i].width, pack.width) << what;
            EXPECT_FALSE(p[i].alpha) << what;
            EXPECT_EQ(p[i].grey, i == 5 || i == 7) << what;
        }
        for (int i : {0, 1, 8, 9})
            EXPECT_EQ(p[i].height, pack.arrow) << pack.name << " " << i;
        for (int cap : {4, 11})
            EXPECT_EQ(p[cap].height, p[5].height);
        for (int cap : {6, 12})
            EXPECT_EQ(p[cap].height, p[7].height);
        EXPECT_EQ(p[3].height, p[10].height);
    }
}

// Lower bounds only: the select_icon files must cover a 28 or 56 pixel square, and Yell and Info
// must be at least as wide as their picture class, with any height.
TEST(ArtData, SinglePicturesHaveTheirSizes) {
    const struct {
        const char* name;
        int minWidth, minHeight;
    } pictures[] = {{"select_icon.240.png", 28, 28}, {"select_icon.480.png", 56, 56},
                    {"Yell.240.png", 240, 1},        {"Yell.480.png", 480, 1},
                    {"Info.240.png", 240, 1},        {"Info.480.png", 480, 1}};
    for (const auto& pic : pictures) {
        const Decoded d = Decode(ReadAll(pic.name));
        ExpectOpaqueColour(d, pic.name);
        EXPECT_GE(d.width, pic.minWidth) << pic.name;
        EXPECT_GE(d.height, pic.minHeight) << pic.name;
    }
}

}  // namespace
