#pragma once
// The game's simple unit: the object behind ambient objects and resources,
// and the base of the full game unit. It adds to the engine unit its class
// and its owner's class values, hit points, a resource, a position and
// heading, the remains cycle, the event effects and status icons attached to
// it, its moves over the map's tiles and its saved form.
//
// Saved form (after the engine unit's; little-endian): resource type i32,
// hit points as a fraction of the maximum f32, resource amount i32, a
// reserved u32, decay state, time left and duration i32, colour (3 f32),
// saved byte, flags, event effects (u32 count; per entry u32 key, u32 use
// count, u32 n, n u32 ids), the flag bit of value 2 again (u8), extra hit
// points i32, u32 icon count and per icon u32 calamity id, u32 area-effect
// template id (from 2.5), u32 count; position (3 f32), heading f32, and
// from 2.2 the saved float. Loading refuses (9) counts above their caps or
// beyond the bytes left, before anything is allocated; a maximum of 0 saves
// the fraction 0, and a fraction that is not a finite number restores 0.
//
// What the unit needs of the world, the players and the effects comes
// through ZVUnitServices, which those install; without them a unit lives
// on no map, has no class values and shows nothing.

#include <atomic>
#include <cstdint>
#include <map>
#include <vector>

#include "corvane/graphics/GE3DPoint.h"
#include "corvane/graphics/GEColor.h"
#include "halvenmoor/units/RTSUnit.h"

class URandom;
class ZVComplexUnit;
class ZVMap;
class ZVUnit;
class ZVUnitClass;
class ZVUnitClassUpgrade;

struct ZVUnitServices {
    ZVMap* mMap = nullptr;
    // The lock-step generator of the simulation (headings of new units).
    URandom* mRandom = nullptr;
    bool mEditorMode = false;
    bool mSecondEditorSwitch = false;
    // The owner's upgrade of a class, or null.
    ZVUnitClassUpgrade* (*mGetUpgrade)(RTSPlayer* owner, int32_t classId) = nullptr;
    // The owner takes or drops its media reference on a class.
    void (*mAcquireClassMedia)(RTSPlayer* owner, int32_t classId, bool viaPreloader) = nullptr;
    void (*mReleaseClassMedia)(RTSPlayer* owner, int32_t classId, bool viaPreloader) = nullptr;
    // The effect-instance manager removes an instance.
    void (*mRemoveEffectInstance)(uint32_t instanceId) = nullptr;
    // Status icon textures of a calamity class or area-effect template.
    void (*mLoadIconTextures)(int32_t calamityId, int32_t templateId) = nullptr;
    void (*mUnloadIconTextures)(int32_t calamityId, int32_t templateId) = nullptr;
    // The unit class takes a status off a unit.
    void (*mRemoveUnitStatus)(ZVUnit& unit, int32_t status) = nullptr;
    // The time the media of a class were last released (milliseconds).
    int32_t (*mNowMs)() = nullptr;
    // The area number of the map analysis's continent at a tile, -1 for none
    // (the path search's analysis installs it).
    int32_t (*mTileAreaNumber)(int32_t tileX, int32_t tileY) = nullptr;
};
ZVUnitServices& ZVGetUnitServices();

struct ZVUnitEventEffect {
    std::vector<uint32_t> mInstanceIds;
    uint32_t mUseCount = 0;
};

struct ZVUSpellIcon {
    int32_t mCalamityId = 0;
    int32_t mTemplateId = 0;
    uint32_t mCount = 0;
};

inline constexpr uint32_t kzvMaxSavedEventEffects = 4096;
inline constexpr uint32_t kzvMaxSavedEffectIds = 4096;
inline constexpr uint32_t kzvMaxSavedIcons = 1024;

class ZVUnit : public RTSUnit {
public:
    // Blank, with a reference count of 0 (Initialize gives it its first).
    ZVUnit();
    ~ZVUnit() override;

    // Engine slots.
    void Remove() override { RemoveFromWorld(0); }
    void CopyStateFrom(RTSUnit& other, uint32_t argument) override;
    void OnAddedToPlayer() override {}
    void AppendShortDescription(UWideString& text) const override;
    void AppendDescription(UWideString& text) const override;
    long Load(uint32_t major, uint32_t minor, FSFile& file) override;
    void ResetToBlank() override;
    void OnRemovedFromPlayer() override {}
    long RepairPointers(uint32_t major, uint32_t minor) override;
    long Save(uint32_t major, uint32_t minor, FSFile& file) override;
    void OnLastReference() override;

