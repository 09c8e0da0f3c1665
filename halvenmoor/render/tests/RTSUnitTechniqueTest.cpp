#include "halvenmoor/render/RTSUnitTechnique.h"

#include <gtest/gtest.h>

#include <cmath>
#include <memory>
#include <string>
#include <vector>

#include "corvane/graphics/GEMaterial.h"
#include "corvane/graphics/GEModelManager.h"
#include "corvane/graphics/GERasterizer.h"
#include "corvane/graphics/tests/GEModelTestSupport.h"
#include "corvane/graphics/tests/GERecordingRasterizer.h"
#include "halvenmoor/render/RTSNormalUnitTechnique.h"
#include "halvenmoor/render/RTSTechniqueRegistry.h"
#include "halvenmoor/render/RTSUnitParameters.h"
#include "halvenmoor/render/ZVROUnitCopyingManager.h"
#include "halvenmoor/render/ZVGraphicsSetup.h"
#include "halvenmoor/render/tests/RenderTestSupport.h"
#include "halvenmoor/units/RTSUnitDescriptor.h"
#include "halvenmoor/units/ZVUnit.h"

namespace {

// One model and texture set for every state and variant; counts the
// material calls.
class OneLook : public RTSUnitMediaSource {
public:
    bool GetStateMedia(const RTSUnitDescriptor&, uint32_t, uint32_t, RTSUnitStateMedia& out) override
    {
        out = media;
        return true;
    }
    void ColorPlayerMaterials(const RTSUnitDescriptor&, uint32_t, uint32_t, const GEColor&, float,
                              bool onlyPlayerColor) override
    {
        ++(onlyPlayerColor ? onlyPlayerColorCalls : colorCalls);
    }
    void RestoreMaterials(const RTSUnitDescriptor&, uint32_t, uint32_t) override { ++restoreCalls; }

    RTSUnitStateMedia media;
    int colorCalls = 0, onlyPlayerColorCalls = 0, restoreCalls = 0;
};

// A rasterizer that counts model draws and keeps the blending of each.
class DrawCounter : public FrameRasterizer {
public:
    explicit DrawCounter(FrameLog& log) : FrameRasterizer(log) {}
    long Draw(GEModel* model, unsigned long s, bool, GECachedRenderData*) override
    {
        unsigned long a = 0, b = 0;
        GetBlending(a, b, s);
        blendings.push_back({a, b});
        if (model != nullptr) places.push_back(model->GetGraphicsTransform().GetPosition());
        return 0;
    }
    using FrameRasterizer::Draw;
    std::vector<std::pair<unsigned long, unsigned long>> blendings;
    std::vector<GE3DPoint> places; // where each drawn model stood
};

struct DescriptorHold {
    DescriptorHold() : d(new RTSUnitDescriptor()) {}
    ~DescriptorHold() { d->Dereference(); }
    RTSUnitDescriptor* d;
};

class UnitTechniqueTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        mCube = GEModelTest::MakeCube(mModels, 1);
        mLook.media.mModel = mCube;
        RTSUnitTechnique::sMedia = &mLook;
        mParameters.mDescriptor = mDescriptor.d;
    }
    void TearDown() override
    {
        RTSUnitTechnique::sMedia = nullptr;
        mCube->Dereference();
    }

    GEModelManager mModels{nullptr};
    GEModel* mCube = nullptr;
    OneLook mLook;
    DescriptorHold mDescriptor;
    RTSUnitParameters mParameters;
    FrameLog mLog;
    DrawCounter mRasterizer{mLog};
};

TEST_F(UnitTechniqueTest, NothingIsDrawnWithoutAModelAtScaleZeroOrFullyFaded)
{
    RTSNormalUnitTechnique technique(100);
    struct Case {
        bool model;
        float scale, opacity;
        size_t draws;
    };
    for (const Case& c : {Case{true, 1, 1, 1}, Case{false, 1, 1, 0}, Case{true, 0, 1, 0}, Case{true, 1, 0, 0},
                          Case{true, std::nanf(""), 1, 0}}) {
        mLook.media.mModel = c.model ? mCube : nullptr;
        mParameters.mModelScale = c.scale;
        mParameters.mFadeAlpha = c.opacity;
        mRasterizer.blendings.clear();
        EXPECT_EQ(technique.Draw(&mParameters, &mRasterizer, 0), 0);
        EXPECT_EQ(mRasterizer.blendings.size(), c.draws) << c.model << " " << c.scale << " " << c.opacity;
    }
}

