/*
 * Turns model descriptions in TOML into the game's binary model files. Reader checks a description
 * and reduces its shapes to vertices and triangles in a tree of plain structures; Fill then copies
 * that tree into engine models, posing the points for each frame, and DKBuildModel computes the
 * derived data and saves the result to memory. Faults found on the way are thrown as ModelFault
 * and become the error text and false in DKBuildModel. DKBuildModels does this for the sources in
 * name order, gathers the texture names they use in one shared map, and makes a small plain image
 * for each at the end.
 */
#include "tools/datakit/DKModels.h"

#include <algorithm>
#include <array>
#include <fstream>
#include <cmath>
#include <filesystem>
#include <sstream>

#include <toml++/toml.h>

#include "corvane/file/FSMemoryFile.h"
#include "corvane/graphics/GEModel.h"
#include "corvane/graphics/GEModelManager.h"
#include "halvenmoor/tables/ZVTerrainColorTable.h"

namespace {

namespace fs = std::filesystem;

constexpr unsigned long kOrderingSeed = 20061;

// Carries the finished message from Fail to DKBuildModel. It has no standard exception as its
// base, so a handler for std::exception does not see it.
struct ModelFault {
    std::string text;
};

// Being marked as never returning lets a function with a result, such as JointOf, end in a call to
// this.
[[noreturn]] void Fail(const std::string& text) { throw ModelFault{text}; }

// Everything of one model before it is made: vertices per material (their
// base positions and attributes), triangles, per-frame motion.
struct Vertex {
    float x, y, z, u, v;
};

// The lists vertices, motion and joint run in parallel, and Fill reads all three with one index,
// so they must grow together; Add sees to that. Triangles hold indices into this material's own
// vertices, not the whole model's.
struct MaterialSource {
    std::string name;
    std::string texture;
    uint32_t colour = 0xFFFFFFFF; // 0xAARRGGBB
    std::vector<Vertex> vertices;
    std::vector<std::array<uint16_t, 3>> triangles;
    // Per vertex: the motion per frame.
    std::vector<std::array<float, 3>> motion;
    // Per vertex: the joint that poses it, or -1.
    std::vector<int> joint;
};

// A joint turns what names it about its pivot and axis, by one angle a
// frame, and then by its parent's turn.
struct JointSource {
    std::string name;
    std::array<float, 3> pivot{};
    int axis = 0;
    // An index into the same model's joints, lower than the joint's own index, or -1 for none.
    int parent = -1;
    // Holds at least one angle and at most one per frame; Posed keeps the last one for the frames
    // beyond the list.
    std::vector<float> degrees;
};

// A named point without geometry. It is turned by its joint and moved per frame in the same way as
// a vertex.
struct TagSource {
    std::string name;
    std::array<float, 3> at{};
    std::array<float, 3> motion{};
    int joint = -1;
};

struct ModelSource {
    std::string name;
    uint32_t frames = 1;
    uint32_t lods = 1;
    std::vector<MaterialSource> materials;
    std::vector<TagSource> tags;
    std::vector<JointSource> joints;
    std::vector<ModelSource> subModels;
    // A sub-model's pivot, in the top model's coordinates: the sub-model is
    // placed there by its transformation and its points are kept about it
    // (a part that turns, turns about it).
    std::array<float, 3> origin{};
};

// Reads one document. The file name serves only the messages; mJoints is the one piece of state
// that changes while reading, and Model sets and clears it.
class Reader {
public:
    explicit Reader(std::string file) : mFile(std::move(file)) {}

