/*
 * Runs the chat lobby: its game list, player list, room chooser, chat line, player menu and
 * tool-tips. The open event binds the form's other events and fills its controls; after that, user
 * events and the refresh functions copy what they need from the online object in one access and
 * update the controls from the copy. Rows are matched to records by position, so lists must be
 * filled in the records' order. The chat and player-menu code also serves the staging form. What
 * the game list last showed and the hovered row are kept in file-wide state.
 */
#include "halvenmoor/screens/ZVUIOnlineLobby.h"

#include "corvane/ui/UIButton.h"
#include "corvane/ui/UIComboBox.h"
#include "corvane/ui/UIControl.h"
#include "corvane/ui/UIEditBox.h"
#include "corvane/ui/UIForm.h"
#include "corvane/ui/UILBString.h"
#include "corvane/ui/UITOParser.h"
#include "corvane/ui/UITextObject.h"
#include "corvane/ui/UITextLabel.h"
#include "halvenmoor/comms/ZVGameSpy.h"
#include "halvenmoor/randommap/ZVRandomMap.h"
#include "halvenmoor/screens/ZVScreenEvents.h"
#include "halvenmoor/screens/ZVUIOnlineBuddies.h"
#include "halvenmoor/screens/ZVUIOnlineGames.h"
#include "halvenmoor/screens/ZVUIOnlineSignIn.h"
#include "halvenmoor/screens/ZVUIOnlineStaging.h"
#include "halvenmoor/tables/ZVRegistrySettings.h"
#include "halvenmoor/uishell/ZVUIManager.h"
#include "halvenmoor/uishell/ZVUserInterface.h"
#include "halvenmoor/world/ZVWorldServices.h"

#include <algorithm>
#include <mutex>
#include <string>
#include <unordered_map>
#include <vector>

namespace {

constexpr unsigned long kEscapeKey = 1;
constexpr unsigned long kNoKey = 0x7FFF;
constexpr unsigned long kTriggerMenuOpened = 1017;
// Marks that no row is hovered; it must not be a row the game list can reach.
constexpr uint32_t kNoRow = 9999;
constexpr const char kGrey[] = "/r75/g75/b75#";
// The sort buttons' captions, by column (0 name, 1 players, 2 ping, 3 game
// type, 4 epoch, 5 map).
constexpr long kSortCaptions[6] = {34309, 34310, 34311, 34321, 34322, 34323};
// The sort column of each button from 14 on.
constexpr int kButtonColumns[6] = {0, 1, 2, 4, 3, 5};
// These are caption ids only. The menu event goes by line number, so the order in which the open
// event appends them decides what each line does.
constexpr long kMenuSendMessage = 34391, kMenuUserInfo = 34392, kMenuRemoveBuddy = 34393, kMenuFindUser = 34394,
               kMenuChannelMessage = 34395, kMenuAddBuddy = 34396, kMenuReverseBuddies = 34397;
// Sent as the reason with a buddy request made from the player menu.
constexpr long kTextBuddyRequest = 34636;
constexpr long kTextBuddyChatHidden = 34550, kTextBuddyChatShown = 34551;
constexpr long kTextUnknownMap = 34338;
// The player lists' marks of a buddy's state and their colours.
constexpr const char kIconPlaying[] = "/t[textures\\but_xGamespy_ActionT]";
constexpr const char kIconOnline[] = "/t[textures\\but_xGamespy_OnlineT]";
constexpr const char kIconOffline[] = "/t[textures\\but_xGamespy_OfflineT]";
constexpr const char kWhite[] = "/r255/g255/b255#";
constexpr const char kOfflineGrey[] = "/r102/g102/b102#";

// The row the mouse last rested on (shared by every opening).
uint32_t sHoveredRow = kNoRow;

// A null form, or one without a manager, falls back to the global manager.
UIManager* ManagerOf(UIForm* form) { return form != nullptr && form->GetManager() != nullptr ? form->GetManager() : gUIManager; }

void AddKey(UIForm* form, unsigned long key, UIEvent* event)
{
    form->AddHotKey(key, kNoKey, kNoKey, kNoKey, nullptr, nullptr, event, nullptr, 0, true);
}

// Names come from other players and go into texts that carry slash codes, so they are made literal
// first and can't change colour or layout.
UWideString Literal(const std::string& text) { return ZVLiteralText(UWideString(text.c_str())); }

// Null unless the lobby is visible, which turns the refresh functions into no-ops while another
// screen is up.
UIForm* ShownLobby()
{
    UIForm* lobby = ZVGetForm(kzvFormOnlineLobby);
    if (lobby == nullptr || gUIManager == nullptr || !gUIManager->IsFormVisible(lobby)) return nullptr;
    return lobby;
}

// The player menu's control: 11 on the chat lobby, 10 on the staging form,
// whose menu always shows the room's people.
bool IsStagingForm(UIForm* form) { return form != nullptr && form->GetFormID() == kzvFormOnlineStaging; }
unsigned long MenuIndexOf(UIForm* form) { return IsStagingForm(form) ? kzvStagingMemberMenu : kzvLobbyPlayerMenu; }

// The menu's bound event is also where the chosen name and the kind of menu are kept; it is looked
// up through the control each time. Null when the control is missing or has a different event
// bound.
ZVUIEGSCLSEBuddyListEvent* MenuEventOf(UIForm* form)
{
    UIControl* menu = form != nullptr ? form->GetControl(MenuIndexOf(form)) : nullptr;
    return menu != nullptr ? dynamic_cast<ZVUIEGSCLSEBuddyListEvent*>(menu->GetTriggerEvent(kzvTriggerReleased)) : nullptr;
}

} // namespace

