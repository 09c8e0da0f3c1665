/*
 * Turns presence errors into messages or a return from the online service, sets the player's
 * status, and keeps the ignore list. That list lives in mIgnoredProfiles; Ignore and Unignore
 * change it and then have SaveIgnoreList write it out whole to the current user's registry.
 * Loading and saving both rely on IgnoreeName for numbered value names.
 */
#include "halvenmoor/comms/ZVGameSpy.h"

#include "corvane/util/URegistry.h"

#include <algorithm>
#include <cctype>
#include <map>
#include <cstdio>
#include <ctime>

namespace {
constexpr uint32_t kTextFirstPresenceError = 34121;
constexpr uint32_t kTextLoggedOnElsewhere = 34126;
constexpr uint32_t kTextLobbyLost = 34127;
// The presence error codes, numbered in this order from 0.
constexpr int kPresenceCodes[] = {0,    1,    2,    3,    4,    5,    6,    7,    256,  257,  258,  259,  260,
                                  261,  262,  263,  264,  512,  513,  514,  768,  769,  1024, 1025, 1026, 1280,
                                  1281, 1536, 1537, 1538, 1539, 1792, 1793, 1794, 2304, 2305, 2560, 2561, 2816,
                                  2817, 3072, 3073, 3328, 3329, 3584, 3585, 3586, 3587, 3840, 3841};
// An entry's position selects its text, so a code added or dropped in the middle shifts the texts
// of all later ones.
static_assert(sizeof kPresenceCodes / sizeof kPresenceCodes[0] == 50);

std::string IgnoreeName(size_t i)
{
    char name[32];
    // Padded to three digits: index 7 gives "Ignoree_007".
    std::snprintf(name, sizeof name, "Ignoree_%03zu", i);
    return name;
}
}  // namespace

uint32_t ZVGameSpy::PresenceErrorText(int code)
{
    const auto end = std::end(kPresenceCodes);
    const auto it = std::find(std::begin(kPresenceCodes), end, code);
    // Code 256 stands at position 8 and gives text 34129. An unknown code falls back to the first
    // text, the same as code 0.
    return it == end ? kTextFirstPresenceError : kTextFirstPresenceError + uint32_t(it - std::begin(kPresenceCodes));
}

void ZVGameSpy::OnPresenceError(int code)
{
    ZVOnlineServices& services = ZVGetOnlineServices();
    if (code == platform::online::kPresenceElsewhere || code == platform::online::kPresenceLost) {
        if (services.GameRunning()) return;
        StopAutomatch();
        // Cleared before leaving, so that a following OnChatDisconnected sees no established chat
        // and doesn't report a second loss.
        mChatConnected = false;
        services.ReturnFromOnlineService(code == platform::online::kPresenceElsewhere ? kTextLoggedOnElsewhere
                                                                                      : kTextLobbyLost);
        return;
    }
    services.ShowInfoMessage(PresenceErrorText(code), {});
}

void ZVGameSpy::SetPresenceStatus(int status)
{
    static const char* const kTexts[] = {"Offline", "Online", "Playing"};
    // The status is also the index into kTexts, so it must be 0, 1 or 2.
    if (status < 0 || status > 2) return;
    std::lock_guard<std::recursive_mutex> lock(mGameSpyLock);
    mPresence->SetStatus(status, kTexts[status], "Unset IP");
}

void ZVGameSpy::LoadIgnoreList()
{
    // Emptied first, so a registry that can't be read leaves an empty list and not the old one.
    mIgnoredProfiles.clear();
    URegistry registry;
    const UWideString key(mSettings.ignoreListKey.c_str());
    std::map<std::string, uint32_t> stored;
    if (registry.CreateRegistryKey(kuRegistryCurrentUser, key) != 0 ||
        registry.GetRegistryNumbers(kuRegistryCurrentUser, key, stored) != 0)
        return;
    // By number from 0, up to the first that is missing (the names come
    // back in the registry's folded case).
    for (size_t i = 0; i < kMaxIgnored; ++i) {
        std::string name = IgnoreeName(i);
        std::transform(name.begin(), name.end(), name.begin(), [](unsigned char c) { return char(std::tolower(c)); });
        const auto it = stored.find(name);
        // With numbers 0, 1 and 3 stored, only the first two are loaded.
        if (it == stored.end()) break;
        mIgnoredProfiles.push_back(it->second);
    }
}

bool ZVGameSpy::SaveIgnoreList()
{
    std::vector<std::pair<UWideString, uint32_t>> values;
    // Entries are numbered afresh from 0 on each save, so a removal leaves no gap at which
    // LoadIgnoreList would stop.
    for (size_t i = 0; i < mIgnoredProfiles.size(); ++i)
        values.emplace_back(UWideString(IgnoreeName(i).c_str()), mIgnoredProfiles[i]);
    return URegistry().ReplaceRegistryNumbers(kuRegistryCurrentUser, UWideString(mSettings.ignoreListKey.c_str()),
                                              values) == 0;
}

bool ZVGameSpy::IsIgnored(uint32_t profile) const
{
    return std::find(mIgnoredProfiles.begin(), mIgnoredProfiles.end(), profile) != mIgnoredProfiles.end();
}

bool ZVGameSpy::Ignore(uint32_t profile)
{
    // Profile 0 and duplicates are refused; without duplicates, Unignore needs to erase just one
    // entry.
    if (profile == 0 || IsIgnored(profile) || mIgnoredProfiles.size() >= kMaxIgnored) return false;
    mIgnoredProfiles.push_back(profile);
    SaveIgnoreList();
    return true;
}

bool ZVGameSpy::Unignore(uint32_t profile)
{
    const auto it = std::find(mIgnoredProfiles.begin(), mIgnoredProfiles.end(), profile);
    if (it == mIgnoredProfiles.end()) return false;
    mIgnoredProfiles.erase(it);
    SaveIgnoreList();
    return true;
}

std::string ZVGameSpy::BuddyMessageDate(int64_t seconds)
{
    // Years 1970 to 9999 fit the form's four digits.
    constexpr int64_t kLast = 253402300799;  // 9999-12-31 23:59:59
    // Times before 1970 become second 0, and later ones stop at the limit, so the year keeps four
    // digits.
    const time_t t = time_t(std::clamp<int64_t>(seconds, 0, kLast));
    tm local{};
    if (localtime_r(&t, &local) == nullptr) return {};
    char text[64];
    // A result of 0 means the text didn't fit and the buffer can't be used, so an empty string is
    // returned.
    if (std::strftime(text, sizeof text, "%a %b %e %H:%M:%S %Y", &local) == 0) return {};
    return text;
}
