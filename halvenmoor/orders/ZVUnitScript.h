#pragma once
// Behaviour scripts. A unit class may name a script ("Unit AI Scripts\NAME.tai"
// on the data search path) that describes its units as a state machine: for
// each state an ordered list of rules; a rule tests one condition or a group
// of conditions and names the state to enter when the test comes out true,
// or false. Scripts are read once per name and shared by every class that
// names it (the script cache below).
//
// Text form: include lines and state blocks. A block is a state name, "{",
// rules and "}"; a rule is a condition (a name, or "anyof(" / "allof(" with
// names separated by single commas or single spaces, closed by ")")
// followed by outcomes true(State), false(State) or remove(). A "/" starts a
// comment that runs to the end of the line. An include reads
// #include("Other.tai"): a bare file name, read only once per chain.
// Whatever cannot be understood becomes code 0 or is skipped; the end of
// the text or an empty token ends the reading, dropping an unfinished rule.
//
// A later single-condition rule on the same condition replaces the earlier
// one in place (or removes it when it names no target), which is how a
// script overrides the scripts it includes.
//
// Conditions are answered per unit: by the test of the unit's current goal
// when its goal class has one, otherwise by the test of the class's kind
// family. ZVBindUnitScriptHandlers ties every condition of every cached
// script to those tests once, after all unit classes are built; from then
// on the cache is read-only, and evaluation allocates nothing and looks
// nothing up by name.

#include <cstdint>
#include <map>
#include <set>
#include <string>
#include <utility>
#include <vector>

#include "corvane/util/UWideString.h"
#include "halvenmoor/orders/ZVUnitGoal.h"
#include "halvenmoor/unitclasses/ZVUnitClass.h"

class ZVComplexUnit;
class ZVUnitAction;
class ZVUnitSingleTriggerHandler;

// The state record a unit points at (its class's script states).
class ZVBehaviorState {
public:
    virtual ~ZVBehaviorState() = default;
};

using ZVConditionTest = ZVUnitGoal::ConditionTest;
// A kind family's or goal class's test for a condition code, or null.
using ZVConditionFinder = ZVConditionTest (*)(uint32_t code);

struct ZVConditionTestRecord {
    ZVConditionTest mTest = nullptr;
    uint8_t mGoalBound = 0; // 1: the test came from a goal class
};

// The tests of one condition for one unit-class kind, by goal type (0 to 15).
class ZVUnitSingleTriggerGoalHandler {
public:
    ZVUnitSingleTriggerGoalHandler() = default;
    ZVUnitSingleTriggerGoalHandler(const ZVUnitSingleTriggerGoalHandler&) = delete;
    ZVUnitSingleTriggerGoalHandler& operator=(const ZVUnitSingleTriggerGoalHandler&) = delete;
    virtual ~ZVUnitSingleTriggerGoalHandler();

    // Goal type 0 sets the default record as given; another type gets a
    // record of its own (goal-bound) holding the test. Types above 15 are
    // refused.
    void SetRecord(const ZVConditionTestRecord& record, int32_t goalType);
    // The type's own record, or the default one.
    const ZVConditionTestRecord& GetRecord(uint32_t goalType) const
    {
        if (mRecords.empty() || goalType - uint32_t(mMinGoal) > uint32_t(mCountLessOne)) return mDefault;
        return *mRecords[goalType - uint32_t(mMinGoal)];
    }
    int16_t GetMinGoal() const { return mMinGoal; }
    int16_t GetMaxGoal() const { return mMaxGoal; }
    bool HasOwnRecord(uint32_t goalType) const { return &GetRecord(goalType) != &mDefault; }

private:
    ZVConditionTestRecord mDefault;
    std::vector<ZVConditionTestRecord*> mRecords; // own records or &mDefault
    int16_t mMinGoal = -1, mMaxGoal = -1;
    int32_t mCountLessOne = -1;
};

// One condition code's tests for every kind (0 to 31); shared by all scripts.
class ZVUnitSingleTriggerHandler {
public:
    explicit ZVUnitSingleTriggerHandler(uint32_t code) : mCode(code) {}
    ZVUnitSingleTriggerHandler(const ZVUnitSingleTriggerHandler&) = delete;
    ZVUnitSingleTriggerHandler& operator=(const ZVUnitSingleTriggerHandler&) = delete;
    virtual ~ZVUnitSingleTriggerHandler();

    // Kinds above 31 (or below 0) are refused.
    void SetRecord(uint32_t code, int32_t kind, const ZVConditionTestRecord& record, int32_t goalType);
    const ZVUnitSingleTriggerGoalHandler* GetGoalHandler(int32_t kind) const
    {
        if (mKinds.empty() || uint32_t(kind - mMinKind) > uint32_t(mMaxKind - mMinKind)) return nullptr;
        return mKinds[size_t(kind - mMinKind)];
    }
    uint32_t GetCode() const { return mCode; }
    int16_t GetMinKind() const { return mMinKind; }
    int16_t GetMaxKind() const { return mMaxKind; }

private:
    std::vector<ZVUnitSingleTriggerGoalHandler*> mKinds; // owned, null where none
    uint32_t mCode = 0;
    int16_t mMinKind = -1, mMaxKind = -1;
};

using ZVConditionPair = std::pair<uint32_t, ZVUnitSingleTriggerHandler*>;

