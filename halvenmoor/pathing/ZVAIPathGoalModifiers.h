#pragma once
// The tile path goal modifiers: the sea modifiers that every water search
// carries (shore tests and shore costs), the modifier that ends a bounded
// search where an attacker reaches its target, and the one that lets walls
// not block. Each reads the map through a terrain view, the shore values
// through the map analysis and, when it has one, the unit's class for the
// terrain test. Bounded modifiers carry a tag the path manager copies.

#include <cstdint>

#include "halvenmoor/pathing/ZVAIContinentManager.h"
#include "halvenmoor/pathing/ZVAIPathGoalModifier.h"
#include "halvenmoor/pathing/ZVAITerrainView.h"

class ZVComplexUnit;
class ZVUnitClassUpgrade;

// Tags of the bounded modifiers.
inline constexpr std::uint32_t kzvModifierTagSea = 1;
inline constexpr std::uint32_t kzvModifierTagEnemyIsAttackable = 2;
inline constexpr std::uint32_t kzvModifierTagWallsDoNotBlock = 4;
inline constexpr std::uint32_t kzvModifierTagBuildRoadway = 5;

// What every modifier here shares: the map, the analysis and the moving
// unit (counted; may be null).
class ZVAIPathGoalModifierBase : public ZVAIPathGoalModifier {
public:
    ZVAIPathGoalModifierBase(const ZVAITerrainView* map, const ZVAIContinentManager* analysis);
    void SetUnit(ZVComplexUnit* unit);
    ZVComplexUnit* GetUnit() const { return mUnit; }
    std::uint32_t GetTag() const { return mTag; }
    // The unit's shore mode: 0 no shore rule, 2 no tile of negative shore
    // value, 3 no tile of non-zero shore value.
    void SetShoreMode(std::uint32_t mode) { mShoreMode = mode; }

    // The tile exists and is no edge tile; its terrain suits the unit (or,
    // without one, the default movement of the modifier).
    bool PassesEdgeAndTerrain(std::uint32_t x, std::uint32_t y) const;
    bool PassesShoreMode(std::uint32_t x, std::uint32_t y) const;
    // Every unit standing on the tile lets the moving unit pass (wall
    // pieces left out when skipWalls is set).
    bool PassesUnits(std::uint32_t x, std::uint32_t y, bool skipWalls = false) const;
    // The moving unit: the modifier's own, else its goal's.
    const ZVComplexUnit* GetMover() const;
    long ShoreValue(std::uint32_t x, std::uint32_t y) const;

protected:
    ~ZVAIPathGoalModifierBase() override;
    virtual bool DefaultTerrain(std::uint32_t terrain) const { return terrain != kzvTerrainWater && terrain != kzvTerrainNine; }

    const ZVAITerrainView* mMap;
    const ZVAIContinentManager* mAnalysis;
    ZVComplexUnit* mUnit = nullptr;
    std::uint32_t mTag = 0;
    std::uint32_t mShoreMode = 0;
};

// What every modifier of a bounded search shares: it hears every end test
// (AcceptNode with the tile just tested) and forgets what one search
// taught it with Reset.
class ZVAIBoundedPathGoalModifierBase : public ZVAIPathGoalModifierBase {
public:
    ZVAIBoundedPathGoalModifierBase(const ZVAITerrainView* map, const ZVAIContinentManager* analysis)
        : ZVAIPathGoalModifierBase(map, analysis)
    {
    }
    bool IsBoundedModifier() const override { return true; }
    void OnEndTest(std::uint32_t x, std::uint32_t y, bool) override { AcceptNode(true, x, y); }
    // The answer for the node on (x, y); a search that ran dry (no node)
    // is accepted.
    virtual bool AcceptNode(bool hasNode, std::uint32_t, std::uint32_t) { return !hasNode; }
    virtual void Reset() {}

protected:
    ~ZVAIBoundedPathGoalModifierBase() override = default;
};

// Water searches: edge, terrain and shore-mode tests; steps cost 10 or 14
// plus the shore value outside the destination rectangle. The tile
// search's modifier; ZVAIBPGModifierSea is the same for bounded searches.
class ZVAIPathGoalModifierSea : public ZVAIPathGoalModifierBase {
public:
    ZVAIPathGoalModifierSea(const ZVAITerrainView* map, const ZVAIContinentManager* analysis);
    bool TestTile(std::uint32_t x, std::uint32_t y, int flag) override;
    std::uint32_t GetStepCost(std::uint32_t fromX, std::uint32_t fromY, std::uint32_t toX, std::uint32_t toY) override;

