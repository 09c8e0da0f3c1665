// One player of the online service played through the program on screen:
// the program starts as halvenmoor starts it (the staged program folder, a
// fresh profile whose settings name the lobby server and the authority its
// certificate is checked against), and a script plays it with SDL input
// events only. From the main menu it goes to the multiplayer screen and the
// online service's log-on form, creates an account there (its e-mail, the
// password twice, the nickname, the agreement ticked), which signs in at
// once; it chooses its one nickname, enters the first group room from the
// welcome form and so reaches the chat lobby.
//
//   halvenmoor_online_peer A|B|D RESULT-FILE
//
// With ZV_ONLINE_VARIANT set, the game of two is played without the chat,
// the whispers and the buddies before it, and ended as the variant says:
// "nat" as below, both programs on the address CORVANE_LANWARD_BIND_ADDRESS
// gives them; "client-killed": once B has played ten game seconds
// ("B-played") the test kills it and says so ("B-killed"), and A waits for
// B's player to be dropped, plays on five game seconds and leaves;
// "host-resigns": A resigns after ten game seconds ("A-left"), B waits to
// have won ("B-won"), and both leave; "automatch": both start a search from
// the welcome form (A first, "<role>-searching" once its waiting form
// shows), are matched and reach the game, where B resigns after its
// resignation time (below), at least twenty game seconds; A, the host, has
// won and leaves to its post-game summary; "automatch-nat": the same from
// the addresses CORVANE_LANWARD_BIND_ADDRESS gives, where B negotiates its
// way to A.
//
// With ZV_ONLINE_HOST_LOSS set, three programs play a game whose host is
// lost instead (see HostLossScript below); D is the third player.
//
// Player A then says a line in the room once B is there; B waits for the
// line in its chat box. B whispers "hi" to A ("/w PeerAnna hi"), which A's
// chat box shows in the private colour. C (the test's client, whom A
// ignores) then whispers to A and speaks in the room; B waits for C's line
// and says one of its own after it, which A shows, and A's chat box holds
// nothing of C's. A asks B to be buddies from the menu on B's line of the
// room's list; B agrees on the request form that comes, and A's buddy list
// shows B on line. A hosts a game of two with the password "AbC" from
// the create-game form and waits in the game's lobby for B, who selects the
// game in the chat lobby's list, joins it and types "ABC" on the password
// form; once B is in A's lobby A starts, and both wait to be in the game.
// After thirty seconds of game time (ZV_ONLINE_RESIGN_SECONDS, when set,
// gives another time) B resigns from the in-game menu, and A has
// won; both leave the game from the menu. A's post-game summary stays
// until its Exit, which takes A back to the chat lobby.
// The two tell each other their progress by files of a folder
// (ZV_ONLINE_EXCHANGE): "<role>-lobby" once in the chat lobby, "B-heard"
// once B's chat box shows A's line, "B-whispered" once B's whisper is sent,
// "B-asked" once B's request form shows, "B-agreed" once B has agreed,
// "A-hosting" once A's game lobby is open, "<role>-game-lobby" once a
// joiner of the game of three has its game lobby open, "<role>-in-game"
// once in the game, "B-left" once B has resigned. Both then quit.
//
// With ZV_ONLINE_SHOTS naming a folder, each program keeps a picture of its
// window there at each step a player would look at (kShotSteps), as
// "online-<role>-<step>.bmp", the step's words joined by "-".
//
// The result file gets one line for each step reached, and "failed: ..."
// for the step that failed. The environment names the program folder
// (CORVANE_GAME_DIR), the profile (CORVANE_REGISTRY_DIR, XDG_CONFIG_HOME)
// and the trace (HALVENMOOR_PLAY_TRACE).
//
// Exit status: the program's, or 1 when a step failed.

#include <SDL.h>

#include <algorithm>
#include <atomic>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <string>
#include <thread>
#include <vector>

#include "corvane/thread/TSReadWriteLock.h"
#include "corvane/ui/UIComboBox.h"
#include "corvane/ui/UIEditBox.h"
#include "corvane/ui/UILBString.h"
#include "corvane/ui/UITextLabel.h"
#include "corvane/ui/UITextObject.h"
#include "halvenmoor/screens/ZVScreenEvents.h"
#include "halvenmoor/screens/ZVUIOnlineGames.h"
#include "halvenmoor/tables/ZVGameOptions.h"
#include "halvenmoor/screens/ZVUIOnlineAccounts.h"
#include "halvenmoor/screens/ZVUIOnlineBuddies.h"
#include "halvenmoor/screens/ZVUIOnlineLobby.h"
#include "halvenmoor/screens/ZVUIOnlineSignIn.h"
#include "halvenmoor/players/ZVPlayer.h"
#include "halvenmoor/world/ZVWorld.h"
#include "halvenmoor/screens/ZVUIInGameMenu.h"
#include "halvenmoor/shell/ZVGameSetup.h"
#include "halvenmoor/simulation/ZVPhysics.h"
#include "halvenmoor/uishell/ZVNetworkSession.h"
#include "halvenmoor/uishell/ZVUserInterface.h"
#include "halvenmoor/comms/ZVClient.h"
#include "halvenmoor/comms/ZVServer.h"
#include "ScreenHands.h"
#include "ZVPeerProgram.h"

using namespace screenhands;

