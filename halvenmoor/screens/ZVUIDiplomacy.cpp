/*
 * Runs the diplomacy form, where the local player sets tributes, stances and chat choices for the
 * other players. Opening resets the form manager, orders the players into rows and fills the
 * controls. A tribute click takes the cost from the player's stock at once and books it in mHeld;
 * lowering, clearing, cancelling or closing gives it back from there. OK sends the tributes and
 * the changed stances and chat choices, then empties mHeld. mSettled marks a form that is finished
 * with, so that a further OK or the close event does nothing more. Amounts and remaining stock
 * live in the controls' texts and are read back from them.
 */
#include "halvenmoor/screens/ZVUIDiplomacy.h"

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "corvane/ui/UIButton.h"
#include "corvane/ui/UICheckBox.h"
#include "corvane/graphics/GEBitmap.h"
#include "corvane/graphics/GETextureCoordinate.h"
#include "corvane/ui/UIInput.h"
#include "corvane/ui/UIStatusBar.h"
#include "corvane/ui/UIStyledText.h"
#include "corvane/ui/UITextLabel.h"
#include "corvane/ui/UITextObject.h"
#include "halvenmoor/comms/ZVGameMessages.h"
#include "halvenmoor/players/ZVPlayer.h"
#include "halvenmoor/screens/ZVScreenEvents.h"
#include "corvane/ui/UIManager.h"
#include "halvenmoor/uishell/ZVUIFormCatalogue.h"
#include "halvenmoor/uishell/ZVUserInterface.h"
#include "halvenmoor/world/ZVWorld.h"
#include "halvenmoor/world/ZVWorldServices.h"

namespace {

inline constexpr unsigned long kShiftKey = 225;
inline constexpr long kAlliedString = 29513;
inline constexpr long kEnemyString = 29514;

// Null when the world has no such player or it is not a ZVPlayer; the events test for this before
// using it.
ZVPlayer* LocalPlayer() { return dynamic_cast<ZVPlayer*>(gWorld.GetPlayer(gWorld.mLocalPlayer)); }

float RateOf(const ZVPlayer& player)
{
    const auto& services = ZVGetDiplomacyServices();
    // The player's own fee rate (0.4 until a technology changes it).
    return services.tributeRate ? services.tributeRate(player) : player.mValues.mRateD;
}

// Without the service nobody counts as an observer.
bool IsObserver(const ZVPlayer& player)
{
    const auto& services = ZVGetDiplomacyServices();
    return services.isObserver && services.isObserver(player);
}

// Unlike the other questions, an unset service answers yes here; a no would disable the row of
// each human player.
bool HoldsSlot(const ZVPlayer& player)
{
    const auto& services = ZVGetDiplomacyServices();
    return !services.holdsSessionSlot || services.holdsSessionSlot(player);
}

// 1 means the player is chosen for custom chat. An unset service gives 0, not chosen.
uint8_t CustomChat(const ZVPlayer& local, uint32_t other)
{
    const auto& services = ZVGetDiplomacyServices();
    return services.customChat ? services.customChat(local, other) : 0;
}

bool FixedDiplomacy()
{
    const auto& services = ZVGetDiplomacyServices();
    return services.fixedDiplomacy && services.fixedDiplomacy();
}

UWideString CivilisationAsSeen(const ZVPlayer& player, const ZVPlayer& viewer)
{
    const auto& services = ZVGetDiplomacyServices();
    return services.civilisationAsSeen ? services.civilisationAsSeen(player, viewer)
                                       : player.GetCivilizationNameFor(&viewer, true);
}

// With no send service the message is dropped, and only the form's own numbers change.
void Send(const ZVMessage& message)
{
    if (ZVGetDiplomacyServices().send) ZVGetDiplomacyServices().send(message);
}

std::string Number(long value)
{
    // The longest 64-bit value takes 20 characters with its sign, plus the terminator, so 24 are
    // enough.
    char text[24];
    std::snprintf(text, sizeof text, "%ld", value);
    return text;
}

// "(team)name", or the name alone for an observer.
UWideString NameWithTeam(const ZVPlayer& player)
{
    if (IsObserver(player)) return player.GetName();
    return UWideString(("(" + Number(player.GetTeamIndex()) + ")" + static_cast<const char*>(player.GetName())).c_str());
}

// Reads the number back from the shown text, and gives 0 for a missing label or a text that does
// not start with a number. The stock labels are read this way, so they must hold plain numbers.
long LabelNumber(UIForm& form, unsigned long index)
{
    auto* label = dynamic_cast<UITextLabel*>(form.GetControl(index));
    if (label == nullptr || label->GetTextObject() == nullptr) return 0;
    UWideString text;
    label->GetTextObject()->GetUnparsedText(text);
    return std::strtol(text, nullptr, 10);
}

void SetLabel(UIForm& form, unsigned long index, const UWideString& text)
{
    if (auto* label = dynamic_cast<UITextLabel*>(form.GetControl(index))) label->SetText(text);
}

void Show(UIForm& form, unsigned long index, bool shown)
{
    if (UIControl* control = form.GetControl(index)) control->SetDisplayMode(shown ? 1 : 0);
}

bool Checked(UIForm& form, unsigned long index)
{
    auto* box = dynamic_cast<UICheckBox*>(form.GetControl(index));
    return box != nullptr && box->GetIsChecked();
}

void SetChecked(UIForm& form, unsigned long index, bool checked)
{
    if (auto* box = dynamic_cast<UICheckBox*>(form.GetControl(index))) box->SetCheckedWithoutEventTrigger(checked);
}

// Rows past the last player give null, which the callers treat as an empty row.
ZVPlayer* RowPlayer(const ZVUIDSFormManager& manager, unsigned long row)
{
    return row < manager.mRowPlayers.size() ? manager.mRowPlayers[row] : nullptr;
}

// A row is disabled without a player, for an observer, a human without a
// session slot and a player who has lost.
bool RowDisabled(const ZVPlayer* player)
{
    // The null test must come first, as the others use the player. The session slot matters for
    // humans only; a computer player without one keeps its row.
    return player == nullptr || IsObserver(*player) || (player->IsHuman() && !HoldsSlot(*player)) ||
           player->GetQuitState() == 2;
}

bool ShiftHeld()
{
    UIKeyboardDevice* keyboard = UIGetKeyboard();
    UIInputEntity* shift = keyboard != nullptr ? keyboard->GetEntity(kShiftKey) : nullptr;
    return shift != nullptr && shift->GetValue() > 0;
}

} // namespace

