/*
 * Checks an effect class from its fresh defaults through finishing, saving, loading and sharing.
 * The format tests mostly build a tree by hand, turn it into bytes with Saved, change or cut those
 * bytes, and load them into a fresh class through a memory file. Files of older versions come from
 * a Python fixture, which also prints the values to expect, and ExpectAsPrinted compares these
 * through the table of getters. The cache tests write files into a temporary directory and fetch
 * them through an RTSEffectManager, where a class got from GetEffect is given back with Release. A
 * child added to a parent is held by that link, so the tests drop their own reference right after
 * AddChild.
 */
#include "halvenmoor/effects/RTSEffect.h"

#include <gtest/gtest.h>
#include <stdlib.h>
#include <unistd.h>

#include <atomic>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <functional>
#include <map>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "corvane/file/FSFileSpec.h"
#include "corvane/file/FSMemoryFile.h"
#include "corvane/file/FSPath.h"
#include "halvenmoor/effects/RTSEffectManager.h"
#include "halvenmoor/effects/ZVEffectManagers.h"

namespace fs = std::filesystem;

namespace {

// A class that the test owns: its one reference goes with the holder.
struct Owned {
    // A new class starts with a reference count of 1, which the Release in the destructor
    // balances. A test that hands out further references has to give them back itself.
    Owned() : effect(new RTSEffect()) {}
    ~Owned() { effect->Release(); }
    RTSEffect* operator->() const { return effect; }
    RTSEffect& operator*() const { return *effect; }
    RTSEffect* effect;
};

// Presents a string as a file to Load. The name matters as well as the content: a loaded class
// takes its mName from it without directory and extension, so "data\effects\smoke.edf" gives
// "smoke".
struct Bytes {
    explicit Bytes(const std::string& bytes, const char* name = "effects\\test.edf")
    {
        // The block is one byte longer than the content, but the file is told the content's size,
        // so the spare byte is not part of what is read. Nothing here frees the block directly;
        // the destructor deletes only the file.
        char* block = FSMemoryFile::AllocateBlock(bytes.size() + 1);
        std::memcpy(block, bytes.data(), bytes.size());
        file = new FSMemoryFile(block, bytes.size(), 1000, true);
        file->SetFile(UWideString(name));
    }
    ~Bytes() { delete file; }
    FSMemoryFile* file;
};

// Returns a copy that outlives the local memory file. The length is passed explicitly because the
// format is binary: built from the pointer alone, the string would end at the first zero byte.
std::string Saved(const RTSEffect& effect)
{
    FSMemoryFile file;
    EXPECT_EQ(effect.Save(file), 0);
    uint32_t length = 0;
    file.GetLength(length);
    return std::string(file.GetData(), length);
}

// The fixture tests skip themselves when this is false, so a machine without the interpreter
// reports them as skipped and not as failed.
bool HavePython() { return ::access("/usr/bin/python3", X_OK) == 0; }

// Runs the fixture with the given words and returns all it writes to standard output, zero bytes
// included. The script is looked for under CORVANE_SOURCE_DIR, or under the working directory when
// that is unset. The result is empty if the pipe cannot be opened.
std::string Python(const std::string& arguments)
{
    const char* source = std::getenv("CORVANE_SOURCE_DIR");
    const std::string root = source != nullptr ? source : ".";
    const std::string command =
        "/usr/bin/python3 '" + root + "/halvenmoor/effects/tests/edf_fixture.py' " + arguments;
    FILE* pipe = ::popen(command.c_str(), "r");
    std::string bytes;
    if (pipe == nullptr) return bytes;
    char buffer[4096];
    size_t n = 0;
    while ((n = std::fread(buffer, 1, sizeof buffer, pipe)) > 0) bytes.append(buffer, n);
    ::pclose(pipe);
    return bytes;
}

// Overwrites four existing bytes, lowest first, whatever the machine's own byte order: 29 becomes
// 1D 00 00 00. The string is not lengthened, so at + 3 must lie inside it.
void PutU32(std::string& bytes, size_t at, uint32_t v)
{
    for (int i = 0; i < 4; ++i) bytes[at + i] = char(v >> (8 * i));
}

// Every field of the class as numbers, by the names the fixture prints.
using Getter = std::function<std::vector<double>(const RTSEffect&)>;

// The Of overloads flatten a field into a list of numbers, and the field's type picks the
// overload. The order of the list has to match the order in which the fixture prints the values,
// since they are compared by position.
std::vector<double> Of(const RTSEffectAnimatedFloat& p) { return {p.mStart, p.mEnd, p.mStartRange, p.mEndRange, double(p.mCurve)}; }
std::vector<double> Of(const RTSEffectAnimatedInteger& p)
{
    return {double(p.mStart), double(p.mEnd), double(p.mStartRange), double(p.mEndRange), double(p.mCurve)};
}
std::vector<double> Of(const RTSEffectRandomFloat& p) { return {p.mBase, p.mRange}; }
std::vector<double> Of(const RTSEffectRandomInteger& p) { return {double(p.mBase), double(p.mRange)}; }
std::vector<double> Of(const GEColor& c) { return {c.GetRed(), c.GetGreen(), c.GetBlue()}; }
std::vector<double> Of(const GEOrientation& o) { return {o.GetYaw(), o.GetPitch(), o.GetRoll()}; }
std::vector<double> Of(float v) { return {v}; }
std::vector<double> Of(uint32_t v) { return {double(v)}; }
std::vector<double> Of(uint8_t v) { return {double(v)}; }

// Makes one table entry from a bare field name: FIELD(Spin) becomes the text "Spin" paired with a
// function that reads e.mSpin. The printed name and the member therefore cannot drift apart.
#define FIELD(name) {#name, [](const RTSEffect& e) { return Of(e.m##name); }}
// A field that the fixture prints but that is absent here, and is no text field, fails the
// comparison with "no field", so a new field in the fixture's output needs an entry in this table.
const std::map<std::string, Getter>& Getters()
{
    // Built on the first call and kept, since it is looked up for nearly every printed line.
    static const std::map<std::string, Getter> getters = {
        FIELD(Orientation), FIELD(EmitInterval), FIELD(EmitCount), FIELD(EmitSpeed), FIELD(OffsetX),
        FIELD(OffsetY), FIELD(OffsetZ), FIELD(OffsetSpin), FIELD(Spin), FIELD(Size), FIELD(Opacity),
        FIELD(StartColor), FIELD(EndColor), FIELD(StartVariation), FIELD(EndVariation), FIELD(StartColorSource),
        FIELD(EndColorSource), FIELD(ColorCurve), FIELD(WindPush), FIELD(Bounce), FIELD(ShakeAmplitude),
        FIELD(ShakeRadius), FIELD(Drag), FIELD(GroundHeight), FIELD(Gravity), FIELD(StartDelay), FIELD(Lifetime),
        FIELD(FirstEmitDelay), FIELD(Spread), FIELD(HealthThreshold), FIELD(FrameTime), FIELD(CrowdThreshold),
        FIELD(BlendMode), FIELD(OrientationMode), FIELD(GeometryKind), FIELD(BillboardMode), FIELD(UpdateKind),
        FIELD(Placement), FIELD(DetailLevel), FIELD(Priority), FIELD(TileLimit), FIELD(DistanceDetail),
        FIELD(AlwaysVisible), FIELD(AnimateModel), FIELD(HitsUnit), FIELD(HitsGround), FIELD(AbsoluteSpin),
        FIELD(DepthWrite), FIELD(EmitOnImpact), FIELD(Emitter), FIELD(EndOnUnit), FIELD(EndOnGround),
        FIELD(EndWithUnit), FIELD(EndWhenHealed), FIELD(DistanceScaledEmission), FIELD(MovingGeometry),
        FIELD(LoopingSound), FIELD(CountsOnUnit), FIELD(ReservedFlag), FIELD(Optional), FIELD(SetMarker),
        FIELD(Endless), FIELD(IgnoreView), FIELD(AlwaysInView), FIELD(EmitUnseen), FIELD(InterpolateFrames),
        FIELD(FollowGround), FIELD(PlaySound), FIELD(Attached), FIELD(DrawModel), FIELD(Visible),
        FIELD(DrawWhileSwitchedA), FIELD(DrawWhileSwitchedB), FIELD(IgnoreUnitView),
    };
    return getters;
}
#undef FIELD

// Returns a pointer into the class itself, valid as long as the class lives. Null means that the
// name is not a text field, and the caller then tries the numeric getters.
const UWideString* TextField(const RTSEffect& e, const std::string& name)
{
    if (name == "Title") return &e.mTitle;
    if (name == "ModelName") return &e.mModelName;
    if (name == "SoundName") return &e.mSoundName;
    if (name == "TextureName") return &e.mTextureName;
    return nullptr;
}

// Compares a loaded class with the fixture's expectations; the number of
// fields compared.
size_t ExpectAsPrinted(const RTSEffect& root, const std::string& expectations, const std::string& what)
{
    std::istringstream lines(expectations);
    std::string line;
    size_t compared = 0;
    while (std::getline(lines, line)) {
        std::istringstream words(line);
        std::string name;
        words >> name;
        // The one expectation about a child and not the root. It is handled before the lookups
        // because its name is in neither table.
        if (name == "child.AlwaysInView") {
            int value = 0;
            words >> value;
            EXPECT_FALSE(root.mChildren.empty()) << what;
            if (!root.mChildren.empty()) {
                EXPECT_EQ(root.mChildren[0]->mAlwaysInView, value) << what;
            }
            ++compared;
            continue;
        }
        if (const UWideString* text = TextField(root, name)) {
            std::string value;
            words >> value;
            // An empty word cannot be read back from a line split at spaces, so the fixture prints
            // a dash for an empty string.
            if (value == "-") value.clear();
            EXPECT_STREQ(static_cast<const char*>(*text), value.c_str()) << what << " " << name;
            ++compared;
            continue;
        }
        auto getter = Getters().find(name);
        if (getter == Getters().end()) {
            ADD_FAILURE() << what << ": no field " << name;
            continue;
        }
        // Reads numbers until the line ends, so the count of values on the line is itself checked
        // against the count the getter gives.
        std::vector<double> wanted;
        double v = 0;
        while (words >> v) wanted.push_back(v);
        const std::vector<double> got = getter->second(root);
        EXPECT_EQ(got.size(), wanted.size()) << what << " " << name;
        // With differing lengths the loop below could index past the end of the shorter list. Such
        // a field is reported but not counted as compared.
        if (got.size() != wanted.size()) continue;
        // Both sides are narrowed to float first, so that a decimal printed by the fixture is
        // rounded in the same way as the stored float.
        for (size_t i = 0; i < got.size(); ++i) EXPECT_FLOAT_EQ(float(got[i]), float(wanted[i])) << what << " " << name << "[" << i << "]";
        ++compared;
    }
    return compared;
}

// These defaults matter beyond new classes: a file of an older version leaves the fields it does
// not store at their defaults.
TEST(EffectClassTest, AFreshClassHasTheDocumentedDefaults)
{
    Owned e;
    EXPECT_EQ(e->GetReferenceCount(), 1u);
    EXPECT_TRUE(e->mChildren.empty());
    EXPECT_EQ(e->mEmitInterval.mStart, 100u);
    EXPECT_EQ(e->mEmitCount.mStart, 1u);
    EXPECT_EQ(e->mLifetime.mBase, 1000u);
    EXPECT_EQ(e->mOpacity.mStart, 1.0f);
    EXPECT_EQ(e->mOpacity.mEnd, 0.0f);
    EXPECT_EQ(e->mOpacity.mCurve, kCurveLinear);
    EXPECT_EQ(e->mSize.mStart, 0.5f);
    EXPECT_EQ(e->mStartColor.GetGreen(), 1.0f);
    EXPECT_EQ(e->mEndColor.GetBlue(), 1.0f);
    for (uint8_t flag : {e->mVisible, e->mDepthWrite, e->mMovingGeometry, e->mInterpolateFrames, e->mDistanceDetail,
                         e->mDrawWhileSwitchedA, e->mDrawWhileSwitchedB})
        EXPECT_EQ(flag, 1);
    EXPECT_EQ(e->mPriority, 2u);
    EXPECT_EQ(e->mBillboardMode, 2u);
    EXPECT_EQ(e->mDetailLevel, 1u);
    EXPECT_EQ(e->mHealthThreshold, 0.5f);
    EXPECT_EQ(e->mFrameTime, 100u);
    // The real total is worked out by FinishLoad. Until that has run, a class counts as endless.
    EXPECT_EQ(e->mTotalDuration, RTSEffect::kEndless);
    EXPECT_STREQ(static_cast<const char*>(e->mTitle), "New");
}

// Half-way, easing out is already at 0.75 and easing in only at 0.25. The arch rises to 1 at the
// middle and is back at 0 at the end, while the fade runs from 1 down to 0. Curve number 9 blends
// as the linear one does, and a time of 1.5 is held at the end value 1.
TEST(EffectClassTest, CurvesBlendAsDocumented)
{
    struct Case {
        uint32_t curve;
        float t;
        float f;
    } cases[] = {
        {kCurveConstant, 0.7f, 0.0f}, {kCurveLinear, 0.25f, 0.25f}, {9, 0.25f, 0.25f},
        {kCurveEaseOut, 0.5f, 0.75f}, {kCurveEaseIn, 0.5f, 0.25f},  {kCurveArch, 0.5f, 1.0f},
        {kCurveArch, 1.0f, 0.0f},     {kCurveFade, 0.0f, 1.0f},     {kCurveFade, 1.0f, 0.0f},
        {kCurveLinear, 1.5f, 1.0f},
    };
    for (const Case& c : cases) EXPECT_NEAR(RTSEffectCurveFactor(c.curve, c.t), c.f, 1e-6) << c.curve << " " << c.t;
}

TEST(EffectClassTest, FixedParametersBecomeConstantAfterLoading)
{
    // A curve is dropped only if nothing can vary: 3 to 3 without a range becomes constant, but 3
    // to 4 keeps its curve, and so does 3 to 3 with a range of 0.5, as start and end may then
    // differ.
    struct Case {
        float start, end, range;
        uint32_t curveAfter;
    } cases[] = {{3, 3, 0, kCurveConstant}, {3, 4, 0, kCurveEaseIn}, {3, 3, 0.5f, kCurveEaseIn}};
    for (const Case& c : cases) {
        Owned e;
        e->mSpin = {c.start, c.end, c.range, 0.0f, kCurveEaseIn};
        e->mEmitCount = {3, 3, 0, 0, kCurveArch};
        e->mColorCurve = kCurveLinear; // white to white: no colour change
        e->FinishLoad();
        EXPECT_EQ(e->mSpin.mCurve, c.curveAfter) << c.start << " " << c.end << " " << c.range;
        EXPECT_EQ(e->mEmitCount.mCurve, kCurveConstant);
        EXPECT_EQ(e->mColorCurve, kCurveConstant);
        EXPECT_EQ(e->mOpacity.mCurve, kCurveLinear); // 1 to 0 keeps its curve
    }
}

// Builds a root with one child of the given total (a non-emitter child:
// its lifetime is its total).
TEST(EffectClassTest, TotalDurationUsesBasePlusHalfTheRangeAndTheLastEmission)
{
    // With a life of 1000 and a child of 500, an interval of 300 puts the last emission at 900, so
    // the total is 900 + 500 = 1400. An interval of 0 emits up to the very end: 1000 + 500 = 1500.
    // A first emission at 1200 comes after the life, so the child adds nothing. One endless node,
    // root or child, makes the total endless.
    struct Case {
        const char* what;
        uint32_t interval;
        uint32_t firstDelay;
        bool emitter;
        uint8_t childEndless;
        uint8_t rootEndless;
        uint32_t total;
    } cases[] = {
        {"emitter, interval 300", 300, 0, true, 0, 0, 1400},
        {"emitter, interval 0", 0, 0, true, 0, 0, 1500},
        {"first emission after the life", 300, 1200, true, 0, 0, 1000},
        {"not an emitter", 300, 0, false, 0, 0, 1000},
        {"an endless child", 300, 0, true, 1, 0, RTSEffect::kEndless},
        {"an endless root", 300, 0, true, 0, 1, RTSEffect::kEndless},
    };
    for (const Case& c : cases) {
        Owned root;
        auto* child = new RTSEffect();
        child->mLifetime = {500, 0};
        child->mEndless = c.childEndless;
        child->SetParent(root.effect);
        root->AddChild(child);
        child->Dereference(); // the link holds it
        root->mLifetime = {1000, 0};
        root->mEmitter = c.emitter;
        root->mEmitInterval = {c.interval, c.interval, 0, 0, kCurveConstant};
        root->mFirstEmitDelay = {c.firstDelay, 0};
        root->mEndless = c.rootEndless;
        // Runs after all fields are set, because the total is computed from them once. It finishes
        // the children too: a fresh child's own total is still endless, which would otherwise make
        // every total here endless.
        root->FinishLoad();
        EXPECT_EQ(root->mTotalDuration, c.total) << c.what;
    }
    // The lifetime counts 1000 + 200 and the start delay 200 + 50, together 1450. Against a wanted
    // duration of 725 the ratio is 1450 / 725 = 2, and a negative duration gives the neutral ratio
    // 1.
    Owned single;
    single->mLifetime = {1000, 400};
    single->mStartDelay = {200, 100};
    single->FinishLoad();
    EXPECT_EQ(single->mTotalDuration, 1450u);
    EXPECT_DOUBLE_EQ(single->GetDurationRatio(725), 2.0);
    EXPECT_DOUBLE_EQ(single->GetDurationRatio(-1), 1.0);
}

// root { A { A1 }, B } written and read back.
TEST(EffectClassTest, TreeIndicesArePreOrderAndChildrenAreFoundByThem)
{
    Owned root;
    RTSEffect* nodes[3] = {new RTSEffect(), new RTSEffect(), new RTSEffect()}; // A, A1, B
    nodes[1]->mTitle = "A1";
    nodes[1]->SetParent(nodes[0]);
    nodes[0]->AddChild(nodes[1]);
    // A1 is already linked under A at this point. The root takes A and then B, and this order
    // decides their indices: A is 1, A1 is 2 and B is 3.
    for (RTSEffect* n : {nodes[0], nodes[2]}) {
        n->SetParent(root.effect);
        root->AddChild(n);
    }
    nodes[0]->mTitle = "A";
    nodes[2]->mTitle = "B";
    nodes[2]->mAttached = 1;
    // From here on the links alone keep the three nodes alive, and the root's release frees them.
    // The array must not be used after the root is gone.
    for (RTSEffect* n : nodes) n->Dereference();

    Owned loaded;
    Bytes file(Saved(*root), "data\\effects\\smoke.edf");
    ASSERT_EQ(loaded->Load(*file.file), 0);
    EXPECT_STREQ(static_cast<const char*>(loaded->mName), "smoke");
    ASSERT_EQ(loaded->mChildren.size(), 2u);
    EXPECT_EQ(loaded->mTreeIndex, 0u);
    // The first entry only fills the place of index 0, so that the titles can be read by tree
    // index.
    const char* titles[] = {"", "A", "A1", "B"};
    for (uint32_t index = 1; index <= 3; ++index) {
        RTSEffect* found = loaded->FindChildByIndex(index);
        ASSERT_NE(found, nullptr) << index;
        EXPECT_STREQ(static_cast<const char*>(found->mTitle), titles[index]);
        EXPECT_STREQ(static_cast<const char*>(found->mName), "smoke");
    }
    // Index 0 is the root itself, which is not one of its own children, and 4 is one past the last
    // node.
    EXPECT_EQ(loaded->FindChildByIndex(0), nullptr);
    EXPECT_EQ(loaded->FindChildByIndex(4), nullptr);
    // The flag set on B before saving comes back as attached in chain, while A, with no attached
    // node above it, stays at 0.
    EXPECT_EQ(loaded->mChildren[1]->mAttachedInChain, 1);
    EXPECT_EQ(loaded->mChildren[0]->mAttachedInChain, 0);
    EXPECT_EQ(loaded->mChildren[0]->mParent, loaded.effect);
    // RemoveChild takes a position in the list of direct children, not a tree index. With two
    // children, 2 is out of range and changes nothing; removing 0 takes A out and moves B to the
    // front.
    EXPECT_EQ(loaded->RemoveChild(2), 9);
    EXPECT_EQ(loaded->RemoveChild(0), 0);
    EXPECT_STREQ(static_cast<const char*>(loaded->mChildren[0]->mTitle), "B");
}

TEST(EffectClassTest, ANodeWithoutChildrenIs422BytesPlusItsStrings)
{
    Owned e;
    e->mTitle = "abc";
    // 8 bytes of magic and version, 422 of fixed fields, four string lengths of 4 bytes each, and
    // the three letters of the title. The byte offsets patched in the tests below rest on this
    // layout, so a change to it shifts them as well.
    EXPECT_EQ(Saved(*e).size(), 8u + 422u + 16u + 3u);
}

// ------------------------------------------------------------- versions

struct VersionCase {
    // One run of the version test: the version to write, and name=value words handed on to the
    // fixture to replace its own values. Empty overrides take the fixture's values as they are.
    int version;
    std::string overrides;
};

class EffectFileVersionTest : public ::testing::TestWithParam<VersionCase> {};

TEST_P(EffectFileVersionTest, EachVersionReadsWhatItStoresAndDefaultsTheRest)
{
    if (!HavePython()) GTEST_SKIP() << "no /usr/bin/python3";
    const VersionCase& c = GetParam();
    // The %s is filled in twice, once to get the file and once to get the expected values, so both
    // come from the same version and overrides. As the text serves as a format string, the
    // overrides must not contain a percent sign.
    const std::string args = std::to_string(c.version) + " %s " + c.overrides;
    char command[512];
    std::snprintf(command, sizeof command, args.c_str(), "file");
    const std::string bytes = Python(command);
    std::snprintf(command, sizeof command, args.c_str(), "expect");
    const std::string expectations = Python(command);
    ASSERT_FALSE(bytes.empty());
    Owned e;
    Bytes file(bytes);
    ASSERT_EQ(e->Load(*file.file), 0);
    EXPECT_EQ(e->mVersion, uint32_t(c.version));
    ASSERT_EQ(e->mChildren.size(), 1u);
    // The lower bound keeps the test from passing on missing output: with no expectations printed,
    // no comparison would fail, but the count would be 0.
    EXPECT_GT(ExpectAsPrinted(*e, expectations, "version " + std::to_string(c.version) + " " + c.overrides), 70u);
}

std::vector<VersionCase> AllVersions()
{
    std::vector<VersionCase> cases;
    // Runs through 28, the last version accepted here; a file marked 29 is refused, as a later
    // test checks.
    for (int v = 0; v <= 28; ++v) cases.push_back({v, ""});
    // The placeholder model, and a non-emitter's spread byte.
    for (int v : {0, 3, 4}) cases.push_back({v, "ModelName=Default_Plane"});
    for (int v : {1, 2}) cases.push_back({v, "Emitter=0"});
    for (int v : {1, 2}) cases.push_back({v, "O2=1"});
    for (int v : {5, 16}) cases.push_back({v, "billboard=0"});
    cases.push_back({17, "BillboardMode=3"});
    cases.push_back({11, "Attached=0"});
    return cases;
}

// The first AllVersions is just the prefix of the generated test names, the second calls the
// function above.
INSTANTIATE_TEST_SUITE_P(AllVersions, EffectFileVersionTest, ::testing::ValuesIn(AllVersions()));

TEST(EffectFileTest, OldFilesIgnoreTheViewByTheTreeDuration)
{
    if (!HavePython()) GTEST_SKIP() << "no /usr/bin/python3";
    // The totals are 4000 + 1000 = 5000, which still respects the view, and 6000 + 1000 = 7000,
    // which ignores it. An endless class ignores it however short its lifetime. The child is
    // expected to carry the same value as the root, since the duration of the whole tree decides.
    struct Case {
        const char* overrides;
        uint8_t ignoreView;
    } cases[] = {
        {"Emitter=0 Endless=0 Lifetime=4000,0 StartDelay=1000,0", 0},
        {"Emitter=0 Endless=0 Lifetime=6000,0 StartDelay=1000,0", 1},
        {"Emitter=0 Endless=1 Lifetime=100,0 StartDelay=0,0", 1},
    };
    for (const Case& c : cases) {
        Owned e;
        Bytes file(Python(std::string("11 file ") + c.overrides));
        ASSERT_EQ(e->Load(*file.file), 0) << c.overrides;
        EXPECT_EQ(e->mIgnoreView, c.ignoreView) << c.overrides;
        EXPECT_EQ(e->mChildren[0]->mIgnoreView, c.ignoreView) << c.overrides;
    }
}

TEST(EffectFileTest, BrokenFilesAreRefused)
{
    // The title has a single letter so that the offsets stay easy to follow: 8 bytes of header,
    // four lengths of 4 bytes and one letter put the first fixed field at byte 25.
    Owned sample;
    sample->mTitle = "t";
    const std::string good = Saved(*sample);
    std::string reversed = good;
    std::swap(reversed[0], reversed[3]);
    std::swap(reversed[1], reversed[2]);
    std::string v29 = good;
    PutU32(v29, 4, 29);
    std::string nan = good;
    // The strings ("t" and three empty ones) end at byte 25.
    PutU32(nan, 25 + 4, 0x7FC00000u); // the pitch
    std::string inf = good;
    PutU32(inf, 25 + 172, 0x7F800000u); // the size's start
    std::string manyChildren = good;
    // Overwrites the number of children with one that the remaining bytes could never hold. The
    // count has to be refused as such, before anything is set aside for so many nodes.
    PutU32(manyChildren, 25 + 399, 0x40000000u);
    // In this table the result is 18 where the bytes run out, and 9 where they are all there but
    // their content is not acceptable.
    struct Case {
        const char* what;
        std::string bytes;
        long result;
    } cases[] = {
        {"magic and version only", good.substr(0, 8), 18},
        {"magic bytes reversed", reversed, 9},
        {"version 29", v29, 9},
        {"a pitch that is not a number", nan, 9},
        {"an infinite size", inf, 9},
        {"more children than bytes", manyChildren, 9},
        {"cut inside the tail", good.substr(0, good.size() - 3), 18},
    };
    for (const Case& c : cases) {
        Owned e;
        Bytes file(c.bytes);
        EXPECT_EQ(e->Load(*file.file), c.result) << c.what;
        EXPECT_TRUE(e->mChildren.empty()) << c.what;
    }
}

TEST(EffectFileTest, NestingDeeperThanTheLimitIsRefused)
{
    // Tries both sides of the limit: a chain of exactly kMaxDepth nodes below the root loads, and
    // one more is refused. Saving succeeds for both, so it is the loading that keeps the limit.
    for (uint32_t depth : {RTSEffect::kMaxDepth, RTSEffect::kMaxDepth + 1}) {
        Owned root;
        RTSEffect* tip = root.effect;
        for (uint32_t i = 0; i < depth; ++i) {
            auto* child = new RTSEffect();
            child->SetParent(tip);
            tip->AddChild(child);
            child->Dereference();
            // The next child goes under this one, which makes a chain and not a row of siblings.
            // The pointer stays valid after the Dereference because the parent's link holds the
            // node.
            tip = child;
        }
        Owned e;
        Bytes file(Saved(*root));
        EXPECT_EQ(e->Load(*file.file), depth <= RTSEffect::kMaxDepth ? 0 : 9) << depth;
    }
}

TEST(EffectFileTest, CrowdThresholdsAboveTheLimitReadAsNone)
{
    // 20000 is the last value kept as it is; 20001 comes back as 0, not as 20000.
    for (uint32_t threshold : {20000u, 20001u}) {
        Owned e;
        e->mCrowdThreshold = threshold;
        Owned loaded;
        Bytes file(Saved(*e));
        ASSERT_EQ(loaded->Load(*file.file), 0);
        EXPECT_EQ(loaded->mCrowdThreshold, threshold <= 20000 ? threshold : 0u);
    }
}

TEST(EffectFileTest, AShortReadInAGroupSkipsTheRestOfTheGroup)
{
    // On disk a read may deliver fewer bytes than asked: the file ends
    // inside the size, the opacity is skipped and the wind push meets the end.
    Owned e;
    const std::string bytes = Saved(*e);
    // The 19 bytes are four string lengths of 4 bytes and the three letters of "New". The size
    // lies 172 bytes into the fixed fields, the same offset that the test of broken files patches.
    const size_t sizeAt = 8 + 19 + 172; // after the strings ("New" and three empty ones)
    std::string pattern = (fs::temp_directory_path() / "edf-XXXXXX").string();
    // mkdtemp writes the chosen name over the X's in place, so it needs a writable string; the
    // result is copied into one of its own.
    const std::string dir = mkdtemp(pattern.data());
    const std::string path = dir + "/cut.edf";
    FILE* out = std::fopen(path.c_str(), "wb");
    ASSERT_NE(out, nullptr);
    // Keeps six bytes of the size: one whole value of 4 bytes and half of the next.
    std::fwrite(bytes.data(), 1, sizeAt + 6, out);
    std::fclose(out);
    FSFileSpec file{UWideString(path.c_str())};
    Owned loaded;
    EXPECT_EQ(loaded->Load(file), 18);
    // Load closes the file it was given even when reading fails.
    EXPECT_FALSE(file.GetIsOpen());
    EXPECT_EQ(loaded->mSize.mStart, 0.5f); // left at the default
    fs::remove_all(dir);
}

// ----------------------------------------------------------------- cache

class EffectCacheTest : public ::testing::Test {
protected:
    // Lays out three files: "smoke", a single node with a total of 700; "fire", a root with two
    // children; and "broken", the same tree cut 30 bytes short, so that its reading starts well
    // but meets the end. Each test then begins with an empty cache.
    void SetUp() override
    {
        std::string pattern = (fs::temp_directory_path() / "effects-XXXXXX").string();
        mRoot = mkdtemp(pattern.data());
        FSInitialize(UWideString(mRoot.c_str()));
        fs::create_directories(mRoot + "/data/effects");
        Owned leaf;
        leaf->mLifetime = {700, 0};
        Write("smoke", *leaf);
        Owned parent;
        for (int i = 0; i < 2; ++i) {
            auto* child = new RTSEffect();
            child->SetParent(parent.effect);
            parent->AddChild(child);
            child->Dereference();
        }
        Write("fire", *parent);
        std::string broken = Saved(*parent);
        Write("broken", broken.substr(0, broken.size() - 30));
        mPath = new FSPath;
        mPath->AddDirectory(FSFileSpec(UWideString((mRoot + "/data/").c_str())), true);
        mCache = new RTSEffectManager(mPath);
    }
    // The order matters. The cache is emptied first, because classes with children stay in it
    // after their users let go, then deleted, and only then is the path it was built on given up.
    void TearDown() override
    {
        mCache->RemoveAllEffects();
        delete mCache;
        mPath->Dereference();
        std::error_code ignored;
        // The overload with an error code does not throw, so a failed removal cannot end the test
        // run.
        fs::remove_all(mRoot, ignored);
    }
    void Write(const std::string& name, const RTSEffect& effect) { Write(name, Saved(effect)); }
    // Takes ready-made bytes, so that damaged files can be written too. It returns nothing because
    // a fatal assertion can only be used in a void function.
    void Write(const std::string& name, const std::string& bytes)
    {
        FILE* out = std::fopen((mRoot + "/data/effects/" + name + ".edf").c_str(), "wb");
        ASSERT_NE(out, nullptr);
        std::fwrite(bytes.data(), 1, bytes.size(), out);
        std::fclose(out);
    }

