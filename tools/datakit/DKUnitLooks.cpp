/*
 * Makes simple box-built models and plain-coloured textures for units whose descriptors are
 * already in the output set. DKBuildUnitLooks reads the look rows, loads the built descriptors to
 * learn which models, frames and textures they name, and for a model not yet in the set has
 * DKLookModelSource write model source text, which DKBuildModel turns into bytes. Inside
 * DKLookModelSource a Source object collects the text, with Figure and Animal adding the jointed
 * bodies. Missing textures are filled in last. Descriptors and separately made models and textures
 * have to be in the set beforehand, since what is found there is kept.
 */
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

// One row of the looks file, checked as it is read. size is width, depth and height along x, y and
// z; colour is 0xRRGGBB and applies to the main texture, not to the team, trunk or other part
// textures.
struct Look {
    std::string shape;
    float size[3] = {1, 1, 1};
    uint32_t colour = 0xFFFFFF;
    DKLookOptions options;
};

// What the descriptors ask of one model: the frames their animations reach
// and the main texture drawn on it.
struct ModelUse {
    // One more than the highest last frame of the animations using the model, so last frames of 29
    // and 59 give 60.
    uint32_t frames = 1;
    // Per frame: the animation kind played there and how far through it.
    std::map<uint32_t, std::pair<int, float>> poses;
    // The first main texture met; it stays empty when the descriptors name none, and the model's
    // name is then used.
    std::string texture;
    std::string descriptor;
};

std::string Lower(std::string s)
{
    // The cast to unsigned char matters: tolower on a negative char is undefined, and names may
    // hold bytes above 127.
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
        // Each digit moves the earlier ones up four bits: #8a4a30 runs 0x8, 0x8a, 0x8a4 and so on
        // to 0x8a4a30.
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
    // Starts a new material. In the TOML text the boxes, cylinders and meshes written next belong
    // to the latest material, so this must be called before the first shape and again whenever the
    // colour changes.
    void Material(const std::string& name, const std::string& texture, const std::string& colour)
    {
        // Other names pass unchanged. The banner in DKLookModelSource writes its text itself and
        // repeats this choice, so the two have to change together.
        const std::string written = name == "player color" && mColourByAlpha ? "player color alpha" : name;
        mText << "\n[[material]]\nname = \"" << written << "\"\ntexture = \"" << texture << ".tga\"\ncolour = \""
              << colour << "\"\n";
    }
    // The first three numbers must be the smaller corner, as min and max are written without
    // sorting them. A null joint writes no joint key; a name has to match one given to AddJoint.
    void Box(float x0, float y0, float z0, float x1, float y1, float z1, const char* joint = nullptr)
    {
        mText << "  [[material.box]]\n  min = [" << x0 << ", " << y0 << ", " << z0 << "]\n  max = [" << x1 << ", " << y1
              << ", " << z1 << "]\n";
        Joint(joint);
    }
    // A box centred on the model's axis.
    void Block(float halfX, float halfY, float z0, float z1) { Box(-halfX, -halfY, z0, halfX, halfY, z1); }
    void Cylinder(float x, float y, float z, float radius, float height, int sides, const char* joint = nullptr)
    {
        mText << "  [[material.cylinder]]\n  base = [" << x << ", " << y << ", " << z << "]\n  radius = " << radius
              << "\n  height = " << height << "\n  sides = " << sides << "\n";
        Joint(joint);
    }
    // A gable roof over x0..x1, y0..y1 from z0 to its ridge at z1, the ridge
    // along x (alongX) or along y.
    void Roof(float x0, float y0, float x1, float y1, float z0, float z1, bool alongX = true)
    {
        using P = std::array<float, 3>;
        // Two sloping quads and two gable triangles; there is no underside, so the roof has to sit
        // on something that hides its open bottom.
        std::vector<std::vector<P>> faces;
        if (alongX) {
            const float ym = 0.5f * (y0 + y1);
            faces = {{{x0, y0, z0}, {x1, y0, z0}, {x1, ym, z1}, {x0, ym, z1}},
                     {{x1, y1, z0}, {x0, y1, z0}, {x0, ym, z1}, {x1, ym, z1}},
                     {{x0, y1, z0}, {x0, y0, z0}, {x0, ym, z1}},
                     {{x1, y0, z0}, {x1, y1, z0}, {x1, ym, z1}}};
        } else {
            const float xm = 0.5f * (x0 + x1);
            faces = {{{x0, y1, z0}, {x0, y0, z0}, {xm, y0, z1}, {xm, y1, z1}},
                     {{x1, y0, z0}, {x1, y1, z0}, {xm, y1, z1}, {xm, y0, z1}},
                     {{x0, y0, z0}, {x1, y0, z0}, {xm, y0, z1}},
                     {{x1, y1, z0}, {x0, y1, z0}, {xm, y1, z1}}};
        }
        Faces(faces);
    }
    // A four-sided pointed roof over x0..x1, y0..y1, its top at z1.
    void Spire(float x0, float y0, float x1, float y1, float z0, float z1)
    {
        using P = std::array<float, 3>;
        const P top{0.5f * (x0 + x1), 0.5f * (y0 + y1), z1};
        Faces({{{x0, y0, z0}, {x1, y0, z0}, top},
               {{x1, y1, z0}, {x0, y1, z0}, top},
               {{x0, y1, z0}, {x0, y0, z0}, top},
               {{x1, y0, z0}, {x1, y1, z0}, top}});
    }
    // A joint of the model: turned about pivot's axis by one angle a frame.
    void AddJoint(const std::string& name, const char* parent, float x, float y, float z, char axis,
                  const std::vector<float>& degrees)
    {
        // Joints go to their own stream and Text puts them after the materials, so a caller may
        // add a joint before or after the boxes that name it; Figure does the first, the aircraft
        // the second.
        mJoints << "\n[[joint]]\nname = \"" << name << "\"\n";
        if (parent != nullptr) mJoints << "parent = \"" << parent << "\"\n";
        mJoints << "pivot = [" << x << ", " << y << ", " << z << "]\naxis = \"" << axis << "\"\nangles = [";
        for (size_t i = 0; i < degrees.size(); ++i) mJoints << (i == 0 ? "" : ", ") << degrees[i];
        mJoints << "]\n";
    }
    std::string Text() const { return mText.str() + mJoints.str(); }

private:
    void Joint(const char* joint)
    {
        // Adds a key to the shape table just opened, so it must be called before another table
        // header is written.
        if (joint != nullptr) mText << "  joint = \"" << joint << "\"\n";
    }
    // Flat faces (three or four corners, counter-clockwise seen from outside).
    void Faces(const std::vector<std::vector<std::array<float, 3>>>& faces)
    {
        mText << "  [[material.mesh]]\n  vertices = [";
        std::ostringstream triangles;
        size_t n = 0;
        for (const auto& face : faces) {
            // Corners are not shared between faces, so a quad gets the whole texture to itself. A
            // triangle uses the first three of these pairs; a face of more than four corners would
            // run past them.
            static const float kUV[4][2] = {{0, 1}, {1, 1}, {1, 0}, {0, 0}};
            for (size_t c = 0; c < face.size(); ++c)
                mText << (n + c == 0 ? "" : ", ") << "[" << face[c][0] << ", " << face[c][1] << ", " << face[c][2]
                      << ", " << kUV[c][0] << ", " << kUV[c][1] << "]";
            triangles << (n == 0 ? "" : ", ") << "[" << n << ", " << n + 1 << ", " << n + 2 << "]";
            // A quad is split along its first diagonal. With a quad and then a triangle, the quad
            // gives [0, 1, 2] and [0, 2, 3], n becomes 4 and the triangle gives [4, 5, 6].
            if (face.size() == 4) triangles << ", [" << n << ", " << n + 2 << ", " << n + 3 << "]";
            n += face.size();
        }
        mText << "]\n  triangles = [" << triangles.str() << "]\n";
    }

    bool mColourByAlpha;
    std::ostringstream mText;
    std::ostringstream mJoints;
};

