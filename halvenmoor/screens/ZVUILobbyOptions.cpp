/*
 * Connects the option controls of the lobby to the shared game options in both directions. A
 * control's event turns its selection into an option number and value and sends them as a message;
 * gGameOptions changes when that message runs, and the refresh then carries the options back into
 * the controls. Selections already in force send nothing, which keeps a refresh from starting new
 * messages. The lists must be filled before a refresh can select lines in them.
 * ZVLobbyRefreshOptions reads the options without locking, so its caller holds the read lock.
 */
#include "halvenmoor/screens/ZVUILobbyOptions.h"

#include "corvane/ui/UIButton.h"
#include "corvane/ui/UICheckBox.h"
#include "corvane/ui/UIComboBox.h"
#include "corvane/graphics/GEBitmap.h"
#include "corvane/graphics/GETexture.h"
#include "corvane/ui/UIBackgroundKinds.h"
#include "corvane/ui/UIDisplay.h"
#include "corvane/ui/UIESliderChange.h"
#include "corvane/ui/UIStatusBar.h"
#include "corvane/ui/UISlider.h"
#include "corvane/ui/UIForm.h"
#include "corvane/ui/UILBString.h"
#include "corvane/ui/UIManager.h"
#include "corvane/ui/UIStyledText.h"
#include "corvane/ui/UITextLabel.h"
#include <algorithm>

#include "halvenmoor/comms/ZVGameMessages.h"
#include "halvenmoor/screens/ZVScreenEvents.h"
#include "halvenmoor/screens/ZVLobbyLists.h"
#include "halvenmoor/screens/ZVUILobby.h"
#include "halvenmoor/screens/ZVUILobbyLoad.h"
#include "halvenmoor/screens/ZVUILobbySlots.h"
#include "halvenmoor/tables/ZVGameOptions.h"
#include "halvenmoor/tables/ZVGameSetupTables.h"
#include "halvenmoor/tables/ZVRegistrySettings.h"
#include "halvenmoor/randommap/ZVRandomMap.h"
#include "halvenmoor/uishell/ZVRandomMapTypeForm.h"
#include "halvenmoor/uishell/ZVUserInterface.h"
#include "halvenmoor/world/ZVWorldServices.h"

namespace {

// The table entry's integer is the smallest unit limit and its upper bound the largest.
inline constexpr size_t kUnitLimitTableEntry = 26;
// Filling the list, reading a line and showing a limit all count in this step and must agree on
// it.
inline constexpr int32_t kUnitLimitStep = 250;
// A slider's moving trigger.
inline constexpr unsigned long kSliderMoved = 1000;

// The count is set even when nothing is selected. The unit limit needs it to recognise the last
// line.
bool Selection(UIEntity* entity, unsigned long& index, unsigned long& count)
{
    count = ZVLobbyListCount(dynamic_cast<UIControl*>(entity));
    return ZVLobbyListSelection(entity, index);
}

// The value the set-up options hold for a list or check-box option (the
// check boxes as 1 or 0); false for an option of no such control.
bool HeldValue(uint32_t option, uint32_t& value)
{
    // Takes no lock; the caller holds it. Counts such as mStartingResources are reduced to 1 or 0
    // to compare with a check box. The starting epoch (4) and the unit limit (6) are missing
    // because ZVLobbyOptionValue compares them itself.
    const ZVGameOptions& o = gGameOptions;
    switch (option) {
    case 1: value = static_cast<uint32_t>(o.mMapSize); return true;
    case 3: value = o.mStartingResources != 0 ? 1 : 0; return true;
    case 5: value = static_cast<uint32_t>(o.mEndingEpoch); return true;
    case 7: value = o.mWondersForVictory != 0 ? 1 : 0; return true;
    case 10: value = static_cast<uint32_t>(o.mGameSpeed); return true;
    case 11: value = o.mRecordGame ? 1 : 0; return true;
    case 13: value = o.mRevealMap ? 1 : 0; return true;
    case 14: value = o.mLockTeams ? 1 : 0; return true;
    case 17: value = o.mVictoryAllowed ? 1 : 0; return true;
    default: return false;
    }
}

// Whether the value is news: the entry already in force sends nothing (a
// refresh that sets a list's selection fires its event again).
bool Differs(uint32_t option, uint32_t value)
{
    uint32_t held = 0;
    // An option without a held value counts as different and is therefore sent.
    return !HeldValue(option, held) || held != value;
}

} // namespace

