/*
 * Checks what the player typed, then acts on the session through two shared tables of callbacks,
 * one for pausing and one for the communications object. Requests that change a running session or
 * its object are mostly wrapped in actions, which look up the current state again when they
 * execute. The communications object is owned by ZVCommunications and is exchanged through
 * Replace, which keeps its published copies in step. An unset callback is skipped, or counts as a
 * false answer where a question is asked.
 */
#include "halvenmoor/uishell/ZVNetworkSession.h"

#include <algorithm>
#include <cctype>
#include <cerrno>
#include <climits>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "corvane/network/NEEngineMessages.h"
#include "corvane/network/NESynchronousClient.h"
#include "corvane/network/NESynchronousCommunications.h"
#include "corvane/network/NESynchronousServer.h"
#include "corvane/network/NEWire.h"
#include "corvane/util/UResourceFile.h"
#include "halvenmoor/comms/ZVServer.h"
#include "halvenmoor/uishell/ZVUIGameInput.h"
#include "halvenmoor/uishell/ZVUserInterface.h"

extern ZVUserInterface* gUserInterface;

namespace {

constexpr long kBadCharacterText = 10081;
constexpr long kEndsWithSpaceText = 10082;
constexpr long kDoubleSpaceText = 10083;
constexpr long kEmptyText = 10084;
constexpr long kBeginsWithSpaceText = 10085;
constexpr long kPlayerNameLabel = 10086;
constexpr long kGameNameLabel = 10087;

// Gives the text of an id, or the id's digits when there is no table, the lookup fails or the text
// is empty. A missing text 10084 is thus shown as "10084", so a message is never blank.
UWideString Lookup(const UResourceFile* strings, long id)
{
    UWideString text;
    if (strings == nullptr || strings->GetString(id, text) != 0 || text.GetLength() == 0)
        text = UWideString(std::to_string(id).c_str());
    return text;
}

} // namespace

uint32_t ZVParseDottedAddress(const std::string& text)
{
    // Largest value of the last part, indexed by the number of dots before it: with one dot three
    // bytes are left, so "127.1" is checked against 0xFFFFFF.
    static const uint32_t kMaximum[4] = {0xFFFFFFFFu, 0xFFFFFFu, 0xFFFFu, 0xFFu};
    const char* cp = text.c_str();
    uint32_t parts[3] = {};
    size_t count = 0;
    unsigned long value = 0;
    for (;;) {
        // strtoul itself would accept leading blanks and a sign, so each part must start with a
        // digit. This also refuses an empty text and a trailing dot, as in "1.".
        if (!std::isdigit(static_cast<unsigned char>(*cp))) return kzvNoAddress;
        char* end = nullptr;
        errno = 0;
        value = std::strtoul(cp, &end, 0);
        // Where unsigned long has 32 bits an overflow shows only through errno, which is why it is
        // cleared first; where it has 64 bits the second comparison catches it.
        if ((value == ULONG_MAX && errno == ERANGE) || value > 0xFFFFFFFFul) return kzvNoAddress;
        cp = end;
        if (*cp != '.') break;
        // A part followed by a dot must fit one byte, and a fourth dot is refused: "1.2.3.4.5"
        // stops here with count at 3.
        if (count >= 3 || value > 0xFF) return kzvNoAddress;
        parts[count++] = static_cast<uint32_t>(value);
        ++cp;
    }
    const unsigned char c = static_cast<unsigned char>(*cp);
    // Text after whitespace is ignored, but other trailing characters are refused. "08" fails
    // here: the leading 0 selects octal, and parsing stops at the 8.
    if (c != 0 && !(c < 0x80 && std::isspace(c))) return kzvNoAddress;
    if (value > kMaximum[count]) return kzvNoAddress;
    uint32_t address = static_cast<uint32_t>(value);
    // The leading parts fill the bytes from the top down. "10.1.2" gives 10 << 24, 1 << 16 and 2
    // in the low bytes, which is 10.1.0.2.
    for (size_t i = 0; i < count; ++i) address |= parts[i] << (24 - 8 * i);
    return address;
}

UWideString ZVFillTextArguments(const UWideString& text, const std::vector<UWideString>& arguments)
{
    const std::string source(static_cast<const char*>(text));
    std::string out;
    size_t next = 0;
    for (size_t i = 0; i < source.size(); ++i) {
        // Inserted arguments are not scanned again, so a "%s" inside a player's text stays as
        // typed. A placeholder without an argument disappears: "%s: %s" with only "A" gives "A: ".
        if (source[i] == '%' && i + 1 < source.size() && source[i + 1] == 's') {
            if (next < arguments.size()) out += static_cast<const char*>(arguments[next]);
            ++next;
            ++i;
            continue;
        }
        out += source[i];
    }
    return UWideString(out.c_str());
}

