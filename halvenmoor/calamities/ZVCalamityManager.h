#pragma once
// The calamity manager: one process-wide instance that owns the calamity
// classes (one per used row of the calamity table, by table id) and the
// running calamities casting makes. It advances the running calamities once
// a tick, in the order they started, ends those that finish, hands unit
// replacements on, sums them for the checksum and dumps them, and gives its
// list to the saved game.
//
// A test may install a caster (mCaster): the casts then go to it and start
// nothing here.

#include <cstdint>
#include <cstdio>
#include <functional>
#include <map>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "corvane/graphics/GE3DPoint.h"
#include "halvenmoor/calamities/ZVCalamity.h"
#include "halvenmoor/calamities/ZVCalamityClass.h"

class ZVComplexUnit;
class ZVPlayer;

// A zone power's explanation: basic and advanced help string ids.
struct ZVZonePowerRecord {
    int32_t mHelpStringID = 0;
    int32_t mAdvancedHelpStringID = 0;
};

// One cast as the manager receives it.
struct ZVCalamityCast {
    int32_t mTargetKind = 0;
    uint32_t mType = 0;
    uint32_t mCasterID = 0;
    uint32_t mTargetID = 0xFFFFFFFF;
    GE3DPoint mPoint{0, 0, 0};
    uint32_t mPlayerNumber = 0;
};

// Which running calamities a query wants.
class ZVCMActiveCalamityScreenBase {
public:
    virtual ~ZVCMActiveCalamityScreenBase() = default;
    virtual bool Accept(const ZVCalamity& calamity) const = 0;
};

// The calamities that act on one unit: of the class of the id asked for
// (111: every class), aimed at the unit, covering its place, or aimed at its
// tile.
class ZVCMActiveCalamityScreenAffectingUnit : public ZVCMActiveCalamityScreenBase {
public:
    ZVCMActiveCalamityScreenAffectingUnit(uint32_t calamityId, const ZVComplexUnit& unit);
    bool Accept(const ZVCalamity& calamity) const override;

private:
    float mX, mY;
    const ZVComplexUnit& mUnit;
    const ZVCalamityClass* mClass;
};

class ZVCalamityManager {
public:
    static ZVCalamityManager& GetSingleton();
    ZVCalamityManager(const ZVCalamityManager&) = delete;
    ZVCalamityManager& operator=(const ZVCalamityManager&) = delete;
    ~ZVCalamityManager();

    // The classes from the calamity table, whole: a row with a negative id
    // or a kind that builds nothing stays empty. Every running calamity
    // goes first.
    void LoadCalamityClasses();
    // Ends and deletes every running calamity, then deletes the pending
    // ones; the number of pending calamities deleted.
    unsigned DeleteActiveCalamities();
    void DeleteCalamityClasses();
    // Every running calamity (or those of one player) adds, or withdraws,
    // its sight.
    void ApplyAllSight();
    void RemoveAllSight();
    void AddPlayerVision(const ZVPlayer* player);
    void RemovePlayerVision(const ZVPlayer* player);
    unsigned GetActiveCalamityCount() const { return unsigned(mActiveCalamities.size()); }
    // A player's units withdrew, or applied again, their effects on tiles.
    void OnPlayerEffectsWithdrawn(const void* player) { (void)player; }
    void OnPlayerEffectsReapplied(const void* player) { (void)player; }

    // The class of a table id, or null (out of the table, or an empty row).
    const ZVCalamityClass* GetCalamityClass(uint32_t type) const;
    ZVCalamityClass* GetCalamityClassAt(uint32_t type);
    // The table ids that hold a class, ascending.
    std::vector<uint32_t> GetCalamityClassTypes() const
    {
        std::vector<uint32_t> types;
        for (const auto& [type, calamityClass] : mClasses)
            if (calamityClass != nullptr) types.push_back(type);
        return types;
    }
    // The class as T, or null when it is none or not a T.
    template <class T>
    bool FindCalamityClass(uint32_t type, T*& out)
    {
        out = dynamic_cast<T*>(GetCalamityClassAt(type));
        return out != nullptr;
    }
    bool GetCalamityClassOffsetToSave(const ZVCalamityClass* c, uint32_t& index) const;
    bool GetCalamityTargetType(uint32_t type, uint32_t& out) const;
    // A copy of the class goes in at its table id (a fixture of a test).
    void SetCalamityClass(const ZVCalamityClass& calamityClass)
    {
        mClasses[calamityClass.mType].reset(calamityClass.Clone());
    }
    void ClearCalamityClasses() { DeleteCalamityClasses(); }
    // The rows the last LoadCalamityClasses refused, each named with why.
    const std::vector<std::string>& GetRefusedRows() const { return mRefusedRows; }
    // The zone-power table, by power index; null outside it.
    const ZVZonePowerRecord* GetZonePower(uint32_t index) const
    {
        return index < mZonePowers.size() ? &mZonePowers[index] : nullptr;
    }
    void SetZonePowers(std::vector<ZVZonePowerRecord> powers) { mZonePowers = std::move(powers); }