namespace {

constexpr unsigned long kMultiplayer = 30;
constexpr unsigned long kMainMultiplayerButton = 1;
constexpr unsigned long kMultiplayerOnlineButton = 2;
constexpr unsigned long kLobbyStart = 10;
// The local player's quit state once its game is decided.
constexpr int32_t kWon = 1, kLost = 2;
// The game time a player plays before the test acts on it (kills it, or
// the host resigns).
constexpr uint32_t kPlayedMs = 10u * 1000u;
// The game time B plays before it resigns: thirty seconds, or the seconds
// ZV_ONLINE_RESIGN_SECONDS gives (1 to 600), which a test short of time
// sets.
uint32_t ResignMs()
{
    const char* text = std::getenv("ZV_ONLINE_RESIGN_SECONDS");
    const unsigned long seconds = text != nullptr ? std::strtoul(text, nullptr, 10) : 0;
    return (seconds >= 1 && seconds <= 600 ? uint32_t(seconds) : 30u) * 1000u;
}
// A private line as the chat box holds it: the sender's nickname, then the
// text in red (the white after it ends the line, which keeps no tag that
// no text follows).
constexpr const char* kWhisperShown = "PeerBodo (private): /r255/g0/b0#hi";
// B's line in the buddy list: the online mark, then the nick in white.
constexpr const char* kBodoOnline = "but_xGamespy_OnlineT]/r255/g255/b255#PeerBodo";
constexpr long kMenuAskToBeBuddies = 34396;
// A's game in the chat lobby's list: the password's mark before the name,
// and the players column's "1/2" (one player in a game of two).
constexpr const char* kProtectedGameOfTwo = "/t[textures\\Password]  ";
constexpr const char* kOneOfTwo = "#1/2/";
// The post-game summary's Exit button.
constexpr unsigned long kPostGameExit = 41;
constexpr const char* kAfterCarl = "Bodo speaks again";
// The control the last click into a form aimed at.
unsigned long gLastControl = 0;

bool WaitUntil(const std::function<bool()>& done, int seconds)
{
    const auto end = Clock::now() + std::chrono::seconds(seconds);
    while (Clock::now() < end) {
        if (done()) return true;
        Sleep(100);
    }
    return done();
}

// A click that opens a form, tried again while the form does not come (the
// other program's window may take the pointer between motion and press).
bool ClickInto(const Player& hands, unsigned long control, unsigned long form, int seconds)
{
    for (int attempt = 0; attempt < 4; ++attempt) {
        if (CurrentForm() == form) return true;
        hands.Focus();
        gLastControl = control;
        if (ClickControl(hands, control) && WaitForForm(form, seconds / 4 + 1)) return true;
    }
    return WaitForForm(form, 2);
}

UIControl* ControlOfCurrentForm(unsigned long index)
{
    UIForm* form = gUIManager != nullptr ? gUIManager->GetCurrentForm() : nullptr;
    return form != nullptr ? form->GetControl(index) : nullptr;
}

// The text a box of the current form holds, read while the interface holds
// still (an edit box's text, a label's unparsed text).
std::string TextOf(unsigned long index)
{
    UIManager* manager = gUIManager;
    if (manager == nullptr) return {};
    manager->LockUIForCopyData();
    std::string text;
    UIControl* control = ControlOfCurrentForm(index);
    if (auto* box = dynamic_cast<UIEditBox*>(control)) {
        UWideString all;
        box->GetAllText(all);
        text = static_cast<const char*>(all);
    } else if (auto* label = dynamic_cast<UITextLabel*>(control); label != nullptr && label->GetTextObject() != nullptr) {
        UWideString all;
        label->GetTextObject()->GetUnparsedText(all);
        text = static_cast<const char*>(all);
    }
    manager->UnlockUIForCopyData();
    return text;
}

unsigned long LineCount(unsigned long index)
{
    auto* list = dynamic_cast<UILBString*>(ControlOfCurrentForm(index));
    return list != nullptr ? list->GetLineCount() : 0;
}

bool LineSelected(unsigned long index)
{
    auto* list = dynamic_cast<UILBString*>(ControlOfCurrentForm(index));
    unsigned long line = 0;
    return list != nullptr && list->GetCurrentSelection(line) == 0;
}

// Clicks the first line of a list box of the current form until it is
// selected.
bool SelectFirstLine(const Player& hands, unsigned long index)
{
    UIControl* list = ControlOfCurrentForm(index);
    if (list == nullptr) return false;
    const GERectangle r = list->GetRectangle();
    for (float dy : {8.0f, 5.0f, 12.0f, 16.0f}) {
        hands.Focus();
        hands.Click(r.GetLeft() + 30.0f, r.GetTop() + dy);
        if (WaitUntil([&] { return LineSelected(index); }, 2)) return true;
    }
    return false;
}

// Clicks an edit box of the current form and types the text into it; the
// box holds exactly that text after.
bool TypeInto(const Player& hands, unsigned long index, const std::string& text)
{
    for (int attempt = 0; attempt < 3; ++attempt) {
        hands.Focus();
        if (!ClickControl(hands, index)) return false;
        Sleep(300);
        if (!TextOf(index).empty()) continue;
        hands.Type(text.c_str());
        if (WaitUntil([&] { return TextOf(index) == text; }, 3)) return true;
    }
    return TextOf(index) == text;
}

// Chooses a line of a combo box of the current form as a hand does it in
// one stroke: pressed on the box, the list opens; the pointer is carried
// down to the line and let go there. The box shows that line after.
bool ChooseLine(const Player& hands, unsigned long control, unsigned long line)
{
    auto* combo = dynamic_cast<UIComboBox*>(ControlOfCurrentForm(control));
    if (combo == nullptr || combo->GetListBox() == nullptr) return false;
    for (int attempt = 0; attempt < 3; ++attempt) {
        float x = 0, y = 0;
        if (!ControlCentre(control, x, y)) break;
        hands.Focus();
        if (!hands.MoveTo(x, y)) continue;
        Sleep(100);
        hands.Button(SDL_BUTTON_LEFT, true);
        for (int waited = 0; waited < 20 && !combo->GetIsListBoxOpen(); ++waited) Sleep(100);
        if (!combo->GetIsListBoxOpen() || combo->GetListBox()->GetLineCount() <= line) {
            hands.Button(SDL_BUTTON_LEFT, false);
            Sleep(300);
            continue;
        }
        const GERectangle r = combo->GetListBox()->GetRectangle();
        const float height = static_cast<float>(combo->GetListBox()->GetLineHeight());
        const float lineY = r.GetTop() + height * (static_cast<float>(line) + 0.5f) + 1.0f;
        hands.MoveTo((r.GetLeft() + r.GetRight()) * 0.5f, lineY);
        Sleep(200);
        hands.Button(SDL_BUTTON_LEFT, false);
        Sleep(300);
        unsigned long chosen = 0;
        if (combo->GetCurrentSelection(chosen) == 0 && chosen == line) return true;
    }
    return false;
}

// The humans of the game lobby's set-up, as this machine knows them.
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

// The first line of a list box of the current form whose mark-up source
// holds `text`.
bool FindLine(unsigned long index, const std::string& text, unsigned long& found)
{
    UIManager* manager = gUIManager;
    if (manager == nullptr) return false;
    manager->LockUIForCopyData();
    std::vector<std::string> lines;
    if (auto* list = dynamic_cast<UILBString*>(ControlOfCurrentForm(index)))
        for (const UITOLine& line : list->GetDataArray()) lines.emplace_back(static_cast<const char*>(line.GetSourceText()));
    manager->UnlockUIForCopyData();
    for (unsigned long i = 0; i < lines.size(); ++i)
        if (lines[i].find(text) != std::string::npos) {
            found = i;
            return true;
        }
    return false;
}

// Clicks the middle of a line of a list box of the current form.
bool ClickLine(const Player& hands, unsigned long index, unsigned long line, Uint8 button)
{
    auto* list = dynamic_cast<UILBString*>(ControlOfCurrentForm(index));
    if (list == nullptr) return false;
    const GERectangle r = list->GetTextRectangle();
    const float y = r.GetTop() + static_cast<float>(list->GetLineHeight()) * (static_cast<float>(line) + 0.5f);
    hands.Focus();
    return hands.Click(r.GetLeft() + 20.0f, y, button);
}

uint32_t GameMs()
{
    const ZVPhysics* physics = ZVGetPlaySimulation();
    return physics != nullptr ? physics->GetGameTimeMs() : 0;
}

bool OpenInGameMenu(const Player& hands)
{
    for (int attempt = 0; attempt < 3; ++attempt) {
        hands.Focus();
        hands.Key(SDL_SCANCODE_ESCAPE);
        if (WaitForForm(kInGameMenu, 10)) return true;
    }
    return false;
}

// Leaves the game from the in-game menu, the question answered yes: the
// game's form goes.
bool LeaveTheGame(const Player& hands)
{
    if (!OpenInGameMenu(hands)) return false;
    gLastControl = kzvMenuLeave;
    if (!ClickInto(hands, kzvMenuLeave, kMessageBox, 20)) return false;
    gLastControl = 1;
    for (int attempt = 0; attempt < 3 && CurrentForm() == kMessageBox; ++attempt) {
        hands.Focus();
        ClickControl(hands, 1);
        Sleep(1000);
    }
    const bool left = WaitUntil([] { return CurrentForm() != kInGame && CurrentForm() != kMessageBox; }, 30);
    std::fprintf(stderr, "!left the game to form %lu\n", CurrentForm());
    return left;
}

int32_t LocalQuitState()
{
    TSReadWriteLock* lock = gWorld.GetLock();
    if (lock != nullptr) lock->ReadLock();
    const auto* local = dynamic_cast<const ZVPlayer*>(gWorld.GetPlayer(gWorld.mLocalPlayer));
    const int32_t state = local != nullptr ? local->GetQuitState() : 0;
    if (lock != nullptr) lock->ReadUnlock();
    return state;
}

// The communication slot that controls a player of the world (255: none).
uint8_t PlayerSlot(uint32_t index)
{
    TSReadWriteLock* lock = gWorld.GetLock();
    if (lock != nullptr) lock->ReadLock();
    const RTSPlayer* player = gWorld.GetPlayer(index);
    const uint8_t slot = player != nullptr ? player->GetControllingSlot() : 0;
    if (lock != nullptr) lock->ReadUnlock();
    return slot;
}

// Resigns from the in-game menu, the question answered yes; the local
// player has quit after.
bool Resign(const Player& hands)
{
    if (!OpenInGameMenu(hands)) return false;
    gLastControl = kzvMenuResign;
    if (!ClickInto(hands, kzvMenuResign, kMessageBox, 20)) return false;
    gLastControl = 1;
    for (int attempt = 0; attempt < 3 && CurrentForm() == kMessageBox; ++attempt) {
        hands.Focus();
        ClickControl(hands, 1);
        Sleep(1000);
    }
    return WaitUntil([] { return LocalQuitState() != 0; }, 20);
}

bool Shown(unsigned long index)
{
    UIControl* control = ControlOfCurrentForm(index);
    return control != nullptr && control->GetDisplayMode() != 0;
}

// What the last click aimed at looked like, for a step that failed.
std::string Note()
{
    UIControl* control = ControlOfCurrentForm(gLastControl);
    if (control == nullptr) return ", control " + std::to_string(gLastControl) + " missing";
    const GERectangle& r = control->GetRectangle();
    std::string note = ", control " + std::to_string(gLastControl) + " shown " + std::to_string(control->GetDisplayMode()) +
                       " enabled " + std::to_string(control->GetEnabled()) + " bound " +
                       std::to_string(control->GetTriggerEvent(kzvTriggerReleased) != nullptr) + " at " +
                       std::to_string(r.GetLeft()) + "," + std::to_string(r.GetTop()) + "-" + std::to_string(r.GetRight()) +
                       "," + std::to_string(r.GetBottom());
    if (gRasterizer != nullptr)
        note += ", mouse " + std::to_string(gRasterizer->GetMouseScreenLocation().GetX()) + "," +
                std::to_string(gRasterizer->GetMouseScreenLocation().GetY());
    // The shown controls under the control's centre.
    UIForm* form = gUIManager != nullptr ? gUIManager->GetCurrentForm() : nullptr;
    const float x = (r.GetLeft() + r.GetRight()) * 0.5f, y = (r.GetTop() + r.GetBottom()) * 0.5f;
    for (unsigned long i = 0; form != nullptr && i < form->GetControlCount(); ++i) {
        UIControl* other = form->GetControl(i);
        if (other == nullptr || other->GetDisplayMode() == 0) continue;
        const GERectangle& o = other->GetRectangle();
        if (o.GetLeft() <= x && x <= o.GetRight() && o.GetTop() <= y && y <= o.GetBottom()) note += " under " + std::to_string(i);
    }
    return note;
}

// The steps a picture is kept at: the forms as they come and what the
// player sees happen on them. The log-on form, the welcome form with its
// room chosen and the chat lobby with both players listed are compared
// with reference pictures by the test; a settled form is what they show.
const char* const kShotSteps[] = {
    "log-on form",    "account typed",     "nickname selected",     "room selected",
    "chat lobby",     "B listed",          "A's line heard",        "B's whisper shown",
    "nothing of C's shown", "buddy request", "B online among buddies", "password typed",
    "game listed",    "password form",     "game lobby",            "in game",
    "won",            "resigned",          "post-game summary",
};
// A moment for the form to settle before its picture: longer for the
// compared ones (their lists fill in after the form comes).
constexpr int kShotSettleMs = 300, kComparedShotSettleMs = 1500;

bool Compared(const std::string& what) { return what == "log-on form" || what == "room selected" || what == "B listed"; }

bool KeptAt(const std::string& what)
{
    return std::find(std::begin(kShotSteps), std::end(kShotSteps), what) != std::end(kShotSteps);
}

// A picture of the window's next frame, written by the program's own
// screenshot into a fresh folder and kept as `to`.
void KeepWindowPicture(const std::string& folder, const std::string& to)
{
    static ZVScreenCaptureRequest request;
    if (gGraphicsThread == nullptr) return;
    std::error_code error;
    std::filesystem::remove_all(folder, error);
    std::filesystem::create_directories(folder, error);
    ShotsInto(folder);
    gGraphicsThread->PostTakeScreenshot(&request);
    const std::filesystem::path shot = std::filesystem::path(folder) / "ZV000.bmp";
    uintmax_t size = 0;
    WaitUntil(
        [&] {
            std::error_code code;
            const uintmax_t now = std::filesystem::file_size(shot, code);
            const bool settled = !code && now > 54 && now == size;
            size = code ? 0 : now;
            return settled;
        },
        10);
    std::filesystem::rename(shot, to, error);
    std::filesystem::remove_all(folder, error);
}

std::string ShotName(const std::string& role, const std::string& what)
{
    std::string name = "online-" + role + "-";
    for (char c : what) {
        if ((c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9')) name += c;
        else if ((c == ' ' || c == '-') && name.back() != '-') name += '-';
    }
    return name + ".bmp";
}

// What this machine's connection is once its game has gone on after the
// host's loss: "host" for the new host, "client" for a machine that came
// back to it, empty while neither (still migrating, or alone).
std::string MigratedAs()
{
    ZVCommunications& c = ZVGetCommunications();
    if (auto* host = dynamic_cast<ZVServer*>(c.mObject); host != nullptr && host->GetWasMigrated()) return "host";
    if (auto* client = dynamic_cast<ZVClient*>(c.mObject);
        client != nullptr && client->GetWasMigrated() && !client->GetIsMigrating() && !client->GetIsReconnecting())
        return "client";
    return {};
}

} // namespace

int main(int argc, char** argv)
{
    const char* game = PeerProgramFolder(argc, "halvenmoor_online_peer A|B|D RESULT-FILE");
    const char* exchangeDir = std::getenv("ZV_ONLINE_EXCHANGE");
    if (game == nullptr || exchangeDir == nullptr) return 1;
    const std::string role = argv[1];
    const bool a = role == "A";
    const std::string exchange = exchangeDir;
    auto marked = [&](const std::string& name) { return std::ifstream(exchange + "/" + name).good(); };
    auto mark = [&](const std::string& name) { std::ofstream(exchange + "/" + name) << name << "\n"; };
    const bool d = role == "D";
    const bool hostLoss = std::getenv("ZV_ONLINE_HOST_LOSS") != nullptr;
    // ZV_ONLINE_VARIANT: the game of two without the chat steps before it,
    // played on the address CORVANE_LANWARD_BIND_ADDRESS gives ("nat"),
    // B's program killed mid-game ("client-killed"), A resigning
    // ("host-resigns"), or the two met through automatch ("automatch", or
    // "automatch-nat" on the addresses CORVANE_LANWARD_BIND_ADDRESS gives).
    const char* variantText = std::getenv("ZV_ONLINE_VARIANT");
    const std::string ending = variantText != nullptr ? variantText : "";
    const bool chatting = ending.empty();
    const std::string nick = a ? "PeerAnna" : d ? "PeerDora" : "PeerBodo";
    const std::string email = a ? "anna@example.org" : d ? "dora@example.org" : "bodo@example.org";
    const std::string password = a ? "Pass-A1" : d ? "Pass-D4" : "Pass-B2";
    const std::string said = "good day from Anna";

    std::vector<std::string> reached;
    std::string failure;
    std::atomic<bool> keepFocus{false};
    const auto script = [&] {
        Player hands;
        const char* shots = std::getenv("ZV_ONLINE_SHOTS");
        auto step = [&](bool ok, const std::string& what) {
            if (!ok && failure.empty()) failure = what + " (form " + std::to_string(CurrentForm()) + Note() + ")";
            if (ok) reached.push_back(what);
            if (ok && shots != nullptr && KeptAt(what)) {
                Sleep(Compared(what) ? kComparedShotSettleMs : kShotSettleMs);
                KeepWindowPicture(exchange + "/" + role + "-shot", std::string(shots) + "/" + ShotName(role, what));
            }
            return ok;
        };
        auto run = [&] {
            if (!step(WaitForForm(kMainMenu, 120), "main menu")) return;
            hands.Focus();
            keepFocus = true;
            if (!step(ClickInto(hands, kMainMultiplayerButton, kMultiplayer, 40), "multiplayer")) return;
            if (!step(ClickInto(hands, kMultiplayerOnlineButton, kzvFormOnlineLogon, 40), "log-on form")) return;
            if (!step(ClickInto(hands, kzvLogonCreateAccountButton, kzvFormOnlineCreateAccount, 40), "account form"))
                return;
            if (!step(TypeInto(hands, kzvAccountEmail, email) && TypeInto(hands, kzvAccountPassword, password) &&
                          TypeInto(hands, kzvAccountConfirm, password) && TypeInto(hands, kzvAccountNick, nick),
                      "account typed"))
                return;
            bool agreed = false;
            for (int attempt = 0; attempt < 3 && !agreed; ++attempt) {
                ClickControl(hands, kzvAccountAgreement);
                agreed = WaitUntil(
                    [] {
                        UIControl* box = ControlOfCurrentForm(kzvAccountAgreement);
                        return box != nullptr && box->GetIsChecked();
                    },
                    2);
            }
            if (!step(agreed, "agreement ticked")) return;
            // The new account signs in at once: the nickname form follows.
            if (!step(ClickInto(hands, kzvAccountOk, kzvFormOnlineNickname, 40), "signed in")) return;
            if (!step(WaitUntil([] { return LineCount(kzvNicknameList) == 1; }, 20) &&
                          SelectFirstLine(hands, kzvNicknameList),
                      "nickname selected"))
                return;
            if (!step(ClickInto(hands, kzvNicknameChooseButton, kzvFormOnlineWelcome, 40), "welcome form")) return;
            // Automatch: both choose the welcome form's preferences as
            // they stand (the same on two fresh profiles) and start the
            // search there. A searches first, so A hosts: the waiting form
            // gives way to the game's lobby, whose game starts by itself
            // once both seats are taken. B resigns after twenty game
            // seconds.
            if (ending == "automatch" || ending == "automatch-nat") {
                if (!step(WaitUntil([] { return Shown(kzvWelcomeStartAutomatch); }, 20) &&
                              ClickInto(hands, kzvWelcomeStartAutomatch, kzvFormOnlineAutomatchWait, 40),
                          "automatch form"))
                    return;
                mark(role + "-searching");
                if (!step(WaitUntil([] { return CurrentForm() != kzvFormOnlineAutomatchWait; }, 90), "matched")) return;
                if (!step(WaitForForm(kInGame, 120), "in game")) return;
                mark(role + "-in-game");
                const std::string other = a ? "B" : "A";
                if (!step(WaitUntil([&] { return marked(other + "-in-game"); }, 60), other + " in game")) return;
                if (a) {
                    if (!step(WaitUntil([&] { return marked("B-left"); }, 90), "B resigned")) return;
                    if (!step(WaitUntil([] { return LocalQuitState() == kWon; }, 20), "won")) return;
                    // B, out of the game, is gone before its host: a
                    // resigned player still watching would rightly wait
                    // for a new host when the host leaves first.
                    WaitUntil([&] { return marked("B-out"); }, 30);
                    Sleep(1000);
                    if (!step(LeaveTheGame(hands), "left the game")) return;
                    if (!step(WaitForForm(kzvFormPostGame, 20), "post-game summary")) return;
                    Sleep(1000);
                    return;
                }
                // Long enough for the host to compare many checksums.
                const uint32_t resignAt = std::max(2 * kPlayedMs, ResignMs());
                if (!step(WaitUntil([&] { return GameMs() >= resignAt; }, 50 + int(resignAt / 500)), "played a while")) return;
                if (!step(Resign(hands) && LocalQuitState() == kLost, "resigned")) return;
                mark("B-left");
                Sleep(1000);
                if (!step(LeaveTheGame(hands), "left the game")) return;
                mark("B-out");
                Sleep(1000);
                return;
            }
            if (!step(WaitUntil([] { return LineCount(kzvWelcomeRoomList) >= 1; }, 30) &&
                          SelectFirstLine(hands, kzvWelcomeRoomList),
                      "room selected"))
                return;
            if (!step(ClickInto(hands, kzvWelcomeJoinButton, kzvFormOnlineLobby, 40), "chat lobby")) return;
            mark(role + "-lobby");
            // The game of three whose host is lost: A hosts it, B and D
            // join it from the chat lobby's list (each join's way
            // negotiated through the service), and all three play. Once
            // B and D have played ten game seconds ("<role>-played"), the
            // test kills A's program and says so ("A-killed"); B and D then
            // wait until their game has gone on ten game seconds more, one
            // hosting it, the other back in it as its client, and write
            // which they are to "<role>.migrated". Each quits once both are
            // done ("<role>-done").
            if (hostLoss) {
                if (a) {
                    if (!step(WaitUntil([&] { return marked("B-lobby") && marked("D-lobby"); }, 200), "B and D in the lobby"))
                        return;
                    if (!step(ClickInto(hands, kzvLobbyHostButton, kzvFormOnlineCreateGame, 40), "create-game form")) return;
                    if (TextOf(kzvCreateGameName).empty() &&
                        !step(TypeInto(hands, kzvCreateGameName, "Anna's game"), "game named"))
                        return;
                    // The lines offer 8 players down to 2.
                    if (!step(ChooseLine(hands, kzvCreateGameMaxPlayers, 5), "three players")) return;
                    if (!step(ClickInto(hands, kzvCreateGameCreate, kLobby, 60), "game lobby")) return;
                    mark("A-hosting");
                    // Started once both have their game lobby open, not
                    // after a pause a slow machine may overrun.
                    const auto joined = [&] {
                        return LobbyHumans() >= 3 && marked("B-game-lobby") && marked("D-game-lobby");
                    };
                    if (!step(WaitUntil(joined, 200), "B and D joined")) return;
                    if (!step(ClickInto(hands, kLobbyStart, kInGame, 120), "in game")) return;
                    mark("A-in-game");
                    // Played until the test kills this program.
                    WaitUntil([&] { return marked("A-killed"); }, 400);
                    return;
                }
                if (!step(WaitUntil([&] { return marked("A-hosting"); }, 300), "A hosting")) return;
                if (!step(WaitUntil([] { return LineCount(kzvLobbyGameList) >= 1; }, 60) &&
                              SelectFirstLine(hands, kzvLobbyGameList),
                          "game selected"))
                    return;
                if (!step(ClickInto(hands, kzvLobbyJoinButton, kLobby, 60), "game lobby")) return;
                mark(role + "-game-lobby");
                if (!step(WaitForForm(kInGame, 200), "in game")) return;
                mark(role + "-in-game");
                if (!step(WaitUntil([] { return GameMs() >= kPlayedMs; }, 120), "played a while")) return;
                mark(role + "-played");
                if (!step(WaitUntil([&] { return marked("A-killed"); }, 120), "A killed")) return;
                const uint32_t atLoss = GameMs();
                // The loss is noticed after the host's silence, the way
                // back is negotiated, and the game goes on.
                int noted = 0;
                if (!step(WaitUntil(
                              [&] {
                                  // What the connection is meanwhile, once every five seconds.
                                  if (++noted % 50 == 0) {
                                      ZVCommunications& c = ZVGetCommunications();
                                      auto* host = dynamic_cast<ZVServer*>(c.mObject);
                                      auto* client = dynamic_cast<ZVClient*>(c.mObject);
                                      std::fprintf(stderr, "!at %u ms: %s%s%s\n", GameMs(),
                                                   host != nullptr ? "host" : client != nullptr ? "client" : "none",
                                                   client != nullptr && client->GetIsMigrating() ? " migrating" : "",
                                                   client != nullptr && client->GetIsReconnecting() ? " reconnecting" : "");
                                  }
                                  return GameMs() >= atLoss + kPlayedMs;
                              },
                              240),
                          "played on"))
                    return;
                std::string as;
                if (!step(WaitUntil([&] { return !(as = MigratedAs()).empty(); }, 30), "migrated")) return;
                std::ofstream(exchange + "/" + role + ".migrated") << as << "\n";
                mark(role + "-done");
                const std::string other = d ? "B" : "D";
                WaitUntil([&] { return marked(other + "-done"); }, 120);
                Sleep(2000);
                return;
            }
            if (a) {
                if (!step(WaitUntil([&] { return marked("B-lobby"); }, 120), "B in the lobby")) return;
                // B's program has joined the room: its name is listed here.
                if (!step(WaitUntil([] { return LineCount(kzvLobbyPlayerList) >= 2; }, 30), "B listed")) return;
                // The chat, the whispers and the buddies: the plain game only.
                if (chatting) {
                    if (!step(TypeInto(hands, kzvLobbyChatLine, said), "line typed")) return;
                    hands.Key(SDL_SCANCODE_RETURN);
                    // Sent, the line leaves the box.
                    if (!step(WaitUntil([] { return TextOf(kzvLobbyChatLine).empty(); }, 20), "line sent")) return;
                    if (!step(WaitUntil([&] { return marked("B-heard"); }, 60), "B heard it")) return;
                    // B's whisper: its nickname, then the text in the private colour.
                    if (!step(WaitUntil([] { return TextOf(kzvLobbyChatBox).find(kWhisperShown) != std::string::npos; }, 30),
                              "B's whisper shown"))
                        return;
                    // B speaks once it has heard C, so C's lines reached this
                    // program before B's.
                    if (!step(WaitUntil([] { return TextOf(kzvLobbyChatBox).find(kAfterCarl) != std::string::npos; }, 60),
                              "B's line after C's shown"))
                        return;
                    const std::string box = TextOf(kzvLobbyChatBox);
                    if (!step(box.find("Carl") == std::string::npos, "nothing of C's shown")) return;
                    // B is asked to be a buddy from the menu on B's line; once B
                    // has agreed, the buddy list shows B online.
                    unsigned long bodo = 0;
                    if (!step(WaitUntil([&] { return FindLine(kzvLobbyPlayerList, "PeerBodo", bodo); }, 20), "B's line found"))
                        return;
                    const std::string ask = static_cast<const char*>(ZVScreenText(kMenuAskToBeBuddies));
                    bool asked = false;
                    for (int attempt = 0; attempt < 3 && !asked; ++attempt) {
                        ClickLine(hands, kzvLobbyPlayerList, bodo, SDL_BUTTON_RIGHT);
                        unsigned long line = 0;
                        if (!WaitUntil([&] { return Shown(kzvLobbyPlayerMenu) && FindLine(kzvLobbyPlayerMenu, ask, line); }, 3))
                            continue;
                        Sleep(300);
                        ClickLine(hands, kzvLobbyPlayerMenu, line, SDL_BUTTON_LEFT);
                        asked = WaitUntil([&] { return marked("B-asked"); }, 10);
                    }
                    if (!step(asked, "buddy asked")) return;
                    // The request's "sent" message stands over the lobby until
                    // it is closed.
                    if (!step(WaitUntil([] { return CurrentForm() == kzvFormOnlineMessage; }, 20), "request sent shown"))
                        return;
                    if (!step(ClickInto(hands, kzvOnlineMessageClose, kzvFormOnlineLobby, 20), "message closed")) return;
                    if (!step(WaitUntil([&] { return marked("B-agreed"); }, 30), "B agreed")) return;
                    bool listed = false;
                    for (int attempt = 0; attempt < 3 && !listed; ++attempt) {
                        gLastControl = kzvLobbyBuddiesMode;
                        ClickControl(hands, kzvLobbyBuddiesMode);
                        listed = WaitUntil([&] { return FindLine(kzvLobbyPlayerList, kBodoOnline, bodo); }, 8);
                    }
                    if (!step(listed, "B online among buddies")) return;
                    bool rooms = false;
                    for (int attempt = 0; attempt < 3 && !rooms; ++attempt) {
                        gLastControl = kzvLobbyRoomsMode;
                        ClickControl(hands, kzvLobbyRoomsMode);
                        rooms = WaitUntil([&] { return FindLine(kzvLobbyPlayerList, "PeerAnna", bodo); }, 5);
                    }
                    if (!step(rooms, "room's players again")) return;
                }
                // A game of two with a password, hosted from the chat lobby.
                if (!step(ClickInto(hands, kzvLobbyHostButton, kzvFormOnlineCreateGame, 40), "create-game form")) return;
                if (TextOf(kzvCreateGameName).empty() && !step(TypeInto(hands, kzvCreateGameName, "Anna's game"), "game named"))
                    return;
                // The lines offer 8 players down to 2.
                if (!step(ChooseLine(hands, kzvCreateGameMaxPlayers, 6), "two players")) return;
                bool checked = false;
                for (int attempt = 0; attempt < 3 && !checked; ++attempt) {
                    ClickControl(hands, kzvCreateGamePasswordCheck);
                    checked = WaitUntil(
                        [] {
                            UIControl* box = ControlOfCurrentForm(kzvCreateGamePasswordCheck);
                            return box != nullptr && box->GetIsChecked();
                        },
                        2);
                }
                if (!step(checked && TypeInto(hands, kzvCreateGamePassword, "AbC"), "password typed")) return;
                if (!step(ClickInto(hands, kzvCreateGameCreate, kLobby, 60), "game lobby")) return;
                mark("A-hosting");
                if (!step(WaitUntil([] { return LobbyHumans() >= 2; }, 120), "B joined")) return;
                Sleep(1500);
                if (!step(ClickInto(hands, kLobbyStart, kInGame, 120), "in game")) return;
                mark("A-in-game");
                if (!step(WaitUntil([&] { return marked("B-in-game"); }, 120), "B in game")) return;
                // A resigns after ten game seconds and leaves: the game is
                // B's, decided on this machine, which reports it.
                if (ending == "host-resigns") {
                    if (!step(WaitUntil([] { return GameMs() >= kPlayedMs; }, 60), "played a while")) return;
                    if (!step(Resign(hands) && LocalQuitState() == kLost, "resigned")) return;
                    mark("A-left");
                    if (!step(WaitUntil([&] { return marked("B-won"); }, 60), "B won")) return;
                    Sleep(1000);
                    if (!step(LeaveTheGame(hands), "left the game")) return;
                    Sleep(1000);
                    return;
                }
                if (ending == "client-killed") {
                    // B's program is gone without a word: this machine
                    // notices its silence, drops B's player from the game
                    // (its civilisation stays, undecided) and goes on; A
                    // then leaves the game.
                    if (!step(WaitUntil([&] { return marked("B-killed"); }, 120), "B killed")) return;
                    if (!step(WaitUntil([] { return PlayerSlot(2) == 255; }, 120), "B dropped")) return;
                    const uint32_t atDrop = GameMs();
                    if (!step(WaitUntil([&] { return GameMs() >= atDrop + 5000; }, 60), "played on")) return;
                    const bool left = LeaveTheGame(hands);
                    std::fprintf(stderr, "!quit state %d, form %lu\n", LocalQuitState(), CurrentForm());
                    if (!step(left, "left the game")) return;
                    Sleep(3000);
                    return;
                } else {
                    // B resigns: the game is A's, decided as it ends (the
                    // host reports it then), and A leaves it.
                    if (!step(WaitUntil([&] { return marked("B-left"); }, 120), "B resigned")) return;
                    if (!step(WaitUntil([] { return LocalQuitState() == kWon; }, 20), "won")) return;
                    // B, out of the game, is gone before its host (see the
                    // automatch's ending).
                    WaitUntil([&] { return marked("B-out"); }, 30);
                }
                Sleep(1000);
                if (!step(LeaveTheGame(hands), "left the game")) return;
                // The won game ends on its summary, which stays until its
                // Exit takes A back to the chat lobby.
                if (!step(WaitForForm(kzvFormPostGame, 20), "post-game summary")) return;
                const bool stayed = WaitUntil([] { return CurrentForm() != kzvFormPostGame; }, 4) == false;
                std::fprintf(stderr, "!after the summary form %lu\n", CurrentForm());
                if (!step(stayed, "summary stayed")) return;
                if (!step(ClickInto(hands, kPostGameExit, kzvFormOnlineLobby, 20), "back in the chat lobby")) return;
            } else {
                // The chat, the whispers and the buddies: the plain game only.
                if (chatting) {
                    if (!step(WaitUntil([&] { return TextOf(kzvLobbyChatBox).find(said) != std::string::npos; }, 60),
                              "A's line heard"))
                        return;
                    const std::string box = TextOf(kzvLobbyChatBox);
                    if (!step(box.find("PeerAnna") != std::string::npos, "said by A")) return;
                    mark("B-heard");
                    if (!step(TypeInto(hands, kzvLobbyChatLine, "/w PeerAnna hi"), "whisper typed")) return;
                    hands.Key(SDL_SCANCODE_RETURN);
                    if (!step(WaitUntil([] { return TextOf(kzvLobbyChatLine).empty(); }, 20), "whisper sent")) return;
                    mark("B-whispered");
                    if (!step(WaitUntil([] { return TextOf(kzvLobbyChatBox).find("Carl here") != std::string::npos; }, 60),
                              "C's line heard"))
                        return;
                    if (!step(TypeInto(hands, kzvLobbyChatLine, kAfterCarl), "line typed")) return;
                    hands.Key(SDL_SCANCODE_RETURN);
                    if (!step(WaitUntil([] { return TextOf(kzvLobbyChatLine).empty(); }, 20), "line sent")) return;
                    // A's request comes on a form of its own, which agrees.
                    if (!step(WaitForForm(kzvFormOnlineBuddyRequest, 60), "buddy request")) return;
                    mark("B-asked");
                    if (!step(WaitUntil([] { return TextOf(kzvBuddyRequestText).find("PeerAnna") != std::string::npos; }, 5),
                              "asked by A"))
                        return;
                    if (!step(ClickInto(hands, kzvBuddyRequestAuthorize, kzvFormOnlineLobby, 20), "agreed")) return;
                    mark("B-agreed");
                }
                // A's game shows in the list; joined, it asks for the password,
                // which goes in any case.
                if (!step(WaitUntil([&] { return marked("A-hosting"); }, 120), "A hosting")) return;
                // A's game of two is listed with one player of two and the
                // password's mark before its name.
                unsigned long withMark = 0, withCount = 0;
                if (!step(WaitUntil(
                              [&] {
                                  return FindLine(kzvLobbyGameList, kProtectedGameOfTwo, withMark) &&
                                         FindLine(kzvLobbyGameList, kOneOfTwo, withCount) && withMark == withCount;
                              },
                              60),
                          "game listed"))
                    return;
                if (!step(WaitUntil([] { return LineCount(kzvLobbyGameList) >= 1; }, 60) &&
                              SelectFirstLine(hands, kzvLobbyGameList),
                          "game selected"))
                    return;
                if (!step(ClickInto(hands, kzvLobbyJoinButton, kzvFormOnlineGamePassword, 40), "password form")) return;
                if (!step(TypeInto(hands, kzvGamePasswordBox, "ABC"), "password typed")) return;
                if (!step(ClickInto(hands, kzvGamePasswordJoin, kLobby, 60), "game lobby")) return;
                if (!step(WaitForForm(kInGame, 150), "in game")) return;
                mark("B-in-game");
                if (!step(WaitUntil([&] { return marked("A-in-game"); }, 60), "A in game")) return;
                if (ending == "host-resigns") {
                    // The host resigns: the game is this player's.
                    if (!step(WaitUntil([&] { return marked("A-left"); }, 90), "A resigned")) return;
                    if (!step(WaitUntil([] { return LocalQuitState() == kWon; }, 30), "won")) return;
                    mark("B-won");
                    Sleep(1000);
                    if (!step(LeaveTheGame(hands), "left the game")) return;
                    Sleep(1000);
                    return;
                }
                // Killed after a while, or resigning at its time.
                const uint32_t playFor = ending == "client-killed" ? kPlayedMs : ResignMs();
                if (!step(WaitUntil([&] { return GameMs() >= playFor; }, 40 + int(playFor / 500)), "played a while"))
                    return;
                if (ending == "client-killed") {
                    // Played until the test kills this program.
                    mark("B-played");
                    step(WaitUntil([&] { return marked("B-killed"); }, 120) && false, "killed");
                    return;
                }
                if (!step(Resign(hands) && LocalQuitState() == kLost, "resigned")) return;
                mark("B-left");
                Sleep(1000);
                if (!step(LeaveTheGame(hands), "left the game")) return;
                mark("B-out");
                Sleep(1000);
            }
        };
        run();
        keepFocus = false;
        if (!failure.empty()) std::fprintf(stderr, "!failed: %s\n", failure.c_str());
        if (gUserInterface != nullptr) gUserInterface->PostQuit();
    };
    return RunPeer(game, argv[2], hostLoss ? 600 : 200, keepFocus, script, reached, failure);
}
