#pragma once
// The military fixture with attack sub-groups: a test kind of land
// sub-group that gathers nothing, members made for the computer player's
// units, scripted draws, and the record written and read through the
// archive at the current version.

#include <gtest/gtest.h>

#include <algorithm>
#include <deque>
#include <map>
#include <memory>
#include <vector>

#include "halvenmoor/ai/strategy/ZVCPCombatManager.h"
#include "halvenmoor/ai/strategy/ZVCPPersonnel.h"
#include "halvenmoor/ai/strategy/ZVCPServices.h"
#include "halvenmoor/ai/strategy/tests/MilitaryFixture.h"
#include "halvenmoor/ai/tactics/ZVCPAttackSubGroup.h"
#include "halvenmoor/ai/tactics/ZVCPAttackSubGroupUnit.h"
#include "halvenmoor/orders/ZVUnitScript.h"
#include "halvenmoor/pathing/ZVAIContinentManager.h"
#include "halvenmoor/pathing/ZVPathManager.h"
#include "halvenmoor/pathing/tests/PathField.h"
#include "halvenmoor/tables/ZVDatabaseTable.h"
#include "halvenmoor/unitclasses/ZVUnitClass.h"
#include "halvenmoor/unitclasses/ZVUnitClassTable.h"
#include "halvenmoor/unitclasses/ZVUnitClassUpgrade.h"
#include "halvenmoor/units/ZVUnit.h"
#include "halvenmoor/tables/ZVSavedGameChecks.h"
#include "halvenmoor/units/ZVArchive.h"
#include "halvenmoor/units/ZVComplexUnit.h"
#include "halvenmoor/world/ZVMap.h"
#include "halvenmoor/world/ZVTile.h"

namespace tactics {

inline constexpr uint32_t kMajor = 2;
// The version the game writes now.
inline constexpr uint32_t kMinor = kzvSaveVersionMinor;
// The family matrix's table.
inline constexpr int32_t kFamilyTable = 9;

// A world map with a tile at every place, so that casts may aim and units
// step anywhere on it.
class FullMap : public ZVMap {
public:
    FullMap() : ZVMap(64, 64, 2, 0)
    {
        for (uint32_t y = 0; y < 64; ++y)
            for (uint32_t x = 0; x < 64; ++x)
                if (GetTileAt(x, y) == nullptr) {
                    mExtraTiles.emplace_back();
                    TileSlot(x, y) = &mExtraTiles.back();
                    mExtraSlots.emplace_back(x, y);
                }
    }
    ~FullMap() override
    {
        for (auto [x, y] : mExtraSlots) TileSlot(x, y) = nullptr;
    }

private:
    std::deque<ZVTile> mExtraTiles;
    std::vector<std::pair<uint32_t, uint32_t>> mExtraSlots;
};

// A land kind for the tests: it gathers the candidates inside the
// rectangle by unit id, units first and buildings (class kind 2) second,
// and adds made-up secondary targets when asked.
class ZVTestLandSubGroup : public ZVCPAttackSubGroup {
public:
    ZVTestLandSubGroup(ZVComputerPlayer* player, int32_t kind = kzvcpSubGroupLand)
        : ZVCPAttackSubGroup(player, nullptr, kind) {}
    void GatherTargets(const U2DRectangle<long>& r, int32_t) override
    {
        mGathered = r;
        std::vector<ZVComplexUnit*> inside;
        for (ZVComplexUnit* u : mCandidates)
            if (u->GetTileX() >= r.left && u->GetTileX() <= r.right && u->GetTileY() >= r.bottom &&
                u->GetTileY() <= r.top)
                inside.push_back(u);
        std::stable_sort(inside.begin(), inside.end(),
                         [](const ZVComplexUnit* a, const ZVComplexUnit* b) { return a->GetID() < b->GetID(); });
        for (ZVComplexUnit* u : inside)
            (u->GetClass()->mKind == 2 ? mSecondaryTargets : mPrimaryTargets).push_back({u->GetID(), 0, 0});
        for (uint32_t i = 0; i < mExtraSecondary; ++i) mSecondaryTargets.push_back({0xFF000000u + i, 0, 0});
    }
    void PlanKindMove() override {}

