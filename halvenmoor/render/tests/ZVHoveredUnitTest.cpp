// The hovered unit of the frame's render lists: the picker's unit under the
// pointer, among the units the last frame drew, kept when it may be hovered;
// none while a band is drawn, in the editor or under another form.
#include "halvenmoor/render/ZVUnitRenderLists.h"

#include <gtest/gtest.h>

#include <memory>
#include <vector>

#include "corvane/graphics/GEModelManager.h"
#include "corvane/graphics/tests/GEModelTestSupport.h"
#include "halvenmoor/players/ZVPlayer.h"
#include "halvenmoor/render/ZVUnitPicker.h"
#include "halvenmoor/unitclasses/ZVUnitClassKinds.h"
#include "halvenmoor/unitclasses/tests/UnitClassFixture.h"
#include "halvenmoor/units/ZVComplexUnit.h"

namespace {

// Cubes on the ground seen from above and behind at 640 x 480; player 1 is
// the local player, player 2 its enemy and player 3 its ally.
class HoveredUnit : public ::testing::Test {
protected:
    // A player's place in mPlayers equals its number, so tests can name owners by index. The
    // soldier class must exist before Make is called without a class.
    void SetUp() override
    {
        mCube = GEModelTest::MakeCube(mModels, 1);
        for (uint32_t i = 0; i < 4; ++i)
            mPlayers.push_back(std::make_unique<ZVPlayer>(UWideString(("player " + std::to_string(i)).c_str()), i));
        mPlayers[2]->SetDiplomaticStance(1, 1); // hostile to the local player
        mPlayers[3]->SetDiplomaticStance(1, 0); // allied with it
        mViewport.SetViewRectangle(GERectangle(0.0f, 0.0f, 640.0f, 480.0f));
        mViewport.SetFieldOfView(1.0f);
        mViewport.SetFrontClippingDistance(1.0f);
        mViewport.SetRearClippingDistance(500.0f);
        GETransformation camera;
        camera.MakeLookAtTransform(GE3DPoint(0.5f, -20.0f, 30.0f), GE3DPoint(0.5f, 0.5f, 0.0f));
        mViewport.SetCamera(camera);
        // The picker reads its game facts through this static hook. The lambda captures the
        // fixture, so it sees each change of mFrameTime without being installed again.
        ZVUnitPicker::sGameFacts = [this](ZVUPGameFacts& facts) {
            facts.mDisplayWidth = 640.0f;
            facts.mLocalPlayer = mPlayers[1].get();
            facts.mFrameStartTime = mFrameTime;
        };
        mSoldier = MakeClass(1, 5);
        mPicker.SetIsInactive(false);
        // The hover facts name the local player by number, the picker's facts by pointer; both
        // must mean player 1.
        mFacts.mLocalPlayer = 1;
    }
    // The picker lets go of its candidates and cached picks first, then the units go, then the
    // classes and the model they were built with. The static hook has to be cleared because it
    // outlives this fixture and would keep a dangling pointer to it.
    void TearDown() override
    {
        mPicker.ClearCandidates();
        mPicker.ReleaseCachedPicks();
        for (ZVComplexUnit* u : mUnits) u->ReleaseReference();
        for (ZVUnitClass* c : mClasses) c->Dereference();
        mCube->Dereference();
        ZVUnitPicker::sGameFacts = nullptr;
    }

