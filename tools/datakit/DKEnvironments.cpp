/*
 * Compiles environment sources into binary environment files. DKBuildEnvironments walks the sorted
 * sources and hands each to Build, which parses it, lays the given values over a default
 * RTSEnvironment and lets that object serialise itself into memory. The small readers Color,
 * Float, Whole and Names leave their target alone when the key is absent, so defaults survive. Any
 * of them can throw a Fault, which DKBuildEnvironments turns into the error text and a false
 * return.
 */
#include "tools/datakit/DKEnvironments.h"

#include <algorithm>
#include <cmath>
#include <filesystem>
#include <functional>
#include <sstream>
#include <vector>

#include <toml++/toml.h>

#include "corvane/file/FSMemoryFile.h"
#include "halvenmoor/render/RTSEnvironment.h"

namespace fs = std::filesystem;

namespace {

// Carries a finished message, source name included, from any depth of the readers up to
// DKBuildEnvironments. It is not derived from std::exception, so only a handler for Fault itself
// (or a catch-all) sees it.
struct Fault {
    std::string text;
};

// Returns true only when the array was there and out was set, which lets the caller derive another
// colour from it. The three parts are gathered in c first, so a bad third number does not leave
// out half changed.
bool Color(const toml::table& t, const char* key, GEColor& out, const std::string& where)
{
    const toml::array* a = t[key].as_array();
    if (a == nullptr) return false;
    if (a->size() != 3) throw Fault{where + ": " + key + " takes three numbers (red, green, blue)"};
    float c[3];
    for (size_t i = 0; i < 3; ++i) {
        const std::optional<double> v = (*a)[i].value<double>();
        // TOML allows inf and nan as numbers, so having a value is not enough.
        if (!v || !std::isfinite(*v)) throw Fault{where + ": " + key + " holds a value that is not a finite number"};
        c[i] = float(*v);
    }
    out = GEColor(c[0], c[1], c[2]);
    return true;
}

void Float(const toml::table& t, const char* key, float& out, const std::string& where)
{
    if (!t.contains(key)) return;
    const std::optional<double> v = t[key].value<double>();
    if (!v || !std::isfinite(*v)) throw Fault{where + ": " + key + " is not a finite number"};
    out = float(*v);
}

// The range is tested on the 64-bit value before narrowing. Otherwise -1 would turn into
// 4294967295 and 4294967296 into 0; 4294967295 itself is accepted.
void Whole(const toml::table& t, const char* key, uint32_t& out, const std::string& where)
{
    if (!t.contains(key)) return;
    const std::optional<int64_t> v = t[key].value<int64_t>();
    if (!v || *v < 0 || *v > 0xFFFFFFFFll) throw Fault{where + ": " + key + " is not a whole number from 0 up"};
    out = uint32_t(*v);
}

// Passes each name with its position to put, which stores it. The count is checked before the
// first call, so the index stays inside the caller's fixed array. A shorter list leaves the
// remaining slots as they were. The length limit counts bytes, so a non-ASCII character uses up
// more than one.
void Names(const toml::table& t, const char* key, size_t count, const std::function<void(size_t, const std::string&)>& put,
           const std::string& where)
{
    const toml::array* a = t[key].as_array();
    if (a == nullptr) return;
    if (a->size() > count) throw Fault{where + ": " + key + " lists more than " + std::to_string(count) + " names"};
    for (size_t i = 0; i < a->size(); ++i) {
        const std::optional<std::string> name = (*a)[i].value<std::string>();
        if (!name || name->size() > RTSEnvironment::kMaxNameBytes) throw Fault{where + ": " + key + " holds a bad name"};
        put(i, *name);
    }
}

std::vector<uint8_t> Build(const fs::path& path, const std::string& where)
{
    toml::table t;
    try {
        t = toml::parse_file(path.string());
    } catch (const toml::parse_error& e) {
        std::ostringstream text;
        // Syntax errors carry the line of the source, as in "environments/x.toml:12: ...". The
        // later checks name the key instead.
        text << where << ":" << e.source().begin.line << ": " << e.description();
        throw Fault{text.str()};
    }
    RTSEnvironment e;
    Names(t, "textures", RTSEnvironment::kTextureCount,
          [&](size_t i, const std::string& n) { e.mTextures[i].mWantedName = UWideString(n.c_str()); }, where);
    Names(t, "sky_models", RTSEnvironment::kModelCount,
          [&](size_t i, const std::string& n) { e.mSkyModels[i].mWantedName = UWideString(n.c_str()); }, where);
    if (t.contains("caustic_prefix")) {
        const std::optional<std::string> prefix = t["caustic_prefix"].value<std::string>();
        if (!prefix) throw Fault{where + ": caustic_prefix is not text"};
        e.mCausticPrefix = UWideString(prefix->c_str());
    }
    Color(t, "first_terrain_colour", e.mFirstTerrainColor, where);
    Color(t, "fog_colour", e.mFogColor, where);
    // The fourth colour follows the second terrain colour unless the source gives its own. This
    // must come before the fourth_colour read, which then overrides the copy; the other way round
    // the copy would overwrite the explicit value.
    if (Color(t, "second_terrain_colour", e.mSecondTerrainColor, where)) e.mFourthColor = e.mSecondTerrainColor;
    Color(t, "fourth_colour", e.mFourthColor, where);
    Whole(t, "animation_period", e.mAnimationPeriod, where);
    Whole(t, "caustic_count", e.mCausticCount, where);
    Whole(t, "caustic_frame_time", e.mCausticFrameTime, where);
    Whole(t, "terrain_value", e.mTerrainValue, where);
    Float(t, "fog_end_offset", e.mFogEndOffset, where);
    Float(t, "fog_start_fraction", e.mFogStartFraction, where);
    // Lights are matched by position: the first [[light]] table fills mLights[0], and slots past
    // the last table keep their defaults. The size check keeps the index within the array.
    if (const toml::array* lights = t["light"].as_array()) {
        if (lights->size() > RTSEnvironment::kLightCount) throw Fault{where + ": more than six lights"};
        for (size_t i = 0; i < lights->size(); ++i) {
            const toml::table* l = (*lights)[i].as_table();
            if (l == nullptr) throw Fault{where + ": light " + std::to_string(i) + " is not a table"};
            // Adds the light's index, counted from 0, so a message reads "environments/x.toml
            // light 2: azimuth is not a finite number".
            const std::string at = where + " light " + std::to_string(i);
            RTSEnvironmentLightSetting& s = e.mLights[i];
            Color(*l, "ambient", s.mAmbientColor, at);
            Color(*l, "colour", s.mLightColor, at);
            Float(*l, "ambient_intensity", s.mAmbientIntensity, at);
            Float(*l, "intensity", s.mLightIntensity, at);
            Float(*l, "elevation", s.mElevation, at);
            Float(*l, "azimuth", s.mAzimuth, at);
        }
    }
    FSMemoryFile out;
    if (e.Save(out) != 0) throw Fault{where + ": the environment could not be written"};
    uint32_t length = 0;
    out.GetLength(length);
    // The bytes are copied because the memory file ends with this function.
    return std::vector<uint8_t>(out.GetData(), out.GetData() + length);
}

} // namespace

bool DKBuildEnvironments(const std::string& sourceFolder, DKFiles& files, std::string& error)
{
    const fs::path folder = fs::path(sourceFolder) / "environments";
    std::error_code failure;
    // A source tree without environments is valid and adds nothing.
    if (!fs::is_directory(folder, failure)) return true;
    std::vector<fs::path> sources;
    for (const fs::directory_entry& entry : fs::directory_iterator(folder, failure))
        if (entry.is_regular_file() && entry.path().extension() == ".toml") sources.push_back(entry.path());
    std::sort(sources.begin(), sources.end());
    try {
        for (const fs::path& source : sources) {
            const std::string where = "environments/" + source.filename().string();
            // Build runs before the key is looked up (the right side of an assignment goes first
            // since C++17), so a source that throws leaves no empty entry. Entries from sources
            // already built remain in files, so the caller must go by the return value.
            files["environments\\" + source.stem().string() + ".env"] = Build(source, where);
        }
    } catch (const Fault& fault) {
        error = fault.text;
        return false;
    }
    return true;
}
