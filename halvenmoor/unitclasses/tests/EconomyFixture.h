/*
 * Puts a scripted economy behind the service hooks for the length of one test. SetUp resets a
 * single global world and points it at the running fixture, then installs hooks that capture
 * nothing and so reach the tables, switches and fixture through that global. A test fills the
 * tables, runs unit code, and reads back the lists in which some hooks log their calls. TearDown
 * takes the registered classes and the hooks out again before the combat fixture is torn down.
 */
#pragma once
// The combat fixture with the economy's hooks answered from small tables:
// tech-tree nodes by id, a population and cap per player, a creation hook
// that makes units on the fixture's map, and a replacement hook.
#include <map>
#include <vector>

#include "halvenmoor/unitclasses/ZVEconomyServices.h"
#include "halvenmoor/unitclasses/ZVUnitClassTable.h"
#include "halvenmoor/unitclasses/tests/CombatFixture.h"

struct EconomyWorld {
    std::map<int32_t, ZVEconomyNode> mNodes;
    // The hooks read these with operator[], so a player without an entry is added with 0; a cap
    // the test never sets is reported as 0.
    std::map<const RTSPlayer*, int32_t> mPopulation, mCap, mGrownCap, mBlock;
    std::map<const RTSPlayer*, bool> mInstant;
    std::vector<int32_t> mResearched;
    std::vector<std::pair<int32_t, int32_t>> mEvents; // (event, text id)
    std::vector<std::pair<int32_t, float>> mCharges;  // (node, fraction)
    std::vector<ZVComplexUnit*> mCreated;
    std::vector<ZVComplexUnit*> mReplaced;
    bool mPlacementFound = true;
    bool mRefusePayment = false;
    class EconomyFixture* mFixture = nullptr;
};
inline EconomyWorld gEconomy;

class EconomyFixture : public CombatFixture {
protected:
    void SetUp() override
    {
        CombatFixture::SetUp();
        gEconomy = EconomyWorld();
        // Must follow the reset above, which sets this pointer back to null.
        gEconomy.mFixture = this;
        ZVEconomyServices& es = ZVGetEconomyServices();
        es.mGetNode = [](const RTSPlayer*, int32_t id, ZVEconomyNode& out) {
            auto it = gEconomy.mNodes.find(id);
            if (it == gEconomy.mNodes.end()) return false;
            out = it->second;
            return true;
        };
        es.mPopulationBlock = [](const RTSPlayer* p) { return gEconomy.mBlock[p]; };
        es.mInstantBuild = [](const RTSPlayer* p) { return gEconomy.mInstant[p]; };
        es.mResearch = [](RTSPlayer*, int32_t id, bool, ZVComplexUnit&) { gEconomy.mResearched.push_back(id); };
        // Payment only answers yes or no; it deducts and logs nothing.
        es.mPayConstruction = [](RTSPlayer*, ZVComplexUnit&, ZVComplexUnit&, int32_t) { return !gEconomy.mRefusePayment; };
        es.mChargeConstruction = [](RTSPlayer*, int32_t node, float f) { gEconomy.mCharges.emplace_back(node, f); };
        es.mGetPopulation = [](const RTSPlayer* p) { return gEconomy.mPopulation[p]; };
        es.mGetPopulationCap = [](const RTSPlayer* p, bool grown) {
            return grown ? gEconomy.mGrownCap[p] : gEconomy.mCap[p];
        };
        es.mAddPlayerEvent = [](RTSPlayer*, int32_t event, int32_t text, ZVComplexUnit&) {
            gEconomy.mEvents.emplace_back(event, text);
        };
        // Only x and y of the transformation count; its height and rotation are dropped.
        es.mCreateUnit = [](ZVUnitClass& c, const GETransformation& where, RTSPlayer* owner, ZVComplexUnit*) {
            GE3DPoint at;
            where.GetPosition(at);
            ZVComplexUnit* u = gEconomy.mFixture->MakeAt(&c, at.GetX(), at.GetY(), owner);
            gEconomy.mCreated.push_back(u);
            return u;
        };
        es.mFindPlacement = [](ZVComplexUnit& producer, ZVUnitClass&, const GE3DPoint&, bool, GETransformation& out) {
            if (!gEconomy.mPlacementFound) return false;
            out.SetPosition(producer.mLocation.GetX() + 2.0f, producer.mLocation.GetY(), 0.0f);
            return true;
        };
        es.mGetPlayer = [](uint32_t number) -> RTSPlayer* {
            for (auto& p : gEconomy.mFixture->mPlayers)
                if (p->GetPlayerNumber() == number) return p.get();
            return nullptr;
        };
        es.mReplaceUnit = [](ZVComplexUnit& old, ZVUnitClass& by, RTSPlayer* owner) {
            ZVComplexUnit* u = gEconomy.mFixture->MakeAt(&by, old.mLocation.GetX(), old.mLocation.GetY(), owner);
            // The old unit is taken off the map but not destroyed here, so a test can still
            // inspect it through mReplaced.
            old.GetClass()->RemoveFromTile(old);
            old.SetTilePosition(krtsNoTile, krtsNoTile);
            gEconomy.mReplaced.push_back(&old);
            gEconomy.mCreated.push_back(u);
            return u;
        };
        es.mCollectUnitsInRadius = [](const GE3DPoint& c, float r, std::vector<ZVComplexUnit*>& out) {
            for (ZVComplexUnit* u : gEconomy.mFixture->mUnits) {
                const float dx = u->mLocation.GetX() - c.GetX(), dy = u->mLocation.GetY() - c.GetY();
                // Compares squared distances in the plane, edge included: with r = 5 an offset of
                // (3, 4) gives 25 <= 25 and counts. Height is ignored, units on no tile are
                // skipped, and matches are appended to whatever out already holds.
                if (u->GetTile() != nullptr && dx * dx + dy * dy <= r * r) out.push_back(u);
            }
        };
    }
    void TearDown() override
    {
        for (int32_t id : mRegistered) {
            // An id registered twice is listed twice; the first pass nulls its slot, so this check
            // keeps the second from dereferencing again.
            if (ZVUnitClass* c = gUnitClassTable[size_t(id)]) c->Dereference();
            gUnitClassTable[size_t(id)] = nullptr;
        }
        gUnitClassIds.clear();
        ZVGetEconomyServices() = ZVEconomyServices();
        CombatFixture::TearDown();
    }

public:
    // A unit at absolute map coordinates (x, y) for an owner.
    ZVComplexUnit* MakeAt(ZVUnitClass* c, float x, float y, RTSPlayer* owner)
    {
        // An owner that is not among the fixture's players falls back to player 0.
        uint32_t p = 0;
        for (uint32_t i = 0; i < mPlayers.size(); ++i)
            if (mPlayers[i].get() == owner) p = i;
        // Make takes coordinates relative to kOrigin: with an origin of 20, x = 22 is passed as 2.
        return Make(c, x - kOrigin, y - kOrigin, p);
    }
    // A class registered in the class table (production looks it up).
    ZVUnitClass* MakeRegistered(int32_t id, int32_t kind, int32_t hitPoints = 100)
    {
        ZVUnitClass* c = MakeClass(id, kind, hitPoints, 0.0f);
        ZVRegisterUnitClass(c);
        mRegistered.push_back(id);
        return c;
    }
    std::vector<int32_t> mRegistered;
};
