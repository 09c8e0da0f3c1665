// Alliances, teams, the shared-population unit-limit adjustment, removing
// players and the victory test of the game world.
//
// Teams hold player-table indices; a player's stance table is read by the
// other player's number. A player is allied with itself, whatever its own
// stance entry says. Every operation runs with the world write lock held.

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <utility>
#include <vector>

#include "halvenmoor/players/ZVPlayer.h"
#include "halvenmoor/players/ZVPlayerServices.h"
#include "halvenmoor/scenario/ZVScenarioManager.h"
#include "halvenmoor/tables/ZVGameSetupTables.h"
#include "halvenmoor/world/ZVWorld.h"

namespace {

// The shared-population power's kind.
constexpr int32_t kSharedPopulationPower = 4;
// Posted to the user interface when a player's machine has left.
constexpr uint32_t kPlayerLeftMessage = 1114;
// The player-number byte of a player whose machine has left.
constexpr uint32_t kNoPlayerNumber = 0xFF;

ZVPlayer* GamePlayer(const ZVWorld& world, uint32_t index)
{
    return dynamic_cast<ZVPlayer*>(world.GetPlayer(index));
}

// Player i's stance toward player j (table indices); a missing player reads
// as an enemy, and a player is allied with itself.
int32_t Stance(const ZVWorld& world, uint32_t i, uint32_t j)
{
    if (i == j) return 0;
    const ZVPlayer* from = GamePlayer(world, i);
    const RTSPlayer* to = world.GetPlayer(j);
    if (from == nullptr || to == nullptr) return 1;
    return from->GetStance(to->GetPlayerNumber());
}

bool MutuallyAllied(const ZVWorld& world, uint32_t i, uint32_t j)
{
    return Stance(world, i, j) == 0 && Stance(world, j, i) == 0;
}

bool Contains(const ZVTeam& team, uint32_t player)
{
    for (uint32_t member : team.GetMembers())
        if (member == player) return true;
    return false;
}

int32_t Truncated(float factor, uint32_t limit)
{
    const float value = factor * static_cast<float>(limit);
    if (!std::isfinite(value)) return 0;
    return static_cast<int32_t>(std::trunc(value));
}

} // namespace

void ZVWorld::LoadRuleFactors()
{
    mSharedPopulationBonusFactor = ZVWorldTable::GetFloat(36);
    mSharedPopulationMalusFactor = ZVWorldTable::GetSecondFloat(36);
}

void ZVWorld::SetDiplomaticStance(uint32_t a, uint32_t b, int32_t stance)
{
    ZVPlayer* from = GamePlayer(*this, a);
    const RTSPlayer* to = GetPlayer(b);
    if (from == nullptr || to == nullptr || a == b) return;
    const bool wasAllied = from->GetStance(to->GetPlayerNumber()) == 0;
    from->SetDiplomaticStance(to->GetPlayerNumber(), stance);
    const bool otherAllied = Stance(*this, b, a) == 0;
    if (stance != 0) {
        if (wasAllied && otherAllied) BreakAlliance(a, b);
    } else if (!wasAllied && otherAllied) {
        MakeAlliance(a, b);
    }
}

void ZVWorld::AppendMergedTeam(ZVTeam&& team, const std::function<bool(uint32_t member)>& fits)
{
    // Every existing team all of whose members fit joins the new team and
    // leaves the list (in list order); the new team is appended.
    std::vector<ZVTeam> kept;
    for (ZVTeam& existing : mTeams) {
        const std::vector<uint32_t>& members = existing.GetMembers();
        if (std::all_of(members.begin(), members.end(), fits))
            team.AddMembers(existing);
        else
            kept.push_back(std::move(existing));
    }
    kept.push_back(std::move(team));
    mTeams = std::move(kept);
    NoteTeamCount();
}

void ZVWorld::MakeAlliance(uint32_t a, uint32_t b)
{
    // An alliance with an observer makes no team: it belongs to none.
    for (uint32_t p : {a, b})
        if (const ZVPlayer* player = GamePlayer(*this, p); player != nullptr && player->GetIsObserver()) return;
    AppendMergedTeam(ZVTeam(a, b), [this, a, b](uint32_t m) {
        return MutuallyAllied(*this, a, m) && MutuallyAllied(*this, b, m);
    });
}