// False means either that there is no usable selection or that the value is already in force; the
// caller sends nothing in both cases. The value may have been written even then.
bool ZVLobbyOptionValue(ZVLobbyOptionKind kind, uint32_t option, UIEntity* entity, uint32_t& value)
{
    if (kind == ZVLobbyOptionKind::CheckBox) {
        auto* box = dynamic_cast<UICheckBox*>(entity);
        if (box == nullptr) return false;
        value = box->GetIsChecked() ? 1 : 0;
        ZVReadHold hold(gGameOptions.GetLock());
        return Differs(option, value);
    }
    unsigned long s = 0;
    unsigned long count = 0;
    if (!Selection(entity, s, count)) return false;
    ZVReadHold hold(gGameOptions.GetLock());
    switch (kind) {
    case ZVLobbyOptionKind::List: value = static_cast<uint32_t>(s); return Differs(option, value);
    case ZVLobbyOptionKind::StartingEpoch:
        value = static_cast<uint32_t>(s + 5);
        return static_cast<int32_t>(value) != gGameOptions.mStartingEpoch;
    case ZVLobbyOptionKind::EndingEpoch:
        value = static_cast<uint32_t>(s) +
                static_cast<uint32_t>(gGameOptions.mStartingEpoch == 10 ? 5 : gGameOptions.mStartingEpoch);
        return Differs(option, value);
    case ZVLobbyOptionKind::UnitLimit: {
        const int32_t smallest = ZVWorldTable::GetInteger(kUnitLimitTableEntry);
        // The last line stands for no limit, whatever the steps before it would add up to.
        if (count != 0 && s + 1 == count) {
            value = static_cast<uint32_t>(kzvNoUnitLimit);
            return gGameOptions.mUnitLimit != kzvNoUnitLimit;
        }
        value = static_cast<uint32_t>(smallest + kUnitLimitStep * static_cast<int32_t>(s));
        return gGameOptions.mUnitLimit == kzvNoUnitLimit ||
               static_cast<int32_t>(s) != (gGameOptions.mUnitLimit - smallest) / kUnitLimitStep;
    }
    default: return false;
    }
}

namespace {

void SendOption(uint32_t option, uint32_t value)
{
    const ZVMGameOptions message(option, value);
    // Without the service the choice goes nowhere and the options stay as they are.
    if (ZVGetLobbyServices().sendGuaranteed) ZVGetLobbyServices().sendGuaranteed(message);
}

} // namespace

long ZVUIELEOption::ProcessEvent(UIForm*, UIEntity* entity)
{
    uint32_t value = 0;
    if (!ZVLobbyOptionValue(mKind, mOption, entity, value)) return 0;
    // The options change when the message runs (on every machine); the
    // panel is drawn again then.
    SendOption(mOption, value);
    if (mKind == ZVLobbyOptionKind::StartingEpoch) {
        // A later start than the end moves the end along.
        int32_t ending = 0;
        {
            // The lock covers only the read and is released before the second message is sent.
            ZVReadHold hold(gGameOptions.GetLock());
            ending = gGameOptions.mEndingEpoch;
        }
        const auto start = static_cast<int32_t>(value);
        // With end 6, choosing start 8 sends the start and then option 5 with 8. A start beyond
        // the last civilisation epoch leaves the end alone.
        if (start <= kzvLobbyLastCivilizationEpoch && start > ending) SendOption(5, value);
    }
    // Draws the box in its new colour at once instead of waiting for the message to run.
    if (mKind == ZVLobbyOptionKind::CheckBox) ZVLobbyShowCheckBox(dynamic_cast<UIControl*>(entity), value != 0);
    return 0;
}

long ZVUIELEGameMapType::ProcessEvent(UIForm*, UIEntity*)
{
    UIForm* picker = ZVGetForm(kzvFormRandomMapType);
    if (picker == nullptr || gUserInterface == nullptr) return 0;
    // The open event is bound before the push is posted, so it is there when the form opens.
    ZVBindFormOpenEvent(picker, new ZVUIERMEOpenRandomMapForm);
    gUserInterface->PostPushForm(picker, true);
    return 0;
}

namespace {

// The variant the panel shows (a click goes on from it, also before its
// option message has come back).
int32_t sShownVariant = 1;

// Declared here because the click handler below needs it before its definition.
void ShowVariant(UIForm* form, int32_t variant, bool editable);

} // namespace

