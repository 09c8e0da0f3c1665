/*
 * Turns the TOML files of the units folder into binary descriptors held in memory.
 * DKBuildUnitDescriptors sorts and parses the sources, and Build reads one document through Reader
 * objects, which note the keys asked for so that a leftover key can be refused. Build appends the
 * values to a Writer in a fixed order that the game's loader has to be able to read. A refused
 * source throws Fault, which the outer function turns into its error text and a false result. The
 * bytes enter the output set after RTSUnitDescriptor has loaded them back without error.
 */
#include "tools/datakit/DKUnitDescriptors.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <filesystem>
#include <map>
#include <optional>
#include <set>

#include <toml++/toml.h>

#include "halvenmoor/units/RTSUnitDescriptor.h"
#include "halvenmoor/units/RTSUnitManager.h"

namespace {

namespace fs = std::filesystem;

struct Fault {
    std::string text;
};
[[noreturn]] void Fail(const std::string& text) { throw Fault{text}; }

std::string Where(const std::string& file, const toml::node& node)
{
    return file + ":" + std::to_string(node.source().begin.line);
}

class Writer {
public:
    // Keeps the low eight bits of v, so a caller bounds the value first, as Reader::Number does
    // with its max.
    void U8(uint32_t v) { mBytes.push_back(uint8_t(v)); }
    void U32(uint32_t v)
    {
        // Lowest byte first whatever the host's byte order: 0x01020304 goes out as 04 03 02 01.
        for (int i = 0; i < 4; ++i) mBytes.push_back(uint8_t(v >> (8 * i)));
    }
    void F32(float v)
    {
        uint32_t bits;
        std::memcpy(&bits, &v, 4);
        U32(bits);
    }
    // The stored length counts the two closing zero bytes: "abc" is written as 5, its three
    // letters and two zeros, and an empty text as 2 and two zeros.
    void Text(const std::string& text)
    {
        U32(uint32_t(text.size() + 2));
        mBytes.insert(mBytes.end(), text.begin(), text.end());
        U8(0);
        U8(0);
    }
    std::vector<uint8_t> mBytes;
};

// These defaults are what the timing record gets when the source leaves out the animation, so they
// have to agree with the fallbacks Build passes to Reader for an animation that is given.
struct Animation {
    std::string model;
    std::string textures[5];
    uint32_t alpha = 0;
    uint32_t first = 0, last = 0, duration = 100, pause = 0, transition = 300;
    uint32_t loops = 1, halvable = 1, flagC = 0, flagD = 1;
};

// Holds a reference to the table, which must outlive it. The order of use is to read or allow the
// known keys and then call Done.
class Reader {
public:
    Reader(const toml::table& table, std::string where) : mTable(table), mWhere(std::move(where)) {}

