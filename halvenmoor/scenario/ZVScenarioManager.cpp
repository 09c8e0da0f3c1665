/*
 * Owns the lists of triggers, conditions, effects, objects and areas of a scenario, together with
 * the state of its running cinematic, questions, counter and queued effects. Elements refer to
 * each other by list position, with built-ins in the first places, so a reference that falls back
 * to 0 still finds an element. When a list changes, the matching remap or replace method must
 * visit each holder of such positions. The other methods answer what conditions and effects ask
 * about players, units and map, and random choices go through DrawBetween.
 */
#include "halvenmoor/scenario/ZVScenarioManager.h"

#include <algorithm>
#include <climits>
#include <cmath>

#include "corvane/file/FSFile.h"
#include "corvane/util/ESChecksum.h"
#include "corvane/util/UResourceFile.h"
#include "halvenmoor/players/ZVPlayer.h"
#include "halvenmoor/scenario/ZVSMAnimationManager.h"
#include "halvenmoor/scenario/ZVSMDisplay.h"
#include "halvenmoor/scenario/ZVSMObject.h"
#include "halvenmoor/simulation/ZVPhysics.h"
#include "halvenmoor/unitclasses/ZVUnitClass.h"
#include "halvenmoor/unitclasses/ZVUnitClassUpgrade.h"
#include "halvenmoor/units/ZVComplexUnit.h"
#include "halvenmoor/units/ZVUnit.h"
#include "halvenmoor/world/RTSMap.h"
#include "halvenmoor/world/ZVWorld.h"

extern UResourceFile* gResource;

// Without a resource file, or when the look-up fails, the text is the number itself, so 13004
// gives "13004".
UWideString ZVSMString(long id)
{
    UWideString text;
    if (gResource == nullptr || gResource->GetString(id, text) != 0) text = UWideString(std::to_string(id).c_str());
    return text;
}

ZVScenarioManager::ZVScenarioManager() { Reset(); }

// Defined here, where the types behind the owning pointers are complete, as their deletion
// requires.
ZVScenarioManager::~ZVScenarioManager() = default;

// Expects empty lists, since the order here decides the positions: condition 0 is always true,
// effect 0 does nothing, object 0 is a default one and area 0 is off the map. References that lose
// their target are set to 0 and so end on these. The block searches below skip the built-in
// conditions and effects by their number.
void ZVScenarioManager::AddBuiltIns()
{
    static constexpr std::pair<long, uint32_t> kConditions[] = {
        {13004, ZVSMCondition::kAlwaysTrue}, {30514, ZVSMCondition::kCameraPathPlaying}, {30515, ZVSMCondition::kDialoguePending}};
    for (const auto& [text, kind] : kConditions) {
        auto condition = std::make_unique<ZVSMCondition>();
        condition->mName = ZVSMString(text);
        condition->mKind = kind;
        mConditions.push_back(std::move(condition));
    }
    auto effect = std::make_unique<ZVSMEffect>();
    effect->mName = ZVSMString(13005);
    effect->mFamily = ZVSMEffect::kNoEffect;
    mEffects.push_back(std::move(effect));
    mObjects.push_back(std::make_unique<ZVSMObject>());
    static constexpr std::pair<long, int32_t> kAreas[] = {{13006, ZVSMArea::kOffMap}, {13007, -1}};
    for (const auto& [text, anchor] : kAreas) {
        auto area = std::make_unique<ZVSMArea>();
        area->mName = ZVSMString(text);
        area->mAnchorX = area->mAnchorY = anchor;
        mAreas.push_back(std::move(area));
    }
}

void ZVScenarioManager::Reset()
{
    // While mBeforeStart is set, AddReplayEffect records nothing.
    mBeforeStart = mShowCameraPaths = 1;
    mNextCameraPathNumber = 1;
    mGameOverState = 0;
    mPanTargetX = mPanTargetY = 0.0f;
    mScenarioTime = mTimeSinceEvaluation = mCinematicStartTime = 0.0f;
    mNextTriggerSerial = mNextConditionSerial = mNextEffectSerial = mNextObjectSerial = mNextAreaSerial = 0;
    mNextGlobalCameraNumber = 0;
    mEnvironmentTransitionTime = mEnvironmentTransitionLeft = 0;
    mCinematicViewArea = 0;
    mPanActive = mShowSerialNumbers = mDialogShowing = mCinematicEnding = mCinematicUnitsActive = 0;
    mCinematicPlaying = mCinematicFinishing = mEndAnnounced = 0;
    mSavedGameSpeed = mCinematicFinishTime = mDialogShownUntil = mPathPlaysUntil = 0.0f;
    mDialogShownRecipients = 0;
    mTriggers.clear();
    mConditions.clear();
    mEffects.clear();
    mObjects.clear();
    mAreas.clear();
    // Must follow the clearing of all five element lists, or the built-ins would not take the
    // first positions.
    AddBuiltIns();
    mPendingEffects.clear();
    mReplayEffects.clear();
    mAskedQuestions.clear();
    mViewEffects.clear();
    mCounter.reset();
    mAnimationManager = std::make_unique<ZVSMAnimationManager>();
    mAnimationManager->mManager = this;
}

