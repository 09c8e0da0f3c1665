/*
 * Answers one yes-or-no question about the running scenario and moves its settings to and from an
 * archive. Evaluate switches on the kind. The kinds that ask about players turn a selector into a
 * list plus an any-or-all rule, then hand Combine a test to run on those players. Object, trigger
 * and counter kinds look their subject up in the manager at each call and answer false when it is
 * absent. Loading and saving both go through Visit.
 */
#include "halvenmoor/scenario/ZVSMCondition.h"

#include <cmath>
#include <functional>
#include <vector>

#include "halvenmoor/players/ZVPlayer.h"
#include "halvenmoor/players/ZVTechTree.h"
#include "halvenmoor/scenario/ZVSMCounter.h"
#include "halvenmoor/scenario/ZVSMObject.h"
#include "halvenmoor/scenario/ZVSMTrigger.h"
#include "halvenmoor/scenario/ZVScenarioManager.h"
#include "halvenmoor/world/ZVWorld.h"

namespace {

// The players of a selector and whether all of them must pass.
struct Selection {
    std::vector<int32_t> mPlayers;
    bool mAll = false;
};

// The manager's return value carries the rule: -1 means one passing player is enough, and any
// other value means all listed players must pass.
Selection Select(ZVScenarioManager& manager, uint32_t selector, bool forDefeat = false)
{
    Selection s;
    const int32_t result = forDefeat ? manager.GetPlayersOfSelectorForDefeat(selector, &s.mPlayers, false)
                                     : manager.GetPlayersOfSelector(selector, &s.mPlayers, false);
    s.mAll = result != -1;
    return s;
}

// An empty list fails under both rules, so "all of nobody" is false here.
bool Combine(const Selection& s, const std::function<bool(int32_t)>& test)
{
    if (!s.mAll) {
        // Stops at the first player who passes, so later players are not tested.
        for (int32_t p : s.mPlayers)
            if (test(p)) return true;
        return false;
    }
    if (s.mPlayers.empty()) return false;
    bool all = true;
    // The test stands before the && so that it runs for each player even after one has failed.
    // Tests can take random draws through GetPlayerValue, and swapping the operands would change
    // how many are taken.
    for (int32_t p : s.mPlayers) all = test(p) && all;
    return all;
}

// Gives null for a negative number, and also when the world's player is not a ZVPlayer, so callers
// must check the result.
ZVPlayer* PlayerOf(ZVScenarioManager& manager, int32_t number)
{
    return number < 0 ? nullptr : dynamic_cast<ZVPlayer*>(manager.GetWorld().GetPlayer(uint32_t(number)));
}

// Lower case of the ASCII letters only, as every machine folds them alike.
UWideString Folded(const UWideString& text)
{
    std::string s = static_cast<const char*>(text);
    for (char& c : s)
        if (c >= 'A' && c <= 'Z') c = char(c - 'A' + 'a');
    return UWideString(s.c_str());
}

bool HasResearch(ZVPlayer& player, uint32_t technology)
{
    ZVTechTree* tree = player.GetTechTree();
    if (tree == nullptr) return false;
    // Numbers below 14 are epochs, not tree nodes, and any epoch up to the current one passes:
    // with the tree at epoch 5, 3 passes and 6 does not.
    if (int32_t(technology) < 14) return tree->mCurrentEpoch >= int32_t(technology);
    ZVTechTreeNode* node = tree->GetNode(int32_t(technology));
    if (node == nullptr || node->mData == nullptr) return false;
    // Open for research, or started and not yet researched.
    if (!node->Data().HasFlag(0) && node->IsAvailable()) return false;
    return node->mResearched == 0;
}

} // namespace

bool ZVSMCondition::Compare(uint32_t left, uint32_t comparison, uint32_t right)
{
    switch (comparison) {
    case 0: return left < right;
    case 1: return left <= right;
    case 2: return left == right;
    case 3: return left >= right;
    case 4: return left > right;
    default: return false;
    }
}

