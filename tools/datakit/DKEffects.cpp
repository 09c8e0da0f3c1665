/*
 * Turns the TOML descriptions of effects, their pictures and sounds into finished game files held
 * in memory. DKBuildEffects walks the source folders in a fixed order, parses each description,
 * fills a record or draws and synthesizes the data, and stores the bytes in the caller's DKFiles
 * under a backslash path. The small readers at the top check every value and throw a Fault naming
 * the file and field; DKBuildEffects catches it and returns its text as the error. Pictures,
 * samples and noise are computed from the description alone.
 */
#include "tools/datakit/DKEffects.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <filesystem>
#include <functional>
#include <map>
#include <sstream>
#include <string>
#include <utility>
#include <vector>

#include <sndfile.h>
#include <toml++/toml.h>

#include "corvane/file/FSMemoryFile.h"
#include "corvane/graphics/GEImageFile.h"
#include "halvenmoor/effects/RTSEffect.h"
#include "halvenmoor/tables/RTSSound.h"

namespace fs = std::filesystem;

namespace {

// The one exception type the readers here throw. Its text already says where the trouble is,
// because callers pass a growing "where" string down, such as "effects/fire.toml child 0: size".
struct Fault {
    std::string text;
};

// toml++ also hands out a whole number as a double, so 3 and 3.0 both pass. The finite test is
// needed because TOML itself allows inf and nan.
double Number(const toml::node& n, const std::string& where)
{
    const std::optional<double> v = n.value<double>();
    if (!v || !std::isfinite(*v)) throw Fault{where + " is not a finite number"};
    return *v;
}

// Reads as a signed 64-bit value first, so that -1 or 4294967296 is refused here and not wrapped
// by the cast to 32 bits. 4294967295 is the largest value let through.
uint32_t Whole(const toml::node& n, const std::string& where)
{
    const std::optional<int64_t> v = n.value<int64_t>();
    if (!v || *v < 0 || *v > 0xFFFFFFFFll) throw Fault{where + " is not a whole number from 0 up"};
    return uint32_t(*v);
}

// Asks is_boolean() first, since toml++ would otherwise convert an integer to a bool and accept 1
// for true.
uint8_t Flag(const toml::node& n, const std::string& where)
{
    const std::optional<bool> v = n.is_boolean() ? n.value<bool>() : std::nullopt;
    if (!v) throw Fault{where + " is not true or false"};
    return *v ? 1 : 0;
}

// The limit counts bytes, not characters, so a name with multi-byte UTF-8 letters reaches it
// sooner.
std::string Text(const toml::node& n, const std::string& where)
{
    const std::optional<std::string> v = n.value<std::string>();
    if (!v || v->size() > 64) throw Fault{where + " is not a name of at most 64 bytes"};
    return *v;
}

const toml::table& Table(const toml::node& n, const std::string& where)
{
    const toml::table* t = n.as_table();
    if (t == nullptr) throw Fault{where + " is not a table"};
    return *t;
}

// Records: {start, end, start_range, end_range, curve} and {base, range};
// a bare number is a constant.
void Animated(const toml::node& n, RTSEffectAnimatedFloat& out, const std::string& where)
{
    // The short form: size = 5 gives start 5, end 5, both ranges 0 and the constant curve.
    if (n.is_number()) {
        out = {float(Number(n, where)), float(Number(n, where)), 0.0f, 0.0f, kCurveConstant};
        return;
    }
    // The long form sets just the keys that are present; a field left out keeps what the record
    // held before. An unknown key throws, so a misspelt one cannot pass unnoticed.
    for (const auto& [key, value] : Table(n, where)) {
        const std::string k(key.str()), at = where + "." + k;
        if (k == "start") out.mStart = float(Number(value, at));
        else if (k == "end") out.mEnd = float(Number(value, at));
        else if (k == "start_range") out.mStartRange = float(Number(value, at));
        else if (k == "end_range") out.mEndRange = float(Number(value, at));
        else if (k == "curve") out.mCurve = Whole(value, at);
        else throw Fault{at + " is not a field of an animated value"};
    }
}

// The whole-number twin of the overload above. Which of the two runs is decided by the type of the
// member passed in, so a field changed from float to integer needs no change at its table entry,
// but fractions and negative values are then refused.
void Animated(const toml::node& n, RTSEffectAnimatedInteger& out, const std::string& where)
{
    if (n.is_number()) {
        const uint32_t v = Whole(n, where);
        out = {v, v, 0, 0, kCurveConstant};
        return;
    }
    for (const auto& [key, value] : Table(n, where)) {
        const std::string k(key.str()), at = where + "." + k;
        if (k == "start") out.mStart = Whole(value, at);
        else if (k == "end") out.mEnd = Whole(value, at);
        else if (k == "start_range") out.mStartRange = Whole(value, at);
        else if (k == "end_range") out.mEndRange = Whole(value, at);
        else if (k == "curve") out.mCurve = Whole(value, at);
        else throw Fault{at + " is not a field of an animated value"};
    }
}

// The reader is passed in, so one body serves both float and whole-number records; `read` must
// throw on a bad value by itself. A bare number means no spread: gravity = 9.8 gives base 9.8 and
// range 0.
template <typename Record, typename Read>
void Random(const toml::node& n, Record& out, const std::string& where, Read read)
{
    if (n.is_number()) {
        out.mBase = read(n, where);
        out.mRange = 0;
        return;
    }
    for (const auto& [key, value] : Table(n, where)) {
        const std::string k(key.str()), at = where + "." + k;
        if (k == "base") out.mBase = read(value, at);
        else if (k == "range") out.mRange = read(value, at);
        else throw Fault{at + " is not a field of a random value"};
    }
}

// Goes by position and wants exactly three entries, each a finite number. No range is enforced
// here, which lets the orientation setter read its three angles through the same function.
GEColor Colour(const toml::node& n, const std::string& where)
{
    const toml::array* a = n.as_array();
    if (a == nullptr || a->size() != 3) throw Fault{where + " takes three numbers (red, green, blue)"};
    return GEColor(float(Number((*a)[0], where)), float(Number((*a)[1], where)), float(Number((*a)[2], where)));
}

using Setter = std::function<void(RTSEffect&, const toml::node&, const std::string&)>;

// These macros each expand to one entry of the map below: the key in the TOML file and a lambda
// without captures that writes one member. The last lambda argument is the "where" text for error
// messages.
#define ANIM(key, member) {key, [](RTSEffect& e, const toml::node& n, const std::string& w) { Animated(n, e.member, w); }}
#define RANDF(key, member)                                                                                          \
    {key, [](RTSEffect& e, const toml::node& n, const std::string& w) {                                            \
         Random(n, e.member, w, [](const toml::node& v, const std::string& a) { return float(Number(v, a)); });     \
     }}
// Whole is passed directly as the reader, while RANDF needs a lambda because Number returns a
// double that has to be narrowed to float.
#define RANDI(key, member)                                                                                          \
    {key, [](RTSEffect& e, const toml::node& n, const std::string& w) { Random(n, e.member, w, Whole); }}
#define FLAG(key, member) {key, [](RTSEffect& e, const toml::node& n, const std::string& w) { e.member = Flag(n, w); }}
#define WORD(key, member) {key, [](RTSEffect& e, const toml::node& n, const std::string& w) { e.member = Whole(n, w); }}
#define REAL(key, member)                                                                                           \
    {key, [](RTSEffect& e, const toml::node& n, const std::string& w) { e.member = float(Number(n, w)); }}
#define NAME(key, member)                                                                                           \
    {key, [](RTSEffect& e, const toml::node& n, const std::string& w) { e.member = Text(n, w).c_str(); }}

// Maps each TOML key to the code that stores it; a new effect field becomes readable by adding an
// entry here. Keys must be unique, because a map built from a list keeps the first of two equal
// keys and silently drops the second. tile_limit is capped before the cast to one byte, so 300
// becomes 255 and does not wrap to 44.
const std::map<std::string, Setter>& Setters()
{
    // Built on the first call and shared from then on, since Fill looks up a setter for nearly
    // every key it meets.
    static const std::map<std::string, Setter> setters = {
        NAME("title", mTitle), NAME("model", mModelName), NAME("sound", mSoundName), NAME("texture", mTextureName),
        {"orientation",
         [](RTSEffect& e, const toml::node& n, const std::string& w) {
             const GEColor c = Colour(n, w); // three numbers: yaw, pitch, roll
             e.mOrientation = GEOrientation(c.GetRed(), c.GetGreen(), c.GetBlue());
         }},
        ANIM("emit_interval", mEmitInterval), ANIM("emit_count", mEmitCount), ANIM("emit_speed", mEmitSpeed),
        ANIM("offset_x", mOffsetX), ANIM("offset_y", mOffsetY), ANIM("offset_z", mOffsetZ),
        ANIM("offset_spin", mOffsetSpin), ANIM("spin", mSpin), ANIM("size", mSize), ANIM("opacity", mOpacity),
        {"start_colour", [](RTSEffect& e, const toml::node& n, const std::string& w) { e.mStartColor = Colour(n, w); }},
        {"end_colour", [](RTSEffect& e, const toml::node& n, const std::string& w) { e.mEndColor = Colour(n, w); }},
        REAL("start_variation", mStartVariation), REAL("end_variation", mEndVariation),
        WORD("start_colour_source", mStartColorSource), WORD("end_colour_source", mEndColorSource),
        WORD("colour_curve", mColorCurve), RANDF("wind_push", mWindPush), RANDF("bounce", mBounce),
        RANDF("shake_amplitude", mShakeAmplitude), RANDF("shake_radius", mShakeRadius), RANDF("drag", mDrag),
        RANDF("ground_height", mGroundHeight), RANDF("gravity", mGravity), RANDI("start_delay", mStartDelay),
        RANDI("lifetime", mLifetime), RANDI("first_emit_delay", mFirstEmitDelay), REAL("spread", mSpread),
        REAL("health_threshold", mHealthThreshold), WORD("frame_time", mFrameTime),
        WORD("crowd_threshold", mCrowdThreshold), WORD("blend_mode", mBlendMode),
        WORD("orientation_mode", mOrientationMode), WORD("geometry_kind", mGeometryKind),
        WORD("billboard_mode", mBillboardMode), WORD("update_kind", mUpdateKind), WORD("placement", mPlacement),
        WORD("detail_level", mDetailLevel), WORD("priority", mPriority),
        {"tile_limit",
         [](RTSEffect& e, const toml::node& n, const std::string& w) { e.mTileLimit = uint8_t(std::min(Whole(n, w), 255u)); }},
        FLAG("distance_detail", mDistanceDetail), FLAG("always_visible", mAlwaysVisible),
        FLAG("animate_model", mAnimateModel), FLAG("hits_unit", mHitsUnit), FLAG("hits_ground", mHitsGround),
        FLAG("absolute_spin", mAbsoluteSpin), FLAG("depth_write", mDepthWrite), FLAG("emit_on_impact", mEmitOnImpact),
        FLAG("emitter", mEmitter), FLAG("end_on_unit", mEndOnUnit), FLAG("end_on_ground", mEndOnGround),
        FLAG("end_with_unit", mEndWithUnit), FLAG("end_when_healed", mEndWhenHealed),
        FLAG("distance_scaled_emission", mDistanceScaledEmission), FLAG("moving_geometry", mMovingGeometry),
        FLAG("looping_sound", mLoopingSound), FLAG("counts_on_unit", mCountsOnUnit), FLAG("optional", mOptional),
        FLAG("set_marker", mSetMarker), FLAG("endless", mEndless), FLAG("ignore_view", mIgnoreView),
        FLAG("always_in_view", mAlwaysInView), FLAG("emit_unseen", mEmitUnseen),
        FLAG("interpolate_frames", mInterpolateFrames), FLAG("follow_ground", mFollowGround),
        FLAG("play_sound", mPlaySound), FLAG("attached", mAttached), FLAG("draw_model", mDrawModel),
        FLAG("visible", mVisible), FLAG("draw_while_switched_a", mDrawWhileSwitchedA),
        FLAG("draw_while_switched_b", mDrawWhileSwitchedB), FLAG("ignore_unit_view", mIgnoreUnitView),
    };
    return setters;
}

// Fills one effect from its table and calls itself for each [[child]]. Fields go through
// Setters(); "child" is handled here because it needs the depth count and the ownership steps. If
// anything throws, `e` is left partly filled and whoever created it must release it.
void Fill(RTSEffect& e, const toml::table& t, const std::string& where, int depth)
{
    // The root comes in at depth 0, so kMaxDepth levels of children below it are accepted and the
    // next one is refused. The check also bounds the recursion.
    if (depth > int(RTSEffect::kMaxDepth)) throw Fault{where + ": children nest too deep"};
    for (const auto& [key, value] : t) {
        const std::string k(key.str());
        if (k == "child") {
            const toml::array* children = value.as_array();
            if (children == nullptr) throw Fault{where + ": child is not a list of tables ([[child]])"};
            for (size_t i = 0; i < children->size(); ++i) {
                // Until AddChild the new child belongs to this loop alone, so a Fault from its own
                // fields or from a deeper child must release it before travelling on. Each level
                // frees its own unfinished child this way, and the root is freed by
                // DKBuildEffects.
                auto* child = new RTSEffect();
                try {
                    Fill(*child, Table((*children)[i], where + " child " + std::to_string(i)),
                         where + " child " + std::to_string(i), depth + 1);
                } catch (...) {
                    child->Release();
                    throw;
                }
                // The child is complete before it is linked, so the parent never holds a half-read
                // one. Dereference then gives up this function's own hold; `child` must not be
                // used after it.
                child->SetParent(&e);
                e.AddChild(child);
                child->Dereference();
            }
            continue;
        }
        // find() rather than operator[], as the map is const and an unknown key has to become an
        // error.
        auto setter = Setters().find(k);
        if (setter == Setters().end()) throw Fault{where + ": " + k + " is not a field of an effect"};
        setter->second(e, value, where + ": " + k);
    }
}

// Makes a copy, because the memory file is a local of the caller and its buffer ends with it,
// while the bytes go on into DKFiles.
std::vector<uint8_t> Bytes(FSMemoryFile& out)
{
    uint32_t length = 0;
    out.GetLength(length);
    return std::vector<uint8_t>(out.GetData(), out.GetData() + length);
}

// Turns the parser's own exception into a Fault with the line number, giving a text like
// "sounds/horn.toml:12: ..." that reaches the caller the same way as any other error.
toml::table Parse(const fs::path& path, const std::string& where)
{
    try {
        return toml::parse_file(path.string());
    } catch (const toml::parse_error& e) {
        std::ostringstream text;
        text << where << ":" << e.source().begin.line << ": " << e.description();
        throw Fault{text.str()};
    }
}

// Lists the .toml files directly in the folder, without going into subfolders. A folder that does
// not exist gives an empty list and no error, so a kit without sounds, for example, still builds.
std::vector<fs::path> Sources(const fs::path& folder)
{
    std::vector<fs::path> sources;
    std::error_code failure;
    if (!fs::is_directory(folder, failure)) return sources;
    for (const fs::directory_entry& entry : fs::directory_iterator(folder, failure))
        if (entry.is_regular_file() && entry.path().extension() == ".toml") sources.push_back(entry.path());
    // Directory order differs between systems; sorting makes the order of work, and therefore
    // which error is reported first, the same everywhere.
    std::sort(sources.begin(), sources.end());
    return sources;
}

// Low byte first, as RIFF files want it, whatever the byte order of the machine: 0x1234 is written
// as 34 12. Bits above the lowest 16 are dropped.
void Put16(std::vector<uint8_t>& b, uint32_t v)
{
    b.push_back(uint8_t(v));
    b.push_back(uint8_t(v >> 8));
}

void Put32(std::vector<uint8_t>& b, uint32_t v)
{
    Put16(b, v & 0xFFFF);
    Put16(b, v >> 16);
}

// Checks the whole text before std::stoul, which would stop quietly at the first bad digit, accept
// a sign, or throw an exception that is not a Fault. "#ff8000" gives 0xFF8000; the top byte stays
// 0 for the alpha added later.
uint32_t ColourWord(const toml::node& n, const std::string& where)
{
    const std::optional<std::string> text = n.value<std::string>();
    if (!text || text->size() != 7 || (*text)[0] != '#' ||
        text->find_first_not_of("0123456789abcdefABCDEF", 1) != std::string::npos)
        throw Fault{where + " is a \"#rrggbb\" text"};
    return uint32_t(std::stoul(text->substr(1), nullptr, 16));
}

// A picture drawn from a list of shapes over a clear ground, each in its
// colour and `opacity` (1 unless given), later ones over earlier ones: "box" (filled rectangle),
// "frame" (its outline, `width` pixels), "disc" and "ring" (in the
// rectangle's inner circle), "bar" (a line `width` wide from the
// rectangle's first corner to its second).
std::vector<uint32_t> DrawShapeList(const toml::table& t, uint32_t size, const std::string& where)
{
    // Zero is alpha 0, so whatever no shape covers stays clear.
    std::vector<uint32_t> pixels(size_t(size) * size, 0u);
    const toml::array* shapes = t["shape"].as_array();
    if (shapes == nullptr) throw Fault{where + ": a shape list needs [[shape]] entries"};
    size_t index = 0;
    for (const toml::node& node : *shapes) {
        // Shapes are counted from 1 in messages, children of an effect from 0.
        const std::string at = where + ": shape " + std::to_string(++index);
        const toml::table* shape = node.as_table();
        if (shape == nullptr) throw Fault{at + " is a table"};
        const std::string kind = (*shape)["kind"].value_or(std::string());
        const toml::array* box = (*shape)["at"].as_array();
        if (box == nullptr || box->size() != 4) throw Fault{at + ": at is [x, y, width, height]"};
        double r[4];
        for (size_t i = 0; i < 4; ++i) {
            const std::optional<double> v = (*box)[i].value<double>();
            // The bound of 4096 either way lets a shape start or end outside the picture while
            // keeping the coordinates small; the loop limits below cut it to the picture.
            if (!v || !std::isfinite(*v) || std::fabs(*v) > 4096.0) throw Fault{at + ": at holds numbers"};
            r[i] = *v;
        }
        const double width = (*shape)["width"].value_or(2.0);
        if (!std::isfinite(width) || width <= 0.0 || width > 256.0) throw Fault{at + ": width is above 0"};
        const uint32_t colour = shape->contains("colour") ? ColourWord(*shape->get("colour"), at + ": colour") : 0xFFFFFFu;
        const double opacity = (*shape)["opacity"].value_or(1.0);
        if (!std::isfinite(opacity) || opacity < 0.0 || opacity > 1.0) throw Fault{at + ": opacity is from 0 to 1"};
        // Opacity moves into the top byte: 0.5 gives lround(127.5) = 128, so 0x80000000.
        const uint32_t alpha = uint32_t(std::lround(opacity * 255.0)) << 24;
        // The last two numbers of `at` are a size, not a corner: [10, 20, 30, 40] runs from (10,
        // 20) to (40, 60).
        const double x0 = r[0], y0 = r[1], x1 = r[0] + r[2], y1 = r[1] + r[3];
        // The radius comes from the shorter side, so a disc in a 40 by 20 rectangle has radius 10
        // and sits in the middle.
        const double cx = (x0 + x1) / 2.0, cy = (y0 + y1) / 2.0, radius = std::min(r[2], r[3]) / 2.0;
        // Each kind supplies only a test whether a point lies in the shape; one loop below then
        // serves them all. The lambdas capture by copy and test pixel centres.
        std::function<bool(double, double)> inside;
        if (kind == "box")
            inside = [=](double x, double y) { return x >= x0 && x < x1 && y >= y0 && y < y1; };
        else if (kind == "frame")
            inside = [=](double x, double y) {
                return x >= x0 && x < x1 && y >= y0 && y < y1 &&
                       (x < x0 + width || x >= x1 - width || y < y0 + width || y >= y1 - width);
            };
        else if (kind == "disc")
            inside = [=](double x, double y) { return std::hypot(x - cx, y - cy) <= radius; };
        else if (kind == "ring")
            inside = [=](double x, double y) {
                const double d = std::hypot(x - cx, y - cy);
                // The ring grows inward from the radius. With a width of at least the radius the
                // inner bound is 0 or less and the ring becomes a full disc.
                return d <= radius && d >= radius - width;
            };
        else if (kind == "bar")
            inside = [=](double x, double y) {
                // `length` is the squared length, which is what the projection divides by.
                const double dx = x1 - x0, dy = y1 - y0, length = dx * dx + dy * dy;
                // Finds the nearest point on the line as a share f from 0 to 1. For at = [10, 10,
                // 20, 0] and width 4, the point (20, 11.5) gives f = 200 / 400 = 0.5, nearest
                // point (20, 10), distance 1.5, so it is inside. Clamping f rounds the ends, and a
                // bar of length 0 becomes a dot instead of dividing by zero.
                const double f = length > 0.0 ? std::clamp(((x - x0) * dx + (y - y0) * dy) / length, 0.0, 1.0) : 0.0;
                return std::hypot(x - (x0 + f * dx), y - (y0 + f * dy)) <= width / 2.0;
            };
        else
            throw Fault{at + ": kind is one of box, frame, disc, ring, bar"};
        // Clamps before the cast, because converting a negative double to an unsigned integer is
        // undefined. It also keeps both loops within 0 to size, so the pixel index cannot leave
        // the buffer.
        const auto first = [size](double v) { return uint32_t(std::clamp(std::floor(v), 0.0, double(size))); };
        // A bar reaches half its width beyond its two corners, so its search area has to be larger
        // than the rectangle.
        const double pad = kind == "bar" ? width : 0.0;
        // min and max are needed for bars, which may run backwards: [40, 40, -20, 0] draws from x
        // 40 to x 20, while the other kinds cover nothing with a negative size. A hit replaces the
        // whole pixel, alpha included, with no mixing, so a later shape of opacity 0 cuts a clear
        // hole into earlier ones.
        for (uint32_t y = first(std::min(y0, y1) - pad); y < first(std::max(y0, y1) + pad + 1.0); ++y)
            for (uint32_t x = first(std::min(x0, x1) - pad); x < first(std::max(x0, x1) + pad + 1.0); ++x)
                if (inside(x + 0.5, y + 0.5)) pixels[size_t(y) * size + x] = alpha | (colour & 0xFFFFFFu);
    }
    return pixels;
}

} // namespace

