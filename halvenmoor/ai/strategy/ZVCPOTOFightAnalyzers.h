#pragma once
// The one-time powers a computer player uses in a fight: each kind's own
// score of an attack sub-group's fight or of the hostile armies at a town
// an aid package defends, and the target the power then strikes. The
// calamity kinds cast their power without a caster (the weather kind by a
// caster of the player's own); the message kinds run their one-shot order
// at once. A use needs a final score of at least 0.295 after the
// difficulty factor (0.45 for the diplomatic ties).
//
// The analyzers read a sub-group through a view of the few facts they
// score, taken from the player's attack commander (or given by a test).

#include <cstdint>
#include <memory>
#include <vector>

#include "corvane/graphics/U2DPolygon.h"
#include "halvenmoor/ai/strategy/ZVCPOneTimeObjectAnalyzer.h"

class ZVComplexUnit;
class ZVComputerPlayer;
class ZVCPIArmy;
class ZVCPMilitaryAidPackage;
class ZVPlayer;

// What a fight analyzer reads of an attack sub-group.
struct ZVCPOTOSubGroupView {
    uint32_t mID = 0;
    int32_t mMemberCount = 0;
    // The members' units, in member order.
    std::vector<ZVComplexUnit*> mMemberUnits;
    // Its target list: each record's unit (null when gone) and its
    // engagement counter, in list order.
    struct Target {
        ZVComplexUnit* mUnit = nullptr;
        int32_t mEngaged = 0;
    };
    std::vector<Target> mTargets;
    // Targets whose class moves on water.
    uint32_t mNavalTargets = 0;
    // The combat value of its members and that of its targets.
    float mMemberCombat = 0.0f;
    float mTargetCombat = 0.0f;
    // Its mode (the order code), the order's second word and its location.
    int32_t mOrderCode = 0;
    int32_t mOrderWord = 0;
    U2DPoint<long> mOrderLocation{0, 0};
    // The AI family of the classes it holds (0: none).
    uint32_t mAIFamily = 0;
};

// The view of the player's attack sub-group of the serial id; false when it
// has none.
bool ZVCPOTOViewSubGroup(ZVComputerPlayer& player, uint32_t id, ZVCPOTOSubGroupView& out);

// The hostile armies in or near the aided town (best scored last).
void ZVCPOTOGatherArmiesNearAidPackage(const ZVCPMilitaryAidPackage& package, std::vector<ZVCPOTOArmyWrapper>& out,
                                       const ZVCPOneTimeObjectAnalyzerBase* analyzer);
// The units on the map in the army's bounding rectangle that belong to a
// player hostile to the computer player and are no buildings.
std::vector<ZVComplexUnit*> ZVCPOTOHostileUnitsOfArmy(const ZVComputerPlayer& player, const ZVCPIArmy& army);
// Whether the unit's owner is a player (not nature) hostile to the player.
bool ZVCPOTOIsHostileUnit(const ZVComputerPlayer& player, const ZVComplexUnit& unit);
// The intelligence's count of the observed player's military units: the
// sea units alone or all of them.
float ZVCPOTOMilitaryCount(ZVComputerPlayer& player, ZVPlayer* observed, bool seaOnly);

// The terms of a fight score. A weight of 0 leaves its term out.
struct ZVCPOTOFightTerms {
    // The sub-group rule: least members and targets, the targets per
    // member a score needs (0: none) and whether more than two naval
    // targets are needed.
    int32_t mMinMembers = 3;
    int32_t mMinTargets = 1;
    float mRatio = 1.39f;
    bool mNeedsNaval = false;
    // The aid-package rule: the triple of the least hostile units.
    float mCountLow = 0, mCountMid = 0, mCountHigh = 0;
    // random r(lo, hi) x w; min(n / c, 1) x w; min(kills x k, 1) x w;
    // min(enemy / (own + 1), 1) x w (sea units alone with mSeaStrength).
    float mRandomLow = 0.15f, mRandomHigh = 0.75f, mRandomWeight = 0.2f;
    float mCountDivisor = 0, mCountWeight = 0;
    float mKillFactor = 0.025f, mKillWeight = 0.3f;
    float mStrengthWeight = 0.3f;
    bool mSeaStrength = false;
};

// The sum of the terms for the units a fight faces (the kill sum over
// killers), drawing the random term first.
float ZVCPOTOSumFightTerms(ZVComputerPlayer& player, const ZVCPOTOFightTerms& terms,
                           const std::vector<ZVComplexUnit*>& filtered, const std::vector<ZVComplexUnit*>& killers);

