/*
 * Runs the host's side of a game from lobby to play. Connection requests are checked and admitted
 * into player records, which are tied to machine slots by mRecordToSlot; changes to them travel to
 * the machines inside communications ticks. Loading passes through two phases of counted answers
 * before StartGame, with playback or recording begun just before it. During play it filters player
 * input, passes ticks to the simulation, tallies edict votes and handles removals. After a host
 * migration it takes over kept ticks and brings reconnecting machines level. Where several locks
 * are needed, the tick lock is taken first.
 */
#include "halvenmoor/comms/ZVServer.h"

#include "halvenmoor/comms/ZVGameSpy.h"

#include <algorithm>

#include "corvane/error/ESError.h"
#include "corvane/file/FSFileSpec.h"
#include "corvane/network/NEClock.h"
#include "corvane/network/NERecordPlayback.h"
#include "corvane/network/NEEngineMessages.h"
#include "corvane/network/NEProtocol.h"
#include "corvane/thread/TSReadWriteLock.h"
#include "halvenmoor/comms/ZVGameMessages.h"
#include "halvenmoor/comms/ZVLagStatus.h"
#include "halvenmoor/comms/ZVRecordedGame.h"
#include "halvenmoor/players/ZVPlayer.h"
#include "halvenmoor/world/RTSWorld.h"
#include "halvenmoor/world/ZVWorld.h"
#include "halvenmoor/tables/ZVRegistrySettings.h"
#include "halvenmoor/tables/ZVGameOptions.h"
#include "halvenmoor/tables/ZVGameSetupTables.h"

namespace {

// The host's game state while the machines load (2; the engine names 0, 1,
// 3 and 4).
constexpr uint8_t knessLoading = 2;

// One text for the whole process, made on first use. SetVersionText replaces it for every server,
// and it is both what joiners are compared with and what goes into answers and recordings.
UWideString& VersionText()
{
    static UWideString text("v1.0");
    return text;
}

// World constant: a player record's default setting.
constexpr size_t kRecordSettingConstant = 48;
// At most this many records are ever open.
constexpr uint32_t kMaxOpenRecords = 8;

// The interface thread's message that leaves the program.
constexpr uint32_t kQuitProgramPost = 18;

int32_t RecordSetting() { return ZVWorldTable::GetInteger(kRecordSettingConstant); }

// Copies a record into a new message, some of it under other names: the saved player type travels
// as mValueB, the kind 4 value as mValueF and the session value as mValueC. The record's transient
// value and entry value are not sent.
ZVMFullPlayerInformation* MakeFullPlayerInformation(uint8_t index, const ZVPlayerOptions& record)
{
    auto* message = new ZVMFullPlayerInformation;
    message->mRecord = index;
    message->mPlayerType = record.mPlayerType;
    message->mValueB = record.mSavedPlayerType;
    message->mPlayerName = record.mPlayerName;
    message->mValueP = record.mPing;
    message->mColour = record.mColor;
    message->mTeam = record.mTeam;
    message->mValueF = record.mKind4Value;
    message->mFlag2 = record.mKind5Flag;
    message->mFlag1 = record.mLocalFlag;
    message->mFlag3 = record.mOpenFlag;
    message->mCivilization = record.mCivilization;
    message->mValueC = record.mSessionValue;
    return message;
}

ZVMFullGameOptions* MakeFullGameOptions(const ZVGameOptions& options)
{
    auto* message = new ZVMFullGameOptions;
    message->mAllowCustomCivs = options.mAllowCustomCivs;
    message->mCheatCodes = options.mCheatCodes;
    message->mDifficultyLevel = static_cast<uint32_t>(options.mDifficultyLevel);
    message->mDifficultySlider = static_cast<uint32_t>(options.mDifficultySlider);
    message->mEndingEpoch = static_cast<uint32_t>(options.mEndingEpoch);
    message->mGameSpeed = static_cast<uint32_t>(options.mGameSpeed);
    message->mGameType = static_cast<uint32_t>(options.mGameKind);
    message->mGameVariant = static_cast<uint32_t>(options.mGameVariant);
    message->mLockSpeed = options.mLockSpeed;
    message->mLockTeams = options.mLockTeams;
    message->mMapSize = static_cast<uint32_t>(options.mMapSize);
    message->mRecordGame = options.mRecordGame;
    message->mStartingResources = static_cast<uint32_t>(options.mStartingResources);
    message->mRevealMap = options.mRevealMap;
    message->mStartingEpoch = static_cast<uint32_t>(options.mStartingEpoch);
    message->mGameUnitLimit = static_cast<uint32_t>(options.mUnitLimit);
    message->mVictoryAllowed = options.mVictoryAllowed;
    message->mWondersForVictory = static_cast<uint32_t>(options.mWondersForVictory);
    message->mMapType = options.mMapType;
    return message;
}

bool IsHuman(const ZVPlayerOptions& record)
{
    return record.mPlayerType == kzvRecordHuman || record.mPlayerType == kzvRecordHumanToo;
}

// Write lock of the game options for a scope.
class OptionsWriteLock {
public:
    // Options without a lock are accepted: mLock is then null and the scope guards nothing.
    explicit OptionsWriteLock(ZVGameOptions& options) : mLock(options.GetLock())
    {
        if (mLock != nullptr) mLock->WriteLock();
    }
    ~OptionsWriteLock()
    {
        if (mLock != nullptr) mLock->WriteUnlock();
    }
    OptionsWriteLock(const OptionsWriteLock&) = delete;
    OptionsWriteLock& operator=(const OptionsWriteLock&) = delete;

private:
    TSReadWriteLock* mLock;
};

} // namespace

// The engine's tick lock for a scope.
class ZVServer::TickLock {
public:
    // Ties the lock to a scope, so that functions with several early returns, such as
    // RemovePlayer, release it on every path.
    explicit TickLock(ZVServer& server) : mServer(server) { mServer.LockSendCommunicationsTick(); }
    ~TickLock() { mServer.UnlockSendCommunicationsTick(); }
    TickLock(const TickLock&) = delete;
    TickLock& operator=(const TickLock&) = delete;

private:
    ZVServer& mServer;
};

void ZVServer::SetVersionText(const UWideString& version) { VersionText() = version; }

const UWideString& ZVServer::GetVersionText() { return VersionText(); }

ZVServer::ZVServer(ZVGameOptions& options, const UWideString& gameName, uint32_t startingCT, uint32_t startingPT,
                   bool publishFlag, bool secondPublishFlag, uint32_t adapter)
    : NESynchronousServer(16, 350, 60, 120, 20, 1.0f, 1000, 100, 10, startingCT, startingPT, gameName, publishFlag,
                          secondPublishFlag, adapter),
      mOptions(options), mAdapter(adapter)
{
    mSelection.Reset();
}

ZVServer::~ZVServer()
{
    // The playback thread reads the file this object holds: it ends first.
    if (mPlaybackFile != nullptr && GetRecordPlayback() != nullptr) GetRecordPlayback()->PassMode();
    // The threads must end here, while this object's members still exist; the base destructor runs
    // only after they are gone.
    StopThreads();
}

// Gives kneSlotAll for a record that no machine holds. KickPlayer and the ping handling call this
// with the search lock already held, so that lock has to be recursive.
uint8_t ZVServer::GetSlotOfRecord(uint8_t record) const
{
    std::lock_guard search(mSearchForSlotLock);
    auto found = mRecordToSlot.find(record);
    return found != mRecordToSlot.end() ? found->second : kneSlotAll;
}

// The map runs from record to slot, so this searches it. An unknown slot gives 0, the same value
// as record 0; callers that must tell the two apart compare the slot with kneSlotHost first, as
// CheckLoadingComplete does.
uint8_t ZVServer::GetRecordOfSlot(uint8_t slot) const
{
    std::lock_guard search(mSearchForSlotLock);
    for (const auto& [record, held] : mRecordToSlot)
        if (held == slot) return record;
    return 0;
}

// A request supplies the name alone; the rest of the record starts from fixed values or from the
// world constant. Admit later decides which of these fields the lobby record takes over.
ZVPlayerOptions ZVServer::RequesterRecord(const UWideString& name) const
{
    ZVPlayerOptions record;
    record.mPlayerType = kzvRecordHuman;
    record.mPlayerName = name;
    record.mPing = 0.0f;
    record.mTeam = 0;
    record.mKind4Value = static_cast<uint32_t>(RecordSetting());
    record.mKind5Flag = 0;
    return record;
}

// ------------------------------------------------------------------ admission

void ZVServer::Answer(uint8_t slot, long code, uint8_t record)
{
    // The host needs no answer to itself. For other machines the answer goes out directly and not
    // inside a tick, so it reaches a machine that is not taking part in the ticks. An accepted
    // answer is also kept for the slot.
    if (slot == kneSlotHost) return;
    NEMessageRef<> answer(new NEMClientConnectionRequestResponse(code, VersionText(), slot,
                                                                 GetCurrentCommunicationsTick(), record));
    answer->SetOriginatingSlot(kneSlotHost);
    SendMessageTo(answer.Get(), slot, false);
    if (code == kzvcaAccepted) SetKeptAnswer(slot, answer.Get());
}