// A number without a player yields 0, which the caller still compares, and it returns before item
// 0 can take a draw.
uint32_t ZVSMCondition::GetPlayerValue(ZVScenarioManager& manager, int32_t number, uint32_t item)
{
    ZVPlayer* p = PlayerOf(manager, number);
    if (p == nullptr) return 0;
    static constexpr int32_t kResourceOfItem[] = {0, 0, 4, 5, 3, 2, 6};
    // Item 0 becomes one of the single resources 2 to 6, drawn anew at each call, so two calls for
    // the same player may read different resources.
    if (item == 0) item = uint32_t(manager.DrawBetween(2, 6));
    if (item == 1) {
        uint32_t sum = 0;
        for (int32_t r = 2; r <= 6; ++r) sum += uint32_t(p->GetResource(r));
        return sum;
    }
    // Items and resources are numbered in different orders, hence the table: item 2 reads resource
    // 4 and item 5 reads resource 2.
    if (item >= 2 && item <= 6) return uint32_t(p->GetResource(kResourceOfItem[item]));
    if (item == 7) return uint32_t(p->mPopulation);
    if (item == 8) return uint32_t(p->GetPopulationLimit(false));
    if (item == 9) return p->GetUnitCount();
    if (item >= 11 && item <= 20) return p->mMatchValues[item - 11];
    // Odd and even items alternate between the two rows: item 21 reads [0][0], item 22 reads
    // [1][0] and item 24 reads [1][1].
    if (item >= 21 && item <= 30) return p->mMatchTable[(item - 21) % 2][(item - 21) / 2];
    if (item >= 31 && item <= 60) return p->mStatistics.GetStatistic(item - 30);
    if (item == 61) return p->mAuxValue;
    if (item == 62) return p->mFlagsAToD[1];
    return 0;
}

bool ZVSMCondition::Evaluate(ZVScenarioManager& manager) const
{
    switch (mKind) {
    case kAlwaysTrue: return true;
    case kObject: {
        ZVSMObject* object = manager.GetObject(mObject);
        return object != nullptr && object->UpdateUnits(manager, false, false);
    }
    case kPlayerValue: {
        const Selection a = Select(manager, mPlayersA);
        return Combine(a, [&](int32_t p) {
            // Read once for each player of the first selector and held while the second group is
            // compared, so a drawn resource stays the same on this side. The two rules nest: with
            // "all" first and "any" second, each first player needs some opponent to pass against,
            // not necessarily the same one.
            const uint32_t value = GetPlayerValue(manager, p, mItemA);
            if (mCompareWithPlayers != 1) return Compare(value, mComparison, mAmount);
            const Selection b = Select(manager, mPlayersB);
            return Combine(b, [&](int32_t q) { return Compare(value, mComparison, GetPlayerValue(manager, q, mItemB)); });
        });
    }
    case kResearch:
        return Combine(Select(manager, mPlayersA), [&](int32_t p) {
            ZVPlayer* player = PlayerOf(manager, p);
            return player != nullptr && HasResearch(*player, mTechnology);
        });
    case kDefeated:
        return Combine(Select(manager, mPlayersA, true), [&](int32_t p) {
            ZVPlayer* player = PlayerOf(manager, p);
            return player != nullptr && player->GetQuitState() == 2;
        });
    case kTriggerAttribute: {
        // A trigger that does not exist satisfies nothing.
        const ZVSMTrigger* t = manager.GetTrigger(mTrigger);
        if (t == nullptr) return false;
        bool result = true;
        if (mTestFired != 0) result = t->mFired != 0;
        if (mTestActive != 0) result = t->mActive != 0;
        return result;
    }
    case kDiplomacy:
        return Combine(Select(manager, mPlayersA), [&](int32_t p) {
            ZVPlayer* player = PlayerOf(manager, p);
            if (player == nullptr) return false;
            const Selection b = Select(manager, mPlayersB);
            // Only the first player's stance toward the second is read, not the reverse.
            return Combine(b, [&](int32_t q) { return q >= 0 && uint32_t(player->GetStance(uint32_t(q))) == mStance; });
        });
    // The chosen tests run in order, time, hour, difficulty, and a failed one skips the rest. With
    // none chosen the answer is false.
    case kGame: {
        bool result = false;
        bool going = true;
        if (mTestTime != 0) {
            // Scenario time is in milliseconds and keeps its fraction, with both bounds included:
            // 12500 gives 12.5, which is past a latest second of 12.
            const double t = double(manager.mScenarioTime) * 0.001;
            result = double(mEarliestSecond) <= t && t <= double(mLatestSecond);
            going = result;
        }
        if (mTestHour != 0 && going) {
            const float day = manager.GetWorld().GetTimeOfDay();
            // The day fraction starts at six o'clock. A fraction of 0.5 truncates to -12, and 30
            // minus that is 42, which leaves hour 18; 0.75 gives 48, so hour 0. The unsigned
            // subtraction wraps to the right value.
            const uint32_t hour = (30u - uint32_t(int32_t(std::trunc(day * -24.0f)))) % 24u;
            // The hour returns to 0 at midnight, so a setting of 20 passes from 20 to 23 and fails
            // again afterwards.
            result = hour >= mHour;
            going = result;
        }
        if (mTestDifficulty != 0 && going) result = manager.GetDifficultyLevel() == mDifficulty;
        return result;
    }
    case kGameCounter: {
        const ZVSMCounter* c = manager.mCounter.get();
        if (c == nullptr) return false;
        // Whole seconds only: 12999 elapsed counts as 12.
        if (mTestTime != 0) return uint32_t(c->mElapsed / 1000) >= mLatestSecond;
        return c->HasRunOut();
    }
    case kChatMessage: {
        const UWideString text = Folded(mChatText);
        std::vector<int32_t> players;
        // The any-or-all result is dropped, as one matching line from any listed player is enough.
        manager.GetPlayersOfSelector(mPlayersA, &players, false);
        for (int32_t p : players) {
            if (p < 0 || p >= int32_t(ZVScenarioManager::kPlayerSlots)) continue;
            for (const UWideString& line : manager.mChatLines[size_t(p)]) {
                const UWideString folded = Folded(line);
                // Find signals no match by returning the length of the line, so the text may stand
                // anywhere within it.
                if (folded.Find(text, 0) != folded.GetLength()) return true;
            }
        }
        return false;
    }
    case kCameraPathPlaying: return manager.mScenarioTime < manager.mPathPlaysUntil;
    case kDialoguePending: return !manager.mDialogMessages.empty() || manager.mDialogShowing != 0;
    default: return false;
    }
}

