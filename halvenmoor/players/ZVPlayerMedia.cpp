// Giving back the media of unit classes the player holds, and its preload
// lists.

#include <algorithm>
#include <cstdio>
#include <string>

#include "halvenmoor/players/ZVPlayer.h"
#include "halvenmoor/tables/ZVButtonMedia.h"
#include "halvenmoor/tables/ZVMedia.h"
#include "halvenmoor/players/ZVClassMediaRequests.h"
#include "halvenmoor/players/ZVTechTables.h"
#include "halvenmoor/players/ZVTechTree.h"
#include "halvenmoor/players/ZVTechnologyEffects.h"
#include "halvenmoor/unitclasses/ZVUnitClass.h"
#include "halvenmoor/unitclasses/ZVUnitClassTable.h"
#include "halvenmoor/unitclasses/ZVUnitClassUpgrade.h"
#include "halvenmoor/units/ZVUnit.h"
#include "halvenmoor/world/ZVWorld.h"

namespace {

// What the upgraded values ask of their player while its media come and
// go: the media of the classes they refer to, graphic effects and buttons.
class UpgradeOwner : public ZVUpgradePlayer {
public:
    // Borrows the player and owns nothing. The methods below make one on the stack for a single
    // call, so an upgrade must not keep a pointer to it after the call returns.
    explicit UpgradeOwner(ZVPlayer& player) : mPlayer(player) {}
    int32_t GetPlayerNumber() const override { return int32_t(mPlayer.GetPlayerNumber()); }
    bool IsLocalPlayer() const override { return mPlayer.IsLocalPlayer(); }
    bool IsHuman() const override { return mPlayer.IsHuman(); }
    bool HasTechTree() const override { return mPlayer.GetTechTree() != nullptr; }
    // Goes back through the player's own method, so a class that an upgraded value refers to
    // brings its alternative class along. The release below takes the same way back and covers
    // both classes too.
    void AcquireUnitClassMedia(int32_t unitClass) override { mPlayer.AcquireUnitClassMedia(unitClass); }
    void ReleaseUnitClassMedia(int32_t unitClass) override { mPlayer.ReleaseUnitClassMedia(unitClass); }
    void AcquireGraphicEffect(int32_t effect) override
    {
        // A negative number means no effect. The test has to come before the cast, since
        // size_t(-1) would be a huge index.
        if (effect >= 0) ZVGraphicEffectUses::Load(size_t(effect), false);
    }
    void ReleaseGraphicEffect(int32_t effect) override
    {
        if (effect >= 0) ZVGraphicEffectUses::Unload(size_t(effect));
    }
    void AcquireButton(int32_t button) override
    {
        // A negative button, or one without a media record, is passed over silently, here and in
        // the release below.
        if (ZVButtonObjectMedia* media = button >= 0 ? ZVButtonObjectMedia::Get(size_t(button)) : nullptr)
            media->LoadTextures();
    }
    void ReleaseButton(int32_t button) override
    {
        if (ZVButtonObjectMedia* media = button >= 0 ? ZVButtonObjectMedia::Get(size_t(button)) : nullptr)
            media->UnloadTextures();
    }

private:
    ZVPlayer& mPlayer;
};

// What an upgrade slot asks of its player: besides the above, the item's
// node in the player's tree, and the effects of the item's research event
// put on (or taken off) the one class that holds the slot.
class SlotOwner : public UpgradeOwner {
public:
    // The base class keeps its player private, so the slot methods hold a second reference to the
    // same player.
    explicit SlotOwner(ZVPlayer& player) : UpgradeOwner(player), mSlotPlayer(player) {}
    bool GetTechNode(int32_t id, int32_t& kind, int32_t& effectCode) const override
    {
        // Both results are zeroed first, so a caller that gets false, for want of a tree or a
        // node, reads 0 and 0 and not leftovers.
        kind = effectCode = 0;
        const ZVTechTree* tree = mSlotPlayer.mTechTree.get();
        const ZVTechTreeNode* node = tree != nullptr ? tree->GetNode(id) : nullptr;
        if (node == nullptr) return false;
        kind = node->Data().mKind;
        effectCode = node->Data().mSubKind;
        return true;
    }
    // Follows the item to its node, the node to its research event and the event to its list of
    // effects, then applies or undoes them one by one. Passing the address of unitClass narrows
    // them to the class that holds the slot; other classes do not gain from it.
    void ApplyNodeEffects(int32_t id, int32_t unitClass, bool set) override
    {
        const ZVTechTree* tree = mSlotPlayer.mTechTree.get();
        const ZVTechTreeNode* node = tree != nullptr ? tree->GetNode(id) : nullptr;
        if (node == nullptr) return;
        const int32_t event = node->Data().mResearchEvent;
        ZVEvent list;
        // Event numbers start at 1, so 0 or less means the node has no event. An event that the
        // table cannot give also ends the call with nothing applied.
        if (event < 1 || !gTechTables.GetEvent(size_t(event), list)) return;
        const uint32_t number = mSlotPlayer.GetPlayerNumber();
        for (uint32_t effect : list.mEffects) {
            // Numbers from kzvEffectCount up are not effects; they are skipped and the rest of the
            // list still runs.
            if (effect >= kzvEffectCount) continue;
            if (set)
                ZVTechnologyEffects::ApplyEffect(int32_t(effect), number, id, &mSlotPlayer, nullptr, &unitClass, true);
            else
                ZVTechnologyEffects::UndoEffect(int32_t(effect), number, id, &mSlotPlayer, nullptr, &unitClass);
        }
    }

private:
    ZVPlayer& mSlotPlayer;
};

// The option mask of a class's media taken for a player: everything.
constexpr uint32_t kAllMedia = 127;

// The format must take a string and then an int, in that order: the class name, or its number
// where the class is unknown, and the player number. Text over 511 characters is cut by snprintf;
// the line break is added afterwards, so it survives the cut. The message is only stored in
// mWarnings here.
void Warn(ZVPlayer& player, int32_t unitClass, const char* format)
{
    const ZVUnitClass* c = ZVGetUnitClass(unitClass);
    const std::string name = c != nullptr ? std::string(static_cast<const char*>(c->GetName())) : std::to_string(unitClass);
    char text[512];
    std::snprintf(text, sizeof text, format, name.c_str(), int(player.GetPlayerNumber()));
    player.mWarnings.emplace_back((std::string(text) + "\n").c_str());
}

} // namespace

