#include "halvenmoor/comms/ZVGameSpy.h"

namespace {
constexpr unsigned char kQueryMagic[2] = {0xFE, 0xFD};
}  // namespace

bool ZVGameSpy::OnServiceDatagram(const unsigned char* bytes, uint32_t size, const std::string& from)
{
    if (bytes == nullptr || size < 2 || bytes[0] != kQueryMagic[0] || bytes[1] != kQueryMagic[1]) return false;
    std::lock_guard<std::recursive_mutex> lock(mGameSpyLock);
    // Only queued here: the peer thread answers.
    if (mDatagrams.size() >= kMaxQueuedDatagrams) return false;
    mDatagrams.push_back({from, std::string(reinterpret_cast<const char*>(bytes), size)});
    return true;
}

std::vector<std::string> ZVGameSpy::ReportedKeys()
{
    return {"hostname",   "gamever",     "numplayers", "maxplayers", "zvgametype",
            "zvgameepoch", "zvgamemap",  "zvgameping", "zvtooltip",  "zvserverrate"};
}

std::string ZVGameSpy::ReportedKeyValue(const std::string& key) const
{
    if (key == "hostname") return mHostName;
    if (key == "gamever") return mSettings.versionText;
    if (key == "numplayers") return std::to_string(mNumPlayers);
    if (key == "maxplayers") return std::to_string(mMaxPlayers);
    if (key == "zvgametype") return std::to_string(mGameType);
    if (key == "zvgameepoch") return std::to_string(mGameEpoch);
    if (key == "zvgamemap") return std::to_string(mGameMap);
    if (key == "zvgameping") return "0";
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
    if (mReporter) mReporter->StateChanged();
}

void ZVGameSpy::StartGameReporting(uint32_t room, const std::string& stagingRoom, uint16_t gamePort,
                                   const std::string& privateAddress)
{
    std::lock_guard<std::recursive_mutex> lock(mGameSpyLock);
    mReporter = std::make_unique<platform::online::GameReporter>(
        mLobby, [] { return ReportedKeys(); }, [this](const std::string& key) { return ReportedKeyValue(key); });
    mReporter->Register(room, stagingRoom, gamePort, privateAddress, {});
}

void ZVGameSpy::StopGameReporting()
{
    std::lock_guard<std::recursive_mutex> lock(mGameSpyLock);
    if (mReporter) mReporter->Unregister();
    mReporter.reset();
    mDatagrams.clear();
}
