#include "halvenmoor/comms/ZVGameSpy.h"

#include <cstdio>

namespace {
// Texts of the log-on road.
constexpr uint32_t kTextNickListFailed = 34553;
constexpr uint32_t kTextNoNicks = 34531;
constexpr uint32_t kTextLobbyUnreachable = 34548;
constexpr int kLogonForm = 48;
}  // namespace

void ZVGameSpy::Logon(const std::string& email, const std::string& password)
{
    std::lock_guard<std::recursive_mutex> lock(mGameSpyLock);
    mLogonEmail = email;
    mLogonPassword = password;
    auto ask = [this] {
        mPresence->GetNicks(mLogonEmail, mLogonPassword, [](int result, const std::vector<std::string>& nicks) {
            ZVOnlineServices& services = ZVGetOnlineServices();
            if (result != platform::online::kPresenceOk) {
                services.PopToForm(kLogonForm);
                services.ShowInfoMessage(kTextNickListFailed, {});
            } else if (nicks.empty()) {
                services.PopToForm(kLogonForm);
                services.ShowInfoMessage(kTextNoNicks, {});
            }
        });
    };
    StartPreAuthThread();
    if (mLobby->IsReady()) return ask();
    std::string error;
    if (!mLobby->Connect(mSettings.lobbyHost, mSettings.lobbyPort, Tls(), mSettings.titleName, mSettings.titleKey,
                         mSettings.versionText,
                         [ask](bool ok, const std::string&, const platform::online::LobbyWelcome&) {
                             if (ok) return ask();
                             ZVGetOnlineServices().PopToForm(kLogonForm);
                             ZVGetOnlineServices().ShowInfoMessage(kTextLobbyUnreachable, {});
                         },
                         &error)) {
        ZVGetOnlineServices().ShowInfoMessage(kTextLobbyUnreachable, {});
    }
}

void ZVGameSpy::ChooseNick(const std::string& nick)
{
    std::lock_guard<std::recursive_mutex> lock(mGameSpyLock);
    mLogonNick = nick;
    mNick = platform::online::FixNick(nick);
    mNickRetries = 0;
}

bool ZVGameSpy::VersionAccepted(const std::string& announced) const
{
    return announced == mSettings.versionText || announced == "none";
}

std::string ZVGameSpy::NextNickAfterTaken()
{
    if (mNickRetries >= kMaxNickRetries) return {};
    ++mNickRetries;
    return platform::online::NickRetry(mNick, mNickRetries);
}

std::string ZVGameSpy::GetGameNick() const
{
    if (mNickRetries == 0 || mAutomatchActive || mAutomatchMatched) return mNick;
    const size_t open = mNick.rfind('{');
    if (open == std::string::npos || mNick.back() != '}') return mNick;
    return mNick.substr(0, open);
}
