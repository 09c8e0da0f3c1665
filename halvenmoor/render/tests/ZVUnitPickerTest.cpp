/*
 * Checks which unit the picker finds under a pixel or inside a screen rectangle, and which
 * references it holds meanwhile. A frame resets the picker with a viewport and registers the drawn
 * units as candidates; a pick then tests those candidates and ranks the hits by a scheme object.
 * Candidates and cached picks hold references on units, so much of the checking is done by
 * counting them. The later tests reach the picker through the world's pick function, from a second
 * thread, on clearing the world and from a running graphics thread, some of them through globals
 * that they swap and put back.
 */
#include "halvenmoor/render/ZVUnitPicker.h"

#include <gtest/gtest.h>

#include <atomic>
#include <memory>
#include <thread>

#include "corvane/graphics/GEModelManager.h"
#include "corvane/graphics/tests/GEModelTestSupport.h"
#include "corvane/thread/TSReadWriteLock.h"
#include "corvane/ui/UIDisplay.h"
#include "corvane/ui/UIManager.h"
#include "halvenmoor/render/RTSGraphics.h"
#include "halvenmoor/render/ZVROUnits.h"
#include "halvenmoor/render/ZVROUserInterface.h"
#include "halvenmoor/render/tests/RenderTestSupport.h"
#include "halvenmoor/unitclasses/ZVUnitClassKinds.h"
#include "halvenmoor/unitclasses/tests/UnitClassFixture.h"
#include "halvenmoor/units/ZVComplexUnit.h"
#include "halvenmoor/units/tests/TestUnits.h"
#include "halvenmoor/world/ZVWorld.h"
#include "halvenmoor/world/ZVWorldServices.h"

namespace {

// The unit's status-bit byte (a full unit's own flag set hides it).
uint8_t StatusByte(const ZVUnit* u) { return u->mFlags; }

// Unit cubes on the ground seen from above and behind, 640 x 480 pixels.
class UnitPickerTest : public ::testing::Test {
protected:
    // Player 1 is the local player and also the default owner in Make, so units of players 0 and 2
    // belong to somebody else.
    void SetUp() override
    {
        mCube = GEModelTest::MakeCube(mModels, 1);
        for (uint32_t i = 0; i < 3; ++i) mPlayers.push_back(std::make_unique<TestPlayer>(UWideString("p"), i));
        mViewport.SetViewRectangle(GERectangle(0.0f, 0.0f, 640.0f, 480.0f));
        mViewport.SetFieldOfView(1.0f);
        mViewport.SetFrontClippingDistance(1.0f);
        mViewport.SetRearClippingDistance(500.0f);
        GETransformation camera;
        // The camera aims at the middle of the tile at the origin, and x grows to the right on the
        // screen; the tests rely on this when they aim at a unit or cut a rectangle by its x.
        camera.MakeLookAtTransform(GE3DPoint(0.5f, -20.0f, 30.0f), GE3DPoint(0.5f, 0.5f, 0.0f));
        mViewport.SetCamera(camera);
        // The hook is static and captures this fixture, so TearDown has to clear it before the
        // fixture goes.
        ZVUnitPicker::sGameFacts = [this](ZVUPGameFacts& facts) {
            facts.mDisplayWidth = 640.0f;
            facts.mLocalPlayer = mPlayers[1].get();
            facts.mFrameStartTime = mFrameTime.load();
        };
        mMobile = MakeClass(1, 5);
        // An inactive picker finds nothing and leaves id lists untouched, so it has to be switched
        // on before the tests use it.
        mPicker.SetIsInactive(false);
    }
    void TearDown() override
    {
        // The picker lets go first, since its candidates and cached picks hold references on the
        // units. The units go next, then the classes they were created from and the model they
        // point to.
        mPicker.ClearCandidates();
        mPicker.ReleaseCachedPicks();
        for (ZVComplexUnit* u : mUnits) u->ReleaseReference();
        for (ZVUnitClass* c : mClasses) c->Dereference();
        mCube->Dereference();
        ZVUnitPicker::sGameFacts = nullptr;
    }

