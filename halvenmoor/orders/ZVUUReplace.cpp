#include "halvenmoor/orders/ZVUUReplace.h"

#include <utility>
#include <vector>

#include "halvenmoor/orders/ZVUUCreation.h"
#include "halvenmoor/players/ZVPlayer.h"
#include "halvenmoor/unitclasses/ZVUnitClass.h"
#include "halvenmoor/units/ZVComplexUnit.h"
#include "halvenmoor/world/ZVWorld.h"

ZVComplexUnit* ZVUUReplaceUnit(ZVComplexUnit* old, uint32_t playerNumber, ZVUnitClass* newClass)
{
    if (old == nullptr || newClass == nullptr || old->GetIsQueuedForRemoval()) return nullptr;
    RTSPlayer* oldOwner = old->GetOwner();
    if (oldOwner == nullptr) return nullptr;
    RTSPlayer* owner = oldOwner->GetPlayerNumber() == playerNumber
                           ? oldOwner
                           : (playerNumber <= krtsMaxPlayerIndex ? gWorld.FindPlayerByNumber(int8_t(playerNumber))
                                                                 : nullptr);
    if (owner == nullptr) return nullptr;
    old->Reference();
    GE3DPoint at;
    old->GetPosition(at);
    ZVComplexUnit* made = ZVUUPlaceNewUnit(*newClass, at, old->mOrientation.GetYaw(), owner);
    if (made == nullptr) {
        old->ReleaseReference();
        return nullptr;
    }
    made->TakeOverUnit(old, 0);
    // Hit points follow in proportion to the new maximum; a living unit
    // keeps at least one.
    if (old->mHitPoints > 0) {
        const int32_t carried =
            ZVComplexUnit::ScaleToMaximum(old->mHitPoints, old->GetMaxHitPoints(), made->GetMaxHitPoints());
        made->mHitPoints = carried > 0 ? carried : 1;
    }
    made->RevealAtOwnTile();
    gWorld.QueueNewUnit(*made, old);
    gWorld.ProcessNewUnits();
    oldOwner->QueueUnitRemoval(*old, false);
    if (auto* player = dynamic_cast<ZVPlayer*>(owner)) player->OnUnitsReplaced({{old, made}});
    old->ReleaseReference();
    return made;
}
