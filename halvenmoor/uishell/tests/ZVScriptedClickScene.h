/*
 * Answers what click code asks about the game from values a test has set beforehand, with no world
 * behind it. Most queries ignore the point or tile they are given, so a test describes what lies
 * under the click and not where. Ids in the lists are compared with a unit's full mID, which
 * Unit() builds from owner and number. The band query also records the filter it was called with.
 */
#pragma once
// A scripted click scene: its answers are plain members the tests set.

#include <map>
#include <optional>
#include <vector>

#include "halvenmoor/uishell/ZVClickScene.h"

namespace clicktest {

struct Scene : ZVClickScene {
    uint32_t local = 1;
    std::vector<ZVClickUnit> selection;
    std::optional<ZVClickUnit> target, own;
    // Used only for a second pick; while it is empty, a second pick finds the same target as the
    // first.
    std::optional<ZVClickUnit> secondTarget;
    bool tileExact = true;
    int32_t tileX = 5, tileY = 5;
    bool explored = true, visible = true;
    std::optional<ZVClickUnit> resource;
    std::map<uint32_t, bool> war; // owner -> at war (default: owner != local)
    std::vector<uint32_t> hiddenUnits;
    std::vector<uint32_t> workers; // ids that may work on any target
    std::vector<uint32_t> inBand, enemiesInBand;
    uint32_t lastClassFilter = 0;
    GE2DPoint mouse{100, 100};
    float height = 2.0f;
    uint8_t moveOption = 0;

    uint32_t GetLocalPlayer() const override { return local; }
    std::vector<ZVClickUnit> GetSelection() const override { return selection; }
    std::optional<ZVClickUnit> PickTarget(const GE2DPoint&, bool second) const override
    {
        return second && secondTarget ? secondTarget : target;
    }
    std::optional<ZVClickUnit> PickOwn(const GE2DPoint&, bool) const override { return own; }
    bool IsVisibleToLocal(const ZVClickUnit& unit) const override
    {
        for (uint32_t id : hiddenUnits)
            if (id == unit.mID) return false;
        return true;
    }
    bool IsAtWarWith(uint32_t owner) const override
    {
        auto it = war.find(owner);
        // An entry in war wins over the default. With local player 1, owner 2 is at war unless
        // entered as false, and owner 1 is not unless entered as true.
        return it != war.end() ? it->second : owner != local;
    }
    // A player is allied only with itself.
    bool IsAllied(uint32_t a, uint32_t b) const override { return a == b; }
    bool PickTile(const GE2DPoint&, bool, int32_t& x, int32_t& y) const override
    {
        // The coordinates are written even when the pick is reported as not exact.
        x = tileX;
        y = tileY;
        return tileExact;
    }
    bool IsTileExplored(int32_t, int32_t) const override { return explored; }
    bool IsTileVisible(int32_t, int32_t) const override { return visible; }
    std::optional<ZVClickUnit> ResourceOnTile(int32_t, int32_t) const override { return resource; }
    // Gives each role its own class, such as 9003 for role 3, well apart from Unit()'s default of
    // 10.
    uint32_t GetCivUnitClass(uint32_t role) const override { return 9000 + role; }
    bool CanWork(const ZVClickUnit& member, const ZVClickUnit&) const override
    {
        for (uint32_t id : workers)
            if (id == member.mID) return true;
        return false;
    }
    bool CanHeal(const ZVClickUnit&, const ZVClickUnit&) const override { return true; }
    bool CanRepairByTechnology(const ZVClickUnit&) const override { return false; }
    float GetTerrainHeight(float, float) const override { return height; }
    std::vector<uint32_t> UnitsInBand(const float*, uint32_t classFilter) const override
    {
        // The interface makes this query const, hence the cast. The write is valid only while the
        // Scene object itself is not declared const.
        const_cast<Scene*>(this)->lastClassFilter = classFilter;
        return inBand;
    }
    std::vector<uint32_t> EnemiesInBand(const float*) const override { return enemiesInBand; }
    GE2DPoint GetMousePosition() const override { return mouse; }
    uint8_t GetMoveOption() const override { return moveOption; }
};

// Units of the scenes.
inline ZVClickUnit Unit(uint32_t id, uint32_t owner, uint32_t classID = 10, uint32_t kind = 4)
{
    ZVClickUnit u;
    // The owner fills the top byte: Unit(5, 2) gets 0x02000005. The number must fit in 24 bits, or
    // it would run into the owner.
    u.mID = (owner << 24) | id;
    u.mOwner = owner;
    u.mClassID = classID;
    u.mKind = kind;
    u.mHitPoints = u.mMaxHitPoints = 100;
    u.mX = static_cast<float>(id);
    // The half keeps x and y different, so swapped coordinates show up: unit 5 stands at (5, 5.5).
    u.mY = static_cast<float>(id) + 0.5f;
    return u;
}

} // namespace clicktest