// The two variant buttons name their variant directly. Any other button, such as the one with the
// name, switches over: 1 becomes 2 and 2 becomes 1.
int32_t ZVLobbyVariantOf(unsigned long button, int32_t shown)
{
    if (button == kzvLobbyVariantOne) return 1;
    if (button == kzvLobbyVariantTwo) return 2;
    return shown == 2 ? 1 : 2;
}

long ZVUIELEGameVariant::ProcessEvent(UIForm* form, UIEntity* entity)
{
    auto* button = dynamic_cast<UIControl*>(entity);
    if (button == nullptr) return 0;
    const int32_t chosen = ZVLobbyVariantOf(button->GetIndex(), sShownVariant);
    // A click that leads to the variant already shown sends nothing.
    if (chosen == sShownVariant) return 0;
    SendOption(8, static_cast<uint32_t>(chosen));
    ShowVariant(form, chosen, true);
    return 0;
}

UWideString ZVLobbyMapPictureName(const UWideString& mapType)
{
    size_t index = 0;
    // A text that names no random-map type, such as a loaded file's name, uses the entry of
    // "Random". FindMapType returns 0 on success, so the second search runs only after the first
    // has failed and then supplies the index.
    if (ZVRandomMap::FindMapType(mapType, index) != 0 && ZVRandomMap::FindMapType("Random", index) != 0) return {};
    ZVRandomMapType type;
    if (!ZVRandomMap::GetMapType(index, type)) return {};
    return type.GetPictureName();
}

UWideString ZVLobbyShownMapType(const ZVGameOptions& options)
{
    return options.mGameKind == 2 && options.mSavedMapType.GetLength() > 0 ? options.mSavedMapType : options.mMapType;
}

// A slider value from 1 to 10 wins. Outside that range the level decides: 0, 1 and 2 show as 3, 6
// and 9, anything else as 1. The result is thus always a valid index for the ten difficulty texts.
int32_t ZVLobbyDifficultyShown(int32_t slider, int32_t level)
{
    if (slider >= 1 && slider <= 10) return slider;
    switch (level) {
    case 0: return 3;
    case 1: return 6;
    case 2: return 9;
    default: return 1;
    }
}

long ZVUIELEGameDifficulty::ProcessEvent(UIForm*, UIEntity* entity)
{
    auto* slider = dynamic_cast<UISlider*>(entity);
    // Sends nothing during a drag, so one movement of the slider does not become a row of
    // messages.
    if (slider == nullptr || slider->GetIsDragging()) return 0;
    // Limits the value to the ten steps that have a text.
    const long value = std::clamp<long>(slider->GetCurrentRangeValue(), 1, 10);
    {
        ZVReadHold hold(gGameOptions.GetLock());
        if (value == gGameOptions.mDifficultySlider) return 0;
    }
    // Also kept in this machine's settings, but only when it differs from the value in force.
    gRegistrySettings.mDifficultySlider = static_cast<int32_t>(value);
    SendOption(19, static_cast<uint32_t>(value));
    return 0;
}