void ZVServer::Refuse(uint8_t slot, long code)
{
    // The answer goes first, because once the slot is unregistered there is no machine left to
    // send it to. Record 255 stands for no record.
    Answer(slot, code, 255);
    if (slot != kneSlotHost) UnregisterSlot(slot);
}

// Gives every record its starting values and empties the slot map, so it has to run before the
// host itself is admitted. In a multiplayer game without an online service usable is 16, but
// kMaxOpenRecords leaves records 0 to 7 open and closes the rest. An online game of 4 seats opens
// 0 to 3. In a game that is not multiplayer, record 1 keeps the player type it had.
void ZVServer::PrepareLobby()
{
    mRecordToSlot.clear();
    uint32_t usable = mOptions.mMultiplayer ? 16 : 2;
    // An online game opens as many records as it takes players.
    if (ZVGameSpy::Access online = ZVGameSpy::Acquire()) usable = uint32_t(std::clamp(online->MaxPlayers(), 1, 16));
    for (uint32_t i = 0; i < kzvMaxPlayers; ++i) {
        ZVPlayerOptions record = mOptions.mPlayerOptions[i];
        record.mColor = i;
        record.mEntryValue = i;
        record.mKind4Value = static_cast<uint32_t>(RecordSetting());
        record.mPing = 0.0f;
        record.mPlayerName = "";
        record.mTeam = 0;
        record.mLocalFlag = 0;
        record.mKind5Flag = 0;
        const bool keeps = i == 1 && !mOptions.mMultiplayer;
        if (!keeps) record.mPlayerType = i + 1 > usable || i >= kMaxOpenRecords ? kzvRecordClosed : kzvRecordOpen;
        mOptions.mPlayerOptions[i] = record;
    }
}

// Checks one machine's request and admits or refuses it. The tick lock, the options lock and the
// search lock are taken in that order and held together, so that no tick goes out and no other
// join or removal changes the records between the checks and the new record. The profile message
// and the automatic start wait until all three are released.
void ZVServer::ProcessConnectionRequest(uint8_t slot, const ZVPlayerOptions& requester, const UWideString& version,
                                        uint32_t checksum, const UWideString& password, uint32_t automatchCiv1,
                                        uint32_t automatchCiv2)
{
    // The online object is read first, alone: never with the options locked.
    ZVGameSpy::AutomatchSetting automatch;
    int32_t seats = 0;
    bool online = false;
    uint32_t profile = 0;
    if (ZVGameSpy::Access access = ZVGameSpy::Acquire()) {
        std::lock_guard<std::recursive_mutex> own(access->Lock());
        automatch = access->AutomatchSettingNow();
        seats = access->MaxPlayers();
        profile = access->ProfileId();
        online = true;
    }
    // Stays 255 unless this request is the host's own, so the host's profile is sent once, on its
    // own admission, and not again for each joiner.
    uint8_t hostRecord = 255;
    uint32_t civilization = automatchCiv1;
    // In an automatch game the kind of match picks which of the two civilizations in the request
    // counts; otherwise it is the first. A value of 0 leaves the record's civilization as it is.
    if (automatch.active) civilization = automatch.secondKind ? automatchCiv2 : automatchCiv1;
    bool startNow = false;
    LockSendCommunicationsTick();
    {
        OptionsWriteLock write(mOptions);
        std::lock_guard search(mSearchForSlotLock);
        // Version, password and data, in that order.
        long refusal = kzvcaJoined;
        if (version != VersionText())
            refusal = kzvcaWrongVersion;
        else if (password != mPassword)
            refusal = kzvcaWrongPassword;
        else if (checksum != mDataChecksum)
            refusal = kzvcaWrongChecksum;
        if (refusal != kzvcaJoined) Refuse(slot, refusal);
        if (slot == kneSlotHost) PrepareLobby();
        // An automatch game's options are set before the host's own
        // admission sends them, to itself as to every joiner: the options
        // every machine starts from are the same.
        if (automatch.active && refusal == kzvcaJoined && slot == kneSlotHost)
            ZVGameSpy::ApplyAutomatchOptions(mOptions, automatch.secondKind, automatch.prefs);
        if (refusal == kzvcaJoined) Admit(slot, requester, civilization);
        if (slot == kneSlotHost)
            for (const auto& [record, toSlot] : mRecordToSlot)
                if (toSlot == kneSlotHost) hostRecord = record;
        if (automatch.active && refusal == kzvcaJoined) {
            // Every seat taken: the game starts by itself.
            int32_t humans = 0;
            for (const ZVPlayerOptions& record : mOptions.mPlayerOptions)
                humans += IsHuman(record) ? 1 : 0;
            // With 4 seats, the third human does not start the game and the fourth does. The
            // host's own admission cannot start it, nor can a game of a single seat, and mStarting
            // keeps a start already under way from being asked for again.
            startNow = slot != kneSlotHost && seats > 1 && humans >= seats && !mStarting;
        }
    }
    // Unlocked before the callbacks below, which would otherwise run while no tick can be sent.
    UnlockSendCommunicationsTick();
    // Online, the host's own profile goes to every machine with its record,
    // as each joiner's does.
    if (online && hostRecord != 255)
        ProcessGuaranteedLocalUserInput(new ZVMPlayerInformation(profile, kzvOnlineProfileItem, 0.0f, hostRecord), kneSlotAll);
    // The game lobby starts it, as its Start does (the start message
    // goes to every machine).
    if (startNow && mStartFullGame) mStartFullGame();
}

// Finds the record for a newcomer, fills it and tells the machines. The caller holds the options
// write lock and the search lock. All refusals come before the first change, so a refused machine
// leaves the records and the slot map untouched.
void ZVServer::Admit(uint8_t slot, const ZVPlayerOptions& requester, uint32_t civilization)
{
    auto& records = mOptions.mPlayerOptions;
    const int32_t kind = mOptions.mGameKind;
    if (GetGameState() == knessClosed || mStarting) {
        Refuse(slot, kzvcaStarting);
        return;
    }
    for (const ZVPlayerOptions& record : records) {
        // Only records of human players block a name, and upper and lower case make no difference:
        // "Anna" cannot join beside "anna".
        if (IsHuman(record) && record.mPlayerName.EqualsIgnoreCase(requester.mPlayerName)) {
            Refuse(slot, kzvcaNameInUse);
            return;
        }
    }
    // In a saved game a joiner has to take back the open record that bears its name. When none
    // does, the answer depends on whether another record is still open: then the name is not in
    // the saved game, otherwise the game is full.
    if (kind == kSavedGame) {
        bool open = false, named = false;
        for (const ZVPlayerOptions& record : records) {
            if (record.mPlayerType != kzvRecordOpen) continue;
            open = true;
            if (record.mPlayerName == requester.mPlayerName) named = true;
        }
        if (!named) {
            Refuse(slot, open ? kzvcaNotInSavedGame : kzvcaGameFull);
            return;
        }
    }
    uint8_t index = 255;
    // Joiners search from record 1 on, so record 0 stays the host's. The loop stops at the first
    // fit, because index leaves 255.
    for (uint32_t i = slot == kneSlotHost ? 0 : 1; i < kzvMaxPlayers && index == 255; ++i) {
        const ZVPlayerOptions& record = records[i];
        if (record.mPlayerType != kzvRecordOpen) continue;
        if (kind == kSavedGame && record.mPlayerName != requester.mPlayerName) continue;
        index = static_cast<uint8_t>(i);
    }
    if (index == 255) {
        Refuse(slot, kzvcaGameFull);
        return;
    }
    // The newcomer learns its slot, its record and the current tick from this answer, before the
    // records and options queued below reach it.
    Answer(slot, kzvcaAccepted, index);

    ZVPlayerOptions record = records[index];
    // A new game takes name, team, ping and type from the requester and gives the record its own
    // index as colour. A saved game restores only the saved player type, so that name, team and
    // civilization stay as they were saved. Other kinds take just the type and the name.
    if (kind == kNewGame) {
        record.mPlayerType = requester.mPlayerType;
        record.mPlayerName = requester.mPlayerName;
        record.mTeam = requester.mTeam;
        record.mPing = requester.mPing;
        record.mKind5Flag = requester.mKind5Flag;
        record.mColor = index;
        record.mEntryValue = index;
        record.mLocalFlag = index == 0 ? 1 : 0;
        if (civilization != 0) record.mCivilization = civilization;
    } else if (kind == kSavedGame) {
        if (record.mSavedPlayerType == kzvRecordHuman || record.mSavedPlayerType == kzvRecordHumanToo)
            record.mPlayerType = record.mSavedPlayerType;
    } else {
        record.mPlayerType = requester.mPlayerType;
        record.mPlayerName = requester.mPlayerName;
    }
    // A colour is free here only when two records share one or a record holds a colour out of
    // range; the newcomer then moves to the highest free colour. If record 2 has switched to
    // colour 5 and the others hold their own index, a newcomer in record 5 starts with 5, finds 2
    // free and takes it. With every colour in use it keeps its own.
    bool used[kzvMaxPlayers] = {};
    for (uint32_t i = 0; i < kzvMaxPlayers; ++i) {
        const uint32_t color = i == index ? record.mColor : records[i].mColor;
        if (color < kzvMaxPlayers) used[color] = true;
    }
    for (int32_t color = kzvMaxPlayers - 1; color >= 0; --color) {
        if (!used[color]) {
            record.mColor = static_cast<uint32_t>(color);
            break;
        }
    }
    // Written back before the sends below, because SendRecord reads the stored record and not this
    // copy.
    records[index] = record;

    // Everything the machines learn travels in the ticks: every record to the
    // newcomer, the new record to every machine that holds one, the options,
    // and then the joined answer.
    mRecordToSlot[index] = slot;
    for (uint32_t i = 0; i < kzvMaxPlayers; ++i) SendRecord(static_cast<uint8_t>(i), slot);
    for (const auto& [held, toSlot] : mRecordToSlot) SendRecord(index, toSlot);
    ProcessLocalUserInput(MakeFullGameOptions(mOptions), slot);
    // Queued last, so a machine that sees the joined answer already has the records and the
    // options. The host came through the same steps but is sent no such answer.
    if (slot != kneSlotHost) {
        auto* joined = new NEMClientConnectionRequestResponse(kzvcaJoined, VersionText(), slot,
                                                              GetCurrentCommunicationsTick(), index);
        ProcessLocalUserInput(joined, slot);
    }
}