    // The class is recorded in mClasses, which accounts for the one Dereference in TearDown; tests
    // must not release it themselves.
    ZVUnitClass* MakeClass(int32_t id, int32_t kind)
    {
        ZVUnitClass* c = ZVCreateUnitClass(MakeClassRecord(id, kind, "class" + std::to_string(id)), mSources);
        mClasses.push_back(c);
        return c;
    }
    // Builds a living unit that can be drawn, of the soldier class unless another is given. The
    // fixture keeps the creation reference until TearDown, so a unit stays valid for the whole
    // test. IDs start at 1.
    ZVComplexUnit* Make(float x, float y, uint32_t player, ZVUnitClass* c = nullptr)
    {
        GETransformation at;
        at.SetPosition(x, y, 0.0f);
        ZVComplexUnit* u = ZVComplexUnit::Create(c != nullptr ? c : mSoldier, at, mPlayers[player].get(), 1);
        u->SetID(++mNextId);
        u->SetTilePosition(int32_t(x), int32_t(y));
        u->mHitPoints = 100;
        u->mModel = mCube;
        u->mModelScale = 1.0f;
        u->mPhysicsFrame = 0;
        // Draw and PixelOf both read mLocation, so it must match the place the unit was created
        // at.
        u->mLocation = at;
        mUnits.push_back(u);
        return u;
    }
    // A frame draws the units: they become the picker's candidates.
    void Draw(const std::vector<ZVComplexUnit*>& units)
    {
        // Starts a fresh candidate list for this view, so only the units passed in can be picked.
        mPicker.Reset(mViewport);
        for (ZVComplexUnit* u : units) mPicker.AddCandidate(u, u->mLocation, 1.0f, 0.0f);
    }
    // Aims half a unit above the unit's position, so that the pointer lands on the cube and not at
    // its foot.
    GE2DPoint PixelOf(const ZVComplexUnit& u) const
    {
        GE2DPoint pixel;
        const GE3DPoint p = u.mLocation.GetPosition();
        mViewport.ConvertWorldToPixel(GE3DPoint(p.GetX(), p.GetY(), p.GetZ() + 0.5f), pixel);
        return pixel;
    }
    // The next frame, past the picker's 200 ms of a cached pick.
    void NextFrame() { mFrameTime += 250; }