// The order of the tests decides which state wins. A lost player shows cell 3 even without a
// session slot, so a human with quit state 2 and no slot gets {3, true}, not {1, true}. Cell -1
// means no icon.
ZVDiplomacyIcon ZVDiplomacyIconOf(bool hasPlayer, int32_t quitState, bool human, bool holdsSlot, bool observer)
{
    if (!hasPlayer) return {-1, true};
    if (quitState == 2) return {3, human};
    if (!human) return {0, false};
    if (!holdsSlot) return {1, true};
    return {observer ? 2 : 0, true};
}

void ZVShowDiplomacyIcon(UIControl* control, const ZVDiplomacyIcon& icon)
{
    if (control == nullptr) return;
    if (icon.mCell < 0) {
        control->SetDisplayMode(0);
        return;
    }
    // Left and right texture edges of the four cells: cell 2 runs from 0.390625 to 0.578125. Cells
    // are 0.1875 wide with a small gap between them. The cell indexes these arrays unchecked, so
    // it must not exceed 3.
    static const float kFrom[] = {0.0f, 0.1953125f, 0.390625f, 0.5859375f};
    static const float kTo[] = {0.1875f, 0.3828125f, 0.578125f, 0.7734375f};
    const float u0 = kFrom[icon.mCell];
    const float u1 = kTo[icon.mCell];
    // Only a bitmap control has a picture to choose a cell from; another kind of control still
    // gets the colour and is shown.
    if (auto* bitmap = dynamic_cast<UIBitmap*>(control); bitmap != nullptr && bitmap->GetBitmap() != nullptr)
        bitmap->GetBitmap()->SetTextureCoordinates(GETextureCoordinate(u0, 0.0f), GETextureCoordinate(u1, 0.0f),
                                                   GETextureCoordinate(u0, 0.1875f), GETextureCoordinate(u1, 0.1875f));
    control->SetBgColor(icon.mGold ? GEColor(0.667f, 0.616f, 0.0f) : GEColor(0.85f, 0.85f, 0.85f));
    control->SetDisplayMode(1);
}