    ModelSource Model(const toml::table& t, unsigned depth)
    {
        // The top model has depth 0, so eight levels of sub-models can lie below it.
        if (depth > 8) Fail(Where(t) + ": sub-models nest too deeply");
        ModelSource m;
        m.name = Text(t, "name", true);
        m.frames = static_cast<uint32_t>(Whole(t, "frames", 1, 1, 1000));
        m.lods = static_cast<uint32_t>(Whole(t, "lods", 1, 1, 9));
        if (depth == 0 && t.get("origin") != nullptr) Fail(Where(t) + ": only a sub-model has an origin");
        m.origin = Vector(t, "origin", {0, 0, 0});
        // Joints come first because materials and tags refer to them by name. Joint is given the
        // unfinished model so that it can compare with the joints read before it.
        for (const toml::table* jt : Tables(t, "joint")) m.joints.push_back(Joint(*jt, m));
        // Taken only after the last joint is in the list, so the pointer stays good while JointOf
        // looks names up through it.
        mJoints = &m.joints;
        for (const toml::table* mt : Tables(t, "material")) m.materials.push_back(Material(*mt, m.frames));
        if (m.materials.empty()) Fail(Where(t) + ": model '" + m.name + "' needs at least one [[material]]");
        for (const toml::table* tt : Tables(t, "tag")) {
            TagSource tag;
            tag.name = Text(*tt, "name", true);
            tag.at = Vector(*tt, "at", {0, 0, 0});
            tag.motion = Vector(*tt, "motion", {0, 0, 0});
            tag.joint = JointOf(*tt);
            m.tags.push_back(tag);
        }
        // A joint name counts only within its own model. The recursive calls below set and clear
        // this same pointer, so materials and tags must be read before the sub-models.
        mJoints = nullptr;
        for (const toml::table* st : Tables(t, "submodel")) m.subModels.push_back(Model(*st, depth + 1));
        // Deeper levels were compared during the recursion, so checking the direct children is
        // enough to give the whole tree one frame count.
        for (const ModelSource& s : m.subModels)
            if (s.frames != m.frames) Fail(Where(t) + ": sub-model '" + s.name + "' needs the frame count of its parent");
        return m;
    }

private:
    JointSource Joint(const toml::table& t, const ModelSource& m)
    {
        JointSource j;
        j.name = Text(t, "name", true);
        for (const JointSource& other : m.joints)
            if (other.name == j.name) Fail(Where(t) + ": a second joint is called '" + j.name + "'");
        j.pivot = Vector(t, "pivot", {0, 0, 0});
        const std::string axis = Text(t, "axis", false);
        if (!axis.empty() && axis != "x" && axis != "y" && axis != "z")
            Fail(Where(t) + ": a joint's axis must be \"x\", \"y\" or \"z\"");
        // Without an axis the joint turns about x.
        j.axis = axis == "y" ? 1 : axis == "z" ? 2 : 0;
        // A parent is named before its children, so a chain never loops.
        const std::string parent = Text(t, "parent", false);
        if (!parent.empty()) {
            // The joint being read is not in the list yet, so it cannot name itself. The loop ends
            // at the first match, since parent is then no longer negative.
            for (size_t i = 0; i < m.joints.size() && j.parent < 0; ++i)
                if (m.joints[i].name == parent) j.parent = static_cast<int>(i);
            if (j.parent < 0) Fail(Where(t) + ": joint '" + j.name + "' names no earlier joint '" + parent + "'");
        }
        // Fewer angles than frames are allowed: in a model of 10 frames, angles = [0, 45, 90]
        // holds 90 from the third frame to the last.
        const toml::array* angles = t["angles"].as_array();
        if (angles == nullptr || angles->empty() || angles->size() > m.frames)
            Fail(Where(t) + ": a joint takes \"angles\", one to " + std::to_string(m.frames) + " numbers");
        for (const toml::node& n : *angles) {
            // Whole numbers such as 45 are taken as well. TOML can also write inf and nan, hence
            // the test for finite values.
            const auto d = n.value<double>();
            if (!d || !std::isfinite(*d) || std::fabs(*d) > 720.0)
                Fail(Where(t) + ": a joint's angles are numbers of degrees, at most 720 either way");
            j.degrees.push_back(static_cast<float>(*d));
        }
        return j;
    }

    // The joint a primitive or tag names, or -1.
    int JointOf(const toml::table& t)
    {
        // No name means no joint, while a name that is not found is a fault, so a misspelt joint
        // does not leave a part silently unposed.
        const std::string name = Text(t, "joint", false);
        if (name.empty()) return -1;
        if (mJoints != nullptr)
            for (size_t i = 0; i < mJoints->size(); ++i)
                if ((*mJoints)[i].name == name) return static_cast<int>(i);
        Fail(Where(t) + ": no joint of this model is called '" + name + "'");
    }

    MaterialSource Material(const toml::table& t, uint32_t frames)
    {
        MaterialSource m;
        m.name = Text(t, "name", true);
        m.texture = Text(t, "texture", false);
        const std::string colour = Text(t, "colour", false);
        if (!colour.empty()) {
            // The length is tested first, so colour[0] exists. With only hex digits left after the
            // '#', the conversion below reads all six and cannot throw.
            if (colour.size() != 7 || colour[0] != '#' ||
                colour.find_first_not_of("0123456789abcdefABCDEF", 1) != std::string::npos)
                Fail(Where(t) + ": colour must be \"#rrggbb\"");
            m.colour = 0xFF000000u | static_cast<uint32_t>(std::stoul(colour.substr(1), nullptr, 16));
        }
        const double opacity = Number(t, "opacity", 1.0);
        if (opacity < 0.0 || opacity > 1.0) Fail(Where(t) + ": opacity must be 0 to 1");
        // Replaces the alpha set above: "#ff8000" with opacity 0.5 gives lround(127.5) = 128, or
        // 0x80, and so 0x80FF8000.
        m.colour = (m.colour & 0x00FFFFFFu) | (static_cast<uint32_t>(std::lround(opacity * 255.0)) << 24);
        // Vertices are laid down by kind of shape, boxes first and meshes last, whatever the order
        // in the source. Changing the order of these loops changes the built files.
        for (const toml::table* b : Tables(t, "box")) Box(*b, m);
        for (const toml::table* c : Tables(t, "cylinder")) Cylinder(*c, m);
        for (const toml::table* d : Tables(t, "dome")) Dome(*d, m);
        for (const toml::table* r : Tables(t, "mesh")) Mesh(*r, m);
        if (m.triangles.empty()) Fail(Where(t) + ": material '" + m.name + "' has no triangles");
        if (m.vertices.size() > 65536) Fail(Where(t) + ": material '" + m.name + "' has more than 65536 vertices");
        (void)frames;
        return m;
    }