void ZVServer::SendRecord(uint8_t record, uint8_t toSlot)
{
    ProcessLocalUserInput(MakeFullPlayerInformation(record, mOptions.mPlayerOptions[record]), toSlot);
}

// -------------------------------------------------------------------- removal

void ZVServer::BootPlayer(uint8_t slot, bool wasBooted, bool isOutOfSynch, bool gameIsExiting)
{
    // In the lobby and during loading a boot is an ordinary removal with notice, and the other
    // flags are not used. Once the game runs, the engine's removal takes over and carries them to
    // the other machines.
    const uint8_t state = GetGameState();
    if (state != knessOpen && state != knessClosed && state != knessLoading) {
        RemovePlayerFromGameInProgress(slot, wasBooted, isOutOfSynch, gameIsExiting);
        return;
    }
    RemovePlayer(slot, true, false);
}

// Takes one of three paths: the engine's removal when the game runs, the closing of the lobby when
// the host leaves, or the freeing of one machine's record and slot. On the last path the machine's
// answer, its loading count, its slot and its map entry are dealt with in that order, since each
// step needs what the next one removes.
void ZVServer::RemovePlayer(uint8_t slot, bool notify, bool leftVoluntarily)
{
    const uint8_t state = GetGameState();
    // A host that has just taken over by migration may still be in the open state while it waits
    // for machines, but its world is already being played. Such a removal must not reset lobby
    // records.
    const bool running = (state != knessOpen && state != knessClosed && state != knessLoading) ||
                         (state == knessOpen && mSelection.GetIsMigrating());
    if (running) {
        RemovePlayerFromGameInProgress(slot, notify, false, leftVoluntarily);
        return;
    }
    if (slot == kneSlotHost) {
        // The host leaves its own lobby: every other machine is told.
        for (const auto& [record, held] : std::map<uint8_t, uint8_t>(mRecordToSlot)) {
            // The loop walks a copy of the map, so a change to the map while machines are told and
            // unregistered cannot upset it.
            if (record == 0 || held == kneSlotHost) continue;
            Answer(held, kzvcaHostLeft, 255);
            UnregisterSlot(held);
        }
        return;
    }
    // Locks in the order every path takes them: the tick lock (held while a
    // tick is delivered), removal, the options, the record search.
    TickLock tickLock(*this);
    std::lock_guard remove(mAttemptToRemovePlayerLock);
    OptionsWriteLock write(mOptions);
    std::lock_guard search(mSearchForSlotLock);
    auto found = std::find_if(mRecordToSlot.begin(), mRecordToSlot.end(),
                              [&](const auto& entry) { return entry.second == slot; });
    // A slot that holds no record has been removed already, or was not admitted; a second notice
    // about one machine ends here.
    if (found == mRecordToSlot.end()) return;
    const uint8_t index = found->first;
    // The record opens again. In a new game it is wiped to its starting values; in a saved game it
    // keeps its name and saved type, which Admit needs to let the same player back in. A nonzero
    // transient value names a transfer still running, which is aborted first.
    if (state == knessOpen) {
        ZVPlayerOptions& record = mOptions.mPlayerOptions[index];
        if (record.mTransientValue != 0) AbortXfer(record.mTransientValue);
        record.mLocalFlag = 0;
        record.mKind5Flag = 0;
        record.mTransientValue = 0;
        record.mPlayerType = kzvRecordOpen;
        if (mOptions.mGameKind == kNewGame) {
            record.mSavedPlayerType = kzvRecordOpen;
            record.mPlayerName = "";
            record.mPing = 0.0f;
            record.mColor = index;
            record.mTeam = 0;
            record.mOpenFlag = 0;
            record.mKind4Value = static_cast<uint32_t>(RecordSetting());
        }
        SendRecord(index, kneSlotAll);
    }
    // A machine that left by itself is told so, a removed one is told it was kicked. A lost
    // connection arrives with both flags false and gets no answer. This must come before
    // UnregisterSlot below.
    if (leftVoluntarily)
        Answer(slot, kzvcaLeft, 255);
    else if (notify)
        Answer(slot, kzvcaKicked, 255);
    if (state == knessClosed || state == knessLoading) {
        // The answer the removed machine can no longer give.
        NEMessage* substitute = nullptr;
        // Player number 255 marks an answer given for a machine that is gone; LoadingAnswerSlot
        // takes it only from the host. Which answer is made follows the phase, because the other
        // kind would not be counted.
        if (mLoadingPhase == 1) substitute = new ZVMStartLoadingResponse(slot, 255, 0);
        if (mLoadingPhase == 2) substitute = new ZVMLoadMainScreenResponse(slot, 255);
        if (substitute != nullptr) {
            ProcessLocalUserInput(substitute, kneSlotHost);
            ++mRemovedWhileLoading;
        }
    }
    UnregisterSlot(slot);
    mRecordToSlot.erase(index);
    // The need has dropped by one and may now be met, with no further answer coming to trigger the
    // check. The map entry has to be gone by now, or the removed machine's own answer would still
    // be counted.
    if (state == knessClosed || state == knessLoading) CheckLoadingComplete();
}

void ZVServer::KickPlayer(uint8_t record)
{
    if (record >= kzvMaxPlayers) return;
    TickLock tickLock(*this);
    std::lock_guard remove(mAttemptToRemovePlayerLock);
    std::lock_guard search(mSearchForSlotLock);
    const uint8_t slot = GetSlotOfRecord(record);
    // Records without a machine and the host's own record cannot be kicked.
    if (slot == kneSlotAll || slot == kneSlotHost) return;
    Answer(slot, kzvcaKicked, 255);
    UnregisterSlot(slot);
    mRecordToSlot.erase(record);
    BroadcastPlayerRecord(record);
}

// Carries out a removal that the running game has ordered. The host's removal ends the game on
// this machine, and any other player is dropped from the world and the game goes on. After the
// host's removal mRemovalEnded makes later calls return at once, so that the menus are not asked
// for twice.
void ZVServer::PlayerRemoved(uint8_t playerIndex, bool unregistered, bool outOfSync, bool leftVoluntarily)
{
    if (mRemovalEnded.load()) return;
    if (playerIndex == kneSlotHost) {
        mRemovalEnded = true;
        if (leftVoluntarily) {
            ReturnToMenus();
        } else if (mOpenErrorForm) {
            // With an error form the return to the menus waits until the form calls back; without
            // one it happens at once.
            mOpenErrorForm(outOfSync ? 31710 : 31711, [this] { ReturnToMenus(); });
        } else {
            ReturnToMenus();
        }
        return;
    }
    // A second removal of one player (a leave told twice, a boot while the
    // first was under way) is shown and counted once; the world drops the
    // player again, as every other machine does.
    bool first = false;
    {
        std::lock_guard held(mRemovedPlayersLock);
        // insert reports whether the player was new to the set, which settles under the lock which
        // of two calls is the first.
        first = mRemovedPlayers.insert(playerIndex).second;
    }
    if (first && mPostRemovalChatLine) mPostRemovalChatLine(outOfSync ? 31708 : 30612, playerIndex);
    // This runs in the simulation's step, which holds the queue the send
    // thread delivers ticks into under the tick lock: the slot is
    // unregistered by the send thread before its next tick, never here.
    const uint8_t slot = GetSendToSlotOfPlayer(playerIndex);
    if (slot != kneSlotAll && slot != kneSlotHost) UnregisterSlotBeforeNextTick(slot);
    if (mDropPlayer) mDropPlayer(playerIndex);
    // The count drops once per player, and not when the caller reports the player as unregistered.
    // The test against 0 keeps the byte from wrapping to 255.
    if (first && !unregistered) {
        const uint8_t humans = GetNumHumanPlayers();
        if (humans > 0) SetNumHumanPlayers(static_cast<uint8_t>(humans - 1));
    }
    if (!first) return;
    if (!leftVoluntarily && mPlayRemovalSound) mPlayRemovalSound(outOfSync ? "OutOfSynch.wav" : "Booted.wav");
}