// Builds one line of marked-up text from the keys a host reports. The co and cw numbers chain: 0 +
// 34 = 34, 34 + 11 = 45, 45 + 11 = 56, 56 + 12 = 68, 68 + 10 = 78 and 78 + 22 = 100, so changing
// one column means changing those after it.
UWideString ZVOnlineGameLine(const ZVGameSpyListedGame& game)
{
    // A missing key or a value without leading digits counts as 0; "12abc" counts as 12.
    auto number = [&](const char* key) -> int64_t {
        const std::string value = game.Key(key);
        return value.empty() ? 0 : std::strtoll(value.c_str(), nullptr, 10);
    };
    // Converted to unsigned, so a negative epoch becomes a large number and falls to the "Random"
    // icon instead of indexing before the table. The same holds for the type.
    const auto epoch = static_cast<uint32_t>(number("zvgameepoch"));
    const auto type = static_cast<uint32_t>(number("zvgametype"));
    const auto map = static_cast<int32_t>(number("zvgamemap"));
    const auto ping = static_cast<int32_t>(number("zvgameping"));
    std::string line = "/co0#/al/cw34#";
    if (game.Protected()) line += "/t[textures\\Password]  ";
    UWideString text(line.c_str());
    text += Literal(game.Name());
    line = "/co34#/al/cw11#" + std::to_string(game.NumPlayers()) + "/" + std::to_string(static_cast<uint32_t>(number("maxplayers")));
    line += "/co45#/al/cw11#";
    // The bounds are exclusive: 199 is green, 200 yellow, 400 orange and 600 red. A ping of -1 is
    // below 200 too and shows "..." in green.
    line += ping < 200 ? "/r0/g255/b0#" : ping < 400 ? "/r255/g255/b0#" : ping < 600 ? "/r255/g190/b0#" : "/r255/g0/b0#";
    line += ping == -1 ? std::string("...") : std::to_string(ping);
    static const char* const kEpochIcons[5] = {"Medieval", "Gunpowder", "Imperial", "WWI", "WWII"};
    static const char* const kTypeIcons[4] = {"Action", "Dominion", "ActionDeathmatch", "DominionDeathmatch"};
    line += std::string("/fd/co56#/al/cw12#/t[textures\\but_xGamespy_") + (epoch < 5 ? kEpochIcons[epoch] : "Random") + "T]";
    line += std::string("/co68#/al/cw10#/t[textures\\but_xGamespy_") + (type < 4 ? kTypeIcons[type] : "Random") + "T]";
    line += "/co78#/al/cw22#";
    text += UWideString(line.c_str());
    // The map type by its index; a host of an earlier build of this game
    // reports the type's text id, which names it as well.
    long mapText = 0;
    const size_t types = ZVRandomMap::GetMapTypeCount();
    // The cast makes a negative index too large for the table, so it names no type here.
    if (static_cast<uint32_t>(map) < types) mapText = ZVRandomMap::GetMapTypeStringID(static_cast<uint32_t>(map));
    // Runs only while no text is found. Map 0 is left out, since as a text id it would match any
    // type without a name.
    for (size_t i = 0; mapText == 0 && map != 0 && i < types; ++i)
        if (ZVRandomMap::GetMapTypeStringID(i) == map) mapText = map;
    // Set by the text lookup; a map without a text id, or with an id that has no text, is shown as
    // unknown.
    bool found = false;
    const UWideString mapName = mapText != 0 ? ZVScreenText(mapText, &found) : UWideString();
    text += found ? mapName : ZVScreenText(kTextUnknownMap);
    return text;
}

