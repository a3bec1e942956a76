/*
 * Turns the bytes of a PNG file into rows of Rgb values, with zlib doing the decompression.
 * decodePng checks the header, joins the compressed chunks, inflates them into one buffer, has
 * unfilter restore that buffer in place, and then copies out the colours. A failed check at one of
 * these steps gives an empty Picture, so a test should look at the size before it calls at.
 */
#pragma once
// The pictures POV-Ray writes, read back for tests that measure them.
#include <zlib.h>

#include <cstdint>
#include <cstdlib>
#include <string>
#include <vector>

namespace marlquin::testing {

struct Rgb {
    int red, green, blue;
    bool operator==(const Rgb&) const = default;
};

// An 8-bit RGB or RGBA picture, as POV-Ray writes it; empty for anything else.
struct Picture {
    int width = 0;
    int height = 0;
    std::vector<Rgb> pixels;  // row by row, from the top

    // x and y must lie inside the picture; with width 4, (1, 2) reads pixels[9].
    Rgb at(int x, int y) const { return pixels[static_cast<std::size_t>(y) * width + x]; }
};

inline uint32_t bigEndian(const std::string& bytes, std::size_t at) {
    uint32_t value = 0;
    // The cast keeps a byte of 0x80 or more from turning negative and setting the higher bits.
    for (std::size_t i = at; i < at + 4; ++i) value = value << 8 | static_cast<unsigned char>(bytes[i]);
    return value;
}

inline int paeth(int left, int up, int upLeft) {
    const int p = left + up - upLeft;
    const int pa = std::abs(p - left), pb = std::abs(p - up), pc = std::abs(p - upLeft);
    // Ties go to left, then up. Left 10, up 20, upLeft 12 give p = 18 and distances 8, 2, 6, so up
    // wins.
    if (pa <= pb && pa <= pc) return left;
    return pb <= pc ? up : upLeft;
}

// Undoes the filter of each row in place; rows are stride bytes after their filter byte.
inline bool unfilter(std::vector<unsigned char>& data, std::size_t stride, std::size_t rows, std::size_t bytesPerPixel) {
    // Rows run downwards and bytes rightwards because each prediction needs neighbours that are
    // already restored.
    for (std::size_t row = 0; row < rows; ++row) {
        unsigned char* line = &data[row * (stride + 1) + 1];
        const unsigned char* above = row > 0 ? line - (stride + 1) : nullptr;
        const int filter = line[-1];
        for (std::size_t i = 0; i < stride; ++i) {
            const int left = i >= bytesPerPixel ? line[i - bytesPerPixel] : 0;
            const int up = above ? above[i] : 0;
            const int upLeft = above && i >= bytesPerPixel ? above[i - bytesPerPixel] : 0;
            int predicted = 0;
            switch (filter) {
                case 0: break;
                case 1: predicted = left; break;
                case 2: predicted = up; break;
                case 3: predicted = (left + up) / 2; break;
                case 4: predicted = paeth(left, up, upLeft); break;
                default: return false;
            }
            // The sum wraps at 256: 250 + 10 is stored as 4.
            line[i] = static_cast<unsigned char>(line[i] + predicted);
        }
    }
    return true;
}

inline Picture decodePng(const std::string& bytes) {
    // 33 bytes are the signature (8) and the whole IHDR chunk (25), so the fixed offsets below
    // stay in range.
    if (bytes.size() < 33 || bytes.compare(0, 8, "\x89PNG\r\n\x1a\n") != 0 || bytes.compare(12, 4, "IHDR") != 0) return {};
    const uint32_t width = bigEndian(bytes, 16), height = bigEndian(bytes, 20);
    const int depth = bytes[24], colourType = bytes[25], interlace = bytes[28];
    if (depth != 8 || (colourType != 2 && colourType != 6) || interlace != 0 || width > 4096 || height > 4096) return {};
    std::string compressed;
    for (std::size_t at = 8; at + 12 <= bytes.size();) {
        const std::size_t size = bigEndian(bytes, at);
        // The IDAT chunks are pieces of one zlib stream and can only be inflated once joined.
        if (bytes.compare(at + 4, 4, "IDAT") == 0) compressed += bytes.substr(at + 8, size);
        at += 12 + size;
    }
    const std::size_t bytesPerPixel = colourType == 6 ? 4 : 3;
    const std::size_t stride = width * bytesPerPixel;
    std::vector<unsigned char> data((stride + 1) * height);
    uLongf size = data.size();
    // uncompress replaces size, the capacity, with the count written, so a short stream is
    // rejected too.
    if (uncompress(data.data(), &size, reinterpret_cast<const Bytef*>(compressed.data()), compressed.size()) != Z_OK ||
        size != data.size() || !unfilter(data, stride, height, bytesPerPixel))
        return {};
    Picture picture{static_cast<int>(width), static_cast<int>(height), {}};
    for (std::size_t y = 0; y < height; ++y)
        for (std::size_t x = 0; x < width; ++x) {
            // The 1 skips the row's filter byte; an alpha byte is dropped.
            const unsigned char* p = &data[y * (stride + 1) + 1 + x * bytesPerPixel];
            picture.pixels.push_back({p[0], p[1], p[2]});
        }
    return picture;
}

}  // namespace marlquin::testing