// A calamity power scored by the fight rules: the sub-group template
// (table rows) and the aid-package template.
class ZVCPOTOFightAnalyzer : public ZVCPOTOCalamityBasedAnalyzer {
public:
    ZVCPOTOFightAnalyzer(ZVComputerPlayer* player, int32_t kind, uint32_t powerID, uint32_t calamityID,
                         uint32_t recheckInterval, const ZVCPOTOFightTerms& subGroup,
                         const ZVCPOTOFightTerms& package)
        : ZVCPOTOCalamityBasedAnalyzer(player, kind, powerID, calamityID, recheckInterval),
          mSubGroupTerms(subGroup), mPackageTerms(package)
    {
    }
    float EvaluateSubGroup(const ZVCPOTOSubGroupView& subGroup, uint32_t now) override;
    float EvaluateAidPackage(const ZVCPMilitaryAidPackage* package, uint32_t now) override;

    ZVCPOTOFightTerms mSubGroupTerms;
    ZVCPOTOFightTerms mPackageTerms;
    // A package is looked at again after 8000 ms, and after an army was
    // scored after 15000 ms (else 15000 and 35000).
    bool mShortRests = false;

protected:
    // Whether an army is passed over (still counted as examined).
    virtual bool SkipsArmy(const ZVCPIArmy&) const { return false; }
    // Steps d and e of the aid-package template for one army's filtered
    // units (the score after the difficulty factor, the target chosen).
    virtual float ScoreArmyUnits(const std::vector<ZVComplexUnit*>& filtered);
};

// The storm that strikes where the enemy is at sea (land armies passed).
class ZVCPOTOHurricane : public ZVCPOTOFightAnalyzer {
public:
    using ZVCPOTOFightAnalyzer::ZVCPOTOFightAnalyzer;

protected:
    bool SkipsArmy(const ZVCPIArmy& army) const override;
};

// Darkness: never while a nightfall runs; shorter rests, no ratio.
class ZVCPOTONightfall : public ZVCPOTOFightAnalyzer {
public:
    using ZVCPOTOFightAnalyzer::ZVCPOTOFightAnalyzer;
    float EvaluateSubGroup(const ZVCPOTOSubGroupView& subGroup, uint32_t now) override;
    float EvaluateAidPackage(const ZVCPMilitaryAidPackage* package, uint32_t now) override;
};

// Panic strikes units with mana only (at an army only with a unit set).
class ZVCPOTOPanic : public ZVCPOTOFightAnalyzer {
public:
    using ZVCPOTOFightAnalyzer::ZVCPOTOFightAnalyzer;
    void FilterUnits(const std::vector<ZVComplexUnit*>& units, std::vector<ZVComplexUnit*>& out, uint32_t& visible,
                     bool requireVisible, bool countVisible, bool stopCountingAtFirst) override;
    void FilterArmyUnits(const std::vector<ZVComplexUnit*>& units, std::vector<ZVComplexUnit*>& out,
                         uint32_t& visible, bool requireVisible, bool countVisible, bool stopCountingAtFirst) override;
};

// Confusion at an army: a plain draw.
class ZVCPOTOBattlefieldConfusion : public ZVCPOTOFightAnalyzer {
public:
    using ZVCPOTOFightAnalyzer::ZVCPOTOFightAnalyzer;

protected:
    float ScoreArmyUnits(const std::vector<ZVComplexUnit*>& filtered) override;
};

// Rebellion at an army: the share of its most common class (the largest
// count, the lowest class id among equals) and a draw.
class ZVCPOTORebellion : public ZVCPOTOFightAnalyzer {
public:
    using ZVCPOTOFightAnalyzer::ZVCPOTOFightAnalyzer;
    // The most common class of the units and its count (0, 0 for none).
    static std::pair<int32_t, uint32_t> MostCommonClass(const std::vector<ZVComplexUnit*>& units);

protected:
    float ScoreArmyUnits(const std::vector<ZVComplexUnit*>& filtered) override;
};

