#pragma once
// The casters' analyzers: one per castable power, each rating how well its
// power would serve now. Area powers (volcano, earthquake, fire, plague,
// famine, hurricane) multiply a drawn base by the situation; clustered
// powers add the best single target's rating to a drawn base grown by the
// largest crowd; unit-aimed powers pick the best-rated enemy; self-cast
// powers weigh the caster's own danger.

#include <cstdint>
#include <vector>

#include "halvenmoor/ai/tactics/ZVCPASGUProphet.h"

class ZVAIChokePoint;
struct ZVCPASTargetUnit;

// Whether the caster's unit stands in one of its owner's towns, or in a
// town of a player its owner is hostile to.
bool ZVCPCasterInOwnTown(const ZVComplexUnit& unit);
bool ZVCPCasterInEnemyTown(const ZVComplexUnit& unit);

// The weights of a target's rating; a term of weight 0 is not added.
struct ZVCPASGUPRatingTerms {
    float mExperienceCap = 25.0f;
    float mExperienceWeight = 0.0f;
    float mFamily3 = 0.0f;
    float mKind21 = 0.0f;
    float mFlag23 = 0.0f;
    float mStatsFamily = 0.0f;
    float mFlag0 = 0.0f;
    float mBuilding = 0.0f;
    float mWaterBit = 0.0f;
    float mFlag2Or3 = 0.0f;
    float mNeighbour = 0.0f;
    float mAttacksCaster = 0.0f;
    float mAttacksKeyMember = 0.0f;
    float mStrengthDivisor = 300.0f;
    float mStrengthWeight = 0.0f;
};

// A screen over the sub-group's targets: which records a pass admits.
class ZVCPASGUPCTargetIsUnitSetScreenBase {
public:
    ZVCPASGUPCTargetIsUnitSetScreenBase(ZVCPASGUProphet* caster, const ZVCPASGUProphetCalamityAnalyzerBase* analyzer,
                                        bool useUnitSet)
        : mCaster(caster), mAnalyzer(analyzer), mUseUnitSet(useUnitSet)
    {
    }
    virtual ~ZVCPASGUPCTargetIsUnitSetScreenBase() = default;
    virtual bool Admits(const ZVCPASTargetUnit& record) const;

    ZVCPASGUProphet* mCaster = nullptr;
    const ZVCPASGUProphetCalamityAnalyzerBase* mAnalyzer = nullptr;
    bool mUseUnitSet = true;

protected:
    bool InSet(const ZVComplexUnit& unit) const;
    bool SetOrNoSet(const ZVComplexUnit& unit) const { return !mUseUnitSet || InSet(unit); }
};

#define ZVCP_TARGET_SCREEN(NAME)                                                                                 \
    class NAME : public ZVCPASGUPCTargetIsUnitSetScreenBase {                                                  \
    public:                                                                                                    \
        using ZVCPASGUPCTargetIsUnitSetScreenBase::ZVCPASGUPCTargetIsUnitSetScreenBase;                        \
        bool Admits(const ZVCPASTargetUnit& record) const override;                                            \
    };
ZVCP_TARGET_SCREEN(ZVCPASGUPCTargetIsUnitSetScreenOnlySplashUnits)
ZVCP_TARGET_SCREEN(ZVCPASGUPCTargetIsUnitSetScreenRangedUnits)
ZVCP_TARGET_SCREEN(ZVCPASGUPCTargetIsUnitSetScreenRangedOrSpecialUnits)
ZVCP_TARGET_SCREEN(ZVCPASGUPCTargetIsUnitSetScreenOnlyBuildings)
ZVCP_TARGET_SCREEN(ZVCPASGUPCTargetIsUnitSetScreenOnlyWonders)
ZVCP_TARGET_SCREEN(ZVCPASGUPCTargetIsAttackGroundable)
ZVCP_TARGET_SCREEN(ZVCPASGUPCTargetIsResourceSinkScreen)
#undef ZVCP_TARGET_SCREEN

// Empties the list and appends every admitted record, from the sub-group's
// last target to its first.
void ZVCPCollectScreenedTargets(const ZVCPASGUPCTargetIsUnitSetScreenBase& screen,
                                std::vector<ZVCPASTargetUnit>& out);

