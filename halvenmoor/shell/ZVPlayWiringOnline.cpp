/*
 * Carries the reports of the online service's glue over to the interface: work that changes forms
 * is wrapped as a function, posted to the user interface and run on its thread, while a few calls
 * only read state and answer at once. One static object implements the glue's interface.
 * Installing hands it to the glue and registers the two handlers that take the player out of the
 * online screens; removing takes it back. Leaving the service is itself a posted message, so the
 * online object is destroyed or its pump stopped from the interface's message handling, not from
 * inside one of its own calls.
 */
#include "halvenmoor/shell/ZVPlayWiringOnline.h"
#include "halvenmoor/shell/ZVPlayWiringNetwork.h"
#include "halvenmoor/shell/ZVCommandLine.h"

#include "halvenmoor/comms/ZVGameSpy.h"
#include "halvenmoor/comms/ZVOnlineServices.h"
#include "halvenmoor/screens/ZVScreenEvents.h"
#include "halvenmoor/screens/ZVUILobby.h"
#include "halvenmoor/screens/ZVUIOnlineAccounts.h"
#include "halvenmoor/screens/ZVUIOnlineBuddies.h"
#include "halvenmoor/screens/ZVUIOnlineGames.h"
#include "halvenmoor/screens/ZVUIOnlineLobby.h"
#include "halvenmoor/screens/ZVUIOnlineSignIn.h"
#include "halvenmoor/screens/ZVUIOnlineStaging.h"
#include "halvenmoor/tables/ZVRegistrySettings.h"
#include "halvenmoor/uishell/ZVGameActions.h"
#include "halvenmoor/uishell/ZVNetworkSession.h"
#include "halvenmoor/uishell/ZVUIManager.h"
#include "halvenmoor/uishell/ZVUserInterface.h"
#include "halvenmoor/world/ZVWorldServices.h"
#include "platform/window/DesktopOpen.h"

#include <atomic>
#include <functional>
#include <mutex>