// Two units of one model standing still under an unmoved camera, frame
// after frame through their records of the unit render cache: whatever the
// first frames draw (the unit fully faded as it is first seen, its model not
// there yet), each unit is drawn where it stands, never where the other one
// last left the shared model nor at the world's origin.
TEST_F(UnitTechniqueTest, UnitsStandingStillAreDrawnWhereTheyStandThroughTheirCachedTransforms)
{
    RTSNormalUnitTechnique technique(100);
    struct Case {
        const char* what;
        float fade[4];   // the first unit's opacity on each frame
        bool model[4];   // whether the model is there on each frame
    } cases[] = {
        {"seen for the first time", {0.0f, 0.3f, 0.6f, 1.0f}, {true, true, true, true}},
        {"fully faded on the storing frame", {1.0f, 0.0f, 1.0f, 1.0f}, {true, true, true, true}},
        {"model not there at first", {1.0f, 1.0f, 1.0f, 1.0f}, {false, false, true, true}},
    };
    for (const Case& c : cases) {
        auto copying = std::make_unique<ZVROUnitCopyingManager>();
        ZVUnit units[2];
        const GE3DPoint places[2] = {GE3DPoint(44.0f, 49.0f, 1.2f), GE3DPoint(36.0f, 53.0f, 1.5f)};
        RTSUnitParameters records[2];
        for (int u = 0; u < 2; ++u) {
            units[u].SetID(uint32_t(u + 1));
            records[u].mDescriptor = mDescriptor.d;
            records[u].mTransformation.SetPosition(places[u]);
        }
        const ZVROViewKey view;
        for (uint32_t frame = 0; frame < 4; ++frame) {
            copying->BeginFrame(frame + 1, view);
            for (int u = 0; u < 2; ++u) {
                records[u].mCopyNode = copying->AcquireRecordForUnit(units[u], false);
                ASSERT_NE(records[u].mCopyNode, nullptr);
            }
            records[0].mFadeAlpha = c.fade[frame];
            for (int u = 0; u < 2; ++u) {
                mLook.media.mModel = u == 1 || c.model[frame] ? mCube : nullptr;
                mRasterizer.places.clear();
                technique.Draw(&records[u], &mRasterizer, 0);
                const bool drawn = u == 1 || (c.model[frame] && c.fade[frame] > 0.0f);
                ASSERT_EQ(mRasterizer.places.size(), drawn ? 1u : 0u) << c.what << " frame " << frame << " unit " << u;
                if (!drawn) continue;
                EXPECT_FLOAT_EQ(mRasterizer.places[0].GetX(), places[u].GetX()) << c.what << " frame " << frame << " unit " << u;
                EXPECT_FLOAT_EQ(mRasterizer.places[0].GetY(), places[u].GetY()) << c.what << " frame " << frame << " unit " << u;
                EXPECT_FLOAT_EQ(mRasterizer.places[0].GetZ(), places[u].GetZ()) << c.what << " frame " << frame << " unit " << u;
            }
        }
        // From the second frame on the second unit's transform came from its record.
        EXPECT_TRUE(records[1].mCopyNode->mUseCachedTransform) << c.what;
    }
}

TEST_F(UnitTechniqueTest, ColourModeTwoDrawsASecondBlendedPassOfThePlayerColour)
{
    RTSNormalUnitTechnique technique(100);
    mDescriptor.d->mPlayerColorMode = 2;
    technique.Draw(&mParameters, &mRasterizer, 0);
    ASSERT_EQ(mRasterizer.blendings.size(), 2u);
    EXPECT_EQ(mRasterizer.blendings[0], (std::pair<unsigned long, unsigned long>{1, 0}));
    EXPECT_EQ(mRasterizer.blendings[1], (std::pair<unsigned long, unsigned long>{4, 5}));
    EXPECT_EQ(mLook.onlyPlayerColorCalls, 1);
    EXPECT_EQ(mLook.restoreCalls, 1);

    mRasterizer.blendings.clear();
    mDescriptor.d->mPlayerColorMode = 1;
    technique.Draw(&mParameters, &mRasterizer, 0);
    EXPECT_EQ(mRasterizer.blendings.size(), 1u);
    EXPECT_EQ(mLook.colorCalls, 1);
}