    // Returns fallback for a missing key without checking it against max. A boolean counts as 1 or
    // 0, a float is refused because the match is exact, and the range test runs on 64 bits so that
    // a negative or oversized number cannot wrap into range.
    uint32_t Number(const char* key, uint32_t fallback, uint32_t max)
    {
        mSeen.insert(key);
        const toml::node* node = mTable.get(key);
        if (node == nullptr) return fallback;
        std::optional<int64_t> v = node->value_exact<int64_t>();
        if (const auto flag = node->value_exact<bool>()) v = *flag ? 1 : 0;
        if (!v || *v < 0 || *v > int64_t(max))
            Fail(mWhere + ": " + key + " takes a whole number from 0 to " + std::to_string(max));
        return uint32_t(*v);
    }
    float Real(const char* key, float fallback)
    {
        mSeen.insert(key);
        const toml::node* node = mTable.get(key);
        if (node == nullptr) return fallback;
        // Unlike Number this takes an integer too, so scale = 2 reads as 2.0; infinities and NaN
        // are refused.
        const std::optional<double> v = node->value<double>();
        if (!v || !std::isfinite(*v)) Fail(mWhere + ": " + key + " takes a number");
        return float(*v);
    }
    // An absent key and an empty text both give an empty string, which Build treats as a name left
    // out for models and textures.
    std::string Name(const char* key)
    {
        mSeen.insert(key);
        const toml::node* node = mTable.get(key);
        if (node == nullptr) return {};
        const std::optional<std::string> v = node->value<std::string>();
        if (!v || v->size() >= krtsMaxDescriptorText || v->find('\0') != std::string::npos)
            Fail(mWhere + ": " + key + " takes a text shorter than 260 bytes");
        if (!v->empty() && !ZVIsSafeDataName(v->c_str()))
            Fail(mWhere + ": " + key + " '" + *v + "' would leave the data folders");
        return *v;
    }
    void Allow(const char* key) { mSeen.insert(key); }
    void Done()
    {
        // Keys not yet asked for count as unknown, so a call before the last read would refuse a
        // valid source.
        for (const auto& [key, node] : mTable)
            if (mSeen.count(std::string(key.str())) == 0)
                Fail(mWhere + ": unknown key '" + std::string(key.str()) + "'");
    }

private:
    const toml::table& mTable;
    std::string mWhere;
    std::set<std::string> mSeen;
};

std::vector<uint8_t> Build(const toml::table& doc, const std::string& file)
{
    Reader top(doc, file);
    for (const char* list : {"animation", "effect", "sound", "render"}) top.Allow(list);
    const std::string name = top.Name("name");
    std::map<uint32_t, Animation> animations;
    if (const toml::array* list = doc["animation"].as_array()) {
        for (const toml::node& node : *list) {
            const toml::table* t = node.as_table();
            if (t == nullptr) Fail(Where(file, node) + ": an animation is a table");
            Reader r(*t, Where(file, node) + ": animation");
            // A missing index means animation 0, so two entries without one are refused as a
            // duplicate.
            const uint32_t index = r.Number("index", 0, krtsAnimationCount - 1);
            if (animations.count(index) != 0) Fail(Where(file, node) + ": animation " + std::to_string(index) + " twice");
            Animation a;
            a.model = r.Name("model");
            const char* slots[5] = {"texture", "shadow", "bump", "fourth", "fifth"};
            for (int s = 0; s < 5; ++s) a.textures[s] = r.Name(slots[s]);
            a.alpha = r.Number("alpha", 0, 1);
            a.first = r.Number("first", 0, krtsMaxFrame);
            // Falls back to first, so an animation that gives first = 12 and no last is the single
            // frame 12.
            a.last = r.Number("last", a.first, krtsMaxFrame);
            if (a.last < a.first) Fail(Where(file, node) + ": last comes before first");
            a.duration = r.Number("duration", 100, 60000);
            a.pause = r.Number("pause", 0, 600000);
            // Animations 4, 16 and 17 do not loop unless the source says so; the timing section
            // below repeats these three numbers for records the source leaves out.
            a.loops = r.Number("loops", index == 4 || index == 16 || index == 17 ? 0 : 1, 1);
            a.halvable = r.Number("halvable", 1, 1);
            a.flagC = r.Number("flag_c", 0, 255);
            a.flagD = r.Number("flag_d", 1, 255);
            a.transition = r.Number("transition", 300, 600000);
            r.Done();
            animations[index] = a;
        }
    }
    Writer w;
    w.U32(krtsDescriptorMagic);
    w.U32(krtsDescriptorNewestVersion);
    w.Text(name);
    // Every animation gets a record: one the source does not give draws
    // animation 0's model and textures (a unit playing it is never left
    // without a model), posed at frame 0.
    const uint32_t count = uint32_t(krtsAnimationCount);
    w.U32(count);
    for (uint32_t a = 0; a < count; ++a) {
        const auto it = animations.find(a);
        const Animation blank;
        const Animation& anim = it != animations.end() ? it->second : blank;
        // Names in slot order: model, main, shadow, bump, fourth, fifth; an
        // animation that gives none takes animation 0's.
        const std::string* names[6] = {&anim.model,        &anim.textures[0], &anim.textures[1],
                                       &anim.textures[2], &anim.textures[3], &anim.textures[4]};
        for (const std::string* n : names) {
            // A zero byte marks a name left out and no text follows it; a one is followed by the
            // text.
            if (it == animations.end() || n->empty()) {
                w.U8(0);
            } else {
                w.U8(1);
                w.Text(*n);
            }
        }
        // The alpha flag is not taken from animation 0 by the reader.
        const auto first = animations.find(0);
        // An animation left out therefore gets animation 0's flag written here, while one that is
        // given keeps its own even when its names are inherited.
        w.U8(it == animations.end() && first != animations.end() ? first->second.alpha : anim.alpha);
    }

    const toml::array* effects = doc["effect"].as_array();
    w.U32(effects != nullptr ? uint32_t(effects->size()) : 0);
    if (effects != nullptr)
        for (const toml::node& node : *effects) {
            const toml::table* t = node.as_table();
            if (t == nullptr) Fail(Where(file, node) + ": an effect is a table");
            Reader r(*t, Where(file, node) + ": effect");
            w.Text(r.Name("name"));
            w.U32(r.Number("event", 0, 0xFFFFFFFu));
            w.U32(r.Number("extra", 0, 0xFFFFFFFu));
            w.U32(r.Number("frame", 0, krtsMaxFrame));
            w.Text(r.Name("tag"));
            w.U32(r.Number("group", 1, 2));
            w.F32(r.Real("scale", 1.0f));
            w.U32(r.Number("animation", krtsAnyAnimation, krtsAnyAnimation));
            w.U32(r.Number("condition", krtsNoCondition, krtsNoCondition));
            r.Done();
        }
    const toml::array* sounds = doc["sound"].as_array();
    w.U32(sounds != nullptr ? uint32_t(sounds->size()) : 0);
    if (sounds != nullptr)
        for (const toml::node& node : *sounds) {
            const toml::table* t = node.as_table();
            if (t == nullptr) Fail(Where(file, node) + ": a sound is a table");
            Reader r(*t, Where(file, node) + ": sound");
            w.Text(r.Name("name"));
            w.U32(r.Number("event", 0, 0xFFFFFFFu));
            w.U32(r.Number("frame", 0, krtsMaxFrame));
            w.U32(r.Number("group", 1, 2));
            r.Done();
        }

    // A second run over the same numbers: timing is kept apart from the names, and both sections
    // are written with the same count in index order.
    w.U32(count);
    for (uint32_t a = 0; a < count; ++a) {
        const auto it = animations.find(a);
        Animation anim;
        if (it != animations.end()) anim = it->second;
        else if (a == 4 || a == 16 || a == 17) anim.loops = 0;
        w.U32(anim.first);
        w.U32(anim.last);
        w.U32(anim.duration);
        w.U32(anim.pause);
        w.U8(anim.loops);
        w.U8(anim.halvable);
        w.U8(anim.flagC);
        w.U8(anim.flagD);
        w.U32(anim.transition);
    }

    // Takes the place of a missing render table, so that the reader below has a table to refer to
    // and its keys take their fallbacks.
    toml::table empty;
    const toml::table* render = doc["render"].as_table();
    Reader r(render != nullptr ? *render : empty, file + ": render");
    w.F32(0.0f);
    w.F32(r.Real("alpha_test", 0.5f));
    w.F32(r.Real("detail_switch", 0.0f));
    w.F32(0.0f);
    w.F32(0.0f);
    w.U8(r.Number("alpha_damage", 0, 1));
    w.U8(r.Number("decal_damage", 0, 1));
    w.U8(r.Number("tree", 0, 1));
    w.U8(r.Number("volumetric_shadow", 1, 1));
    w.U8(r.Number("always_blended", 0, 1));
    w.F32(r.Real("model_scale", 1.0f));
    w.U8(r.Number("second_pass", 1, 1));
    w.F32(r.Real("burn_scale", 2.5f));
    const uint32_t period = r.Number("burn_period", 1500, 600000);
    // The rate is stored beside the period it comes from, 1/1500 or about 0.00067 by default; a
    // period of 0 gives a rate of 0 instead of a division by zero.
    w.F32(period != 0 ? 1.0f / float(period) : 0.0f);
    w.U32(period);
    w.U32(r.Number("rot_style", 1, 2));
    w.U8(r.Number("copy_marker", 0, 1));
    w.U32(r.Number("detail_scheme", 1, 1));
    w.U32(r.Number("texture_cap", 2, 8));
    r.Done();
    top.Done();
    return w.mBytes;
}

} // namespace

