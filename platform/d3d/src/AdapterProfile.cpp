/*
 * Builds the description of a display adapter, with its capabilities, modes, formats and memory
 * sizes, and lets text settings override it. Defaults are set in code; each key and value then
 * goes through ApplyProfileKey, which picks the field and parses the value with the small helpers.
 * A profile text can describe several adapters, and is parsed into a separate list that replaces
 * the caller's only on success. The environment step applies the profile file first and the inline
 * settings second, so the inline ones win for the first adapter. Failures travel up as false plus
 * a message, to which the callers add the line number, path or variable name.
 */
#include "platform/d3d/AdapterProfile.h"

#include <algorithm>
#include <cctype>
#include <cstdlib>
#include <fstream>
#include <sstream>

namespace d3d {

namespace {

// Narrows the half-open range [b, e) from both ends; text of only white space gives an empty
// string. The casts matter because isspace is undefined for negative char values.
std::string Trim(const std::string& s)
{
    size_t b = 0, e = s.size();
    while (b < e && std::isspace(static_cast<unsigned char>(s[b]))) ++b;
    while (e > b && std::isspace(static_cast<unsigned char>(s[e - 1]))) --e;
    return s.substr(b, e - b);
}

std::string Lower(std::string s)
{
    for (char& c : s) c = char(std::tolower(static_cast<unsigned char>(c)));
    return s;
}

// Trims each item and drops empty ones, so "a,, b," gives "a" and "b". Callers rely on this when
// they read item[0] without checking the length.
std::vector<std::string> SplitList(const std::string& s, char sep = ',')
{
    std::vector<std::string> out;
    std::string item;
    std::istringstream in(s);
    while (std::getline(in, item, sep)) {
        item = Trim(item);
        if (!item.empty()) out.push_back(item);
    }
    return out;
}

// Reads a whole number with an optional K or M suffix: "64M" gives 64 * 1048576 = 67108864. Base 0
// lets strtoull take decimal, 0x hexadecimal and leading-zero octal, so "010" is 8. On failure out
// is left alone.
bool ParseNumber(const std::string& text, uint64_t& out)
{
    std::string s = Trim(text);
    if (s.empty()) return false;
    uint64_t scale = 1;
    char last = char(std::toupper(static_cast<unsigned char>(s.back())));
    if (last == 'K' || last == 'M') {
        scale = last == 'K' ? 1024 : 1024 * 1024;
        s.pop_back();
    }
    char* end = nullptr;
    // strtoull sets errno on overflow but doesn't clear it on success, so an old error would
    // otherwise reject a good number.
    errno = 0;
    unsigned long long v = std::strtoull(s.c_str(), &end, 0);
    // The second test catches text without digits, such as a lone "K" whose suffix was just
    // removed; the third catches trailing characters, as in "12abc".
    if (errno != 0 || end == s.c_str() || *end != '\0') return false;
    out = uint64_t(v) * scale;
    return true;
}

// Takes the same syntax as ParseNumber, suffixes included, so "4K" is 4096. Larger values are
// refused rather than cut to 32 bits.
bool ParseU32(const std::string& s, uint32_t& out)
{
    uint64_t v;
    if (!ParseNumber(s, v) || v > 0xFFFFFFFFull) return false;
    out = uint32_t(v);
    return true;
}

bool ParseBool(const std::string& s, bool& out)
{
    std::string v = Lower(Trim(s));
    if (v == "1" || v == "true" || v == "yes") out = true;
    else if (v == "0" || v == "false" || v == "no") out = false;
    else return false;
    return true;
}

// "1.1" -> major 1, minor 1; "0" -> none.
bool ParseVersion(const std::string& s, bool pixel, uint32_t& out)
{
    std::string v = Trim(s);
    if (v == "0" || v == "none") {
        out = 0;
        return true;
    }
    // The dot is required, so "1" alone is refused. Each part is limited to 255 because a shader
    // version holds major and minor in one byte each.
    size_t dot = v.find('.');
    if (dot == std::string::npos) return false;
    uint32_t major, minor;
    if (!ParseU32(v.substr(0, dot), major) || !ParseU32(v.substr(dot + 1), minor) || major > 255 ||
        minor > 255)
        return false;
    out = pixel ? PixelShaderVersion(major, minor) : VertexShaderVersion(major, minor);
    return true;
}

// Needs four numbers in the order of Rect's fields. The limit of a million either way keeps the
// narrowing to int32_t exact where long is wider.
bool ParseRect(const std::string& s, Rect& r)
{
    auto parts = SplitList(s);
    if (parts.size() != 4) return false;
    int32_t v[4];
    for (int i = 0; i < 4; ++i) {
        char* end = nullptr;
        long x = std::strtol(parts[size_t(i)].c_str(), &end, 0);
        // No separate test for missing digits is needed: the parts are never empty, so if strtol
        // reads nothing, end still points at a character and the part is refused.
        if (*end != '\0' || x < -1000000 || x > 1000000) return false;
        v[i] = int32_t(x);
    }
    r = Rect{v[0], v[1], v[2], v[3]};
    return true;
}

bool ParseFormatName(const std::string& s, Format& f)
{
    std::string v = Lower(Trim(s));
    // Tries the names in turn, ignoring case. The search starts at 1, so the format with value 0
    // can't be chosen by name.
    for (uint32_t i = 1; i < uint32_t(Format::Count); ++i)
        if (Lower(FormatName(Format(i))) == v) {
            f = Format(i);
            return true;
        }
    return false;
}

// "800x600x16@60"
bool ParseMode(const std::string& s, DisplayMode& m)
{
    // For "800x600x16@60" the part after '@' gives a refresh of 60, and the rest splits at 'x'
    // into 800, 600 and 16. Without '@' the refresh stays 0. Lowering the case first lets 'X'
    // separate as well.
    std::string v = Lower(Trim(s));
    uint32_t refresh = 0;
    size_t at = v.find('@');
    if (at != std::string::npos) {
        if (!ParseU32(v.substr(at + 1), refresh)) return false;
        v = v.substr(0, at);
    }
    auto parts = SplitList(v, 'x');
    if (parts.size() != 3) return false;
    uint32_t w, h, bits;
    if (!ParseU32(parts[0], w) || !ParseU32(parts[1], h) || !ParseU32(parts[2], bits)) return false;
    if (w == 0 || h == 0 || w > 16384 || h > 16384) return false;
    Format f;
    // The bit count alone picks the format, so 16 gives R5G6B5 and 15 gives X1R5G5B5; other
    // depths, 24 included, are refused.
    switch (bits) {
    case 32: f = Format::X8R8G8B8; break;
    case 16: f = Format::R5G6B5; break;
    case 15: f = Format::X1R5G5B5; break;
    default: return false;
    }
    m = DisplayMode{w, h, refresh, f};
    return true;
}

// A name's position is its bit number in textureOpCaps: "disable" is bit 0 and "lerp" bit 25. Keep
// the order, and change the count passed to ParseBits when the list changes.
const char* const kOpNames[] = {
    "disable", "selectarg1", "selectarg2", "modulate", "modulate2x", "modulate4x", "add",
    "addsigned", "addsigned2x", "subtract", "addsmooth", "blenddiffusealpha", "blendtexturealpha",
    "blendfactoralpha", "blendtexturealphapm", "blendcurrentalpha", "premodulate",
    "modulatealpha_addcolor", "modulatecolor_addalpha", "modulateinvalpha_addcolor",
    "modulateinvcolor_addalpha", "bumpenvmap", "bumpenvmapluminance", "dotproduct3", "multiplyadd",
    "lerp"};
// Positions are bit numbers here too, shared by the source and destination blend masks.
const char* const kBlendNames[] = {"zero", "one", "srccolor", "invsrccolor", "srcalpha",
                                   "invsrcalpha", "destalpha", "invdestalpha", "destcolor",
                                   "invdestcolor", "srcalphasat", "bothsrcalpha", "bothinvsrcalpha"};

// A list of names: "all", "none", "name" or "+name" (add), "-name" (remove),
// applied in order to the current bits; a list that starts with a plain name
// starts from none.
bool ParseBits(const std::string& s, const char* const* names, uint32_t count, uint32_t current,
               uint32_t& out)
{
    // Works on a copy, so an unknown name leaves out unchanged even when the caller passes the
    // same field as current and out. With kOpNames, "modulate,add" gives bits 3 and 6, or 0x48,
    // while "-lerp" only clears bit 25 of the current mask.
    uint32_t bits = current;
    bool first = true;
    for (const std::string& raw : SplitList(Lower(s))) {
        std::string item = raw;
        char sign = item[0] == '-' || item[0] == '+' ? item[0] : 0;
        if (sign) item = Trim(item.substr(1));
        // Shifting a 32-bit value by 32 is undefined, so a full list of 32 names needs its own
        // case.
        if (item == "all") bits = count >= 32 ? 0xFFFFFFFFu : (1u << count) - 1;
        else if (item == "none") bits = 0;
        else {
            uint32_t i = 0;
            while (i < count && item != names[i]) ++i;
            if (i == count) return false;
            // Only the first item can clear the mask this way; later plain names add to what the
            // list has built so far.
            if (first && !sign) bits = 0;
            if (sign == '-') bits &= ~(1u << i);
            else bits |= 1u << i;
        }
        first = false;
    }
    out = bits;
    return true;
}

}  // namespace

AdapterProfile DefaultAdapterProfile()
{
    AdapterProfile p;
    p.identifier.driver = "corvane-gl";
    p.identifier.description = "Corvane OpenGL Adapter";
    p.identifier.driverVersion = 0x0001000000000000ull;
    Caps& c = p.caps;
    c.presentationIntervals = Interval::Immediate | Interval::One;
    // The device cursor is drawn in colour with the picture and follows the
    // system's pointer.
    c.cursorCaps = CursorCaps::Color;
    c.devCaps = DevCaps::ExecuteSystemMemory | DevCaps::TLVertexSystemMemory |
                DevCaps::TextureVideoMemory | DevCaps::DrawPrimTLVertex |
                DevCaps::CanRenderAfterFlip | DevCaps::DrawPrimitives2Ex |
                DevCaps::HwTransformAndLight | DevCaps::HwRasterization | DevCaps::PureDevice;
    // Sets bits 0 to 12, one for each entry of kBlendNames. The destination mask below stops at
    // bit 10, leaving out "bothsrcalpha" and "bothinvsrcalpha", which Direct3D defines for the
    // source blend only.
    c.srcBlendCaps = (1u << 13) - 1;
    c.destBlendCaps = (1u << 11) - 1;
    c.zCmpCaps = c.alphaCmpCaps = 0xFF;
    c.textureFilterCaps = FilterCaps::MinPoint | FilterCaps::MinLinear | FilterCaps::MinAnisotropic |
                          FilterCaps::MipPoint | FilterCaps::MipLinear | FilterCaps::MagPoint |
                          FilterCaps::MagLinear | FilterCaps::MagAnisotropic;
    c.textureAddressCaps = 0x1F;
    c.stencilCaps = 0xFF;
    // Sets bits 0 to TexOp::Last - 1, which puts operation n at bit n - 1, as Direct3D's
    // capability bits do.
    c.textureOpCaps = (1u << TexOp::Last) - 1;
    c.maxTextureWidth = c.maxTextureHeight = 2048;
    c.maxAnisotropy = 16;
    c.maxTextureBlendStages = 8;
    c.maxSimultaneousTextures = 8;
    c.maxActiveLights = kMaxLights;
    c.maxPrimitiveCount = 0xFFFFF;
    c.maxVertexIndex = 0xFFFFFF;
    c.maxStreams = 16;
    c.maxStreamStride = 256;
    c.vertexShaderVersion = VertexShaderVersion(1, 1);
    c.maxVertexShaderConst = kMaxVertexShaderConstants;
    c.pixelShaderVersion = PixelShaderVersion(1, 4);
    c.maxPixelShaderValue = 8;
    c.maxPointSize = 64;
    // Each size is listed twice, first with 16 and then with 32 bits per pixel, which makes twelve
    // modes, all at 60 Hz.
    const uint32_t sizes[][2] = {{640, 480}, {800, 600}, {1024, 768}, {1152, 864}, {1280, 960}, {1280, 1024}};
    for (auto& s : sizes) {
        p.modes.push_back(DisplayMode{s[0], s[1], 60, Format::R5G6B5});
        p.modes.push_back(DisplayMode{s[0], s[1], 60, Format::X8R8G8B8});
    }
    // Matches the largest listed mode at 32 bits; the monitor and work area rectangles below cover
    // the same 1280 x 1024 area.
    p.desktop = DisplayMode{1280, 1024, 60, Format::X8R8G8B8};
    p.textureFormats = {Format::A8R8G8B8, Format::X8R8G8B8, Format::R5G6B5, Format::X1R5G5B5,
                        Format::A1R5G5B5, Format::A4R4G4B4, Format::DXT1, Format::DXT2,
                        Format::DXT3, Format::DXT4, Format::DXT5, Format::V8U8};
    p.depthFormats = {Format::D16, Format::D24S8, Format::D24X8, Format::D32};
    p.renderTargetFormats = {Format::A8R8G8B8, Format::X8R8G8B8, Format::R5G6B5, Format::X1R5G5B5};
    // Sizes are in bytes: 32 shifted left by 20 is 33554432, or 32 MB, for each of the three.
    p.videoMemory = p.textureMemory = p.localMemory = 32ull << 20;
    p.monitor = p.workArea = Rect{0, 0, 1280, 1024};
    p.primary = true;
    p.monitorName = "\\\\.\\DISPLAY1";
    return p;
}

// Changes one setting of p. Keys ignore case and outer spaces; values are only trimmed, so
// descriptions and names keep their capitals. Returns false with a message in error for an unknown
// key or a bad value, and leaves error alone on success.
bool ApplyProfileKey(AdapterProfile& p, const std::string& rawKey, const std::string& rawValue,
                     std::string& error)
{
    const std::string key = Lower(Trim(rawKey));
    const std::string value = Trim(rawValue);
    Caps& c = p.caps;
    bool ok = true;
    uint64_t n = 0;
    bool flag = false;
    // Sets or clears a single capability bit and keeps the others. It reports through ok, which it
    // captures by reference, and a value that isn't a boolean leaves the mask as it was.
    auto setBit = [&](uint32_t& bits, uint32_t bit) {
        ok = ParseBool(value, flag);
        if (ok) bits = flag ? (bits | bit) : (bits & ~bit);
    };
    if (key == "description") p.identifier.description = value;
    else if (key == "driver") p.identifier.driver = value;
    else if (key == "vendor") ok = ParseU32(value, p.identifier.vendorId);
    else if (key == "device") ok = ParseU32(value, p.identifier.deviceId);
    else if (key == "subsystem") ok = ParseU32(value, p.identifier.subSysId);
    else if (key == "revision") ok = ParseU32(value, p.identifier.revision);
    else if (key == "hardware_tnl") setBit(c.devCaps, DevCaps::HwTransformAndLight);
    else if (key == "hardware_rasterization") setBit(c.devCaps, DevCaps::HwRasterization);
    else if (key == "pure_device") setBit(c.devCaps, DevCaps::PureDevice);
    else if (key == "vs_version") ok = ParseVersion(value, false, c.vertexShaderVersion);
    else if (key == "ps_version") ok = ParseVersion(value, true, c.pixelShaderVersion);
    else if (key == "max_streams") ok = ParseU32(value, c.maxStreams) && c.maxStreams >= 1 && c.maxStreams <= 16;
    else if (key == "max_texture_blend_stages")
        ok = ParseU32(value, c.maxTextureBlendStages) && c.maxTextureBlendStages <= 8;
    else if (key == "max_simultaneous_textures")
        ok = ParseU32(value, c.maxSimultaneousTextures) && c.maxSimultaneousTextures <= 8;
    else if (key == "max_primitive_count") ok = ParseU32(value, c.maxPrimitiveCount);
    else if (key == "max_anisotropy") ok = ParseU32(value, c.maxAnisotropy);
    else if (key == "max_active_lights") ok = ParseU32(value, c.maxActiveLights) && c.maxActiveLights <= 8;
    else if (key == "max_texture_size") {
        // One key sets both limits, so the largest texture is square; the accepted range is 1 to
        // 16384.
        ok = ParseU32(value, c.maxTextureWidth) && c.maxTextureWidth >= 1 && c.maxTextureWidth <= 16384;
        c.maxTextureHeight = c.maxTextureWidth;
    } else if (key == "texture_ops") ok = ParseBits(value, kOpNames, 26, c.textureOpCaps, c.textureOpCaps);
    else if (key == "src_blend") ok = ParseBits(value, kBlendNames, 13, c.srcBlendCaps, c.srcBlendCaps);
    else if (key == "dest_blend") ok = ParseBits(value, kBlendNames, 13, c.destBlendCaps, c.destBlendCaps);
    else if (key == "cursor") {
        std::string v = Lower(value);
        if (v == "color") c.cursorCaps = CursorCaps::Color;
        else if (v == "mono") c.cursorCaps = CursorCaps::LowRes;
        else if (v == "none") c.cursorCaps = 0;
        else ok = false;
    } else if (key == "intervals") {
        // The list replaces the old intervals instead of editing them, so "one" alone removes
        // Immediate. An empty value gives 0.
        uint32_t bits = 0;
        for (const std::string& item : SplitList(Lower(value))) {
            if (item == "immediate") bits |= Interval::Immediate;
            else if (item == "one") bits |= Interval::One;
            else if (item == "two") bits |= Interval::Two;
            else ok = false;
        }
        c.presentationIntervals = bits;
    } else if (key == "video_memory") ok = ParseNumber(value, p.videoMemory);
    else if (key == "texture_memory") ok = ParseNumber(value, p.textureMemory);
    else if (key == "local_memory") ok = ParseNumber(value, p.localMemory);
    else if (key == "modes") {
        // Modes are collected aside, so one bad entry leaves the profile's list untouched. A good
        // list replaces the old one completely, in the order written.
        std::vector<DisplayMode> modes;
        for (const std::string& item : SplitList(value)) {
            DisplayMode m;
            if (!ParseMode(item, m)) {
                ok = false;
                break;
            }
            modes.push_back(m);
        }
        if (ok) p.modes = modes;
    } else if (key == "desktop") ok = ParseMode(value, p.desktop);
    else if (key == "formats" || key == "depth_formats") {
        // Both keys share this code: set refers to the chosen field, and the edits go to a copy
        // that is stored only if every name was valid.
        std::set<Format>& set = key == "formats" ? p.textureFormats : p.depthFormats;
        std::set<Format> result = set;
        bool replaced = false;
        for (const std::string& item : SplitList(value)) {
            bool remove = item[0] == '-';
            bool add = item[0] == '+';
            Format f;
            if (!ParseFormatName(remove || add ? item.substr(1) : item, f)) {
                ok = false;
                break;
            }
            if (remove) result.erase(f);
            else if (add) result.insert(f);
            else {
                // The first plain name clears the set wherever it stands, unlike in ParseBits. So
                // "+V8U8,DXT1,DXT3" ends with only DXT1 and DXT3, while "DXT1,+V8U8" keeps both.
                if (!replaced) result.clear();
                replaced = true;
                result.insert(f);
            }
        }
        if (ok) set = result;
    } else if (key == "monitor") ok = ParseRect(value, p.monitor);
    else if (key == "work_area") ok = ParseRect(value, p.workArea);
    else if (key == "primary") ok = ParseBool(value, p.primary);
    else if (key == "monitor_name") p.monitorName = value;
    else if (key == "fail_caps") ok = ParseBool(value, p.failCaps);
    else if (key == "fail_identifier") ok = ParseBool(value, p.failIdentifier);
    else {
        error = "unknown adapter profile key \"" + rawKey + "\"";
        return false;
    }
    (void)n;
    if (!ok) error = "bad value \"" + value + "\" for adapter profile key \"" + key + "\"";
    return ok;
}

// Entries already in out serve as starting values for the adapters in the text, matched by
// position; base is used for adapters beyond them. On failure out is unchanged, and error gives
// the line, counted from 1 with blank and comment lines included.
bool ParseAdapterProfiles(const std::string& text, const AdapterProfile& base,
                          std::vector<AdapterProfile>& out, std::string& error)
{
    std::vector<AdapterProfile> result;
    std::istringstream in(text);
    std::string line;
    int number = 0;
    while (std::getline(in, line)) {
        ++number;
        size_t hash = line.find('#');
        // The cut comes before the line is split, so a value can't contain '#'.
        if (hash != std::string::npos) line.resize(hash);
        line = Trim(line);
        if (line.empty()) continue;
        if (Lower(line) == "[adapter]") {
            // result.size() is the index of the adapter about to be added. With one existing
            // profile, the first [adapter] starts from out[0] and the second from base.
            result.push_back(out.size() > result.size() ? out[result.size()] : base);
            continue;
        }
        // Splits at the first '=', so a value may itself contain that character.
        size_t eq = line.find('=');
        if (eq == std::string::npos) {
            error = "line " + std::to_string(number) + ": expected key = value";
            return false;
        }
        // Settings before any [adapter] line belong to the first adapter. An [adapter] line after
        // them therefore opens the second one.
        if (result.empty()) result.push_back(out.empty() ? base : out[0]);
        std::string message;
        if (!ApplyProfileKey(result.back(), line.substr(0, eq), line.substr(eq + 1), message)) {
            error = "line " + std::to_string(number) + ": " + message;
            return false;
        }
    }
    // Adapters the text did not mention stay as they were.
    for (size_t i = result.size(); i < out.size(); ++i) result.push_back(out[i]);
    out = std::move(result);
    return true;
}

// An empty variable counts as unset. With neither variable set, profiles is left as it was, even
// if empty, and the result is true.
bool ApplyProfileEnvironment(std::vector<AdapterProfile>& profiles, std::string& error)
{
    // A copy rather than a reference, because the parse below replaces the contents of profiles
    // while base is still needed afterwards.
    const AdapterProfile base = profiles.empty() ? DefaultAdapterProfile() : profiles[0];
    if (const char* path = std::getenv("CORVANE_D3D_PROFILE"); path && *path) {
        // Binary mode may leave a carriage return at the end of each line; Trim removes it during
        // parsing.
        std::ifstream file(path, std::ios::binary);
        if (!file) {
            error = std::string("cannot read the adapter profile file ") + path;
            return false;
        }
        std::ostringstream text;
        text << file.rdbuf();
        if (!ParseAdapterProfiles(text.str(), base, profiles, error)) {
            error = std::string(path) + ": " + error;
            return false;
        }
    }
    if (const char* inline_ = std::getenv("CORVANE_D3D_ADAPTER"); inline_ && *inline_) {
        if (profiles.empty()) profiles.push_back(base);
        // Semicolons separate the settings because values such as mode lists use commas:
        // "modes=640x480x16,800x600x16;primary=0" is two settings. They go to the first adapter
        // only.
        for (const std::string& item : SplitList(inline_, ';')) {
            size_t eq = item.find('=');
            if (eq == std::string::npos) {
                error = "CORVANE_D3D_ADAPTER: expected key=value in \"" + item + "\"";
                return false;
            }
            if (!ApplyProfileKey(profiles[0], item.substr(0, eq), item.substr(eq + 1), error)) {
                error = "CORVANE_D3D_ADAPTER: " + error;
                return false;
            }
        }
    }
    return true;
}

}  // namespace d3d
