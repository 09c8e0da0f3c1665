#pragma once
// A scenario trigger: a boolean expression over conditions joined to a list
// of effects. The manager asks each trigger, in list order, to check itself;
// one whose expression holds (for its hold time) fires: it draws one group
// of its effects and queues each with its delay.
//
// Both wrapper lists always hold at least one wrapper; the last has operator
// 0 (none) and every other one 1 (AND) or 2 (OR), the operator joining a
// wrapper to the next. The expression binds AND tighter than OR and stops
// early; effect groups are runs of wrappers closed by an OR.

#include <cstdint>
#include <memory>
#include <vector>

#include "corvane/util/UWideString.h"
#include "halvenmoor/scenario/ZVSMStream.h"

class FSFile;
class ZVScenarioManager;

class ZVSMTConditionWrapper {
public:
    // The condition's value (NOT exactly 1 inverts it); continues says
    // whether the expression goes on after it.
    bool Evaluate(ZVScenarioManager& manager, bool& continues) const;
    virtual void Remap(const ZVSMIndexTable& table) { ZVSMRemap(mCondition, table); }
    virtual void ReplaceReference(uint32_t a, uint32_t b) { ZVSMReplace(mCondition, a, b); }
    virtual ~ZVSMTConditionWrapper() = default;

    uint32_t mCondition = 0;
    uint32_t mOperator = 0;
    uint8_t mNot = 0;
};

class ZVSMTEffectWrapper {
public:
    virtual void Remap(const ZVSMIndexTable& table) { ZVSMRemap(mEffect, table); }
    virtual void ReplaceReference(uint32_t a, uint32_t b) { ZVSMReplace(mEffect, a, b); }
    virtual ~ZVSMTEffectWrapper() = default;

    uint32_t mOperator = 0;
    uint32_t mDelay = 0;  // hundredths of a second
    uint32_t mEffect = 0;
};

class ZVSMTrigger {
public:
    static constexpr uint32_t kNone = 0, kAnd = 1, kOr = 2;

    ZVSMTrigger();
    ZVSMTrigger(const ZVSMTrigger& other) : ZVSMTrigger() { *this = other; }
    // Copies everything but the hold start.
    ZVSMTrigger& operator=(const ZVSMTrigger& other);
    virtual ~ZVSMTrigger() = default;

    // One check at scenario time now (ms).
    void Evaluate(float now, ZVScenarioManager& manager);
    // The condition expression alone.
    bool EvaluateConditions(ZVScenarioManager& manager) const;

    // ---- editing (positions from 0) ----
    uint32_t GetConditionCount() const { return uint32_t(mConditions.size()); }
    uint32_t GetEffectCount() const { return uint32_t(mEffects.size()); }
    ZVSMTConditionWrapper* GetConditionWrapper(uint32_t i) const { return i < mConditions.size() ? mConditions[i].get() : nullptr; }
    ZVSMTEffectWrapper* GetEffectWrapper(uint32_t i) const { return i < mEffects.size() ? mEffects[i].get() : nullptr; }
    void SetCondition(uint32_t i, uint8_t negate, uint32_t condition);
    void SetConditionOperator(uint32_t i, uint32_t op);
    void SetEffect(uint32_t i, uint32_t delay, uint32_t effect);
    void SetEffectOperator(uint32_t i, uint32_t op);
    void InsertCondition(uint32_t i);
    void InsertEffect(uint32_t i);
    // Refused (false) for the only wrapper of a list or a position past it.
    bool DeleteCondition(uint32_t i);
    bool DeleteEffect(uint32_t i);
    void SwapConditions(uint32_t i, uint32_t j);
    void SwapEffects(uint32_t i, uint32_t j);
    void CopyConditions(const ZVSMTrigger& other);
    void CopyEffects(const ZVSMTrigger& other);

    bool UsesCondition(uint32_t n) const;
    bool UsesEffect(uint32_t n) const;
    bool UsesObjectInConditions(uint32_t n, const ZVScenarioManager& manager) const;
    bool UsesCameraPath(uint32_t n, const ZVScenarioManager& manager) const;

    virtual void RemapConditions(const ZVSMIndexTable& table);
    virtual void ReplaceConditionReference(uint32_t a, uint32_t b);
    virtual void RemapEffects(const ZVSMIndexTable& table);
    virtual void ReplaceEffectReference(uint32_t a, uint32_t b);

    // The stored form; the check times are stored from 2.12 on.
    long Visit(ZVArchive& a, uint32_t major, uint32_t minor);
    virtual long Load(uint32_t major, uint32_t minor, FSFile& file);
    virtual long Save(uint32_t major, uint32_t minor, FSFile& file);

    UWideString mName;
    UWideString mSecondText;
    std::vector<std::unique_ptr<ZVSMTConditionWrapper>> mConditions;
    std::vector<std::unique_ptr<ZVSMTEffectWrapper>> mEffects;
    float mCheckInterval = 500.0f;
    float mNextCheckTime = 0.0f;
    uint32_t mHoldTime = 0;   // seconds
    uint32_t mHoldStart = 0;  // ms of scenario time; 0 not holding
    uint32_t mSerialNumber = 0;
    uint8_t mActive = 1;
    uint8_t mFired = 0;
    uint8_t mLooping = 0;
    uint8_t mCinematic = 0;
};