namespace {

void SetSortButtonText(UIForm* form, unsigned long index, const UWideString& text)
{
    auto* button = dynamic_cast<UIButton*>(form->GetControl(index));
    if (button == nullptr) return;
    // Passes the button's present GE text back in, so only the caption changes.
    button->SetText(text, button->GetGEText());
    button->SetDirty(true);
}

void ShowModes(UIForm* form, bool buddies)
{
    ZVSetButtonTextColour(form, kzvLobbyBuddiesMode, buddies ? kzvOnlineChosenColour : kzvOnlineOtherColour);
    ZVSetButtonTextColour(form, kzvLobbyRoomsMode, buddies ? kzvOnlineOtherColour : kzvOnlineChosenColour);
}

// Reads the mode in one access and fills the list in a second; room kind 1 is the lobby's group
// room.
void FillPlayers(UIForm* form)
{
    auto* list = dynamic_cast<UILBString*>(form != nullptr ? form->GetControl(kzvLobbyPlayerList) : nullptr);
    if (list == nullptr) return;
    bool buddies = false;
    {
        if (!ZVWithOnline([&](ZVGameSpy* online) { buddies = online->ShowingBuddyList(); }))
            return;
    }
    ZVFillOnlinePlayerList(list, buddies, 1);
}

// The texts of the game list's lines as they were last put there, and the
// games they show. A room
// lists hundreds of games and the listing changes one game at a time: the
// list is brought to the new texts line by line, a line whose text is
// unchanged keeps its laid-out line (and the list its scroll position)
// rather than being parsed and measured again. Known only while the list
// holds exactly those lines.
struct ShownGameLines {
    // Compared by address only; null means that nothing is known about any list.
    const UILBString* list = nullptr;
    // One entry per line of the list, compared byte by byte with the new texts.
    std::vector<std::string> texts;
    // Parallel to texts, so that a row can be traced to its game even after the online object has
    // sorted its own list.
    std::vector<int64_t> ids;
};
ShownGameLines sShownGames;

// The list emptied and given the lines (of the games) in order, each
// parsed again.
void RebuildGameLines(UILBString* list, const std::vector<UWideString>& lines, const std::vector<int64_t>& ids)
{
    list->DeleteAllEntries();
    std::vector<std::string> texts;
    texts.reserve(lines.size());
    bool aligned = true;
    for (const UWideString& line : lines) {
        // The count is compared around each append, because a line that adds nothing would shift
        // the rows after it against the texts and ids.
        const unsigned long before = list->GetLineCount();
        list->AppendLine(line);
        // A text that lays out into no line adds none.
        if (list->GetLineCount() == before) aligned = false;
        texts.emplace_back(static_cast<const char*>(line));
    }
    // When rows and texts don't match one to one the record is left empty, so the next update
    // rebuilds the list again and ShownGameAt reports nothing.
    sShownGames.list = aligned ? list : nullptr;
    sShownGames.texts = aligned ? std::move(texts) : std::vector<std::string>();
    sShownGames.ids = aligned ? ids : std::vector<int64_t>();
}

// The list brought to the lines: only the lines whose text changed are
// replaced, by a line laid out for that text before when there is one.
void SetGameLines(UILBString* list, const std::vector<UWideString>& lines, const std::vector<int64_t>& ids)
{
    std::vector<std::string>& shown = sShownGames.texts;
    // The count also catches a list that was emptied elsewhere, as the open event and the room
    // chooser do: the record then no longer fits and everything is laid out anew.
    if (sShownGames.list != list || shown.size() != list->GetLineCount() || shown.empty()) {
        RebuildGameLines(list, lines, ids);
        return;
    }
    std::vector<std::string> texts;
    texts.reserve(lines.size());
    for (const UWideString& line : lines) texts.emplace_back(static_cast<const char*>(line));
    const size_t oldCount = shown.size(), newCount = texts.size(), common = std::min(oldCount, newCount);
    // The laid-out lines that are replaced or go, by their text.
    std::unordered_map<std::string, std::vector<UITOLine>> spare;
    // Copies must be taken before the first replacement, as that destroys the old lines. Example:
    // A, B, C, D becoming A, C, D. Rows 1 to 3 go to spare; row 1 then takes the spare C, row 2
    // the spare D, and row 3 is deleted. Nothing is parsed again.
    for (size_t i = 0; i < oldCount; ++i)
        if (i >= newCount || shown[i] != texts[i]) spare[shown[i]].push_back(list->GetData(static_cast<unsigned long>(i)));
    // The pointer leads into the spare vector, so the list must be given the line before used()
    // removes it.
    auto laidOut = [&spare](const std::string& text) -> const UITOLine* {
        auto it = spare.find(text);
        return it != spare.end() && !it->second.empty() ? &it->second.back() : nullptr;
    };
    // Called only after laidOut found a line for the same text, so the vector is not empty.
    // Removing it lets two games with equal texts each take a copy of their own.
    auto used = [&spare](const std::string& text) { spare[text].pop_back(); };
    for (size_t i = 0; i < common; ++i) {
        if (shown[i] == texts[i]) continue;
        if (const UITOLine* line = laidOut(texts[i])) {
            list->ReplaceLine(*line, static_cast<unsigned long>(i));
            used(texts[i]);
        } else {
            list->ReplaceLine(lines[i], static_cast<unsigned long>(i));
        }
    }
    // Runs only when the list grows; common is then the old count.
    for (size_t i = common; i < newCount; ++i) {
        if (const UITOLine* line = laidOut(texts[i])) {
            list->AppendLine(*line);
            used(texts[i]);
        } else {
            list->AppendLine(lines[i]);
        }
    }
    // Deletes from the end, so the indices of the lines still to go don't move.
    for (size_t i = oldCount; i > newCount; --i) list->DeleteLine(static_cast<unsigned long>(i - 1));
    // Only now may the old texts go; the loops above compare against them.
    shown = std::move(texts);
    sShownGames.ids = ids;
    // A text that laid out into no line left the list behind: drawn again
    // from the start.
    if (list->GetLineCount() != shown.size()) RebuildGameLines(list, lines, ids);
}

// The game of a line of the list as it was last filled (false: not known).
bool ShownGameAt(const UILBString* list, unsigned long row, int64_t& id)
{
    // The id is given only while the record fits this list line for line; after the list was
    // emptied elsewhere, the caller must find the game another way.
    if (sShownGames.list != list || sShownGames.ids.size() != list->GetLineCount() || row >= sShownGames.ids.size())
        return false;
    id = sShownGames.ids[row];
    return true;
}

// Composes the lines and ids in one access to the online object, then updates the control after
// the access ends. If the object can't be reached, the list and its selection stay as they were.
void FillGames(UIForm* form)
{
    auto* list = dynamic_cast<UILBString*>(form != nullptr ? form->GetControl(kzvLobbyGameList) : nullptr);
    if (list == nullptr) return;
    std::vector<UWideString> lines;
    std::vector<int64_t> ids;
    int64_t selected = 0;
    bool hadSelection = false;
    if (!ZVWithOnline([&](ZVGameSpy* online) {
        unsigned long row = 0;
        const std::vector<ZVGameSpyListedGame>& games = online->GameList();
        // The selected line's game: the one it showed (the list may have
        // been sorted or changed since).
        if (list->GetCurrentSelection(row) == 0 && row < list->GetLineCount()) {
            // Asked first because the row belongs to the listing as it was shown; the online
            // object's list may already be in another order. Its own row is used only when no
            // record fits.
            if (ShownGameAt(list, row, selected)) {
                hadSelection = true;
            } else if (row < games.size()) {
                hadSelection = true;
                selected = games[row].id;
            }
        }
        lines.reserve(games.size());
        ids.reserve(games.size());
        for (const ZVGameSpyListedGame& game : games) {
            lines.push_back(ZVOnlineGameLine(game));
            ids.push_back(game.id);
        }
        // The selection follows its game.
        if (hadSelection) {
            hadSelection = false;
            for (size_t i = 0; i < games.size(); ++i)
                if (games[i].id == selected) {
                    row = static_cast<unsigned long>(i);
                    hadSelection = true;
                    selected = int64_t(i);
                }
        }
        }))
        return;
    SetGameLines(list, lines, ids);
    // The selection follows its game, and goes with it.
    if (hadSelection)
        list->ChangeSelectionIndex(static_cast<unsigned long>(selected), false, false);
    else
        list->ClearSelection();
}

// Pushes an online form with a new open event, with the transition.
void PushWith(UIForm* form, unsigned long id, UIEvent* open)
{
    UIForm* target = ZVGetForm(ManagerOf(form), id);
    // The event was made for this form alone. With no form to take it, its reference is dropped
    // here, or it would never be freed.
    if (target == nullptr) {
        open->Dereference();
        return;
    }
    // Replaces the open event each time, so the form opens with this call's data, such as the name
    // of the player picked.
    ZVBindFormOpenEvent(target, open);
    ManagerOf(form)->Push(target, true);
}

// The game list's tool-tip: the hovered game's text, drawn literally, read
// each time the help text is drawn.
class ZVUIEGSCLSCToolTipParser : public UITOPBasicGETextParser {
public:
    using UITOPBasicGETextParser::UITOPBasicGETextParser;
    // Ignores the help string it is given; the string set on the list only makes the help text
    // appear, and the tip is read here.
    void PreprocessString(const UWideString&, UWideString& out) override
    {
        std::string tip;
        ZVWithOnline([&](ZVGameSpy* online) { tip = online->GameToolTip(); });
        out = ZVLiteralText(UWideString(tip.c_str()));
    }
};

} // namespace

