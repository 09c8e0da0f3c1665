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
// With ZV_LAN_RELOAD set as well as ZV_LAN_SAVED_GAME, both go on from
// the main menu into a second game: the host hosts again, and once the
// other machine has joined takes the saved game over from the lobby's game
// type list (its load form opens on the game saved last); the joined
// machine is told of it, and both start and play that game, leave it and
// exit. With ZV_LAN_RELOAD=only the programs play the second game alone:
// started again after a first run saved the game, they go from the main
// menu straight into the lobby that continues it.
//
// With ZV_LAN_MAP_TYPE naming the random-map type the first game is played
// on (the host's settings choose it), the joined machine's lobby of the
// second game then shows that type as the saved game's own, with its
// picture beside the map button (which shows the default picture for a
// file's name), once the file has arrived.
//
// With ZV_LAN_COUNTDOWN naming a folder, the host changes its lobby's map
// size and starting epoch before the start and the client its colour and
// team; each machine then writes its set-up options as it holds them
// ("<role>.options", the record's saved form with what is each machine's
// own cleared: the local flags, pings and the host's entries). The host
// starts, the client's Cancel stops the countdown on both, each writes the lobby's
// chat lines ("<role>.chat"), and the host's cancel of its lobby ends it
// as with ZV_LAN_CANCEL=host.
//
// With ZV_LAN_DROPPED naming a file, the client writes it once in the
// game, and the test holds the client's program still until the host has
// dropped it from the game; the client is then told so in a message box,
// closes it, is back on the multiplayer screen, goes on to the main menu
// and exits. The host plays on alone.
//
// With ZV_LAN_SAME_COLOUR naming a folder, the client takes the host's
// colour with its row's colour button once it has joined; the host's start
// is refused with one message and counts down on neither machine. Once the
// client has taken a colour of its own again the host's start counts down
// on both, the host's Cancel stops it, each writes the lobby's chat lines
// ("<role>.chat") and the host's cancel of its lobby ends it as with
// ZV_LAN_CANCEL=host.
//
// With ZV_LAN_NO_PLACE naming a folder, the host writes the saved game
// ZV_LAN_SAVED_GAME names as a game of its own against a computer (its
// header, which is all a lobby reads before it matches the players; the
// host's settings name it as the game loaded last) once the other machine
// has joined. It takes the file over from the lobby's game type list, is
// refused in a message box, which it writes ("host.refusal"), closes it
// onto the load form still open and cancels that. Each machine writes its
// set-up options before and after ("<role>.before", "<role>.after"); then
// the host's cancel of its lobby ends it as with ZV_LAN_CANCEL=host.
//
// With ZV_LAN_TRIBUTE naming a folder, the host opens the diplomacy screen
// (F12) a few seconds into the game (its lobby's death-match box checked,
// for the starting resources of a death match), enters a wood tribute to the other
// player with the mouse and cancels it, then opens the screen again and
// pays a food tribute of 100 with its OK; the client waits until its food
// has grown by the 100. Both then play on and leave as usual.
//
// With ZV_LAN_ROWS naming a folder as well as ZV_LAN_CANCEL=host, each
// machine waits at most a second after it knows of the join for its lobby's
// rows to show both players, and writes the rows as they are drawn
// ("<role>.rows": a row a line, its player or type, a tab and its ping),
// where each row's player or type is drawn ("<role>.cells"), its
// starting and ending epochs and unit limit as drawn ("<role>.set-up") and
// a picture of its window ("<role>.bmp"); the client then says two chat
// lines, and once the host has them each writes its chat box's lines as they
// are drawn ("<role>.shown"). Then the host cancels as with ZV_LAN_CANCEL=host.
//
// With ZV_LAN_KILLED naming a file as well as ZV_LAN_DROPPED, the host
// waits in the game for that file (the test writes it once it has killed
// the other machine's program) and then for a chat line of the game that
// names the lost player, and writes the lines the game's chat draws
// ("host.lost" beside the file); then it plays on and leaves as usual.
//
// With ZV_LAN_HOST_KILLED naming a file, the client writes it once in the
// game; the test then kills the host's program, and the client waits for
// the chat line of the wait for a new host with its seconds, writes the
// game's chat lines ("client.waited" beside the file); then, nobody else
// being left, it waits until its game is decided and writes every chat line
// it has drawn since, in the order they first showed, and its player's
// result last ("client.alone"), and quits.
//
// With ZV_LAN_SCENARIO naming a scenario of the host's scenario folder (the
// file's name without its extension; "Made In Editor" of MadeScenario.h),
// the host chooses it once the other machine has joined from the lobby's
// game type list (its load form lists the scenarios), the file goes to the
// joined machine, which takes the second human place, and both start. In
// the game the host sends player 1's villager into the area Ford with the
// mouse once the scenario's camera path has played on both screens (each
// traces "camera path flown N waypoints" when its camera flies it); the
// scenario's trigger makes player 1 win. Each machine traces
// every scenario effect it runs with its tick ("scenario effect NAME tick
// N"), waits for its player's result (won on the host, lost on the joined
// machine), leaves the game through its post-game summary and exits.
//
// With ZV_LAN_SCENARIO=Twofold (the sample scenario of two human holds) the
// lobby is the same; in the game each machine traces its player ("local
// player N NAME") and checks it is its own hold: the host's the north
// (player 1), the joined machine's the south (player 2). The joined machine
// waits for the scenario's question and answers it with the mouse (its
// first answer shares the ford); the host waits for the chat line that
// tells it of the answer (the question is never put to it). Both wait for
// the scenario's end and leave as above.
//
// With ZV_LAN_CANCEL set, the host cancels its lobby once the other machine
// has joined instead of starting: the client is told so in a message box,
// closes it and is back on the multiplayer screen; both then exit from the
// main menu. With ZV_LAN_CANCEL=client the client cancels instead, and the
// host's lobby frees its row at once.
//
// Exit status: the program's, or 1 when a step failed.

#include <SDL.h>

#include <algorithm>
#include <atomic>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <thread>
#include <vector>

#include "corvane/error/ESError.h"
#include "corvane/file/FSMemoryFile.h"
#include "corvane/graphics/GEBitmap.h"
#include "corvane/ui/UIButton.h"
#include "corvane/ui/UIComboBox.h"
#include "corvane/ui/UIStatusBar.h"
#include "corvane/ui/UITextLabel.h"
#include "corvane/ui/UITextObject.h"
#include "corvane/thread/TSReadWriteLock.h"
#include "corvane/file/FSFileSpec.h"
#include "corvane/ui/UILBString.h"
#include "corvane/util/UMFastMath.h"
#include "halvenmoor/comms/ZVWorldExecution.h"
#include "halvenmoor/hud/ZVUICChatLine.h"
#include "halvenmoor/orders/ZVPlayerOrders.h"
#include "halvenmoor/orders/ZVSelectedGroup.h"
#include "halvenmoor/players/ZVPlayer.h"
#include "halvenmoor/render/ZVGraphics.h"
#include "halvenmoor/tables/ZVRegistrySettings.h"
#include "halvenmoor/screens/ZVScreenEvents.h"
#include "halvenmoor/screens/ZVUILobby.h"
#include "halvenmoor/screens/ZVUIDiplomacy.h"
#include "halvenmoor/screens/ZVUILobbyOptions.h"
#include "halvenmoor/screens/ZVUILobbySlots.h"
#include "halvenmoor/screens/ZVUISaveLoad.h"
#include "halvenmoor/tables/ZVGameOptions.h"
#include "halvenmoor/shell/ZVGameSession.h"
#include "halvenmoor/shell/ZVPlayWiring.h"
#include "halvenmoor/shell/ZVSavedGame.h"
#include "halvenmoor/tables/ZVSavedGameChecks.h"
#include "halvenmoor/shell/ZVScreenStartup.h"
#include "halvenmoor/shell/ZVStartup.h"
#include "halvenmoor/uishell/ZVUserInterface.h"
#include "halvenmoor/scenario/ZVSMEffect.h"
#include "halvenmoor/scenario/ZVScenarioManager.h"
#include "halvenmoor/screens/ZVUIDecision.h"
#include "halvenmoor/simulation/ZVWorldPhysicsServices.h"
#include "halvenmoor/world/ZVWorld.h"
#include "ScenarioHands.h"
#include "ScreenHands.h"
#include "ZVPeerProgram.h"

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
constexpr unsigned long kLobbyMapSizeList = 177;
constexpr unsigned long kLobbyGameTypeList = 175;
constexpr unsigned long kLoadForm = 4;
constexpr unsigned long kLoadFormOk = 1;
constexpr unsigned long kLobbyStartingEpochList = 183;
constexpr unsigned long kLoadFormCancel = 2;
constexpr unsigned long kDiplomacy = 27;
constexpr unsigned long kLobbyFirstPing = 158;
constexpr unsigned long kLobbyChatLines = 6;
constexpr unsigned long kLobbyChatEdit = 9;
constexpr unsigned long kPostGame = 25;
constexpr unsigned long kPostGameExit = 41;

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

