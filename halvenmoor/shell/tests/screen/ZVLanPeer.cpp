// One machine of a LAN game played through the program on screen: the
// program starts as halvenmoor starts it (the staged program folder, the
// real display and TCP/IP plug-ins, a fresh profile), and a script plays it
// with SDL input events only. The host hosts a game from the multiplayer
// screen and starts it from the lobby once the other machine has joined;
// the client finds the game in the multiplayer screen's list and joins it.
// Both play for a while, leave the game for the main menu and exit.
//
//   halvenmoor_lan_peer host|client RESULT-FILE
//
// The result file gets one line for each step reached, and "failed: ..."
// for the step that failed. The environment names the program folder
// (CORVANE_GAME_DIR), the profile (CORVANE_REGISTRY_DIR, XDG_CONFIG_HOME),
// the trace (HALVENMOOR_PLAY_TRACE), the plug-in's ports and broadcast
// address, the game seconds to play (ZV_LAN_SECONDS) and a file the client
// writes once it has left the game (ZV_LAN_CLIENT_LEFT), which the host
// waits for before it leaves, and the saved game the host makes halfway
// through on every machine (ZV_LAN_SAVED_GAME), which the client plays on
// after.
//
// With ZV_LAN_CANCEL set, the host cancels its lobby once the other machine
// has joined instead of starting: the client is told so in a message box,
// closes it and is back on the multiplayer screen; both then exit from the
// main menu. With ZV_LAN_CANCEL=client the client cancels instead, and the
// host's lobby frees its row at once.
//
// Exit status: the program's, or 1 when a step failed.

#include <SDL.h>

#include <atomic>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <string>
#include <thread>
#include <vector>

#include "corvane/error/ESError.h"
#include "corvane/thread/TSReadWriteLock.h"
#include "corvane/file/FSFileSpec.h"
#include "corvane/ui/UILBString.h"
#include "corvane/util/UMFastMath.h"
#include "halvenmoor/screens/ZVUILobby.h"
#include "halvenmoor/shell/ZVGameOptions.h"
#include "halvenmoor/shell/ZVScreenStartup.h"
#include "halvenmoor/shell/ZVStartup.h"
#include "halvenmoor/uishell/ZVUserInterface.h"
#include "ScreenHands.h"

using namespace screenhands;

namespace {

constexpr unsigned long kMultiplayer = 30;
// The controls the script uses.
constexpr unsigned long kMainMultiplayerButton = 1;
constexpr unsigned long kMainExitButton = 3;
constexpr unsigned long kHostRadio = 5;
constexpr unsigned long kGamesList = 9;
constexpr unsigned long kStartButton = 10;
constexpr unsigned long kPlayerNameBox = 30;
constexpr unsigned long kLobbyStart = 10;
constexpr unsigned long kLeaveGame = 11;
constexpr unsigned long kLeaveYes = 1;
constexpr unsigned long kSaveScreen = 3;
constexpr unsigned long kMenuSave = 8;
constexpr unsigned long kSaveNameBox = 5;
constexpr unsigned long kSaveButton = 14;
constexpr unsigned long kLobbyCancel = 11;
constexpr unsigned long kMultiplayerMainMenu = 11;
constexpr unsigned long kMessageOk = 1;

// The humans of the lobby, as this machine knows them.
uint32_t LobbyHumans()
{
    TSReadWriteLock* lock = gGameOptions.GetLock();
    if (lock != nullptr) lock->ReadLock();
    uint32_t humans = 0;
    for (const ZVPlayerOptions& record : gGameOptions.mPlayerOptions)
        humans += record.mPlayerType == 1 || record.mPlayerType == 2 ? 1 : 0;
    if (lock != nullptr) lock->ReadUnlock();
    return humans;
}

UILBString* ListOfGames()
{
    UIForm* form = gUIManager != nullptr ? gUIManager->GetCurrentForm() : nullptr;
    return form != nullptr ? dynamic_cast<UILBString*>(form->GetControl(kGamesList)) : nullptr;
}

// A click that opens a form, tried again while the form does not come (the
// other program's window may take the pointer between motion and press).
bool ClickInto(const Player& hands, unsigned long control, unsigned long form, int seconds)
{
    for (int attempt = 0; attempt < 4; ++attempt) {
        if (CurrentForm() == form) break;
        hands.Focus();
        if (ClickControl(hands, control) && WaitForForm(form, seconds / 4 + 1)) return true;
    }
    return WaitForForm(form, 2);
}

bool WaitFor(const std::function<bool()>& done, int seconds)
{
    const auto end = Clock::now() + std::chrono::seconds(seconds);
    while (Clock::now() < end) {
        if (done()) return true;
        Sleep(100);
    }
    return false;
}

// Selects the first line of the games list by clicking it.
bool SelectFirstGame(const Player& hands)
{
    UIForm* form = gUIManager != nullptr ? gUIManager->GetCurrentForm() : nullptr;
    UIControl* list = form != nullptr ? form->GetControl(kGamesList) : nullptr;
    if (list == nullptr) return false;
    const GERectangle& r = list->GetRectangle();
    for (float dy : {10.0f, 6.0f, 16.0f, 22.0f}) {
        hands.Click((r.GetLeft() + r.GetRight()) * 0.5f, r.GetTop() + dy);
        unsigned long index = 0;
        if (ListOfGames() != nullptr && ListOfGames()->GetCurrentSelection(index) == 0) return true;
    }
    return false;
}

} // namespace

