/*
 * Rewrites the scenario into a chain of test battles between chosen unit classes and runs the
 * pop-up that picks them; a letter-box toggle for the camera tab stands at the end. The pop-up's
 * events find controls by position and take classes, filters, costs and map size from a
 * replaceable set of source functions. Generating hands the settings and chosen names to a queued
 * action, which turns the names back into classes and calls the generator. The generator empties
 * the scenario, then adds records that refer to one another by index, so the order of creation
 * matters. Chosen lines and filter boxes outlive the form in a static store.
 */
#include "halvenmoor/editor/ZVSEAutoBattle.h"

#include <algorithm>
#include <cstdio>
#include <cstring>

#include "corvane/ui/UICheckBox.h"
#include "corvane/ui/UIEntityGroup.h"
#include "corvane/ui/UIComboBox.h"
#include "corvane/ui/UIEditBox.h"
#include "corvane/ui/UIForm.h"
#include "corvane/ui/UILBString.h"
#include "corvane/ui/UIManager.h"
#include "corvane/util/UResourceFile.h"
#include "halvenmoor/editor/ZVSEServices.h"
#include "halvenmoor/editor/ZVSETSControls.h"
#include "halvenmoor/editor/ZVSETSText.h"
#include "halvenmoor/editor/ZVSETriggerScreen.h"
#include "halvenmoor/editor/ZVUIFScenarioEditor.h"
#include "halvenmoor/players/ZVPlayer.h"
#include "halvenmoor/render/ZVROUnitCopyingManager.h"
#include "halvenmoor/players/ZVTechTree.h"
#include "halvenmoor/scenario/ZVScenarioManager.h"
#include "halvenmoor/scenario/ZVSMServices.h"
#include "halvenmoor/tables/ZVGameSetupTables.h"
#include "halvenmoor/unitclasses/ZVUnitClass.h"
#include "halvenmoor/unitclasses/ZVUnitClassTable.h"
#include "halvenmoor/uishell/ZVUIGameInput.h"
#include "halvenmoor/uishell/ZVUIManager.h"
#include "halvenmoor/world/RTSMap.h"
#include "halvenmoor/world/ZVWorld.h"

extern ZVWorld gWorld;
extern UResourceFile* gResource;

namespace {

// The pop-up's controls by their place in the form's list.
enum : unsigned long {
    // Positions 4 to 7 must stay consecutive and in this order: opening and generating both reach
    // the four number boxes as kBudgetBox + i, so i = 2 is the variance box.
    kBudgetBox = 4, kTimeBox = 5, kVarianceBox = 6, kIterationsBox = 7, kOfferedCombo = 8, kChosenList = 9,
    kAddButton = 10, kRemoveButton = 11, kGenerateButton = 12, kCivilisationCombo = 13, kCivilisationCheck = 14,
    kEpochCheck = 16, kEpochCombo = 17
};

// These are the values the records use for the two sides, in mPlayer and mOwners. The cost source
// and the tech tree lookup take the plain player numbers 1 and 2 instead, so the two kinds must
// not be mixed.
constexpr uint32_t kPlayer1 = 7, kPlayer2 = 8;

UWideString Text(const std::string& s) { return UWideString(s.c_str()); }

std::string Number(uint32_t n) { return std::to_string(n); }

std::string Str(const UWideString& w) { return static_cast<const char*>(w); }

// ---- building the records -------------------------------------------------------

class Builder {
public:
    // The manager is borrowed, not owned. The methods that add a record return its index, because
    // that is how triggers, effects and objects refer to each other; a record must therefore exist
    // before another can name it.
    explicit Builder(ZVScenarioManager& m) : mManager(m) {}

    uint32_t Effect(const std::string& name, uint32_t family)
    {
        // The new record is found again by its address instead of being taken for the last one, so
        // the index is right wherever the manager put it.
        ZVSMEffect* e = mManager.NewEffect(uint32_t(mManager.mEffects.size()));
        e->mName = Text(name);
        e->mFamily = family;
        return IndexOf(e);
    }
    // There is no null check: the index must come from one of the methods here. The manager holds
    // effects through pointers, so adding further effects does not move the one referred to.
    ZVSMEffect& At(uint32_t effect) { return *mManager.GetEffect(effect); }
    // Builds an effect that puts an amount into one of player 1's resource slots. The generator
    // uses slots 11 to 18 as variables for its settings and for the state of the current match.
    // The amount is stored both as a number and as text, and the two must agree.
    uint32_t Resource(const std::string& name, uint32_t resource, uint32_t amount)
    {
        const uint32_t i = Effect(name, ZVSMEffect::kPlayer);
        ZVSMEffect& e = At(i);
        e.mPlayerKind = ZVSMEffect::kResource;
        e.mPlayer = kPlayer1;
        e.mResourceKind = resource;
        e.mResourceMode = 0;
        e.mAmount = amount;
        e.mAmountText = Text(Number(amount));
        return i;
    }
    uint32_t ObjectEffect(const std::string& name, uint32_t kind, uint32_t object)
    {
        const uint32_t i = Effect(name, ZVSMEffect::kObject);
        At(i).mObjectKind = kind;
        At(i).mTargetObject = object;
        return i;
    }
    uint32_t ToArea(const std::string& name, uint32_t object, uint32_t area, uint32_t order)
    {
        const uint32_t i = ObjectEffect(name, ZVSMEffect::kObjectToArea, object);
        // The order value is 0 for the staging moves and 2 for the attacks below.
        At(i).mTargetArea = area;
        At(i).mDestination = order;
        return i;
    }
    // The trigger index may be a placeholder: the battle-over effect is made with 0 and gets its
    // real trigger later through At.
    uint32_t TriggerEffect(const std::string& name, uint32_t trigger)
    {
        const uint32_t i = Effect(name, ZVSMEffect::kTrigger);
        At(i).mTriggerAction = 0;
        At(i).mTrigger = trigger;
        return i;
    }
    uint32_t Timer(const std::string& name, uint32_t action, uint32_t seconds, bool countsDown)
    {
        const uint32_t i = Effect(name, ZVSMEffect::kGame);
        ZVSMEffect& e = At(i);
        e.mGameKind = ZVSMEffect::kCounter;
        e.mExtraText = Text("Battle Timer");
        // A counter effect borrows general fields: mHour carries the action, mTime the seconds and
        // mUseArea the counting direction.
        e.mHour = action;
        e.mTime = seconds;
        e.mUseArea = countsDown ? 1 : 0;
        return i;
    }