// One rule of a state.
class ZVUnitTrigger {
public:
    virtual ~ZVUnitTrigger() = default;

    // 0 nothing, 1 enter `next`, 2 enter `next` after the unit advances its
    // goal queue (a goal-bound test fired while a move goal stands in front).
    int Evaluate(const ZVComplexUnit& unit, ZVUnitAction*& next) const;

    std::vector<ZVConditionPair> mConditions; // handlers are shared, not owned
    ZVUnitAction* mTrueState = nullptr;
    ZVUnitAction* mFalseState = nullptr;
    uint32_t mTrueCode = 0, mFalseCode = 0; // 0: no target on that side
    bool mAnyOf = true;
    bool mAllOf = false;
};

// One state of a script: its rules in evaluation order.
class ZVUnitAction : public ZVBehaviorState {
public:
    explicit ZVUnitAction(uint32_t code = 0) : mCode(code) {}
    ZVUnitAction(const ZVUnitAction&) = delete;
    ZVUnitAction& operator=(const ZVUnitAction&) = delete;
    ~ZVUnitAction() override;

    // Takes the finished rule: a single-condition rule replaces the earlier
    // single-condition rule on the same condition in place, or removes it
    // (and is dropped) when it names no target; others are appended.
    void AddTrigger(ZVUnitTrigger* rule);
    // The first rule with a non-zero result speaks.
    int Evaluate(const ZVComplexUnit& unit, ZVUnitAction*& next) const;

    // The name of a state code; empty for an unknown code.
    static const UWideString& GetStateName(uint32_t code);

    std::vector<ZVUnitTrigger*> mRules; // owned
    uint32_t mCode = 0;
};

// The parsed form of one script with its includes: states by code, owned.
class ZVUnitStateMap : public ZVBehaviorStateMap {
public:
    ZVUnitStateMap() = default;
    ZVUnitStateMap(const ZVUnitStateMap&) = delete;
    ZVUnitStateMap& operator=(const ZVUnitStateMap&) = delete;
    ~ZVUnitStateMap() override;

    const ZVBehaviorState* FindState(int32_t stateCode) const override;
    ZVUnitAction* Find(uint32_t code) const;
    // The state of the code, created empty when missing.
    ZVUnitAction* Enter(uint32_t code);

    std::map<uint32_t, ZVUnitAction*> mStates;
};

// ---- reading ----

// Reads "Unit AI Scripts\NAME.tai" from the data search path into the map,
// adding states and rules. A missing or unreadable script adds nothing.
void ZVParseUnitScript(const UWideString& name, ZVUnitStateMap& states);
// The same over a text already in memory; includes are read from the data
// search path.
void ZVParseUnitScriptText(const std::string& text, ZVUnitStateMap& states);
// The text with comments removed, white space runs made single spaces and
// every group opener's first ")" written as ",)". The result may be longer
// than the text (at most 2n + 1 characters).
std::string ZVPrepareScriptText(const std::string& text);
// Cuts the next token at the cursor up to a delimiter outside double quotes
// (or the end), moving the cursor past that one delimiter. True for a
// non-empty token.
bool ZVGetNextScriptToken(const char* delimiters, const char*& cursor, std::string& token);

// ---- the cache and the condition handlers ----

struct ZVUnitScriptEntry {
    UWideString mName;
    std::vector<uint32_t> mKinds;          // filled by the binding
    std::vector<ZVUnitClass*> mUsers;      // not owned
    ZVUnitStateMap* mStates = nullptr;     // owned
};

// The script's states, read on first use (targets resolved, an idle state
// 5000 always present); the class is recorded as a user.
ZVUnitStateMap* ZVGetUnitScript(const UWideString& name, ZVUnitClass* user);
// The cached entry of a name, or null.
const ZVUnitScriptEntry* ZVFindUnitScriptEntry(const char* name);
size_t ZVGetUnitScriptCount();
// The handler of a code, created empty on first use.
ZVUnitSingleTriggerHandler* ZVGetConditionHandler(uint32_t code);
// Ties every condition of every cached script to the kinds of its users'
// classes and the goal classes' tests; installs the units' rule evaluation.
void ZVBindUnitScriptHandlers();
// Appends every kind code 0 to 31 whose class type the class is.
void ZVGetUnitClassKinds(const ZVUnitClass& unitClass, std::vector<uint32_t>& kinds);
void ZVFillConditionHandler(uint32_t code, ZVUnitSingleTriggerHandler* handler, const std::set<uint32_t>& kinds);
// Frees every script and handler (at shutdown, or before classes reload).
void ZVFreeUnitScripts();

// The kind families' tests. Setting the finder of a kind sets it for its
// whole family: {0 1 5 13 15 16 23} {2 19} {3 28} {4} {6} {7 17 26} {8}
// {9 11} {10 27} {12} {14} {18} {20} {21} {22} {24} {25} {29 30} {31}.
// Null clears it.
void ZVSetKindConditionFinder(int32_t kind, ZVConditionFinder finder);
ZVConditionFinder ZVGetKindConditionFinder(int32_t kind);
// The goal class's test of a type (through a default goal of the type), or
// null for a type without a class.
ZVConditionTest ZVGetGoalConditionTest(uint8_t goalType, uint32_t code);