void ZVServer::ReturnToMenus()
{
    // A playback is left through its own hook when one is set; otherwise the interface is sent its
    // message to return.
    if (GetIsPlayingBack() && mLeavePlayback) {
        mLeavePlayback();
        return;
    }
    if (mPostToInterface) mPostToInterface(25, 0, 0);
}

// Ends a playback that ran to its end by sending one more tick, which carries the voluntary
// removal of the host. The end thus travels the same way as the recorded ticks did. A playback
// that failed, or that has already been left, sends nothing.
void ZVServer::OnPlaybackEnded(long result, bool playedATick, uint32_t lastTick, uint8_t physicsTicksPerSecond)
{
    if (result != 0 || !GetIsPlayingBack()) return;
    // The tick follows the last one played (any number is taken while none
    // was) at the recording's own rate.
    const uint32_t number = playedATick ? lastTick + 1 : 0;
    // The tick asks for 0 physics steps, so the world does not move on past the recording. With
    // 500 as the last tick played it gets number 501; a recording that names no rate uses the
    // server's.
    NEMessageRef<NEMCommunicationsTick> tick(new NEMCommunicationsTick(
        number, 0, physicsTicksPerSecond != 0 ? physicsTicksPerSecond : GetPhysicsTicksPerSecond(), false, false));
    auto* leave = new NEMRemovePlayer(kneSlotHost, false, false, true);
    leave->SetOriginatingSlot(kneSlotHost);
    leave->SetForSpecificSlot(kneSlotAll);
    // The tick takes over the message only when it accepts it; on failure the reference is still
    // held here and must be dropped.
    if (tick->AddPlayerInput(leave) != 0) {
        leave->Dereference();
        return;
    }
    tick->SetOriginatingSlot(kneSlotHost);
    SendMessageToAll(tick.Get(), false);
}

void ZVServer::BroadcastPlayerRecord(uint8_t record)
{
    if (record >= kzvMaxPlayers) return;
    SendRecord(record, kneSlotAll);
    if (mRecordChanged) mRecordChanged(record, 10);
}

// -------------------------------------------------------------------- loading

void ZVServer::StartLoading()
{
    // Phase 1 waits for the answers to the start of loading, phase 2 for those to the main screen,
    // and 0 means that no answers are awaited. The humans are counted once, here; machines removed
    // later are subtracted through mRemovedWhileLoading, so the count must not be taken again
    // during loading.
    TickLock tickLock(*this);
    std::lock_guard remove(mAttemptToRemovePlayerLock);
    AllowNewPlayers(false);
    SetGameState(knessLoading);
    mLoadingPhase = 1;
    mRemovedWhileLoading = 0;
    mLoadingAnswered.clear();
    mLoadingHumans = 0;
    for (const ZVPlayerOptions& record : mOptions.mPlayerOptions) mLoadingHumans += IsHuman(record) ? 1 : 0;
}

// Gives the slot an answer counts for, or 255 when it does not count. Slot 3 answering for 3 gives
// 3, and answering for 4 gives 255. The host answering for removed slot 3 with player 255 gives 3,
// while a client sending player 255 gives 255. Both callers hold the removal lock, so the answer
// stays true until it is recorded.
uint8_t ZVServer::LoadingAnswerSlot(uint8_t origin, uint8_t slot, uint8_t playerNumber) const
{
    // A machine answers for its own slot (the host also for a machine it
    // removed), once per phase.
    if (origin != kneSlotHost && origin != slot) return 255;
    if (playerNumber == 255 && origin != kneSlotHost) return 255;
    const uint8_t counted = origin == kneSlotHost && slot != kneSlotHost ? slot : origin;
    return mLoadingAnswered.count(counted) != 0 ? 255 : counted;
}

void ZVServer::CountLoadingAnswer(uint8_t origin, uint8_t slot, uint8_t playerNumber)
{
    std::lock_guard remove(mAttemptToRemovePlayerLock);
    const uint8_t counted = LoadingAnswerSlot(origin, slot, playerNumber);
    if (counted == 255) return;
    mLoadingAnswered.insert(counted);
    CheckLoadingComplete();
}

// Moves loading on when enough machines have answered: from phase 1 to 2, or from phase 2 into the
// game. It runs after each counted answer and after each removal. CountLoadingAnswer and
// RemovePlayer already hold the removal lock when they call it, so the lock has to be recursive.
void ZVServer::CheckLoadingComplete()
{
    std::lock_guard remove(mAttemptToRemovePlayerLock);
    if (mLoadingPhase == 0) return;
    // With 4 humans and 1 removed, 3 answers are needed. The comparison keeps the result at 0 when
    // more were removed than counted.
    const uint32_t needed = mLoadingHumans > mRemovedWhileLoading ? mLoadingHumans - mRemovedWhileLoading : 0;
    uint32_t counted = 0;
    for (uint8_t slot : mLoadingAnswered) {
        // A removed machine's answer no longer counts: the removal lowered the need.
        if (slot == kneSlotHost || GetRecordOfSlot(slot) != 0) ++counted;
    }
    if (counted < needed) return;
    // Emptied for the next phase, in which every machine answers once more and would otherwise be
    // turned away as counted already.
    mLoadingAnswered.clear();
    if (mLoadingPhase == 1) {
        // The phase changes before the message goes out, because answers to the main screen
        // message are counted only in phase 2. The slot information is queued ahead of it, so
        // machines have it when they load the screen.
        mLoadingPhase = 2;
        if (mSlotInfoWorld != nullptr) SendPlayerSlotInfo(*mSlotInfoWorld);
        ProcessLocalUserInput(new ZVMLoadMainScreen, kneSlotAll);
        return;
    }
    mLoadingPhase = 0;
    if (mPlaybackFile != nullptr) {
        // The recorded stream's ticks follow the recorded game's loading, not
        // this machine's: the checksums of the playback name the ticks the
        // recorded game named.
        SetNumberOfCTsProcessedInPhysics(mPlaybackTicksTaken);
        GetRecordPlayback()->PlaybackMode(mPlaybackFile.get(), mPlaybackOffset);
    }
    else if (mSlotInfoWorld != nullptr)
        BeginRecording(*mSlotInfoWorld);
    // The game starts even when recording could not begin; BeginRecording then drops the file and
    // play goes on without it.
    StartGame();
}

// Turns a file that holds a saved game into the beginning of a recording of the same name. The
// saved game is read whole, the file is made anew, and the start block with the saved game inside
// is written to it. mRecordFile is set only when every step succeeded, so BeginRecording does
// nothing after a failure.
long ZVServer::PrepareRecordFile(const FSFileSpec& file)
{
    // File modes: read, write, append.
    constexpr uint32_t kRead = 1, kWrite = 2;
    mRecordFile.reset();
    auto record = std::make_unique<FSFileSpec>(file);
    record->Close();
    long result = record->Open(kRead);
    uint32_t length = 0;
    if (result == 0) result = record->GetLength(length);
    std::vector<unsigned char> saved(length);
    unsigned long got = 0;
    if (result == 0 && length > 0) result = record->Read(saved.data(), length, got);
    record->Close();
    if (result != 0) return result;
    // A shorter read writes only what was read.
    saved.resize(got);
    // From here on the saved game exists only in memory, since the file is about to be replaced.
    const std::vector<unsigned char> start = ZVRecordedGame::EncodeStart(GetVersionText(), saved);
    result = record->Create();
    if (result == keseAlready) {
        result = record->Delete();
        if (result == 0) result = record->Create();
    }
    if (result == 0) result = record->Open(kWrite);
    if (result == 0) result = record->Write(start.data(), static_cast<unsigned long>(start.size()));
    // Closing can fail as writing can, and counts as a failure too; an earlier error is kept as
    // the one returned.
    const long closed = record->Close();
    if (result == 0) result = closed;
    if (result == 0) mRecordFile = std::move(record);
    return result;
}

long ZVServer::PreparePlayback(const FSFileSpec& file, uint32_t streamOffset, uint32_t ticksTaken)
{
    // A game is either recorded or played back: with a record file prepared this returns 9.
    // Otherwise the file, the stream offset and the tick count are only kept here, and
    // CheckLoadingComplete uses them when loading ends.
    if (mRecordFile != nullptr) return 9;
    mPlaybackFile = std::make_unique<FSFileSpec>(file);
    mPlaybackFile->Close();
    mPlaybackOffset = streamOffset;
    mPlaybackTicksTaken = ticksTaken;
    return 0;
}