    uint32_t Object(const std::string& name, uint32_t owners)
    {
        // The index handed back is the last one in the list, which relies on the manager appending
        // a record asked for at the current size. Area and Trigger rely on the same.
        ZVSMObject* o = mManager.NewObject(uint32_t(mManager.mObjects.size()));
        o->SetName(mManager, Text(name));
        o->mOwners = owners;
        o->mMinimumCount = Text("1");
        o->mMaximumCount = Text("99999");
        // Its units are gathered by its filters.
        o->mResolved = 0;
        o->mDynamic = 1;
        return uint32_t(mManager.mObjects.size() - 1);
    }
    // Finds the condition that tests this object. The Builder makes no such condition itself, so
    // it counts on one being there once the object has been added; with no match it falls back to
    // condition 0.
    uint32_t ObjectCondition(uint32_t object) const
    {
        for (uint32_t c = 0; c < mManager.mConditions.size(); ++c)
            if (mManager.mConditions[c]->mKind == ZVSMCondition::kObject && mManager.mConditions[c]->mObject == object)
                return c;
        return 0;
    }

    uint32_t Area(const std::string& name, float left, float bottom, float right, float top)
    {
        ZVSMArea* a = mManager.NewArea(uint32_t(mManager.mAreas.size()));
        a->mName = Text(name);
        a->SetRectangle(left, bottom, right, top);
        return uint32_t(mManager.mAreas.size() - 1);
    }

    // A trigger with its condition entries (negated, condition) joined by
    // `link` and its effects (delay, effect) joined by "and".
    uint32_t Trigger(const std::string& name, const std::vector<std::pair<bool, uint32_t>>& conditions,
                     uint32_t link, const std::vector<std::pair<uint32_t, uint32_t>>& effects, bool active)
    {
        ZVSMTrigger* t = mManager.NewTrigger(uint32_t(mManager.mTriggers.size()));
        t->mName = Text(name);
        for (size_t i = 0; i < conditions.size(); ++i) {
            // Operator i - 1 joins entries i - 1 and i. Three conditions thus set operators 0 and
            // 1, and a single one sets none.
            if (i > 0) t->SetConditionOperator(uint32_t(i - 1), link);
            t->SetCondition(uint32_t(i), conditions[i].first ? 1 : 0, conditions[i].second);
        }
        for (size_t i = 0; i < effects.size(); ++i) {
            if (i > 0) t->SetEffectOperator(uint32_t(i - 1), ZVSMTrigger::kAnd);
            t->SetEffect(uint32_t(i), effects[i].first, effects[i].second);
        }
        t->mActive = active ? 1 : 0;
        return uint32_t(mManager.mTriggers.size() - 1);
    }

private:
    uint32_t IndexOf(const ZVSMEffect* e) const
    {
        for (uint32_t i = 0; i < mManager.mEffects.size(); ++i)
            if (mManager.mEffects[i].get() == e) return i;
        return 0;
    }
    ZVScenarioManager& mManager;
};

// Everything but the built-in records and the camera paths' effects goes,
// through the manager's own deletions (references to a deleted record
// fall back to none).
void EmptyScenario(ZVScenarioManager& m)
{
    while (!m.mTriggers.empty()) m.DeleteTrigger(uint32_t(m.mTriggers.size() - 1));
    while (m.mObjects.size() > ZVScenarioManager::kBuiltInObjects) m.DeleteObject(uint32_t(m.mObjects.size() - 1));
    // Counting down visits each index once, so a record the manager keeps, such as a camera path's
    // effect, is passed over; a loop waiting for the list to shrink would not end. With 5 records
    // and 2 built in, indexes 4, 3 and 2 are deleted. The size is read after the objects have
    // gone, in case their conditions went with them.
    for (uint32_t c = uint32_t(m.mConditions.size()); c-- > ZVScenarioManager::kBuiltInConditions;) m.DeleteCondition(c);
    for (uint32_t e = uint32_t(m.mEffects.size()); e-- > ZVScenarioManager::kBuiltInEffects;) m.DeleteEffect(e);
    while (m.mAreas.size() > ZVScenarioManager::kBuiltInAreas) m.DeleteArea(uint32_t(m.mAreas.size() - 1));
}

} // namespace