// The largest tribute the stock can pay for with the fee on top. Stock 500 at rate 0.4 gives about
// 357.1: 358 is tried first and kept only if ZVTributeCost puts it within 500, otherwise the
// result is 357. The small constants absorb float error in the rate.
int32_t ZVAffordableTribute(int32_t stock, float rate)
{
    const double f = (static_cast<double>(stock) + 0.0001) / (static_cast<double>(rate) + 1.0001);
    // Too little for a single unit, such as stock 1 at rate 0.4 (about 0.71), and an empty or
    // negative stock end here.
    if (f <= 1.0001) return 0;
    auto n = static_cast<int32_t>(std::ceil(f));
    if (ZVTributeCost(n, rate) > stock) n = static_cast<int32_t>(std::floor(f));
    return n;
}

// Turns a control index into a resource number. The remainder gives the column within the row,
// whichever row it is; the first tribute column is resource 2, the next 3 and so on. Controls
// before the rows and columns before the tributes give 0, which the click event takes as not a
// tribute button.
int32_t ZVUIEDSResourceOfColumn(unsigned long index)
{
    if (index < kzvDiplomacyFirstRow) return 0;
    const unsigned long column = (index - kzvDiplomacyFirstRow) % kzvDiplomacyRowWidth;
    return column >= kzvDiplomacyFirstTributeColumn ? static_cast<int32_t>(column - kzvDiplomacyFirstTributeColumn + 2)
                                                    : 0;
}

ZVDiplomacyServices& ZVGetDiplomacyServices()
{
    static ZVDiplomacyServices services;
    return services;
}

// Makes the manager on first use and hands it to the form, so later events find the same mHeld,
// mSettled and rows. A manager of another type is replaced.
ZVUIDSFormManager& ZVGetDiplomacyFormManager(UIForm& form)
{
    auto* manager = dynamic_cast<ZVUIDSFormManager*>(form.GetFormManager());
    if (manager == nullptr) {
        manager = new ZVUIDSFormManager;
        form.SetFormManager(manager);
    }
    return *manager;
}

// An insertion sort by the stance each player has towards the local one, not the reverse: stance 0
// before stance 1, then by name in byte order. Enemy Alpha, ally Mike and ally Delta come out as
// Delta, Mike, Alpha. Null entries are dropped, so the result holds none.
std::vector<ZVPlayer*> ZVOrderDiplomacyPlayers(const std::vector<ZVPlayer*>& players, uint32_t localNumber)
{
    std::vector<ZVPlayer*> rows;
    for (ZVPlayer* player : players) {
        if (player == nullptr) continue;
        const int32_t stance = player->GetStance(localNumber);
        auto at = rows.begin();
        for (; at != rows.end(); ++at) {
            const int32_t other = (*at)->GetStance(localNumber);
            if (stance == 0 && other == 1) break;
            if (stance == other && std::strcmp(player->GetName(), (*at)->GetName()) <= 0) break;
        }
        rows.insert(at, player);
    }
    return rows;
}

// The button's text is the only record of a row's tribute. A missing button counts as 0, so OK
// sends nothing for it.
int32_t ZVUIEDSGetAmount(UIForm& form, unsigned long index)
{
    auto* button = dynamic_cast<UIButton*>(form.GetControl(index));
    if (button == nullptr || button->GetTextObject() == nullptr) return 0;
    UWideString text;
    button->GetTextObject()->GetUnparsedText(text);
    return static_cast<int32_t>(std::strtol(text, nullptr, 10));
}

void ZVUIEDSSetAmount(UIForm& form, unsigned long index, int32_t amount)
{
    auto* button = dynamic_cast<UIButton*>(form.GetControl(index));
    if (button == nullptr) return;
    // Stands in when the button has no style of its own, so SetText is not given a null one. It is
    // static so that the pointer remains valid after the return.
    static const UIStyledText plain;
    const UIStyledText* style = button->GetTextObject() != nullptr ? button->GetTextObject()->GetDefaultText() : &plain;
    button->SetText(UWideString(Number(amount).c_str()), style != nullptr ? style : &plain);
}