    // Appends one shape to a material. The shape counts its triangles' indices from 0, so they are
    // shifted by the number of vertices already there: after a box of 24 vertices, the triangle 0,
    // 1, 2 becomes 24, 25, 26.
    void Add(MaterialSource& m, const std::array<float, 3>& motion, const std::vector<Vertex>& vertices,
             const std::vector<std::array<uint16_t, 3>>& triangles, int joint)
    {
        const size_t base = m.vertices.size();
        // Checked before anything is appended. It keeps the highest shifted index at 65535, the
        // most a uint16_t holds.
        if (base + vertices.size() > 65536) Fail(mFile + ": a material holds at most 65536 vertices");
        for (const Vertex& v : vertices) {
            m.vertices.push_back(v);
            m.motion.push_back(motion);
            m.joint.push_back(joint);
        }
        for (const auto& t : triangles)
            m.triangles.push_back({static_cast<uint16_t>(base + t[0]), static_cast<uint16_t>(base + t[1]),
                                   static_cast<uint16_t>(base + t[2])});
    }

    // Six faces with their own corners (so each face has flat normals and its
    // own texture coordinates), outward.
    void Box(const toml::table& t, MaterialSource& m)
    {
        const auto lo = Vector(t, "min", {-0.5f, -0.5f, 0.0f});
        const auto hi = Vector(t, "max", {0.5f, 0.5f, 1.0f});
        // Equal limits are refused too, as they would give faces without area.
        for (int k = 0; k < 3; ++k)
            if (!(lo[k] < hi[k])) Fail(Where(t) + ": a box needs min below max on every axis");
        const float x[2] = {lo[0], hi[0]}, y[2] = {lo[1], hi[1]}, z[2] = {lo[2], hi[2]};
        // Each face: four corners (as x, y, z choices) counter-clockwise seen
        // from outside.
        static const int kFaces[6][4][3] = {
            {{0, 0, 0}, {0, 1, 0}, {1, 1, 0}, {1, 0, 0}}, // bottom
            {{0, 0, 1}, {1, 0, 1}, {1, 1, 1}, {0, 1, 1}}, // top
            {{0, 0, 0}, {1, 0, 0}, {1, 0, 1}, {0, 0, 1}}, // front (y min)
            {{1, 1, 0}, {0, 1, 0}, {0, 1, 1}, {1, 1, 1}}, // back
            {{0, 1, 0}, {0, 0, 0}, {0, 0, 1}, {0, 1, 1}}, // left (x min)
            {{1, 0, 0}, {1, 1, 0}, {1, 1, 1}, {1, 0, 1}}, // right
        };
        // Goes with the corners in order. On the four upright faces the first two corners are the
        // lower ones, so v = 1 lies at the bottom and the texture stands upright.
        static const float kUV[4][2] = {{0, 1}, {1, 1}, {1, 0}, {0, 0}};
        std::vector<Vertex> vertices;
        std::vector<std::array<uint16_t, 3>> triangles;
        for (const auto& face : kFaces) {
            const auto b = static_cast<uint16_t>(vertices.size());
            for (int c = 0; c < 4; ++c)
                vertices.push_back({x[face[c][0]], y[face[c][1]], z[face[c][2]], kUV[c][0], kUV[c][1]});
            // Both triangles start at the first corner and share the diagonal to the third, which
            // keeps the face's winding. A box comes to 24 vertices and 12 triangles.
            triangles.push_back({b, static_cast<uint16_t>(b + 1), static_cast<uint16_t>(b + 2)});
            triangles.push_back({b, static_cast<uint16_t>(b + 2), static_cast<uint16_t>(b + 3)});
        }
        Add(m, Vector(t, "motion", {0, 0, 0}), vertices, triangles, JointOf(t));
    }

