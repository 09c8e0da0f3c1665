#pragma once
// What the online-service glue must tell the screens and the shell, and the
// user interface's lock it takes before its own. Installed once by the
// shell; while none is installed every call does nothing (and the lock
// calls are no-ops), so that the glue runs headless in tests. The calls
// come from the glue's threads with its lock held: what changes forms or
// deletes the online object is posted to the user interface, never done
// inside them.

#include <cstdint>
#include <string>
#include <vector>

class ZVOnlineServices {
public:
    virtual ~ZVOnlineServices() = default;
    // The user interface's lock: always taken before the glue's own. The
    // glue's threads only try it (whoever holds it may be joining them).
    virtual bool TryLockUserInterface() { return true; }
    virtual void UnlockUserInterface() {}
    // An information pop-up with a text of the string resources; argument
    // fills its text placeholder (shown literally, never parsed as markup).
    virtual void ShowInfoMessage(uint32_t /*textId*/, const std::string& /*argument*/) {}
    // Goes back to the log-on form with a text.
    virtual void ReturnFromOnlineService(uint32_t /*textId*/) {}
    // Pops the form stack down to a form (by its id).
    virtual void PopToForm(int /*formId*/) {}
    // The account's nicknames arrived: the nickname form follows.
    virtual void OnAccountNicks(const std::vector<std::string>& /*nicks*/) {}
    // The chat connection is up: the welcome form follows.
    virtual void OnChatConnected() {}
    // Automatch found its partner and both are in the staging room: the
    // host starts the game, the other waits for it.
    virtual void OnAutomatchReady(bool /*host*/) {}
    virtual void PlaySound(uint32_t /*soundId*/) {}
    // Whether a form (by its id) is visible now; asked with the user
    // interface's lock held.
    virtual bool FormVisible(int /*formId*/) { return false; }
    // A joined game's staging room was entered: its form shows the room
    // until the game's lobby opens over it.
    virtual void OnStagingRoomEntered() {}
    // A game is loading or running (the glue then leaves the screens alone).
    virtual bool GameRunning() { return false; }
    // Queues the user interface's join-or-host action: mode 0 hosts the game
    // named by target, mode 2 joins the game at the address target
    // ("a.b.c.d:port"); flag as that action takes it.
    virtual void QueueJoinOrHost(uint32_t /*mode*/, const std::string& /*nick*/, const std::string& /*target*/,
                                 const std::string& /*password*/, bool /*flag*/)
    {
    }
    // A negotiated join needs the game client's own socket: the user
    // interface makes the communications object a client (a host's goes),
    // lets it try 60 times, connects its engine client to 127.0.0.1 so
    // that its socket exists, installs that socket's sender on the online
    // object and calls its OnJoinSocketReady. False when nothing was
    // queued: the glue then negotiates on the socket it already has.
    virtual bool PrepareJoinSocket() { return false; }
    // After a lost host: the way to the new one was negotiated to address
    // ("a.b.c.d:port"); the client sends its reconnection request there.
    virtual void ReconnectAt(const std::string& /*address*/) {}
    // Pushes an online form (by its id) with its open event.
    virtual void OpenOnlineForm(int /*formId*/) {}
    // The group room's game list changed.
    virtual void OnGameListChanged() {}
    // The group rooms were listed (the welcome form shows them).
    virtual void OnGroupRoomsListed() {}
    // A group room was entered: the group-room form shows it.
    virtual void OnGroupRoomEntered() {}
    // The room's members changed (their lists are drawn again).
    virtual void OnRoomMembersChanged() {}
    // Chat lines for the visible chat box: a room's line, a private line to
    // this player, and this player's own private line (its echo).
    virtual void ShowRoomMessage(const std::string& /*nick*/, const std::string& /*text*/) {}
    virtual void ShowPrivateMessage(const std::string& /*nick*/, const std::string& /*text*/) {}
    virtual void EchoPrivateMessage(const std::string& /*text*/) {}
    // A buddy's message on the welcome form's chat box: the nick, the date
    // it was sent (asctime's form) and the text, shown literally.
    virtual void ShowDatedPrivateMessage(const std::string& /*nick*/, const std::string& /*date*/,
                                         const std::string& /*text*/)
    {
    }
    // A buddy's message while the game's lobby (or the form over it) shows:
    // a line of the lobby's chat.
    virtual void AddGameSetupChatLine(const std::string& /*nick*/, const std::string& /*text*/) {}
    // A buddy's message during a game: a chat line of the game's own.
    virtual void PostInGameChatLine(const std::string& /*nick*/, const std::string& /*text*/) {}
    // An online game is hosted or joined: the nick is kept as the player's
    // name in the settings; a hosted one is no longer the game the command
    // line asked for.
    virtual void OnOnlineGameStarting(const std::string& /*nick*/, bool /*hosting*/) {}
    // The text of a string id (empty when there is none).
    virtual std::string Text(uint32_t /*textId*/) { return {}; }
    // A player asks to be a buddy: a prompt of its own answers it.
    virtual void OnBuddyRequest(uint32_t /*profile*/, const std::string& /*nick*/, const std::string& /*reason*/) {}
    // The find-user search ended (its results are the online object's).
    virtual void OnSearchDone() {}
    // The players who list this one as a buddy were listed.
    virtual void OnReverseBuddiesListed() {}
    // An account was made: it is kept as the saved account and signed in.
    virtual void OnAccountCreated(const std::string& /*email*/, const std::string& /*password*/) {}
    // The account's nicknames changed (the edit-account list is drawn again).
    virtual void OnNicknamesChanged() {}
    // The account's password changed.
    virtual void OnPasswordChanged() {}
    // The player's own profile came (the update-account form shows it).
    virtual void OnOwnProfile() {}
    // Opens an http(s) address with the desktop's browser.
    virtual void OpenWebPage(const std::string& /*address*/) {}
};

void ZVInstallOnlineServices(ZVOnlineServices* services);
ZVOnlineServices& ZVGetOnlineServices();
