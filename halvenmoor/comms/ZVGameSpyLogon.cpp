/*
 * Leads a player from account credentials to a connected chat. Logon connects to the lobby when
 * needed and fetches the account's nicknames; ChooseNick then signs in with one, and its callback
 * starts the version check, which leads to the chat if the version is accepted. Because the steps
 * continue in callbacks, credentials, nickname and retry count are held in members between them. A
 * failed step shows a message, in most cases after returning to an earlier form.
 */
#include "halvenmoor/comms/ZVGameSpy.h"

#include <cstdio>

namespace {
// Texts of the log-on road.
constexpr uint32_t kTextNickListFailed = 34553;
constexpr uint32_t kTextNoNicks = 34531;
constexpr uint32_t kTextLobbyUnreachable = 34548;
constexpr uint32_t kTextLogonFailed = 34532;
constexpr uint32_t kTextVersionUnknown = 34354;
constexpr uint32_t kTextVersionDiffers = 34355;
constexpr uint32_t kTextNickTakenAlways = 34534;
constexpr uint32_t kTextNickMalformed = 34535;
constexpr uint32_t kTextNickRefused = 34536;
constexpr uint32_t kTextChatLost = 34530;
constexpr int kLogonForm = 48;
constexpr int kNickForm = 52;
}  // namespace

void ZVGameSpy::Logon(const std::string& email, const std::string& password)
{
    std::lock_guard<std::recursive_mutex> lock(mGameSpyLock);
    // Kept in members because ChooseNick signs in with the same credentials later.
    mLogonEmail = email;
    mLogonPassword = password;
    // Used at once when the lobby is ready, otherwise copied into the connect callback, so it
    // doesn't depend on this function's local variables.
    auto ask = [this] {
        mPresence->GetNicks(mLogonEmail, mLogonPassword, [this](int result, const std::vector<std::string>& nicks) {
            ZVOnlineServices& services = ZVGetOnlineServices();
            if (result != platform::online::kPresenceOk) {
                services.PopToForm(kLogonForm);
                services.ShowInfoMessage(kTextNickListFailed, {});
            } else if (nicks.empty()) {
                services.PopToForm(kLogonForm);
                services.ShowInfoMessage(kTextNoNicks, {});
            } else {
                mNicknames = nicks;
                services.PopToForm(kLogonForm);
                services.OnAccountNicks(nicks);
            }
        });
    };
    StartPreAuthThread();
    if (mLobby->IsReady()) return ask();
    std::string error;
    // Failure can show in two ways: Connect returns false at once, or its callback reports ok as
    // false. Both give the same message.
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
    // The presence log-on uses the nickname as chosen, while the chat uses the form FixNick
    // returns.
    mLogonNick = nick;
    mNick = platform::online::FixNick(nick);
    mNickRetries = 0;
    mPresence->Logon(mLogonEmail, mLogonPassword, nick, [this](int result, uint32_t profile) {
        if (result != platform::online::kPresenceOk) {
            ZVGetOnlineServices().PopToForm(kNickForm);
            ZVGetOnlineServices().ShowInfoMessage(kTextLogonFailed, {});
            return;
        }
        mProfileId = profile;
        // Where the lobby sees this machine: a game hosted behind the same
        // address is joined at its host's own network address.
        if (!mLobby->Welcome().yourAddress.empty()) mPublicAddress = mLobby->Welcome().yourAddress;
        // A new account's profile goes once it is signed in.
        if (mProfilePending) {
            // Cleared before sending, so a later sign-in doesn't send the same pending profile
            // again.
            mProfilePending = false;
            mPresence->UpdateProfile(mPendingProfile);
        }
        StartServiceLogon();
    });
}

void ZVGameSpy::StartServiceLogon()
{
    StartPreAuthThread();
    // The lobby's own page names the version it expects.
    const std::string address =
        "http://" + mSettings.lobbyHost + ":" + std::to_string(mLobby->Welcome().httpPort) + "/version";
    platform::online::HttpLimits limits;
    limits.maxBody = 255;
    mVersionRequest = mHttp.Get(address, Tls(), [this](const platform::online::HttpResult& r) {
        // The request has finished, so its handle is cleared before the next step runs.
        mVersionRequest = 0;
        // Only status 200 counts as an answer; the body of an error page must not be taken for a
        // version.
        OnVersionText(r.ok && r.status == 200, r.body);
    }, limits);
}

