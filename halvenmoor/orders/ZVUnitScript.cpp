/*
 * Turns behaviour script text into maps of states and finds the state a unit's current one leads
 * to. Text is cleaned, cut into tokens and fed to a state machine that builds rules, whose
 * conditions point at handlers shared between scripts by condition code. ZVGetUnitScript caches
 * the outcome by name and resolves target codes to state pointers. ZVBindUnitScriptHandlers has to
 * run after the classes have fetched their scripts and the kind finders are set, because it copies
 * the tests into the handlers. ZVFreeUnitScripts ends the life of scripts and handlers together.
 */
#include "halvenmoor/orders/ZVUnitScript.h"

#include <algorithm>
#include <cstring>
#include <memory>

#include "corvane/file/FSPath.h"
#include "halvenmoor/orders/ZVUnitStateNames.h"
#include "halvenmoor/tables/ZVDataPath.h"
#include "halvenmoor/unitclasses/ZVUnitClassKinds.h"
#include "halvenmoor/units/ZVComplexUnit.h"

// ---- condition handlers ----

ZVUnitSingleTriggerGoalHandler::~ZVUnitSingleTriggerGoalHandler()
{
    // Slots without a record of their own point at the member mDefault, which must not be deleted.
    for (ZVConditionTestRecord* record : mRecords)
        if (record != &mDefault) delete record;
}

// Keeps mRecords as one unbroken run from mMinGoal to mMaxGoal, widening it at either end and
// filling new places with &mDefault. With a run of 4 to 6, type 2 inserts two places in front, and
// type 3 stays on the default. Because those places hold a pointer, a default set later through
// type 0 reaches them too.
void ZVUnitSingleTriggerGoalHandler::SetRecord(const ZVConditionTestRecord& record, int32_t goalType)
{
    if (goalType < 0 || goalType > 15) return;
    if (goalType == 0) {
        mDefault = record;
        return;
    }
    if (mRecords.empty()) {
        mMinGoal = mMaxGoal = int16_t(goalType);
        mRecords.assign(1, &mDefault);
    } else if (goalType < mMinGoal) {
        mRecords.insert(mRecords.begin(), size_t(mMinGoal - goalType), &mDefault);
        mMinGoal = int16_t(goalType);
    } else if (goalType > mMaxGoal) {
        mRecords.insert(mRecords.end(), size_t(goalType - mMaxGoal), &mDefault);
        mMaxGoal = int16_t(goalType);
    }
    // GetRecord compares against this span in unsigned arithmetic, so one test covers both ends.
    // For a run of 6 to 8 the span is 2; type 9 gives 3 and type 4 wraps to a huge number, and
    // both fall back to the default.
    mCountLessOne = mMaxGoal - mMinGoal;
    ZVConditionTestRecord*& slot = mRecords[size_t(goalType - mMinGoal)];
    // A type that already has its own record keeps the object and takes the new test; writing
    // through a slot that still points at mDefault would change the default for the whole kind.
    if (slot != &mDefault) {
        slot->mTest = record.mTest;
        slot->mGoalBound = 1;
    } else {
        slot = new ZVConditionTestRecord{record.mTest, 1};
    }
}

ZVUnitSingleTriggerHandler::~ZVUnitSingleTriggerHandler()
{
    for (ZVUnitSingleTriggerGoalHandler* kind : mKinds) delete kind;
}

// Widens the run of kinds as the goal handler does its goal types, but fills gaps with null. After
// kind 3, adding kind 7 leaves 4 to 6 null, so GetGoalHandler returns null for them and conditions
// on those kinds come out false.
void ZVUnitSingleTriggerHandler::SetRecord(uint32_t code, int32_t kind, const ZVConditionTestRecord& record,
                                           int32_t goalType)
{
    if (kind < 0 || kind >= kzvUnitClassKindCount) return;
    mCode = code;
    if (mKinds.empty()) {
        mMinKind = mMaxKind = int16_t(kind);
        mKinds.assign(1, nullptr);
    } else if (kind < mMinKind) {
        mKinds.insert(mKinds.begin(), size_t(mMinKind - kind), nullptr);
        mMinKind = int16_t(kind);
    } else if (kind > mMaxKind) {
        mKinds.insert(mKinds.end(), size_t(kind - mMaxKind), nullptr);
        mMaxKind = int16_t(kind);
    }
    ZVUnitSingleTriggerGoalHandler*& slot = mKinds[size_t(kind - mMinKind)];
    if (slot == nullptr) slot = new ZVUnitSingleTriggerGoalHandler;
    slot->SetRecord(record, goalType);
}