// Reads the leading digits and stops at the first other character: "12ab" gives 12, and empty text
// or "-5" gives 0. The value is capped at every digit, so 5000000000 gives 4294967295 and the
// 64-bit product cannot overflow.
uint32_t ZVSEAutoBattleNumber(const UWideString& text)
{
    const char* s = static_cast<const char*>(text);
    uint64_t n = 0;
    for (; s != nullptr && *s >= '0' && *s <= '9'; ++s) n = std::min<uint64_t>(n * 10 + uint64_t(*s - '0'), 0xFFFFFFFFu);
    return uint32_t(n);
}

// Replaces the scenario's content with one battle for each affordable pair of classes. The old
// records go first, even if no pair turns out to be affordable. The result counts the pairs
// considered in mMatches and those actually built in mCreated.
ZVSEAutoBattleResult ZVSEGenerateAutoBattle(ZVScenarioManager& manager, const ZVSEAutoBattleSettings& settings,
                                            const std::vector<ZVSEAutoBattleClass>& classes,
                                            const std::function<uint32_t(uint32_t player, int32_t classId)>& cost,
                                            uint32_t width, uint32_t height)
{
    ZVSEAutoBattleResult result;
    EmptyScenario(manager);

    struct Match {
        // Points into the caller's class list, which must stay unchanged during the call.
        const ZVSEAutoBattleClass* a;
        const ZVSEAutoBattleClass* b;
        uint32_t countA = 0, countB = 0;
    };
    // Army size is the budget divided by the cost, rounded down: 1000 at 150 each gives 6 units. A
    // missing cost source, a cost of 0 or a class dearer than the budget gives 0, which drops the
    // match.
    const auto countOf = [&](uint32_t player, int32_t classId) {
        const uint32_t each = cost ? cost(player, classId) : 0;
        return each == 0 ? 0u : settings.mBudget / each;
    };
    std::vector<Match> matches;
    // The inner loop starts at i, so a class also meets itself, while a pair is not repeated with
    // the sides swapped. Three classes give 6 matches: AA, AB, AC, BB, BC and CC.
    for (size_t i = 0; i < classes.size(); ++i)
        for (size_t j = i; j < classes.size(); ++j)
            matches.push_back({&classes[i], &classes[j], countOf(1, classes[i].mClassId), countOf(2, classes[j].mClassId)});
    result.mMatches = uint32_t(matches.size());
    // The last match that will really be built has to be known beforehand, because its record of
    // the next match must be 0. The start value lies past the end and stays there when no match
    // can be built.
    size_t lastCreated = matches.size();
    for (size_t k = 0; k < matches.size(); ++k)
        if (matches[k].countA != 0 && matches[k].countB != 0) lastCreated = k;

    Builder b(manager);
    const uint32_t maxIterations = b.Resource("Set MaxIterations", 11, settings.mIterations);
    const uint32_t variance = b.Resource("Set Min Acceptable Variance", 13, settings.mVariance);
    // This becomes trigger 0 and the hit trigger below trigger 1. The trigger indexes worked out
    // for the matches depend on exactly these two coming first.
    b.Trigger("Auto Battle Generator Init", {{false, 0}}, ZVSMTrigger::kAnd, {{0, variance}, {0, maxIterations}}, true);
    const uint32_t reset = b.Resource("Reset Current # of Iterations", 12, 0);
    const uint32_t all1 = b.Object("All Player 1 Units", kPlayer1);
    const uint32_t all2 = b.Object("All Player 2 Units", kPlayer2);
    uint32_t wounded[2] = {};
    for (uint32_t p = 0; p < 2; ++p) {
        wounded[p] = b.Object("Wounded Player " + Number(p + 1) + " Units", p == 0 ? kPlayer1 : kPlayer2);
        ZVSMObject& o = *manager.GetObject(wounded[p]);
        // Outside the range 100 to 100 percent means anything but exactly 100: a unit at 99 is
        // gathered, one at 100 is not.
        o.mAttributeTest = ZVSMObject::kOutside;
        o.mAttribute = 3;
        o.mAttributeMinimum = 100;
        o.mAttributeMaximum = 100;
        o.mAttributeAsPercent = 1;
    }
    const uint32_t kill1 = b.ObjectEffect("Kill All P1 Units", ZVSMEffect::kRemove, all1);
    const uint32_t kill2 = b.ObjectEffect("Kill All P2 Units", ZVSMEffect::kRemove, all2);
    const uint32_t startTimer = b.Timer("Start Timer", 0, settings.mTimeLimit, false);
    b.Timer("Stop Timer", 3, settings.mTimeLimit, true);
    // Starts inactive and is switched on by each battle trigger. Either side having a wounded unit
    // is enough, so the time limit counts from the first hit and not from the creation of the
    // armies.
    const uint32_t hitTrigger =
        b.Trigger("Start Match Timer on Unit Hit", {{false, b.ObjectCondition(wounded[0])}, {false, b.ObjectCondition(wounded[1])}},
                  ZVSMTrigger::kOr, {{0, startTimer}}, false);
    ZVSMCondition* finished = manager.NewCondition(uint32_t(manager.mConditions.size()));
    finished->mName = Text("Battle Timer Finished");
    finished->mKind = ZVSMCondition::kGameCounter;
    finished->mTestTime = 0;
    // The record's address is kept rather than its index, because the objects added for each match
    // may change the list of conditions.
    const ZVSMCondition* finishedRecord = finished;
    const uint32_t timerOn = b.TriggerEffect("Turn On Timer Trigger", hitTrigger);
    const uint32_t analyse = b.Effect("Analyze and Log Battle", ZVSMEffect::kNoEffect);
    // The effect has no family of its own; this flag is what sets it apart from an empty effect.
    b.At(analyse).mUseAreaA = 1;

    // The two start squares lie at the two ends of the map's long diagonal
    // (x = y), with the two staging points just inside them.
    const float h = float(height / 2), d = float(width);
    bool first = true;
    for (size_t k = 0; k < matches.size(); ++k) {
        const Match& m = matches[k];
        // A skipped match adds no records, yet k still advances, so the numbers in the record
        // names can have gaps while the trigger indexes have none.
        if (m.countA == 0 || m.countB == 0) continue;
        const std::string n = Number(uint32_t(k)), c1 = Str(m.a->mName), c2 = Str(m.b->mName);
        // For a width and height of 100, h is 50 and d is 100: player 1 starts in 51 to 58 and
        // stages at 60, player 2 starts in 142 to 149 and stages at 140. Each staging area has no
        // extent, so it is a single point.
        const uint32_t start1 = b.Area(n + "-1-Start" + c1, h + 1, h + 1, h + 8, h + 8);
        const uint32_t staging1 = b.Area(n + "-1-Staging" + c1, h + 10, h + 10, h + 10, h + 10);
        const uint32_t start2 = b.Area(n + "-2-Start" + c2, h + d - 8, h + d - 8, h + d - 1, h + d - 1);
        const uint32_t staging2 = b.Area(n + "-2-Staging" + c2, h + d - 10, h + d - 10, h + d - 10, h + d - 10);
        uint32_t army[2] = {};
        const struct {
            const ZVSEAutoBattleClass* c;
            uint32_t count, owners, area;
        } sides[2] = {{m.a, m.countA, kPlayer1, start1}, {m.b, m.countB, kPlayer2, start2}};
        for (uint32_t s = 0; s < 2; ++s) {
            army[s] = b.Object(n + "-" + Number(s + 1) + "-" + Str(sides[s].c->mName), sides[s].owners);
            ZVSMObject& o = *manager.GetObject(army[s]);
            o.mUnitClass = uint32_t(sides[s].c->mClassId);
            // Equal minimum and maximum ask for exactly this many units.
            o.mMinimumCount = o.mMaximumCount = Text(Number(sides[s].count));
            o.mArea = sides[s].area;
            o.mAreaTest = ZVSMObject::kInside;
        }
        const uint32_t create1 = b.ObjectEffect(n + "-1-Create-" + c1, ZVSMEffect::kCreateObject, army[0]);
        const uint32_t create2 = b.ObjectEffect(n + "-2-Create-" + c2, ZVSMEffect::kCreateObject, army[1]);
        // The move and attack orders go to all units of the player, not to the match's army
        // object; the battle trigger removes both players' units first, so the two come to the
        // same thing.
        const uint32_t gather1 = b.ToArea(n + "-1-Staging-" + c1, all1, staging1, 0);
        const uint32_t gather2 = b.ToArea(n + "-2-Staging-" + c2, all2, staging2, 0);
        // Each side is sent to the other's start square, so the armies meet on the way.
        const uint32_t attack1 = b.ToArea(n + "-1-Attack-" + c1, all1, start2, 2);
        const uint32_t attack2 = b.ToArea(n + "-2-Attack-" + c2, all2, start1, 2);
        // The detection trigger does not exist yet, but the battle trigger needs this effect in
        // its list. The 0 is replaced as soon as the detection trigger has been made.
        const uint32_t detectOn = b.TriggerEffect(n + "-TurnOnBattleOverDetection", 0);
        // What is left of the previous match is removed before the new armies are created. The
        // delays then put the staging orders at 100 and the attacks at 2500, so that both armies
        // gather before they fight.
        const uint32_t battle = b.Trigger(n + "-" + c1 + " vs. " + c2, {{false, 0}}, ZVSMTrigger::kAnd,
                                          {{0, kill1}, {0, kill2}, {0, create1}, {0, create2}, {100, timerOn},
                                           {100, detectOn}, {100, gather1}, {100, gather2}, {2500, attack1},
                                           {2500, attack2}},
                                          false);
        const uint32_t battleOn = b.TriggerEffect(n + "-Turn on Battle Trigger-", battle);
        uint32_t finishedIndex = 0;
        for (uint32_t c = 0; c < manager.mConditions.size(); ++c)
            if (manager.mConditions[c].get() == finishedRecord) finishedIndex = c;
        // The object conditions are negated and ask for at least 1 unit, so the battle is over
        // when either side has none left or when the timer has finished.
        const uint32_t detect =
            b.Trigger(n + "-Detect Battle Is Over",
                      {{true, b.ObjectCondition(all1)}, {true, b.ObjectCondition(all2)}, {false, finishedIndex}},
                      ZVSMTrigger::kOr, {{0, analyse}}, false);
        b.At(detectOn).mTrigger = detect;
        const uint32_t v3 = b.Resource(n + " - Set P1V3 = P1 object ID", 14, army[0]);
        const uint32_t v4 = b.Resource(n + " - Set P1V4 = P2 object ID", 15, army[1]);
        const uint32_t v5 = b.Resource(n + " - Set P1V5 = Start Battle Trigger Index", 16, battle);
        // The next created match's initialise trigger; none after the last.
        const uint32_t v6 = b.Resource(n + " - Set P1V6 = Next Match Trigger Index", 17, k == lastCreated ? 0 : battle + 5);
        const uint32_t v7 = b.Resource(n + " - Set P1V7 = This Is First Match flag", 18, first ? 1 : 0);
        // Stores the match's state in player 1's slots, clears the iteration count and turns on
        // the battle trigger. The battle trigger's index is stored as well, which lets the same
        // match be started again.
        b.Trigger(n + "-Initialze Battle", {{false, 0}}, ZVSMTrigger::kAnd,
                  {{0, battleOn}, {0, v7}, {0, v6}, {0, v5}, {0, v4}, {0, v3}, {0, reset}}, false);
        first = false;
        ++result.mCreated;
    }
    // The first match's initialise trigger starts the chain.
    if (result.mCreated > 0)
        if (ZVSMTrigger* t = manager.GetTrigger(4)) t->mActive = 1;
    return result;
}