    // The casts; true when the calamity is running. Caster 0xFFFFFFFF is
    // none; any other caster id must name a unit.
    bool CastGlobalCalamity(uint32_t type, uint32_t casterID, uint32_t playerNumber);
    bool CastLocationCalamity(uint32_t type, uint32_t casterID, const GE3DPoint& point, uint32_t playerNumber,
                              uint32_t targetID = 0xFFFFFFFFu);
    bool CastLocationCalamityAtTile(uint32_t type, uint32_t casterID, int32_t tileX, int32_t tileY,
                                    uint32_t playerNumber, uint32_t targetID = 0xFFFFFFFFu);
    bool CastUnitCalamity(uint32_t type, uint32_t casterID, uint32_t targetID, uint32_t playerNumber);
    // Starts a created calamity; when it starts it joins the running list
    // (true), else the caller keeps it.
    bool AddCalamity(ZVCalamity* calamity);
    // A calamity made during Update starts at the next Update.
    void QueueCalamity(ZVCalamity* calamity) { mPendingCalamities.emplace_back(calamity); }
    // The tick (dt in ms): the players' shake flags clear, the pending
    // calamities start, every running calamity's class updates it and those
    // that finish end.
    void Update(float dt);
    bool RemoveCalamity(ZVCalamity* calamity);
    // Kept for the computer player: the same as RemoveCalamity.
    bool RemoveActiveCalamity(ZVCalamity* calamity) { return RemoveCalamity(calamity); }
    void ReplaceUnit(ZVComplexUnit* oldUnit, ZVComplexUnit* newUnit);
    void ReapplyCalamitiesTargeting(const ZVComplexUnit* unit);
    // The running calamities the screen accepts, newest first.
    void GatherActiveCalamities(const ZVCMActiveCalamityScreenBase& screen, std::vector<ZVCalamity*>& out) const;
    // Another running calamity of the same kind that acts on the unit.
    bool FindOtherCalamityAffectingUnit(const ZVCalamity* calamity, const ZVComplexUnit& unit,
                                        ZVCalamity*& out) const;
    void ApplyCalamityClassToPlayer(ZVPlayer* player, uint32_t type);
    void RemoveCalamityClassFromPlayer(ZVPlayer* player, uint32_t type);
    const std::vector<std::unique_ptr<ZVCalamity>>& GetActiveCalamities() const { return mActiveCalamities; }
    ZVCalamity* GetActiveCalamityAt(uint32_t index) const
    {
        return index < mActiveCalamities.size() ? mActiveCalamities[index].get() : nullptr;
    }
    bool GetActiveCalamityIndex(const ZVCalamity* calamity, uint32_t& index) const;
    // The running calamities become the restored list (each reveals its
    // area again).
    void ReplaceActiveCalamities(std::vector<std::unique_ptr<ZVCalamity>> restored);

    uint32_t GetChecksum() const;
    void DumpOutOfSynchInformation(std::FILE* file) const;

    // Set by a test: the casts go to it and start nothing here.
    std::function<bool(const ZVCalamityCast& cast)> mCaster;
    // Set by a test: 0 when a player may cast the calamity without a caster
    // at the tile. Unset, the class's own test answers.
    std::function<int32_t(const ZVCalamityClass& calamity, const void* target, int32_t tileX, int32_t tileY,
                          uint32_t playerNumber)>
        mCanCastWithoutCaster;
    // The class's own test for a player's cast without a caster.
    int32_t CanCastWithoutCaster(const ZVCalamityClass& calamity, const ZVComplexUnit* target, int32_t tileX,
                                 int32_t tileY, uint32_t playerNumber) const;

private:
    ZVCalamityManager() = default;
    bool Forward(int32_t targetKind, uint32_t type, uint32_t casterID, uint32_t targetID, const GE3DPoint& point,
                 uint32_t playerNumber);
    // Starts the calamity; a refused one is cancelled and deleted.
    bool Run(ZVCalamity* calamity);
    // The class refused the start: it undoes the creation.
    static void Discard(ZVCalamity* calamity);
    void EraseCalamity(size_t index);

    std::map<uint32_t, std::unique_ptr<ZVCalamityClass>> mClasses;
    std::vector<ZVZonePowerRecord> mZonePowers;
    std::vector<std::unique_ptr<ZVCalamity>> mActiveCalamities;
    std::vector<std::string> mRefusedRows;
    std::vector<std::unique_ptr<ZVCalamity>> mPendingCalamities;
};
