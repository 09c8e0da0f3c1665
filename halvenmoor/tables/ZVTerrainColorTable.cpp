/*
 * Turns an uncompressed true-colour image into a shared list of colours, and packed pixels back
 * into image bytes. A load finds and reads the file, decodes it, requires a 16 x 16 result and
 * only then converts each pixel to three floats. The list and the last error text are shared by
 * all callers under one mutex, and lookups copy values out while holding it. Until a load succeeds
 * the list is empty.
 */
#include "halvenmoor/tables/ZVTerrainColorTable.h"

#include <memory>
#include <mutex>

#include "corvane/file/FSFile.h"
#include "halvenmoor/tables/ZVDataPath.h"
#include "halvenmoor/tables/ZVTableFile.h"

namespace {

std::mutex sLock;
std::vector<ZVTerrainColor> sColors;
std::string sLastError;

constexpr size_t kHeader = 18;
constexpr size_t kTableSide = 16;

} // namespace

long ZVParseTrueColorImage(const std::vector<uint8_t>& bytes, uint32_t& width, uint32_t& height,
                           std::vector<uint32_t>& pixels, std::string& error, const std::string& name)
{
    // The header reads below stay under index 18, so this one check covers them.
    if (bytes.size() < kHeader) {
        error = name + ": too short for an image header";
        return 18;
    }
    const uint8_t idLength = bytes[0];
    const uint8_t colorMapType = bytes[1];
    const uint8_t imageType = bytes[2];
    const uint32_t w = bytes[12] | uint32_t(bytes[13]) << 8;
    const uint32_t h = bytes[14] | uint32_t(bytes[15]) << 8;
    const uint8_t depth = bytes[16];
    const bool topFirst = (bytes[17] & 0x20) != 0;
    if (colorMapType != 0 || imageType != 2 || (depth != 24 && depth != 32)) {
        error = name + ": not an uncompressed true-colour image";
        return kzvTableDamaged;
    }
    const size_t step = depth / 8;
    const size_t start = kHeader + idLength;
    // Testing start first keeps the subtraction from wrapping, and the 64-bit product cannot
    // overflow with 16-bit sides. A 16 x 16 image at 24 bits needs 768 bytes from start on.
    if (start > bytes.size() || uint64_t(w) * h * step > bytes.size() - start) {
        error = name + ": the pixels run past the end of the file";
        return kzvTableDamaged;
    }
    std::vector<uint32_t> out(size_t(w) * h);
    for (uint32_t y = 0; y < h; ++y) {
        // Rows stored bottom first are flipped: with h = 16, output row 0 reads stored row 15.
        const uint32_t row = topFirst ? y : h - 1 - y;
        for (uint32_t x = 0; x < w; ++x) {
            const uint8_t* p = bytes.data() + start + (size_t(row) * w + x) * step;
            // Pixels are stored blue, green, red, and a fourth byte is dropped: bytes 10 20 30
            // (hex) give 0x302010.
            out[size_t(y) * w + x] = uint32_t(p[2]) << 16 | uint32_t(p[1]) << 8 | p[0];
        }
    }
    width = w;
    height = h;
    pixels = std::move(out);
    return 0;
}

// Both sides must fit in 16 bits, as the header holds two bytes for each. Pixels missing from the
// vector are written as black.
std::vector<uint8_t> ZVEncodeTrueColorImage(uint32_t width, uint32_t height, const std::vector<uint32_t>& pixels)
{
    std::vector<uint8_t> bytes(kHeader, 0);
    bytes[2] = 2;
    bytes[12] = uint8_t(width), bytes[13] = uint8_t(width >> 8);
    bytes[14] = uint8_t(height), bytes[15] = uint8_t(height >> 8);
    bytes[16] = 32;
    bytes[17] = 0x28; // top row first, 8 alpha bits
    for (size_t i = 0; i < size_t(width) * height; ++i) {
        const uint32_t c = i < pixels.size() ? pixels[i] : 0;
        bytes.push_back(uint8_t(c));
        bytes.push_back(uint8_t(c >> 8));
        bytes.push_back(uint8_t(c >> 16));
        bytes.push_back(0xFF);
    }
    return bytes;
}

long ZVTerrainColorTable::LoadTable()
{
    std::unique_ptr<FSFile> file;
    std::string error;
    long result = ZVFindDataFile("textures\\ColorPalette.tga", file);
    if (result != 0 || !file) {
        std::lock_guard lock(sLock);
        sLastError = "textures\\ColorPalette.tga not found";
        // A missing file must not return 0, even when the search itself reported success.
        return result != 0 ? result : 1;
    }
    std::vector<uint8_t> bytes;
    result = ZVReadWholeFile(*file, bytes, error);
    uint32_t width = 0, height = 0;
    std::vector<uint32_t> pixels;
    if (result == 0) result = ZVParseTrueColorImage(bytes, width, height, pixels, error, "textures\\ColorPalette.tga");
    if (result == 0 && (width != kTableSide || height != kTableSide)) {
        error = "textures\\ColorPalette.tga: the palette must be 16 x 16";
        result = kzvTableDamaged;
    }
    // The lock is taken only after the file work, so readers are not held up by it. A failed load
    // changes the error text but keeps the colours loaded earlier.
    std::lock_guard lock(sLock);
    if (result != 0) {
        sLastError = error;
        return result;
    }
    sColors.assign(pixels.size(), {});
    for (size_t i = 0; i < pixels.size(); ++i) {
        sColors[i].mRed = float((pixels[i] >> 16) & 0xFF) / 255.0f;
        sColors[i].mGreen = float((pixels[i] >> 8) & 0xFF) / 255.0f;
        sColors[i].mBlue = float(pixels[i] & 0xFF) / 255.0f;
    }
    sLastError.clear();
    return 0;
}

void ZVTerrainColorTable::Clear()
{
    std::lock_guard lock(sLock);
    sColors.clear();
}

size_t ZVTerrainColorTable::GetCount()
{
    std::lock_guard lock(sLock);
    return sColors.size();
}

bool ZVTerrainColorTable::GetColor(size_t index, ZVTerrainColor& out)
{
    std::lock_guard lock(sLock);
    if (index >= sColors.size()) return false;
    out = sColors[index];
    return true;
}

size_t ZVTerrainColorTable::FindColor(float red, float green, float blue)
{
    std::lock_guard lock(sLock);
    // The comparison is exact, so it matches values made by the same division: byte 128 is stored
    // as about 0.502, and 0.5 finds nothing.
    for (size_t i = 0; i < sColors.size(); ++i)
        if (sColors[i].mRed == red && sColors[i].mGreen == green && sColors[i].mBlue == blue) return i;
    return 0;
}

std::string ZVTerrainColorTable::GetLastError()
{
    std::lock_guard lock(sLock);
    return sLastError;
}