bool DKBuildUnitDescriptors(const std::string& sourceFolder, DKFiles& files, std::string& error)
{
    const fs::path folder = fs::path(sourceFolder) / "units";
    std::error_code code;
    if (!fs::is_directory(folder, code)) return true;
    std::vector<fs::path> sources;
    for (const auto& entry : fs::directory_iterator(folder, code))
        if (entry.path().extension() == ".toml") sources.push_back(entry.path());
    // Directory order is unspecified; sorting makes the first fault reported the same on each run.
    std::sort(sources.begin(), sources.end());
    try {
        for (const fs::path& path : sources) {
            const std::string file = "units/" + path.filename().string();
            toml::table doc;
            try {
                doc = toml::parse_file(path.string());
            } catch (const toml::parse_error& e) {
                Fail(file + ":" + std::to_string(e.source().begin.line) + ": " + std::string(e.description()));
            }
            std::vector<uint8_t> bytes = Build(doc, file);
            // What the kit writes, the game must read back.
            RTSUnitDescriptor* check = new RTSUnitDescriptor();
            const long result = check->LoadFromBytes(bytes.data(), bytes.size());
            // Released before the result is tested, because Fail leaves by exception.
            check->Dereference();
            if (result != 0) Fail(file + ": the written descriptor does not read back (" + std::to_string(result) + ")");
            // Replaces an entry of the same name. Descriptors stored before a later source fails
            // stay in files.
            files["units\\" + path.stem().string() + ".udf"] = std::move(bytes);
        }
    } catch (const Fault& fault) {
        error = fault.text;
        return false;
    }
    return true;
}
