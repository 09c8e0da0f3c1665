#pragma once
// The game's side of the user-interface tables: which form, background and
// control kinds become which game classes, and which event ids become which
// events. One table per factory slot of the game's UI manager and one per
// event callback; each class's own code enters its rows, and an id that no
// row names gives nothing. An id belongs to one control-event table only.

#include <cstddef>
#include <cstdint>
#include <functional>

class UIBackground;
class UIBackgroundTable;
class UIControl;
class UIControlsTable;
class UIEvent;
class UIForm;
class UIManager;
class ZVUIManager;
struct UIDbDataForms;

// The control-event callbacks, in the order the UI manager registers them.
enum class ZVUIEventTable : uint32_t {
    CampaignEditor,
    ChatLog,
    Options,
    SaveAndLoad,
    InGameCommands,
    MainScreen,
    PickCampaign,
    PostGameSummary,
    ScenarioIntro,
    ScenarioLoad,
    SinglePlayer,
    SavedGameLoad,
    DebugSoundPanel,
    RecordedGameLoad,
};
inline constexpr size_t kzvUIEventTableCount = 14;

using ZVUIFormMaker = std::function<UIForm*(ZVUIManager& manager, const UIDbDataForms& row)>;
using ZVUIBackgroundMaker = std::function<UIBackground*(ZVUIManager& manager, const UIBackgroundTable& row,
                                                        UIForm* form)>;
using ZVUIControlMaker = std::function<UIControl*(ZVUIManager& manager, UIControlsTable& row)>;
// Events are made with one reference.
using ZVUIFormEventMaker = std::function<UIEvent*(UIManager* manager, unsigned long id)>;
using ZVUIControlEventMaker = std::function<UIEvent*(UIForm* form, unsigned long id)>;

// Entering a row replaces an earlier one of the same table and id. The
// control-event tables refuse (false) an id another table answers.
void ZVEnterFormKind(uint32_t kind, ZVUIFormMaker maker);
void ZVEnterBackgroundKind(uint32_t kind, ZVUIBackgroundMaker maker);
void ZVEnterControlKind(uint32_t kind, ZVUIControlMaker maker);
void ZVEnterFormEvent(uint32_t id, ZVUIFormEventMaker maker);
bool ZVEnterControlEvent(ZVUIEventTable table, uint32_t id, ZVUIControlEventMaker maker);
// Forgets every row (tests).
void ZVClearFormCatalogue();
// Enters the rows of the classes this folder builds: the plain form of
// kind 12 and the inline events. Repeating it changes nothing.
void ZVEnterCatalogueRows();

// Lookups: null when no row names the kind or id.
UIForm* ZVCatalogueCreateForm(ZVUIManager& manager, uint32_t kind, const UIDbDataForms& row, bool& entered);
UIBackground* ZVCatalogueCreateBackground(ZVUIManager& manager, const UIBackgroundTable& row, UIForm* form);
UIControl* ZVCatalogueCreateControl(ZVUIManager& manager, UIControlsTable& row);
UIEvent* ZVCatalogueFormEvent(UIManager* manager, unsigned long id);
// The callback that answers one table's ids (for RegisterControlEventCallback).
using ZVUIControlEventCallback = UIEvent* (*)(UIForm*, unsigned long);
ZVUIControlEventCallback ZVGetControlEventCallback(ZVUIEventTable table);

// The event that makes no change (id 27 of the in-game commands).
UIEvent* ZVMakeLoadUnitEvent();