// ----------------------------------------------------------- tint

// What a draw saw of a material: its colour and the brightness-factored
// colour the rasterizer reads.
struct SeenMaterial {
    GEMaterial* material;
    GEColor color, factored;
};

// A rasterizer that keeps, for every model draw, each material it would put
// on the screen: those of the drawn model and of its parts (the parts are
// walked whether or not their parent is shown), when both the model and the
// material are shown.
class MaterialRecorder : public FrameRasterizer {
public:
    explicit MaterialRecorder(FrameLog& log) : FrameRasterizer(log) {}
    long Draw(GEModel* model, unsigned long, bool, GECachedRenderData*) override
    {
        draws.emplace_back();
        if (model != nullptr) Collect(*model, draws.back());
        return 0;
    }
    using FrameRasterizer::Draw;
    std::vector<std::vector<SeenMaterial>> draws;

private:
    static void Collect(GEModel& model, std::vector<SeenMaterial>& out)
    {
        if (model.GetShouldDraw())
            for (unsigned long i = 0; i < model.GetMaterialCount(); ++i)
                if (GEMaterial* m = model.GetMaterial(i); m != nullptr && m->GetShouldDraw())
                    out.push_back({m, m->GetColor(), m->GetBrightnessFactoredColor()});
        for (unsigned long i = 0; i < model.GetSubModelCount(); ++i)
            if (GEModel* part = model.GetSubModel(i)) Collect(*part, out);
    }
};

// The descriptor's model for every state, with one player-colour material
// (or none) coloured and shown alone as the media library does.
class PlayerColourLook : public RTSUnitMediaSource {
public:
    bool GetStateMedia(const RTSUnitDescriptor&, uint32_t, uint32_t, RTSUnitStateMedia& out) override
    {
        out = RTSUnitStateMedia();
        out.mModel = model;
        return true;
    }
    void ColorPlayerMaterials(const RTSUnitDescriptor&, uint32_t, uint32_t, const GEColor& c, float brightness,
                              bool onlyPlayerColor) override
    {
        if (player == nullptr) return;
        player->SetColor(GEColor(c.GetRed() * brightness, c.GetGreen() * brightness, c.GetBlue() * brightness));
        if (onlyPlayerColor) Show(*model, false);
        player->SetShouldDraw(true);
    }
    void RestoreMaterials(const RTSUnitDescriptor&, uint32_t, uint32_t) override
    {
        if (player == nullptr) return;
        player->SetColor(GEColor(1.0f, 1.0f, 1.0f));
        Show(*model, true);
    }
    GEModel* model = nullptr;
    GEMaterial* player = nullptr;

private:
    static void Show(GEModel& m, bool show)
    {
        for (unsigned long i = 0; i < m.GetMaterialCount(); ++i) m.GetMaterial(i)->SetShouldDraw(show);
        for (unsigned long i = 0; i < m.GetSubModelCount(); ++i) Show(*m.GetSubModel(i), show);
    }
};

GEColor Times(const GEColor& a, const GEColor& b)
{
    return GEColor(a.GetRed() * b.GetRed(), a.GetGreen() * b.GetGreen(), a.GetBlue() * b.GetBlue());
}

void ExpectColour(const GEColor& got, const GEColor& want, const std::string& what)
{
    EXPECT_FLOAT_EQ(got.GetRed(), want.GetRed()) << what;
    EXPECT_FLOAT_EQ(got.GetGreen(), want.GetGreen()) << what;
    EXPECT_FLOAT_EQ(got.GetBlue(), want.GetBlue()) << what;
}