const GEColor kzvOnlineChosenColour(1.0f, 1.0f, 1.0f);
const GEColor kzvOnlineOtherColour(0.4f, 0.4f, 0.4f);

// Sorts a chat line into speech, whisper, buddy message or nothing, without touching the online
// object. An ordinary line, also an empty one, is speech. Commands need the blank after the
// letter, so "/random" is speech too.
ZVLobbyChatCommand ZVParseLobbyChat(const std::string& line, const std::string& replyNick, uint32_t replyProfile)
{
    ZVLobbyChatCommand command;
    const std::string prefix = line.substr(0, 3);
    if (prefix == "/r " || prefix == "/R ") {
        command.text = line.substr(3);
        // A buddy's profile wins over a nick. With profile 7, "/r hi" sends "hi" to that buddy.
        if (replyProfile != 0) {
            command.kind = ZVLobbyChatCommand::kBuddyMessage;
            command.profile = replyProfile;
        } else if (!replyNick.empty()) {
            command.kind = ZVLobbyChatCommand::kWhisper;
            command.nick = replyNick;
        } else {
            command.kind = ZVLobbyChatCommand::kSay;
            // With nobody to reply to, the whole line is said in the room, "/r " included.
            command.text = line;
        }
        return command;
    }
    if (prefix == "/w " || prefix == "/W ") {
        // The nick runs to the next blank, so a nick with a blank in it can't be addressed. "/w
        // Bob hello" has that blank at 6, giving nick "Bob" and text "hello".
        const size_t blank = line.find(' ', 3);
        // Covers "/w Bob" without a message and a second blank right after "/w "; the command is
        // returned as constructed, without nick or text.
        if (blank == std::string::npos || blank < 4) return command;
        command.kind = ZVLobbyChatCommand::kWhisper;
        command.nick = line.substr(3, blank - 3);
        command.text = line.substr(blank + 1);
        return command;
    }
    command.kind = ZVLobbyChatCommand::kSay;
    command.text = line;
    return command;
}

// Sends a reply line outside the lobby's own parser. False means that the line is no reply or that
// there is nobody to reply to; message is written only when something was sent.
bool ZVSendOnlineReply(const std::string& line, std::string* message)
{
    const std::string prefix = line.substr(0, 3);
    if (prefix != "/r " && prefix != "/R ") return false;
    bool sent = false;
    ZVWithOnline([&](ZVGameSpy* online) {
        // A target already set is kept, so someone who writes in the meantime doesn't take over
        // the conversation.
        if (online->ChatTargetProfile() == 0 && online->ChatTarget().empty()) online->TakeReplyTarget();
        const std::string text = line.substr(3);
        if (online->ChatTargetProfile() != 0) online->SendBuddyMessage(online->ChatTargetProfile(), text);
        else if (!online->ChatTarget().empty()) online->SendMessageToNick(online->ChatTarget(), text);
        else return;
        if (message != nullptr) *message = text;
        sent = true;
    });
    return sent;
}

UWideString ZVOnlineSelfName()
{
    UWideString name;
    ZVWithOnline([&](ZVGameSpy* online) { name = Literal(online->GetGameNick()); });
    return name;
}

// Takes only the exact line "/i" or "/I"; any other text returns false and changes nothing.
bool ZVToggleOnlineBuddyChat(const std::string& line)
{
    if (line != "/i" && line != "/I") return false;
    if (!ZVGameSpy::Acquire()) return false;
    // Flipped before the text is chosen, so the posted line tells the new state.
    gRegistrySettings.mOnlineAllowBuddyChat = !gRegistrySettings.mOnlineAllowBuddyChat;
    if (gUserInterface != nullptr)
        gUserInterface->PostSystemChatLine(ZVScreenText(gRegistrySettings.mOnlineAllowBuddyChat ? kTextBuddyChatShown
                                                                                                : kTextBuddyChatHidden),
                                           0);
    return true;
}

void ZVSetButtonTextColour(UIForm* form, unsigned long index, const GEColor& colour)
{
    auto* button = dynamic_cast<UIButton*>(form != nullptr ? form->GetControl(index) : nullptr);
    if (button == nullptr) return;
    button->SetForegroundTextColor(colour);
    // The button's text object carries a style of its own. A copy of it gets the colour and
    // becomes the default for later text, and is then applied to the lines already laid out.
    if (UITextObject* text = button->GetTextObject(); text != nullptr && text->GetDefaultText() != nullptr) {
        UIStyledText style(*text->GetDefaultText());
        style.SetFgColor(colour);
        text->SetDefaultText(&style, false);
        text->ChangeGEText(&style, 0, text->GetLineCount());
    }
    button->SetDirty(true);
}

// Fills a player list with the buddies or with the people of a room; roomKind matters only for the
// latter. Rows keep the order of the records, because the player menu and the double click use the
// row as an index into them.
void ZVFillOnlinePlayerList(UILBString* list, bool buddies, int roomKind)
{
    if (list == nullptr) return;
    std::vector<UWideString> lines;
    if (!ZVWithOnline([&](ZVGameSpy* online) {
        if (buddies) {
            // The glue keeps them playing, online, offline, each by nick.
            for (const ZVGameSpy::Buddy& buddy : online->Buddies()) {
                // An empty nick still gets a line, so the rows below it keep matching their
                // records.
                const std::string nick = buddy.nick.empty() ? std::string("...") : buddy.nick;
                // Status 2 is playing and 1 is online; any other value gets the offline mark and
                // the grey colour.
                UWideString line = UWideString(buddy.status == 2 ? kIconPlaying : buddy.status == 1 ? kIconOnline : kIconOffline);
                line += UWideString(buddy.status == 1 || buddy.status == 2 ? kWhite : kOfflineGrey) + Literal(nick);
                lines.push_back(line);
            }
        } else if (!online->RoomOfKind(roomKind).empty() && online->RoomMembersKind() == roomKind) {
            // Buddies first, with their mark.
            for (const ZVGameSpyRoomMember& member : online->RoomMembers())
                lines.push_back(UWideString(member.buddy ? kIconOnline : "") + UWideString(kWhite) + Literal(member.nick));
        }
        }))
        return;
    // Emptied only after a successful access, so a failed one keeps the old lines. A room that
    // isn't entered, or whose members aren't the ones held, leaves the list empty.
    list->DeleteAllEntries();
    for (const UWideString& line : lines) list->AppendLine(line);
}