bool ZVValidateSessionName(const UWideString& text, bool isPlayerName, UWideString& message,
                           const UResourceFile* strings)
{
    const UWideString label = Lookup(strings, isPlayerName ? kPlayerNameLabel : kGameNameLabel);
    // Each refusal passes the label as the first argument, and any further arguments follow it.
    // The message is written only here, so a valid name leaves it unchanged.
    auto fail = [&](long id, std::vector<UWideString> more = {}) {
        more.insert(more.begin(), label);
        message = ZVFillTextArguments(Lookup(strings, id), more);
        return false;
    };
    const std::string bytes(static_cast<const char*>(text));
    if (bytes.empty()) return fail(kEmptyText);
    // The bytes are read as unsigned; as signed values, those from 0x80 up would be negative and
    // be refused as control characters.
    for (unsigned char c : bytes) {
        if (c < 0x20 || c == 0x7F || c == '\\' || c == '@') {
            char shown[8];
            // A control character has no visible form, so its code is shown instead: a tab appears
            // as 0x09.
            if (c < 0x20 || c == 0x7F)
                std::snprintf(shown, sizeof(shown), "0x%02X", c);
            else
                std::snprintf(shown, sizeof(shown), "%c", c);
            return fail(kBadCharacterText, {UWideString(shown)});
        }
    }
    // The order decides which reason is given: a single space is reported as a leading space,
    // although it is a trailing one too.
    if (bytes.front() == ' ') return fail(kBeginsWithSpaceText);
    if (bytes.back() == ' ') return fail(kEndsWithSpaceText);
    if (bytes.find("  ") != std::string::npos) return fail(kDoubleSpaceText);
    return true;
}

bool ZVMayPauseGame(uint32_t pauseCount, bool multiplayer, bool outOfGame)
{
    if (outOfGame) return false;
    return !multiplayer || pauseCount <= 3;
}

ZVPauseServices& ZVGetPauseServices()
{
    static ZVPauseServices services;
    return services;
}

namespace {

bool AskPause(const std::function<bool()>& query) { return query && query(); }

} // namespace

long ZVAUserPauseGame::Execute()
{
    const ZVPauseServices& s = ZVGetPauseServices();
    // The action runs later than it was queued, so the host role and the session's start are
    // tested again here.
    if (!AskPause(s.isHost) || !AskPause(s.sessionStarted) || !s.findPlayer || !s.pauseSession) return 0;
    uint8_t slot = 0;
    uint32_t pauses = 0;
    bool out = false;
    const bool found = s.findPlayer(mPlayer, slot, pauses, out);
    // Resuming comes before the test for a known player and uses no allowance, so a pause can be
    // lifted even when its requester is no longer found; the host's slot then stands in.
    if (AskPause(s.userPaused)) {
        s.pauseSession(found ? slot : kneSlotHost, false);
        if (s.setUserPaused) s.setUserPaused(false);
        return 0;
    }
    if (!found) return 0;
    if (ZVMayPauseGame(pauses, AskPause(s.multiplayer), out)) {
        s.pauseSession(slot, true);
        if (s.setUserPaused) s.setUserPaused(true);
        // Only a granted pause is counted, not a resume, so the allowance is one of pauses and not
        // of key presses.
        if (s.countPause) s.countPause(mPlayer);
    } else if (AskPause(s.localPlayerPlaying) && s.announceRefusal) {
        s.announceRefusal(mPlayer);
    }
    return 0;
}

void ZVRequestPause(uint32_t player)
{
    const ZVPauseServices& s = ZVGetPauseServices();
    if (!AskPause(s.sessionStarted)) return;
    if (AskPause(s.isHost)) {
        // The 0 is resolved before queuing, so the action carries the index of the player who
        // asked.
        if (player == 0 && s.localPlayer) player = s.localPlayer();
        auto* action = new ZVAUserPauseGame(player);
        ZVActionQueue::Add(action);
        // Gives up the creator's reference; the action must not be used here afterwards.
        action->Dereference();
    } else if (s.sendPauseRequest) {
        s.sendPauseRequest();
    }
}

ZVGamesList ZVOrderGamesList(std::vector<UWideString> found, const UWideString* previousSelection)
{
    // Compares bytes, not letters of a language, so "Zoo" comes before "abc".
    std::stable_sort(found.begin(), found.end(), [](const UWideString& a, const UWideString& b) {
        return std::strcmp(static_cast<const char*>(a), static_cast<const char*>(b)) < 0;
    });
    ZVGamesList list;
    list.mLines = std::move(found);
    // The search runs on the sorted lines, so the index fits the list as shown. With equal names
    // the first one is selected.
    if (previousSelection != nullptr)
        for (size_t i = 0; i < list.mLines.size(); ++i)
            if (list.mLines[i] == *previousSelection) {
                list.mSelected = static_cast<long>(i);
                break;
            }
    return list;
}

// ---- the communications object and the join-or-host action ---------------

ZVCommunications& ZVGetCommunications()
{
    static ZVCommunications communications;
    return communications;
}