// ---- rules and states ----

int ZVUnitTrigger::Evaluate(const ZVComplexUnit& unit, ZVUnitAction*& next) const
{
    const ZVUnitClass* unitClass = unit.GetClass();
    // A unit without a class gets kind -1, which lies outside the run of every handler, so each of
    // its conditions fails.
    const int32_t kind = unitClass != nullptr ? unitClass->mKind : -1;
    ZVUnitGoal* current = unit.GetCurrentGoal();
    const uint32_t goalType = current != nullptr ? current->GetType() : 0;
    // True when the current goal is not the first real one. It holds for the whole call, so
    // whichever goal-bound test passes sets the same mark.
    const bool behindMove = current != unit.GetFirstRealGoal();
    int mark = 0;
    auto test = [&](const ZVConditionPair& condition) {
        const ZVUnitSingleTriggerGoalHandler* goals =
            condition.second != nullptr ? condition.second->GetGoalHandler(kind) : nullptr;
        if (goals == nullptr) return false;
        const ZVConditionTestRecord& record = goals->GetRecord(goalType);
        // No test for this kind and goal counts as a false condition, which can still lead to the
        // rule's false target.
        if (record.mTest == nullptr) return false;
        if (!record.mTest(const_cast<ZVComplexUnit*>(&unit), current)) return false;
        // The mark records that a goal-bound test passed, not that the rule came out true. In an
        // allof whose first condition is goal-bound and passes while the second fails, the false
        // outcome still returns 1 or 2 by this mark.
        if (record.mGoalBound == 1) mark = behindMove ? 2 : 1;
        return true;
    };
    bool outcome;
    if (mAllOf) {
        outcome = true;
        // Conditions are tested in script order and the walk stops at the first that decides the
        // group, so later tests are not called.
        for (const ZVConditionPair& c : mConditions)
            if (!test(c)) {
                outcome = false;
                break;
            }
    } else if (mAnyOf) {
        outcome = false;
        for (const ZVConditionPair& c : mConditions)
            if (test(c)) {
                outcome = true;
                break;
            }
    } else {
        return 0;
    }
    const uint32_t code = outcome ? mTrueCode : mFalseCode;
    ZVUnitAction* target = outcome ? mTrueState : mFalseState;
    // The outcome may have no target on its side, or one not resolved yet. The rule then gives 0
    // and leaves next untouched, so the state's following rules get their turn.
    if (code == 0 || target == nullptr) return 0;
    next = target;
    return mark != 0 ? mark : 1;
}

ZVUnitAction::~ZVUnitAction()
{
    for (ZVUnitTrigger* rule : mRules) delete rule;
}

// Takes ownership of the rule and may delete it before returning, so the caller must not use it
// afterwards. A group anyof(A) counts as a single condition like a plain A, while allof(A) has
// mAnyOf false and is simply appended. Replacing B in a state with rules A, B, C gives A, new B,
// C, which matters because the first rule to fire wins.
void ZVUnitAction::AddTrigger(ZVUnitTrigger* rule)
{
    if (rule == nullptr) return;
    if (rule->mAnyOf && rule->mConditions.size() == 1) {
        const bool hasTarget = rule->mTrueCode != 0 || rule->mFalseCode != 0;
        bool replaced = false, removed = false;
        for (size_t i = 0; i < mRules.size();) {
            ZVUnitTrigger* old = mRules[i];
            if (old == rule || !old->mAnyOf || old->mConditions.size() != 1 ||
                old->mConditions[0] != rule->mConditions[0]) {
                ++i;
                continue;
            }
            delete old;
            // The new rule takes the first place it replaces; a second match
            // (none arises from this function) only goes.
            if (hasTarget && !replaced) {
                mRules[i] = rule;
                replaced = true;
                ++i;
            } else {
                // The index stays put here, since erasing moves the next rule into this place.
                mRules.erase(mRules.begin() + std::ptrdiff_t(i));
                removed = !hasTarget || removed;
            }
        }
        // A rule without a target has done its work once it has removed something. If it matched
        // nothing it is appended below; it evaluates to 0, but holds a place that a later rule on
        // the same condition will take.
        if (removed) {
            delete rule;
            return;
        }
        if (replaced) return;
    }
    mRules.push_back(rule);
}