// The lobby slot of this machine's own player (-1: none).
int LocalSlot()
{
    TSReadWriteLock* lock = gGameOptions.GetLock();
    if (lock != nullptr) lock->ReadLock();
    int slot = -1;
    for (size_t i = 0; i < gGameOptions.mPlayerOptions.size() && slot < 0; ++i)
        if (gGameOptions.mPlayerOptions[i].mLocalFlag != 0) slot = static_cast<int>(i);
    if (lock != nullptr) lock->ReadUnlock();
    return slot;
}

// The largest selection of a player other than this machine's, as this
// machine's simulation made it from that player's messages.
size_t OthersSelection()
{
    ZVGameSession* session = ZVGameSession::GetCurrent();
    if (session == nullptr) return 0;
    ZVWorld& world = session->GetWorld();
    ZVReadHold hold(world.GetLock());
    size_t most = 0;
    for (uint32_t p = 1; p < world.GetPlayerCount(); ++p) {
        const ZVPlayerOrders* orders = p != world.mLocalPlayer ? session->GetExecution().GetPlayerOrders(p) : nullptr;
        if (orders != nullptr) most = std::max(most, orders->GetSelection().GetUnitCount());
    }
    return most;
}

// A copy of the set-up options, under their lock.
// The lobby shows the saved game's own random-map type: the picture beside
// the map button is another than the button's own (the default picture of
// a file's name).
bool LobbyShowsOwnMapPicture()
{
    UIForm* form = gUIManager != nullptr ? gUIManager->GetCurrentForm() : nullptr;
    auto* shown = form != nullptr ? dynamic_cast<UIBitmap*>(form->GetControl(kzvLobbyMapPicture)) : nullptr;
    auto* button = form != nullptr ? dynamic_cast<UIButton*>(form->GetControl(kzvLobbyMapTypeButton)) : nullptr;
    if (shown == nullptr || button == nullptr || shown->GetBitmap() == nullptr || button->GetNormalBitmap() == nullptr)
        return false;
    const GETexture* own = shown->GetBitmap()->GetTexture();
    return own != nullptr && own != button->GetNormalBitmap()->GetTexture();
}

ZVGameOptions OptionsNow()
{
    TSReadWriteLock* lock = gGameOptions.GetLock();
    if (lock != nullptr) lock->ReadLock();
    ZVGameOptions copy(gGameOptions);
    if (lock != nullptr) lock->ReadUnlock();
    return copy;
}

// The texts a form shows in its labels (a message box's message).
std::string FormText()
{
    UIForm* form = gUIManager != nullptr ? gUIManager->GetCurrentForm() : nullptr;
    std::string text;
    for (unsigned long i = 0; form != nullptr && i < form->GetControlCount(); ++i)
        if (auto* label = dynamic_cast<UITextLabel*>(form->GetControl(i)))
            for (unsigned long line = 0; line < label->GetLineCount(); ++line) {
                UWideString part;
                label->GetText(part, line);
                text += std::string(text.empty() ? "" : " / ") + static_cast<const char*>(part);
            }
    return text;
}

// What the last choice found when it failed.
std::string gChoiceNote;

// Chooses a line of a combo box of the current form as a hand does it in
// one stroke: pressed on the box, the list opens; the pointer is carried
// down to the line and let go there.
bool ChooseLine(const Player& hands, unsigned long control, unsigned long line)
{
    UIForm* form = gUIManager != nullptr ? gUIManager->GetCurrentForm() : nullptr;
    auto* combo = form != nullptr ? dynamic_cast<UIComboBox*>(form->GetControl(control)) : nullptr;
    gChoiceNote = "no combo box " + std::to_string(control);
    if (combo == nullptr || combo->GetListBox() == nullptr) return false;
    for (int attempt = 0; attempt < 3; ++attempt) {
        float x = 0, y = 0;
        if (!ControlCentre(control, x, y)) break;
        hands.Focus();
        if (!hands.MoveTo(x, y)) continue;
        Sleep(100);
        hands.Button(SDL_BUTTON_LEFT, true);
        for (int waited = 0; waited < 20 && !combo->GetIsListBoxOpen(); ++waited) Sleep(100);
        gChoiceNote = "box " + std::to_string(control) + " shown " + std::to_string(combo->GetDisplayMode()) +
                      " enabled " + std::to_string(combo->GetEnabled()) + " open " +
                      std::to_string(combo->GetIsListBoxOpen()) + " lines " +
                      std::to_string(combo->GetListBox()->GetLineCount());
        if (!combo->GetIsListBoxOpen() || combo->GetListBox()->GetLineCount() <= line) {
            hands.Button(SDL_BUTTON_LEFT, false);
            Sleep(300);
            continue;
        }
        const GERectangle r = combo->GetListBox()->GetRectangle();
        const float height = static_cast<float>(combo->GetListBox()->GetLineHeight());
        const float lineY = r.GetTop() + height * (static_cast<float>(line) + 0.5f) + 1.0f;
        const bool there = hands.MoveTo((r.GetLeft() + r.GetRight()) * 0.5f, lineY);
        Sleep(200);
        hands.Button(SDL_BUTTON_LEFT, false);
        Sleep(300);
        if (there) return true;
    }
    return false;
}

// The set-up options as every machine should hold them alike: their saved
// form, without the local flags (each machine's own player), the pings
// (each machine measures its own) and the entries the host copies its
// records into at the start (its own bookkeeping, which the record messages
// do not carry), as hexadecimal bytes.
void WriteOptions(const std::string& path)
{
    ZVGameOptions options = OptionsNow();
    for (ZVPlayerOptions& record : options.mPlayerOptions) {
        record.mLocalFlag = 0;
        record.mPing = 0.0f;
        record.mEntryValue = 0;
    }
    FSMemoryFile file;
    std::ofstream out(path);
    if (options.Save(file) != 0) {
        out << "not saved\n";
        return;
    }
    uint32_t length = 0;
    file.GetLength(length);
    static const char* const kDigits = "0123456789abcdef";
    for (uint32_t i = 0; i < length; ++i) {
        const auto byte = static_cast<unsigned char>(file.GetData()[i]);
        out << kDigits[byte >> 4] << kDigits[byte & 15] << ((i + 1) % 32 == 0 ? "\n" : "");
    }
    out << "\n";
}

// Whether two human players of the set-up hold one colour.
bool HumansShareAColour(const ZVGameOptions& options)
{
    const auto& records = options.mPlayerOptions;
    for (size_t i = 0; i < records.size(); ++i)
        for (size_t j = 0; j < i; ++j)
            if (records[i].mPlayerType == 1 && records[j].mPlayerType == 1 && records[i].mColor == records[j].mColor)
                return true;
    return false;
}

void WriteChat(const std::string& path)
{
    std::ofstream out(path);
    for (const std::string& line : ZVLobbyGetChatLines()) out << line << "\n";
}

bool ChatHas(const std::string& text)
{
    for (const std::string& line : ZVLobbyGetChatLines())
        if (line.find(text) != std::string::npos) return true;
    return false;
}