// ---- area powers ----
class ZVCPASGUProphetAreaAnalyzerBase : public ZVCPASGUProphetCalamityAnalyzerBase {
public:
    using ZVCPASGUProphetCalamityAnalyzerBase::ZVCPASGUProphetCalamityAnalyzerBase;
    // Few targets against many units, and the caster not hurt: not rated.
    bool ShouldEvaluate() override;
    virtual bool ShouldEvaluateKind() = 0;

protected:
    // The largest positive neighbour count of the targets in the set.
    int32_t LargestCluster() const;
    // Tries the candidates from the end: the first castable becomes the
    // aim (tile and unit).
    ZVComplexUnit* TakeFromEnd(std::vector<ZVCPASTargetUnit>& candidates);
    // The candidate standing on the tile nearest the candidates' centroid
    // when castable, else the first castable from the end.
    ZVComplexUnit* TakeNearestCentroid(std::vector<ZVCPASTargetUnit>& candidates);
    // Splash candidates, else the second screen's, sorted by more
    // neighbours, then farther, and taken from the end.
    ZVComplexUnit* TakeBySplash(const ZVCPASGUPCTargetIsUnitSetScreenBase& second);
};

class ZVCPASGUProphetCalamityAnalyzerVolcano : public ZVCPASGUProphetAreaAnalyzerBase {
public:
    using ZVCPASGUProphetAreaAnalyzerBase::ZVCPASGUProphetAreaAnalyzerBase;
    bool ShouldEvaluateKind() override;
    float Evaluate() override;
    // Splash targets, else every target, reordered by a seed drawn 0 or 1;
    // the last castable one.
    ZVComplexUnit* FindTarget() override;
    // Castable at the choke point's nearest point to the targets' centre
    // (the centre itself inside it), else at one tile of it drawn from the
    // lock-step generator.
    bool IsChokePointCastable(const ZVAIChokePoint& p, const ZVCPAttackSubGroup& s);
};
class ZVCPASGUProphetCalamityAnalyzerEarthquake : public ZVCPASGUProphetAreaAnalyzerBase {
public:
    using ZVCPASGUProphetAreaAnalyzerBase::ZVCPASGUProphetAreaAnalyzerBase;
    bool ShouldEvaluateKind() override;
    float Evaluate() override;
    ZVComplexUnit* FindTarget() override;
};
class ZVCPASGUProphetCalamityAnalyzerFire : public ZVCPASGUProphetAreaAnalyzerBase {
public:
    using ZVCPASGUProphetAreaAnalyzerBase::ZVCPASGUProphetAreaAnalyzerBase;
    bool ShouldEvaluateKind() override;
    float Evaluate() override;
    ZVComplexUnit* FindTarget() override;
};
class ZVCPASGUProphetCalamityAnalyzerPlague : public ZVCPASGUProphetAreaAnalyzerBase {
public:
    using ZVCPASGUProphetAreaAnalyzerBase::ZVCPASGUProphetAreaAnalyzerBase;
    bool ShouldEvaluateKind() override;
    float Evaluate() override;
    ZVComplexUnit* FindTarget() override;

protected:
    float mTownFactor = 0.02f, mCitizenWeight = 0.055f, mNeighbourWeight = 0.15f;
};
class ZVCPASGUProphetCalamityAnalyzerFamine : public ZVCPASGUProphetCalamityAnalyzerPlague {
public:
    ZVCPASGUProphetCalamityAnalyzerFamine(ZVCPASGUProphet* caster, uint32_t powerID, uint32_t calamityID)
        : ZVCPASGUProphetCalamityAnalyzerPlague(caster, powerID, calamityID)
    {
        mTownFactor = 0.05f;
        mCitizenWeight = 0.035f;
        mNeighbourWeight = 0.25f;
    }
};
class ZVCPASGUProphetCalamityAnalyzerHurricane : public ZVCPASGUProphetAreaAnalyzerBase {
public:
    using ZVCPASGUProphetAreaAnalyzerBase::ZVCPASGUProphetAreaAnalyzerBase;
    bool ShouldEvaluateKind() override;
    float Evaluate() override;
    ZVComplexUnit* FindTarget() override;
};

// ---- clustered powers ----
class ZVCPASGUProphetCalamityAnalyzerClusteredUnitBase : public ZVCPASGUProphetCalamityAnalyzerBase {
public:
    ZVCPASGUProphetCalamityAnalyzerClusteredUnitBase(ZVCPASGUProphet* caster, uint32_t powerID, uint32_t calamityID,
                                                     const ZVCPASGUPRatingTerms& terms)
        : ZVCPASGUProphetCalamityAnalyzerBase(caster, powerID, calamityID), mTerms(terms)
    {
    }
    bool ShouldEvaluate() override;
    float Evaluate() override;
    virtual ZVComplexUnit* FindBestEnemy(float& best);
    virtual float ScoreEnemy(const ZVCPASTargetUnit* record);
    virtual float RateEnemy(const ZVCPASTargetUnit* record);

