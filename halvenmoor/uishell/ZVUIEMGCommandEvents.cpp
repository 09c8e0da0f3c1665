/*
 * Interface triggers become game messages or form modes here. ZVInstallCommandEvents registers the
 * two makers through which buttons get their events: one leads to ZVCreateCommandEvent, the other
 * to ZVCreateProductionEvent. When an event fires, its ProcessEvent usually takes a fresh snapshot
 * of the selection, checks it, then either sends a message with ZVHUDSend or puts the form into a
 * mode through ZVMainGameModes. Events keep only ids between firings, so a check reflects the
 * selection at the moment of the click.
 */
#include "halvenmoor/uishell/ZVUIEMGCommandEvents.h"

#include <array>
#include <cstdio>
#include <cstring>
#include <initializer_list>
#include <string>

#include "corvane/ui/UIBackground.h"
#include "corvane/ui/UIButton.h"
#include "corvane/ui/UIEntityGroup.h"
#include "corvane/ui/UIForm.h"
#include "corvane/util/UResourceFile.h"
#include "halvenmoor/comms/ZVGameMessages.h"
#include "halvenmoor/hud/ZVUIFMGButtons.h"
#include "halvenmoor/hud/ZVUIFMGResearchButton.h"
#include "halvenmoor/orders/ZVUGBuildRepair.h"
#include "halvenmoor/tables/ZVGameSetupTables.h"
#include "halvenmoor/uishell/ZVMainGameModes.h"
#include "halvenmoor/uishell/ZVUIEMGMenuEvents.h"
#include "halvenmoor/uishell/ZVUIManager.h"
#include "halvenmoor/uishell/ZVUserInterface.h"
#include "halvenmoor/world/ZVWorldServices.h"

