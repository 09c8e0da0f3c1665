/*
 * Lets the player edit hot keys on a private copy of the live table, which changes only on Apply
 * or OK. Opening makes the copy and binds events that share it; civilisation and group choices
 * refill the lists from it, and a released key is checked and then refused, applied or put to the
 * player as a question. Closing drops the copy's table, unless another form merely covers this
 * one: then the copy and choices stay and the form is restored when it shows again. Since answers
 * can come late, code reaches the table through a helper that gives null once it has gone.
 */
#include "halvenmoor/screens/ZVUICustomHotKeysForm.h"

#include <string>

#include "corvane/error/ESError.h"
#include "corvane/input/ISInput.h"
#include "corvane/input/ISKeyboard.h"
#include "corvane/ui/UICheckBox.h"
#include "corvane/ui/UIForm.h"
#include "corvane/ui/UIHotKey.h"
#include "corvane/ui/UIInput.h"
#include "corvane/ui/UILBString.h"
#include "corvane/ui/UIManager.h"
#include "corvane/util/UResourceFile.h"
#include "halvenmoor/players/ZVTechTree.h"
#include "halvenmoor/screens/ZVScreenEvents.h"
#include "halvenmoor/tables/ZVGameSetupTables.h"
#include "halvenmoor/uishell/ZVCustomHotKeys.h"
#include "halvenmoor/uishell/ZVUIManager.h"

extern UResourceFile* gResource;
extern ZVUIManager* gUIManager;

