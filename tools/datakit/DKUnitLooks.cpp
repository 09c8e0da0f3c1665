#include "tools/datakit/DKUnitLooks.h"

#include <algorithm>
#include <array>
#include <filesystem>
#include <fstream>
#include <map>
#include <sstream>
#include <vector>

#include <toml++/toml.h>

#include "halvenmoor/tables/ZVTerrainColorTable.h"
#include "halvenmoor/units/RTSUnitDescriptor.h"
#include "tools/datakit/DKModels.h"

namespace {

namespace fs = std::filesystem;

struct LookFault {
    std::string text;
};

[[noreturn]] void Fail(const std::string& text) { throw LookFault{text}; }

struct Look {
    std::string shape;
    float size[3] = {1, 1, 1};
    uint32_t colour = 0xFFFFFF;
    DKLookOptions options;
};

// What the descriptors ask of one model: the frames their animations reach
// and the main texture drawn on it.
struct ModelUse {
    uint32_t frames = 1;
    std::string texture;
    std::string descriptor;
};

std::string Lower(std::string s)
{
    std::transform(s.begin(), s.end(), s.begin(), [](unsigned char c) { return char(std::tolower(c)); });
    return s;
}

uint32_t ParseColour(const std::string& text, const std::string& where)
{
    if (text.size() != 7 || text[0] != '#') Fail(where + ": a colour is written #rrggbb");
    uint32_t value = 0;
    for (size_t i = 1; i < 7; ++i) {
        const char c = char(std::tolower(static_cast<unsigned char>(text[i])));
        const int digit = c >= '0' && c <= '9' ? c - '0' : c >= 'a' && c <= 'f' ? c - 'a' + 10 : -1;
        if (digit < 0) Fail(where + ": a colour is written #rrggbb");
        value = value << 4 | uint32_t(digit);
    }
    return value;
}

// One material of boxes and cylinders, written as a model source writes it.
class Source {
public:
    // The owner's parts are coloured whole, or (by alpha) blended over the
    // model in a second pass.
    explicit Source(bool colourByAlpha) : mColourByAlpha(colourByAlpha) {}
    void Material(const std::string& name, const std::string& texture, const std::string& colour)
    {
        const std::string written = name == "player color" && mColourByAlpha ? "player color alpha" : name;
        mText << "\n[[material]]\nname = \"" << written << "\"\ntexture = \"" << texture << ".tga\"\ncolour = \""
              << colour << "\"\n";
    }
    void Box(float x0, float y0, float z0, float x1, float y1, float z1)
    {
        mText << "  [[material.box]]\n  min = [" << x0 << ", " << y0 << ", " << z0 << "]\n  max = [" << x1 << ", " << y1
              << ", " << z1 << "]\n";
    }
    // A box centred on the model's axis.
    void Block(float halfX, float halfY, float z0, float z1) { Box(-halfX, -halfY, z0, halfX, halfY, z1); }
    void Cylinder(float x, float y, float z, float radius, float height, int sides)
    {
        mText << "  [[material.cylinder]]\n  base = [" << x << ", " << y << ", " << z << "]\n  radius = " << radius
              << "\n  height = " << height << "\n  sides = " << sides << "\n";
    }
    std::string Text() const { return mText.str(); }

private:
    bool mColourByAlpha;
    std::ostringstream mText;
};

} // namespace

