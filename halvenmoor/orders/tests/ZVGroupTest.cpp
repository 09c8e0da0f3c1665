/*
 * Checks groups of units through real ZVGroup objects: membership with its class counts and flags,
 * saving and loading, the pairing of units with places, and paths for the whole group. Loading
 * takes two steps, since Load gathers ids and ResolveLoadedUnits turns them into members. Path
 * requests leave the group through a table of service hooks, where a fake hands back a prepared
 * route that is either done at once or pending until ProcessCompletedPathRequests finds it done.
 * The fake reads its route and its done state from file-level variables, so a test sets them
 * before it makes a request. The sorting routines for units and for plain lists are checked on
 * their own.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <string>
#include <vector>

#include "corvane/file/FSMemoryFile.h"
#include "halvenmoor/orders/ZVGroup.h"
#include "halvenmoor/orders/ZVMergeSort.h"
#include "halvenmoor/orders/tests/GroupFixture.h"
#include "halvenmoor/world/ZVFormation.h"

namespace {

// Holds a group's one reference for a test.
struct Held {
    // Takes over the reference the group was created with and adds none. The destructor gives it
    // back, also when a failed ASSERT leaves the test early.
    explicit Held(ZVGroup* g) : group(g) {}
    ~Held() { group->Dereference(); }
    ZVGroup* operator->() const { return group; }
    ZVGroup& operator*() const { return *group; }
    ZVGroup* group;
};

using Groups = GroupFixture;

// Reads the whole file from the start and leaves the position at the end, so a test that loads
// from the same file afterwards has to rewind it.
std::vector<uint8_t> Bytes(FSMemoryFile& file)
{
    uint32_t length = 0;
    file.GetLength(length);
    std::vector<uint8_t> bytes(length);
    file.SetPosition(0, 0, false);
    if (length != 0) file.Read(bytes.data(), length);
    return bytes;
}

} // namespace

TEST_F(Groups, NewGroupIsEmptyWithAShortLineAndClearFlags)
{
    Held g(new ZVGroup(mPlayers[1].get()));
    EXPECT_EQ(g->GetUnitCount(), 0u);
    EXPECT_EQ(g->GetFirstUnit(), nullptr);
    ASSERT_NE(g->GetFormation(), nullptr);
    EXPECT_EQ(g->GetFormation()->mKind, 0u);
    // The flags have their full width before any member sets one.
    EXPECT_EQ(g->GetClassFlags().GetBitCount(), 21u);
    EXPECT_FALSE(g->GetClassFlags().Any());
    EXPECT_TRUE(g->GetClassCounts().empty());
    // Values no empty group would produce: their sum of 28 afterwards shows that a refused call
    // leaves the outputs as they were.
    float l = 7, t = 7, r = 7, b = 7;
    EXPECT_FALSE(g->GetBoundingRectangle(l, t, r, b));
    EXPECT_EQ(l + t + r + b, 28.0f);
}

TEST_F(Groups, MembershipCountsClassesAndKeepsTheFlagsOfThePresentClasses)
{
    ZVUnitClass* a = MakeClass(10, 5, {3});
    ZVUnitClass* b = MakeClass(11, 5, {3, 5});
    ZVComplexUnit* a1 = Make(a, 1, 1);
    ZVComplexUnit* a2 = Make(a, 2, 1);
    ZVComplexUnit* b1 = Make(b, 3, 1);
    Held g(new ZVGroup(mPlayers[1].get()));
    g->AddUnit(a1);
    g->AddUnit(a1); // no test for members already there
    g->AddUnit(b1);
    g->InsertUnit(a2, 0);
    // Adding a1, a1 and b1 gives 1, 1, 3, and a2 inserted at 0 comes before them. Ids are numbered
    // in the order the units were made.
    EXPECT_EQ(Ids(*g), (std::vector<uint32_t>{2, 1, 1, 3}));
    // Copies count too: class 10 has a1 twice and a2 once.
    EXPECT_EQ(g->GetClassCounts(), (std::map<int32_t, uint32_t>{{10, 3}, {11, 1}}));
    EXPECT_TRUE(g->GetClassFlags().Test(5));
    EXPECT_EQ(g->HasUnitWithClassFlag(5), b1);
    // Both classes have flag 3; the answer is the first member in group order, which is a2 since
    // its insertion at the front.
    EXPECT_EQ(g->HasUnitWithClassFlag(3), a2);
    EXPECT_EQ(g->HasUnitWithClassFlag(4), nullptr);

    // The first copy goes; the class keeps its count.
    EXPECT_TRUE(g->RemoveUnit(a1));
    EXPECT_EQ(Ids(*g), (std::vector<uint32_t>{2, 1, 3}));
    EXPECT_EQ(g->GetClassCounts().at(10), 2u);
    // The last member of class b takes only the flag no other class has.
    EXPECT_TRUE(g->RemoveUnit(b1));
    // Class b had flags 3 and 5. Flag 3 stays, because the members of class a still have it.
    EXPECT_FALSE(g->GetClassFlags().Test(5));
    EXPECT_TRUE(g->GetClassFlags().Test(3));
    EXPECT_FALSE(g->RemoveUnit(b1));
    // What is left is a2 and a1, both of a class made with kind 5.
    EXPECT_EQ(g->CountMembersOfKind(5), 2u);
    EXPECT_EQ(g->CountMembersOfKind(2), 0u);

    // Copies take only live members and share the formation.
    SetValid(a2, false);
    // a2 is no longer valid at this point, so of the members 2 and 1 the copy takes over 1 alone,
    // while the group copied from is not changed.
    Held copy(new ZVGroup(mPlayers[1].get()));
    copy->CopyFrom(*g);
    EXPECT_EQ(Ids(*copy), (std::vector<uint32_t>{1}));
    // The same object and no copy of it: a change to the formation through one group shows in the
    // other.
    EXPECT_EQ(copy->GetFormation(), g->GetFormation());
    // Made valid again, so the removal below deals with a live unit.
    SetValid(a2, true);

    g->RemoveAllUnits();
    EXPECT_EQ(g->GetUnitCount(), 0u);
    EXPECT_TRUE(g->GetClassCounts().empty());
    EXPECT_FALSE(g->GetClassFlags().Any());
}

TEST_F(Groups, BoundingRectangleSkipsUnitsOffTheMap)
{
    ZVUnitClass* a = MakeClass(10, 5);
    Held g(new ZVGroup(mPlayers[1].get()));
    ZVComplexUnit* off = Make(a, 50, 50);
    // Still has its tile, but no coordinates on the map.
    off->SetTilePosition(krtsNoTile, krtsNoTile);
    ZVComplexUnit* untiled = Make(a, 60, 60);
    // The other way round: coordinates, but no tile. Either lack is enough to be left out.
    untiled->SetTile(nullptr);
    g->AddUnit(off);
    g->AddUnit(untiled);
    float l = 7, t = 7, r = 7, b = 7;
    EXPECT_FALSE(g->GetBoundingRectangle(l, t, r, b));
    // With nobody on the map the outputs stay untouched, as for an empty group.
    EXPECT_EQ(l, 7.0f);
    g->AddUnit(Make(a, 4, 9));
    g->AddUnit(Make(a, 2, 12));
    ASSERT_TRUE(g->GetBoundingRectangle(l, t, r, b));
    // Least x, least y, greatest x, greatest y of (4, 9) and (2, 12). The units at 50 and 60 would
    // have stretched it.
    EXPECT_EQ(std::vector<float>({l, t, r, b}), std::vector<float>({2, 9, 4, 12}));
}

TEST_F(Groups, SaveAndLoadKeepIdsApartUntilResolved)
{
    ZVUnitClass* a = MakeClass(10, 5);
    ZVComplexUnit* u1 = Make(a, 1, 1);
    ZVComplexUnit* u2 = Make(a, 2, 1);
    Held g(new ZVGroup(mPlayers[1].get()));
    // Added against the order of their ids, so the checks below can tell group order from id
    // order.
    g->AddUnit(u2);
    g->AddUnit(u1);
    ZVFormation* wedge = ZVFormation::Create(4);
    g->SetFormation(wedge);
    // The group keeps a reference of its own; this gives back the one from Create.
    wedge->Dereference();
    FSMemoryFile file;
    ASSERT_EQ(g->Save(file), 0);
    // Formation kind 4, then the count 2, then the members' ids in group order, four bytes each
    // with the lowest first. The ids are 0x01000002 and 0x01000001, which Ids shows as 2 and 1.
    EXPECT_EQ(Bytes(file), (std::vector<uint8_t>{4, 0, 0, 0, 2, 0, 0, 0, 2, 0, 0, 1, 1, 0, 0, 1}));

    Held back(new ZVGroup(mPlayers[1].get()));
    file.SetPosition(0, 0, false);
    ASSERT_EQ(back->Load(file), 0);
    EXPECT_EQ(back->GetFormation()->mKind, 4u);
    EXPECT_EQ(back->GetUnitCount(), 0u); // ids are no members yet
    EXPECT_EQ(back->GetLoadedIds().size(), 2u);
    ASSERT_EQ(back->ResolveLoadedUnits(&file), 0);
    // The order of the members survives the round trip.
    EXPECT_EQ(Ids(*back), (std::vector<uint32_t>{2, 1}));

    // No formation is saved as kind 8; loading kind 8 keeps the one there.
    g->SetFormation(nullptr);
    FSMemoryFile none;
    ASSERT_EQ(g->Save(none), 0);
    EXPECT_EQ(Bytes(none)[0], 8u);
    Held kept(new ZVGroup(mPlayers[1].get()));
    ZVFormation* before = kept->GetFormation();
    none.SetPosition(0, 0, false);
    ASSERT_EQ(kept->Load(none), 0);
    // The same pointer as before loading, so the formation was neither replaced nor made anew.
    EXPECT_EQ(kept->GetFormation(), before);
}

// The formation's option and last heading go with the saved game: a second
// group made with the same kind reads them back (orientation included); a
// group without a formation writes only its present byte; a cut record is
// refused; a heading that is no number reads as 0. The checksum is 0 for a
// formation as made and follows the option and the heading.
TEST_F(Groups, TheFormationsOptionAndHeadingAreSavedAndChecked)
{
    Held g(new ZVGroup(mPlayers[1].get()));
    EXPECT_EQ(g->GetFormationChecksum(), 0u);
    ZVFormation* wedge = ZVFormation::Create(4);
    g->SetFormation(wedge);
    wedge->Dereference();
    // Taken before the option and heading change, as the value that the changed formation must
    // differ from.
    const uint32_t asMade = g->GetFormationChecksum();
    struct Case {
        uint8_t option;
        float heading, expected;
    } cases[] = {{0, 1.25f, 1.25f}, {1, -2.5f, -2.5f}, {1, std::nanf(""), 0.0f}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.heading);
        wedge->mOption = c.option;
        wedge->mHeading = c.heading;
        // What checksum a heading that is no number gives is left open here.
        if (!std::isnan(c.heading)) {
            EXPECT_NE(g->GetFormationChecksum(), asMade);
        }
        FSMemoryFile file;
        ASSERT_EQ(g->SaveFormationState(file), 0);
        // One present byte, one byte for the option and four for the heading.
        EXPECT_EQ(Bytes(file).size(), 6u);
        Held back(new ZVGroup(mPlayers[1].get()));
        ZVFormation* other = ZVFormation::Create(4);
        // LoadFormationState fills a formation that is already there, so the group gets one of the
        // same kind first.
        back->SetFormation(other);
        // From here on the group alone keeps the formation alive; the pointer stays good below
        // because back outlives its use.
        other->Dereference();
        file.SetPosition(0, 0, false);
        ASSERT_EQ(back->LoadFormationState(file), 0);
        EXPECT_EQ(other->mOption, c.option);
        EXPECT_EQ(other->mHeading, c.expected);
        // The orientation an order facing that heading would have set.
        GETransformation facing;
        facing.SetOrientationYPR(c.expected, 0.0f, 0.0f);
        // Compared exactly, without a tolerance: the loaded orientation has to come out of the
        // same computation, from the heading as it was read after a NaN became 0.
        for (int i = 0; i < 16; ++i) EXPECT_EQ(other->mOrientation.GetData()[i], facing.GetData()[i]) << i;

        std::vector<uint8_t> cut = Bytes(file);
        // Five bytes are left, so the present byte and the option are whole and the heading lacks
        // its last byte.
        cut.pop_back();
        FSMemoryFile shorter;
        shorter.Write(cut.data(), static_cast<unsigned long>(cut.size()));
        shorter.SetPosition(0, 0, false);
        EXPECT_NE(back->LoadFormationState(shorter), 0);
    }
    g->SetFormation(nullptr);
    FSMemoryFile none;
    ASSERT_EQ(g->SaveFormationState(none), 0);
    EXPECT_EQ(Bytes(none), std::vector<uint8_t>{0});
}

TEST_F(Groups, DamagedSavesAreRefusedWithoutTouchingMembers)
{
    ZVUnitClass* a = MakeClass(10, 5);
    ZVComplexUnit* member = Make(a, 1, 1);
    struct Case {
        const char* what;
        std::vector<uint8_t> bytes;
        // 0 in all the cases, also where one id could be read before the bytes ran out: a refused
        // load keeps no part of its list.
        size_t idsAfter;
    } cases[] = {
        {"empty", {}, 0},
        {"no count", {0, 0, 0, 0}, 0},
        {"count beyond the bytes", {0, 0, 0, 0, 0xFF, 0xFF, 0xFF, 0x7F, 1, 0, 0, 1}, 0},
        {"one id short", {0, 0, 0, 0, 2, 0, 0, 0, 1, 0, 0, 1, 2, 0}, 0},
    };
    // The third case claims 0x7FFFFFFF ids with four bytes behind it, so the count has to be held
    // against the length of the file. The last claims two ids, which need eight bytes, and has
    // six.
    for (const Case& c : cases) {
        Held g(new ZVGroup(mPlayers[1].get()));
        // A member from before the load, to show that a refusal leaves the group as it was.
        g->AddUnit(member);
        FSMemoryFile file;
        if (!c.bytes.empty()) file.Write(c.bytes.data(), c.bytes.size());
        file.SetPosition(0, 0, false);
        EXPECT_NE(g->Load(file), 0) << c.what;
        EXPECT_EQ(g->GetLoadedIds().size(), c.idsAfter) << c.what;
        EXPECT_EQ(Ids(*g), (std::vector<uint32_t>{1})) << c.what;
    }
    // Ids that name no unit are dropped on resolving.
    Held g(new ZVGroup(mPlayers[1].get()));
    FSMemoryFile file;
    // Kind 0, two ids: 0x01000063, which is unit 99 and does not exist, and 0x01000001, which is
    // the member made above.
    const std::vector<uint8_t> bytes{0, 0, 0, 0, 2, 0, 0, 0, 99, 0, 0, 1, 1, 0, 0, 1};
    file.Write(bytes.data(), bytes.size());
    file.SetPosition(0, 0, false);
    ASSERT_EQ(g->Load(file), 0);
    g->ResolveLoadedUnits(&file);
    EXPECT_EQ(Ids(*g), (std::vector<uint32_t>{1}));
}

TEST(MergeSort, AgreesWithTheLibrarysStableSortAndStaysInRangeForAnyPredicate)
{
    // A fixed start makes the lists the same on every run, so a failure can be repeated.
    uint32_t seed = 7;
    for (int round = 0; round < 50; ++round) {
        std::vector<std::pair<int, int>> items;
        // Lengths from 0 to 147 in steps of 3, so the empty list and lengths that do not halve
        // evenly are covered.
        const int n = round * 3;
        for (int i = 0; i < n; ++i) {
            seed = seed * 1664525u + 1013904223u;
            // The top four bits give keys from 0 to 15, so the longer lists are full of equal
            // keys. The second number is the place in the input and tells equal keys apart.
            items.emplace_back(int(seed >> 28), i);
        }
        auto expected = items;
        const auto byKey = [](const auto& a, const auto& b) { return a.first < b.first; };
        std::stable_sort(expected.begin(), expected.end(), byKey);
        ZVStableMergeSort(items, byKey);
        // The pairs are compared whole, although the sort looks at the key alone: equal keys that
        // changed places would show here.
        EXPECT_EQ(items, expected);
    }
    // Rock, paper, scissors: no order at all. The result is a permutation,
    // the same every time.
    const auto beats = [](int a, int b) { return (a + 1) % 3 == b || a == b; };
    std::vector<int> first, second;
    // 97 items give 33 zeros, 32 ones and 32 twos. The counts below catch an item lost or doubled
    // in merging.
    for (int i = 0; i < 97; ++i) first.push_back(i % 3);
    second = first;
    // The predicate is also true for equal values and runs in a circle: 0 before 1, 1 before 2, 2
    // before 0. The standard sorts have undefined behaviour with such a predicate, so there is no
    // library result to compare with, and two runs are held against each other.
    ZVStableMergeSort(first, beats);
    ZVStableMergeSort(second, beats);
    EXPECT_EQ(first, second);
    EXPECT_EQ(std::count(first.begin(), first.end(), 0), 33);
    EXPECT_EQ(std::count(first.begin(), first.end(), 2), 32);
}

namespace {

std::vector<ZVGroupPoint> Points(const std::vector<std::pair<float, float>>& xy)
{
    std::vector<ZVGroupPoint> points;
    for (size_t i = 0; i < xy.size(); ++i) {
        ZVGroupPoint p;
        p.mX = xy[i].first;
        p.mY = xy[i].second;
        // Remembers the place in the input, since the pairing reorders both lists.
        p.mIndex = uint32_t(i);
        points.push_back(p);
    }
    return points;
}

// Reads the result of PairUnitsWithPlaces, where entry i of one list belongs to entry i of the
// other. Sorting by unit index makes the comparison independent of the order in which the pairs
// come out. The list of places must be at least as long as that of the units.
std::vector<std::pair<uint32_t, uint32_t>> Pairs(const std::vector<ZVGroupPoint>& u,
                                                 const std::vector<ZVGroupPoint>& p)
{
    std::vector<std::pair<uint32_t, uint32_t>> pairs;
    for (size_t i = 0; i < u.size(); ++i) pairs.emplace_back(u[i].mIndex, p[i].mIndex);
    std::sort(pairs.begin(), pairs.end());
    return pairs;
}

} // namespace

TEST_F(Groups, PairingTable)
{
    struct Case {
        const char* what;
        std::vector<std::pair<float, float>> units, places;
        std::vector<std::pair<uint32_t, uint32_t>> pairs; // unit index -> place index
    } cases[] = {
        // Travel along +x; one column of places: the foremost unit takes the
        // foremost place.
        {"one column", {{0, 0}, {2, 0}, {1, 0}}, {{11, 0}, {12, 0}, {10, 0}}, {{0, 2}, {1, 1}, {2, 0}}},
        // A square of units to a line across the direction of travel (+x):
        // four columns of one, paired by the units' lateral order.
        {"square to a line",
         {{0, 0}, {0, 1}, {1, 0}, {1, 1}},
         {{10, -1.5f}, {10, -0.5f}, {10, 0.5f}, {10, 1.5f}},
         {{0, 0}, {1, 2}, {2, 1}, {3, 3}}},
        // The same centre: no direction, the given order stands.
        {"coincident centres", {{0, 0}, {2, 2}, {2, 0}}, {{2, 2}, {0, 0}, {0, 2}}, {{0, 0}, {1, 1}, {2, 2}}},
    };
    Held g(new ZVGroup(mPlayers[1].get()));
    for (const Case& c : cases) {
        std::vector<ZVGroupPoint> u = Points(c.units), p = Points(c.places);
        // In the square, the units sorted by y come out as 0, 2, 1, 3 and take the places 0 to 3
        // in turn, which gives unit 1 place 2 and unit 2 place 1. In the last case both lists
        // reach from 0 to 2 in x and y, so the middle of either is (1, 1), even though the
        // averages of their points differ.
        g->PairUnitsWithPlaces(u, p);
        EXPECT_EQ(Pairs(u, p), c.pairs) << c.what;
    }
    // Places so far off that the distances overflow: the pairing ends, and
    // every unit still has a place.
    std::vector<ZVGroupPoint> u = Points({{0, 0}, {1, 0}, {0, 1}}), p = Points({{3e38f, 0}, {3.4e38f, 1}, {3.2e38f, 2}});
    // The coordinates still fit a float, whose greatest value is about 3.4028e38, but their
    // squares and the sum of two of them do not. With infinite distances no pairing is better than
    // another, so the sizes are all that is checked.
    g->PairUnitsWithPlaces(u, p);
    EXPECT_EQ(u.size(), 3u);
    EXPECT_EQ(p.size(), 3u);
}

TEST_F(Groups, AssignUnitsToPlacesSwapsUnitsOnly)
{
    ZVUnitClass* a = MakeClass(10, 5);
    ZVComplexUnit* back = Make(a, 0, 0);
    ZVComplexUnit* front = Make(a, 2, 0);
    Held g(new ZVGroup(mPlayers[1].get()));
    // Each unit starts on the wrong place: travel is along +x, and the unit at 0 has the foremost
    // place, 12.
    std::vector<ZVGroupPlace> places{{12, 0, 1, back, 0.5f}, {11, 0, 2, front, 0.25f}};
    g->AssignUnitsToPlaces(places);
    EXPECT_EQ(places[0].mUnit, front);
    EXPECT_EQ(places[1].mUnit, back);
    // Height and facing belong to the place and stay with it when the units change over.
    EXPECT_EQ(places[0].mZ, 1.0f);
    EXPECT_EQ(places[1].mFacing, 0.25f);
}

TEST_F(Groups, PathContainersByAccessDistanceAndKind)
{
    ZVUnitClass* soldier = MakeClass(10, 5);
    ZVUnitClass* flyer = MakeClass(11, 3);
    flyer->mMovementDomain = kzvDomainAir;
    ZVUnitClass* tower = MakeClass(12, 2);
    struct Case {
        const char* what;
        float secondX;
        size_t groundContainers;
    } cases[] = {
        {"within the limit of the nearest corner", 10, 1},
        {"eleven tiles apart", 11, 2},
    };
    for (const Case& c : cases) {
        // The kinds are mixed on purpose, so the order of the containers has to come from the
        // sorting and not from the input.
        std::vector<ZVComplexUnit*> units{Make(tower, 40, 0), Make(soldier, 0, 0), Make(flyer, 5, 5),
                                          Make(soldier, c.secondX, 0), Make(flyer, 50, 5), Make(tower, 3, 3)};
        std::vector<ZVGroupPathRequestSortingContainer> boxes;
        ZVSortUnitsIntoPathContainers(units, boxes, 10, true);
        // The two buildings lie in different regions, and so do the two flyers, which makes four
        // containers besides those of the soldiers.
        ASSERT_EQ(boxes.size(), c.groundContainers + 4) << c.what;
        for (size_t i = 0; i < c.groundContainers; ++i) EXPECT_EQ(boxes[i].mKind, 1u) << c.what;
        // Buildings then flyers, each by region.
        std::vector<std::pair<uint32_t, uint16_t>> tail;
        for (size_t i = c.groundContainers; i < boxes.size(); ++i) tail.emplace_back(boxes[i].mKind, boxes[i].mRegionId);
        EXPECT_EQ(tail, (std::vector<std::pair<uint32_t, uint16_t>>{{3, 1}, {3, 2}, {2, 1}, {2, 2}})) << c.what;
    }
    // Without the flag equal access is enough.
    std::vector<ZVComplexUnit*> far{Make(soldier, 0, 0), Make(soldier, 60, 60)};
    std::vector<ZVGroupPathRequestSortingContainer> boxes;
    ZVSortUnitsIntoPathContainers(far, boxes, 10, false);
    // The soldiers are 60 tiles apart on either axis and the limit is 10 as before, yet they share
    // a container.
    ASSERT_EQ(boxes.size(), 1u);
    EXPECT_EQ(boxes[0].mUnits.size(), 2u);
}

namespace {

// A request that counts its living objects, so a test can tell whether the group let go of all it
// was given. The protected destructor keeps a test from deleting one itself.
class FakeRequest : public ZVGroupAutoPathRequest {
public:
    static inline int sAlive = 0;
    FakeRequest() { ++sAlive; }

protected:
    ~FakeRequest() override { --sAlive; }
};

// Requests in the order they were made. The pointers hold no reference, so they may be used only
// while the group still has the request pending.
std::vector<FakeRequest*> gMade;
// Copied into a request when it is made; a later change does not reach requests already out.
std::vector<std::pair<int32_t, int32_t>> gRoute;
bool gDoneAtOnce = false;
int gCancelled = 0;

// Stands in for the path search. The checks on kind, cap and immediate sit in here, so they hold
// for whatever request a test causes.
ZVGroupAutoPathRequest* CreateFake(uint32_t, int32_t, int32_t, int32_t, int32_t, const ZVPathTerrainRules&, int32_t kind,
                              int32_t cap, void*, bool immediate)
{
    EXPECT_EQ(kind, 1);
    EXPECT_EQ(cap, -1);
    EXPECT_FALSE(immediate);
    auto* r = new FakeRequest;
    // Ids run from 100 upwards and differ within a test, as long as gMade is cleared at its start.
    r->mId = uint32_t(100 + gMade.size());
    r->mDone = gDoneAtOnce;
    r->mRoute = gRoute;
    gMade.push_back(r);
    return r;
}

// Counts and does no more; the group still has to release the request itself.
void CancelFake(ZVGroupAutoPathRequest*) { ++gCancelled; }

// The unit's route through a group path: its automatic waypoint goals from
// the front of the queue.
std::vector<std::pair<float, float>> Waypoints(ZVComplexUnit& u)
{
    std::vector<std::pair<float, float>> points;
    const ZVGoalQueueContainer* queue = u.GetGoalQueue(0);
    for (size_t i = 0; queue != nullptr && i < queue->GetSize(); ++i) {
        const ZVUnitGoal* goal = queue->GetAt(i);
        // Stops at the first goal that is no automatic waypoint, so orders queued behind the route
        // are not taken for part of it.
        if (goal->GetType() != kzvGoalLocation || !goal->IsAutoWaypoint()) break;
        GE3DPoint p;
        goal->GetTargetPoint(p);
        points.emplace_back(p.GetX(), p.GetY());
    }
    return points;
}

} // namespace

TEST_F(Groups, GroupPathsAreStoredAppliedAndCancelled)
{
    gMade.clear();
    gCancelled = 0;
    ZVGetGroupPathServices().mCreateAutoPathRequest = &CreateFake;
    ZVGetGroupPathServices().mCancelRequest = &CancelFake;
    ZVUnitClass* soldier = MakeClass(10, 5);
    ZVComplexUnit* u1 = Make(soldier, 5, 5);
    ZVComplexUnit* u2 = Make(soldier, 6, 5);
    {
        // The inner block ends the group before the last two checks, which look at what its
        // destructor did.
        Held g(new ZVGroup(mPlayers[1].get()));
        // A new group comes with a formation, and that would spread the units around the points of
        // the path.
        g->SetFormation(nullptr);
        g->AddUnit(u1);
        g->AddUnit(u2);
        ZVGroupPathRequestSortingContainer box;
        box.mKind = 1;
        g->RequestGroupPath(5, 5, 20, 5, box); // no units: no request
        EXPECT_TRUE(gMade.empty());
        box.mUnits = {u1, u2};

        // Done at creation: applied at once, never stored. Without a
        // formation every unit goes through the intermediate points.
        gDoneAtOnce = true;
        gRoute = {{5, 5}, {10, 5}, {15, 6}, {20, 5}};
        g->RequestGroupPath(5, 5, 20, 5, box);
        EXPECT_TRUE(g->GetPendingPathRequests().empty());
        // The first and last of the four points are where the units stand and where they are
        // going, which leaves (10, 5) and (15, 6).
        const std::vector<std::pair<float, float>> through{{10, 5}, {15, 6}};
        EXPECT_EQ(Waypoints(*u1), through);
        EXPECT_EQ(Waypoints(*u2), through);

        // Pending until done; a path of two points has no intermediate
        // point and leaves the units' own routes and paths alone.
        u1->AddWaypoint(GE3DPoint(7, 5, 0), true);
        gDoneAtOnce = false;
        gRoute = {{5, 5}, {20, 5}};
        g->RequestGroupPath(5, 5, 20, 5, box);
        ASSERT_EQ(g->GetPendingPathRequests().size(), 1u);
        EXPECT_TRUE(g->HasPathRequestForUnit(u2));
        g->ProcessCompletedPathRequests();
        // Processing passes over a request that is not done and keeps it for the next call.
        EXPECT_EQ(g->GetPendingPathRequests().size(), 1u);
        // The newest request is the one pending, so its pointer is still good.
        gMade.back()->mDone = true;
        g->ProcessCompletedPathRequests();
        EXPECT_TRUE(g->GetPendingPathRequests().empty());
        // The route from the first path is still there: two points leave nothing to put in its
        // place.
        EXPECT_EQ(Waypoints(*u1), through);
        EXPECT_EQ(u1->mWaypoints.size(), 1u);
        // A later group path replaces the earlier route.
        gDoneAtOnce = true;
        gRoute = {{5, 5}, {12, 5}, {20, 5}};
        g->RequestGroupPath(5, 5, 20, 5, box);
        // Just (12, 5): the old points (10, 5) and (15, 6) are gone and not put behind or before
        // it.
        EXPECT_EQ(Waypoints(*u1), (std::vector<std::pair<float, float>>{{12, 5}}));
        EXPECT_EQ(Waypoints(*u2), (std::vector<std::pair<float, float>>{{12, 5}}));
        // Requests have to stay pending again, or there would be nothing to cancel below.
        gDoneAtOnce = false;
        gRoute = {{5, 5}, {20, 5}};

        // Cancelling tells the path search; unknown ids do nothing; the
        // destructor cancels what is left.
        g->RequestGroupPath(5, 5, 20, 5, box);
        // The same journey asked for twice gives two requests; they are not merged.
        g->RequestGroupPath(5, 5, 20, 5, box);
        // The older of the two, so a request other than the newest can be picked out by its id.
        g->CancelPathRequest(gMade[gMade.size() - 2]->mId);
        g->CancelPathRequest(12345);
        EXPECT_EQ(gCancelled, 1);
        EXPECT_EQ(g->GetPendingPathRequests().size(), 1u);
    }
    // One cancelled by id and one by the group's destructor.
    EXPECT_EQ(gCancelled, 2);
    // Applied, finished later or cancelled, each way has to end with the request released.
    EXPECT_EQ(FakeRequest::sAlive, 0);
}

TEST_F(Groups, GroupPathWithAFormationGivesEachUnitItsPlace)
{
    gMade.clear();
    ZVGetGroupPathServices().mCreateAutoPathRequest = &CreateFake;
    ZVGetGroupPathServices().mCancelRequest = &CancelFake;
    ZVUnitClass* soldier = MakeClass(10, 5);
    Held g(new ZVGroup(mPlayers[1].get()));
    std::vector<ZVComplexUnit*> units;
    for (int i = 0; i < 4; ++i) {
        units.push_back(Make(soldier, 5, 5.0f + float(i)));
        // Unlike the test before, this one keeps the formation a new group comes with.
        g->AddUnit(units.back());
    }
    ZVGroupPathRequestSortingContainer box;
    box.mKind = 1;
    box.mUnits = units;
    gDoneAtOnce = true;
    gRoute = {{5, 5}, {20, 20}, {30, 30}, {40, 40}};
    g->RequestGroupPath(5, 5, 40, 40, box);
    // Two intermediate points; every unit a distinct place near each.
    std::vector<std::pair<float, float>> firsts;
    for (ZVComplexUnit* u : units) {
        const auto w = Waypoints(*u);
        ASSERT_EQ(w.size(), 2u);
        // A place lies beside the point of the path and not on it, so what is checked is a
        // distance of less than 4 tiles.
        EXPECT_LT(std::hypot(w[0].first - 20, w[0].second - 20), 4.0f);
        EXPECT_LT(std::hypot(w[1].first - 30, w[1].second - 30), 4.0f);
        firsts.push_back(w[0]);
    }
    std::sort(firsts.begin(), firsts.end());
    // std::unique finds equal neighbours only, hence the sorting first; it returns the end when no
    // two units share a place.
    EXPECT_EQ(std::unique(firsts.begin(), firsts.end()), firsts.end());
    // The formation is back where it was.
    EXPECT_EQ(g->GetFormation()->mPosition.GetX(), 0.0f);
    // Applied at once, so the request has to be gone although the group is still alive.
    EXPECT_EQ(FakeRequest::sAlive, 0);
}
