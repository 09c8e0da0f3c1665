// The objectives: definitions among the scenario texts (edited in the
// editor, which renumbers the effects naming them) and, during play, each
// player's list of given objectives, ordered by number.

#include <algorithm>

#include "halvenmoor/scenario/ZVScenarioManager.h"

namespace {

// Two sets of data are kept here under different numbers. The play methods touch only the
// per-player lists, found through ObjectivesOf, which returns null for a player beyond the slots
// so that callers do nothing. The editing methods change the texts and then the effects that name
// them, where the definition at place i is written as i + 2 and 0 names none of them.
constexpr uint32_t kPlayerObjectiveKind = 11;

bool IsObjectiveEffect(const ZVSMEffect& e) { return e.mFamily == ZVSMEffect::kPlayer && e.mPlayerKind == kPlayerObjectiveKind; }

} // namespace

std::vector<ZVSMObjectiveState>* ZVScenarioManager::ObjectivesOf(uint32_t player)
{
    return player < kPlayerSlots ? &mObjectiveStates[player] : nullptr;
}

void ZVScenarioManager::AddPlayerObjective(uint32_t player, int32_t objective, bool all)
{
    std::vector<ZVSMObjectiveState>* list = ObjectivesOf(player);
    if (list == nullptr) return;
    for (const ZVSMObjectiveState& s : *list)
        if (s.mObjective == objective) return;
    // A new entry starts uncompleted, and unread unless all is set. The duplicate test above keeps
    // each number once in a list, so a second giving leaves the completed and unread marks as they
    // are.
    list->push_back({objective, 0, uint8_t(all ? 0 : 1)});
    std::stable_sort(list->begin(), list->end(),
                     [](const ZVSMObjectiveState& a, const ZVSMObjectiveState& b) { return a.mObjective < b.mObjective; });
}

void ZVScenarioManager::CompletePlayerObjective(uint32_t player, int32_t objective)
{
    if (std::vector<ZVSMObjectiveState>* list = ObjectivesOf(player))
        for (ZVSMObjectiveState& s : *list)
            if (s.mObjective == objective) {
                s.mCompleted = 1;
                s.mUnread = 0;
                return;
            }
}

void ZVScenarioManager::RemovePlayerObjective(uint32_t player, int32_t objective)
{
    std::vector<ZVSMObjectiveState>* list = ObjectivesOf(player);
    if (list == nullptr) return;
    const auto it = std::find_if(list->begin(), list->end(), [objective](const ZVSMObjectiveState& s) { return s.mObjective == objective; });
    if (it != list->end()) list->erase(it);
}

bool ZVScenarioManager::MarkObjectiveRead(uint32_t player, int32_t objective)
{
    std::vector<ZVSMObjectiveState>* list = ObjectivesOf(player);
    if (list == nullptr) return false;
    bool changed = false;
    for (ZVSMObjectiveState& s : *list)
        if (s.mObjective == objective && s.mUnread != 0) {
            // The result is true only if an unread mark was really cleared; reading an objective
            // twice gives false the second time.
            s.mUnread = 0;
            changed = true;
        }
    return changed;
}

void ZVScenarioManager::AddObjective(const ZVSMObjective& objective) { mMediaStrings.mObjectives.push_back(objective); }

void ZVScenarioManager::ChangeObjective(const ZVSMObjective& objective, uint32_t i)
{
    if (i < mMediaStrings.mObjectives.size()) mMediaStrings.mObjectives[i] = objective;
}

void ZVScenarioManager::RemoveObjective(uint32_t i)
{
    if (i >= mMediaStrings.mObjectives.size()) return;
    mMediaStrings.mObjectives.erase(mMediaStrings.mObjectives.begin() + i);
    for (auto& e : mEffects)
        if (IsObjectiveEffect(*e)) {
            // Removing place 3 turns references of 5 into 0 and a 7 into 6, while 4 and below
            // stay.
            if (e->mObjective == i + 2) e->mObjective = 0;
            else if (e->mObjective > i + 2) --e->mObjective;
        }
}

void ZVScenarioManager::SwapObjectiveReferences(uint32_t i, uint32_t j)
{
    mMediaStrings.SwapObjectives(i, j);
    for (auto& e : mEffects)
        if (IsObjectiveEffect(*e)) {
            // The else matters: without it a reference just changed to j + 2 would be changed
            // straight back by the second test.
            if (e->mObjective == i + 2) e->mObjective = j + 2;
            else if (e->mObjective == j + 2) e->mObjective = i + 2;
        }
}

void ZVScenarioManager::MoveObjectiveDown(uint32_t i)
{
    if (i + 1 < mMediaStrings.mObjectives.size()) SwapObjectiveReferences(i, i + 1);
}

void ZVScenarioManager::MoveObjectiveUp(uint32_t i)
{
    if (i > 0 && i < mMediaStrings.mObjectives.size()) SwapObjectiveReferences(i, i - 1);
}