void ZVScenarioManager::StartCinematic()
{
    // A second start while one plays must not run, because it would overwrite the saved game speed
    // and the start time.
    if (mCinematicPlaying != 0) return;
    mCinematicPlaying = 1;
    mCinematicFinishing = mCinematicEnding = 0;
    mCinematicStartTime = mScenarioTime;
    mSavedGameSpeed = GetWorld().GetGameSpeed();
    GetWorld().mCinematicMode = 1;
    // Nobody commands units while it plays.
    for (uint32_t p = 1; p < GetWorld().GetPlayerCount(); ++p)
        if (auto* player = dynamic_cast<ZVPlayer*>(GetWorld().GetPlayer(p))) player->UnselectAll();
    // Only the cinematic's own dialogue waits to be shown.
    for (size_t i = mDialogMessages.size(); i-- > 0;)
        if (mDialogMessages[i].mCinematic == 0) mDialogMessages.erase(mDialogMessages.begin() + long(i));
    mDialogShowing = 0;
    const ZVSMDisplay& display = ZVGetScenarioDisplay();
    // The display may have no handler set. A scenario that is a cinematic as a whole passes 0, any
    // other 3000.
    if (display.enterCinematic) display.enterCinematic(IsCinematicScenario() ? 0u : 3000u);
}

// Executes the effect at once, without going through mPendingEffects; false means there is no
// effect at that position.
bool ZVScenarioManager::FireEffect(uint32_t index)
{
    ZVSMEffect* effect = GetEffect(index);
    if (effect == nullptr) return false;
    effect->Execute(1, *this);
    return true;
}

// ---------------------------------------------------------------------------
// Look-ups

namespace {

// Searches from the front and returns the first element with the serial, or null. A serial stays
// with its element while its position may change, which is why asked questions are kept by serial.
template <class List>
auto* BySerial(const List& list, uint32_t serial)
{
    for (const auto& element : list)
        if (element->mSerialNumber == serial) return element.get();
    // The cast gives both returns the same pointer type, which the deduced return type needs.
    return static_cast<decltype(list.front().get())>(nullptr);
}

// Compares addresses, not contents, so an equal copy of an element is not found. The caller
// chooses the answer for a missing one.
template <class List, class T>
uint32_t IndexOf(const List& list, const T* element, uint32_t missing)
{
    for (size_t i = 0; i < list.size(); ++i)
        if (list[i].get() == element) return uint32_t(i);
    return missing;
}

} // namespace

ZVSMCondition* ZVScenarioManager::GetConditionBySerial(uint32_t serial) const { return BySerial(mConditions, serial); }
ZVSMEffect* ZVScenarioManager::GetEffectBySerial(uint32_t serial) const { return BySerial(mEffects, serial); }
ZVSMObject* ZVScenarioManager::GetObjectBySerial(uint32_t serial) const { return BySerial(mObjects, serial); }
uint32_t ZVScenarioManager::GetAreaIndex(const ZVSMArea* area) const { return IndexOf(mAreas, area, kzvSMNone); }

// Appends to out without clearing it. Areas off the map are passed on too, marked as not placed,
// and each is identified by its serial number instead of its position.
void ZVScenarioManager::CollectPlacedAreas(std::vector<ZVAIPlacedArea>& out) const
{
    for (const auto& area : mAreas) {
        if (area == nullptr) continue;
        ZVAIPlacedArea placed;
        placed.mID = area->mSerialNumber;
        placed.mPlaced = !area->IsOffMap();
        placed.mLeft = area->mLeft;
        placed.mRight = area->mRight;
        placed.mBottom = area->mBottom;
        placed.mTop = area->mTop;
        out.push_back(placed);
    }
}
uint32_t ZVScenarioManager::GetObjectIndex(const ZVSMObject* object) const { return IndexOf(mObjects, object, kzvSMNone); }
// Unlike its neighbours, this answers 0 for a condition outside the list, which is also the
// position of the always true built-in.
uint32_t ZVScenarioManager::GetConditionIndex(const ZVSMCondition* c) const { return IndexOf(mConditions, c, 0); }
uint32_t ZVScenarioManager::GetEffectIndex(const ZVSMEffect* e) const { return IndexOf(mEffects, e, kzvSMNone); }

