/*
 * Checks how a player's selection and hot-key groups order, drop, copy and save their members, and
 * how a selection remembers the group it came from. The fixture holds ten groups and one selection
 * and publishes the groups through a global lookup, which must be in place before a saved
 * selection is resolved. Saving writes the source as an index at the end of the data. Loading
 * takes two steps, Load and then ResolveLoadedUnits, and members and source are compared only
 * after the second.
 */
#include <gtest/gtest.h>

#include <vector>

#include "corvane/file/FSMemoryFile.h"
#include "halvenmoor/orders/ZVSavedGroup.h"
#include "halvenmoor/orders/ZVSelectedGroup.h"
#include "halvenmoor/players/ZVPlayer.h"
#include "halvenmoor/orders/tests/GroupFixture.h"

namespace {

// The owner's ten hot-key groups and three selections, as a player keeps them.
class Selections : public GroupFixture {
protected:
    // The base class goes first because the groups are built with its players. Groups are numbered
    // from 1 but looked up from 0: mSaved[3] is group 4, and 3 is the index saved for it.
    void SetUp() override
    {
        GroupFixture::SetUp();
        for (uint32_t i = 0; i < 10; ++i) mSaved[i] = new ZVSavedGroup(mPlayers[1].get(), i + 1);
        mSelection = new ZVSelectedGroup(mPlayers[1].get());
        sTable = mSaved;
        // The lambda captures nothing, so it reaches the current fixture's groups through the
        // static sTable. It does not check the index: whoever calls it must have ruled out
        // anything outside 0 to 9.
        ZVSetSavedGroupLookup([](RTSPlayer*, int32_t index) { return sTable[index]; });
        ZVGetGroupInterfaceHooks().mPostInvalidateMainGame = [] { ++sRefreshes; };
    }
    void TearDown() override
    {
        // The selection goes before the groups, one of which it may still name as its source. The
        // lookup is taken out as well, since sTable points into this fixture and would dangle
        // after the test.
        mSelection->Dereference();
        for (ZVSavedGroup* g : mSaved) g->Dereference();
        ZVSetSavedGroupLookup(nullptr);
        GroupFixture::TearDown();
    }

    static inline ZVSavedGroup** sTable = nullptr;
    ZVSavedGroup* mSaved[10] = {};
    ZVSelectedGroup* mSelection = nullptr;
};

// Tells which source a selection would save: it saves the selection to memory and reads the last
// four bytes back as the index. The result is -1 when there is no source. It is meant for
// selections, whose saved form ends with that index.
int32_t SavedSource(ZVSelectedGroup& g)
{
    FSMemoryFile file;
    EXPECT_EQ(g.Save(file), 0);
    uint32_t length = 0;
    file.GetLength(length);
    file.SetPosition(int32_t(length) - 4, 0, false);
    int32_t index = 0;
    file.Read(index);
    return index;
}

} // namespace

TEST_F(Selections, MembersOfAClassStayTogetherStrongestFirst)
{
    ZVUnitClass* a = MakeClass(10, 5);
    ZVUnitClass* b = MakeClass(11, 5);
    ZVComplexUnit* a50 = Make(a, 1, 1, 1, 50);
    ZVComplexUnit* a80 = Make(a, 2, 1, 1, 80);
    ZVComplexUnit* a20 = Make(a, 3, 1, 1, 20);
    ZVComplexUnit* a10 = Make(a, 4, 1, 1, 10);
    ZVComplexUnit* b90 = Make(b, 5, 1, 1, 90);
    ZVComplexUnit* a60 = Make(a, 6, 1, 1, 60);
    for (ZVComplexUnit* u : {a50, a80, a20, a10, b90, a60}) mSelection->AddUnit(u);
    // Ids follow the order of creation, so a50 is 1 and a60 is 6. a60 goes in between a80 and a50
    // instead of at the end, and b90, though the strongest of all, stays behind class 10, which
    // was there first.
    EXPECT_EQ(Ids(*mSelection), (std::vector<uint32_t>{2, 6, 1, 3, 4, 5}));

    // An invalid unit or a member changes nothing and keeps the source.
    mSelection->SetSourceSavedGroup(mSaved[2]);
    // With 100 hit points this unit would lead the selection if it were let in, so the unchanged
    // count shows that validity is checked.
    ZVComplexUnit* gone = Make(a, 7, 1, 1, 100);
    SetValid(gone, false);
    mSelection->AddUnit(gone);
    mSelection->AddUnit(a50);
    EXPECT_EQ(mSelection->GetUnitCount(), 6u);
    EXPECT_EQ(mSelection->GetSourceSavedGroup(), mSaved[2]);
    EXPECT_EQ(SavedSource(*mSelection), 2);
    // A change by hand forgets the source.
    EXPECT_TRUE(mSelection->RemoveUnit(a50));
    EXPECT_EQ(SavedSource(*mSelection), -1);
    EXPECT_FALSE(mSelection->RemoveUnit(a50));
}

