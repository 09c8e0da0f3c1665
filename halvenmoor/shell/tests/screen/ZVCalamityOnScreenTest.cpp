// A power cast as a player casts it: a seer of the local player stands
// out from the town; the player draws the view out, clicks the seer, clicks
// the infiltration on its panel and points at the ground. The pointer is the
// power's "may cast" pointer over ground in sight and over ground never seen
// (the infiltration is aimed there to open it), and its refused pointer over
// the tile in sight while the seer is short of the power's mana; a click on
// the tile in sight
// starts the infiltration, whose circle opens the player's sight around it,
// and the seer's panel comes back with the power's button greyed (the seer
// paid 60 of its 100 mana). Screenshots of the aiming and of the open circle
// are kept when ZV_CALAMITY_SHOTS names a folder.
// Then powers aimed at units: over an enemy's villager the smite's pointer
// says it may be cast, over bare ground that it may not. The seer's fire,
// cast at an enemy horseman with a click, burns it, and the horseman
// clicked (another player's unit, looked at rather than selected) shows the
// fire's icon on its status box while it burns. A spearman beside the
// captain, clicked, shows the hero's aura on its status box.
// Needs a display (Xvfb in the test run) and the staged program folder.
#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <string>
#include <thread>
#include <typeinfo>
#include <utility>
#include <vector>

#include "OnScreenTest.h"
#include "corvane/graphics/GEBitmap.h"
#include "PlayHands.h"
#include "ScreenHands.h"
#include "halvenmoor/calamities/ZVCalamity.h"
#include "halvenmoor/pathing/ZVAIContinentManager.h"
#include "halvenmoor/pathing/ZVAIPathArea.h"
#include "halvenmoor/calamities/ZVCalamityClass.h"
#include "halvenmoor/calamities/ZVCalamityManager.h"
#include "halvenmoor/hud/ZVHUDStatusIcons.h"
#include "halvenmoor/hud/ZVUIFMGButtons.h"
#include "halvenmoor/hud/ZVUIFMGMainGroup.h"
#include "halvenmoor/hud/ZVUIFMGResearchButton.h"
#include "halvenmoor/hud/ZVUIFMainGame.h"
#include "halvenmoor/orders/ZVUUCreation.h"
#include "halvenmoor/shell/ZVGameState.h"
#include "halvenmoor/shell/ZVPlayWiringEffects.h"
#include "halvenmoor/uishell/ZVClickScene.h"
#include "halvenmoor/uishell/ZVUIGameInput.h"
#include "halvenmoor/uishell/ZVMainGameModes.h"
#include "halvenmoor/orders/ZVPlayerOrders.h"
#include "halvenmoor/orders/ZVSelectedGroup.h"
#include "halvenmoor/players/ZVPlayer.h"
#include "halvenmoor/tables/ZVButtonMedia.h"
#include "halvenmoor/units/ZVComplexUnit.h"
#include "halvenmoor/units/ZVDoppelganger.h"
#include "halvenmoor/world/ZVTile.h"
#include "halvenmoor/world/RTSMap.h"
#include "halvenmoor/world/RTSTile.h"
#include "halvenmoor/world/ZVWorld.h"

using namespace screenhands;

