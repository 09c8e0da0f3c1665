#pragma once
// The long-lived actions of the game screen that carry one prepared game
// message: a prepare call builds the message and queues the action unless a
// message is already pending (a second gesture in one pass of the loop is
// dropped); Execute hands it to the communications object. And the one-use
// save action of the game screen (the improvement action lives with its
// button in halvenmoor/hud).

#include <cstdint>
#include <functional>
#include <optional>
#include <string>

#include "corvane/graphics/GE2DPoint.h"
#include "corvane/util/UWideString.h"
#include "halvenmoor/uishell/ZVAction.h"
#include "halvenmoor/uishell/ZVClickScene.h"

class NEMessage;
class ZVClickScene;

inline constexpr uint32_t kzvNoTechnologyID = 100000;
inline constexpr uint32_t kzvNoClassFilter = 0x800;

class ZVAPendingMessage : public ZVAction {
public:
    ZVAPendingMessage() : ZVAction(false) {}
    long Execute() override;
    bool HasPendingMessage() const { return mMessage != nullptr; }
    const NEMessage* GetPendingMessage() const { return mMessage; }

protected:
    ~ZVAPendingMessage() override;
    // Stores the message (taking its reference) and queues the action; a
    // null message queues nothing.
    void Prepare(NEMessage* message);

private:
    NEMessage* mMessage = nullptr;
};

// What placing a building asks of the local player.
struct ZVBuildRules {
    uint32_t mLocalPlayer = 0;
    // The player's placement test of a tech-tree item: true when allowed,
    // else a failure code and text.
    std::function<bool(uint32_t item, uint32_t& failureCode, UWideString& failureText)> canPlace;
    // The footprint side of the item's unit class (0: not in the table).
    std::function<uint32_t(uint32_t item)> footprint;
    // A selected unit that offers the item as an ability, or -1 (unset: the
    // local selection's, ZVUIFindSelectedUnitForAbility).
    std::function<uint32_t(uint32_t item)> unitForAbility;
    // A player event: type, text (or text id when the text is empty), unit.
    std::function<void(uint32_t type, const UWideString& text, uint32_t textID, uint32_t unitID)> addEvent;
};

// The player event of a refused placement.
uint32_t ZVPlacementEventType(uint32_t failureCode);

class ZVABuild : public ZVAPendingMessage {
public:
    ZVBuildRules& GetRules() { return mRules; }
    void BuildUnitAt(const float* point, float facing);
    void BuildGateAt(const float* point, uint32_t wallLineID);
    void BuildWallAt(const float* start, const float* end);

    uint32_t mClassID = kzvNoTechnologyID;
    uint8_t mShift = 0;

private:
    ZVBuildRules mRules;
};

// The calamity cursor a targeting mode is armed with (no calamity classes
// exist yet: the action keeps to its branches without a cursor).
class ZVCalamityCursor {
public:
    virtual ~ZVCalamityCursor() = default;
    virtual bool IsValidTarget(uint32_t a, uint32_t b) const = 0;
    // The test with the unit the cast would aim at, standing on that tile
    // (a unit calamity refuses every tile without one).
    virtual bool IsValidTargetUnit(uint32_t unitID, uint32_t a, uint32_t b) const
    {
        (void)unitID;
        return IsValidTarget(a, b);
    }
    virtual uint32_t GetPointer(uint32_t state) const = 0;
    virtual float GetRadius() const = 0;
    // The cast takes the unit under the mouse as its target.
    virtual bool TakesTargetUnit() const { return false; }
    // That pick leaves out the units whose class cannot be targeted.
    virtual bool LeavesOutUntargetable() const { return false; }
};