    // The sea rules, shared by both sea modifiers.
    static bool TestSeaTile(const ZVAIPathGoalModifierBase& modifier, std::uint32_t x, std::uint32_t y);
    static std::uint32_t SeaStepCost(const ZVAIPathGoalModifierBase& modifier, std::uint32_t fromX, std::uint32_t fromY,
                                     std::uint32_t toX, std::uint32_t toY);
    // How far round a step the sea searches look for crowding ships: 2 for
    // a unit of the ninth epoch or later whose owner has reached it (not in
    // a box search, and not a computer player's citizen), else 1.
    static std::int32_t ChooseProbeRadius(const ZVComplexUnit* unit, const ZVAIAStarPathfindingGoalBase* goal);
    void PrepareForUnit(const ZVComplexUnit* unit) override
    {
        if (unit != nullptr) mProbeRadius = ChooseProbeRadius(unit, mGoal);
    }
    std::int32_t GetProbeRadius() const { return mProbeRadius; }
    // A suspended search's reach as its first step chose it (a loaded game).
    void SetProbeRadius(std::int32_t radius) { mProbeRadius = radius; }

protected:
    bool DefaultTerrain(std::uint32_t terrain) const override
    {
        return terrain == kzvTerrainWater || terrain == kzvTerrainShallow;
    }

private:
    std::int32_t mProbeRadius = 1;
};

class ZVAIBPGModifierSea : public ZVAIBoundedPathGoalModifierBase {
public:
    ZVAIBPGModifierSea(const ZVAITerrainView* map, const ZVAIContinentManager* analysis);
    bool TestTile(std::uint32_t x, std::uint32_t y, int) override { return ZVAIPathGoalModifierSea::TestSeaTile(*this, x, y); }
    std::uint32_t GetStepCost(std::uint32_t fromX, std::uint32_t fromY, std::uint32_t toX, std::uint32_t toY) override
    {
        return ZVAIPathGoalModifierSea::SeaStepCost(*this, fromX, fromY, toX, toY);
    }
    void PrepareForUnit(const ZVComplexUnit* unit) override
    {
        if (unit != nullptr) mProbeRadius = ZVAIPathGoalModifierSea::ChooseProbeRadius(unit, mGoal);
    }
    std::int32_t GetProbeRadius() const { return mProbeRadius; }

protected:
    bool DefaultTerrain(std::uint32_t terrain) const override
    {
        return terrain == kzvTerrainWater || terrain == kzvTerrainShallow;
    }

private:
    std::int32_t mProbeRadius = 1;
};

// Ends a bounded search at the first tile within the attacker's range of
// the goal's reference point, which follows the accepted tiles.
class ZVAIBPGModifierEnemyIsAttackableByUnit : public ZVAIBoundedPathGoalModifierBase {
public:
    ZVAIBPGModifierEnemyIsAttackableByUnit(const ZVAITerrainView* map, const ZVAIContinentManager* analysis,
                                           ZVComplexUnit* attacker, ZVComplexUnit* target, float range);
    bool TestTile(std::uint32_t x, std::uint32_t y, int flag) override;
    std::uint32_t GetStepCost(std::uint32_t, std::uint32_t, std::uint32_t, std::uint32_t) override { return 10; }
    // The answer for the node on (x, y) (a search that ran dry: accepted).
    bool AcceptNode(bool hasNode, std::uint32_t x, std::uint32_t y) override;
    ZVComplexUnit* GetTarget() const { return mTarget; }

protected:
    ~ZVAIBPGModifierEnemyIsAttackableByUnit() override;

private:
    ZVComplexUnit* mTarget = nullptr;
    float mAttackRangeSquared;
};

// Walls do not block: edge and terrain tests, and every unit on the tile
// but wall pieces lets the unit pass; 10 or 14 a step.
class ZVAIBPGModifierWallsDoNotBlock : public ZVAIBoundedPathGoalModifierBase {
public:
    ZVAIBPGModifierWallsDoNotBlock(const ZVAITerrainView* map, const ZVAIContinentManager* analysis);
    bool TestTile(std::uint32_t x, std::uint32_t y, int) override
    {
        return PassesEdgeAndTerrain(x, y) && PassesUnits(x, y, true);
    }
    std::uint32_t GetStepCost(std::uint32_t fx, std::uint32_t fy, std::uint32_t tx, std::uint32_t ty) override
    {
        return (fx != tx && fy != ty) ? 14 : 10;
    }
};

// A town's road: the search favours ground a road may run on. Existing road
// costs 3 (4 diagonal), other ground 50 (70), a climb 100 (140); every unit
// on the tile that blocks the mover multiplies the cost by 5. A road runs
// only where the road builder's class (the owner's upgraded values) moves,
// never on water, shallows or terrain 9, trees or units that do not let the
// mover pass.
class ZVAIPathGoalBuildRoadway : public ZVAIBoundedPathGoalModifierBase {
public:
    ZVAIPathGoalBuildRoadway(const ZVAITerrainView* map, const ZVAIContinentManager* analysis,
                             const ZVUnitClassUpgrade* unitClass);
    bool TestTile(std::uint32_t x, std::uint32_t y, int flag) override;
    std::uint32_t GetStepCost(std::uint32_t fromX, std::uint32_t fromY, std::uint32_t toX, std::uint32_t toY) override;
    const ZVUnitClassUpgrade* GetUnitClass() const { return mUnitClass; }

private:
    const ZVUnitClassUpgrade* mUnitClass;  // not owned
};