    std::string mRoot;
    FSPath* mPath = nullptr;
    RTSEffectManager* mCache = nullptr;
};

TEST_F(EffectCacheTest, NamesInAnyCaseShareOneClassReadOnce)
{
    RTSEffect* a = mCache->GetEffect(UWideString("smoke"));
    // The second request finds the class already filed under the same key and adds a reference for
    // its caller. That is why two releases follow below, although only one file was read.
    RTSEffect* b = mCache->GetEffect(UWideString("SMOKE"));
    ASSERT_NE(a, nullptr);
    EXPECT_EQ(a, b);
    EXPECT_EQ(mCache->GetFilesRead(), 1u);
    EXPECT_EQ(a->mTotalDuration, 700u);
    UWideString key;
    EXPECT_EQ(mCache->GetEffectName(a, key), 0);
    EXPECT_STREQ(static_cast<const char*>(key), "smoke");
    EXPECT_EQ(gEffectClassManager, mCache);
    a->Release();
    b->Release();
}

TEST_F(EffectCacheTest, AFileWithChildrenFilesThemUnderGeneratedKeys)
{
    RTSEffect* fire = mCache->GetEffect(UWideString("fire"));
    ASSERT_NE(fire, nullptr);
    // The root and its two children are each filed, but the size is counted once for the tree: 3 x
    // (432 + 3) = 1305 bytes.
    EXPECT_EQ(mCache->GetCount(), 3u);
    EXPECT_EQ(mCache->GetTotalSize(), fire->GetMemorySize());
    EXPECT_EQ(fire->GetMemorySize(), 3u * (432u + 3u)); // "New" titles
    UWideString key;
    ASSERT_EQ(mCache->GetEffectName(fire->mChildren[0], key), 0);
    // The generated key begins with a number other than 0, which tells it apart from a file name
    // such as "fire".
    EXPECT_NE(std::atoi(key), 0);
    // A class with children stays cached when its user lets go.
    fire->Release();
    EXPECT_EQ(mCache->GetCount(), 3u);
}

TEST_F(EffectCacheTest, MissingAndBrokenFilesCacheNothing)
{
    // "broken" appears twice to show that a failure is not remembered: each request reads the file
    // again. The other three add nothing to the count of files read, even "..\effects\smoke",
    // although a file of that name exists in the directory.
    for (const char* name : {"nothing", "broken", "broken", "..\\effects\\smoke", "\\smoke"}) {
        EXPECT_EQ(mCache->GetEffect(UWideString(name)), nullptr) << name;
        EXPECT_EQ(mCache->GetCount(), 0u) << name;
    }
    EXPECT_EQ(mCache->GetFilesRead(), 2u); // the broken one is tried again
}

TEST_F(EffectCacheTest, TheLastUsersReleaseRemovesAClass)
{
    RTSEffect* smoke = mCache->GetEffect(UWideString("smoke"));
    ASSERT_NE(smoke, nullptr);
    smoke->AddReference(); // an instance
    // Two users hold the class here, so the removal is refused with 5 and the class stays filed.
    // The first Release leaves one user and the cache keeps the class; the second leaves none and
    // takes it out along with its size.
    EXPECT_EQ(mCache->RemoveEffect(smoke), 5);
    smoke->Release();
    EXPECT_EQ(mCache->GetCount(), 1u);
    smoke->Release();
    EXPECT_EQ(mCache->GetCount(), 0u);
    EXPECT_EQ(mCache->GetTotalSize(), 0u);
}

TEST_F(EffectCacheTest, RacingUsersEndWithOnlyTheCachesReference)
{
    // Holds the threads back until all four exist, so that their loops overlap instead of running
    // one after another.
    std::atomic<bool> go{false};
    std::vector<std::thread> threads;
    for (int t = 0; t < 4; ++t) {
        threads.emplace_back([&] {
            while (!go) std::this_thread::yield();
            for (int i = 0; i < 300; ++i) {
                // The alternating case must lead to the same key. As a class leaves the cache with
                // its last user, a request may meet it just as another thread is letting it go,
                // and must still return a usable class.
                RTSEffect* smoke = mCache->GetEffect(UWideString(i % 2 ? "smoke" : "Smoke"));
                if (smoke == nullptr) {
                    ADD_FAILURE() << "no class";
                    return;
                }
                // Each round holds two references, one from GetEffect and one added here, so it
                // needs exactly two releases. With one fewer, the counts after the join would not
                // come back to 0.
                smoke->AddReference();
                smoke->Release();
                smoke->Release();
            }
        });
    }
    go = true;
    for (auto& t : threads) t.join();
    EXPECT_EQ(mCache->GetCount(), 0u);
    EXPECT_EQ(mCache->GetTotalSize(), 0u);
}

TEST_F(EffectCacheTest, EmptyingTheCacheFreesParentsAndChildren)
{
    RTSEffect* fire = mCache->GetEffect(UWideString("fire"));
    ASSERT_NE(fire, nullptr);
    // Letting go is not enough for a class with children, which stays cached; RemoveAllEffects has
    // to free the whole tree.
    fire->Release();
    mCache->RemoveAllEffects();
    EXPECT_EQ(mCache->GetCount(), 0u);
    // Nothing leaks: the sanitizer's leak check covers the three nodes.
}

TEST_F(EffectCacheTest, TheMousePointersCursorEffectFollowsTheCursorAndGoesWithThePointer)
{
    Owned cursor;
    // Endless, so that the effect lasts as long as its pointer is shown and goes only when the
    // pointer changes.
    cursor->mEndless = 1;
    cursor->mIgnoreView = 1;
    Write("cursor_move", *cursor);
    {
        ZVFXManager manager;
        manager.SetVisibleArea(0, 0, 20, 20);
        // The class name is "cursor_" followed by the pointer's name without its directory, so
        // "Cursors\move" and "move" both lead to cursor_move. Pointers 3 and 5 get a class and 4
        // does not, which makes two.
        manager.LoadCursorEffects(mCache, {{3, "Cursors\\move"}, {4, "Cursors\\plain"}, {5, "move"}});
        EXPECT_EQ(manager.GetCursorEffectClassCount(), 2u); // no "cursor_plain"
        manager.SetCursorEffect(3, 1.0f);
        const uint32_t id = manager.GetCursorEffectID();
        ASSERT_NE(id, ZVFXManager::kNoEffectID);
        // The effect takes over the cursor's place, except that a height below 0 is raised to the
        // ground level: -2 becomes 0.
        manager.UpdateCursorEffect(GE3DPoint(5.0f, 6.0f, -2.0f));
        RTSEffectInstancePackage* package = manager.FindEffectInstance(id, true);
        ASSERT_NE(package, nullptr);
        EXPECT_FLOAT_EQ(package->mEffectInstances[0]->mLocalPosition.GetX(), 5.0f);
        EXPECT_FLOAT_EQ(package->mEffectInstances[0]->mLocalPosition.GetZ(), 0.0f);
        // A pointer without a class, or a scale of 0: only the old one goes.
        manager.SetCursorEffect(4, 1.0f);
        EXPECT_EQ(manager.GetCursorEffectID(), ZVFXManager::kNoEffectID);
        EXPECT_EQ(manager.FindEffectInstance(id, true), nullptr);
        manager.SetCursorEffect(5, 0.0f);
        EXPECT_EQ(manager.GetCursorEffectID(), ZVFXManager::kNoEffectID);
        manager.SetCursorEffect(5, 2.0f);
        EXPECT_NE(manager.GetCursorEffectID(), ZVFXManager::kNoEffectID);
        // The earlier pointers' instances are gone, so only the one just created is left.
        EXPECT_EQ(manager.GetInstanceCount(), 1u);
    }
    // The manager gave its classes back: the last user's release removed it.
    EXPECT_EQ(mCache->GetCount(), 0u);
}

} // namespace