// The first object condition behind the built-ins. Without one it gives the list's size, the
// position where an appended condition would land.
uint32_t ZVScenarioManager::GetObjectConditionBlockStart() const
{
    for (uint32_t i = kBuiltInConditions; i < mConditions.size(); ++i)
        if (mConditions[i]->mKind == ZVSMCondition::kObject) return i;
    return uint32_t(mConditions.size());
}

// Finds the first camera effect in the same way, again with the list's size when there is none.
uint32_t ZVScenarioManager::GetCameraEffectBlockStart() const
{
    for (uint32_t i = kBuiltInEffects; i < mEffects.size(); ++i)
        if (mEffects[i]->IsCameraEffect()) return i;
    return uint32_t(mEffects.size());
}

// Builds the object's name and a resource text between angle brackets. An object named Tower gives
// "<Tower 13003>" when the text cannot be loaded.
UWideString ZVScenarioManager::ObjectConditionName(const UWideString& objectName)
{
    std::string name = "<";
    name += static_cast<const char*>(objectName);
    name += " ";
    name += static_cast<const char*>(ZVSMString(13003));
    name += ">";
    return UWideString(name.c_str());
}

// ---------------------------------------------------------------------------
// The game as the scenario sees it

ZVWorld& ZVScenarioManager::GetWorld() const { return mWorld != nullptr ? *mWorld : gWorld; }

// A draw function set on the manager goes before the physics thread's generator. With neither, the
// answer is low, so a trigger with several effect groups would queue its first.
int32_t ZVScenarioManager::DrawBetween(int32_t low, int32_t high)
{
    if (mDraw) return mDraw(low, high);
    if (gPhysicsThread != nullptr) return gPhysicsThread->GetRandomIntegerBetween(low, high);
    return low;
}

// Draws through DrawBetween, so a draw function set on the manager decides the order here too.
void ZVScenarioManager::Shuffle(std::vector<int32_t>& ids)
{
    ZVShuffle(ids, [this](int32_t low, int32_t high) { return DrawBetween(low, high); });
}

void ZVScenarioManager::Shuffle(std::vector<uint32_t>& ids)
{
    // The ids pass through a signed copy so that both overloads share one shuffle.
    std::vector<int32_t> copy(ids.begin(), ids.end());
    Shuffle(copy);
    ids.assign(copy.begin(), copy.end());
}

uint32_t ZVScenarioManager::GetDifficultyLevel() const
{
    // Clamped while still signed: -1 becomes 0 and 5 becomes 2, where a direct cast would turn -1
    // into a huge level.
    return uint32_t(std::clamp(GetWorld().mGameOptions.mDifficultyLevel, 0, 2));
}

uint32_t ZVScenarioManager::GetSimulationTimeMs() const
{
    // Without the physics thread the scenario's own time stands in, cut to whole milliseconds.
    return gPhysicsThread != nullptr ? gPhysicsThread->GetGameTimeMs() : uint32_t(mScenarioTime);
}

void ZVScenarioManager::GetMapSize(uint32_t& width, uint32_t& height) const
{
    const RTSMap* map = GetWorld().GetMap();
    // The tile grid is square, its side the map's width.
    width = height = map != nullptr ? map->GetWidth() : 0;
}

bool ZVScenarioManager::HasTile(int32_t x, int32_t y) const
{
    const RTSMap* map = GetWorld().GetMap();
    // The signs are tested before the casts, since -1 would otherwise become a huge tile position.
    // Without a map there are no tiles.
    return map != nullptr && x >= 0 && y >= 0 && map->GetTileAt((unsigned long)x, (unsigned long)y) != nullptr;
}

bool ZVScenarioManager::IsPlayerInPlay(int32_t number) const
{
    // A negative number, an empty place and a player that is not a ZVPlayer all end as null here,
    // and so as not in play.
    const auto* p = number < 0 ? nullptr : dynamic_cast<const ZVPlayer*>(GetWorld().GetPlayer(uint32_t(number)));
    return p != nullptr && p->mLeftGame == 0 && !p->IsDefeated();
}