// Every pixel gets the same colour and the picture lives in the alpha channel alone, so even fully
// clear pixels carry the colour. The name "shapes" is not known here; DKBuildEffects sends it to
// DrawShapeList instead.
std::vector<uint32_t> DKDrawEffectTexture(const std::string& kind, uint32_t size, uint32_t colour)
{
    std::vector<uint32_t> pixels(size_t(size) * size);
    for (uint32_t y = 0; y < size; ++y) {
        for (uint32_t x = 0; x < size; ++x) {
            // Centred coordinates in -1..1.
            const double u = (x + 0.5) / size * 2.0 - 1.0, v = (y + 0.5) / size * 2.0 - 1.0;
            // Distance from the centre: 1 at the middle of each edge and about 1.41 in the
            // corners, so kinds that fade with 1 - r leave the corners clear.
            const double r = std::sqrt(u * u + v * v);
            double a = 0.0;
            // The exponents set how tight a kind is: at r = 0.5 a spark has exp(-4), alpha 5, and
            // a glow exp(-1), alpha 94. Scorch multiplies its fade by a pattern between 0.2 and 1,
            // splash peaks on a circle at r = 0.6, and flag is a hard-edged rectangle.
            if (kind == "puff" || kind == "dust") a = std::max(0.0, 1.0 - r) * (kind == "dust" ? 0.6 : 1.0);
            else if (kind == "spark") a = std::exp(-r * r * 16.0);
            else if (kind == "glow") a = std::exp(-r * r * 4.0);
            else if (kind == "flame") a = std::max(0.0, 1.0 - std::sqrt(u * u * 2.5 + (v + 0.3) * (v + 0.3) * 0.6));
            else if (kind == "scorch") a = std::max(0.0, 1.0 - r) * (0.6 + 0.4 * std::sin(u * 9.0) * std::cos(v * 7.0));
            else if (kind == "splash") a = std::exp(-(r - 0.6) * (r - 0.6) * 40.0);
            else if (kind == "flag") a = (u > -0.8 && u < 0.8 && v > -0.5 && v < 0.5) ? 1.0 : 0.0;
            else throw Fault{"an effect texture kind is one of puff, spark, flame, dust, scorch, splash, glow, flag"};
            const uint32_t alpha = uint32_t(std::lround(std::clamp(a, 0.0, 1.0) * 255.0));
            pixels[size_t(y) * size + x] = alpha << 24 | (colour & 0xFFFFFF);
        }
    }
    return pixels;
}

