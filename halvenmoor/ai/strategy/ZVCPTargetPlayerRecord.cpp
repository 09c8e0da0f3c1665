// The combat manager's record of a player its attacks target.

#include "halvenmoor/ai/strategy/ZVCPCombatManager.h"
#include "halvenmoor/ai/strategy/ZVComputerPlayer.h"
#include "halvenmoor/ai/tactics/ZVCPAttackCommander.h"
#include "halvenmoor/ai/tactics/ZVCPAttackGroup.h"
#include "halvenmoor/players/ZVPlayer.h"
#include "halvenmoor/world/ZVWorld.h"

// Gives the intelligence file only while the task of some attack group names this player as its
// target. The manager's own player, a number beyond the player count and a player nobody is
// attacking give null, so callers have to test the result.
ZVCPIntelligencePlayerFile* ZVCPCombatManager::GetTargetPlayerRecord(uint32_t playerNumber)
{
    // 0 names no player in a task.
    if (playerNumber == 0 || playerNumber >= gWorld.GetPlayerCount()) return nullptr;
    auto* target = dynamic_cast<ZVPlayer*>(gWorld.GetPlayer(playerNumber));
    if (target == nullptr || target == &mPlayer) return nullptr;
    bool targeted = false;
    for (const auto& group : mAttackCommander->GetGroups())
        if (group != nullptr && group->mTask.mTargetPlayer == playerNumber) {
            targeted = true;
            break;
        }
    return targeted ? mIntelligence->GetPlayerFile(target) : nullptr;
}
