#pragma once
// Comparing a picture read back from OpenGL with the CPU reference's picture
// of the same calls (both B, G, R, X per pixel), and leaving pictures beside
// the test program.

#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

namespace uitest {

inline void SavePicture(const std::vector<uint8_t>& pixels, unsigned long width, unsigned long height,
                        const char* name)
{
    std::ofstream out(name, std::ios::binary);
    out << "P6\n" << width << " " << height << "\n255\n";
    for (size_t i = 0; i < size_t(width) * height; ++i)
        out.put(char(pixels[4 * i + 2])).put(char(pixels[4 * i + 1])).put(char(pixels[4 * i]));
}

struct Comparison {
    int mismatches = 0;      // pixels more than one step apart, off lines
    int lineMismatches = 0;  // the same on pixels a line of the reference touched
    std::string report;      // the first few mismatches
};

// `lines`: the reference's pixels lines touched (rules for lines differ
// between rasterisers, so those are counted apart).
inline Comparison ComparePictures(const std::vector<uint8_t>& gl, const std::vector<uint8_t>& ref,
                                  const std::vector<uint8_t>& lines, unsigned long width, unsigned long height)
{
    Comparison c;
    std::ostringstream out;
    for (size_t i = 0; i < size_t(width) * height && 4 * i + 3 < gl.size() && 4 * i + 3 < ref.size(); ++i) {
        int worst = 0;
        for (int k = 0; k < 3; ++k) worst = std::max(worst, std::abs(int(gl[4 * i + k]) - int(ref[4 * i + k])));
        if (worst <= 1) continue;
        if (i < lines.size() && lines[i]) {
            ++c.lineMismatches;
            continue;
        }
        if (++c.mismatches <= 8)
            out << " (" << i % width << "," << i / width << ") gl " << int(gl[4 * i + 2]) << "," << int(gl[4 * i + 1])
                << "," << int(gl[4 * i]) << " ref " << int(ref[4 * i + 2]) << "," << int(ref[4 * i + 1]) << ","
                << int(ref[4 * i]);
    }
    c.report = out.str();
    return c;
}

}  // namespace uitest
