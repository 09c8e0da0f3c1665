#include "halvenmoor/render/ZVUnitRenderLists.h"

#include <gtest/gtest.h>

#include <array>
#include <cmath>
#include <memory>
#include <vector>

#include "corvane/file/FSMemoryFile.h"
#include "corvane/graphics/GEModel.h"
#include "corvane/graphics/GETechnique.h"
#include "corvane/graphics/GEModelManager.h"
#include "corvane/graphics/GETMVisibleRegion.h"
#include "corvane/graphics/tests/GEModelTestSupport.h"
#include "halvenmoor/effects/ZVAmbientSoundManager.h"
#include "halvenmoor/effects/ZVMusicManager.h"
#include "halvenmoor/players/ZVPlayer.h"
#include "halvenmoor/render/ZVFrameView.h"
#include "halvenmoor/render/ZVGraphics.h"
#include "halvenmoor/render/ZVROUnitCopyingManager.h"
#include "corvane/graphics/tests/GERecordingRasterizer.h"
#include "halvenmoor/render/RTSUnitTechnique.h"
#include "halvenmoor/render/ZVROUnits.h"
#include "halvenmoor/render/ZVTechniqueBuckets.h"
#include "halvenmoor/render/ZVUnitPicker.h"
#include "halvenmoor/render/tests/RenderTestSupport.h"
#include "halvenmoor/world/ZVWorldServices.h"
#include "corvane/graphics/GEVector.h"
#include "halvenmoor/units/RTSUnitDescriptor.h"
#include "halvenmoor/render/ZVUnitRecordRules.h"
#include "halvenmoor/render/ZVUnitLayerServices.h"
#include "halvenmoor/unitclasses/ZVUnitClassKinds.h"
#include "halvenmoor/unitclasses/ZVUnitClassTable.h"
#include "halvenmoor/unitclasses/ZVUnitClassUpgrade.h"
#include "halvenmoor/unitclasses/tests/UnitClassFixture.h"
#include "halvenmoor/units/ZVComplexUnit.h"
#include "halvenmoor/units/ZVDoppelganger.h"
#include "halvenmoor/units/ZVGhostUnit.h"
#include "halvenmoor/world/ZVTile.h"
#include "halvenmoor/units/ZVUnit.h"
#include "halvenmoor/units/tests/TestUnits.h"
#include "halvenmoor/world/RTSTile.h"
#include "halvenmoor/world/ZVMap.h"

namespace {

// A remembered image of a unit for a player, holding the unit as an image
// does.
class TestImage : public ZVDoppelganger {
public:
    TestImage(ZVUnit* unit, RTSPlayer* player)
    {
        unit->Reference();
        mUnit = unit;
        mPlayer = player;
    }
};

// Hooks that know the test's selection and count culls; the rest are the
// defaults, which read the unit.
class FixtureHooks : public ZVRenderListHooks {
public:
    bool IsInLocalSelection(const ZVUnit& unit) const override { return unit.GetID() == mSelectedId; }
    RTSUnitDescriptor* GetObjectDescriptor(int32_t object) const override
    {
        mObjectsAsked.push_back(object);
        return ZVRenderListHooks::GetObjectDescriptor(object);
    }
    bool IsNeverHovered(const ZVUnit& unit) const override { return unit.GetID() == mNeverHoveredId; }
    bool Reflects(const ZVUnit& unit, const RTSUnitParameters&) const override
    {
        return unit.GetClass() != nullptr && unit.GetClass()->mId == mReflectingClass;
    }
    bool IsShownThroughFog(const ZVUnit& unit) const override { return unit.GetID() == mShownThroughFogId; }
    bool ShowsUnexploredUnits() const override { return mShowsUnexplored; }
    uint32_t mShownThroughFogId = 0; // a unit the local player's vision modes show
    bool mShowsUnexplored = false;
    int32_t mReflectingClass = -1; // the class whose models mirror in water
    uint32_t mSelectedId = 0;
    uint32_t mNeverHoveredId = 0; // a unit whose class is in the never-hovered set
    mutable std::vector<int32_t> mObjectsAsked;
};

// A 40 x 40 map with three players (the local player is number 1), a
// soldier class, a tree class and a 2 x 2 building class; the view shows
// rows 0 to 19, columns 0 to 19.
class RenderLists : public ::testing::Test {
protected:
    // The frame's view from above and behind a point, 640 x 480.
    static void LookFromAboveAndBehind(const GE3DPoint& at)
    {
        GETransformation camera;
        camera.MakeLookAtTransform(GE3DPoint(at.GetX(), at.GetY() - 20.0f, 30.0f), at);
        gFrameViewport.SetViewRectangle(GERectangle(0.0f, 0.0f, 640.0f, 480.0f));
        gFrameViewport.SetFieldOfView(1.0f);
        gFrameViewport.SetFrontClippingDistance(1.0f);
        gFrameViewport.SetCamera(camera);
    }
    void SetUp() override
    {
        mSoldier = MakeClass(10, 5, 1, false);
        mTree = MakeClass(20, 2, 1, true);
        mBuilding = MakeClass(30, 19, 2, false); // kind 19: a building
        for (uint32_t i = 0; i < 4; ++i) mPlayers.push_back(std::make_unique<TestPlayer>(UWideString("p"), i));
        FindValidBlock();
        for (int32_t y = 0; y < 20; ++y) {
            GETMVisibleRow row;
            row.mY = y + mOy;
            for (int32_t x = 0; x < 20; ++x) row.AddTile(GETMVisibleTileData(-100.0f, 100.0f, x + mOx));
            mRegion.AddRow(row);
        }
        SetFog(2);
        mFrame.mRegion = &mRegion;
        mFrame.mMap = &mMap;
        mFrame.mLocalPlayerSlot = 1;
        mFrame.mFrameTime = 10000;
        mFrame.mPresentedFrames = 50;
        ZVCreateDepthLists();
        Lists().ReleaseRecords();
        Lists().ResetFrame();
        // A camera far behind the view, looking along +y: nothing is near.
        mSavedViewport = gFrameViewport;
        GETransformation camera;
        camera.SetPosition(0.0f, -1000.0f, 0.0f);
        gFrameViewport.SetCamera(camera);
        gFrameViewport.SetRearClippingDistance(5000.0f);
    }
    void TearDown() override
    {
        gFrameViewport = mSavedViewport;
        Lists().ReleaseRecords();
        Lists().ResetFrame();
        ZVPruneTechniqueBuckets(ZVTechniqueBucket::kDropAll);
        ZVDeleteDepthLists();
        ZVGetFrameRecordVectors().Clear();
        for (uint32_t y = 0; y < mMap.GetWidth(); ++y)
            for (uint32_t x = 0; x < mMap.GetWidth(); ++x)
                if (RTSTile* t = mMap.GetTileAt(x, y)) t->ClearUnits();
        for (ZVComplexUnit* u : mFull) {
            u->mLinkedParent.Set(nullptr);
            u->mLinkedChild.Set(nullptr);
        }
        for (ZVUnit* u : mUnits) u->ReleaseReference();
        for (ZVUnitClass* c : mClasses) c->Dereference();
    }

    static ZVUnitRenderLists& Lists() { return ZVGetUnitRenderLists(); }

    ZVUnitClass* MakeClass(int32_t id, int32_t kind, int32_t footprint, bool wood)
    {
        ZVUnitClass* c = ZVCreateUnitClass(MakeClassRecord(id, kind, "class" + std::to_string(id)), mSources);
        c->mTileSize = footprint;
        c->mIsWood = wood ? 1 : 0;
        c->mAttack = 4;
        c->mMaxHitPoints = 100;
        mClasses.push_back(c);
        return c;
    }
    // The map's tiles form a diamond: the fixture works in a square block
    // of valid tiles whose corner is (mOx, mOy).
    void FindValidBlock()
    {
        const int32_t w = int32_t(mMap.GetWidth());
        for (int32_t oy = 0; oy + 36 <= w; ++oy)
            for (int32_t ox = 0; ox + 36 <= w; ++ox) {
                bool all = true;
                for (int32_t y = 0; y < 36 && all; ++y)
                    for (int32_t x = 0; x < 36 && all; ++x) all = mMap.GetTileAt(ox + x, oy + y) != nullptr;
                if (all) {
                    mOx = ox;
                    mOy = oy;
                    return;
                }
            }
        FAIL() << "no block of valid tiles";
    }
    RTSTile* Tile(int32_t x, int32_t y) const { return mMap.GetTileAt(x + mOx, y + mOy); }
    void SetFog(uint16_t value)
    {
        for (uint32_t y = 0; y < mMap.GetWidth(); ++y)
            for (uint32_t x = 0; x < mMap.GetWidth(); ++x)
                if (RTSTile* t = mMap.GetTileAt(x, y)) t->SetVisibilityCount(value, 1);
    }
    ZVUnit* Simple(ZVUnitClass* c, int32_t x, int32_t y, uint32_t player = 2)
    {
        x += mOx;
        y += mOy;
        ZVUnit* u = ZVUnit::CreateSimpleUnit(c, float(x) + 0.5f, float(y) + 0.5f, mPlayers[player].get());
        u->SetID(++mNextId);
        u->SetTilePosition(x, y);
        u->mPosition.SetXYZ(float(x) + 0.5f, float(y) + 0.5f, 0.0f); // on the ground
        u->mHitPoints = 100;
        mMap.GetTileAt(x, y)->AddUnit(u);
        mUnits.push_back(u);
        return u;
    }
    ZVComplexUnit* FullUnit(ZVUnitClass* c, int32_t x, int32_t y, uint32_t player = 2, bool onTile = true)
    {
        x += mOx;
        y += mOy;
        GETransformation at;
        at.SetPosition(float(x) + 0.5f, float(y) + 0.5f, 0.0f);
        ZVComplexUnit* u = ZVComplexUnit::Create(c, at, mPlayers[player].get(), 1);
        u->SetID(++mNextId);
        u->SetTilePosition(x, y);
        u->mHitPoints = 100;
        u->mLocation = at;
        if (onTile) mMap.GetTileAt(x, y)->AddUnit(u);
        mUnits.push_back(u);
        mFull.push_back(u);
        return u;
    }
    void Build()
    {
        Lists().ResetFrame();
        ZVRenderListContext context;
        context.mCameraHeading = mCameraHeading;
        Lists().Build(mFrame, mHooks, context);
        mContext = context;
    }
    std::vector<uint32_t> UnitIds() const
    {
        std::vector<uint32_t> ids;
        for (uint32_t i = 0; i < Lists().GetUnitCount(); ++i) ids.push_back(ZVGetUnitRecords()[i].mUnitID);
        return ids;
    }
    std::vector<uint32_t> TreeIds() const
    {
        std::vector<uint32_t> ids;
        for (uint32_t i = 0; i < Lists().GetTreeCount(); ++i) ids.push_back(ZVGetTreeRecords()[i].mUnitID);
        return ids;
    }
    static uint32_t Filed(uint32_t bucket)
    {
        uint32_t n = 0;
        for (const ZVTechniqueBucket::Entry& e : ZVGetTechniqueBucket(bucket).GetEntries())
            n += e.mSorter->GetDepthSorter(RTSUnitTechnique::kFirstClass).GetCount();
        return n;
    }