// Moves stock between the player and the form: a negative amount takes, a positive one gives back.
// With -140, a label of 500 shows 360, mHeld rises by 140 and a message removes 140 from the
// player. The three must change together, since later clicks read the label and refunds read
// mHeld.
void ZVUIEDSAdjustHeldStock(UIForm& form, int32_t resource, int32_t amount)
{
    ZVPlayer* local = LocalPlayer();
    // The resource indexes both mHeld and the stock labels, so values outside 2 to 6 stop here.
    // Zero would only send an empty message.
    if (local == nullptr || resource < 2 || resource > 6 || amount == 0) return;
    const unsigned long label = kzvDiplomacyFirstStock + static_cast<unsigned long>(resource - 2);
    SetLabel(form, label, UWideString(Number(LabelNumber(form, label) + amount).c_str()));
    ZVGetDiplomacyFormManager(form).mHeld[static_cast<size_t>(resource)] -= amount;
    // The message carries the size without a sign; the last argument holds the direction, 1 to add
    // and 0 to remove.
    Send(ZVMAddRemoveResources(static_cast<uint32_t>(std::abs(amount)), local->GetPlayerNumber(),
                               static_cast<uint32_t>(resource), amount > 0 ? 1 : 0));
}

// Works from mHeld rather than the amounts on the buttons, so neither rounding nor a changed rate
// can alter what comes back. Each refund brings mHeld to 0, so a second call, as when Cancel
// follows Clear, returns nothing more.
void ZVUIEDSRefundTribute(UIForm& form)
{
    if (LocalPlayer() == nullptr) return;
    ZVUIDSFormManager& manager = ZVGetDiplomacyFormManager(form);
    // Exactly what the clicks took, resource by resource.
    for (int32_t resource = 2; resource <= 6; ++resource) {
        const int64_t held = manager.mHeld[static_cast<size_t>(resource)];
        if (held > 0) ZVUIEDSAdjustHeldStock(form, resource, static_cast<int32_t>(held));
    }
}

namespace {

// Fills all rows, those without a player included, so that nothing from an earlier showing
// remains. It reads players, so the caller holds the world's read lock.
void FillRows(UIForm& form, const ZVPlayer& local)
{
    ZVUIDSFormManager& manager = ZVGetDiplomacyFormManager(form);
    const bool fixed = FixedDiplomacy();
    for (unsigned long row = 0; row < kzvDiplomacyRows; ++row) {
        ZVPlayer* p = RowPlayer(manager, row);
        const bool disabled = RowDisabled(p);
        auto at = [row](unsigned long column) { return ZVDiplomacyControl(row, column); };
        ZVShowDiplomacyIcon(form.GetControl(at(kzvDiplomacyIconColumn)),
                            p == nullptr ? ZVDiplomacyIcon{}
                                         : ZVDiplomacyIconOf(true, p->GetQuitState(), p->IsHuman(), HoldsSlot(*p),
                                                             IsObserver(*p)));
        SetChecked(form, at(kzvDiplomacyChatColumn), p != nullptr && CustomChat(local, p->GetPlayerNumber()) == 1);
        Show(form, at(kzvDiplomacyChatColumn), !disabled);
        // The chat and allied boxes get events without a function: ticking one sends nothing, and
        // OK later compares the boxes with the current state.
        ZVBindControlTrigger(&form, at(kzvDiplomacyChatColumn), kzvTriggerChecked, new ZVUIEFunction(nullptr));
        ZVBindControlTrigger(&form, at(kzvDiplomacyChatColumn), kzvTriggerUnchecked, new ZVUIEFunction(nullptr));
        Show(form, at(kzvDiplomacyNameColumn), p != nullptr);
        if (p != nullptr) SetLabel(form, at(kzvDiplomacyNameColumn), NameWithTeam(*p));
        Show(form, at(kzvDiplomacyCivilisationColumn), !disabled);
        SetLabel(form, at(kzvDiplomacyCivilisationColumn), p != nullptr ? CivilisationAsSeen(*p, local) : UWideString());
        Show(form, at(kzvDiplomacyStanceColumn), false);
        // This text is the other player's stance towards the local one; the allied box below is
        // the local player's stance towards the other. The two can differ.
        SetLabel(form, at(kzvDiplomacyStanceColumn),
                 p == nullptr ? UWideString()
                              : ZVScreenText(p->GetStance(local.GetPlayerNumber()) == 0 ? kAlliedString : kEnemyString));
        SetChecked(form, at(kzvDiplomacyAlliedColumn), p != nullptr && local.GetStance(p->GetPlayerNumber()) == 0);
        Show(form, at(kzvDiplomacyAlliedColumn), !disabled);
        if (auto* allied = dynamic_cast<UICheckBox*>(form.GetControl(at(kzvDiplomacyAlliedColumn)))) {
            // With fixed diplomacy the box still shows the stance but cannot be changed, and OK
            // skips stances as well.
            allied->SetDisabled(fixed);
            if (!fixed) {
                ZVBindTrigger(allied, kzvTriggerChecked, new ZVUIEFunction(nullptr));
                ZVBindTrigger(allied, kzvTriggerUnchecked, new ZVUIEFunction(nullptr));
            }
        }
        for (unsigned long column = kzvDiplomacyFirstTributeColumn; column < kzvDiplomacyRowWidth; ++column) {
            const unsigned long index = at(column);
            // The last tribute column stays hidden in each row, though its amount is still reset
            // and read.
            Show(form, index, !disabled && column + 1 < kzvDiplomacyRowWidth);
            ZVUIEDSSetAmount(form, index, 0);
            // One button carries both directions: a release raises the amount, trigger 1014 lowers
            // it.
            ZVBindControlTrigger(&form, index, kzvTriggerReleased, new ZVUIEDSTributeClick(true));
            ZVBindControlTrigger(&form, index, 1014, new ZVUIEDSTributeClick(false));
        }
    }
}

} // namespace