// The weather power cast by a unit of the player's own within 33 tiles of
// the target.
class ZVCPOTOMeteorology : public ZVCPOTOCalamityBasedAnalyzerWithCaster {
public:
    ZVCPOTOMeteorology(ZVComputerPlayer* player, int32_t kind, uint32_t powerID, uint32_t calamityID,
                       uint32_t recheckInterval, const ZVCPOTOFightTerms& package)
        : ZVCPOTOCalamityBasedAnalyzerWithCaster(player, kind, powerID, calamityID, recheckInterval),
          mPackageTerms(package)
    {
    }
    float EvaluateAidPackage(const ZVCPMilitaryAidPackage* package, uint32_t now) override;
    // The nearest caster of the power's classes that stands in the target
    // tile's region, closer than squared distance 1101.
    ZVComplexUnit* FindCaster() const;

    ZVCPOTOFightTerms mPackageTerms;
};

// The calamity kinds with rules of their own for a sub-group's fight.
class ZVCPOTOArson : public ZVCPOTOCalamityBasedAnalyzer {
public:
    using ZVCPOTOCalamityBasedAnalyzer::ZVCPOTOCalamityBasedAnalyzer;
    float EvaluateSubGroup(const ZVCPOTOSubGroupView& subGroup, uint32_t now) override;
};
class ZVCPOTOInflation : public ZVCPOTOCalamityBasedAnalyzer {
public:
    using ZVCPOTOCalamityBasedAnalyzer::ZVCPOTOCalamityBasedAnalyzer;
    float EvaluateSubGroup(const ZVCPOTOSubGroupView& subGroup, uint32_t now) override;
};
class ZVCPOTOTheForce : public ZVCPOTOCalamityBasedAnalyzer {
public:
    using ZVCPOTOCalamityBasedAnalyzer::ZVCPOTOCalamityBasedAnalyzer;
    float EvaluateSubGroup(const ZVCPOTOSubGroupView& subGroup, uint32_t now) override;
};
class ZVCPOTOBerserker : public ZVCPOTOCalamityBasedAnalyzer {
public:
    using ZVCPOTOCalamityBasedAnalyzer::ZVCPOTOCalamityBasedAnalyzer;
    float EvaluateSubGroup(const ZVCPOTOSubGroupView& subGroup, uint32_t now) override;
    // Targets whose class has the sub-group's AI family.
    static uint32_t CountTargetsMatching(const ZVCPOTOSubGroupView& subGroup);
};
// Struck at a wall's shield or a building the sub-group attacks.
class ZVCPOTOLightningRod : public ZVCPOTOFightAnalyzer {
public:
    using ZVCPOTOFightAnalyzer::ZVCPOTOFightAnalyzer;
    float EvaluateSubGroup(const ZVCPOTOSubGroupView& subGroup, uint32_t now) override;
    // The share of hit points left as a whole number: 1 only at full
    // health, 0 for a unit without a maximum.
    static int32_t WholeHealth(const ZVComplexUnit& unit);
};

// The message kinds: the one-shot order restores the mana (resupply) or the
// hit points (pay raise) of the player's military units, or calls on the
// diplomatic ties.
class ZVCPOTOResupply : public ZVCPOTOActionMessageBasedAnalyzer {
public:
    using ZVCPOTOActionMessageBasedAnalyzer::ZVCPOTOActionMessageBasedAnalyzer;
    float EvaluateSubGroup(const ZVCPOTOSubGroupView& subGroup, uint32_t now) override;
    float EvaluateAidPackage(const ZVCPMilitaryAidPackage* package, uint32_t now) override;

protected:
    virtual int32_t MinimumMembers() const { return 3; }
    // The score of the player's military units (0 unless more than 7).
    virtual float ScoreUnits();
};
class ZVCPOTOPayraise : public ZVCPOTOResupply {
public:
    using ZVCPOTOResupply::ZVCPOTOResupply;

protected:
    int32_t MinimumMembers() const override { return 4; }
    float ScoreUnits() override;
};
class ZVCPOTODiplomaticTies : public ZVCPOTOActionMessageBasedAnalyzer {
public:
    using ZVCPOTOActionMessageBasedAnalyzer::ZVCPOTOActionMessageBasedAnalyzer;
    float EvaluateAidPackage(const ZVCPMilitaryAidPackage* package, uint32_t now) override;
};

// The per-kind analyzer of the calamity and message families (null for a
// kind that keeps its family's plain analyzer).
std::unique_ptr<ZVCPOneTimeObjectAnalyzerBase> ZVCPOTOMakeFightAnalyzer(ZVComputerPlayer& player, int32_t kind,
                                                                        uint32_t powerID, uint32_t calamityID,
                                                                        uint32_t recheckInterval);
