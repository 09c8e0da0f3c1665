#pragma once
// The click scene over the running world: the local player's selection and
// diplomacy, the units under the mouse and the tiles of the map, read while
// the caller holds the world read lock. What the graphics thread answers
// (the picks under the mouse, the ray onto the map, the units inside a
// screen band) comes in through its hooks.

#include <functional>
#include <vector>

#include "halvenmoor/uishell/ZVClickScene.h"

class RTSMap;
class RTSPlayer;
class ZVComplexUnit;
class ZVUnit;
class ZVWorld;
class ZVWorldExecution;

// The local player's selection, first member first: the one place the
// interface reads it (the session's message execution holds it).
std::vector<ZVComplexUnit*> ZVUIGetLocalSelectionUnits();
// The message execution of the game being played, which holds the players'
// selections: the game session sets it while it is the current one (null:
// no game, so no selection).
void ZVUISetPlayedExecution(ZVWorldExecution* execution);

class ZVWorldClickScene : public ZVClickScene {
public:
    explicit ZVWorldClickScene(ZVWorld& world);

    // How the interpreters see a unit of the world.
    static ZVClickUnit Describe(const ZVComplexUnit& unit);
    // A simple unit: what its class and state give, without a full record.
    static ZVClickUnit Describe(const ZVUnit& unit);

    uint32_t GetLocalPlayer() const override;
    std::vector<ZVClickUnit> GetSelection() const override;
    std::optional<ZVClickUnit> PickTarget(const GE2DPoint& mouse, bool second) const override;
    std::optional<ZVClickUnit> PickTargetableTarget(const GE2DPoint& mouse) const override;
    std::optional<ZVClickUnit> PickOwn(const GE2DPoint& mouse, bool second) const override;
    bool IsVisibleToLocal(const ZVClickUnit& unit) const override;
    bool IsAtWarWith(uint32_t owner) const override;
    bool IsAllied(uint32_t ownerA, uint32_t ownerB) const override;
    bool PickTile(const GE2DPoint& mouse, bool waterPlane, int32_t& tileX, int32_t& tileY) const override;
    bool IsTileExplored(int32_t tileX, int32_t tileY) const override;
    bool IsTileVisible(int32_t tileX, int32_t tileY) const override;
    std::optional<ZVClickUnit> ResourceOnTile(int32_t tileX, int32_t tileY) const override;
    uint32_t GetCivUnitClass(uint32_t role) const override;
    bool CanWork(const ZVClickUnit& member, const ZVClickUnit& target) const override;
    bool CanHeal(const ZVClickUnit& healer, const ZVClickUnit& patient) const override;
    bool CanRepairByTechnology(const ZVClickUnit& target) const override;
    uint8_t GetMoveOption() const override { return mMoveOption; }
    float GetTerrainHeight(float x, float y) const override;
    std::vector<uint32_t> UnitsInBand(const float band[4], uint32_t classFilter) const override;
    std::vector<uint32_t> EnemiesInBand(const float band[4]) const override;
    GE2DPoint GetMousePosition() const override;
    bool OffersAbility(const ZVClickUnit& unit, int32_t technologyId) const override;
    bool CanUseTechnology(const ZVClickUnit& unit, int32_t technologyId) const override;
    void MarkCommanded(const ZVClickUnit& unit, uint32_t time) const override;

    // The local player's selected units (ZVUIGetLocalSelectionUnits when
    // unset).
    std::function<std::vector<ZVComplexUnit*>()> selection;
    // The unit under the mouse for targets or own units (the unit picker's
    // pick when unset).
    std::function<ZVComplexUnit*(const GE2DPoint& mouse, bool target, bool second)> pick;
    // The tile under the mouse (the main viewport's pick when unset).
    std::function<bool(const GE2DPoint& mouse, bool waterPlane, int32_t& tileX, int32_t& tileY)> tilePick;
    // The units drawn inside a screen band (the unit picker's when unset).
    std::function<std::vector<ZVComplexUnit*>(const float band[4])> unitsInBand;
    // The pointer in window pixels ((0, 0) when unset).
    std::function<GE2DPoint()> mouse;
    // The players by number (the world's by default).
    std::function<RTSPlayer*(uint32_t number)> playerByNumber;
    // The options screen's move byte.
    uint8_t mMoveOption = 0;

private:
    const ZVComplexUnit* Find(const ZVClickUnit& unit) const;
    RTSPlayer* Player(uint32_t number) const;

    ZVWorld& mWorld;
};