// Updates icon, name, civilisation and stance text, and leaves boxes and tribute amounts alone so
// that pending choices survive. The rows are not sorted again even when a stance changes, because
// each amount belongs to the player its row was given at opening. The caller holds the read lock.
void ZVUIEDSRefreshPlayerRows(UIForm& form)
{
    ZVPlayer* local = LocalPlayer();
    if (local == nullptr) return;
    ZVUIDSFormManager& manager = ZVGetDiplomacyFormManager(form);
    for (unsigned long row = 0; row < kzvDiplomacyRows; ++row) {
        ZVPlayer* p = RowPlayer(manager, row);
        auto at = [row](unsigned long column) { return ZVDiplomacyControl(row, column); };
        ZVShowDiplomacyIcon(form.GetControl(at(kzvDiplomacyIconColumn)),
                            p == nullptr ? ZVDiplomacyIcon{}
                                         : ZVDiplomacyIconOf(true, p->GetQuitState(), p->IsHuman(), HoldsSlot(*p),
                                                             IsObserver(*p)));
        SetLabel(form, at(kzvDiplomacyNameColumn), p != nullptr ? p->GetName() : UWideString());
        SetLabel(form, at(kzvDiplomacyCivilisationColumn), p != nullptr ? CivilisationAsSeen(*p, *local) : UWideString());
        SetLabel(form, at(kzvDiplomacyStanceColumn),
                 p == nullptr ? UWideString()
                              : ZVScreenText(p->GetStance(local->GetPlayerNumber()) == 0 ? kAlliedString : kEnemyString));
    }
}

long ZVUIEDSOpen::ProcessEvent(UIForm* form, UIEntity*)
{
    if (form == nullptr) return 0;
    ZVBindFormCloseEvent(form, new ZVUIEDSClose);
    ZVUIDSFormManager& manager = ZVGetDiplomacyFormManager(*form);
    // Starts a new account for this showing. mSettled must be false, or OK would do nothing and
    // closing would refund nothing.
    manager.mHeld = {};
    manager.mSettled = false;
    manager.mRowPlayers.clear();
    ZVPlayer* local = LocalPlayer();
    if (local == nullptr) return 0;
    {
        // Held while the players are read and the rows filled, and released before the buttons are
        // bound.
        ZVReadHold hold(gWorld.GetLock());
        const int32_t cell = local->GetQuitState() == 2 ? 3 : IsObserver(*local) ? 2 : 0;
        ZVShowDiplomacyIcon(form->GetControl(kzvDiplomacyLocalIcon), ZVDiplomacyIcon{cell, true});
        SetLabel(*form, kzvDiplomacyLocalName, NameWithTeam(*local));
        SetLabel(*form, kzvDiplomacyLocalCivilisation, local->mCivilizationName);
        // From here on the labels are the form's working stock: clicks subtract from them and do
        // not ask the player again.
        for (int32_t resource = 2; resource <= 6; ++resource)
            SetLabel(*form, kzvDiplomacyFirstStock + static_cast<unsigned long>(resource - 2),
                     UWideString(Number(local->GetResource(resource)).c_str()));
        // The label of resource 6 is filled but not shown.
        Show(*form, kzvDiplomacyFirstStock + 4, false);
        std::vector<ZVPlayer*> others;
        // Starts at 1, so player 0 gets no row. A player that is not a ZVPlayer is added as null
        // and dropped by the ordering.
        for (uint32_t number = 1; number < gWorld.GetPlayerCount(); ++number) {
            if (number == local->GetPlayerNumber()) continue;
            others.push_back(dynamic_cast<ZVPlayer*>(gWorld.GetPlayer(number)));
        }
        manager.mRowPlayers = ZVOrderDiplomacyPlayers(others, local->GetPlayerNumber());
        FillRows(*form, *local);
    }
    ZVBindControlTrigger(form, kzvDiplomacyOK, kzvTriggerReleased, new ZVUIEDSOKButton);
    ZVBindControlTrigger(form, kzvDiplomacyClear, kzvTriggerReleased, new ZVUIEDSClearTribute);
    ZVBindControlTrigger(form, kzvDiplomacyCancel, kzvTriggerReleased, new ZVUIEDSCancel);
    // Both keys run the same event as the OK button; mSettled keeps a key and a click together
    // from paying twice.
    for (unsigned long key : {28ul, 156ul})
        form->AddHotKey(key, 32767, 32767, 32767, new ZVUIEDSOKButton, nullptr, nullptr, nullptr, 0, true);
    return 0;
}

