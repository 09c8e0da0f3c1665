// The special-powers manager with fixture analyzers: analyzers follow the
// counted items, the difficulty keeps some kinds out, the best score acts
// and the cooldowns space the uses; the record round trip makes nothing.

#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "halvenmoor/ai/strategy/ZVCPSpecialPowersManager.h"
#include "halvenmoor/ai/strategy/tests/CensusFixture.h"
#include "halvenmoor/units/ZVArchive.h"

namespace {

using census::kDrillNode;
using census::kCraftNode;

// Per node: its kind and the score its analyzers give.
std::map<int32_t, int32_t> gKinds;
std::map<int32_t, float> gScores;
int gExecutions = 0;
int gMade = 0;

// An analyzer with no judgement of its own: its score is looked up in gScores at each call, it
// accepts every target and subgroup, and Execute always succeeds. Which analyzer acts therefore
// depends only on the manager's choice.
class FixtureAnalyzer : public ZVCPOneTimeObjectAnalyzerBase {
public:
    using ZVCPOneTimeObjectAnalyzerBase::ZVCPOneTimeObjectAnalyzerBase;
    // operator[] gives 0 for a node without an entry, and a score of 0 never acts.
    float Score(const ZVCPMilitaryAidPackage*, uint32_t, uint32_t) override { return gScores[int32_t(mNodeID)]; }
    bool AcceptsSubGroup(uint32_t, uint32_t) const override { return true; }
    bool AcceptsTarget(const ZVCPMilitaryAidPackage*, uint32_t) const override { return true; }
    void SetParameters(uint32_t minimum, float, float, float) override { mMinimum = minimum; }
    void ResetScore() override { ++mResets; }
    bool Execute() override
    {
        ++gExecutions;
        mUsedUp = 1;
        return true;
    }
    void Update(uint32_t) override { ++mUpdates; }
    ZVCPOTOFamily GetFamily() const override { return ZVCPOTOFamily::Calamity; }
    // One routine both writes and reads the record, so the order of the calls is its layout: the
    // base's fields first, then mUpdates. The other two counters are not kept.
    void Visit(ZVArchive& a) override
    {
        ZVCPOneTimeObjectAnalyzerBase::Visit(a);
        a.I32("mUpdates", mUpdates);
    }