    void Cylinder(const toml::table& t, MaterialSource& m)
    {
        const float radius = static_cast<float>(Number(t, "radius", 0.5));
        const float height = static_cast<float>(Number(t, "height", 1.0));
        const int sides = static_cast<int>(Whole(t, "sides", 8, 3, 64));
        // Tested after the conversion to float, so a number so small that it became zero is
        // refused as well.
        if (!(radius > 0.0f) || !(height > 0.0f)) Fail(Where(t) + ": a cylinder needs a positive radius and height");
        // It stands along z unless `axis` names x or y (a wheel on its axle).
        const std::string axisName = Text(t, "axis", false);
        if (!axisName.empty() && axisName != "x" && axisName != "y" && axisName != "z")
            Fail(Where(t) + ": a cylinder's axis must be \"x\", \"y\" or \"z\"");
        const int axis = axisName == "x" ? 0 : axisName == "y" ? 1 : 2;
        // Built standing along z about the origin, then its axes turned in
        // cycle (which keeps the faces' winding) and moved to its base.
        const auto base = Vector(t, "base", {0, 0, 0});
        std::vector<Vertex> vertices;
        std::vector<std::array<uint16_t, 3>> triangles;
        BuildCylinder(radius, height, sides, vertices, triangles);
        for (Vertex& v : vertices) {
            const float local[3] = {v.x, v.y, v.z};
            float world[3];
            // For axis z, (2 + 1 + k) % 3 is k and nothing moves. For axis x, local x goes to y, y
            // to z and z to x, so the height runs along x. Swapping just two axes instead would
            // turn the faces inside out.
            for (int k = 0; k < 3; ++k) world[(axis + 1 + k) % 3] = local[k];
            v.x = base[0] + world[0];
            v.y = base[1] + world[1];
            v.z = base[2] + world[2];
        }
        Add(m, Vector(t, "motion", {0, 0, 0}), vertices, triangles, JointOf(t));
    }

    // Makes the wall first and then the two caps, which share no vertices with it, so the rim can
    // have separate normals and texture coordinates. With 8 sides the wall has 18 vertices and
    // each cap 9, 36 in all, for 32 triangles.
    static void BuildCylinder(float radius, float height, int sides, std::vector<Vertex>& vertices,
                              std::vector<std::array<uint16_t, 3>>& triangles)
    {
        const std::array<float, 3> base{0, 0, 0};
        // The wall: two rings (the seam vertex repeated for the texture).
        for (int i = 0; i <= sides; ++i) {
            const double a = 2.0 * M_PI * i / sides;
            const float cx = base[0] + radius * static_cast<float>(std::cos(a));
            const float cy = base[1] + radius * static_cast<float>(std::sin(a));
            const float u = static_cast<float>(i) / static_cast<float>(sides);
            vertices.push_back({cx, cy, base[2], u, 1.0f});
            vertices.push_back({cx, cy, base[2] + height, u, 0.0f});
        }
        for (int i = 0; i < sides; ++i) {
            // Vertices were added in pairs, lower then upper, so a and a + 1 form one edge of the
            // side and a + 2 and a + 3 the next. The repeated seam pair makes this hold for the
            // last side too.
            const auto a = static_cast<uint16_t>(2 * i);
            triangles.push_back({a, static_cast<uint16_t>(a + 2), static_cast<uint16_t>(a + 3)});
            triangles.push_back({a, static_cast<uint16_t>(a + 3), static_cast<uint16_t>(a + 1)});
        }
        // The caps: a centre and a ring each.
        for (int cap = 0; cap < 2; ++cap) {
            const float z = base[2] + (cap == 0 ? 0.0f : height);
            const auto centre = static_cast<uint16_t>(vertices.size());
            vertices.push_back({base[0], base[1], z, 0.5f, 0.5f});
            for (int i = 0; i < sides; ++i) {
                const double a = 2.0 * M_PI * i / sides;
                const float c = static_cast<float>(std::cos(a)), s = static_cast<float>(std::sin(a));
                vertices.push_back({base[0] + radius * c, base[1] + radius * s, z, 0.5f + 0.5f * c, 0.5f + 0.5f * s});
            }
            for (int i = 0; i < sides; ++i) {
                const auto p = static_cast<uint16_t>(centre + 1 + i);
                // A cap has no repeated seam vertex, so the last side wraps round: with 8 sides
                // and i = 7, p is centre + 8 and q is centre + 1.
                const auto q = static_cast<uint16_t>(centre + 1 + (i + 1) % sides);
                // The lower cap takes the opposite winding, so that it faces down and the upper
                // one up.
                if (cap == 0)
                    triangles.push_back({centre, q, p});
                else
                    triangles.push_back({centre, p, q});
            }
        }
    }