namespace {

// Sent in a message's unit field when no particular unit is named.
constexpr uint32_t kNoUnit = 0xFFFFFFFFu;
constexpr long kRefusalText = 10062;
// A research click on this form also closes it, see ZVUIEMGResearch.
constexpr unsigned long kResearchDialogForm = 75;

void Ok() { ZVHUDPlaySound(kzvAcceptedCommandSound); }
void Refused() { ZVHUDPlaySound(kzvRefusedCommandSound); }

UWideString StringOf(long id)
{
    UWideString text;
    if (gUIManager != nullptr && gUIManager->GetStringTable() != nullptr)
        gUIManager->GetStringTable()->GetString(id, text);
    return text;
}

void RefusalLine()
{
    Refused();
    ZVHUDPostSystemChatLine(StringOf(kRefusalText));
}

// Returns a copy taken at the time of the call. Callers that read values tied to a technology, as
// Calamity does with the cost and mCanCast, must pass that technology's id; the others pass 0.
ZVHUDSelection Selection(int32_t technologyId)
{
    ZVHUDSelection selection;
    ZVHUDDescribeSelection(technologyId, selection);
    return selection;
}

// Turns an index from ForCommand or ForAbility into a unit, with null for a negative or too large
// index. The pointer leads into the given snapshot, so the caller must keep that snapshot in a
// local for as long as it uses the unit.
const ZVHUDSelectedUnit* At(const ZVHUDSelection& selection, int32_t index)
{
    return index >= 0 && static_cast<size_t>(index) < selection.mUnits.size()
               ? &selection.mUnits[static_cast<size_t>(index)]
               : nullptr;
}

int32_t ForCommand(uint32_t code)
{
    return ZVHUDFindUnitForCommand(code);
}

int32_t ForAbility(int32_t technologyId)
{
    return ZVHUDFindUnitForAbility(technologyId);
}

// Changes the mode alone; ZVEnterMode also shows the cancel button and invalidates.
void SetMode(UIForm* form, int32_t mode)
{
    if (ZVMainGameModes* modes = ZVGetMainGameModes(form)) modes->SetMode(mode);
}

// A negative pointer number fixes the pointer without choosing another one.
void FixPointer(UIForm* form, int32_t pointer)
{
    if (ZVMainGameModes* modes = ZVGetMainGameModes(form)) {
        modes->SetPointerFixed(true);
        if (pointer >= 0) modes->SetMousePointer(pointer);
    }
}

// Opens a pop-up panel: its group enabled and its frame shown under it (the
// frame goes again when the panel closes).
void OpenPanel(UIForm* form, const ZVPopupPanel& panel)
{
    if (form == nullptr) return;
    if (UIEntityGroup* group = form->GetEntityGroup(panel.mGroup)) group->Enable();
    if (UIBackground* background = form->GetBackgroundByID(panel.mBackground)) background->SetVisibility(true);
    if (ZVMainGameModes* modes = ZVGetMainGameModes(form)) modes->SetInvalid();
}

// The airport-command modes of the rally actions.
int32_t RallyMode(int32_t action)
{
    // The -1 of the default case tells ZVUIEMGCommand that the action is no rally and belongs to
    // its switch. Mode 11 is not among the rally modes, so the numbers can't be computed from the
    // action.
    switch (action) {
    case kzvaFighterRally: return 8;
    case kzvaBomberRally: return 9;
    case kzvaAtomicRally: return 10;
    case kzvaTimedAtomicRally: return 12;
    case kzvaTimedBomberRally: return 13;
    case kzvaTimedFighterRally: return 14;
    case kzvaTimedGlobalRally: return 15;
    case kzvaParatrooperBomberRally: return 25;
    default: return -1;
    }
}

// These ids must match the cases of SpecialReady: a class listed only here would count as special
// but never as ready.
bool IsSpecialAttacker(int32_t classId) { return classId == 779 || classId == 797 || classId == 1561; }

// Classes 779 and 1561 need at least the cost held in the selection, while 797 needs its charge to
// equal the full charge. With a charge of 80, a cost of 75 is met, but a full charge of 100 is
// not.
bool SpecialReady(const ZVHUDSelection& selection, const ZVHUDSelectedUnit& u)
{
    switch (u.mClassId) {
    case 779: return u.mCharge >= selection.mCalamity36Cost;
    case 1561: return u.mCharge >= selection.mCalamity78Cost;
    case 797: return u.mCharge == u.mFullCharge;
    default: return false;
    }
}

// One ordinary unit is enough to enter the mode. A selection of special attackers alone needs at
// least one that is ready, and without a local player both flags stay false and the command is
// refused.
void AttackGround(UIForm* form, UIEntity* source)
{
    const ZVHUDSelection selection = Selection(0);
    bool ordinary = false, special = false, ready = false;
    if (selection.mHasLocalPlayer) {
        for (const ZVHUDSelectedUnit& u : selection.mUnits) {
            if (!IsSpecialAttacker(u.mClassId)) {
                ordinary = true;
                continue;
            }
            special = true;
            ready = ready || SpecialReady(selection, u);
        }
    }
    if (!ordinary && !(special && ready)) {
        RefusalLine();
        return;
    }
    ZVMainGameModes* modes = ZVGetMainGameModes(form);
    if (modes != nullptr) modes->SetPointerFixed(true);
    auto* button = dynamic_cast<ZVUIFMGActionButton*>(source);
    // Targeting needs the technology id, which only an action button can supply; from another
    // source the mode is entered without it.
    if (special && button != nullptr && modes != nullptr) modes->BeginCalamityTargeting(button->GetTechnologyID());
    // Comes after BeginCalamityTargeting, so 24 is the pointer chosen last on both paths.
    if (modes != nullptr) modes->SetMousePointer(24);
    ZVEnterMode(form, kzvModeAttackGround);
    Ok();
}

// One unit with a conversion range and enough charge lets the whole command through; a range of
// zero marks a unit that can't convert.
void Convert(UIForm* form)
{
    const ZVHUDSelection selection = Selection(0);
    bool passed = false;
    if (selection.mHasLocalPlayer)
        for (const ZVHUDSelectedUnit& u : selection.mUnits)
            if (u.mConversionRange != 0.0f && u.mCharge >= u.mConversionCost) {
                passed = true;
                break;
            }
    if (!passed) {
        RefusalLine();
        return;
    }
    FixPointer(form, 10);
    ZVEnterMode(form, kzvModeConvert);
    Ok();
}

void Calamity(UIForm* form, int32_t technologyId)
{
    const ZVHUDSelection selection = Selection(technologyId);
    // A global power needs no caster, so the unit checks are skipped. Otherwise a negative cost
    // refuses the command outright, because any charge from zero up would pass the comparison with
    // it.
    bool proceed = selection.mGlobalPower;
    if (!proceed && selection.mHasLocalPlayer && selection.mCalamityCost >= 0.0f)
        for (const ZVHUDSelectedUnit& u : selection.mUnits)
            if (u.mCharge >= selection.mCalamityCost && u.mCanCast) {
                proceed = true;
                break;
            }
    if (!proceed) {
        RefusalLine();
        return;
    }
    Ok();
    if (ZVMainGameModes* modes = ZVGetMainGameModes(form)) modes->BeginCalamityTargeting(technologyId);
}

// Super siege: every full unit in the first full unit's siege state.
void ToggleSuperSiege()
{
    const ZVHUDSelection selection = Selection(0);
    const ZVHUDSelectedUnit* reference = nullptr;
    int sent = 0;
    for (const ZVHUDSelectedUnit& u : selection.mUnits) {
        if (!u.mFull) continue;
        if (reference == nullptr) reference = &u;
        // Skipping units in the other state brings a mixed selection together instead of swapping
        // it: with states 0, 1, 0 only the first and third unit are sent a toggle.
        if (u.mSiegeState != reference->mSiegeState) continue;
        ZVHUDSend(new ZVMToggleSuperSiege(u.mId));
        ++sent;
    }
    if (sent > 0)
        Ok();
    else
        Refused();
}

// The format's first "%s" filled with the text.
UWideString Fill(const UWideString& format, const UWideString& text)
{
    const char* f = format;
    const char* at = std::strstr(f, "%s");
    // A format without the placeholder comes back unchanged and the text is dropped.
    if (at == nullptr) return format;
    UWideString out(std::string(f, static_cast<size_t>(at - f)).c_str());
    out += text;
    // The 2 steps over the placeholder itself. "Send %s now" filled with "5" gives "Send 5 now"; a
    // later placeholder stays as it is.
    out += at + 2;
    return out;
}

// The first shown ability button (78 to 86), else the first shown and
// enabled production button (110 to 151), whose technology is a special
// action: its trigger fires and this machine counts the cast.
void SpecialActionCast(UIForm* form)
{
    const ZVHUDSelection selection = Selection(0);
    if (!selection.mHasLocalPlayer || form == nullptr) {
        Refused();
        return;
    }
    // A missing control, a control of another type and a hidden button all fail here, so the
    // callers may pass the result of GetControl without a null check.
    auto special = [](UIControl* c) {
        auto* b = dynamic_cast<ZVUIFMGActionButton*>(c);
        if (b == nullptr || b->GetDisplayMode() != 1) return false;
        ZVHUDTechnologyView technology;
        ZVHUDDescribeTechnology(b->GetTechnologyID(), technology);
        return technology.mExists && technology.mSpecialAction;
    };
    UIControl* chosen = nullptr;
    for (unsigned long c = 78; c <= 86 && chosen == nullptr; ++c)
        if (special(form->GetControl(c))) chosen = form->GetControl(c);
    // Reached with a null choice only when no ability button matched. GetEnabled is called after
    // the test has passed, which proves that the control exists.
    for (unsigned long c = 110; c <= 151 && chosen == nullptr; ++c)
        if (special(form->GetControl(c)) && form->GetControl(c)->GetEnabled()) chosen = form->GetControl(c);
    if (chosen == nullptr) {
        Refused();
        return;
    }
    // The button's own bound event does the work, just as if the trigger had come from a click.
    chosen->FireTriggerEvent(1008);
    const ZVHUDServices& s = ZVGetHUDServices();
    if (s.raiseLocalStatistic) s.raiseLocalStatistic(20);
    Ok();
}

// Ends any mode: a barrage under way is called off, the form returns to
// the normal mode with the plain pointer, the cancel button hidden and the
// steal buttons unbound.
void CancelUIMode(UIForm* form)
{
    const ZVMenuEventServices& menu = ZVGetMenuEventServices();
    if (menu.deletePendingObjects) menu.deletePendingObjects();
    // Only the first selected unit is asked about a barrage, and the message names that unit
    // alone.
    const ZVHUDSelection selection = Selection(0);
    if (!selection.mUnits.empty() && selection.mUnits[0].mFull && selection.mUnits[0].mBarrage)
        ZVHUDSend(new ZVMCancelArtilleryBarage(selection.mUnits[0].mId));
    if (ZVMainGameModes* modes = ZVGetMainGameModes(form)) {
        modes->SetMode(kzvModeNormal);
        modes->SetMousePointer(0);
        modes->SetPointerFixed(false);
        modes->ShowCancelButton(false);
        modes->SetInvalid();
    }
    // A null event unbinds the trigger, so a steal choice bound earlier can't fire after the mode
    // has ended.
    if (form != nullptr)
        for (unsigned long c : {381ul, 382ul})
            if (UIControl* steal = form->GetControl(c)) steal->SetTriggerEvent(1008, nullptr);
}

} // namespace