namespace {

// A change waiting for the player's answer; the question's callbacks own it.
// The form's lists are looked up when it is answered: the question covers
// the form, which gives back its table-made controls until it shows again.
struct PendingChange {
    ZVHotKeyChangeRequest mRequest;
    // Shares the copy, so the object stays alive until the question is answered even if the form's
    // events have let go of it.
    ZVCustomHotKeysCopyRef mCopy;
    // Not owned; used to find the lists again when the change is applied.
    UIForm* mForm = nullptr;
};

// Null means a missing control or one that is not a list. Callers test it, so a form without one
// of the lists still works in part.
UILBString* List(UIForm& form, unsigned long index)
{
    return dynamic_cast<UILBString*>(form.GetControl(index));
}

// Two cases give null: no copy at all, and a copy whose table was dropped when the form closed.
// The second lets an event or a late answer that still holds the copy end without doing anything.
ZVUIHotKeyManager* Table(const ZVCustomHotKeysCopyRef& copy)
{
    return copy != nullptr ? copy->mTable.get() : nullptr;
}

// The text with each "%s" replaced by the next argument (the arguments are
// never read as a format).
UWideString FillIn(long id, std::initializer_list<UWideString> arguments)
{
    const std::string text = static_cast<const char*>(ZVScreenText(id));
    std::string out;
    // With the text "Use %s for %s" and the single argument "F5" the result is "Use F5 for ": a
    // mark without an argument becomes nothing, and arguments left over are ignored.
    auto next = arguments.begin();
    for (size_t i = 0; i < text.size(); ++i) {
        // The length test keeps a "%" at the very end of the text as a plain character instead of
        // reading past it.
        if (text[i] == '%' && i + 1 < text.size() && text[i + 1] == 's') {
            if (next != arguments.end()) out += static_cast<const char*>(*next++);
            ++i;
            continue;
        }
        out += text[i];
    }
    return UWideString(out.c_str());
}

// The system keyboard's last key event, unless the services say otherwise.
bool LastKey(ZVUIHKMHotKeyData& key)
{
    if (ZVGetCustomHotKeysServices().lastKey) return ZVGetCustomHotKeysServices().lastKey(key);
    if (gISKeyboard == nullptr) return false;
    const ISInputKey& last = gISKeyboard->GetLastKeyProcessedForEvent();
    // Reset first, so that fields other than the two set below hold their defaults and nothing
    // from the caller.
    key = ZVUIHKMHotKeyData();
    key.mModifiers = last.mModifiers;
    key.mKey = last.mKey;
    return true;
}

bool KeyKnown(uint32_t code)
{
    if (ZVGetCustomHotKeysServices().keyKnown) return ZVGetCustomHotKeysServices().keyKnown(code);
    ISEntity* entity = nullptr;
    // A key counts as known when the lookup returns 0 and also hands back an entity; without a
    // keyboard no key is known.
    return gISKeyboard != nullptr && gISKeyboard->GetEntity(code, entity) == 0 && entity != nullptr;
}

void AddTechTreeEntries(ZVUIHotKeyManager& table)
{
    // The callback replaces the template tree and does not add to it; with neither, the table gets
    // no such entries.
    if (ZVGetCustomHotKeysServices().addTechTreeEntries) {
        ZVGetCustomHotKeysServices().addTechTreeEntries(table);
    } else if (const ZVTechTree* tree = ZVGetTechTreeTemplate()) {
        table.AddTechTreeEntries(*tree);
    }
}

void PlayRefusedSound()
{
    if (ZVGetCustomHotKeysServices().playSound) ZVGetCustomHotKeysServices().playSound(kzvCHKRefusedSound);
}

// The group list's selection; without one, its first line is selected and
// group 0 taken.
uint32_t SelectedGroup(UILBString& groups)
{
    unsigned long group = 0;
    if (groups.GetCurrentSelection(group) != 0) {
        groups.ChangeSelectionIndex(0, true, false);
        group = 0;
    }
    return static_cast<uint32_t>(group);
}

// The selection kept through a refill when asked for and there is one.
bool KeptSelection(UILBString& list, bool keep, unsigned long& index)
{
    // The index is set only when this returns true, so callers must not use it otherwise. It has
    // to be asked before the list is emptied.
    return keep && list.GetCurrentSelection(index) == 0;
}

// Both lists are refilled because one changed key can alter the command lines and also whether a
// group's name is shown with the red prefix.
void RefillBoth(const ZVUIHotKeyManager& table, uint32_t civilisation, uint32_t group, UIForm& form)
{
    if (UILBString* groups = List(form, kzvCHKGroupList)) ZVFillHotKeyGroupList(table, civilisation, *groups, true);
    if (UILBString* keys = List(form, kzvCHKCommandList)) ZVFillHotKeyList(table, civilisation, group, *keys, true);
}

// Takes ownership of the pending change and deletes it on each path where there is one. It serves
// both as the question's accept callback and as a direct call for changes that need no question.
// If the table has gone in the meantime, the change is dropped.
void ApplyPending(void* data)
{
    auto* pending = static_cast<PendingChange*>(data);
    if (pending == nullptr) return;
    if (ZVUIHotKeyManager* table = Table(pending->mCopy)) {
        ZVApplyHotKeyChange(*table, pending->mRequest);
        if (pending->mForm != nullptr)
            RefillBoth(*table, pending->mRequest.mCivilisation, pending->mRequest.mGroup, *pending->mForm);
    }
    delete pending;
}

void DiscardPending(void* data)
{
    delete static_cast<PendingChange*>(data);
}

void CopyBack(ZVUIHotKeyManager* live, const ZVCustomHotKeysCopyRef& copy)
{
    const ZVUIHotKeyManager* table = Table(copy);
    // Apply and OK both come through here; without a live table or a copy nothing is changed or
    // saved.
    if (live == nullptr || table == nullptr) return;
    // The live table keeps its own registry key.
    const UWideString key = live->mRegistryKey;
    *live = *table;
    // The assignment above also took over the copy's key, so it is put back before saving, which
    // would otherwise go by the copied one.
    live->mRegistryKey = key;
    const long saved = live->SaveToRegistry();
    // A failed save is reported but not undone: the new keys stay in the live table for this run.
    if (saved != 0) ESReportMessage("the hot keys could not be saved (error %ld)", saved);
}

} // namespace

ZVCustomHotKeysServices& ZVGetCustomHotKeysServices()
{
    static ZVCustomHotKeysServices services;
    return services;
}

// Walks the buttons in order and takes the first checked one; 0 is the answer when none is
// checked.
uint32_t ZVGetSelectedHotKeyCivilisation(UIForm& form)
{
    for (unsigned long index = kzvCHKFirstCivilisation; index <= kzvCHKLastCivilisation; ++index)
        if (auto* button = dynamic_cast<UIRadioButton*>(form.GetControl(index)); button != nullptr && button->GetIsChecked())
            return ZVCustomHotKeyCivilisation(index);
    return 0;
}