long ZVUIEDSTributeClick::ProcessEvent(UIForm* form, UIEntity* entity)
{
    ZVPlayer* local = LocalPlayer();
    auto* button = dynamic_cast<UIControl*>(entity);
    // Only a player still in the game, with quit state 0, can change tributes.
    if (form == nullptr || local == nullptr || button == nullptr || local->GetQuitState() != 0) return 0;
    const unsigned long index = button->GetIndex();
    const int32_t resource = ZVUIEDSResourceOfColumn(index);
    if (resource == 0) return 0;
    const float rate = RateOf(*local);
    const int32_t step = ShiftHeld() ? 500 : 100;
    const int32_t current = ZVUIEDSGetAmount(*form, index);
    int32_t amount = 0;
    if (mRaise) {
        // The label already lacks what earlier clicks took, for other rows too, so it is the stock
        // still free.
        const long stock = LabelNumber(*form, kzvDiplomacyFirstStock + static_cast<unsigned long>(resource - 2));
        const int32_t affordable = ZVAffordableTribute(static_cast<int32_t>(stock), rate);
        // The smallest of three limits: the step, the maximum tribute, and what the remaining
        // stock can add. At 300 with 35 more affordable, a step of 100 gives 335, unless the
        // maximum is lower.
        amount = std::min({current + step, kzvMaxTribute, current + affordable});
    } else {
        // Lowering stops at 0: 50 less 100 gives 0, and only the cost of 50 comes back.
        amount = std::max(current - step, 0);
    }
    ZVUIEDSSetAmount(*form, index, amount);
    // Already at a limit, so there is no stock to move and no message to send.
    if (amount == current) return 0;
    // Negative for a raise: going from 100 to 200 gives -100. The sign is taken off before
    // ZVTributeCost and put back on the cost, which is the sign ZVUIEDSAdjustHeldStock expects for
    // taking.
    const int32_t delta = current - amount;
    // A raise takes its cost, a lowering gives back the cost of what it took off.
    const int32_t cost = delta < 0 ? -ZVTributeCost(-delta, rate) : ZVTributeCost(delta, rate);
    ZVUIEDSAdjustHeldStock(*form, resource, cost);
    return 0;
}

long ZVUIEDSClearTribute::ProcessEvent(UIForm* form, UIEntity*)
{
    if (form == nullptr) return 0;
    // All rows share one held sum per resource, so a single refund covers them before the amounts
    // go to 0. mSettled stays false, and new clicks take stock again.
    ZVUIEDSRefundTribute(*form);
    for (unsigned long row = 0; row < kzvDiplomacyRows; ++row)
        for (unsigned long column = kzvDiplomacyFirstTributeColumn; column < kzvDiplomacyRowWidth; ++column)
            ZVUIEDSSetAmount(*form, ZVDiplomacyControl(row, column), 0);
    return 0;
}

long ZVUIEDSCancel::ProcessEvent(UIForm* form, UIEntity*)
{
    if (form == nullptr || LocalPlayer() == nullptr) return 0;
    ZVUIEDSRefundTribute(*form);
    // Set once the refund is done, so an OK that still arrives before the form goes sends nothing.
    ZVGetDiplomacyFormManager(*form).mSettled = true;
    if (gUserInterface != nullptr) gUserInterface->PostPopForm(nullptr, true);
    return 0;
}