// Builds one texture tag and amount per non-zero resource; the order of kTextures must match the
// order of the totals. Totals of 0, 200, 0, 50, 0 give a wood tag with 200 followed by a gold tag
// with 50. If all are zero the text is empty, which ZVFillTributePanel uses to leave the value
// line out of the help.
UWideString ZVTributeValueText(const int32_t (&totals)[5])
{
    static const char* const kTextures[5] = {"textures\\food", "textures\\wood", "textures\\stone",
                                             "textures\\gold", "textures\\iron"};
    UWideString text;
    for (size_t r = 0; r < 5; ++r) {
        if (totals[r] == 0) continue;
        // Large enough for any 32-bit amount: the longest, -2147483648, takes 14 characters with
        // its two spaces and the terminator.
        char amount[24];
        std::snprintf(amount, sizeof amount, " %d ", static_cast<int>(totals[r]));
        text += "/t[";
        text += kTextures[r];
        text += "] ";
        text += amount;
    }
    return text;
}

// Hands out the tribute buttons to the player slots in slot order, passing over the local player
// and slots that can't receive tribute, then hides the buttons left over. It runs on each opening,
// so colours, events and help texts follow the current players.
void ZVFillTributePanel(UIForm* form)
{
    if (form == nullptr) return;
    OpenPanel(form, kzvTributePanel);
    const ZVHUDServices& s = ZVGetHUDServices();
    std::vector<ZVHUDTributeSlot> slots;
    int32_t totals[5] = {0, 0, 0, 0, 0};
    {
        // Slots and totals are read under one world read, which ends before the selection is
        // described and the buttons are changed.
        ZVHUDWorldRead read;
        if (s.tributeSlots) s.tributeSlots(slots);
        if (s.tributeValue) s.tributeValue(totals);
    }
    const UWideString value = ZVTributeValueText(totals);
    const ZVHUDSelection selection = Selection(0);
    unsigned long next = kzvFirstTributeButton;
    for (size_t k = 0; k < slots.size() && next <= kzvLastTributeButton; ++k) {
        if (selection.mHasLocalPlayer && k == selection.mLocalPlayer) continue;
        auto* button = dynamic_cast<UIButton*>(form->GetControl(next));
        const ZVHUDTributeSlot& slot = slots[k];
        // Slot 0 needs no alliance; every other slot must be allied as well as present and not
        // departed.
        const bool eligible = slot.mExists && !slot.mHasLeft && (k == 0 || slot.mAllied);
        if (button == nullptr) {
            ++next;
            continue;
        }
        // The button number does not advance, so the next eligible slot reuses this button and no
        // gap appears. With local player 1 and slot 3 not eligible, slots 0, 2 and 4 take the
        // first three buttons.
        if (!eligible) {
            button->SetEnabled(false);
            button->SetDisplayMode(0);
            continue;
        }
        button->SetEnabled(true);
        button->SetDisplayMode(1);
        if (k > 0) button->SetForegroundTextColor(GEColor(slot.mColour[0], slot.mColour[1], slot.mColour[2]));
        // The event carries the slot index, not the button number, since the two drift apart as
        // soon as a slot is passed over.
        auto* event = new ZVUIEMGUnitTributeEvent(static_cast<uint32_t>(k));
        button->SetTriggerEvent(1008, event);
        event->Dereference();
        UWideString help;
        if (k == 0) {
            help = StringOf(30225);
        } else {
            help = Fill(StringOf(6500), slot.mName);
            if (value.GetLength() > 0) help += Fill(StringOf(6509), value);
        }
        button->SetHelpString(help);
        ++next;
    }
    // Clears what an earlier opening with more eligible players may have left on the remaining
    // buttons.
    for (; next <= kzvLastTributeButton; ++next)
        if (UIControl* button = form->GetControl(next)) {
            button->SetEnabled(false);
            button->SetDisplayMode(0);
        }
    Ok();
}