void ZVRefreshLobbyGames()
{
    if (UIForm* lobby = ShownLobby()) FillGames(lobby);
}

void ZVRefreshLobbyPlayers()
{
    if (UIForm* lobby = ShownLobby()) FillPlayers(lobby);
}

// A column outside 0 to 5 takes the name caption. Column 2 sorted downwards gives caption 34311
// followed by the down arrow.
UWideString ZVLobbySortButtonText(int column, bool sorted, bool ascending)
{
    UWideString text = ZVScreenText(kSortCaptions[column < 0 || column > 5 ? 0 : column]);
    if (sorted) text += UWideString(ascending ? "/t[textures\\gsgarrowup]" : "/t[textures\\gsgarrowdown]");
    return text;
}

// Buttons and columns differ in order: the fourth button sorts by column 4 and the fifth by column
// 3. Any other control gives -1.
int ZVLobbySortColumnOfButton(unsigned long index)
{
    if (index < kzvLobbyFirstSortButton || index > kzvLobbyFirstSortButton + 5) return -1;
    return kButtonColumns[index - kzvLobbyFirstSortButton];
}

// Returns the name last stored in the menu's event, or an empty text when no such event is bound.
UWideString ZVLobbyMenuName()
{
    // The chat lobby's menu while it shows, else the staging form's.
    UIForm* lobby = ZVGetForm(kzvFormOnlineLobby);
    if (lobby == nullptr || gUIManager == nullptr || !gUIManager->IsFormVisible(lobby)) {
        UIForm* staging = ZVGetForm(kzvFormOnlineStaging);
        if (staging != nullptr) lobby = staging;
    }
    ZVUIEGSCLSEBuddyListEvent* menu = MenuEventOf(lobby);
    return menu != nullptr ? menu->GetName() : UWideString();
}

// Without an online object or a chat connection it returns before anything is bound or filled.
// Otherwise it binds the events, fills the controls from copied data, marks the lobby as open and
// makes sure the game listing runs.
long ZVUIEGSCLSEOpen::ProcessEvent(UIForm* form, UIEntity*)
{
    if (form == nullptr) return 0;
    std::vector<std::string> rooms;
    int32_t current = -1;
    bool buddies = false;
    bool connected = false;
    // Everything the controls need is copied in this one access, since the names must outlive it.
    if (!ZVWithOnline([&](ZVGameSpy* online) {
        connected = online->ChatConnected();
        if (!connected) return;
        // Back from a game: the group room is entered again.
        if (online->RoomOfKind(1).empty() && !online->EnteringGroupRoom()) online->EnterGroupRoom(online->GroupRoomIndex());
        for (const ZVGameSpyGroupRoom& room : online->GroupRooms()) rooms.push_back(room.name);
        current = online->GroupRoomIndex();
        buddies = online->ShowingBuddyList();
        }) || !connected)
        return 0;
    ZVBindFormActivateEvent(form, new ZVUIEGSCLSEActivate);
    ZVBindFormCloseEvent(form, new ZVUIEGSCLSEClose);
    ZVBindControlTrigger(form, kzvLobbyCancelButton, kzvTriggerReleased, new ZVUIEGSOnlineClose);
    AddKey(form, kEscapeKey, new ZVUIEGSOnlineClose);
    ZVBindControlTrigger(form, kzvLobbyChatLine, kzvTriggerEnterKey, new ZVUIEGSCLSESendChat);
    ZVBindControlTrigger(form, kzvLobbyChatLine, kzvTriggerTextChanged, new ZVUIEGSCLSECheckForChatShortcut);
    ZVBindControlTrigger(form, kzvLobbyBuddiesMode, kzvTriggerReleased, new ZVUIEGSCLSEShowMode(true));
    ZVBindControlTrigger(form, kzvLobbyRoomsMode, kzvTriggerReleased, new ZVUIEGSCLSEShowMode(false));
    ZVBindControlTrigger(form, kzvLobbyHostButton, kzvTriggerReleased, new ZVUIEGSCLSEHostGame);
    ZVBindControlTrigger(form, kzvLobbyJoinButton, kzvTriggerReleased, new ZVUIEGSCLSEJoinGame);
    ZVBindControlTrigger(form, kzvLobbyGameList, kzvTriggerDoubleClick, new ZVUIEGSCLSEJoinGame);
    // A new event for each opening, so no name from an earlier one is left. MenuEventOf finds it
    // through this binding, which the list's events below depend on.
    ZVBindControlTrigger(form, kzvLobbyPlayerMenu, kzvTriggerReleased, new ZVUIEGSCLSEBuddyListEvent);
    ZVBindControlTrigger(form, kzvLobbyPlayerList, kTriggerMenuOpened, new ZVUIEGSCLSEBuddyListOpenEvent);
    ZVBindControlTrigger(form, kzvLobbyPlayerList, kzvTriggerDoubleClick, new ZVUIEGSCLSESendMessageOnDoubleClick);
    ZVBindControlTrigger(form, kzvLobbyLadderButton, kzvTriggerReleased, new ZVUIEGSCLSEShowLadder);
    // Each event keeps its button's index, from which it later works out the column and the
    // caption to change.
    for (unsigned long b = 0; b < 6; ++b)
        ZVBindControlTrigger(form, kzvLobbyFirstSortButton + b, kzvTriggerReleased, new ZVUIEGSCLSESort(kzvLobbyFirstSortButton + b));
    ZVBindControlTrigger(form, kzvLobbyRoomChooser, kzvTriggerSelectionChanged, new ZVUIEGSCLSEJumpToChannelEvent);
    auto* move = new ZVUIEGSCLSEMouseMove;
    form->SetMouseMoveEvent(move);
    // The form was given the event in the line above; this drops the reference held since its
    // creation.
    move->Dereference();

    if (auto* chooser = dynamic_cast<UIComboBox*>(form->GetControl(kzvLobbyRoomChooser))) {
        chooser->DeleteAllEntries();
        // Line i is room i of the online object, so the chooser's selection can be passed on as a
        // room index.
        for (const std::string& name : rooms) chooser->AppendLine(Literal(name));
        // The selection event is already bound at this point. For the room the player is in, that
        // event keeps the room and only sees to the listing.
        if (current >= 0 && size_t(current) < rooms.size()) chooser->SetCurrentSelection(static_cast<unsigned long>(current));
    }
    for (unsigned long b = 0; b < 6; ++b)
        SetSortButtonText(form, kzvLobbyFirstSortButton + b, ZVLobbySortButtonText(kButtonColumns[b], false, false));
    ShowModes(form, buddies);
    FillPlayers(form);
    form->SetTabStop(kzvLobbyChatLine);
    {
        if (!ZVWithOnline([&](ZVGameSpy* online) { online->SetLobbyOpen(true); }))
            return 0;
    }
    if (auto* games = dynamic_cast<UILBString*>(form->GetControl(kzvLobbyGameList))) {
        // The empty list no longer fits the record of shown games, so the fill at the end lays out
        // each line anew.
        games->DeleteAllEntries();
        games->SetHelpTextParser(nullptr);
    }
    if (auto* chat = dynamic_cast<UITextLabel*>(form->GetControl(kzvLobbyChatBox))) chat->DeleteArray();
    // Kept from the last opening otherwise, and a first hover over that same row would then build
    // no tip.
    sHoveredRow = kNoRow;
    {
        // A separate access after the controls are ready. The listing is requested only inside a
        // group room and only when none is running.
        if (!ZVWithOnline([&](ZVGameSpy* online) {
            // The room's entry starts the listing; an opening after a game (the
            // close stopped it) starts it again.
            if (!online->RoomOfKind(1).empty() && !online->ListingGames())
                online->RequestGameList(online->CurrentGroupRoomNumber());
            online->SetPresenceStatus(1);
            }))
            return 0;
    }
    // Games the listing found before the form opened.
    FillGames(form);
    return 0;
}