bool DKLookModelSource(const std::string& model, const std::string& shape, const float size[3],
                       const std::string& texture, uint32_t frames, std::string& text, std::string& error,
                       const DKLookOptions& options)
{
    const float w = size[0] * 0.5f, d = size[1] * 0.5f, h = size[2];
    const std::string& t = texture;
    const std::string white = "#ffffff", shade = "#c8c8c8";
    if (options.banner && shape != "building") {
        error = "model '" + model + "': only a building carries a banner";
        return false;
    }
    if (options.turret && shape != "ship" && shape != "boat") {
        error = "model '" + model + "': only a ship or a boat carries a deck turret";
        return false;
    }
    if (options.wheels && shape != "machine") {
        error = "model '" + model + "': only a machine stands on wheels";
        return false;
    }
    Source s(options.colourByAlpha);
    if (shape == "figure") {
        s.Material("player color", t + "_team", white);
        s.Cylinder(0, 0, 0, w, 0.62f * h, 10);
        s.Material("body", t, white);
        s.Block(0.7f * w, 0.7f * w, 0.62f * h, h);
    } else if (shape == "rider") {
        s.Material("body", t, white);
        s.Block(0.8f * w, d, 0.2f * h, 0.55f * h);
        s.Block(0.3f * w, 0.25f * d, 0.0f, 0.2f * h);
        s.Material("player color", t + "_team", white);
        s.Cylinder(0, 0, 0.55f * h, 0.45f * w, 0.45f * h, 8);
    } else if (shape == "animal") {
        s.Material("body", t, white);
        s.Block(w, 0.75f * d, 0.35f * h, 0.75f * h);
        s.Box(-0.6f * w, 0.55f * d, 0.55f * h, 0.6f * w, d, h);
        s.Material("legs", t, shade);
        s.Block(0.8f * w, 0.6f * d, 0.0f, 0.35f * h);
    } else if (shape == "building") {
        s.Material("walls", t, white);
        s.Block(w, d, 0.0f, 0.6f * h);
        s.Block(0.45f * w, 0.45f * d, 0.72f * h, h);
        s.Material("player color", t + "_team", white);
        s.Block(1.05f * w, 1.05f * d, 0.6f * h, 0.72f * h);
    } else if (shape == "tower") {
        s.Material("walls", t, white);
        s.Block(w, d, 0.0f, 0.85f * h);
        s.Material("player color", t + "_team", white);
        s.Block(1.15f * w, 1.15f * d, 0.85f * h, h);
    } else if (shape == "wall") {
        s.Material("walls", t, white);
        s.Block(w, 0.45f * d, 0.0f, h);
    } else if (shape == "tree" || shape == "palm") {
        const bool palm = shape == "palm";
        s.Material("trunk", t + "_trunk", "#7a5a3a");
        s.Cylinder(0, 0, 0, std::max(0.04f, 0.18f * w), (palm ? 0.85f : 0.45f) * h, 6);
        s.Material("crown", t, white);
        if (palm)
            s.Block(w, d, 0.85f * h, h);
        else
            s.Block(w, d, 0.35f * h, h);
    } else if (shape == "pine") {
        s.Material("trunk", t + "_trunk", "#6a4a30");
        s.Cylinder(0, 0, 0, std::max(0.04f, 0.15f * w), 0.3f * h, 6);
        s.Material("crown", t, white);
        s.Block(w, d, 0.25f * h, 0.55f * h);
        s.Block(0.7f * w, 0.7f * d, 0.55f * h, 0.8f * h);
        s.Block(0.4f * w, 0.4f * d, 0.8f * h, h);
    } else if (shape == "bush" || shape == "low" || shape == "missile") {
        s.Material("body", t, white);
        s.Block(w, d, shape == "missile" ? -0.5f * h : 0.0f, shape == "missile" ? 0.5f * h : h);
    } else if (shape == "rock") {
        s.Material("body", t, white);
        s.Block(w, d, 0.0f, 0.5f * h);
        s.Material("top", t, shade);
        s.Box(-0.6f * w, -0.5f * d, 0.5f * h, 0.4f * w, 0.6f * d, h);
    } else if (shape == "ship" || shape == "boat") {
        const bool ship = shape == "ship";
        s.Material("hull", t, white);
        s.Block(w, d, 0.0f, (ship ? 0.3f : 0.4f) * h);
        s.Cylinder(0, 0, 0.3f * h, 0.06f * w + 0.02f, 0.7f * h, 6);
        s.Material("player color", t + "_team", white);
        s.Box(-0.8f * w, -0.05f * d, 0.45f * h, 0.8f * w, 0.05f * d, 0.95f * h);
    } else if (shape == "machine") {
        s.Material("body", t, white);
        s.Block(w, d, 0.0f, 0.35f * h);
        s.Box(-0.15f * w, -0.2f * d, 0.35f * h, 0.15f * w, 0.9f * d, h);
        s.Material("player color", t + "_team", white);
        s.Block(0.6f * w, 0.3f * d, 0.35f * h, 0.6f * h);
    } else if (shape == "camera") {
        // About the origin (a camera stands at its eye): a body, a lens
        // forward along y and a viewfinder on top.
        s.Material("body", t, white);
        s.Box(-w, -d, -0.4f * h, w, 0.35f * d, 0.4f * h);
        s.Box(-0.3f * w, -0.8f * d, 0.4f * h, 0.3f * w, 0.0f, 0.5f * h);
        s.Material("lens", t, shade);
        s.Box(-0.5f * w, 0.35f * d, -0.25f * h, 0.5f * w, d, 0.25f * h);
    } else {
        error = "model '" + model + "': no shape is called '" + shape + "'";
        return false;
    }
    std::ostringstream top;
    top << "name = \"" << model << "\"\nframes = " << frames << "\n\n[[tag]]\nname = \"hpbar\"\nat = [0.0, 0.0, "
        << (shape == "missile" || shape == "camera" ? 0.5f * h : h) + 0.15f << "]\n";
    text = top.str() + s.Text();
    if (options.banner) {
        // A pole at the roof's corner and a cloth in the owner's colour.
        const float x = 0.35f * w, y = 0.35f * d, top0 = h, top1 = h + 0.5f * h;
        std::ostringstream banner;
        banner << "\n[[submodel]]\nname = \"banner_noburn\"\nframes = " << frames
               << "\n  [[submodel.material]]\n  name = \"" << (options.colourByAlpha ? "player color alpha" : "player color")
               << "\"\n  texture = \"" << t << "_team.tga\"\n  colour = \"#ffffff\"\n"
               << "    [[submodel.material.box]]\n    min = [" << x - 0.03f << ", " << y - 0.03f << ", " << top0
               << "]\n    max = [" << x + 0.03f << ", " << y + 0.03f << ", " << top1 << "]\n"
               << "    [[submodel.material.box]]\n    min = [" << x + 0.03f << ", " << y - 0.01f << ", "
               << top1 - 0.2f * h << "]\n    max = [" << x + 0.03f + 0.4f * w << ", " << y + 0.01f << ", " << top1
               << "]\n";
        text += banner.str();
    }
    if (options.turret) {
        // A bolt thrower on the fore deck: a foot and a barrel along the
        // ship's length, turning about the foot's centre.
        const float deck = (shape == "ship" ? 0.3f : 0.4f) * h, y = 0.6f * d, r = std::max(0.06f, 0.25f * w);
        std::ostringstream turret;
        turret << "\n[[submodel]]\nname = \"turret_deck\"\nframes = " << frames << "\norigin = [0.0, " << y << ", "
               << deck << "]\n  [[submodel.material]]\n  name = \"weapon\"\n  texture = \"" << t
               << ".tga\"\n  colour = \"" << shade << "\"\n    [[submodel.material.cylinder]]\n    base = [0.0, " << y
               << ", " << deck << "]\n    radius = " << r << "\n    height = " << 0.5f * r << "\n    sides = 8\n"
               << "    [[submodel.material.box]]\n    min = [" << -0.25f * r << ", " << y - 0.5f * r << ", "
               << deck + 0.5f * r << "]\n    max = [" << 0.25f * r << ", " << y + 2.5f * r << ", " << deck + r
               << "]\n";
        text += turret.str();
    }
    if (options.wheels) {
        // Four wheels on axles across the body, each about its hub.
        const float r = 0.18f * h, width = std::max(0.03f, 0.12f * w);
        const float xs[2] = {-w - width, w}, ys[2] = {-0.6f * d, 0.6f * d};
        const char* names[2][2] = {{"wheel_back_left", "wheel_front_left"}, {"wheel_back_right", "wheel_front_right"}};
        std::ostringstream wheels;
        for (int side = 0; side < 2; ++side)
            for (int end = 0; end < 2; ++end)
                wheels << "\n[[submodel]]\nname = \"" << names[side][end] << "\"\nframes = " << frames << "\norigin = ["
                       << xs[side] + 0.5f * width << ", " << ys[end] << ", " << r
                       << "]\n  [[submodel.material]]\n  name = \"wheel\"\n  texture = \"" << t
                       << ".tga\"\n  colour = \"#6a5030\"\n    [[submodel.material.cylinder]]\n    axis = \"x\"\n"
                       << "    base = [" << xs[side] << ", " << ys[end] << ", " << r << "]\n    radius = " << r
                       << "\n    height = " << width << "\n    sides = 10\n";
        text += wheels.str();
    }
    return true;
}