// The common way into a mode that waits for a further choice: the cancel button is shown so that
// the player can leave it again. Without modes for the form nothing changes.
void ZVEnterMode(UIForm* form, int32_t mode)
{
    ZVMainGameModes* modes = ZVGetMainGameModes(form);
    if (modes == nullptr) return;
    modes->SetMode(mode);
    modes->ShowCancelButton(true);
    modes->SetInvalid();
}

// ====================================================================== ZVUIEMGCommand

long ZVUIEMGCommand::ProcessEvent(UIForm* form, UIEntity* entity)
{
    const int32_t tech = mTechnologyID;
    // Rally actions differ only in their mode number, so they are handled before the switch.
    if (const int32_t rally = RallyMode(mAction); rally >= 0) {
        ZVEnterMode(form, rally);
        Ok();
        return 0;
    }
    switch (mAction) {
    case kzvaStop:
        Ok();
        ZVHUDSend(new ZVMStopActiveGroup());
        SetMode(form, kzvModeNormal);
        break;
    case kzvaMove:
    case kzvaAttackMove: {
        const ZVHUDSelection selection = Selection(0);
        if (selection.mHasLocalPlayer && ForCommand(static_cast<uint32_t>(mAction)) >= 0) {
            ZVEnterMode(form, mAction == kzvaMove ? kzvModeMove : kzvModeAttackMove);
            Ok();
        } else {
            Refused();
        }
        break;
    }
    case kzvaRallyPoint:
        ZVEnterMode(form, kzvModeRallyPoint);
        Ok();
        break;
    case kzvaUnloadTransport: {
        Ok();
        const ZVHUDSelection selection = Selection(0);
        const ZVHUDSelectedUnit* u = At(selection, ForCommand(kzvaUnloadTransport));
        // These two class kinds unload where they stand, so the message takes the unit's own tile.
        // For any other unit, or none, the player picks the place in the unload mode.
        if (u != nullptr && (u->mClassKind == 29 || u->mClassKind == 30)) {
            ZVHUDSend(new ZVMUnloadTransport(u->mId, u->mTileX, u->mTileY));
        } else {
            FixPointer(form, 12);
            ZVEnterMode(form, kzvModeUnloadTransport);
        }
        break;
    }
    case kzvaUnloadParatroopers:
        FixPointer(form, 24);
        ZVEnterMode(form, kzvModeUnloadParatroopers);
        Ok();
        break;
    case kzvaGarrison:
        FixPointer(form, 21);
        ZVEnterMode(form, kzvModeGarrison);
        Ok();
        break;
    case kzvaHeal:
    case kzvaHeal2: {
        // The form's heal mode plays the accepted sound itself, once.
        FixPointer(form, -1);
        if (!Selection(0).mUnits.empty())
            if (ZVMainGameModes* modes = ZVGetMainGameModes(form)) modes->BeginHeal();
        break;
    }
    case kzvaPatrol:
        FixPointer(form, 20);
        if (ZVMainGameModes* modes = ZVGetMainGameModes(form)) modes->BeginPatrol();
        Ok();
        break;
    case kzvaConvert:
    case kzvaConvert2: Convert(form); break;
    case kzvaAttackGround: AttackGround(form, entity); break;
    case kzvaParatrooperAirStrike: {
        const ZVHUDSelection selection = Selection(0);
        const ZVHUDSelectedUnit* u = At(selection, ForCommand(kzvaParatrooperAirStrike));
        // Only a full unit carries a charge to spend.
        if (u != nullptr && u->mFull && u->mCharge >= u->mAirStrikeCost) {
            ZVEnterMode(form, kzvModeParatrooperAirStrike);
            Ok();
        } else {
            Refused();
        }
        break;
    }
    case kzvaFlareMode: ZVEnterMode(form, kzvModeFlare); break;
    case kzvaCancel:
        ZVHUDSend(new ZVMClearAirportCommands());
        Ok();
        break;
    case kzvaExplore:
        ZVHUDSend(new ZVMExplore());
        Ok();
        break;
    case kzvaReplantFarms:
        ZVHUDSend(new ZVMReplantFarms(kNoUnit));
        Ok();
        break;
    case kzvaLock:
    case kzvaUnlock:
        ZVHUDSend(new ZVMLockUnlock(mAction == kzvaLock ? 1 : 0));
        Ok();
        break;
    case kzvaReturnToWork:
        ZVHUDSend(new ZVMReturnToWork());
        Ok();
        break;
    case kzvaSetFlagShip:
        ZVHUDSend(new ZVMDesignateFlagShip());
        Ok();
        break;
    case kzvaSelfDestruct:
    case kzvaDisband:
        if (mAction == kzvaSelfDestruct)
            ZVHUDSend(new ZVMSelfDestruct());
        else
            ZVHUDSend(new ZVMDisband());
        SetMode(form, kzvModeNormal);
        Ok();
        break;
    case kzvaSwapSelectedGroup: ZVHUDSend(new ZVMSwapSelectedUnits(0)); break;
    case kzvaImmediateUnload: ZVHUDSend(new ZVMImmediateCargoUnload(kNoUnit, kNoUnit, 1)); break;
    case kzvaEnterShiftMode:
    case kzvaExitShiftMode: {
        const ZVHUDServices& s = ZVGetHUDServices();
        const uint32_t tick = s.currentTick ? s.currentTick() : 0;
        if (mAction == kzvaEnterShiftMode)
            ZVHUDSend(new ZVMEnterShiftMode(tick));
        else
            ZVHUDSend(new ZVMExitShiftMode(tick));
        break;
    }
    case kzvaPack:
    case kzvaUnpack: {
        const ZVHUDSelection selection = Selection(tech);
        const ZVHUDSelectedUnit* u = At(selection, ForAbility(tech));
        if (u == nullptr) break;
        // Names the unit's class rather than its id, unlike the sweat-shop and research messages
        // below.
        ZVHUDSend(new ZVMPackUnpack(static_cast<uint32_t>(u->mClassId), mAction == kzvaPack ? 1 : 0));
        Ok();
        break;
    }
    case kzvaRun:
    case kzvaHomeDefenseOn:
    case kzvaHomeDefenseOff:
    case kzvaToggleEngageMode:
    case kzvaToggleSweatShop: {
        const ZVHUDSelection selection = Selection(tech);
        const ZVHUDSelectedUnit* u = At(selection, ForAbility(tech));
        if (u == nullptr) {
            Refused();
            break;
        }
        // Apart from the sweat shop, these toggles travel as research of the button's technology
        // by the unit found for it.
        if (mAction == kzvaToggleSweatShop)
            ZVHUDSend(new ZVMToggleSweatShop(u->mId));
        else
            ZVHUDSend(new ZVMResearchTechnology(u->mId, static_cast<uint32_t>(tech), 1, kNoUnit));
        Ok();
        break;
    }
    case kzvaToggleSuperSiege: ToggleSuperSiege(); break;
    case kzvaImmediateAction: {
        const ZVHUDSelection selection = Selection(0);
        // ZVCreateCommandEvent folds several actions into this one, so the technology id is what
        // tells them apart.
        ZVHUDSend(new ZVMImmediateOneShot(selection.mLocalPlayer, static_cast<uint32_t>(tech)));
        Ok();
        break;
    }
    case kzvaUnitImprovement:
        if (ZVMainGameModes* modes = ZVGetMainGameModes(form)) {
            modes->BeginUnitImprovement(tech);
            modes->SetMode(kzvModeUnitImprovement);
            modes->SetPointerFixed(true);
        }
        Ok();
        break;
    case kzvaStealTechnology:
        // SetMode is used here, not ZVEnterMode, so this step does not show the cancel button.
        SetMode(form, kzvModeCalamity);
        FixPointer(form, -1);
        Ok();
        break;
    case kzvaCalamity: Calamity(form, tech); break;
    case kzvaUnitTribute: ZVFillTributePanel(form); break;
    case kzvaSpecialActionCast: SpecialActionCast(form); break;
    case kzvaCancelUIMode: CancelUIMode(form); break;
    case kzvaSetUnitBehavior:
    case kzvaSetFormation:
        OpenPanel(form, mAction == kzvaSetUnitBehavior ? kzvBehaviourPanel : kzvFormationPanel);
        Ok();
        break;
    // These actions have no effect here beyond the accepted sound.
    case kzvaIncArrow:
    case kzvaDecArrow:
    case kzvaErectWonder:
    case kzvaSentry:
    case kzvaRefit:
    case kzvaRepair: Ok(); break;
    case kzvaWhoops: Refused(); break;
    default: break;
    }
    return 0;
}