// Within the seconds given the countdown stops, the chat says so and the
// lobby is still the current form.
bool CountdownStoppedInTheLobby(int seconds)
{
    return WaitFor([] { return !ZVLobbyIsCountdownRunning() && ChatHas("The countdown was stopped."); }, seconds) &&
           CurrentForm() == kLobby;
}

// The lines a label (or a list box's shown line) draws, its mark-up taken
// as mark-up; nothing for a control that is hidden.
std::vector<std::string> DrawnLines(UIControl* control)
{
    std::vector<std::string> lines;
    if (control == nullptr || control->GetDisplayMode() == 0) return lines;
    UITextObject* text = nullptr;
    if (auto* combo = dynamic_cast<UIComboBox*>(control))
        text = combo->GetTextLabel() != nullptr ? combo->GetTextLabel()->GetTextObject() : nullptr;
    else if (auto* label = dynamic_cast<UITextLabel*>(control))
        text = label->GetTextObject();
    if (text == nullptr) return lines;
    for (unsigned long i = 0; i < text->GetLineCount(); ++i) {
        UWideString line;
        text->GetText(line, i);
        lines.emplace_back(static_cast<const char*>(line));
    }
    return lines;
}

std::string Joined(const std::vector<std::string>& lines)
{
    std::string all;
    for (const std::string& line : lines) all += (all.empty() ? "" : " ") + line;
    return all;
}

// The lobby's eight rows as they are drawn: the player or type, a tab, the
// ping; read while the interface holds still.
std::vector<std::string> DrawnRows()
{
    std::vector<std::string> rows;
    UIManager* manager = gUIManager;
    if (manager == nullptr) return rows;
    manager->LockUIForCopyData();
    UIForm* form = manager->GetCurrentForm();
    if (form != nullptr && form->GetFormID() == kLobby)
        for (unsigned long slot = 0; slot < 8; ++slot) {
            std::string type = Joined(DrawnLines(form->GetControl(kzvLobbyFirstTypeList + slot)));
            if (type.empty()) type = Joined(DrawnLines(form->GetControl(kzvLobbyFirstTypeLabel + slot)));
            rows.push_back(type + "\t" + Joined(DrawnLines(form->GetControl(kLobbyFirstPing + slot))));
        }
    manager->UnlockUIForCopyData();
    return rows;
}

// Where each slot's player or type is drawn, a line each: the rectangle
// (left, top, right, bottom) of the type list, or of the label that shows
// it instead.
std::vector<std::string> DrawnRowCells()
{
    std::vector<std::string> cells;
    UIManager* manager = gUIManager;
    if (manager == nullptr) return cells;
    manager->LockUIForCopyData();
    UIForm* form = manager->GetCurrentForm();
    if (form != nullptr && form->GetFormID() == kLobby)
        for (unsigned long slot = 0; slot < 8; ++slot) {
            UIControl* cell = form->GetControl(kzvLobbyFirstTypeList + slot);
            if (Joined(DrawnLines(cell)).empty()) cell = form->GetControl(kzvLobbyFirstTypeLabel + slot);
            if (cell == nullptr) {
                cells.emplace_back();
                continue;
            }
            const GERectangle& r = cell->GetRectangle();
            cells.push_back(std::to_string(int(r.GetLeft())) + " " + std::to_string(int(r.GetTop())) + " " +
                            std::to_string(int(r.GetRight())) + " " + std::to_string(int(r.GetBottom())));
        }
    manager->UnlockUIForCopyData();
    return cells;
}

// The set-up's starting and ending epochs and unit limit as they are
// drawn, a line each: the host's lists, the joined machine's labels.
std::vector<std::string> DrawnSetUp()
{
    std::vector<std::string> lines;
    UIManager* manager = gUIManager;
    if (manager == nullptr) return lines;
    manager->LockUIForCopyData();
    UIForm* form = manager->GetCurrentForm();
    if (form != nullptr && form->GetFormID() == kLobby)
        for (auto [list, label] : {std::pair{183ul, 198ul}, std::pair{185ul, 199ul}, std::pair{187ul, 200ul}}) {
            std::string shown = Joined(DrawnLines(form->GetControl(list)));
            if (shown.empty()) shown = Joined(DrawnLines(form->GetControl(label)));
            lines.push_back(shown);
        }
    manager->UnlockUIForCopyData();
    return lines;
}

// Whether the drawn rows show both players by their names.
bool RowsShow(const std::vector<std::string>& rows, const std::vector<std::string>& names)
{
    for (const std::string& name : names) {
        bool found = false;
        for (const std::string& row : rows) found = found || row.rfind(name + "\t", 0) == 0;
        if (!found) return false;
    }
    return true;
}

// The names of the humans of the set-up, as the record holds them.
std::vector<std::string> HumanNames()
{
    std::vector<std::string> names;
    const ZVGameOptions o = OptionsNow();
    for (const ZVPlayerOptions& record : o.mPlayerOptions)
        if (record.mPlayerType == 1 || record.mPlayerType == 2)
            names.emplace_back(static_cast<const char*>(record.mPlayerName));
    return names;
}

// The chat box's lines as they are drawn.
std::vector<std::string> DrawnChat()
{
    UIManager* manager = gUIManager;
    if (manager == nullptr) return {};
    manager->LockUIForCopyData();
    UIForm* form = manager->GetCurrentForm();
    std::vector<std::string> lines =
        form != nullptr && form->GetFormID() == kLobby ? DrawnLines(form->GetControl(kLobbyChatLines)) : std::vector<std::string>();
    manager->UnlockUIForCopyData();
    return lines;
}

void WriteLines(const std::string& path, const std::vector<std::string>& lines)
{
    std::ofstream out(path);
    for (const std::string& line : lines) out << line << "\n";
}

// A picture of the window's next frame, as the program writes its
// screenshots (the first of a fresh folder), kept under `to`.
void SaveWindowPicture(const std::string& folder, const std::string& to)
{
    static ZVScreenCaptureRequest request;
    if (gGraphicsThread == nullptr) return;
    std::filesystem::create_directories(folder);
    ZVGraphics::sScreenshotFolder = UWideString((folder + "/").c_str());
    gRegistrySettings.mAllowScreenshots = true;
    gRegistrySettings.mTakeJPGScreenshots = false;
    gGraphicsThread->PostTakeScreenshot(&request);
    const std::filesystem::path shot = std::filesystem::path(folder) / "ZV000.bmp";
    uintmax_t size = 0;
    WaitFor(
        [&] {
            std::error_code error;
            const uintmax_t now = std::filesystem::file_size(shot, error);
            const bool settled = !error && now > 54 && now == size;
            size = error ? 0 : now;
            Sleep(200);
            return settled;
        },
        10);
    std::error_code error;
    std::filesystem::rename(shot, to, error);
}

// The rows a second at most after the join: written, with a picture of the
// window, once they show every human of the record.
bool RowsWithinASecond(const std::string& folder, const std::string& role)
{
    const auto end = Clock::now() + std::chrono::milliseconds(1000);
    std::vector<std::string> rows;
    bool shown = false;
    while (!shown && Clock::now() < end) {
        rows = DrawnRows();
        shown = RowsShow(rows, HumanNames());
        if (!shown) Sleep(50);
    }
    WriteLines(folder + "/" + role + ".rows", rows);
    WriteLines(folder + "/" + role + ".set-up", DrawnSetUp());
    WriteLines(folder + "/" + role + ".cells", DrawnRowCells());
    SaveWindowPicture(folder + "/" + role + "-picture", folder + "/" + role + ".bmp");
    return shown;
}