void ZVLobbyBindOptionEvents(UIForm* form)
{
    if (form == nullptr) return;
    {
        // Starts from the options, so the first click on the name button switches from the variant
        // in force.
        ZVReadHold hold(gGameOptions.GetLock());
        sShownVariant = gGameOptions.mGameVariant == 2 ? 2 : 1;
    }
    for (unsigned long button : {kzvLobbyVariantName, kzvLobbyVariantTwo, kzvLobbyVariantOne})
        ZVBindControlTrigger(form, button, kzvTriggerReleased, new ZVUIELEGameVariant);
    ZVBindControlTrigger(form, kzvLobbyDifficultySlider, kzvTriggerReleased, new ZVUIELEGameDifficulty);
    // The value's text follows the slider while it moves.
    if (auto* label = dynamic_cast<UITextLabel*>(form->GetControl(kzvLobbyDifficultyLabel))) {
        // Value 1 gets the first difficulty text and value 10 the one nine ids later, the same
        // numbering as in ShowDifficulty.
        auto* texts = new UIESliderChange(label, 1.0f, 0);
        for (long value = 1; value <= 10; ++value)
            texts->AddString(static_cast<float>(value), ZVScreenText(kzvLobbyFirstDifficultyText + value - 1));
        ZVBindControlTrigger(form, kzvLobbyDifficultySlider, kSliderMoved, texts);
    }
    // The game type: a saved game or a scenario opens the load form.
    ZVBindControlTrigger(form, kzvLobbyGameTypeList, kzvTriggerSelectionChanged, new ZVUIELEGameType);
    // The map picture and the map name button open the map-type form.
    for (unsigned long control : {179ul, 28ul})
        ZVBindControlTrigger(form, control, kzvTriggerReleased, new ZVUIELEGameMapType);
    // The option number must be the one HeldValue and the option messages use for that setting; a
    // wrong one would change another option.
    struct Row {
        unsigned long control;
        ZVLobbyOptionKind kind;
        uint32_t option;
    };
    static const Row lists[] = {
        {177, ZVLobbyOptionKind::List, 1},
        {183, ZVLobbyOptionKind::StartingEpoch, 4},
        {185, ZVLobbyOptionKind::EndingEpoch, 5},
        {187, ZVLobbyOptionKind::UnitLimit, 6},
        {209, ZVLobbyOptionKind::List, 10},
    };
    for (const Row& row : lists)
        ZVBindControlTrigger(form, row.control, kzvTriggerSelectionChanged, new ZVUIELEOption(row.kind, row.option));
    static const Row boxes[] = {
        {189, ZVLobbyOptionKind::CheckBox, 7},  {190, ZVLobbyOptionKind::CheckBox, 3},
        {214, ZVLobbyOptionKind::CheckBox, 11}, {215, ZVLobbyOptionKind::CheckBox, 13},
        {220, ZVLobbyOptionKind::CheckBox, 17}, {228, ZVLobbyOptionKind::CheckBox, 14},
    };
    for (const Row& row : boxes) {
        // Checking and unchecking are separate triggers. Both use the same kind of event, which
        // reads the new state from the box itself.
        ZVBindControlTrigger(form, row.control, kzvTriggerChecked, new ZVUIELEOption(row.kind, row.option));
        ZVBindControlTrigger(form, row.control, kzvTriggerUnchecked, new ZVUIELEOption(row.kind, row.option));
    }
}