    GEModelManager mModels{nullptr};
    GEModel* mCube = nullptr;
    FixtureSources mSources;
    // Units are created with raw pointers to these players. The players are destroyed after
    // TearDown has run, so they outlive the units' release there.
    std::vector<std::unique_ptr<ZVPlayer>> mPlayers;
    std::vector<ZVUnitClass*> mClasses;
    std::vector<ZVComplexUnit*> mUnits;
    ZVUnitClass* mSoldier = nullptr;
    GEViewport mViewport;
    ZVUnitPicker mPicker{8};
    ZVHoverPickFacts mFacts;
    uint32_t mFrameTime = 1000;
    uint32_t mNextId = 0;
};

TEST_F(HoveredUnit, TheUnitUnderThePointerComesWithOneReference)
{
    ZVComplexUnit* enemy = Make(0.0f, 0.0f, 2);
    ZVComplexUnit* other = Make(4.0f, 0.0f, 2);
    Draw({enemy, other});
    mFacts.mPointer = PixelOf(*enemy);
    // Taken after Draw, so whatever the candidate list holds is already part of the count.
    const unsigned long before = enemy->GetReferenceCount();
    ZVUnit* hovered = ZVPickHoveredUnit(&mPicker, mFacts);
    EXPECT_EQ(hovered, enemy);
    // Drops what the picker's cache may hold, so that the count below shows the caller's reference
    // alone.
    mPicker.ReleaseCachedPicks();
    EXPECT_EQ(enemy->GetReferenceCount(), before + 1) << "the caller's own";
    // The check for null is needed because a failed EXPECT lets the test run on.
    if (hovered != nullptr) hovered->ReleaseReference();

    // Nothing under the pointer (a later frame: the cached pick is stale).
    NextFrame();
    // A pixel near the corner of the 640 x 480 view, away from both cubes.
    mFacts.mPointer = GE2DPoint(5.0f, 5.0f);
    EXPECT_EQ(ZVPickHoveredUnit(&mPicker, mFacts), nullptr);
    EXPECT_EQ(ZVPickHoveredUnit(nullptr, mFacts), nullptr) << "no picker";
}

TEST_F(HoveredUnit, NoneWhileABandIsDrawnInTheEditorOrUnderAnotherForm)
{
    ZVComplexUnit* enemy = Make(0.0f, 0.0f, 2);
    Draw({enemy});
    mFacts.mPointer = PixelOf(*enemy);
    struct Case {
        const char* what;
        bool band, editor, covered;
    };
    // One condition at a time, so each must be enough by itself to suppress the hover.
    for (const Case& c : {Case{"band", true, false, false}, Case{"editor", false, true, false},
                          Case{"another form", false, false, true}}) {
        ZVHoverPickFacts facts = mFacts;
        facts.mRectangleActive = c.band;
        facts.mEditor = c.editor;
        facts.mCovered = c.covered;
        const unsigned long before = enemy->GetReferenceCount();
        EXPECT_EQ(ZVPickHoveredUnit(&mPicker, facts), nullptr) << c.what;
        // Compared without emptying the picker's cache first, so a reference kept by a cached pick
        // would fail this as well.
        EXPECT_EQ(enemy->GetReferenceCount(), before) << c.what;
    }
    // The control: the same pointer with no flag set finds the unit, so the empty results above
    // came from the flags and not from a missed pick.
    ZVUnit* hovered = ZVPickHoveredUnit(&mPicker, mFacts);
    EXPECT_EQ(hovered, enemy);
    if (hovered != nullptr) hovered->ReleaseReference();
}

TEST_F(HoveredUnit, DeadUntargetableAndStealthedFriendsAreDroppedWithTheirReference)
{
    struct Case {
        const char* what;
        uint32_t owner;
        int32_t hitPoints;
        bool stealthed, untargetable, hovered;
    };
    // Hit points must be above zero. Stealth hides a unit from hovering only when it belongs to
    // the local player or an ally; a stealthed enemy passes this rule.
    const Case cases[] = {
        {"a living enemy", 2, 100, false, false, true},
        {"an own unit", 1, 100, false, false, true},
        {"a dead enemy", 2, 0, false, false, false},
        {"an enemy below 0", 2, -5, false, false, false},
        {"an untargetable class", 2, 100, false, true, false},
        {"a stealthed enemy", 2, 100, true, false, true},
        {"a stealthed own unit", 1, 100, true, false, false},
        {"a stealthed ally", 3, 100, true, false, false},
    };
    ZVUnitClass* hidden = MakeClass(2, 5);
    // The flags are sized before bit 29 is set, so that the bit exists. It is the one difference
    // from the soldier class that this test relies on.
    hidden->mClassFlags.Resize(64, false);
    hidden->mClassFlags.Set(29);
    for (const Case& c : cases) {
        ZVComplexUnit* u = Make(0.0f, 0.0f, c.owner, c.untargetable ? hidden : nullptr);
        u->mHitPoints = c.hitPoints;
        u->mStealthed = c.stealthed ? 1 : 0;
        // Asks the rule directly with player 1 as the local player, which also covers the dead
        // units that are not sent through the picker.
        EXPECT_EQ(ZVMayBeHovered(*u, 1), c.hovered) << c.what;
        // Through the picker: a dropped unit keeps no reference. (Dead
        // units are no candidates of the picker's own: asked directly.)
        if (c.hitPoints > 0) {
            // Moves the clock on by 250 ms, so that the pick is made anew and not answered from
            // the previous case.
            NextFrame();
            Draw({u});
            mFacts.mPointer = PixelOf(*u);
            const unsigned long before = u->GetReferenceCount();
            ZVUnit* hovered = ZVPickHoveredUnit(&mPicker, mFacts);
            EXPECT_EQ(hovered != nullptr, c.hovered) << c.what;
            mPicker.ReleaseCachedPicks();
            // An accepted unit arrives with one reference for the caller. For a rejected one, such
            // as the stealthed ally, the count must be back where it started, so the pick's
            // reference has to be given up on that path too.
            EXPECT_EQ(u->GetReferenceCount(), before + (c.hovered ? 1 : 0)) << c.what;
            if (hovered != nullptr) hovered->ReleaseReference();
        }
        // Every case puts its unit on the same spot and the units live until TearDown, so the
        // picker is emptied before the next one.
        mPicker.ClearCandidates();
        mPicker.ReleaseCachedPicks();
    }
}

} // namespace