    std::vector<uint32_t> mExcludedCalamities;
    float mNeighbourWeight = 0.0f;
    float mRandomLow = 0.0f;
    float mRandomHigh = 1.0f;
    float mOwnTownFactor = 1.0f;
    float mEnemyTownFactor = 1.0f;
    float mThreshold = 0.0f;
    uint32_t mMinTargets = 0;
    ZVCPASGUPRatingTerms mTerms;

protected:
    // The clustered total turned into a cast on the caster itself.
    float EvaluateAsSelfCast();
};

#define ZVCP_CLUSTERED(NAME)                                                                                     \
    class NAME : public ZVCPASGUProphetCalamityAnalyzerClusteredUnitBase {                                      \
    public:                                                                                                    \
        using ZVCPASGUProphetCalamityAnalyzerClusteredUnitBase::ZVCPASGUProphetCalamityAnalyzerClusteredUnitBase; \
    };
ZVCP_CLUSTERED(ZVCPASGUProphetCalamityAnalyzerFlamingArrows)
ZVCP_CLUSTERED(ZVCPASGUProphetCalamityAnalyzerBarrage)
ZVCP_CLUSTERED(ZVCPASGUProphetCalamityAnalyzerWhirlingThunder)
ZVCP_CLUSTERED(ZVCPASGUProphetCalamityAnalyzerSmokeScreenShot)
ZVCP_CLUSTERED(ZVCPASGUProphetCalamityAnalyzerBioChemicalShot)
ZVCP_CLUSTERED(ZVCPASGUProphetCalamityAnalyzerParalysis)
#undef ZVCP_CLUSTERED

class ZVCPASGUProphetCalamityAnalyzerStampede : public ZVCPASGUProphetCalamityAnalyzerClusteredUnitBase {
public:
    using ZVCPASGUProphetCalamityAnalyzerClusteredUnitBase::ZVCPASGUProphetCalamityAnalyzerClusteredUnitBase;
    float Evaluate() override { return EvaluateAsSelfCast(); }
    float ScoreEnemy(const ZVCPASTargetUnit* record) override;
};
class ZVCPASGUProphetCalamityAnalyzerCharge : public ZVCPASGUProphetCalamityAnalyzerClusteredUnitBase {
public:
    using ZVCPASGUProphetCalamityAnalyzerClusteredUnitBase::ZVCPASGUProphetCalamityAnalyzerClusteredUnitBase;
    bool ShouldEvaluate() override;
    float Evaluate() override { return EvaluateAsSelfCast(); }
    float ScoreEnemy(const ZVCPASTargetUnit* record) override;
};

// ---- unit-aimed and self-cast powers ----
class ZVCPASGUProphetCalamityAnalyzerNegativeMorale : public ZVCPASGUProphetCalamityAnalyzerBase {
public:
    using ZVCPASGUProphetCalamityAnalyzerBase::ZVCPASGUProphetCalamityAnalyzerBase;
    bool ShouldEvaluate() override;
    float Evaluate() override;
    ZVComplexUnit* FindTarget() override;
    virtual ZVComplexUnit* FindBestEnemy(float& best);
    virtual float ScoreEnemy(const ZVComplexUnit* unit);
};
class ZVCPASGUProphetCalamityAnalyzerBoilingOil : public ZVCPASGUProphetCalamityAnalyzerBase {
public:
    using ZVCPASGUProphetCalamityAnalyzerBase::ZVCPASGUProphetCalamityAnalyzerBase;
    bool ShouldEvaluate() override;
    float Evaluate() override;
    bool AcceptsTargetUnit(const ZVComplexUnit& unit) const override;
    virtual ZVComplexUnit* FindBestEnemy(float& best);
    float ScoreEnemy(const ZVCPASTargetUnit& record);
};
// The resource rubbler: aimed at a unit of one of the computer player's
// resource centres (one being gathered by the enemy's citizens, or of an
// active centre, counts more), when the targets hold a resource sink.
class ZVCPASGUProphetCalamityAnalyzerResourceRubbler : public ZVCPASGUProphetCalamityAnalyzerBase {
public:
    using ZVCPASGUProphetCalamityAnalyzerBase::ZVCPASGUProphetCalamityAnalyzerBase;
    bool ShouldEvaluate() override;
    float Evaluate() override;
    virtual ZVComplexUnit* FindBestEnemy(float& best);
};
// The anti-tank and the torpedo powers: the best-rated castable enemy
// (a strong hit by the power's projectile and a wall being broken count
// extra; the torpedo also a ship with cargo); the difficulty level is the
// owner's at construction (1 without one).
class ZVCPASGUProphetCalamityAnalyzerAimedBase : public ZVCPASGUProphetCalamityAnalyzerBase {
public:
    ZVCPASGUProphetCalamityAnalyzerAimedBase(ZVCPASGUProphet* caster, uint32_t powerID, uint32_t calamityID,
                                             float threshold);
    bool ShouldEvaluate() override;
    virtual ZVComplexUnit* FindBestEnemy(float& best);
    virtual float ScoreEnemy(const ZVCPASTargetUnit& record) = 0;

