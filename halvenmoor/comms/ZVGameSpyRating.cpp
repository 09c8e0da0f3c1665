/*
 * Finds an opponent for a two-player game by rating and sets up the match. A request first fetches
 * the player's own rating, and the search starts from that answer, with a filter and keys built
 * from mAutomatchPrefs and mRating. Candidates are scored through a callback, and a ready status
 * turns the match's room into the staging room, where the host starts the game. The mAutomatch
 * flags carry the state between these asynchronous steps; requesting, stopping and the rating
 * answer work under mGameSpyLock, which is recursive so that such calls can nest.
 */
#include "halvenmoor/comms/ZVGameSpy.h"

#include "corvane/thread/TMTime.h"
#include "halvenmoor/randommap/ZVRandomMap.h"
#include "halvenmoor/tables/ZVGameOptions.h"

#include <cstdio>
#include <cstdlib>

namespace {
constexpr int32_t kDefaultRating = 1000;
constexpr int32_t kRatingWindow = 200;
constexpr uint32_t kTextAutomatchHostFailed = 34212;
constexpr uint32_t kSoundAutomatchReady = 1313;
constexpr int kRatingDataKind = 2;

// A missing key gives 0, the same as a value without leading digits. Nine digits keep the result
// within int32_t: "-120x" gives -120 and "1234567890" gives 123456789.
int32_t KeyNumber(const std::map<std::string, std::string>& keys, const char* name)
{
    const auto it = keys.find(name);
    if (it == keys.end()) return 0;
    // The leading digits (an optional sign first), at most 9 of them.
    const std::string& s = it->second;
    size_t i = 0;
    const bool negative = !s.empty() && s[0] == '-';
    if (negative) ++i;
    int32_t value = 0;
    for (size_t n = 0; i < s.size() && n < 9 && s[i] >= '0' && s[i] <= '9'; ++i, ++n) value = value * 10 + (s[i] - '0');
    return negative ? -value : value;
}
}  // namespace

// Sorts map type text ids into kinds for the scoring. 0 means no kind, as for 27007 or for the 0
// that MapTypeTextOf returns on a bad index.
int ZVGameSpy::MapKindOf(int32_t textId)
{
    switch (textId) {
    case 27000: case 27006: case 27009: case 27012: case 27018: return 2;
    case 27001: case 27002: return 1;
    case 27003: case 27004: case 27005: case 27008: case 27011: return 3;
    case 27010: return 4;
    default: return 0;
    }
}

int32_t ZVGameSpy::MapTypeTextOf(int32_t mapType)
{
    if (mapType < 0 || size_t(mapType) >= ZVRandomMap::GetMapTypeCount()) return 0;
    return ZVRandomMap::GetMapTypeStringID(size_t(mapType));
}

// A failed or empty answer gives the default of 1000, but an answer whose tail has no leading
// digit gives 0. Data ending in \rating\1234 gives 1234.
int32_t ZVGameSpy::RatingFromData(bool success, const std::string& data)
{
    if (!success || data.empty()) return kDefaultRating;
    // The number after the last backslash: its leading digits, at most 9.
    const size_t slash = data.rfind('\\');
    const std::string tail = slash == std::string::npos ? data : data.substr(slash + 1);
    int32_t value = 0;
    for (size_t i = 0; i < tail.size() && i < 9 && tail[i] >= '0' && tail[i] <= '9'; ++i) value = value * 10 + (tail[i] - '0');
    return value;
}

void ZVGameSpy::StartAutomatchRequest()
{
    std::lock_guard<std::recursive_mutex> lock(mGameSpyLock);
    if (mEnteringGroupRoom) return;
    mPlayerPids.clear();
    // Set before the request, since OnRatingData starts the search only while this flag stands.
    mAutomatchRequested = true;
    RequestRating();
}

void ZVGameSpy::RequestRating()
{
    const uint32_t profile = mPresence->Profile();
    mStats->GetPersistData(profile, kRatingDataKind, [this, profile](int result, const std::string& data) {
        OnRatingData(profile, result == platform::online::kPresenceOk, data);
    });
}

// For profile 0 only the text after the last backslash is stored and the rating stays as it was.
// For other profiles a failure still goes on with the default rating, so a failed lookup doesn't
// hold up a requested search.
void ZVGameSpy::OnRatingData(uint32_t profile, bool success, const std::string& data)
{
    std::lock_guard<std::recursive_mutex> lock(mGameSpyLock);
    if (profile == 0) {
        const size_t slash = data.rfind('\\');
        mPersistText = slash == std::string::npos ? data : data.substr(slash + 1);
        return;
    }
    mRating = RatingFromData(success, data);
    if (mAutomatchRequested) StartAutomatch();
}

// Both bounds are strict: with mRating 1000 the filter admits 801 to 1199. The 200 is written into
// the text, so a change to kRatingWindow has to be made here too.
std::string ZVGameSpy::AutomatchFilter() const
{
    char filter[256];
    std::snprintf(filter, sizeof filter,
                  "(gamever = '%s') and (zvgametype = %d) and ((zvserverrate - %d) > -200) and ((zvserverrate - %d) < 200)",
                  mSettings.versionText.c_str(), int(mAutomatchPrefs[2]), int(mRating), int(mRating));
    return filter;
}