    // A half sphere seen from inside (the sky): rings of vertices from the
    // rim to the top.
    void Dome(const toml::table& t, MaterialSource& m)
    {
        const auto centre = Vector(t, "centre", {0, 0, 0});
        const float radius = static_cast<float>(Number(t, "radius", 100.0));
        const int sides = static_cast<int>(Whole(t, "sides", 16, 3, 64));
        const int rings = static_cast<int>(Whole(t, "rings", 4, 1, 32));
        if (!(radius > 0.0f)) Fail(Where(t) + ": a dome needs a positive radius");
        std::vector<Vertex> vertices;
        std::vector<std::array<uint16_t, 3>> triangles;
        for (int r = 0; r < rings; ++r) {
            // The angle starts at 0 on the rim and stops short of 90 degrees: four rings stand at
            // 0, 22.5, 45 and 67.5. The pole is one vertex added afterwards, where a full ring
            // would have collapsed into a point.
            const double e = 0.5 * M_PI * r / rings;
            for (int i = 0; i <= sides; ++i) {
                const double a = 2.0 * M_PI * i / sides;
                vertices.push_back({centre[0] + radius * static_cast<float>(std::cos(e) * std::cos(a)),
                                    centre[1] + radius * static_cast<float>(std::cos(e) * std::sin(a)),
                                    centre[2] + radius * static_cast<float>(std::sin(e)),
                                    static_cast<float>(i) / static_cast<float>(sides),
                                    1.0f - static_cast<float>(r) / static_cast<float>(rings)});
            }
        }
        // With 16 sides and 4 rings this is index 68, after four rows of 17. Even the largest dome
        // allowed, 64 sides and 32 rings, has just 2081 vertices.
        const auto top = static_cast<uint16_t>(vertices.size());
        vertices.push_back({centre[0], centre[1], centre[2] + radius, 0.5f, 0.0f});
        const int row = sides + 1;
        // Joins neighbouring rings only. With a single ring the body does not run, and the dome is
        // just the fan to the top below.
        for (int r = 0; r + 1 < rings; ++r)
            for (int i = 0; i < sides; ++i) {
                // a and b are neighbours on the lower ring, c and d stand above them on the next.
                const auto a = static_cast<uint16_t>(r * row + i), b = static_cast<uint16_t>(a + 1);
                const auto c = static_cast<uint16_t>(a + row), d = static_cast<uint16_t>(b + row);
                // Facing inwards.
                triangles.push_back({a, c, b});
                triangles.push_back({b, c, d});
            }
        for (int i = 0; i < sides; ++i) {
            const auto a = static_cast<uint16_t>((rings - 1) * row + i);
            // The same winding as a, c, b above with the top in place of c, so the last band faces
            // inwards as well.
            triangles.push_back({a, top, static_cast<uint16_t>(a + 1)});
        }
        Add(m, Vector(t, "motion", {0, 0, 0}), vertices, triangles, JointOf(t));
    }

    // Raw geometry: vertices = [[x, y, z, u, v], ...], triangles = [[a, b, c], ...].
    void Mesh(const toml::table& t, MaterialSource& m)
    {
        std::vector<Vertex> vertices;
        std::vector<std::array<uint16_t, 3>> triangles;
        const toml::array* vs = t["vertices"].as_array();
        const toml::array* ts = t["triangles"].as_array();
        if (vs == nullptr || ts == nullptr) Fail(Where(t) + ": a mesh needs \"vertices\" and \"triangles\"");
        for (const toml::node& n : *vs) {
            const toml::array* a = n.as_array();
            if (a == nullptr || a->size() != 5) Fail(Where(t) + ": each vertex is [x, y, z, u, v]");
            float f[5];
            for (size_t i = 0; i < 5; ++i) {
                const auto d = (*a)[i].value<double>();
                if (!d || !std::isfinite(*d)) Fail(Where(t) + ": vertex values are numbers");
                f[i] = static_cast<float>(*d);
            }
            vertices.push_back({f[0], f[1], f[2], f[3], f[4]});
        }
        for (const toml::node& n : *ts) {
            const toml::array* a = n.as_array();
            if (a == nullptr || a->size() != 3) Fail(Where(t) + ": each triangle is [a, b, c]");
            std::array<uint16_t, 3> tri{};
            for (size_t i = 0; i < 3; ++i) {
                // Indices count from 0 within this mesh, whatever the material already holds; Add
                // does the shifting.
                const auto k = (*a)[i].value<int64_t>();
                if (!k || *k < 0 || static_cast<size_t>(*k) >= vertices.size())
                    Fail(Where(t) + ": a triangle names a vertex the mesh does not have");
                // An index too big for 16 bits needs a mesh of more than 65536 vertices, and Add
                // refuses such a mesh before the triangles are used.
                tri[i] = static_cast<uint16_t>(*k);
            }
            triangles.push_back(tri);
        }
        Add(m, Vector(t, "motion", {0, 0, 0}), vertices, triangles, JointOf(t));
    }

    // A missing key gives an empty list, since these parts are optional here; Model and Material
    // themselves insist on at least one material and one triangle. The pointers lead into the
    // parsed document, which must outlive them. A single [box] in place of [[box]] is a table, not
    // an array, and is refused.
    std::vector<const toml::table*> Tables(const toml::table& t, const char* key)
    {
        std::vector<const toml::table*> out;
        const toml::node* node = t.get(key);
        if (node == nullptr) return out;
        const toml::array* array = node->as_array();
        if (array == nullptr) Fail(Where(*node) + ": \"" + key + "\" must be an array of tables ([[" + key + "]])");
        for (const toml::node& e : *array) {
            const toml::table* table = e.as_table();
            if (table == nullptr) Fail(Where(e) + ": each " + key + " must be a table");
            out.push_back(table);
        }
        return out;
    }

    // An optional text that is missing comes back empty, which the callers take as not given. A
    // value of another type is a fault and does not fall back.
    std::string Text(const toml::table& t, const char* key, bool needed)
    {
        const toml::node* node = t.get(key);
        if (node == nullptr) {
            if (needed) Fail(Where(t) + ": needs a text \"" + key + "\"");
            return {};
        }
        const auto v = node->value<std::string>();
        if (!v || v->size() > 200) Fail(Where(*node) + ": \"" + key + "\" takes a text of at most 200 bytes");
        return *v;
    }