int main(int argc, char** argv)
{
    if (argc != 3) {
        std::fprintf(stderr, "usage: halvenmoor_lan_peer host|client RESULT-FILE\n");
        return 1;
    }
    const std::string role = argv[1];
    const bool host = role == "host";
    const char* game = std::getenv("CORVANE_GAME_DIR");
    if (game == nullptr || std::getenv("DISPLAY") == nullptr) return 1;
    const int seconds = std::getenv("ZV_LAN_SECONDS") != nullptr ? std::atoi(std::getenv("ZV_LAN_SECONDS")) : 30;
    const char* clientLeft = std::getenv("ZV_LAN_CLIENT_LEFT");
    // The game the host saves on every machine (none: no save).
    const char* savedGame = std::getenv("ZV_LAN_SAVED_GAME");
    const bool cancel = std::getenv("ZV_LAN_CANCEL") != nullptr;
    const bool clientCancels = cancel && std::string(std::getenv("ZV_LAN_CANCEL")) == "client";

    std::vector<std::string> reached;
    std::string failure;
    std::atomic<bool> stop{false};
    // Only one of the two windows has the display's focus, and an inactive
    // program holds its interface: each program's window is told it has the
    // focus again and again, from the main menu to the exit.
    std::atomic<bool> keepFocus{false};
    std::thread focus([&] {
        Player hands;
        while (!stop) {
            if (keepFocus) hands.Focus();
            Sleep(250);
        }
    });
    std::thread driver([&] {
        Player hands;
        struct QuitOnFailure {
            std::string& failure;
            std::atomic<bool>& keepFocus;
            ~QuitOnFailure()
            {
                keepFocus = false;
                if (!failure.empty() && gUserInterface != nullptr) gUserInterface->PostQuit();
            }
        } quit{failure, keepFocus};
        auto step = [&](bool ok, const char* what) {
            if (!ok && failure.empty()) {
                failure = std::string(what) + " (form " + std::to_string(CurrentForm()) + ", frame at " +
                          std::to_string(gGraphics != nullptr ? gGraphics->GetFrameStartTime() : 0) + ", window flags " +
                          std::to_string(gGameWindow != nullptr ? SDL_GetWindowFlags(gGameWindow->GetOSRepresentation()) : 0);
                if (gRasterizer != nullptr)
                    failure += ", mouse " + std::to_string(gRasterizer->GetMouseScreenLocation().GetX()) + "," +
                               std::to_string(gRasterizer->GetMouseScreenLocation().GetY());
                if (UIForm* form = gUIManager != nullptr ? gUIManager->GetCurrentForm() : nullptr)
                    failure += std::string(", update event ") + (form->GetFormUpdateEvent() != nullptr ? "set" : "none") +
                               ", countdown " + (ZVLobbyIsCountdownRunning() ? "running" : "off") + ", remaining " +
                               std::to_string(dynamic_cast<ZVUIELEUpdate*>(form->GetFormUpdateEvent()) != nullptr
                                                  ? long(dynamic_cast<ZVUIELEUpdate*>(form->GetFormUpdateEvent())->GetRemaining())
                                                  : -1L);
                failure += ")";
            }
            if (ok) reached.push_back(what);
            return ok;
        };
        if (!step(WaitForForm(kMainMenu, 120), "main menu")) return;
        hands.Focus();
        keepFocus = true;
        if (!step(ClickInto(hands, kMainMultiplayerButton, kMultiplayer, 40), "multiplayer")) return;
        if (host) {
            bool hosting = false;
            for (int attempt = 0; attempt < 4 && !hosting; ++attempt) {
                ClickControl(hands, kHostRadio);
                UIForm* form = gUIManager != nullptr ? gUIManager->GetCurrentForm() : nullptr;
                hosting = form != nullptr && form->GetControl(kHostRadio) != nullptr &&
                          form->GetControl(kHostRadio)->GetIsChecked();
            }
            if (!step(hosting, "host mode")) return;
            if (!step(ClickInto(hands, kStartButton, kLobby, 60), "lobby")) return;
            if (const char* opened = std::getenv("ZV_LAN_HOSTING")) std::ofstream(opened) << "hosting\n";
            // The other machine joins; then the countdown and the start.
            if (!step(WaitFor([] { return LobbyHumans() >= 2; }, 120), "joined")) return;
            Sleep(1500);
            if (clientCancels && !step(WaitFor([] { return LobbyHumans() == 1; }, 20), "row freed")) return;
            if (cancel) {
                if (!step(ClickInto(hands, kLobbyCancel, kMultiplayer, 30), "lobby cancelled")) return;
                if (clientLeft != nullptr) WaitFor([&] { return std::ifstream(clientLeft).good(); }, 120);
                if (!step(ClickInto(hands, kMultiplayerMainMenu, kMainMenu, 30), "back to the main menu")) return;
                keepFocus = false;
                Sleep(300);
                step(ClickControl(hands, kMainExitButton), "exit");
                return;
            }
            // The start begins the countdown (two humans), or the loading.
            bool started = false;
            std::string seen;
            for (int attempt = 0; attempt < 4 && !started; ++attempt) {
                UIForm* form = gUIManager != nullptr ? gUIManager->GetCurrentForm() : nullptr;
                UIControl* button = form != nullptr ? form->GetControl(kLobbyStart) : nullptr;
                seen += " button " + std::to_string(button != nullptr ? long(button->GetDisplayMode()) : -1L) + "/" +
                        std::to_string(button != nullptr && button->GetEnabled());
                ClickControl(hands, kLobbyStart);
                started = WaitFor([] { return ZVLobbyIsCountdownRunning() || CurrentForm() != kLobby; }, 3);
            }
            if (!started) failure = "start:" + seen;
            if (!step(started, "start")) return;
        } else {
            // Another name than the host's default one: typed into the box.
            if (!step(ClickControl(hands, kPlayerNameBox), "name box")) return;
            hands.Type("2");
            if (!step(WaitFor([] { return ListOfGames() != nullptr && ListOfGames()->GetLineCount() > 0; }, 120),
                      "game found"))
                return;
            if (!step(SelectFirstGame(hands), "game selected")) return;
            if (!step(ClickInto(hands, kStartButton, kLobby, 60), "lobby")) return;
            if (clientCancels) {
                Sleep(1500);
                if (!step(ClickInto(hands, kLobbyCancel, kMultiplayer, 30), "lobby left")) return;
            } else if (cancel) {
                // The host's cancel shows in a box over the multiplayer screen.
                if (!step(WaitForForm(kMessageBox, 60), "told of the cancel")) return;
                Sleep(500);
                if (!step(ClickInto(hands, kMessageOk, kMultiplayer, 30), "multiplayer again")) return;
            }
            if (cancel) {
                if (clientLeft != nullptr) std::ofstream(clientLeft) << "left\n";
                if (!step(ClickInto(hands, kMultiplayerMainMenu, kMainMenu, 30), "back to the main menu")) return;
                keepFocus = false;
                Sleep(300);
                step(ClickControl(hands, kMainExitButton), "exit");
                return;
            }
        }
        if (!step(WaitForForm(kInGame, 150), "in game")) return;
        // The game runs; now and then the player looks around.
        auto play = [&](int forSeconds) {
            const auto playEnd = Clock::now() + std::chrono::seconds(forSeconds);
            while (Clock::now() < playEnd) {
                hands.Key(host ? SDL_SCANCODE_LEFT : SDL_SCANCODE_RIGHT);
                Sleep(1000);
            }
        };
        auto openMenu = [&] {
            bool menu = false;
            for (int attempt = 0; attempt < 3 && !menu; ++attempt) {
                hands.Key(SDL_SCANCODE_ESCAPE);
                menu = WaitForForm(kInGameMenu, 10);
            }
            return menu;
        };
        if (host && savedGame != nullptr) {
            // Halfway the host saves the game on every machine from the
            // in-game menu's save screen, which holds the game for everyone
            // while it is open; the game goes on after it.
            play(seconds / 2);
            if (!step(openMenu(), "in-game menu to save")) return;
            if (!step(ClickControl(hands, kMenuSave) && WaitForForm(kSaveScreen, 30), "save screen")) return;
            Sleep(500);
            if (!step(ClickControl(hands, kSaveNameBox), "save name")) return;
            Sleep(300);
            hands.Type("lan1");
            if (!step(ClickControl(hands, kSaveButton) && WaitForForm(kInGame, 30) &&
                          WaitFor([&] { return std::ifstream(savedGame).good(); }, 60),
                      "saved everywhere"))
                return;
            play(seconds - seconds / 2);
        } else {
            play(seconds);
            // The client plays on a while after the save.
            if (savedGame != nullptr) {
                WaitFor([&] { return std::ifstream(savedGame).good(); }, 120);
                play(8);
            }
        }
        reached.push_back("played");
        if (host && clientLeft != nullptr)
            WaitFor([&] { return std::ifstream(clientLeft).good(); }, 120);
        if (!step(openMenu(), "in-game menu")) return;
        if (!step(ClickControl(hands, kLeaveGame) && WaitForForm(kMessageBox, 30), "leave question")) return;
        if (!step(ClickControl(hands, kLeaveYes) && WaitForForm(kMainMenu, 60), "back to the main menu")) return;
        if (!host && clientLeft != nullptr) std::ofstream(clientLeft) << "left\n";
        keepFocus = false;
        Sleep(300);
        step(ClickControl(hands, kMainExitButton), "exit");
    });
    const int result = RunStagedProgram(game, "", 230, stop, driver, {&focus});
    std::ofstream out(argv[2]);
    for (const std::string& line : reached) out << line << "\n";
    if (!failure.empty()) out << "failed: " << failure << "\n";
    return failure.empty() ? result : 1;
}