namespace {

inline constexpr long kTeamNone = 7212;
inline constexpr long kTeamLast = 7211;
// The id of size 0; the other sizes follow it one by one.
inline constexpr long kFirstMapSize = 29700;
inline constexpr uint32_t kMapSizes = 5;
// Epoch 5 has the text 30150 and epoch 9 the text 30154. Epoch 10 does not continue the row and
// has an id of its own.
inline constexpr long kEpochNames = 30145; // + the epoch
inline constexpr long kLastEpochName = 30159;
// The starting list runs from the first to the last epoch, the ending list stops one before the
// last.
inline constexpr int32_t kFirstEpoch = 5;
inline constexpr int32_t kLastEpoch = 10;
// Indexed by mGameSpeed. The ids do not follow one another, so they cannot be calculated.
inline constexpr long kSpeedNames[] = {30656, 31254, 30657, 31713};
// New game, scenario, saved game; the list's order is new, saved, scenario.
inline constexpr long kGameTypeNames[] = {31258, 31259, 31260};
inline constexpr unsigned long kGameTypeLine[] = {0, 2, 1};
inline constexpr unsigned long kMapNameHidden = 29;

// Accepts a null form. The helpers below rest on this and quietly skip a control the form does not
// have.
UIControl* Control(UIForm* form, unsigned long index) { return form != nullptr ? form->GetControl(index) : nullptr; }

void Show(UIForm* form, unsigned long index, bool shown)
{
    if (UIControl* control = Control(form, index)) control->SetDisplayMode(shown ? 1 : 0);
}

void SetLabel(UIForm* form, unsigned long index, const UWideString& text)
{
    if (auto* label = dynamic_cast<UITextLabel*>(Control(form, index))) label->SetText(text);
}

// An editable list or, in its place, its label.
void ShowListOrLabel(UIForm* form, unsigned long list, unsigned long label, bool editable, const UWideString& text,
                     unsigned long line)
{
    // Selected without firing the event, and also while the list is hidden, because the ending
    // epochs are worked out from the starting list's line.
    ZVLobbyListSelectQuietly(Control(form, list), line);
    SetLabel(form, label, text);
    if (Control(form, list) == nullptr) editable = false; // a form without the list shows the label
    Show(form, list, editable);
    Show(form, label, !editable);
}

UWideString EntryText(long id) { return ZVLobbyEntryText(id); }

// Every epoch from 10 on gets the last name.
UWideString EpochName(int32_t epoch) { return EntryText(epoch >= kLastEpoch ? kLastEpochName : kEpochNames + epoch); }

void SetBox(UIForm* form, unsigned long index, bool checked, bool enabled)
{
    auto* box = dynamic_cast<UICheckBox*>(Control(form, index));
    if (box == nullptr) return;
    // Touched only when the state differs, so a refresh does not redraw every box.
    if (box->GetIsChecked() != checked) ZVLobbyShowCheckBox(box, checked);
    box->SetEnabled(enabled);
    box->SetDisplayMode(1);
}

void SetButtonText(UIControl* control, const UWideString& text)
{
    auto* button = dynamic_cast<UIButton*>(control);
    if (button == nullptr || button->GetGEText() == nullptr) return;
    // A copy of the present style, taken before the text it belongs to is replaced. A button that
    // has no text yet is left alone.
    const UIStyledText style(*button->GetGEText());
    button->SetText(text, &style);
}

void ShowVariant(UIForm* form, int32_t variant, bool editable)
{
    sShownVariant = variant == 2 ? 2 : 1;
    // Only the button of the other variant is visible: while 1 is shown, the button for 2 is
    // offered, and a click on it switches over.
    const unsigned long shownButton = sShownVariant == 1 ? kzvLobbyVariantTwo : kzvLobbyVariantOne;
    for (unsigned long button : {kzvLobbyVariantTwo, kzvLobbyVariantOne}) {
        Show(form, button, editable && button == shownButton);
        if (UIControl* control = Control(form, button)) control->SetEnabled(editable);
    }
    const UWideString name = ZVScreenText(sShownVariant == 1 ? 30533 : 30532);
    if (UIControl* control = Control(form, kzvLobbyVariantName)) {
        SetButtonText(control, name);
        control->SetEnabled(editable);
        // The name button does the same as the visible variant button, so it borrows that button's
        // help text.
        if (const UIControl* help = Control(form, shownButton)) control->SetHelpString(help->GetHelpString());
    }
    SetLabel(form, kzvLobbyVariantLabel, name);
    Show(form, kzvLobbyVariantLabel, !editable);
    if (form != nullptr) form->UpdateHelpString();
}

// A bitmap over the control's rectangle with the whole texture stretched
// into it (none: an empty bitmap, nothing drawn).
GEBitmap* PictureOver(const UIControl& control, GETexture* texture)
{
    // The caller owns a reference to the new bitmap and must give it up after handing the bitmap
    // on.
    auto* bitmap = new GEBitmap();
    if (texture == nullptr) return bitmap;
    bitmap->SetTexture(texture);
    const GERectangle& place = control.GetRectangle();
    // The control's rectangle is the target and the whole texture the source, whatever its size.
    bitmap->ComputeStretchedCoordsAndScale(
        place, place,
        GERectangle(0.0f, 0.0f, static_cast<float>(texture->GetWidth()), static_cast<float>(texture->GetHeight())));
    return bitmap;
}

// The picture of the random-map type a text names: the type's own, else
// the default picture, else none.
GETexture* MapPicture(UIDisplay* display, const UWideString& mapType)
{
    // An empty name means that not even the "Random" type was found; then there is no picture at
    // all.
    const UWideString picture = ZVLobbyMapPictureName(mapType);
    if (display == nullptr || picture.GetLength() == 0) return nullptr;
    GETexture* texture = display->GetTexture(static_cast<const char*>(UWideString("textures\\") + picture));
    if (texture == nullptr)
        texture = display->GetTexture(static_cast<const char*>(UWideString("textures\\") + UWideString(kRMDefaultPictureName)));
    if (texture != nullptr) UITextureBackground::ApplyInterfaceStages(*texture, -1.0f);
    return texture;
}

// The map's picture on the map type button and on the picture shown in its
// place; for a saved game the shown picture is that of its own random-map
// type.
void ShowMapPicture(UIForm* form, const ZVGameOptions& o)
{
    if (form == nullptr) return;
    UIDisplay* display = form->GetManager() != nullptr ? form->GetManager()->GetDisplay() : nullptr;
    GETexture* texture = MapPicture(display, o.mMapType);
    if (auto* button = dynamic_cast<UIButton*>(Control(form, kzvLobbyMapTypeButton))) {
        // All three button states share one bitmap. The reference held here is dropped only after
        // the last of them has been set.
        GEBitmap* bitmap = PictureOver(*button, texture);
        button->SetNormalBitmap(bitmap);
        button->SetPressedBitmap(bitmap);
        button->SetFocusedBitmap(bitmap);
        bitmap->Dereference();
    }
    if (auto* shown = dynamic_cast<UIBitmap*>(Control(form, kzvLobbyMapPicture))) {
        // The button goes by mMapType, which for a loaded game is the file's name. The picture
        // uses the map type stored in the saved game, if there is one.
        GETexture* own = o.mGameKind == 2 ? MapPicture(display, ZVLobbyShownMapType(o)) : texture;
        GEBitmap* bitmap = PictureOver(*shown, own);
        shown->SetBitmap(bitmap);
        bitmap->Dereference();
    }
}

void ShowDifficulty(UIForm* form, const ZVGameOptions& o, bool editable)
{
    const int32_t value = ZVLobbyDifficultyShown(o.mDifficultySlider, o.mDifficultyLevel);
    if (auto* slider = dynamic_cast<UISlider*>(Control(form, kzvLobbyDifficultySlider))) {
        // A refresh that arrives during a drag must not pull the slider out of the user's hand.
        if (!slider->GetIsDragging()) slider->SetCurrentRangeValue(value);
        slider->SetEnabled(editable);
    }
    Show(form, kzvLobbyDifficultySlider, editable);
    if (UIControl* caption = Control(form, kzvLobbyDifficultyCaption)) caption->SetEnabled(editable);
    SetLabel(form, kzvLobbyDifficultyLabel, ZVScreenText(kzvLobbyFirstDifficultyText + value - 1));
    // The label stays visible in both cases, since it also shows the slider's value; only the
    // slider disappears when nothing can be changed.
    if (UIControl* label = Control(form, kzvLobbyDifficultyLabel)) {
        label->SetEnabled(!editable);
        label->SetDisplayMode(1);
    }
}

} // namespace