bool DKBuildUnitLooks(const std::string& sourceFolder, DKFiles& files, std::string& error)
{
    const std::string file = "looks/units.toml";
    const fs::path path = fs::path(sourceFolder) / "looks" / "units.toml";
    std::error_code code;
    if (!fs::exists(path, code)) return true;
    try {
        std::map<std::string, Look> looks; // by lower-case model name
        toml::table doc;
        try {
            doc = toml::parse_file(path.string());
        } catch (const toml::parse_error& e) {
            Fail(file + ":" + std::to_string(e.source().begin.line) + ": " + std::string(e.description()));
        }
        if (const toml::array* rows = doc["look"].as_array()) {
            for (const toml::node& node : *rows) {
                const std::string where = file + ":" + std::to_string(node.source().begin.line);
                const toml::table* row = node.as_table();
                if (row == nullptr) Fail(where + ": a look is a table");
                const auto model = (*row)["model"].value<std::string>();
                const auto shape = (*row)["shape"].value<std::string>();
                const toml::array* size = (*row)["size"].as_array();
                if (!model || model->empty() || !shape) Fail(where + ": a look needs a model and a shape");
                Look look;
                look.shape = *shape;
                if (size == nullptr || size->size() != 3) Fail(where + ": size is three numbers");
                for (size_t i = 0; i < 3; ++i) {
                    const auto v = (*size)[i].value<double>();
                    if (!v || !(*v > 0.0) || *v > 64.0) Fail(where + ": a size is above 0 and at most 64");
                    look.size[i] = float(*v);
                }
                look.colour = ParseColour((*row)["colour"].value_or(std::string("#ffffff")), where);
                const std::string owner = (*row)["player_colour"].value_or(std::string("whole"));
                if (owner != "whole" && owner != "alpha")
                    Fail(where + ": player_colour is \"whole\" or \"alpha\", not \"" + owner + "\"");
                look.options.colourByAlpha = owner == "alpha";
                look.options.banner = (*row)["banner"].value_or(false);
                look.options.turret = (*row)["turret"].value_or(false);
                look.options.wheels = (*row)["wheels"].value_or(false);
                if (!looks.emplace(Lower(*model), look).second) Fail(where + ": model '" + *model + "' has a look already");
            }
        }

        // What the built descriptors name.
        std::map<std::string, ModelUse> models; // by the name as written
        std::map<std::string, std::string> otherTextures; // name -> descriptor
        for (const auto& [name, bytes] : files) {
            if (name.rfind("units\\", 0) != 0 || name.size() < 4 || name.substr(name.size() - 4) != ".udf") continue;
            auto* descriptor = new RTSUnitDescriptor();
            const long loaded = descriptor->LoadFromBytes(bytes.data(), bytes.size());
            if (loaded != 0) {
                descriptor->Dereference();
                Fail(name + ": the built descriptor does not load");
            }
            for (size_t a = 0; a < krtsAnimationCount; ++a) {
                const RTSUnitDescriptor::AnimationMedia& media = descriptor->GetMedia(a);
                const std::string model = static_cast<const char*>(media.mModelName);
                for (size_t slot = 1; slot < media.mTextureNames.size(); ++slot)
                    if (media.mTextureNames[slot].GetLength() != 0)
                        otherTextures.emplace(static_cast<const char*>(media.mTextureNames[slot]), name);
                if (model.empty()) continue;
                ModelUse& use = models[model];
                use.frames = std::max(use.frames, descriptor->GetTiming(a).mLastFrame + 1);
                if (use.texture.empty()) use.texture = static_cast<const char*>(media.mTextureNames[0]);
                if (use.descriptor.empty()) use.descriptor = name;
            }
            descriptor->Dereference();
        }

        auto hasTexture = [&files](const std::string& name) {
            return files.count("textures\\" + name + ".tga") != 0 || files.count("textures\\" + name + ".vkx") != 0;
        };
        std::map<std::string, uint32_t> made;
        for (const auto& [model, use] : models) {
            const auto look = looks.find(Lower(model));
            if (files.count("models\\" + model + ".cem") != 0) {
                // A model of its own source; the look may still colour its texture.
                if (!use.texture.empty() && !hasTexture(use.texture) && look != looks.end())
                    made.emplace(use.texture, look->second.colour);
                continue;
            }
            if (look == looks.end())
                Fail(use.descriptor + ": model '" + model + "' has neither a source in models/ nor a row in " + file);
            const std::string texture = use.texture.empty() ? model : use.texture;
            std::string text;
            if (!DKLookModelSource(model, look->second.shape, look->second.size, texture, use.frames, text, error,
                                   look->second.options))
                Fail(file + ": " + error);
            std::vector<uint8_t> bytes;
            std::map<std::string, uint32_t> named;
            if (!DKBuildModel(text, file + " (" + model + ")", bytes, named, error)) return false;
            files["models\\" + model + ".cem"] = std::move(bytes);
            // The team parts are white (the owner's colour tints them); the
            // main texture carries the look's colour.
            for (const auto& [texName, colour] : named) {
                std::string stem = texName.substr(0, texName.find_last_of('.'));
                made.emplace(stem, stem == texture ? look->second.colour : colour);
            }
        }
        for (const auto& [name, colour] : made) {
            if (hasTexture(name)) continue;
            std::vector<uint32_t> pixels(16, colour & 0xFFFFFFu);
            files["textures\\" + name + ".tga"] = ZVEncodeTrueColorImage(4, 4, pixels);
        }
        for (const auto& [name, descriptor] : otherTextures)
            if (!hasTexture(name)) Fail(descriptor + ": texture '" + name + "' is made by no source");
    } catch (const LookFault& fault) {
        error = fault.text;
        return false;
    }
    return true;
}