// Writes a 44-byte header and then the samples. bitsPerSample must be 8 or 16: the header repeats
// the number given, but the sample loop knows just these two forms.
std::vector<uint8_t> DKMonoWave(const std::vector<double>& samples, uint32_t sampleRate, uint32_t bitsPerSample)
{
    const uint32_t frames = uint32_t(samples.size());
    const uint32_t bytesPerFrame = bitsPerSample / 8;
    std::vector<uint8_t> b;
    b.insert(b.end(), {'R', 'I', 'F', 'F'});
    // The RIFF size leaves out its own 8 bytes: 4 for "WAVE", 24 for the format chunk and 8 for
    // the data chunk's header make 36. 100 frames of 16 bits give 236 here and 200 in the data
    // chunk.
    Put32(b, 36 + frames * bytesPerFrame);
    b.insert(b.end(), {'W', 'A', 'V', 'E', 'f', 'm', 't', ' '});
    // Length of the format chunk's body, the six fields that follow; a field added there must be
    // counted here and in the 36 above.
    Put32(b, 16);
    Put16(b, 1); // PCM
    Put16(b, 1); // mono
    Put32(b, sampleRate);
    // Bytes per second, for example 22050 * 2 = 44100 for 16-bit mono.
    Put32(b, sampleRate * bytesPerFrame);
    Put16(b, bytesPerFrame);
    Put16(b, bitsPerSample);
    b.insert(b.end(), {'d', 'a', 't', 'a'});
    Put32(b, frames * bytesPerFrame);
    for (double v : samples) {
        // Without the clamp a sample beyond full scale would wrap in the narrowing casts and be
        // heard as a loud click.
        v = std::clamp(v, -1.0, 1.0);
        // 8-bit WAV samples are unsigned with silence at 128, so -1, 0 and 1 become 1, 128 and
        // 255. 16-bit ones are signed and run from -32767 to 32767.
        if (bitsPerSample == 8)
            b.push_back(uint8_t(std::lround(v * 127.0) + 128));
        else
            Put16(b, uint32_t(uint16_t(int16_t(std::lround(v * 32767.0)))));
    }
    return b;
}

