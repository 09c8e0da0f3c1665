// The special-powers manager with fixture analyzers: analyzers follow the
// counted items, the difficulty keeps some kinds out, the best score acts
// and the cooldowns space the uses; the record round trip makes nothing.

#include <gtest/gtest.h>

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

class FixtureAnalyzer : public ZVCPOneTimeAnalyzer {
public:
    float Score(void*, void*, uint32_t) override { return gScores[mNodeID]; }
    bool AcceptsSubGroup(void*, uint32_t) override { return true; }
    bool AcceptsTarget(void*, uint32_t) override { return true; }
    void SetParameters(uint32_t minimum, float, float, float) override { mMinimum = minimum; }
    bool IsAllowedAtDifficulty() const override { return true; }
    void ResetScore() override { ++mResets; }
    bool Execute() override
    {
        ++gExecutions;
        mUsed = 1;
        return true;
    }
    bool IsUsedUp() const override { return mUsed != 0; }
    void Update(uint32_t) override { ++mUpdates; }
    void Visit(ZVArchive& a) override
    {
        a.U8("mUsed", mUsed);
        a.I32("mUpdates", mUpdates);
    }
    uint32_t GetChecksum() const override { return uint32_t(mUpdates) + mUsed; }

    uint32_t mMinimum = 0;
    int32_t mUpdates = 0;
    int mResets = 0;
    uint8_t mUsed = 0;
};

std::unique_ptr<ZVCPOneTimeAnalyzer> MakeFixture(ZVComputerPlayer&, int32_t kind, int32_t node)
{
    ++gMade;
    auto a = std::make_unique<FixtureAnalyzer>();
    a->mKind = kind;
    a->mNodeID = node;
    return a;
}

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
        gZVCPCreateOneTimeObjectAnalyzer = MakeFixture;
        gZVCPOneTimeKindOfNode = KindOf;
        gKinds = {{kDrillNode, 1}, {kCraftNode, 3}};
        gScores = {{kDrillNode, 2.0f}, {kCraftNode, 2.0f}};
        gExecutions = gMade = 0;
        mPlayer->GetParameters().mDifficultySlider = 6;
        ZVGetComputerPlayerServices().mRandomBetween = [this](int32_t lo, int32_t hi) {
            mDraws.push_back(std::to_string(lo) + "," + std::to_string(hi));
            return hi;
        };
    }
    void TearDown() override
    {
        gZVCPCreateOneTimeObjectAnalyzer = nullptr;
        gZVCPOneTimeKindOfNode = nullptr;
        census::Census::TearDown();
    }
    ZVCPSpecialPowersManager& Manager() { return mPlayer->GetSpecialPowersManager(); }
    void SetItem(int32_t id, uint32_t count)
    {
        auto& items = mPlayer->mCountedItems;
        for (auto it = items.begin(); it != items.end(); ++it)
            if (it->mTechID == id) {
                if (count == 0)
                    items.erase(it);
                else
                    it->mCount = count;
                return;
            }
        if (count != 0) items.push_back({id, count});
    }
    size_t AnalyzersOf(int32_t node) const
    {
        size_t n = 0;
        for (const auto& a : mPlayer->GetSpecialPowersManager().GetCountedAnalyzers()) n += a->mNodeID == node;
        return n;
    }
    std::vector<std::string> mDraws;
};

TEST_F(Powers, AnalyzersFollowTheCountedItems)
{
    SetItem(kDrillNode, 2);
    Manager().RefreshAnalyzers();
    EXPECT_EQ(AnalyzersOf(kDrillNode), 3u);
    SetItem(kDrillNode, 1);
    Manager().RefreshAnalyzers();
    EXPECT_EQ(AnalyzersOf(kDrillNode), 1u);
    Manager().RefreshAnalyzers();
    EXPECT_EQ(AnalyzersOf(kDrillNode), 2u);
    SetItem(kDrillNode, 0);
    Manager().RefreshAnalyzers();
    EXPECT_EQ(AnalyzersOf(kDrillNode), 0u);
    EXPECT_EQ(Manager().GetAnalyzerCounts().at(kDrillNode), 0);
    // A huge count is capped.
    SetItem(kDrillNode, 1000);
    Manager().RefreshAnalyzers();
    EXPECT_EQ(AnalyzersOf(kDrillNode), size_t(ZVCPSpecialPowersManager::kMaxAnalyzersPerItem));
}

TEST_F(Powers, LowSlidersNeverMakeTheKeptKinds)
{
    for (int32_t kind : {4, 6, 12, 22, 33, 34, 36, 37, 1}) {
        SCOPED_TRACE(kind);
        gKinds[kDrillNode] = kind;
        for (int32_t slider : {1, 2, 3}) {
            mPlayer->GetParameters().mDifficultySlider = slider;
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
        Manager().RefreshAnalyzers();
        SetItem(kDrillNode, 1);
        SetItem(kCraftNode, 1);
        Manager().RefreshAnalyzers();
        gScores = {{kDrillNode, c.drill}, {kCraftNode, c.craft}};
        gExecutions = 0;
        mTime = 100000 + mTime;
        const uint32_t now = mTime;
        EXPECT_EQ(Manager().UsePower(nullptr, nullptr, 0), c.wantExecutions != 0);
        EXPECT_EQ(gExecutions, c.wantExecutions);
        if (c.wantKind >= 0) {
            // The draws answer their top: 15 to 30 s for the kind.
            EXPECT_EQ(Manager().GetKindReadyTime(c.wantKind), now + 30000);
            // The kind is not chosen again before then.
            gExecutions = 0;
            EXPECT_FALSE(Manager().UsePower(nullptr, nullptr, c.wantKind));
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
    EXPECT_TRUE(loaded.GetTrackingPackages()[0].mName == "PowderKegs");
    EXPECT_TRUE(loaded.GetTrackingPackages()[1].mName == "ZVPCivilizationSpecializationType of 7");
    for (size_t cut = 0; cut < bytes.size(); ++cut) {
        ZVCPSpecialPowersManager m(*mPlayer);
        ZVArchive c = ZVArchive::Reader(bytes.data(), cut);
        m.Visit(c);
        EXPECT_EQ(c.Result(), kzvArchiveBadData) << cut;
    }
}

} // namespace