// The animation kinds a sample descriptor plays.
constexpr int kAttack = 0, kWalk = 2, kDeath = 4, kWork = 9;

// One joint's angle in each frame, from the kind and progress of the frame.
template <class F> std::vector<float> Angles(const DKLookOptions& o, F angle)
{
    // The result has one entry for each pose, or a single 0 when there are none, rounded to whole
    // degrees. A frame no animation plays has kind -1, for which the functions passed in give 0.
    std::vector<float> out;
    for (const auto& [kind, phase] : o.poses) out.push_back(std::round(angle(kind, phase)));
    if (out.empty()) out.push_back(0.0f);
    return out;
}

// A swing forward and back over one cycle.
float Swing(float phase, float amplitude) { return amplitude * static_cast<float>(std::sin(2.0 * M_PI * phase)); }

// A fall that ends lying down after two thirds of the animation.
float Fall(float phase, float degrees) { return degrees * std::min(1.0f, phase * 1.5f); }

// A person: legs, body (the owner's colour), arms and head, and what the
// look says it carries. Forward is +y.
void Figure(Source& s, const std::string& t, float w, float h, const DKLookOptions& o)
{
    // w is half the width but h the full height, with z = 0 at the feet. Depths are taken from w
    // as well, so the depth in the look's size does not change a figure.
    const float hip = 0.46f * h, shoulder = 0.76f * h, neck = 0.8f * h;
    const float legX = 0.45f * w, armX = 1.05f * w, armW = 0.22f * w;
    const std::string& c = o.carries;
    const bool posed = !o.poses.empty();
    if (posed) {
        // The root joint: the limbs are its children and the body boxes name it, so the whole
        // figure tips as one about a line on the ground behind its middle. With two death frames
        // the last is at phase 0.5 and stops at -66 degrees; from three frames on it reaches the
        // full -88.
        s.AddJoint("fall", nullptr, 0.0f, -0.5f * w, 0.0f, 'x',
                   Angles(o, [](int k, float p) { return k == kDeath ? Fall(p, -88.0f) : 0.0f; }));
        // Both legs turn about the hip, the right one by the opposite angle: a quarter into the
        // walk they stand at 28 and -28 degrees, and halfway both are back at 0.
        s.AddJoint("leg_left", "fall", 0.0f, 0.0f, hip, 'x', Angles(o, [](int k, float p) {
                       return k == kWalk ? Swing(p, 28.0f) : 0.0f;
                   }));
        s.AddJoint("leg_right", "fall", 0.0f, 0.0f, hip, 'x', Angles(o, [](int k, float p) {
                       return k == kWalk ? -Swing(p, 28.0f) : 0.0f;
                   }));
        // The right arm strikes (down on the middle frame) and works (a
        // chop, or a staff raised); the left holds the shield or the bow.
        const bool bow = c == "bow", staff = c == "staff";
        s.AddJoint("arm_right", "fall", 0.0f, 0.0f, shoulder, 'x', Angles(o, [bow, staff](int k, float p) {
                       if (k == kWalk) return -Swing(p, 22.0f);
                       if (k == kAttack) {
                           if (bow) return 80.0f;
                           // Without a bow the arm lifts steadily towards 150 degrees, drops to 30
                           // at phase 0.5 and holds there until 0.6, then sinks back towards 0. In
                           // ten frames, frame 4 is at 120, frame 5 at 30 and frame 8 at 15.
                           return p < 0.5f ? 150.0f * p / 0.5f : p < 0.6f ? 30.0f : 30.0f * (1.0f - p) / 0.4f;
                       }
                       // A staff sways between 120 and 80 degrees; other loads, or empty hands,
                       // chop between 120 and 20.
                       if (k == kWork)
                           return (staff ? 100.0f : 70.0f) +
                                  (staff ? 20.0f : 50.0f) * static_cast<float>(std::cos(2.0 * M_PI * p));
                       // Falling, the arms fly out, then lie along the body.
                       if (k == kDeath) return p < 0.3f ? 40.0f : 0.0f;
                       return 0.0f;
                   }));
        s.AddJoint("arm_left", "fall", 0.0f, 0.0f, shoulder, 'x', Angles(o, [bow](int k, float p) {
                       if (k == kWalk) return Swing(p, 22.0f);
                       if (k == kAttack) return bow ? 90.0f : 35.0f;
                       if (k == kWork) return bow ? 0.0f : 40.0f + 30.0f * static_cast<float>(std::cos(2.0 * M_PI * p));
                       if (k == kDeath) return p < 0.3f ? 40.0f : 0.0f;
                       return 0.0f;
                   }));
    }
    // Without poses no joint was written above, so the boxes must not name one.
    const char* fall = posed ? "fall" : nullptr;
    const char* legL = posed ? "leg_left" : nullptr;
    const char* legR = posed ? "leg_right" : nullptr;
    const char* armL = posed ? "arm_left" : nullptr;
    const char* armR = posed ? "arm_right" : nullptr;
    s.Material("legs", t + "_legs", "#4a3a2a");
    s.Box(-legX - 0.2f * w, -0.22f * w, 0.0f, -legX + 0.2f * w, 0.22f * w, hip + 0.02f * h, legL);
    s.Box(legX - 0.2f * w, -0.22f * w, 0.0f, legX + 0.2f * w, 0.22f * w, hip + 0.02f * h, legR);
    s.Material("player color", t + "_team", "#ffffff");
    s.Box(-0.82f * w, -0.4f * w, hip, 0.82f * w, 0.4f * w, neck, fall);
    s.Material("body", t, "#ffffff");
    // Sleeves of the look's colour, a belt, and the hands' skin below.
    s.Box(-armX - armW, -armW, 0.5f * h, -armX + armW, armW, shoulder + 0.03f * h, armL);
    s.Box(armX - armW, -armW, 0.5f * h, armX + armW, armW, shoulder + 0.03f * h, armR);
    // The belt is a little wider and deeper than the body box, 0.86 against 0.82 of w across, so
    // that it shows over the owner's colour instead of lying in the same plane.
    s.Box(-0.86f * w, -0.44f * w, hip, 0.86f * w, 0.44f * w, hip + 0.06f * h, fall);
    s.Material("skin", t + "_skin", "#e0b088");
    s.Box(-0.42f * w, -0.42f * w, neck, 0.42f * w, 0.42f * w, h, fall);
    s.Box(-armX - 0.8f * armW, -0.8f * armW, 0.42f * h, -armX + 0.8f * armW, 0.8f * armW, 0.5f * h, armL);
    s.Box(armX - 0.8f * armW, -0.8f * armW, 0.42f * h, armX + 0.8f * armW, 0.8f * armW, 0.5f * h, armR);
    if (c.empty()) return;
    // What the right hand holds stands up from the fist (the bow is held
    // in the left).
    const float handZ = 0.46f * h, x0 = armX - 0.12f * w, x1 = armX + 0.12f * w;
    // Opened before the branches, since the boxes they add all go into it; the metal parts follow
    // in a second material.
    s.Material("wood", t + "_wood", "#6a4a2a");
    if (c == "tool") {
        s.Box(x0, 0.05f * w, 0.2f * h, x1, 0.3f * w, 0.78f * h, armR);
    } else if (c == "spear") {
        s.Box(x0, 0.0f, 0.05f * h, x1, 0.2f * w, 1.2f * h, armR);
    } else if (c == "staff") {
        s.Box(x0, 0.0f, 0.0f, x1, 0.2f * w, 1.05f * h, armR);
    } else if (c == "bow") {
        // The grip stands furthest forward and the two limbs sit behind it, which gives the bow
        // its bend. The x range is that of the right hand mirrored, as these boxes hang on the
        // left arm.
        const float y = 0.45f * w;
        s.Box(-x1, y, 0.4f * h, -x0, y + 0.16f * w, 0.68f * h, armL);
        s.Box(-x1, y - 0.22f * w, 0.26f * h, -x0, y, 0.42f * h, armL);
        s.Box(-x1, y - 0.22f * w, 0.66f * h, -x0, y, 0.82f * h, armL);
        // A quiver on the back.
        s.Box(0.1f * w, -0.7f * w, 0.5f * h, 0.45f * w, -0.4f * w, 0.88f * h, fall);
    } else if (c == "sword") {
        s.Box(x0 - 0.1f * w, 0.0f, handZ, x1 + 0.1f * w, 0.2f * w, handZ + 0.04f * h, armR);
    }
    // A bow has no metal parts, so no empty material is opened for it.
    if (c != "bow") s.Material("metal", t + "_metal", "#c8ccd0");
    if (c == "tool") s.Box(x0 - 0.04f * w, 0.05f * w, 0.68f * h, x1 + 0.04f * w, 0.75f * w, 0.8f * h, armR);
    if (c == "spear") s.Box(x0 + 0.03f * w, 0.02f * w, 1.2f * h, x1 - 0.03f * w, 0.18f * w, 1.34f * h, armR);
    if (c == "sword") s.Box(x0 + 0.03f * w, 0.04f * w, handZ + 0.04f * h, x1 - 0.03f * w, 0.16f * w, 0.95f * h, armR);
    if (c == "staff") s.Box(x0 - 0.08f * w, -0.08f * w, 1.05f * h, x1 + 0.08f * w, 0.28f * w, 1.14f * h, armR);
    if (o.shield) {
        // The latest material is wood or metal here, so the shield has to open the owner's colour
        // again. It stands 0.02 w clear of the left sleeve's outer side and turns with that arm.
        s.Material("player color", t + "_team", "#ffffff");
        s.Box(-armX - armW - 0.14f * w, -0.6f * w, 0.34f * h, -armX - armW - 0.02f * w, 0.6f * w, 0.72f * h, armL);
    }
}