// False also covers a player that does not exist, so a caller looking for computer players must
// first check that there is one.
bool ZVScenarioManager::IsPlayerHuman(int32_t number) const
{
    const auto* p = number < 0 ? nullptr : dynamic_cast<const ZVPlayer*>(GetWorld().GetPlayer(uint32_t(number)));
    return p != nullptr && p->IsHuman();
}

// Codes 0 to 19 read the unit as it stands, and 23 to 63 the player's copy of its class against
// the class itself. Each case gives a value and its base to answer(), which returns either the
// value or its percentage. Codes without a case, and values that need a complex unit the unit does
// not have, give 0.
uint32_t ZVScenarioManager::GetUnitAttribute(uint32_t code, bool asPercent, const ZVUnit& unit) const
{
    auto percent = [](double v, double base) -> uint32_t {
        // A base of 0 or less counts as 100 percent, which also keeps the division below from
        // dividing by zero. Otherwise the share is cut to a whole number: 1 of 3 gives 33.
        if (base <= 0) return 100;
        if (v == 0) return 0;
        if (v == base) return 100;
        return uint32_t(int64_t(v * 100.0 / base));
    };
    // The value, or its share of the base.
    auto answer = [&](double v, double base) -> uint32_t {
        if (asPercent) return percent(v, base);
        // Clamped first because converting a double outside the range of int32_t is undefined. A
        // negative value wraps: -1 comes back as 4294967295.
        return uint32_t(int32_t(std::clamp(v, double(INT32_MIN), double(INT32_MAX))));
    };
    // Halves go up: 2.5 gives 3 and -2.5 gives -2.
    auto rounded = [](double v) { return std::floor(v + 0.5); };
    const ZVComplexUnit* full = unit.GetComplexUnit();
    const ZVUnitClass* c = unit.GetClass();
    const ZVUnitClassUpgrade* stats = unit.GetStats();
    if (c == nullptr) return 0;
    switch (code) {
    case 0: return full != nullptr ? answer(rounded(full->GetAttack()), double(c->mAttack)) : 0;
    case 1: return answer(double(unit.GetMaxHitPoints()), double(c->mMaxHitPoints));
    case 2: return full != nullptr ? answer(rounded(full->GetMaxVelocity()), double(c->mMaxVelocity)) : 0;
    case 3: return answer(double(unit.mHitPoints), double(unit.GetMaxHitPoints()));
    case 4:
    case 5:
    case 6:
    case 7:
    case 8:
    case 9: {
        // Code 4 takes any resource, 5 to 9 one kind each. Testing for 4 first also keeps code - 5
        // from being used as an index below zero.
        const bool held = code == 4 || unit.mResourceType == ZVSMObject::kCarriedKinds[code - 5];
        // The player's upgraded capacity is the base when there is one, the plain class's
        // otherwise.
        const double carry = stats != nullptr ? double(stats->mCarryAmount) : double(c->mCarryAmount);
        return answer(held ? double(unit.mResourceAmount) : 0.0, carry);
    }
    case 10: return full != nullptr && stats != nullptr ? answer(double(full->mAbilityPoints), double(stats->mMaxMana)) : 0;
    case 11: return full != nullptr ? answer(double(full->mCargo.size()), double(c->mGarrisonCapacity)) : 0;
    case 12: return full != nullptr ? answer(double(full->mGarrisonPoints), double(c->mGarrisonCapacity)) : 0;
    case 14: return full != nullptr ? answer(full->mAnimationLoop != 0 ? 1.0 : 0.0, 0.0) : 0;
    case 15: return full != nullptr && stats != nullptr ? answer(double(full->mFlightTime), double(stats->mFlightTime)) : 0;
    case 19: return full != nullptr ? answer(full->mConstructionComplete != 0 ? 1.0 : 0.0, 0.0) : 0;
    default: break;
    }
    // The player's copy of the class: codes 23 to 41 read what it adds to
    // the class's value, code + 22 the value itself.
    if (stats == nullptr || code < 23 || code > 63) return 0;
    // Both ranges share the branches below: code 30 gives k 30 and reads what was added to the
    // attack, and code 52 also gives k 30 but reads the attack itself. Codes 42 to 44 lie between
    // the ranges, match no branch and end as 0.
    const bool value = code >= 45;
    const uint32_t k = value ? code - 22 : code;
    double current = 0, base = 0;
    if (k <= 28) {
        // k runs from 23 to 28 here, so the index runs from 0 to 5.
        current = stats->mArmour[k - 23];
        base = c->mArmour[k - 23];
    } else if (k == 29) {
        current = stats->mFlightTime;
        base = c->mFlightTimeMs;
    } else if (k == 32) {
        current = stats->mMaxMana;
        base = c->mMaxMana;
    } else if (k == 30) {
        current = stats->mAttack;
        base = c->mAttack;
        // For a complex unit the value comes from the unit itself, as under code 0, and not from
        // the player's class.
        if (value && full != nullptr) return answer(rounded(full->GetAttack()), base);
    } else if (k == 31) {
        current = stats->mWorkRate;
        base = c->mWorkRate;
    } else if (k == 33) {
        current = stats->mAreaEffect;
        base = c->mAreaEffect;
    } else if (k == 35) {
        current = stats->mRepairRate;
        base = c->mRepairRate;
    } else if (k == 36) {
        current = stats->mMaxHitPoints;
        base = c->mMaxHitPoints;
    } else if (k == 37) {
        current = stats->mCarryAmount;
        base = c->mCarryAmount;
    } else if (k == 39) {
        // With a class range of 20, a factor of 1.5 and a bonus of 2, current is 32. Code 39 then
        // gives 12, or 60 percent, and code 61 gives 32, or 160 percent.
        current = double(c->mRange) * double(stats->mRangeFactor) + double(stats->mRangeBonus);
        base = c->mRange;
    } else if (k == 40) {
        current = stats->mLineOfSight;
        base = c->mLineOfSight;
    } else if (k == 41) {
        current = stats->mMaxVelocity;
        base = c->mMaxVelocity;
    } else {
        return 0;
    }
    // Fractions are cut toward zero, so an addition of -1.5 counts as -1.
    return answer(std::trunc(value ? current : current - base), base);
}