void ZVGameSpy::StartAutomatch()
{
    // Cleared at the start so that a further rating answer doesn't begin a second search.
    mAutomatchRequested = false;
    mMaxPlayers = 2;
    mAutomatchActive = true;
    mAutomatchMatched = false;
    platform::online::AutomatchRequest request;
    request.profile = mPresence->Profile();
    // The remainder is at most 999999, so the number is at most 1000000: a time of 1234567 gives
    // room 234568.
    request.roomNumber = int(TMGetTime() % 1000000) + 1;
    request.maxPlayers = 2;
    request.gameName = GetGameNick().empty() ? std::string("automatch") : GetGameNick();
    request.filter = AutomatchFilter();
    request.keys = {{"gamever", mSettings.versionText},
                    {"zvgametype", std::to_string(mAutomatchPrefs[2])},
                    {"zvserverrate", std::to_string(mRating)},
                    {"zvgameepoch", std::to_string(mAutomatchPrefs[4])},
                    {"zvgamemap", std::to_string(mAutomatchPrefs[3])}};
    platform::online::AutomatchCallbacks callbacks;
    callbacks.rate = [this](const platform::online::AutomatchCandidate& c) { return RateAutomatchCandidate(c.keys); };
    callbacks.onStatus = [this](int status) { OnAutomatchStatus(status); };
    mAutomatch->Start(request, callbacks, [this](int result) {
        if (result == platform::online::kPresenceOk) return;
        // The search failed, so StopAutomatch must not try to stop it later.
        mAutomatchActive = false;
        ZVGetOnlineServices().ShowInfoMessage(kTextAutomatchHostFailed, {});
    });
}

void ZVGameSpy::StopAutomatch()
{
    std::lock_guard<std::recursive_mutex> lock(mGameSpyLock);
    mAutomatchRequested = false;
    // A matched search is left running, because its room is the staging room by then. Clearing
    // mAutomatchRequested above keeps a rating answer still on its way from starting a search
    // after this call.
    if (mAutomatchActive && !mAutomatchMatched) mAutomatch->Stop();
    mAutomatchActive = false;
}

int32_t ZVGameSpy::RateAutomatchCandidate(const std::map<std::string, std::string>& keys) const
{
    const int32_t gameType = KeyNumber(keys, "zvgametype");
    const int32_t rating = KeyNumber(keys, "zvserverrate");
    const int32_t epoch = KeyNumber(keys, "zvgameepoch");
    const int32_t map = MapTypeTextOf(KeyNumber(keys, "zvgamemap"));
    const int32_t preferred = MapTypeTextOf(mAutomatchPrefs[3]);
    const int32_t difference = std::abs(rating - mRating);
    // Another game type or a rating more than 200 away scores 0; whatever passes here scores at
    // least 1.
    if (difference > kRatingWindow || gameType != mAutomatchPrefs[2]) return 0;
    // A closer rating scores higher: 1050 against 1000 differs by 50 and gives 151. The same epoch
    // makes that 251, and the same map type 351.
    int32_t score = kRatingWindow + 1 - difference;
    if (epoch == mAutomatchPrefs[4]) score += 100;
    // An id without a kind gets no map bonus, otherwise two unknown maps would match each other as
    // kind 0. The same map earns both bonuses, another map of the same kind just the first.
    if (map >= 27000 && map <= 27018 && MapKindOf(map) != 0) {
        if (MapKindOf(map) == MapKindOf(preferred)) score += 50;
        if (map == preferred) score += 50;
    }
    return score;
}

void ZVGameSpy::OnAutomatchStatus(int status)
{
    if (status != platform::online::kAutomatchReady) return;
    ZVOnlineServices& services = ZVGetOnlineServices();
    services.PlaySound(kSoundAutomatchReady);
    mAutomatchMatched = true;
    mMaxPlayers = 2;
    // Both are in the staging room: the host starts its game at once, the
    // partner joins it when the host's launch comes.
    mStagingRoom = mAutomatch->Room();
    mRoomName = GetGameNick();
    if (mAutomatch->IsHost()) {
        OpenHostedGameRecord();
        StartOrJoinStagingGame();
    }
    services.OnAutomatchReady(mAutomatch->IsHost());
}

// prefs[2] and prefs[3] are read as game type and map index, as in the search keys. A negative or
// unknown map index leaves the map type alone, and an unlisted game type leaves variant and
// resources alone.
void ZVGameSpy::ApplyAutomatchOptions(ZVGameOptions& options, bool secondKind, const int32_t (&prefs)[5])
{
    options.mStartingEpoch = secondKind ? 8 : 5;
    // The map type the map preference names by its index.
    ZVRandomMapType type;
    if (prefs[3] >= 0 && ZVRandomMap::GetMapType(size_t(prefs[3]), type)) options.SetMapType(type.mName);
    switch (prefs[2]) {
    case 0: options.mGameVariant = 1; options.mStartingResources = 0; break;
    case 1: options.mGameVariant = 2; options.mStartingResources = 0; break;
    case 2:
    case 3: options.mGameVariant = 1; options.mStartingResources = 1; break;
    default: break;
    }
    // From here on the options are fixed and don't depend on the preferences.
    options.mCheatCodes = false;
    options.mAllowCustomCivs = false;
    options.mDifficultyLevel = 1;
    options.mEndingEpoch = 9;
    options.mRevealMap = false;
    options.mWondersForVictory = 0;
    options.mLockSpeed = true;
    options.mLockTeams = true;
    options.mGameSpeed = 2;
    options.mMapSize = 1;
    options.mUnitLimit = 500;
}