// Completes the part of the file that PrepareRecordFile began, then hands it to the engine. The
// tick lock keeps ticks from going out between the reading of the tick count and the start of the
// recording, so the count written matches the first recorded tick. Without a prepared file it
// returns 0 and does nothing.
long ZVServer::BeginRecording(const RTSWorld& world)
{
    constexpr uint32_t kAppend = 4;
    if (mRecordFile == nullptr) return 0;
    TickLock tickLock(*this);
    std::vector<uint8_t> slots = ZVRecordedGame::EncodeSlots(world);
    const std::vector<uint8_t> ticks = ZVRecordedGame::EncodeTicksTaken(GetNumberOfCTsProcessedInPhysics());
    // Slots and tick count form one run of bytes, as ZVRecordedGame::Decode expects: 4 players
    // give 4 slot bytes and then 4 bytes of count.
    slots.insert(slots.end(), ticks.begin(), ticks.end());
    mRecordFile->Close();
    long result = mRecordFile->Open(kAppend);
    if (result == 0) result = mRecordFile->Write(slots.data(), static_cast<unsigned long>(slots.size()));
    const long closed = mRecordFile->Close();
    if (result == 0) result = closed;
    if (result != 0) {
        mRecordFile.reset();
        return result;
    }
    // The engine takes the file over and appends the stream.
    return GetRecordPlayback()->RecordMode(mRecordFile.release(), true);
}

// Ties each human player of the world to the machine that plays it. The link is the name, since
// the world knows players by number and the lobby knows machines by record. The host's own table
// is filled in any case; the machines are told only when more than one human is left.
void ZVServer::SendPlayerSlotInfo(const RTSWorld& world)
{
    const uint32_t humans = GetNumHumanPlayers();
    // The first test guards the subtraction in the second against wrapping. With 3 humans and 2
    // removed, one is left and nobody is told; with 1 removed, two are left and the messages go
    // out.
    const bool tell = !(humans <= mRemovedWhileLoading || humans - mRemovedWhileLoading <= 1);
    for (uint32_t p = 1; p < world.GetPlayerCount() && p <= kzvMaxPlayers; ++p) {
        const auto* player = dynamic_cast<const ZVPlayer*>(world.GetPlayer(p));
        if (player == nullptr || !player->IsHuman()) continue;
        uint8_t slot = kneSlotAll;
        int32_t cookie = 0;
        {
            TSReadWriteLock* lock = mOptions.GetLock();
            if (lock != nullptr) lock->ReadLock();
            for (uint32_t i = 0; i < kzvMaxPlayers; ++i) {
                const ZVPlayerOptions& record = mOptions.mPlayerOptions[i];
                if (record.mPlayerName != player->GetName()) continue;
                if (record.mPlayerType != 1 && record.mPlayerType != 2) continue;
                // Record 0 is the host's and needs no search. For the others the options read lock
                // is held while the search lock is taken, the same order as in RemovePlayer.
                slot = i == 0 ? kneSlotHost : GetSlotOfRecord(static_cast<uint8_t>(i));
                const auto found = mNATCookies.find(slot);
                cookie = found != mNATCookies.end() ? found->second : 0;
                break;
            }
            if (lock != nullptr) lock->ReadUnlock();
        }
        // The host's player table: whom a broadcast reaches, whose machine
        // a removal in the running game names.
        if (slot != kneSlotAll) SetSendToSlotForPlayer(static_cast<uint8_t>(p), slot);
        if (!tell) continue;
        auto* info = new ZVMPlayerSlotInfo;
        info->mPlayerNumber = static_cast<uint8_t>(p);
        info->mSlot = slot;
        info->mValue = static_cast<uint32_t>(cookie);
        info->mAddress = MachineAddress(slot);
        ProcessLocalUserInput(info, kneSlotAll);
    }
    // The cookies served the messages above and are dropped, so a slot used again later does not
    // inherit one.
    mNATCookies.clear();
}

// This machine's address on the adapter it hosts on, a client's as the
// transport sees it, none for a player without a machine.
UWideString ZVServer::MachineAddress(uint8_t slot)
{
    UWideString address;
    if (slot == kneSlotHost) {
        NEProtocol* protocol = nullptr;
        if (NEProtocol::GetCount() > 0 && NEProtocol::GetProtocol(0, protocol) == 0 && protocol != nullptr)
            address = protocol->GetLocalAddress(mAdapter);
    } else if (slot != kneSlotAll) {
        // After a failed lookup the text is reset, so nothing half filled in is sent.
        if (GetClientAddress(slot, address) != 0) address = UWideString();
    }
    return address;
}

// The receiving side of SendPlayerSlotInfo. The number comes from a message and is checked against
// the world first; player 0 and numbers past the end are ignored. The controlling slot set here is
// what EncodeSlots later writes into a recording. Only human players get an address and a slot
// value.
void ZVServer::ApplyPlayerSlotInfo(RTSWorld& world, const ZVMPlayerSlotInfo& info)
{
    if (info.mPlayerNumber == 0 || info.mPlayerNumber >= world.GetPlayerCount()) return;
    RTSPlayer* player = world.GetPlayer(info.mPlayerNumber);
    if (player == nullptr) return;
    player->SetControllingSlot(info.mSlot);
    if (auto* human = dynamic_cast<ZVPlayer*>(player); human != nullptr && human->IsHuman()) {
        human->SetMachineAddress(info.mAddress);
        human->SetSlotValue(info.mValue);
    }
}

// Handles one input of a tick taken before the game starts. A loading answer is counted only in
// the phase it belongs to; one that comes in another phase goes to the general hook like any other
// message.
void ZVServer::ExecutePreGameMessage(NEMessage& message)
{
    const uint8_t type = message.GetType();
    if (type == kzvmtStartLoadingResponse && mLoadingPhase == 1) {
        const auto& answer = static_cast<const ZVMStartLoadingResponse&>(message);
        // Online, every machine learns each player's profile and auth
        // from the host's first count of the player's answer (the host
        // keeps them for its report).
        bool first = false;
        {
            std::lock_guard remove(mAttemptToRemovePlayerLock);
            // Asked before CountLoadingAnswer below, which marks the slot as answered and would
            // make this test fail. The lock is let go again before anything is sent.
            first = LoadingAnswerSlot(message.GetOriginatingSlot(), answer.mSlot, answer.mPlayerNumber) != 255;
        }
        if (first && answer.mPlayerNumber != 255 && ZVGameSpy::Acquire())
            ProcessLocalUserInput(new ZVMGameSpyPid(answer.mPlayerName, answer.mPlayerNumber, answer.mProfileID),
                                  kneSlotAll);
        CountLoadingAnswer(message.GetOriginatingSlot(), answer.mSlot, answer.mPlayerNumber);
        return;
    }
    if (type == kzvmtLoadMainScreenResponse && mLoadingPhase == 2) {
        const auto& answer = static_cast<const ZVMLoadMainScreenResponse&>(message);
        CountLoadingAnswer(message.GetOriginatingSlot(), answer.mSlot, answer.mPlayerNumber);
        return;
    }
    if (mExecutePreGameInput) mExecutePreGameInput(message);
}

// --------------------------------------------------------- filter and stamp

bool ZVServer::AcceptPlayerInput(NEMessage* message)
{
    // Returning false lets `held` drop the message at the end of the function. Each path that
    // returns true must call Release first, so that the reference passes on with the message.
    NEMessageRef<> held(message);
    const uint8_t type = message->GetType();
    const uint8_t from = message->GetOriginatingSlot();
    if (type == knemtClientConnectionRequest) {
        // The host's own request.
        const auto& request = static_cast<const NEMClientConnectionRequest&>(*message);
        // Kept by slot until SendPlayerSlotInfo passes it on to the other machines.
        mNATCookies[from] = request.GetGameSpyNATNegotiationCookie();
        ProcessConnectionRequest(from, RequesterRecord(request.GetPlayerName()), request.GetVersion(),
                                 request.GetBinaryChecksum(), request.GetPassword(), 0, 0);
        return false;
    }
    if (type == knemtClientConnectionRequestResponse) {
        // To another machine it travels; to the host only the joined answer.
        const auto& answer = static_cast<const NEMClientConnectionRequestResponse&>(*message);
        if (message->GetForSpecificSlot() != kneSlotHost || answer.GetError() == kzvcaJoined) {
            held.Release();
            return true;
        }
        return false;
    }
    if (type == kzvmtLoadOrSaveGameResponse) {
        LogResponse(message);
        return false;
    }
    if (type == knemtClientRequestPause) {
        // A client's pause names its machine: the interface finds the
        // machine's player (a slot of no human does nothing).
        if (from != kneSlotHost && mRequestPause) mRequestPause(from);
        return false;
    }
    if (from == kneSlotHost && type == kzvmtEdictProposal) {
        if (!OpenEdictVote(static_cast<const ZVMEdictProposal&>(*message).mEdictID)) return false;
        held.Release();
        return true;
    }
    // The host's vote is counted on the spot and does not travel on as a message.
    if (from == kneSlotHost && type == kzvmtEdictVote) {
        const auto& vote = static_cast<const ZVMEdictVote&>(*message);
        CastEdictVote(from, vote.mVoter != 0, vote.mVote);
        return false;
    }
    // For player information mSlot holds a record number, which is looked up and compared with the
    // sender. If slot 3 holds record 2, it may change record 2; a message from it about record 4
    // is dropped.
    if (type >= knemtFirstGameMessage) {
        if (from != kneSlotHost && ZVMessage::IsHostOnlyType(type)) return false;
        // A client sets only its own record.
        if (type == kzvmtPlayerInformation && from != kneSlotHost &&
            GetSlotOfRecord(static_cast<uint8_t>(static_cast<const ZVMPlayerInformation&>(*message).mSlot)) != from)
            return false;
        // Playing a recording back, the host selects only with 72 and 75.
        if (from == kneSlotHost && GetIsPlayingBack() && ZVMessage::IsSelectionType(type) &&
            type != kzvmtSelectUnit && type != kzvmtUnselectAllUnits)
            return false;
    }
    held.Release();
    return true;
}