void ZVLobbyFillOptionLists(UIForm* form)
{
    if (form == nullptr) return;
    // The line order matters: no team first, then 1 to 4, then the extra last entry.
    std::vector<UWideString> teams = {EntryText(kTeamNone), "1", "2", "3", "4", EntryText(kTeamLast)};
    for (unsigned long slot = 0; slot < kzvMaxPlayers; ++slot)
        ZVLobbyListFill(Control(form, kzvLobbyFirstTeamList + slot), teams);
    std::vector<UWideString> lines;
    for (uint32_t size = 0; size < kMapSizes; ++size) lines.push_back(EntryText(kFirstMapSize + size));
    ZVLobbyListFill(Control(form, kzvLobbyMapSizeList), lines);
    lines.clear();
    // Gives epochs 5 to 9 for the ending list. Epoch 10 is added afterwards and reaches the
    // starting list only.
    for (int32_t epoch = kFirstEpoch; epoch < kLastEpoch; ++epoch) lines.push_back(EpochName(epoch));
    ZVLobbyListFill(Control(form, kzvLobbyEndingEpochList), lines);
    lines.push_back(EpochName(kLastEpoch));
    ZVLobbyListFill(Control(form, kzvLobbyStartingEpochList), lines);
    lines.clear();
    const int32_t smallest = ZVWorldTable::GetInteger(kUnitLimitTableEntry);
    const int32_t largest = ZVWorldTable::GetIntegerUpperBound(kUnitLimitTableEntry);
    // Steps stop at the table's upper bound and before the no-limit value, which is then added
    // once as the last line. Reading and showing the limit both rely on that last line.
    for (int32_t limit = smallest; limit <= largest && limit < kzvNoUnitLimit; limit += kUnitLimitStep)
        lines.emplace_back(std::to_string(limit).c_str());
    lines.emplace_back(std::to_string(kzvNoUnitLimit).c_str());
    ZVLobbyListFill(Control(form, kzvLobbyUnitLimitList), lines);
    lines.clear();
    for (long id : kSpeedNames) lines.push_back(EntryText(id));
    ZVLobbyListFill(Control(form, kzvLobbyGameSpeedList), lines);
    // Saved game comes before scenario here; kGameTypeLine and ZVUIELEGameType depend on this
    // order.
    lines = {EntryText(kGameTypeNames[0]), EntryText(kGameTypeNames[2]), EntryText(kGameTypeNames[1])};
    ZVLobbyListFill(Control(form, kzvLobbyGameTypeList), lines);
}