int ZVUnitAction::Evaluate(const ZVComplexUnit& unit, ZVUnitAction*& next) const
{
    for (const ZVUnitTrigger* rule : mRules)
        if (const int result = rule->Evaluate(unit, next); result != 0) return result;
    return 0;
}

ZVUnitStateMap::~ZVUnitStateMap()
{
    for (auto& [code, state] : mStates) delete state;
}

const ZVBehaviorState* ZVUnitStateMap::FindState(int32_t stateCode) const { return Find(uint32_t(stateCode)); }

ZVUnitAction* ZVUnitStateMap::Find(uint32_t code) const
{
    const auto found = mStates.find(code);
    return found != mStates.end() ? found->second : nullptr;
}

ZVUnitAction* ZVUnitStateMap::Enter(uint32_t code)
{
    // The map holds pointers to separately allocated states, so a state keeps its address as more
    // are entered. Rules depend on this for their target pointers.
    ZVUnitAction*& slot = mStates[code];
    if (slot == nullptr) slot = new ZVUnitAction(code);
    return slot;
}

// ---- reading ----

namespace {

bool IsSpace(char c) { return c == '\r' || c == '\n' || c == ' ' || c == '\t'; }

// The names of the scripts being read, outermost first: an include of one
// of them is skipped.
thread_local std::vector<std::string> tReading;

// The name between "(" and the first ")" after it (to the end without one).
std::string BracketName(const std::string& token, size_t open)
{
    // The caller passes the position just after the bracket. For "true(Attack)" that is 5, the
    // closing bracket is at 11, and the six characters between them are the name.
    const size_t close = token.find(')', open);
    return token.substr(open, close == std::string::npos ? std::string::npos : close - open);
}

// The bare script name of #include("NAME.tai"), or empty when the line is
// not exactly of that form or the name would leave the scripts' folder.
std::string IncludeName(const std::string& token)
{
    static const std::string kHead = "#include(\"";
    static const std::string kTail = ".tai\")";
    // The head has 10 characters and the tail 6, so a name needs a token of at least 17.
    // #include("Land.tai") has 20 and yields the 4 characters "Land".
    if (token.size() <= kHead.size() + kTail.size()) return {};
    if (token.compare(0, kHead.size(), kHead) != 0) return {};
    if (token.compare(token.size() - kTail.size(), kTail.size(), kTail) != 0) return {};
    std::string name = token.substr(kHead.size(), token.size() - kHead.size() - kTail.size());
    if (name.find_first_of("\\/:\"") != std::string::npos || name.find("..") != std::string::npos) return {};
    return name;
}

bool ReadScriptFile(const std::string& name, std::string& text)
{
    if (gDataPath == nullptr) return false;
    const UWideString path(("Unit AI Scripts\\" + name + ".tai").c_str());
    FSFileSpec* found = nullptr;
    if (gDataPath->FindFile(path, found) != 0 || found == nullptr) return false;
    // The found file spec is owned from here on, so the early returns below release it as well.
    std::unique_ptr<FSFileSpec> file(found);
    if (file->Open(1) != 0) {
        file->Close();
        return false;
    }
    uint32_t length = 0;
    bool ok = file->GetLength(length) == 0;
    std::string bytes;
    if (ok) {
        bytes.resize(length);
        unsigned long done = 0;
        // A read may deliver less than asked, so the loop goes on until the length is reached. An
        // error or a read of nothing ends it, and the bytes received so far are still used as the
        // script.
        while (done < length) {
            unsigned long got = 0;
            if (file->Read(bytes.data() + done, length - done, got) != 0 || got == 0) break;
            done += got;
        }
        bytes.resize(done);
    }
    file->Close();
    if (!ok) return false;
    // The text ends at its first NUL, as a C string would.
    if (const size_t nul = bytes.find('\0'); nul != std::string::npos) bytes.resize(nul);
    text = std::move(bytes);
    return true;
}

enum class Expect { StateName, Block, Condition, InGroup, Outcome };

void Parse(const std::string& text, ZVUnitStateMap& states)
{
    const std::string prepared = ZVPrepareScriptText(text);
    const char* cursor = prepared.c_str();
    const char* delimiters = " ";
    Expect expect = Expect::StateName;
    ZVUnitAction* state = nullptr;
    std::unique_ptr<ZVUnitTrigger> rule;
    std::string token;
    bool held = false;
    auto addCondition = [&](const std::string& name) {
        // The handler may still be empty here. The rule keeps its pointer, and the binding later
        // fills that same object.
        const uint32_t code = ZVGetConditionCode(name.c_str());
        rule->mConditions.emplace_back(code, ZVGetConditionHandler(code));
    };
    const char* tokenStart = cursor;
    for (;;) {
        if (!held) {
            tokenStart = cursor;
            if (!ZVGetNextScriptToken(delimiters, cursor, token)) break;
        }
        held = false;
        switch (expect) {
        case Expect::StateName:
            if (token.find("#include(") != std::string::npos) {
                // Includes are recognised only where a state name is expected, that is outside
                // blocks. The other script is read into the same map at once, so its rules come
                // before those that follow here and can be replaced by them.
                const std::string name = IncludeName(token);
                if (!name.empty()) ZVParseUnitScript(UWideString(name.c_str()), states);
            } else {
                // A second block for the same state continues the first, as Enter returns the
                // existing state with its rules.
                state = states.Enter(ZVGetStateCode(token.c_str()));
                expect = Expect::Block;
            }
            break;
        case Expect::Block:
            if (token[0] == '{') {
                rule = std::make_unique<ZVUnitTrigger>();
                expect = Expect::Condition;
            }
            break;
        case Expect::Condition: {
            const size_t anyPos = token.find("anyof(");
            const size_t allPos = token.find("allof(");
            if (anyPos != std::string::npos || allPos != std::string::npos) {
                rule->mAnyOf = anyPos != std::string::npos;
                rule->mAllOf = allPos != std::string::npos;
                const size_t opener = std::min(anyPos, allPos);
                // Tokens are cut at spaces until here, so this one may hold the whole group, as in
                // "anyof(A,B,)". The cursor goes back to just after the 6 characters of the
                // opener, and the group is cut again at commas and spaces into A, B and ")". This
                // works because a token copies the text character for character, quotes included.
                cursor = tokenStart + opener + 6;
                delimiters = ", ";
                expect = Expect::InGroup;
            } else {
                rule->mAnyOf = true;
                addCondition(token);
                expect = Expect::Outcome;
            }
            break;
        }
        case Expect::InGroup:
            if (token[0] == ')') {
                delimiters = " ";
                expect = Expect::Outcome;
            } else {
                addCondition(token);
            }
            break;
        case Expect::Outcome:
            if (const size_t p = token.find("true("); p != std::string::npos) {
                rule->mTrueCode = ZVGetStateCode(BracketName(token, p + 5).c_str());
            } else if (const size_t q = token.find("false("); q != std::string::npos) {
                rule->mFalseCode = ZVGetStateCode(BracketName(token, q + 6).c_str());
            } else if (token.find("remove()") != std::string::npos) {
                // no target on either side
            } else {
                // A rule has no end mark of its own: the first token that is not an outcome closes
                // it. That token is either the end of the block or the condition of the next rule.
                state->AddTrigger(rule.release());
                if (token[0] == '}') {
                    expect = Expect::StateName;
                } else {
                    rule = std::make_unique<ZVUnitTrigger>();
                    // The token in hand already belongs to the next rule, so the loop must not
                    // fetch another. tokenStart also stays as it is, which the rewind for a group
                    // opener relies on.
                    held = true;
                    expect = Expect::Condition;
                }
            }
            break;
        }
    }
}

} // namespace