    uint32_t mDifficultyLevel = 1;
    float mThreshold;
};
class ZVCPASGUProphetCalamityAnalyzerPanzerfaust : public ZVCPASGUProphetCalamityAnalyzerAimedBase {
public:
    ZVCPASGUProphetCalamityAnalyzerPanzerfaust(ZVCPASGUProphet* caster, uint32_t powerID, uint32_t calamityID)
        : ZVCPASGUProphetCalamityAnalyzerAimedBase(caster, powerID, calamityID, 0.35f)
    {
    }
    float Evaluate() override;
    float ScoreEnemy(const ZVCPASTargetUnit& record) override;
};
class ZVCPASGUProphetCalamityAnalyzerTorpedoRun : public ZVCPASGUProphetCalamityAnalyzerAimedBase {
public:
    ZVCPASGUProphetCalamityAnalyzerTorpedoRun(ZVCPASGUProphet* caster, uint32_t powerID, uint32_t calamityID)
        : ZVCPASGUProphetCalamityAnalyzerAimedBase(caster, powerID, calamityID, 0.45f)
    {
    }
    float Evaluate() override;
    float ScoreEnemy(const ZVCPASTargetUnit& record) override;
};
class ZVCPASGUProphetCalamityAnalyzerSelfCastBase : public ZVCPASGUProphetCalamityAnalyzerBase {
public:
    ZVCPASGUProphetCalamityAnalyzerSelfCastBase(ZVCPASGUProphet* caster, uint32_t powerID, uint32_t calamityID,
                                                float hurt, float extra)
        : ZVCPASGUProphetCalamityAnalyzerBase(caster, powerID, calamityID), mHurt(hurt), mExtra(extra)
    {
        mNoUnitTarget = 1;
    }
    float Evaluate() override;

protected:
    float mHurt, mExtra;
};
class ZVCPASGUProphetCalamityAnalyzerBanzai : public ZVCPASGUProphetCalamityAnalyzerSelfCastBase {
public:
    ZVCPASGUProphetCalamityAnalyzerBanzai(ZVCPASGUProphet* caster, uint32_t powerID, uint32_t calamityID)
        : ZVCPASGUProphetCalamityAnalyzerSelfCastBase(caster, powerID, calamityID, 0.65f, 0.175f)
    {
    }
    bool ShouldEvaluate() override;
};
class ZVCPASGUProphetCalamityAnalyzerSonar : public ZVCPASGUProphetCalamityAnalyzerSelfCastBase {
public:
    ZVCPASGUProphetCalamityAnalyzerSonar(ZVCPASGUProphet* caster, uint32_t powerID, uint32_t calamityID)
        : ZVCPASGUProphetCalamityAnalyzerSelfCastBase(caster, powerID, calamityID, 0.75f, 0.125f)
    {
    }
    bool ShouldEvaluate() override;
};
class ZVCPASGUProphetCalamityAnalyzerNobleCharge : public ZVCPASGUProphetCalamityAnalyzerBase {
public:
    ZVCPASGUProphetCalamityAnalyzerNobleCharge(ZVCPASGUProphet* caster, uint32_t powerID, uint32_t calamityID)
        : ZVCPASGUProphetCalamityAnalyzerBase(caster, powerID, calamityID)
    {
        mNoUnitTarget = 1;
    }
    bool PrepareSelfCast() override;
    bool ShouldEvaluate() override { return false; }
    float Evaluate() override { return 0.0f; }
};

// Whether a member of the sub-group is casting the calamity at the unit.
bool ZVCPMemberCastsAt(const ZVCPAttackSubGroup& s, uint32_t calamity, const ZVComplexUnit& unit);

// The most neighbours a primary target of the analyzer's sub-group in its
// target set has (0 without a sub-group).
int32_t ZVCPLargestTargetCluster(const ZVCPASGUProphetCalamityAnalyzerBase& a);

// The calamity a power's tech-tree node starts for the unit's owner (0 when
// none).
uint32_t ZVCPPowerCalamityID(const ZVComplexUnit* unit, uint32_t powerID);

// The analyzer the caster's factory builds for the calamity (resolved from
// the power's node when 0), or null for a calamity without one or one the
// calamity manager does not know.
ZVCPASGUProphetCalamityAnalyzerBase* ZVCPCreateProphetAnalyzer(ZVCPASGUProphet* caster, uint32_t powerID,
                                                              uint32_t calamityID);
