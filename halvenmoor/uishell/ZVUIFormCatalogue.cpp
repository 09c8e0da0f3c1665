/*
 * Maps the numbers found in the interface's data tables to functions that make forms, backgrounds,
 * controls and events. The ZVEnter functions fill one shared set of maps, and the lookups make an
 * object from the entry found or return null. The rows must therefore be entered before the first
 * form is created from the tables. Control events are reached through plain function pointers, one
 * for each event table.
 */
#include "halvenmoor/uishell/ZVUIFormCatalogue.h"

#include <array>
#include <map>
#include <utility>

#include "corvane/ui/UIBackgroundTable.h"
#include "corvane/ui/UIControlsTable.h"
#include "corvane/ui/UIEvent.h"
#include "corvane/ui/UIForm.h"
#include "corvane/ui/UIFormRecord.h"
#include "halvenmoor/hud/ZVHUDCatalogue.h"
#include "halvenmoor/hud/ZVUIBGenericBackground.h"
#include "halvenmoor/hud/ZVUIBMapBackground.h"
#include "halvenmoor/hud/ZVUICSpellIcon.h"
#include "halvenmoor/hud/ZVUICAnimationControl.h"
#include "halvenmoor/hud/ZVUICPing.h"
#include "halvenmoor/uishell/ZVUIB3DScene.h"
#include "halvenmoor/uishell/ZVUIManager.h"
#include "halvenmoor/hud/ZVUIFMainGame.h"

namespace {

struct Catalogue {
    std::map<uint32_t, ZVUIFormMaker> forms;
    std::map<uint32_t, ZVUIBackgroundMaker> backgrounds;
    std::map<uint32_t, ZVUIControlMaker> controls;
    std::map<uint32_t, ZVUIFormEventMaker> formEvents;
    std::array<std::map<uint32_t, ZVUIControlEventMaker>, kzvUIEventTableCount> controlEvents;
};

// Built on first use, so rows can be entered from any other initialisation code, whatever the
// order.
Catalogue& Get()
{
    static Catalogue catalogue;
    return catalogue;
}

// A plain function pointer carries no state, so the table's index is part of the function's type.
// The map is searched at each call, so events entered after the pointer was handed out are found
// too.
template <size_t N>
UIEvent* ControlEventCallback(UIForm* form, unsigned long id)
{
    const auto& table = Get().controlEvents[N];
    auto found = table.find(static_cast<uint32_t>(id));
    return found != table.end() && found->second ? found->second(form, id) : nullptr;
}

// Expands the index sequence: for three tables it yields the callbacks for 0, 1 and 2, so the
// position in the array equals the table's number.
template <size_t... N>
constexpr std::array<ZVUIControlEventCallback, sizeof...(N)> MakeCallbacks(std::index_sequence<N...>)
{
    return {&ControlEventCallback<N>...};
}

constexpr auto kCallbacks = MakeCallbacks(std::make_index_sequence<kzvUIEventTableCount>());

// Id 27 of the in-game commands: an event that does nothing.
class ZVUIELoadUnit : public UIEvent {
public:
    long ProcessEvent(UIForm*, UIEntity*) override { return 0; }
};

} // namespace

// Entering a kind again replaces its maker; the same holds for the three functions below.
void ZVEnterFormKind(uint32_t kind, ZVUIFormMaker maker) { Get().forms[kind] = std::move(maker); }
void ZVEnterBackgroundKind(uint32_t kind, ZVUIBackgroundMaker maker) { Get().backgrounds[kind] = std::move(maker); }
void ZVEnterControlKind(uint32_t kind, ZVUIControlMaker maker) { Get().controls[kind] = std::move(maker); }
void ZVEnterFormEvent(uint32_t id, ZVUIFormEventMaker maker) { Get().formEvents[id] = std::move(maker); }

// An id may belong to one table only. Once 27 is in the in-game commands, entering it in another
// table returns false and changes nothing, while entering it there again replaces the maker.
bool ZVEnterControlEvent(ZVUIEventTable table, uint32_t id, ZVUIControlEventMaker maker)
{
    const auto index = static_cast<size_t>(table);
    if (index >= kzvUIEventTableCount) return false;
    for (size_t other = 0; other < kzvUIEventTableCount; ++other)
        if (other != index && Get().controlEvents[other].count(id) != 0) return false;
    Get().controlEvents[index][id] = std::move(maker);
    return true;
}

// Callbacks already handed out stay callable and return null until events are entered again.
void ZVClearFormCatalogue() { Get() = Catalogue(); }

UIEvent* ZVMakeLoadUnitEvent() { return new ZVUIELoadUnit; }

void ZVEnterCatalogueRows()
{
    // Kind 12: a plain form that skips its transition after the first one,
    // and every transition and background when started from the command line.
    ZVEnterFormKind(12, [](ZVUIManager& manager, const UIDbDataForms& row) -> UIForm* {
        auto* form = new UIForm(row.mControlCount, row.GetEffectiveGroupCount(), &manager, row.mFormId, false);
        form->ApplyFormRecord(row);
        form->SetSkipTransitionAfterTransitioningOnce(true);
        if (manager.mStartedFromCommandLine) {
            form->SetSkipTransition(true);
            form->SetShouldSkipBackgrounds(true);
        }
        return form;
    });
    ZVEnterControlEvent(ZVUIEventTable::InGameCommands, 27, [](UIForm*, unsigned long) { return ZVMakeLoadUnitEvent(); });
    ZVEnterMainGameCatalogueRows();
    ZVEnterHUDCatalogueRows();
    ZVEnterSceneCatalogueRows();
    ZVEnterSmallControlRows();
    ZVEnterPanelCatalogueRows();
    ZVEnterMapBackgroundRows();
    ZVEnterSpellIconRows();
    ZVEnterAnimatedControlRows();
}

UIForm* ZVCatalogueCreateForm(ZVUIManager& manager, uint32_t kind, const UIDbDataForms& row, bool& entered)
{
    const auto& forms = Get().forms;
    auto found = forms.find(kind);
    // Lets the caller tell a kind without a maker from a maker that returned null itself.
    entered = found != forms.end() && found->second;
    return entered ? found->second(manager, row) : nullptr;
}

UIBackground* ZVCatalogueCreateBackground(ZVUIManager& manager, const UIBackgroundTable& row, UIForm* form)
{
    const auto& backgrounds = Get().backgrounds;
    auto found = backgrounds.find(static_cast<uint32_t>(row.GetBackgroundType()));
    // An entry whose maker is empty counts as missing, here and in the other lookups.
    return found != backgrounds.end() && found->second ? found->second(manager, row, form) : nullptr;
}

UIControl* ZVCatalogueCreateControl(ZVUIManager& manager, UIControlsTable& row)
{
    const auto& controls = Get().controls;
    auto found = controls.find(static_cast<uint32_t>(row.GetControlType()));
    return found != controls.end() && found->second ? found->second(manager, row) : nullptr;
}

UIEvent* ZVCatalogueFormEvent(UIManager* manager, unsigned long id)
{
    const auto& events = Get().formEvents;
    auto found = events.find(static_cast<uint32_t>(id));
    // The maker receives the id as well, so one maker can serve several ids.
    return found != events.end() && found->second ? found->second(manager, id) : nullptr;
}

ZVUIControlEventCallback ZVGetControlEventCallback(ZVUIEventTable table)
{
    const auto index = static_cast<size_t>(table);
    return index < kzvUIEventTableCount ? kCallbacks[index] : nullptr;
}
