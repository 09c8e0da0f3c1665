/*
 * Takes in service datagrams, answers for the values a host reports about its game, and keeps the
 * list of games the lobby announces. The setters store values under mGameSpyLock and then signal
 * the reporter, which reads them back through ReportedKeyValue. Listed games arrive in the
 * callback given by RequestGameList and pass to OnListedGame, which edits mGameList, restores the
 * chosen order and notifies the online services. The listing and the reporter exist only between
 * their start and stop calls, so other code tests those pointers first.
 */
#include "halvenmoor/comms/ZVGameSpy.h"

#include <algorithm>
#include <cstdlib>

namespace {
constexpr unsigned char kQueryMagic[2] = {0xFE, 0xFD};
constexpr unsigned char kNatMagic[6] = {0xFD, 0xFC, 0x1E, 0x66, 0x6A, 0xB2};
constexpr int kGroupRoomForm = 50;
constexpr int kStagingForm = 53;
}  // namespace

bool ZVGameSpy::OnServiceDatagram(const unsigned char* bytes, uint32_t size, const std::string& from)
{
    if (bytes == nullptr) return false;
    // The size test stands before the byte reads, so a one-byte datagram is rejected without
    // touching bytes[1].
    const bool query = size >= 2 && bytes[0] == kQueryMagic[0] && bytes[1] == kQueryMagic[1];
    const bool nat = size >= 6 && std::equal(kNatMagic, kNatMagic + 6, bytes);
    if (!query && !nat) return false;
    std::lock_guard<std::recursive_mutex> lock(mGameSpyLock);
    // Only queued here: the peer thread answers.
    if (mDatagrams.size() >= kMaxQueuedDatagrams) return false;
    // The length is passed explicitly because a datagram may hold zero bytes, at which a plain C
    // string would end.
    mDatagrams.push_back({from, std::string(reinterpret_cast<const char*>(bytes), size)});
    return true;
}

std::vector<std::string> ZVGameSpy::ReportedKeys()
{
    // Each name here needs its branch in ReportedKeyValue; a name without one would be answered
    // with an empty string.
    return {"hostname",    "gamever",   "numplayers", "maxplayers", "password",    "zvgametype",
            "zvgameepoch", "zvgamemap", "zvgameping", "zvtooltip",  "zvserverrate"};
}

std::string ZVGameSpy::ReportedKeyValue(const std::string& key) const
{
    if (key == "hostname") return mHostName;
    if (key == "gamever") return mSettings.versionText;
    if (key == "numplayers") return std::to_string(mNumPlayers);
    if (key == "maxplayers") return std::to_string(mMaxPlayers);
    // Whether the game has a password, never the password itself.
    if (key == "password") return mGamePassword.empty() ? "0" : "1";
    if (key == "zvgametype") return std::to_string(mGameType);
    if (key == "zvgameepoch") return std::to_string(mGameEpoch);
    if (key == "zvgamemap") return std::to_string(mGameMap);
    // The ping comes from the first member entry, and the emptiness test guards that access: an
    // empty room reports "0".
    if (key == "zvgameping")
        return mStagingRoomMembers.empty() ? "0" : std::to_string(mStagingRoomMembers[0].ping);
    if (key == "zvtooltip") return mToolTip;
    if (key == "zvserverrate") return std::to_string(mRating);
    return {};
}

void ZVGameSpy::SetReportedPlayers(int32_t numPlayers, int32_t maxPlayers, const std::string& hostName)
{
    std::lock_guard<std::recursive_mutex> lock(mGameSpyLock);
    mNumPlayers = numPlayers;
    mMaxPlayers = maxPlayers;
    mHostName = hostName;
    // Without a reporter the values are just stored; one created later still sees them, because it
    // asks for them through its callback.
    if (mReporter) mReporter->StateChanged();
}

void ZVGameSpy::SetReportedGameType(int32_t kind)
{
    std::lock_guard<std::recursive_mutex> lock(mGameSpyLock);
    // A value outside 0 to 3 leaves the old one standing, and an unchanged value returns early so
    // that the reporter isn't signalled for nothing.
    if (!mHosting || kind < 0 || kind > 3 || kind == mGameType) return;
    mGameType = kind;
    if (mReporter) mReporter->StateChanged();
}

void ZVGameSpy::SetReportedEpoch(int32_t index)
{
    std::lock_guard<std::recursive_mutex> lock(mGameSpyLock);
    if (!mHosting || index < 0 || index == mGameEpoch) return;
    mGameEpoch = index;
    if (mReporter) mReporter->StateChanged();
}

void ZVGameSpy::SetReportedMap(int32_t mapType)
{
    std::lock_guard<std::recursive_mutex> lock(mGameSpyLock);
    if (!mHosting || mapType < 0 || mapType == mGameMap) return;
    mGameMap = mapType;
    if (mReporter) mReporter->StateChanged();
}