// ---- the world's sources ----------------------------------------------------------

namespace {

UWideString CivilisationName(const ZVCivilizationChoice& civ)
{
    UWideString text;
    if (gResource != nullptr) gResource->GetString(civ.mNameStringId, text);
    return text;
}

bool Offered(const ZVUnitClass& c) { return c.mKind != 9 && c.mKind != 12 && c.mClassFlags.Test(8); }

// Gives null for an empty tech slot, a missing player, one that is not a ZVPlayer, or a player
// without a tech tree; the callers treat all of these as a class that cannot be used.
const ZVTechTreeNode* NodeOf(uint32_t player, int32_t techId)
{
    if (techId == kzvEmptyTechSlot) return nullptr;
    auto* p = dynamic_cast<ZVPlayer*>(gWorld.GetPlayer(int32_t(player)));
    ZVTechTree* tree = p != nullptr ? p->GetTechTree() : nullptr;
    return tree != nullptr ? tree->GetNode(techId) : nullptr;
}

void InstallWorldSources(ZVSEAutoBattleSources& s)
{
    s.offeredClasses = [](bool) {
        std::vector<ZVSEAutoBattleClass> out;
        // The ids run upwards, and the generating action relies on that when it takes the first
        // class with a given name. The source's bool argument makes no difference here.
        for (int32_t id = 1; id <= 2048 && id <= kzvMaxUnitClassId; ++id) {
            const ZVUnitClass* c = ZVGetUnitClass(id);
            if (c == nullptr || !Offered(*c)) continue;
            ZVSEAutoBattleClass entry;
            entry.mClassId = id;
            c->GetFullName(entry.mName);
            out.push_back(entry);
        }
        return out;
    };
    // A civilisation or epoch of 0 means no test on it. A class without a node in player 1's tech
    // tree fails even when both are 0.
    s.passesFilter = [](int32_t classId, uint32_t civilisation, uint32_t epoch) {
        const ZVUnitClass* c = ZVGetUnitClass(classId);
        const ZVTechTreeNode* node = c != nullptr ? NodeOf(1, c->mTechNodeId) : nullptr;
        if (node == nullptr) return false;
        // The civilisation's number is its bit position: number 3 tests the bit of value 8.
        if (civilisation != 0 && (node->Data().mCivilisations & (1u << civilisation)) == 0) return false;
        if (epoch != 0 && uint32_t(ZVGetEpochOfID(node->GetID())) != epoch) return false;
        return true;
    };
    s.civilisationNames = [] {
        std::vector<UWideString> out;
        for (size_t i = 1; i <= 11; ++i) {
            ZVCivilizationChoice civ;
            // Records with mValueP 0 are left out, so a line's place in the combo box need not be
            // its record number. The filter therefore searches by name.
            if (ZVTessalineCivilizationTable::GetByIndex(i, civ) && civ.mValueP != 0) out.push_back(CivilisationName(civ));
        }
        return out;
    };
    s.cost = [](uint32_t player, int32_t classId) {
        const ZVUnitClass* c = ZVGetUnitClass(classId);
        const ZVTechTreeNode* node = c != nullptr ? NodeOf(player, c->mTechNodeId) : nullptr;
        if (node == nullptr) return 0u;
        int64_t sum = 0;
        // The costs of resources 2 to 6 are added at equal weight, so 50 of one and 30 of another
        // take 80 from the budget. A sum of 0 or less is reported as 0, which the generator takes
        // as not available.
        for (int32_t r = 2; r <= 6; ++r) sum += node->GetCost(r, 0, 1.0f);
        return sum > 0 ? uint32_t(std::min<int64_t>(sum, 0xFFFFFFFF)) : 0u;
    };
    // The map's two sides, not the square grid its tiles are kept in.
    s.mapSize = [](uint32_t& width, uint32_t& height) {
        const RTSMap* map = gWorld.GetMap();
        width = map != nullptr ? map->GetSizeX() : 0;
        height = map != nullptr ? map->GetSizeY() : 0;
    };
}

} // namespace

