/*
 * Paints a framed colour blend with a diamond in the middle into a 24-bit bitmap in memory, then
 * puts it in the game folder. The writing function looks for the description first, has the
 * building function parse, check and paint it into a byte vector, and touches the disk only after
 * that succeeded. A faulty description therefore leaves an earlier picture as it was. Faults set
 * the error text and come back as false through both levels.
 */
#include "tools/datakit/DKLoadingPicture.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <fstream>

#include <toml++/toml.h>

namespace fs = std::filesystem;

namespace {

using Colour = std::array<uint8_t, 3>; // red, green, blue

bool Fail(std::string& error, const std::string& text)
{
    error = text;
    return false;
}

// A missing key gives a null array and fails like a wrong length. An entry that cannot be read as
// a whole number becomes -1 and so fails the range test.
bool ReadColour(const toml::table& t, const char* key, Colour& out, const std::string& where, std::string& error)
{
    const toml::array* values = t[key].as_array();
    if (values == nullptr || values->size() != 3) return Fail(error, where + ": " + key + " is [r, g, b]");
    for (size_t i = 0; i < 3; ++i) {
        const int64_t v = (*values)[i].value_or(int64_t(-1));
        if (v < 0 || v > 255) return Fail(error, where + ": " + key + " holds numbers from 0 to 255");
        out[i] = static_cast<uint8_t>(v);
    }
    return true;
}

bool ReadNumber(const toml::table& t, const char* key, int64_t low, int64_t high, int64_t& out,
                const std::string& where, std::string& error)
{
    // A missing value becomes -1, which is below the lowest limit passed in (0 or 16), so all four
    // numbers must be given.
    out = t[key].value_or(int64_t(-1));
    if (out < low || out > high)
        return Fail(error, where + ": " + key + " is " + std::to_string(low) + " to " + std::to_string(high));
    return true;
}

void PutU16(std::vector<uint8_t>& bytes, size_t at, uint32_t value)
{
    bytes[at] = static_cast<uint8_t>(value);
    bytes[at + 1] = static_cast<uint8_t>(value >> 8);
}

void PutU32(std::vector<uint8_t>& bytes, size_t at, uint32_t value)
{
    for (size_t i = 0; i < 4; ++i) bytes[at + i] = static_cast<uint8_t>(value >> (8 * i));
}

} // namespace

bool DKBuildLoadingPicture(const std::string& sourceFile, std::vector<uint8_t>& bytes, std::string& error)
{
    toml::table t;
    try {
        t = toml::parse_file(sourceFile);
    } catch (const toml::parse_error& e) {
        return Fail(error, sourceFile + ": " + std::string(e.description()));
    }
    int64_t width = 0, height = 0, borderWidth = 0, emblemSize = 0;
    Colour top{}, bottom{}, border{}, emblem{};
    // The order matters: the limits of border_width and emblem_size come from width and height,
    // which the short circuit has checked by then. At 480 by 270 the border may be up to 67 and
    // the emblem up to 135.
    if (!ReadNumber(t, "width", 16, 2048, width, sourceFile, error) ||
        !ReadNumber(t, "height", 16, 2048, height, sourceFile, error) ||
        !ReadNumber(t, "border_width", 0, std::min(width, height) / 4, borderWidth, sourceFile, error) ||
        !ReadNumber(t, "emblem_size", 0, std::min(width, height) / 2, emblemSize, sourceFile, error) ||
        !ReadColour(t, "top", top, sourceFile, error) || !ReadColour(t, "bottom", bottom, sourceFile, error) ||
        !ReadColour(t, "border", border, sourceFile, error) || !ReadColour(t, "emblem", emblem, sourceFile, error))
        return false;

    // Bitmap rows fill whole groups of four bytes: a width of 17 needs 51 bytes and takes 52.
    const size_t rowBytes = (static_cast<size_t>(width) * 3 + 3) / 4 * 4;
    const size_t pixelBytes = rowBytes * static_cast<size_t>(height);
    // 14 bytes of file header and 40 of picture header come before the pixels. Header fields not
    // set below stay zero, as does the row padding.
    bytes.assign(54 + pixelBytes, 0);
    bytes[0] = 'B';
    bytes[1] = 'M';
    PutU32(bytes, 2, static_cast<uint32_t>(bytes.size()));
    PutU32(bytes, 10, 54);
    PutU32(bytes, 14, 40);
    PutU32(bytes, 18, static_cast<uint32_t>(width));
    PutU32(bytes, 22, static_cast<uint32_t>(height));
    PutU16(bytes, 26, 1);
    PutU16(bytes, 28, 24);
    PutU32(bytes, 34, static_cast<uint32_t>(pixelBytes));
    PutU32(bytes, 38, 2835); // 72 dots an inch
    PutU32(bytes, 42, 2835);

    const int64_t cx = width / 2, cy = height / 2;
    for (int64_t y = 0; y < height; ++y) {            // y from the top
        // The positive height in the header means bottom row first, so y = 0 goes to the last row
        // of the file.
        const size_t row = 54 + rowBytes * static_cast<size_t>(height - 1 - y);
        for (int64_t x = 0; x < width; ++x) {
            Colour c;
            const bool inBorder = x < borderWidth || y < borderWidth || x >= width - borderWidth ||
                                  y >= height - borderWidth;
            if (inBorder) {
                c = border;
            } else if (emblemSize > 0 && std::llabs(x - cx) + std::llabs(y - cy) <= emblemSize) {
                // At emblem_size 60 a pixel 40 across and 20 down from the middle is inside, one
                // 40 across and 21 down is not.
                c = emblem;
            } else {
                for (size_t k = 0; k < 3; ++k) {
                    const int64_t span = height > 1 ? height - 1 : 1;
                    // Adding half the span rounds to the nearest value: from 0 to 100 over a span
                    // of 15, y = 7 gives (700 + 7) / 15 = 47. The first and last row get the exact
                    // colours.
                    c[k] = static_cast<uint8_t>((top[k] * (span - y) + bottom[k] * y + span / 2) / span);
                }
            }
            uint8_t* pixel = &bytes[row + static_cast<size_t>(x) * 3];
            // The file keeps blue first.
            pixel[0] = c[2];
            pixel[1] = c[1];
            pixel[2] = c[0];
        }
    }
    return true;
}

bool DKWriteLoadingPicture(const std::string& sourceFolder, const std::string& gameFolder, std::string& error)
{
    const fs::path source = fs::path(sourceFolder) / "ui" / "loadscreen.toml";
    std::error_code code;
    if (!fs::exists(source, code)) return true;
    std::vector<uint8_t> bytes;
    if (!DKBuildLoadingPicture(source.string(), bytes, error)) return false;
    const fs::path target = fs::path(gameFolder) / "loadscreen.bmp";
    const fs::path temporary = fs::path(gameFolder) / "loadscreen.bmp.tmp";
    {
        std::ofstream out(temporary, std::ios::binary | std::ios::trunc);
        out.write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
        out.close();
        // Tested after closing, because buffered bytes may fail to reach the disk only then; a
        // failed open shows here too.
        if (!out) {
            fs::remove(temporary, code);
            return Fail(error, temporary.string() + ": cannot be written");
        }
    }
    fs::rename(temporary, target, code);
    if (code) {
        fs::remove(temporary, code);
        return Fail(error, target.string() + ": cannot be replaced");
    }
    return true;
}