    FixtureSources mSources;
    std::vector<ZVUnitClass*> mClasses;
    ZVUnitClass* mSoldier = nullptr;
    ZVUnitClass* mTree = nullptr;
    ZVUnitClass* mBuilding = nullptr;
    std::vector<std::unique_ptr<TestPlayer>> mPlayers;
    std::unique_ptr<ZVPlayer> mFullPlayer; // a player with its own records, when a test needs one
    ZVMap mMap{64, 64, 4, 0};
    int32_t mOx = 0, mOy = 0;
    GEViewport mSavedViewport;
    ZVComplexUnit* mSelectedBuilding = nullptr;
    GETMVisibleRegion mRegion;
    ZVRenderListFrame mFrame;
    FixtureHooks mHooks;
    ZVRenderListContext mContext;
    float mCameraHeading = 0.0f; // the heading each Build's context gets
    std::vector<ZVUnit*> mUnits;
    std::vector<ZVComplexUnit*> mFull;
    uint32_t mNextId = 0;
};

TEST_F(RenderLists, RecordsFollowTileOrderAndFogAndAreFiled)
{
    // 40 units of three players and 100 trees, spread over the view and
    // beyond it; some tiles explored only, some never seen.
    std::vector<ZVUnit*> units, trees;
    for (int i = 0; i < 40; ++i) units.push_back(Simple(mSoldier, (i * 7) % 25, (i * 3) % 22, 1 + i % 3));
    for (int i = 0; i < 100; ++i) trees.push_back(Simple(mTree, (i * 11) % 23, (i * 5) % 21, 0));
    for (int32_t x = 0; x < 36; ++x) {
        Tile(x, 4)->SetVisibilityCount(1, 1); // explored, out of sight
        Tile(x, 9)->SetVisibilityCount(0, 1); // never seen
    }
    mHooks.mSelectedId = units[0]->GetID(); // (0, 0): in sight anyway

    // The expected order: rows, then columns, then the tile's list (newest
    // first); units on row 4 only when shown, row 9 never.
    std::vector<uint32_t> wantUnits, wantTrees;
    for (int32_t y = 0; y < 20; ++y)
        for (int32_t x = 0; x < 20; ++x) {
            if (y == 4 || y == 9) continue;
            for (RTSTUnitList* n = Tile(x, y)->GetUnitList(); n != nullptr; n = n->mNext) {
                auto* u = static_cast<ZVUnit*>(n->mUnit);
                (u->GetClass() == mTree ? wantTrees : wantUnits).push_back(u->GetID());
            }
        }
    Build();
    EXPECT_EQ(UnitIds(), wantUnits);
    EXPECT_EQ(TreeIds(), wantTrees);
    EXPECT_EQ(Filed(kzvBucketOpaque), wantUnits.size());
    EXPECT_EQ(Filed(kzvBucketTrees), wantTrees.size());
    EXPECT_EQ(gSeeThroughList->GetCount(), 0u); // not incremental: no fade-in
    EXPECT_EQ(ZVGetFrameRecordVectors().mSelected.size(), 1u);
    EXPECT_EQ(ZVGetFrameRecordVectors().mSelected[0]->mUnitID, units[0]->GetID());
    // Only full units count for the music.
    EXPECT_EQ(mContext.mFightersInView, 0u);

    // A second call in the same frame leaves the lists as they are.
    ZVRenderListContext again;
    Lists().Build(mFrame, mHooks, again);
    EXPECT_EQ(UnitIds(), wantUnits);
    EXPECT_EQ(again.mFightersInView, 0u);
}

TEST_F(RenderLists, ExploredTilesShowOnlyWhatTheFogLetsThrough)
{
    SetFog(1);
    Simple(mSoldier, 3, 3);
    ZVUnit* mine = Simple(mSoldier, 5, 5, 1);
    Build();
    EXPECT_TRUE(UnitIds().empty());
    EXPECT_EQ(Lists().GetLastCullReason(), kzvCullFog);
    // The local player's selection shows through; so does everything in the
    // editor or without fog of war.
    mHooks.mSelectedId = mine->GetID();
    Build();
    EXPECT_EQ(UnitIds(), std::vector<uint32_t>{mine->GetID()});
    mHooks.mSelectedId = 0;
    SetFog(0);
    mFrame.mFogOff = true;
    Build();
    EXPECT_EQ(UnitIds().size(), 2u);
}

TEST_F(RenderLists, UnitsTheVisionModesShowAreListedThroughTheFogAndOnUnexploredGround)
{
    // One unit shown on explored ground, one on ground never seen, and one
    // beside each that the modes do not show.
    ZVUnit* explored = Simple(mSoldier, 3, 3);
    Simple(mSoldier, 4, 3);
    ZVUnit* unexplored = Simple(mSoldier, 3, 9);
    Simple(mSoldier, 4, 9);
    SetFog(1);
    for (int32_t x = 0; x < 36; ++x) Tile(x, 9)->SetVisibilityCount(0, 1);
    struct Case {
        uint32_t shown;
        bool unexploredWalked;
        std::vector<uint32_t> listed;
    };
    const Case cases[] = {
        {explored->GetID(), false, {explored->GetID()}},
        {unexplored->GetID(), false, {}}, // the never-seen tiles are not walked
        {unexplored->GetID(), true, {unexplored->GetID()}},
        {0, true, {}},
    };
    for (const Case& c : cases) {
        mHooks.mShownThroughFogId = c.shown;
        mHooks.mShowsUnexplored = c.unexploredWalked;
        Build();
        EXPECT_EQ(UnitIds(), c.listed) << c.shown << " " << c.unexploredWalked;
    }
}

TEST_F(RenderLists, The513thUnitAndThe1537thTreeAreDropped)
{
    for (int i = 0; i < 520; ++i) Simple(mSoldier, i % 20, (i / 20) % 20);
    for (int i = 0; i < 1540; ++i) Simple(mTree, i % 20, (i / 20) % 20);
    Build();
    EXPECT_EQ(Lists().GetUnitCount(), 512u);
    EXPECT_EQ(Lists().GetTreeCount(), 1536u);
    EXPECT_EQ(Filed(kzvBucketOpaque), 512u);
}

TEST_F(RenderLists, AFourTileBuildingIsListedOnce)
{
    ZVComplexUnit* house = FullUnit(mBuilding, 6, 6);
    for (auto [x, y] : {std::pair{7, 6}, std::pair{6, 7}, std::pair{7, 7}}) Tile(x, y)->AddUnit(house);
    Build();
    EXPECT_EQ(UnitIds(), std::vector<uint32_t>{house->GetID()});
    EXPECT_EQ(Lists().GetLastCullReason(), kzvCullListed);
    // A building of another frame is listed again.
    Build();
    EXPECT_EQ(UnitIds().size(), 1u);
}

TEST_F(RenderLists, TheTrackedUnitComesFirstWhereverItIsAndNeverTwice)
{
    ZVUnit* a = Simple(mSoldier, 2, 2);
    ZVComplexUnit* far = FullUnit(mSoldier, 30, 30); // outside the view, in the dark
    Tile(30, 30)->SetVisibilityCount(0, 1);
    ZVComplexUnit* near = FullUnit(mSoldier, 1, 1);
    mFrame.mTrackedUnit = far;
    Build();
    EXPECT_EQ(UnitIds(), (std::vector<uint32_t>{far->GetID(), near->GetID(), a->GetID()}));
    EXPECT_EQ(mContext.mFightersInView, 2u); // the two full soldiers
    mFrame.mTrackedUnit = near;
    Build();
    EXPECT_EQ(UnitIds(), (std::vector<uint32_t>{near->GetID(), a->GetID()}));
}

TEST_F(RenderLists, LinkCyclesEndAfterSixtyFourLinks)
{
    ZVComplexUnit* a = FullUnit(mSoldier, 3, 3);
    ZVComplexUnit* b = FullUnit(mSoldier, 3, 4, 2, false);
    // A damaged saved game: each is the other's parent and attached part.
    a->mLinkedParent.Set(b);
    b->mLinkedParent.Set(a);
    a->mLinkedChild.Set(b);
    b->mLinkedChild.Set(a);
    EXPECT_NE(ZVGetLastAttachedPart(a), nullptr);
    ZVUnit* chain[kzvMaxChainLinks + 1];
    EXPECT_EQ(ZVGetParentChain(a, chain), kzvMaxChainLinks + 1);
    Build();
    // Each is listed once; the walk stopped on its own.
    EXPECT_EQ(Lists().GetUnitCount(), 2u);
}

TEST_F(RenderLists, StraightChainsAreWalkedToSixtyFourLinksAndNoFurther)
{
    // A line of parts, each the next one's parent: the walks follow it whole
    // up to the bound and stop there on a longer one.
    static_assert(kzvMaxChainLinks == 64);
    struct Case {
        uint32_t links;
        size_t parents;  // entries of the parent walk from the last part
        uint32_t reached; // how far down the attached walk gets from the first
    };
    const Case cases[] = {{1, 2, 1}, {63, 64, 63}, {64, 65, 64}, {65, 65, 64}, {80, 65, 64}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.links);
        std::vector<ZVComplexUnit*> line;
        for (uint32_t i = 0; i <= c.links; ++i) line.push_back(FullUnit(mSoldier, 5, 5, 2, false));
        for (uint32_t i = 0; i < c.links; ++i) {
            line[i]->mLinkedChild.Set(line[i + 1]);
            line[i + 1]->mLinkedParent.Set(line[i]);
        }
        ZVUnit* chain[kzvMaxChainLinks + 1];
        const size_t n = ZVGetParentChain(line.back(), chain);
        EXPECT_EQ(n, c.parents);
        for (size_t i = 0; i < n; ++i) EXPECT_EQ(chain[i], line[c.links - i]);
        EXPECT_EQ(ZVGetLastAttachedPart(line.front()), line[c.reached]);
    }
}

namespace {

// A media source whose every state is drawn with one set of moving parts.
class PartsLook : public RTSUnitMediaSource {
public:
    bool GetStateMedia(const RTSUnitDescriptor&, uint32_t, uint32_t, RTSUnitStateMedia&) override { return false; }
    void ColorPlayerMaterials(const RTSUnitDescriptor&, uint32_t, uint32_t, const GEColor&, float, bool) override {}
    void RestoreMaterials(const RTSUnitDescriptor&, uint32_t, uint32_t) override {}
    const RTSModelParts* GetStateParts(const RTSUnitDescriptor&, uint32_t, uint32_t) override { return &mParts; }
    RTSModelParts mParts;
};

class PartsHooks : public FixtureHooks {
public:
    RTSUnitDescriptor* GetDescriptor(const ZVUnit&) const override { return mDescriptor; }
    RTSUnitDescriptor* mDescriptor = nullptr;
};

} // namespace

TEST_F(RenderLists, AMovingUnitsPartsTurnAndItsTreadsScrollByTheWayItGoes)
{
    constexpr float kDegree = 0.017453292f;
    GEModelManager models(nullptr);
    GEModel* gun = models.CreateModel(0, 0, 0, 0, 0, 1, 0, "turret_gun");
    GEModel* radar = models.CreateModel(0, 0, 0, 0, 0, 1, 0, "orbital_ccw_90_radar");
    GEModel* wheel = models.CreateModel(0, 0, 0, 0, 0, 1, 0, "wheel_left");
    GEModel* belt = models.CreateModel(0, 0, 0, 0, 0, 1, 0, "tread_left_2");
    PartsLook look;
    const float pivot[3] = {0.0f, 0.0f, 1.0f};
    look.mParts.mTurrets.emplace_back(pivot, gun);
    look.mParts.mTurrets.emplace_back(pivot, gun); // a second turret the unit has no yaw for
    look.mParts.mOrbitals.emplace_back("orbital_ccw_90_radar", radar);
    look.mParts.mWheels.emplace_back(wheel, 0.25f);
    look.mParts.mTreads.emplace_back("tread_left_2", belt, 8.0f);
    RTSUnitTechnique::sMedia = &look;
    GETechniqueManager none; // no techniques: the records are filed without any
    RTSBuildUnitTechniqueTable(none, nullptr, 0, 30);
    auto* descriptor = new RTSUnitDescriptor();
    PartsHooks hooks;
    hooks.mDescriptor = descriptor;

    ZVComplexUnit* tank = FullUnit(mSoldier, 5, 5);
    tank->mModelScale = 2.0f; // wheel radius 0.5, tread length 16 as drawn
    tank->mTurretYaws = {0.5f};
    const float x = tank->mLocation.GetX(), y = tank->mLocation.GetY();
    auto build = [&](uint32_t time) {
        mFrame.mFrameTime = time;
        Lists().ResetFrame();
        ZVRenderListContext context;
        Lists().Build(mFrame, hooks, context);
        EXPECT_EQ(Lists().GetUnitCount(), 1u);
        return ZVGetUnitRecords()[0];
    };
    // The yaw list of turrets, the orbital's angle by the time, the wheel
    // rolled back by the distance over its drawn radius, the tread's offset
    // by the distance times its speed over its drawn length.
    struct Step {
        float forward;  // the unit's place along its facing (+y)
        float turret;   // its first turret's yaw
        uint32_t time;  // the frame time, ms
        double travel;  // how far it has gone
    };
    const Step steps[] = {
        {0.0f, 0.5f, 1000, 0.0},   // first drawn: nothing gone yet
        {1.0f, 0.75f, 2000, 1.0},  // one forward
        {1.5f, 4.0f, 3000, 1.5},   // half more; the yaw wraps into [-pi, pi)
        {1.25f, -1.0f, 4000, 1.25}, // backwards a quarter
        {11.25f, -1.0f, 5000, 1.25}, // put ten away: no roll
    };
    for (const Step& step : steps) {
        SCOPED_TRACE(step.time);
        tank->mLocation.SetPosition(x, y + step.forward, 0.0f);
        tank->mTurretYaws[0] = step.turret;
        const ZVRenderObject::ZVROUnit r = build(step.time);
        EXPECT_DOUBLE_EQ(r.mTravel, step.travel);
        ASSERT_EQ(r.mParts[0].mModels, (std::vector<GEModel*>{gun, gun}));
        // Angles are compared the way round (pi and -pi are one angle).
        auto turn = [](double a, double b) { return std::remainder(a - b, 2.0 * M_PI); };
        EXPECT_NEAR(turn(r.mParts[0].mValues[0], step.turret), 0.0, 1e-5);
        EXPECT_TRUE(r.mParts[0].mValues[0] >= -float(M_PI) && r.mParts[0].mValues[0] < float(M_PI));
        EXPECT_EQ(r.mParts[0].mValues[1], 0.0f);
        ASSERT_EQ(r.mParts[1].mModels, (std::vector<GEModel*>{radar}));
        EXPECT_NEAR(turn(r.mParts[1].mValues[0], 90.0 * kDegree * step.time * 0.001), 0.0, 1e-5);
        ASSERT_EQ(r.mParts[2].mModels, (std::vector<GEModel*>{wheel}));
        EXPECT_NEAR(turn(r.mParts[2].mValues[0], -step.travel / 0.5), 0.0, 1e-5);
        ASSERT_EQ(r.mParts[3].mModels, (std::vector<GEModel*>{belt}));
        const double scrolled = step.travel * 2.0 / 16.0;
        EXPECT_NEAR(r.mParts[3].mValues[0], scrolled - std::floor(scrolled), 1e-6);
    }
    // A turned unit goes along its own facing: a quarter turn left faces -x.
    GETransformation turned;
    turned.SetOrientationYPR(float(M_PI / 2), 0.0f, 0.0f);
    turned.SetPosition(x, y + 11.25f, 0.0f);
    GEVector ahead(0.0f, 1.0f, 0.0f), along(0.0f, 0.0f, 0.0f);
    turned.Apply(ahead, along);
    turned.SetPosition(x + 2.0f * along.GetX(), y + 11.25f + 2.0f * along.GetY(), 0.0f);
    tank->mLocation = turned;
    EXPECT_NEAR(build(6000).mTravel, 3.25, 1e-5);
    // A unit drawn without parts poses none.
    look.mParts.Clear();
    const ZVRenderObject::ZVROUnit bare = build(7000);
    for (const RTSUnitPartList& list : bare.mParts) EXPECT_TRUE(list.mModels.empty() && list.mValues.empty());
    EXPECT_EQ(bare.mTravel, 0.0);

    Lists().ReleaseRecords();
    Lists().ResetFrame();
    RTSUnitTechnique::sMedia = nullptr;
    descriptor->Release();
}