// Returns samples as doubles, before any rounding, so that the WAV and the MP3 writers can share
// them. The length follows the rate: 500 ms at 22050 Hz is 11025 samples.
std::vector<double> DKSynthesizeSamples(const DKSoundSynthesis& s, uint32_t sampleRate)
{
    const uint32_t frames = uint32_t(double(s.mMilliseconds) * sampleRate / 1000.0);
    std::vector<double> samples(frames, 0.0);
    // A tone, noise or both, under an attack and decay; the noise is a fixed
    // series so that every build writes the same bytes.
    uint32_t noise = 12345;
    constexpr double kTwoPi = 6.283185307179586;
    for (uint32_t i = 0; i < frames; ++i) {
        const double t = double(i) / sampleRate;
        // Unsigned arithmetic wraps at 32 bits, which this generator relies on. It steps once per
        // sample, so the two sample rates use the same series spread over different lengths of
        // time.
        noise = noise * 1103515245u + 12345u;
        // Takes bits 8 to 23, since the lowest bits of such a generator repeat after very few
        // steps. 0 maps to -1 and 65535 to 1.
        const double n = double((noise >> 8) & 0xFFFF) / 32767.5 - 1.0;
        // The sweep is multiplied by t twice, so the pitch heard moves by twice mSweep per second:
        // 440 Hz with a sweep of 100 has reached 640 Hz after one second.
        const double tone = std::sin(kTwoPi * (s.mFrequency + s.mSweep * t) * t);
        double v = s.mToneShare * tone + (1.0 - s.mToneShare) * n;
        // A rise from 0 over the first mAttack milliseconds; with 10, the sample at 5 ms is at
        // half strength. An attack of 0 starts at full strength and avoids the division.
        const double attack = s.mAttack > 0 ? std::min(1.0, t * 1000.0 / s.mAttack) : 1.0;
        const double left = double(s.mMilliseconds) - t * 1000.0;
        // The fall is measured from the end: a 500 ms sound with a decay of 100 is at half
        // strength at 450 ms. A decay longer than the sound lowers it from the start, so 1000 ms
        // here would begin at 0.5.
        const double decay = s.mDecay > 0 ? std::min(1.0, left / s.mDecay) : 1.0;
        v *= s.mVolume * attack * std::max(0.0, decay);
        samples[i] = v;
    }
    return samples;
}

