// The map of a running game analysed again: the areas other owners
// registered stay in the area list, every area keeps its serial and the
// serial count goes on, so that on an unchanged map the new analysis is the
// one it replaces.
#include <gtest/gtest.h>

#include <string>
#include <tuple>
#include <vector>

#include "halvenmoor/pathing/ZVAIContinentManager.h"
#include "halvenmoor/pathing/tests/UnitTerrain.h"

using namespace pathtest;

namespace {

// An area of another owner's kind (a town's, a herd's), registered by hand.
struct OwnedArea : ZVAIArea {
    explicit OwnedArea(std::uint32_t kind) { mKind = kind; }
};

// Land with a lake, a wood and a building.
UnitTerrain Ground()
{
    UnitTerrain t = UnitTerrain::FromRows(std::vector<std::string>(40, std::string(40, '.')));
    t.Put(8, 8, 6, '~');
    t.Put(24, 6, 4, 'T');
    t.Put(20, 24, 2, 'A');
    return t;
}

// Every registered area as (kind, key, serial), and the count.
struct Registered {
    std::vector<std::tuple<std::uint32_t, std::uint32_t, std::uint32_t>> entries;
    std::uint32_t next = 0;
};

Registered Registry(const ZVAIContinentManager& m)
{
    ZVAIAreaSerialState s;
    m.CollectAreaSerials(s, true);
    Registered r;
    for (const ZVAIAreaSerialState::Entry& e : s.mEntries) r.entries.emplace_back(e.mKind, e.mKey, e.mSerial);
    r.next = s.mNext;
    return r;
}

} // namespace

// On an unchanged map: the same regions under the same serials, the towns
// and herds still found by theirs, the count where play left it, the
// forests' times kept; the analysis itself is a fresh one's.
TEST(ZVAIAnalysisAgain, OnAnUnchangedMapEveryAreaKeepsItsSerialAndTheOwnersAreasStay)
{
    const UnitTerrain t = Ground();
    ZVAIContinentManager m;
    m.AnalyzeTerrainOnly(t);
    m.Analyze(t);
    OwnedArea town(kzvAreaTown), herd(kzvAreaHerd);
    town.SetSerial(0x40000001u);
    herd.SetSerial(m.TakeNextAreaSerial());
    m.RegisterArea(town);
    m.RegisterArea(herd);
    for (int i = 0; i < 3; ++i) m.TakeNextAreaSerial();
    ZVAIForest* wood = m.GetForestAt(25, 7);
    ASSERT_NE(wood, nullptr);
    wood->mNextAmbientTime = 4321;
    const Registered before = Registry(m);

    m.AnalyzeAgain(t);
    const Registered after = Registry(m);
    EXPECT_EQ(after.entries, before.entries);
    EXPECT_EQ(after.next, before.next);
    EXPECT_EQ(m.FindArea(town.GetSerial()), &town);
    EXPECT_EQ(m.FindArea(herd.GetSerial()), &herd);
    ASSERT_NE(m.GetForestAt(25, 7), nullptr);
    EXPECT_EQ(m.GetForestAt(25, 7)->mNextAmbientTime, 4321u);
    ZVAIContinentManager fresh;
    fresh.AnalyzeTerrainOnly(t);
    fresh.Analyze(t);
    EXPECT_EQ(m.FormatAnalysisDigest(), fresh.FormatAnalysisDigest());
    EXPECT_EQ(m.TakeNextAreaSerial(), before.next + 1);

    // The two passes alone start afresh: the owners register their areas.
    m.AnalyzeTerrainOnly(t);
    m.Analyze(t);
    EXPECT_EQ(m.FindArea(town.GetSerial()), nullptr);
    EXPECT_EQ(m.FindArea(herd.GetSerial()), nullptr);
}

// On a changed map (a second lake, a second wood): the herd keeps the serial
// a new region would have taken from the count, every region is found by
// its own serial, and the count never goes back.
TEST(ZVAIAnalysisAgain, OnAChangedMapTheOwnersAreasKeepTheirSerialsAndNewRegionsTakeOthers)
{
    UnitTerrain t = Ground();
    ZVAIContinentManager m;
    m.AnalyzeTerrainOnly(t);
    m.Analyze(t);
    OwnedArea herd(kzvAreaHerd);
    const std::uint32_t serial = m.TakeNextAreaSerial();
    herd.SetSerial(serial);
    m.RegisterArea(herd);
    const std::uint32_t count = Registry(m).next;
    const std::size_t forests = m.GetForestCount();

    t.Put(28, 28, 5, '~');
    t.Put(4, 30, 3, 'T');
    m.AnalyzeAgain(t);
    EXPECT_EQ(herd.GetSerial(), serial);
    EXPECT_EQ(m.FindArea(serial), &herd);
    EXPECT_EQ(m.GetForestCount(), forests + 1);
    ASSERT_NE(m.GetContinentAt(30, 30), nullptr);
    EXPECT_NE(m.GetContinentAt(30, 30), m.GetContinentAt(10, 10)) << "the new lake is a continent of its own";
    for (std::uint32_t id = 1; id <= m.GetForestCount(); ++id) {
        ZVAIForest* f = m.GetForest(id);
        if (f != nullptr) {
            EXPECT_EQ(m.FindArea(f->GetSerial()), f) << "forest " << id;
        }
    }
    for (long x = 0; x < t.GetWidth(); ++x)
        for (long y = 0; y < t.GetWidth(); ++y) {
            ZVAIContinent* c = m.GetContinentAt(x, y);
            ASSERT_NE(c, nullptr);
            ASSERT_EQ(m.FindArea(c->GetSerial()), c) << x << "," << y;
            ZVAIPathArea* a = m.GetPathAreaAt(x, y);
            if (a != nullptr) {
                ASSERT_EQ(m.FindArea(a->GetSerial()), a) << x << "," << y;
            }
        }
    EXPECT_GE(Registry(m).next, count);
}