namespace {

// A media source whose every state has its own model in each detail slot.
class DetailLook : public PartsLook {
public:
    bool GetStateMedia(const RTSUnitDescriptor&, uint32_t, uint32_t slot, RTSUnitStateMedia& out) override
    {
        out = RTSUnitStateMedia();
        out.mModel = mSlots[std::min<uint32_t>(slot, 2)];
        return out.mModel != nullptr;
    }
    std::array<GEModel*, 3> mSlots{};
};

} // namespace

TEST_F(RenderLists, RecordsTakeTheFarModelsWhenTheyCoverFewerPixelsThanTheSwitchSize)
{
    GEModelManager models(nullptr);
    GEModel* nearModel = GEModelTest::MakeCube(models, 1, "near");
    GEModel* farModel = GEModelTest::MakeCube(models, 1, "far");
    DetailLook look;
    RTSUnitTechnique::sMedia = &look;
    GETechniqueManager none;
    RTSBuildUnitTechniqueTable(none, nullptr, 0, 30);
    auto* descriptor = new RTSUnitDescriptor();
    PartsHooks hooks;
    hooks.mDescriptor = descriptor;
    ZVComplexUnit* unit = FullUnit(mSoldier, 5, 5);
    Simple(mTree, 6, 5);
    // Seen from about 36 units away at 640 x 480 the unit cube covers some
    // 30 pixels across.
    LookFromAboveAndBehind(unit->mLocation.GetPosition());
    struct Case {
        const char* what;
        float switchSize;
        float scale;
        bool movie;
        bool oneModel; // the near and far slots hold the same model
        uint32_t slot;
    };
    const Case cases[] = {
        {"larger than the switch", 1.0f, 1.0f, false, false, 0},
        {"smaller than the switch", 100000.0f, 1.0f, false, false, 1},
        {"shrunk below the switch", 1.0f, 0.01f, false, false, 1},
        {"no switch size", 0.0f, 0.01f, false, false, 0},
        {"movie mode", 100000.0f, 1.0f, true, false, 0},
        {"one model for both", 100000.0f, 1.0f, false, true, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        descriptor->mDetailSwitchSize = c.switchSize;
        unit->mModelScale = c.scale;
        mFrame.mMovieMode = c.movie;
        look.mSlots = {nearModel, c.oneModel ? nearModel : farModel, farModel};
        Lists().ResetFrame();
        ZVRenderListContext context;
        Lists().Build(mFrame, hooks, context);
        ASSERT_EQ(Lists().GetUnitCount(), 1u);
        EXPECT_EQ(ZVGetUnitRecords()[0].mLevelOfDetail, c.slot);
        // The tree is drawn at its own scale of 1: only the switch size,
        // the movie mode and its models decide.
        ASSERT_EQ(Lists().GetTreeCount(), 1u);
        EXPECT_EQ(ZVGetTreeRecords()[0].mLevelOfDetail, c.scale == 1.0f ? c.slot : 0u);
    }
    // Without media nothing but the near models is drawn.
    RTSUnitTechnique::sMedia = nullptr;
    descriptor->mDetailSwitchSize = 100000.0f;
    mFrame.mMovieMode = false;
    Lists().ResetFrame();
    ZVRenderListContext context;
    Lists().Build(mFrame, hooks, context);
    ASSERT_EQ(Lists().GetUnitCount(), 1u);
    EXPECT_EQ(ZVGetUnitRecords()[0].mLevelOfDetail, 0u);

    Lists().ReleaseRecords();
    Lists().ResetFrame();
    descriptor->Release();
}

TEST(ZVRecordParts, TravelAndPartValuesStayFiniteAndInRange)
{
    // The step rule from a table: along the facing, backwards, sideways,
    // too long a step, a non-finite place, no saved state.
    ZVROSavedFade saved;
    saved.mPlaceX = 10.0f;
    saved.mPlaceY = 20.0f;
    saved.mTravel = 5.0;
    struct Case {
        float x, y, fx, fy;
        bool hasSaved;
        double travel;
    };
    const Case cases[] = {
        {10.0f, 21.0f, 0.0f, 1.0f, true, 6.0},  {10.0f, 19.0f, 0.0f, 1.0f, true, 4.0},
        {13.0f, 20.0f, 0.0f, 1.0f, true, 5.0},  {10.0f, 24.5f, 0.0f, 1.0f, true, 5.0},
        {11.0f, 20.0f, 1.0f, 0.0f, true, 6.0},  {NAN, 20.0f, 0.0f, 1.0f, true, 5.0},
        {10.0f, 21.0f, 0.0f, 1.0f, false, 0.0},
    };
    for (const Case& c : cases)
        EXPECT_DOUBLE_EQ(ZVAdvanceTravel(c.hasSaved ? &saved : nullptr, c.x, c.y, c.fx, c.fy), c.travel)
            << c.x << "," << c.y;

    // Parts of no size and huge or non-finite values stand in range.
    RTSModelParts parts;
    parts.mWheels.emplace_back(nullptr, 0.0f);
    parts.mWheels.emplace_back(nullptr, 1.0f);
    parts.mTreads.emplace_back("tread_a_1", nullptr, 0.0f);
    parts.mTreads.emplace_back("tread_b_1", nullptr, 1.0f);
    parts.mOrbitals.emplace_back("orbital_cw_1e30_x", nullptr);
    RTSUnitParameters record;
    for (double travel : {0.0, -0.25, 1e12, -1e12}) {
        record.mTravel = travel;
        ZVFillRecordParts(record, parts, {NAN}, 4000000000u, 1.0f);
        EXPECT_EQ(record.mParts[0].mValues.size(), 0u);
        EXPECT_EQ(record.mParts[2].mValues[0], 0.0f);
        EXPECT_EQ(record.mParts[3].mValues[0], 0.0f);
        for (int list = 1; list <= 2; ++list)
            for (float v : record.mParts[list].mValues) EXPECT_TRUE(v >= -float(M_PI) && v < float(M_PI)) << v;
        for (float v : record.mParts[3].mValues) EXPECT_TRUE(v >= 0.0f && v < 1.0f) << v;
    }
    record.mTravel = -0.25;
    ZVFillRecordParts(record, parts, {}, 0, 1.0f);
    EXPECT_FLOAT_EQ(record.mParts[3].mValues[1], 0.75f); // backwards scrolls back
}

TEST(ZVCullUnit, EachReasonFromATable)
{
    struct Case {
        const char* name;
        void (*change)(ZVCullFacts&);
        uint32_t reason;
        bool mark;
    };
    const Case cases[] = {
        {"drawn", [](ZVCullFacts&) {}, kzvCullDraw, false},
        {"explored tile", [](ZVCullFacts& f) { f.mVisibility = 1; }, kzvCullFog, false},
        {"explored, shown through fog", [](ZVCullFacts& f) { f.mVisibility = 1; f.mShownThroughFog = true; },
         kzvCullDraw, false},
        {"explored, editor", [](ZVCullFacts& f) { f.mVisibility = 0; f.mEditor = true; }, kzvCullDraw, false},
        {"scale 0", [](ZVCullFacts& f) { f.mCurrentScale = 0.0f; }, kzvCullScale, false},
        {"records full", [](ZVCullFacts& f) { f.mRecordsInUse = 512; }, kzvCullFull, false},
        {"tree records not full", [](ZVCullFacts& f) { f.mTree = true; f.mRecordsInUse = 512; }, kzvCullDraw, false},
        {"tree records full", [](ZVCullFacts& f) { f.mTree = true; f.mRecordsInUse = 1536; }, kzvCullFull, false},
        {"state 6003", [](ZVCullFacts& f) { f.mStateCode = 6003; }, kzvCullFull, false},
        {"big, first time", [](ZVCullFacts& f) { f.mFootprint = 2; }, kzvCullDraw, true},
        {"big, listed", [](ZVCullFacts& f) { f.mFootprint = 2; f.mAlreadyListed = true; }, kzvCullListed, false},
        {"big but failing later", [](ZVCullFacts& f) { f.mFootprint = 2; f.mHeld = true; }, kzvCullHeld, false},
        {"held", [](ZVCullFacts& f) { f.mHeld = true; }, kzvCullHeld, false},
        {"above the range", [](ZVCullFacts& f) { f.mHeightMeets = false; }, kzvCullHeight, false},
        {"gate above the range", [](ZVCullFacts& f) { f.mHeightMeets = false; f.mClassKind = 25; }, kzvCullDraw,
         false},
        {"foreign disguise", [](ZVCullFacts& f) { f.mDisguised = true; }, kzvCullDisguised, false},
        {"own disguise", [](ZVCullFacts& f) { f.mDisguised = true; f.mOwnedByLocal = true; }, kzvCullDraw, false},
        {"own disguise in a building",
         [](ZVCullFacts& f) {
             f.mDisguised = true;
             f.mOwnedByLocal = true;
             f.mHasAttachedParts = true;
             f.mLastPartIsCategory1Building = true;
         },
         kzvCullDisguised, false},
        {"foreign disguise in the editor", [](ZVCullFacts& f) { f.mDisguised = true; f.mEditor = true; }, kzvCullDraw,
         false},
        {"hidden class", [](ZVCullFacts& f) { f.mClassFlag29 = true; }, kzvCullHiddenClass, false},
        {"simple hidden class", [](ZVCullFacts& f) { f.mFull = false; f.mClassFlag29 = true; }, kzvCullHiddenClass,
         false},
        {"simple in the editor", [](ZVCullFacts& f) { f.mFull = false; f.mClassFlag29 = true; f.mEditor = true; },
         kzvCullDraw, false},
        {"simple gate-kind height", [](ZVCullFacts& f) { f.mFull = false; f.mClassKind = 25; f.mHeightMeets = false; },
         kzvCullHeight, false},
    };
    for (const Case& c : cases) {
        ZVCullFacts f;
        f.mFull = true;
        c.change(f);
        bool mark = true;
        EXPECT_EQ(ZVCullUnit(f, mark), c.reason) << c.name;
        EXPECT_EQ(mark, c.mark) << c.name;
    }
}

TEST(ZVMusicAction, LevelsFromTheUnitsInView)
{
    struct Case {
        uint32_t population, citizens, fighters, citizenCombat, otherCombat, level;
    };
    const Case cases[] = {
        {12, 10, 20, 0, 0, 40},  // 10 x 2 + 20
        {12, 10, 20, 1, 2, 66},  // 40 + 34, capped
        {12, 10, 20, 3, 3, 100}, // 40 + 67, capped
        {30, 10, 20, 0, 0, 30},  // a large population weighs citizens once
        {5, 10, 20, 0, 0, 30},
        {12, 1, 9, 0, 0, 51},    // nine in ten are fighters: 1 x 2 + 9 + 40
        {12, 0, 0, 5, 5, 0},
        {12, 2, 1, 1, 0, 39},    // 2 x 2 + 1 + 34
    };
    for (const Case& c : cases)
        EXPECT_EQ(ZVComputeMusicActionLevel(c.population, c.citizens, c.fighters, c.citizenCombat, c.otherCombat),
                  c.level)
            << c.population << " " << c.citizens << " " << c.fighters;
}

class RecordingMusic : public ZVMusicManager {
public:
    void SetAction(uint32_t level) override
    {
        levels.push_back(level);
        ZVMusicManager::SetAction(level);
    }
    std::vector<uint32_t> levels;
};

TEST(ZVMusicAction, PassedOnWhenChangedAtMostEveryTwoSeconds)
{
    ZVUnitRenderLists lists;
    RecordingMusic music;
    ZVRenderListFrame frame;
    frame.mMusicEnabled = true;
    frame.mPopulation = 12;
    ZVRenderListContext context;
    context.mCitizensInView = 10;
    context.mFightersInView = 20;
    frame.mFrameTime = 1000;
    lists.UpdateMusic(frame, context, &music);
    frame.mFrameTime = 2000; // too soon
    context.mOthersInCombat = 3;
    lists.UpdateMusic(frame, context, &music);
    frame.mFrameTime = 3000;
    lists.UpdateMusic(frame, context, &music);
    frame.mFrameTime = 5000; // the same level again: nothing passed
    lists.UpdateMusic(frame, context, &music);
    EXPECT_EQ(music.levels, (std::vector<uint32_t>{40, 66}));
    music.SetState(ZVMusicManager::kStopped);
    context.mOthersInCombat = 9;
    frame.mFrameTime = 9000;
    lists.UpdateMusic(frame, context, &music);
    frame.mMusicEnabled = false;
    music.SetState(0);
    lists.UpdateMusic(frame, context, &music);
    EXPECT_EQ(music.levels.size(), 2u);
    frame.mMusicEnabled = true;
    lists.UpdateMusic(frame, context, &music);
    EXPECT_EQ(music.levels.back(), 100u);
    lists.UpdateMusic(frame, context, nullptr); // no manager: nothing
}

TEST_F(RenderLists, ReleasingLeavesTheFadeCacheWithExactlyTheListedUnits)
{
    std::vector<uint32_t> ids;
    for (int i = 0; i < 30; ++i) ids.push_back(Simple(mSoldier, i % 20, i / 20)->GetID());
    // Incremental frames: first seen now, then kept from the cache.
    mFrame.mIncremental = true;
    Build();
    EXPECT_EQ(ZVGetUnitRecords()[0].mFirstSeenTime, 10000u);
    mFrame.mFrameTime = 10100;
    Build();
    EXPECT_EQ(gUnitFadeCache.size(), 30u);
    for (uint32_t id : ids) EXPECT_EQ(gUnitFadeCache.count(id), 1u) << id;
    EXPECT_EQ(ZVGetUnitRecords()[0].mFirstSeenTime, 10000u);
    // Fading in: 100 ms of 500.
    EXPECT_FLOAT_EQ(ZVGetUnitRecords()[0].mFadeAlpha, 0.2f);
    EXPECT_EQ(gSeeThroughList->GetCount(), 30u);
}

TEST_F(RenderLists, AUnitDeletedBetweenTheCopyStepAndRenderIsNotRead)
{
    ZVComplexUnit* doomed = FullUnit(mSoldier, 5, 5);
    mHooks.mSelectedId = doomed->GetID();
    Build();
    ASSERT_EQ(ZVGetFrameRecordVectors().mSelected.size(), 1u);
    EXPECT_TRUE(ZVGetUnitOverlayCopies()[0].mHasGroundZ); // the circle height came with the record

    // The simulation deletes the unit after the copy step.
    Tile(5, 5)->ClearUnits();
    mUnits.erase(std::find(mUnits.begin(), mUnits.end(), doomed));
    mFull.erase(std::find(mFull.begin(), mFull.end(), doomed));
    doomed->ReleaseReference();

    GERecordingRasterizer rasterizer;
    ZVGetUnitLayerServices().mRasterizer = &rasterizer;
    ZVROUnits layer;
    layer.Render(); // reads only the records (ASan would report a freed unit)
    layer.RenderSecondPass();
    ZVGetUnitLayerServices() = ZVUnitLayerServices();
}

TEST_F(RenderLists, TheFramesFirstCallerBuildsOnceAndFeedsTheAmbientAnalysis)
{
    ZVComplexUnit* soldier = FullUnit(mSoldier, 2, 2);
    Simple(mTree, 3, 3);
    Simple(mTree, 4, 3);
    ZVAmbientSoundManager ambient;
    ambient.SetThreshold(2);
    int gathers = 0;
    ZVRenderListServices& services = ZVGetRenderListServices();
    services.mAmbient = &ambient;
    services.mHooks = &mHooks;
    services.mGatherFrame = [&](ZVRenderListFrame& frame, ZVRenderListContext&) {
        ++gathers;
        frame = mFrame;
    };
    for (int f = 0; f < 2; ++f) {
        gRenderListsBuiltThisFrame.store(false); // the graphics thread's frame start
        ZVPrepareUnitFrame();
        ZVPrepareUnitFrame(); // the second layer of the frame
    }
    EXPECT_EQ(gathers, 2);
    EXPECT_EQ(UnitIds(), std::vector<uint32_t>{soldier->GetID()});
    // The second frame reached the threshold: one unit and two trees reported.
    EXPECT_EQ(ambient.GetUnitReports(), 1u);
    EXPECT_EQ(ambient.GetTreeReports(), 2u);
    EXPECT_EQ(ambient.GetUpdates(), 1u);
    EXPECT_EQ(ambient.GetFrameCounter(), 0u);
    // A busy or disabled manager is not fed.
    ambient.SetBusy(true);
    for (int f = 0; f < 3; ++f) {
        gRenderListsBuiltThisFrame.store(false);
        ZVPrepareUnitFrame();
    }
    EXPECT_EQ(ambient.GetUpdates(), 1u);
    services = ZVRenderListServices();
}

TEST_F(RenderLists, ExploredTilesListTheLocalPlayersRememberedImagesOnce)
{
    ZVComplexUnit* house = FullUnit(mBuilding, 6, 6, 2, false);
    ZVUnit* tree = Simple(mTree, 9, 9, 0);
    Tile(9, 9)->ClearUnits(); // only its image remains on the explored tile
    std::vector<TestImage*> images = {new TestImage(house, mPlayers[1].get()), new TestImage(house, mPlayers[2].get()),
                                      new TestImage(tree, mPlayers[1].get())};
    // The house's image hangs on its four tiles; another player's image too.
    for (auto [x, y] : {std::pair{6, 6}, std::pair{7, 6}, std::pair{6, 7}, std::pair{7, 7}}) {
        auto* t = static_cast<ZVTile*>(Tile(x, y));
        t->AddDoppelganger(images[0]);
        t->AddDoppelganger(images[1]);
    }
    static_cast<ZVTile*>(Tile(9, 9))->AddDoppelganger(images[2]);
    SetFog(1);
    mFrame.mIncremental = true;
    Build();
    ASSERT_EQ(UnitIds(), std::vector<uint32_t>{house->GetID()});
    ASSERT_EQ(TreeIds(), std::vector<uint32_t>{tree->GetID()});
    const ZVRenderObject::ZVROUnit& r = ZVGetUnitRecords()[0];
    EXPECT_EQ(r.mRemembered, 1);
    EXPECT_FLOAT_EQ(r.mBrightness, 0.5f);
    EXPECT_TRUE(ZVGetFrameRecordVectors().mSelected.empty()); // no ring for an image
    EXPECT_EQ(ZVGetTreeRecords()[0].mRemembered, 1);

    // In sight, in the editor or without fog, images are not listed.
    mFrame.mFogOff = true;
    Build();
    EXPECT_TRUE(UnitIds().empty());
    for (uint32_t y = 0; y < mMap.GetWidth(); ++y)
        for (uint32_t x = 0; x < mMap.GetWidth(); ++x)
            if (auto* t = dynamic_cast<ZVTile*>(mMap.GetTileAt(x, y)))
                for (TestImage* i : images) t->RemoveDoppelganger(i);
    for (TestImage* i : images) i->ReleaseReference();
}

// A wall segment marked as a gate site is drawn in its mark's green; an
// unmarked one, a simple unit and the remembered image of the marked
// segment (in the record the live segment had the frame before) in white.
TEST_F(RenderLists, AMarkedGateSiteIsTintedInItsHighlightAndEverythingElseWhite)
{
    const GEColor green(0.0f, 1.0f, 0.0f), white(1.0f, 1.0f, 1.0f);
    ZVComplexUnit* marked = FullUnit(mBuilding, 3, 3, 2);
    ZVComplexUnit* plain = FullUnit(mBuilding, 6, 3, 2);
    ZVUnit* simple = Simple(mSoldier, 9, 3, 2);
    marked->mGateSiteMark.mSite = 1;
    marked->mGateSiteMark.mDirection = 1;
    marked->mGateSiteMark.mHighlight = green;
    Build();
    ASSERT_EQ(UnitIds(), (std::vector<uint32_t>{marked->GetID(), plain->GetID(), simple->GetID()}));
    EXPECT_TRUE(ZVGetUnitRecords()[0].mHighlightColor == green);
    EXPECT_TRUE(ZVGetUnitRecords()[1].mHighlightColor == white);
    EXPECT_TRUE(ZVGetUnitRecords()[2].mHighlightColor == white);

    // Only the marked segment's image is left, on a tile out of sight.
    for (int32_t x : {3, 6, 9}) Tile(x, 3)->ClearUnits();
    auto* image = new TestImage(marked, mPlayers[1].get());
    static_cast<ZVTile*>(Tile(3, 3))->AddDoppelganger(image);
    SetFog(1);
    Build();
    ASSERT_EQ(UnitIds(), std::vector<uint32_t>{marked->GetID()});
    EXPECT_EQ(ZVGetUnitRecords()[0].mRemembered, 1);
    EXPECT_TRUE(ZVGetUnitRecords()[0].mHighlightColor == white);
    static_cast<ZVTile*>(Tile(3, 3))->RemoveDoppelganger(image);
    image->ReleaseReference();
}

TEST_F(RenderLists, ATreeRightInFrontOfTheCameraIsSeeThrough)
{
    ZVUnit* near = Simple(mTree, 2, 2);
    ZVUnit* far = Simple(mTree, 2, 12);
    GETransformation camera; // looking along +y from just before the near tree
    camera.SetPosition(float(mOx) + 2.5f, float(mOy) + 0.5f, 0.0f);
    gFrameViewport.SetCamera(camera);
    gFrameViewport.SetRearClippingDistance(500.0f);
    Build();
    ASSERT_EQ(TreeIds().size(), 2u);
    const ZVRenderObject::ZVROTree& n = ZVGetTreeRecords()[TreeIds()[0] == near->GetID() ? 0 : 1];
    EXPECT_FLOAT_EQ(n.mFadeAlpha, 0.5f); // 2 units in front: 2 x 0.25
    EXPECT_EQ(gSeeThroughList->GetCount(), 1u);
    EXPECT_EQ(Filed(kzvBucketTrees), 1u);
    (void)far;
}

TEST_F(RenderLists, SelectedUnitsRadiusByDisplayModeAndBuildingsUnderConstruction)
{
    mSoldier->mOuterRadius = 0.6f;
    mSoldier->mLineOfSight = 8.0f;
    mSoldier->mRange = 5.0f;
    ZVComplexUnit* soldier = FullUnit(mSoldier, 2, 2, 1);
    mHooks.mSelectedId = soldier->GetID();
    struct Case {
        uint32_t mode;
        float radius;
    };
    for (const Case& c : {Case{0, 0.6f}, Case{1, 16.0f}, Case{2, 10.0f}}) {
        mFrame.mSelectionRadiusMode = c.mode;
        Build();
        ASSERT_EQ(ZVGetFrameRecordVectors().mSelected.size(), 1u);
        EXPECT_FLOAT_EQ(ZVGetFrameRecordVectors().mSelected[0]->mSelectionRadius, c.radius) << c.mode;
    }

    // A destroyed building is not selected; one under construction at a
    // quarter of its hit points sinks by three quarters of its height.
    mSelectedBuilding = FullUnit(mBuilding, 10, 10, 1);
    mHooks.mSelectedId = mSelectedBuilding->GetID();
    mSelectedBuilding->mHitPoints = 0;
    Build();
    EXPECT_TRUE(ZVGetFrameRecordVectors().mSelected.empty());
    GEModelManager models{nullptr};
    GEModel* cube = GEModelTest::MakeCube(models, 1);
    mSelectedBuilding->mModel = cube;
    mSelectedBuilding->mHitPoints = 25;
    mSelectedBuilding->mConstructionComplete = 0;
    mSelectedBuilding->mLocation.SetZ(2.0f);
    Build();
    const ZVRenderObject::ZVROUnit* r = ZVGetFrameRecordVectors().mSelected.at(0);
    EXPECT_FLOAT_EQ(r->mTransformation.GetZ(), 2.0f - 0.75f * cube->GetModelHeight());
    EXPECT_FLOAT_EQ(r->mUnadjustedHeight, 2.0f);
    mSelectedBuilding->mModel = nullptr;
    cube->Dereference();
}

// The circle, its stretch and height, the silhouette and the pass are the
// class's: a square-ringed building of the separate pass is filed into
// bucket 2 (its remembered image too) and keeps its circle at its own
// height once finished; a soldier with the silhouette flag in bucket 0
// follows the ground; a tree takes its class's circle.
TEST_F(RenderLists, TheClassDecidesTheCircleTheSilhouetteAndThePass)
{
    mSoldier->mSelectionCircleIndex = 1;
    mSoldier->mSilhouette = 1;
    mBuilding->mSelectionCircleIndex = 3;
    mBuilding->mKeepCircleHeight = 1;
    mBuilding->mSeparatePass = 1;
    ZVUnitClass* ship = MakeClass(40, 4, 1, false);
    ship->mSelectionCircleIndex = 2;
    ship->mElongatedCircle = 1;
    mTree->mSelectionCircleIndex = 5;
    ZVComplexUnit* soldier = FullUnit(mSoldier, 2, 2, 1);
    ZVComplexUnit* hall = FullUnit(mBuilding, 6, 6, 1);
    hall->mConstructionComplete = 1;
    ZVComplexUnit* boat = FullUnit(ship, 12, 2, 1);
    ZVUnit* oak = Simple(mTree, 14, 14, 0);
    mFrame.mLassoCandidates = {oak->GetID()};
    auto copyOf = [&](uint32_t id) -> const ZVRecordOverlayCopy* {
        for (uint32_t i = 0; i < Lists().GetUnitCount(); ++i)
            if (ZVGetUnitRecords()[i].mUnitID == id) return &ZVGetUnitOverlayCopies()[i];
        return nullptr;
    };
    auto recordOf = [&](uint32_t id) -> const ZVRenderObject::ZVROUnit* {
        for (uint32_t i = 0; i < Lists().GetUnitCount(); ++i)
            if (ZVGetUnitRecords()[i].mUnitID == id) return &ZVGetUnitRecords()[i];
        return nullptr;
    };
    Build();
    ASSERT_NE(copyOf(soldier->GetID()), nullptr);
    ASSERT_NE(copyOf(hall->GetID()), nullptr);
    ASSERT_NE(copyOf(boat->GetID()), nullptr);
    EXPECT_EQ(copyOf(soldier->GetID())->mCircle, 1);
    EXPECT_TRUE(copyOf(soldier->GetID())->mSilhouette);
    EXPECT_TRUE(copyOf(soldier->GetID())->mHasGroundZ);
    EXPECT_FALSE(copyOf(soldier->GetID())->mElongated);
    EXPECT_EQ(recordOf(soldier->GetID())->mMainPass, 1);
    EXPECT_EQ(copyOf(hall->GetID())->mCircle, 3);
    EXPECT_FALSE(copyOf(hall->GetID())->mSilhouette);
    EXPECT_FALSE(copyOf(hall->GetID())->mHasGroundZ);
    EXPECT_EQ(recordOf(hall->GetID())->mMainPass, 0);
    EXPECT_EQ(copyOf(boat->GetID())->mCircle, 2);
    EXPECT_TRUE(copyOf(boat->GetID())->mElongated);
    EXPECT_FALSE(copyOf(boat->GetID())->mSilhouette);
    EXPECT_EQ(Filed(kzvBucketOpaque), 2u);
    EXPECT_EQ(Filed(kzvBucketSeparate), 1u);
    ASSERT_EQ(ZVGetFrameRecordVectors().mSelectedTrees.size(), 1u);
    EXPECT_EQ(ZVGetTreeOverlayCopies()[0].mCircle, 5);

    // Unfinished, the building's circle follows the ground; without the
    // flag, a finished one's does too.
    hall->mConstructionComplete = 0;
    Build();
    EXPECT_TRUE(copyOf(hall->GetID())->mHasGroundZ);
    hall->mConstructionComplete = 1;
    mBuilding->mKeepCircleHeight = 0;
    Build();
    EXPECT_TRUE(copyOf(hall->GetID())->mHasGroundZ);

    // Its remembered image on an explored tile is drawn in the same pass.
    Tile(6, 6)->ClearUnits();
    auto* image = new TestImage(hall, mPlayers[1].get());
    static_cast<ZVTile*>(Tile(6, 6))->AddDoppelganger(image);
    Tile(6, 6)->SetVisibilityCount(1, 1);
    mFrame.mLassoCandidates.clear();
    Build();
    const ZVRenderObject::ZVROUnit* remembered = recordOf(hall->GetID());
    ASSERT_NE(remembered, nullptr);
    EXPECT_EQ(remembered->mRemembered, 1);
    EXPECT_EQ(remembered->mMainPass, 0);
    EXPECT_EQ(Filed(kzvBucketSeparate), 1u);
    static_cast<ZVTile*>(Tile(6, 6))->RemoveDoppelganger(image);
    image->ReleaseReference();
}

// The class's no-fade and face-camera flags, each on and off, for a full
// and a simple unit first seen this frame while Alt is held: a no-fade
// unit is drawn whole at once and lists no Alt bar; a fading one starts
// invisible and lists its bar. A camera-facing unit turns to the camera's
// heading (a full one keeping its climb and facing the heading), the others
// keep their own yaw; a remembered image turns as its live unit would.
TEST_F(RenderLists, TheClassDecidesFadeInAltBarsAndTurningToTheCamera)
{
    struct Case {
        bool noFade, facesCamera, full;
        float alpha;
        bool altBar;
        float yaw, pitch;
    };
    const float heading = 1.1f;
    const Case cases[] = {
        {false, false, true, 0.0f, true, 2.0f, 0.25f},   {true, false, true, 1.0f, false, 2.0f, 0.25f},
        {false, true, true, 0.0f, true, heading, 0.25f}, {true, true, true, 1.0f, false, heading, 0.25f},
        {false, false, false, 0.0f, true, 0.0f, 0.0f},   {true, false, false, 1.0f, false, 0.0f, 0.0f},
        {false, true, false, 0.0f, true, heading, 0.0f}, {true, true, false, 1.0f, false, heading, 0.0f},
    };
    mFrame.mIncremental = true; // listed for the first time now
    mFrame.mAltOnly = true;
    mCameraHeading = heading;
    for (const Case& c : cases) {
        const std::string what = std::string(c.noFade ? "no-fade " : "") + (c.facesCamera ? "facing " : "") +
                                 (c.full ? "full" : "simple");
        mSoldier->mNoFade = c.noFade ? 1 : 0;
        mSoldier->mFacesCamera = c.facesCamera ? 1 : 0;
        for (uint32_t y = 0; y < mMap.GetWidth(); ++y)
            for (uint32_t x = 0; x < mMap.GetWidth(); ++x)
                if (RTSTile* t = mMap.GetTileAt(x, y)) t->ClearUnits();
        ZVUnit* unit = nullptr;
        if (c.full) {
            ZVComplexUnit* full = FullUnit(mSoldier, 3, 3, 2);
            full->mLocation.SetOrientationYPR(2.0f, 0.25f, 0.0f);
            unit = full;
        } else {
            unit = Simple(mSoldier, 3, 3, 2);
        }
        Build();
        ASSERT_EQ(UnitIds(), std::vector<uint32_t>{unit->GetID()}) << what;
        const ZVRenderObject::ZVROUnit& r = ZVGetUnitRecords()[0];
        EXPECT_FLOAT_EQ(r.mFadeAlpha, c.alpha) << what;
        EXPECT_EQ(ZVGetFrameRecordVectors().mAllBars.size(), c.altBar ? 1u : 0u) << what;
        EXPECT_NEAR(r.mTransformation.GetYaw(), c.yaw, 2e-3f) << what;
        EXPECT_NEAR(r.mTransformation.GetPitch(), c.pitch, 2e-3f) << what;
        if (c.full) {
            EXPECT_NEAR(r.mFacing, c.yaw, 2e-3f) << what;
        }
    }

    // Remembered on an explored tile, the image of a camera-facing class
    // turns to the camera; another class's keeps the unit's yaw.
    Tile(3, 3)->ClearUnits();
    ZVComplexUnit* seen = FullUnit(mSoldier, 5, 5, 2, false);
    seen->mLocation.SetOrientationYPR(2.0f, 0.0f, 0.0f);
    auto* image = new TestImage(seen, mPlayers[1].get());
    static_cast<ZVTile*>(Tile(5, 5))->AddDoppelganger(image);
    SetFog(1);
    for (const bool facing : {true, false}) {
        mSoldier->mFacesCamera = facing ? 1 : 0;
        Build();
        ASSERT_EQ(UnitIds(), std::vector<uint32_t>{seen->GetID()});
        EXPECT_EQ(ZVGetUnitRecords()[0].mRemembered, 1);
        EXPECT_NEAR(ZVGetUnitRecords()[0].mTransformation.GetYaw(), facing ? heading : 2.0f, 2e-3f) << facing;
    }
    static_cast<ZVTile*>(Tile(5, 5))->RemoveDoppelganger(image);
    image->ReleaseReference();
}

// A full unit whose construction was set complete within the last 1.5 s
// of game time appears at once (a finished building that becomes a unit of
// its completed class is a new record); one finished longer ago, one made
// finished (no completion time) and a simple unit fade in from 0 as any new
// record does.
TEST_F(RenderLists, AUnitFinishedWithinTheLastSecondAndAHalfDoesNotFadeIn)
{
    struct Case {
        const char* what;
        bool full, hasTime;
        uint32_t finishedAt;
        float alpha;
    };
    const Case cases[] = {
        {"finished this moment", true, true, 20000, 1.0f}, {"finished 1.5 s ago", true, true, 18500, 1.0f},
        {"finished 1.501 s ago", true, true, 18499, 0.0f}, {"made finished", true, false, 0, 0.0f},
        {"simple", false, false, 0, 0.0f},
    };
    mFrame.mIncremental = true; // listed for the first time now
    mFrame.mGameTimeMs = 20000;
    for (const Case& c : cases) {
        Tile(3, 3)->ClearUnits();
        ZVUnit* unit = nullptr;
        if (c.full) {
            ZVComplexUnit* full = FullUnit(mBuilding, 3, 3);
            full->mHasCompletionTime = c.hasTime ? 1 : 0;
            full->mCompletionTime = c.finishedAt;
            unit = full;
        } else {
            unit = Simple(mBuilding, 3, 3);
        }
        Build();
        ASSERT_EQ(UnitIds(), std::vector<uint32_t>{unit->GetID()}) << c.what;
        EXPECT_FLOAT_EQ(ZVGetUnitRecords()[0].mFadeAlpha, c.alpha) << c.what;
    }
}

// Simple units and trees stand level, turned to their saved facing (as
// their remembered images are); a facing that is no number draws as 0. A
// tree saved and loaded is drawn as before.
TEST_F(RenderLists, SimpleUnitsAndTreesAreDrawnTurnedToTheirSavedFacing)
{
    struct Case {
        bool tree;
        float facing, yaw;
    };
    const Case cases[] = {{true, 0.75f, 0.75f}, {true, -2.5f, -2.5f}, {false, 1.25f, 1.25f},
                          {false, -0.5f, -0.5f}, {true, NAN, 0.0f},   {false, INFINITY, 0.0f}};
    for (const Case& c : cases) {
        Tile(3, 3)->ClearUnits();
        ZVUnit* unit = Simple(c.tree ? mTree : mSoldier, 3, 3);
        unit->mHeading = c.facing;
        Build();
        const RTSUnitParameters& r = c.tree ? static_cast<const RTSUnitParameters&>(ZVGetTreeRecords()[0])
                                            : static_cast<const RTSUnitParameters&>(ZVGetUnitRecords()[0]);
        ASSERT_EQ(c.tree ? TreeIds() : UnitIds(), std::vector<uint32_t>{unit->GetID()}) << c.facing;
        // Level and turned by the yaw alone, where the unit stands.
        GETransformation expected;
        expected.SetOrientationYPR(c.yaw, 0.0f, 0.0f);
        expected.SetPosition(unit->mPosition);
        for (int i = 0; i < 16; ++i)
            EXPECT_NEAR(r.mTransformation.GetData()[i], expected.GetData()[i], 1e-5f) << c.facing << " " << i;
    }

    Tile(3, 3)->ClearUnits();
    ZVUnit* saved = Simple(mTree, 3, 3);
    saved->mHeading = 2.25f;
    FSMemoryFile file;
    ASSERT_EQ(saved->Save(2, 44, file), 0);
    Tile(3, 3)->ClearUnits();
    ZVUnit* loaded = Simple(mTree, 3, 3);
    file.SetPosition(0, 0, false);
    ASSERT_EQ(loaded->Load(2, 44, file), 0);
    EXPECT_FLOAT_EQ(loaded->mHeading, 2.25f);
    Build();
    ASSERT_EQ(TreeIds().size(), 1u);
    EXPECT_NEAR(ZVGetTreeRecords()[0].mTransformation.GetYaw(), 2.25f, 2e-3f);

    // The remembered image of a simple unit keeps its facing too.
    Tile(3, 3)->ClearUnits();
    ZVUnit* seen = Simple(mSoldier, 5, 5);
    Tile(5, 5)->ClearUnits();
    seen->mHeading = -1.0f;
    auto* image = new TestImage(seen, mPlayers[1].get());
    static_cast<ZVTile*>(Tile(5, 5))->AddDoppelganger(image);
    SetFog(1);
    Build();
    ASSERT_EQ(UnitIds(), std::vector<uint32_t>{seen->GetID()});
    EXPECT_EQ(ZVGetUnitRecords()[0].mRemembered, 1);
    EXPECT_NEAR(ZVGetUnitRecords()[0].mTransformation.GetYaw(), -1.0f, 2e-3f);
    static_cast<ZVTile*>(Tile(5, 5))->RemoveDoppelganger(image);
    image->ReleaseReference();
}

// Small ground clutter (family 35) of simple units is left out at quality
// 75 and up, also as a remembered image, unless its class keeps it at high
// detail, movie mode is on or the editor is open; full units of the family
// and other families always stay.
TEST_F(RenderLists, HighQualityLeavesOutSmallClutterUnlessItsClassKeepsIt)
{
    struct Case {
        uint32_t quality;
        int32_t family;
        bool keep, full, movie, editor, listed;
    };
    const Case cases[] = {
        {75, 35, false, false, false, false, false}, {100, 35, false, false, false, false, false},
        {74, 35, false, false, false, false, true},  {75, 35, true, false, false, false, true},
        {75, 35, false, false, true, false, true},   {75, 35, false, false, false, true, true},
        {75, 35, false, true, false, false, true},   {75, 34, false, false, false, false, true},
    };
    ZVUnitClass* clutter = MakeClass(45, 0, 1, false);
    for (const Case& c : cases) {
        const std::string what = "quality " + std::to_string(c.quality) + " family " + std::to_string(c.family) +
                                 (c.keep ? " kept" : "") + (c.full ? " full" : "") + (c.movie ? " movie" : "") +
                                 (c.editor ? " editor" : "");
        clutter->mUnitType = c.family;
        clutter->mKeepAtHighDetail = c.keep ? 1 : 0;
        mFrame.mQuality = c.quality;
        mFrame.mMovieMode = c.movie;
        mFrame.mEditor = c.editor;
        Tile(4, 4)->ClearUnits();
        ZVUnit* unit = c.full ? static_cast<ZVUnit*>(FullUnit(clutter, 4, 4, 0)) : Simple(clutter, 4, 4, 0);
        SetFog(2);
        Build();
        EXPECT_EQ(UnitIds(), c.listed ? std::vector<uint32_t>{unit->GetID()} : std::vector<uint32_t>{}) << what;
        if (c.editor) continue; // the editor lists no remembered images
        // Remembered on an explored tile.
        Tile(4, 4)->ClearUnits();
        auto* image = new TestImage(unit, mPlayers[1].get());
        static_cast<ZVTile*>(Tile(4, 4))->AddDoppelganger(image);
        SetFog(1);
        Build();
        EXPECT_EQ(UnitIds(), c.listed ? std::vector<uint32_t>{unit->GetID()} : std::vector<uint32_t>{})
            << what << " remembered";
        static_cast<ZVTile*>(Tile(4, 4))->RemoveDoppelganger(image);
        image->ReleaseReference();
    }
}

TEST_F(RenderLists, UnitsTheLocalPlayerDoesNotSeeAreDimmed)
{
    ZVUnit* own = Simple(mSoldier, 3, 3, 1);
    Tile(3, 3)->SetVisibilityCount(1, 1);
    mHooks.mSelectedId = own->GetID(); // shown through the fog, but not seen
    Build();
    ASSERT_EQ(UnitIds().size(), 1u);
    EXPECT_EQ(ZVGetUnitRecords()[0].mDimmedForLocal, 0); // selected: not dimmed
    mFrame.mTrackedUnit = own; // listed as tracked, not selected
    mHooks.mSelectedId = 0;
    Build();
    EXPECT_EQ(ZVGetUnitRecords()[0].mDimmedForLocal, 1);
    EXPECT_FLOAT_EQ(ZVGetUnitRecords()[0].mBrightness, 0.5f);
}

TEST_F(RenderLists, APlacementPreviewIsListedOutOfSightAndDrawnRedWhenRefused)
{
    SetFog(0); // nothing in sight
    ZVGhostList ghosts;
    ZVGhostUnit& ghost = ghosts.Create(30, mPlayers[1].get(), 0.0f, false);
    ghost.MoveTo(float(mOx) + 30.0f, float(mOy) + 30.0f);
    mFrame.mGhosts = &ghosts;
    Build();
    ASSERT_EQ(ZVGetGhostRecords().size(), 1u);
    const ZVRenderObject::ZVROGhostUnit& r = ZVGetGhostRecords()[0];
    EXPECT_EQ(r.mOwnerIndex, 1u);
    EXPECT_EQ(r.mPlacementAllowed, ghost.IsValid() ? 1 : 0);
    EXPECT_FLOAT_EQ(r.mTransformation.GetZ(), ghost.GetTransformation().GetZ() + 0.001f);
    EXPECT_TRUE(UnitIds().empty()); // ghosts go to no bucket

    // A refused placement is tinted 60 % red: fog from d - 300 to d + 200.
    ZVGetGhostRecords()[0].mPlacementAllowed = 0;
    GERecordingRasterizer rasterizer;
    ZVGetUnitLayerServices().mRasterizer = &rasterizer;
    ZVROUnits layer;
    layer.Render();
    const auto& calls = rasterizer.calls;
    EXPECT_NE(std::find(calls.begin(), calls.end(), "FogColor 1 0 0 0"), calls.end());
    ZVGetUnitLayerServices() = ZVUnitLayerServices();
    // The next build starts the previews over.
    mFrame.mGhosts = nullptr;
    Build();
    EXPECT_TRUE(ZVGetGhostRecords().empty());
}

TEST_F(RenderLists, APlacementPreviewIsDrawnAtItsOwnersScaleOfTheClass)
{
    ZVGhostList ghosts;
    EXPECT_EQ(ZVGetGhostCount(nullptr), 0u);
    EXPECT_EQ(ZVGetGhostCount(&ghosts), 0u);
    // The class table holds the building's class while the owner makes its
    // records of the classes.
    struct Listed {
        explicit Listed(ZVUnitClass* c) : mBefore(gUnitClassTable[30]) { gUnitClassTable[30] = c; }
        ~Listed() { gUnitClassTable[30] = mBefore; }
        ZVUnitClass* mBefore;
    } listed(mBuilding);
    ZVPlayer owner(UWideString("owner"), 2);
    owner.CreateUnitClassUpgrades();
    ZVUnitClassUpgrade* ownRecord = owner.GetUnitClassUpgrade(30);
    ASSERT_NE(ownRecord, nullptr);
    ZVGhostUnit& ghost = ghosts.Create(30, &owner, 0.0f, false);
    EXPECT_EQ(ZVGetGhostCount(&ghosts), 1u);
    // The owner's record of the class first, then the class, then 1.0.
    struct Case {
        const char* name;
        float own, base, drawn;
    };
    for (const Case c : {Case{"owner's scale", 1.5f, 1.25f, 1.5f}, Case{"class scale", 0.0f, 1.25f, 1.25f},
                         Case{"no scale", 0.0f, 0.0f, 1.0f}}) {
        ownRecord->mUnitScale = c.own;
        mBuilding->mUnitScale = c.base;
        EXPECT_EQ(ZVGetGhostClassScale(ghost), c.drawn) << c.name;
        mFrame.mGhosts = &ghosts;
        mHooks.mObjectsAsked.clear();
        Build();
        ASSERT_EQ(ZVGetGhostRecords().size(), 1u) << c.name;
        EXPECT_EQ(ZVGetGhostRecords()[0].mModelScale, c.drawn) << c.name;
        // Its descriptor is asked for the owner's graphic object of the class.
        EXPECT_EQ(mHooks.mObjectsAsked, std::vector<int32_t>{ZVGetGhostGraphicObject(ghost)}) << c.name;
    }
    // Without an owner the class alone decides.
    ZVGhostUnit& orphan = ghosts.Create(30, nullptr, 0.0f, false);
    mBuilding->mUnitScale = 0.75f;
    EXPECT_EQ(ZVGetGhostClassScale(orphan), 0.75f);
    mBuilding->mUnitScale = 0.0f;
    mFrame.mGhosts = nullptr;
    Build();
}

TEST_F(RenderLists, BarsOfHeldUnitsForFriendsAndEveryVisibleBarWithAlt)
{
    ZVComplexUnit* boat = FullUnit(mSoldier, 2, 2, 1);
    ZVComplexUnit* enemyBoat = FullUnit(mSoldier, 4, 2, 2);
    ZVComplexUnit* a = FullUnit(mSoldier, 2, 2, 1, false);
    ZVComplexUnit* b = FullUnit(mSoldier, 2, 2, 1, false);
    a->mHitPoints = 50;
    for (ZVComplexUnit* holder : {boat, enemyBoat})
        for (ZVComplexUnit* held : {a, b}) {
            held->Reference();
            holder->mCargo.push_back(held);
        }
    auto barsOf = [&](uint32_t id) {
        for (ZVRenderObject::ZVROUnit* r : ZVGetFrameRecordVectors().mSelected)
            if (r->mUnitID == id) return r->mBars;
        return std::vector<float>{};
    };
    mHooks.mSelectedId = boat->GetID();
    Build();
    EXPECT_EQ(barsOf(boat->GetID()), (std::vector<float>{1.0f, 0.5f, 1.0f}));
    mHooks.mSelectedId = enemyBoat->GetID();
    Build();
    EXPECT_EQ(barsOf(enemyBoat->GetID()), std::vector<float>{1.0f});

    // Alt alone: every visible unit but nature's shows its health bar.
    mHooks.mSelectedId = 0;
    Simple(mTree, 6, 6, 0);
    mFrame.mAltOnly = true;
    Build();
    EXPECT_EQ(ZVGetFrameRecordVectors().mAllBars.size(), 2u);
    for (ZVComplexUnit* holder : {boat, enemyBoat}) {
        for (ZVComplexUnit* held : holder->mCargo) held->ReleaseReference();
        holder->mCargo.clear();
    }
}

TEST_F(RenderLists, AFinishedBuildingOfTheSpecialFlagShowsItsOwnersSpecialUnitsBars)
{
    mFullPlayer = std::make_unique<ZVPlayer>(UWideString("local"), 1); // the local player
    ZVUnitClass* shrine = MakeClass(40, 19, 2, false);
    shrine->mClassFlags.Set(37);
    GETransformation at;
    at.SetPosition(float(mOx) + 8.5f, float(mOy) + 8.5f, 0.0f);
    ZVComplexUnit* building = ZVComplexUnit::Create(shrine, at, mFullPlayer.get(), 1);
    building->SetID(++mNextId);
    building->SetTilePosition(mOx + 8, mOy + 8);
    building->mHitPoints = 100;
    building->mLocation = at;
    mMap.GetTileAt(uint32_t(mOx + 8), uint32_t(mOy + 8))->AddUnit(building);
    mUnits.push_back(building);
    mFull.push_back(building);
    ZVComplexUnit* hero = FullUnit(mSoldier, 3, 3, 1, false);
    ZVComplexUnit* priest = FullUnit(mSoldier, 4, 3, 1, false);
    hero->mHitPoints = 25;
    mFullPlayer->mPowerUnits = {hero, priest};
    EXPECT_EQ(ZVGetOwnerSpecialUnit(*mFullPlayer, 1), priest);
    EXPECT_EQ(ZVGetOwnerSpecialUnit(*mFullPlayer, 2), nullptr);

    auto barsOf = [&](uint32_t id) {
        for (ZVRenderObject::ZVROUnit* r : ZVGetFrameRecordVectors().mSelected)
            if (r->mUnitID == id) return r->mBars;
        return std::vector<float>{};
    };
    mHooks.mSelectedId = building->GetID();
    struct Case {
        const char* name;
        bool complete, flag, special;
        std::vector<float> bars;
    };
    for (const Case& c : {Case{"finished", true, true, true, {1.0f, 0.25f, 1.0f}},
                          Case{"under construction", false, true, true, {1.0f}},
                          Case{"no special units", true, true, false, {1.0f}},
                          Case{"without the flag", true, false, true, {1.0f}}}) {
        building->mConstructionComplete = c.complete ? 1 : 0;
        shrine->mClassFlags.Assign(37, c.flag);
        mFullPlayer->mPowerUnits.clear();
        if (c.special) mFullPlayer->mPowerUnits = {hero, priest};
        Build();
        EXPECT_EQ(barsOf(building->GetID()), c.bars) << c.name;
    }
    mFullPlayer->mPowerUnits.clear();
}

TEST_F(RenderLists, ShadowCastersAreFiledByTheShadowQuality)
{
    FullUnit(mBuilding, 8, 8);
    Simple(mSoldier, 3, 3); // no shadow texture: no ground shadow
    struct Case {
        uint32_t quality;
        bool stencil;
        uint32_t volumes;
    };
    for (const Case& c : {Case{3, true, 1}, Case{2, true, 1}, Case{3, false, 0}, Case{0, true, 0}}) {
        mFrame.mShadowQuality = c.quality;
        mFrame.mCanStencil = c.stencil;
        Build();
        EXPECT_EQ(Filed(kzvBucketShadowVolume), c.volumes) << c.quality << " " << c.stencil;
        EXPECT_EQ(Filed(kzvBucketGroundShadow), 0u) << c.quality;
    }
    // The record carries its class's family code; family 18 casts no shadow volume.
    mBuilding->mUnitType = 18;
    mFrame.mShadowQuality = 3;
    mFrame.mCanStencil = true;
    Build();
    ASSERT_EQ(Lists().GetUnitCount(), 2u);
    for (uint32_t i = 0; i < 2; ++i)
        EXPECT_EQ(ZVGetUnitRecords()[i].mFamilyCode, ZVGetUnitRecords()[i].mUnitClass == mBuilding ? 18u : 0u);
    EXPECT_EQ(Filed(kzvBucketShadowVolume), 0u);
}

TEST_F(RenderLists, DrawnUnitsAndTreesBecomeThisFramesPickerCandidates)
{
    ZVUnitPicker picker(64);
    for (int i = 0; i < 5; ++i) Simple(mSoldier, i, 1);
    for (int i = 0; i < 3; ++i) Simple(mTree, i, 2, 0);
    Simple(mSoldier, 9, 9);
    Tile(9, 9)->SetVisibilityCount(0, 1); // not drawn, not pickable
    mFrame.mPicker = &picker;
    Build();
    EXPECT_EQ(picker.GetCandidateCount(), 8u);
    // The next frame starts the candidates over.
    Build();
    EXPECT_EQ(picker.GetCandidateCount(), 8u);
    picker.ClearCandidates();
}

TEST_F(RenderLists, CopyRecordsKeepAUnitsFadeAcrossFrames)
{
    auto copying = std::make_unique<ZVROUnitCopyingManager>();
    ZVUnit* u = Simple(mSoldier, 4, 4);
    mFrame.mCopying = copying.get();
    mFrame.mIncremental = true;
    Build(); // first seen at 10000
    ASSERT_NE(ZVGetUnitRecords()[0].mCopyNode, nullptr);
    mFrame.mFrameTime = 10200;
    Build();
    Lists().ReleaseRecords();
    gUnitFadeCache.clear(); // the copy record alone carries it now
    mFrame.mFrameTime = 10300;
    Build();
    EXPECT_EQ(ZVGetUnitRecords()[0].mUnitID, u->GetID());
    EXPECT_EQ(ZVGetUnitRecords()[0].mFirstSeenTime, 10000u);
    Lists().ReleaseRecords();
    mFrame.mCopying = nullptr;
}

TEST_F(RenderLists, TheCyclicClassTakesItsFramesFromTheSharedClock)
{
    ZVUnitClass* cyclic = MakeClass(kzvCyclicClassId, 5, 1, false);
    ZVComplexUnit* u = FullUnit(cyclic, 3, 3);
    u->mGraphicsFrame = 7;
    ZVComplexUnit* other = FullUnit(mSoldier, 4, 3);
    other->mGraphicsFrame = 7;
    Build();
    ASSERT_EQ(Lists().GetUnitCount(), 2u);
    for (uint32_t i = 0; i < 2; ++i) {
        const ZVRenderObject::ZVROUnit& r = ZVGetUnitRecords()[i];
        if (r.mUnitID == u->GetID()) {
            EXPECT_EQ(r.mAnimation, kzvCyclicAnimation);
            EXPECT_EQ(r.mCurrentFrame, 0u); // no model data yet: the first frame
        } else {
            EXPECT_EQ(r.mCurrentFrame, 7u);
        }
    }
}

// The record of a unit in this pass's lists, or null.
const ZVRenderObject::ZVROUnit* RecordOf(const ZVUnit* unit)
{
    for (uint32_t i = 0; i < ZVGetUnitRenderLists().GetUnitCount(); ++i)
        if (ZVGetUnitRecords()[i].mUnitID == unit->GetID()) return &ZVGetUnitRecords()[i];
    return nullptr;
}

TEST_F(RenderLists, TheHoveredEnemyGetsABannerWithItsOwnersNameAndAnOwnUnitOnlyItsBars)
{
    mPlayers[2] = std::make_unique<TestPlayer>(UWideString("Enemy"), 2);
    ZVComplexUnit* enemy = FullUnit(mSoldier, 2, 2, 2);
    ZVComplexUnit* own = FullUnit(mSoldier, 4, 2, 1);
    ZVComplexUnit* nature = FullUnit(mSoldier, 6, 2, 0);
    struct Case {
        const char* what;
        ZVUnit* hovered;
        uint32_t mode; // the hovered record's highlight mode
        const char* name;
    };
    for (const Case& c : {Case{"an enemy", enemy, 2, "Enemy"}, Case{"an own unit", own, 0, nullptr},
                          Case{"a nature unit", nature, 0, nullptr}, Case{"nothing", nullptr, 0, nullptr}}) {
        SCOPED_TRACE(c.what);
        Lists().ResetFrame();
        ZVRenderListContext context;
        context.mHoveredUnit = c.hovered;
        Lists().Build(mFrame, mHooks, context);
        const ZVFrameRecordVectors& vectors = ZVGetFrameRecordVectors();
        for (const ZVUnit* u : {static_cast<ZVUnit*>(enemy), static_cast<ZVUnit*>(own), static_cast<ZVUnit*>(nature)}) {
            const ZVRenderObject::ZVROUnit* r = RecordOf(u);
            ASSERT_NE(r, nullptr);
            if (u != c.hovered) {
                EXPECT_EQ(r->mHighlightMode, 0u);
                EXPECT_NE(vectors.mLastSelected, r);
                continue;
            }
            // The hovered unit's bars are drawn last, over the others.
            EXPECT_EQ(vectors.mLastSelected, r);
            EXPECT_EQ(r->mBars, std::vector<float>{1.0f});
            EXPECT_EQ(r->mHighlightMode, c.mode);
            if (c.name != nullptr) {
                EXPECT_EQ(r->mHoverName, UWideString(c.name));
            }
        }
        if (c.hovered == nullptr) {
            EXPECT_EQ(vectors.mLastSelected, nullptr);
        }
        EXPECT_EQ(vectors.mHighlighted.size(), c.mode == 2 ? 1u : 0u);
    }
}

TEST_F(RenderLists, ANeverHoveredClassShowsNoBarsButAnEnemyKeepsItsBannerAndFlaggedUnitsTheirName)
{
    mPlayers[2] = std::make_unique<TestPlayer>(UWideString("Enemy"), 2);
    ZVComplexUnit* enemy = FullUnit(mSoldier, 2, 2, 2);
    ZVComplexUnit* own = FullUnit(mSoldier, 4, 2, 1);
    for (ZVComplexUnit* u : {enemy, own}) {
        SCOPED_TRACE(u == enemy ? "enemy" : "own");
        mHooks.mNeverHoveredId = u->GetID();
        Lists().ResetFrame();
        ZVRenderListContext context;
        context.mHoveredUnit = u;
        Lists().Build(mFrame, mHooks, context);
        const ZVRenderObject::ZVROUnit* r = RecordOf(u);
        ASSERT_NE(r, nullptr);
        EXPECT_EQ(ZVGetFrameRecordVectors().mLastSelected, nullptr);
        EXPECT_TRUE(ZVGetFrameRecordVectors().mSelected.empty());
        EXPECT_EQ(r->mHighlightMode, u == enemy ? 2u : 0u);
        if (u == enemy) {
            EXPECT_EQ(r->mHoverName, UWideString("Enemy"));
        }
    }
    mHooks.mNeverHoveredId = 0;
    // A unit flagged for highlighting (its own flag 19) shows its display
    // name, hovered or not.
    own->mFlags.Resize(32, false);
    own->mFlags.Set(19);
    Build();
    const ZVRenderObject::ZVROUnit* r = RecordOf(own);
    ASSERT_NE(r, nullptr);
    EXPECT_EQ(r->mHighlightMode, 1u);
    EXPECT_EQ(r->mHoverName, mSoldier->mName);
    ASSERT_EQ(ZVGetFrameRecordVectors().mHighlighted.size(), 1u);
}

TEST_F(RenderLists, LassoCandidatesAreDrawnAsSelectedUnitsAndTrees)
{
    ZVComplexUnit* inside = FullUnit(mSoldier, 2, 2, 1);
    ZVComplexUnit* outside = FullUnit(mSoldier, 4, 2, 1);
    ZVUnit* tree = Simple(mTree, 6, 2, 0);
    mFrame.mLassoCandidates = {inside->GetID(), tree->GetID()};
    Build();
    const ZVFrameRecordVectors& vectors = ZVGetFrameRecordVectors();
    ASSERT_EQ(vectors.mSelected.size(), 1u);
    EXPECT_EQ(vectors.mSelected[0]->mUnitID, inside->GetID());
    ASSERT_EQ(vectors.mSelectedTrees.size(), 1u);
    EXPECT_EQ(vectors.mSelectedTrees[0]->mUnitID, tree->GetID());
    EXPECT_NE(RecordOf(outside), nullptr);
    mFrame.mLassoCandidates.clear();
    Build();
    EXPECT_TRUE(ZVGetFrameRecordVectors().mSelected.empty());
    EXPECT_TRUE(ZVGetFrameRecordVectors().mSelectedTrees.empty());
}

// The frame's gathering picks the hovered unit among the units the last
// frame drew, and the frame gives its reference back: the banner shows from
// the frame after the pointer came to rest on the unit, and goes with it.
TEST_F(RenderLists, TheGatheredHoverPickReachesTheNextFramesListsAndIsGivenBack)
{
    GEModelManager models{nullptr};
    GEModel* cube = GEModelTest::MakeCube(models, 1);
    ZVComplexUnit* enemy = FullUnit(mSoldier, 10, 10, 2);
    ZVComplexUnit* own = FullUnit(mSoldier, 14, 10, 1);
    for (ZVComplexUnit* u : {enemy, own}) {
        u->mModel = cube;
        u->mModelScale = 1.0f;
        u->mPhysicsFrame = 0;
    }
    // A view from above and behind the enemy, 640 x 480.
    const GE3DPoint at = enemy->mLocation.GetPosition();
    LookFromAboveAndBehind(at);
    GE2DPoint overEnemy, overOwn;
    gFrameViewport.ConvertWorldToPixel(GE3DPoint(at.GetX(), at.GetY(), 0.5f), overEnemy);
    gFrameViewport.ConvertWorldToPixel(GE3DPoint(at.GetX() + 4.0f, at.GetY(), 0.5f), overOwn);

    ZVUnitPicker picker(64);
    picker.SetIsInactive(false);
    uint32_t now = 1000;
    ZVUnitPicker::sGameFacts = [&](ZVUPGameFacts& facts) {
        facts.mDisplayWidth = 640.0f;
        facts.mFrameStartTime = now;
    };
    ZVHoverPickFacts hover;
    hover.mLocalPlayer = 1;
    ZVRenderListServices& services = ZVGetRenderListServices();
    services.mHooks = &mHooks;
    services.mGatherFrame = [&](ZVRenderListFrame& frame, ZVRenderListContext& context) {
        frame = mFrame;
        frame.mPicker = &picker;
        context.mHoveredUnit = ZVPickHoveredUnit(&picker, hover);
    };
    auto frame = [&](const GE2DPoint& pointer) {
        now += 250; // past the picker's cached pick
        hover.mPointer = pointer;
        gViewUpdatedThisFrame.store(true); // the fixture's view stands
        gRenderListsBuiltThisFrame.store(false);
        ZVPrepareUnitFrame();
    };
    const unsigned long before = enemy->GetReferenceCount();
    frame(overEnemy); // nothing drawn yet: nothing to pick
    ASSERT_NE(RecordOf(enemy), nullptr);
    EXPECT_EQ(RecordOf(enemy)->mHighlightMode, 0u);
    frame(overEnemy);
    ASSERT_NE(RecordOf(enemy), nullptr);
    EXPECT_EQ(RecordOf(enemy)->mHighlightMode, 2u);
    EXPECT_EQ(ZVGetFrameRecordVectors().mLastSelected, RecordOf(enemy));
    EXPECT_EQ(ZVGetFrameRecordVectors().mHighlighted.size(), 1u);
    // The frame gave its reference back: what is left are the candidate's
    // and the picker's two cached picks'.
    EXPECT_EQ(enemy->GetReferenceCount(), before + 3);
    // An own unit under the pointer: bars, no banner.
    frame(overOwn);
    EXPECT_EQ(RecordOf(enemy)->mHighlightMode, 0u);
    EXPECT_EQ(ZVGetFrameRecordVectors().mLastSelected, RecordOf(own));
    EXPECT_TRUE(ZVGetFrameRecordVectors().mHighlighted.empty());
    // The pointer off every unit.
    frame(GE2DPoint(2.0f, 2.0f));
    EXPECT_EQ(ZVGetFrameRecordVectors().mLastSelected, nullptr);
    EXPECT_TRUE(ZVGetFrameRecordVectors().mHighlighted.empty());

    services = ZVRenderListServices();
    ZVUnitPicker::sGameFacts = nullptr;
    picker.ClearCandidates();
    picker.ReleaseCachedPicks();
    EXPECT_EQ(enemy->GetReferenceCount(), before);
    for (ZVComplexUnit* u : {enemy, own}) u->mModel = nullptr;
    cube->Dereference();
}

// Frame after frame the drawn units and the hover pick hold the same
// references (each frame gives back what the last one took), and the
// release of the world's rendering gives back the rest: the picker's
// candidates and its cached picks.
TEST_F(RenderLists, UnitsDrawnFrameAfterFrameHoldNoMoreAndTheWorldsRenderingReleaseGivesEveryReferenceBack)
{
    GEModelManager models{nullptr};
    GEModel* cube = GEModelTest::MakeCube(models, 1);
    ZVComplexUnit* enemy = FullUnit(mSoldier, 10, 10, 2);
    ZVUnit* tree = Simple(mTree, 12, 10, 0);
    enemy->mModel = cube;
    enemy->mModelScale = 1.0f;
    enemy->mPhysicsFrame = 0;
    const GE3DPoint at = enemy->mLocation.GetPosition();
    LookFromAboveAndBehind(at);
    GE2DPoint overEnemy;
    gFrameViewport.ConvertWorldToPixel(GE3DPoint(at.GetX(), at.GetY(), 0.5f), overEnemy);

    // The game's picker is the one the release lets go of.
    ZVUnitPicker picker(64);
    picker.SetIsInactive(false);
    ZVUnitPicker* const gamePicker = gUnitPicker;
    gUnitPicker = &picker;
    uint32_t now = 1000;
    ZVUnitPicker::sGameFacts = [&](ZVUPGameFacts& facts) {
        facts.mDisplayWidth = 640.0f;
        facts.mFrameStartTime = now;
    };
    ZVHoverPickFacts hover;
    hover.mLocalPlayer = 1;
    hover.mPointer = overEnemy;
    ZVRenderListServices& services = ZVGetRenderListServices();
    services.mHooks = &mHooks;
    services.mGatherFrame = [&](ZVRenderListFrame& frame, ZVRenderListContext& context) {
        frame = mFrame;
        frame.mPicker = gUnitPicker;
        context.mHoveredUnit = ZVPickHoveredUnit(gUnitPicker, hover);
    };
    FrameLog log;
    FrameRasterizer rasterizer(log);
    auto graphics = std::make_unique<ZVGraphics>(&rasterizer, 0, nullptr);
    graphics->PostInitializeWorldRendering();
    graphics->SynchronizeWithGraphicsThread(false);

    const unsigned long enemyBefore = enemy->GetReferenceCount();
    const unsigned long treeBefore = tree->GetReferenceCount();
    std::vector<unsigned long> enemyCounts, treeCounts;
    for (int i = 0; i < 6; ++i) {
        now += 250; // past the picker's cached pick: every frame picks again
        gViewUpdatedThisFrame.store(true);
        gRenderListsBuiltThisFrame.store(false);
        ZVPrepareUnitFrame();
        ASSERT_NE(RecordOf(enemy), nullptr);
        enemyCounts.push_back(enemy->GetReferenceCount());
        treeCounts.push_back(tree->GetReferenceCount());
    }
    EXPECT_EQ(RecordOf(enemy)->mHighlightMode, 2u) << "the hover pick took";
    // From the second frame on: the candidate's reference and the two
    // cached picks' on the enemy, the candidate's on the tree; no more.
    EXPECT_EQ(enemyCounts.front(), enemyBefore + 1);
    EXPECT_EQ(std::vector<unsigned long>(enemyCounts.begin() + 1, enemyCounts.end()),
              std::vector<unsigned long>(5, enemyBefore + 3));
    EXPECT_EQ(treeCounts, std::vector<unsigned long>(6, treeBefore + 1));

    graphics->PostReleaseWorldRendering();
    graphics->SynchronizeWithGraphicsThread(false);
    EXPECT_EQ(enemy->GetReferenceCount(), enemyBefore);
    EXPECT_EQ(tree->GetReferenceCount(), treeBefore);
    EXPECT_EQ(picker.GetCandidateCount(), 0u);

    graphics->StopThread();
    graphics.reset();
    services = ZVRenderListServices();
    ZVUnitPicker::sGameFacts = nullptr;
    gUnitPicker = gamePicker;
    ZVCreateDepthLists(); // the fixture's own, which the release deleted
    enemy->mModel = nullptr;
    cube->Dereference();
}

TEST(ZVCameraHeading, TheForwardDirectionOnTheGroundLessAQuarterTurn)
{
    struct Case {
        float yaw, heading;
    };
    for (const Case& c : {Case{0.0f, -0.7853982f}, Case{1.0f, 1.0f - 0.7853982f}, Case{-2.0f, -2.0f - 0.7853982f}}) {
        GETransformation camera;
        camera.SetOrientationYPR(c.yaw, 0.0f, 0.0f);
        camera.SetPosition(5.0f, 5.0f, 30.0f); // the position does not count
        EXPECT_NEAR(ZVComputeCameraHeading(camera), c.heading, 2e-3f) << c.yaw;
    }
}


// A unit the local player commanded flashes for 350 ms from the command;
// a unit never commanded, or commanded a moment too long ago, does not;
// a tree that was commanded flashes too.
TEST_F(RenderLists, ACommandedUnitsRecordFlashesForItsMoment)
{
    const struct {
        const char* name;
        uint32_t commandedAt; // 0: never
        bool lit;
    } cases[] = {{"just now", 10000, true}, {"350 ms ago", 9650, true}, {"351 ms ago", 9649, false},
                 {"in the future", 10001, false}, {"never", 0, false}};
    for (const auto& c : cases) {
        ZVComplexUnit* unit = FullUnit(mSoldier, 2, 2);
        ZVUnit* tree = Simple(mTree, 4, 2);
        unit->mLastCommandTime = c.commandedAt;
        tree->mLastCommandTime = c.commandedAt;
        Build();
        ASSERT_EQ(UnitIds(), std::vector<uint32_t>{unit->GetID()}) << c.name;
        ASSERT_EQ(TreeIds(), std::vector<uint32_t>{tree->GetID()}) << c.name;
        EXPECT_EQ(RTSIsHighlightLit(ZVGetUnitRecords()[0]), c.lit) << c.name;
        EXPECT_EQ(RTSIsHighlightLit(ZVGetTreeRecords()[0]), c.lit) << c.name;
        if (c.commandedAt != 0) {
            EXPECT_EQ(ZVGetUnitRecords()[0].mHighlightStartTime, c.commandedAt) << c.name;
        }
        Tile(2, 2)->ClearUnits();
        Tile(4, 2)->ClearUnits();
    }
    // With no unit behind a record (a remembered image) nothing flashes,
    // whatever the frame's time.
    for (uint32_t now : {0u, 200u, 10000u}) {
        RTSUnitParameters p;
        p.mFrameTime = now;
        p.mHighlightStartTime = ZVGetCommandFlashStart(nullptr, now);
        EXPECT_FALSE(RTSIsHighlightLit(p)) << now;
    }
}

// The record's reflected byte: a unit stands in water (terrain kinds 1 and
// 10) and its model mirrors, or it has no hit points left; a tree only when
// its model mirrors.
TEST_F(RenderLists, RecordsStandingInWaterAreMarkedReflected)
{
    mHooks.mReflectingClass = mTree->mId;
    for (int32_t x : {2, 3, 4}) Tile(x, 2)->RTSTile::SetTerrainKind(x == 3 ? 10u : 1u, x + mOx, 2 + mOy, &mMap);
    ZVUnit* treeInWater = Simple(mTree, 2, 2, 0);
    ZVUnit* treeOnLand = Simple(mTree, 6, 2, 0);
    ZVUnit* soldierInWater = Simple(mSoldier, 3, 2);
    ZVUnit* wreckInWater = Simple(mSoldier, 4, 2);
    wreckInWater->mHitPoints = 0;
    ZVUnit* wreckOnLand = Simple(mSoldier, 7, 2);
    wreckOnLand->mHitPoints = 0;
    Build();
    auto unitFlag = [&](const ZVUnit* u) {
        for (uint32_t i = 0; i < Lists().GetUnitCount(); ++i)
            if (ZVGetUnitRecords()[i].mUnitID == u->GetID()) return int(ZVGetUnitRecords()[i].mReflected);
        return -1;
    };
    auto treeFlag = [&](const ZVUnit* u) {
        for (uint32_t i = 0; i < Lists().GetTreeCount(); ++i)
            if (ZVGetTreeRecords()[i].mUnitID == u->GetID()) return int(ZVGetTreeRecords()[i].mReflected);
        return -1;
    };
    EXPECT_EQ(treeFlag(treeInWater), 1);
    EXPECT_EQ(treeFlag(treeOnLand), 0);
    EXPECT_EQ(unitFlag(soldierInWater), 0) << "its model does not mirror";
    EXPECT_EQ(unitFlag(wreckInWater), 1) << "no hit points left, in water";
    EXPECT_EQ(unitFlag(wreckOnLand), 0);

    // The soldier's class mirroring: its record follows at once.
    mHooks.mReflectingClass = mSoldier->mId;
    Lists().ReleaseRecords();
    Build();
    EXPECT_EQ(unitFlag(soldierInWater), 1);
    EXPECT_EQ(treeFlag(treeInWater), 0);
}

} // namespace