// ====================================================================== production

int32_t ZVUIEMGResearch::EventKindOfReason(int32_t reason) { return ZVShortResourceEventKind(reason); }

// Asks whether the research is possible, then sends the request or reports the refusal. Without
// the canResearch service the answer stays no.
long ZVUIEMGResearch::ProcessEvent(UIForm* form, UIEntity*)
{
    const ZVHUDServices& s = ZVGetHUDServices();
    const bool shift = s.shiftHeld ? s.shiftHeld() : false;
    // Five are asked for only when the event allows batches and shift is held. The same count goes
    // into the check and, as a flag of 1, into the message, so the cost tested is that of the
    // whole batch.
    const uint32_t count = mBatch && shift ? 5 : 1;
    UWideString cost;
    int32_t reason = 0;
    bool can = false;
    if (s.canResearch) {
        ZVHUDWorldRead read;
        can = s.canResearch(mTechnologyID, mProducer, count, cost, reason);
    }
    if (can) {
        ZVHUDSend(new ZVMResearchTechnology(mProducerID, static_cast<uint32_t>(mTechnologyID), count == 5 ? 1 : 0,
                                            kNoUnit));
        Ok();
    } else {
        Refused();
        // A single request refused with reason 0 gives the sound only; a refused batch of five is
        // reported whatever the reason.
        if ((reason != 0 || count == 5) && s.addPlayerEvent) s.addPlayerEvent(EventKindOfReason(reason), cost);
    }
    // The dialog is closed after a refusal as well as after a success.
    if (form != nullptr && form->GetFormID() == kResearchDialogForm && gUserInterface != nullptr) {
        gUserInterface->PostPopForm(gUIManager != nullptr ? gUIManager->mInGameForm : nullptr, true);
        gUserInterface->PostInvalidateMainGame();
    }
    return 0;
}