long ZVUIEGSCLSEActivate::ProcessEvent(UIForm* form, UIEntity*)
{
    bool connected = false;
    {
        // Unlike the online guard, this returns without leaving the screen when the online object
        // can't be reached; only a lost chat connection leads back.
        if (!ZVWithOnline([&](ZVGameSpy* online) {
            connected = online->ChatConnected();
            // Back from a hosted game: what is left of it goes.
            if (online->Hosting() && connected) online->LeaveGame();
            }))
            return 0;
    }
    if (!connected && gUserInterface != nullptr) {
        UIForm* multiplayer = ZVGetForm(ManagerOf(form), kzvFormMultiplayer);
        // The return to the multiplayer screen is posted before the closing of the service.
        gUserInterface->PostReturnFromOnlineService(multiplayer, 0);
        gUserInterface->PostCloseOnlineService(multiplayer);
    }
    return 0;
}

// Undoes what the opening set up: the lobby counts as closed and the listing ends. The next
// opening sees that no listing runs and requests one again.
long ZVUIEGSCLSEClose::ProcessEvent(UIForm*, UIEntity*)
{
    ZVWithOnline([&](ZVGameSpy* online) {
        online->SetLobbyOpen(false);
        if (online->ChatConnected()) online->StopGameList();
    });
    return 0;
}

// Shared by forms with a chat line; roomKind decides which room hears ordinary speech.
void ZVSendOnlineChatLine(UIForm* form, unsigned long index, int roomKind)
{
    auto* line = dynamic_cast<UIEditBox*>(form != nullptr ? form->GetControl(index) : nullptr);
    if (line == nullptr) return;
    UWideString text;
    line->GetAllText(text);
    ZVWithOnline([&](ZVGameSpy* online) {
        // Parsed inside the access, so the reply target it reads is the one the message goes to.
        const ZVLobbyChatCommand command =
            ZVParseLobbyChat(static_cast<const char*>(text), online->ChatTarget(), online->ChatTargetProfile());
        switch (command.kind) {
        case ZVLobbyChatCommand::kSay: online->SendRoomMessage(roomKind, command.text); break;
        case ZVLobbyChatCommand::kWhisper: online->SendMessageToNick(command.nick, command.text); break;
        case ZVLobbyChatCommand::kBuddyMessage: online->SendBuddyMessage(command.profile, command.text); break;
        case ZVLobbyChatCommand::kNothing: break;
        }
    });
    // The line is cleared in any case, also for an incomplete whisper or when the online object
    // could not be reached.
    line->DeleteText();
}

// Runs on each change of the chat line and acts only when the text is exactly "/r ". The target is
// thus taken as the blank is typed, and the letters that follow don't match, so a message arriving
// meanwhile doesn't redirect the reply.
void ZVTakeOnlineReplyShortcut(UIForm* form, unsigned long index)
{
    auto* line = dynamic_cast<UIEditBox*>(form != nullptr ? form->GetControl(index) : nullptr);
    if (line == nullptr) return;
    UWideString text;
    line->GetAllText(text);
    const std::string typed = static_cast<const char*>(text);
    if (typed != "/r " && typed != "/R ") return;
    if (!ZVWithOnline([&](ZVGameSpy* online) { online->TakeReplyTarget(); }))
        return;
}

long ZVUIEGSCLSESendChat::ProcessEvent(UIForm* form, UIEntity*)
{
    ZVSendOnlineChatLine(form, kzvLobbyChatLine, 1);
    return 0;
}

long ZVUIEGSCLSECheckForChatShortcut::ProcessEvent(UIForm* form, UIEntity*)
{
    ZVTakeOnlineReplyShortcut(form, kzvLobbyChatLine);
    return 0;
}

