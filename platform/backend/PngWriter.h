// Writes a bitmap (16-bit 5-6-5 or 24-bit) as an 8-bit RGB PNG with libpng.
#pragma once

#include <string>

namespace platform {

class Bitmap;

bool WritePng(const Bitmap& bitmap, const std::string& path, std::string* error);

}  // namespace platform