    // Slots of the simple unit (the full game unit fills the empty ones).
    virtual void RemoveFromWorld(uint8_t mode);
    virtual void AddSightAt(int32_t, int32_t) {}
    virtual bool IsExhaustedFor(const ZVUnit* asker) const;
    virtual void GetTilePositionF(float& x, float& y) const
    {
        x = float(GetTileX());
        y = float(GetTileY());
    }
    virtual uint32_t ComputeChecksum(uint32_t) const { return 0; }
    virtual float GetAttack() const;
    // Whether the unit shows as another class; a simple unit never does.
    virtual bool IsDisguised() const { return false; }
    virtual void GetPosition2D(float& x, float& y) const
    {
        x = mPosition.GetX();
        y = mPosition.GetY();
    }
    virtual const GE3DPoint& GetPosition3D() const { return mPosition; }
    virtual int32_t GetMaxHitPoints() const;
    // The disguise change of the base unit: with the byte set the data
    // pre-loading thread is asked to load the class's media for the owner,
    // without it the owner takes its media reference on the class at once.
    virtual void ChangeDisguise(uint8_t disguise);
    // The same change by the name a new unit's creation uses: the owner's
    // reference on the class's media, through the pre-loading thread or not.
    void AcquireClassMedia(bool viaPreloader) { ChangeDisguise(viaPreloader ? 1 : 0); }
    virtual void RemoveEventEffect(uint32_t key);
    virtual void RemoveSightAt(int32_t, int32_t) {}
    virtual long RestoreHitPoints();
    virtual void OnMoved(RTSTile*, RTSTile*, float, float, bool) {}
    virtual void MoveSight(int32_t, int32_t, int32_t, int32_t) {}

    // ---- damage, death and remains ----
    // Every hit a unit takes: the damage after the target's and the
    // attacker's modifiers comes off the hit points; the owner is told, the
    // damage stages shown, and a unit left with none dies. attacker may be
    // null; scale lets the difficulty of a computer attacker apply.
    virtual void TakeDamage(ZVUnit* attacker, int32_t damage, uint32_t attackerPlayer, bool extra, bool scale);
    // The death of the unit (with a cause: its death states follow). The
    // simple unit tells its owner; extra is the attacker's id.
    virtual void Die(bool cause, bool removed, bool replaced, bool noSpawn, uint32_t extra);
    void SetHitPoints(int32_t hitPoints, bool withEffects);
    // The damage-stage effects crossed going down from one share of the
    // maximum to another (and removed going up).
    void CreateDamageStageEffects(ZVUnit& stageUnit, float oldShare, float newShare);
    void RemoveDamageStageEffects(ZVUnit& stageUnit, float oldShare, float newShare);
    void ConsumeResource(int32_t amount);
    // After a gatherer's work on this tree: when the forest round it is
    // due, creatures come out of it (fewer, and nearer, for a citizen's
    // work), and the forest waits 125 to 275 s before the next.
    void UpdateForestAfterGathering(const ZVUnit& gatherer);
    void StartDecay(bool watch);
    // Runs the decay clock; false once the unit is gone (or not decaying).
    bool AdvanceDecay(float elapsedMs);
    void RemoveRemains();
    // Creates an event's effects for the unit; kept ones stay under the
    // event kind until removed.
    void CreateEvent(const struct ZVEventCall& call);
    void CreateEvent(uint32_t event, uint32_t variant, ZVUnit* other, bool ownerOnlySound, bool keep);
    // Takes one use of a status (an event-effect key) off the unit, as its
    // class does.
    void RemoveStatus(int32_t status);
    // The tint the unit is drawn with; stored only when it differs.
    void SetTint(const GEColor& tint)
    {
        if (!(mColor == tint)) mColor = tint;
    }
    // Whether units of the class may take this unit as a target.
    bool IsTargetOf(const ZVUnitClass& attackerClass) const;

    void ResetGameState();
    // A simple unit of the class for the owner at (x, y) in map units.
    void Initialize(ZVUnitClass* unitClass, float x, float y, RTSPlayer* owner);
    static ZVUnit* CreateSimpleUnit(ZVUnitClass* unitClass, float x, float y, RTSPlayer* owner);
    static ZVUnit* Create() { return new ZVUnit(); }
    // Moves the unit to a tile and a point; with onMap the tile lists, the
    // sight and the move hook hear of it.
    void MoveOnMap(int32_t tileX, int32_t tileY, float x, float y, float z, bool onMap);