class ZVACalamity : public ZVAPendingMessage {
public:
    long Execute() override;
    void SetCaster(uint32_t unitID) { mCasterID = unitID; }
    bool IsValidTarget(uint32_t a, uint32_t b) const;
    // Whether a cast at the ground tile under the mouse may go: for a cursor
    // that takes the unit under the mouse, the test with that unit at its
    // own tile when there is one; else the tile's test.
    bool IsValidUnderMouse(uint32_t tileX, uint32_t tileY) const;
    // The unit under the mouse a cursor that takes a target unit aims at
    // (none for other cursors).
    std::optional<ZVClickUnit> PickTargetUnit() const;
    float GetAreaRadius() const;
    uint32_t GetMousePointer(uint32_t state) const;
    // Casts at a tile that exists; nothing without a cursor.
    void CastAtTile(uint32_t tileX, uint32_t tileY, uint8_t flag);
    // Casts at the ground under a screen point; false (nothing cast) when
    // there is no cursor, a message is pending or no ground lies there.
    bool CastAtScreenPoint(const GE2DPoint& screenPoint, uint8_t flag);
    // Casts at a point: by the stored caster, or by the player when none is
    // stored (a power of the player's own). A stored caster that no longer
    // lives gives no message. The caster's class id comes from the lookup.
    // A cursor that takes a target unit aims at the unit under the mouse
    // (by the screen that leaves out untargetable units when the cursor
    // asks for it), whose position then replaces the point; the target is
    // otherwise none.
    void CastAt(float x, float y, float z, uint8_t flag);

    ZVCalamityCursor* mCursor = nullptr;
    uint32_t mCalamityID = kzvNoTechnologyID;
    uint32_t mTargetID = 0xFFFFFFFFu;
    uint32_t mCasterID = 0xFFFFFFFFu;
    uint32_t mTileX = 0, mTileY = 0;
    bool mIsValid = true;
    bool mAllCasters = false;
    // The class id of a living unit, or false.
    std::function<bool(uint32_t unitID, uint32_t& classID)> livingUnitClass;
    std::function<bool(uint32_t tileX, uint32_t tileY, float& height)> tileHeight;
    // The ground point under a screen point (false: none).
    std::function<bool(const GE2DPoint& screenPoint, float& x, float& y, float& z)> groundUnder;
};

class ZVASaveGame : public ZVAction {
public:
    ZVASaveGame(const UWideString& fileName, const UWideString& description, bool flag)
        : ZVAction(false), mFileName(fileName), mDescription(description), mFlag(flag)
    {
    }
    long Execute() override;
    // The save itself (0: written) and what follows a success or failure.
    std::function<long(const UWideString& fileName, const UWideString& description, bool flag)> save;
    std::function<void()> closeScreen;
    std::function<void()> showError;

private:
    UWideString mFileName;
    UWideString mDescription;
    bool mFlag;
};

// The forms a lobby chat line shows on: the lobby (form 26) and the form
// over it (62); the line always goes to the lobby's chat label, its
// control at index 8.
inline constexpr unsigned long kzvLobbyChatForm = 26;
inline constexpr unsigned long kzvLobbyOverlayForm = 62;
inline constexpr unsigned long kzvLobbyChatLabelIndex = 8;

// A chat line of the lobby, handed in by the network and lobby code: the
// sender, then what was said. The label stays where the user scrolled back
// to unless the line forces it to the end.
class ZVAAddChatMessage : public ZVAction {
public:
    ZVAAddChatMessage(const UWideString& sender, const UWideString& text, bool forceScroll)
        : ZVAction(false), mSender(sender), mText(text), mForceScroll(forceScroll ? 1 : 0)
    {
    }
    long Execute() override;
    // Where the lobby keeps its lines: when set, the line goes there (the
    // lobby builds the sender's label itself) instead of onto the label.
    std::function<void(const UWideString& sender, const UWideString& text, bool forceScroll)> showLine;

private:
    UWideString mSender;
    UWideString mText;
    uint8_t mForceScroll;
};

// The band gestures: a select, add, toggle or attack message of the units
// inside the band, fixed at the moment of the gesture.
class ZVALasso : public ZVAPendingMessage {
public:
    void ApplyBandSelection(const float* band, const GE2DPoint* anchor, uint32_t modifiers, uint32_t classFilter,
                            uint32_t unitID, bool attackAllowed, uint8_t keepFlag);
};