void ZVWorld::AddMergedTeam(const std::vector<uint32_t>& members)
{
    // A team of nobody would pass every merge test and swallow every team.
    if (members.empty()) return;
    AppendMergedTeam(ZVTeam(members), [this, &members](uint32_t m) {
        // Players that do not exist are passed over.
        return GetPlayer(m) == nullptr || std::all_of(members.begin(), members.end(), [&](uint32_t n) {
                   return GetPlayer(n) == nullptr || MutuallyAllied(*this, m, n);
               });
    });
}

void ZVWorld::SplitTeams(const std::function<bool(const ZVTeam&)>& affected, std::initializer_list<uint32_t> leaving)
{
    // Each affected team goes; what is left of it without each leaving
    // player joins again as a merged team, in order.
    std::vector<std::vector<uint32_t>> lists;
    std::vector<ZVTeam> kept;
    for (ZVTeam& team : mTeams) {
        if (!affected(team)) {
            kept.push_back(std::move(team));
            continue;
        }
        for (uint32_t player : leaving) {
            lists.emplace_back();
            team.GetOtherMembers(player, lists.back());
        }
    }
    mTeams = std::move(kept);
    NoteTeamCount();
    for (const std::vector<uint32_t>& list : lists) AddMergedTeam(list);
}

void ZVWorld::BreakAlliance(uint32_t a, uint32_t b)
{
    SplitTeams([a, b](const ZVTeam& team) { return team.ContainsBoth(a, b); }, {a, b});
}

void ZVWorld::RemovePlayerFromTeams(uint32_t p)
{
    SplitTeams([p](const ZVTeam& team) { return Contains(team, p); }, {p});
}

void ZVWorld::BuildDefaultTeams()
{
    mTeams.clear();
    const uint32_t count = GetPlayerCount();
    // An observer plays on no team.
    auto playing = [this](uint32_t i) {
        const ZVPlayer* player = GamePlayer(*this, i);
        return player != nullptr && !player->IsDefeated() && !player->GetIsObserver();
    };
    for (uint32_t i = 1; i < count; ++i) {
        if (!playing(i)) continue;
        ZVTeam alone;
        alone.AddMember(i);
        mTeams.push_back(std::move(alone));
    }
    NoteTeamCount();
    for (uint32_t i = 1; i < count; ++i) {
        if (!playing(i)) continue;
        for (uint32_t j = i + 1; j < count; ++j) {
            if (!playing(j)) continue;
            if (Stance(*this, i, j) == 0) MakeAlliance(i, j);
        }
    }
    ZVPlayer* nature = GamePlayer(*this, 0);
    for (uint32_t i = 1; i < count; ++i) {
        ZVPlayer* player = GamePlayer(*this, i);
        if (player == nullptr) continue;
        if (nature != nullptr) {
            nature->SetDiplomaticStance(player->GetPlayerNumber(), 1);
            player->SetDiplomaticStance(nature->GetPlayerNumber(), 1);
        } else {
            player->SetDiplomaticStance(0, 1);
        }
    }
}

void ZVWorld::ChangeUnitLimitBonuses(int32_t sign)
{
    const uint32_t count = GetPlayerCount();
    const uint32_t limit = GetUnitLimitPerPlayer();
    const int32_t bonus = Truncated(mSharedPopulationBonusFactor, limit);
    const int32_t malus = Truncated(mSharedPopulationMalusFactor, limit);
    auto holds = [this](uint32_t j) {
        const ZVPlayer* player = GamePlayer(*this, j);
        return player != nullptr && player->HoldsPowerKind(kSharedPopulationPower);
    };
    for (uint32_t i = 1; i < count; ++i) {
        ZVPlayer* player = GamePlayer(*this, i);
        if (player == nullptr) continue;
        if (holds(i)) {
            bool facesHolder = false;
            for (uint32_t j = 1; j < count && !facesHolder; ++j)
                facesHolder = j != i && holds(j) && Stance(*this, i, j) == 1;
            if (!facesHolder) player->mUnitLimitBonus += sign * bonus;
            continue;
        }
        int32_t s = 0;
        for (uint32_t j = 1; j < count; ++j) {
            if (j == i || !holds(j)) continue;
            const int32_t stance = Stance(*this, i, j);
            if (stance == 0) {
                if (s < 0) {
                    s = 0;
                    break;
                }
                s = 1;
            } else if (stance == 1) {
                if (s > 0) {
                    s = 0;
                    break;
                }
                s = -1;
            }
        }
        if (s == 1) player->mUnitLimitBonus += sign * bonus;
        if (s == -1) player->mUnitLimitBonus -= sign * malus;
    }
}

bool ZVWorld::SetPlayerCount(uint32_t count)
{
    if (!RTSWorld::SetPlayerCount(count)) return false;
    ResetUnitLimitBonuses();
    return true;
}