void ZVGameSpy::EndLogon(uint32_t textId, const std::string& argument)
{
    ZVGetOnlineServices().PopToForm(kLogonForm);
    ZVGetOnlineServices().ShowInfoMessage(textId, argument);
}

void ZVGameSpy::OnVersionText(bool ok, const std::string& text)
{
    std::lock_guard<std::recursive_mutex> lock(mGameSpyLock);
    if (!ok || text.empty()) return EndLogon(kTextVersionUnknown);
    // Stored before the comparison, so the announced text is kept even when the log-on ends here.
    mPersistText = text;
    // The announced text is shown literally.
    if (!VersionAccepted(text)) return EndLogon(kTextVersionDiffers, text);
    mAutomatchRequested = false;
    RequestRating();
    ConnectToChat();
}

void ZVGameSpy::ConnectToChat()
{
    mNickRetries = 0;
    // Any earlier chat session is ended before mNick is used for a new connection.
    mChat->Disconnect();
    // The peer thread pumps the chat from here on.
    StartPeerThread();
    const platform::online::LobbyWelcome& w = mLobby->Welcome();
    std::string error;
    if (!mChat->Connect(w.chatHost, w.chatPort, Tls(), mPresence->ChatPassword(), mNick, &error))
        EndLogon(kTextLogonFailed);
}

void ZVGameSpy::OnNickError(int kind)
{
    // Only a taken nickname (kind 0) is tried again, on the same connection. Other kinds, or
    // running out of retries, end the log-on with the text for that kind.
    if (kind == 0) {
        const std::string next = NextNickAfterTaken();
        if (!next.empty() && mChat->RetryNick(next)) return;
    }
    mChat->Disconnect();
    EndLogon(kind == 0 ? kTextNickTakenAlways : kind == 1 ? kTextNickMalformed : kTextNickRefused);
}

void ZVGameSpy::OnChatConnected(bool ok)
{
    if (!ok) {
        mChatConnected = false;
        mChat->Disconnect();
        return EndLogon(kTextLogonFailed);
    }
    // The nickname actually in use, claimed at the lobby so that others
    // find its profile.
    mNick = mChat->Nick();
    mPresence->ClaimNick(mNick, {});
    mChatConnected = true;
    ZVGetOnlineServices().OnChatConnected();
}

void ZVGameSpy::OnChatDisconnected()
{
    // The old state is remembered because only the loss of an established chat is reported; a
    // connection that never came up is handled by OnChatConnected.
    const bool wasConnected = mChatConnected;
    mChatConnected = false;
    if (!wasConnected || ZVGetOnlineServices().GameRunning()) return;
    ZVGetOnlineServices().ReturnFromOnlineService(kTextChatLost);
}

bool ZVGameSpy::VersionAccepted(const std::string& announced) const
{
    // The texts must match exactly, except that an announced "none" lets every version in.
    return announced == mSettings.versionText || announced == "none";
}

std::string ZVGameSpy::NextNickAfterTaken()
{
    if (mNickRetries >= kMaxNickRetries) return {};
    // Raised first, so the first retry passes 1. mNick stays unchanged here, so each attempt is
    // built from the same base name.
    ++mNickRetries;
    return platform::online::NickRetry(mNick, mNickRetries);
}

std::string ZVGameSpy::GetGameNick() const
{
    // With no retry, braces in the name are the player's own and stay. Automatch also keeps the
    // full name.
    if (mNickRetries == 0 || mAutomatchActive || mAutomatchMatched) return mNick;
    const size_t open = mNick.rfind('{');
    if (open == std::string::npos || mNick.back() != '}') return mNick;
    // Cuts from the last opening brace: "Ann{1}" has it at position 3 and becomes "Ann".
    return mNick.substr(0, open);
}