long ZVUIEGSCLSEShowMode::ProcessEvent(UIForm* form, UIEntity*)
{
    ShowModes(form, mBuddies);
    {
        // Must come before the fill below, which reads the mode back from the online object.
        if (!ZVWithOnline([&](ZVGameSpy* online) { online->SetShowingBuddyList(mBuddies); }))
            return 0;
    }
    FillPlayers(form);
    return 0;
}

long ZVUIEGSCLSEHostGame::ProcessEvent(UIForm* form, UIEntity*)
{
    PushWith(form, kzvFormOnlineCreateGame, new ZVUIEGSCGPSEOpen);
    return 0;
}

long ZVUIEGSCLSEJoinGame::ProcessEvent(UIForm* form, UIEntity*)
{
    const auto* games = dynamic_cast<UILBString*>(form != nullptr ? form->GetControl(kzvLobbyGameList) : nullptr);
    unsigned long row = 0;
    // A non-zero result means no line is selected, and nothing is joined.
    if (games == nullptr || games->GetCurrentSelection(row) != 0) return 0;
    ZVWithOnline([&](ZVGameSpy* online) { online->JoinSelectedGame(static_cast<int32_t>(row)); });
    return 0;
}

long ZVUIEGSCLSEJumpToChannelEvent::ProcessEvent(UIForm* form, UIEntity*)
{
    const auto* chooser = dynamic_cast<UIComboBox*>(form != nullptr ? form->GetControl(kzvLobbyRoomChooser) : nullptr);
    {
        // The listing stops before the room changes, and the list is emptied with it, so games of
        // the old room don't stay on show.
        if (!ZVWithOnline([&](ZVGameSpy* online) { online->StopGameList(); }))
            return 0;
    }
    if (auto* games = dynamic_cast<UILBString*>(form->GetControl(kzvLobbyGameList))) games->DeleteAllEntries();
    unsigned long index = 0;
    if (chooser == nullptr || chooser->GetCurrentSelection(index) != 0) return 0;
    ZVWithOnline([&](ZVGameSpy* online) {
        // The room the player is in already (the chooser set as the form
        // opens) is not left and entered again.
        if (int32_t(index) == online->GroupRoomIndex() && !online->RoomOfKind(1).empty()) {
            // The listing was stopped at the top of this event, so staying in the room has to ask
            // for it again.
            if (!online->ListingGames()) online->RequestGameList(online->CurrentGroupRoomNumber());
            return;
        }
        online->EnterGroupRoom(static_cast<int32_t>(index));
    });
    return 0;
}

long ZVUIEGSCLSEShowLadder::ProcessEvent(UIForm*, UIEntity*)
{
    ZVWithOnline([&](ZVGameSpy* online) { online->OpenWebPage(online->LadderAddress()); });
    return 0;
}

long ZVUIEGSCLSESort::ProcessEvent(UIForm* form, UIEntity*)
{
    const int column = ZVLobbySortColumnOfButton(mButton);
    if (form == nullptr || column < 0) return 0;
    bool ascending = false;
    {
        if (!ZVWithOnline([&](ZVGameSpy* online) {
            // The online object settles the direction as it sorts, so it is read only afterwards
            // for the arrow.
            online->SortGameList(column);
            ascending = online->GameListSortAscending();
            }))
            return 0;
    }
    SetSortButtonText(form, mButton, ZVLobbySortButtonText(column, true, ascending));
    FillGames(form);
    return 0;
}

// Rebuilds the player menu for the line under the mouse and stores the player's name and the kind
// of menu in the menu's event, which acts on them when a line is chosen.
long ZVUIEGSCLSEBuddyListOpenEvent::ProcessEvent(UIForm* form, UIEntity*)
{
    if (form == nullptr) return 0;
    auto* players = dynamic_cast<UILBString*>(form->GetControl(kzvLobbyPlayerList));
    auto* menu = dynamic_cast<UILBString*>(form->GetControl(MenuIndexOf(form)));
    ZVUIEGSCLSEBuddyListEvent* choice = MenuEventOf(form);
    if (players == nullptr || menu == nullptr || choice == nullptr) return 0;
    menu->DeleteAllEntries();
    bool buddies = false, found = false;
    std::string note;
    if (!ZVWithOnline([&](ZVGameSpy* online) {
        // The staging form lists its room's people even while the lobby's buddy mode is on, so the
        // form decides before the mode does.
        buddies = online->ShowingBuddyList() && !IsStagingForm(form);
        unsigned long line = 0;
        if (players->ComputeSelectionIndexFromYScreenPos(form->GetMouseLocation().GetY(), line)) {
            // The line's record names the player, never its text.
            if (buddies && line < online->Buddies().size())
                choice->SetName(UWideString(online->Buddies()[line].nick.c_str()));
            else if (!buddies && line < online->RoomMembers().size())
                choice->SetName(UWideString(online->RoomMembers()[line].nick.c_str()));
            found = true;
        } else {
            choice->SetName(UWideString());
        }
        const std::string name = static_cast<const char*>(choice->GetName());
        // The player's own line counts as not found in the room's menu, which leaves that menu
        // empty and so hidden below.
        if (!buddies && found && name == online->Nick()) found = false;
        if (!buddies && found) note = online->FindRoomMemberInfoText(name);
        }))
        return 0;
    choice->mBuddyMenu = buddies;
    if (buddies) {
        // These three stay in the menu, greyed, when no buddy is under the mouse, so that the two
        // lines after them keep numbers 3 and 4.
        for (long id : {kMenuSendMessage, kMenuUserInfo, kMenuRemoveBuddy})
            menu->AppendLine((found ? UWideString() : UWideString(kGrey)) + ZVScreenText(id));
        menu->AppendLine(ZVScreenText(kMenuFindUser));
        menu->AppendLine(ZVScreenText(kMenuReverseBuddies));
    } else if (found) {
        menu->AppendLine(ZVScreenText(kMenuChannelMessage));
        menu->AppendLine(ZVScreenText(kMenuAddBuddy));
        if (!note.empty()) menu->AppendLine(UWideString("(") + Literal(note) + UWideString(")"));
    }
    // An empty menu would show as a bare box, so it is hidden and taken off as the form's popup.
    if (menu->GetLineCount() == 0) {
        menu->SetDisplayMode(0);
        form->SetPopup(nullptr);
    }
    return 0;
}