long ZVUIEMGBuild::ProcessEvent(UIForm* form, UIEntity*)
{
    ZVHUDProductionNode node;
    ZVHUDDescribeProductionNode(mTechnologyID, node);
    ZVMainGameModes* modes = ZVGetMainGameModes(form);
    if (!node.mExists || modes == nullptr) return 0;
    // Kind 6 is placed as a wall. A gate needs both the lowest flag bit and class kind 25: flags
    // of 5 have the bit set, flags of 4 do not and lead to ordinary building placement, the only
    // one that also takes the producer's id.
    if (node.mKind == 6)
        modes->BeginWallPlacement(mTechnologyID);
    else if ((node.mFlags & 1u) != 0 && node.mClassKind == 25)
        modes->BeginGatePlacement(mTechnologyID);
    else
        modes->BeginBuildingPlacement(mProducerID, mTechnologyID);
    return 0;
}

// The choice event is run at once on the same form and bound to nothing, so its creation reference
// is dropped here, after its result has been saved.
long ZVUIEMGCivTransition::ProcessEvent(UIForm* form, UIEntity* entity)
{
    auto* choice = new ZVUIEMGCivTransitionChoice(static_cast<uint32_t>(mTechnologyID), mProducer, mProducerID);
    const long result = choice->ProcessEvent(form, entity);
    choice->Dereference();
    return result;
}