// Activates the class's upgraded values with the full option mask, then those of its alternative
// class if it has one. ReleaseUnitClassMedia gives back the same pair, so calls to the two should
// be matched.
void ZVPlayer::AcquireUnitClassMedia(int32_t unitClass)
{
    ZVUnitClassUpgrade* upgrade = GetUnitClassUpgrade(unitClass);
    if (unitClass > kzvMaxUnitClassId || upgrade == nullptr) return;
    UpgradeOwner owner(*this);
    upgrade->Activate(owner, kAllMedia);
    const ZVUnitClass* c = ZVGetUnitClass(unitClass);
    if (c != nullptr && c->mAlternativeClass != nullptr)
        if (ZVUnitClassUpgrade* linked = GetUnitClassUpgrade(c->mAlternativeClass->mId)) linked->Activate(owner, kAllMedia);
}

// Data is counted apart from media (GetDataCount against GetMediaCount) and taken for the class
// alone, without its alternative. It is given back with ReleaseUnitClassData.
void ZVPlayer::AcquireUnitClassData(int32_t unitClass)
{
    ZVUnitClassUpgrade* upgrade = GetUnitClassUpgrade(unitClass);
    if (unitClass > kzvMaxUnitClassId || upgrade == nullptr) return;
    UpgradeOwner owner(*this);
    upgrade->AcquireData(owner);
}

// The owner goes along because the effect's media are loaded and unloaded through it. An id above
// kzvMaxUnitClassId is not looked up, and a class without upgraded values is left alone without a
// word.
void ZVPlayer::ApplyUpgradeValueA(int32_t unitClass, int32_t value)
{
    ZVUnitClassUpgrade* upgrade = unitClass <= kzvMaxUnitClassId ? GetUnitClassUpgrade(unitClass) : nullptr;
    if (upgrade == nullptr) return;
    UpgradeOwner owner(*this);
    upgrade->SetGraphicEffect(owner, value);
}

void ZVPlayer::ApplyUpgradeValueB(int32_t unitClass, int32_t value)
{
    ZVUnitClassUpgrade* upgrade = unitClass <= kzvMaxUnitClassId ? GetUnitClassUpgrade(unitClass) : nullptr;
    if (upgrade == nullptr) return;
    UpgradeOwner owner(*this);
    upgrade->SetButton(owner, value);
}

// With a unit the slot is set through that unit; without one it is applied to the class's values.
// Both ways need a SlotOwner, not the plain one, because filling a slot can ask for the
// technology's node and its effects.
void ZVPlayer::SetClassMedal(int32_t unitClass, int32_t slot, int32_t technology, ZVUnit* unit)
{
    ZVUnitClassUpgrade* upgrade = unitClass <= kzvMaxUnitClassId ? GetUnitClassUpgrade(unitClass) : nullptr;
    if (upgrade == nullptr) return;
    SlotOwner owner(*this);
    if (unit != nullptr) upgrade->SetUpgradeSlot(*unit, owner, slot, technology);
    else upgrade->ApplyUpgradeSlot(owner, slot, technology);
}