void ZVGameSpy::SetReportedSeats(int32_t seats)
{
    std::lock_guard<std::recursive_mutex> lock(mGameSpyLock);
    // Comparing with mMaxPlayers works because SetReportedPlayers below stores the new seat count
    // there.
    if (!mHosting || seats < 1 || seats > 16 || seats == mMaxPlayers) return;
    SetStagingRoomLimits(seats);
    // SetReportedPlayers takes the same lock again, which is why the mutex must be recursive.
    // Player count and host name are passed back unchanged.
    SetReportedPlayers(mNumPlayers, seats, mHostName);
}

bool ZVGameSpyListedGame::Protected() const
{
    const std::string value = Key("password");
    // The value is text: "1" means protected, while "0", an empty value or text without a leading
    // number counts as open.
    return !value.empty() && std::strtol(value.c_str(), nullptr, 10) != 0;
}

int32_t ZVGameSpyListedGame::NumPlayers() const
{
    const std::string tip = Key("zvtooltip");
    // Counted from the tooltip's lines and not from "numplayers": two line breaks give 3 players,
    // and an empty tooltip still gives 1.
    return 1 + int32_t(std::count(tip.begin(), tip.end(), '\n'));
}

void ZVGameSpy::RequestGameList(uint32_t room)
{
    std::lock_guard<std::recursive_mutex> lock(mGameSpyLock);
    // Entries of the earlier listing are dropped before the new one starts, so games from two
    // rooms don't mix.
    mGameList.clear();
    mGameListing = std::make_unique<platform::online::GameList>(mLobby);
    mGameListing->Start(room, [this](int op, const platform::online::GameList::Game& g) {
        ZVGameSpyListedGame game;
        game.id = g.id;
        game.channel = g.channel;
        game.name = g.name;
        game.address = g.address;
        game.privateAddress = g.privateAddress;
        game.direct = g.direct;
        // Only string values are copied; a key holding a number or an object is left out of
        // game.keys.
        if (g.keys.is_object())
            for (const auto& [name, value] : g.keys.items())
                if (value.is_string()) game.keys[name] = value.get<std::string>();
        OnListedGame(op, game);
    });
}

void ZVGameSpy::StopGameList()
{
    std::lock_guard<std::recursive_mutex> lock(mGameSpyLock);
    if (mGameListing) mGameListing->Stop();
    mGameListing.reset();
    mGameList.clear();
}

void ZVGameSpy::OnListedGame(int op, const ZVGameSpyListedGame& game)
{
    std::lock_guard<std::recursive_mutex> lock(mGameSpyLock);
    // Games are matched by id, so an announcement for a known id replaces its entry and doesn't
    // add a second one.
    const auto it = std::find_if(mGameList.begin(), mGameList.end(),
                                 [&](const ZVGameSpyListedGame& g) { return g.id == game.id; });
    switch (op) {
    // Ops 0 and 1 are treated alike: replace when known, otherwise append while there is room. A
    // new game beyond kMaxListedGames returns without a notification.
    case 0:
    case 1:
        if (it != mGameList.end()) *it = game;
        else if (mGameList.size() < kMaxListedGames) mGameList.push_back(game);
        else return;
        break;
    case 2: {
        if (it == mGameList.end()) return;
        // The iterator is invalid after this, so the code below uses the game parameter, which
        // must not refer to an element of mGameList.
        mGameList.erase(it);
        // The game waited for in its staging room went away: back to the
        // group room.
        ZVOnlineServices& services = ZVGetOnlineServices();
        // Applies only to a guest still looking at the staging room; a host, or a player already
        // back at the group room, is left where he is.
        if (game.id == mSelectedServer.id && !mHosting && !services.FormVisible(kGroupRoomForm) &&
            services.FormVisible(kStagingForm)) {
            LeaveStagingRoom();
            mSelectedServer = ZVGameSpyListedGame();
            ZVGetOnlineServices().PopToForm(kGroupRoomForm);
            EnterGroupRoom(mGroupRoomIndex);
        }
        break;
    }
    case 3: mGameList.clear(); break;
    default: return;
    }
    // The chosen order holds for games that come and change.
    if (op <= 1 && mGameListSortColumn >= 0) SortListedGames(mGameList, mGameListSortColumn, mGameListSortAscending);
    ZVGetOnlineServices().OnGameListChanged();
}

void ZVGameSpy::StartGameReporting(uint32_t room, const std::string& stagingRoom, uint16_t gamePort,
                                   const std::string& privateAddress)
{
    std::lock_guard<std::recursive_mutex> lock(mGameSpyLock);
    mReporter = std::make_unique<platform::online::GameReporter>(
        mLobby, [] { return ReportedKeys(); }, [this](const std::string& key) { return ReportedKeyValue(key); });
    mReporter->Register(room, stagingRoom, gamePort, privateAddress, {}, mRoomName);
}

void ZVGameSpy::StopGameReporting()
{
    std::lock_guard<std::recursive_mutex> lock(mGameSpyLock);
    // Unregistering needs the live reporter, so it comes before the reset. Queued datagrams go
    // too, so none is left over for a later session.
    if (mReporter) mReporter->Unregister();
    mReporter.reset();
    mDatagrams.clear();
}