// Shapes the text for the tokenizer, which takes an empty token as the end. White space runs
// therefore shrink to one space and leading white space is dropped.
std::string ZVPrepareScriptText(const std::string& text)
{
    std::string out;
    out.reserve(2 * text.size() + 1);
    bool inComment = false, inSpace = false, group = false;
    const size_t n = text.size();
    for (size_t i = 0; i < n; ++i) {
        const char c = text[i];
        if (c == '\0') break;
        if (inComment) {
            if (c == '\n') inComment = false;
            continue;
        }
        if (c == '/') {
            inComment = true;
            continue;
        }
        if (IsSpace(c)) {
            if (!inSpace && !out.empty()) out.push_back(' ');
            inSpace = true;
            continue;
        }
        inSpace = false;
        // Only the first closing bracket after a group opener gets a comma before it, so
        // "anyof(A,B)" becomes "anyof(A,B,)" and the last name is cut apart from the bracket.
        // Brackets of outcomes such as true(X) stay as they are.
        if (text.compare(i, 6, "anyof(") == 0 || text.compare(i, 6, "allof(") == 0) group = true;
        if (c == ')' && group) {
            out.push_back(',');
            group = false;
        }
        out.push_back(c);
    }
    return out;
}

// Two delimiters in a row give an empty token and so false, though the cursor has moved past the
// first of them. Quotes keep a file name with spaces in one piece and remain part of the token.
bool ZVGetNextScriptToken(const char* delimiters, const char*& cursor, std::string& token)
{
    token.clear();
    bool quoted = false;
    while (*cursor != '\0') {
        const char c = *cursor;
        if (c == '"') quoted = !quoted;
        else if (!quoted && std::strchr(delimiters, c) != nullptr) {
            ++cursor;
            break;
        }
        token.push_back(c);
        ++cursor;
    }
    return !token.empty();
}