std::vector<uint8_t> DKSynthesizeWave(const DKSoundSynthesis& s, uint32_t sampleRate, uint32_t bitsPerSample)
{
    return DKMonoWave(DKSynthesizeSamples(s, sampleRate), sampleRate, bitsPerSample);
}

namespace {

// The encoder writes into a growing buffer (it may seek back to finish its
// header).
struct Mp3Sink {
    // The file written so far. `at` is the read and write position and may stand anywhere in it or
    // beyond its end.
    std::vector<uint8_t> bytes;
    sf_count_t at = 0;
};

sf_count_t SinkLength(void* user) { return sf_count_t(static_cast<Mp3Sink*>(user)->bytes.size()); }

// Any whence other than SEEK_CUR and SEEK_END counts from the start. A target before the start is
// refused and the position stays as it was; one beyond the end is allowed, and the next write
// fills the gap with zeros.
sf_count_t SinkSeek(sf_count_t offset, int whence, void* user)
{
    auto* sink = static_cast<Mp3Sink*>(user);
    const sf_count_t base = whence == SEEK_CUR ? sink->at : whence == SEEK_END ? sf_count_t(sink->bytes.size()) : 0;
    const sf_count_t to = base + offset;
    if (to < 0) return -1;
    sink->at = to;
    return to;
}

sf_count_t SinkRead(void* to, sf_count_t count, void* user)
{
    auto* sink = static_cast<Mp3Sink*>(user);
    const sf_count_t size = sf_count_t(sink->bytes.size());
    // Gives what is left when fewer bytes remain than asked for, and 0 at or beyond the end, where
    // size - at is zero or negative.
    const sf_count_t n = std::max<sf_count_t>(0, std::min(count, size - sink->at));
    if (n > 0) std::memcpy(to, sink->bytes.data() + sink->at, size_t(n));
    sink->at += n;
    return n;
}

sf_count_t SinkWrite(const void* from, sf_count_t count, void* user)
{
    auto* sink = static_cast<Mp3Sink*>(user);
    if (count <= 0) return 0;
    const size_t end = size_t(sink->at) + size_t(count);
    // Grows the buffer but never shrinks it. Rewriting 4 bytes at position 0 of a 1000-byte file
    // changes those 4 and leaves the size at 1000.
    if (sink->bytes.size() < end) sink->bytes.resize(end);
    std::memcpy(sink->bytes.data() + sink->at, from, size_t(count));
    sink->at = sf_count_t(end);
    return count;
}

sf_count_t SinkTell(void* user) { return static_cast<Mp3Sink*>(user)->at; }

} // namespace

