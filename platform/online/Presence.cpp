/*
 * Turns account, profile and buddy calls into lobby requests and hands the answers back as numeric
 * results. The public request methods build their Json fields and go through Send, which maps the
 * answer's error code with PresenceResultOf before the caller's callback runs. What the lobby
 * sends unasked takes the other way, from the connection's event handler into OnEvent and on to
 * the matching callback. The profile number and chat password are the state kept here: Logon sets
 * them, and Logoff or a lost connection clears them.
 */
#include "platform/online/Presence.h"

namespace platform::online {

// Several lobby codes share one result, so a caller can't tell them apart by the number: a taken
// e-mail address and a taken nickname both give 513. A code that matches nothing here becomes 1,
// so a new lobby code needs its own line to be told from a general error.
int PresenceResultOf(std::string_view code)
{
    if (code.empty()) return kPresenceOk;
    if (code == lobby_error::kBadPassword || code == lobby_error::kNoSuchAccount || code == lobby_error::kLocked ||
        code == lobby_error::kRefused)
        return kPresenceLogonRefused;
    if (code == lobby_error::kEmailTaken || code == lobby_error::kNickTaken) return kPresenceTaken;
    if (code == lobby_error::kBadTitle) return kPresenceBadTitle;
    if (code == lobby_error::kElsewhere) return kPresenceElsewhere;
    if (code == LobbyConnection::kLost) return kPresenceLost;
    return kPresenceGeneral;
}

Presence::Presence(std::shared_ptr<LobbyConnection> connection, PresenceCallbacks callbacks)
    : mConnection(std::move(connection)), mCallbacks(std::move(callbacks))
{
    // The handlers are set before any request can go out through this object, so no event or loss
    // that follows a request goes unhandled.
    mConnection->SetEventHandler([this](const LobbyMessage& m) { OnEvent(m); });
    mConnection->SetLostHandler([this](const std::string& why) {
        // The log-on state is cleared before onError runs, so a callback that asks for Profile()
        // already gets 0 and an empty chat password. The reason text decides between 5, logged on
        // elsewhere, and 6 for every other loss.
        mProfile = 0;
        mChatPassword.clear();
        const int code = why == lobby_error::kElsewhere ? kPresenceElsewhere : kPresenceLost;
        if (mCallbacks.onError) mCallbacks.onError(code, why);
    });
}

// then may be empty; both paths test it. It can also run before Send returns, when the request
// could not be sent, so callers must have their own state ready before they call.
void Presence::Send(const std::string& kind, Json fields, std::function<void(int, const LobbyMessage&)> then)
{
    // The callback is copied into the lambda rather than moved, because the line after the request
    // still needs it when nothing was sent.
    const int64_t q = mConnection->Request(kind, std::move(fields), [then](const LobbyMessage& answer) {
        if (then) then(answer.IsOk() ? kPresenceOk : PresenceResultOf(answer.Text("code", "server")), answer);
    });
    // A request number of 0 means nothing was sent and no answer is awaited. The result is then 1
    // if the connection is ready and 6 if it is not, with an empty message in place of an answer.
    if (q == 0 && then) then(mConnection->IsReady() ? kPresenceGeneral : kPresenceLost, LobbyMessage{});
}

void Presence::GetNicks(const std::string& email, const std::string& password,
                        std::function<void(int, const std::vector<std::string>&)> then)
{
    Send("account.nicks", {{"email", email}, {"password", password}}, [then](int r, const LobbyMessage& a) {
        // The list stays empty on an error, so then can use it whatever the result is.
        std::vector<std::string> nicks;
        if (r == kPresenceOk) {
            for (const Json& n : a.fields["nicks"]) nicks.push_back(n.get<std::string>());
        }
        if (then) then(r, nicks);
    });
}

// Creating an account does not log on: mProfile and the chat password stay as they were, and Logon
// has to follow.
void Presence::CreateAccount(const std::string& email, const std::string& password, const std::string& nick,
                             std::function<void(int, uint32_t)> then)
{
    Send("account.create", {{"email", email}, {"password", password}, {"nick", nick}},
         [then](int r, const LobbyMessage& a) {
             if (then) then(r, uint32_t(a.Int("profile")));
         });
}

void Presence::Logon(const std::string& email, const std::string& password, const std::string& nick,
                     std::function<void(int, uint32_t)> then)
{
    Send("logon", {{"email", email}, {"password", password}, {"nick", nick}}, [this, then](int r, const LobbyMessage& a) {
        // Profile and chat password are stored before then runs, so the callback can already use
        // both. A refused log-on leaves them untouched.
        if (r == kPresenceOk) {
            mProfile = uint32_t(a.Int("profile"));
            mChatPassword = a.Text("chat_password");
        }
        if (then) then(r, mProfile);
    });
}

void Presence::Logoff()
{
    // The state is cleared at once, without waiting for the lobby's answer, which nobody is told
    // about because the callback is empty.
    Send("logoff", Json::object(), {});
    mProfile = 0;
    mChatPassword.clear();
}

void Presence::SetStatus(int status, const std::string& text, const std::string& location)
{
    // Statuses 0, 1 and 2 are sent; any other value is dropped silently, as there is no callback
    // to report it to. Text and location are each cut to 63 bytes.
    if (status < 0 || status > 2) return;
    Send("status.set", {{"status", status}, {"text", CutUtf8(text, 63)}, {"location", CutUtf8(location, 63)}}, {});
}

// The new nickname's profile goes to the callback alone; the profile that is logged on does not
// change.
void Presence::CreateNick(const std::string& nick, std::function<void(int, uint32_t)> then)
{
    Send("nick.create", {{"nick", nick}}, [then](int r, const LobbyMessage& a) {
        if (then) then(r, uint32_t(a.Int("profile")));
    });
}

void Presence::DeleteNick(const std::string& nick, ResultFn then)
{
    Send("nick.delete", {{"nick", nick}}, [then](int r, const LobbyMessage&) {
        if (then) then(r);
    });
}

void Presence::ChangePassword(const std::string& current, const std::string& next, ResultFn then)
{
    Send("account.update", {{"password", current}, {"new_password", next}}, [then](int r, const LobbyMessage&) {
        if (then) then(r);
    });
}

void Presence::UpdateProfile(const ProfileInfo& info, ResultFn then)
{
    Json fields = info.ToJson();
    // The e-mail address is taken out along with the profile and nick, so editing it in info has
    // no effect on the account.
    fields.erase("profile");
    fields.erase("nick");
    fields.erase("email");
    Send("profile.update", std::move(fields), [then](int r, const LobbyMessage&) {
        if (then) then(r);
    });
}

void Presence::ClaimNick(const std::string& chatNick, ResultFn then)
{
    Send("nick.claim", {{"nick", chatNick}}, [then](int r, const LobbyMessage&) {
        if (then) then(r);
    });
}

void Presence::ProfileOfNick(const std::string& chatNick, std::function<void(int, uint32_t)> then)
{
    Send("nick.profile", {{"nick", chatNick}}, [then](int r, const LobbyMessage& a) {
        if (then) then(r, uint32_t(a.Int("profile")));
    });
}

void Presence::GetInfo(uint32_t profile, std::function<void(int, const ProfileInfo&)> then)
{
    Send("profile.info", {{"profile", profile}}, [then](int r, const LobbyMessage& a) {
        ProfileInfo info;
        if (r == kPresenceOk) {
            // An answer that can't be read as a profile turns success into result 1, and info
            // keeps its default fields. The same number goes into info.result and into the
            // callback's first argument.
            if (auto read = ProfileInfo::FromJson(a.fields)) info = *read;
            else r = kPresenceGeneral;
        }
        info.result = r;
        if (then) then(r, info);
    });
}

void Presence::Search(const std::string& nick, const std::string& email, const std::string& first,
                      const std::string& last, std::function<void(int, const std::vector<ProfileMatch>&)> then)
{
    // An empty criterion is left out instead of being sent as an empty string. A search with nick
    // "ann" and nothing else sends one field, and one with no criteria sends an empty object.
    Json fields = Json::object();
    if (!nick.empty()) fields["nick"] = CutUtf8(nick, 26);
    if (!email.empty()) fields["email"] = CutUtf8(email, kMaxEmailBytes);
    if (!first.empty()) fields["first"] = CutUtf8(first, 30);
    if (!last.empty()) fields["last"] = CutUtf8(last, 30);
    Send("profile.search", fields, [then](int r, const LobbyMessage& a) {
        std::vector<ProfileMatch> matches;
        if (r == kPresenceOk) {
            for (const Json& m : a.fields["matches"])
                matches.push_back(ProfileMatch::Make(m["profile"].get<uint32_t>(), m["nick"].get<std::string>(),
                                                     m["first"].get<std::string>(), m["last"].get<std::string>(),
                                                     m["email"].get<std::string>()));
        }
        if (then) then(r, matches);
    });
}

namespace {
// Fits a callback that wants just the result to the shape Send expects. The returned function is
// never empty, even for an empty then, so the test has to sit inside it.
std::function<void(int, const LobbyMessage&)> JustResult(Presence::ResultFn then)
{
    return [then](int r, const LobbyMessage&) {
        if (then) then(r);
    };
}
}  // namespace

void Presence::RequestBuddy(uint32_t profile, const std::string& reason, ResultFn then)
{
    Send("buddy.request", {{"profile", profile}, {"reason", CutUtf8(reason, kMaxReasonBytes)}}, JustResult(then));
}
void Presence::AuthorizeBuddy(uint32_t profile, ResultFn then) { Send("buddy.authorize", {{"profile", profile}}, JustResult(then)); }
void Presence::DenyBuddy(uint32_t profile, ResultFn then) { Send("buddy.deny", {{"profile", profile}}, JustResult(then)); }
void Presence::RevokeBuddy(uint32_t profile, ResultFn then) { Send("buddy.revoke", {{"profile", profile}}, JustResult(then)); }
void Presence::RemoveBuddy(uint32_t profile, ResultFn then) { Send("buddy.remove", {{"profile", profile}}, JustResult(then)); }

void Presence::SendBuddyMessage(uint32_t profile, const std::string& text, ResultFn then)
{
    Send("buddy.message", {{"profile", profile}, {"text", CutUtf8(text, kMaxChatTextBytes)}}, JustResult(then));
}

// Gives an empty list on an error, as GetNicks does.
void Presence::ReverseBuddies(std::function<void(int, const std::vector<uint32_t>&)> then)
{
    Send("buddy.reverse", Json::object(), [then](int r, const LobbyMessage& a) {
        std::vector<uint32_t> profiles;
        if (r == kPresenceOk) {
            for (const Json& p : a.fields["profiles"]) profiles.push_back(p.get<uint32_t>());
        }
        if (then) then(r, profiles);
    });
}

// The kind is tested before the callback, so a buddy event whose callback is not set is dropped
// and does not reach onOtherEvent. That one gets the kinds not named here.
void Presence::OnEvent(const LobbyMessage& m)
{
    const uint32_t profile = uint32_t(m.Int("profile"));
    if (m.kind == "ev.buddy.request") {
        if (mCallbacks.onBuddyRequest) mCallbacks.onBuddyRequest(profile, m.Text("reason"));
    } else if (m.kind == "ev.buddy.status") {
        if (mCallbacks.onBuddyStatus)
            mCallbacks.onBuddyStatus(profile, int(m.Int("status")), m.Text("text"), m.Text("location"));
    } else if (m.kind == "ev.buddy.message") {
        if (mCallbacks.onBuddyMessage) mCallbacks.onBuddyMessage(profile, m.Int("date"), m.Text("text"), m.Bool("stored"));
    } else if (m.kind == "ev.buddy.revoked") {
        if (mCallbacks.onBuddyRevoked) mCallbacks.onBuddyRevoked(profile);
    } else if (mCallbacks.onOtherEvent) {
        mCallbacks.onOtherEvent(m);
    }
}

}  // namespace platform::online