// The lobby's set-up as a saved game of the host against a computer: the
// header alone, as the saved-game container frames it (the body's length,
// the body, the stamp), since a lobby reads no more before it matches the
// players.
bool WriteSavedGameOfOneHuman(const std::string& path)
{
    ZVPSaveGameHeader header;
    header.mName = std::filesystem::path(path).stem().string().c_str();
    header.mMajor = kzvSaveVersionMajor;
    header.mMinor = kzvSaveVersionMinor;
    header.mGameOptions = OptionsNow();
    for (size_t i = 0; i < header.mGameOptions.mPlayerOptions.size(); ++i) {
        ZVPlayerOptions& record = header.mGameOptions.mPlayerOptions[i];
        record.mLocalFlag = 0;
        record.mTransientValue = 0;
        if (i > 0 && (record.mPlayerType == 1 || record.mPlayerType == 2)) {
            record.mPlayerType = 0;
            record.mSavedPlayerType = 0;
            record.mPlayerName = "Computer";
        }
    }
    header.mPlayerCount = 3; // nature, the host and the computer
    header.mSaveStamp = 0x5a17c0deu;
    FSMemoryFile body;
    if (header.Save(kzvSaveVersionMajor, kzvSaveVersionMinor, body) != 0) return false;
    uint32_t length = 0;
    body.GetLength(length);
    auto word = [](std::ofstream& out, uint32_t value) {
        for (int i = 0; i < 4; ++i) out.put(static_cast<char>((value >> (8 * i)) & 0xff));
    };
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    word(out, length);
    out.write(body.GetData(), static_cast<std::streamsize>(length));
    word(out, header.mSaveStamp);
    return static_cast<bool>(out);
}

// The line the current form's file list has selected (empty: none).
std::string SelectedFile()
{
    UIForm* form = gUIManager != nullptr ? gUIManager->GetCurrentForm() : nullptr;
    auto* list = form != nullptr ? dynamic_cast<UILBString*>(form->GetControl(kzvSaveFileList)) : nullptr;
    unsigned long line = 0;
    if (list == nullptr || list->GetCurrentSelection(line) != 0) return "";
    UWideString text;
    list->GetData(text, line);
    return static_cast<const char*>(text);
}

// Clicks the line of the current form's file list that names the file;
// true once it is the selected line.
bool SelectFile(const Player& hands, const std::string& name)
{
    UIForm* form = gUIManager != nullptr ? gUIManager->GetCurrentForm() : nullptr;
    auto* list = form != nullptr ? dynamic_cast<UILBString*>(form->GetControl(kzvSaveFileList)) : nullptr;
    if (list == nullptr) return false;
    unsigned long line = 0;
    while (line < list->GetLineCount()) {
        UWideString text;
        list->GetData(text, line);
        if (name == static_cast<const char*>(text)) break;
        ++line;
    }
    if (line == list->GetLineCount()) return false;
    for (int attempt = 0; attempt < 3 && SelectedFile() != name; ++attempt) {
        const GERectangle& r = list->GetTextRectangle();
        hands.Click((r.GetLeft() + r.GetRight()) * 0.5f,
                    r.GetTop() + (static_cast<float>(line) + 0.5f) * static_cast<float>(list->GetLineHeight()));
        Sleep(300);
    }
    return SelectedFile() == name;
}

// This machine's player's result (0 while undecided, 1 won, 2 lost; -1
// without a game).
int32_t LocalQuitState()
{
    ZVGameSession* session = ZVGameSession::GetCurrent();
    if (session == nullptr) return -1;
    ZVWorld& world = session->GetWorld();
    ZVReadHold hold(world.GetLock());
    const auto* player = dynamic_cast<const ZVPlayer*>(world.GetPlayer(world.mLocalPlayer));
    return player != nullptr ? player->GetQuitState() : -1;
}

// This machine's player in the running game: its number and name (0 and
// nothing outside a game).
std::pair<uint32_t, std::string> LocalGamePlayer()
{
    ZVGameSession* session = ZVGameSession::GetCurrent();
    if (session == nullptr) return {0, ""};
    ZVWorld& world = session->GetWorld();
    ZVReadHold hold(world.GetLock());
    const auto* player = dynamic_cast<const ZVPlayer*>(world.GetPlayer(world.mLocalPlayer));
    return {world.mLocalPlayer, player != nullptr ? std::string(static_cast<const char*>(player->GetName())) : ""};
}

// The waypoints of the scripted path this machine's camera plays (0: none
// plays).
size_t PlayingCameraPath()
{
    ZVGameSession* session = ZVGameSession::GetCurrent();
    if (session == nullptr) return 0;
    ZVWorld& world = session->GetWorld();
    ZVReadHold hold(world.GetLock());
    const ZVCameraControl& camera = world.mCameraControl;
    return camera.mPlayingPath != 0 ? camera.mPathWaypoints.size() : 0;
}

// The running scenario's end as its manager keeps it (-1: no scenario).
int32_t ScenarioOverState()
{
    ZVGameSession* session = ZVGameSession::GetCurrent();
    if (session == nullptr) return -1;
    ZVWorld& world = session->GetWorld();
    ZVReadHold hold(world.GetLock());
    const ZVScenarioManager* manager = world.GetScenarioManager();
    return manager != nullptr ? int32_t(manager->mGameOverState) : -1;
}

// A number a label of the current form shows (-1: no such label).
long LabelNumber(unsigned long index)
{
    UIForm* form = gUIManager != nullptr ? gUIManager->GetCurrentForm() : nullptr;
    auto* label = form != nullptr ? dynamic_cast<UITextLabel*>(form->GetControl(index)) : nullptr;
    if (label == nullptr || label->GetTextObject() == nullptr) return -1;
    UWideString text;
    label->GetTextObject()->GetUnparsedText(text);
    return std::strtol(static_cast<const char*>(text), nullptr, 10);
}

// The amount a tribute button of the diplomacy screen shows (-1: not open).
long TributeAmount(unsigned long index)
{
    UIForm* form = gUIManager != nullptr ? gUIManager->GetCurrentForm() : nullptr;
    return form != nullptr && form->GetFormID() == kDiplomacy ? ZVUIEDSGetAmount(*form, index) : -1;
}

// This machine's player's stock of a resource and what it holds for
// tribute, as its simulation has them.
std::pair<int32_t, int32_t> LocalStock(int32_t resource)
{
    ZVGameSession* session = ZVGameSession::GetCurrent();
    if (session == nullptr) return {-1, -1};
    ZVWorld& world = session->GetWorld();
    ZVReadHold hold(world.GetLock());
    const auto* player = dynamic_cast<const ZVPlayer*>(world.GetPlayer(world.mLocalPlayer));
    if (player == nullptr) return {-1, -1};
    return {player->GetResource(resource), player->mHeldTribute[size_t(resource)]};
}

} // namespace

