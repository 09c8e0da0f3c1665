/*
 * Keeps each player's pid and auth text for the final report, and obtains this player's own auth
 * for the current match. PidText writes the same "PROFILE:AUTH" form that TakePlayerPidText reads.
 * The last two functions prepare names and command rates for the report.
 */
#include "halvenmoor/comms/ZVGameSpy.h"

#include <algorithm>
#include <cmath>

namespace {
constexpr size_t kMaxPidText = 72;
constexpr const char* kNoAuth = "<none>";
}  // namespace

void ZVGameSpy::ClearPlayerPids()
{
    std::lock_guard<std::recursive_mutex> lock(mGameSpyLock);
    mPlayerPids.clear();
}

void ZVGameSpy::AddPlayerPid(uint8_t slot, const std::string& pidText)
{
    std::lock_guard<std::recursive_mutex> lock(mGameSpyLock);
    // emplace keeps an existing entry, so a slot's first pid stays until the entries are cleared.
    mPlayerPids.emplace(slot, std::make_pair(pidText.substr(0, kMaxPidText), std::string(kNoAuth)));
}

void ZVGameSpy::SetPlayerAuth(uint8_t slot, const std::string& authText)
{
    std::lock_guard<std::recursive_mutex> lock(mGameSpyLock);
    const auto it = mPlayerPids.find(slot);
    if (it != mPlayerPids.end()) it->second.second = authText.substr(0, kMaxPidText);
}

void ZVGameSpy::TakePlayerPidText(uint8_t slot, const std::string& text)
{
    // "PROFILE:AUTH", or "PROFILE" before the auth came.
    const size_t colon = text.find(':');
    // The entry must exist before SetPlayerAuth, which ignores unknown slots. A later "123:ab"
    // thus adds the auth to an earlier "123".
    AddPlayerPid(slot, text.substr(0, colon));
    if (colon != std::string::npos) SetPlayerAuth(slot, text.substr(colon + 1));
}

bool ZVGameSpy::PlayerPid(uint8_t slot, std::string* pid, std::string* auth) const
{
    const auto it = mPlayerPids.find(slot);
    if (it == mPlayerPids.end()) return false;
    if (pid) *pid = it->second.first;
    if (auth) *auth = it->second.second;
    return true;
}

void ZVGameSpy::SetMatchKey(const std::string& key)
{
    std::lock_guard<std::recursive_mutex> lock(mGameSpyLock);
    const bool hex = key.size() == 8 && std::all_of(key.begin(), key.end(), [](char c) {
        return (c >= '0' && c <= '9') || (c >= 'a' && c <= 'f');
    });
    // A repeated key must not discard the auth already received.
    if (!hex || key == mMatchKey) return;
    mMatchKey = key;
    mGameAuth.clear();
    mStats->GetAuth(key, [this, key](int result, const std::string& auth) {
        // An answer for a key replaced meanwhile is dropped.
        if (result == platform::online::kPresenceOk && key == mMatchKey) mGameAuth = auth;
    });
}

std::string ZVGameSpy::PidText() const
{
    if (mProfileId == 0) return {};
    std::string text = std::to_string(mProfileId);
    if (!mGameAuth.empty()) text += ":" + mGameAuth;
    return text;
}

std::string ZVGameSpy::ReportName(const std::string& name)
{
    std::string out;
    for (char c : name) {
        if (c != '\\') out += c;
    }
    return out;
}

int32_t ZVGameSpy::ReportSpeed(double commands, double milliseconds)
{
    // Below a second in the game there is no rate to speak of.
    if (!(milliseconds >= 1000.0) || !(commands >= 0.0)) return 0;
    // Thousandths of a command per second: 50 commands in 100000 ms give 500.
    const float speed = float(commands * 1000.0 / (milliseconds * 0.001));
    if (!(speed > 0.0f)) return 0;
    const double rounded = std::floor(double(speed) + 0.5);
    // Capped because converting a larger double to int32_t is undefined.
    return rounded >= 2147483647.0 ? INT32_MAX : int32_t(rounded);
}
