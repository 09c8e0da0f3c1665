// The media the players of the current game use: gathered before a load
// replaces the game and let go of after it.

#include "halvenmoor/tables/ZVMedia.h"
#include "halvenmoor/unitclasses/ZVUnitClass.h"
#include "halvenmoor/units/ZVUnit.h"
#include "halvenmoor/players/RTSPlayer.h"
#include "halvenmoor/world/ZVWorld.h"

void ZVWorld::CollectMediaUsage(std::vector<ZVMediaUsage>& usage)
{
    // Stays set after this method returns; ReleaseMediaUsage clears it, so the two calls belong
    // together.
    mCollectingMedia = 1;
    for (uint32_t i = 0; i < GetPlayerCount() && i < krtsPlayerTableSize; ++i) {
        // The entry is added before the null check, so an empty slot still gets one: with slot 1
        // empty, player 2 is still at index 2, provided the list came in empty.
        ZVMediaUsage& entry = usage.emplace_back();
        const RTSPlayer* player = GetPlayer(i);
        if (player == nullptr) continue;
        for (RTSUnit* unit = player->GetFirstUnit(); unit != nullptr; unit = unit->GetNextInPlayer()) {
            const auto* simple = dynamic_cast<const ZVUnit*>(unit);
            const ZVUnitClass* unitClass = simple != nullptr ? simple->GetClass() : nullptr;
            if (unitClass == nullptr) continue;
            // Zero is a valid number here; negative ones are skipped.
            if (unitClass->mGraphicEffect >= 0) entry.mGraphicEffects.insert(unitClass->mGraphicEffect);
            if (unitClass->mButton >= 0) entry.mButtons.insert(unitClass->mButton);
        }
        if (sPlayerMediaUsage != nullptr) sPlayerMediaUsage(*player, entry);
    }
}

void ZVWorld::ReleaseMediaUsage(std::vector<ZVMediaUsage>& usage)
{
    // Each entry must release its media before clear() destroys the list that names them.
    for (ZVMediaUsage& entry : usage) entry.Release();
    usage.clear();
    mCollectingMedia = 0;
}