void ZVWorld::SetGameUnitLimit(uint32_t limit)
{
    RTSWorld::SetGameUnitLimit(limit);
    ResetUnitLimitBonuses();
}

void ZVWorld::ResetUnitLimitBonuses()
{
    // Powers that raise the unit limit by themselves register again with the
    // civilisation-power manager when it holds them; the alliance share
    // follows.
    for (uint32_t i = 1; i <= krtsMaxPlayerIndex; ++i) {
        ZVPlayer* player = GamePlayer(*this, i);
        if (player != nullptr) player->mUnitLimitBonus = 0;
    }
    ApplyUnitLimitBonuses();
}

void ZVWorld::MarkPlayerDefeated(uint32_t p)
{
    ZVPlayer* player = GamePlayer(*this, p);
    if (player != nullptr) player->mDefeated = 1;
    if (p > 0 && p - 1 < mGameOptions.mPlayerOptions.size()) mGameOptions.mPlayerOptions[p - 1].mPlayerType = 2;
}

void ZVWorld::RemovePlayer(uint32_t p)
{
    MarkPlayerDefeated(p);
    RemovePlayerFromTeams(p);
    ZVPlayer* player = GamePlayer(*this, p);
    if (player != nullptr) {
        if (!mGameOptions.mScenarioGame) player->SetRevealAll(true);
        player->mEliminationTime = gPlayerServices.GameTime();
    }
    if (ZVScenarioManager* scenario = GetScenarioManager()) scenario->OnPlayerRemoved(p);
    // The minimap redraws itself from the flag (it shows the whole map now).
    if (p == mLocalPlayer) mLocalPlayerDefeated = 1;
}

void ZVWorld::PlayerLeft(uint32_t p)
{
    ZVPlayer* player = GamePlayer(*this, p);
    if (player != nullptr && !player->IsDefeated()) player->mLeftGame = 1;
    // A player taken out before the game decided it: its report says so.
    if (player != nullptr && player->GetQuitState() == 0) player->mFlagsAToD[0] = 1;
    RemovePlayerFromTeams(p);
    MarkPlayerDefeated(p);
    if (player != nullptr) player->SetPlayerNumber(kNoPlayerNumber);
    gPlayerServices.PostToUI(kPlayerLeftMessage, static_cast<int32_t>(p));
}

uint32_t ZVWorld::EvaluateVictory()
{
    uint32_t status = 0;
    std::vector<std::pair<uint32_t, int32_t>> outcomes;
    const bool allowed = mVictoryAllowed != 0;
    const uint32_t count = GetPlayerCount();

    auto finish = [&]() {
        for (const auto& [index, outcome] : outcomes) {
            ZVPlayer* player = GamePlayer(*this, index);
            if (player == nullptr || player->GetQuitState() != 0) continue;
            RemovePlayer(index);
            player->SetQuitState(outcome);
        }
        for (uint32_t i = 1; i < count; ++i) {
            ZVPlayer* player = GamePlayer(*this, i);
            if (player == nullptr || player->GetQuitState() != 0 || player->IsDefeated()) continue;
            RemovePlayer(i);
            player->SetQuitState(static_cast<int32_t>(status));
        }
        return status;
    };

    if (allowed) {
        for (const ZVTeam& team : mTeams) {
            if (!team.HasWon()) continue;
            for (uint32_t member : team.GetMembers()) outcomes.emplace_back(member, 1);
            status = 2;
        }
        if (status == 2) return finish();
    }

    uint32_t livingHumans = 0;
    bool someoneWon = false;
    for (uint32_t i = 1; i < count; ++i) {
        ZVPlayer* player = GamePlayer(*this, i);
        if (player == nullptr) continue;
        if (!player->IsDefeated()) {
            // An observer has no units to lose: it watches until its
            // machine leaves, a living human all the while.
            if (allowed && player->mUnitsKeepingInGame <= 0 && !player->GetIsObserver()) {
                RemovePlayer(i);
                player->SetQuitState(2);
            }
            if (player->IsHuman()) ++livingHumans;
        }
        if (player->GetQuitState() == 1) someoneWon = true;
    }
    if (someoneWon) {
        status = 2;
        return finish();
    }
    if (livingHumans == 0) {
        status = someoneWon ? 2 : 1;
        return finish();
    }
    if (allowed && mTeams.size() == 1) {
        status = 2;
        for (uint32_t member : mTeams.front().GetMembers()) outcomes.emplace_back(member, 1);
        return finish();
    }
    return 0;
}
