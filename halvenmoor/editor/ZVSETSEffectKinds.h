#pragma once
// The kind editors of the effect tab's families that live in files of
// their own; the tab's family editors take them by kind number.

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "halvenmoor/editor/ZVSETSEffect.h"

class UIComboBox;
class UIForm;

// A kind the family's own controls describe whole: no controls of its own.
class ZVSETSETNothing : public ZVSETSEffectType {
public:
    void ApplyEffect(ZVSMEffect&, ZVSETSEffectControls&) override {}
    void HideControls(ZVSETSEffectControls&) override {}
    void ShowEffect(const ZVSMEffect&, ZVSETSEffectControls&) override {}
    void ShowControls(ZVSETSEffectControls&) override {}
};

// The lines of a file choice ("none" first, then the folder's files), and
// the file combo showing and reading a stored name: a name it does not list
// shows no line and is kept.
std::vector<UWideString> ZVSETSFileLines(const char* folder, const char* extension);
void ZVSETSShowFileName(ZVSETSEffectControls& p, const UWideString& name);
void ZVSETSReadFileName(ZVSETSEffectControls& p, UWideString& field);

// Checks radio button `on` of the panel's buttons first to first + count - 1
// and clears the others, without their events.
void ZVSETSCheckOnly(ZVSETSEffectControls& p, size_t first, size_t count, size_t on);

// Radio buttons 0 and 1 as one two-way choice (the first checked: 1):
// shown from a stored value (1 checks the first), and read back into the
// field only when the choice changed since; the read returns the choice.
void ZVSETSShowPair(ZVSETSEffectControls& p, bool first);
bool ZVSETSReadPair(ZVSETSEffectControls& p, uint8_t& field);
// Binds the pair's clicks: each checks its own button, then runs the step.
void ZVSETSBindPair(ZVSETSEffectControls& p, std::function<void(ZVSETSEffectControls&, UIForm*)> then);
void ZVSETSUnbindPair(ZVSETSEffectControls& p);

// The area-or-object chooser (label 3 and scenario combo 1): filled with
// the areas or the objects; radio buttons first (areas) and first + 1
// (objects) switch it, showing the new list's first line.
void ZVSETSChooser(ZVSETSEffectControls& p, bool areas);
void ZVSETSBindChooser(ZVSETSEffectControls& p, size_t first);

// The object family's editor of a kind, null for a kind it has none of here.
std::unique_ptr<ZVSETSEffectType> ZVSETSMakeObjectKind(uint32_t kind);
// The player family's editor of a kind, null for a kind it has none of here.
std::unique_ptr<ZVSETSEffectType> ZVSETSMakePlayerKind(uint32_t kind);
// The text of a player value: a fixed entry's (6 or less) or "Player n".
std::string ZVSETSPlayerText(uint32_t value);

// The media family's editor of a kind, null for a kind it has none of here.
std::unique_ptr<ZVSETSEffectType> ZVSETSMakeMediaKind(uint32_t kind);

// The trigger family's editor (it has no kinds), and the computer-player
// family's behaviour switch.
std::unique_ptr<ZVSETSEffectType> ZVSETSMakeTriggerFamily();
std::unique_ptr<ZVSETSEffectType> ZVSETSMakeToggleAIKind();
// The computer players' military target: an area or an object, given or
// taken away.
std::unique_ptr<ZVSETSEffectType> ZVSETSMakeMilitaryTargetKind();
// A computer-player behaviour value with its integers and real.
std::unique_ptr<ZVSETSEffectType> ZVSETSMakeSetAIAttributeKind();
// The computer players' favourite air, land and sea unit classes.
std::unique_ptr<ZVSETSEffectType> ZVSETSMakeFavoriteUnitKind();

// The set-animation kind's editor.
std::unique_ptr<ZVSETSEffectType> ZVSETSMakeAnimationKind();

// Appends " " and the text of string first + the combo's selected line; a
// combo without a selected line adds nothing.
void ZVSETSAppendLineText(std::string& name, const UIComboBox* combo, long first);
