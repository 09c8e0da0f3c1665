/*
 * The dialog is filled on opening and closed by its own events. ZVUIECSEOpen reads the target
 * epoch's nodes through the shared hooks in sServices, reduces them with ZVCivilisationCandidates,
 * then binds, names and shows one button per candidate. ZVUIECSEEscape, installed on the same form
 * for mouse buttons and the hot key, asks for the form to be popped. A hook that is not set is
 * skipped, so without epochNodes the dialog shows no research button.
 */
#include "halvenmoor/uishell/ZVUIECivilizationChoice.h"

#include <algorithm>

#include "corvane/ui/UIControl.h"
#include "corvane/ui/UIForm.h"
#include "corvane/ui/UITextLabel.h"
#include "corvane/util/UResourceFile.h"
#include "halvenmoor/hud/ZVHUDServices.h"
#include "halvenmoor/tables/ZVGameSetupTables.h"
#include "halvenmoor/uishell/ZVUIEMGCommandEvents.h"
#include "halvenmoor/uishell/ZVUIManager.h"
#include "halvenmoor/uishell/ZVUserInterface.h"
#include "halvenmoor/world/ZVWorldServices.h"

namespace {

ZVCivilisationChoiceServices sServices;

UWideString StringOf(long id)
{
    UWideString text;
    if (id > 0 && gUIManager != nullptr && gUIManager->GetStringTable() != nullptr)
        gUIManager->GetStringTable()->GetString(id, text);
    return text;
}

// The name of a civilisation; empty when it has no record.
UWideString CivilisationName(int32_t civilisation)
{
    ZVCivilizationChoice choice;
    if (civilisation < 0 || !ZVTessalineCivilizationTable::GetByIndex(static_cast<size_t>(civilisation), choice))
        return UWideString();
    return StringOf(choice.mNameStringId);
}

void SetLabel(UIForm* form, unsigned long index, const UWideString& text)
{
    if (auto* label = dynamic_cast<UITextLabel*>(form->GetControl(index))) label->SetText(text);
}

void ShowControl(UIForm* form, unsigned long index, bool shown)
{
    if (UIControl* c = form->GetControl(index)) c->SetDisplayMode(shown ? 1 : 0);
}

// With the setResearchButton hook the binding is left to it entirely. Otherwise the button's
// trigger 1008 gets a production event, and the local reference is given back once the button has
// it.
void BindResearch(UIControl* button, int32_t node, uint32_t producer, uint32_t producerId)
{
    if (button == nullptr) return;
    if (sServices.setResearchButton) {
        sServices.setResearchButton(button, node, producer, producerId);
        return;
    }
    ZVHUDProductionNode description;
    ZVHUDDescribeProductionNode(node, description);
    // Set after the describe call, so the event carries the node asked for whatever that call
    // filled in.
    description.mId = node;
    UIEvent* event = ZVCreateProductionEvent(description, producer, producerId);
    button->SetTriggerEvent(1008, event);
    if (event != nullptr) event->Dereference();
}

} // namespace

ZVCivilisationChoiceServices& ZVGetCivilisationChoiceServices() { return sServices; }

// Ids up to 13 are the epoch itself; larger ones give thousands less one. So 7 gives 7, 5000 gives
// 4 and 14999 gives 13, while 500 (-1) and 15000 (14) fall outside 0 to 13 and give -1.
int32_t ZVTransitionEpoch(uint32_t technologyId)
{
    const int64_t epoch = technologyId <= 13 ? int64_t(technologyId) : int64_t(technologyId / 1000) - 1;
    return epoch >= 0 && epoch <= 13 ? static_cast<int32_t>(epoch) : -1;
}

// The list is taken by value, so the sort leaves the caller's order alone.
std::vector<int32_t> ZVCivilisationCandidates(std::vector<ZVEpochNode> nodes)
{
    std::stable_sort(nodes.begin(), nodes.end(), [](const ZVEpochNode& a, const ZVEpochNode& b) { return a.mId < b.mId; });
    std::vector<int32_t> out;
    for (const ZVEpochNode& n : nodes)
        if (n.mKind == 2 && n.mCivilisation >= 1 && n.mCivilisation <= 11 && n.mAvailable) out.push_back(n.mId);
    return out;
}

long ZVUIECSEOpen::ProcessEvent(UIForm* form, UIEntity*)
{
    if (form == nullptr) return 0;
    std::vector<ZVEpochNode> nodes;
    int32_t current = 0, epoch = 0;
    {
        // The world read ends with this block, before the form's controls are touched; the code
        // below works on the copied values only.
        ZVHUDWorldRead read;
        const int32_t target = ZVTransitionEpoch(mTechnologyID);
        if (target >= 0 && sServices.epochNodes) sServices.epochNodes(target, nodes);
        if (sServices.currentCivilisation) current = sServices.currentCivilisation();
        if (sServices.currentEpoch) epoch = sServices.currentEpoch();
    }
    const std::vector<int32_t> candidates = ZVCivilisationCandidates(nodes);
    auto civOf = [&](int32_t id) {
        for (const ZVEpochNode& n : nodes)
            if (n.mId == id) return n.mCivilisation;
        return 0;
    };
    // Each name label is the control after its button: two candidates use 8 and 10 with labels 9
    // and 11, and three use 2, 4 and 6 with labels 3, 5 and 7.
    const bool two = candidates.size() == 2;
    // The two-choice layout: buttons 8 and 10; otherwise 2, 4 and 6, each
    // shown only with a candidate of its own.
    const unsigned long pairs[2][3] = {{8, 10, 0}, {2, 4, 6}};
    const unsigned long* buttons = two ? pairs[0] : pairs[1];
    const size_t slots = two ? 2 : 3;
    // Hides both layouts first, so nothing from an earlier opening with another number of
    // candidates stays visible.
    for (unsigned long c = 2; c <= 11; ++c) ShowControl(form, c, false);
    for (size_t i = 0; i < slots; ++i) {
        const bool has = i < candidates.size();
        ShowControl(form, buttons[i], has);
        ShowControl(form, buttons[i] + 1, has);
        if (!has) continue;
        BindResearch(form->GetControl(buttons[i]), candidates[i], mProducer, mUnitID);
        SetLabel(form, buttons[i] + 1, CivilisationName(civOf(candidates[i])));
    }
    SetLabel(form, 1, CivilisationName(current));
    // Epoch names are consecutive strings from 30146, so epoch 3 reads string 30149.
    SetLabel(form, 0, StringOf(30146 + epoch));

    auto* outside = new ZVUIECSEEscape(false);
    form->SetMouseLeftButtonUnpressedEvent(outside);
    form->SetMouseRightButtonUnpressedEvent(outside);
    outside->Dereference();
    // The hot key takes over the new event's reference.
    form->AddHotKey(1, 32767, 32767, 32767, new ZVUIECSEEscape(true), nullptr, nullptr, nullptr, 0, true);
    return 0;
}

// The mouse events are made with mAlways 0, so a click inside the form's rectangle does nothing;
// the hot key's event skips that test.
long ZVUIECSEEscape::ProcessEvent(UIForm* form, UIEntity*)
{
    if (form == nullptr) return 0;
    if (mAlways == 0 && form->GetRectangle().Contains(form->GetMouseLocation())) return 0;
    if (gUserInterface != nullptr) gUserInterface->PostPopForm(nullptr, true);
    return 0;
}

long ZVDSUIAdjustSound::ProcessEvent(UIForm*, UIEntity*) { return 3; }