bool ZVPlayer::ApplyClassGraphicEffect(int32_t unitClass, int32_t effect)
{
    // ApplyUpgradeValueA reports nothing, so its conditions are tested here first to tell the
    // caller whether the class could take the value.
    if (unitClass > kzvMaxUnitClassId || GetUnitClassUpgrade(unitClass) == nullptr) return false;
    ApplyUpgradeValueA(unitClass, effect);
    return true;
}

bool ZVPlayer::ApplyClassButton(int32_t unitClass, int32_t button)
{
    if (unitClass > kzvMaxUnitClassId || GetUnitClassUpgrade(unitClass) == nullptr) return false;
    ApplyUpgradeValueB(unitClass, button);
    return true;
}

void ZVPlayer::AddClassMediaToPreload(int32_t unitClass, ZVMediaUsage& set)
{
    ZVUnitClassUpgrade* upgrade = unitClass <= kzvMaxUnitClassId ? GetUnitClassUpgrade(unitClass) : nullptr;
    if (upgrade == nullptr) return;
    UpgradeOwner owner(*this);
    upgrade->AddMediaToPreload(owner, set);
}

// Takes the same path as the method above but asks for the media of the class's abilities;
// CollectMediaNeeds calls both for a unit's class.
void ZVPlayer::AddClassAbilityMediaToPreload(int32_t unitClass, ZVMediaUsage& set)
{
    ZVUnitClassUpgrade* upgrade = unitClass <= kzvMaxUnitClassId ? GetUnitClassUpgrade(unitClass) : nullptr;
    if (upgrade == nullptr) return;
    UpgradeOwner owner(*this);
    upgrade->AddAbilityMediaToPreload(owner, set);
}

// Works in two passes: the classes of the player's units first fill the set, then what the set
// lists is loaded kind by kind. Entries the caller had already put in the set are loaded along
// with them.
void ZVPlayer::CollectMediaNeeds(ZVMediaUsage& set)
{
    for (RTSUnit* unit = GetFirstUnit(); unit != nullptr; unit = unit->GetNextInPlayer()) {
        const auto* simple = dynamic_cast<const ZVUnit*>(unit);
        const ZVUnitClass* c = simple != nullptr ? simple->GetClass() : nullptr;
        if (c == nullptr) continue;
        AddClassMediaToPreload(c->mId, set);
        AddClassAbilityMediaToPreload(c->mId, set);
    }
    // The hook may be unset; the area effects are then left out and the other kinds are still
    // loaded.
    if (gPlayerServices.mCallTemplateHook)
        for (int32_t id : set.mAreaEffects) gPlayerServices.mCallTemplateHook(id);
    for (int32_t id : set.mGraphicEffects) ZVGraphicEffectUses::Load(size_t(id), false);
    for (int32_t id : set.mSoundObjects)
        if (ZVSoundObjectMedia* sound = ZVSoundObjectMedia::Get(size_t(id))) sound->Load();
    for (int32_t id : set.mButtons)
        if (ZVButtonObjectMedia* button = ZVButtonObjectMedia::Get(size_t(id))) button->LoadTextures();
    for (int32_t id : set.mGraphicObjects)
        if (ZVGraphicObjectMedia* object = ZVGraphicObjectMedia::Get(size_t(id))) object->Load();
}

void ZVPlayer::ReleaseMediaSet(ZVMediaUsage& set)
{
    // The mark goes on before Release runs, whatever it was when the caller passed the set in.
    set.mHeld = true;
    set.Release();
}

void ZVPlayer::ReapplyUnitClassUpgrades()
{
    // One owner serves the whole pass. It is a SlotOwner because reapplied slots may look up tech
    // nodes and put their effects on again.
    SlotOwner owner(*this);
    for (int32_t id = 0; id <= kzvMaxUnitClassId; ++id)
        if (ZVUnitClassUpgrade* upgrade = GetUnitClassUpgrade(id)) upgrade->ReapplyLoadedSlots(owner);
}

bool ZVPlayer::RemoveMedia(int32_t kind, int32_t id)
{
    // Kind and id must both match, and only the first match goes. A pair kept twice therefore
    // needs two calls, and a further one returns false.
    const auto at = std::find(mKeptMedia.begin(), mKeptMedia.end(), std::pair<int32_t, int32_t>(kind, id));
    if (at == mKeptMedia.end()) return false;
    mKeptMedia.erase(at);
    return true;
}

