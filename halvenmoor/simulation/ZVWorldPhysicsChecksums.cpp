/*
 * Sums the units' checksums, writes the unit, world and player parts of the out-of-synch dump, and
 * tells what kind of session this is. GetChecksumListSum and DumpChecksumList walk the same list
 * through the same filter, so the dump covers the units that were summed. OnOutOfSync is the
 * reaction once a mismatch is known: it may drop the players, then shows a text holding the
 * checksum and plays a sound. The session answers rest on mCommunications, which may be null.
 */
#include <cstdio>
#include <cstring>
#include <string>

#include "corvane/network/NESynchronousServer.h"
#include "corvane/sound/SESample.h"
#include "corvane/sound/SESMInstanceNode.h"
#include "corvane/sound/SESoundManager.h"
#include "corvane/util/ESChecksum.h"
#include "corvane/util/UResourceFile.h"
#include "halvenmoor/pathing/ZVPathManager.h"
#include "halvenmoor/ai/strategy/ZVArtificialIntelligence.h"
#include "halvenmoor/ai/strategy/ZVComputerPlayer.h"
#include "halvenmoor/players/ZVPlayer.h"
#include "halvenmoor/players/ZVPlayerServices.h"
#include "halvenmoor/simulation/ZVSimulationMessages.h"
#include "halvenmoor/simulation/ZVWorldPhysicsServices.h"
#include "halvenmoor/tables/ZVMediaManagers.h"
#include "halvenmoor/world/ZVMiniMap.h"
#include "halvenmoor/world/ZVWorldServices.h"
#include "halvenmoor/units/ZVComplexUnit.h"
#include "halvenmoor/world/RTSTile.h"
#include "halvenmoor/world/ZVWorld.h"

extern UResourceFile* gResource;

namespace {

constexpr long kTextOutOfSynch = 31712;
constexpr const char* kOutOfSynchSound = "OutOfSynch.wav";

// The units of the checksum list: the world's units on the map (a unit off
// the map - carried, garrisoned, waiting to be placed - counts through its
// holder), in world-list order.
const ZVUnit* Listed(const RTSUnit* unit)
{
    // The cast gives null for an entry that is not a ZVUnit, and the test before && then keeps the
    // entry from being asked for its tile.
    const auto* game = dynamic_cast<const ZVUnit*>(unit);
    return game != nullptr && unit->GetTileX() != krtsNoTile ? game : nullptr;
}

} // namespace

// Adds each listed unit's own checksum for the mask. The unsigned sum wraps on overflow and does
// not depend on the order of the list, so a different sorting of the same units gives the same
// result.
uint32_t ZVWorldPhysicsServices::GetChecksumListSum(uint32_t mask) const
{
    uint32_t sum = 0;
    for (RTSUnit* unit = mWorld.GetFirstUnit(); unit != nullptr; unit = unit->GetNextInWorld())
        if (const ZVUnit* game = Listed(unit)) sum += game->ComputeChecksum(mask);
    return sum;
}

void ZVWorldPhysicsServices::DumpChecksumList(std::FILE* file, uint32_t mask) const
{
    for (RTSUnit* unit = mWorld.GetFirstUnit(); unit != nullptr; unit = unit->GetNextInWorld()) {
        const ZVUnit* game = Listed(unit);
        if (game == nullptr) continue;
        // A complex unit writes its own report, while a simple one gives its ID and hit points
        // here. The checksum line below follows in both cases.
        if (const ZVComplexUnit* full = game->GetComplexUnit()) {
            full->DumpOutOfSyncInformation(file);
        } else {
            std::fprintf(file, "\nOUT OF SYNCH DUMP:  **************  Unit ID: %08x  *************\n",
                         static_cast<unsigned>(unit->GetID()));
            std::fprintf(file, "OUT OF SYNCH DUMP:  Hit Points:         %d\n", static_cast<int>(game->mHitPoints));
        }
        // The unit's sum by the parts of the mask, so a difference names its part.
        std::string parts;
        // Each set bit is computed alone: a mask of 5 gives parts 1 and 4 and skips 2. With bit 31
        // set, bit <= mask never fails, so the loop ends when the shift past the top makes bit 0.
        for (uint32_t bit = 1; bit != 0 && bit <= mask; bit <<= 1)
            if ((mask & bit) != 0) parts += " " + std::to_string(bit) + ":" + std::to_string(game->ComputeChecksum(bit));
        std::fprintf(file, "OUT OF SYNCH DUMP:  Unit Checksum:%s\n", parts.c_str());
    }
}

// ---- the session and the out-of-synch report ----

namespace {

// The checksum in place of the text's first conversion ("%u", "%lu", "%d",
// ...): the text comes from the language files and is never used as a
// format. A text without one gets the checksum after it.
UWideString WithChecksum(const UWideString& format, uint32_t sum)
{
    std::string text(static_cast<const char*>(format));
    const std::string value = std::to_string(sum);
    const size_t at = text.find('%');
    if (at == std::string::npos) return UWideString((text + " " + value).c_str());
    // With a sum of 255, "Total %08lx!" becomes "Total 255!": the loop passes 0, 8 and l, the step
    // after it takes the x, and the number is decimal whatever the conversion letter was.
    size_t end = at + 1;
    while (end < text.size() && std::strchr("0123456789.-+ #lhz", text[end]) != nullptr) ++end;
    // A text that ends inside the conversion has no letter left to take, so end stays at the
    // text's length.
    if (end < text.size()) ++end;
    text.replace(at, end - at, value);
    return UWideString(text.c_str());
}

UWideString OutOfSyncText(uint32_t sum)
{
    UWideString format;
    // The built-in text serves when there is no resource file, when the lookup returns anything
    // but 0, or when the string found is empty.
    if (gResource == nullptr || gResource->GetString(kTextOutOfSynch, format) != 0 || format.GetLength() == 0)
        format = UWideString("Out of synch: %u");
    return WithChecksum(format, sum);
}

} // namespace