    std::vector<ZVComplexUnit*> mCandidates;
    uint32_t mExtraSecondary = 0;
    U2DRectangle<long> mGathered;
};

// The fixture classes' behaviour script: the attack state alone, an empty
// record (a member attacks only what a class can fight with).
class AttackStates : public ZVBehaviorStateMap {
public:
    const ZVBehaviorState* FindState(int32_t code) const override { return code == 2016 ? &mRecord : nullptr; }

private:
    ZVBehaviorState mRecord;
};

// Drops a sub-group as its group does: disband, then the last reference.
inline void Discard(ZVCPAttackSubGroup* s)
{
    if (s == nullptr) return;
    s->Disband();
    s->Dereference();
}

class Tactics : public military::Military {
protected:
    void SetUp() override
    {
        military::Military::SetUp();
        if (HasFatalFailure()) return;
        // Open land the map analysis has classified: every tile of the
        // field exists, on one continent.
        gAIContinentManager.Clear();
        gAIContinentManager.AnalyzeTerrainOnly(mField);
        gAIContinentManager.Analyze(mField);
        gPathManager.SetTerrainView(&mField);
        // Every ammunition hits armour type 0 fully (the family matrix's
        // first row), which every fixture class wears.
        const ZVTableInfo* family = ZVFindTableInfo(kFamilyTable);
        ASSERT_NE(family, nullptr);
        ZVTableRecord row(family->mLayout);
        for (uint32_t c = 0; c < 76; ++c) row.SetInt(108 + 4 * c, 100);
        ZVGetTable(kFamilyTable)->Assign({row});
        for (int32_t id : {census::kSoldier, census::kArcher, military::kShip, military::kHovercraft,
                           military::kScout, military::kTower})
            if (ZVUnitClass* c = ZVGetUnitClass(id)) {
                c->mUnitType = 0;
                c->mAmmunitionType = 0;
                // The units' current values: the class's own, standing
                // (a test that moves a unit gives it a speed).
                sUpgrades[id] = std::make_unique<ZVUnitClassUpgrade>(*c);
                sUpgrades[id]->mMaxVelocity = 0.0f;
            }
        ZVGetUnitServices().mGetUpgrade = [](RTSPlayer*, int32_t classId) -> ZVUnitClassUpgrade* {
            const auto found = sUpgrades.find(classId);
            return found != sUpgrades.end() ? found->second.get() : nullptr;
        };
        // The tests drive the attack commander and its groups themselves:
        // the units they place (Add) are not taken by the personnel as the
        // units a computer player gains in a game are.
        mPlayer->GetCombatManager().GetPersonnel().GetPeers().mSuspended = [this] { return mPlacing; };
        ZVCPServices& services = ZVGetComputerPlayerServices();
        services.mRandomUnit = [this] {
            ++mUnitDraws;
            if (mScript.empty()) return 0.5;
            const double v = mScript.front();
            mScript.pop_front();
            return v;
        };
        services.mRandomBetween = [this](int32_t low, int32_t high) {
            ++mIntegerDraws;
            return mTakeHigh ? high : low;
        };
    }
    ZVComplexUnit* Add(int32_t classId, float x = 5.0f, float y = 5.0f)
    {
        mPlacing = true;
        ZVComplexUnit* unit = military::Military::Add(classId, x, y);
        mPlacing = false;
        return unit;
    }
    bool mPlacing = false;
    void TearDown() override
    {
        for (ZVCPAttackSubGroup* s : mSubGroups) Discard(s);
        mSubGroups.clear();
        gPathManager.Reset();
        gPathManager.SetTerrainView(nullptr);
        gAIContinentManager.Clear();
        ZVGetTable(kFamilyTable)->Assign({});
        military::Military::TearDown();
        ZVGetUnitServices().mGetUpgrade = nullptr;
        sUpgrades.clear();
    }

    // The fixture's fighting classes get the attack state (they are made
    // again for every test), so that members may attack.
    static void ScriptAttacks()
    {
        for (int32_t id : {census::kSoldier, census::kArcher, military::kShip, military::kHovercraft,
                           military::kScout, military::kTower})
            if (ZVUnitClass* c = ZVGetUnitClass(id); c != nullptr && c->mBehaviourStates == nullptr)
                c->mBehaviourStates = &sAttackStates;
    }
    // The analysis again after the field changed.
    void Reanalyze()
    {
        gAIContinentManager.Clear();
        gAIContinentManager.AnalyzeTerrainOnly(mField);
        gAIContinentManager.Analyze(mField);
    }
    // A channel of water down column x parts the field in two continents.
    void Channel(long x)
    {
        for (long y = 0; y < mField.mWidth; ++y) mField.Water(x, y);
        Reanalyze();
    }

    ZVTestLandSubGroup& NewSubGroup(int32_t kind = kzvcpSubGroupLand)
    {
        auto* s = new ZVTestLandSubGroup(mPlayer.get(), kind);
        mSubGroups.push_back(s);
        return *s;
    }

    static std::vector<uint8_t> Save(ZVCPAttackSubGroup& s, uint32_t minor = kMinor)
    {
        std::vector<uint8_t> out;
        ZVArchive a = ZVArchive::Writer(out);
        s.Visit(a, kMajor, minor);
        EXPECT_EQ(a.Result(), 0);
        return out;
    }
    // A fresh sub-group of the kind read from the bytes (discarded and null
    // when the read fails; the result goes to `result`).
    ZVTestLandSubGroup* Load(const std::vector<uint8_t>& bytes, size_t size, long& result,
                             int32_t kind = kzvcpSubGroupLand, uint32_t minor = kMinor)
    {
        auto* s = new ZVTestLandSubGroup(mPlayer.get(), kind);
        ZVArchive a = ZVArchive::Reader(bytes.data(), size);
        s->Visit(a, kMajor, minor);
        result = a.Result();
        if (result != 0) {
            Discard(s);
            return nullptr;
        }
        mSubGroups.push_back(s);
        return s;
    }
    static uint32_t Checksum(ZVCPAttackSubGroup& s)
    {
        ESChecksum sum(false);
        s.GetChecksum(sum);
        return uint32_t(sum.GetTotalChecksum());
    }

    pathtest::Field mField{64};
    static inline std::map<int32_t, std::unique_ptr<ZVUnitClassUpgrade>> sUpgrades;
    static inline AttackStates sAttackStates;
    std::deque<double> mScript;
    int mUnitDraws = 0;
    int mIntegerDraws = 0;
    bool mTakeHigh = false;
    std::vector<ZVCPAttackSubGroup*> mSubGroups;
};

} // namespace tactics