// A wall segment's model: a body with the six corner pieces as its parts,
// each with one material of its own colour; the body's material is at half
// brightness.
class TintTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        mWall = mModels.CreateModel(12, 8, 8, 1, 2, 1, 6, "wall");
        GEModelTest::FillCube(mWall, 1);
        mWall->GetMaterial(0)->SetColor(GEColor(0.8f, 0.6f, 0.4f));
        mWall->GetMaterial(0)->SetBrightness(0.5f);
        for (unsigned long i = 0; i < 6; ++i) {
            GEModel* piece = mModels.CreateSubModel(12, 8, 8, 1, 2, 1, 0, i, mWall);
            GEModelTest::FillCube(piece, 1, float(i + 1));
            piece->GetMaterial(0)->SetColor(GEColor(0.1f * float(i + 1), 0.9f - 0.1f * float(i), 0.5f));
        }
        mWall->ComputeBoundingVolumes();
        mMaterials = {mWall->GetMaterial(0)};
        for (unsigned long i = 0; i < 6; ++i) mMaterials.push_back(mWall->GetSubModel(i)->GetMaterial(0));
        for (GEMaterial* m : mMaterials) mBefore.push_back({m, m->GetColor(), m->GetBrightnessFactoredColor()});
        mLook.model = mWall;
        RTSUnitTechnique::sMedia = &mLook;
        mParameters.mDescriptor = mDescriptor.d;
    }
    void TearDown() override
    {
        RTSUnitTechnique::sMedia = nullptr;
        mWall->Dereference();
    }
    // The colour a material held before the test drew anything.
    const SeenMaterial& Before(const GEMaterial* m) const
    {
        for (const SeenMaterial& s : mBefore)
            if (s.material == m) return s;
        static const SeenMaterial none{nullptr, {}, {}};
        ADD_FAILURE() << "not a material of the wall";
        return none;
    }
    // Every material holds exactly the colours it held before.
    void ExpectUntouched(const std::string& what) const
    {
        for (const SeenMaterial& s : mBefore) {
            EXPECT_TRUE(s.material->GetColor() == s.color) << what;
            EXPECT_TRUE(s.material->GetBrightnessFactoredColor() == s.factored) << what;
        }
    }

    GEModelManager mModels{nullptr};
    GEModel* mWall = nullptr;
    std::vector<GEMaterial*> mMaterials; // the body's, then the six pieces'
    std::vector<SeenMaterial> mBefore;
    PlayerColourLook mLook;
    DescriptorHold mDescriptor;
    RTSUnitParameters mParameters;
    FrameLog mLog;
    MaterialRecorder mRasterizer{mLog};
};

// The body and three corner pieces (the wall mask's fields 0, 1 and 2 hold
// 2, 1 and 3: pieces 1, 3 and 2) are drawn, in both colour modes and in the
// plain one; every material the screen would show carries its colour times
// the tint, and once the unit is drawn every material is exactly as it was.
// White draws the colours as they are.
TEST_F(TintTest, EveryDrawnMaterialOfTheModelAndItsWallPiecesIsTintedForTheDrawOnly)
{
    mParameters.mWall = 1;
    mParameters.mWallMask = 2u | (1u << 2) | (3u << 4);
    const GEColor tints[] = {GEColor(0.5f, 1.0f, 0.25f), GEColor(0.0f, 1.0f, 0.0f), GEColor(1.0f, 1.0f, 1.0f)};
    for (uint32_t mode : {0u, 1u, 2u})
        for (const GEColor& tint : tints) {
            const std::string what = "colour mode " + std::to_string(mode) + ", tint " +
                                     std::to_string(tint.GetRed()) + " " + std::to_string(tint.GetGreen()) + " " +
                                     std::to_string(tint.GetBlue());
            mDescriptor.d->mPlayerColorMode = mode;
            mParameters.mHighlightColor = tint;
            mRasterizer.draws.clear();
            RTSNormalUnitTechnique technique(100);
            technique.Draw(&mParameters, &mRasterizer, 0);
            // The body, then one draw per piece; colour mode 2 draws it all twice.
            ASSERT_EQ(mRasterizer.draws.size(), mode == 2 ? 8u : 4u) << what;
            std::vector<GEMaterial*> shown;
            for (const auto& draw : mRasterizer.draws) {
                ASSERT_EQ(draw.size(), 1u) << what << ": the body or one piece at a time";
                const SeenMaterial& seen = draw[0];
                const SeenMaterial& before = Before(seen.material);
                ExpectColour(seen.color, Times(before.color, tint), what);
                ExpectColour(seen.factored, Times(before.factored, tint), what);
                shown.push_back(seen.material);
            }
            const std::vector<GEMaterial*> once = {mMaterials[0], mMaterials[2], mMaterials[3], mMaterials[4]};
            EXPECT_EQ(std::vector<GEMaterial*>(shown.begin(), shown.begin() + 4), once) << what;
            if (mode == 2) {
                EXPECT_EQ(std::vector<GEMaterial*>(shown.begin() + 4, shown.end()), once) << what;
            }
            ExpectUntouched(what);
        }
}