// ---------------------------------------------------------------------------
// Player selectors

int32_t ZVScenarioManager::GetPlayersOfSelector(uint32_t selector, std::vector<int32_t>* out, bool reduce)
{
    // The return value is a single player, or -1 when there is none or the selector means a whole
    // group; the list holds the players meant. Selector 0 is player 0, 1 and 2 pick a random human
    // or computer player, 3 and 4 take all of them, and 5 and 6 take everyone from player 0 or
    // from player 1. From 7 on the selector names a player directly.
    const int32_t n = int32_t(GetWorld().GetPlayerCount());
    std::vector<int32_t> list;
    int32_t result = -1;
    // Looks at players in play from number from on. With both flags set it takes every one of
    // them, whatever IsPlayerHuman says.
    auto collect = [&](int32_t from, bool human, bool computer) {
        for (int32_t p = from; p < n; ++p) {
            if (!IsPlayerInPlay(p)) continue;
            const bool isHuman = IsPlayerHuman(p);
            if ((human && isHuman) || (computer && !isHuman) || (human && computer)) list.push_back(p);
        }
    };
    switch (selector) {
    case 0:
        list.push_back(0);
        result = 0;
        break;
    case 1:
    case 2:
        collect(1, selector == 1, selector == 2);
        // Shuffling the list and taking its front is the random pick. Without reduce the caller
        // gets all the candidates in the shuffled order.
        Shuffle(list);
        result = list.empty() ? -1 : list.front();
        if (reduce && !list.empty()) list.resize(1);
        break;
    case 3:
    // Leaves result at -1: a whole group has no single player, so the caller has to use the list.
    case 4: collect(1, selector == 3, selector == 4); break;
    case 5:
    case 6:
        collect(selector == 5 ? 0 : 1, true, true);
        result = DrawBetween(selector == 5 ? 0 : 1, n - 1);
        if (reduce) list.assign(1, result);
        break;
    default: {
        // Selector 7 means player 1 and 8 player 2. A selector large enough to make p negative is
        // turned down by IsPlayerInPlay.
        const int32_t p = int32_t(selector - 6);
        if (p < n && IsPlayerInPlay(p)) {
            list.push_back(p);
            result = p;
        }
        break;
    }
    }
    // Replaces what the caller's list held, also with an empty list.
    if (out != nullptr) *out = list;
    return result;
}