void ZVServer::PrepareLocalInput(NEMessage* message)
{
    // Engine messages are not ZVMessage objects, so this test has to come before the cast. The
    // playback flag is passed as false because AcceptPlayerInput already filters the host's
    // selections during playback.
    if (message->GetType() < knemtFirstGameMessage) return;
    mSelection.StampOutgoing(static_cast<ZVMessage&>(*message), false, mApplyFastSelection);
}

// ------------------------------------------------------------------- delivery

void ZVServer::ProcessReceivedMessage(NEMessage* message)
{
    // Sorts messages that reach the host outside the player input of a tick. Types without a case
    // are ignored.
    switch (message->GetType()) {
    case knemtClientConnectionRequest: {
        const auto& request = static_cast<const NEMClientConnectionRequest&>(*message);
        const uint8_t slot = message->GetOriginatingSlot();
        mNATCookies[slot] = request.GetGameSpyNATNegotiationCookie();
        ProcessConnectionRequest(slot, RequesterRecord(request.GetPlayerName()), request.GetVersion(),
                                 request.GetBinaryChecksum(), request.GetPassword(), request.GetAutomatchCiv1(),
                                 request.GetAutomatchCiv2());
        return;
    }
    case knemtClientDisconnectionNotification: {
        // The message is ours here.
        NEMessageRef<> held(message);
        RemovePlayer(message->GetOriginatingSlot(), false,
                     static_cast<const NEMClientDisconnectionNotification&>(*message).GetIsExiting());
        return;
    }
    case knemtClientReconnectionRequest: TakeReconnection(*message); return;
    case knemtCommunicationsTick: DeliverTick(static_cast<NEMCommunicationsTick&>(*message)); return;
    case knemtPlayerConnectionCheckResponse: {
        const uint8_t from = message->GetOriginatingSlot();
        std::lock_guard search(mSearchForSlotLock);
        for (uint8_t record = 0; record < kzvMaxPlayers; ++record) {
            if (GetSlotOfRecord(record) != from) continue;
            const auto& check = static_cast<const NEMPlayerConnectionCheckResponse&>(*message);
            // The response brings back the time at which the check was sent, so both times come
            // from the host's clock: sent at 1000 and back at 1080 gives 80. Only the record held
            // by the sending slot is reported.
            ReportPing(record, NEGetTime() - check.GetPingTimeStart());
            break;
        }
        return;
    }
    case kzvmtLoadOrSaveGame:
        if (mExecuteLoadOrSave)
            mExecuteLoadOrSave(*message);
        else
            message->Execute();
        return;
    case kzvmtLagStatus:
        ZVNoteLagStatus(*message);
        message->Execute();
        return;
    default: return;
    }
}

// Handles the host's own copy of a tick, taking just the inputs meant for all machines or for the
// host. A step count of 255 marks a tick from before the start, whose inputs run here at once; any
// other tick goes to the simulation's queue.
void ZVServer::DeliverTick(NEMCommunicationsTick& tick)
{
    const uint32_t count = tick.GetNumberOfPlayerInputs();
    auto forHost = [](const NEMessage* input) {
        const uint8_t to = input->GetForSpecificSlot();
        return to == kneSlotAll || to == kneSlotHost;
    };
    if (tick.GetPhysicsTicksToPerform() != 255) {
        // Without a queue a running tick is dropped whole, and its inputs are not run here
        // instead.
        if (!mQueueForSimulation) return;
        uint32_t forUs = 0;
        for (uint32_t i = 0; i < count; ++i) {
            NEMessage* input = nullptr;
            if (tick.GetPlayerInput(i, input) == 0 && forHost(input)) ++forUs;
        }
        // The leading message states how many inputs follow it, which is why they are counted
        // first with the same test. Of 5 inputs with 2 for other machines, it announces 3 and
        // three messages follow. The two loops must keep choosing alike, or the reader loses its
        // place in the queue.
        mQueueForSimulation(new NEMPhysicsTick(tick.GetPhysicsTicksToPerform(), forUs, tick.GetPhysicsTicksPerSecond(),
                                               tick.GetGenerateChecksum(), tick.GetDumpTheWorld()));
        for (uint32_t i = 0; i < count; ++i) {
            NEMessage* input = nullptr;
            if (tick.GetPlayerInput(i, input) != 0 || !forHost(input)) continue;
            // The tick keeps its own reference to the input, so the queue needs one more.
            input->Reference();
            mQueueForSimulation(input);
        }
        return;
    }
    // A tick before the start is taken at once, as on every joining
    // machine: the count of ticks taken stays the same everywhere, and the
    // checksum reports of the running game name the same ticks.
    IncrementNumberOfCTsProcessedInPhysics();
    for (uint32_t i = 0; i < count; ++i) {
        NEMessage* input = nullptr;
        if (tick.GetPlayerInput(i, input) == 0 && forHost(input)) ExecutePreGameMessage(*input);
    }
}

// ---------------------------------------------------------------- edict votes

bool ZVServer::OpenEdictVote(uint16_t edictID)
{
    std::lock_guard edict(mEdictLock);
    if (mEdictID != 0) {
        // Each human machine that has not voted votes once, without weight.
        std::vector<uint8_t> slots;
        {
            std::lock_guard search(mSearchForSlotLock);
            for (const auto& [record, slot] : mRecordToSlot) slots.push_back(slot);
        }
        for (uint8_t slot : slots) {
            // The last missing vote makes CastEdictVote decide the edict and set mEdictID to 0;
            // the remaining slots then have nothing to vote on. If the votes did not complete the
            // turnout, the test after the loop decides it.
            if (mEdictID == 0) break;
            if (!mVoted[slot]) CastEdictVote(slot, true, 0);
        }
        if (mEdictID != 0) DecideEdict();
    }
    mVotesCast = 0;
    mEdictID = edictID;
    mYesWeight = 0;
    mNoWeight = 0;
    std::fill(std::begin(mVoted), std::end(mVoted), false);
    return true;
}

void ZVServer::CastEdictVote(uint8_t slot, bool yes, uint8_t weight)
{
    // A slot votes once per edict, and a vote with no edict open is ignored. OpenEdictVote calls
    // this with the edict lock held, so that lock has to be recursive.
    std::lock_guard edict(mEdictLock);
    if (mEdictID == 0 || mVoted[slot]) return;
    mVoted[slot] = true;
    ++mVotesCast;
    // A vote of weight 0 counts toward the turnout alone. With three machines casting yes with 2,
    // no with 1 and one vote of weight 0, all three have voted and the edict passes by 2 to 1.
    if (weight != 0) (yes ? mYesWeight : mNoWeight) += weight;
    size_t electorate = 0;
    {
        std::lock_guard search(mSearchForSlotLock);
        electorate = mRecordToSlot.size();
    }
    // The electorate is read anew with each vote and may have shrunk since the last one, so the
    // votes cast can exceed it; hence the comparison is not for equality.
    if (mVotesCast >= electorate) DecideEdict();
}

void ZVServer::DecideEdict()
{
    // More yes than no is required, so a tie of 3 to 3 does not enact the edict.
    const bool enacted = mYesWeight > mNoWeight;
    mEdictResults.push_back({mEdictID, mYesWeight, mNoWeight, enacted});
    NEMessageRef<ZVMNewEdictEnacted> result(new ZVMNewEdictEnacted);
    result->mValueA = mEdictID;
    result->mValueB = mYesWeight;
    result->mValueC = mNoWeight;
    result->mValueD = enacted ? 1 : 0;
    result->SetOriginatingSlot(kneSlotHost);
    BroadcastMessage(result.Get());
    ProcessReceivedMessage(result.Get());
    mVotesCast = 0;
    mYesWeight = 0;
    // Zero means that no vote is open, and votes that arrive afterwards are ignored.
    mEdictID = 0;
    mNoWeight = 0;
}

std::vector<ZVServer::EdictResult> ZVServer::GetEdictResults() const
{
    std::lock_guard edict(mEdictLock);
    return mEdictResults;
}

// ------------------------------------------------------------- ping and lag