// The player-colour material is tinted over the colour the descriptor gave
// it for the pass: colour mode 1 shows the player colour times the tint and
// leaves the player colour on the material, as the descriptor does; colour
// mode 2 shows the material's own colour times the tint first, then the
// player colour times the tint alone, and ends white.
TEST_F(TintTest, ThePlayerColourIsTintedInTheDrawsThatShowIt)
{
    const GEColor tint(0.5f, 1.0f, 0.25f);
    const GEColor player(0.75f, 0.5f, 1.0f);
    GEMaterial* body = mMaterials[0];
    mLook.player = body;
    mParameters.mHighlightColor = tint;
    mParameters.mPlayerColor = player;
    const GEColor white(1.0f, 1.0f, 1.0f);
    struct Case {
        uint32_t mode;
        std::vector<GEColor> bodyDrawn; // per draw
        GEColor bodyAfter;
        std::vector<size_t> shownPerDraw;
    };
    const Case cases[] = {
        {1, {Times(player, tint)}, player, {7}},
        {2, {tint, Times(player, tint)}, white, {7, 1}},
    };
    for (const Case& c : cases) {
        const std::string what = "colour mode " + std::to_string(c.mode);
        body->SetColor(white);
        mDescriptor.d->mPlayerColorMode = c.mode;
        mRasterizer.draws.clear();
        RTSNormalUnitTechnique technique(100);
        technique.Draw(&mParameters, &mRasterizer, 0);
        ASSERT_EQ(mRasterizer.draws.size(), c.bodyDrawn.size()) << what;
        for (size_t d = 0; d < c.bodyDrawn.size(); ++d) {
            const auto& draw = mRasterizer.draws[d];
            ASSERT_EQ(draw.size(), c.shownPerDraw[d]) << what << " draw " << d;
            for (const SeenMaterial& seen : draw) {
                if (seen.material == body) {
                    ExpectColour(seen.color, c.bodyDrawn[d], what + " body");
                    ExpectColour(seen.factored, Times(c.bodyDrawn[d], GEColor(0.5f, 0.5f, 0.5f)), what + " body");
                } else {
                    ExpectColour(seen.color, Times(Before(seen.material).color, tint), what + " piece");
                }
            }
        }
        EXPECT_TRUE(body->GetColor() == c.bodyAfter) << what;
        for (size_t i = 1; i < mMaterials.size(); ++i) {
            EXPECT_TRUE(mMaterials[i]->GetColor() == Before(mMaterials[i]).color) << what;
            EXPECT_TRUE(mMaterials[i]->GetShouldDraw()) << what;
        }
    }
}

// A model reached twice in one draw (the unit's model override is a part of
// its descriptor's model, whose wall pieces the draw takes) has its material
// tinted once, and the material is given back its own colour.
TEST_F(TintTest, AMaterialReachedTwiceIsTintedOnceAndRestored)
{
    GEModel* piece = mWall->GetSubModel(0);
    GEMaterial* shared = piece->GetMaterial(0);
    mParameters.mModelOverride = piece;
    const GEColor tint(0.5f, 1.0f, 0.25f);
    mParameters.mHighlightColor = tint;
    RTSNormalUnitTechnique technique(100);
    technique.Draw(&mParameters, &mRasterizer, 0);
    ASSERT_EQ(mRasterizer.draws.size(), 1u);
    ASSERT_EQ(mRasterizer.draws[0].size(), 1u);
    EXPECT_EQ(mRasterizer.draws[0][0].material, shared);
    ExpectColour(mRasterizer.draws[0][0].color, Times(Before(shared).color, tint), "the override's material");
    ExpectUntouched("after the draw");
}

