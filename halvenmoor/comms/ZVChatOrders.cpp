// The in-game chat: who sees a player's line, how it reads, and the chat
// target each player has chosen; and the flares players send their allies. Showing a line is the local interface's
// business; the chosen targets are the only state the messages change.

#include <cmath>
#include <cstdint>

#include "halvenmoor/comms/ZVGameMessages.h"
#include "halvenmoor/comms/ZVMessage.h"
#include "halvenmoor/comms/ZVWorldExecution.h"
#include "halvenmoor/players/ZVPlayer.h"
#include "halvenmoor/tables/ZVGameSetupTables.h"
#include "halvenmoor/world/ZVWorld.h"

namespace {

// Compared with a system line's target player; kChatEverybody below is a chat type, not a player
// number.
constexpr uint32_t kEverybody = 0xFFFFFFFFu;
// The order of these five values matters: SelectPlayerChatType accepts up to kChatCustom and
// ZVShowInGameChat up to kChatChosen, both by a plain greater-than test.
constexpr uint32_t kChatEverybody = 0;
constexpr uint32_t kChatAllies = 1;
constexpr uint32_t kChatEnemies = 2;
constexpr uint32_t kChatCustom = 3;
constexpr uint32_t kChatChosen = 4;
constexpr uint8_t kNoSlot = 255;
constexpr float kSystemLineSeconds = 3.0f;
constexpr int32_t kChatSound = 942;
constexpr long kLeftGamePrefix = 7202;
constexpr int32_t kFlareEvent = 3;
// Between a line's prefix and its text.
const char* const kPrefixSeparator = ": ";

// Gives null for number 0, for a number at or past the player count, and for a player that is not
// a ZVPlayer, so callers must test the result.
ZVPlayer* WorldPlayer(const ZVWorld& world, uint32_t number)
{
    if (number == 0 || number >= world.GetPlayerCount()) return nullptr;
    return dynamic_cast<ZVPlayer*>(world.GetPlayer(number));
}

long PrefixText(uint32_t type)
{
    switch (type) {
    case kChatEverybody: return 7174;
    case kChatAllies: return 7171;
    case kChatEnemies: return 7172;
    case kChatCustom: return 7173;
    // A zero makes ZVShowInGameChat leave out both the prefix and its separator.
    default: return 0;
    }
}

// World-table entry 25: how long players' chat lines stay.
float PlayerLineSeconds()
{
    const float value = ZVWorldTable::GetFloat(25);
    // A zero, negative or non-finite table entry falls back to ten seconds.
    return std::isfinite(value) && value > 0.0f ? value : 10.0f;
}

bool InAudience(const ZVPlayer& sender, uint32_t type, uint32_t local, bool localIsSender)
{
    switch (type) {
    case kChatEverybody: return true;
    // Stance 0 counts as allied here and any other value as an enemy. The stance asked is the
    // sender's towards the local player, not the reverse.
    case kChatAllies: return localIsSender || sender.GetStance(local) == 0;
    case kChatEnemies: return !localIsSender && sender.GetStance(local) != 0;
    // The sender gets no exception here: its own entry in the list decides, as for any other
    // player.
    case kChatCustom: return local < sender.mChatRecipients.size() && sender.mChatRecipients[local] != 0;
    default: return false;
    }
}

void InGameChat(ZVMessage& message, ZVMessageCall& call)
{
    ZVShowInGameChat(static_cast<ZVMInGameChat&>(message), call.mExecution, &call.mSender, false);
}

void SelectPlayerChatType(ZVMessage& message, ZVMessageCall& call)
{
    const auto& select = static_cast<ZVMSelectPlayerChatType&>(message);
    // kChatChosen is refused because it means "use the stored type"; once stored, it would resolve
    // to itself and match no audience.
    if (select.mChatType > kChatCustom) return;
    call.mSender.mChatType = select.mChatType;
}

void SelectCustomPlayerForChat(ZVMessage& message, ZVMessageCall& call)
{
    const auto& select = static_cast<ZVMSelectCustomPlayerForChat&>(message);
    // The list is never grown here, so a number past its end changes nothing.
    if (select.mPlayerNumber >= call.mSender.mChatRecipients.size()) return;
    call.mSender.mChatRecipients[select.mPlayerNumber] = select.mInclude != 0 ? 1 : 0;
}

// A flare at a tile: the sender's event and each ally's, where each shows it
// on its minimap.
void SendFlare(ZVMessage& message, ZVMessageCall& call)
{
    const auto& flare = static_cast<ZVMSendFlare&>(message);
    const ZVTilePosition tile{flare.mTileX, flare.mTileY};
    ZVPlayer& sender = call.mSender;
    sender.mEvents.AddLocatedEvent(tile, ZVTilePosition{}, kFlareEvent, UWideString(), false, 0);
    const ZVWorld& world = call.mExecution.GetWorld();
    for (uint32_t number = 1; number < world.GetPlayerCount(); ++number) {
        ZVPlayer* ally = WorldPlayer(world, number);
        // The sender already has its event from above and is skipped. Alliance is asked from the
        // sender's side only.
        if (ally == nullptr || ally == &sender || !sender.IsAlliedWith(ally)) continue;
        ally->mEvents.AddLocatedEvent(tile, ZVTilePosition{}, kFlareEvent, UWideString(), false, 0);
    }
}

} // namespace