ZVSEAutoBattleSources& ZVGetAutoBattleSources()
{
    // Built on the first call and shared from then on. The reference can be written to, so a
    // caller may replace single sources; users test a source for being empty before calling it.
    static ZVSEAutoBattleSources sources = [] {
        ZVSEAutoBattleSources s;
        InstallWorldSources(s);
        return s;
    }();
    return sources;
}

// ---- the pop-up ---------------------------------------------------------------------

namespace {

// Gives null for a missing form, a missing control or one of another type, so callers need a
// single test.
template <class T>
T* ControlAt(UIForm* form, unsigned long position)
{
    return form != nullptr ? dynamic_cast<T*>(form->GetControl(position)) : nullptr;
}

UIForm* PopUp()
{
    return gUIManager != nullptr ? gUIManager->GetFormByID(kzvABGFormID) : nullptr;
}

// Sorted byte-wise by full name.
void FillOffered(UIForm* form, std::vector<ZVSEAutoBattleClass> classes)
{
    auto* combo = ControlAt<UIComboBox>(form, kOfferedCombo);
    if (combo == nullptr) return;
    // The stable sort keeps classes with the same name in the order they came in.
    std::stable_sort(classes.begin(), classes.end(), [](const ZVSEAutoBattleClass& a, const ZVSEAutoBattleClass& b) {
        return std::strcmp(static_cast<const char*>(a.mName), static_cast<const char*>(b.mName)) < 0;
    });
    std::vector<UWideString> names;
    for (const ZVSEAutoBattleClass& c : classes) names.push_back(c.mName);
    zvsets::Fill(combo, names);
    if (!names.empty()) combo->SetCurrentSelection(0);
}

// Reads the selected line of a combo box. It fails without touching the outputs when there is no
// box, no selection, or an index beyond the list, as can happen with an empty list.
bool ShownLine(UIComboBox* combo, UWideString& out, unsigned long* line = nullptr)
{
    unsigned long index = 0;
    if (combo == nullptr || combo->GetCurrentSelection(index) != 0 || index >= combo->GetListBox()->GetNumLines())
        return false;
    combo->GetListBox()->GetData(out, index);
    if (line != nullptr) *line = index;
    return true;
}

// What the pop-up keeps from one opening to the next: the form's controls
// are built anew each time it opens, so the chosen lines and the two filter
// boxes are kept here as they change and given back on opening.
struct KeptChoices {
    std::vector<UWideString> mChosen;
    bool mByCivilisation = false;
    bool mByEpoch = false;
};

KeptChoices& Kept()
{
    static KeptChoices kept;
    return kept;
}

// Copies the state of the controls into the store. A control that is not found leaves its kept
// value as it was.
void KeepChoices(UIForm* form)
{
    if (form == nullptr) return;
    KeptChoices& kept = Kept();
    if (auto* chosen = ControlAt<UILBString>(form, kChosenList)) {
        kept.mChosen.clear();
        chosen->GetDataArray(kept.mChosen);
    }
    if (auto* box = ControlAt<UICheckBox>(form, kCivilisationCheck)) kept.mByCivilisation = box->GetIsChecked();
    if (auto* box = ControlAt<UICheckBox>(form, kEpochCheck)) kept.mByEpoch = box->GetIsChecked();
}

void GiveBackChoices(UIForm* form)
{
    const KeptChoices& kept = Kept();
    if (auto* chosen = ControlAt<UILBString>(form, kChosenList)) {
        while (chosen->GetNumLines() != 0) chosen->DeleteLine(0);
        for (const UWideString& line : kept.mChosen) chosen->AppendLine(line);
    }
    // Setting the boxes must not fire their events: the filter would run and save the controls'
    // state, and the epoch box, not yet given back, would overwrite its kept value.
    if (auto* box = ControlAt<UICheckBox>(form, kCivilisationCheck)) box->SetCheckedWithoutEventTrigger(kept.mByCivilisation);
    if (auto* box = ControlAt<UICheckBox>(form, kEpochCheck)) box->SetCheckedWithoutEventTrigger(kept.mByEpoch);
}

// Takes over the caller's reference to the event. It is dropped at the end whether or not the
// control exists, so the caller must not use the event afterwards; a control that was given the
// event has to hold its own reference.
void Bind(UIForm* form, unsigned long position, std::initializer_list<unsigned long> kinds, UIEvent* event)
{
    if (UIControl* c = form->GetControl(position))
        for (unsigned long kind : kinds) c->SetTriggerEvent(kind, event);
    event->Dereference();
}

} // namespace