// Returns the upgrade's own answer, or false when the class has no upgraded values for this
// player.
bool ZVPlayer::SetClassAbilitySlot(int32_t unitClass, int32_t slot, int32_t node)
{
    ZVUnitClassUpgrade* upgrade = GetUnitClassUpgrade(unitClass);
    if (upgrade == nullptr) return false;
    UpgradeOwner owner(*this);
    return upgrade->SetAbilitySlot(owner, slot, node);
}

void ZVPlayer::ReleaseUnitClassMedia(int32_t unitClass)
{
    UpgradeOwner owner(*this);
    auto release = [&](int32_t id) {
        ZVUnitClassUpgrade* upgrade = GetUnitClassUpgrade(id);
        // Deactivate runs only while the count is above zero, so a release with no acquire behind
        // it changes nothing. The class and its alternative are tested separately, as their counts
        // can differ.
        if (upgrade != nullptr && upgrade->GetMediaCount() > 0) upgrade->Deactivate(owner);
    };
    if (unitClass < 0 || unitClass > kzvMaxUnitClassId || GetUnitClassUpgrade(unitClass) == nullptr) return;
    release(unitClass);
    const ZVUnitClass* c = ZVGetUnitClass(unitClass);
    if (c != nullptr && c->mAlternativeClass != nullptr) release(c->mAlternativeClass->mId);
}

void ZVPlayer::ReleaseUnitClassData(int32_t unitClass)
{
    UpgradeOwner owner(*this);
    ZVUnitClassUpgrade* upgrade = unitClass >= 0 && unitClass <= kzvMaxUnitClassId ? GetUnitClassUpgrade(unitClass) : nullptr;
    // The same guard as for media, on the data count: a surplus release is ignored.
    if (upgrade != nullptr && upgrade->GetDataCount() > 0) upgrade->ReleaseData(owner);
}

// Lets go of one group per call, the oldest or the newest by position, and does nothing when none
// is left.
void ZVPlayer::ReleasePreloadGroups(bool fromFront)
{
    if (mPreloadGroups.empty()) return;
    // The ids are walked from a copy, so the loop does not depend on the stored group while
    // classes are being released.
    const std::vector<int32_t> group = fromFront ? mPreloadGroups.front() : mPreloadGroups.back();
    for (int32_t id : group) {
        // While the world runs, the unloading is only requested. While it is being cleared, media
        // and data are released on the spot.
        if (gWorld.mClearing == 0) {
            ZVRequestClassMediaUnload(GetPlayerNumber(), uint32_t(id));
        } else {
            ReleaseUnitClassMedia(id);
            ReleaseUnitClassData(id);
        }
    }
    if (fromFront)
        mPreloadGroups.erase(mPreloadGroups.begin());
    else
        mPreloadGroups.pop_back();
}

void ZVPlayer::ReplacePreloadedUnitClass(int32_t oldClass, int32_t newClass)
{
    if (oldClass == newClass) return;
    for (std::vector<int32_t>& group : mPreloadGroups)
        for (int32_t& id : group) {
            // One unload and one load are requested for every entry found, so the requests match
            // the entries. With groups {5, 7} and {5}, replacing 5 by 9 asks twice for each and
            // leaves {9, 7} and {9}.
            if (id != oldClass) continue;
            ZVRequestClassMediaUnload(GetPlayerNumber(), uint32_t(oldClass));
            ZVRequestClassMediaLoad(GetPlayerNumber(), uint32_t(newClass), false);
            id = newClass;
        }
}

void ZVPlayer::CheckUnitClassPreloaded(int32_t unitClass)
{
    const ZVUnitClassUpgrade* upgrade = GetUnitClassUpgrade(unitClass);
    // A count of 0 means nobody has acquired the class's media yet. This only records a warning;
    // it loads nothing. A class without upgraded values gives no warning.
    if (upgrade != nullptr && upgrade->GetMediaCount() == 0)
        Warn(*this, unitClass, "The unit %s might not have been preloaded for player %d - have a programmer verify this.");
}

void ZVPlayer::CheckUnitClassButtonsPreloaded(int32_t unitClass)
{
    const ZVUnitClassUpgrade* upgrade = GetUnitClassUpgrade(unitClass);
    if (upgrade != nullptr && upgrade->GetDataCount() == 0)
        Warn(*this, unitClass,
             "The unit %s BUTTONS might not have been preloaded for player %d - have a programmer verify this.");
}

ZVClassMediaRequests& ZVGetClassMediaRequests()
{
    // Built on the first call and shared by all callers, so requests from different players end up
    // in the same object.
    static ZVClassMediaRequests requests;
    return requests;
}
