#pragma once
// The diplomacy form (form 27): every other player of the game in a fixed
// order, the local player's stance and custom chat toward each, and tributes
// of four resources. Amounts entered on the tribute buttons are taken from
// the local player at once (held) by resource messages; OK turns them into
// tributes, Clear Tribute and Cancel give back exactly what was taken, and a
// form closed any other way gives it back too. Nothing here changes the game
// directly: every change is a game message.

#include <array>
#include <cstdint>
#include <functional>
#include <vector>

#include "corvane/ui/UIEvent.h"
#include "corvane/ui/UIForm.h"
#include "corvane/util/UWideString.h"
#include "halvenmoor/players/ZVPlayerResources.h"

class UIControl;
class ZVMessage;
class ZVPlayer;

// Controls of form 27.
inline constexpr unsigned long kzvDiplomacyLocalIcon = 11;
inline constexpr unsigned long kzvDiplomacyLocalName = 12;
inline constexpr unsigned long kzvDiplomacyLocalCivilisation = 13;
inline constexpr unsigned long kzvDiplomacyFirstStock = 14; // resources 2 to 6
inline constexpr unsigned long kzvDiplomacyFirstRow = 19;
inline constexpr unsigned long kzvDiplomacyRowWidth = 11;
inline constexpr unsigned long kzvDiplomacyRows = 15;
inline constexpr unsigned long kzvDiplomacyOK = 184;
inline constexpr unsigned long kzvDiplomacyClear = 185;
inline constexpr unsigned long kzvDiplomacyCancel = 186;
// Columns of a row.
inline constexpr unsigned long kzvDiplomacyIconColumn = 0;
inline constexpr unsigned long kzvDiplomacyChatColumn = 1;
inline constexpr unsigned long kzvDiplomacyNameColumn = 2;
inline constexpr unsigned long kzvDiplomacyCivilisationColumn = 3;
inline constexpr unsigned long kzvDiplomacyStanceColumn = 4;
inline constexpr unsigned long kzvDiplomacyAlliedColumn = 5;
inline constexpr unsigned long kzvDiplomacyFirstTributeColumn = 6; // resources 2 to 6
inline constexpr int32_t kzvMaxTribute = 99999;

inline constexpr unsigned long ZVDiplomacyControl(unsigned long row, unsigned long column)
{
    return kzvDiplomacyFirstRow + kzvDiplomacyRowWidth * row + column;
}

// The largest amount the stock pays for, at ZVTributeCost's price.
int32_t ZVAffordableTribute(int32_t stock, float rate);
// The resource (2 to 6) of a tribute button by control index, else 0.
int32_t ZVUIEDSResourceOfColumn(unsigned long index);

// The status icon of a player: cell 0 to 3 (A to D) of the icon strip, or
// -1 hidden; gold or grey.
struct ZVDiplomacyIcon {
    int32_t mCell = -1;
    bool mGold = true;
};
ZVDiplomacyIcon ZVDiplomacyIconOf(bool hasPlayer, int32_t quitState, bool human, bool holdsSlot, bool observer);
// Shows the icon on a bitmap control: its cell's texture coordinates and tint.
void ZVShowDiplomacyIcon(UIControl* control, const ZVDiplomacyIcon& icon);

// What the form needs of the players beyond their records (set by the
// program; unset: the player's own tribute fee rate, nobody observes,
// everyone holds a slot, no custom chat, diplomacy not fixed).
struct ZVDiplomacyServices {
    std::function<float(const ZVPlayer&)> tributeRate;
    std::function<bool(const ZVPlayer&)> isObserver;
    std::function<bool(const ZVPlayer&)> holdsSessionSlot;
    std::function<uint8_t(const ZVPlayer& local, uint32_t other)> customChat;
    std::function<UWideString(const ZVPlayer& player, const ZVPlayer& viewer)> civilisationAsSeen;
    std::function<bool()> fixedDiplomacy;
    // Hands a game message to the communications object as local input for
    // every slot.
    std::function<void(const ZVMessage&)> send;
};
ZVDiplomacyServices& ZVGetDiplomacyServices();

// What the open form has taken from the local player's stock and not yet
// given or returned, by resource; whether OK or Cancel settled it.
class ZVUIDSFormManager : public UIFormManager {
public:
    std::array<int64_t, 7> mHeld{};
    bool mSettled = false;
    // The rows' players.
    std::vector<ZVPlayer*> mRowPlayers;
};
ZVUIDSFormManager& ZVGetDiplomacyFormManager(UIForm& form);

// Orders the other players: those allied with the local player first, each
// group by name (a name equal to one listed goes before it).
std::vector<ZVPlayer*> ZVOrderDiplomacyPlayers(const std::vector<ZVPlayer*>& players, uint32_t localNumber);

// Changes the stock label of the resource by the signed amount and sends the
// resource message (a negative amount takes, a positive one gives back).
void ZVUIEDSAdjustHeldStock(UIForm& form, int32_t resource, int32_t amount);
// Gives back everything held.
void ZVUIEDSRefundTribute(UIForm& form);
// The amount a tribute button shows.
int32_t ZVUIEDSGetAmount(UIForm& form, unsigned long index);
void ZVUIEDSSetAmount(UIForm& form, unsigned long index, int32_t amount);
// Refreshes the rows' texts after a stance or quit change (message 1114).
void ZVUIEDSRefreshPlayerRows(UIForm& form);

class ZVUIEDSOpen : public UIEvent {
public:
    long ProcessEvent(UIForm* form, UIEntity* entity) override;
};
// Raises (left click) or lowers (right click) a tribute amount.
class ZVUIEDSTributeClick : public UIEvent {
public:
    explicit ZVUIEDSTributeClick(bool raise) : mRaise(raise) {}
    long ProcessEvent(UIForm* form, UIEntity* entity) override;

private:
    bool mRaise;
};
class ZVUIEDSClearTribute : public UIEvent {
public:
    long ProcessEvent(UIForm* form, UIEntity* entity) override;
};
class ZVUIEDSOKButton : public UIEvent {
public:
    long ProcessEvent(UIForm* form, UIEntity* entity) override;
};
class ZVUIEDSCancel : public UIEvent {
public:
    long ProcessEvent(UIForm* form, UIEntity* entity) override;
};
// The form closes: what neither OK nor Cancel settled is given back.
class ZVUIEDSClose : public UIEvent {
public:
    long ProcessEvent(UIForm* form, UIEntity* entity) override;
};

void ZVEnterDiplomacyRows();
// Message 1114 (a stance or quit state changed): the visible form's rows
// refreshed under the world's read lock.
void ZVRegisterDiplomacyHandlers(class ZVUserInterface& ui);