// Resets the store to no chosen lines and both filters off, as it is before the first opening.
void ZVSEForgetAutoBattleChoices() { Kept() = KeptChoices(); }

long ZVUISEOpenAutoBattleGeneratorPopUpForm::ProcessEvent(UIForm*, UIEntity*)
{
    UIForm* form = PopUp();
    if (form == nullptr) return 0;
    auto* open = new ZVUISEABGFormOpenEvent;
    // The open event is set before the form is pushed, since it is what fills the controls on
    // opening.
    form->SetFormOpenEvent(open);
    open->Dereference();
    gUIManager->Push(form, true);
    return 0;
}

long ZVUISEABGFormOpenEvent::ProcessEvent(UIForm* form, UIEntity*)
{
    if (form == nullptr) form = PopUp();
    if (form == nullptr) return 0;
    ZVSEAutoBattleSources& sources = ZVGetAutoBattleSources();
    FillOffered(form, sources.offeredClasses ? sources.offeredClasses(false) : std::vector<ZVSEAutoBattleClass>());
    if (auto* civ = ControlAt<UIComboBox>(form, kCivilisationCombo)) {
        const std::vector<UWideString> names = sources.civilisationNames ? sources.civilisationNames() : std::vector<UWideString>();
        zvsets::Fill(civ, names);
        if (!names.empty()) civ->SetCurrentSelection(0);
    }
    if (auto* epoch = ControlAt<UIComboBox>(form, kEpochCombo)) {
        zvsets::Fill(epoch, zvsets::Texts(30150, 30154));
        epoch->SetCurrentSelection(0);
    }
    // The filter is bound after the combo boxes have been filled and selected. Run any earlier, it
    // would save the state of the fresh controls over the kept choices, which are given back last.
    Bind(form, kAddButton, {1008}, new ZVUISEABGAddClass);
    Bind(form, kRemoveButton, {1008}, new ZVUISEABGRemoveClass);
    Bind(form, kGenerateButton, {1008}, new ZVUISEABGGenerateBattleTriggers);
    Bind(form, kCivilisationCombo, {1003}, new ZVUISEABGFilter);
    Bind(form, kCivilisationCheck, {1001, 1002}, new ZVUISEABGFilter);
    Bind(form, kEpochCheck, {1001, 1002}, new ZVUISEABGFilter);
    Bind(form, kEpochCombo, {1003}, new ZVUISEABGFilter);
    // Defaults in the order of the boxes: budget, time limit, variance, iterations. They are set
    // again on each opening, as the store does not keep them.
    const uint32_t values[] = {1000, 120, 15, 15};
    for (unsigned long i = 0; i < 4; ++i)
        if (auto* box = ControlAt<UIEditBox>(form, kBudgetBox + i)) box->SetText(Text(Number(values[i])));
    GiveBackChoices(form);
    return 0;
}

