// art_pack: the build-time tool that turns rendered pictures into the
// program's data files.
//
//   art_pack flatten <in.png> <out.png> <RRGGBB>
//       composes the picture over a solid colour and writes an opaque RGB PNG
//   art_pack crop <in.png> <out.png> <x> <y> <width> <height>
//       cuts a rectangle out of a picture (RGBA kept)
//   art_pack skin <out.pak> (colour:<png> | opacity:<png>)...
//       a skin pack; colour: takes the straight RGB, opacity: the alpha as grey
//   art_pack icon <out.pak> <png>...
//       an icon pack; each RGBA picture becomes an RGB colour picture and a
//       grey opacity picture
//
// Exit status 0 on success; any failure prints one line and exits 1.
#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "tools/art/PackWriter.h"
#include "tools/art/PngFile.h"

namespace {

int Fail(const std::string& message) {
    std::fprintf(stderr, "art_pack: %s\n", message.c_str());
    return 1;
}

bool Load(const std::string& path, art::Picture& picture, std::string& error) {
    return art::ReadPngRgba(path, picture, error);
}

bool Encode(const art::Picture& picture, art::Bytes& out, std::string& error) {
    return art::EncodePng(picture, out, error);
}

bool ParseColour(const std::string& hex, std::uint8_t rgb[3]) {
    if (hex.size() != 6) {
        return false;
    }
    char* end = nullptr;
    const unsigned long v = std::strtoul(hex.c_str(), &end, 16);
    if (*end != '\0') {
        return false;
    }
    rgb[0] = static_cast<std::uint8_t>(v >> 16);
    rgb[1] = static_cast<std::uint8_t>(v >> 8);
    rgb[2] = static_cast<std::uint8_t>(v);
    return true;
}

int Flatten(const std::vector<std::string>& args) {
    std::uint8_t rgb[3];
    if (args.size() != 3 || !ParseColour(args[2], rgb)) {
        return Fail("usage: flatten <in.png> <out.png> <RRGGBB>");
    }
    art::Picture in;
    art::Bytes bytes;
    std::string error;
    if (!Load(args[0], in, error) ||
        !Encode(art::Flatten(in, rgb[0], rgb[1], rgb[2]), bytes, error)) {
        return Fail(error);
    }
    return art::WriteFile(args[1], bytes) ? 0 : Fail("cannot write " + args[1]);
}

int Crop(const std::vector<std::string>& args) {
    if (args.size() != 6) {
        return Fail("usage: crop <in.png> <out.png> <x> <y> <width> <height>");
    }
    const int x = std::atoi(args[2].c_str()), y = std::atoi(args[3].c_str());
    const int w = std::atoi(args[4].c_str()), h = std::atoi(args[5].c_str());
    art::Picture in;
    art::Bytes bytes;
    std::string error;
    if (!Load(args[0], in, error)) {
        return Fail(error);
    }
    if (x < 0 || y < 0 || w < 1 || h < 1 || x + w > in.width || y + h > in.height) {
        return Fail("crop rectangle outside " + args[0]);
    }
    art::Picture out{w, h, 4, {}};
    out.pixels.resize(static_cast<std::size_t>(w) * h * 4);
    for (int row = 0; row < h; ++row) {
        const std::uint8_t* from = in.Row(y + row) + 4 * x;
        std::copy(from, from + 4 * w, out.Row(row));
    }
    if (!Encode(out, bytes, error)) {
        return Fail(error);
    }
    return art::WriteFile(args[1], bytes) ? 0 : Fail("cannot write " + args[1]);
}

int Skin(const std::vector<std::string>& args) {
    if (args.size() < 2) {
        return Fail("usage: skin <out.pak> (colour:<png> | opacity:<png>)...");
    }
    std::vector<art::Bytes> images;
    std::string error;
    for (std::size_t i = 1; i < args.size(); ++i) {
        const std::string& item = args[i];
        const std::size_t colon = item.find(':');
        const std::string kind = item.substr(0, colon);
        if (colon == std::string::npos || (kind != "colour" && kind != "opacity")) {
            return Fail("not colour:<png> or opacity:<png>: " + item);
        }
        art::Picture in, colour, opacity;
        if (!Load(item.substr(colon + 1), in, error)) {
            return Fail(error);
        }
        art::SplitOpacity(in, colour, opacity);
        images.emplace_back();
        if (!Encode(kind == "colour" ? colour : opacity, images.back(), error)) {
            return Fail(error);
        }
    }
    art::Bytes pack;
    if (!art::BuildSkinPack(images, pack, error)) {
        return Fail(error);
    }
    return art::WriteFile(args[0], pack) ? 0 : Fail("cannot write " + args[0]);
}

int Icon(const std::vector<std::string>& args) {
    if (args.size() < 2) {
        return Fail("usage: icon <out.pak> <png>...");
    }
    std::vector<std::pair<art::Bytes, art::Bytes>> icons;
    std::string error;
    int width = 0, height = 0;
    for (std::size_t i = 1; i < args.size(); ++i) {
        art::Picture in, colour, opacity;
        if (!Load(args[i], in, error)) {
            return Fail(error);
        }
        // The program takes the first icon's size for every icon.
        if (i == 1) {
            width = in.width;
            height = in.height;
        } else if (in.width != width || in.height != height) {
            return Fail(args[i] + " differs in size from the first icon");
        }
        art::SplitOpacity(in, colour, opacity);
        icons.emplace_back();
        if (!Encode(colour, icons.back().first, error) ||
            !Encode(opacity, icons.back().second, error)) {
            return Fail(error);
        }
    }
    art::Bytes pack;
    if (!art::BuildIconPack(icons, pack, error)) {
        return Fail(error);
    }
    return art::WriteFile(args[0], pack) ? 0 : Fail("cannot write " + args[0]);
}

}  // namespace

int main(int argc, char** argv) {
    if (argc < 2) {
        return Fail("usage: art_pack flatten|crop|skin|icon ...");
    }
    const std::string command = argv[1];
    const std::vector<std::string> args(argv + 2, argv + argc);
    if (command == "flatten")
        return Flatten(args);
    if (command == "crop")
        return Crop(args);
    if (command == "skin")
        return Skin(args);
    if (command == "icon")
        return Icon(args);
    return Fail("unknown command " + command);
}