// Shortens or extends the ending list at its front so that it begins with the selected starting
// epoch. The length follows the starting list's line, the selection follows the options, so the
// starting list must be up to date first and the read lock held.
void ZVLobbySyncEndEpochList(UIForm* form)
{
    UIControl* starting = Control(form, kzvLobbyStartingEpochList);
    UIControl* ending = Control(form, kzvLobbyEndingEpochList);
    unsigned long s = 0;
    if (ending == nullptr || !ZVLobbyListSelection(starting, s)) return;
    if (s + kFirstEpoch >= static_cast<unsigned long>(kLastEpoch)) s = 0; // epoch 10 offers every end
    const unsigned long wanted = static_cast<unsigned long>(kLastEpoch - kFirstEpoch) - s;
    while (ZVLobbyListCount(ending) > wanted) ZVLobbyListDelete(ending, 0);
    // Missing epochs are put back at the front in falling order. With three entries present, the
    // next one is 10 - 1 - 3 = epoch 6.
    while (ZVLobbyListCount(ending) < wanted) {
        const unsigned long n = ZVLobbyListCount(ending);
        ZVLobbyListInsert(ending, EntryText(kEpochNames + kLastEpoch - 1 - static_cast<long>(n)), 0);
    }
    const int32_t from = gGameOptions.mStartingEpoch >= kLastEpoch ? kFirstEpoch : gGameOptions.mStartingEpoch;
    const int32_t line = gGameOptions.mEndingEpoch - from;
    if (line >= 0) ZVLobbyListSelectQuietly(ending, static_cast<unsigned long>(line));
}

void ZVLobbyShowCheckBox(UIControl* control, bool checked)
{
    auto* box = dynamic_cast<UICheckBox*>(control);
    if (box == nullptr) return;
    // Remembered and put back at the end, so a box that is locked stays locked.
    const bool enabled = box->GetEnabled();
    box->SetEnabled(true);
    // No event is fired, so showing a state never sends it as an option.
    box->SetCheckedWithoutEventTrigger(checked);
    // Green when checked, white when not, and the same for a disabled box, so a client sees the
    // state too.
    const GEColor colour = checked ? GEColor(0.0f, 1.0f, 0.0f) : GEColor(1.0f, 1.0f, 1.0f);
    box->ChangeTextColor(colour);
    box->SetDisabledTextColor(colour);
    box->SetEnabled(enabled);
    box->SetDirty(true);
}