namespace {

constexpr int32_t kSeerClass = 47, kTownCentreClass = 3;
constexpr int32_t kInfiltrationNode = 6210;
constexpr uint32_t kInfiltration = 24;
constexpr int32_t kVillagerClass = 2;
constexpr int32_t kSmiteNode = 6202;
constexpr uint32_t kSmite = 25;
constexpr int32_t kFireNode = 6185;
constexpr uint32_t kFire = 10;
constexpr int32_t kHorsemanClass = 22;
// The captain, a hero whose aura (area effect 6) reaches his own units
// within 6 tiles, and the spearman that stands beside him.
constexpr int32_t kCaptainClass = 51, kSpearmanClass = 20, kHeroAura = 6;
// The status box's four effect icons.
constexpr unsigned long kFirstEffectIcon = 424, kEffectIcons = 4;
// The power's pointer where it may be cast (its record's value 256), and
// where it is refused (260).
constexpr uint32_t kMayCastPointer = 13, kRefusedPointer = 14;

// The control of the in-game form that shows a technology now (a command
// slot or a grid button), or 0.
unsigned long ControlOf(int32_t technology)
{
    UIForm* form = gUIManager != nullptr ? gUIManager->GetFormByID(kInGame) : nullptr;
    if (form == nullptr) return 0;
    for (unsigned long i = 0; i < kzvCommandSlots; ++i)
        if (const auto* b = dynamic_cast<const ZVUIFMGActionButton*>(form->GetControl(kzvFirstCommandSlot + i));
            b != nullptr && b->GetDisplayMode() != 0 && b->GetTechnologyID() == technology)
            return kzvFirstCommandSlot + i;
    for (unsigned long i = 0; i < kzvGridButtons; ++i)
        if (const auto* b = dynamic_cast<const ZVUIFMGResearchButton*>(form->GetControl(kzvFirstGridButton + i));
            b != nullptr && b->GetDisplayMode() != 0 && b->GetTechnology() == technology)
            return kzvFirstGridButton + i;
    return 0;
}

// What the panel shows, for a failure's message.
std::string ShownTechnologies()
{
    std::string out;
    UIForm* form = gUIManager != nullptr ? gUIManager->GetFormByID(kInGame) : nullptr;
    if (form == nullptr) return "(no in-game form)";
    for (unsigned long i = 0; i < kzvCommandSlots; ++i)
        if (const auto* b = dynamic_cast<const ZVUIFMGActionButton*>(form->GetControl(kzvFirstCommandSlot + i));
            b != nullptr && b->GetDisplayMode() != 0)
            out += " slot " + std::to_string(b->GetTechnologyID());
    for (unsigned long i = 0; i < kzvGridButtons; ++i)
        if (const auto* b = dynamic_cast<const ZVUIFMGResearchButton*>(form->GetControl(kzvFirstGridButton + i));
            b != nullptr && b->GetDisplayMode() != 0)
            out += " grid " + std::to_string(b->GetTechnology());
    return out;
}

// The pointer record the in-game form asks for now (the sample data's
// pointer table draws no picture of its own for it).
uint32_t PointerInUse() { return ZVGetGameMousePointer(); }

struct WorldRead {
    WorldRead()
    {
        if (TSReadWriteLock* lock = gWorld.GetLock()) lock->ReadLock();
    }
    ~WorldRead()
    {
        if (TSReadWriteLock* lock = gWorld.GetLock()) lock->ReadUnlock();
    }
};

// The local player's town centre.
bool TownCentre(GE3DPoint& at)
{
    const WorldRead read;
    RTSPlayer* local = gWorld.GetPlayer(gWorld.mLocalPlayer);
    if (local == nullptr) return false;
    for (RTSUnit* u = local->GetFirstUnit(); u != nullptr; u = u->GetNextInPlayer())
        if (const auto* c = dynamic_cast<const ZVComplexUnit*>(u);
            c != nullptr && c->GetClass() != nullptr && c->GetClass()->mId == kTownCentreClass) {
            at = c->GetPosition3D();
            return true;
        }
    return false;
}

// The scene: a whole unit of a player set on the tile (what a scenario
// would give the player; no message of the game brings one).
uint32_t PlaceUnit(RTSPlayer* owner, int32_t unitClass, int32_t x, int32_t y, bool held = false)
{
    TSReadWriteLock* lock = gWorld.GetLock();
    if (lock != nullptr) lock->WriteLock();
    uint32_t id = 0;
    if (owner != nullptr)
        if (ZVComplexUnit* unit = ZVUUCreateUnit(owner, unitClass, x, y, true, 0.0f)) {
            unit->mConstructionComplete = 1;
            unit->SetHitPoints(unit->GetMaxHitPoints(), true);
            if (held) unit->mImmobilised = 1;
            // Finished, it takes the zones its class gives (a captain his
            // aura).
            unit->ReevaluateZones(true);
            id = unit->GetID();
        }
    if (lock != nullptr) lock->WriteUnlock();
    return id;
}

// The unit's mana set, as a scenario may set it.
void SetMana(uint32_t unit, int32_t mana)
{
    TSReadWriteLock* lock = gWorld.GetLock();
    if (lock != nullptr) lock->WriteLock();
    if (auto* u = dynamic_cast<ZVComplexUnit*>(gWorld.GetUnit(unit))) u->mAbilityPoints = mana;
    if (lock != nullptr) lock->WriteUnlock();
}

// The unit's mana set to its maximum, as a scenario may set it.
void RefillMana(uint32_t id)
{
    TSReadWriteLock* lock = gWorld.GetLock();
    if (lock != nullptr) lock->WriteLock();
    if (auto* unit = dynamic_cast<ZVComplexUnit*>(gWorld.GetUnit(id))) {
        if (unit->GetStats() != nullptr) unit->mAbilityPoints = unit->GetStats()->mMaxMana;
    }
    if (lock != nullptr) lock->WriteUnlock();
}

uint32_t PlaceSeer(int32_t x, int32_t y) { return PlaceUnit(gWorld.GetPlayer(gWorld.mLocalPlayer), kSeerClass, x, y); }

// The units of every player (trees and the like too) standing within the
// distance of a place, with their owners' numbers; the caller holds the
// world's read lock.
std::vector<std::pair<const ZVComplexUnit*, uint32_t>> UnitsWithin(float x, float y, float distance)
{
    std::vector<std::pair<const ZVComplexUnit*, uint32_t>> found;
    for (uint32_t i = 0; i < gWorld.GetPlayerCount(); ++i)
        if (RTSPlayer* p = gWorld.GetPlayer(i))
            for (RTSUnit* u = p->GetFirstUnit(); u != nullptr; u = u->GetNextInPlayer()) {
                const auto* c = dynamic_cast<const ZVComplexUnit*>(u);
                if (c == nullptr) continue;
                const GE3DPoint at = c->GetPosition3D();
                const float dx = at.GetX() - x, dy = at.GetY() - y;
                if (dx * dx + dy * dy < distance * distance) found.emplace_back(c, i);
            }
    return found;
}

// Whether no unit stands within the distance of the tile's centre: a unit
// set there is the one a click on it picks.
bool ClearAround(int32_t x, int32_t y, float distance)
{
    const WorldRead read;
    const RTSMap* map = gWorld.GetMap();
    if (map == nullptr || x < 1 || y < 1 || x + 1 >= int32_t(map->GetWidth()) || y + 1 >= int32_t(map->GetWidth()))
        return false;
    return UnitsWithin(float(x) + 0.5f, float(y) + 0.5f, distance).empty();
}

// The units within the distance of a place, by class, owner and place, for
// a failure's message.
std::string UnitsAround(float x, float y, float distance)
{
    const WorldRead read;
    std::string out;
    for (const auto& [c, owner] : UnitsWithin(x, y, distance)) {
        const GE3DPoint at = c->GetPosition3D();
        out += " class " + std::to_string(c->GetClass() != nullptr ? c->GetClass()->mId : -1) + " of player " +
               std::to_string(owner) + " at " + std::to_string(at.GetX()) + "," + std::to_string(at.GetY());
    }
    return out.empty() ? " none" : out;
}

// Whether a walker can go from the one tile to the other: both dry land
// (not the shore's water a villager may stand in) of one continent of the
// map's analysis.
bool OnOneContinent(int32_t x1, int32_t y1, int32_t x2, int32_t y2)
{
    const WorldRead read;
    const ZVAIPathArea* a = gAIContinentManager.GetPathAreaAt(x1, y1);
    const ZVAIPathArea* b = gAIContinentManager.GetPathAreaAt(x2, y2);
    auto dry = [](const ZVAIPathArea* area) {
        return area != nullptr && (area->mPathKind == kzvPathOpenLand || area->mPathKind == kzvPathNine);
    };
    return dry(a) && dry(b) && a->mContinentID == b->mContinentID;
}

// The first player whose units the power may be aimed at (its target
// relation: an enemy of the local player).
RTSPlayer* AnEnemy(uint32_t calamity)
{
    const WorldRead read;
    const auto* local = dynamic_cast<const ZVPlayer*>(gWorld.GetPlayer(gWorld.mLocalPlayer));
    const ZVCalamityClass* c = ZVCalamityManager::GetSingleton().GetCalamityClass(calamity);
    for (uint32_t i = 1; local != nullptr && c != nullptr && i < gWorld.GetPlayerCount(); ++i)
        if (auto* p = dynamic_cast<ZVPlayer*>(gWorld.GetPlayer(i));
            p != nullptr && p != local && local->MatchesRelation(p, c->mTargetRelation))
            return p;
    return nullptr;
}

bool SeerAt(uint32_t id, GE3DPoint& at)
{
    const WorldRead read;
    const auto* u = dynamic_cast<const ZVComplexUnit*>(gWorld.GetUnit(id));
    if (u == nullptr) return false;
    at = u->GetPosition3D();
    return true;
}

uint16_t SightCountUnlocked(int32_t x, int32_t y)
{
    const RTSTile* tile = gWorld.GetMap() != nullptr ? gWorld.GetMap()->GetTileAt(uint32_t(x), uint32_t(y)) : nullptr;
    return tile != nullptr ? tile->GetVisibilityCount(RTSPlayerSlot(gWorld.GetPlayer(gWorld.mLocalPlayer))) : 0;
}

uint16_t SightCount(int32_t x, int32_t y)
{
    const WorldRead read;
    const RTSTile* tile = gWorld.GetMap() != nullptr ? gWorld.GetMap()->GetTileAt(uint32_t(x), uint32_t(y)) : nullptr;
    return tile != nullptr ? tile->GetVisibilityCount(RTSPlayerSlot(gWorld.GetPlayer(gWorld.mLocalPlayer))) : 0;
}

// The tile the running infiltration is aimed at (the pointer's pick may
// fall a tile or two aside of the one clicked); false with none running.
bool InfiltrationTarget(int32_t& x, int32_t& y)
{
    const WorldRead read;
    for (const auto& c : ZVCalamityManager::GetSingleton().GetActiveCalamities())
        if (c != nullptr && c->GetCalamityClass() != nullptr && c->GetCalamityClass()->mType == kInfiltration) {
            x = int32_t(std::floor(c->GetTargetLocation().GetX() + 0.5f));
            y = int32_t(std::floor(c->GetTargetLocation().GetY() + 0.5f));
            return true;
        }
    return false;
}

size_t RunningInfiltrations()
{
    const WorldRead read;
    size_t n = 0;
    for (const auto& c : ZVCalamityManager::GetSingleton().GetActiveCalamities())
        if (c != nullptr && c->GetCalamityClass() != nullptr && c->GetCalamityClass()->mType == kInfiltration) ++n;
    return n;
}

// Whether the unit carries the calamity's icon (while a fire burns it, for
// one).
bool CarriesIcon(uint32_t unit, uint32_t calamity)
{
    const WorldRead read;
    const auto* u = dynamic_cast<const ZVComplexUnit*>(gWorld.GetUnit(unit));
    if (u == nullptr) return false;
    for (const ZVUSpellIcon& icon : u->mSpellIcons)
        if (icon.mCalamityId == int32_t(calamity) && icon.mCount > 0) return true;
    return false;
}

int32_t HitPoints(uint32_t unit)
{
    const WorldRead read;
    const auto* u = dynamic_cast<const ZVComplexUnit*>(gWorld.GetUnit(unit));
    return u != nullptr ? u->mHitPoints : -1;
}

// Whether the local player looks at the unit: nothing of its own selected,
// the unit its selected object (another player's unit is never a member of
// the selection).
bool LooksAt(uint32_t unit)
{
    const WorldRead read;
    const auto* local = dynamic_cast<const ZVPlayer*>(gWorld.GetPlayer(gWorld.mLocalPlayer));
    return local != nullptr && local->HasOrders() && local->GetOrders().GetSelection().GetUnitCount() == 0 &&
           local->GetSelectedObject() != nullptr && local->GetSelectedObject()->GetID() == unit;
}

// Whether the unit counts the area effect among its active ones (while it
// stands in the effect's zone).
bool CarriesAreaEffectIcon(uint32_t unit, int32_t areaEffect)
{
    const WorldRead read;
    const auto* u = dynamic_cast<const ZVComplexUnit*>(gWorld.GetUnit(unit));
    if (u == nullptr) return false;
    for (const ZVUSpellIcon& icon : u->mSpellIcons)
        if (icon.mCalamityId == 0 && icon.mTemplateId == areaEffect && icon.mCount > 0) return true;
    return false;
}

// Whether the local player has the unit, alone, selected.
bool Selected(uint32_t unit)
{
    const WorldRead read;
    const auto* local = dynamic_cast<const ZVPlayer*>(gWorld.GetPlayer(gWorld.mLocalPlayer));
    if (local == nullptr || !local->HasOrders()) return false;
    const ZVSelectedGroup& selection = local->GetOrders().GetSelection();
    return selection.GetUnitCount() == 1 && selection.GetUnit(0) != nullptr && selection.GetUnit(0)->GetID() == unit;
}

// Whether one of the status box's effect icons shows the calamity's picture
// (or, with calamity 0, the area effect's).
bool StatusBoxShowsIcon(uint32_t calamity, int32_t areaEffect = 0)
{
    UIForm* form = gUIManager != nullptr ? gUIManager->GetFormByID(kInGame) : nullptr;
    const ZVButtonObjectMedia* button = ZVStatusIconButton(int32_t(calamity), areaEffect);
    const GETexture* picture = button != nullptr ? button->GetTexture(ZVButtonObjectMedia::kIcon) : nullptr;
    if (form == nullptr || picture == nullptr) return false;
    for (unsigned long i = 0; i < kEffectIcons; ++i)
        if (const auto* icon = dynamic_cast<const UIButton*>(form->GetControl(kFirstEffectIcon + i));
            icon != nullptr && icon->GetDisplayMode() != 0 && icon->GetNormalBitmap() != nullptr &&
            icon->GetNormalBitmap()->GetTexture() == picture)
            return true;
    return false;
}

// What a failure names: whether the player looks at the unit, whether it
// carries the icon and which icons the box shows.
std::string Seen(uint32_t unit, uint32_t calamity)
{
    std::string out = std::string("looked at ") + (LooksAt(unit) ? "yes" : "no") + ", carries the icon " +
                      (CarriesIcon(unit, calamity) ? "yes" : "no") + ", the box's icons";
    UIForm* form = gUIManager != nullptr ? gUIManager->GetFormByID(kInGame) : nullptr;
    for (unsigned long i = 0; form != nullptr && i < kEffectIcons; ++i)
        if (const auto* icon = dynamic_cast<const UIButton*>(form->GetControl(kFirstEffectIcon + i)))
            out += icon->GetDisplayMode() != 0 ? " shown" : " hidden";
    const WorldRead read;
    const auto* local = dynamic_cast<const ZVPlayer*>(gWorld.GetPlayer(gWorld.mLocalPlayer));
    if (local != nullptr && local->GetSelectedObject() != nullptr)
        out += ", looks at " + std::to_string(local->GetSelectedObject()->GetID());
    if (local != nullptr && local->HasOrders())
        out += ", selected " + std::to_string(local->GetOrders().GetSelection().GetUnitCount());
    const auto* u = dynamic_cast<const ZVUnit*>(gWorld.GetUnit(unit));
    if (u != nullptr)
        out += std::string(", an image of it ") +
               (gDoppelgangerManager.HasImage(dynamic_cast<const ZVTile*>(u->GetTile()), u, local) ? "yes" : "no") +
               ", seen " + std::to_string(SightCountUnlocked(u->GetTileX(), u->GetTileY()));
    return out + ", the unit " + std::to_string(unit);
}

int32_t FormMode()
{
    UIForm* form = gUIManager != nullptr ? gUIManager->GetFormByID(kInGame) : nullptr;
    const auto* game = dynamic_cast<const ZVUIFMainGame*>(form);
    return game != nullptr ? game->GetMode() : -1;
}

// Every game on one map: the set-up would draw its seed from the clock, and
// the places these tests choose beside the town (a seer, its target, bare
// ground) would then lie on other ground each run, now and then on a slope
// the seer cannot walk up or beside a herd.
class CalamityOnScreen : public OnScreenTest {
protected:
    CalamityOnScreen() : OnScreenTest("calamity") {}
    FixedMapSeeds mSeeds{{4242u}};
};

TEST_F(CalamityOnScreen, TheSeerAimsTheInfiltrationWithItsPointersAndTheCircleOpensTheGround)
{
    std::string failure, shown;
    uint32_t nearPointer = 0, farPointer = 0, shortPointer = 0;
    int32_t aimingMode = -1;
    size_t running = 0;
    int32_t targetX = 0, targetY = 0;
    size_t openedRing = 0, darkRing = 0;
    bool greyed = false;
    std::vector<char> aimShot, openShot;
    std::atomic<bool> stop{false};
    std::thread driver([&] {
        Player hands;
        const StepLog step{failure};
        const QuitWhenDone quit;
        if (!EnterDefaultGame(hands, step)) return;
        GE3DPoint town;
        if (!step(WaitFor(20, [&] { return TownCentre(town); }), "the town centre")) return;
        // Away from the town, toward the map's middle: ground the player
        // has never seen lies on the view beside the seer.
        const int32_t width = gWorld.GetMap() != nullptr ? int32_t(gWorld.GetMap()->GetWidth()) : 0;
        const int32_t sx = int32_t(town.GetX()) + (town.GetX() < float(width / 2) ? 12 : -12);
        const int32_t sy = int32_t(town.GetY()) + (town.GetY() < float(width / 2) ? 12 : -12);
        const uint32_t seer = PlaceSeer(sx, sy);
        if (!step(seer != 0, "a seer placed")) return;
        GE3DPoint at;
        // The view drawn out (the zoom-out key held), so that ground out of
        // the player's sight shows beside the seer.
        HoldKey(hands, SDL_SCANCODE_LEFTBRACKET, 3000);
        Sleep(1000);
        if (!step(SeerAt(seer, at) && ScrollToward(hands, at), "the seer in view")) return;
        // The seer clicked: its panel shows its powers.
        unsigned long button = 0;
        for (int attempt = 0; attempt < 5 && button == 0; ++attempt) {
            float x = 0, y = 0;
            SeerAt(seer, at);
            if (InTheView(GE3DPoint(at.GetX(), at.GetY(), at.GetZ() + 0.8f), x, y)) hands.Click(x, y);
            WaitFor(3, [&] { return (button = ControlOf(kInfiltrationNode)) != 0; });
        }
        shown = ShownTechnologies();
        if (!step(button != 0, "the infiltration on the seer's panel")) return;
        float bx = 0, by = 0;
        if (!step(ControlCentre(button, bx, by) && hands.Click(bx, by), "the infiltration clicked")) return;
        if (!step(WaitFor(5, [&] { return (aimingMode = FormMode()) == kzvModeCalamity; }), "aiming")) return;
        // A tile the player sees now, near the seer, and one on the view it
        // does not see (the power is refused there), each amid tiles alike
        // (the pointer's pick may fall a tile aside).
        SeerAt(seer, at);
        auto block = [](int32_t x, int32_t y, bool seen) {
            for (int32_t dy = -1; dy <= 1; ++dy)
                for (int32_t dx = -1; dx <= 1; ++dx)
                    if (seen ? SightCount(x + dx, y + dy) < 2 : SightCount(x + dx, y + dy) != 0) return false;
            return true;
        };
        auto darkAround = [&](int32_t tx, int32_t ty) {
            std::vector<std::pair<int32_t, int32_t>> out;
            for (int32_t dy = -7; dy <= 7; ++dy)
                for (int32_t dx = -7; dx <= 7; ++dx) {
                    const float d = std::sqrt(float(dx * dx + dy * dy));
                    const int32_t x = tx + dx, y = ty + dy;
                    if (d >= 5.0f && d <= 7.0f && x >= 0 && y >= 0 && x < width && y < width && SightCount(x, y) < 2)
                        out.emplace_back(x, y);
                }
            return out;
        };
        // A tile in sight is taken only where the circle round it reaches
        // ground out of sight (toward the town, the town's own sight may
        // cover the whole ring).
        auto findTile = [&](int32_t from, int32_t to, bool seen, float& px, float& py, int32_t& tx, int32_t& ty) {
            const auto sx = int32_t(at.GetX()), sy = int32_t(at.GetY());
            for (int32_t r = from; r <= to; ++r)
                for (int32_t dy = -r; dy <= r; ++dy)
                    for (int32_t dx = -r; dx <= r; ++dx) {
                        if (std::max(std::abs(dx), std::abs(dy)) != r || !block(sx + dx, sy + dy, seen)) continue;
                        if (seen && darkAround(sx + dx, sy + dy).size() < 4) continue;
                        const GE3DPoint centre(float(sx + dx) + 0.5f, float(sy + dy) + 0.5f, at.GetZ());
                        if (!InTheView(centre, px, py, 20.0f)) continue;
                        tx = sx + dx, ty = sy + dy;
                        return true;
                    }
            return false;
        };
        float nx = 0, ny = 0, fx = 0, fy = 0;
        if (!step(findTile(3, 5, true, nx, ny, targetX, targetY), "a tile in sight on the view")) return;
        // Ground never seen: the infiltration, which opens sight, takes it.
        int32_t darkX = 0, darkY = 0;
        if (!step(findTile(8, 20, false, fx, fy, darkX, darkY), "a tile never seen on the view")) return;
        hands.MoveTo(fx, fy);
        WaitFor(5, [&] { return (farPointer = PointerInUse()) == kMayCastPointer; });
        // A seer short of the power's mana (as a scenario may leave one) is
        // refused everywhere: over the tile in sight the refused pointer
        // shows; its mana back, the tile may take the power again.
        SetMana(seer, 30);
        hands.MoveTo(nx, ny);
        WaitFor(5, [&] { return (shortPointer = PointerInUse()) == kRefusedPointer; });
        SetMana(seer, 100);
        hands.MoveTo(nx + 1.0f, ny);
        hands.MoveTo(nx, ny);
        WaitFor(5, [&] { return (nearPointer = PointerInUse()) == kMayCastPointer; });
        ShotsInto(profile);
        aimShot = Screenshot(profile, 0);
        // The ring 5 to 7 tiles out (inside the circle's 8) out of sight
        // before, where the seer's own sight ends.
        std::vector<std::pair<int32_t, int32_t>> dark = darkAround(targetX, targetY);
        // What is out of sight before, farther out too, for a pick that
        // falls aside of the clicked tile.
        std::vector<std::pair<int32_t, int32_t>> unseen;
        for (int32_t dy = -16; dy <= 16; ++dy)
            for (int32_t dx = -16; dx <= 16; ++dx) {
                const int32_t x = targetX + dx, y = targetY + dy;
                if (x >= 0 && y >= 0 && x < width && y < width && SightCount(x, y) < 2) unseen.emplace_back(x, y);
            }
        if (!step(hands.Click(nx, ny), "the tile clicked")) return;
        WaitFor(30, [&] { return (running = RunningInfiltrations()) != 0; });
        // The ring counted is the one round the tile the infiltration took.
        int32_t aimedX = targetX, aimedY = targetY;
        if (InfiltrationTarget(aimedX, aimedY) && (aimedX != targetX || aimedY != targetY)) {
            dark.clear();
            for (const auto& [x, y] : unseen) {
                const float d = std::sqrt(float((x - aimedX) * (x - aimedX) + (y - aimedY) * (y - aimedY)));
                if (d <= 7.0f) dark.emplace_back(x, y);
            }
        }
        darkRing = dark.size();
        // The circle grows over two game seconds and holds for twelve; a
        // busy machine plays far slower than the clock, so the wait is for
        // the game: until the ring is open or the infiltration has ended.
        WaitFor(60, [&] {
            openedRing = 0;
            for (const auto& [x, y] : dark) openedRing += SightCount(x, y) >= 2 ? 1 : 0;
            return openedRing == dark.size() || RunningInfiltrations() == 0;
        });
        // The seer paid 60 of its 100 mana: the power's button greys.
        WaitFor(5, [&] {
            UIForm* form = gUIManager->GetFormByID(kInGame);
            const auto* b = form != nullptr ? dynamic_cast<const ZVUIFMGResearchButton*>(form->GetControl(button)) : nullptr;
            return (greyed = b != nullptr && b->GetIsDisabled());
        });
        openShot = Screenshot(profile, 1);
        hands.Key(SDL_SCANCODE_ESCAPE);
    });
    const std::string log = profile + "/program-log.txt";
    const int result = RunStagedProgram(game, log, 180, stop, driver);
    EXPECT_EQ(result, 0);
    ASSERT_EQ(failure, "") << "the panel showed:" << shown << "\n" << ReadAll(log);
    EXPECT_EQ(aimingMode, kzvModeCalamity);
    EXPECT_EQ(farPointer, kMayCastPointer) << "the pointer over ground never seen";
    EXPECT_EQ(nearPointer, kMayCastPointer) << "the pointer over ground in sight";
    EXPECT_EQ(shortPointer, kRefusedPointer) << "the pointer over ground in sight for a seer short of mana";
    EXPECT_EQ(running, 1u) << "the click on the near tile started no infiltration";
    EXPECT_GT(darkRing, 0u) << "the circle's edge was all in sight before";
    EXPECT_EQ(openedRing, darkRing) << "the circle did not open its edge to sight";
    EXPECT_TRUE(greyed) << "the infiltration's button is not back, greyed, for a seer short of its mana";
    ASSERT_FALSE(aimShot.empty()) << "no screenshot of the aiming";
    ASSERT_FALSE(openShot.empty()) << "no screenshot of the open circle";
    EXPECT_GT(DifferingShare(aimShot, openShot), 0.0);
    if (const char* keep = std::getenv("ZV_CALAMITY_SHOTS")) {
        std::filesystem::create_directories(keep);
        std::ofstream(std::string(keep) + "/aiming.bmp", std::ios::binary)
            .write(aimShot.data(), std::streamsize(aimShot.size()));
        std::ofstream(std::string(keep) + "/circle.bmp", std::ios::binary)
            .write(openShot.data(), std::streamsize(openShot.size()));
    }
    std::filesystem::remove_all(profile);
}

TEST_F(CalamityOnScreen, TheSmiteAndTheFireCastAtEnemiesUnderThePointerShowTheirIconsOnTheTargetsStatusBoxes)
{
    std::string failure, shown;
    uint32_t overEnemy = 0, overGround = 0, overHorseman = 0;
    std::string refusal, seenFire, groundNear;
    int32_t aiming = -1;
    bool fireStarted = false, fireIconShown = false;
    int32_t horsemanBefore = 0, horsemanAfter = 0;
    bool smiteStarted = false, smiteIconShown = false;
    int32_t villagerBefore = 0, villagerAfter = 0;
    std::string seenSmite;
    std::atomic<bool> stop{false};
    std::thread driver([&] {
        Player hands;
        const StepLog step{failure};
        const QuitWhenDone quit;
        if (!EnterDefaultGame(hands, step)) return;
        GE3DPoint town;
        if (!step(WaitFor(20, [&] { return TownCentre(town); }), "the town centre")) return;
        RTSPlayer* enemy = AnEnemy(kSmite);
        if (!step(enemy != nullptr, "an enemy of the player")) return;
        const int32_t width = gWorld.GetMap() != nullptr ? int32_t(gWorld.GetMap()->GetWidth()) : 0;
        const int32_t dx = town.GetX() < float(width / 2) ? 1 : -1, dy = town.GetY() < float(width / 2) ? 1 : -1;
        int32_t sx = 0, sy = 0;
        // One of the enemy's villagers on one side of the seer, in the
        // power's reach, and bare ground on the other, each clear of other
        // units (a tree beside it would take the pointer); the villager is
        // held where it stands, as a scenario may hold a unit (its owner
        // would send it off to work). The fire's target, a horseman, comes
        // later onto that bare ground, out of the fire's spread from the
        // villager and the seer. The villager stands where the seer can
        // walk up to it (the smite is delivered by touch): on the seer's
        // continent.
        auto clearSpot = [&](int32_t side, int32_t& x, int32_t& y) {
            for (int32_t k = 3; k <= 5; ++k)
                for (int32_t j = -1; j <= 1; ++j) {
                    x = sx + side * k * dx + j, y = sy - side * k * dy + j;
                    if (ClearAround(x, y, 1.5f) && (side != 1 || OnOneContinent(sx, sy, x, y))) return true;
                }
            return false;
        };
        // The seer some 12 tiles out from the town, where such ground lies
        // beside it.
        int32_t vx = 0, vy = 0, gx = 0, gy = 0;
        bool found = false;
        for (int32_t m : {12, 11, 13, 10, 14, 9, 15})
            for (int32_t j : {0, 1, -1, 2, -2})
                if (!found) {
                    sx = int32_t(town.GetX()) + m * dx + j, sy = int32_t(town.GetY()) + m * dy - j;
                    found = ClearAround(sx, sy, 1.5f) && clearSpot(1, vx, vy) && clearSpot(-1, gx, gy);
                }
        if (!step(found, "clear ground beside the seer")) return;
        const uint32_t seer = PlaceSeer(sx, sy);
        if (!step(seer != 0, "a seer placed")) return;
        GE3DPoint at;
        // The view drawn out, the seer in the middle of it.
        HoldKey(hands, SDL_SCANCODE_LEFTBRACKET, 2000);
        if (!step(SeerAt(seer, at) && ScrollToward(hands, at), "the seer in view")) return;
        // The seer clicked, the power clicked on its panel: the form aims.
        auto aimPower = [&](int32_t node, const char* what) {
            unsigned long button = 0;
            for (int attempt = 0; attempt < 5 && button == 0; ++attempt) {
                float x = 0, y = 0;
                if (SeerAt(seer, at) && ScrollToward(hands, at, 40.0f) &&
                    InTheView(GE3DPoint(at.GetX(), at.GetY(), at.GetZ() + 0.5f), x, y))
                    hands.Click(x, y);
                WaitFor(3, [&] { return (button = ControlOf(node)) != 0; });
            }
            shown = ShownTechnologies();
            if (!step(button != 0, (std::string(what) + " on the seer's panel").c_str())) return false;
            float bx = 0, by = 0;
            if (!step(ControlCentre(button, bx, by) && hands.Click(bx, by), (std::string(what) + " clicked").c_str())) return false;
            return step(WaitFor(5, [&] { return (aiming = FormMode()) == kzvModeCalamity; }),
                        (std::string("aiming ") + what).c_str());
        };
        if (!aimPower(kSmiteNode, "the smite")) return;
        // The villager set down only now: the player's own units fight an
        // enemy standing beside them and may kill it while the view moves.
        const uint32_t target = PlaceUnit(enemy, kVillagerClass, vx, vy, true);
        if (!step(target != 0, "an enemy villager placed")) return;
        // The enemy under the pointer: the power's "may cast" pointer (a
        // unit power was refused over every unit while the pointer's test
        // asked about the tile alone); bare ground: the refused one.
        GE3DPoint u;
        if (!step(SeerAt(target, u) && ScrollToward(hands, u, 40.0f), "the target in view")) return;
        // Each place pointed at again where it is drawn now, until the
        // pointer answers (a loaded machine may still be moving the view).
        auto pointAt = [&](const GE3DPoint& place, uint32_t wanted, uint32_t& seen) {
            for (int attempt = 0; attempt < 10 && seen != wanted; ++attempt) {
                float x = 0, y = 0;
                if (!InTheView(place, x, y)) return false;
                hands.MoveTo(x, y);
                WaitFor(2, [&] { return (seen = PointerInUse()) == wanted; });
            }
            return true;
        };
        const GE3DPoint villagerAt(u.GetX(), u.GetY(), u.GetZ() + 0.4f);
        const GE3DPoint groundAt(float(gx) + 0.5f, float(gy) + 0.5f, u.GetZ());
        if (!step(ScrollToward(hands, groundAt, 40.0f) && pointAt(groundAt, kRefusedPointer, overGround),
                  "the bare ground in view"))
            return;
        if (overGround != kRefusedPointer)
            groundNear = "units within 3 tiles of the bare ground at " + std::to_string(gx) + "," + std::to_string(gy) +
                         ":" + UnitsAround(groundAt.GetX(), groundAt.GetY(), 3.0f);
        if (!step(ScrollToward(hands, u, 40.0f) && pointAt(villagerAt, kMayCastPointer, overEnemy), "the target in view"))
            return;
        if (overEnemy != kMayCastPointer) {
            // What the power's check answers for the seer and the target.
            const WorldRead read;
            const ZVCalamityClass* c = ZVCalamityManager::GetSingleton().GetCalamityClass(kSmite);
            const auto* su = dynamic_cast<const ZVComplexUnit*>(gWorld.GetUnit(seer));
            const auto* tu = dynamic_cast<const ZVComplexUnit*>(gWorld.GetUnit(target));
            if (c != nullptr && su != nullptr && tu != nullptr)
                refusal = "the check answers " +
                          std::to_string(c->CanCast(su, tu->GetTileX(), tu->GetTileY(), true, true, true, tu, nullptr)) +
                          ", the target's tile seen " + std::to_string(SightCount(tu->GetTileX(), tu->GetTileY())) +
                          ", the seer's mana " + std::to_string(su->mAbilityPoints) + " of cost " +
                          std::to_string(c->GetManaCost()) + ", relation " +
                          std::to_string(dynamic_cast<const ZVPlayer*>(su->GetOwner())
                                             ->MatchesRelation(dynamic_cast<const ZVPlayer*>(tu->GetOwner()),
                                                               c->mTargetRelation)) +
                          ", hp " + std::to_string(su->mHitPoints) + "/" + std::to_string(tu->mHitPoints) +
                          ", complete " + std::to_string(su->mConstructionComplete) + ", tiles " +
                          std::to_string(tu->GetTileX()) + "," + std::to_string(tu->GetTileY());
            hands.Key(SDL_SCANCODE_ESCAPE);
            return;
        }
        // The smite cast with a click on the villager: the seer walks up to
        // it and strikes; the villager, clicked, shows the smite's icon on
        // its status box while the blow charges, and loses hit points.
        villagerBefore = HitPoints(target);
        float vxs = 0, vys = 0;
        // Clicked again where it is drawn now while the form still aims (a
        // loaded machine may still be moving the view under the pointer).
        for (int attempt = 0; attempt < 5 && FormMode() == kzvModeCalamity; ++attempt) {
            uint32_t seen = 0;
            if (!pointAt(villagerAt, kMayCastPointer, seen) || !InTheView(villagerAt, vxs, vys)) break;
            hands.Click(vxs, vys);
            WaitFor(2, [&] { return FormMode() != kzvModeCalamity; });
        }
        if (!step(FormMode() != kzvModeCalamity, "the villager clicked to cast")) return;
        // The villager looked at while the seer walks up to it (a click on
        // another player's unit leaves the seer its order), so its status
        // box is shown as the blow charges.
        for (int attempt = 0; attempt < 5 && !LooksAt(target) && !CarriesIcon(target, kSmite); ++attempt) {
            if (InTheView(villagerAt, vxs, vys)) hands.Click(vxs, vys);
            WaitFor(2, [&] { return LooksAt(target) || CarriesIcon(target, kSmite); });
        }
        WaitFor(40, [&] {
            const bool carries = CarriesIcon(target, kSmite);
            smiteStarted = smiteStarted || carries;
            smiteIconShown = smiteIconShown || (carries && LooksAt(target) && StatusBoxShowsIcon(kSmite));
            return smiteIconShown || (smiteStarted && !carries);
        });
        if (!smiteStarted) {
            GE3DPoint sp, tp;
            SeerAt(seer, sp);
            SeerAt(target, tp);
            const WorldRead read;
            const auto* su = dynamic_cast<const ZVComplexUnit*>(gWorld.GetUnit(seer));
            refusal = "the seer at " + std::to_string(sp.GetX()) + "," + std::to_string(sp.GetY()) + "," +
                      std::to_string(sp.GetZ()) + " the villager at " + std::to_string(tp.GetX()) + "," +
                      std::to_string(tp.GetY()) + "," + std::to_string(tp.GetZ()) + ", the seer's state " +
                      std::to_string(su != nullptr ? su->GetStateCode() : -1) + ", goal " +
                      (su != nullptr && su->GetCurrentGoal() != nullptr ? typeid(*su->GetCurrentGoal()).name() : "none") +
                      ", mana " + std::to_string(su != nullptr ? su->mAbilityPoints : -1);
            auto area = [](float x, float y) {
                const ZVAIPathArea* a = gAIContinentManager.GetPathAreaAt(long(std::floor(x)), long(std::floor(y)));
                return a != nullptr ? std::to_string(a->mContinentID) + "/" + std::to_string(a->mPathAreaID) +
                                          "/" + std::to_string(a->mPathKind)
                                    : std::string("none");
            };
            refusal += ", areas " + area(sp.GetX(), sp.GetY()) + " and " + area(tp.GetX(), tp.GetY());
        }
        if (!step(smiteStarted, "the smite started on the villager")) return;
        seenSmite = Seen(target, kSmite);
        WaitFor(30, [&] { return (villagerAfter = HitPoints(target)) < villagerBefore; });
        // The seer's mana made whole again for the fire (a scenario may set
        // a unit's mana).
        RefillMana(seer);
        // The fire, cast the same way at a horseman set beside the seer,
        // burns it, and the horseman clicked shows the fire's icon on its
        // status box while it burns.
        // The horseman (it outlives the fire's first seconds) stands on
        // clear ground in the seer's sight, away from the villager, out of
        // the fire's spread.
        GE3DPoint seerNow;
        if (!step(SeerAt(seer, seerNow), "the seer in place")) return;
        const int32_t nx = int32_t(seerNow.GetX()), ny = int32_t(seerNow.GetY());
        bool clear = false;
        for (int32_t k = 3; k <= 5 && !clear; ++k)
            for (int32_t j = -1; j <= 1 && !clear; ++j) {
                gx = nx - k * dx + j, gy = ny + k * dy + j;
                clear = ClearAround(gx, gy, 1.5f) && SightCount(gx, gy) >= 2;
            }
        if (!step(clear, "clear ground in the seer's sight for the horseman")) return;
        const uint32_t horseman = PlaceUnit(enemy, kHorsemanClass, gx, gy, true);
        GE3DPoint h;
        if (!step(horseman != 0 && SeerAt(horseman, h), "an enemy horseman placed")) return;
        if (!aimPower(kFireNode, "the fire")) return;
        const GE3DPoint horsemanAt(h.GetX(), h.GetY(), h.GetZ() + 0.6f);
        if (!step(ScrollToward(hands, h, 40.0f) && pointAt(horsemanAt, kMayCastPointer, overHorseman),
                  "the horseman in view"))
            return;
        if (overHorseman != kMayCastPointer) {
            const WorldRead read;
            const ZVCalamityClass* c = ZVCalamityManager::GetSingleton().GetCalamityClass(kFire);
            const auto* su = dynamic_cast<const ZVComplexUnit*>(gWorld.GetUnit(seer));
            const auto* tu = dynamic_cast<const ZVComplexUnit*>(gWorld.GetUnit(horseman));
            if (c != nullptr && su != nullptr && tu != nullptr)
                refusal = "the fire's check answers " +
                          std::to_string(c->CanCast(su, tu->GetTileX(), tu->GetTileY(), true, true, true, tu, nullptr)) +
                          ", the seer's mana " + std::to_string(su->mAbilityPoints) + ", seen " +
                          std::to_string(SightCount(tu->GetTileX(), tu->GetTileY())) + ", relation " +
                          std::to_string(dynamic_cast<const ZVPlayer*>(su->GetOwner())
                                             ->MatchesRelation(dynamic_cast<const ZVPlayer*>(tu->GetOwner()),
                                                               c->mTargetRelation)) +
                          ", valid " +
                          std::to_string(dynamic_cast<const ZVUnitCalamityClass*>(c) != nullptr &&
                                         dynamic_cast<const ZVUnitCalamityClass*>(c)->IsValidTarget(su, tu)) +
                          ", hp " + std::to_string(tu->mHitPoints) + ", complete " +
                          std::to_string(su->mConstructionComplete);
            hands.Key(SDL_SCANCODE_ESCAPE);
            return;
        }
        horsemanBefore = HitPoints(horseman);
        float px = 0, py = 0;
        if (!step(InTheView(horsemanAt, px, py) && hands.Click(px, py), "the horseman clicked to cast")) return;
        fireStarted = WaitFor(30, [&] { return CarriesIcon(horseman, kFire); });
        if (!step(fireStarted, "the fire started on the horseman")) return;
        for (int attempt = 0; attempt < 5 && !LooksAt(horseman) && CarriesIcon(horseman, kFire); ++attempt) {
            if (InTheView(horsemanAt, px, py)) hands.Click(px, py);
            WaitFor(2, [&] { return LooksAt(horseman) || !CarriesIcon(horseman, kFire); });
        }
        WaitFor(10, [&] {
            fireIconShown = fireIconShown || (LooksAt(horseman) && StatusBoxShowsIcon(kFire));
            return fireIconShown || !CarriesIcon(horseman, kFire);
        });
        seenFire = Seen(horseman, kFire);
        WaitFor(30, [&] { return (horsemanAfter = HitPoints(horseman)) < horsemanBefore; });
        hands.Key(SDL_SCANCODE_ESCAPE);
    });
    const std::string log = profile + "/program-log.txt";
    const int result = RunStagedProgram(game, log, 240, stop, driver);
    EXPECT_EQ(result, 0);
    ASSERT_EQ(failure, "") << "the panel showed:" << shown << "\n" << refusal << "\n" << ReadAll(log);
    EXPECT_EQ(aiming, kzvModeCalamity);
    EXPECT_EQ(overEnemy, kMayCastPointer) << "the pointer over the enemy; " << refusal;
    EXPECT_EQ(overGround, kRefusedPointer) << "the pointer over bare ground; " << groundNear;
    EXPECT_EQ(overHorseman, kMayCastPointer) << "the fire's pointer over the horseman; " << refusal;
    EXPECT_TRUE(smiteStarted) << "the smite clicked on the villager did not start";
    EXPECT_TRUE(smiteIconShown) << "the villager looked at while the smite charged showed no smite icon: " << seenSmite;
    EXPECT_LT(villagerAfter, villagerBefore) << "the smite does not strike the villager";
    EXPECT_TRUE(fireStarted);
    EXPECT_TRUE(fireIconShown) << "the burning horseman looked at showed no fire icon on its status box: " << seenFire;
    EXPECT_LT(horsemanAfter, horsemanBefore) << "the fire does not burn the horseman";
    std::filesystem::remove_all(profile);
}

// A spearman of the player beside the captain stands in his aura: clicked,
// its status box shows the aura's icon among its effects.
TEST_F(CalamityOnScreen, ASpearmanBesideTheCaptainShowsTheHerosAuraOnItsStatusBox)
{
    std::string failure;
    bool carries = false, selected = false, shownOnBox = false;
    std::vector<char> shot;
    std::atomic<bool> stop{false};
    std::thread driver([&] {
        Player hands;
        const StepLog step{failure};
        const QuitWhenDone quit;
        if (!EnterDefaultGame(hands, step)) return;
        GE3DPoint town;
        if (!step(WaitFor(20, [&] { return TownCentre(town); }), "the town centre")) return;
        const int32_t width = gWorld.GetMap() != nullptr ? int32_t(gWorld.GetMap()->GetWidth()) : 0;
        const int32_t dx = town.GetX() < float(width / 2) ? 1 : -1, dy = town.GetY() < float(width / 2) ? 1 : -1;
        // Clear ground out from the town for the two, three tiles apart.
        int32_t cx = 0, cy = 0;
        bool clear = false;
        for (int32_t k = 9; k <= 14 && !clear; ++k) {
            cx = int32_t(town.GetX()) + k * dx, cy = int32_t(town.GetY()) + k * dy;
            clear = ClearAround(cx, cy, 1.5f) && ClearAround(cx + 3 * dx, cy, 1.5f);
        }
        if (!step(clear, "clear ground for the captain and the spearman")) return;
        RTSPlayer* local = gWorld.GetPlayer(gWorld.mLocalPlayer);
        const uint32_t captain = PlaceUnit(local, kCaptainClass, cx, cy, true);
        const uint32_t spearman = PlaceUnit(local, kSpearmanClass, cx + 3 * dx, cy, true);
        if (!step(captain != 0 && spearman != 0, "the captain and a spearman placed")) return;
        carries = WaitFor(20, [&] { return CarriesAreaEffectIcon(spearman, kHeroAura); });
        if (!step(carries, "the spearman in the captain's aura")) return;
        GE3DPoint at;
        // The view drawn out first (fewer steps of scrolling on a slow
        // machine), then the spearman brought to the middle of it.
        HoldKey(hands, SDL_SCANCODE_LEFTBRACKET, 2000);
        std::string where = "the spearman in view";
        const bool inView = SeerAt(spearman, at) && ScrollToward(hands, at) && ScrollToward(hands, at, 40.0f);
        if (!inView) {
            float x = 0, y = 0;
            const bool seen = InTheView(at, x, y);
            where += ": it stands at " + std::to_string(at.GetX()) + "," + std::to_string(at.GetY()) + ", drawn at " +
                     std::to_string(x) + "," + std::to_string(y) + (seen ? "" : ", out of the view");
        }
        if (!step(inView, where.c_str())) return;
        for (int attempt = 0; attempt < 6 && !selected; ++attempt) {
            float x = 0, y = 0;
            // Its body, pointed at where it is drawn now.
            if (SeerAt(spearman, at) &&
                InTheView(GE3DPoint(at.GetX(), at.GetY(), at.GetZ() + (attempt % 2 == 0 ? 0.5f : 0.8f)), x, y))
                hands.Click(x, y);
            selected = WaitFor(3, [&] { return Selected(spearman); });
        }
        if (!step(selected, "the spearman selected")) return;
        shownOnBox = WaitFor(10, [&] { return StatusBoxShowsIcon(0, kHeroAura); });
        ShotsInto(profile);
        shot = Screenshot(profile, 0);
        hands.Key(SDL_SCANCODE_ESCAPE);
    });
    const std::string log = profile + "/program-log.txt";
    const int result = RunStagedProgram(game, log, 120, stop, driver);
    EXPECT_EQ(result, 0);
    ASSERT_EQ(failure, "") << ReadAll(log);
    EXPECT_TRUE(carries);
    EXPECT_TRUE(shownOnBox) << "the selected spearman's status box shows no aura icon";
    EXPECT_FALSE(shot.empty()) << "no screenshot of the status box";
    if (const char* keep = std::getenv("ZV_CALAMITY_SHOTS"); keep != nullptr && !shot.empty()) {
        std::filesystem::create_directories(keep);
        std::ofstream(std::string(keep) + "/aura.bmp", std::ios::binary).write(shot.data(), std::streamsize(shot.size()));
    }
    std::filesystem::remove_all(profile);
}

} // namespace
