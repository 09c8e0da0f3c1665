// Every form of the front end as a player sees it, at each display mode:
// the staged program on screen opens each form (the main menu's own
// buttons for the forms a player reaches from it, each page of a tabbed
// form in turn, the others pushed over the main menu as their openers push
// them; the game's own forms pushed alone), and each form must fit: no
// shown control partly off the screen or outside its dialog's rectangle,
// no two shown controls over each other (a picture, a frame or a
// background apart), no label's or button's text wider than its control in
// the control's own font, no button without the picture its controls-table
// entry names or the form puts in as it opens, no list the form fills
// as it opens left empty, no shown text that the string tables lack ("Bad
// String") and no check box or radio button without its label (or with a
// "%s" never filled in). Each form is drawn once through the
// display plug-in and kept as a picture in layout-check/<mode>/ of the
// build folder, for a person to look at all of them in one place.
// Needs a display (Xvfb in the test run) and the staged program folder.
#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <thread>
#include <vector>

#include "MadeScenario.h"
#include "PlayHands.h"
#include "ScreenHands.h"
#include "corvane/ui/UIBackground.h"
#include "corvane/ui/UIButton.h"
#include "corvane/graphics/GEBitmap.h"
#include "corvane/ui/UICheckBox.h"
#include "corvane/ui/UIComboBox.h"
#include "corvane/ui/UIControlsTable.h"
#include "corvane/ui/UIEditBox.h"
#include "corvane/ui/UIEntityGroup.h"
#include "corvane/ui/UIStatusBar.h"
#include "corvane/ui/UIFont.h"
#include "corvane/ui/UILBString.h"
#include "corvane/ui/UIStyledText.h"
#include "corvane/ui/UITextLabel.h"
#include "corvane/ui/UITextObject.h"
#include "halvenmoor/render/ZVGraphics.h"
#include "halvenmoor/scenario/ZVSMEffect.h"
#include "halvenmoor/scenario/ZVScenarioManager.h"
#include "halvenmoor/screens/ZVScreenEvents.h"
#include "halvenmoor/screens/ZVUIDecision.h"
#include "halvenmoor/screens/ZVUIInGameMenu.h"
#include "halvenmoor/screens/ZVUIScenarioLoad.h"
#include "halvenmoor/shell/ZVIntroMovies.h"
#include "halvenmoor/tables/ZVRegistrySettings.h"
#include "halvenmoor/uishell/ZVCustomHotKeys.h"

using namespace screenhands;

