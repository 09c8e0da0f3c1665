// The class's civilisation stand-ins, the class lists gathered through a
// screen, the preload notes of what a player will load, and the unlinking
// of the class table at shutdown.

#include "halvenmoor/orders/ZVGathererScreens.h"
#include "halvenmoor/tables/ZVButtonMedia.h"
#include "halvenmoor/tables/ZVMedia.h"
#include "halvenmoor/unitclasses/ZVUnitClass.h"
#include "halvenmoor/unitclasses/ZVUnitClassTable.h"
#include "halvenmoor/unitclasses/ZVUnitClassUpgrade.h"

namespace {

// The same classes AcquireMediaForPlayer takes for a player.
constexpr int32_t kCategory1Class = 240;
constexpr int32_t kFlag55Classes[] = {1601, 1602, 1603, 1604, 1597, 1598, 1599, 1600};
constexpr int32_t kCalamityItem = 5;
constexpr int32_t kFirstCivilization = 1;
constexpr int32_t kLastCivilization = 11;

} // namespace

ZVUnitClass* ZVUnitClass::GetClassForCivilization(int32_t civilization) const
{
    // Both numbers are cast to size_t below, so negatives must be turned away here. Civilizations
    // 0 and 12 give null, while 11 reads mValues[11].
    if (mCivSpecificDefinition < 0 || civilization < kFirstCivilization || civilization > kLastCivilization)
        return nullptr;
    ZVCivSpecificUnitDefinesEntry entry;
    if (!ZVGetUnitClassSources().GetCivDefine(size_t(mCivSpecificDefinition), entry)) return nullptr;
    return ZVGetUnitClass(entry.mValues[size_t(civilization)]);
}

// Appends to ids without clearing it, so the return value is the number added by this call, not
// the size of the list.
int32_t ZVUnitClass::GatherClassIds(const ZVUnitClassGathererBaseScreen& screen, std::vector<int32_t>& ids)
{
    int32_t added = 0;
    for (const ZVUnitClass* c : gUnitClassTable) {
        if (c == nullptr || !screen.Test(*c)) continue;
        ids.push_back(c->mId);
        ++added;
    }
    return added;
}

void ZVUnitClass::AddCommandItemsToPreload(ZVUpgradePlayer& player, ZVClassPreloadSet& set) const
{
    if (!player.HasTechTree()) return;
    for (int32_t id : mCommandItemIds) {
        int32_t kind = 0;
        int32_t effect = 0;
        // Only the success of the lookup matters here; kind and effect are not used afterwards.
        if (!player.GetTechNode(id, kind, effect)) continue;
        // Button nodes are noted for human players only, but calamity nodes are noted for computer
        // players too.
        if (player.IsHuman()) set.mButtonNodes.insert(id);
        if (player.GetNodeObjectType(id) == kCalamityItem) set.mCalamityNodes.insert(id);
    }
}

void ZVUnitClass::AddRelatedClassesToPreload(ZVUpgradePlayer& player, ZVClassPreloadSet& set) const
{
    (void)player;
    if (IsBuildingOfCategory1()) set.mClassIds.insert(kCategory1Class);
    if (mClassFlags.Test(55))
        for (int32_t id : kFlag55Classes) set.mClassIds.insert(id);
    // Only the ids of direct links are noted; the links of those classes are not followed.
    for (const ZVUnitClass* link : {mProjectileClass, mCompletedClass, mAuxiliaryClass, mRemainsClass,
                                    mAlternativeClass})
        if (link != nullptr) set.mClassIds.insert(link->mId);
    // The test comes before the decrement, so three entries are visited as 2, 1, 0 and an empty
    // list is skipped. Entries must not be null.
    for (size_t i = mRelatedClasses.size(); i-- > 0;) set.mClassIds.insert(mRelatedClasses[i]->mId);
}

void ZVUnitClass::UnloadClassMedia() const
{
    // Index 0 is valid; a negative index means there is nothing to unload.
    if (mGraphicEffect >= 0) ZVGraphicEffectUses::Unload(size_t(mGraphicEffect));
    if (mButton >= 0)
        if (ZVButtonObjectMedia* button = ZVButtonObjectMedia::Get(size_t(mButton))) button->UnloadTextures();
}

void ZVUnitClass::UnlinkClass(int32_t id)
{
    if (id < 0 || id > kzvMaxUnitClassId) return;
    ZVUnitClass*& slot = gUnitClassTable[size_t(id)];
    if (ZVUnitClass* c = slot) {
        // A completed class and its foundation point at each other: these
        // links are dropped here so that the pair can go.
        for (ZVUnitClass** link : {&c->mPackUnpackClass, &c->mCompletedClass, &c->mFoundationClass}) {
            if (*link == nullptr) continue;
            // The link is cleared before the reference is dropped, so c never holds a pointer to a
            // class that may be gone.
            ZVUnitClass* other = *link;
            *link = nullptr;
            other->Dereference();
        }
        slot = nullptr;
        // The table's own reference goes last, because the loop above still works on the fields of
        // c.
        c->Dereference();
    }
    slot = nullptr;
}

void ZVUnitClass::UnlinkAllClasses()
{
    // If classes 10 and 20 point at each other, unlinking 10 leaves 20 in its slot, still holding
    // 10 until its own turn comes.
    for (int32_t id = 0; id <= kzvMaxUnitClassId; ++id) UnlinkClass(id);
}