void ZVFillHotKeyGroupList(const ZVUIHotKeyManager& table, uint32_t civilisation, UILBString& list, bool keepSelection)
{
    // Read before the entries are deleted, since the refill starts from an empty list.
    unsigned long kept = 0;
    keepSelection = KeptSelection(list, keepSelection, kept);
    list.DeleteAllEntries();
    for (uint32_t group = 0; group < kzvHotKeyGroups; ++group) {
        UWideString name;
        if (gResource != nullptr) gResource->GetString(kzvHotKeyGroupNameText + group, name);
        // The prefix goes in front of the name of a group that has at least one key not in force
        // for this civilisation.
        if (table.HasKeyNotInForce(civilisation, group)) name = UWideString(kzvCHKRedPrefix) + name;
        list.AppendLine(name, 1, true);
    }
    // The line count is tested because a refilled list may be shorter than before; a selection
    // past its end falls back to the first line.
    if (keepSelection && kept < list.GetLineCount()) {
        list.ChangeSelectionIndex(kept, false, false);
    } else {
        list.ChangeSelectionIndex(0, true, false);
    }
}

void ZVFillHotKeyList(const ZVUIHotKeyManager& table, uint32_t civilisation, uint32_t group, UILBString& list,
                      bool keepSelection)
{
    unsigned long kept = 0;
    keepSelection = KeptSelection(list, keepSelection, kept);
    // Remembered before the list is emptied, so that changing one key deep in a long list does not
    // throw the player back to the top.
    const unsigned long firstShown = list.GetDisplayLine();
    list.DeleteAllEntries();
    std::vector<UWideString> lines;
    table.ListLines(civilisation, group, lines);
    for (const UWideString& line : lines) list.AppendLine(line, 1, true);
    if (keepSelection && kept < list.GetLineCount()) {
        list.ChangeSelectionIndex(kept, true, false);
        // Done after the selection, so the old scroll position has the last word.
        list.AdjustScrollBarToOldRangeValue(firstShown);
    } else {
        list.ChangeSelectionIndex(0, true, false);
    }
}

void ZVResetCustomHotKeys(ZVUIHotKeyManager& table)
{
    table.Clear();
    // The technology tree's commands come without keys: the defaults go
    // over them, or every one of them would lose its default key.
    AddTechTreeEntries(table);
    table.ResetToDefaults();
}