    void AddResourceAmount(int32_t n) { mResourceAmount += n; }
    // Squared tile distance to the other unit: to its tile, or for a
    // footprint of 2 or more to the nearest tile of its border (the first of
    // equal ones); x and y receive that tile.
    int64_t GetDistanceToUnit(const ZVUnit& other, int32_t& x, int32_t& y) const;
    void AddEventEffect(const std::vector<uint32_t>& instanceIds, uint32_t key);
    // RemoveEventEffect for each key, the last first.
    void DropEventEffects(const std::vector<uint32_t>& keys);
    // Removes the instances of a key's entry; the entry and its use count stay.
    void RemoveEventEffectInstances(uint32_t key);
    // Whether the player may take the unit over: it has no hit points left,
    // belongs to another player the claimer does not stand allied with, and
    // its class is not in unit set 176.
    bool IsClaimableBy(const RTSPlayer* player) const;
    // A tile of the unit's footprint widened by the margin whose continent
    // has the area number (x outer, y inner, the first found); the unit's own
    // tile when it stands in that area already, when its class covers one
    // tile, or when no tile does. Without the map analysis, the own tile.
    void FindTileInArea(int32_t area, int32_t margin, int32_t& tileX, int32_t& tileY) const;
    bool HasEffect(uint32_t key) const { return mEventEffects.count(key) != 0; }
    void ClearEventEffects();
    void AddCalamityIcon(int32_t calamityId);
    void AddAreaEffectIcon(int32_t templateId);
    void RemoveCalamityIcon(int32_t calamityId);
    void RemoveAreaEffectIcon(int32_t templateId);
    void ReleaseSpellIcons();

    ZVUnitClass* GetClass() const { return mClass; }
    ZVUnitClassUpgrade* GetStats() const { return mStats; }
    void SetStats(ZVUnitClassUpgrade* stats) { mStats = stats; }
    ZVComplexUnit* GetComplexUnit() const { return mComplexUnit; }

    // The saved fields (after the engine unit's), listed once.
    template <class Archive>
    long VisitSaved(Archive& a, uint32_t major, uint32_t minor);

    std::map<uint32_t, ZVUnitEventEffect> mEventEffects;
    GEColor mColor{1.0f, 1.0f, 1.0f};
    // Set while the unit is blinded.
    uint8_t mBlind = 0;
    std::vector<ZVUSpellIcon> mSpellIcons;
    ZVUnitClass* mClass = nullptr;
    ZVComplexUnit* mComplexUnit = nullptr;
    ZVUnitClassUpgrade* mStats = nullptr;
    int32_t mResourceType = 0;
    int32_t mDecayState = 0;
    uint32_t mExtraValue = 0;
    GE3DPoint mPosition{0, 0, 0};
    float mHeading = 0;
    float mSavedFloat = 0;
    int32_t mHitPoints = 0;
    int32_t mResourceAmount = 0;
    int32_t mDecayDuration = 0;
    int32_t mDecayTimeLeft = 0;
    int32_t mExtraHitPoints = 0;
    int16_t mRenderSlot = -1;
    uint8_t mFlags = 0;
    uint8_t mSavedByte = 0;
    // Set by Load: the hit-point field holds the saved fraction's bits until
    // RestoreHitPoints converts it.
    float mSavedHitPointFraction = 0;
    bool mHitPointsPending = false;
    // When the local player last gave a command on the unit (the interface
    // clock, TMGetTime; 0: never): its picture flashes for a moment. Display
    // state of this machine alone: the interface writes it, the graphics
    // thread reads it; never saved, checksummed or read by the simulation.
    mutable std::atomic<uint32_t> mLastCommandTime{0};

protected:
    // The simple part of a full game unit: a world link, the unit as its own
    // full unit, no move, and no resource, hit points or decay.
    void InitializeComplex(ZVUnitClass* unitClass, RTSPlayer* owner);

private:
    void AddIcon(int32_t calamityId, int32_t templateId);
    void RemoveIcon(int32_t calamityId, int32_t templateId);
};

// The squared distance from the unit's map position to a point (tile units).
inline float ZVGetUnitDistanceToPoint(const ZVUnit& unit, float x, float y)
{
    float ux = 0.0f, uy = 0.0f;
    unit.GetPosition2D(ux, uy);
    return (ux - x) * (ux - x) + (uy - y) * (uy - y);
}