long ZVSMCondition::Visit(ZVArchive& a)
{
    ZVSMText(a, "Name", mName);
    ZVSMText(a, "Second Text", mSecondText);
    ZVSMText(a, "Chat Text", mChatText);
    a.U32("Kind", mKind);
    a.U32("Object", mObject);
    a.U32("Players A", mPlayersA);
    a.U32("Item A", mItemA);
    a.U32("Comparison", mComparison);
    a.U32("Amount", mAmount);
    a.U32("Players B", mPlayersB);
    a.U32("Item B", mItemB);
    a.U32("Technology", mTechnology);
    a.U32("Trigger", mTrigger);
    ZVSMByte(a, "Test Active", mTestActive);
    ZVSMByte(a, "Test Fired", mTestFired);
    ZVSMByte(a, "Compare With Players", mCompareWithPlayers);
    a.U32("Latest Second", mLatestSecond);
    a.U32("Earliest Second", mEarliestSecond);
    a.U32("Hour", mHour);
    ZVSMByte(a, "Test Difficulty", mTestDifficulty);
    ZVSMByte(a, "Test Time", mTestTime);
    ZVSMByte(a, "Test Hour", mTestHour);
    a.U32("Difficulty", mDifficulty);
    a.U32("Stance", mStance);
    // Clamps on reading only, so a larger stored stance becomes 1 before the diplomacy test
    // compares it.
    if (a.IsReading() && mStance > 1) mStance = 1;
    a.U32("Serial Number", mSerialNumber);
    return a.Result();
}

// Load and Save pass the same Visit, so a field added there is covered in both directions.
long ZVSMCondition::Load(uint32_t, uint32_t, FSFile& file)
{
    return ZVSMLoadVisited(file, [this](ZVArchive& a) { return Visit(a); });
}

long ZVSMCondition::Save(uint32_t, uint32_t, FSFile& file)
{
    return ZVSMSaveVisited(file, [this](ZVArchive& a) { return Visit(a); });
}