TEST_F(Selections, FormationOrderTable)
{
    ZVUnitClass* a = MakeClass(10, 5);
    ZVUnitClass* shortRange = MakeClass(11, 5);
    ZVUnitClass* longRange = MakeClass(12, 5);
    shortRange->mRange = 1.0f;
    longRange->mRange = 5.0f;
    // The sorter is called directly, without a group. The first two rows of the table ask about
    // the same pair both ways round, as a sort needs exactly one of the two to go first; there id
    // 2 beats id 1 because health counts before the id.
    const ZVSGFormationSorter before;
    ZVComplexUnit* weakLowId = Make(a, 1, 1, 1, 10);   // ratio 0.1: not healthy
    ZVComplexUnit* strongHighId = Make(a, 1, 1, 1, 50); // ratio 0.5
    ZVComplexUnit* weakHighId = Make(a, 1, 1, 1, 5);
    // The class ranges are 1 and 5, but the row for this pair compares what GetRange reports for
    // the units, so it does not assume that the class values arrive unchanged.
    ZVComplexUnit* near = Make(shortRange, 1, 1);
    ZVComplexUnit* far = Make(longRange, 1, 1);
    struct Case {
        const char* what;
        ZVComplexUnit *a, *b;
        bool aFirst;
    } cases[] = {
        {"healthy first whatever the ids", strongHighId, weakLowId, true},
        {"unhealthy after", weakLowId, strongHighId, false},
        {"both unhealthy by id", weakLowId, weakHighId, true},
        {"shorter range first", near, far, near->GetRange() < far->GetRange()},
    };
    for (const Case& c : cases) EXPECT_EQ(before(c.a, c.b), c.aFirst) << c.what;
}

TEST_F(Selections, TidyingKeepsLastingObjectsCarriedAircraftAndDropsTheRest)
{
    ZVUnitClass* soldier = MakeClass(10, 5);
    ZVUnitClass* tree = MakeClass(11, 1);
    tree->mResourceAmount = 100;
    // landed and boarded are held by the same ship, and their classes differ only in id and in
    // this second number, 3 against 5. That is what keeps the plane in the selection while the
    // soldier on board drops out.
    ZVUnitClass* plane = MakeClass(12, 3);
    ZVUnitClass* carrier = MakeClass(13, 18);
    ZVComplexUnit* ship = Make(carrier, 9, 9);
    ZVComplexUnit* deadTree = Make(tree, 1, 1, 0, 0);   // player 0: stays
    ZVComplexUnit* deadSoldier = Make(soldier, 2, 1, 1, 0);
    ZVComplexUnit* landed = Make(plane, 3, 1);
    ZVComplexUnit* boarded = Make(soldier, 4, 1);
    ZVComplexUnit* fine = Make(soldier, 5, 1);
    landed->mHolder.Set(ship);
    boarded->mHolder.Set(ship);
    for (ZVComplexUnit* u : {deadTree, deadSoldier, landed, boarded, fine}) mSelection->AddUnitOrdered(u, false);
    mSelection->RemoveInvalidUnits();
    EXPECT_EQ(mSelection->GetUnitCount(), 3u);
    EXPECT_TRUE(mSelection->ContainsUnit(deadTree));
    EXPECT_TRUE(mSelection->ContainsUnit(landed));
    EXPECT_TRUE(mSelection->ContainsUnit(fine));
    // Both units let go of the ship before the fixture takes the units down, so no holder link is
    // left pointing at a unit already gone.
    landed->mHolder.Set(nullptr);
    boarded->mHolder.Set(nullptr);
}