void ZVCommunications::Replace(NESynchronousCommunications* next)
{
    NESynchronousCommunications* old = mObject;
    // The order matters: readers are told null, the global moves on, and only then is the old
    // object deleted and the new one announced. Passing the current object again does not delete
    // it.
    if (publish) publish(nullptr);
    mObject = next;
    if (old != next) delete old;
    if (publish) publish(next);
}

bool ZVCommunications::IsHost() const { return mObject != nullptr && mObject->IsServer(); }
bool ZVCommunications::IsClient() const { return mObject != nullptr && mObject->IsClient(); }

ZVAJoinOrHostAGame::ZVAJoinOrHostAGame(uint32_t mode, const UWideString& playerName, const UWideString& target,
                                       const UWideString& password, bool prepare)
    : ZVAction(false), mMode(mode), mPassword(password), mPlayerName(playerName), mTarget(target), mPrepare(prepare)
{
}

void ZVAJoinOrHostAGame::RestartClient(void*)
{
    ZVCommunications& c = ZVGetCommunications();
    c.Replace(nullptr);
    if (c.makeClient) c.Replace(c.makeClient());
}

bool ZVAJoinOrHostAGame::PrepareCommunications()
{
    ZVCommunications& c = ZVGetCommunications();
    UWideString message;
    // A bad player name leaves the existing object untouched and shows nothing; Execute repeats
    // the check and reports it.
    if (!ZVValidateSessionName(mPlayerName, true, message, c.mStrings)) return c.mObject == nullptr;
    if (mMode == 0) {
        // The old object goes first: the global never names a deleted one.
        c.Replace(nullptr);
        if (!ZVValidateSessionName(mTarget, false, message, c.mStrings)) {
            if (c.showError) c.showError(message, &RestartClient);
            return true;
        }
        NESynchronousCommunications* host = c.makeHost ? c.makeHost(mTarget) : nullptr;
        c.Replace(host);
        // Closing the box calls RestartClient, since the failed start has left no communications
        // object.
        if (host == nullptr && c.showError) c.showError(Lookup(c.mStrings, kzvHostNotStartedText), &RestartClient);
    } else if (c.mObject == nullptr || c.IsHost()) {
        // Joining needs a client, so a host is replaced, while an existing client is kept and
        // reused.
        c.Replace(nullptr);
        if (c.makeClient) c.Replace(c.makeClient());
    }
    return c.mObject == nullptr;
}

long ZVAJoinOrHostAGame::Execute()
{
    ZVCommunications& c = ZVGetCommunications();
    if (mPrepare) PrepareCommunications();
    UWideString message;
    if (!ZVValidateSessionName(mPlayerName, true, message, c.mStrings)) {
        if (c.showError) c.showError(message, nullptr);
        return 0;
    }
    // A host that did not start left no object: nothing to connect.
    if (c.mObject == nullptr) return 0;
    if (c.connect) c.connect(mMode, mTarget, mPlayerName, mPassword);
    return 0;
}

long ZVARemovePlayer::Execute()
{
    // The cast gives null both for a client and for no object at all, so one test covers both.
    auto* host = dynamic_cast<ZVServer*>(ZVGetCommunications().mObject);
    if (host != nullptr) host->RemovePlayer(mSlot, mNotify, mLeftVoluntarily);
    return 0;
}

long ZVABootClientFromCanceledGame::Execute()
{
    ZVCommunications& c = ZVGetCommunications();
    // The form is taken off before the message is shown, so the pop acts on the form that was
    // current when the action began.
    if (mKeepForm == 0 && c.popForm) c.popForm();
    if (mStringID != 0 && c.showError) c.showError(Lookup(c.mStrings, mStringID), nullptr);
    return 0;
}

void ZVQueueBootFromCanceledGame(long stringID, bool keepForm)
{
    auto* boot = new ZVABootClientFromCanceledGame(stringID, keepForm);
    ZVActionQueue::Add(boot);
    boot->Dereference();
}

void ZVLeaveSession()
{
    NESynchronousCommunications* object = ZVGetCommunications().mObject;
    if (object == nullptr) return;
    if (auto* client = dynamic_cast<NESynchronousClient*>(object)) {
        // A client that is not connected has no host to tell.
        if (client->GetConnection() == nullptr) return;
        client->ProcessLocalUserInput(new NEMClientDisconnectionNotification(true), kneSlotAll);
        return;
    }
    auto* host = dynamic_cast<ZVServer*>(object);
    if (host == nullptr || gUserInterface == nullptr) return;
    const uint8_t state = host->GetGameState();
    // In any other state the host has no game to leave, and nothing is queued.
    if (state != knessOpen && state != knessRunning && state != knessPaused) return;
    // The host's own slot, with the others not told and the departure marked as voluntary.
    auto* remove = new ZVARemovePlayer(kneSlotHost, false, true);
    gUserInterface->AddAction(remove);
    remove->Dereference();
}
