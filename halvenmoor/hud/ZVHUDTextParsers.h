#pragma once
// The keyword parsers behind the HUD's help texts. The tech parser fills in
// the name, type, cost, population and hot key of the unit or technology a
// text describes, and picks wording by the grammatical gender of a name
// (a name stored with a leading "/fe" is feminine; the marker is never
// shown). The spell parser names a calamity or an area effect.
//
// Keywords use the toolkit's slash: PreprocessString replaces the ones that
// become text before layout, ProcessGETextString makes one segment of the
// ones that are read during layout ("/mana", "/hotkey", "/engage",
// "/action"). A doubled slash stands for one slash.
//
// What the parsers describe is read from the world by the hook
// describeHelpSubject (under the world read lock, ZVHUDWorldRead); the
// parsers themselves hold no world pointer past the call.

#include <cstdint>
#include <functional>
#include <string>

#include "corvane/ui/UITOParser.h"
#include "corvane/util/UWideString.h"

class RTSPlayer;
class RTSUnit;
class ZVUIHotKeyManager;

// Nested expansions stop at this depth and the expanded text at this size:
// a name that holds a keyword expands again, and one holding "/unit" would
// otherwise never end.
inline constexpr unsigned kzvHelpTextMaxDepth = 8;
inline constexpr size_t kzvHelpTextMaxLength = 4096;
// And a text expands at most this many keywords in all.
inline constexpr unsigned kzvHelpTextMaxExpansions = 4096;

// What a tech help text describes: the facts its keywords read. Filled by
// describeHelpSubject from the parser's unit, player, class and technology.
struct ZVHUDHelpSubject {
    // The parser's player is the local player.
    bool mLocalPlayer = false;
    // The described node (the technology, else the node building the class)
    // and the described class exist.
    bool mHasNode = false;
    bool mHasClass = false;
    // The unit's display name, the civilisation's name for the class, or
    // the class's name; either may start with "/fe".
    std::string mUnitName;
    // The class's type name (empty: none).
    std::string mTypeName;
    std::string mNodeName;
    // The class's population cost for the player, and whether it is halved
    // (the civilisation's rule with power 90, the class outside its set).
    int32_t mPopulation = 0;
    bool mHalvePopulation = false;
    std::string mSpecialUnitText;
    std::string mSpecialTechText;
    // Prerequisites: the node is hidden; some are not met; the text naming
    // them (the prerequisite format applied to each).
    bool mNodeHidden = false;
    bool mPrerequisitesUnmet = false;
    std::string mPrerequisiteText;
    // The current mouse pointer's two help texts.
    std::string mMouseHelp;
    std::string mTileMouseHelp;
    // The local selection holds its civilisation's class of define 0; the
    // selection is not empty and its group kind flag is set.
    bool mSelectionHasMiner = false;
    bool mSelectionIsFishing = false;

    // The price factor's inputs. U is the first unit of the player's
    // selection.
    bool mHasFirstSelected = false;
    bool mOwnsPower67 = false;
    bool mFirstToggle = false;
    bool mUnitBuildingNode = false;
    bool mCivilisationPowerSets = false; // flag byte 3, bit 5
    bool mInFirstPowerSet = false;
    bool mInSecondPowerSet = false;
    float mFirstPowerValue = 1.0f;
    float mSecondPowerValue = 1.0f;
    bool mNodeLinksPower = false; // the node's power link is power 67's id
    bool mLongRange = false;
    bool mCivilisationNoLongRangeCost = false; // flag byte 5, bit 0
    bool mOwnsPower78 = false;
    // The described node's cost text at a factor.
    std::function<std::string(float factor)> costText;

    // "/mana": the described node's record kind and action kind, U's class,
    // the costs and values the rules choose from (-1: unknown).
    int32_t mRecordKind = 0;
    int32_t mActionKind = 0;
    int32_t mFirstSelectedClass = -1;
    int32_t mCalamityCost = -1;
    int32_t mCalamity36Cost = -1;
    int32_t mCalamity78Cost = -1;
    int32_t mFirstUpgradeValue = -1;
    int32_t mCommand20Value = -1;
    int32_t mSpecialPowerCost = -1; // of the unit offering command 57 or 58