TEST_F(UnitTechniqueTest, NormalRenderStatesFollowOpacityBlendingAndFrames)
{
    struct Case {
        float opacity, visibility, blend;
        bool alwaysBlend;
        unsigned long source, destination, zBuffer, shader;
    };
    for (const Case& c : {Case{1.0f, 1.0f, 0.0f, false, 1, 0, 3, 34}, Case{0.99f, 1.0f, 0.0f, false, 4, 5, 2, 34},
                          Case{1.0f, 1.0f, 0.0f, true, 4, 5, 3, 34}, Case{1.0f, 0.5f, 0.25f, false, 4, 5, 3, 38},
                          Case{1.0f, 1.0f, -0.5f, false, 1, 0, 3, 38}}) {
        RTSNUTQuality25PrepareRenderStates states;
        mParameters.mFadeAlpha = c.opacity;
        mParameters.mSeeThroughOpacity = c.visibility;
        mParameters.mBlend = c.blend;
        mDescriptor.d->mAlwaysBlended = c.alwaysBlend ? 1 : 0;
        mDescriptor.d->mAlphaTestReference = 0.5f;
        states.PrepareRenderStates(mParameters, mRasterizer, 0, 0, 0, 0);
        unsigned long a = 0, b = 0;
        mRasterizer.GetBlending(a, b, 0);
        EXPECT_EQ(a, c.source) << c.opacity << " " << c.visibility;
        EXPECT_EQ(b, c.destination);
        EXPECT_EQ(mRasterizer.GetZBuffer(0), c.zBuffer);
        EXPECT_EQ(mRasterizer.GetVertexShader(0), c.shader);
        EXPECT_FLOAT_EQ(mRasterizer.GetAlphaTestingRefValue(0), 0.5f * c.opacity);
    }
}

TEST(NormalUnitTechniqueTest, RequestedQualitiesPickTheirStrategyLevels)
{
    for (auto [requested, level] : {std::pair<unsigned long, uint32_t>{25, 25}, {26, 50}, {50, 50}, {51, 75},
                                    {75, 75}, {76, 100}, {0, 25}, {100, 100}}) {
        RTSNormalUnitTechnique t(requested);
        EXPECT_EQ(t.GetStrategyLevel(), level) << requested;
        EXPECT_EQ(t.GetClass(), 64u);
        EXPECT_EQ(t.GetPassCount(), 1u);
        EXPECT_FALSE(t.GetUseDepthPrepass());
    }
}

TEST(NormalUnitTechniqueTest, ValidationFailingEveryVariantLeavesTheLastIndex)
{
    GERecordingRasterizer r;
    RTSNormalUnitTechnique t(75);
    r.canDo = {false, false, false};
    EXPECT_EQ(t.Validate(&r, 0), 9);
    EXPECT_EQ(t.GetPassIndex(), t.GetPassCount() - 1);
    r.canDo.clear();
    EXPECT_EQ(t.Validate(&r, 0), 0);
    EXPECT_EQ(t.GetPassIndex(), 0u);
}

// ----------------------------------------------------------- the table

class TechniqueTableTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        mCount = RTSRegisterTechniques(&mManager);
        mManager.ValidateTechniques(&mRasterizer, 0);
    }
    GERecordingRasterizer mRasterizer;
    GETechniqueManager mManager;
    size_t mCount = 0;
};

TEST_F(TechniqueTableTest, EveryClassIsRegisteredAtItsLevels)
{
    EXPECT_EQ(mCount, 55u) << "14 engine techniques and 41 unit and tree techniques";
    EXPECT_EQ(mManager.GetTechnique(&mRasterizer, 0, 0, 60)->GetQuality(), 75u);
    EXPECT_EQ(mManager.GetTechnique(&mRasterizer, 0, 1, 60)->GetQuality(), 80u);
    EXPECT_EQ(mManager.GetTechnique(&mRasterizer, 0, 3, 30)->GetQuality(), 35u);
}

// A registry holding only the normal unit technique: every other class is
// missing and falls back or stays empty.
class NormalOnlyTableTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        for (unsigned long q : {25ul, 50ul, 75ul, 100ul}) mManager.RegisterTechnique(new RTSNormalUnitTechnique(q));
        mManager.ValidateTechniques(&mRasterizer, 0);
    }
    GERecordingRasterizer mRasterizer;
    GETechniqueManager mManager;
};