long ZVUIEDSOKButton::ProcessEvent(UIForm* form, UIEntity*)
{
    ZVPlayer* local = LocalPlayer();
    if (form == nullptr || local == nullptr) return 0;
    ZVUIDSFormManager& manager = ZVGetDiplomacyFormManager(*form);
    // A second OK, or one after Cancel, ends here; otherwise the tributes still shown on the
    // buttons would be sent again.
    if (manager.mSettled) return 0;
    // A player out of the game sends nothing; the form just closes.
    if (local->GetQuitState() == 0) {
        const bool fixed = FixedDiplomacy();
        for (unsigned long row = 0; row < kzvDiplomacyRows; ++row) {
            ZVPlayer* p = RowPlayer(manager, row);
            if (p == nullptr) continue;
            const uint32_t number = p->GetPlayerNumber();
            auto at = [row](unsigned long column) { return ZVDiplomacyControl(row, column); };
            // Indexed by resource number, so entries 0 and 1 stay unused.
            int32_t amounts[7] = {};
            bool any = false;
            for (unsigned long column = kzvDiplomacyFirstTributeColumn; column < kzvDiplomacyRowWidth; ++column) {
                const int32_t amount = ZVUIEDSGetAmount(*form, at(column));
                amounts[column - kzvDiplomacyFirstTributeColumn + 2] = amount;
                any = any || amount != 0;
            }
            // One message per receiver carries all the resources, and a row with only zeros sends
            // none. The amounts are those on the buttons; the fee is not part of them.
            if (any) {
                ZVMPayTribute tribute;
                tribute.mResource2 = static_cast<uint32_t>(amounts[2]);
                tribute.mResource5 = static_cast<uint32_t>(amounts[5]);
                tribute.mResource6 = static_cast<uint32_t>(amounts[6]);
                tribute.mResource4 = static_cast<uint32_t>(amounts[4]);
                tribute.mResource3 = static_cast<uint32_t>(amounts[3]);
                // The receiver travels as one byte, so player numbers must stay below 256.
                tribute.mRecipient = static_cast<uint8_t>(number);
                Send(tribute);
            }
            const bool allied = Checked(*form, at(kzvDiplomacyAlliedColumn));
            // Only a box that differs from the current stance sends a message. Hidden boxes were
            // filled from that stance too, so an untouched row sends nothing.
            if (!fixed && allied != (local->GetStance(number) == 0)) Send(ZVMSetDiplomaticStance(number, allied ? 0 : 1));
            const bool chat = Checked(*form, at(kzvDiplomacyChatColumn));
            if (chat != (CustomChat(*local, number) == 1)) Send(ZVMSelectCustomPlayerForChat(number, chat ? 1 : 0));
        }
        // The tributes carry what was held to the receivers.
        manager.mHeld = {};
    }
    manager.mSettled = true;
    if (gUserInterface != nullptr) gUserInterface->PostPopForm(nullptr, true);
    return 0;
}

long ZVUIEDSClose::ProcessEvent(UIForm* form, UIEntity*)
{
    if (form == nullptr) return 0;
    ZVUIDSFormManager& manager = ZVGetDiplomacyFormManager(*form);
    // Catches a form that closes without OK or Cancel: what the clicks took would otherwise be
    // lost to the player.
    if (!manager.mSettled) ZVUIEDSRefundTribute(*form);
    manager.mSettled = true;
    return 0;
}

void ZVEnterDiplomacyRows()
{
    // The factory uses neither argument and makes a new open event on each call.
    ZVEnterFormEvent(15, [](UIManager*, unsigned long) -> UIEvent* { return new ZVUIEDSOpen; });
}

void ZVRegisterDiplomacyHandlers(ZVUserInterface& ui)
{
    ui.RegisterHandler(kzvuiRefreshDiplomacy, [](ZVUserInterface& self, const ZVUIMessage&) {
        UIManager* manager = self.GetUIManager();
        UIForm* form = ZVGetForm(manager, kzvFormDiplomacy);
        // A form that is not showing needs no refresh, as opening fills its rows anew.
        if (form == nullptr || !manager->IsFormVisible(form)) return;
        // ZVUIEDSRefreshPlayerRows takes no lock itself, so it is held here around the reads.
        ZVReadHold hold(gWorld.GetLock());
        ZVUIEDSRefreshPlayerRows(*form);
    });
}