// An animal on four legs: a body, a neck and head forward (+y), a tail.
void Animal(Source& s, const std::string& t, float w, float d, float h, const DKLookOptions& o)
{
    // w and d are half sizes and h is the full height. For a rider, h is the horse's share of the
    // model's height, which leaves room above its back.
    const float hip = 0.45f * h, legW = 0.22f * w;
    const bool posed = !o.poses.empty();
    if (posed) {
        // The pivot is on the ground at the animal's side, x = w, so it rolls over that edge when
        // it dies. The legs and head are children of this joint and go with it.
        s.AddJoint("fall", nullptr, w, 0.0f, 0.0f, 'y',
                   Angles(o, [](int k, float p) { return k == kDeath ? Fall(p, 85.0f) : 0.0f; }));
        // Diagonal pairs step together; grazing and attacking bow the head.
        s.AddJoint("legs_a", "fall", 0.0f, 0.0f, hip, 'x',
                   Angles(o, [](int k, float p) { return k == kWalk ? Swing(p, 25.0f) : 0.0f; }));
        s.AddJoint("legs_b", "fall", 0.0f, 0.0f, hip, 'x',
                   Angles(o, [](int k, float p) { return k == kWalk ? -Swing(p, 25.0f) : 0.0f; }));
        s.AddJoint("head", "fall", 0.0f, 0.6f * d, 0.75f * h, 'x', Angles(o, [](int k, float p) {
                       if (k == kWork) return -35.0f;
                       // Half a sine over the attack: 0 at the start, -30 degrees in the middle
                       // and back towards 0 at the end, so the head dips once.
                       if (k == kAttack) return -30.0f * static_cast<float>(std::sin(M_PI * p));
                       return 0.0f;
                   }));
    }
    const char* fall = posed ? "fall" : nullptr;
    const char* a = posed ? "legs_a" : nullptr;
    const char* b = posed ? "legs_b" : nullptr;
    const char* head = posed ? "head" : nullptr;
    s.Material("body", t, "#ffffff");
    s.Box(-w, -0.7f * d, hip, w, 0.6f * d, 0.8f * h, fall);
    s.Box(-0.5f * w, 0.5f * d, 0.65f * h, 0.5f * w, 0.75f * d, h, head);
    s.Box(-0.45f * w, 0.72f * d, 0.7f * h, 0.45f * w, d, 0.9f * h, head);
    s.Box(-0.12f * w, -0.82f * d, 0.55f * h, 0.12f * w, -0.7f * d, 0.78f * h, fall);
    s.Material("legs", t + "_legs", "#5a4636");
    const float xs[2] = {-0.75f * w, 0.75f * w}, ys[2] = {-0.55f * d, 0.45f * d};
    // i picks the side and j back or front. An even sum takes legs_a, so back left and front right
    // step together and the other two swing the opposite way.
    for (int i = 0; i < 2; ++i)
        for (int j = 0; j < 2; ++j)
            s.Box(xs[i] - legW, ys[j] - legW, 0.0f, xs[i] + legW, ys[j] + legW, hip + 0.02f * h, (i + j) % 2 == 0 ? a : b);
}

