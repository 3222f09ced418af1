// Skin packs, icon packs and the blended drawing, over pack files written
// into the test's device folder.
#include <gtest/gtest.h>

#include <cstdint>
#include <deque>
#include <fstream>
#include <vector>

#include "ToolkitFixture.h"
#include "platform/backend/PngWriter.h"
#include "platform/gfx/Bitmap.h"
#include "platform/gfx/Gdi.h"
#include "platform/system/DevicePaths.h"
#include "ui/CustomControl.h"
#include "ui/IconPack.h"
#include "ui/IconSet.h"
#include "ui/SkinPack.h"

namespace {

// PNG bytes of a solid picture.
std::vector<uint8_t> Png(int width, int height, COLORREF colour, const std::string& scratch) {
    // A 24-bit bitmap is filled pixel by pixel, written to `scratch` as a PNG, and then read back
    // whole. Every call reuses the same scratch path, so each call's bytes must be read before the
    // next call.
    auto bitmap = platform::Bitmap::Create(width, height, 24);
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x)
            bitmap->SetPixel(x, y, colour);
    std::string error;
    EXPECT_TRUE(platform::WritePng(*bitmap, scratch, &error)) << error;
    std::ifstream in(scratch, std::ios::binary);
    return std::vector<uint8_t>(std::istreambuf_iterator<char>(in), {});
}

// Appends the least significant byte first. For example, 0x01020304 is appended as 04 03 02 01.
void Put32(std::vector<uint8_t>& out, uint32_t v) {
    for (int i = 0; i < 4; ++i)
        out.push_back(static_cast<uint8_t>(v >> (8 * i)));
}

// A pack file: the first word, then the directory words, then the pictures.
std::vector<uint8_t> PackOf(uint32_t first, const std::vector<std::vector<uint8_t>>& pictures) {
    std::vector<uint8_t> out;
    // The first word is written as given, whatever the number of pictures. This lets a test claim
    // more pictures than the directory holds, such as 0x20000000 with none.
    Put32(out, first);
    // The first picture starts after the 4-byte first word and one 8-byte entry (offset, size) per
    // picture. Two pictures start at 4 + 16 = 20, and each later offset adds the previous
    // picture's size.
    uint32_t offset = 4 + 8 * static_cast<uint32_t>(pictures.size());
    for (const auto& p : pictures) {
        Put32(out, offset);
        Put32(out, static_cast<uint32_t>(p.size()));
        offset += static_cast<uint32_t>(p.size());
    }
    for (const auto& p : pictures)
        out.insert(out.end(), p.begin(), p.end());
    return out;
}

class Packs : public ToolkitTest {
protected:
    // Writes into the test's device folder and returns the same file as a device path rooted at a
    // backslash.
    std::u16string Write(const std::string& name, const std::vector<uint8_t>& bytes) {
        std::ofstream(folder + "/" + name, std::ios::binary)
            .write(reinterpret_cast<const char*>(bytes.data()),
                   static_cast<std::streamsize>(bytes.size()));
        return u"\\" + platform::FromUtf8(name);
    }
    // Keeps the written file's device path alive for the call.
    const char16_t* Path(const std::string& name, const std::vector<uint8_t>& bytes) {
        // A deque keeps references to earlier elements valid on push_back, so pointers returned by
        // earlier calls stay usable.
        paths.push_back(Write(name, bytes));
        return paths.back().c_str();
    }
    std::deque<std::u16string> paths;
    std::vector<uint8_t> Solid(int w, int h, COLORREF c) {
        return Png(w, h, c, folder + "/scratch.png");
    }
};

// Four refusals: a count of zero, two pictures with the pack cut 10 bytes short, a huge count with
// no directory, and a missing file. After only failed opens, Image(0) is expected to fail too.
TEST_F(Packs, SkinPackRefusesEmptyDamagedAndMissingFiles) {
    SkinPack pack;
    EXPECT_FALSE(pack.Open(Path("zero.pak", PackOf(0, {}))));
    auto bytes = PackOf(2, {Solid(4, 4, RGB(1, 2, 3)), Solid(4, 4, RGB(4, 5, 6))});
    bytes.resize(bytes.size() - 10);  // the second picture reaches past the end
    EXPECT_FALSE(pack.Open(Path("short.pak", bytes)));
    EXPECT_FALSE(pack.Open(Path("huge.pak", PackOf(0x20000000u, {}))));
    EXPECT_FALSE(pack.Open(u"\\missing.pak"));
    EXPECT_FALSE(pack.Image(0));
}

