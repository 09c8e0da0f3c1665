// Giving back the media of unit classes the player holds, and its preload
// lists.

#include <cstdio>
#include <string>

#include "halvenmoor/players/ZVPlayer.h"
#include "halvenmoor/shell/ZVDataPreLoading.h"
#include "halvenmoor/unitclasses/ZVUnitClass.h"
#include "halvenmoor/unitclasses/ZVUnitClassTable.h"
#include "halvenmoor/unitclasses/ZVUnitClassUpgrade.h"
#include "halvenmoor/world/ZVWorld.h"

namespace {

// What the upgraded values ask of their player while they let go.
class UpgradeOwner : public ZVUpgradePlayer {
public:
    explicit UpgradeOwner(const ZVPlayer& player) : mPlayer(player) {}
    int32_t GetPlayerNumber() const override { return int32_t(mPlayer.GetPlayerNumber()); }
    bool IsLocalPlayer() const override { return mPlayer.IsLocalPlayer(); }

private:
    const ZVPlayer& mPlayer;
};

void Warn(ZVPlayer& player, int32_t unitClass, const char* format)
{
    const ZVUnitClass* c = ZVGetUnitClass(unitClass);
    const std::string name = c != nullptr ? std::string(static_cast<const char*>(c->GetName())) : std::to_string(unitClass);
    char text[512];
    std::snprintf(text, sizeof text, format, name.c_str(), int(player.GetPlayerNumber()));
    player.mWarnings.emplace_back((std::string(text) + "\n").c_str());
}

} // namespace

void ZVPlayer::ReleaseUnitClassMedia(int32_t unitClass)
{
    UpgradeOwner owner(*this);
    auto release = [&](int32_t id) {
        ZVUnitClassUpgrade* upgrade = GetUnitClassUpgrade(id);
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
    if (upgrade != nullptr && upgrade->GetDataCount() > 0) upgrade->ReleaseData(owner);
}

void ZVPlayer::ReleasePreloadGroups(bool fromFront)
{
    if (mPreloadGroups.empty()) return;
    const std::vector<int32_t> group = fromFront ? mPreloadGroups.front() : mPreloadGroups.back();
    for (int32_t id : group) {
        if (gWorld.mClearing == 0) {
            if (gDataPreLoading != nullptr) gDataPreLoading->PostUnloadUnitClass(GetPlayerNumber(), uint32_t(id));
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
            if (id != oldClass) continue;
            if (gDataPreLoading != nullptr) {
                gDataPreLoading->PostUnloadUnitClass(GetPlayerNumber(), uint32_t(oldClass));
                gDataPreLoading->PostLoadUnitClass(GetPlayerNumber(), uint32_t(newClass), false);
            }
            id = newClass;
        }
}

void ZVPlayer::CheckUnitClassPreloaded(int32_t unitClass)
{
    const ZVUnitClassUpgrade* upgrade = GetUnitClassUpgrade(unitClass);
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