// Acts on the chosen line using the name and menu kind stored when the menu was opened. The line
// numbers follow the order of the appends there.
long ZVUIEGSCLSEBuddyListEvent::ProcessEvent(UIForm* form, UIEntity*)
{
    if (form == nullptr) return 0;
    const auto* menu = dynamic_cast<UILBString*>(form->GetControl(MenuIndexOf(form)));
    unsigned long line = 0;
    if (menu == nullptr || menu->GetCurrentSelection(line) != 0) return 0;
    // No name means that the menu was opened away from any player; the greyed lines then do
    // nothing.
    const bool named = mName.GetLength() != 0;
    const std::string name = static_cast<const char*>(mName);
    if (mBuddyMenu) {
        switch (line) {
        case 0:
            if (named) PushWith(form, kzvFormOnlineSendMessage, new ZVUIEGSSMPSEOpen(mName));
            break;
        case 1:
            if (named) PushWith(form, kzvFormOnlineUserInfo, new ZVUIEGSUIPSEOpen(mName));
            break;
        case 2:
            if (named)
                ZVWithOnline([&](ZVGameSpy* online) {
                    // The index is looked up by nick in the same access that uses it, since the
                    // buddies may have changed while the menu was open. A nick no longer there
                    // removes nobody.
                    const auto& list = online->Buddies();
                    for (size_t i = 0; i < list.size(); ++i)
                        if (list[i].nick == name) {
                            online->RemoveBuddy(static_cast<int32_t>(i));
                            break;
                        }
                });
            break;
        case 3: PushWith(form, kzvFormOnlineFindUser, new ZVUIEGSFUPSEOpen); break;
        case 4: PushWith(form, kzvFormOnlineReverseBuddies, new ZVUIEGSGWBSEOpen); break;
        default: break;
        }
        return 0;
    }
    if (!named) return 0;
    if (line == 0) {
        PushWith(form, kzvFormOnlineSendMessage, new ZVUIEGSSMPSEOpen(mName));
    } else if (line == 1) {
        // Fetched before the access, so the online object isn't held during a text lookup.
        const std::string reason = static_cast<const char*>(ZVScreenText(kTextBuddyRequest));
        ZVWithOnline([&](ZVGameSpy* online) {
            // A player who has left the room in the meantime isn't found, and no request is sent.
            const auto& members = online->RoomMembers();
            for (size_t i = 0; i < members.size(); ++i)
                if (members[i].nick == name) {
                    online->AddBuddy(static_cast<int32_t>(i), reason);
                    break;
                }
        });
    }
    return 0;
}

// Goes by the selected line, not the mouse position, and works for buddies and room members alike.
long ZVUIEGSCLSESendMessageOnDoubleClick::ProcessEvent(UIForm* form, UIEntity*)
{
    auto* players = dynamic_cast<UILBString*>(form != nullptr ? form->GetControl(kzvLobbyPlayerList) : nullptr);
    ZVUIEGSCLSEBuddyListEvent* choice = MenuEventOf(form);
    unsigned long line = 0;
    if (players == nullptr || choice == nullptr || players->GetCurrentSelection(line) != 0) return 0;
    std::string name;
    ZVWithOnline([&](ZVGameSpy* online) {
        // The record at the line names the player.
        if (online->ShowingBuddyList() && line < online->Buddies().size()) name = online->Buddies()[line].nick;
        else if (!online->ShowingBuddyList() && line < online->RoomMembers().size()) name = online->RoomMembers()[line].nick;
        // An empty name ends the event below, so nobody can send a message to themselves this way.
        if (name == online->Nick()) name.clear();
    });
    if (name.empty()) return 0;
    // Stored as if picked from the menu, so ZVLobbyMenuName gives this player from now on.
    choice->SetName(UWideString(name.c_str()));
    choice->mBuddyMenu = false;
    PushWith(form, kzvFormOnlineSendMessage, new ZVUIEGSSMPSEOpen(UWideString(name.c_str())));
    return 0;
}

long ZVUIEGSCLSEMouseMove::ProcessEvent(UIForm* form, UIEntity*)
{
    if (form == nullptr) return 0;
    auto* games = dynamic_cast<UILBString*>(form->GetControl(kzvLobbyGameList));
    UIControl* players = form->GetControl(kzvLobbyPlayerList);
    const GE2DPoint at = form->GetMouseLocation();
    if (games != nullptr && games->GetRectangle().Contains(at)) {
        unsigned long row = 0;
        // The position may lie in the empty space below the last line, so the row is also checked
        // against the line count.
        const bool onRow = games->ComputeSelectionIndexFromYScreenPos(at.GetY(), row) && row < games->GetLineCount();
        // A tip is built once per row; moving within the same row doesn't ask for it again.
        if (onRow && row != sHoveredRow) {
            sHoveredRow = static_cast<uint32_t>(row);
            games->SetHelpTextParser(
                new UITOParser(new ZVUIEGSCLSCToolTipParser(ManagerOf(form)), new UITOPMultiLineParser));
            // Only a placeholder that keeps the help text from being empty; the parser replaces it
            // with the tip each time it is drawn.
            games->SetHelpString(UWideString("..."));
            ZVWithOnline([&](ZVGameSpy* online) { online->BuildGameToolTip(static_cast<int32_t>(row)); });
        } else if (!onRow) {
            {
                // Row -1 stands for no game. The parser and help string go as well, so an old tip
                // can't show over the empty part of the list.
                ZVWithOnline([&](ZVGameSpy* online) { online->BuildGameToolTip(-1); });
            }
            sHoveredRow = kNoRow;
            games->SetHelpTextParser(nullptr);
            games->SetHelpString(UWideString());
        }
        form->ResetHelpText();
    } else if (players != nullptr && players->GetRectangle().Contains(at) && form->GetPopup() != nullptr) {
        // Moving over the player list while a popup is up hides the popup; the form must forget it
        // too.
        form->GetPopup()->SetDisplayMode(0);
        form->SetPopup(nullptr);
    }
    return 0;
}