namespace {

// Each civilisation button reads its civilisation's name: that of the first
// civilisation choice standing for it, else the text with its number.
void LabelCivilisations(UIForm& form)
{
    for (unsigned long index = kzvCHKFirstCivilisation; index <= kzvCHKLastCivilisation; ++index) {
        auto* button = dynamic_cast<UIRadioButton*>(form.GetControl(index));
        if (button == nullptr) continue;
        const int32_t civilisation = static_cast<int32_t>(ZVCustomHotKeyCivilisation(index));
        UWideString name;
        // The loop ends at the first name that is not empty. A matching choice whose string cannot
        // be read leaves the name empty, so later choices are still tried.
        for (size_t i = 0; i < ZVTessalineCivilizationTable::GetCount() && name.GetLength() == 0; ++i) {
            ZVCivilizationChoice choice;
            if (ZVTessalineCivilizationTable::GetByIndex(i, choice) && choice.mCivilization == civilisation &&
                gResource != nullptr)
                gResource->GetString(choice.mNameStringId, name);
        }
        // Also reached without a resource file; civilisation 3 then gets the fallback text with
        // "3" filled in.
        if (name.GetLength() == 0)
            name = FillIn(kzvCHKCivilisationText, {UWideString(std::to_string(civilisation).c_str())});
        button->SetText(name, nullptr);
    }
}

// Each event here except Cancel shares the copy, but the live table goes to Apply and OK alone.
// Anything added here that edits keys should take the copy, or Cancel could no longer discard it.
void BindFormEvents(UIForm& form, ZVUIHotKeyManager* live, const ZVCustomHotKeysCopyRef& copy)
{
    for (unsigned long index = kzvCHKFirstCivilisation; index <= kzvCHKLastCivilisation; ++index)
        ZVBindControlTrigger(&form, index, kzvTriggerChecked,
                             new ZVUIECHKEChangeCiv(copy, ZVCustomHotKeyCivilisation(index)));
    ZVBindControlTrigger(&form, kzvCHKGroupList, kzvTriggerSelectionChanged, new ZVUIECHKEGroupChange(copy));
    ZVBindControlTrigger(&form, kzvCHKReset, kzvTriggerReleased, new ZVUIECHKEReset(copy));
    ZVBindControlTrigger(&form, kzvCHKApply, kzvTriggerReleased, new ZVUIECHKEApply(live, copy));
    ZVBindControlTrigger(&form, kzvCHKCancel, kzvTriggerReleased, new ZVUIECHKECancel);
    ZVBindControlTrigger(&form, kzvCHKOK, kzvTriggerReleased, new ZVUIECHKEOK(live, copy));
}

void BindFormKeys(UIForm& form, const ZVCustomHotKeysCopyRef& copy)
{
    // One hot key stands for any key and fires on release; the event itself then asks which key
    // was last processed.
    auto* change = new ZVUIECHKEHotKeyChange(copy);
    UIHotKey key;
    key.SetJustUnpressedEvent(change);
    form.AddHotKey(UIInputKey::AnyKey(), key, 0);
    change->Dereference();
    ZVBindFormCloseEvent(&form, new ZVUIECHKEClose(copy));
}

// The form shows again after a form over it has gone. Controls made from the
// tables were made anew: they get the choices they had, then their events.
void ShowAgain(UIForm& form, ZVUIHotKeyManager* live, const ZVCustomHotKeysCopyRef& copy)
{
    ZVCustomHotKeysCopy& state = *copy;
    // Cleared at once, so that the next opening starts with a new copy unless the form is covered
    // again.
    state.mCovered = false;
    UILBString* groups = List(form, kzvCHKGroupList);
    UILBString* keys = List(form, kzvCHKCommandList);
    auto* radio = dynamic_cast<UIRadioButton*>(form.GetControl(state.mRadio));
    unsigned long line = 0;
    // True when the controls came through with their choices: the saved button is checked, a group
    // is selected and the command list has lines. Then just the labels, events and keys are
    // renewed.
    const bool kept = radio != nullptr && radio->GetIsChecked() && groups != nullptr &&
                      groups->GetCurrentSelection(line) == 0 && keys != nullptr && keys->GetLineCount() > 0;
    if (!kept) {
        // The choices are put back before the events are bound again; a bound civilisation event
        // would refill the command list and lose the saved command.
        if (radio != nullptr) radio->Check();
        const uint32_t civilisation = ZVCustomHotKeyCivilisation(state.mRadio);
        if (groups != nullptr) {
            ZVFillHotKeyGroupList(*state.mTable, civilisation, *groups, false);
            groups->ChangeSelectionIndex(state.mGroup, false, false);
        }
        if (keys != nullptr) {
            ZVFillHotKeyList(*state.mTable, civilisation, state.mGroup, *keys, false);
            // The saved command may lie past the end of the new list; the first line then stays
            // selected.
            if (state.mCommand < keys->GetLineCount()) keys->ChangeSelectionIndex(state.mCommand, false, true);
        }
    }
    LabelCivilisations(form);
    BindFormEvents(form, live, copy);
    BindFormKeys(form, copy);
}

} // namespace

long ZVUIECHKEOpenCustomHotKeys::ProcessEvent(UIForm* form, UIEntity*)
{
    if (form == nullptr) return 0;
    // The covered mark tells a return from a real opening: the player's unsaved edits are kept,
    // where the path below would start again from the live table.
    if (mCopy != nullptr && mCopy->mTable != nullptr && mCopy->mCovered) {
        ShowAgain(*form, mLive, mCopy);
        return 0;
    }
    // A new copy for each real opening. Events still holding an older one keep that one and cannot
    // touch this.
    mCopy = std::make_shared<ZVCustomHotKeysCopy>();
    mCopy->mTable = std::make_unique<ZVUIHotKeyManager>();
    // Without a live table the form opens on an empty copy.
    if (mLive != nullptr) *mCopy->mTable = *mLive;
    LabelCivilisations(*form);
    BindFormEvents(*form, mLive, mCopy);
    // Gives the group list its lines and a selection before the first button is checked, because
    // that button's event returns without filling the commands when there is no group list and
    // otherwise reads the selected group.
    if (UILBString* groups = List(*form, kzvCHKGroupList)) ZVFillHotKeyGroupList(*mCopy->mTable, 1, *groups, false);
    BindFormKeys(*form, mCopy);
    // A button that is still checked from the last opening fires nothing.
    if (auto* first = dynamic_cast<UIRadioButton*>(form->GetControl(kzvCHKFirstCivilisation))) {
        // Unchecking first makes the Check below a real change, so the event bound above runs and
        // fills the command list.
        if (first->GetIsChecked()) first->UnCheck();
        first->Check();
    }
    return 0;
}