void ZVShowInGameChat(const ZVMInGameChat& chat, ZVWorldExecution& execution, const ZVPlayer* sender, bool localEcho)
{
    if (chat.mChatType > kChatChosen) return;
    ZVWorld& world = execution.GetWorld();
    const uint32_t localNumber = world.mLocalPlayer;
    // A nonzero text ID wins over the text the message carries.
    const UWideString text = chat.mTextID != 0 ? execution.Text(static_cast<long>(chat.mTextID)) : chat.mText;

    // System lines are finished before any sender is looked at, so they work with a null sender,
    // enter no history and play no sound.
    if (chat.mSystem != 0) {
        if (chat.mTargetPlayer != kEverybody && chat.mTargetPlayer != localNumber) return;
        execution.ShowChatLine(text, GEColor(1.0f, 1.0f, 1.0f), kSystemLineSeconds);
        return;
    }

    // Every machine keeps the line in its sender's history, whoever it is
    // shown to: the scenario's chat conditions read the history in lock step.
    if (!localEcho && sender != nullptr && execution.mKeepChatHistory)
        execution.mKeepChatHistory(sender->GetPlayerNumber() + 2, sender->GetName(), text);

    const ZVPlayer* local = WorldPlayer(world, localNumber);
    if (sender == nullptr || local == nullptr) return;
    const bool localIsSender = sender == local;
    // The stored type is read when the line is handled, and then decides both audience and prefix.
    const uint32_t type = chat.mChatType == kChatChosen ? sender->mChatType : chat.mChatType;
    // A local echo skips these tests. Otherwise the sender's own machine shows its line only while
    // the host is playing back.
    if (!localEcho) {
        if (localIsSender && !execution.GetIsHostPlayingBack()) return;
        if (sender->GetControllingSlot() == kNoSlot) return;
        if (!InAudience(*sender, type, localNumber, localIsSender)) return;
    }
    // Applies to echoes too: a player who has left is read only by others who have left.
    if (sender->GetHasLeftGame() && !local->GetHasLeftGame()) return;

    // For a sender who has left, this prefix replaces the one naming the audience.
    const long prefixId = sender->GetHasLeftGame() ? kLeftGamePrefix : PrefixText(type);
    UWideString line = prefixId != 0 ? execution.Text(prefixId) : UWideString();
    if (line.GetLength() != 0) line += kPrefixSeparator;
    line += text;
    if (execution.mShowPlayerChatLine)
        execution.mShowPlayerChatLine(sender->GetName(), sender->GetColor(), line, PlayerLineSeconds());
    if (!localIsSender && execution.mPlaySound) execution.mPlaySound(kChatSound);
}

void ZVRegisterChatHandlers()
{
    // Each handler casts its message without a check, so the type registered here must match the
    // class it casts to.
    ZVSetMessageHandler(kzvmtInGameChat, InGameChat);
    ZVSetMessageHandler(kzvmtSelectPlayerChatType, SelectPlayerChatType);
    ZVSetMessageHandler(kzvmtSelectCustomPlayerForChat, SelectCustomPlayerForChat);
    ZVSetMessageHandler(kzvmtSendFlare, SendFlare);
}