    // The returned pointer is borrowed: the fixture keeps the reference and drops it in TearDown.
    ZVUnitClass* MakeClass(int32_t id, int32_t kind)
    {
        ZVUnitClass* c = ZVCreateUnitClass(MakeClassRecord(id, kind, "class" + std::to_string(id)), mSources);
        mClasses.push_back(c);
        return c;
    }
    // The unit's reference belongs to the fixture, so tests do not release what Make returns, only
    // what a pick returns.
    ZVComplexUnit* Make(ZVUnitClass* c, float x, float y, uint32_t player = 1)
    {
        GETransformation at;
        at.SetPosition(x, y, 0.0f);
        ZVComplexUnit* u = ZVComplexUnit::Create(c, at, mPlayers[player].get(), 1);
        // Ids count up from 1 in the order of creation within a test.
        u->SetID(++mNextId);
        u->SetTilePosition(int32_t(x), int32_t(y));
        u->mHitPoints = 100;
        u->mModel = mCube;
        u->mModelScale = 1.0f;
        u->mPhysicsFrame = 0;
        mUnits.push_back(u);
        return u;
    }
    void Add(ZVUnit* u, float opacity = 1.0f)
    {
        // Only the position is taken over from the unit, not its rotation or scale. A unit that is
        // not a complex unit is registered at the origin.
        GETransformation at;
        const GE3DPoint p = u->GetComplexUnit() != nullptr ? u->GetComplexUnit()->mLocation.GetPosition()
                                                           : GE3DPoint(0, 0, 0);
        at.SetPosition(p.GetX(), p.GetY(), p.GetZ());
        mPicker.AddCandidate(u, at, opacity, 0.0f);
    }
    GE2DPoint PixelOf(float x, float y, float z) const
    {
        GE2DPoint pixel;
        mViewport.ConvertWorldToPixel(GE3DPoint(x, y, z), pixel);
        return pixel;
    }
    // A unit that comes back carries a reference of its own, which the caller must release.
    ZVUnit* Pick(float x, float y, float z)
    {
        ZVUPCPSLocal scheme;
        return mPicker.PickUnitAt(PixelOf(x, y, z), false, scheme);
    }