// `out` is emptied first and filled only on success, so after false it holds nothing and `error`
// has the reason.
bool DKMonoMp3(const std::vector<double>& samples, uint32_t sampleRate, std::vector<uint8_t>& out, std::string& error)
{
    out.clear();
    SF_INFO info{};
    info.samplerate = int(sampleRate);
    info.channels = 1;
    info.format = SF_FORMAT_MPEG | SF_FORMAT_MPEG_LAYER_III;
    // MPEG support is optional in libsndfile, so the question is put before opening, which gives a
    // clearer message than a failed open.
    if (!sf_format_check(&info)) {
        error = "this system's sound library writes no MPEG layer III at " + std::to_string(sampleRate) + " Hz";
        return false;
    }
    // The callbacks are matched by position: length, seek, read, write, tell. libsndfile passes
    // &sink back to each as `user`, so the sink has to live until sf_close.
    SF_VIRTUAL_IO io{SinkLength, SinkSeek, SinkRead, SinkWrite, SinkTell};
    Mp3Sink sink;
    SNDFILE* file = sf_open_virtual(&io, SFM_WRITE, &info, &sink);
    if (file == nullptr) {
        error = std::string("the MPEG layer III encoder did not start: ") + sf_strerror(nullptr);
        return false;
    }
    std::vector<double> clamped(samples.size());
    // Clamped in a copy, to keep the caller's samples as they are and the encoder within full
    // scale.
    for (size_t i = 0; i < samples.size(); ++i) clamped[i] = std::clamp(samples[i], -1.0, 1.0);
    const sf_count_t frames = sf_count_t(clamped.size());
    const bool written = sf_writef_double(file, clamped.data(), frames) == frames;
    // Closed before the write result is looked at, so the handle is freed on both paths. Closing
    // also writes what the encoder still holds, and the buffer is complete only after it.
    const int closed = sf_close(file);
    if (!written || closed != 0 || sink.bytes.empty()) {
        error = "the MPEG layer III encoder did not take the samples";
        return false;
    }
    out = std::move(sink.bytes);
    return true;
}