// Follows the same selectors with two differences. A player whose quit state is 2 counts even when
// no longer in play, and player 0 never enters the list: selector 0 returns 0 with an empty list,
// and 5 starts from player 1 just like 6.
int32_t ZVScenarioManager::GetPlayersOfSelectorForDefeat(uint32_t selector, std::vector<int32_t>* out, bool reduce)
{
    const int32_t n = int32_t(GetWorld().GetPlayerCount());
    auto candidate = [&](int32_t p) {
        const auto* player = dynamic_cast<const ZVPlayer*>(GetWorld().GetPlayer(uint32_t(p)));
        return player != nullptr && (IsPlayerInPlay(p) || player->GetQuitState() == 2);
    };
    std::vector<int32_t> list;
    int32_t result = -1;
    switch (selector) {
    case 0: result = 0; break;
    case 1:
    case 2:
    case 3:
    case 4: {
        const bool human = selector == 1 || selector == 3;
        // The candidate test comes first, so a false from IsPlayerHuman really means a computer
        // player and not an empty place.
        for (int32_t p = 1; p < n; ++p)
            if (candidate(p) && IsPlayerHuman(p) == human) list.push_back(p);
        if (selector <= 2) {
            Shuffle(list);
            result = list.empty() ? -1 : list.front();
            if (reduce && !list.empty()) list.resize(1);
        }
        break;
    }
    case 5:
    case 6:
        for (int32_t p = 1; p < n; ++p)
            if (candidate(p)) list.push_back(p);
        result = DrawBetween(1, n - 1);
        if (reduce) list.assign(1, result);
        break;
    default: {
        const int32_t p = int32_t(selector - 6);
        if (p < n && candidate(p)) {
            list.push_back(p);
            result = p;
        }
        break;
    }
    }
    if (out != nullptr) *out = list;
    return result;
}

// ---------------------------------------------------------------------------
// Services

ZVSMCounter* ZVScenarioManager::StartCounter(const UWideString& text, uint32_t seconds, bool countsDown, bool captionOnly)
{
    // The new counter replaces and destroys the old one, so pointers from earlier calls are no
    // longer valid. The manager stays the owner of the one returned.
    mCounter = std::make_unique<ZVSMCounter>(text, seconds, countsDown, captionOnly);
    return mCounter.get();
}

// Stores a copy of its own, so later changes to the effect do not alter what was recorded. The
// area, object and trigger renumbering below visits these copies as well.
void ZVScenarioManager::AddReplayEffect(const ZVSMEffect& effect)
{
    if (mBeforeStart != 0) return;
    auto copy = std::make_unique<ZVSMEffect>();
    *copy = effect;
    mReplayEffects.push_back(std::move(copy));
}

void ZVScenarioManager::AddQuestion(uint32_t serial)
{
    if (std::find(mQuestions.begin(), mQuestions.end(), serial) != mQuestions.end()) return;
    mQuestions.push_back(serial);
    // Reached just for a serial not yet in the list, so a repeated question does not call the
    // display again.
    if (const auto& asked = ZVGetScenarioDisplay().questionAsked) asked();
}

void ZVScenarioManager::AskQuestion(uint32_t player, uint32_t serial)
{
    // A question asked again before its answer is still one question: one
    // answer closes it.
    for (const ZVSMQuestion& q : mAskedQuestions)
        if (q.mPlayer == player && q.mSerial == serial) return;
    mAskedQuestions.push_back({player, serial});
}

// Closes the oldest open question of this player that has the effect among its answers, and
// returns false when there is none. With player 1 and then player 2 asked the same question, an
// answer from player 2 removes the second entry and leaves the first open.
bool ZVScenarioManager::TakeAnswer(uint32_t player, uint32_t effect)
{
    for (auto it = mAskedQuestions.begin(); it != mAskedQuestions.end(); ++it) {
        if (it->mPlayer != player) continue;
        const ZVSMEffect* question = GetEffectBySerial(it->mSerial);
        // The question's effect may no longer be found by its serial; its entry is passed over and
        // stays.
        if (question == nullptr) continue;
        for (const ZVSMEAnswer& answer : question->mAnswers)
            if (answer.mEffect == effect) {
                // The erase invalidates the iterator, so the loop must be left at once.
                mAskedQuestions.erase(it);
                return true;
            }
    }
    return false;
}

// Keeps the queue sorted by fire time, with equal times in the order they were added. In 100, 200,
// 200 a new 200 goes to the end and a 150 behind the 100. Effects that one trigger queues with
// equal delays therefore keep their order in its list.
void ZVScenarioManager::AddPendingEffect(uint32_t effect, uint32_t fireTime, uint8_t cinematic)
{
    ZVSMPendingEffect entry;
    entry.mEffect = effect;
    entry.mFireTime = fireTime;
    entry.mCinematic = cinematic;
    const auto at = std::upper_bound(mPendingEffects.begin(), mPendingEffects.end(), fireTime,
                                     [](uint32_t t, const ZVSMPendingEffect& e) { return t < e.mFireTime; });
    mPendingEffects.insert(at, entry);
}

