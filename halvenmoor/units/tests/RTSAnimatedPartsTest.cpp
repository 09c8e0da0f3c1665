/*
 * Checks how the names of model nodes choose and set up moving parts, and how a unit descriptor
 * gathers those parts from a model tree. The first tests feed plain strings to the name readers. A
 * later one builds a small tree through Node and At, lets BuildParts walk it, and compares pivots,
 * radius and length with values worked out from the placements and bounding boxes. The last two
 * cover which frames a halved animation keeps and how a texture offset reaches the materials.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>

#include "corvane/graphics/GEBoundingBox.h"
#include "corvane/graphics/GEMaterial.h"
#include "corvane/graphics/GEModel.h"
#include "corvane/graphics/GEModelManager.h"
#include "halvenmoor/units/RTSAnimatedParts.h"
#include "halvenmoor/units/RTSUnitDescriptor.h"

TEST(AnimatedParts, NamesChooseTheFirstMatchingKindIgnoringCase)
{
    struct Case {
        const char* name;
        RTSPartKind kind;
    };
    // Kinds match on the start of the name, and the first match wins: turret_wheel is a turret,
    // left_wheel is nothing. Turret needs its underscore, so a bare turret gives None, while wheel
    // matches without one.
    const Case cases[] = {
        {"turret_wheel", RTSPartKind::Turret}, {"TURRET_main", RTSPartKind::Turret},
        {"orbital_cw_30_a", RTSPartKind::Orbital}, {"Orbital_CCW_5_", RTSPartKind::Orbital},
        {"wheel", RTSPartKind::Wheel},          {"WheelLeft", RTSPartKind::Wheel},
        {"left_wheel", RTSPartKind::None},      {"tread_l_2.5", RTSPartKind::Tread},
        {"Scroll_belt_", RTSPartKind::Tread},   {"turret", RTSPartKind::None},
        {"", RTSPartKind::None},
    };
    for (const Case& c : cases) EXPECT_EQ(RTSClassifyPartName(c.name), c.kind) << c.name;
}

TEST(AnimatedParts, NumbersInNamesReadAsTheCLibraryReadsThem)
{
    constexpr float kRadians = 0.017453292f;
    struct Case {
        const char* name;
        float degrees; // of the orbital
    };
    // The direction word alone sets the sign: cw is negative, and ccw with -20 still gives 20. A
    // number counts only when an underscore closes it, so orbital_cw_30 gives 0. Unlike the choice
    // of kind, this reading minds case, so ORBITAL_CW_30_x gives 0 as well.
    const Case orbitals[] = {
        {"orbital_cw_30_blade", -30.0f},  {"orbital_ccw_12.5_", 12.5f}, {"orbital_ccw_-20_x", 20.0f},
        {"orbital_cw_30", 0.0f},          {"orbital_cw__", 0.0f},       {"ORBITAL_CW_30_x", 0.0f},
        {"orbital_cw_abc_", 0.0f},        {"orbital_cw_1e1_", -10.0f},  {"orbital_ccw_ 7_", 7.0f},
        {"orbital_cw_0x10_", -16.0f},     {"orbital_cw_3.5.1_", -3.5f},
    };
    for (const Case& c : orbitals) {
        EXPECT_FLOAT_EQ(RTSOrbital::AngularSpeedFromName(c.name), c.degrees * kRadians) << c.name;
    }
    // Every tread text against strtof itself.
    for (const char* text : {"2.5", "", "abc", "1e-3", "  4", "-0.75", "3,5", "inf", ".5", "7."}) {
        const std::string name = std::string("tread_l_") + text;
        char* end = nullptr;
        float expected = std::strtof(text, &end);
        // strtof leaves end at the start when it converts nothing, as with an empty text or abc,
        // and the speed is then 0.
        if (end == text) expected = 0.0f;
        const float read = RTSTread::ScrollSpeedFromName(name);
        EXPECT_TRUE(read == expected || (std::isnan(read) && std::isnan(expected))) << name;
    }
    // The side may be a whole word as well as a single letter. A scroll_ name shares the class but
    // leaves mIsTread at 0, and with nothing after its last underscore its speed is 0.
    RTSTread tread("tread_left_2.5", nullptr, 1.0f);
    EXPECT_EQ(tread.mIsTread, 1u);
    EXPECT_FLOAT_EQ(tread.mScrollSpeed, 2.5f);
    RTSTread scroll("scroll_belt_", nullptr, 1.0f);
    EXPECT_EQ(scroll.mIsTread, 0u);
    EXPECT_FLOAT_EQ(scroll.mScrollSpeed, 0.0f);
}

namespace {

// A model tree without geometry: a named node with a first-frame placement.
GEModel* Node(GEModelManager& models, GEModel* parent, unsigned long index, const char* name, unsigned long children,
              const GETransformation& placement)
{
    // A root takes its name on creation and ignores index. CreateSubModel gets no name, so the
    // rename below is what names a child.
    GEModel* m = parent == nullptr ? models.CreateModel(0, 0, 0, 0, 0, 1, children, name)
                                   : models.CreateSubModel(0, 0, 0, 0, 0, 1, children, index, parent);
    models.RenameModel(m, name);
    m->SetInternalTransform(0, placement);
    return m;
}

GETransformation At(float x, float y, float z)
{
    GETransformation t;
    t.SetPosition(x, y, z);
    return t;
}

} // namespace

TEST(AnimatedParts, ATreeWalkPlacesTurretsAndMeasuresWheelsAndTreads)
{
    GEModelManager models(nullptr);
    // Five child slots are asked for, but slot 4 is filled only after BuildParts has run.
    GEModel* body = Node(models, nullptr, 0, "body", 5, At(1, 0, 0));
    GEModel* turret = Node(models, body, 0, "turret_wheel", 1, At(0, 2, 0));
    GEModel* barrel = Node(models, turret, 0, "orbital_cw_90_fan", 0, At(0, 0, 3));
    GETransformation doubled;
    doubled.SetScale(2.0f);
    GEModel* axle = Node(models, body, 1, "axle", 1, doubled);
    GEModel* wheel = Node(models, axle, 0, "WheelLeft", 0, GETransformation());
    GEModel* tread = Node(models, body, 2, "tread_l_2.5", 0, GETransformation());
    Node(models, body, 3, "left_wheel", 0, GETransformation());
    (void)barrel;

    auto* d = new RTSUnitDescriptor();
    d->BuildParts(body, GETransformation(), 2);
    d->BuildParts(nullptr, GETransformation(), 0); // nothing
    d->BuildParts(body, GETransformation(), 7);    // no such slot
    const RTSModelParts& p = d->mParts[2];
    ASSERT_EQ(p.mTurrets.size(), 1u) << "a turret named like a wheel is a turret only";
    // The pivot adds up the placements from the root down: (1,0,0) of the body plus (0,2,0) of the
    // turret gives (1,2,0).
    EXPECT_FLOAT_EQ(p.mTurrets[0].mPivot[0], 1.0f);
    EXPECT_FLOAT_EQ(p.mTurrets[0].mPivot[1], 2.0f);
    EXPECT_FLOAT_EQ(p.mTurrets[0].mPivot[2], 0.0f);
    ASSERT_EQ(p.mOrbitals.size(), 1u) << "a part's children are walked too";
    EXPECT_FLOAT_EQ(p.mOrbitals[0].mAngularSpeed, -90.0f * 0.017453292f);
    ASSERT_EQ(p.mWheels.size(), 1u) << "only names that start with wheel";
    EXPECT_EQ(p.mWheels[0].mModel, wheel);
    // The radius is half the box height times the scale of the axle, here 0.5 * 2, so it equals
    // the unscaled height.
    EXPECT_FLOAT_EQ(p.mWheels[0].mRadius, 0.5f * 2.0f * wheel->GetBoundingBox(0).GetHeight()) << "scaled by its parent";
    ASSERT_EQ(p.mTreads.size(), 1u);
    EXPECT_FLOAT_EQ(p.mTreads[0].mScrollSpeed, 2.5f);
    EXPECT_EQ(p.mTreads[0].mIsTread, 1u);
    EXPECT_FLOAT_EQ(p.mTreads[0].mLength, tread->GetBoundingBox(0).GetDepth());
    EXPECT_TRUE(d->mParts[0].mTurrets.empty() && d->mParts[1].mTurrets.empty());

    GEModel* hull = Node(models, body, 4, "Hull_NoBurn", 0, GETransformation());
    d->CollectNoBurnModels(5, body);
    d->CollectNoBurnModels(40, body); // no such animation
    // Only the node with NoBurn in its name is noted, under the animation asked for. Hiding then
    // switches off that node and leaves its parent drawn.
    ASSERT_EQ(d->mNoBurnModels[5], (std::vector<GEModel*>{hull}));
    d->HideNoBurnModels(5);
    EXPECT_FALSE(hull->GetShouldDraw());
    EXPECT_TRUE(body->GetShouldDraw());
    d->HideNoBurnModels(6); // none noted
    d->ShowNoBurnModels(5);
    EXPECT_TRUE(hull->GetShouldDraw());

    // The odd start value shows that a successful search really writes the index. A model that is
    // no turret gives 3.
    uint32_t index = 99;
    EXPECT_EQ(d->FindTurret(turret, index), 0);
    EXPECT_EQ(index, 0u);
    EXPECT_EQ(d->FindTurret(axle, index), 3);
    // The descriptor's parts point into the model tree, so it goes before the models do.
    d->Release();
    body->Dereference(); // the creator's reference
    EXPECT_EQ(models.RemoveAllModels(), 0);
}

TEST(AnimatedParts, HalvedAnimationsKeepEverySecondFramePerModelGroup)
{
    auto* d = new RTSUnitDescriptor();
    auto animate = [&](size_t a, const char* model, uint32_t first, uint32_t last, uint8_t halvable) {
        d->mAnimationMedia[a].mModelName = model;
        d->mAnimationTiming[a].mFirstFrame = first;
        d->mAnimationTiming[a].mLastFrame = last;
        d->mAnimationTiming[a].mHalvable = halvable;
    };
    // A clean start for every animation, so that only the four set up below can affect the result.
    for (size_t a = 0; a < krtsAnimationCount; ++a) animate(a, "", 0, 0, 0);
    animate(0, "Walker", 0, 9, 1);  // drops 1, 3, 5, 7 (not 9)
    animate(2, "walker", 20, 24, 1); // the same model: drops 21 and 23 into the group
    animate(4, "other", 0, 3, 1);    // four frames: nothing
    animate(7, "big", 0, 9, 0);      // not halvable
    d->BuildKeptFrames();
    struct Case {
        uint32_t animation, frame, kept;
    };
    // Frames are looked up per model, not per animation: animation 0 ends at frame 9, yet its
    // frame 21 maps to 20 because animation 2 uses the same model. A dropped frame falls back to
    // the one before it, so 7 becomes 6, while the last frame of a range stays. An animation
    // number out of range returns the frame unchanged.
    for (const Case k : {Case{0, 1, 0}, Case{0, 7, 6}, Case{0, 9, 9}, Case{0, 2, 2}, Case{0, 21, 20}, Case{2, 3, 2},
                         Case{2, 23, 22}, Case{2, 24, 24}, Case{4, 1, 1}, Case{7, 3, 3}, Case{40, 3, 3}})
        EXPECT_EQ(d->GetKeptFrame(k.animation, k.frame), k.kept) << k.animation << " " << k.frame;
    d->Release();
}

TEST(AnimatedParts, ATreadScrollsTheTextureOfEveryMaterialAlongItsLength)
{
    GEModelManager models(nullptr);
    GEModel* belt = models.CreateModel(0, 0, 0, 3, 0, 1, 0, "tread_belt_1");
    // The offset is set, not added: after 0.25 the second round must read 0, and the third 0.875.
    for (float offset : {0.25f, 0.0f, 0.875f}) {
        RTSTread::ScrollTexture(belt, offset);
        for (unsigned long m = 0; m < 3; ++m) {
            EXPECT_EQ(belt->GetMaterial(m)->GetVOffset(0), offset) << m;
            EXPECT_EQ(belt->GetMaterial(m)->GetUOffset(0), 0.0f) << m;
            EXPECT_EQ(belt->GetMaterial(m)->GetVOffset(1), 0.0f) << m; // stage 0 only
        }
    }
    // Nothing that is not a number, and no model, change nothing.
    RTSTread::ScrollTexture(belt, std::nanf(""));
    RTSTread::ScrollTexture(belt, INFINITY);
    RTSTread::ScrollTexture(nullptr, 0.5f);
    EXPECT_EQ(belt->GetMaterial(0)->GetVOffset(0), 0.875f);
}
