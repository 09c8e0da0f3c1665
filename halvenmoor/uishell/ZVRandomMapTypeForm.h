#pragma once
// The random-map type picker of the game-setup lobby: up to fifteen picture
// buttons for the map types that have a string-table id, in the driver's
// order, and a combo box for the others; the choice read back from the
// checked picture or the combo line, and its acceptance into the game
// options.

#include <cstddef>
#include <functional>
#include <vector>

#include "corvane/ui/UIEvent.h"
#include "corvane/util/UWideString.h"
#include "halvenmoor/randommap/ZVRandomMap.h"

class ZVGameOptions;

inline constexpr size_t kzvRandomMapPictureSlots = 15;
// The longest map-type name the game options message carries.
inline constexpr size_t kzvMapTypeNameLimit = 64;

struct ZVRandomMapLayout {
    std::vector<size_t> mPictures;  // the type of each picture slot
    std::vector<size_t> mFurther;   // the types of the combo box's lines
    size_t mCurrent = 0;            // the current type (0 when the name matches none)
    long mCurrentPicture = -1;      // its slot, or -1
    long mCurrentLine = -1;         // its combo line, or -1
};
ZVRandomMapLayout ZVLayOutRandomMapTypes(const std::vector<ZVRandomMapType>& types, const UWideString& currentName);

// The chosen type: the checked picture's (checkedPicture -1: none), else the
// combo line's (-1: none). False when nothing is chosen or the line runs
// past the list.
bool ZVChosenRandomMapType(const ZVRandomMapLayout& layout, long checkedPicture, long comboLine, size_t& type);

// The accepted type goes into the game options (under their write lock)
// and to every machine (send: the option kind 2, the type index, the name).
// Nothing changes and nothing is sent when the type is already current, or
// when its name is empty or longer than the message carries (no two
// machines may build different maps). True when the options changed.
bool ZVAcceptRandomMapType(ZVGameOptions& options, size_t typeIndex, const ZVRandomMapType& type,
                           const std::function<void(int32_t kind, size_t index, const UWideString& name)>& send);

// The picker's form (62): 1 its caption, 2 the combo box of further types,
// 3 cancel, 4 OK; slot k's caption 8 + 2k and picture button 9 + 2k.
inline constexpr unsigned long kzvFormRandomMapType = 62;
inline constexpr unsigned long kzvRandomMapCaption = 1;
inline constexpr unsigned long kzvRandomMapCombo = 2;
inline constexpr unsigned long kzvRandomMapCancel = 3;
inline constexpr unsigned long kzvRandomMapOk = 4;
inline constexpr unsigned long kzvRandomMapFirstCaption = 8;
inline constexpr unsigned long kzvRandomMapFirstPicture = 9;

// What the picker needs of the game (the program sets it; unset, the map
// types are the random-map driver's and nothing is sent).
struct ZVRandomMapFormServices {
    std::function<std::vector<ZVRandomMapType>()> mapTypes;
    // Sends the game option (kind, value, text) to every machine.
    std::function<void(int32_t kind, size_t index, const UWideString& name)> send;
};
ZVRandomMapFormServices& ZVGetRandomMapFormServices();

// The form opens: it is laid out from the map types with the options' map
// type chosen, its buttons bound.
class ZVUIERMEOpenRandomMapForm : public UIEvent {
public:
    long ProcessEvent(UIForm* form, UIEntity* entity) override;
};
// A picture clicked or a further type chosen in the combo box.
class ZVUIERMESelectRandomMapType : public UIEvent {
public:
    long ProcessEvent(UIForm* form, UIEntity* entity) override;
};
// OK or a double click: the chosen type into the options and to every
// machine, then the form closes and the lobby redraws its options.
class ZVUIERMEAcceptRandomMapType : public UIEvent {
public:
    long ProcessEvent(UIForm* form, UIEntity* entity) override;
};
// Cancel: the form closes, nothing chosen.
class ZVUIERMECancel : public UIEvent {
public:
    long ProcessEvent(UIForm* form, UIEntity* entity) override;
};
// The picture slot checked on the open form (-1: none).
long ZVRandomMapCheckedPicture();
