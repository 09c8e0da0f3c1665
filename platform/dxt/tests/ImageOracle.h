/*
 * Builds test pictures and passes images to and from a Python script through files and shell
 * commands. The raw format written by WriteRaw and parsed by ReadRaw carries pixels in both
 * directions: OracleEncode writes a raw file and has the script turn it into the wanted format,
 * while OracleDecode has the script produce a raw file and loads it. Intermediate files land
 * beside the file under test, so a ScratchFolder clears them away with everything else.
 * MaxDifference then compares two buffers byte by byte.
 */
#pragma once
// Test support: runs the independent image reader and writer (Pillow, through
// image_oracle.py beside this file) on files in a scratch folder, and keeps
// RGBA pixel buffers for comparisons.

#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include <unistd.h>

namespace imagetest {

struct RGBAImage {
    uint32_t width = 0;
    uint32_t height = 0;
    std::vector<uint8_t> rgba;  // rows top to bottom

    // No bounds check, so x and y must lie inside the image. With width 3, pixel (1, 2) starts at
    // byte (2 * 3 + 1) * 4 = 28.
    uint8_t* At(uint32_t x, uint32_t y) { return rgba.data() + (size_t(y) * width + x) * 4; }
    const uint8_t* At(uint32_t x, uint32_t y) const { return rgba.data() + (size_t(y) * width + x) * 4; }
};

// A deterministic test picture: gradients, a checker and varying alpha, so
// that flips, channel swaps and row offsets all show.
inline RGBAImage MakePattern(uint32_t width, uint32_t height, bool withAlpha)
{
    RGBAImage image{width, height, std::vector<uint8_t>(size_t(width) * height * 4)};
    uint32_t seed = 12345;
    for (uint32_t y = 0; y < height; ++y)
        for (uint32_t x = 0; x < width; ++x) {
            // Unsigned wraparound keeps this sequence the same on every run and platform.
            seed = seed * 1103515245u + 12345u;
            uint8_t* p = image.At(x, y);
            // Dividing by width - 1 makes the last column reach 255: width 5 gives 0, 63, 127,
            // 191, 255. A one-pixel side divides by 1 instead of 0.
            p[0] = uint8_t(x * 255 / (width > 1 ? width - 1 : 1));
            p[1] = uint8_t(y * 255 / (height > 1 ? height - 1 : 1));
            // Both 200 and 40 have their low three bits clear, so the XOR only adds noise of 0 to
            // 7 and the checker stays at 200-207 against 40-47.
            p[2] = uint8_t(((x / 4 + y / 4) % 2) ? 200 : 40) ^ uint8_t((seed >> 16) & 7);
            p[3] = withAlpha ? uint8_t((x * 7 + y * 13) & 0xFF) : 255;
        }
    return image;
}

inline std::vector<uint8_t> ReadBytes(const std::filesystem::path& path)
{
    std::ifstream in(path, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

inline void WriteBytes(const std::filesystem::path& path, const std::vector<uint8_t>& bytes)
{
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out.write(reinterpret_cast<const char*>(bytes.data()), std::streamsize(bytes.size()));
}

// A scratch folder removed with the object.
class ScratchFolder {
public:
    ScratchFolder()
    {
        std::string pattern = (std::filesystem::temp_directory_path() / "corvane-image-XXXXXX").string();
        // mkdtemp fills in the X characters in place. On failure mPath stays empty, which the
        // destructor takes as nothing to remove.
        if (mkdtemp(pattern.data()) != nullptr) mPath = pattern;
    }
    ~ScratchFolder()
    {
        std::error_code ignored;
        if (!mPath.empty()) std::filesystem::remove_all(mPath, ignored);
    }
    // A copy would remove the same folder a second time, while the other object still uses it.
    ScratchFolder(const ScratchFolder&) = delete;
    ScratchFolder& operator=(const ScratchFolder&) = delete;
    const std::filesystem::path& Path() const { return mPath; }
    std::filesystem::path operator/(const char* name) const { return mPath / name; }

private:
    std::filesystem::path mPath;
};

inline std::string OracleScript()
{
    const char* source = std::getenv("CORVANE_SOURCE_DIR");
    return std::string(source != nullptr ? source : ".") + "/platform/dxt/tests/image_oracle.py";
}

inline bool RunOracle(const std::string& arguments)
{
    const std::string command = "/usr/bin/python3 '" + OracleScript() + "' " + arguments;
    return std::system(command.c_str()) == 0;
}

inline void WriteRaw(const std::filesystem::path& path, const RGBAImage& image)
{
    // The header is width then height, four bytes each, lowest byte first: a width of 300 is
    // stored as 44, 1, 0, 0.
    std::vector<uint8_t> bytes(8);
    for (int i = 0; i < 4; ++i) {
        bytes[i] = uint8_t(image.width >> (8 * i));
        bytes[4 + i] = uint8_t(image.height >> (8 * i));
    }
    bytes.insert(bytes.end(), image.rgba.begin(), image.rgba.end());
    WriteBytes(path, bytes);
}

inline bool ReadRaw(const std::filesystem::path& path, RGBAImage& image)
{
    const std::vector<uint8_t> bytes = ReadBytes(path);
    // A file that cannot be opened reads as zero bytes and so fails here too.
    if (bytes.size() < 8) return false;
    image.width = bytes[0] | bytes[1] << 8 | bytes[2] << 16 | uint32_t(bytes[3]) << 24;
    image.height = bytes[4] | bytes[5] << 8 | bytes[6] << 16 | uint32_t(bytes[7]) << 24;
    // The size must match exactly. On a mismatch width and height are already overwritten while
    // rgba keeps its old content, so use the image only after true.
    if (bytes.size() != 8 + size_t(image.width) * image.height * 4) return false;
    image.rgba.assign(bytes.begin() + 8, bytes.end());
    return true;
}

// Pillow's reading of a file.
inline bool OracleDecode(const std::filesystem::path& file, RGBAImage& image)
{
    const std::filesystem::path raw = file.string() + ".oracle.raw";
    // The raw file is read only if the script succeeded, so a leftover from an earlier call is not
    // taken for a new result.
    return RunOracle("decode '" + file.string() + "' '" + raw.string() + "'") && ReadRaw(raw, image);
}

// Pillow's writing of a file; `options` as image_oracle.py takes them.
inline bool OracleEncode(const RGBAImage& image, const std::filesystem::path& file, const std::string& format,
                         const std::string& options = "")
{
    const std::filesystem::path raw = file.string() + ".source.raw";
    WriteRaw(raw, image);
    return RunOracle("encode '" + raw.string() + "' '" + file.string() + "' " + format + " " + options);
}

// Largest difference of any channel (alpha included when `alpha`).
inline int MaxDifference(const RGBAImage& a, const RGBAImage& b, bool alpha = true)
{
    int worst = 0;
    // Only the length common to both buffers is compared, and an empty buffer gives 0, so callers
    // must check the dimensions separately.
    for (size_t i = 0; i < a.rgba.size() && i < b.rgba.size(); ++i) {
        if (!alpha && i % 4 == 3) continue;
        const int d = std::abs(int(a.rgba[i]) - int(b.rgba[i]));
        if (d > worst) worst = d;
    }
    return worst;
}

} // namespace imagetest