namespace {

// The form popped back to once an account is created, and the one sent along when the online
// service is left.
constexpr unsigned long kLogonFormID = 48;
// Twelve seconds on screen for a line the online service puts into a running game.
constexpr uint32_t kBuddyLineShownMs = 12000;

// Declared ahead of the class, whose methods all post through it; the definition needs nothing
// from the class and follows it.
bool OnInterfaceThread(std::function<void()> work);

// The posted functions capture their strings and numbers by value, because the references passed
// in may end with the call, long before the work runs. Forms are looked up inside the posted work
// rather than before it, since the form stack can change in between.
class ZVShellOnlineServices : public ZVOnlineServices {
public:
    void OpenWebPage(const std::string& address) override { platform::window::OpenWithDesktop(address); }
    void QueueJoinOrHost(uint32_t mode, const std::string& nick, const std::string& target, const std::string& password,
                         bool flag) override
    {
        // Without an interface there is no queue to take the action, so the request is dropped.
        if (gUserInterface == nullptr) return;
        ZVAction* action =
            new ZVAJoinOrHostAGame(mode, UWideString(nick.c_str()), UWideString(target.c_str()), UWideString(password.c_str()), flag);
        gUserInterface->AddAction(action);
        // Gives up the creator's own reference once the action is queued; the action must not be
        // touched after this.
        action->Dereference();
    }
    // The communications object changes on the interface thread, outside
    // the glue's lock; the glue hears back under it.
    bool PrepareJoinSocket() override
    {
        // True comes back before the socket is opened: the opening is posted, and
        // OnJoinSocketReady is called after it from the same piece of work. False means there is
        // no interface to post to.
        if (gUserInterface == nullptr) return false;
        OnInterfaceThread([] {
            ZVOpenJoinSocket();
            if (ZVGameSpy::Access online = ZVGameSpy::Acquire()) online->OnJoinSocketReady();
        });
        return true;
    }
    void ReconnectAt(const std::string& address) override
    {
        OnInterfaceThread([address] { ZVReconnectAt(address); });
    }
    // The glue's threads only post: the forms change on the interface thread.
    void ShowInfoMessage(uint32_t textId, const std::string& argument) override
    {
        OnInterfaceThread([textId, argument] { ZVShowOnlineMessage(ZVOnlineMessageText(textId, argument)); });
    }
    void PopToForm(int formId) override
    {
        // The form id travels, not a pointer. A form that does not exist or is not on the stack by
        // the time this runs leaves the stack as it is.
        OnInterfaceThread([formId] {
            UIForm* form = gUIManager != nullptr ? gUIManager->GetFormByID(static_cast<unsigned long>(formId)) : nullptr;
            if (form != nullptr && gUIManager->IsFormOnStack(form)) gUIManager->PopTo(form, true);
        });
    }
    void OnAccountNicks(const std::vector<std::string>&) override
    {
        // The names passed in are not used here. The open event is bound before the push, so that
        // it is in place when the form opens.
        OnInterfaceThread([] {
            UIForm* form = gUIManager != nullptr ? gUIManager->GetFormByID(kzvFormOnlineNickname) : nullptr;
            if (form == nullptr) return;
            ZVBindFormOpenEvent(form, new ZVUIEGSNSEOpen);
            gUIManager->Push(form, true);
        });
    }
    // Connected: the welcome form opens over the nickname form.
    void OnChatConnected() override
    {
        OnInterfaceThread([] {
            if (gUIManager == nullptr) return;
            UIForm* nicks = gUIManager->GetFormByID(kzvFormOnlineNickname);
            // Whatever lies over the nickname form goes first, so the welcome form lands directly
            // on it. When the nickname form is not on the stack, the welcome form is pushed over
            // what is there.
            if (nicks != nullptr && gUIManager->IsFormOnStack(nicks)) gUIManager->PopTo(nicks, true);
            UIForm* welcome = gUIManager->GetFormByID(kzvFormOnlineWelcome);
            if (welcome == nullptr) return;
            ZVBindFormOpenEvent(welcome, new ZVUIEGSWSEOpen);
            gUIManager->Push(welcome, true);
        });
    }
    void OnGroupRoomsListed() override
    {
        OnInterfaceThread([] {
            UIForm* welcome = gUIManager != nullptr ? gUIManager->GetFormByID(kzvFormOnlineWelcome) : nullptr;
            // A list that arrives after the welcome form was left or covered fills nothing.
            if (welcome != nullptr && gUIManager->IsFormVisible(welcome)) ZVFillWelcomeRooms(welcome);
        });
    }
    // A group room was entered: the chat lobby shows it (drawn again when
    // it is already on the stack).
    void OnGroupRoomEntered() override
    {
        OnInterfaceThread([] {
            if (gUIManager == nullptr) return;
            UIForm* lobby = gUIManager->GetFormByID(kzvFormOnlineLobby);
            if (lobby == nullptr) return;
            // A form already on the stack must not be pushed a second time, so entering another
            // room only redraws the players and games in it.
            if (gUIManager->IsFormOnStack(lobby)) {
                ZVRefreshLobbyPlayers();
                ZVRefreshLobbyGames();
                return;
            }
            ZVBindFormOpenEvent(lobby, new ZVUIEGSCLSEOpen);
            gUIManager->Push(lobby, true);
        });
    }
    // The listing reports each game on its own (a room's 500 games come one
    // after another): the changes that come before the interface's next
    // turn are drawn once, from the list as it then stands.
    void OnGameListChanged() override
    {
        // Only the caller that finds the flag down posts. If 500 games are reported before the
        // interface's next turn, the first report posts the redraw and the other 499 return here.
        if (mGameListRedrawPosted.exchange(true)) return;
        // When the post is refused the flag is lowered again below; left up, it would make each
        // later report return above and the list would stay as it was. Capturing this is sound
        // because the object is static and outlives the posted work.
        if (!OnInterfaceThread([this] {
                // Lowered before the drawing, not after: a game reported while the list is being
                // drawn then posts a redraw of its own instead of being lost.
                mGameListRedrawPosted.store(false);
                ZVRefreshLobbyGames();
            }))
            mGameListRedrawPosted.store(false);
    }
    // A new session starts with no redraw waiting (one posted to a loop
    // that ended is gone with it).
    void ForgetPostedRedraws() { mGameListRedrawPosted.store(false); }
    bool FormVisible(int formId) override
    {
        // Answered on the calling thread, since the caller needs the result at once. An unknown
        // form counts as not visible.
        if (gUIManager == nullptr) return false;
        UIForm* form = gUIManager->GetFormByID(static_cast<unsigned long>(formId));
        return form != nullptr && gUIManager->IsFormVisible(form);
    }
    void OnStagingRoomEntered() override
    {
        OnInterfaceThread([] { ZVOpenStagingForm(); });
    }
    void OnRoomMembersChanged() override
    {
        // The members show in the chat lobby, the staging room and the welcome form; the first two
        // refreshes are called regardless, the welcome form is filled only while it is visible.
        OnInterfaceThread([] {
            ZVRefreshLobbyPlayers();
            ZVRefreshStagingMembers();
            UIForm* welcome = gUIManager != nullptr ? gUIManager->GetFormByID(kzvFormOnlineWelcome) : nullptr;
            if (welcome != nullptr && gUIManager->IsFormVisible(welcome)) ZVFillWelcomePlayers(welcome);
        });
    }
    // The password form for a protected game.
    void OpenOnlineForm(int formId) override
    {
        OnInterfaceThread([formId] {
            // The password form is the only one opened by this route; other ids are ignored, and
            // so is a second request while the form is on the stack.
            if (gUIManager == nullptr || formId != int(kzvFormOnlineGamePassword)) return;
            UIForm* form = gUIManager->GetFormByID(kzvFormOnlineGamePassword);
            if (form == nullptr || gUIManager->IsFormOnStack(form)) return;
            ZVBindFormOpenEvent(form, new ZVUIEGSGPPSEOpen);
            gUIManager->Push(form, true);
        });
    }
    void OnBuddyRequest(uint32_t profile, const std::string& nick, const std::string& reason) override
    {
        OnInterfaceThread([profile, nick, reason] { ZVShowBuddyRequest(profile, nick, reason); });
    }
    void OnSearchDone() override
    {
        OnInterfaceThread([] { ZVRefreshFindUserResults(); });
    }
    void OnReverseBuddiesListed() override
    {
        OnInterfaceThread([] { ZVRefreshReverseBuddies(); });
    }
    // A new account is the saved one and signs in at once.
    void OnAccountCreated(const std::string& email, const std::string& password) override
    {
        // The settings are written before the sign-in starts, so the account stays saved even if
        // that sign-in fails.
        OnInterfaceThread([email, password] {
            gRegistrySettings.mOnlineAccountName = UWideString(email.c_str());
            gRegistrySettings.mOnlinePassword = UWideString(password.c_str());
            gRegistrySettings.mOnlineRememberPassword = true;
            ZVRegistrySettings::WriteAll();
            UIForm* logon = gUIManager != nullptr ? gUIManager->GetFormByID(kLogonFormID) : nullptr;
            if (logon != nullptr && gUIManager->IsFormOnStack(logon)) gUIManager->PopTo(logon, true);
            // The online object may have gone between the report and this turn of the interface,
            // so it is acquired here and the sign-in is skipped without it. Its own lock is held
            // across the Logon call.
            if (ZVGameSpy::Access online = ZVGameSpy::Acquire()) {
                std::lock_guard<std::recursive_mutex> own(online->Lock());
                online->Logon(email, password);
            }
        });
    }
    void OnNicknamesChanged() override
    {
        OnInterfaceThread([] { ZVRefreshNicknames(); });
    }
    // The remembered password is forgotten; the form goes.
    void OnPasswordChanged() override
    {
        OnInterfaceThread([] {
            gRegistrySettings.mOnlinePassword = UWideString();
            ZVRegistrySettings::WriteAll();
            UIForm* form = gUIManager != nullptr ? gUIManager->GetFormByID(kzvFormOnlineChangePassword) : nullptr;
            // Pop takes off whatever form is current, so it is called only while that is the
            // password form.
            if (form != nullptr && gUIManager->GetCurrentForm() == form) gUIManager->Pop(true);
        });
    }
    void OnOwnProfile() override
    {
        OnInterfaceThread([] { ZVShowOwnProfile(); });
    }
    void ShowRoomMessage(const std::string& nick, const std::string& text) override
    {
        OnInterfaceThread([nick, text] { ZVShowWelcomeChatLine(nick, text); });
    }
    void ShowPrivateMessage(const std::string& nick, const std::string& text) override
    {
        OnInterfaceThread([nick, text] { ZVShowWelcomePrivateLine(nick, text); });
    }
    void EchoPrivateMessage(const std::string& text) override
    {
        // The player's own private line takes the same path as a received one, only without a
        // sender's name.
        OnInterfaceThread([text] { ZVShowWelcomePrivateLine({}, text); });
    }
    void ShowDatedPrivateMessage(const std::string& nick, const std::string& date, const std::string& text) override
    {
        OnInterfaceThread([nick, date, text] { ZVShowWelcomeDatedLine(nick, date, text); });
    }
    // A line of the game's lobby, red after the sender.
    void AddGameSetupChatLine(const std::string& nick, const std::string& text) override
    {
        if (gUserInterface == nullptr) return;
        // The label begins with colour codes, so the nick goes through ZVLiteralText to keep its
        // characters from being read as more of them.
        const UWideString header = UWideString("/r255/g0/b0#") + ZVLiteralText(UWideString(nick.c_str())) + UWideString(": ");
        auto* action = new ZVAAddChatMessage(header, UWideString(text.c_str()), false);
        // Sends the line to the lobby's chat. It is set before the action is queued, because the
        // action may run as soon as it is there.
        action->showLine = [](const UWideString& label, const UWideString& line, bool) { ZVLobbyAddChatLine(label, line); };
        gUserInterface->AddAction(action);
        action->Dereference();
    }
    void PostInGameChatLine(const std::string& nick, const std::string& text) override
    {
        if (gUserInterface == nullptr) return;
        const float white[3] = {1.0f, 1.0f, 1.0f};
        // Nick and text both come from another player and pass through ZVLiteralText, while the
        // icon between them is real markup and must not.
        gUserInterface->PostChatLine2(white, ZVLiteralText(UWideString((nick + ":").c_str())),
                                      UWideString("/t[textures\\gsSmallIcon]"), ZVLiteralText(UWideString(text.c_str())),
                                      kBuddyLineShownMs, 0, 0);
    }
    void OnOnlineGameStarting(const std::string& nick, bool hosting) override
    {
        OnInterfaceThread([nick, hosting] {
            // Host and joining machine alike take the online nick as their saved player name; what
            // follows the return is for the host alone.
            gRegistrySettings.mPlayerName = UWideString(nick.c_str());
            ZVRegistrySettings::WriteAll();
            if (!hosting) return;
            // A start from the command line is marked in two places, the shell's and the
            // manager's; both are cleared together so that they agree.
            ZVSetCommandLineNetworkStart(false);
            if (gUIManager != nullptr) gUIManager->mStartedFromCommandLine = false;
        });
    }
    std::string Text(uint32_t textId) override
    {
        const UWideString text = ZVScreenText(static_cast<long>(textId));
        // The conversion can give a null pointer, from which a std::string must not be built, so
        // that case becomes an empty string.
        return static_cast<const char*>(text) != nullptr ? static_cast<const char*>(text) : std::string();
    }
    bool GameRunning() override { return gUserInterface != nullptr && gUserInterface->mGameRunning; }
    // Leaving the online service is the user interface's to do.
    void ReturnFromOnlineService(uint32_t textId) override
    {
        if (gUserInterface == nullptr) return;
        // The form may be null here; PopToPostedForm then leaves the stack alone.
        UIForm* logon = gUIManager != nullptr ? gUIManager->GetFormByID(kLogonFormID) : nullptr;
        gUserInterface->PostReturnFromOnlineService(logon, textId);
    }

private:
    // True from the moment a redraw of the game list is posted until it starts. Atomic because the
    // glue's threads raise it and the interface thread lowers it.
    std::atomic<bool> mGameListRedrawPosted{false};
};

// Lives as long as the program, so a posted function that holds its address stays valid after the
// glue has let go of it.
ZVShellOnlineServices gShellOnlineServices;

// False when the work could not be posted (no interface loop, or its queue
// refused it).
bool OnInterfaceThread(std::function<void()> work)
{
    if (gUserInterface == nullptr) return false;
    // Wraps the work as an interface event. The work is moved into it, so the event owns all it
    // captured. Callers must not count on the work being done when this function returns.
    auto* event = new ZVUIEFunction([work = std::move(work)](UIForm*, UIEntity*) -> long {
        work();
        return 0;
    });
    const long posted = gUserInterface->PostExecuteAction(event, nullptr);
    // The poster's reference goes whether or not the post was taken, so a refused event is not
    // left behind.
    event->Dereference();
    // PostExecuteAction answers 0 when it took the event.
    return posted == 0;
}

void PopToPostedForm(ZVUserInterface& ui, const ZVUIMessage& message)
{
    // The form pointer travels through the message as a number. Null, or a form no longer on the
    // stack, means no pop.
    auto* form = reinterpret_cast<UIForm*>(message.mParameter1);
    if (form != nullptr && ui.GetUIManager() != nullptr && ui.GetUIManager()->IsFormOnStack(form))
        ui.GetUIManager()->PopTo(form, true);
}

}  // namespace

