#pragma once
// The lobby's options panel: each list, check box and slider sends its game
// option to every machine; the options themselves change when the message
// is executed.

#include <cstdint>

#include "corvane/ui/UIEvent.h"
#include "corvane/util/UWideString.h"

class ZVGameOptions;

class UIControl;
class UIForm;

// How a control's state becomes the option's value.
enum class ZVLobbyOptionKind : uint32_t {
    List,          // the selection
    StartingEpoch, // selection + 5
    EndingEpoch,   // selection + the starting epoch (+ 5 from epoch 10)
    UnitLimit,     // the smallest limit + 250 x selection; the last entry no limit
    CheckBox,      // 1 checked, 0 not
};

// The option's value for a control state, or false when nothing is to be
// sent (no selection, or the value the options already hold).
bool ZVLobbyOptionValue(ZVLobbyOptionKind kind, uint32_t option, UIEntity* entity, uint32_t& value);

class ZVUIELEOption : public UIEvent {
public:
    ZVUIELEOption(ZVLobbyOptionKind kind, uint32_t option) : mKind(kind), mOption(option) {}
    long ProcessEvent(UIForm* form, UIEntity* entity) override;

private:
    ZVLobbyOptionKind mKind;
    uint32_t mOption;
};

// The map-type button: the random-map type form (62) opens over the lobby,
// laid out afresh.
class ZVUIELEGameMapType : public UIEvent {
public:
    long ProcessEvent(UIForm* form, UIEntity* entity) override;
};

// The variant buttons: the switch to variant 2 (shown in variant 1), the
// switch to variant 1 (shown in variant 2), and the name button, which
// switches to the other one.
inline constexpr unsigned long kzvLobbyVariantLabel = 202;
inline constexpr unsigned long kzvLobbyVariantName = 203;
inline constexpr unsigned long kzvLobbyVariantTwo = 204;
inline constexpr unsigned long kzvLobbyVariantOne = 205;
// The variant a click on a button chooses from the one shown.
int32_t ZVLobbyVariantOf(unsigned long button, int32_t shown);
// A variant button: a new variant is sent to every machine (option 8) and
// shown at once.
class ZVUIELEGameVariant : public UIEvent {
public:
    long ProcessEvent(UIForm* form, UIEntity* entity) override;
};

// The difficulty slider (1 to 10), its caption and the label of its value
// (strings 32750 to 32759), shown in its place when it is not editable.
inline constexpr unsigned long kzvLobbyDifficultyCaption = 206;
inline constexpr unsigned long kzvLobbyDifficultySlider = 207;
inline constexpr unsigned long kzvLobbyDifficultyLabel = 222;
inline constexpr long kzvLobbyFirstDifficultyText = 32750;
// The slider's value shown for the options: the slider field from 1 to 10,
// else the difficulty level (0 as 3, 1 as 6, 2 as 9, anything else as 1).
int32_t ZVLobbyDifficultyShown(int32_t slider, int32_t level);
// The slider let go at a new value: kept as the settings' difficulty and
// sent to every machine (option 19).
class ZVUIELEGameDifficulty : public UIEvent {
public:
    long ProcessEvent(UIForm* form, UIEntity* entity) override;
};

// The picture name of the random-map type that a map type text names, else
// of the type named "Random"; empty when neither is known.
UWideString ZVLobbyMapPictureName(const UWideString& mapType);
// The map type whose picture the lobby shows beside its map button: a saved
// game's own random-map type, else the map type text.
UWideString ZVLobbyShownMapType(const ZVGameOptions& options);

// Binds the panel's events (the host, in a new game).
void ZVLobbyBindOptionEvents(UIForm* form);

// Option panel controls: lists and the labels shown in their place.
inline constexpr unsigned long kzvLobbyGameTypeList = 175;
inline constexpr unsigned long kzvLobbyMapSizeList = 177;
inline constexpr unsigned long kzvLobbyMapTypeButton = 179;
inline constexpr unsigned long kzvLobbyStartingEpochList = 183;
inline constexpr unsigned long kzvLobbyEndingEpochList = 185;
inline constexpr unsigned long kzvLobbyUnitLimitList = 187;
inline constexpr unsigned long kzvLobbyWondersBox = 189;
inline constexpr unsigned long kzvLobbyDeathMatchBox = 190;
inline constexpr unsigned long kzvLobbyGameTypeLabel = 194;
inline constexpr unsigned long kzvLobbyMapSizeLabel = 195;
inline constexpr unsigned long kzvLobbyMapPicture = 196;
inline constexpr unsigned long kzvLobbyStartingEpochLabel = 198;
inline constexpr unsigned long kzvLobbyEndingEpochLabel = 199;
inline constexpr unsigned long kzvLobbyUnitLimitLabel = 200;
inline constexpr unsigned long kzvLobbyGameSpeedList = 209;
inline constexpr unsigned long kzvLobbyRecordBox = 214;
inline constexpr unsigned long kzvLobbyRevealBox = 215;
inline constexpr unsigned long kzvLobbyVictoryBox = 220;
inline constexpr unsigned long kzvLobbyGameSpeedLabel = 223;
inline constexpr unsigned long kzvLobbyLockTeamsBox = 228;

// Fills the fixed lists as the lobby opens: the rows' team lists, map size,
// the epochs, the unit limits, game speed and game type.
void ZVLobbyFillOptionLists(UIForm* form);
// The ending-epoch list holds the epochs from the starting epoch's to the
// last (all five from epoch 10), its selection the ending epoch's (the
// caller holds the options' read lock).
void ZVLobbySyncEndEpochList(UIForm* form);
// A check box set without firing its events, its text green when checked
// and white when not; its enabled state is kept.
void ZVLobbyShowCheckBox(UIControl* box, bool checked);
// Redraws the panel from the set-up options (the caller holds their read
// lock): editable controls for the host of a new game while nothing is
// frozen and no countdown runs, their labels otherwise.
void ZVLobbyRefreshOptions(UIForm* form);
// The same under the options' read lock (interface message 1079).
void ZVLobbyRefreshOptionsLocked();