// Walls with a door in front (-y).
void Door(Source& s, float w, float d, float h)
{
    // d is the half depth of the wall the door sits in, which need not be the model's. The slab
    // stands 0.02 out of the wall and 0.01 into it, so the two faces do not share a plane.
    s.Box(-w, -d - 0.02f, 0.0f, w, -d + 0.01f, h);
}

} // namespace

bool DKLookModelSource(const std::string& model, const std::string& shape, const float size[3],
                       const std::string& texture, uint32_t frames, std::string& text, std::string& error,
                       const DKLookOptions& options)
{
    // Width and depth are halved because shapes are laid out around the centre, while the height
    // stays whole: a size of 2, 3, 4 gives w = 1, d = 1.5 and h = 4.
    const float w = size[0] * 0.5f, d = size[1] * 0.5f, h = size[2];
    const std::string& t = texture;
    const std::string white = "#ffffff", shade = "#c8c8c8";
    // Options that do not fit the shape are refused before a shape is built; text keeps its old
    // value on these returns and error names the model.
    if (options.banner && shape != "building" && shape != "house" && shape != "hall" && shape != "barracks" &&
        shape != "watchtower" && shape != "dock") {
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
    if (!options.carries.empty() && shape != "figure") {
        error = "model '" + model + "': only a figure carries a tool or weapon";
        return false;
    }
    // The empty string means nothing is carried. A kind added here also needs its boxes in Figure,
    // or it would be accepted without being drawn.
    if (options.carries != "" && options.carries != "tool" && options.carries != "spear" &&
        options.carries != "sword" && options.carries != "bow" && options.carries != "staff") {
        error = "model '" + model + "': a figure carries a tool, spear, sword, bow or staff, not '" + options.carries + "'";
        return false;
    }
    Source s(options.colourByAlpha);
    if (shape == "figure") {
        Figure(s, t, w, h, options);
    } else if (shape == "house") {
        s.Material("walls", t, white);
        s.Block(0.8f * w, 0.8f * d, 0.0f, 0.5f * h);
        s.Material("roof", t + "_roof", "#8a4a30");
        // The eaves overhang the walls, 0.9 against 0.8, and the door below is given 0.8 d because
        // it lies on the wall, not under the eaves.
        s.Roof(-0.9f * w, -0.9f * d, 0.9f * w, 0.9f * d, 0.5f * h, h);
        s.Material("player color", t + "_team", white);
        Door(s, 0.18f * w, 0.8f * d, 0.36f * h);
    } else if (shape == "hall") {
        // A long hall with a square tower rising from its middle.
        s.Material("walls", t, white);
        s.Block(w, 0.6f * d, 0.0f, 0.22f * h);
        // The tower box starts at the ground and passes through the hall's roof, whose ridge is at
        // 0.42 h. The coloured band from 0.6 h to 0.66 h and the spire above it are stacked on its
        // top.
        s.Block(0.26f * w, 0.26f * d, 0.0f, 0.6f * h);
        s.Block(0.5f * w, 0.5f * d, 0.0f, 0.18f * h);
        s.Material("roof", t + "_roof", "#7a4030");
        s.Roof(-1.02f * w, -0.66f * d, 1.02f * w, 0.66f * d, 0.22f * h, 0.42f * h);
        s.Spire(-0.3f * w, -0.3f * d, 0.3f * w, 0.3f * d, 0.66f * h, h);
        s.Material("player color", t + "_team", white);
        s.Block(0.3f * w, 0.3f * d, 0.6f * h, 0.66f * h);
        Door(s, 0.12f * w, 0.6f * d, 0.24f * h);
    } else if (shape == "barracks") {
        // A hall at the back and a fenced yard before it.
        s.Material("walls", t, white);
        s.Box(-w, 0.0f, 0.0f, w, d, 0.5f * h);
        s.Material("roof", t + "_roof", "#6a4a3a");
        s.Roof(-1.04f * w, -0.04f * d, 1.04f * w, 1.04f * d, 0.5f * h, 0.85f * h);
        s.Material("fence", t + "_fence", "#6a4a2a");
        s.Box(-w, -d, 0.0f, -0.94f * w, 0.0f, 0.22f * h);
        s.Box(0.94f * w, -d, 0.0f, w, 0.0f, 0.22f * h);
        // The two front boards end at 0.25 w either side of the middle, leaving a gap a quarter of
        // the building's width.
        s.Box(-w, -d, 0.0f, -0.25f * w, -0.95f * d, 0.22f * h);
        s.Box(0.25f * w, -d, 0.0f, w, -0.95f * d, 0.22f * h);
        // A practice post in the yard.
        s.Box(-0.55f * w, -0.55f * d, 0.0f, -0.47f * w, -0.47f * d, 0.45f * h);
        s.Box(-0.65f * w, -0.53f * d, 0.32f * h, -0.37f * w, -0.49f * d, 0.36f * h);
        s.Material("player color", t + "_team", white);
        s.Box(-0.15f * w, -0.02f, 0.1f * h, 0.15f * w, 0.01f, 0.45f * h);
        s.Box(0.5f * w, -0.05f, 0.5f * h, 0.56f * w, 0.01f, h);
        s.Box(0.56f * w, -0.03f, 0.82f * h, 0.85f * w, -0.01f, h);
    } else if (shape == "dock") {
        // A deck on piles, a shed on it and a crane post.
        s.Material("walls", t, white);
        s.Block(w, d, 0.12f * h, 0.22f * h);
        s.Material("piles", t + "_piles", "#4a3a2a");
        for (const float x : {-0.85f * w, 0.85f * w})
            for (const float y : {-0.85f * d, 0.0f, 0.85f * d}) s.Cylinder(x, y, 0.0f, 0.07f * w, 0.12f * h, 6);
        s.Box(0.55f * w, -0.7f * d, 0.22f * h, 0.65f * w, -0.6f * d, h);
        s.Box(0.25f * w, -0.68f * d, 0.92f * h, 0.65f * w, -0.62f * d, h);
        s.Material("shed", t + "_shed", "#a08058");
        s.Box(-0.9f * w, 0.2f * d, 0.22f * h, -0.1f * w, 0.9f * d, 0.6f * h);
        s.Material("player color", t + "_team", white);
        s.Roof(-0.95f * w, 0.15f * d, -0.05f * w, 0.95f * d, 0.6f * h, 0.85f * h, false);
    } else if (shape == "watchtower") {
        // A tapering shaft, a wider platform with merlons, a pointed roof.
        s.Material("walls", t, white);
        s.Block(0.8f * w, 0.8f * d, 0.0f, 0.35f * h);
        s.Block(0.65f * w, 0.65f * d, 0.35f * h, 0.6f * h);
        s.Block(w, d, 0.6f * h, 0.66f * h);
        for (const float x : {-0.85f * w, 0.85f * w})
            for (const float y : {-0.85f * d, 0.85f * d})
                s.Box(x - 0.15f * w, y - 0.15f * d, 0.66f * h, x + 0.15f * w, y + 0.15f * d, 0.74f * h);
        s.Material("player color", t + "_team", white);
        // The spire starts 0.1 h above the platform; the posts added next bridge that gap and
        // reach 0.01 h into the spire.
        s.Spire(-0.8f * w, -0.8f * d, 0.8f * w, 0.8f * d, 0.76f * h, h);
        s.Material("posts", t + "_posts", "#6a4a2a");
        for (const float x : {-0.7f * w, 0.7f * w})
            for (const float y : {-0.7f * d, 0.7f * d}) s.Box(x - 0.05f * w, y - 0.05f * d, 0.66f * h, x + 0.05f * w, y + 0.05f * d, 0.77f * h);
    } else if (shape == "gate") {
        // Two towers and the lintel over the passage between them.
        s.Material("walls", t, white);
        s.Box(-w, -0.5f * d, 0.0f, -0.55f * w, 0.5f * d, h);
        s.Box(0.55f * w, -0.5f * d, 0.0f, w, 0.5f * d, h);
        s.Box(-0.55f * w, -0.4f * d, 0.62f * h, 0.55f * w, 0.4f * d, 0.85f * h);
        s.Material("player color", t + "_team", white);
        s.Box(-0.55f * w, -0.3f * d, 0.0f, 0.55f * w, 0.3f * d, 0.62f * h);
    } else if (shape == "rider") {
        // A horse and its rider in the owner's colour, who falls with it.
        Animal(s, t, w, d, 0.62f * h, options);
        // Animal wrote the joint called fall under the same condition, so the two tests must stay
        // alike. The horse takes 0.62 h and its back is at 0.8 of that, about 0.5 h, which is
        // where the rider's body starts.
        const char* fall = options.poses.empty() ? nullptr : "fall";
        s.Material("player color", t + "_team", white);
        s.Box(-0.55f * w, -0.3f * d, 0.5f * h, 0.55f * w, -0.05f * d, 0.82f * h, fall);
        s.Material("skin", t + "_skin", "#e0b088");
        s.Box(-0.3f * w, -0.28f * d, 0.82f * h, 0.3f * w, -0.07f * d, h, fall);
        s.Material("rider", t + "_rider", "#4a3a2a");
        s.Box(-0.85f * w, -0.28f * d, 0.3f * h, -0.55f * w, -0.08f * d, 0.62f * h, fall);
        s.Box(0.55f * w, -0.28f * d, 0.3f * h, 0.85f * w, -0.08f * d, 0.62f * h, fall);
        s.Box(0.6f * w, -0.22f * d, 0.6f * h, 0.8f * w, 0.25f * d, 0.7f * h, fall);
    } else if (shape == "animal") {
        Animal(s, t, w, d, h, options);
    } else if (shape == "building") {
        s.Material("walls", t, white);
        s.Block(w, d, 0.0f, 0.6f * h);
        s.Block(0.45f * w, 0.45f * d, 0.72f * h, h);
        s.Material("player color", t + "_team", white);
        // The coloured band fills the space between the lower block and the upper one, and is 5
        // percent wider so that it stands out from the wall.
        s.Block(1.05f * w, 1.05f * d, 0.6f * h, 0.72f * h);
    } else if (shape == "tower") {
        s.Material("walls", t, white);
        s.Block(w, d, 0.0f, 0.85f * h);
        s.Material("player color", t + "_team", white);
        s.Block(1.15f * w, 1.15f * d, 0.85f * h, h);
    } else if (shape == "wall") {
        // A wall with merlons along its top.
        s.Material("walls", t, white);
        s.Block(w, 0.45f * d, 0.0f, 0.72f * h);
        s.Block(w, 0.45f * d, 0.78f * h, 0.82f * h);
        s.Material("player color", t + "_team", white);
        s.Block(1.01f * w, 0.47f * d, 0.72f * h, 0.78f * h);
        s.Material("merlons", t, white);
        for (const float x : {-0.75f * w, 0.0f, 0.75f * w}) s.Box(x - 0.2f * w, -0.45f * d, 0.82f * h, x + 0.2f * w, 0.45f * d, h);
    } else if (shape == "tree" || shape == "palm") {
        const bool palm = shape == "palm";
        s.Material("trunk", t + "_trunk", "#7a5a3a");
        // The radius is at least 0.04, so a narrow tree still shows a trunk. A palm's trunk ends
        // where its crown begins, at 0.85 h; the other kind ends at 0.45 h inside a crown that
        // starts at 0.35 h.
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
        // A missile is centred on the origin in height as well, while a bush or low shape stands
        // on the ground. The hpbar tag below allows for this.
        s.Block(w, d, shape == "missile" ? -0.5f * h : 0.0f, shape == "missile" ? 0.5f * h : h);
    } else if (shape == "rock") {
        s.Material("body", t, white);
        s.Block(w, d, 0.0f, 0.5f * h);
        s.Material("top", t, shade);
        s.Box(-0.6f * w, -0.5f * d, 0.5f * h, 0.4f * w, 0.6f * d, h);
    } else if (shape == "ship" || shape == "boat") {
        const bool ship = shape == "ship";
        s.Material("hull", t, white);
        // These two hull heights are repeated where the deck turret is placed, so they must change
        // together. The mast starts at 0.3 h in both: on a ship at the deck, on a boat inside the
        // hull.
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
    } else if (shape == "aircraft") {
        // Forward along y: a body, the wings across it in the owner's
        // colour, a tail of a level plane and an upright fin, and the
        // propeller on the nose, which turns a tenth of a turn a frame
        // about the body's axis.
        s.Material("body", t, white);
        s.Box(-0.14f * w, -d, 0.3f * h, 0.14f * w, 0.8f * d, 0.6f * h);
        s.Box(-0.1f * w, 0.8f * d, 0.34f * h, 0.1f * w, 0.9f * d, 0.56f * h);
        s.Material("player color", t + "_team", white);
        s.Box(-w, 0.2f * d, 0.4f * h, w, 0.5f * d, 0.48f * h);
        s.Material("tail", t, shade);
        s.Box(-0.4f * w, -d, 0.5f * h, 0.4f * w, -0.8f * d, 0.56f * h);
        s.Box(-0.02f * w, -d, 0.56f * h, 0.02f * w, -0.82f * d, h);
        s.Box(-0.03f * w, 0.3f * d, 0.0f, 0.03f * w, 0.4f * d, 0.3f * h);
        s.Material("propeller", t, shade);
        s.Box(-0.03f * w, 0.9f * d, 0.1f * h, 0.03f * w, 0.94f * d, 0.8f * h, "propeller");
        // Frame i turns the blade by 36 degrees times i modulo 10: frames 0, 1 and 9 give 0, 36
        // and 324, and frame 10 starts over at 0. The poses are not used, so it spins in whatever
        // animation is played; a single frame gets one angle of 0.
        std::vector<float> turns(std::max<uint32_t>(frames, 1));
        for (size_t i = 0; i < turns.size(); ++i) turns[i] = float(36 * (i % 10));
        s.AddJoint("propeller", nullptr, 0.0f, 0.92f * d, 0.45f * h, 'y', turns);
    } else if (shape == "airfield") {
        // A strip of beaten ground along y, a hangar with a rounded roof
        // at one side and a wind sock on a pole in the owner's colour.
        s.Material("ground", t, shade);
        s.Box(-0.3f * w, -d, 0.0f, 0.3f * w, d, 0.04f * h);
        s.Material("hangar", t, white);
        s.Box(-w, -0.5f * d, 0.0f, -0.45f * w, 0.3f * d, 0.45f * h);
        s.Roof(-w, -0.5f * d, -0.45f * w, 0.3f * d, 0.45f * h, 0.7f * h, false);
        s.Box(0.6f * w, 0.6f * d, 0.0f, 0.64f * w, 0.64f * d, h);
        s.Material("player color", t + "_team", white);
        s.Box(0.64f * w, 0.6f * d, 0.82f * h, 0.9f * w, 0.64f * d, h);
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
    // name and frames are top-level keys and have to precede the first table header, so this part
    // goes in front of the material text. The tag floats 0.15 above the top: at 2.15 for a height
    // of 2, but at 1.15 for a missile or camera, which reach 0.5 h above the origin.
    top << "name = \"" << model << "\"\nframes = " << frames << "\n\n[[tag]]\nname = \"hpbar\"\nat = [0.0, 0.0, "
        << (shape == "missile" || shape == "camera" ? 0.5f * h : h) + 0.15f << "]\n";
    text = top.str() + s.Text();
    if (options.banner) {
        // A pole at the roof's corner and a cloth in the owner's colour.
        const float x = 0.35f * w, y = 0.35f * d, top0 = h, top1 = h + 0.5f * h;
        // With h = 2 the pole runs from 2 to 3 and the cloth hangs from 2.6 to 3, starting at the
        // pole's edge and 0.4 w long. A submodel is a top-level table, so it can follow the
        // materials and joints.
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
        // With w = 1 the foot has r = 0.25 and is 0.125 high; the barrel rests on it and reaches
        // 0.125 behind and 0.625 ahead of the centre. origin repeats the foot's base so that a
        // turn leaves the foot in place.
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
        // The cylinders run along x from their base, so the left ones start one width outside the
        // body and end at its side, while the right ones start at its side. With w = 1 the width
        // is 0.12: the left base is at -1.12 and the hub at -1.06.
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
    // Without the looks file the whole step is left out, including the final check for missing
    // textures.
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
                // Whether the shape exists and the options fit it is not tested here;
                // DKLookModelSource does that when a model is built from the row.
                look.shape = *shape;
                if (size == nullptr || size->size() != 3) Fail(where + ": size is three numbers");
                for (size_t i = 0; i < 3; ++i) {
                    const auto v = (*size)[i].value<double>();
                    // Written as !(v > 0) so that NaN is refused along with zero and negative
                    // numbers.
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
                look.options.carries = (*row)["carries"].value_or(std::string());
                look.options.shield = (*row)["shield"].value_or(false);
                // Names that differ in case alone count as one model here, and the lookup below
                // lowers the name in the same way.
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
                // Slot 0 is the main texture, which can be created below. The other slots are
                // collected to be checked at the end, under the first descriptor that names them.
                for (size_t slot = 1; slot < media.mTextureNames.size(); ++slot)
                    if (media.mTextureNames[slot].GetLength() != 0)
                        otherTextures.emplace(static_cast<const char*>(media.mTextureNames[slot]), name);
                if (model.empty()) continue;
                ModelUse& use = models[model];
                const RTSUnitDescriptor::AnimationTiming& timing = descriptor->GetTiming(a);
                use.frames = std::max(use.frames, timing.mLastFrame + 1);
                // The progress counts from 0 and stays below 1: for frames 10 to 19, frame 15 gets
                // 5/10 = 0.5. emplace keeps the first entry, so where animations of a descriptor
                // overlap, the lowest-numbered one poses the frame.
                for (uint32_t f = timing.mFirstFrame; f <= timing.mLastFrame && timing.mLastFrame < krtsMaxFrame; ++f)
                    use.poses.emplace(f, std::make_pair(static_cast<int>(a),
                                                        static_cast<float>(f - timing.mFirstFrame) /
                                                            static_cast<float>(timing.mLastFrame - timing.mFirstFrame + 1)));
                if (use.texture.empty()) use.texture = static_cast<const char*>(media.mTextureNames[0]);
                if (use.descriptor.empty()) use.descriptor = name;
            }
            descriptor->Dereference();
        }

        auto hasTexture = [&files](const std::string& name) {
            return files.count("textures\\" + name + ".tga") != 0 || files.count("textures\\" + name + ".vkx") != 0;
        };
        // Texture name without extension, to colour. emplace lets the first entry stand, so a
        // texture shared by several models takes its colour from the first one in name order.
        std::map<std::string, uint32_t> made;
        for (const auto& [model, use] : models) {
            const auto look = looks.find(Lower(model));
            // Looked up by the name as written, unlike the look, so two spellings of a model lead
            // to two entries.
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
            DKLookOptions options = look->second.options;
            // A single-frame model gets no poses and so no joints. Otherwise there must be one
            // entry for each frame, with -1 for a frame no animation plays, which stands at rest.
            if (use.frames > 1)
                for (uint32_t f = 0; f < use.frames; ++f) {
                    const auto pose = use.poses.find(f);
                    options.poses.push_back(pose != use.poses.end() ? pose->second : std::make_pair(-1, 0.0f));
                }
            if (!DKLookModelSource(model, look->second.shape, look->second.size, texture, use.frames, text, error,
                                   options))
                Fail(file + ": " + error);
            std::vector<uint8_t> bytes;
            std::map<std::string, uint32_t> named;
            // Returns at once with error as DKBuildModel left it, without the file prefix added
            // above.
            if (!DKBuildModel(text, file + " (" + model + ")", bytes, named, error)) return false;
            files["models\\" + model + ".cem"] = std::move(bytes);
            // The team parts are white (the owner's colour tints them); the
            // main texture carries the look's colour.
            for (const auto& [texName, colour] : named) {
                std::string stem = texName.substr(0, texName.find_last_of('.'));
                // Textures are written with an extension in the model source, so knight_team.tga
                // is cut to knight_team here. The main texture's materials are white or grey in
                // that source, which is why the look's colour has to replace theirs.
                made.emplace(stem, stem == texture ? look->second.colour : colour);
            }
        }
        for (const auto& [name, colour] : made) {
            if (hasTexture(name)) continue;
            // Sixteen equal pixels to match the 4 by 4 size below; the mask clears the top byte.
            std::vector<uint32_t> pixels(16, colour & 0xFFFFFFu);
            files["textures\\" + name + ".tga"] = ZVEncodeTrueColorImage(4, 4, pixels);
        }
        // Comes last so that textures generated just above count. An extra texture has no look to
        // colour it, so one found nowhere is refused under the descriptor that names it.
        for (const auto& [name, descriptor] : otherTextures)
            if (!hasTexture(name)) Fail(descriptor + ": texture '" + name + "' is made by no source");
    } catch (const LookFault& fault) {
        error = fault.text;
        return false;
    }
    return true;
}