// Carries every option into its control, as a list where it may be changed and as a label where
// not. The caller holds the read lock; ZVLobbyRefreshOptionsLocked is the way in without it.
void ZVLobbyRefreshOptions(UIForm* form)
{
    if (form == nullptr) return;
    const ZVGameOptions& o = gGameOptions;
    // Only the host edits, and no longer once the countdown runs.
    const bool editable = ZVLobbyIsHost() && o.mPlayerOptions[0].mKind5Flag == 0 && !ZVLobbyIsCountdownRunning();
    const bool newGame = o.mGameKind == 0;
    // A loaded file fixes most options. A host with a scenario loaded can still change the game
    // type, but sees the map size, epochs and unit limit as labels.
    const bool options = editable && newGame;
    // Game type: a network game's host may load a file instead.
    const auto kind = static_cast<size_t>(o.mGameKind >= 0 && o.mGameKind <= 2 ? o.mGameKind : 0);
    ShowListOrLabel(form, kzvLobbyGameTypeList, kzvLobbyGameTypeLabel, editable && o.mMultiplayer,
                    ZVScreenText(kGameTypeNames[kind]), kGameTypeLine[kind]);
    // The cast turns a negative size into a very large one, so the single comparison below catches
    // both ends; the label is then empty.
    const auto size = static_cast<uint32_t>(o.mMapSize);
    ShowListOrLabel(form, kzvLobbyMapSizeList, kzvLobbyMapSizeLabel, options,
                    size < kMapSizes ? ZVScreenText(kFirstMapSize + static_cast<long>(size)) : UWideString(), size);
    // The map: its name on the button, the button to choose another.
    if (UIControl* name = Control(form, kzvLobbyMapName)) {
        // An empty map type leaves the button's former text. The name is shown literally, so
        // markup in a file name has no effect.
        if (o.mMapType.GetLength() > 0) SetButtonText(name, ZVLiteralText(o.mMapType));
        name->SetEnabled(options);
    }
    Show(form, kMapNameHidden, false);
    // Button and picture take turns in the same role: one to choose a map, the other only to look
    // at it.
    Show(form, kzvLobbyMapTypeButton, options);
    Show(form, kzvLobbyMapPicture, !options);
    ShowMapPicture(form, o);
    ShowVariant(form, o.mGameVariant, options);
    ShowDifficulty(form, o, options);
    // The epochs: the start's list entry is the epoch less 5 (epoch 10 last).
    const int32_t start = o.mStartingEpoch;
    // An epoch outside 5 to 10 has no line; ~0ul then stands for no entry.
    const bool startListed = start >= kFirstEpoch && start <= kLastEpoch;
    ShowListOrLabel(form, kzvLobbyStartingEpochList, kzvLobbyStartingEpochLabel, options, EpochName(start),
                    startListed ? static_cast<unsigned long>(start - kFirstEpoch) : ~0ul);
    // Must come after the starting list has been set, because it reads that list's selection.
    ZVLobbySyncEndEpochList(form);
    SetLabel(form, kzvLobbyEndingEpochLabel, EpochName(o.mEndingEpoch));
    Show(form, kzvLobbyEndingEpochList, options);
    Show(form, kzvLobbyEndingEpochLabel, !options);
    // The unit limit: its step's entry, or the last entry from no limit on.
    const int32_t smallest = ZVWorldTable::GetInteger(kUnitLimitTableEntry);
    UIControl* limits = Control(form, kzvLobbyUnitLimitList);
    const unsigned long count = ZVLobbyListCount(limits);
    unsigned long limitLine = ~0ul;
    if (o.mUnitLimit >= kzvNoUnitLimit && count > 0)
        limitLine = count - 1;
    else if (o.mUnitLimit >= smallest)
        limitLine = static_cast<unsigned long>((o.mUnitLimit - smallest) / kUnitLimitStep);
    if (count > 0 && limitLine + 1 >= count && o.mUnitLimit < kzvNoUnitLimit) limitLine = ~0ul; // beyond the steps
    ShowListOrLabel(form, kzvLobbyUnitLimitList, kzvLobbyUnitLimitLabel, options,
                    UWideString(std::to_string(o.mUnitLimit).c_str()), limitLine);
    // As with the map size, a negative speed becomes a large index and fails the range check.
    const auto speed = static_cast<size_t>(o.mGameSpeed);
    ShowListOrLabel(form, kzvLobbyGameSpeedList, kzvLobbyGameSpeedLabel, options,
                    speed < std::size(kSpeedNames) ? ZVScreenText(kSpeedNames[speed]) : UWideString(), speed);
    // The switches.
    SetBox(form, kzvLobbyWondersBox, o.mWondersForVictory != 0, options);
    SetBox(form, kzvLobbyDeathMatchBox, o.mStartingResources != 0, options);
    // A saved game always shows the box unchecked and locked. A scenario may still be recorded,
    // which is why this asks for editable and not for options.
    SetBox(form, kzvLobbyRecordBox, o.mRecordGame && o.mGameKind != 2, editable && o.mGameKind != 2);
    SetBox(form, kzvLobbyRevealBox, o.mRevealMap, options);
    SetBox(form, kzvLobbyLockTeamsBox, o.mLockTeams, options);
    Show(form, kzvLobbyVictoryBox, false);
    // The rows' civilisations follow the starting epoch.
    for (uint32_t slot = 0; slot < kzvMaxPlayers; ++slot) ZVLobbyShowCivilization(form, slot);
    // Redraws the row of this machine's own player in full; the search ends at the first slot
    // marked local.
    for (uint32_t slot = 0; slot < kzvMaxPlayers; ++slot) {
        if (o.mPlayerOptions[slot].mLocalFlag != 0) {
            ZVLobbyRefreshSlot(form, slot, kzvLobbyRefreshAll);
            break;
        }
    }
}

void ZVLobbyRefreshOptionsLocked()
{
    UIForm* form = ZVGetForm(kzvFormLobby);
    if (form == nullptr) return;
    // Held for the whole refresh, so all controls show the same state of the options.
    ZVReadHold hold(gGameOptions.GetLock());
    ZVLobbyRefreshOptions(form);
}