long ZVUISEABGFilter::ProcessEvent(UIForm* form, UIEntity*)
{
    if (form == nullptr) form = PopUp();
    if (form == nullptr) return 0;
    ZVSEAutoBattleSources& sources = ZVGetAutoBattleSources();
    // The civilisation by its name among records 1 to 11.
    uint32_t civilisation = 0;
    UWideString shown;
    const bool civShown = ShownLine(ControlAt<UIComboBox>(form, kCivilisationCombo), shown);
    if (civShown) {
        // The search stops at the first record with the shown name. With no match the number stays
        // 0, which the filter source reads as any civilisation.
        for (size_t i = 1; i <= 11 && civilisation == 0; ++i) {
            ZVCivilizationChoice civ;
            if (ZVTessalineCivilizationTable::GetByIndex(i, civ) && CivilisationName(civ) == shown)
                civilisation = uint32_t(i);
        }
    }
    unsigned long epochLine = 0;
    UWideString epochText;
    const bool epochShown = ShownLine(ControlAt<UIComboBox>(form, kEpochCombo), epochText, &epochLine);
    auto* civCheck = ControlAt<UICheckBox>(form, kCivilisationCheck);
    auto* epochCheck = ControlAt<UICheckBox>(form, kEpochCheck);
    const bool byCiv = civCheck != nullptr && civCheck->GetIsChecked();
    const bool byEpoch = epochCheck != nullptr && epochCheck->GetIsChecked();
    std::vector<ZVSEAutoBattleClass> kept;
    for (const ZVSEAutoBattleClass& c : sources.offeredClasses ? sources.offeredClasses(true) : std::vector<ZVSEAutoBattleClass>()) {
        // The two tests are made separately, each passing 0 for the other, so a class must satisfy
        // both when both boxes are checked. A checked box with no readable selection lets no class
        // through.
        if (byCiv && (!civShown || !sources.passesFilter || !sources.passesFilter(c.mClassId, civilisation, 0))) continue;
        if (byEpoch && (!epochShown || !sources.passesFilter ||
                        !sources.passesFilter(c.mClassId, 0, uint32_t(epochLine) + 5)))
            continue;
        kept.push_back(c);
    }
    FillOffered(form, kept);
    KeepChoices(form);
    return 0;
}

long ZVUISEABGAddClass::ProcessEvent(UIForm* form, UIEntity*)
{
    if (form == nullptr) form = PopUp();
    auto* chosen = ControlAt<UILBString>(form, kChosenList);
    UWideString shown;
    // A missing form needs no test of its own, because ControlAt then gives null and the handler
    // leaves here.
    if (chosen == nullptr || !ShownLine(ControlAt<UIComboBox>(form, kOfferedCombo), shown)) return 0;
    unsigned long at = 0;
    // A line already in the list is not added again; a repeated class would multiply the matches.
    if (!chosen->FindString(shown, at, true)) chosen->AppendLine(shown);
    KeepChoices(form);
    return 0;
}

long ZVUISEABGRemoveClass::ProcessEvent(UIForm* form, UIEntity*)
{
    if (form == nullptr) form = PopUp();
    auto* chosen = ControlAt<UILBString>(form, kChosenList);
    unsigned long line = 0;
    // Nothing happens when no line is selected. The index is checked against the current number of
    // lines before the deletion.
    if (chosen == nullptr || chosen->GetCurrentSelection(line) != 0 || line >= chosen->GetNumLines()) return 0;
    chosen->DeleteLine(line);
    KeepChoices(form);
    return 0;
}

