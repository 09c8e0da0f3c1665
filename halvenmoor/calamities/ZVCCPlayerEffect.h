#pragma once
// Two global calamities that act on whole players. The player effect puts
// one unit of each player its relation accepts (seen from the casting
// player) into a contagion group, standing for its player, whose functor
// acts on the player for the calamity's time. Unit espionage lets the
// casting player see every enemy unit for its time (vision mode 7),
// building espionage every enemy building (mode 5).

#include "halvenmoor/calamities/ZVCalamity.h"
#include "halvenmoor/calamities/ZVCalamityClass.h"
#include "halvenmoor/calamities/ZVContagionFunctor.h"
#include "halvenmoor/players/ZVPlayer.h"

class ZVCCPlayerEffect : public ZVGlobalCalamityClass {
public:
    static constexpr int32_t kKind = 28;

    ZVCalamityClass* Clone() const override { return new ZVCCPlayerEffect(*this); }
    void LoadFromRecord(const ZVCalamityTableRecord& record) override;
    ZVContagionFunctor* GetContagionFunctor() const override { return mContagionFunctor.Get(); }
    bool GetRecordsAffliction() const override { return mType != 66 && mType != 92; }
    bool Start(ZVCalamity& calamity) override;
    void Finish(ZVCalamity& calamity) override
    {
        EndEffectsAndSounds(calamity, true);
        DestroyContagionGroup(calamity);
    }
    // A member that changes hands: its old player is represented by another
    // of its units.
    void ReplaceUnit(ZVCalamity& calamity, ZVComplexUnit* oldUnit, ZVComplexUnit* newUnit) override;
    int32_t Update(ZVCalamity& calamity, float dt) override { return AdvanceTime(calamity, dt, -1); }

    ZVFunctorSlot<ZVPlayerEffectFunctor> mContagionFunctor;
};

// The espionages: a special vision mode of the casting player for the
// calamity's time (refused without that player).
class ZVCCEspionage : public ZVGlobalCalamityClass {
public:
    explicit ZVCCEspionage(uint32_t visionMode) : mVisionMode(visionMode) {}
    bool Start(ZVCalamity& calamity) override;
    void Finish(ZVCalamity& calamity) override;
    void ReplaceUnit(ZVCalamity&, ZVComplexUnit*, ZVComplexUnit*) override {}

    uint32_t mVisionMode;
};

// Every enemy unit in sight.
class ZVCCUnitEspionage : public ZVCCEspionage {
public:
    static constexpr int32_t kKind = 27;
    ZVCCUnitEspionage() : ZVCCEspionage(ZVPlayer::kEnemyUnitsVision) {}
    ZVCalamityClass* Clone() const override { return new ZVCCUnitEspionage(*this); }
};

// Every building of the players the casting player is at war with.
class ZVCCBuildingEspionage : public ZVCCEspionage {
public:
    static constexpr int32_t kKind = 26;
    ZVCCBuildingEspionage() : ZVCCEspionage(ZVPlayer::kEnemyBuildingsVision) {}
    ZVCalamityClass* Clone() const override { return new ZVCCBuildingEspionage(*this); }
};