    // The fallback is returned without a range test, so a caller must pass one that lies within
    // its own limits.
    int64_t Whole(const toml::table& t, const char* key, int64_t fallback, int64_t lo, int64_t hi)
    {
        const toml::node* node = t.get(key);
        if (node == nullptr) return fallback;
        const auto v = node->value<int64_t>();
        if (!v || *v < lo || *v > hi)
            Fail(Where(*node) + ": \"" + key + "\" takes a whole number from " + std::to_string(lo) + " to " +
                 std::to_string(hi));
        return *v;
    }

    // Checks only that the value is a finite number; limits such as a positive radius are up to
    // the caller.
    double Number(const toml::table& t, const char* key, double fallback)
    {
        const toml::node* node = t.get(key);
        if (node == nullptr) return fallback;
        const auto v = node->value<double>();
        if (!v || !std::isfinite(*v)) Fail(Where(*node) + ": \"" + key + "\" takes a number");
        return *v;
    }

    // The fallback stands for the whole vector. A vector that is given must have all three
    // numbers, as single components are not filled in.
    std::array<float, 3> Vector(const toml::table& t, const char* key, std::array<float, 3> fallback)
    {
        const toml::node* node = t.get(key);
        if (node == nullptr) return fallback;
        const toml::array* a = node->as_array();
        if (a == nullptr || a->size() != 3) Fail(Where(*node) + ": \"" + key + "\" takes [x, y, z]");
        std::array<float, 3> out{};
        for (size_t i = 0; i < 3; ++i) {
            const auto d = (*a)[i].value<double>();
            if (!d || !std::isfinite(*d)) Fail(Where(*node) + ": \"" + key + "\" takes numbers");
            out[i] = static_cast<float>(*d);
        }
        return out;
    }

    // Gives text such as "models/cart.toml:12". For a missing key the callers pass the enclosing
    // table, so the line is where that table begins.
    std::string Where(const toml::node& node) const
    {
        return mFile + ":" + std::to_string(node.source().begin.line);
    }