int main(int argc, char** argv)
{
    const char* game = PeerProgramFolder(argc, "halvenmoor_lan_peer host|client RESULT-FILE");
    if (game == nullptr) return 1;
    const std::string role = argv[1];
    const bool host = role == "host";
    const int seconds = std::getenv("ZV_LAN_SECONDS") != nullptr ? std::atoi(std::getenv("ZV_LAN_SECONDS")) : 30;
    const char* clientLeft = std::getenv("ZV_LAN_CLIENT_LEFT");
    // The game the host saves on every machine (none: no save).
    const char* savedGame = std::getenv("ZV_LAN_SAVED_GAME");
    const std::string savedName = savedGame != nullptr ? std::filesystem::path(savedGame).stem().string() : "";
    // After the first game, a second continues its saved game.
    const bool reload = std::getenv("ZV_LAN_RELOAD") != nullptr && savedGame != nullptr;
    const bool reloadOnly = reload && std::string(std::getenv("ZV_LAN_RELOAD")) == "only";
    const bool cancel = std::getenv("ZV_LAN_CANCEL") != nullptr;
    // The file the client writes once in the game, where the test drops it
    // from the host's game (none: no drop).
    const char* dropped = std::getenv("ZV_LAN_DROPPED");
    const bool clientCancels = cancel && std::string(std::getenv("ZV_LAN_CANCEL")) == "client";
    // The folder of the countdown's exchange (none: no countdown play).
    const std::string countdown = std::getenv("ZV_LAN_COUNTDOWN") != nullptr ? std::getenv("ZV_LAN_COUNTDOWN") : "";
    // The folder of the refused start's exchange (none: no such play).
    const std::string sameColour = std::getenv("ZV_LAN_SAME_COLOUR") != nullptr ? std::getenv("ZV_LAN_SAME_COLOUR") : "";
    // The folder of the refused saved game's exchange (none: no such play).
    const std::string noPlace = std::getenv("ZV_LAN_NO_PLACE") != nullptr ? std::getenv("ZV_LAN_NO_PLACE") : "";
    // The folder of the tribute's exchange (none: no tribute).
    const std::string tribute = std::getenv("ZV_LAN_TRIBUTE") != nullptr ? std::getenv("ZV_LAN_TRIBUTE") : "";
    // The folder of the drawn rows' exchange (none: the rows are not written).
    const std::string rows = std::getenv("ZV_LAN_ROWS") != nullptr ? std::getenv("ZV_LAN_ROWS") : "";
    const std::string exchange = !rows.empty()         ? rows
                                 : !countdown.empty()   ? countdown
                                 : !sameColour.empty() ? sameColour
                                 : !noPlace.empty()    ? noPlace
                                                       : tribute;
    auto marked = [&](const char* name) { return std::ifstream(exchange + "/" + name).good(); };
    auto mark = [&](const char* name) { std::ofstream(exchange + "/" + name) << name << "\n"; };
    // The scenario the host chooses in the lobby (empty: none).
    const std::string scenario = std::getenv("ZV_LAN_SCENARIO") != nullptr ? std::getenv("ZV_LAN_SCENARIO") : "";
    const std::string trace = std::getenv("HALVENMOOR_PLAY_TRACE") != nullptr ? std::getenv("HALVENMOOR_PLAY_TRACE") : "";
    // Every scenario effect this machine's simulation runs, with its tick.
    if (!scenario.empty())
        ZVSMEffect::sExecuteHook = [](const ZVSMEffect& effect, uint8_t) {
            ZVGameSession* session = ZVGameSession::GetCurrent();
            ZVPlayTrace(std::string("scenario effect ") + static_cast<const char*>(effect.mName) + " tick " +
                        std::to_string(session != nullptr ? session->GetServices().GetCommunicationTicksProcessed() : 0));
        };
    const bool leavesTheLobby = cancel || !countdown.empty() || !sameColour.empty() || !noPlace.empty();

    std::vector<std::string> reached;
    std::string failure;
    // The program quits from the game itself (no way back to the menus).
    bool quitAfterRound = false;
    // The window is kept in the focus from the main menu to the exit.
    std::atomic<bool> keepFocus{false};
    const auto script = [&] {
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
                if (!gChoiceNote.empty()) failure += " [" + gChoiceNote + "]";
                if (CurrentForm() == kMessageBox) failure += " {" + FormText() + "}";
            }
            if (ok) reached.push_back(what);
            return ok;
        };
        if (!step(WaitForForm(kMainMenu, 120), "main menu")) return;
        hands.Focus();
        keepFocus = true;
        // One round: into a lobby, a game and back to the main menu. The
        // second round (ZV_LAN_RELOAD) continues the first round's saved
        // game: the host takes it over in a new lobby and both play it.
        auto playRound = [&](int n) {
            const std::string leftName = clientLeft != nullptr ? std::string(clientLeft) + (n == 0 ? "" : "2") : "";
            const char* left = clientLeft != nullptr ? leftName.c_str() : nullptr;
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
                if (!rows.empty()) {
                    // Both players in this lobby's rows a second at most
                    // after the join; then the other machine's two lines.
                    if (!step(RowsWithinASecond(rows, "host"), "rows")) return;
                    mark("host-rows");
                    if (!step(WaitFor([] { return ChatHas("again"); }, 60), "chat")) return;
                    Sleep(500);
                    WriteLines(rows + "/host.shown", DrawnChat());
                    mark("host-shown");
                    if (!step(WaitFor([&] { return marked("client-shown"); }, 60), "client shown")) return;
                }
                Sleep(1500);
                if (clientCancels && !step(WaitFor([] { return LobbyHumans() == 1; }, 20), "row freed")) return;
                if (!sameColour.empty()) {
                    // The other machine's player takes this one's colour: the
                    // start is refused with one message and nothing counts down.
                    if (!step(WaitFor([&] { return marked("client-colour"); }, 90) &&
                                  WaitFor([] { return HumansShareAColour(OptionsNow()); }, 10),
                              "same colour"))
                        return;
                    Sleep(1000);
                    if (!step(ClickControl(hands, kLobbyStart) && WaitForForm(kMessageBox, 10) &&
                                  FormText().find("Two human players have the same colour.") != std::string::npos,
                              "start refused"))
                        return;
                    Sleep(2000);
                    if (!step(CurrentForm() == kMessageBox && !ZVLobbyIsCountdownRunning() && !ChatHas("The game starts in"),
                              "refused once"))
                        return;
                    // Closed, the message leaves the lobby: no second one under it.
                    if (!step(ClickInto(hands, kMessageOk, kLobby, 20), "message closed")) return;
                    Sleep(1000);
                    if (!step(CurrentForm() == kLobby && !ZVLobbyIsCountdownRunning(), "lobby again")) return;
                    mark("host-refused");
                    if (!step(WaitFor([&] { return marked("client-fixed"); }, 60) &&
                                  WaitFor([] { return !HumansShareAColour(OptionsNow()); }, 10),
                              "colour changed"))
                        return;
                    Sleep(1000);
                    if (!step(ClickControl(hands, kLobbyStart) && WaitFor([] { return ZVLobbyIsCountdownRunning(); }, 5),
                              "countdown"))
                        return;
                    Sleep(1500);
                    if (!step(ClickControl(hands, kLobbyCancel) && CountdownStoppedInTheLobby(10), "countdown stopped"))
                        return;
                    Sleep(1500);
                    WriteChat(sameColour + "/host.chat");
                    mark("host-chat");
                    if (!step(WaitFor([&] { return marked("client-chat"); }, 30), "client chat")) return;
                }
                if (!noPlace.empty()) {
                    // A saved game of this machine's player alone: the lobby
                    // refuses it, and nothing changes on either machine.
                    if (!step(savedGame != nullptr && WriteSavedGameOfOneHuman(savedGame), "saved game of one human"))
                        return;
                    WriteOptions(noPlace + "/host.before");
                    mark("host-before");
                    if (!step(WaitFor([&] { return marked("client-before"); }, 60), "client before")) return;
                    if (!step(ChooseLine(hands, kLobbyGameTypeList, 1) && WaitForForm(kLoadForm, 20), "load form"))
                        return;
                    gChoiceNote = "selected " + SelectedFile();
                    if (!step(SelectedFile() == savedName, "saved game selected")) return;
                    if (!step(ClickControl(hands, kLoadFormOk) && WaitForForm(kMessageBox, 20), "refused")) return;
                    std::ofstream(noPlace + "/host.refusal") << FormText() << "\n";
                    Sleep(500);
                    if (!step(ClickInto(hands, kMessageOk, kLoadForm, 20), "load form still open")) return;
                    if (!step(ClickInto(hands, kLoadFormCancel, kLobby, 20) &&
                                  WaitFor([] { return OptionsNow().mGameKind == 0; }, 5),
                              "load cancelled"))
                        return;
                    Sleep(1000);
                    WriteOptions(noPlace + "/host.after");
                    mark("host-after");
                    if (!step(WaitFor([&] { return marked("client-after"); }, 60), "client after")) return;
                }
                if (!tribute.empty() &&
                    !step(ClickControl(hands, kzvLobbyDeathMatchBox) &&
                              WaitFor([] { return OptionsNow().mStartingResources == 1; }, 10),
                          "starting resources"))
                    return;
                if (n == 1) {
                    // The game type list's saved game opens the load form on
                    // the game saved last; its OK takes the game over and
                    // sends the file to the other machine.
                    if (!step(ChooseLine(hands, kLobbyGameTypeList, 1) && WaitForForm(kLoadForm, 20), "load form"))
                        return;
                    if (!step(ClickControl(hands, kLoadFormOk) && WaitForForm(kLobby, 20) &&
                                  WaitFor([&] { return OptionsNow().mGameKind == 2; }, 10),
                              "saved game taken over"))
                        return;
                    // The start waits until the file has reached the other
                    // machine (the host's record forgets its transfer then).
                    if (!step(WaitFor(
                                  [] {
                                      const ZVGameOptions o = OptionsNow();
                                      for (size_t i = 1; i < o.mPlayerOptions.size(); ++i)
                                          if (o.mPlayerOptions[i].mTransientValue != 0) return false;
                                      return true;
                                  },
                                  90),
                              "file sent"))
                        return;
                    Sleep(1000);
                }
                if (!scenario.empty()) {
                    // The game type list's scenario opens the load form on the
                    // scenarios; its OK takes the scenario and sends the file
                    // to the other machine.
                    if (!step(ChooseLine(hands, kLobbyGameTypeList, 2) && WaitForForm(kLoadForm, 20), "scenario list"))
                        return;
                    gChoiceNote = "selected " + SelectedFile();
                    if (!step(SelectFile(hands, scenario), "scenario selected")) return;
                    if (!step(ClickControl(hands, kLoadFormOk) && WaitForForm(kLobby, 20) &&
                                  WaitFor([] { return OptionsNow().mGameKind == 1; }, 10),
                              "scenario taken"))
                        return;
                    if (!step(WaitFor(
                                  [] {
                                      const ZVGameOptions o = OptionsNow();
                                      for (size_t i = 1; i < o.mPlayerOptions.size(); ++i)
                                          if (o.mPlayerOptions[i].mTransientValue != 0) return false;
                                      return true;
                                  },
                                  90),
                              "file sent"))
                        return;
                    Sleep(1000);
                }
                if (!countdown.empty()) {
                    // The host's options: another map size and starting epoch.
                    const ZVGameOptions before = OptionsNow();
                    const unsigned long size = before.mMapSize == 2 ? 1 : 2;
                    if (!step(ChooseLine(hands, kLobbyMapSizeList, size) &&
                                  WaitFor([&] { return OptionsNow().mMapSize != before.mMapSize; }, 10),
                              "map size"))
                        return;
                    Sleep(500);
                    if (!step(ChooseLine(hands, kLobbyStartingEpochList, 2) &&
                                  WaitFor([&] { return OptionsNow().mStartingEpoch != before.mStartingEpoch; }, 10),
                              "starting epoch"))
                        return;
                    mark("host-set");
                    // The client's changes; then every change has arrived.
                    if (!step(WaitFor([&] { return marked("client-set"); }, 60), "client set")) return;
                    Sleep(1000);
                    WriteOptions(countdown + "/host.options");
                    // The start counts down; the client's Cancel stops it here too.
                    if (!step(ClickControl(hands, kLobbyStart) && WaitFor([] { return ZVLobbyIsCountdownRunning(); }, 5),
                              "countdown"))
                        return;
                    if (!step(CountdownStoppedInTheLobby(20), "countdown stopped")) return;
                    Sleep(1500);
                    WriteChat(countdown + "/host.chat");
                    mark("host-chat");
                    if (!step(WaitFor([&] { return marked("client-chat"); }, 30), "client chat")) return;
                }
                if (leavesTheLobby) {
                    if (!step(ClickInto(hands, kLobbyCancel, kMultiplayer, 30), "lobby cancelled")) return;
                    if (left != nullptr) WaitFor([&] { return std::ifstream(left).good(); }, 120);
                    if (!step(ClickInto(hands, kMultiplayerMainMenu, kMainMenu, 30), "back to the main menu")) return;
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
                // Another name than the host's default one: typed into the box
                // (it stays for the second round).
                if (n == 0) {
                    if (!step(ClickControl(hands, kPlayerNameBox), "name box")) return;
                    hands.Type("2");
                }
                if (!step(WaitFor([] { return ListOfGames() != nullptr && ListOfGames()->GetLineCount() > 0; }, 120),
                          "game found"))
                    return;
                if (!step(SelectFirstGame(hands), "game selected")) return;
                if (!step(ClickInto(hands, kStartButton, kLobby, 60), "lobby")) return;
                if (n == 1 && !step(WaitFor([&] {
                                        const ZVGameOptions o = OptionsNow();
                                        return o.mGameKind == 2 && std::string(static_cast<const char*>(o.mMapType)) ==
                                                                       savedName + ".zvs";
                                    },
                                            90),
                                    "saved game announced"))
                    return;
                if (const char* mapType = std::getenv("ZV_LAN_MAP_TYPE"); n == 1 && mapType != nullptr) {
                    const bool shown = WaitFor(
                        [&] {
                            return std::string(static_cast<const char*>(OptionsNow().mSavedMapType)) == mapType &&
                                   LobbyShowsOwnMapPicture();
                        },
                        90);
                    gChoiceNote = std::string("saved map type ") + static_cast<const char*>(OptionsNow().mSavedMapType);
                    if (!step(shown, "saved map shown")) return;
                }
                if (!scenario.empty() && !step(WaitFor([&] {
                                                   const ZVGameOptions o = OptionsNow();
                                                   return o.mGameKind == 1 &&
                                                          std::string(static_cast<const char*>(o.mMapType)) ==
                                                              scenario + ".scn";
                                               },
                                                       90),
                                               "scenario announced"))
                    return;
                if (!countdown.empty()) {
                    // The client's own row as the host's changes left it.
                    if (!step(WaitFor([&] { return marked("host-set"); }, 90), "host set")) return;
                    Sleep(1000);
                    const int slot = LocalSlot();
                    if (!step(slot > 0 && slot < 8, "own row")) return;
                    // This machine's player takes the next colour and team 2.
                    const ZVPlayerOptions before = OptionsNow().mPlayerOptions[size_t(slot)];
                    if (!step(ClickControl(hands, kzvLobbyFirstColour + unsigned(slot)) &&
                                  WaitFor([&] { return OptionsNow().mPlayerOptions[size_t(slot)].mColor != before.mColor; },
                                          10),
                              "own colour"))
                        return;
                    Sleep(500);
                    if (!step(ChooseLine(hands, kzvLobbyFirstTeamList + unsigned(slot), 2) &&
                                  WaitFor([&] { return OptionsNow().mPlayerOptions[size_t(slot)].mTeam == 2; }, 10),
                              "own team"))
                        return;
                    Sleep(1000);
                    WriteOptions(countdown + "/client.options");
                    mark("client-set");
                    // The host's start: the countdown's first second freezes the
                    // lobby here; this machine's Cancel stops it everywhere.
                    if (!step(WaitFor([] { return ZVLobbyIsCountdownRunning(); }, 30), "countdown")) return;
                    Sleep(800);
                    if (!step(ClickControl(hands, kLobbyCancel) && CountdownStoppedInTheLobby(10), "countdown stopped"))
                        return;
                    Sleep(1500);
                    WriteChat(countdown + "/client.chat");
                    mark("client-chat");
                }
                if (!noPlace.empty()) {
                    // The host's refused saved game changes nothing here.
                    if (!step(WaitFor([&] { return marked("host-before"); }, 90), "host before")) return;
                    Sleep(1000);
                    WriteOptions(noPlace + "/client.before");
                    mark("client-before");
                    if (!step(WaitFor([&] { return marked("host-after"); }, 120), "host refused the file")) return;
                    Sleep(1500);
                    if (!step(CurrentForm() == kLobby, "still in the lobby")) return;
                    WriteOptions(noPlace + "/client.after");
                    mark("client-after");
                }
                if (!sameColour.empty()) {
                    // This machine's player takes the host's colour, then one of
                    // its own once the host's start was refused.
                    Sleep(1500);
                    const int slot = LocalSlot();
                    if (!step(slot > 0 && slot < 8, "own row")) return;
                    auto colour = [slot] { return OptionsNow().mPlayerOptions[size_t(slot)].mColor; };
                    std::string clicks;
                    for (int click = 0; click < 8 && !HumansShareAColour(OptionsNow()); ++click) {
                        const uint32_t before = colour();
                        const bool clicked = ClickControl(hands, kzvLobbyFirstColour + unsigned(slot));
                        WaitFor([&] { return colour() != before; }, 5);
                        clicks += std::string(clicked ? " " : " missed ") + std::to_string(before) + ">" +
                                  std::to_string(colour());
                        Sleep(300);
                    }
                    gChoiceNote = "slot " + std::to_string(slot) + ", colours" + clicks + ", humans";
                    if (UIForm* form = gUIManager != nullptr ? gUIManager->GetCurrentForm() : nullptr)
                        if (UIControl* button = form->GetControl(kzvLobbyFirstColour + unsigned(slot)))
                            gChoiceNote += std::string(", button shown ") + std::to_string(button->GetDisplayMode()) +
                                           " enabled " + std::to_string(button->GetEnabled()) + " bound " +
                                           std::to_string(button->GetTriggerEvent(kzvTriggerReleased) != nullptr) +
                                           " local " + std::to_string(OptionsNow().mPlayerOptions[size_t(slot)].mLocalFlag);
                    for (const ZVPlayerOptions& record : OptionsNow().mPlayerOptions)
                        if (record.mPlayerType == 1) gChoiceNote += " " + std::to_string(record.mColor);
                    if (!step(HumansShareAColour(OptionsNow()), "host's colour taken")) return;
                    mark("client-colour");
                    if (!step(WaitFor([&] { return marked("host-refused"); }, 60), "host refused")) return;
                    if (!step(CurrentForm() == kLobby && !ZVLobbyIsCountdownRunning() && !ChatHas("The game starts in"),
                              "no countdown here"))
                        return;
                    const uint32_t taken = colour();
                    if (!step(ClickControl(hands, kzvLobbyFirstColour + unsigned(slot)) &&
                                  WaitFor([&] { return colour() != taken; }, 10),
                              "own colour again"))
                        return;
                    mark("client-fixed");
                    if (!step(WaitFor([] { return ZVLobbyIsCountdownRunning(); }, 30), "countdown")) return;
                    if (!step(CountdownStoppedInTheLobby(20), "countdown stopped")) return;
                    Sleep(1500);
                    WriteChat(sameColour + "/client.chat");
                    mark("client-chat");
                }
                if (!rows.empty()) {
                    // Both players in this lobby's rows a second at most after
                    // this machine knows of both; then two lines said here.
                    if (!step(WaitFor([] { return LobbyHumans() >= 2; }, 30) && RowsWithinASecond(rows, "client"),
                              "rows"))
                        return;
                    mark("client-rows");
                    if (!step(WaitFor([&] { return marked("host-rows"); }, 60), "host rows")) return;
                    for (const char* line : {"hello", "again"}) {
                        ClickControl(hands, kLobbyChatEdit);
                        hands.Type(line);
                        hands.Key(SDL_SCANCODE_RETURN);
                        Sleep(300);
                    }
                    if (!step(WaitFor([] { return ChatHas("hello") && ChatHas("again"); }, 10), "said")) return;
                    if (!step(WaitFor([&] { return marked("host-shown"); }, 60), "host shown")) return;
                    WriteLines(rows + "/client.shown", DrawnChat());
                    mark("client-shown");
                }
                if (clientCancels) {
                    Sleep(1500);
                    if (!step(ClickInto(hands, kLobbyCancel, kMultiplayer, 30), "lobby left")) return;
                } else if (leavesTheLobby) {
                    // The host's cancel shows in a box over the multiplayer screen.
                    if (!step(WaitForForm(kMessageBox, 60), "told of the cancel")) return;
                    Sleep(500);
                    if (!step(ClickInto(hands, kMessageOk, kMultiplayer, 30), "multiplayer again")) return;
                }
                if (leavesTheLobby) {
                    if (left != nullptr) std::ofstream(left) << "left\n";
                    if (!step(ClickInto(hands, kMultiplayerMainMenu, kMainMenu, 30), "back to the main menu")) return;
                    return;
                }
            }
            if (!step(WaitForForm(kInGame, 150), "in game")) return;
            if (const char* hostKilled = std::getenv("ZV_LAN_HOST_KILLED"); hostKilled != nullptr && !host) {
                // The host's program is killed: this machine's chat tells of
                // the wait for a new host and its seconds.
                std::ofstream(hostKilled) << "playing\n";
                std::vector<std::string> seen;
                const bool told = WaitFor(
                    [&] {
                        seen = DrawnGameChat();
                        for (const std::string& line : seen)
                            if (line.find("Looking for a new host") != std::string::npos &&
                                line.find(" seconds)") != std::string::npos)
                                return true;
                        return false;
                    },
                    40);
                WriteLines((std::filesystem::path(hostKilled).parent_path() / "client.waited").string(), seen);
                if (!step(told, "told of the wait")) return;
                // Nobody else is left: once the host counts as lost this
                // machine hosts alone, is told so, and its game is decided.
                std::vector<std::string> all;
                auto note = [&] {
                    for (const std::string& line : DrawnGameChat())
                        if (std::find(all.begin(), all.end(), line) == all.end()) all.push_back(line);
                };
                const bool alone = WaitFor(
                    [&] {
                        note();
                        return LocalQuitState() > 0;
                    },
                    75);
                Sleep(1500);
                note();
                all.push_back("result " + std::to_string(LocalQuitState()));
                WriteLines((std::filesystem::path(hostKilled).parent_path() / "client.alone").string(), all);
                if (!step(alone, "game decided")) return;
                quitAfterRound = true;
                if (gUserInterface != nullptr) gUserInterface->PostQuit();
                return;
            }
            if (const char* killed = std::getenv("ZV_LAN_KILLED"); killed != nullptr && host) {
                // The other machine's program is killed: this one's chat
                // names its player.
                if (!step(WaitFor([&] { return std::ifstream(killed).good(); }, 180), "other machine killed")) return;
                std::vector<std::string> seen;
                const bool told = WaitFor(
                    [&] {
                        seen = DrawnGameChat();
                        for (const std::string& line : seen)
                            if (line.find("has left the game") != std::string::npos) return true;
                        return false;
                    },
                    // (The host removes a machine once it has sent nothing
                    // for 30 s.)
                    75);
                WriteLines((std::filesystem::path(killed).parent_path() / "host.lost").string(), seen);
                if (!step(told, "told of the loss")) return;
            }
            if (dropped != nullptr && !host) {
                // The test holds this program still until the host has
                // dropped it; let go, it is told so in a box whose button
                // leaves the game for the main menu.
                std::ofstream(dropped) << "playing\n";
                if (!step(WaitForForm(kMessageBox, 240), "told of the drop")) return;
                if (!step(FormText().find("lost the game's connection") != std::string::npos, "the drop's text"))
                    return;
                Sleep(500);
                if (!step(ClickInto(hands, kMessageOk, kMultiplayer, 60), "multiplayer again")) return;
                if (left != nullptr) std::ofstream(left) << "left\n";
                if (!step(ClickInto(hands, kMultiplayerMainMenu, kMainMenu, 30), "back to the main menu")) return;
                return;
            }
            // The lobby slot this machine's player plays in, a line a game.
            if (const char* slots = std::getenv("ZV_LAN_SLOTS")) std::ofstream(slots, std::ios::app) << LocalSlot() << "\n";
            // The game runs; now and then the player looks around and uses the
            // selection hot keys: the town centre (Ctrl+C), the next idle
            // citizen (F3), one more of them (Shift+F3) and all of them
            // (Ctrl+F3). Their selections travel as game messages.
            int press = 0;
            bool othersSeen = false;
            auto play = [&](int forSeconds) {
                const auto playEnd = Clock::now() + std::chrono::seconds(forSeconds);
                while (Clock::now() < playEnd) {
                    hands.Key(host ? SDL_SCANCODE_LEFT : SDL_SCANCODE_RIGHT);
                    switch (press++ % 4) {
                    case 0: Chord(hands, SDL_SCANCODE_LCTRL, SDL_SCANCODE_C); break;
                    case 1: hands.Key(SDL_SCANCODE_F3); break;
                    case 2: Chord(hands, SDL_SCANCODE_LSHIFT, SDL_SCANCODE_F3); break;
                    default: Chord(hands, SDL_SCANCODE_LCTRL, SDL_SCANCODE_F3); break;
                    }
                    Sleep(700);
                    // The other machine's keys select on this machine too.
                    if (const size_t others = othersSeen ? 0 : OthersSelection(); others > 0) {
                        othersSeen = true;
                        ZVPlayTrace("another player selected " + std::to_string(others));
                    }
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
            // What this machine's player had of food as the game began.
            const int32_t foodAtStart = LocalStock(2).first;
            if (!tribute.empty() && host) {
                // The one other player's row: wood entered and cancelled, then
                // food of 100 paid; each click takes its cost at once.
                const unsigned long food = ZVDiplomacyControl(0, kzvDiplomacyFirstTributeColumn);
                const unsigned long wood = food + 1;
                auto openDiplomacy = [&] {
                    bool open = false;
                    for (int attempt = 0; attempt < 3 && !open; ++attempt) {
                        hands.Key(SDL_SCANCODE_F12);
                        open = WaitForForm(kDiplomacy, 10);
                    }
                    return open;
                };
                play(4);
                if (!step(openDiplomacy(), "diplomacy")) return;
                const long woodStock = LabelNumber(kzvDiplomacyFirstStock + 1);
                if (!step(woodStock >= 140 && ClickControl(hands, wood) &&
                              WaitFor([&] {
                                  return TributeAmount(wood) == 100 && LabelNumber(kzvDiplomacyFirstStock + 1) == woodStock - 140;
                              },
                                      5),
                          "wood entered"))
                    return;
                if (!step(WaitFor([&] { return LocalStock(3) == std::pair<int32_t, int32_t>(int32_t(woodStock - 140), 140); }, 20),
                          "wood held"))
                    return;
                if (!step(ClickInto(hands, kzvDiplomacyCancel, kInGame, 20), "tribute cancelled")) return;
                if (!step(WaitFor([&] { return LocalStock(3) == std::pair<int32_t, int32_t>(int32_t(woodStock), 0); }, 20),
                          "wood given back"))
                    return;
                if (!step(openDiplomacy(), "diplomacy again")) return;
                const long foodStock = LabelNumber(kzvDiplomacyFirstStock);
                if (!step(foodStock >= 140 && ClickControl(hands, food) &&
                              WaitFor([&] {
                                  return TributeAmount(food) == 100 && LabelNumber(kzvDiplomacyFirstStock) == foodStock - 140;
                              },
                                      5),
                          "food entered"))
                    return;
                if (!step(ClickInto(hands, kzvDiplomacyOK, kInGame, 20), "tribute sent")) return;
                mark("tributed");
                if (!step(WaitFor([&] { return LocalStock(2) == std::pair<int32_t, int32_t>(int32_t(foodStock - 140), 0); }, 20),
                          "tribute paid"))
                    return;
                play(seconds);
            } else if (!tribute.empty()) {
                play(4);
                if (!step(WaitFor([&] { return marked("tributed"); }, 120) &&
                              WaitFor([&] { return LocalStock(2).first == foodAtStart + 100; }, 30),
                          "tribute received"))
                    return;
                play(seconds);
            } else if (scenario == "Twofold") {
                // Each machine plays its own hold: the host the north (player
                // 1), the joined machine the south (player 2). The question is
                // put to the south hold alone, whose first answer shares the
                // ford and settles the scenario; the north hold is told.
                const auto [number, name] = LocalGamePlayer();
                ZVPlayTrace("local player " + std::to_string(number) + " " + name);
                if (!step(number == (host ? 1u : 2u), host ? "north hold" : "south hold")) return;
                if (!host) {
                    if (!step(WaitForForm(kzvFormDecision, 120), "asked")) return;
                    Sleep(500);
                    if (!step(ClickControl(hands, kzvDecisionFirstOption) && WaitForForm(kInGame, 20), "answered"))
                        return;
                } else {
                    std::vector<std::string> seen;
                    const bool told = WaitFor(
                        [&] {
                            if (CurrentForm() == kzvFormDecision) return true;
                            seen = DrawnGameChat();
                            return std::find(seen.begin(), seen.end(), "The south hold has answered.") != seen.end();
                        },
                        150);
                    if (!step(told && CurrentForm() == kInGame, "told of the answer")) return;
                }
                if (!step(WaitFor([] { return ScenarioOverState() == 1; }, 60), "settled")) return;
                Sleep(500);
            } else if (!scenario.empty()) {
                // The scenario's camera path plays on each machine's screen
                // early in the game; its end is the scenario's own (its
                // trigger's effect in the trace). Then the host sends its
                // villager into Ford; each machine waits for its player's
                // result.
                size_t waypoints = 0;
                if (!step(WaitFor([&] { return (waypoints = PlayingCameraPath()) > 0; }, 30), "camera path shown")) return;
                ZVPlayTrace("camera path flown " + std::to_string(waypoints) + " waypoints");
                const auto rested = [&] {
                    std::ifstream in(trace);
                    const std::string text((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
                    return text.find("scenario effect The camera rests tick ") != std::string::npos;
                };
                if (!step(WaitFor([&] { return PlayingCameraPath() == 0 && rested(); }, 30), "camera path over")) return;
                if (host) {
                    const std::string failed = SendVillagerIntoFord(hands, trace);
                    gChoiceNote = failed;
                    if (!step(failed.empty(), "villager sent")) return;
                }
                if (!step(WaitFor([&] { return LocalQuitState() == (host ? 1 : 2); }, 90), host ? "won" : "lost")) return;
                Sleep(1500);
                if (CurrentForm() == kMessageBox) ClickControl(hands, kMessageOk);
            } else if (host && savedGame != nullptr && n == 0) {
                // Halfway the host saves the game on every machine from the
                // in-game menu's save screen, which holds the game for everyone
                // while it is open; the game goes on after it.
                play(seconds / 2);
                if (!step(openMenu(), "in-game menu to save")) return;
                if (!step(ClickControl(hands, kMenuSave) && WaitForForm(kSaveScreen, 30), "save screen")) return;
                Sleep(500);
                if (!step(ClickControl(hands, kSaveNameBox), "save name")) return;
                Sleep(300);
                hands.Type(savedName.c_str());
                if (!step(ClickControl(hands, kSaveButton) && WaitForForm(kInGame, 30) &&
                              WaitFor([&] { return std::ifstream(savedGame).good(); }, 60),
                          "saved everywhere"))
                    return;
                play(seconds - seconds / 2);
            } else {
                play(seconds);
                // The client plays on a while after the save.
                if (savedGame != nullptr && n == 0) {
                    WaitFor([&] { return std::ifstream(savedGame).good(); }, 120);
                    play(8);
                }
            }
            reached.push_back("played");
            if (host && left != nullptr)
                WaitFor([&] { return std::ifstream(left).good(); }, 120);
            if (!step(openMenu(), "in-game menu")) return;
            if (!step(ClickControl(hands, kLeaveGame) && WaitForForm(kMessageBox, 30), "leave question")) return;
            if (!scenario.empty()) {
                // A decided game is left through its summary.
                if (!step(ClickControl(hands, kLeaveYes) && WaitForForm(kPostGame, 60), "post-game summary")) return;
                if (!step(ClickInto(hands, kPostGameExit, kMainMenu, 60), "back to the main menu")) return;
            } else if (!step(ClickControl(hands, kLeaveYes) && WaitForForm(kMainMenu, 60), "back to the main menu")) {
                return;
            }
            if (!host && left != nullptr) std::ofstream(left) << "left\n";
        };
        if (!reloadOnly) playRound(0);
        if (failure.empty() && reload) playRound(1);
        if (!failure.empty() || quitAfterRound) return;
        keepFocus = false;
        Sleep(300);
        step(ClickControl(hands, kMainExitButton), "exit");
    };
    return RunPeer(game, argv[2], reload ? 420 : 230, keepFocus, script, reached, failure);
}
