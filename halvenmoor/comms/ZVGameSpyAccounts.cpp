#include "halvenmoor/comms/ZVGameSpy.h"

#include <algorithm>

namespace {
constexpr uint32_t kTextLobbyUnreachable = 34548;
constexpr uint32_t kTextAccountRefused = 34641;
constexpr uint32_t kTextNicknameRefused = 34642;
constexpr uint32_t kTextPasswordChanged = 34644;
}  // namespace

void ZVGameSpy::WithLobby(std::function<void()> work)
{
    std::lock_guard<std::recursive_mutex> lock(mGameSpyLock);
    StartPreAuthThread();
    if (mLobby->IsReady()) return work();
    std::string error;
    if (!mLobby->Connect(mSettings.lobbyHost, mSettings.lobbyPort, Tls(), mSettings.titleName, mSettings.titleKey,
                         mSettings.versionText,
                         [work](bool ok, const std::string&, const platform::online::LobbyWelcome&) {
                             if (ok) return work();
                             ZVGetOnlineServices().ShowInfoMessage(kTextLobbyUnreachable, {});
                         },
                         &error))
        ZVGetOnlineServices().ShowInfoMessage(kTextLobbyUnreachable, {});
}

void ZVGameSpy::CreateAccount(const std::string& email, const std::string& password, const std::string& nick,
                              const platform::online::ProfileInfo& profile)
{
    std::lock_guard<std::recursive_mutex> lock(mGameSpyLock);
    mPendingProfile = profile;
    WithLobby([this, email, password, nick] {
        mPresence->CreateAccount(email, password, nick, [this, email, password](int result, uint32_t) {
            std::lock_guard<std::recursive_mutex> own(mGameSpyLock);
            if (result != platform::online::kPresenceOk) return ZVGetOnlineServices().ShowInfoMessage(kTextAccountRefused, {});
            mProfilePending = true;
            ZVGetOnlineServices().OnAccountCreated(email, password);
        });
    });
}

void ZVGameSpy::AddNickname(const std::string& nick)
{
    std::lock_guard<std::recursive_mutex> lock(mGameSpyLock);
    mPresence->CreateNick(nick, [this, nick](int result, uint32_t) {
        std::lock_guard<std::recursive_mutex> own(mGameSpyLock);
        if (result != platform::online::kPresenceOk)
            return ZVGetOnlineServices().ShowInfoMessage(
                result == platform::online::kPresenceTaken ? kTextNicknameRefused : kTextAccountRefused, {});
        if (std::find(mNicknames.begin(), mNicknames.end(), nick) == mNicknames.end()) mNicknames.push_back(nick);
        ZVGetOnlineServices().OnNicknamesChanged();
    });
}

void ZVGameSpy::DeleteNickname(const std::string& nick)
{
    std::lock_guard<std::recursive_mutex> lock(mGameSpyLock);
    mPresence->DeleteNick(nick, [this, nick](int result) {
        std::lock_guard<std::recursive_mutex> own(mGameSpyLock);
        if (result != platform::online::kPresenceOk) return ZVGetOnlineServices().ShowInfoMessage(kTextAccountRefused, {});
        mNicknames.erase(std::remove(mNicknames.begin(), mNicknames.end(), nick), mNicknames.end());
        ZVGetOnlineServices().OnNicknamesChanged();
    });
}

void ZVGameSpy::ChangePassword(const std::string& password)
{
    std::lock_guard<std::recursive_mutex> lock(mGameSpyLock);
    mPresence->ChangePassword(mLogonPassword, password, [this, password](int result) {
        std::lock_guard<std::recursive_mutex> own(mGameSpyLock);
        if (result != platform::online::kPresenceOk) return ZVGetOnlineServices().ShowInfoMessage(kTextAccountRefused, {});
        mLogonPassword = password;
        ZVGetOnlineServices().OnPasswordChanged();
        ZVGetOnlineServices().ShowInfoMessage(kTextPasswordChanged, {});
    });
}

void ZVGameSpy::UpdateAccountInfo(const platform::online::ProfileInfo& profile)
{
    std::lock_guard<std::recursive_mutex> lock(mGameSpyLock);
    mPresence->UpdateProfile(profile, [](int result) {
        if (result != platform::online::kPresenceOk) ZVGetOnlineServices().ShowInfoMessage(kTextAccountRefused, {});
    });
}

void ZVGameSpy::ShowAccountInfo()
{
    std::lock_guard<std::recursive_mutex> lock(mGameSpyLock);
    mPresence->GetInfo(mProfileId, [this](int result, const platform::online::ProfileInfo& info) {
        std::lock_guard<std::recursive_mutex> own(mGameSpyLock);
        if (result != platform::online::kPresenceOk) return;
        mOwnProfile = info;
        ZVGetOnlineServices().OnOwnProfile();
    });
}