bool ZVWorldPhysicsServices::GetIsHost() const
{
    return mCommunications == nullptr || dynamic_cast<NESynchronousServer*>(mCommunications) != nullptr;
}

bool ZVWorldPhysicsServices::GetIsMultiplayerSession() const
{
    return mCommunications != nullptr && mCommunications->GetIsMultiplayerSession();
}

bool ZVWorldPhysicsServices::GetIsRemovedFromGame() const
{
    const ZVSimulationMessageHooks& hooks = ZVGetSimulationMessageHooks();
    // An unset hook reads as not removed.
    return mCommunications != nullptr && hooks.mIsRemovedClient && hooks.mIsRemovedClient(*mCommunications);
}

void ZVWorldPhysicsServices::OnOutOfSync(uint32_t sum)
{
    const ZVSimulationMessageHooks& hooks = ZVGetSimulationMessageHooks();
    if (mCommunications != nullptr && hooks.mMarkClientGameEnded) hooks.mMarkClientGameEnded(*mCommunications);
    if (mDropPlayersOnOutOfSync) {
        // Starts at 1 because index 0 is nature, which stays in the game. Slots that hold no
        // ZVPlayer are passed over.
        for (uint32_t index = 1; index < mWorld.GetPlayerCount(); ++index) {
            auto* player = dynamic_cast<ZVPlayer*>(mWorld.GetPlayer(index));
            if (player == nullptr) continue;
            mWorld.PlayerLeft(index);
            player->SetHasLeftGame(true);
        }
        if (gMiniMap != nullptr) gMiniMap->RebuildTexture();
    }
    const UWideString text = OutOfSyncText(sum);
    const int32_t display = gPlayerServices.WorldInteger(25, 0);
    // The setting is doubled, so 2500 gives 5000 ms. Zero or less gives 0, since a negative value
    // cast to unsigned would become a huge time.
    const uint32_t displayMs = display > 0 ? uint32_t(display) * 2u : 0u;
    // The callback takes over both the text and the sound, hence the return before the chat line
    // and the sample.
    if (mOutOfSyncNotice) {
        mOutOfSyncNotice(text, displayMs, kOutOfSynchSound);
        return;
    }
    ZVPostChatLine(text, displayMs);
    if (gSoundManager != nullptr) {
        const uint32_t sample = gSoundManager->Load(UWideString(kOutOfSynchSound), 49, 1);
        if (sample != kseNone) gSoundManager->Play(SESoundDescription(sample));
    }
}

void ZVWorldPhysicsServices::DumpWorld(std::FILE* file, uint32_t) const
{
    // Built with true because the named entries are read back below; GetWorldChecksum passes false
    // and reads the total alone. Both fill it through the same mWorld.GetChecksum call.
    ESChecksum checksum(true);
    mWorld.GetChecksum(checksum);
    for (const ESChecksumEntry& entry : checksum.GetEntries())
        std::fprintf(file, "OUT OF SYNCH DUMP: %s: %lu\n", static_cast<const char*>(entry.GetDescription()),
                     entry.GetChecksum());
}

int32_t ZVWorldPhysicsServices::GetPlayerNumber(uint32_t index) const
{
    const RTSPlayer* player = mWorld.GetPlayer(index);
    // An empty slot falls back to its table index, so the caller gets a number either way.
    return player != nullptr ? static_cast<int32_t>(player->GetPlayerNumber()) : static_cast<int32_t>(index);
}

void ZVWorldPhysicsServices::DumpPlayer(std::FILE* file, uint32_t index, uint32_t) const
{
    RTSPlayer* player = mWorld.GetPlayer(index);
    if (player == nullptr) {
        std::fputs("OUT OF SYNCH DUMP: no player\n", file);
        return;
    }
    ESChecksum checksum(true);
    player->GetChecksum(checksum);
    for (const ESChecksumEntry& entry : checksum.GetEntries())
        std::fprintf(file, "OUT OF SYNCH DUMP: %s: %lu\n", static_cast<const char*>(entry.GetDescription()),
                     entry.GetChecksum());
    // A computer player's parameters, one line each, and its managers' lines.
    if (auto* game = dynamic_cast<ZVPlayer*>(player))
        if (ZVComputerPlayer* computer = game->GetComputerPlayer()) {
            computer->DumpParameters(file);
            computer->DumpManagers(file);
        }
}

void ZVWorldPhysicsServices::UpdateComputerPlayers()
{
    if (gArtificialIntelligence != nullptr) gArtificialIntelligence->Update();
}

void ZVWorldPhysicsServices::DumpPathManager(std::FILE* file) const
{
    gPathManager.DumpOutOfSynchInformation(file);
}