void ZVServer::ReportPing(uint8_t record, uint32_t ping)
{
    if (record >= kzvMaxPlayers) return;
    bool human = false;
    {
        // The read lock covers just the look at the record and is released before the message is
        // queued.
        TSReadWriteLock* lock = mOptions.GetLock();
        if (lock != nullptr) lock->ReadLock();
        human = IsHuman(mOptions.mPlayerOptions[record]);
        if (lock != nullptr) lock->ReadUnlock();
    }
    if (human) ProcessLocalUserInput(new ZVMUpdatePingStat(record, ping), kneSlotAll);
}

// The value sent has two meanings. Outside a multiplayer session it is the number of lagging
// machines, and it is sent only while the state is open or closed. In a session it is a mask of
// the lagging players.
void ZVServer::ReportLagStatus(const std::vector<uint8_t>& laggingSlots, bool flag)
{
    uint16_t value = 0;
    if (!GetIsMultiplayerSession()) {
        const uint8_t state = GetGameState();
        if (state != knessOpen && state != knessClosed) return;
        value = static_cast<uint16_t>(laggingSlots.size());
    } else {
        // Bit (player number - 1) for the player of each lagging machine.
        for (uint8_t slot : laggingSlots) {
            for (uint8_t player = 1; player <= kzvMaxPlayers; ++player) {
                // Players 1 and 3 on lagging machines set bits 0 and 2, which gives 5. Several
                // players on one slot each set their own bit.
                if (GetSendToSlotForPlayer(player) == slot) value |= static_cast<uint16_t>(1u << (player - 1));
            }
        }
        // A mask that has not changed is not sent again unless the flag asks for it.
        if (value == mLastLagMask && !flag) return;
        mLastLagMask = value;
    }
    NEMessageRef<> status(new ZVMLagStatus(value, flag ? 1 : 0));
    status->SetOriginatingSlot(kneSlotHost);
    // The host's own HUD shows the mask too (the lobby's count is not one).
    if (GetIsMultiplayerSession()) ZVNoteLagStatus(*status.Get());
    SendMessageToAll(status.Get(), false);
}

// Gives code outside this namespace the same message that the lobby sends, so the two cannot
// differ.
ZVMFullPlayerInformation* ZVMakeFullPlayerInformation(uint8_t index, const ZVPlayerOptions& record)
{
    return MakeFullPlayerInformation(index, record);
}

ZVMFullGameOptions* ZVMakeFullGameOptions(const ZVGameOptions& options) { return MakeFullGameOptions(options); }

// ----------------------------------------------------------- the world's players

bool ZVServer::IsValidPlayer(uint8_t playerIndex) const
{
    // Without a world no player is valid; GetPlayerName relies on this before it uses the world.
    return mSlotInfoWorld != nullptr && playerIndex < mSlotInfoWorld->GetPlayerCount() &&
           mSlotInfoWorld->GetPlayer(playerIndex) != nullptr;
}

uint8_t ZVServer::GetFirstFreePlayerIndex() const
{
    // Without a world every index counts as free and the first is 0; 255 means that none is free.
    for (uint8_t index = 0; index < GetMaxPlayers(); ++index) {
        if (mSlotInfoWorld == nullptr || mSlotInfoWorld->GetPlayer(index) == nullptr) return index;
    }
    return 255;
}

UWideString ZVServer::GetPlayerName(uint8_t playerIndex) const
{
    if (!IsValidPlayer(playerIndex)) return UWideString();
    return mSlotInfoWorld->GetPlayer(playerIndex)->GetName();
}

bool ZVServer::IsGameOver() const
{
    const auto* world = dynamic_cast<const ZVWorld*>(mSlotInfoWorld);
    // The game is over when no team is left. Without a ZVWorld the answer is no.
    return world != nullptr && world->GetTeamCount() == 0;
}

bool ZVServer::GetSettingsFlag() const { return gRegistrySettings.mGameStateFlag; }

void ZVServer::QuitProgram()
{
    if (mPostToInterface) mPostToInterface(kQuitProgramPost, 0, 0);
}

void ZVServer::PlayAlertSound(uint32_t code)
{
    if (!mPlayAlertSound) return;
    if (code == 1) mPlayAlertSound("OutOfSynch.wav");
    if (code == 2) mPlayAlertSound("Resending.wav");
}

// -------------------------------------------------------------- migration

void ZVServer::TakeOverAsMigratedHost(uint8_t localRecord, uint8_t localPlayer, uint8_t selectionCounter,
                                      uint32_t startingCT, std::deque<ZVKeptTick> oldHostTicks,
                                      std::vector<uint8_t> slotsBefore)
{
    {
        std::lock_guard search(mSearchForSlotLock);
        if (localRecord < kzvMaxPlayers) mRecordToSlot[localRecord] = kneSlotHost;
    }
    {
        std::lock_guard held(mReconnectedLock);
        mReconnectedSlots.clear();
        mMigratedLocalPlayer = localPlayer;
        mMigratedStartingCT = startingCT;
        // Only the run of ticks that ends where this host starts is of use.
        while (!oldHostTicks.empty() && oldHostTicks.back().mNumber >= startingCT) oldHostTicks.pop_back();
        // If this host starts at 100 and ticks 90 to 102 were kept, 100 to 102 have just been
        // dropped and 99 is the last, so 90 to 99 stay. Were 97 the last, 98 and 99 would be
        // missing and no machine could be brought level, so the whole run is cleared.
        if (!oldHostTicks.empty() && oldHostTicks.back().mNumber + 1 != startingCT) oldHostTicks.clear();
        // A machine that missed a tick runs its game orders after the
        // election has given the players other machines: only the orders of
        // this machine's player (which any machine finds at slot 254 then)
        // run there as they ran here. The run of ticks kept ends before the
        // last tick carrying another's order.
        const uint8_t ownSlot = localPlayer < slotsBefore.size() ? slotsBefore[localPlayer] : kneSlotAll;
        // Goes from the newest tick back and stops at the first that cannot be used. Continuing
        // the example, an order of another player in tick 95 leaves 96 to 99.
        for (size_t i = oldHostTicks.size(); i-- > 0;) {
            NEMessageRef<> copy(NEMessage::ConvertMemoryToMessage(oldHostTicks[i].mBytes.data(),
                                                                 static_cast<uint32_t>(oldHostTicks[i].mBytes.size())));
            // A tick whose bytes do not give back a communications tick ends the run as well.
            bool usable = copy && copy->GetType() == knemtCommunicationsTick;
            for (uint32_t k = 0; usable && k < static_cast<const NEMCommunicationsTick&>(*copy).GetNumberOfPlayerInputs(); ++k) {
                NEMessage* input = nullptr;
                if (static_cast<const NEMCommunicationsTick&>(*copy).GetPlayerInput(k, input) != 0 || input == nullptr)
                    continue;
                // Engine messages are let through whatever their origin; only game messages must
                // come from this machine's player.
                if (input->GetType() >= knemtFirstGameMessage && input->GetOriginatingSlot() != ownSlot) usable = false;
            }
            if (!usable) {
                oldHostTicks.erase(oldHostTicks.begin(), oldHostTicks.begin() + static_cast<long>(i) + 1);
                break;
            }
        }
        mOldHostTicks = std::move(oldHostTicks);
        mSlotsBeforeMigration = std::move(slotsBefore);
    }
    mSelection.SetCurrent(selectionCounter);
    // While this is set, StampOutgoing leaves selections unnumbered and RemovePlayer treats the
    // open state as a running game.
    mSelection.SetIsMigrating(true);
    mWasMigrated = true;
}

uint8_t ZVServer::GetReconnectedSlot(uint8_t playerIndex) const
{
    // kneSlotAll means that the player's machine has not come back.
    std::lock_guard held(mReconnectedLock);
    const auto found = mReconnectedSlots.find(playerIndex);
    return found != mReconnectedSlots.end() ? found->second : kneSlotAll;
}

// A machine reconnects after the migration and names its player: it must be
// a human player of the world, not this machine's own, and not one another
// machine has reconnected as already. A request that names another's player
// is refused before the engine counts it, so it takes no machine's place.
bool ZVServer::AcceptReconnection(const NEMessage& message)
{
    // Only checks and records nothing. TakeReconnection runs it a second time before it stores the
    // slot, so a request that fitted earlier but no longer does is still turned away.
    if (message.GetType() != knemtClientReconnectionRequest) return false;
    const auto& request = static_cast<const NEMClientReconnectionRequest&>(message);
    const uint8_t slot = message.GetOriginatingSlot();
    // Only slots below kneSlotHost belong to client machines.
    if (!mWasMigrated || slot >= kneSlotHost || mSlotInfoWorld == nullptr) return false;
    const uint32_t index = request.GetPlayerNumber();
    if (index == 0 || index >= mSlotInfoWorld->GetPlayerCount()) return false;
    const auto* player = dynamic_cast<const ZVPlayer*>(mSlotInfoWorld->GetPlayer(index));
    if (player == nullptr || !player->IsHuman()) return false;
    std::lock_guard held(mReconnectedLock);
    // Ticks this host never ran, or ticks it ran and the machine did not:
    // the two could not go on in step.
    if (!CanBringLevel(request.GetCurrentCT())) return false;
    if (index == mMigratedLocalPlayer || mReconnectedSlots.count(static_cast<uint8_t>(index)) != 0) return false;
    // One machine cannot come back as two players.
    for (const auto& entry : mReconnectedSlots)
        if (entry.second == slot) return false;
    return true;
}