long ZVUISEABGGenerateBattleTriggers::ProcessEvent(UIForm* form, UIEntity*)
{
    if (form == nullptr) form = PopUp();
    if (form == nullptr) return 0;
    ZVSEAutoBattleSettings settings;
    // The order must match the four boxes from kBudgetBox on, as the loop pairs them by position.
    // A missing or empty box gives 0.
    uint32_t* fields[] = {&settings.mBudget, &settings.mTimeLimit, &settings.mVariance, &settings.mIterations};
    for (unsigned long i = 0; i < 4; ++i) {
        auto* box = ControlAt<UIEditBox>(form, kBudgetBox + i);
        const char* first = box != nullptr ? box->GetText(0) : nullptr;
        *fields[i] = ZVSEAutoBattleNumber(UWideString(first != nullptr ? first : ""));
    }
    std::vector<UWideString> lines;
    if (auto* chosen = ControlAt<UILBString>(form, kChosenList)) chosen->GetDataArray(lines);
    // The rewrite is world work: the queue runs it under the world write
    // lock (this handler holds only the read lock).
    if (!lines.empty()) {
        auto* action = new ZVSEAGenerateAutoBattle(settings, std::move(lines));
        ZVActionQueue::Add(action);
        // Drops this handler's own reference; from here on the queue's keeps the action alive.
        action->Dereference();
    }
    // The pop-up closes even when no class was chosen, but only if it is still the current form,
    // so that another form on top is not popped by mistake.
    if (gUIManager != nullptr && gUIManager->GetCurrentForm() == form) gUIManager->Pop(true);
    return 0;
}

long ZVSEAGenerateAutoBattle::Execute()
{
    ZVScenarioManager* manager = gWorld.GetScenarioManager();
    if (mLines.empty() || manager == nullptr) return 0;
    ZVSEAutoBattleSources& sources = ZVGetAutoBattleSources();
    // Turns computer player 2 off, so that it does not give orders to the army the triggers
    // control.
    if (ZVGetScenarioComputerPlayers().setActive) ZVGetScenarioComputerPlayers().setActive(2, false);
    // Each line names the lowest class id of that full name.
    const std::vector<ZVSEAutoBattleClass> offered =
        sources.offeredClasses ? sources.offeredClasses(false) : std::vector<ZVSEAutoBattleClass>();
    std::vector<ZVSEAutoBattleClass> classes;
    for (const UWideString& line : mLines) {
        const auto it = std::find_if(offered.begin(), offered.end(),
                                     [&line](const ZVSEAutoBattleClass& c) { return c.mName == line; });
        // A name that is no longer offered is dropped without notice, so fewer classes than lines
        // may reach the generator.
        if (it != offered.end()) classes.push_back(*it);
    }
    uint32_t width = 0, height = 0;
    if (sources.mapSize) sources.mapSize(width, height);
    mResult = ZVSEGenerateAutoBattle(*manager, mSettings, classes, sources.cost, width, height);
    return 0;
}

// ---- the letter-box preview -------------------------------------------------------

bool gSELetterBoxMode = false;
// The ids of the controls hidden by the toggle. Ids are kept instead of pointers, so a control
// that has gone by the time the mode is left is simply not found.
std::vector<unsigned long> gSELetterBoxHiddenControls;

long ZVUISEToggleLetterBoxMode::ProcessEvent(UIForm* form, UIEntity*)
{
    auto* editor = dynamic_cast<ZVUIFScenarioEditor*>(form);
    ZVSETriggerScreen* screen = editor != nullptr ? ZVSEGetTriggerScreen(editor) : nullptr;
    // Works on the camera tab alone, for leaving the mode as well as for entering it.
    if (screen == nullptr || screen->GetCurrentTabIndex() != kzvTSCamera) return 0;
    gSELetterBoxMode = !gSELetterBoxMode;
    if (gSELetterBoxMode) {
        gSELetterBoxHiddenControls.clear();
        // The camera tab's controls, the trigger screen's, the form's own.
        for (unsigned long group : {15ul, 14ul, 0ul}) {
            UIEntityGroup* g = editor->GetEntityGroup(group);
            for (unsigned long i = 0; g != nullptr && i < g->GetEntityCount(); ++i) {
                auto* control = dynamic_cast<UIControl*>(g->GetEntity(i));
                // Controls that are already hidden are not recorded; otherwise leaving the mode
                // would show them.
                if (control == nullptr || control->GetEntityType() != 1 || control->GetDisplayMode() != 1) continue;
                gSELetterBoxHiddenControls.push_back(control->GetId());
                control->SetDisplayMode(0);
            }
        }
        // The band is 800 wide and 430 high, from 85 to 515.
        const GERectangle view(0L, 85L, 800L, 515L);
        editor->SetViewRectangle(view);
        // Black above and below the band.
        if (const auto& clear = ZVGetScenarioEditorServices().clearToBlack) {
            const GERectangle screenArea = editor->GetScreenRectangle();
            clear(GERectangle(0.0f, 0.0f, 800.0f, view.GetTop()));
            clear(GERectangle(0.0f, view.GetBottom(), 800.0f, screenArea.GetBottom()));
        }
    } else {
        for (unsigned long id : gSELetterBoxHiddenControls)
            if (UIControl* control = editor->GetControlById(id)) control->SetDisplayMode(1);
        gSELetterBoxHiddenControls.clear();
        // The view goes back to the height that fits the interface at this moment, 438 when it is
        // hidden and 279 when it is shown, not to a size saved on entering.
        editor->SetViewRectangle(editor->GetInterfaceHidden() ? GERectangle(0L, 0L, 800L, 438L)
                                                              : GERectangle(0L, 0L, 800L, 279L));
    }
    // Both directions change the view and the visible controls, so the reset and the full redraw
    // follow either branch.
    ZVROUnitCopyingManager::RequestReset();
    if (UIManager* manager = editor->GetManager()) manager->RedrawAll();
    editor->SetAllControlsDirty(true);
    return 0;
}