// Works through pictures, effects and sounds in that order and stops at the first Fault. Entries
// made before it stay in `files`, so the caller has to look at the result before using them.
bool DKBuildEffects(const std::string& sourceFolder, DKFiles& files, std::string& error)
{
    try {
        // The effects' pictures, and the interface's pictures drawn the same way.
        std::vector<std::pair<fs::path, std::string>> pictures;
        for (const char* folder : {"effects", "hud"})
            for (const fs::path& source : Sources(fs::path(sourceFolder) / "textures" / folder))
                pictures.emplace_back(source, std::string("textures/") + folder + "/" + source.filename().string());
        for (const auto& [source, where] : pictures) {
            const toml::table t = Parse(source, where);
            const std::optional<std::string> kind = t["kind"].value<std::string>();
            if (!kind) throw Fault{where + ": needs a kind"};
            const int64_t size = t["size"].value_or(int64_t(64));
            // A power of two shares no bit with the number below it: 64 & 63 is 0, while 96 & 95
            // is 64 and is refused. Zero would pass that test and is caught by the lower bound.
            if (size < 8 || size > 512 || (size & (size - 1)) != 0) throw Fault{where + ": size is a power of two from 8 to 512"};
            // White unless given. It colours the built-in kinds; with "shapes" it is still
            // checked, but each shape brings its own colour.
            const uint32_t colour = t.contains("colour") ? ColourWord(*t.get("colour"), where + ": colour") : 0xFFFFFFu;
            GEImage image;
            image.width = image.height = uint32_t(size);
            image.hasAlpha = true;
            try {
                image.pixels = *kind == "shapes" ? DrawShapeList(t, uint32_t(size), where)
                                                  : DKDrawEffectTexture(*kind, uint32_t(size), colour);
            } catch (const Fault& fault) {
                throw Fault{where + ": " + fault.text};
            }
            std::vector<uint8_t> bytes;
            if (GEImageFile::EncodeTGA(image, bytes) != 0) throw Fault{where + ": the texture cannot be encoded"};
            // The name comes from the source file's stem alone, so smoke.toml becomes
            // textures\smoke.tga whether it lay in effects or hud.
            files["textures\\" + source.stem().string() + ".tga"] = std::move(bytes);
        }
        for (const fs::path& source : Sources(fs::path(sourceFolder) / "effects")) {
            const std::string where = "effects/" + source.filename().string();
            const toml::table t = Parse(source, where);
            // Released by hand on both paths: in the catch if Fill throws, and after Save before
            // its result is checked, so the throw for a failed save leaks nothing.
            RTSEffect* effect = new RTSEffect();
            try {
                Fill(*effect, t, where, 0);
            } catch (...) {
                effect->Release();
                throw;
            }
            FSMemoryFile out;
            const long result = effect->Save(out);
            effect->Release();
            if (result != 0) throw Fault{where + ": the effect could not be written"};
            files["effects\\" + source.stem().string() + ".edf"] = Bytes(out);
        }
        for (const fs::path& source : Sources(fs::path(sourceFolder) / "sounds")) {
            const std::string where = "sounds/" + source.filename().string();
            const toml::table t = Parse(source, where);
            // Same ownership as the effect above: held by this loop, released in the catch or
            // right after Save.
            RTSSound* sound = new RTSSound();
            DKSoundSynthesis synthesis;
            const std::string stem = source.stem().string();
            bool mp3 = false;
            try {
                for (const auto& [key, value] : t) {
                    const std::string k(key.str()), at = where + ": " + k;
                    // "volume" goes into the sound's record, while "loudness" further down scales
                    // the samples themselves. The length is capped at 20000 ms, which keeps a
                    // sound to 441000 samples at 22050 Hz.
                    if (k == "volume") sound->mVolume = float(Number(value, at));
                    else if (k == "max_instances") sound->mMaxInstances = Whole(value, at);
                    else if (k == "category") sound->mCategory = Whole(value, at);
                    else if (k == "looping") sound->mLooping = Flag(value, at);
                    else if (k == "extra_play_flag") sound->mExtraPlayFlag = Flag(value, at);
                    else if (k == "milliseconds") synthesis.mMilliseconds = std::min(Whole(value, at), 20000u);
                    else if (k == "frequency") synthesis.mFrequency = Number(value, at);
                    else if (k == "sweep") synthesis.mSweep = Number(value, at);
                    else if (k == "tone_share") synthesis.mToneShare = std::clamp(Number(value, at), 0.0, 1.0);
                    else if (k == "attack") synthesis.mAttack = Number(value, at);
                    else if (k == "decay") synthesis.mDecay = Number(value, at);
                    else if (k == "loudness") synthesis.mVolume = std::clamp(Number(value, at), 0.0, 1.0);
                    else if (k == "format") {
                        const std::string format = Text(value, at);
                        if (format != "wav" && format != "mp3") throw Fault{at + " is wav or mp3"};
                        mp3 = format == "mp3";
                    }
                    else throw Fault{at + " is not a field of a sound"};
                }
            } catch (...) {
                sound->Release();
                throw;
            }
            // Set after the loop, when the format is known. The record names no folder, and the
            // same file name is stored under both High and Low below.
            sound->mSampleName = (stem + (mp3 ? ".mp3" : ".wav")).c_str();
            FSMemoryFile out;
            const long result = sound->Save(out);
            sound->Release();
            if (result != 0) throw Fault{where + ": the sound could not be written"};
            files["sounds\\" + stem + ".sdf"] = Bytes(out);
            if (mp3) {
                // Each rate is synthesized afresh rather than resampled from the other, so the
                // envelope and the pitch are worked out for that rate.
                for (const auto& [folder, rate] : {std::pair{"High", 22050u}, std::pair{"Low", 11025u}}) {
                    std::vector<uint8_t> bytes;
                    std::string why;
                    if (!DKMonoMp3(DKSynthesizeSamples(synthesis, rate), rate, bytes, why)) throw Fault{where + ": " + why};
                    files["Sounds\\" + std::string(folder) + "\\" + stem + ".mp3"] = std::move(bytes);
                }
            } else {
                // Low has half the rate and half the sample size: one second takes 44100 bytes of
                // samples in High and 11025 in Low.
                files["Sounds\\High\\" + stem + ".wav"] = DKSynthesizeWave(synthesis, 22050, 16);
                files["Sounds\\Low\\" + stem + ".wav"] = DKSynthesizeWave(synthesis, 11025, 8);
            }
        }
    } catch (const Fault& fault) {
        error = fault.text;
        return false;
    }
    return true;
}
