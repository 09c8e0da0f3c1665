#pragma once
// The terrain colours: not a table file but an image, "textures\ColorPalette.tga"
// (an uncompressed true-colour image, 16 x 16 in the shipped data); entry i is
// the pixel at row i / 16, column i % 16, as red, green and blue from 0 to 1.

#include <cstdint>
#include <string>
#include <vector>

struct ZVTerrainColor {
    float mRed = 1.0f;
    float mGreen = 1.0f;
    float mBlue = 1.0f;
};

class ZVTerrainColorTable {
public:
    static long LoadTable();
    static void Clear();
    static size_t GetCount();
    static bool GetColor(size_t index, ZVTerrainColor& out);
    // The first entry with exactly these values, or 0.
    static size_t FindColor(float red, float green, float blue);
    static std::string GetLastError();
};

// Image bytes: an uncompressed true-colour image (24 or 32 bits a pixel,
// either row order) to pixels top row first, each as 0xRRGGBB. 0 on success.
long ZVParseTrueColorImage(const std::vector<uint8_t>& bytes, uint32_t& width, uint32_t& height,
                           std::vector<uint32_t>& pixels, std::string& error, const std::string& name);
// The same image form, 32 bits a pixel, top row first.
std::vector<uint8_t> ZVEncodeTrueColorImage(uint32_t width, uint32_t height, const std::vector<uint32_t>& pixels);