// Feeds the state that changes as the scenario runs into the sum, through the same kind of archive
// that visits stored fields. Values are copied into locals first, because the archive takes
// references it could change and this method is const. The order of the calls is part of the
// result, and without triggers the sum is left untouched.
void ZVScenarioManager::GetChecksum(ESChecksum& checksum) const
{
    if (mTriggers.empty()) return;
    ESChecksum& sum = checksum;
    ZVArchive a = ZVArchive::Summer(sum);
    float time = mScenarioTime, since = mTimeSinceEvaluation;
    a.F32("Scenario Time", time);
    a.F32("Scenario Since Evaluation", since);
    for (const ZVSMPendingEffect& entry : mPendingEffects) {
        uint32_t effect = entry.mEffect, at = entry.mFireTime;
        a.U32("Pending Effect", effect);
        a.U32("Pending Time", at);
    }
    for (const auto& trigger : mTriggers) {
        // One byte for each flag: active and fired without looping gives 1 + 256 = 257.
        uint32_t bytes = uint32_t(trigger->mActive) | uint32_t(trigger->mFired) << 8 | uint32_t(trigger->mLooping) << 16;
        uint32_t hold = trigger->mHoldStart;
        a.U32("Trigger State", bytes);
        a.U32("Trigger Hold", hold);
    }
    // The counter adds a value just while it exists, so having one at all already changes the sum.
    if (mCounter != nullptr) {
        int32_t elapsed = mCounter->mElapsed;
        a.I32("Counter Elapsed", elapsed);
    }
    // Packed in the same way: a cinematic playing with a dialogue showing gives 1 + 65536 = 65537.
    uint32_t cinematic = mCinematicPlaying | uint32_t(mCinematicFinishing) << 8 | uint32_t(mDialogShowing) << 16;
    float finish = mCinematicFinishTime, shown = mDialogShownUntil, path = mPathPlaysUntil;
    a.U32("Cinematic State", cinematic);
    a.F32("Cinematic Finish", finish);
    a.F32("Dialog Shown Until", shown);
    a.F32("Path Plays Until", path);
    for (const auto& object : mObjects)
        for (uint32_t id : object->mUnits) a.U32("Object Unit", id);
}

// ---------------------------------------------------------------------------
// Renumbering

void ZVScenarioManager::RemapAreas(const ZVSMIndexTable& table)
{
    // Effects, objects, recorded effects and the areas themselves hold area positions. The table
    // must name each area that stays, even one that does not move, because a position it lacks
    // becomes 0.
    for (auto& e : mEffects) e->RemapAreas(table);
    for (auto& o : mObjects) o->RemapArea(table);
    for (auto& e : mReplayEffects) e->RemapAreas(table);
    for (auto& a : mAreas) a->Remap(table);
}

// Visits the same four holders as RemapAreas for a single swap or deletion.
void ZVScenarioManager::ReplaceAreaReference(uint32_t a, uint32_t b)
{
    for (auto& e : mEffects) e->ReplaceAreaReference(a, b);
    for (auto& o : mObjects) o->ReplaceAreaReference(a, b);
    for (auto& e : mReplayEffects) e->ReplaceAreaReference(a, b);
    for (auto& area : mAreas) area->ReplaceReference(a, b);
}

// Rebuilds the effect's name from its path: the path's name, then the sound's name or the duration
// in angle brackets. Without a path at that position the old name stays.
void ZVScenarioManager::RenameCameraEffect(ZVSMEffect& effect)
{
    const ZVSMCameraPath* path = GetCameraPath(effect.mValueA);
    if (path == nullptr) return;
    std::string name = static_cast<const char*>(path->mName);
    if (path->mUsesSound != 0) name += std::string("<") + static_cast<const char*>(path->mSoundName) + ">";
    else {
        char text[32];
        // The duration is scaled by a hundredth, so 250 gives "<2.50>".
        std::snprintf(text, sizeof text, "<%.2f>", double(path->mDuration) * 0.01);
        name += text;
    }
    effect.mName = UWideString(name.c_str());
}