void ZVInstallPlayWiringOnline(ZVUserInterface& ui)
{
    // Done before the glue is given the object, so that none of its reports can meet a flag left
    // up by an earlier session.
    gShellOnlineServices.ForgetPostedRedraws();
    ZVInstallOnlineServices(&gShellOnlineServices);
    // The main menu and the editor's menu end an online session through
    // the user interface, which deletes the online object holding no lock.
    ZVGetScreenServices().endOnlineSession = [] {
        // Acquire serves only as a test here: the access it returns is a temporary that ends with
        // the condition, so it is no longer held when the close is posted.
        if (gUserInterface != nullptr && ZVGameSpy::Acquire()) gUserInterface->PostCloseOnlineService(nullptr);
    };
    // The online screens are left: the online object goes (outside every
    // lock of its own), then the posted form shows.
    ui.RegisterHandler(kzvuiCloseOnlineService, [](ZVUserInterface& self, const ZVUIMessage& message) {
        if (self.GetUIManager() == nullptr) return;
        // Destroyed before the pop, so that whatever the uncovered form does finds the online
        // object already gone.
        ZVGameSpy::Destroy();
        PopToPostedForm(self, message);
    });
    // Back from the online service with a text: the chat pump stops, the
    // posted form shows (the online screens show the text in their
    // message form).
    ui.RegisterHandler(kzvuiReturnFromOnlineService, [](ZVUserInterface& self, const ZVUIMessage& message) {
        if (self.GetUIManager() == nullptr) return;
        // Unlike the close above, this keeps the online object and only stops its pump. The access
        // ends with this statement, before any form changes.
        if (ZVGameSpy::Access online = ZVGameSpy::Acquire()) online->StopPeerThread();
        PopToPostedForm(self, message);
        // The second parameter is the text's id, and 0 means a return without a message. It is
        // shown after the pop, which would otherwise take the message form away with the others.
        if (message.mParameter2 != 0)
            ZVShowOnlineMessage(ZVOnlineMessageText(static_cast<uint32_t>(message.mParameter2), {}));
    });
}

void ZVRemovePlayWiringOnline()
{
    // The menus' way to end a session goes first, then the glue's object. Functions already posted
    // can still run, as the object itself stays.
    ZVGetScreenServices().endOnlineSession = nullptr;
    ZVInstallOnlineServices(nullptr);
}