void ZVParseUnitScriptText(const std::string& text, ZVUnitStateMap& states) { Parse(text, states); }

void ZVParseUnitScript(const UWideString& name, ZVUnitStateMap& states)
{
    const std::string key(static_cast<const char*>(name));
    // Stops scripts that include each other in a circle. The name leaves the list once its text is
    // parsed, so two separate includes of one script outside its own chain are both read.
    if (std::find(tReading.begin(), tReading.end(), key) != tReading.end()) return;
    std::string text;
    if (!ReadScriptFile(key, text)) return;
    tReading.push_back(key);
    Parse(text, states);
    tReading.pop_back();
}

// ---- the cache ----

namespace {

std::map<std::string, ZVUnitScriptEntry>& Cache()
{
    static std::map<std::string, ZVUnitScriptEntry> cache;
    return cache;
}

std::map<uint32_t, ZVUnitSingleTriggerHandler*>& Handlers()
{
    static std::map<uint32_t, ZVUnitSingleTriggerHandler*> handlers;
    return handlers;
}

// The first kind of each kind's family.
constexpr int8_t kFamily[kzvUnitClassKindCount] = {0, 0, 2,  3, 4, 0, 6, 7, 8, 9,  10, 9,  12, 0,  14, 0,
                                                   0, 7, 18, 2, 20, 21, 22, 0, 24, 25, 7, 10, 3, 29, 29, 31};
// Indexed by kind, with the same finder in all places of a family; null until one is set.
ZVConditionFinder gKindFinders[kzvUnitClassKindCount] = {};

// Whether the class object is of the class type of a kind code.
bool IsOfKind(const ZVUnitClass& c, int32_t kind)
{
    // Goes by the object's type and not by its mKind. A dynamic_cast also succeeds for derived
    // types, so one class can answer to several kinds.
    switch (kind) {
    case 0: return dynamic_cast<const ZVUCAmbient*>(&c) != nullptr;
    case 1: return dynamic_cast<const ZVUCResource*>(&c) != nullptr;
    // Kinds 2 and 19 test the same type, as do 5 and 15, so a class gets both or neither.
    case 2:
    case 19: return dynamic_cast<const ZVUCBuilding*>(&c) != nullptr;
    case 3: return dynamic_cast<const ZVUCAirplane*>(&c) != nullptr;
    case 4: return dynamic_cast<const ZVUCNaval*>(&c) != nullptr;
    case 5:
    case 15: return dynamic_cast<const ZVUCLand*>(&c) != nullptr;
    case 6: return dynamic_cast<const ZVUCLandCitizen*>(&c) != nullptr;
    case 7: return dynamic_cast<const ZVUCHelicopter*>(&c) != nullptr;
    case 8: return dynamic_cast<const ZVUCHovercraft*>(&c) != nullptr;
    case 9: return dynamic_cast<const ZVUCProjectile*>(&c) != nullptr;
    case 10: return dynamic_cast<const ZVUCSubmergedNaval*>(&c) != nullptr;
    case 11: return dynamic_cast<const ZVUCBomb*>(&c) != nullptr;
    case 12: return dynamic_cast<const ZVUCMissile*>(&c) != nullptr;
    case 13: return dynamic_cast<const ZVUCLandPriest*>(&c) != nullptr;
    case 14: return dynamic_cast<const ZVUCNavalPriest*>(&c) != nullptr;
    case 16: return dynamic_cast<const ZVUCLandTransport*>(&c) != nullptr;
    case 17: return dynamic_cast<const ZVUCHelicopterTransport*>(&c) != nullptr;
    case 18: return dynamic_cast<const ZVUCNavalTransport*>(&c) != nullptr;
    case 20: return dynamic_cast<const ZVUCTorpedo*>(&c) != nullptr;
    case 21: return dynamic_cast<const ZVUCNavalBuilding*>(&c) != nullptr;
    case 22: return dynamic_cast<const ZVUCNavalCitizen*>(&c) != nullptr;
    case 23: return dynamic_cast<const ZVUCLandMilitaryHero*>(&c) != nullptr;
    case 24: return dynamic_cast<const ZVUCMiningBuilding*>(&c) != nullptr;
    case 25: return dynamic_cast<const ZVUCGate*>(&c) != nullptr;
    case 26: return dynamic_cast<const ZVUCHelicopterPriest*>(&c) != nullptr;
    case 27: return dynamic_cast<const ZVUCSeaAnimal*>(&c) != nullptr;
    case 28: return dynamic_cast<const ZVUCAirAnimal*>(&c) != nullptr;
    case 29: return dynamic_cast<const ZVUCFortress*>(&c) != nullptr;
    case 30: return dynamic_cast<const ZVUCTowerTransport*>(&c) != nullptr;
    case 31: return dynamic_cast<const ZVUCMobileBuilding*>(&c) != nullptr;
    default: return false;
    }
}

// The units' rule evaluation: the current state's rules.
int EvaluateScriptState(ZVComplexUnit& unit, int32_t& next)
{
    // The cast is unchecked: a unit's state record has to be null or a ZVUnitAction.
    const auto* state = static_cast<const ZVUnitAction*>(unit.mStateRecord);
    if (state == nullptr) return 0;
    ZVUnitAction* to = nullptr;
    const int result = state->Evaluate(unit, to);
    if (result != 0 && to != nullptr) next = int32_t(to->mCode);
    return to != nullptr ? result : 0;
}

// The goal types asked for a test of their own. The others, such as 5 and 9, stay on the kind's
// default record.
constexpr uint8_t kGoalTypesWithClasses[] = {1, 2, 3, 4, 6, 7, 8, 10, 11, 12, 15};

} // namespace