TEST_F(Selections, CyclingAndHotKeyGroups)
{
    ZVUnitClass* a = MakeClass(10, 5);
    ZVUnitClass* b = MakeClass(11, 5);
    ZVComplexUnit* a1 = Make(a, 1, 1, 1, 90);
    ZVComplexUnit* a2 = Make(a, 2, 1, 1, 80);
    ZVComplexUnit* b1 = Make(b, 3, 1, 1, 70);
    mSelection->AddUnit(a1);
    EXPECT_EQ(sRefreshes, 0);
    mSelection->CycleToClass(11); // one member: nothing
    EXPECT_FALSE(mSelection->IsCycled());
    mSelection->AddUnit(a2);
    mSelection->AddUnit(b1);
    mSelection->CycleToClass(11);
    // Cycling moves the members of class 11 to the front and leaves the others in order behind
    // them: 1, 2, 3 becomes 3, 1, 2. It asks for one refresh.
    EXPECT_EQ(Ids(*mSelection), (std::vector<uint32_t>{3, 1, 2}));
    EXPECT_TRUE(mSelection->IsCycled());
    EXPECT_EQ(sRefreshes, 1);

    // Group 4 from a cycled selection: the formation order first.
    mSaved[3]->CreateFromSelection(*mSelection);
    // Creating the group changes the selection too: it is put back in formation order, is no
    // longer cycled, and takes the new group as its source.
    EXPECT_FALSE(mSelection->IsCycled());
    EXPECT_EQ(Ids(*mSaved[3]), (std::vector<uint32_t>{1, 2, 3}));
    EXPECT_EQ(mSelection->GetSourceSavedGroup(), mSaved[3]);
    EXPECT_EQ(SavedSource(*mSelection), 3);

    // Dead units never join a hot-key group.
    ZVComplexUnit* dead = Make(a, 4, 1, 1, 0);
    mSaved[3]->AddUnit(dead);
    EXPECT_FALSE(mSaved[3]->ContainsUnit(dead));

    // A converted first member leaves at the next tidy-up, with a refresh.
    const int before = sRefreshes;
    a1->SetOwner(mPlayers[2].get());
    mSaved[3]->RemoveInvalidUnits();
    EXPECT_EQ(Ids(*mSaved[3]), (std::vector<uint32_t>{2, 3}));
    EXPECT_GT(sRefreshes, before);

    // Selecting the group copies it and remembers it.
    mSelection->RemoveAllUnits();
    // The second argument decides whether the group is remembered: true makes it the source, while
    // false copies the members and clears even a source set before.
    mSelection->SelectSavedGroup(mSaved[3], true);
    EXPECT_EQ(Ids(*mSelection), (std::vector<uint32_t>{2, 3}));
    EXPECT_EQ(mSelection->GetSourceSavedGroup(), mSaved[3]);
    mSelection->SelectSavedGroup(mSaved[3], false);
    EXPECT_EQ(mSelection->GetSourceSavedGroup(), nullptr);
}