long ZVUIECHKEChangeCiv::ProcessEvent(UIForm* form, UIEntity*)
{
    const ZVUIHotKeyManager* table = Table(mCopy);
    if (form == nullptr || table == nullptr) return 0;
    UILBString* groups = List(*form, kzvCHKGroupList);
    if (groups == nullptr) return 0;
    // Read before the refill. The group stays selected across civilisations, while the command
    // list starts again at its first line.
    const uint32_t group = SelectedGroup(*groups);
    ZVFillHotKeyGroupList(*table, mCivilisation, *groups, true);
    if (UILBString* keys = List(*form, kzvCHKCommandList)) ZVFillHotKeyList(*table, mCivilisation, group, *keys, false);
    return 0;
}

long ZVUIECHKEGroupChange::ProcessEvent(UIForm* form, UIEntity*)
{
    const ZVUIHotKeyManager* table = Table(mCopy);
    if (form == nullptr || table == nullptr) return 0;
    UILBString* groups = List(*form, kzvCHKGroupList);
    UILBString* keys = List(*form, kzvCHKCommandList);
    if (groups == nullptr || keys == nullptr) return 0;
    const uint32_t group = SelectedGroup(*groups);
    // Nothing is kept here, since a line number in the old group means nothing in the new one.
    ZVFillHotKeyList(*table, ZVGetSelectedHotKeyCivilisation(*form), group, *keys, false);
    return 0;
}

long ZVUIECHKEHotKeyChange::ProcessEvent(UIForm* form, UIEntity*)
{
    ZVUIHotKeyManager* table = Table(mCopy);
    if (form == nullptr || table == nullptr) return 0;
    ZVUIHKMHotKeyData key;
    if (!LastKey(key)) return 0;
    UILBString* groups = List(*form, kzvCHKGroupList);
    UILBString* keys = List(*form, kzvCHKCommandList);
    if (groups == nullptr || keys == nullptr) return 0;
    unsigned long group = 0;
    unsigned long index = 0;
    // A key can be given only to a selected command in a selected group; without both, the key
    // press is ignored.
    if (groups->GetCurrentSelection(group) != 0 || keys->GetCurrentSelection(index) != 0) return 0;
    // Only the low byte is looked up, so a key value of 0x12C is checked as 0x2C. The full key
    // data still goes to the verdict.
    const uint32_t code = key.mKey & 0xFF;
    const bool known = KeyKnown(code);
    // Tells whether the key is itself a modifier, such as one that sets a modifier state when
    // held; the verdict is given this along with the key.
    const bool modifier = ISKeyboard::ComputeModifierState(code) != 0;
    // On the heap because a question is answered after this method has returned. Each case below
    // must settle who deletes it: Ignored and Fixed do so here, Confirm leaves it to the
    // question's callbacks, and Apply leaves it to ApplyPending.
    auto* pending = new PendingChange;
    const ZVHotKeyVerdict verdict =
        ZVPrepareHotKeyChange(*table, ZVGetSelectedHotKeyCivilisation(*form), static_cast<uint32_t>(group),
                              static_cast<uint32_t>(index), key, known, modifier, pending->mRequest);
    switch (verdict) {
    case ZVHotKeyVerdict::Ignored:
        delete pending;
        break;
    case ZVHotKeyVerdict::Fixed:
        delete pending;
        PlayRefusedSound();
        if (gUIManager != nullptr)
            gUIManager->OpenErrorForm(FillIn(kzvCHKFixedKeyText, {table->GetKeyText(key)}), 2, nullptr, nullptr, true,
                                      nullptr);
        break;
    case ZVHotKeyVerdict::Confirm: {
        pending->mCopy = mCopy;
        pending->mForm = form;
        const UWideString keyText = table->GetKeyText(pending->mRequest.mKey);
        // Refers into the pending change, so it is valid only until that is deleted; the
        // question's text is built from it before the question takes over.
        const UWideString& other = pending->mRequest.mConflictName;
        PlayRefusedSound();
        // Without a manager no question can be asked, so the change is dropped and not applied
        // unasked.
        if (gUIManager == nullptr) {
            delete pending;
            break;
        }
        gUIManager->OpenErrorFormEx(FillIn(kzvCHKConflictText, {keyText, other, other}), 2, pending, ApplyPending,
                                    DiscardPending, nullptr, nullptr);
        break;
    }
    case ZVHotKeyVerdict::Apply:
        pending->mCopy = mCopy;
        pending->mForm = form;
        // The same path as an accepted question, run at once; the pending change is gone when this
        // returns.
        ApplyPending(pending);
        break;
    }
    return 0;
}