    // "/hotkey": the local player's civilisation, the node record's
    // hot-key group and the internal name of the first node of its
    // upgrade line.
    uint32_t mCivilisation = 0;
    uint32_t mHotKeyGroup = 0;
    std::string mHotKeyName;

    // "/action": the parser's own technology exists and its action kind
    // is 48; U's switch flag.
    bool mActionNode = false;
    bool mFirstSwitch = false;
};

// The parser's inputs for describeHelpSubject.
struct ZVHUDHelpRequest {
    RTSUnit* mUnit = nullptr;
    RTSPlayer* mPlayer = nullptr;
    int32_t mObjectType = 0;
    int32_t mTechID = 100000;
};

// A text of the first (file 0) or the second string resource, as the
// parsers read it (through the services' stringText when set).
std::string ZVHUDStringText(int32_t file, int32_t id);

struct ZVHUDTextServices {
    std::function<void(const ZVHUDHelpRequest& request, ZVHUDHelpSubject& out)> describeHelpSubject;
    // A text of the first (file 0) or the second (file 1) string resource
    // (unset: the loaded resources; a missing text is empty).
    std::function<std::string(int32_t file, int32_t id)> stringText;
    // The in-game form's mouse mode.
    std::function<int32_t()> mouseMode;
    // The live hot-key manager.
    std::function<const ZVUIHotKeyManager*()> hotKeys;
    // The name of a calamity class and of an area-effect class (false: none).
    std::function<bool(int32_t id, std::string& name)> calamityName;
    std::function<bool(int32_t index, std::string& name)> areaEffectName;
};
ZVHUDTextServices& ZVGetHUDTextServices();
void ZVResetHUDTextServices();

// Cuts a leading "/fe" off a name; whether it had one.
bool ZVHUDCutFeminineMarker(std::string& name);

class ZVUITOPTechGETextParser : public UITOPAdvancedGETextParser {
public:
    // Every field given: the unit (or none), its player, a class index (0
    // none), a technology (100000 none), has-text, node hot key, action
    // select hot key.
    ZVUITOPTechGETextParser(UIManager* manager, RTSUnit* unit, RTSPlayer* player, int32_t objectType, int32_t techID,
                            uint8_t hasText, uint8_t useNodeHotKey, uint8_t useActionSelectHotKey);
    // For a unit: its owner, its class, no technology, flags 1, 1, 0.
    ZVUITOPTechGETextParser(UIManager* manager, RTSUnit* unit);

    void PreprocessString(const UWideString& in, UWideString& out) override;
    bool ProcessGETextString(UIStyledText* defaultText, UIManager* manager, const char*& cursor,
                             UIStyledText& target, unsigned long mask) override;

    RTSUnit* GetUnit() const { return mUnit; }
    RTSPlayer* GetPlayer() const { return mPlayer; }
    int32_t GetClassId() const { return mObjectType; }
    int32_t GetTechnologyId() const { return mTechID; }
    uint8_t GetFlag(int which) const
    {
        return which == 0 ? mHasText : which == 1 ? mUseNodeHotKey : mUseActionSelectHotKey;
    }
    bool HasText() const { return mHasText != 0; }

    // The price factor of "/res" (0 or below: no cost is shown).
    static float PriceFactor(const ZVHUDHelpSubject& subject);

    RTSUnit* mUnit;
    RTSPlayer* mPlayer;
    int32_t mObjectType;
    int32_t mTechID;
    uint8_t mHasText;
    uint8_t mUseNodeHotKey;
    uint8_t mUseActionSelectHotKey;

private:
    const ZVHUDHelpSubject& Subject();
    void Expand(const std::string& in, std::string& out, unsigned depth);
    bool mDescribed = false;
    unsigned mExpansionsLeft = 0;
    ZVHUDHelpSubject mSubject;
};

class ZVUITOPSpellGETextParser : public UITOPBasicGETextParser {
public:
    // A calamity class, or (when it is 0) an area-effect class.
    ZVUITOPSpellGETextParser(UIManager* manager, int32_t calamityClassID, int32_t areaEffectIndex);

    void PreprocessString(const UWideString& in, UWideString& out) override;
    bool ProcessGETextString(UIStyledText* defaultText, UIManager* manager, const char*& cursor,
                             UIStyledText& target, unsigned long mask) override;

    int32_t mCalamityClassID;
    int32_t mAreaEffectIndex;
    uint8_t mHasText = 1;
};