// The tests run from specific to general: kind 5 is a calamity whatever else the node says, and
// the civilisation transition is considered only for a node that produces no class. The caller
// receives the new event's reference and must give it back after binding it.
UIEvent* ZVCreateProductionEvent(const ZVHUDProductionNode& node, uint32_t producer, uint32_t producerId)
{
    if (node.mKind == 5) return new ZVUIEMGCommand(kzvaCalamity, node.mId);
    bool batch = false;
    if (node.mProducedClass >= 1) {
        // Class kind 21 is left out of placement: such a building is ordered like a unit, through
        // the research event.
        if (node.mClassLoaded && node.mClassIsBuilding && node.mClassKind != 21)
            return new ZVUIEMGBuild(node.mId, producerId);
        // Batches of five are offered only when the produced class is loaded.
        batch = node.mClassLoaded;
    } else if (node.mKind == 2 && node.mActionIndex == kzvaCivTransition) {
        return new ZVUIEMGCivTransition(node.mId, producer, producerId);
    }
    return new ZVUIEMGResearch(node.mId, producer, producerId, batch);
}

// ====================================================================== keys and panels

bool ZVUIEMGChangeGameSpeed::NextSpeed(bool faster, float current, float minimum, float maximum, float step,
                                       float& out)
{
    // The limits themselves can be reached. With a step of 0.5 and a maximum of 2.0, a speed of
    // 1.5 goes to 2.0, and the next faster step returns false and leaves the output untouched.
    float delta = 0.0f;
    if (faster) {
        if (current + step > maximum) return false;
        delta = step;
    } else {
        if (minimum > current - step) return false;
        delta = -step;
    }
    // A step of zero would pass both limit tests and send a message with the unchanged speed.
    if (delta == 0.0f) return false;
    out = current + delta;
    return true;
}