long ZVUIECHKEReset::ProcessEvent(UIForm* form, UIEntity*)
{
    if (form == nullptr || gUIManager == nullptr) return 0;
    // The answer arrives in a static callback that gets just this object, so the form has to be
    // remembered here.
    mForm = form;
    // The question's answer holds this event until it comes.
    Reference();
    gUIManager->OpenErrorFormEx(ZVScreenText(kzvCHKResetText), 2, this, Confirm, Decline, nullptr, nullptr);
    return 0;
}

void ZVUIECHKEReset::Confirm(void* data)
{
    auto* reset = static_cast<ZVUIECHKEReset*>(data);
    if (reset == nullptr) return;
    // The table may have gone by the time of the answer; the reset is then skipped, but the
    // reference below is still dropped.
    if (ZVUIHotKeyManager* table = Table(reset->mCopy); table != nullptr && reset->mForm != nullptr) {
        ZVResetCustomHotKeys(*table);
        UILBString* groups = List(*reset->mForm, kzvCHKGroupList);
        // The group stays the same over the reset, so the player sees the defaults of the group
        // being looked at.
        const uint32_t group = groups != nullptr ? SelectedGroup(*groups) : 0;
        RefillBoth(*table, ZVGetSelectedHotKeyCivilisation(*reset->mForm), group, *reset->mForm);
    }
    // Matches the Reference taken when the question was opened; Decline does the same, so either
    // answer balances it once.
    reset->Dereference();
}

void ZVUIECHKEReset::Decline(void* data)
{
    if (auto* reset = static_cast<ZVUIECHKEReset*>(data)) reset->Dereference();
}

long ZVUIECHKEApply::ProcessEvent(UIForm*, UIEntity*)
{
    // The form stays open and the copy remains the one being edited, so later changes need another
    // Apply or OK.
    CopyBack(mLive, mCopy);
    return 0;
}

long ZVUIECHKEOK::ProcessEvent(UIForm* form, UIEntity*)
{
    // Must come before the pop: closing drops the copy's table, and there would be nothing left to
    // copy back.
    CopyBack(mLive, mCopy);
    if (UIManager* manager = form != nullptr ? form->GetManager() : nullptr) manager->Pop(true);
    return 0;
}

long ZVUIECHKECancel::ProcessEvent(UIForm*, UIEntity*)
{
    // Nothing is copied back; the edits go when the form's close event drops the table.
    if (gUIManager != nullptr) gUIManager->Pop(true);
    return 0;
}

long ZVUIECHKEClose::ProcessEvent(UIForm* form, UIEntity*)
{
    if (mCopy == nullptr) return 0;
    // A form over this one closes it while it stays on the stack: the copy
    // and the choices stay for when it shows again.
    UIManager* manager = form != nullptr ? form->GetManager() : nullptr;
    // Being on the stack without being the current form is what marks the form as covered. If
    // either test fails, this is a real close and the table goes.
    if (manager != nullptr && manager->IsFormOnStack(form) && manager->GetCurrentForm() != form) {
        mCopy->mCovered = true;
        // With no button checked, or no line selected below, the value saved earlier stays as it
        // was.
        for (unsigned long index = kzvCHKFirstCivilisation; index <= kzvCHKLastCivilisation; ++index)
            if (auto* radio = dynamic_cast<UIRadioButton*>(form->GetControl(index)); radio != nullptr && radio->GetIsChecked())
                mCopy->mRadio = index;
        unsigned long line = 0;
        if (UILBString* groups = List(*form, kzvCHKGroupList); groups != nullptr && groups->GetCurrentSelection(line) == 0)
            mCopy->mGroup = static_cast<uint32_t>(line);
        if (UILBString* keys = List(*form, kzvCHKCommandList); keys != nullptr && keys->GetCurrentSelection(line) == 0)
            mCopy->mCommand = line;
        return 0;
    }
    // The table alone is dropped, not the shared copy: events that still hold the copy find no
    // table and do nothing.
    mCopy->mTable.reset();
    return 0;
}