    uint32_t mMinimum = 0;
    int32_t mUpdates = 0;
    int mResets = 0;
};

std::unique_ptr<ZVCPOneTimeObjectAnalyzerBase> MakeFixture(ZVComputerPlayer& player, int32_t kind, uint32_t node,
                                                           uint32_t)
{
    ++gMade;
    return std::make_unique<FixtureAnalyzer>(&player, kind, node);
}

// Stands in for the lookup of a node's kind, so a test can give one node any kind by changing
// gKinds. An unlisted node answers -1, which is no kind.
int32_t KindOf(ZVComputerPlayer&, int32_t node)
{
    auto it = gKinds.find(node);
    return it != gKinds.end() ? it->second : -1;
}

class Powers : public census::Census {
protected:
    void SetUp() override
    {
        census::Census::SetUp();
        if (HasFatalFailure()) return;
        // Both hooks are globals that the manager goes through, so they must be in place before a
        // test refreshes or creates analyzers.
        gZVCPOneTimeAnalyzerFactory = MakeFixture;
        gZVCPOneTimeKindOfNode = KindOf;
        gKinds = {{kDrillNode, 1}, {kCraftNode, 3}};
        gScores = {{kDrillNode, 2.0f}, {kCraftNode, 2.0f}};
        gExecutions = gMade = 0;
        mPlayer->GetParameters().mDifficultySlider = 6;
        // Each draw is logged as "low,high" and answers its top. Delays thus become exact numbers,
        // and a test can also prove that nothing was drawn.
        ZVGetComputerPlayerServices().mRandomBetween = [this](int32_t lo, int32_t hi) {
            mDraws.push_back(std::to_string(lo) + "," + std::to_string(hi));
            return hi;
        };
    }
    void TearDown() override
    {
        // The hooks outlive the fixture; left as they were, later tests in the same program would
        // get fixture analyzers. gtest runs TearDown even after a fatal failure in SetUp, so they
        // are put back then too.
        gZVCPOneTimeAnalyzerFactory = &ZVCPCreateOneTimeObjectAnalyzer;
        gZVCPOneTimeKindOfNode = &ZVCPOneTimeKindOfCalamityNode;
        census::Census::TearDown();
    }
    ZVCPSpecialPowersManager& Manager() { return mPlayer->GetSpecialPowersManager(); }
    // Sets the count of one item in the player's list. A count of 0 erases the entry, and a new
    // item goes to the end, which matters because the manager visits the items from the last.
    void SetItem(int32_t id, uint32_t count)
    {
        auto& items = mPlayer->mCountedItems;
        for (auto it = items.begin(); it != items.end(); ++it)
            if (it->mTechID == id) {
                if (count == 0)
                    items.erase(it);
                else
                    it->mCount = count;
                // The erase above invalidates the iterator, so the loop must not go on after it.
                return;
            }
        if (count != 0) items.push_back({id, count});
    }
    size_t AnalyzersOf(int32_t node) const
    {
        size_t n = 0;
        for (const auto& a : mPlayer->GetSpecialPowersManager().GetCountedAnalyzers()) n += int32_t(a->mNodeID) == node;
        return n;
    }
    std::vector<std::string> mDraws;
};

TEST_F(Powers, AnalyzersFollowTheCountedItems)
{
    SetItem(kDrillNode, 2);
    Manager().RefreshAnalyzers();
    // One analyzer more than the count: 2 items give 3.
    EXPECT_EQ(AnalyzersOf(kDrillNode), 3u);
    SetItem(kDrillNode, 1);
    Manager().RefreshAnalyzers();
    // A falling count first cuts the list below its usual size: from 3 analyzers to 1 for a count
    // of 1. The next refresh, with the count unchanged, fills it up to 1 + 1 = 2.
    EXPECT_EQ(AnalyzersOf(kDrillNode), 1u);
    Manager().RefreshAnalyzers();
    EXPECT_EQ(AnalyzersOf(kDrillNode), 2u);
    SetItem(kDrillNode, 0);
    Manager().RefreshAnalyzers();
    EXPECT_EQ(AnalyzersOf(kDrillNode), 0u);
    // The node keeps its entry with a count of 0; at() would throw if the entry had been dropped.
    EXPECT_EQ(Manager().GetAnalyzerCounts().at(kDrillNode), 0);
    // A huge count is capped.
    SetItem(kDrillNode, 1000);
    Manager().RefreshAnalyzers();
    EXPECT_EQ(AnalyzersOf(kDrillNode), size_t(ZVCPSpecialPowersManager::kMaxAnalyzersPerItem));
}

TEST_F(Powers, LowSlidersNeverMakeTheKeptKinds)
{
    // Kind 1 is the control, made at every slider. The others need slider 3 or more: kind 4 is
    // refused at 1 and 2 and made at 3.
    for (int32_t kind : {4, 6, 12, 22, 33, 34, 36, 37, 1}) {
        SCOPED_TRACE(kind);
        gKinds[kDrillNode] = kind;
        for (int32_t slider : {1, 2, 3}) {
            mPlayer->GetParameters().mDifficultySlider = slider;
            // The returned analyzer is owned by this temporary and destroyed at once, so nothing
            // piles up between the rounds.
            const bool made = Manager().CreateAnalyzer(kDrillNode) != nullptr;
            EXPECT_EQ(made, kind == 1 || slider >= 3) << slider;
        }
    }
    // Kinds outside the table and nodes the tree lacks make nothing.
    gKinds[kDrillNode] = 43;
    EXPECT_EQ(Manager().CreateAnalyzer(kDrillNode), nullptr);
    EXPECT_EQ(Manager().CreateAnalyzer(999999), nullptr);
}

TEST_F(Powers, BestScoreActsAndCooldownsFollow)
{
    struct Case {
        const char* name;
        float drill, craft;
        int wantExecutions;
        int32_t wantKind; // the kind that got a ready time
    };
    const Case cases[] = {
        {"the higher acts", 1.0f, 5.0f, 1, 3},
        // Equal scores: the earlier in the list. Items are visited from the
        // last, so the craft's analyzers come first.
        {"ties go to the earlier", 2.0f, 2.0f, 1, 3},
        {"zero never acts", 0.0f, 0.0f, 0, -1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        mPlayer->mCountedItems.clear();
        // With no items left, this refresh drops the last case's analyzers, so each case starts
        // with freshly made ones.
        Manager().RefreshAnalyzers();
        SetItem(kDrillNode, 1);
        SetItem(kCraftNode, 1);
        Manager().RefreshAnalyzers();
        gScores = {{kDrillNode, c.drill}, {kCraftNode, c.craft}};
        gExecutions = 0;
        // Steps past the cooldowns of the case before: at slider 6 the global delay is at most
        // 90000 and the kind's 30000, both under 100000.
        mTime = 100000 + mTime;
        const uint32_t now = mTime;
        EXPECT_EQ(Manager().UsePower(nullptr, 0, 0), c.wantExecutions != 0);
        EXPECT_EQ(gExecutions, c.wantExecutions);
        if (c.wantKind >= 0) {
            // The draws answer their top: 15 to 30 s for the kind.
            EXPECT_EQ(Manager().GetKindReadyTime(c.wantKind), now + 30000);
            // The kind is not chosen again before then.
            gExecutions = 0;
            EXPECT_FALSE(Manager().UsePower(nullptr, 0, c.wantKind));
        }
    }
}

TEST_F(Powers, GlobalDelayTable)
{
    struct Case {
        int32_t slider, civilization;
        uint32_t want;
    };
    // The top of the draw at slider 6 is 90000; civilisation 3 waits a
    // quarter of it.
    for (const Case& c : {Case{6, 1, 90000}, Case{6, 3, 22500}, Case{3, 1, 320000}, Case{9, 3, 5500}}) {
        mPlayer->GetParameters().mDifficultySlider = c.slider;
        mPlayer->GetTechTree()->mCivilisation = c.civilization;
        mTime = 1000;
        Manager().SetCooldowns(7, 15000, 30000);
        // The second case expects 1000 + 22500 = 23500, earlier than the 91000 left by the first,
        // so each call overwrites the global time and does not keep the later one.
        EXPECT_EQ(Manager().GetGlobalNextPowerTime(), 1000 + c.want) << c.slider << " " << c.civilization;
    }
}

TEST_F(Powers, RecordRoundTripMakesAndDrawsNothing)
{
    SetItem(kDrillNode, 1);
    Manager().RefreshAnalyzers();
    mTime = 5000;
    Manager().SetCooldowns(1, 15000, 30000);
    ZVCPSPMPowersTrackingPackage package;
    package.mSpecializationType = 45;
    Manager().GetTrackingPackages().push_back(package);
    package.mSpecializationType = 7;
    Manager().GetTrackingPackages().push_back(package);
    std::vector<uint8_t> bytes;
    ZVArchive w = ZVArchive::Writer(bytes);
    Manager().Visit(w);
    ASSERT_EQ(w.Result(), 0);
    const uint32_t sum = Manager().GetChecksum();

    ZVCPSpecialPowersManager loaded(*mPlayer);
    // Cleared before the read, so a draw made either by Visit or by OnLoaded would show below.
    mDraws.clear();
    ZVArchive r = ZVArchive::Reader(bytes.data(), bytes.size());
    loaded.Visit(r);
    ASSERT_EQ(r.Result(), 0);
    loaded.OnLoaded();
    EXPECT_TRUE(mDraws.empty());
    EXPECT_EQ(loaded.GetChecksum(), sum);
    EXPECT_EQ(loaded.GetCountedAnalyzers().size(), 2u);
    EXPECT_EQ(loaded.GetKindReadyTime(1), Manager().GetKindReadyTime(1));
    ASSERT_EQ(loaded.GetTrackingPackages().size(), 2u);
    // The test sets only the types. After loading, type 45 has a name of its own, while 7 gets a
    // text built from its number.
    EXPECT_TRUE(loaded.GetTrackingPackages()[0].mName == "PowderKegs");
    EXPECT_TRUE(loaded.GetTrackingPackages()[1].mName == "ZVPCivilizationSpecializationType of 7");
    // Every shorter prefix, the empty one included, must be reported as bad data. A fresh manager
    // takes each cut, so nothing half loaded carries over to the next.
    for (size_t cut = 0; cut < bytes.size(); ++cut) {
        ZVCPSpecialPowersManager m(*mPlayer);
        ZVArchive c = ZVArchive::Reader(bytes.data(), cut);
        m.Visit(c);
        EXPECT_EQ(c.Result(), kzvArchiveBadData) << cut;
    }
}

} // namespace

namespace {

// The manager with the creation table's analyzers: it draws the first
// analysis once per analyzer made and loads them back drawing nothing.
class TablePowers : public Powers {
protected:
    void SetUp() override
    {
        Powers::SetUp();
        // Must follow the base SetUp, which installs the fixture's factory. KindOf stays in place,
        // so gKinds still picks the kind, and the base TearDown restores both hooks.
        gZVCPOneTimeAnalyzerFactory = &ZVCPCreateOneTimeObjectAnalyzer;
    }
};

TEST_F(TablePowers, TheFirstAnalysisIsDrawnOnceAndDeepMiningWaits)
{
    struct Case {
        int32_t kind;
        uint32_t wantDelay;
        const char* wantDraw;
        ZVCPOTOFamily wantFamily;
    } cases[] = {{41, 220000, "11000,220000", ZVCPOTOFamily::Calamity},
                 {1, 0, "0,0", ZVCPOTOFamily::Calamity},
                 {9, 0, "0,0", ZVCPOTOFamily::ActionMessage},
                 {0, 0, "0,0", ZVCPOTOFamily::Empty}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.kind);
        gKinds[kDrillNode] = c.kind;
        mTime = 100;
        mDraws.clear();
        std::unique_ptr<ZVCPOneTimeObjectAnalyzerBase> a = Manager().CreateAnalyzer(kDrillNode);
        ASSERT_NE(a, nullptr);
        EXPECT_EQ(a->GetFamily(), c.wantFamily);
        EXPECT_EQ(a->mKind, c.kind);
        EXPECT_EQ(a->mNodeID, uint32_t(kDrillNode));
        // Kind 41 draws from 11000 to 220000 and gets the top, so its first analysis is due at 100
        // + 220000 = 220100. The others are due at once, at 100.
        EXPECT_EQ(a->mNextAnalysisTime, 100u + c.wantDelay);
        // Exactly one draw per analyzer made, even where the range is "0,0"; skipping the empty
        // range would shift the sequence of draws.
        EXPECT_EQ(mDraws, std::vector<std::string>{c.wantDraw});
    }
}

TEST_F(TablePowers, TheRealAnalyzersComeBackFromTheRecord)
{
    // Kind 22 is one of those kept from low sliders; the fixture's slider of 6 lets it through.
    gKinds = {{kDrillNode, 41}, {kCraftNode, 22}};
    SetItem(kDrillNode, 1);
    SetItem(kCraftNode, 2);
    mTime = 500;
    Manager().RefreshAnalyzers();
    // One more than the count for each item: 2 for the drill and 3 for the craft.
    ASSERT_EQ(Manager().GetCountedAnalyzers().size(), 5u);
    // Gives one analyzer a rest entry, so the comparison below also covers a list that is not
    // empty.
    Manager().GetCountedAnalyzers()[0]->mSubGroupRestUntil = {{7, 900}};
    std::vector<uint8_t> bytes;
    ZVArchive w = ZVArchive::Writer(bytes);
    Manager().Visit(w);
    ASSERT_EQ(w.Result(), 0);

    ZVCPSpecialPowersManager loaded(*mPlayer);
    mDraws.clear();
    ZVArchive r = ZVArchive::Reader(bytes.data(), bytes.size());
    loaded.Visit(r);
    ASSERT_EQ(r.Result(), 0);
    // The reader must use up exactly what the writer produced; bytes left over would mean that the
    // two sides disagree on the layout.
    EXPECT_EQ(r.GetRemaining(), 0u);
    loaded.OnLoaded();
    EXPECT_TRUE(mDraws.empty());
    EXPECT_EQ(loaded.GetChecksum(), Manager().GetChecksum());
    ASSERT_EQ(loaded.GetCountedAnalyzers().size(), 5u);
    for (size_t i = 0; i < 5; ++i) {
        const auto& a = *Manager().GetCountedAnalyzers()[i];
        const auto& b = *loaded.GetCountedAnalyzers()[i];
        EXPECT_EQ(b.GetFamily(), a.GetFamily()) << i;
        EXPECT_EQ(b.mNextAnalysisTime, a.mNextAnalysisTime) << i;
        EXPECT_EQ(b.mWaitsForGlobalTimer, a.mWaitsForGlobalTimer) << i;
        EXPECT_EQ(b.mSubGroupRestUntil, a.mSubGroupRestUntil) << i;
    }
    // A kind outside the table fails the load: the first (node, kind) pair
    // of the drill's analyzers is found and its kind made 43.
    const int32_t pair[2] = {kDrillNode, 41};
    // The search relies on the record holding the node id directly before the kind, as two 32-bit
    // values in the machine's own byte order.
    auto found = std::search(bytes.begin(), bytes.end(), reinterpret_cast<const uint8_t*>(pair),
                             reinterpret_cast<const uint8_t*>(pair) + 8);
    ASSERT_NE(found, bytes.end());
    std::vector<uint8_t> bad = bytes;
    const int32_t outside = kzvcpOneTimeKinds;
    // Offset 4 skips the node id, so only the kind changes and the record keeps its length. The
    // value is the number of kinds, the first one past the table's end.
    std::memcpy(bad.data() + (found - bytes.begin()) + 4, &outside, 4);
    ZVCPSpecialPowersManager refused(*mPlayer);
    ZVArchive rb = ZVArchive::Reader(bad.data(), bad.size());
    refused.Visit(rb);
    EXPECT_EQ(rb.Result(), kzvArchiveBadData);
}

} // namespace