void ZVSetKindConditionFinder(int32_t kind, ZVConditionFinder finder)
{
    if (kind < 0 || kind >= kzvUnitClassKindCount) return;
    // Setting kind 17 also sets 7 and 26, whose family number is 7 as well. Handlers already bound
    // keep the tests they were given until the next binding.
    for (int32_t k = 0; k < kzvUnitClassKindCount; ++k)
        if (kFamily[k] == kFamily[kind]) gKindFinders[k] = finder;
}

ZVConditionFinder ZVGetKindConditionFinder(int32_t kind)
{
    return kind >= 0 && kind < kzvUnitClassKindCount ? gKindFinders[kind] : nullptr;
}

ZVConditionTest ZVGetGoalConditionTest(uint8_t goalType, uint32_t code)
{
    // The goal exists just long enough to be asked and is freed on return. When the test runs, it
    // receives the unit's current goal as an argument.
    std::unique_ptr<ZVUnitGoal> goal(CreateUnitGoal(goalType));
    return goal != nullptr ? goal->GetConditionTest(code) : nullptr;
}

ZVUnitStateMap* ZVGetUnitScript(const UWideString& name, ZVUnitClass* user)
{
    const std::string key(static_cast<const char*>(name));
    auto& cache = Cache();
    if (auto found = cache.find(key); found != cache.end()) {
        // The same class may be entered more than once; the binding removes the duplicates.
        found->second.mUsers.push_back(user);
        return found->second.mStates;
    }
    auto* states = new ZVUnitStateMap;
    // A script that cannot be read leaves the map without states, and it is cached all the same
    // with only the idle state added below, so later requests do not try the file again.
    ZVParseUnitScript(name, *states);
    // Targets: a named state that no block defines is entered empty.
    std::vector<ZVUnitAction*> defined;
    // The states are listed first because Enter may add to the map during the walk. States added
    // that way have no rules, so they need no pass of their own.
    for (auto& [code, state] : states->mStates) defined.push_back(state);
    for (ZVUnitAction* state : defined)
        for (ZVUnitTrigger* rule : state->mRules) {
            if (rule->mTrueCode != 0) rule->mTrueState = states->Enter(rule->mTrueCode);
            if (rule->mFalseCode != 0) rule->mFalseState = states->Enter(rule->mFalseCode);
        }
    states->Enter(kzvStateIdle);
    ZVUnitScriptEntry& entry = cache[key];
    entry.mName = name;
    entry.mUsers.push_back(user);
    entry.mStates = states;
    return states;
}