TEST_F(Selections, SavedFormsRoundTrip)
{
    ZVUnitClass* a = MakeClass(10, 5);
    ZVComplexUnit* u1 = Make(a, 1, 1, 1, 20);
    ZVComplexUnit* u2 = Make(a, 2, 1, 1, 90);
    ZVComplexUnit* u3 = Make(a, 3, 1, 1, 50);
    // A hot-key group keeps its members in order.
    for (ZVComplexUnit* u : {u1, u2, u3}) mSaved[5]->AddUnit(u);
    FSMemoryFile file;
    ASSERT_EQ(mSaved[5]->Save(file), 0);
    auto* back = new ZVSavedGroup(mPlayers[1].get(), 6);
    // Saving leaves the position behind the data, so the file is rewound before it is read.
    file.SetPosition(0, 0, false);
    ASSERT_EQ(back->Load(file), 0);
    back->ResolveLoadedUnits(&file);
    EXPECT_EQ(Ids(*back), Ids(*mSaved[5]));
    back->Dereference();

    // So does a selection, equal members included (sorted in again one by
    // one, each would go before the ones read before it).
    ZVComplexUnit* e7 = Make(a, 7, 1, 1, 40);
    ZVComplexUnit* e8 = Make(a, 8, 1, 1, 40);
    ZVComplexUnit* e9 = Make(a, 9, 1, 1, 40);
    // A newcomer goes in front of members of equal strength: e7, then e8 e7, then u2 e8 e7, and
    // with e9 at last u2 e9 e8 e7. Adding these again in saved order would give u2 e7 e8 e9, which
    // the comparison after reloading would catch.
    for (ZVComplexUnit* u : {e7, e8, u2, e9}) mSelection->AddUnit(u);
    std::vector<uint32_t> expected;
    // The expected ids are cut to their low 24 bits, the form in which Ids gives them.
    for (const ZVComplexUnit* u : {u2, e9, e8, e7}) expected.push_back(u->GetID() & 0xFFFFFF);
    ASSERT_EQ(Ids(*mSelection), expected);
    {
        FSMemoryFile saved;
        ASSERT_EQ(mSelection->Save(saved), 0);
        auto* reloaded = new ZVSelectedGroup(mPlayers[1].get());
        saved.SetPosition(0, 0, false);
        ASSERT_EQ(reloaded->Load(saved), 0);
        reloaded->ResolveLoadedUnits(&saved);
        EXPECT_EQ(Ids(*reloaded), Ids(*mSelection));
        reloaded->Dereference();
    }
    mSelection->RemoveAllUnits();

    // A selection's source index: 0 to 9 name a group, anything else none.
    struct Case {
        int32_t index;
        ZVSavedGroup* expected;
    } cases[] = {{2, mSaved[2]}, {9, mSaved[9]}, {-1, nullptr}, {10, nullptr}, {-2, nullptr}, {1000, nullptr}};
    for (const Case& c : cases) {
        // With no source the file ends in -1, so a group found after loading can only come from
        // the index written over it below.
        mSelection->SetSourceSavedGroup(nullptr);
        FSMemoryFile f;
        ASSERT_EQ(mSelection->Save(f), 0);
        f.SetPosition(4, 1, false);
        f.Write(c.index);
        auto* loaded = new ZVSelectedGroup(mPlayers[1].get());
        f.SetPosition(0, 0, false);
        ASSERT_EQ(loaded->Load(f), 0);
        loaded->ResolveLoadedUnits(&f);
        EXPECT_EQ(loaded->GetSourceSavedGroup(), c.expected) << c.index;
        loaded->Dereference();
    }
}

// With no other lookup installed, a loaded selection finds the group it came
// from among its owner's own saved groups.
TEST_F(Selections, ALoadedSelectionFindsItsSourceAmongItsOwnersSavedGroups)
{
    // The fixture's lookup would answer with mSaved[4], a different object from the owner's own
    // fifth group, so it has to go before the selection is resolved.
    ZVSetSavedGroupLookup(nullptr);
    ZVPlayer owner(UWideString("Ada"), 1);
    ZVSavedGroup* own = owner.mSavedGroups[4];
    ASSERT_NE(own, nullptr);
    auto* selection = new ZVSelectedGroup(&owner);
    selection->SetSourceSavedGroup(own);
    FSMemoryFile f;
    ASSERT_EQ(selection->Save(f), 0);
    auto* loaded = new ZVSelectedGroup(&owner);
    f.SetPosition(0, 0, false);
    ASSERT_EQ(loaded->Load(f), 0);
    loaded->ResolveLoadedUnits(&f);
    EXPECT_EQ(loaded->GetSourceSavedGroup(), own);
    // Both selections were made with a pointer to owner, a local, so they are released before it
    // goes out of scope.
    loaded->Dereference();
    selection->Dereference();
}