long ZVUIEMGChangeGameSpeed::ProcessEvent(UIForm*, UIEntity*)
{
    const ZVHUDServices& s = ZVGetHUDServices();
    if (s.speedLocked && s.speedLocked()) return 0;
    const float current = s.gameSpeed ? s.gameSpeed() : 1.0f;
    float next = 0.0f;
    // World table entry 43 holds the minimum and the maximum as its two floats, and entry 44 the
    // step.
    if (NextSpeed(mFaster, current, ZVWorldTable::GetFloat(43), ZVWorldTable::GetSecondFloat(43),
                  ZVWorldTable::GetFloat(44), next))
        ZVHUDSend(new ZVMGameSpeed(next));
    return 0;
}

long ZVUIEMGUnitBehavior::ProcessEvent(UIForm* form, UIEntity*)
{
    const ZVHUDSelection selection = Selection(0);
    if (selection.mUnits.empty()) return 0;
    ZVMainGameModes* modes = ZVGetMainGameModes(form);
    // Behaviour 2 sends no message here: the form enters the guard and escort mode instead, and
    // the panel is not closed on this path.
    if (mBehavior == 2) {
        if (modes != nullptr) {
            modes->SetMode(kzvModeGuardEscort);
            modes->BeginGuardEscort();
        }
        return 0;
    }
    ZVHUDSend(new ZVMSetUnitBehavior(mBehavior));
    // The panel is closed and the behaviour recorded right after sending, without waiting for an
    // answer to the message.
    ZVClosePopupPanel(form, kzvBehaviourPanel);
    if (modes != nullptr) {
        modes->RecordUnitBehavior(mBehavior);
        modes->SetInvalid();
    }
    return 0;
}

long ZVUIEMGIncrementRallyTimer::ProcessEvent(UIForm*, UIEntity*)
{
    const ZVHUDSelection selection = Selection(0);
    for (const ZVHUDSelectedUnit& u : selection.mUnits)
        if (u.mRallyBuilding) {
            ZVHUDSend(new ZVMIncrementRallyTimer(mSelector));
            // The message carries the selector and no unit, so one is enough; without the break
            // each selected rally building would add another step.
            break;
        }
    return 0;
}

// ====================================================================== the table

namespace {

// The table indexes that ZVCreateCommandEvent replaces with the single immediate action.
bool IsImmediateAction(int32_t index) { return (index >= 42 && index <= 46) || index == 52 || index == 53; }

} // namespace

// Index 55 lies inside the table but has no command event, so it is refused like an index out of
// range.
bool ZVHasCommandFactory(int32_t actionIndex)
{
    return actionIndex >= 0 && actionIndex < kzvCommandTableSize && actionIndex != 55;
}

// Returns null for an index without a factory, otherwise a new event whose reference passes to the
// caller. Index 44, for example, becomes kzvaImmediateAction and keeps its technology id, while an
// index outside the immediate ranges is used as the action itself.
UIEvent* ZVCreateCommandEvent(int32_t actionIndex, int32_t technologyId)
{
    if (!ZVHasCommandFactory(actionIndex)) return nullptr;
    const int32_t action = IsImmediateAction(actionIndex) ? kzvaImmediateAction : actionIndex;
    return new ZVUIEMGCommand(action, technologyId);
}

// Must run before buttons ask for their events, since it is what connects them to the two
// factories above.
void ZVInstallCommandEvents()
{
    ZVSetCommandEventMaker([](uint32_t code, int32_t technologyId) {
        return ZVCreateCommandEvent(static_cast<int32_t>(code), technologyId);
    });
    // A production or research button fires the event of its technology,
    // for the producer's class and the producing unit.
    ZVTechnologyClickEventMaker() = [](int32_t technologyId, uint32_t classId, uint32_t ownerId) -> UIEvent* {
        ZVHUDProductionNode node;
        ZVHUDDescribeProductionNode(technologyId, node);
        // The class id goes in as the producer and the owner as the producer's id, the order
        // ZVUIEMGResearch relies on for its check and its message. A technology without a node
        // yields no event.
        return node.mExists ? ZVCreateProductionEvent(node, classId, ownerId) : nullptr;
    };
}
