#pragma once
// What the interface's click and band interpreters read of the world: the
// local player's selection, picks under the mouse, tiles and the diplomacy
// of the local player. Everything is a copy taken when asked, under the
// world read lock the caller holds; the interpreters never change the world.
//
// The game answers through ZVWorldClickScene (over the world, the picker
// and the local player); the tests answer with their own scenes.

#include <bitset>
#include <cstdint>
#include <optional>
#include <vector>

#include "corvane/graphics/GE2DPoint.h"

// One unit as the interpreters see it: its state and the few facts of its
// class that the decisions test.
struct ZVClickUnit {
    uint32_t mID = 0xFFFFFFFFu;
    uint32_t mClassID = 0;
    uint32_t mKind = 0;
    uint32_t mOwner = 0;
    float mHitPoints = 0;
    float mMaxHitPoints = 0;
    float mX = 0, mY = 0, mZ = 0;
    int32_t mTileX = 0, mTileY = 0;
    // The class's command and attribute flags.
    std::bitset<64> mCommandFlags;
    std::bitset<64> mAttributeFlags;
    bool mHasFullRecord = true;
    bool mConstructionComplete = true;
    bool mReady = true;
    // Entered in its owner's per-domain building list.
    bool mRegistered = false;
    bool mIsBuilding = false;
    // A building of the land category (the return-to-base target on land).
    bool mIsLandBuilding = false;
    bool mIsTransport = false;
    bool mHasRallyPoint = false;
    bool mIsGatherable = false;
    // The class is one a command may target at all.
    bool mIsValidTargetClass = true;
    // Bit 0: not a selectable or followable unit of the world.
    uint8_t mInteraction = 0;
    uint32_t mCategory = 0;
    uint32_t mDomain = 1;
    float mMaxVelocity = 0;
    uint32_t mResourceType = 0;
    float mResourceAmount = 0;
    float mGatherRate = 0;
    uint32_t mWorkMode = 0;
    // The unit's state flag that a double-press selection passes on.
    bool mStateFlag = false;
    // The energy that calamities and special attacks spend.
    int32_t mCharge = 0;
    // The scene's own object behind the copy (never read by the
    // interpreters).
    const void* mSource = nullptr;
};

class ZVClickScene {
public:
    virtual ~ZVClickScene() = default;
    virtual uint32_t GetLocalPlayer() const = 0;
    // The local player's selection, first member first.
    virtual std::vector<ZVClickUnit> GetSelection() const = 0;
    // The picker's pick at the mouse: for targets (target screen) or for the
    // local player's units; `second` takes the second pick.
    virtual std::optional<ZVClickUnit> PickTarget(const GE2DPoint& mouse, bool second) const = 0;
    virtual std::optional<ZVClickUnit> PickOwn(const GE2DPoint& mouse, bool second) const = 0;
    // The first target pick at the mouse by the target screen that leaves
    // out units whose class cannot be targeted (a unit behind one may come
    // instead). By default: the target pick, unless its class cannot be
    // targeted.
    virtual std::optional<ZVClickUnit> PickTargetableTarget(const GE2DPoint& mouse) const
    {
        std::optional<ZVClickUnit> target = PickTarget(mouse, false);
        if (target && !target->mIsValidTargetClass) target.reset();
        return target;
    }
    // The local player sees the unit; when not, the remembered image of it
    // that the player keeps (none: the target is dropped).
    virtual bool IsVisibleToLocal(const ZVClickUnit& unit) const = 0;
    virtual std::optional<ZVClickUnit> RememberedImageOf(const ZVClickUnit&) const { return std::nullopt; }
    // Diplomacy of the local player.
    virtual bool IsAtWarWith(uint32_t owner) const = 0;
    virtual bool IsAllied(uint32_t ownerA, uint32_t ownerB) const = 0;
    // The tile exactly under the mouse (terrain, or the water plane).
    virtual bool PickTile(const GE2DPoint& mouse, bool waterPlane, int32_t& tileX, int32_t& tileY) const = 0;
    virtual bool IsTileExplored(int32_t tileX, int32_t tileY) const = 0;
    virtual bool IsTileVisible(int32_t tileX, int32_t tileY) const = 0;
    // The first gatherable resource on a tile.
    virtual std::optional<ZVClickUnit> ResourceOnTile(int32_t tileX, int32_t tileY) const = 0;
    // The local civilisation's unit class of a role.
    virtual uint32_t GetCivUnitClass(uint32_t role) const = 0;
    // The member may work on the target where it stands.
    virtual bool CanWork(const ZVClickUnit& member, const ZVClickUnit& target) const = 0;
    virtual bool CanHeal(const ZVClickUnit& healer, const ZVClickUnit& patient) const = 0;
    // A member's class is among the classes that repair the target's kind.
    virtual bool CanRepairByTechnology(const ZVClickUnit& target) const = 0;
    // The special attack of the member against the target is available.
    virtual bool CanSpecialAttack(const ZVClickUnit&, const ZVClickUnit&) const { return false; }
    // All members are idle gatherers (the common capability record's entry 4).
    virtual bool SelectionIgnoresResources() const { return false; }
    // The one farm around a building that a multi-farmer order takes, if any.
    virtual std::optional<uint32_t> SingleSurroundingFarm(const ZVClickUnit&) const { return std::nullopt; }
    // The special cast on an own unit (calamity 1812) applies.
    virtual bool CanCastOnOwn(const ZVClickUnit&, const ZVClickUnit&) const { return false; }
    // The option byte of the move message (the options screen's choice).
    virtual uint8_t GetMoveOption() const { return 0; }
    // The terrain height at a point, or 0 off the map.
    virtual float GetTerrainHeight(float x, float y) const = 0;
    // The local player's own units inside a screen band (class filter below
    // 2048: only that class), and the enemy units inside it.
    virtual std::vector<uint32_t> UnitsInBand(const float band[4], uint32_t classFilter) const = 0;
    virtual std::vector<uint32_t> EnemiesInBand(const float band[4]) const = 0;
    // The rasterizer's mouse position.
    virtual GE2DPoint GetMousePosition() const = 0;
    // A member offers an ability (its class lists the tech-tree node), and a
    // member is able to use a technology (the node lists its class, or its
    // class values cast it).
    virtual bool OffersAbility(const ZVClickUnit&, int32_t) const { return false; }
    virtual bool CanUseTechnology(const ZVClickUnit&, int32_t) const { return false; }
    // A command click named the unit as its target at a time of the
    // interface's clock: its picture flashes (display state of this machine
    // only; the world's state stays as it is).
    virtual void MarkCommanded(const ZVClickUnit&, uint32_t) const {}
};