TEST_F(Packs, SkinPackDecodesOnFirstUseAndRefusesBadIndexes) {
    SkinPack pack;
    // Entry 1 is three bytes that are not a PNG. The count of 2 still comes from the first word.
    ASSERT_TRUE(pack.Open(Path("two.pak", PackOf(2, {Solid(5, 7, RGB(255, 0, 0)), {1, 2, 3}}))));
    EXPECT_EQ(pack.Count(), 2);
    EXPECT_EQ(pack.ImageWidth(0), 5);
    EXPECT_EQ(pack.ImageHeight(0), 7);
    // Image(1) fails on the bad entry, and 2 and -1 fall outside the count of 2. ImageWidth of the
    // undecodable entry is expected to be 0.
    EXPECT_FALSE(pack.Image(1));  // not a picture: retried, never drawn
    EXPECT_FALSE(pack.Image(2));
    EXPECT_FALSE(pack.Image(-1));
    EXPECT_EQ(pack.ImageWidth(1), 0);
}

// Trace with four pictures: (1,0), (2,0) and (3,0) take records 0, 1 and 2. The next new pair
// (1,2) takes record 0 and drops (1,0), and (3,1) again takes record 0 while records 1 and 2 stay.
TEST_F(Packs, CompositeCacheReplacesRecordZeroOnceAllButTheLastAreUsed) {
    std::vector<std::vector<uint8_t>> pictures;
    for (int i = 0; i < 4; ++i)
        pictures.push_back(Solid(3, 3, RGB(60 * i, 255, 255)));
    SkinPack pack;
    ASSERT_TRUE(pack.Open(Path("four.pak", PackOf(4, pictures))));
    // An 8 × 8 16-bit DIB is selected into a memory DC, so the draws have a real target.
    HBITMAP target = CustomControl::CreateDib(8, 8, 16);
    HDC dc = CreateCompatibleDC(nullptr);
    SelectObject(dc, target);

    pack.DrawBlended(1, 0, dc, 0, 0);
    pack.DrawBlended(2, 0, dc, 0, 0);
    pack.DrawBlended(3, 0, dc, 0, 0);
    EXPECT_EQ(pack.CompositeRecord(1, 0), 0);
    EXPECT_EQ(pack.CompositeRecord(2, 0), 1);
    EXPECT_EQ(pack.CompositeRecord(3, 0), 2);
    pack.DrawBlended(2, 0, dc, 0, 0);  // a hit changes nothing
    EXPECT_EQ(pack.CompositeRecord(2, 0), 1);

    pack.DrawBlended(1, 2, dc, 0, 0);  // the Nth distinct pair
    EXPECT_EQ(pack.CompositeRecord(1, 2), 0);
    EXPECT_EQ(pack.CompositeRecord(1, 0), -1);
    pack.DrawBlended(3, 1, dc, 0, 0);  // and every later new one
    EXPECT_EQ(pack.CompositeRecord(3, 1), 0);
    EXPECT_EQ(pack.CompositeRecord(2, 0), 1);
    EXPECT_EQ(pack.CompositeRecord(3, 0), 2);

    // A pair whose first index is 0 is expected never to get a record.
    pack.DrawBlended(0, 1, dc, 0, 0);  // colour 0 cannot be blended
    EXPECT_EQ(pack.CompositeRecord(0, 1), -1);
    // The DC is deleted before the bitmap selected into it.
    DeleteDC(dc);
    DeleteObject(target);
}

