/*
 * Routes chat lines, string lookups and interface sounds from the message execution to the user
 * interface, and echoes a typed chat line on the sender's own machine. The execution's two chat
 * outlets meet in Post, which hands the line to gUserInterface. The globals and the current
 * session are looked up at each call, so the outlets can be installed before these exist and do
 * nothing while they are missing.
 */
#include "halvenmoor/shell/ZVChatWiring.h"

#include <cstdint>

#include "corvane/util/UResourceFile.h"
#include "halvenmoor/comms/ZVGameMessages.h"
#include "halvenmoor/comms/ZVWorldExecution.h"
#include "halvenmoor/players/ZVPlayer.h"
#include "halvenmoor/players/ZVPlayerServices.h"
#include "halvenmoor/screens/ZVScreenEvents.h"
#include "halvenmoor/screens/ZVUIChatBox.h"
#include "halvenmoor/shell/ZVGameSession.h"
#include "halvenmoor/uishell/ZVChatLog.h"
#include "halvenmoor/uishell/ZVUIManager.h"
#include "halvenmoor/uishell/ZVUserInterface.h"
#include "halvenmoor/world/ZVWorld.h"
#include "halvenmoor/world/ZVWorldServices.h"

namespace {

// 2.5 seconds become 2500. Zero and negative times give 0, since converting a negative float to an
// unsigned type is undefined.
uint32_t Milliseconds(float seconds) { return seconds > 0.0f ? static_cast<uint32_t>(seconds * 1000.0f) : 0u; }

void Post(const GEColor& color, const UWideString& sender, const UWideString& text, float seconds, int32_t kind)
{
    if (gUserInterface == nullptr) return;
    const float colour[3] = {color.GetRed(), color.GetGreen(), color.GetBlue()};
    gUserInterface->PostChatLine(colour, sender, text, Milliseconds(seconds), kind, 0);
}

} // namespace

void ZVInstallChatOutlets(ZVWorldExecution& execution)
{
    execution.mString = [](long id, UWideString& text) {
        const UResourceFile* table = gUIManager != nullptr ? gUIManager->GetStringTable() : nullptr;
        // GetString reports success with 0, while this outlet answers true for a text that was
        // found.
        return table != nullptr && table->GetString(id, text) == 0;
    };
    execution.mShowChatLine = [](const UWideString& text, const GEColor& color, float seconds) {
        Post(color, UWideString(), text, seconds, kzvChatKindNotLogged);
    };
    execution.mShowPlayerChatLine = [](const UWideString& sender, const GEColor& color, const UWideString& text,
                                       float seconds) { Post(color, sender, text, seconds, 0); };
    execution.mPlaySound = [](int32_t sound) {
        if (gPlayerServices.mPlaySound) gPlayerServices.mPlaySound(sound);
    };

    // The sender sees its own line at once; the message's execution skips
    // it on the sender's machine.
    ZVGetChatBoxServices().showHere = [](const ZVMessage& message) {
        ZVGameSession* session = ZVGameSession::GetCurrent();
        // The type test must come before the static_cast below, which does not check what the
        // message is.
        if (session == nullptr || message.GetType() != kzvmtInGameChat) return;
        ZVWorld& world = session->GetWorld();
        // Held until the line is shown, because the player pointer taken below belongs to the
        // world.
        ZVReadHold hold(world.GetLock());
        const uint32_t local = world.mLocalPlayer;
        // Index 0 and indices past the player count give a null player, which is passed on as it
        // is.
        const auto* player =
            local != 0 && local < world.GetPlayerCount() ? dynamic_cast<const ZVPlayer*>(world.GetPlayer(local)) : nullptr;
        ZVShowInGameChat(static_cast<const ZVMInGameChat&>(message), session->GetExecution(), player, true);
    };
}