namespace {

constexpr unsigned long kOptions = 5;
constexpr unsigned long kMultiplayer = 30;

struct Mode {
    uint32_t width, height;
};

std::string ModeName(const testing::TestParamInfo<Mode>& info)
{
    return std::to_string(info.param.width) + "x" + std::to_string(info.param.height);
}

// How a form is reached: a click on a button of the form then current, or
// the form pushed over the main menu as its opener pushes it.
struct Step {
    const char* picture;
    unsigned long form;
    unsigned long click; // the button on the current form; kPush to push
    bool back;           // pop back to the main menu after the check
    bool alone = false;  // checked at the smallest mode only (as the forms
                         // popped back are)
    bool everyMode = false; // a player's way, checked at every mode
};
constexpr unsigned long kPush = 0xFFFFFFFFul;

const Step kSteps[] = {
    {"main-menu", kMainMenu, kPush, false},
    {"single-player", kSinglePlayer, 0, false},
    {"set-up", kLobby, 0, false},
    {"map-chooser", 62, 179, false},
    {"map-chooser-closed", kLobby, 3, false},
    {"back-to-single-player", kSinglePlayer, 11, false},
    {"back-to-main-menu", kMainMenu, 3, false},
    {"options-video", kOptions, 2, false},
    {"options-audio", kOptions, 7, false},
    {"options-interface", kOptions, 8, false},
    {"options-video-again", kOptions, 6, false},
    // The custom hot keys from the options screen, and their Cancel back.
    {"options-hot-keys", 46, 4, false},
    {"options-hot-keys-closed", kOptions, 18, false},
    {"options-closed", kMainMenu, 2, false},
    {"multiplayer", kMultiplayer, 1, false},
    {"multiplayer-closed", kMainMenu, 11, false},
    // The custom hot keys from the editors' menu, as a player opens them:
    // the main menu's editors button, then the menu's hot-keys button (their
    // opener gives the form the table it fills its lists from), at every
    // mode.
    {"editors", 9, 4, false, false, true},
    {"hot-keys", 46, 2, true, false, true},
    {"saved-games", 13, kPush, true},
    {"replays", 43, kPush, true},
    {"scenarios", 20, kPush, true},
    {"campaigns", 7, kPush, true},
    {"custom-campaign", 34, kPush, true},
    {"wait-for-host", 42, kPush, true},
    // The game's own forms, laid out alone (over the game they are checked
    // again below, against its figures).
    {"in-game-menu-alone", kInGameMenu, kPush, true},
    {"save-screen-alone", 3, kPush, true},
    {"in-game-load-alone", 4, kPush, true},
    {"chat-alone", 18, kPush, true},
    {"sample-form", 10, kPush, true},
    {"loading-screen", 23, kPush, true},
    {"message-history", 29, kPush, true},
    {"campaign-scenarios", 33, kPush, true},
    {"credits", 44, kPush, true},
    {"online-log-on", 48, kPush, true},
    {"online-welcome", 49, kPush, true},
    {"online-chat-lobby", 50, kPush, true},
    {"online-nickname", 52, kPush, true},
    {"online-staging", 53, kPush, true},
    {"online-send-message", 54, kPush, true},
    {"online-buddy", 55, kPush, true},
    {"online-find-player", 56, kPush, true},
    {"online-buddy-request", 57, kPush, true},
    {"online-host-game", 59, kPush, true},
    {"online-game-password", 60, kPush, true},
    {"online-message", 61, kPush, true},
    {"online-change-password", 65, kPush, true},
    {"online-make-account", 66, kPush, true},
    {"online-edit-account", 67, kPush, true},
    {"online-delete-nickname", 68, kPush, true},
    {"online-add-nickname", 69, kPush, true},
    {"online-automatch-wait", 71, kPush, true},
    {"online-profile", 72, kPush, true},
    {"online-buddy-of", 73, kPush, true},
};

bool WaitUntilCurrent(unsigned long id, int seconds)
{
    const auto end = Clock::now() + std::chrono::seconds(seconds);
    while (Clock::now() < end) {
        if (CurrentForm() == id) {
            Sleep(150);
            return CurrentForm() == id;
        }
        Sleep(50);
    }
    return false;
}

std::string Rect(const GERectangle& r)
{
    return "(" + std::to_string(int(r.GetLeft())) + "," + std::to_string(int(r.GetTop())) + "-" +
           std::to_string(int(r.GetRight())) + "," + std::to_string(int(r.GetBottom())) + ")";
}

// Controls that only frame or back others, or draw nothing of their own.
bool FrameOrBackground(const UIControl* c)
{
    const unsigned long kind = c->GetType();
    return kind == 0 || kind == 23 || kind == 29 || kind == 33;
}

// A picture lying wholly on a bar is the bar's own mark (the summary's star
// on the best player's bar), not a control in its way.
bool MarkOnItsBar(UIControl* mark, UIControl* bar)
{
    if (dynamic_cast<UIBitmap*>(mark) == nullptr || dynamic_cast<UIStatusBar*>(bar) == nullptr) return false;
    const GERectangle& m = mark->GetRectangle();
    const GERectangle& b = bar->GetRectangle();
    return m.GetLeft() >= b.GetLeft() && m.GetRight() <= b.GetRight() && m.GetTop() >= b.GetTop() &&
           m.GetBottom() <= b.GetBottom();
}

// The widest line of a label's or button's text in its own font, beyond
// the room its control gives it: "" when it fits.
std::string TextTooWide(UIControl* c)
{
    UITextObject* text = nullptr;
    GERectangle room;
    if (auto* choice = dynamic_cast<UISelectionButton*>(c)) {
        // A check box's or radio button's label runs from its box to the
        // control's right edge.
        UITextLabel* label = choice->GetLabel();
        if (label == nullptr) return "";
        text = label->GetTextObject();
        room = label->GetTextRectangle();
        if (room.GetRight() > c->GetRectangle().GetRight()) room.SetRight(c->GetRectangle().GetRight());
    } else if (auto* button = dynamic_cast<UIButton*>(c)) {
        text = button->GetTextObject();
        button->ComputeTextRectangle(room);
    } else if (auto* label = dynamic_cast<UITextLabel*>(c)) {
        text = label->GetTextObject();
        room = label->GetTextRectangle();
    }
    if (text == nullptr || text->GetDefaultText() == nullptr || text->GetDefaultText()->GetFont() == nullptr)
        return "";
    // Text that wraps onto several lines is laid out to its box already.
    if (text->GetLineCount() != 1) return "";
    UWideString line;
    text->GetText(line, 0);
    const char* chars = static_cast<const char*>(line);
    const unsigned long length = static_cast<unsigned long>(std::strlen(chars));
    if (length == 0) return "";
    const float width = text->GetDefaultText()->GetFont()->MeasureText(chars, length);
    const float roomWidth = room.GetRight() + 1.0f - room.GetLeft();
    if (width <= roomWidth + 0.5f) return "";
    return "\"" + std::string(chars) + "\" " + std::to_string(int(width)) + " px in " +
           std::to_string(int(roomWidth)) + " px";
}

// The controls-table entry a form built its control of this index from, or
// null.
const UIControlsTable* EntryOf(const UIForm* form, unsigned long index)
{
    for (unsigned long e = 0; e < UIControlsTable::GetUIControlArraySize(); ++e) {
        const UIControlsTable* entry = UIControlsTable::GetUIControlsTable(e);
        if (entry != nullptr && entry->GetFormID() == static_cast<long>(form->GetFormID()) &&
            entry->GetFormIndex() == static_cast<long>(index))
            return entry;
    }
    return nullptr;
}

// The controls whose picture their form puts in as it opens (no entry of
// the controls table names it): the set-up screen's map type button and map
// picture, and the map chooser's picture buttons.
constexpr unsigned long kMapChooser = 62;
bool FilledPicture(unsigned long form, unsigned long index)
{
    if (form == kLobby) return index == 179 || index == 196;
    if (form == kMapChooser) return index >= 9 && index <= 37 && index % 2 == 1;
    return false;
}

// The lists a form fills as it opens, by form and control index: the set-up
// screen's player rows and game options, the options pages' choices, the
// hot keys' groups and commands, the sample scenarios. A hidden list is not
// looked at (the set-up screen hides the rows of absent players).
struct FilledList {
    unsigned long form;
    unsigned long index;
};
constexpr FilledList kFilledLists[] = {
    {kLobby, 30}, {kLobby, 62}, {kLobby, 126}, {kLobby, 175}, {kLobby, 177}, {kLobby, 183},
    {kLobby, 185}, {kLobby, 187}, {kLobby, 209}, {kOptions, 10}, {kOptions, 11}, {kOptions, 12},
    {kOptions, 14}, {kOptions, 15}, {kOptions, 21}, {kOptions, 24}, {kOptions, 33}, {kOptions, 40},
    {kOptions, 41}, {46, 14}, {46, 15}, {20, 3},
};

// The number of lines of a list or a combo box's list; -1 for any other
// control.
long LineCount(UIControl* c)
{
    if (auto* combo = dynamic_cast<UIComboBox*>(c))
        return combo->GetListBox() != nullptr ? static_cast<long>(combo->GetListBox()->GetLineCount()) : 0;
    if (auto* list = dynamic_cast<UILBString*>(c)) return static_cast<long>(list->GetLineCount());
    return -1;
}

// The bitmap a button or a picture control shows when nothing presses it.
GEBitmap* ShownBitmap(UIControl* c)
{
    if (auto* button = dynamic_cast<UIButton*>(c)) return button->GetNormalBitmap();
    if (auto* picture = dynamic_cast<UIBitmap*>(c)) return picture->GetBitmap();
    return nullptr;
}

// A control's own picture: "" when it has the picture it should, else what
// is missing.
std::string MissingPicture(UIForm* form, unsigned long index, UIControl* c)
{
    const UIControlsTable* entry = EntryOf(form, index);
    const UWideString named = entry != nullptr ? entry->GetNormalFileName() : UWideString();
    const bool filled = FilledPicture(form->GetFormID(), index);
    if (named.GetLength() == 0 && !filled) return "";
    if (dynamic_cast<UIButton*>(c) == nullptr && !(filled && dynamic_cast<UIBitmap*>(c) != nullptr)) return "";
    const GEBitmap* bitmap = ShownBitmap(c);
    if (bitmap != nullptr && bitmap->GetTexture() != nullptr) return "";
    return named.GetLength() > 0 ? "has no picture (its entry names \"" + std::string(static_cast<const char*>(named)) + "\")"
                                 : "has no picture (its form puts one in as it opens)";
}

// A text object's text as it was set, before its styles are parsed.
std::string Text(const UITextObject* text)
{
    UWideString out;
    if (text != nullptr) text->GetUnparsedText(out);
    return static_cast<const char*>(out);
}

// A check box's or radio button's text: its label's, or, for one drawn by
// its pictures without a label, its own.
std::string ChoiceText(const UISelectionButton& choice)
{
    if (choice.GetHasLabel() && choice.GetLabel() != nullptr) return Text(choice.GetLabel()->GetTextObject());
    return Text(choice.GetTextObject());
}

// The texts a control shows: a label's, a button's, a check box's or radio
// button's label, an edit box's lines, a list's lines and a combo box's text
// and list.
std::vector<std::string> ShownTexts(UIControl* c)
{
    std::vector<std::string> texts;
    const auto lines = [&texts](const UILBString* list) {
        std::vector<UWideString> data;
        if (list != nullptr) list->GetDataArray(data);
        for (const UWideString& line : data) texts.emplace_back(static_cast<const char*>(line));
    };
    if (auto* choice = dynamic_cast<UISelectionButton*>(c)) {
        texts.push_back(ChoiceText(*choice));
    } else if (auto* combo = dynamic_cast<UIComboBox*>(c)) {
        if (combo->GetTextLabel() != nullptr) texts.push_back(Text(combo->GetTextLabel()->GetTextObject()));
        lines(combo->GetListBox());
    } else if (auto* button = dynamic_cast<UIButton*>(c)) {
        texts.push_back(Text(button->GetTextObject()));
    } else if (auto* label = dynamic_cast<UITextLabel*>(c)) {
        texts.push_back(Text(label->GetTextObject()));
    } else if (auto* list = dynamic_cast<UILBString*>(c)) {
        lines(list);
    } else if (auto* edit = dynamic_cast<UIEditBox*>(c)) {
        for (unsigned long line = 0; line < edit->GetLineCount(); ++line)
            if (const char* text = edit->GetText(line)) texts.emplace_back(text);
    }
    return texts;
}

// A text the string tables do not have reads as this.
constexpr const char* kMissingText = "Bad String";

// A shown check box's or radio button's label: "" when it reads something,
// else what is wrong.
// A box without text of its own in a table's row is labelled by the
// column's title: a shown label of the form above it whose width spans the
// box's middle.
bool UnderAColumnTitle(UIForm* form, UIControl* c)
{
    const GERectangle& box = c->GetRectangle();
    const float middle = (box.GetLeft() + box.GetRight()) * 0.5f;
    for (unsigned long i = 0; i < form->GetControlCount(); ++i) {
        auto* title = dynamic_cast<UITextLabel*>(form->GetControl(i));
        if (title == nullptr || title == c || title->GetDisplayMode() == 0) continue;
        const GERectangle& r = title->GetRectangle();
        if (r.GetBottom() > box.GetTop() || r.GetLeft() > middle || r.GetRight() < middle) continue;
        const std::string text = Text(title->GetTextObject());
        if (text.find_first_not_of(" ") != std::string::npos) return true;
    }
    return false;
}

std::string MissingLabel(UIForm* form, UIControl* c)
{
    auto* choice = dynamic_cast<UISelectionButton*>(c);
    if (choice == nullptr) return "";
    const std::string text = ChoiceText(*choice);
    if (text.find_first_not_of(" ") == std::string::npos)
        return UnderAColumnTitle(form, c) ? "" : "has no label";
    // A "%s" or "%d" left in the text: the form never filled it in.
    for (const char* hole : {"%s", "%d", "%ld", "%u"})
        if (text.find(hole) != std::string::npos) return "reads \"" + text + "\", a text never filled in";
    return "";
}

// The current form's faults, each naming its controls and rectangles.
std::vector<std::string> LayoutFaults(const char* picture)
{
    std::vector<std::string> faults;
    ZVUIManager* manager = gUIManager;
    UIForm* form = manager != nullptr ? manager->GetCurrentForm() : nullptr;
    if (form == nullptr) return {std::string(picture) + ": no form"};
    const std::string where = std::string(picture) + " (form " + std::to_string(form->GetFormID()) + "): ";
    const float width = static_cast<float>(manager->GetWindowWidth());
    const float height = static_cast<float>(manager->GetWindowHeight());
    // The form draws only the controls of its enabled groups (a tabbed
    // form's other pages keep their controls shown in groups switched off).
    const auto drawn = [form](UIControl* c) {
        if (c == nullptr || c->GetDisplayMode() == 0) return false;
        const UIEntityGroup* group = form->GetEntityGroupById(c->GetId());
        return group == nullptr || group->GetIsEnabled();
    };
    for (unsigned long i = 0; i < form->GetControlCount(); ++i) {
        UIControl* c = form->GetControl(i);
        if (!drawn(c)) continue;
        const GERectangle& r = c->GetRectangle();
        if (r.GetLeft() < 0 || r.GetTop() < 0 || r.GetRight() > width || r.GetBottom() > height)
            faults.push_back(where + "control " + std::to_string(i) + " " + Rect(r) + " lies partly off the screen");
        // A dialog's controls lie inside its own rectangle.
        const GERectangle& box = form->GetRectangle();
        const bool dialog = box.GetLeft() > 0 || box.GetTop() > 0 || box.GetRight() < width - 1 ||
                            box.GetBottom() < height - 1;
        if (dialog && (r.GetLeft() < box.GetLeft() - 1 || r.GetTop() < box.GetTop() - 1 ||
                       r.GetRight() > box.GetRight() + 1 || r.GetBottom() > box.GetBottom() + 1))
            faults.push_back(where + "control " + std::to_string(i) + " " + Rect(r) + " lies outside its form " +
                             Rect(box));
        if (const std::string wide = TextTooWide(c); !wide.empty())
            faults.push_back(where + "control " + std::to_string(i) + " " + Rect(r) + ": text " + wide);
        if (const std::string missing = MissingPicture(form, i, c); !missing.empty())
            faults.push_back(where + "control " + std::to_string(i) + " " + Rect(r) + " " + missing);
        for (const std::string& text : ShownTexts(c))
            if (text.find(kMissingText) != std::string::npos)
                faults.push_back(where + "control " + std::to_string(i) + " " + Rect(r) + " shows \"" + text +
                                 "\": a text the string tables do not have");
        if (const std::string label = MissingLabel(form, c); !label.empty())
            faults.push_back(where + "control " + std::to_string(i) + " " + Rect(r) + " " + label);
        for (const FilledList& list : kFilledLists)
            if (list.form == form->GetFormID() && list.index == i && LineCount(c) == 0)
                faults.push_back(where + "list " + std::to_string(i) + " " + Rect(r) +
                                 " is empty, though its form fills it as it opens");
        if (FrameOrBackground(c)) continue;
        for (unsigned long j = i + 1; j < form->GetControlCount(); ++j) {
            UIControl* d = form->GetControl(j);
            if (!drawn(d) || FrameOrBackground(d)) continue;
            const GERectangle& q = d->GetRectangle();
            if (MarkOnItsBar(c, d) || MarkOnItsBar(d, c)) continue;
            if (r.GetLeft() < q.GetRight() && q.GetLeft() < r.GetRight() && r.GetTop() < q.GetBottom() &&
                q.GetTop() < r.GetBottom())
                faults.push_back(where + "controls " + std::to_string(i) + " " + Rect(r) + " and " +
                                 std::to_string(j) + " " + Rect(q) + " overlap");
        }
    }
    return faults;
}

// The current form's shown controls that lie over the game's own figures
// beneath it: the in-game form's shown controls other than its pictures
// the world view's large controls (those that cover a quarter of the
// screen and more) and its message lines, which a form over the game may
// cover.
std::vector<std::string> FaultsOverTheGame(const char* picture)
{
    std::vector<std::string> faults;
    ZVUIManager* manager = gUIManager;
    UIForm* top = manager != nullptr ? manager->GetCurrentForm() : nullptr;
    UIForm* game = manager != nullptr ? manager->GetFormByID(kInGame) : nullptr;
    if (top == nullptr || game == nullptr || top == game || !manager->IsFormVisible(game)) return faults;
    const float screen = static_cast<float>(manager->GetWindowWidth()) * static_cast<float>(manager->GetWindowHeight());
    const std::string where = std::string(picture) + " (form " + std::to_string(top->GetFormID()) + "): ";
    for (unsigned long i = 0; i < top->GetControlCount(); ++i) {
        UIControl* c = top->GetControl(i);
        if (c == nullptr || c->GetDisplayMode() == 0 || FrameOrBackground(c)) continue;
        const GERectangle& r = c->GetRectangle();
        for (unsigned long j = 0; j < game->GetControlCount(); ++j) {
            UIControl* d = game->GetControl(j);
            if (d == nullptr || d->GetDisplayMode() == 0 || FrameOrBackground(d)) continue;
            const GERectangle& q = d->GetRectangle();
            if (q.GetWidth() * q.GetHeight() >= screen / 4) continue;
            // The game's message lines are text over the world view: a
            // form in front of them hides them while it is open.
            if (dynamic_cast<UILBString*>(d) != nullptr) continue;
            if (r.GetLeft() < q.GetRight() && q.GetLeft() < r.GetRight() && r.GetTop() < q.GetBottom() &&
                q.GetTop() < r.GetBottom())
                faults.push_back(where + "control " + std::to_string(i) + " " + Rect(r) + " lies over the game's control " +
                                 std::to_string(j) + " " + Rect(q));
        }
    }
    return faults;
}

// The screen as drawn now, kept under the name: the program's own capture
// (the next free ZVnnn.bmp of the folder) renamed.
bool KeepPicture(const std::filesystem::path& folder, const char* name)
{
    std::error_code code;
    for (const auto& entry : std::filesystem::directory_iterator(folder, code))
        if (entry.path().filename().string().rfind("ZV", 0) == 0) std::filesystem::remove(entry.path(), code);
    if (gUserInterface == nullptr) return false;
    // The whole screen, as the screenshot key without modifiers takes it.
    gUserInterface->PostCaptureScreen(-1, true, 0);
    std::filesystem::path shot;
    uintmax_t size = 0;
    for (int i = 0; i < 100; ++i) {
        Sleep(100);
        for (const auto& entry : std::filesystem::directory_iterator(folder, code))
            if (entry.path().filename().string().rfind("ZV", 0) == 0) shot = entry.path();
        if (shot.empty()) continue;
        const uintmax_t now = std::filesystem::file_size(shot, code);
        if (!code && now != 0 && now == size) break;
        size = code ? 0 : now;
    }
    if (shot.empty()) return false;
    std::filesystem::rename(shot, folder / (std::string(name) + ".bmp"), code);
    return !code;
}

// The mean brightness (0 to 255) of a rectangle of a kept screen picture
// (an uncompressed 24- or 32-bit BMP), or -1 when it cannot be read.
double Brightness(const std::filesystem::path& file, const GERectangle& r)
{
    std::ifstream in(file, std::ios::binary);
    std::vector<uint8_t> b((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    const auto u32 = [&](size_t at) { return uint32_t(b[at]) | uint32_t(b[at + 1]) << 8 | uint32_t(b[at + 2]) << 16 | uint32_t(b[at + 3]) << 24; };
    if (b.size() < 54 || b[0] != 'B' || b[1] != 'M') return -1.0;
    const uint32_t offset = u32(10), width = u32(18), bits = uint32_t(b[28]) | uint32_t(b[29]) << 8;
    const int32_t rawHeight = static_cast<int32_t>(u32(22));
    const bool bottomUp = rawHeight > 0;
    const uint32_t height = static_cast<uint32_t>(bottomUp ? rawHeight : -rawHeight);
    if ((bits != 24 && bits != 32) || width == 0 || height == 0) return -1.0;
    const size_t stride = (size_t(width) * (bits / 8) + 3) & ~size_t(3);
    if (b.size() < offset + stride * height) return -1.0;
    double sum = 0.0;
    size_t count = 0;
    for (int y = std::max(0, int(r.GetTop())); y <= int(r.GetBottom()) && y < int(height); ++y)
        for (int x = std::max(0, int(r.GetLeft())); x <= int(r.GetRight()) && x < int(width); ++x) {
            const size_t row = bottomUp ? height - 1 - size_t(y) : size_t(y);
            const uint8_t* p = &b[offset + row * stride + size_t(x) * (bits / 8)];
            sum += (double(p[0]) + double(p[1]) + double(p[2])) / 3.0;
            ++count;
        }
    return count > 0 ? sum / double(count) : -1.0;
}

// The pictures the current form put in as it opened, as the kept screen
// picture shows them: none of them dark.
std::vector<std::string> DarkPictures(const char* picture, const std::filesystem::path& kept)
{
    std::vector<std::string> faults;
    UIForm* form = gUIManager != nullptr ? gUIManager->GetCurrentForm() : nullptr;
    if (form == nullptr) return faults;
    for (unsigned long i = 0; i < form->GetControlCount(); ++i) {
        UIControl* c = form->GetControl(i);
        if (c == nullptr || c->GetDisplayMode() == 0 || !FilledPicture(form->GetFormID(), i)) continue;
        const double brightness = Brightness(kept, c->GetRectangle());
        if (brightness < 30.0)
            faults.push_back(std::string(picture) + ": the picture of control " + std::to_string(i) + " " +
                             Rect(c->GetRectangle()) + " is dark on the screen (brightness " +
                             std::to_string(int(brightness)) + ")");
    }
    return faults;
}

// The custom hot-keys form covers the menu it was opened over: a background
// of its own lies under the whole form, and the strip between its two lists
// (where the menu's buttons lie) shows what the screen's left edge shows.
std::vector<std::string> MenuShowsThrough(const char* picture, const std::filesystem::path& kept)
{
    UIForm* form = gUIManager != nullptr ? gUIManager->GetCurrentForm() : nullptr;
    if (form == nullptr || form->GetFormID() != 46) return {};
    bool covered = false;
    for (const UIBackground* background : form->GetBackgrounds()) {
        const GERectangle& b = background->GetRectangle();
        const GERectangle& f = form->GetRectangle();
        covered = covered || (b.GetLeft() <= f.GetLeft() && b.GetTop() <= f.GetTop() && b.GetRight() >= f.GetRight() &&
                              b.GetBottom() >= f.GetBottom());
    }
    if (!covered) return {std::string(picture) + ": no background covers the form; the menu behind shows through"};
    UIControl* groups = form->GetControl(14);
    UIControl* keys = form->GetControl(15);
    if (groups == nullptr || keys == nullptr) return {std::string(picture) + ": no lists"};
    const GERectangle g = groups->GetRectangle();
    const float top = g.GetTop() + 20.0f, bottom = g.GetBottom() - 20.0f;
    const double gap = Brightness(kept, GERectangle(g.GetRight() + 3.0f, top, keys->GetRectangle().GetLeft() - 3.0f, bottom));
    const double edge = Brightness(kept, GERectangle(3.0f, top, 17.0f, bottom));
    if (gap < 0.0 || edge < 0.0 || std::abs(gap - edge) > 8.0)
        return {std::string(picture) + ": the menu behind shows between the lists (brightness " +
                std::to_string(int(gap)) + " there, " + std::to_string(int(edge)) + " at the edge)"};
    return {};
}

// While the custom hot-keys form shows: the lines it would list for every
// civilisation of its buttons and every command group (the live table it
// copied, which nothing changes while it is up), none of them without its
// text.
std::vector<std::string> HotKeyLinesWithoutText(const char* picture)
{
    UIForm* form = gUIManager != nullptr ? gUIManager->GetCurrentForm() : nullptr;
    if (form == nullptr || form->GetFormID() != 46) return {};
    const ZVUIHotKeyManager* table = gUserInterface != nullptr ? gUserInterface->GetHotKeys() : nullptr;
    if (table == nullptr) return {std::string(picture) + ": no hot-key table"};
    std::vector<std::string> faults;
    for (unsigned long button = 2; button <= 10; ++button) {
        const uint32_t civilisation = ZVCustomHotKeyCivilisation(button);
        for (uint32_t group = 0; group < kzvHotKeyGroups; ++group) {
            std::vector<UWideString> lines;
            table->ListLines(civilisation, group, lines);
            for (const UWideString& line : lines)
                if (std::string(static_cast<const char*>(line)).find(kMissingText) != std::string::npos)
                    faults.push_back(std::string(picture) + ": civilisation " + std::to_string(civilisation) +
                                     ", group " + std::to_string(group) + " lists \"" +
                                     static_cast<const char*>(line) + "\"");
        }
    }
    return faults;
}

class LayoutCheck : public testing::TestWithParam<Mode> {};

TEST_P(LayoutCheck, EveryFrontEndFormFitsItsScreenAndIsKeptAsAPicture)
{
    if (std::getenv("DISPLAY") == nullptr) GTEST_SKIP() << "no display";
    const char* game = StagedProgramFolder();
    if (game == nullptr) GTEST_SKIP() << "the program folder is not staged whole";
    const Mode mode = GetParam();
    const std::string profile = FreshProfile("layout-check");
    ASSERT_NE(profile, "");
    gIntroMovieSkipPressed = [mode] {
        gRegistrySettings.mGameWindowWidth = static_cast<int32_t>(mode.width);
        gRegistrySettings.mGameWindowHeight = static_cast<int32_t>(mode.height);
        return true;
    };
    const std::filesystem::path folder =
        std::filesystem::current_path() / "layout-check" / (std::to_string(mode.width) + "x" + std::to_string(mode.height));
    std::filesystem::create_directories(folder);

    std::vector<std::string> faults, missing;
    std::string failure;
    std::atomic<bool> stop{false};
    std::thread driver([&] {
        Player hands;
        const StepLog step{failure};
        const QuitWhenDone quit;
        if (!step(WaitForForm(kMainMenu, 90), "main menu")) return;
        ZVGraphics::sScreenshotFolder = UWideString((folder.string() + "/").c_str());
        gRegistrySettings.mAllowScreenshots = true;
        gRegistrySettings.mTakeJPGScreenshots = false;
        hands.Focus();
        // The forms pushed alone are laid out in fixed pixels from the
        // screen's corner: what fits the smallest mode fits every larger
        // one, so the larger modes check only the player's own way through
        // the front end (and keep its pictures).
        const bool smallest = mode.width == 800;
        for (const Step& s : kSteps) {
            if ((s.back || s.alone) && !smallest && !s.everyMode) continue;
            UIForm* form = gUIManager != nullptr ? gUIManager->GetFormByID(s.form) : nullptr;
            if (form == nullptr) {
                missing.push_back(std::string(s.picture) + ": no form " + std::to_string(s.form));
                continue;
            }
            if (s.click == kPush) {
                if (CurrentForm() != s.form) gUserInterface->PostPushForm(form, false);
            } else if (!ClickControl(hands, s.click)) {
                missing.push_back(std::string(s.picture) + ": no button " + std::to_string(s.click));
                break;
            }
            // A form pushed without its transition is laid out at once; the
            // picture's own frame draws it.
            const bool shown = s.click == kPush ? WaitUntilCurrent(s.form, 20) : WaitForForm(s.form, 20);
            if (!step(shown, s.picture)) break;
            for (const std::string& fault : LayoutFaults(s.picture)) faults.push_back(fault);
            for (const std::string& fault : HotKeyLinesWithoutText(s.picture)) faults.push_back(fault);
            if (!KeepPicture(folder, s.picture))
                missing.push_back(std::string(s.picture) + ": no picture");
            else
            {
                const std::filesystem::path kept = folder / (std::string(s.picture) + ".bmp");
                for (const std::string& fault : DarkPictures(s.picture, kept)) faults.push_back(fault);
                for (const std::string& fault : MenuShowsThrough(s.picture, kept)) faults.push_back(fault);
            }
            if (s.back) {
                // Back through every form opened on the way.
                for (int pop = 0; pop < 4 && CurrentForm() != kMainMenu; ++pop) {
                    const unsigned long popped = CurrentForm();
                    gUserInterface->PostPopForm(nullptr, false);
                    const auto end = Clock::now() + std::chrono::seconds(20);
                    while (CurrentForm() == popped && Clock::now() < end) Sleep(50);
                }
                if (!step(WaitUntilCurrent(kMainMenu, 20), "back to the main menu")) break;
            }
        }
    });
    const int result = RunStagedProgram(game, "", 240, stop, driver);
    EXPECT_EQ(result, 0);
    EXPECT_EQ(failure, "");
    std::string all;
    for (const std::string& m : missing) all += m + "\n";
    EXPECT_TRUE(missing.empty()) << all;
    all.clear();
    for (const std::string& fault : faults) all += fault + "\n";
    EXPECT_TRUE(faults.empty()) << faults.size() << " layout faults:\n" << all;
    std::filesystem::remove_all(profile);
}

// The game's own screen (the HUD) and the forms a player opens over it, at
// each display mode: each checked as the front end's forms are, and none
// lying over the game's figures.
class LayoutCheckInGame : public testing::TestWithParam<Mode> {};

TEST_P(LayoutCheckInGame, TheHudAndTheFormsOverItFitAndLeaveTheGamesFiguresShown)
{
    if (std::getenv("DISPLAY") == nullptr) GTEST_SKIP() << "no display";
    const char* game = StagedProgramFolder();
    if (game == nullptr) GTEST_SKIP() << "the program folder is not staged whole";
    const Mode mode = GetParam();
    const std::string profile = FreshProfile("layout-check-game");
    ASSERT_NE(profile, "");
    gIntroMovieSkipPressed = [mode] {
        gRegistrySettings.mGameWindowWidth = static_cast<int32_t>(mode.width);
        gRegistrySettings.mGameWindowHeight = static_cast<int32_t>(mode.height);
        return true;
    };
    const std::filesystem::path folder = std::filesystem::current_path() / "layout-check" /
                                         ("in-game-" + std::to_string(mode.width) + "x" + std::to_string(mode.height));
    std::filesystem::create_directories(folder);

    std::vector<std::string> faults, missing;
    std::string failure;
    std::atomic<bool> stop{false};
    std::thread driver([&] {
        Player hands;
        const StepLog step{failure};
        const QuitWhenDone quit;
        if (!step(WaitForForm(kMainMenu, 90), "main menu")) return;
        ZVGraphics::sScreenshotFolder = UWideString((folder.string() + "/").c_str());
        gRegistrySettings.mAllowScreenshots = true;
        gRegistrySettings.mTakeJPGScreenshots = false;
        hands.Focus();
        if (!step(ClickControl(hands, 0) && WaitForForm(kSinglePlayer, 30), "single player")) return;
        if (!step(ClickControl(hands, 0) && WaitForForm(kLobby, 30), "set-up")) return;
        Sleep(500);
        // A busy machine may let the first click pass before the set-up
        // screen takes input: Start is clicked again while it still shows.
        bool started = false;
        for (int click = 0; click < 3 && !started && CurrentForm() == kLobby; ++click) {
            started = ClickControl(hands, 10) && WaitForForm(kInGame, click < 2 ? 30 : 90);
            if (!started && CurrentForm() != kLobby) started = WaitForForm(kInGame, 90);
        }
        if (!started) KeepPicture(folder, "set-up-not-started");
        if (!step(started, "in game")) return;
        Sleep(1000);
        auto look = [&](const char* picture) {
            for (const std::string& fault : LayoutFaults(picture)) faults.push_back(fault);
            for (const std::string& fault : FaultsOverTheGame(picture)) faults.push_back(fault);
            if (!KeepPicture(folder, picture)) missing.push_back(std::string(picture) + ": no picture");
        };
        look("hud");
        // The top bar's resource figures (controls 6 to 10) hold six digits
        // each in their own font.
        if (UIForm* hud = gUIManager != nullptr ? gUIManager->GetFormByID(kInGame) : nullptr)
            for (unsigned long i = 6; i <= 10; ++i) {
                auto* figure = dynamic_cast<UIButton*>(hud->GetControl(i));
                UITextObject* text = figure != nullptr ? figure->GetTextObject() : nullptr;
                const UIStyledText* style = text != nullptr ? text->GetDefaultText() : nullptr;
                if (style == nullptr || style->GetFont() == nullptr) {
                    faults.push_back("hud: resource figure " + std::to_string(i) + " has no text");
                    continue;
                }
                GERectangle room;
                figure->ComputeTextRectangle(room);
                const float width = style->GetFont()->MeasureText("888888", 6);
                if (width > room.GetRight() + 1.0f - room.GetLeft())
                    faults.push_back("hud: resource figure " + std::to_string(i) + " " + Rect(figure->GetRectangle()) +
                                     ": six digits " + std::to_string(int(width)) + " px in " +
                                     std::to_string(int(room.GetRight() + 1.0f - room.GetLeft())) + " px");
            }
        hands.Key(SDL_SCANCODE_ESCAPE);
        if (!step(WaitForForm(kInGameMenu, 30), "in-game menu")) return;
        look("in-game-menu");
        if (!step(ClickControl(hands, 8) && WaitForForm(3, 30), "save screen")) return;
        look("save-screen");
        // Its Cancel goes back into the game.
        if (!step(ClickControl(hands, 16) && WaitForForm(kInGame, 30), "save screen closed")) return;
        UIForm* chat = gUIManager != nullptr ? gUIManager->GetFormByID(18) : nullptr;
        if (!step(chat != nullptr, "chat form")) return;
        gUserInterface->PostPushForm(chat, false);
        if (!step(WaitForForm(18, 30), "chat")) return;
        look("chat");
        gUserInterface->PostPopForm(nullptr, false);
        step(WaitForForm(kInGame, 30), "chat closed");
    });
    const int result = RunStagedProgram(game, (folder / "program.log").string(), 240, stop, driver);
    EXPECT_EQ(result, 0);
    EXPECT_EQ(failure, "");
    std::string all;
    for (const std::string& m : missing) all += m + "\n";
    EXPECT_TRUE(missing.empty()) << all;
    all.clear();
    for (const std::string& fault : faults) all += fault + "\n";
    EXPECT_TRUE(faults.empty()) << faults.size() << " layout faults:\n" << all;
    std::filesystem::remove_all(profile);
}

// The briefing's way back into a running game.
constexpr unsigned long kBriefingBack = 6;

// Clicks the line of the scenario list that reads name; true once it is the selected line.
bool PickScenarioLine(const Player& hands, const char* name)
{
    UIForm* form = gUIManager != nullptr ? gUIManager->GetCurrentForm() : nullptr;
    auto* list = form != nullptr ? dynamic_cast<UILBString*>(form->GetControl(kzvScenarioList)) : nullptr;
    if (list == nullptr) return false;
    unsigned long n = 0;
    for (; n < list->GetLineCount(); ++n) {
        UWideString text;
        list->GetData(text, n);
        if (std::string(static_cast<const char*>(text)) == name) break;
    }
    if (n == list->GetLineCount()) return false;
    for (int attempt = 0; attempt < 3; ++attempt) {
        const GERectangle& r = list->GetTextRectangle();
        const float y = r.GetTop() + (static_cast<float>(n) + 0.5f) * static_cast<float>(list->GetLineHeight());
        hands.Click((r.GetLeft() + r.GetRight()) * 0.5f, y);
        unsigned long line = 0;
        if (WaitFor(3, [&] { return list->GetCurrentSelection(line) == 0 && line == n; })) return true;
    }
    return false;
}

// The scenario puts a question to this machine's player, as its effect
// does: the in-game form opens the decision dialog at its next frame.
bool AskQuestion()
{
    TSReadWriteLock* lock = gWorld.GetLock();
    if (lock != nullptr) lock->WriteLock();
    bool asked = false;
    if (ZVScenarioManager* scenario = gWorld.GetScenarioManager()) {
        ZVSMEffect* question = scenario->NewEffect(uint32_t(scenario->mEffects.size()));
        if (question != nullptr) {
            question->mText = "Shall the ford be held?";
            question->mAnswers = {{UWideString("Hold it"), 0}, {UWideString("Let it go"), 0}};
            scenario->AddQuestion(question->mSerialNumber);
            asked = true;
        }
    }
    if (lock != nullptr) lock->WriteUnlock();
    return asked;
}

// The forms a player reaches only inside a scenario or at a game's end, at
// the smallest mode: the scenario's question (the decision dialog, opened
// by the game as the question is put), the alliances and tribute screen
// (as its hot key pushes it), the briefing from the in-game menu, and the
// post-game summary after leaving.
TEST(LayoutCheckInScenario, TheDecisionAlliancesBriefingAndPostGameFormsFit)
{
    if (std::getenv("DISPLAY") == nullptr) GTEST_SKIP() << "no display";
    const char* game = StagedProgramFolder();
    if (game == nullptr) GTEST_SKIP() << "the program folder is not staged whole";
    const std::string profile = FreshProfile("layout-check-scenario");
    ASSERT_NE(profile, "");
    std::string why;
    const std::string program = ProgramFolderWithMadeScenario(game, profile, why);
    ASSERT_NE(program, "") << why;
    gIntroMovieSkipPressed = [] {
        gRegistrySettings.mGameWindowWidth = 800;
        gRegistrySettings.mGameWindowHeight = 600;
        return true;
    };
    const std::filesystem::path folder = std::filesystem::current_path() / "layout-check" / "scenario-800x600";
    std::filesystem::create_directories(folder);

    std::vector<std::string> faults, missing, postGame;
    std::string failure;
    std::atomic<bool> stop{false};
    std::thread driver([&] {
        Player hands;
        const StepLog step{failure};
        const QuitWhenDone quit;
        if (!step(WaitForForm(kMainMenu, 90), "main menu")) return;
        ZVGraphics::sScreenshotFolder = UWideString((folder.string() + "/").c_str());
        gRegistrySettings.mAllowScreenshots = true;
        gRegistrySettings.mTakeJPGScreenshots = false;
        hands.Focus();
        auto look = [&](const char* picture) {
            for (const std::string& fault : LayoutFaults(picture)) faults.push_back(fault);
            if (!KeepPicture(folder, picture)) missing.push_back(std::string(picture) + ": no picture");
        };
        if (!step(ClickControl(hands, 0) && WaitForForm(kSinglePlayer, 30), "single player")) return;
        if (!step(ClickControl(hands, 4) && WaitForForm(kzvFormScenarioLoad, 30), "scenario list")) return;
        if (!step(PickScenarioLine(hands, kzvMadeScenarioFile), "made scenario picked")) return;
        if (!step(ClickControl(hands, 1) && WaitForForm(kInGame, 120), "in game")) return;
        Sleep(1000);
        if (!step(AskQuestion() && WaitForForm(kzvFormDecision, 30), "decision")) return;
        look("decision");
        // Each answer the question offers reads on its button.
        if (UIForm* decision = gUIManager->GetFormByID(kzvFormDecision))
            for (unsigned long i = 0; i < 2; ++i) {
                auto* answer = dynamic_cast<UIButton*>(decision->GetControl(kzvDecisionFirstOption + i));
                const std::string reads = answer != nullptr ? Text(answer->GetTextObject()) : "";
                const char* expected = i == 0 ? "Hold it" : "Let it go";
                if (answer == nullptr || answer->GetDisplayMode() == 0 || reads != expected)
                    faults.push_back("decision: answer " + std::to_string(i + 1) + " reads \"" + reads + "\", not \"" +
                                     expected + "\"");
            }
        if (!step(ClickControl(hands, kzvDecisionFirstOption) && WaitForForm(kInGame, 30), "decision answered"))
            return;
        UIForm* alliances = gUIManager != nullptr ? gUIManager->GetFormByID(kzvFormDiplomacy) : nullptr;
        if (!step(alliances != nullptr, "alliances form")) return;
        gUserInterface->PostPushForm(alliances, true);
        if (!step(WaitForForm(kzvFormDiplomacy, 30), "alliances")) return;
        look("alliances");
        gUserInterface->PostPopForm(nullptr, true);
        if (!step(WaitForForm(kInGame, 30), "alliances closed")) return;
        if (!step(OpenInGameMenu(hands), "in-game menu")) return;
        if (!step(ClickControl(hands, kzvMenuBriefing) && WaitForForm(kzvFormBriefing, 30), "briefing")) return;
        // Its first page shows the scenario's instructions.
        const auto instructions = [] {
            UIForm* briefing = gUIManager != nullptr ? gUIManager->GetCurrentForm() : nullptr;
            auto* box = dynamic_cast<UITextLabel*>(briefing != nullptr ? briefing->GetControl(7) : nullptr);
            if (box == nullptr || box->GetDisplayMode() == 0) return std::string();
            UWideString text;
            box->GetText(text, 0);
            return std::string(static_cast<const char*>(text));
        };
        if (!WaitFor(20, [&] { return instructions().find("Lead a villager") != std::string::npos; }))
            faults.push_back("briefing: the instructions page shows \"" + instructions() + "\"");
        look("briefing");
        // It is drawn over the game, which is drawn anew each frame: below
        // its one line the text box shows its own dark panel, not the land.
        if (UIForm* briefing = gUIManager->GetCurrentForm(); briefing != nullptr && briefing->GetControl(7) != nullptr) {
            const GERectangle box = briefing->GetControl(7)->GetRectangle();
            const double under = Brightness(folder / "briefing.bmp",
                                            GERectangle(box.GetLeft() + 20.0f, box.GetTop() + 60.0f,
                                                        box.GetRight() - 20.0f, box.GetBottom() - 20.0f));
            if (under < 0.0 || under > 30.0)
                faults.push_back("briefing: its text box is not drawn over the game (brightness " +
                                 std::to_string(int(under)) + " inside it)");
        }
        // Its Back goes into the game again.
        if (!step(ClickControl(hands, kBriefingBack) && WaitForForm(kInGame, 30), "briefing closed")) return;
        // A game decided for this machine ends on its summary: the player
        // resigns, then leaves.
        if (!step(OpenInGameMenu(hands), "in-game menu again")) return;
        if (!step(ClickControl(hands, kzvMenuResign) && WaitForForm(kMessageBox, 30), "resign question")) return;
        if (!step(ClickControl(hands, 1) && WaitFor(60, [] {
                      return CurrentForm() == kInGame || CurrentForm() == kzvFormPostGame;
                  }), "resigned"))
            return;
        Sleep(1000);
        if (CurrentForm() == kMessageBox) ClickControl(hands, 1);
        if (CurrentForm() != kzvFormPostGame) {
            if (!step(OpenInGameMenu(hands), "in-game menu after resigning")) return;
            if (!step(ClickControl(hands, kzvMenuLeave) && WaitForForm(kMessageBox, 30), "leave question")) return;
            if (!step(ClickControl(hands, 1) && WaitForForm(kzvFormPostGame, 60), "post-game summary")) return;
        }
        Sleep(500);
        // One page shows, its tab chosen, and each player's row names the
        // player over the player's own colour.
        for (const std::string& fault : LayoutFaults("post-game")) postGame.push_back(fault);
        if (UIForm* summary = gUIManager->GetCurrentForm(); summary != nullptr) {
            auto* summaryTab = dynamic_cast<UIRadioButton*>(summary->GetControl(34));
            if (summaryTab == nullptr || !summaryTab->GetIsChecked())
                postGame.push_back("post-game: the Summary tab's button is not checked");
            std::vector<std::string> names;
            std::vector<GEColor> colours;
            for (unsigned long row = 1; row <= 2; ++row) {
                auto* name = dynamic_cast<UITextLabel*>(summary->GetControl(row));
                if (name == nullptr || name->GetDisplayMode() == 0) {
                    postGame.push_back("post-game: row " + std::to_string(row) + " is not shown");
                    continue;
                }
                UWideString text;
                name->GetText(text, 0);
                names.push_back(static_cast<const char*>(text));
                GEColor colour;
                name->GetBgColor(colour);
                colours.push_back(colour);
            }
            std::vector<std::string> sorted = names;
            std::sort(sorted.begin(), sorted.end());
            if (sorted != std::vector<std::string>{"East Bank", "West Bank"})
                postGame.push_back("post-game: the rows do not name both players");
            const GEColor white(1.0f, 1.0f, 1.0f);
            if (colours.size() == 2 && (colours[0] == colours[1] || colours[0] == white || colours[1] == white))
                postGame.push_back("post-game: the rows do not show the players' own colours");
        }
        if (!KeepPicture(folder, "post-game")) missing.push_back("post-game: no picture");
    });
    const int result = RunStagedProgram(program.c_str(), (folder / "program.log").string(), 240, stop, driver);
    EXPECT_EQ(result, 0);
    EXPECT_EQ(failure, "");
    std::string all;
    for (const std::string& m : missing) all += m + "\n";
    EXPECT_TRUE(missing.empty()) << all;
    all.clear();
    for (const std::string& fault : faults) all += fault + "\n";
    EXPECT_TRUE(faults.empty()) << faults.size() << " layout faults:\n" << all;
    all.clear();
    for (const std::string& fault : postGame) all += fault + "\n";
    EXPECT_TRUE(postGame.empty()) << postGame.size() << " faults of the post-game summary:\n" << all;
    std::filesystem::remove_all(profile);
}

INSTANTIATE_TEST_SUITE_P(Modes, LayoutCheck,
                         testing::Values(Mode{800, 600}, Mode{1024, 768}, Mode{1280, 1024}), ModeName);

INSTANTIATE_TEST_SUITE_P(Modes, LayoutCheckInGame,
                         testing::Values(Mode{800, 600}, Mode{1024, 768}, Mode{1280, 1024}), ModeName);

}  // namespace