TEST_F(Packs, BlendedDrawingHonoursOpacity) {
    // Picture 1 red, picture 2 white (opaque), picture 3 black (clear).
    SkinPack pack;
    // The blue fill is the background. Red over white opacity at (1,1) covers 1..4, so (2,2) is
    // expected red. Red over black opacity at (5,5) leaves (6,6) blue, and (0,0) is outside both
    // draws.
    ASSERT_TRUE(
        pack.Open(Path("blend.pak", PackOf(4, {Solid(2, 2, 0), Solid(4, 4, RGB(255, 0, 0)),
                                               Solid(4, 4, RGB(255, 255, 255)), Solid(4, 4, 0)}))));
    HBITMAP target = CustomControl::CreateDib(10, 10, 16);
    HDC dc = CreateCompatibleDC(nullptr);
    SelectObject(dc, target);
    HBRUSH blue = CreateSolidBrush(RGB(0, 0, 255));
    RECT all{0, 0, 10, 10};
    FillRect(dc, &all, blue);
    pack.DrawBlended(1, 2, dc, 1, 1);
    pack.DrawBlended(1, 3, dc, 5, 5);
    EXPECT_EQ(GetPixel(dc, 2, 2), RGB(255, 0, 0));
    EXPECT_EQ(GetPixel(dc, 0, 0), RGB(0, 0, 255));
    EXPECT_EQ(GetPixel(dc, 6, 6), RGB(0, 0, 255));
    DeleteObject(blue);
    DeleteDC(dc);
    DeleteObject(target);
}

// A pack of one picture is refused, because each icon needs a colour and an opacity picture. Four
// pictures give two icons, but only icon 0 is decoded on open.
TEST_F(Packs, IconPackNeedsOneWholeIconAndSizesEveryIconByIconZero) {
    IconPack pack;
    EXPECT_FALSE(pack.Open(Path("one.pak", PackOf(1, {Solid(4, 4, 0)}))));
    // Two icons: 6 x 6 and 3 x 3, each with a white opacity picture.
    auto bytes = PackOf(4, {Solid(6, 6, RGB(0, 255, 0)), Solid(6, 6, RGB(255, 255, 255)),
                            Solid(3, 3, 0), Solid(3, 3, RGB(255, 255, 255))});
    ASSERT_TRUE(pack.Open(Path("icons.pak", bytes)));
    EXPECT_EQ(pack.Count(), 2);
    EXPECT_TRUE(pack.IsDecoded(0));
    EXPECT_FALSE(pack.IsDecoded(1));
    PackIconSet set(&pack);
    SIZE size;
    // Icon 1 is 3 × 3, yet a width of 6 is expected because every icon takes icon 0's size. A null
    // size pointer is expected to fail.
    EXPECT_TRUE(set.IconSize(1, &size));
    EXPECT_EQ(size.cx, 6);
    EXPECT_FALSE(set.IconSize(0, nullptr));
    PackIconSet none;
    EXPECT_EQ(none.Count(), 0);
    EXPECT_FALSE(none.IconSize(0, &size));

    HBITMAP target = CustomControl::CreateDib(10, 10, 16);
    HDC dc = CreateCompatibleDC(nullptr);
    SelectObject(dc, target);
    // Icon 0 drawn at (2,2) covers 2..7, so (4,4) is expected green. (1,1) lies outside and is
    // expected to keep the new DIB's black.
    set.DrawIcon(0, dc, 2, 2);
    EXPECT_EQ(GetPixel(dc, 4, 4), RGB(0, 255, 0));
    EXPECT_EQ(GetPixel(dc, 1, 1), RGB(0, 0, 0));
    DeleteDC(dc);
    DeleteObject(target);
}

// Opens the packs copied from the data folder by UseScreen. Each skin pack must have at least 9
// pictures and decode all of them. Each icon pack must report every icon decoded after LoadAll.
TEST_F(Packs, TheInstalledPacksOpen) {
    char16_t path[DeviceProfile::kMaxPath];
    for (const char16_t* name : {u"selection.pak", u"scrollbar.low.pak", u"scrollbar.hgh.pak"}) {
        ASSERT_TRUE(profile->ResourcePath(name, path, false, false));
        SkinPack pack;
        EXPECT_TRUE(pack.Open(path));
        EXPECT_GE(pack.Count(), 9);
        for (int i = 0; i < pack.Count(); ++i)
            EXPECT_TRUE(pack.Image(i)) << i;
    }
    for (const char16_t* name :
         {u"icon.low.pak", u"icon.hgh.pak", u"folder.low.pak", u"folder.hgh.pak"}) {
        ASSERT_TRUE(profile->ResourcePath(name, path, false, false));
        IconPack pack;
        EXPECT_TRUE(pack.Open(path));
        pack.LoadAll();
        for (int i = 0; i < pack.Count(); ++i)
            EXPECT_TRUE(pack.IsDecoded(i)) << i;
    }
}

}  // namespace