TEST_F(NormalOnlyTableTest, MissingClassesFallBackAsTheTableSays)
{
    for (unsigned long quality : {30ul, 80ul}) {
        RTSBuildUnitTechniqueTable(mManager, &mRasterizer, 0, quality);
        RTSUnitTechnique* normal = RTSGetUnitTechnique(64);
        ASSERT_NE(normal, nullptr);
        EXPECT_EQ(normal->GetQuality(), quality == 30 ? 50u : 100u);
        EXPECT_EQ(normal->GetRequestedQuality(), quality) << "stamped with the asked level";
        for (unsigned long c : {65ul, 66ul, 67ul, 68ul, 69ul, 70ul, 71ul}) EXPECT_EQ(RTSGetUnitTechnique(c), normal) << c;
        for (unsigned long c : {72ul, 73ul, 74ul, 75ul, 76ul, 77ul, 78ul, 79ul, 80ul, 81ul, 82ul})
            EXPECT_EQ(RTSGetUnitTechnique(c), nullptr) << c;
    }
    EXPECT_EQ(RTSGetUnitTechnique(63), nullptr);
    EXPECT_EQ(RTSGetUnitTechnique(83), nullptr);
}

TEST_F(NormalOnlyTableTest, TheChoiceAppendsOnlyExistingTechniques)
{
    RTSBuildUnitTechniqueTable(mManager, &mRasterizer, 0, 100);
    DescriptorHold descriptor;
    struct Case {
        const char* what;
        float health, visibility;
        uint8_t tree, underWater, burning;
        uint32_t highlightAgo;
        size_t count;
    };
    for (const Case& c : {Case{"plain", 1.0f, 1.0f, 0, 0, 0, 5000, 1},
                          Case{"damaged, NaN health", std::nanf(""), 1.0f, 0, 0, 0, 5000, 1},
                          Case{"cloaked without a cloak technique", 1.0f, 0.5f, 0, 0, 0, 5000, 1},
                          Case{"under water, burning, highlighted", 0.5f, 1.0f, 0, 1, 1, 100, 1},
                          Case{"a tree has no technique yet", 1.0f, 1.0f, 1, 1, 1, 100, 0}}) {
        RTSUnitParameters p;
        p.mDescriptor = descriptor.d;
        descriptor.d->mIsTree = c.tree;
        descriptor.d->mAlphaDamage = 1;
        p.mHitPointFraction = c.health;
        p.mSeeThroughOpacity = c.visibility;
        p.mUnderWater = c.underWater;
        p.mBurning = c.burning;
        p.mFrameTime = 10000;
        p.mHighlightStartTime = 10000 - c.highlightAgo;
        std::vector<RTSUnitTechnique*> chosen;
        RTSChooseUnitTechniques(p, chosen);
        EXPECT_EQ(chosen.size(), c.count) << c.what;
        for (RTSUnitTechnique* t : chosen) EXPECT_NE(t, nullptr) << c.what;
    }
}

TEST(ShaderRegistrationTest, NamesAreRegisteredOnceInTheirOrder)
{
    GERasterizer::ClearRegistries();
    ZVInitializeGraphics();
    ZVInitializeGraphics();
    EXPECT_EQ(GERasterizer::GetVertexShaders().size(), krtsVertexShaderCount);
    EXPECT_EQ(GERasterizer::GetPixelShaders().size(), krtsPixelShaderCount);
    EXPECT_EQ(gRTSVertexShaderIDs[0], 128u);
    EXPECT_STREQ(GERasterizer::GetVertexShaders()[17].mName, "Burning Tree");
    EXPECT_EQ(gRTSVertexShaderIDs[17], 145u);
    EXPECT_EQ(GERasterizer::GetVertexShaderClass(146), 3u);
    EXPECT_EQ(gRTSPixelShaderIDs[6], 70u);
    EXPECT_STREQ(GERasterizer::GetPixelShaders()[6].mName, "Complex Damage Bumpmapped Model Player Color Alpha");
    EXPECT_EQ(krtsVertexShaderCount + krtsPixelShaderCount, 29u);
}

// ----------------------------------------------------------- sorters

