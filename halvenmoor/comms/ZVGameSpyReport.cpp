/*
 * Turns a finished game into a text of backslash-separated keys and values and sends it to the
 * statistics service. ZVGameSpyReportOf copies what is needed out of the world, BuildReport writes
 * it as text, and SendFinalReport sends that under the current match key. The player entries and
 * the match key must have been stored beforehand, because without them nothing is sent.
 */
#include "halvenmoor/comms/ZVGameSpy.h"

#include "halvenmoor/players/ZVPlayer.h"
#include "halvenmoor/players/ZVPlayerServices.h"
#include "halvenmoor/players/ZVPlayerStatistics.h"
#include "halvenmoor/world/ZVWorld.h"

#include <algorithm>
#include <cstdarg>
#include <cstdio>

namespace {
constexpr int kReportVersionMajor = 2;
constexpr int kReportVersionMinor = 22;
constexpr uint32_t kFirstCivPower = 38;
constexpr size_t kMaxReportBytes = 32767;

// The attribute lets the compiler check the arguments against the format, as it does for printf.
void Append(std::string& out, const char* format, ...) __attribute__((format(printf, 2, 3)));
void Append(std::string& out, const char* format, ...)
{
    char piece[512];
    va_list args;
    va_start(args, format);
    const int n = std::vsnprintf(piece, sizeof piece, format, args);
    va_end(args);
    // vsnprintf returns the length it wanted to write, which can exceed the buffer, so at most 511
    // characters are taken. Names and pids are added to the report directly and don't meet this
    // limit.
    if (n > 0) out.append(piece, std::min(size_t(n), sizeof piece - 1));
}
}  // namespace

std::string ZVGameSpy::BuildReport(const ZVGameSpyReportGame& game) const
{
    std::string out;
    const int players = int(game.players.size());
    Append(out, "\\gamevermaj\\%d\\gamevermin\\%d\\numplayers\\%d\\maptype\\%d\\mapsize\\%d\\gametype\\%d\\gamevariant\\%d",
           kReportVersionMajor, kReportVersionMinor, players, game.mapType, game.mapSize, game.gameType, game.gameVariant);
    // Times go out in whole seconds, rounded down: 61999 ms becomes 61.
    Append(out, "\\startingresources\\%d\\startingepoch\\%d\\totgametime\\%u", game.startingResources, game.startingEpoch,
           game.gameTimeMs / 1000);
    bool incomplete = false;
    for (int i = 0; i < players; ++i) {
        const ZVGameSpyReportPlayer& p = game.players[size_t(i)];
        // Names lose their backslashes: they would end the value.
        out += "\\player_" + std::to_string(i) + "\\" + ReportName(p.name);
        Append(out, "\\unitskilled_%d\\%u\\civ_%d\\%d\\howended_%d\\%d\\speed_%d\\%d", i, p.unitsKilled, i, p.civilization, i,
               p.howEnded, i, ReportSpeed(p.commands, double(p.timeInGameMs)));
        Append(out, "\\unitslost_%d\\%u\\timeingame_%d\\%u\\playertype_%d\\%d\\team_%d\\%u", i, p.unitsLost, i,
               p.timeInGameMs / 1000, i, p.computer ? 1 : 0, i, p.team);
        Append(out, "\\foodproduced_%d\\%u\\woodproduced_%d\\%u\\goldproduced_%d\\%u\\stoneproduced_%d\\%u\\steelproduced_%d\\%u",
               i, p.produced[0], i, p.produced[1], i, p.produced[2], i, p.produced[3], i, p.produced[4]);
        // Entries are numbered from 1 and report players from 0, so player_0 looks up entry 1.
        // Computer players need no entry.
        if (!p.computer) {
            // The player's entry is kept by its player number (its index).
            std::string pid, auth;
            if (PlayerPid(uint8_t(i + 1), &pid, &auth))
                out += "\\pid_" + std::to_string(i) + "\\" + ReportName(pid) + "\\auth_" + std::to_string(i) + "\\" +
                       ReportName(auth);
            else
                incomplete = true;
        }
        // The key's presence is the information; its value is empty. Flag 5 of player 0 is written
        // as civpower43uselected_0.
        for (size_t k = 0; k < p.civPowers.size() && k < 60; ++k) {
            if (p.civPowers[k]) Append(out, "\\civpower%uselected_%d\\", unsigned(kFirstCivPower + k), i);
        }
    }
    // One human player without an entry voids the whole report, and SendFinalReport refuses the
    // empty text.
    if (players > 0 && incomplete) return {};
    return out;
}