// Tells whether a machine that has taken `ticks` ticks can go on with this host. With a start at
// 100 and 96 to 99 kept, 96 to 100 can; 95 cannot, because tick 95 is not kept, and neither can
// 101. The callers hold the reconnection lock.
bool ZVServer::CanBringLevel(uint32_t ticks) const
{
    if (ticks == mMigratedStartingCT) return true;
    // Ticks this host never ran cannot be undone on the machine that ran
    // them.
    if (ticks > mMigratedStartingCT || mOldHostTicks.empty()) return false;
    return mOldHostTicks.front().mNumber <= ticks;
}

uint32_t ZVServer::GetReconnectionStartTick(const NEMessage& message)
{
    if (message.GetType() == knemtClientReconnectionRequest) {
        const uint32_t ticks = static_cast<const NEMClientReconnectionRequest&>(message).GetCurrentCT();
        std::lock_guard held(mReconnectedLock);
        // A machine that is behind but can be brought level starts at its own count: with a start
        // at 100 and a count of 97, that is tick 97, the first one BringLevel sends. Any other
        // machine starts at the current tick.
        if (mWasMigrated && ticks < mMigratedStartingCT && CanBringLevel(ticks)) return ticks;
    }
    return GetCurrentCommunicationsTick();
}

// The engine has taken the reconnection: the player's machine is the slot.
void ZVServer::TakeReconnection(const NEMessage& message)
{
    if (!AcceptReconnection(message)) return;
    const auto& request = static_cast<const NEMClientReconnectionRequest&>(message);
    {
        std::lock_guard held(mReconnectedLock);
        mReconnectedSlots[static_cast<uint8_t>(request.GetPlayerNumber())] = message.GetOriginatingSlot();
    }
    // Runs after the lock's scope has ended, since BringLevel sends messages.
    if (request.GetCurrentCT() < mMigratedStartingCT)
        BringLevel(message.GetOriginatingSlot(), request.GetPlayerNumber(), request.GetCurrentCT());
}

// Sends a machine the ticks it missed, then the idle ticks since this host took over. The kept
// ticks are not passed on as they are: each is rebuilt with the inputs that concern this machine,
// under the slots that hold now. The building happens under the reconnection lock and the sending
// after it.
void ZVServer::BringLevel(uint8_t slot, uint32_t playerIndex, uint32_t ticks)
{
    std::vector<NEMessageRef<NEMCommunicationsTick>> missed;
    {
        std::lock_guard held(mReconnectedLock);
        // Inputs the old host meant for this machine alone named its slot
        // under the old host; they now name the one it reconnected on.
        const uint8_t oldSlot =
            playerIndex < mSlotsBeforeMigration.size() ? mSlotsBeforeMigration[playerIndex] : kneSlotAll;
        for (const ZVKeptTick& kept : mOldHostTicks) {
            // The machine has taken the ticks below its count already; taking one twice would run
            // its orders twice.
            if (kept.mNumber < ticks) continue;
            NEMessageRef<> copy(NEMessage::ConvertMemoryToMessage(kept.mBytes.data(),
                                                                 static_cast<uint32_t>(kept.mBytes.size())));
            // One unreadable tick would leave a hole in the run, so in that case nothing at all is
            // sent.
            if (!copy || copy->GetType() != knemtCommunicationsTick) return;
            const auto& old = static_cast<const NEMCommunicationsTick&>(*copy);
            // Number, steps, rate and checksum request stay as the old host set them, so the
            // machine counts and simulates the tick as the others did.
            NEMessageRef<NEMCommunicationsTick> tick(
                new NEMCommunicationsTick(old.GetCurrentCommunicationsTick(), old.GetPhysicsTicksToPerform(),
                                          old.GetPhysicsTicksPerSecond(), old.GetGenerateChecksum(),
                                          old.GetDumpTheWorld()));
            for (uint32_t i = 0; i < old.GetNumberOfPlayerInputs(); ++i) {
                NEMessage* input = nullptr;
                if (old.GetPlayerInput(i, input) != 0 || input == nullptr) continue;
                const uint8_t target = input->GetForSpecificSlot();
                // If the player's machine was slot 2 and has come back on slot 5, an input for 2
                // now names 5, one for all machines stays, and one for slot 3 is left out. When
                // the old slot is unknown, inputs for single machines are all left out.
                if (target != kneSlotAll && (target != oldSlot || oldSlot >= kneSlotHost)) continue;
                if (target != kneSlotAll) input->SetForSpecificSlot(slot);
                // This machine's player's order, from where that player's
                // machine now is.
                if (input->GetType() >= knemtFirstGameMessage) input->SetOriginatingSlot(kneSlotHost);
                // The old tick still holds the input and is destroyed with `copy`, so the new tick
                // needs a reference of its own. It is taken back when the tick does not accept the
                // input.
                input->Reference();
                if (tick->AddPlayerInput(input) != 0) input->Dereference();
            }
            missed.push_back(std::move(tick));
        }
    }
    // In the order they were kept, oldest first, since each tick builds on the one before.
    for (auto& tick : missed) {
        tick->SetOriginatingSlot(kneSlotHost);
        SendMessageTo(tick.Get(), slot, true);
    }
    // The ticks of no steps this host has sent while it waited: counted
    // alike on every machine.
    for (uint32_t number = mMigratedStartingCT; number < GetCurrentCommunicationsTick(); ++number) {
        // With a start at 100 and the current tick at 104, these are 100 to 103. Step count 255
        // makes them count without moving the world.
        NEMessageRef<NEMCommunicationsTick> idle(new NEMCommunicationsTick(number, 255, GetPhysicsTicksPerSecond(),
                                                                           false, false));
        idle->SetOriginatingSlot(kneSlotHost);
        SendMessageTo(idle.Get(), slot, true);
    }
}

// Restarts the game on the new host once the wait for reconnections is over. Each human player is
// tied to the machine that came back for it, the machines are told, and then the restart message
// is queued and the game started. The slot messages come first, so every machine knows who plays
// where before it goes on.
void ZVServer::OnMigrationComplete()
{
    const uint32_t tick = GetCurrentCommunicationsTick();
    // The lowest tick still wanted is the one before the current; at tick 0 the subtraction would
    // wrap, so 0 is used.
    SetMessageManagerLowestCTs(tick > 0 ? tick - 1 : 0);
    AllowNewPlayers(false);
    uint32_t humans = 0;
    if (mSlotInfoWorld != nullptr) {
        for (uint32_t p = 1; p < mSlotInfoWorld->GetPlayerCount(); ++p) {
            const auto* player = dynamic_cast<const ZVPlayer*>(mSlotInfoWorld->GetPlayer(p));
            if (player == nullptr || !player->IsHuman()) continue;
            // Each human's machine: this one's, the one it reconnected on,
            // or none (its player leaves the game on every machine).
            uint8_t slot = player->GetControllingSlot();
            if (mWasMigrated) {
                slot = p == mMigratedLocalPlayer ? kneSlotHost : GetReconnectedSlot(static_cast<uint8_t>(p));
            }
            // Only players with a machine are counted. One whose machine did not return is still
            // announced below, with kneSlotAll.
            if (slot != kneSlotAll) ++humans;
            // The player table of the new host: each human's machine as
            // it reconnected.
            if (slot != kneSlotAll) SetSendToSlotForPlayer(static_cast<uint8_t>(p), slot);
            ProcessLocalUserInput(new ZVMMigrationSlotInfo(static_cast<uint8_t>(p), slot), kneSlotAll);
        }
    }
    // A single human left makes it no multiplayer session, which among other things changes what
    // ReportLagStatus sends.
    SetIsMultiplayerSession(humans != 1);
    if (mMigrationContinues) mMigrationContinues();
    ProcessLocalUserInput(new ZVMGameRestarting, kneSlotAll);
    StartGame();
}

void ZVServer::OnWaitForReconnects()
{
    std::vector<std::pair<uint32_t, uint32_t>> cookies;
    {
        std::lock_guard held(mReconnectedLock);
        // Copied out so that the reconnection lock is free again before the online object is
        // taken.
        cookies = mReconnectionCookies;
    }
    // Without an online service no machine needs an address negotiated.
    if (ZVGameSpy::Access online = ZVGameSpy::Acquire()) online->ScheduleHostNegotiations(cookies);
}

void ZVServer::OnTransferStatus(uint8_t slot, uint8_t percent, uint32_t transferID, uint8_t status)
{
    // Machines are told the record whose transfer this is, because the lobby knows players by
    // record and not by slot.
    ProcessLocalUserInput(new NEMXferStatus(GetRecordOfSlot(slot), percent, transferID, status), kneSlotAll);
}