    GEModelManager mModels{nullptr};
    GEModel* mCube = nullptr;
    FixtureSources mSources;
    std::vector<std::unique_ptr<TestPlayer>> mPlayers;
    std::vector<ZVUnitClass*> mClasses;
    std::vector<ZVComplexUnit*> mUnits;
    ZVUnitClass* mMobile = nullptr;
    GEViewport mViewport;
    // Room for eight candidates, which the registration test overruns with a ninth.
    ZVUnitPicker mPicker{8};
    // Atomic because the threaded test advances it on one thread while picks on the other may read
    // it through the facts hook.
    std::atomic<uint32_t> mFrameTime{1000};
    uint32_t mNextId = 0;
};

TEST_F(UnitPickerTest, TheUnitUnderThePixelComesBackWithAReference)
{
    ZVComplexUnit* left = Make(mMobile, -3.0f, 0.0f);
    ZVComplexUnit* middle = Make(mMobile, 0.0f, 0.0f);
    ZVComplexUnit* right = Make(mMobile, 3.0f, 0.0f);
    mPicker.Reset(mViewport);
    for (ZVComplexUnit* u : {left, middle, right}) Add(u);
    EXPECT_EQ(StatusByte(middle) & 4, 4) << "a candidate carries status bit 4";
    // Read after registration, so the candidate's own reference is already counted and the pick
    // must add exactly one.
    const unsigned long before = middle->GetReferenceCount();
    ZVUnit* picked = Pick(0.5f, 0.5f, 1.0f);
    ASSERT_EQ(picked, middle);
    EXPECT_EQ(middle->GetReferenceCount(), before + 1);
    picked->ReleaseReference();
    EXPECT_EQ(Pick(20.0f, 20.0f, 0.0f), nullptr) << "nothing there";

    // The unit layer leaving the list empties the picker.
    ZVROUnits layer(&mPicker);
    layer.Uninitialize();
    EXPECT_TRUE(mPicker.GetIsInactive());
    EXPECT_EQ(StatusByte(middle) & 4, 0);
    EXPECT_EQ(Pick(0.5f, 0.5f, 1.0f), nullptr);
    // Taking the layer out twice in a row is allowed, and putting it back must still switch the
    // picker on, with no old candidates left.
    layer.Uninitialize();
    layer.Initialize();
    EXPECT_FALSE(mPicker.GetIsInactive());
    EXPECT_EQ(mPicker.GetCandidateCount(), 0u);
}

TEST_F(UnitPickerTest, RegistrationSkipsFadedUnitsAndAFullArray)
{
    struct Case {
        float opacity;
        bool registered;
    };
    // 0.35 itself is still registered. NaN must be refused, although every ordering comparison
    // with it is false: a check that merely skips values below 0.35 would let it in.
    for (const Case& c : {Case{0.34f, false}, Case{0.35f, true}, Case{1.0f, true}, Case{std::nanf(""), false}}) {
        mPicker.Reset(mViewport);
        Add(Make(mMobile, 0.0f, 0.0f), c.opacity);
        EXPECT_EQ(mPicker.GetCandidateCount(), c.registered ? 1u : 0u) << c.opacity;
    }
    mPicker.Reset(mViewport);
    for (int i = 0; i < 9; ++i) Add(Make(mMobile, float(i), 5.0f));
    EXPECT_EQ(mPicker.GetCandidateCount(), mPicker.GetCandidateCapacity());
    // The loop's last unit. It must be turned down whole: a status bit set without a slot in the
    // array would mark a unit that the picker does not hold.
    ZVUnit* ninth = mUnits.back();
    EXPECT_EQ(StatusByte(ninth) & 4, 0) << "the unit past the array is not a candidate";
}

TEST_F(UnitPickerTest, EqualHitsGoToTheUnitRegisteredFirst)
{
    ZVComplexUnit* first = Make(mMobile, 0.0f, 0.0f);
    // Both units stand in the same place with the same class and owner, so nothing but the order
    // of registration can decide between them.
    ZVComplexUnit* second = Make(mMobile, 0.0f, 0.0f);
    mPicker.Reset(mViewport);
    Add(first);
    Add(second);
    ZVUnit* picked = Pick(0.5f, 0.5f, 1.0f);
    EXPECT_EQ(picked, first);
    if (picked != nullptr) picked->ReleaseReference();
}

// The target screen ranks an enemy over the player's own unit where both
// stand; the screen of the targetable leaves out a unit whose class cannot
// be targeted, so the unit behind it comes instead, and with it alone
// nothing does.
TEST_F(UnitPickerTest, TheTargetableScreenLeavesOutUntargetableClasses)
{
    ZVUnitClass* untargetable = MakeClass(2, 5);
    // Class flag 29 is the one that keeps a unit off the targetable screen; the plain target
    // screen still accepts it.
    untargetable->mClassFlags.Set(29);
    ZVComplexUnit* enemy = Make(untargetable, 0.0f, 0.0f, 2);
    ZVComplexUnit* own = Make(mMobile, 0.0f, 0.0f);
    const GE2DPoint pixel = PixelOf(0.5f, 0.5f, 1.0f);
    const ZVUPCPSTarget target;
    const ZVUPCPSTargetable targetable;
    mPicker.Reset(mViewport);
    Add(enemy);
    Add(own);
    ZVUnit* picked = mPicker.PickUnitAt(pixel, false, target);
    EXPECT_EQ(picked, enemy);
    if (picked != nullptr) picked->ReleaseReference();
    // The enemy was registered first and would win a tie, so getting the player's own unit shows
    // that the enemy was left out, not just ranked lower.
    picked = mPicker.PickUnitAt(pixel, false, targetable);
    EXPECT_EQ(picked, own);
    if (picked != nullptr) picked->ReleaseReference();
    mPicker.Reset(mViewport);
    Add(enemy);
    EXPECT_EQ(mPicker.PickUnitAt(pixel, false, targetable), nullptr);
}

TEST_F(UnitPickerTest, LinkedPartsYieldTheLastPartAndACycleEnds)
{
    ZVComplexUnit* a = Make(mMobile, 0.0f, 0.0f);
    ZVComplexUnit* b = Make(mMobile, 10.0f, 10.0f);
    ZVComplexUnit* c = Make(mMobile, 12.0f, 10.0f);
    // Only the first part is registered. The pick hits it and then follows the links to the end of
    // the chain, so the result can be a unit that is no candidate itself and stands elsewhere.
    a->mLinkedChild.Set(b);
    b->mLinkedChild.Set(c);
    mPicker.Reset(mViewport);
    Add(a);
    ZVUnit* picked = Pick(0.5f, 0.5f, 1.0f);
    EXPECT_EQ(picked, c);
    if (picked != nullptr) picked->ReleaseReference();
    // A damaged saved game's cycle: the walk stops after its bound.
    c->mLinkedChild.Set(a);
    picked = Pick(0.5f, 0.5f, 1.0f);
    // Which unit of the ring comes back is left open; what counts is that the walk ends and still
    // yields one.
    EXPECT_NE(picked, nullptr);
    if (picked != nullptr) picked->ReleaseReference();
    // The ring is opened again so that TearDown releases three units without links.
    c->mLinkedChild.Set(nullptr);
    b->mLinkedChild.Set(nullptr);
    a->mLinkedChild.Set(nullptr);
}

TEST_F(UnitPickerTest, RectanglesListTheUnitsInsideAndMatchTypes32And480)
{
    ZVUnitClass* type32 = MakeClass(2, 5);
    type32->mUnitType = 32;
    ZVUnitClass* type480 = MakeClass(3, 5);
    type480->mUnitType = 480;
    ZVComplexUnit* a = Make(type32, 0.0f, 0.0f);
    ZVComplexUnit* b = Make(type480, 2.0f, 0.0f);
    ZVComplexUnit* far = Make(mMobile, 200.0f, 200.0f);
    mPicker.Reset(mViewport);
    for (ZVComplexUnit* u : {a, b, far}) Add(u);
    const GERectangle screen(0.0f, 0.0f, 639.0f, 479.0f);
    // The old entry shows that the call replaces the list instead of adding to it.
    std::vector<uint32_t> ids = {99};
    mPicker.GetUnitsInRectangle(screen, 0, ids, false);
    // The unit registered last is listed first.
    EXPECT_EQ(ids, (std::vector<uint32_t>{b->GetID(), a->GetID()}));
    // Types 32 and 480 count as one: asking for 480 also brings the unit of type 32, and the call
    // for 32 below also brings the one of type 480.
    mPicker.GetUnitsInRectangle(screen, 480, ids, false);
    EXPECT_EQ(ids, (std::vector<uint32_t>{b->GetID(), a->GetID()}));
    mPicker.SelectUnitsInRectangle(screen, GE2DPoint(0, 0), nullptr, 32, ids, false);
    // The order differs from the lists above: the unit at x 0 lies nearer to the pixel (0, 0) than
    // the one at x 2 and comes first.
    EXPECT_EQ(ids, (std::vector<uint32_t>{a->GetID(), b->GetID()}));
    mPicker.SetIsInactive(true);
    ids = {7};
    mPicker.GetUnitsInRectangle(screen, 0, ids, false);
    EXPECT_EQ(ids, (std::vector<uint32_t>{7})) << "an inactive picker leaves the list as it was";
}

TEST_F(UnitPickerTest, AUnitWithoutAPhysicalModelIsPickedByTheModelItIsDrawnWith)
{
    // Units drawn from their class's media carry no physical model: the
    // frame hands the picker the model it drew instead.
    ZVComplexUnit* drawn = Make(mMobile, 0.0f, 0.0f);
    ZVComplexUnit* bare = Make(mMobile, 2.0f, 0.0f);
    ZVComplexUnit* own = Make(mMobile, -2.0f, 0.0f);
    // Three cases side by side: a unit with only the model handed in, one with no model at all,
    // and one with only its own model.
    drawn->mModel = nullptr;
    bare->mModel = nullptr;
    mPicker.Reset(mViewport);
    GETransformation at;
    at.SetPosition(0.0f, 0.0f, 0.0f);
    mPicker.AddCandidate(drawn, at, 1.0f, 0.0f, mCube);
    at.SetPosition(2.0f, 0.0f, 0.0f);
    mPicker.AddCandidate(bare, at, 1.0f, 0.0f);
    at.SetPosition(-2.0f, 0.0f, 0.0f);
    mPicker.AddCandidate(own, at, 1.0f, 0.0f, nullptr);
    EXPECT_EQ(mPicker.GetCandidate(0).mModel.GetModel(), mCube);
    EXPECT_EQ(mPicker.GetCandidate(1).mModel.GetModel(), nullptr);
    EXPECT_EQ(mPicker.GetCandidate(2).mModel.GetModel(), mCube) << "a physical model goes first";
    std::vector<uint32_t> ids;
    mPicker.SelectUnitsInRectangle(GERectangle(0.0f, 0.0f, 639.0f, 479.0f), GE2DPoint(0, 0), mPlayers[1].get(), 0,
                                   ids, false);
    // The unit without any model was registered, yet the rectangle does not find it, as there is
    // no shape to test.
    EXPECT_EQ(ids, (std::vector<uint32_t>{own->GetID(), drawn->GetID()}));
    ZVUnit* picked = Pick(0.5f, 0.5f, 1.0f);
    EXPECT_EQ(picked, drawn);
    if (picked != nullptr) picked->ReleaseReference();
}

// The world's pick of a click or band: the local player's units first, by
// id; else the one other unit there (the nearest to the point of several),
// and the player becomes its owner; a unit without hit points is no pick.
TEST_F(UnitPickerTest, TheWorldPicksTheLocalPlayersUnitsFirst)
{
    ZVWorld world;
    world.SetPlayerCount(3);
    for (uint32_t i = 0; i < 3; ++i) world.SetPlayer(i, new TestPlayer(UWideString("w"), i));
    world.mLocalPlayer = 1;
    // Unlike Make, this gives the unit to a player of the local world and sets no id itself; the
    // test reads the ids back afterwards. TearDown still drops the creation reference through the
    // fixture's list.
    auto make = [&](float x, float y, uint32_t owner) {
        GETransformation at;
        at.SetPosition(x, y, 0.0f);
        ZVComplexUnit* u = ZVComplexUnit::Create(mMobile, at, world.GetPlayer(owner), 1);
        world.GetPlayer(owner)->AddUnit(*u, false);
        u->SetTilePosition(int32_t(x), int32_t(y));
        u->mHitPoints = 100;
        u->mModel = mCube;
        u->mModelScale = 1.0f;
        u->mPhysicsFrame = 0;
        mUnits.push_back(u);
        return u;
    };
    ZVComplexUnit* mineB = make(-6.0f, 0.0f, 1);
    ZVComplexUnit* mineA = make(-4.0f, 0.0f, 1);
    ZVComplexUnit* theirsNear = make(4.0f, 0.0f, 2);
    ZVComplexUnit* theirsFar = make(7.0f, 0.0f, 2);
    mPicker.Reset(mViewport);
    for (ZVComplexUnit* u : {mineB, mineA, theirsNear, theirsFar}) Add(u);
    // The viewport and the picker used by the world's pick are globals, so both are saved here and
    // put back before the test ends.
    const GEViewport oldViewport = gMainViewport;
    gMainViewport = mViewport;
    ZVUnitPicker* const oldPicker = gUnitPicker;

    // The stale values show that both outputs are written even when there is no picker: the list
    // is emptied and the player falls back to the local one.
    std::vector<uint32_t> ids = {5};
    uint32_t player = 9;
    ZVPickUnits(world, GERectangle(0.0f, 0.0f, 639.0f, 479.0f), GE2DPoint(0, 0), 0, ids, player, 0);
    EXPECT_TRUE(ids.empty()) << "no picker, no pick";
    EXPECT_EQ(player, 1u);

    gUnitPicker = &mPicker;
    ZVPickUnits(world, GERectangle(0.0f, 0.0f, 639.0f, 479.0f), PixelOf(7.0f, 0.0f, 0.0f), 0, ids, player, 0);
    std::vector<uint32_t> mine = {mineA->GetID(), mineB->GetID()};
    // The units were created and registered as B, then A, so the expected list is sorted by id
    // instead of relying on either order.
    std::sort(mine.begin(), mine.end());
    EXPECT_EQ(ids, mine) << "the local player's, by id, whatever the point";
    EXPECT_EQ(player, 1u);

    // Only the other player's units in the band: the one nearer the point.
    const GE2DPoint from = PixelOf(2.5f, 0.0f, 0.0f);
    // The left edge lies at the pixel of x 2.5, which shuts out the local player's units at -6 and
    // -4 and keeps the others at 4 and 7.
    const GERectangle right(from.GetX(), 0.0f, 639.0f, 479.0f);
    for (const auto& [x, expected] : {std::pair{4.0f, theirsNear}, std::pair{7.0f, theirsFar}}) {
        // Set to a value that is no player's number, so the 2 expected below must come from this
        // call.
        player = 9;
        ZVPickUnits(world, right, PixelOf(x, 0.0f, 0.0f), 0, ids, player, 0);
        ASSERT_EQ(ids.size(), 1u) << x;
        EXPECT_EQ(ids[0], expected->GetID()) << x;
        EXPECT_EQ(player, 2u);
    }
    // A taken unit without hit points gives nothing.
    theirsNear->mHitPoints = 0;
    theirsFar->mHitPoints = 0;
    ZVPickUnits(world, right, PixelOf(4.0f, 0.0f, 0.0f), 0, ids, player, 0);
    EXPECT_TRUE(ids.empty());
    EXPECT_EQ(player, 1u);

    gUnitPicker = oldPicker;
    gMainViewport = oldViewport;
    // The candidates are dropped first, then each player releases its units before its slot in the
    // world is emptied.
    mPicker.ClearCandidates();
    for (uint32_t i = 0; i < 3; ++i) {
        world.GetPlayer(i)->ReleaseUnits();
        world.SetPlayer(i, nullptr);
    }
}

TEST_F(UnitPickerTest, PickingWhileAnotherThreadResetsAndDropsPicks)
{
    std::vector<ZVComplexUnit*> units;
    // Two rows of three, 2 apart: unit 4 stands at x 2, y 2.
    for (int i = 0; i < 6; ++i) units.push_back(Make(mMobile, float(i % 3) * 2.0f, float(i / 3) * 2.0f));
    std::atomic<bool> done{false};
    std::thread frames([&] {
        for (int frame = 0; frame < 300; ++frame) {
            {
                // The lock is held over the reset and all six registrations, so a pick on the
                // other thread cannot see a half-filled list.
                TSSectionHold hold(mPicker.GetLock());
                mPicker.Reset(mViewport);
                for (ZVComplexUnit* u : units) Add(u);
            }
            mFrameTime.fetch_add(250);
            // This call and the next run without the lock held here and at different intervals, so
            // they fall between picks in changing combinations.
            if (frame % 7 == 0) mPicker.ReleaseCachedPicks();
            if (frame % 11 == 0) mPicker.ClearCandidates();
        }
        done.store(true);
    });
    ZVUPCPSMouseOver scheme;
    size_t hits = 0;
    while (!done.load()) {
        if (ZVUnit* u = mPicker.GetPickedUnit(PixelOf(0.5f, 0.5f, 1.0f), false, false, scheme, false)) {
            ++hits;
            // Each pick is handed back through the picker, unlike the picks taken with a true last
            // argument elsewhere, which are released on the unit itself.
            mPicker.ReleasePick(u);
        }
    }
    frames.join();
    // How many picks hit depends on thread timing, so the number is reported and not checked.
    SUCCEED() << hits << " picks";
}

// The world cleared: the picker lets go of its cached picks and of the
// units the last frame drew, so that every unit can go back to its pool.
TEST_F(UnitPickerTest, ClearingTheWorldLetsGoOfTheDrawnUnitsAndTheCachedPicks)
{
    ZVComplexUnit* drawn = Make(mMobile, 0.0f, 0.0f);
    ZVComplexUnit* beside = Make(mMobile, 3.0f, 0.0f);
    // Read before registration, so whatever the picker adds later shows up as a difference from
    // this number.
    const unsigned long before = drawn->GetReferenceCount();
    mPicker.Reset(mViewport);
    for (ZVComplexUnit* u : {drawn, beside}) Add(u);
    ZVUPCPSMouseOver scheme;
    ZVUnit* picked = mPicker.GetPickedUnit(PixelOf(0.5f, 0.5f, 1.0f), false, false, scheme, true);
    ASSERT_EQ(picked, drawn);
    // Gives back the reference handed to the caller, so that the counts below contain nothing but
    // the picker's own.
    picked->ReleaseReference();
    ASSERT_EQ(drawn->GetReferenceCount(), before + 3) << "the candidate's and the two cached picks'";
    ASSERT_EQ(beside->GetReferenceCount(), before + 1);

    ZVUnitPicker* const gamePicker = gUnitPicker;
    // Clearing the world reaches the picker through the global pointer, so this one takes its
    // place for the call. The clearing runs under the world's write lock.
    gUnitPicker = &mPicker;
    gWorld.GetLock()->WriteLock();
    gWorld.Clear();
    gWorld.GetLock()->WriteUnlock();
    gUnitPicker = gamePicker;
    // The three references on this unit, one as a candidate and two as cached picks, are gone,
    // leaving the count from before the frame.
    EXPECT_EQ(drawn->GetReferenceCount(), before);
    EXPECT_EQ(beside->GetReferenceCount(), before);
    EXPECT_EQ(mPicker.GetCandidateCount(), 0u);
    EXPECT_EQ(StatusByte(drawn) & 4, 0) << "no longer a candidate";
    // The picker still answers for the next game's frames.
    mPicker.Reset(mViewport);
    Add(beside);
    picked = mPicker.GetPickedUnit(PixelOf(3.5f, 0.5f, 1.0f), false, false, scheme, true);
    EXPECT_EQ(picked, beside);
    if (picked != nullptr) picked->ReleaseReference();
}

// ------------------------------------------------------------ a frame

class FrameDisplay : public UIDisplay {
public:
    explicit FrameDisplay(GERasterizer* r) : mRasterizer(r) {}
    unsigned long GetWindowWidth() const override { return 640; }
    unsigned long GetWindowHeight() const override { return 480; }
    GERasterizer* GetRasterizer() const override { return mRasterizer; }

private:
    GERasterizer* mRasterizer;
};

// The unit layer registering its three units each frame, as the game's
// unit copy does.
class FrameUnits : public ZVROUnits {
public:
    // The viewport is copied, so frames on the graphics thread do not read the fixture's. The
    // units are plain pointers, and the fixture must keep them alive while the layer is in use.
    FrameUnits(ZVUnitPicker& picker, const GEViewport& viewport, std::vector<ZVComplexUnit*> units, FrameLog& log)
        : ZVROUnits(&picker), mPicker(picker), mViewport(viewport), mUnits(std::move(units)), mLog(log)
    {
    }
    // Runs once for each frame. Reset and registration share one lock hold, so an interface pick
    // sees either the old set or the full new one; the count goes to the log for the test to look
    // for.
    void CopyData() override
    {
        TSSectionHold hold(mPicker.GetLock());
        mPicker.Reset(mViewport);
        for (ZVComplexUnit* u : mUnits) {
            GETransformation at = u->mLocation;
            mPicker.AddCandidate(u, at, 1.0f, 0.0f);
        }
        mLog.Add("Units " + std::to_string(mPicker.GetCandidateCount()));
    }

private:
    ZVUnitPicker& mPicker;
    GEViewport mViewport;
    std::vector<ZVComplexUnit*> mUnits;
    FrameLog& mLog;
};

TEST_F(UnitPickerTest, AGraphicsThreadFrameFillsThePickerForTheInterface)
{
    // Switched off first, so that finding it active later proves that the layer did it.
    mPicker.SetIsInactive(true);
    FrameLog log;
    FrameRasterizer rasterizer(log);
    FrameDisplay display(&rasterizer);
    UIManager manager(&display, nullptr, 2, 32, nullptr, 0);
    ZVROUserInterface interface(&manager);
    LoggingLayer terrain(log, "Terrain");
    ZVComplexUnit* left = Make(mMobile, -3.0f, 0.0f);
    ZVComplexUnit* middle = Make(mMobile, 0.0f, 0.0f);
    ZVComplexUnit* right = Make(mMobile, 3.0f, 0.0f);
    FrameUnits units(mPicker, mViewport, {left, middle, right}, log);
    {
        // Declared in an inner block so that the graphics object is gone before the layers, the
        // manager and the rasterizer it uses.
        RTSGraphics graphics(&rasterizer, 0, &manager, false, 0);
        graphics.PostAddRenderObject(&terrain);
        graphics.PostAddRenderObject(&units);
        graphics.PostAddRenderObject(&interface);
        // Layers are posted and taken up by the graphics thread later, so the test polls for the
        // effect instead of checking at once.
        ASSERT_TRUE(WaitFor([&] { return !mPicker.GetIsInactive(); })) << "the unit layer switched the picker on";
        // Gives the graphics thread time to start a frame too early, so that the count of zero
        // below means something.
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
        EXPECT_EQ(log.Count("Terrain.CopyData"), 0u) << "no frame before the first resume";

        // Set before rendering resumes, so that the first frames already see it. The value is
        // static and is put back to 1 at the end.
        ZVROUserInterface::sSceneBrightness.store(0.5f);
        graphics.ResumeRendering();
        ASSERT_TRUE(WaitFor([&] { return log.Count("Show") >= 2; }));
        EXPECT_GE(log.Count("Units 3"), 2u);
        EXPECT_GE(log.Count("Quad 50"), 1u) << "a half-dark fade under the interface";

        ZVUPCPSMouseOver scheme;
        const unsigned long before = middle->GetReferenceCount();
        ZVUnit* picked = mPicker.GetPickedUnit(PixelOf(0.5f, 0.5f, 1.0f), false, false, scheme, true);
        ASSERT_EQ(picked, middle);
        // At least, not exactly: frames keep running meanwhile, and the picker's cached picks hold
        // references on the same unit too.
        EXPECT_GE(middle->GetReferenceCount(), before + 1);
        picked->ReleaseReference();

        graphics.PostRemoveAllRenderObjects();
        // Removal is posted as well. Once the layer has left, the picker is inactive and even the
        // pixel that has just hit a unit gives nothing.
        ASSERT_TRUE(WaitFor([&] { return mPicker.GetIsInactive(); }));
        EXPECT_EQ(mPicker.GetPickedUnit(PixelOf(0.5f, 0.5f, 1.0f), false, false, scheme, true), nullptr);
        graphics.StopThread();
    }
    ZVROUserInterface::sSceneBrightness.store(1.0f);
    mPicker.ReleaseCachedPicks();
}

} // namespace