    std::string mFile;
    // Null except while Model reads the materials and tags of the model whose joints these are.
    const std::vector<JointSource>* mJoints = nullptr;
};

// Where a point stands in a frame: turned by its joint's chain, then moved
// by its motion.
std::array<float, 3> Posed(const ModelSource& s, std::array<float, 3> p, int joint, unsigned long frame)
{
    // Walks from the named joint up to the root. Pivots are given for the unposed model, so the
    // child's turn must come first; the parent's then carries the already turned point along. The
    // other order would turn the point about a pivot that has moved away.
    for (int j = joint; j >= 0; j = s.joints[static_cast<size_t>(j)].parent) {
        const JointSource& js = s.joints[static_cast<size_t>(j)];
        // Frames past the end of the list use the last angle. The list is never empty, as Joint
        // refuses that, so size() - 1 does not wrap.
        const float deg = js.degrees[std::min<size_t>(frame, js.degrees.size() - 1)];
        // Leaves the coordinates exactly as written, without the rounding of subtracting and
        // adding the pivot.
        if (deg == 0.0f) continue;
        const double a = deg * M_PI / 180.0;
        const float c = static_cast<float>(std::cos(a)), sn = static_cast<float>(std::sin(a));
        // The two axes the turn moves, in right-handed order.
        const int u = (js.axis + 1) % 3, v = (js.axis + 2) % 3;
        // Both distances are taken before p changes, because each of the two lines below needs the
        // old values.
        const float du = p[u] - js.pivot[u], dv = p[v] - js.pivot[v];
        // About z, u is x and v is y: with the pivot at the origin, 90 degrees takes (1, 0) to (0,
        // 1).
        p[u] = js.pivot[u] + du * c - dv * sn;
        p[v] = js.pivot[v] + du * sn + dv * c;
    }
    return p;
}


// The counts of a source, and its data written into a model of those counts.
void Counts(const ModelSource& s, unsigned long& polygons, unsigned long& vertices)
{
    // Counts the model's own materials only. Fill calls this again for each sub-model, which has
    // arrays of its own.
    polygons = vertices = 0;
    for (const MaterialSource& m : s.materials) {
        polygons += m.triangles.size();
        vertices += m.vertices.size();
    }
}

// base: where the model's own coordinates start, in the top model's.
void Fill(GEModel* model, const ModelSource& s, GEModelManager& manager, const std::string& file,
          const std::array<float, 3>& base)
{
    // The materials lie one after another in the model's arrays: with 24 and 36 vertices they
    // start at 0 and 24. Both offsets move on only at the end of a material's turn.
    unsigned long firstTriangle = 0, firstVertex = 0;
    for (unsigned long i = 0; i < s.materials.size(); ++i) {
        const MaterialSource& src = s.materials[i];
        GEMaterial* m = model->GetMaterial(i);
        m->SetName(src.name.c_str());
        m->SetPolygonStartingIndex(firstTriangle, 0);
        m->SetPolygonRangeLength(src.triangles.size(), 0);
        m->SetVertexStartingIndex(firstVertex);
        m->SetVertexRangeLength(src.vertices.size());
        m->SetTextureIndex(i);
        model->SetTextureFilename(src.texture.c_str(), i);
        // Only the triangle's place is shifted by firstTriangle. Its vertex indices go in
        // unshifted, counted from the material's first vertex as set in SetVertexStartingIndex.
        for (unsigned long t = 0; t < src.triangles.size(); ++t)
            model->GetPolygonIndexArray(0)->SetVertexIndices(firstTriangle + t, src.triangles[t][0], src.triangles[t][1],
                                                             src.triangles[t][2]);
        for (unsigned long v = 0; v < src.vertices.size(); ++v) {
            const Vertex& vx = src.vertices[v];
            const unsigned long at = firstVertex + v;
            model->GetVertexData()->SetUV(at, 0, GETextureCoordinate(vx.u, vx.v));
            model->GetVertexData()->SetPackedColor(at, src.colour);
            for (unsigned long f = 0; f < s.frames; ++f) {
                // Points are stored frame after frame: in a model of 100 vertices, vertex 7 of
                // frame 2 is point 207. The index set below ties the vertex to that point for this
                // frame.
                const unsigned long point = f * model->GetVertexCount() + at;
                const auto& mv = src.motion[v];
                // Posed in the top model's coordinates, because the joints' pivots are given
                // there; only then is base taken off. Motion is added last and is not turned by
                // the joint: 0.5 a frame has moved the point by 2 at frame 4, and by nothing at
                // frame 0.
                const auto at3 = Posed(s, {vx.x, vx.y, vx.z}, src.joint[v], f);
                model->SetPoint(point, GE3DPoint(at3[0] - base[0] + mv[0] * static_cast<float>(f),
                                                 at3[1] - base[1] + mv[1] * static_cast<float>(f),
                                                 at3[2] - base[2] + mv[2] * static_cast<float>(f)));
                model->GetFrameData(f)->SetPointIndex(at, static_cast<unsigned short>(point));
            }
        }
        firstTriangle += src.triangles.size();
        firstVertex += src.vertices.size();
    }
    for (unsigned long t = 0; t < s.tags.size(); ++t) {
        model->SetTagPointName(s.tags[t].name.c_str(), t);
        for (unsigned long f = 0; f < s.frames; ++f) {
            const TagSource& tag = s.tags[t];
            // The same steps as for a vertex, so a tag on a joint stays with the part that joint
            // turns.
            const auto at3 = Posed(s, tag.at, tag.joint, f);
            model->SetTagPoint(f, t, GE3DPoint(at3[0] - base[0] + tag.motion[0] * static_cast<float>(f),
                                               at3[1] - base[1] + tag.motion[1] * static_cast<float>(f),
                                               at3[2] - base[2] + tag.motion[2] * static_cast<float>(f)));
        }
    }
    for (unsigned long i = 0; i < s.subModels.size(); ++i) {
        const ModelSource& sub = s.subModels[i];
        unsigned long p = 0, v = 0;
        Counts(sub, p, v);
        GEModel* child = manager.CreateSubModel(p, v, v * sub.frames, sub.materials.size(), sub.tags.size(),
                                                sub.frames, sub.subModels.size(), i, model);
        if (child == nullptr) Fail(file + ": sub-model '" + sub.name + "' could not be made");
        // A sub-model is not listed by the manager: this only renames it.
        manager.RenameModel(child, sub.name.c_str());
        // Placed at its origin within its parent, in every frame.
        GETransformation placed;
        // Both origins are in the top model's coordinates, so their difference is the place within
        // the parent: origin (0, 2, 1) under base (0, 0, 1) gives (0, 2, 0). The call to Fill
        // below takes the same origin off the points, so the part stands where the source drew it.
        placed.SetPosition(sub.origin[0] - base[0], sub.origin[1] - base[1], sub.origin[2] - base[2]);
        for (unsigned long f = 0; f < sub.frames; ++f) child->SetInternalTransform(f, placed);
        Fill(child, sub, manager, file, sub.origin);
    }
}

// A texture named more than once keeps the colour of the first material that named it, as emplace
// does not overwrite. The model's own materials come before those of its sub-models.
void NameTextures(const ModelSource& s, std::map<std::string, uint32_t>& textures)
{
    for (const MaterialSource& m : s.materials)
        if (!m.texture.empty()) textures.emplace(m.texture, m.colour);
    for (const ModelSource& sub : s.subModels) NameTextures(sub, textures);
}

} // namespace