// True means the report was handed over, not that the service accepted it. The lock also covers
// the player entries, which PlayerPid reads without locking.
bool ZVGameSpy::SendFinalReport(const ZVGameSpyReportGame& game)
{
    std::lock_guard<std::recursive_mutex> lock(mGameSpyLock);
    const std::string report = BuildReport(game);
    if (report.empty() || report.size() > kMaxReportBytes || mMatchKey.empty()) return false;
    mStats->SendReport(mMatchKey, report, true, {});
    return true;
}

ZVGameSpyReportGame ZVGameSpyReportOf(const ZVWorld& world)
{
    ZVGameSpyReportGame game;
    const ZVGameOptions& options = world.mGameOptions;
    game.mapType = options.mMapTypeStringID;
    game.mapSize = options.mMapSize;
    game.gameType = options.mGameKind;
    game.gameVariant = options.mGameVariant;
    game.startingResources = options.mStartingResources;
    game.startingEpoch = options.mStartingEpoch;
    game.gameTimeMs = gPlayerServices.GameTime();
    const uint32_t count = world.GetPlayerCount();
    // Index 0 is left out. Every later index adds an element, even when it holds no ZVPlayer, so
    // that element i stays world player i + 1, the number BuildReport uses for the lookup.
    for (uint32_t index = 1; index < count; ++index) {
        const auto* player = dynamic_cast<const ZVPlayer*>(world.GetPlayer(index));
        ZVGameSpyReportPlayer p;
        if (player != nullptr) {
            const ZVPlayerStatistics& s = player->mStatistics;
            p.name = static_cast<const char*>(player->GetName());
            p.unitsKilled = s.GetStatisticMaximum(kzvStatUnitsKilled);
            p.unitsLost = s.GetStatisticMaximum(kzvStatUnitsLost);
            p.civilization = player->GetCivilizationUnitSetID();
            // A set first flag outranks the quit state and is reported as 3.
            p.howEnded = player->mFlagsAToD[0] != 0 ? 3 : player->GetQuitState();
            // A hot key command counts three times: 10 of them and 20 mouse commands make 50. The
            // 3.0 moves the sum to floating point, where it can't wrap.
            p.commands = 3.0 * s.GetStatisticMaximum(kzvStatHotKeyCommands) + s.GetStatisticMaximum(kzvStatMouseCommands);
            // An elimination time of 0 stands for a player who lasted to the end and gets the full
            // game time.
            p.timeInGameMs = player->mEliminationTime != 0 ? player->mEliminationTime : game.gameTimeMs;
            p.computer = !player->IsHuman();
            p.team = player->GetTeamIndex();
            // The order has to match the keys in BuildReport, which reads these by position; iron
            // goes out there as steelproduced.
            const uint32_t produced[5] = {kzvStatFood, kzvStatWood, kzvStatGold, kzvStatStone, kzvStatIron};
            for (int r = 0; r < 5; ++r) p.produced[r] = s.GetStatisticMaximum(produced[r]);
            p.civPowers.resize(60);
            for (uint32_t k = 0; k < 60; ++k) p.civPowers[k] = player->mAbilityFlags.Test(k);
        }
        game.players.push_back(std::move(p));
    }
    return game;
}