TEST(DepthSorterTest, UnitsComeOutInBucketOrderNewestFirstWithinABucket)
{
    RTSUnitDepthSorter sorter;
    sorter.SetBucketCount(128);
    RTSUnitParameters a, b, c, d, e;
    EXPECT_EQ(sorter.BucketOf(0.0f), 0u);
    EXPECT_EQ(sorter.BucketOf(1.0f), 127u);
    EXPECT_EQ(sorter.BucketOf(0.5f), 64u);
    sorter.Insert(&a, 0.0f);
    sorter.Insert(&b, 1.0f);
    sorter.Insert(&c, 0.5f);
    sorter.Insert(&d, 0.5f);
    sorter.Insert(&e, 0.25f);
    EXPECT_EQ(sorter.GetItems(), (std::vector<RTSUnitParameters*>{&a, &e, &d, &c, &b}));
    sorter.Clear();
    EXPECT_TRUE(sorter.GetIsEmpty());
    EXPECT_TRUE(sorter.GetItems().empty());
}

TEST(DepthSorterTest, DepthsOutsideTheRangeGoToTheLastBucket)
{
    RTSUnitDepthSorter sorter;
    sorter.SetBucketCount(128);
    for (float depth : {-0.5f, -1e30f, 2.0f, 1e30f, std::nanf(""), INFINITY, -INFINITY})
        EXPECT_EQ(sorter.BucketOf(depth), 127u) << depth;
    RTSUnitParameters near, odd;
    sorter.Insert(&odd, std::nanf(""));
    sorter.Insert(&near, 0.1f);
    EXPECT_EQ(sorter.GetItems(), (std::vector<RTSUnitParameters*>{&near, &odd}));
}

// The nodes come from the sorters' pool and, once a frame has warmed it, a
// frame's inserts and its clear take nothing more from the pool: the cleared
// nodes wait in the quick pool for the next frame. The order holds across a
// change of bucket count too (which starts the sorter empty).
TEST(DepthSorterTest, AWarmFrameTakesNoNodesFromThePool)
{
    RTSUnitDepthSorter sorter;
    sorter.SetBucketCount(128);
    std::vector<RTSUnitParameters> records(600);
    auto frame = [&] {
        for (size_t i = 0; i < records.size(); ++i) sorter.Insert(&records[i], float(i % 97) / 96.0f);
        EXPECT_EQ(sorter.GetCount(), records.size());
        sorter.Clear();
    };
    frame();
    using Pool = RTSUnitDepthSorter::List;
    const uint32_t taken = Pool::sPool.GetAllocations();
    EXPECT_GE(Pool::GetQuickPoolCount(), records.size());
    for (int i = 0; i < 3; ++i) frame();
    EXPECT_EQ(Pool::sPool.GetAllocations(), taken) << "a warm frame allocates nothing";
    EXPECT_EQ(Pool::sPool.GetBlockSize(), 256u);
    EXPECT_EQ(Pool::sPool.GetMaximumBlocks(), 16u);

    RTSUnitParameters a, b, c;
    sorter.Insert(&a, 0.5f);
    sorter.SetBucketCount(4);
    EXPECT_TRUE(sorter.GetIsEmpty()) << "a new bucket count starts empty";
    sorter.Insert(&b, 1.0f);
    sorter.Insert(&c, 0.0f);
    sorter.Insert(&a, 0.5f);
    EXPECT_EQ(sorter.GetItems(), (std::vector<RTSUnitParameters*>{&c, &a, &b}));
}

TEST(DepthSorterTest, ATechniqueSorterFilesByClassAndKeepsItsLastUse)
{
    RTSUnitTechniqueSorter sorter;
    RTSNormalUnitTechnique normal(100);
    RTSUnitParameters p;
    sorter.Insert(&p, &normal, 0.3f, 777);
    EXPECT_EQ(sorter.GetLastUseTime(), 777u);
    EXPECT_FALSE(sorter.GetIsEmpty());
    EXPECT_EQ(sorter.GetDepthSorter(64).GetCount(), 1u);
    sorter.Clear();
    EXPECT_EQ(sorter.GetLastUseTime(), 777u);
    sorter.Reset();
    EXPECT_EQ(sorter.GetLastUseTime(), 0u);
    EXPECT_TRUE(sorter.GetDepthSorter(64).GetIsEmpty());
}

} // namespace