bool DKBuildModel(const std::string& text, const std::string& file, std::vector<uint8_t>& bytes,
                  std::map<std::string, uint32_t>& textures, std::string& error)
{
    try {
        toml::table document;
        // A syntax fault is turned into a ModelFault, so that it leaves through the same handler
        // as the faults Reader finds.
        try {
            document = toml::parse(text, file);
        } catch (const toml::parse_error& e) {
            std::ostringstream out;
            out << file << ":" << e.source().begin.line << ": " << e.description();
            Fail(out.str());
        }
        Reader reader(file);
        const ModelSource source = reader.Model(document, 0);
        unsigned long polygons = 0, vertices = 0;
        Counts(source, polygons, vertices);
        // Positions are addressed with 16 bits. 3000 vertices over 20 frames make 60000 and pass,
        // over 22 frames 66000 and are refused. The product is formed in 64 bits, so it cannot
        // wrap where unsigned long has 32.
        if (static_cast<uint64_t>(vertices) * source.frames > 65536)
            Fail(file + ": more than 65536 positions over all frames");
        // Declared outside the inner try, so it is still there when the model is released on
        // either path.
        GEModelManager manager(nullptr);
        GEModel* model = manager.CreateModel(polygons, vertices, vertices * source.frames, source.materials.size(),
                                             source.tags.size(), source.frames, source.subModels.size(),
                                             source.name.c_str());
        // Kept outside the inner try so that it can be tested after the model has been released.
        long result = 0;
        try {
            Fill(model, source, manager, file, {0.0f, 0.0f, 0.0f});
            // Saved under the source's own name, not the manager's key.
            manager.RenameModel(model, source.name.c_str());
            // A model of several frames repeats most positions from frame to
            // frame (and a box's corners from face to face): each is kept once.
            if (source.frames > 1 && model->ComputeUniquePoints() != 0)
                Fail(file + ": more than 65536 distinct positions");
            if (source.lods > 1) {
                model->ComputeLODReduction(source.lods);
                // A fixed seed: the built files are the same on every build.
                model->ComputeOptimalDataOrdering(2, 1, kOrderingSeed);
            }
            // Normals, bounds and shadow volume are derived from the geometry, so they are
            // computed after points were merged, levels reduced and data reordered, and before
            // saving.
            model->ComputeModelNormals();
            model->ComputeBoundingVolumes();
            model->ComputeShadowVolume(0);
            FSMemoryFile out(4096, true, 1);
            result = model->Save(out);
            uint32_t length = 0;
            out.GetLength(length);
            // The memory file ends with this block, so its bytes are copied out here.
            bytes.assign(reinterpret_cast<const uint8_t*>(out.GetData()),
                         reinterpret_cast<const uint8_t*>(out.GetData()) + length);
        } catch (...) {
            // Gives up the reference on a fault as well, then passes the same exception on to the
            // outer handler.
            model->Dereference();
            throw;
        }
        model->Dereference();
        if (result != 0) Fail(file + ": the model could not be written (result " + std::to_string(result) + ")");
        // Reached only when the model was saved, so a refused model adds no names to the shared
        // map.
        NameTextures(source, textures);
    } catch (const ModelFault& fault) {
        error = fault.text;
        return false;
    }
    return true;
}

// A source folder without "models" is no failure and adds nothing. The first faulty model ends the
// build, and files may then already hold the models before it, so its content counts only when the
// result is true.
bool DKBuildModels(const std::string& sourceFolder, DKFiles& files, std::string& error)
{
    const fs::path folder = fs::path(sourceFolder) / "models";
    std::error_code code;
    if (!fs::is_directory(folder, code)) return true;
    std::vector<fs::path> sources;
    for (const auto& entry : fs::directory_iterator(folder, code))
        if (entry.path().extension() == ".toml") sources.push_back(entry.path());
    // A folder is listed in no set order. Sorting fixes which model names a shared texture first,
    // and so which colour its image gets.
    std::sort(sources.begin(), sources.end());
    std::map<std::string, uint32_t> textures;
    for (const fs::path& path : sources) {
        const std::string file = "models/" + path.filename().string();
        // A file that cannot be opened gives an empty text, which Model refuses because it has no
        // name.
        std::ifstream in(path, std::ios::binary);
        const std::string text((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
        std::vector<uint8_t> bytes;
        if (!DKBuildModel(text, file, bytes, textures, error)) return false;
        // "cart.toml" becomes "models\cart.cem"; the output names use backslashes, the names in
        // messages a forward slash.
        files["models\\" + path.stem().string() + ".cem"] = std::move(bytes);
    }
    // Each texture a model names: a small image of its material's colour.
    for (const auto& [name, colour] : textures) {
        // Sixteen pixels for the 4 by 4 image, with the material's opacity masked off.
        std::vector<uint32_t> pixels(16, colour & 0x00FFFFFFu);
        std::string stem = name;
        // Only the last ending is cut: "wood.old.png" gives "textures\wood.old.tga". A name
        // without a dot is used whole.
        const size_t dot = stem.find_last_of('.');
        if (dot != std::string::npos) stem.resize(dot);
        files["textures\\" + stem + ".tga"] = ZVEncodeTrueColorImage(4, 4, pixels);
    }
    return true;
}