void ZVScenarioManager::RemapCameraPaths(const ZVSMIndexTable& table)
{
    for (auto& e : mEffects)
        if (e->IsCameraEffect()) {
            // Other effects use mValueA for something else, so just camera effects are renumbered.
            // The new name is looked up through the new position, which means the path list must
            // already be in its new order when this is called.
            ZVSMRemap(e->mValueA, table);
            RenameCameraEffect(*e);
        }
}

void ZVScenarioManager::ReplaceCameraPathReference(uint32_t a, uint32_t b)
{
    for (auto& e : mEffects)
        if (e->IsCameraEffect()) {
            // The same order holds here: the paths must be swapped or deleted first, then the
            // references replaced, or the name would come from the wrong path.
            ZVSMReplace(e->mValueA, a, b);
            RenameCameraEffect(*e);
        }
}

void ZVScenarioManager::RemapConditions(const ZVSMIndexTable& table)
{
    for (auto& t : mTriggers) t->RemapConditions(table);
}

void ZVScenarioManager::ReplaceConditionReference(uint32_t a, uint32_t b)
{
    for (auto& t : mTriggers) t->ReplaceConditionReference(a, b);
}

void ZVScenarioManager::RemapEffects(const ZVSMIndexTable& table)
{
    for (auto& t : mTriggers) t->RemapEffects(table);
    // Queued effects hold positions too. One the table lacks becomes 0, so the entry stays in the
    // queue but refers to the effect that does nothing.
    for (ZVSMPendingEffect& entry : mPendingEffects) ZVSMRemap(entry.mEffect, table);
    for (auto& e : mEffects) e->RemapEffects(table);
}

void ZVScenarioManager::ReplaceEffectReference(uint32_t a, uint32_t b)
{
    for (auto& t : mTriggers) t->ReplaceEffectReference(a, b);
    // On a deletion the queued entries for the lost effect are dropped, and this has to happen
    // before the renumbering. With 3 deleted and 3, 4 and 5 queued, 3 goes and the others become 3
    // and 4; in the reverse order the former 4 would be taken for the deleted one.
    if (b == kzvSMNone)
        mPendingEffects.erase(std::remove_if(mPendingEffects.begin(), mPendingEffects.end(),
                                             [a](const ZVSMPendingEffect& e) { return e.mEffect == a; }),
                              mPendingEffects.end());
    for (ZVSMPendingEffect& entry : mPendingEffects) ZVSMReplace(entry.mEffect, a, b);
    // Effects can refer to other effects, as the answers of a question do, so they are renumbered
    // along with triggers and queue.
    for (auto& e : mEffects) e->ReplaceEffectReference(a, b);
}

void ZVScenarioManager::RemapObjects(const ZVSMIndexTable& table)
{
    // Objects can refer to other objects, so they are visited here along with the conditions and
    // both lists of effects.
    for (auto& c : mConditions) c->RemapObject(table);
    for (auto& e : mEffects) e->RemapObjects(table);
    for (auto& o : mObjects) o->RemapObjects(table);
    for (auto& e : mReplayEffects) e->RemapObjects(table);
}

void ZVScenarioManager::ReplaceObjectReference(uint32_t a, uint32_t b)
{
    for (auto& c : mConditions) c->ReplaceObjectReference(a, b);
    for (auto& e : mEffects) e->ReplaceObjectReference(a, b);
    for (auto& o : mObjects) o->ReplaceObjectReference(a, b);
    for (auto& e : mReplayEffects) e->ReplaceObjectReference(a, b);
}

void ZVScenarioManager::RemapTriggers(const ZVSMIndexTable& table)
{
    // Triggers are referred to by conditions and effects, so those are visited and not the
    // triggers themselves.
    for (auto& c : mConditions) c->RemapTrigger(table);
    for (auto& e : mEffects) e->RemapTriggers(table);
    for (auto& e : mReplayEffects) e->RemapTriggers(table);
}

void ZVScenarioManager::ReplaceTriggerReference(uint32_t a, uint32_t b)
{
    for (auto& c : mConditions) c->ReplaceTriggerReference(a, b);
    for (auto& e : mEffects) e->ReplaceTriggerReference(a, b);
    for (auto& e : mReplayEffects) e->ReplaceTriggerReference(a, b);
}

// Works on unit ids instead of list positions, so no other reference has to move. Every object is
// visited, since more than one may hold the same unit.
void ZVScenarioManager::ReplaceUnit(uint32_t oldId, uint32_t newId)
{
    for (auto& o : mObjects) o->ReplaceUnitId(oldId, newId);
}