const ZVUnitScriptEntry* ZVFindUnitScriptEntry(const char* name)
{
    const auto found = Cache().find(name != nullptr ? name : "");
    return found != Cache().end() ? &found->second : nullptr;
}

size_t ZVGetUnitScriptCount() { return Cache().size(); }

ZVUnitSingleTriggerHandler* ZVGetConditionHandler(uint32_t code)
{
    // One handler per code lets AddTrigger compare conditions directly, and lets one filling serve
    // the rules of all scripts that use the code.
    ZVUnitSingleTriggerHandler*& slot = Handlers()[code];
    if (slot == nullptr) slot = new ZVUnitSingleTriggerHandler(code);
    return slot;
}

// Appends in rising order without clearing the list, so kinds of several classes can be gathered
// in one vector.
void ZVGetUnitClassKinds(const ZVUnitClass& unitClass, std::vector<uint32_t>& kinds)
{
    for (int32_t kind = 0; kind < kzvUnitClassKindCount; ++kind)
        if (IsOfKind(unitClass, kind)) kinds.push_back(uint32_t(kind));
}

void ZVFillConditionHandler(uint32_t code, ZVUnitSingleTriggerHandler* handler, const std::set<uint32_t>& kinds)
{
    if (handler == nullptr) return;
    // The first pass gives each kind its default record, even with a null test. The second adds a
    // record just where a goal class has a test. If type 6 has one and type 4 has none, a unit
    // with goal 6 is answered by its goal and one with goal 4 by its kind family.
    for (uint32_t kind : kinds) {
        const ZVConditionFinder finder = ZVGetKindConditionFinder(int32_t(kind));
        handler->SetRecord(code, int32_t(kind), ZVConditionTestRecord{finder != nullptr ? finder(code) : nullptr, 0},
                           0);
    }
    for (uint32_t kind : kinds)
        for (uint8_t type : kGoalTypesWithClasses)
            if (const ZVConditionTest test = ZVGetGoalConditionTest(type, code); test != nullptr)
                handler->SetRecord(code, int32_t(kind), ZVConditionTestRecord{test, 1}, type);
}

// Handlers are shared, so the kinds of all scripts that use a code are joined before it is filled.
// If one script serves kinds 2 and 19 and another kind 3, a condition in both is filled for 2, 3
// and 19. The recorded users are looked into here and must still exist.
void ZVBindUnitScriptHandlers()
{
    std::map<uint32_t, std::set<uint32_t>> codes;
    for (auto& [name, entry] : Cache()) {
        std::vector<ZVUnitClass*> users = entry.mUsers;
        std::sort(users.begin(), users.end());
        users.erase(std::unique(users.begin(), users.end()), users.end());
        entry.mUsers = users;
        std::vector<uint32_t> kinds;
        for (auto it = users.rbegin(); it != users.rend(); ++it)
            if (*it != nullptr) ZVGetUnitClassKinds(**it, kinds);
        std::sort(kinds.begin(), kinds.end());
        kinds.erase(std::unique(kinds.begin(), kinds.end()), kinds.end());
        entry.mKinds = kinds;
        if (entry.mStates == nullptr) continue;
        for (const auto& [code, state] : entry.mStates->mStates)
            for (const ZVUnitTrigger* rule : state->mRules)
                for (const ZVConditionPair& condition : rule->mConditions)
                    codes[condition.first].insert(kinds.begin(), kinds.end());
    }
    for (const auto& [code, kinds] : codes) ZVFillConditionHandler(code, ZVGetConditionHandler(code), kinds);
    ZVComplexUnit::SetTransitionTest(&EvaluateScriptState);
}

// State maps handed out by ZVGetUnitScript, and states that units still point at, are gone after
// this, so no unit may be evaluated on them. Handlers go too, since the rules that pointed at them
// no longer exist.
void ZVFreeUnitScripts()
{
    for (auto& [name, entry] : Cache()) {
        delete entry.mStates;
        entry.mStates = nullptr;
    }
    Cache().clear();
    for (auto& [code, handler] : Handlers()) delete handler;
    Handlers().clear();
}
