// Writes small PNG pictures in memory for the decoder tests.
#pragma once

#include <cstdint>
#include <vector>

struct PngSpec {
    int width = 1;
    int height = 1;
    int colourType = 2;  // PNG_COLOR_TYPE_RGB
    int bitDepth = 8;
    bool interlaced = false;
    std::vector<uint8_t> pixels;        // rows of packed samples, top-down
    std::vector<uint8_t> palette;       // r, g, b triples
    std::vector<uint8_t> paletteAlpha;  // tRNS entries
};

std::vector<uint8_t> WritePng(const PngSpec& picture);
