/*
 * Turns elevation map sources into pairs of byte buffers and, on request, writes those to disk.
 * DKBuildElevationMaps parses the sources in sorted order, samples a named shape at each grid
 * point and puts a text and a height entry into the caller's files. DKWriteElevationMaps runs that
 * build on its own local set first, so one bad source stops it before the game folder is touched.
 * Both return false with the reason in error.
 */
#include "tools/datakit/DKElevationMaps.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <filesystem>
#include <fstream>
#include <vector>

#include <toml++/toml.h>

namespace fs = std::filesystem;

namespace {

// The shapes a source may ask for, over (u, v) in [0, 1]: the sample.
int16_t Sample(const std::string& shape, double u, double v, double land, double sea)
{
    constexpr double kPi = 3.14159265358979323846;
    if (shape == "ridge") {
        // Land along the middle, falling to sea at both ends.
        const double h = std::cos(kPi * (u - 0.5)) * (0.75 + 0.25 * std::sin(2.0 * kPi * v));
        // h runs from 0 to 1 and 0.5 is the shore, with each side scaled separately. With land
        // 2000 and sea 1000, u = 0 gives h = 0 and -1000, while u = 0.5 with v = 0.25 gives h = 1
        // and 2000.
        return int16_t(std::lround(h >= 0.5 ? (h - 0.5) * 2.0 * land : (h - 0.5) * 2.0 * sea));
    }
    if (shape == "flat") return 0;
    return int16_t(std::lround(land));
}

} // namespace

bool DKBuildElevationMaps(const std::string& sourceFolder, DKFiles& files, std::string& error)
{
    const fs::path folder = fs::path(sourceFolder) / "scenarios" / "Elevation Maps";
    std::error_code failure;
    // Having no such folder is a success that adds nothing.
    if (!fs::is_directory(folder, failure)) return true;
    std::vector<fs::path> sources;
    for (const fs::directory_entry& entry : fs::directory_iterator(folder, failure))
        if (entry.is_regular_file() && entry.path().extension() == ".toml") sources.push_back(entry.path());
    // Directory order is unspecified; sorting keeps it stable which bad source is reported first.
    std::sort(sources.begin(), sources.end());
    for (const fs::path& source : sources) {
        const std::string where = "scenarios/Elevation Maps/" + source.filename().string();
        toml::table t;
        try {
            t = toml::parse_file(source.string());
        } catch (const toml::parse_error& e) {
            error = where + ": " + std::string(e.description());
            return false;
        }
        // The size text is written as given (damaged pairs are data too).
        const std::string size = t["size"].value_or(std::string());
        const int64_t columns = t["columns"].value_or(int64_t(0));
        const int64_t rows = t["rows"].value_or(int64_t(0));
        const int64_t cut = t["truncate"].value_or(int64_t(0));
        const std::string shape = t["shape"].value_or(std::string("ridge"));
        const double land = t["land"].value_or(2000.0);
        const double sea = t["sea"].value_or(1000.0);
        // The upper limits keep the reserve below at 2 MiB or less. A zero count is accepted and
        // gives an empty height file.
        if (size.empty() || columns < 0 || rows < 0 || columns > 1024 || rows > 1024 || cut < 0) {
            error = where + ": size, columns (0 to 1024), rows (0 to 1024) and truncate (0 or more) are needed";
            return false;
        }
        std::vector<uint8_t> data;
        data.reserve(size_t(columns * rows * 2));
        for (int64_t r = 0; r < rows; ++r)
            for (int64_t c = 0; c < columns; ++c) {
                // The last column lands exactly on 1: with 5 columns, c = 2 gives 0.5. A single
                // column would divide by zero, so it takes 0.
                const double u = columns > 1 ? double(c) / double(columns - 1) : 0.0;
                const double v = rows > 1 ? double(r) / double(rows - 1) : 0.0;
                // Going unsigned keeps the bit pattern for the byte split: -1000 is 0xFC18, stored
                // as 18 then FC.
                const auto s = uint16_t(Sample(shape, u, v, land, sea));
                data.push_back(uint8_t(s & 0xFF));
                data.push_back(uint8_t(s >> 8));
            }
        // The cut counts bytes, not samples, so it can split one: 12 bytes with truncate 5 leave
        // 7. The min stops the subtraction from wrapping when the cut exceeds the data.
        data.resize(data.size() - std::min(data.size(), size_t(cut)));
        const std::string base = "Scenarios\\Elevation Maps\\" + source.stem().string();
        files[base + ".txt"] = std::vector<uint8_t>(size.begin(), size.end());
        files[base + ".dat"] = std::move(data);
    }
    return true;
}

bool DKWriteElevationMaps(const std::string& sourceFolder, const std::string& gameFolder, std::string& error)
{
    DKFiles files;
    if (!DKBuildElevationMaps(sourceFolder, files, error)) return false;
    // Without sources the target folder is not created either.
    if (files.empty()) return true;
    const fs::path folder = fs::path(gameFolder) / "data" / "Scenarios" / "Elevation Maps";
    std::error_code code;
    fs::create_directories(folder, code);
    if (code) {
        error = "the elevation maps folder cannot be made: " + code.message();
        return false;
    }
    for (const auto& [key, bytes] : files) {
        // Keys use backslashes whatever the platform, so the name is cut out by hand:
        // "Scenarios\Elevation Maps\a.dat" gives "a.dat".
        const std::string name = key.substr(key.find_last_of('\\') + 1);
        std::ofstream out(folder / name, std::ios::binary | std::ios::trunc);
        out.write(reinterpret_cast<const char*>(bytes.data()), std::streamsize(bytes.size()));
        // Writing to a stream that failed to open also sets its fail state, so this catches a
        // failed open too. Files written earlier in the loop stay on disk.
        if (!out) {
            error = "the elevation map " + name + " cannot be written";
            return false;
        }
    }
    return true;
}
