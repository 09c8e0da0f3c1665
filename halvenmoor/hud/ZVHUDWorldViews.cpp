/*
 * Points the HUD's service hooks at the live game: each hook is a lambda that looks up its objects
 * anew at each call and copies what it finds into a plain view struct. ZVInstallHUDWorldViews
 * wraps the sources in two getters, and the hooks capture those getters rather than object
 * pointers, so a new local player or selection shows up at the next call. Technology lookups go
 * through NodeOf, and a selected unit is reported as its position in the group through IndexOf.
 * When something is missing a hook returns early or skips a part, and the fields it did not reach
 * keep the values the caller passed in.
 */
#include "halvenmoor/hud/ZVHUDWorldViews.h"

#include <algorithm>
#include <vector>

#include "halvenmoor/calamities/ZVCalamityClass.h"
#include "halvenmoor/calamities/ZVCalamityManager.h"
#include "halvenmoor/hud/ZVHUDServices.h"
#include "halvenmoor/hud/ZVUICPortrait.h"
#include "halvenmoor/orders/ZVSelectedGroup.h"
#include "halvenmoor/players/ZVPlayer.h"
#include "halvenmoor/players/ZVPlayerServices.h"
#include "halvenmoor/players/ZVTechTree.h"
#include "halvenmoor/unitclasses/ZVUnitClass.h"
#include "halvenmoor/unitclasses/ZVUnitClassTable.h"
#include "halvenmoor/unitclasses/ZVUnitClassUpgrade.h"
#include "halvenmoor/units/ZVComplexUnit.h"
#include "halvenmoor/units/ZVUnit.h"

namespace {

constexpr int32_t kzvCalamityPowerSubKind = 41, kzvGlobalPowerKind = 8;

// Null covers four cases: the owner is null or no ZVPlayer, it has no tech tree, the tree has no
// node for the id, or the node has no data record. A non-null result therefore has mData set,
// which is why the hooks below read node->mData without testing it.
const ZVTechTreeNode* NodeOf(RTSPlayer* owner, int32_t id)
{
    auto* player = dynamic_cast<ZVPlayer*>(owner);
    ZVTechTree* tree = player != nullptr ? player->GetTechTree() : nullptr;
    const ZVTechTreeNode* node = tree != nullptr ? tree->GetNode(id) : nullptr;
    return node != nullptr && node->mData != nullptr ? node : nullptr;
}

// The button-table entry of a unit's picture: its owner's current stats of
// the class name it (an upgrade may change it), else the class itself.
int32_t PortraitButtonOf(const ZVUnit& unit)
{
    if (const ZVUnitClassUpgrade* stats = unit.GetStats()) return stats->mButton;
    // With neither stats nor class the index is -1.
    return unit.GetClass() != nullptr ? unit.GetClass()->mButton : -1;
}

// Compares pointers and gives the first matching slot, counting empty slots too. A null unit gives
// -1, so the result of a failed search in the group can be passed in directly.
int32_t IndexOf(const ZVSelectedGroup* selection, const ZVComplexUnit* unit)
{
    if (selection == nullptr || unit == nullptr) return -1;
    for (size_t i = 0; i < selection->GetUnitCount(); ++i)
        if (selection->GetUnit(i) == unit) return static_cast<int32_t>(i);
    return -1;
}

} // namespace

void ZVInstallHUDWorldViews(ZVHUDWorldSources sources)
{
    ZVHUDServices& s = ZVGetHUDServices();
    // An unset source reads as null; calling an empty std::function would throw
    // std::bad_function_call. The getter holds its own copy of the sources, so it stays usable
    // after this function has returned.
    auto player = [sources]() { return sources.localPlayer ? sources.localPlayer() : nullptr; };
    auto selection = [sources]() { return sources.selection ? sources.selection() : nullptr; };

    s.describeTechnology = [player](int32_t id, ZVHUDTechnologyView& out) {
        const ZVTechTreeNode* node = NodeOf(player(), id);
        if (node == nullptr) return;
        out.mExists = true;
        // The command code is unsigned: a sub-kind of -1 would turn into 4294967295, so negative
        // ones become 0.
        out.mCommandCode = node->mData->mSubKind >= 0 ? static_cast<uint32_t>(node->mData->mSubKind) : 0;
        out.mRecordKind = node->mData->mKind;
        out.mButtonIndex = node->mButtonIndex;
        // The record's two help texts (values 232 and 236 of its block); the
        // advanced one is used only where the record gives one.
        out.mHelpTextIds[0] = node->mData->mBlock232;
        out.mHelpTextIds[1] = node->mData->mBlock236;
        // The second id above is copied whatever its value; this flag tells whether it counts. An
        // id of 0 or -1 gives false.
        out.mAdvancedHelp = node->mData->mBlock236 > 0;
        out.mSpecialAction = node->mData->HasFlag(11);
        out.mFirstFlag = node->mData->HasFlag(0);
        const auto* local = dynamic_cast<const ZVPlayer*>(player());
        out.mPlayerEffectsActive = local != nullptr && local->mPlayerEffectCount != 0;
    };
    s.unitClassKind = [](uint32_t classId) {
        // Class id 0 means no class and is not looked up; it gives -1, as does an id without a
        // class.
        const ZVUnitClass* c = classId >= 1 ? ZVGetUnitClass(int32_t(classId)) : nullptr;
        return c != nullptr ? int32_t(c->mKind) : -1;
    };
    s.describeProductionNode = [player](int32_t id, ZVHUDProductionNode& out) {
        const ZVTechTreeNode* node = NodeOf(player(), id);
        if (node == nullptr) return;
        const ZVTechTreeNodeData& d = *node->mData;
        out.mExists = true;
        out.mId = d.mID;
        out.mKind = d.mKind;
        // Copied as it is, negative values included, unlike the command code in
        // describeTechnology.
        out.mActionIndex = d.mSubKind;
        out.mFlags = d.mFlags;
        out.mProducedClass = d.mUnitClass;
        // mProducedClass is already set here, so a node may name a class while mClassLoaded keeps
        // its default: that happens when the id is below 1 or the class is not found.
        if (const ZVUnitClass* c = d.mUnitClass >= 1 ? ZVGetUnitClass(d.mUnitClass) : nullptr) {
            out.mClassLoaded = true;
            out.mClassIsBuilding = c->IsBuilding();
            out.mClassKind = c->mKind;
        }
    };
    // The player's own research test: the price of the count, the limits
    // and the population room; the refusal's reason.
    s.canResearch = [player](int32_t id, uint32_t producer, uint32_t count, UWideString&, int32_t& reason) {
        auto* local = dynamic_cast<ZVPlayer*>(player());
        // Cleared first, so that a local player that is null or no ZVPlayer gives false with
        // reason 0 and not a value left from an earlier call.
        reason = 0;
        return local != nullptr && local->CanUseTechNode(id, int32_t(producer), int32_t(count), true, 3, false,
                                                         true, &reason, nullptr);
    };
    s.findUnitForCommand = [selection](uint32_t code) {
        const ZVSelectedGroup* group = selection();
        // -1 stands both for no selection and for a selection in which no unit was found.
        return group != nullptr ? IndexOf(group, group->FindUnitForCommand(code)) : -1;
    };
    s.findUnitForAbility = [selection](int32_t technologyId) {
        const ZVSelectedGroup* group = selection();
        return group != nullptr ? IndexOf(group, group->FindUnitForAbility(technologyId)) : -1;
    };
    s.describeSelection = [player, selection](int32_t technologyId, ZVHUDSelection& out) {
        RTSPlayer* local = player();
        out.mHasLocalPlayer = local != nullptr;
        // Number 0 is also given when there is no local player; mHasLocalPlayer tells the two
        // apart.
        out.mLocalPlayer = local != nullptr ? local->GetPlayerNumber() : 0;
        // A power's node (sub-kind 41) names its calamity: a caster needs
        // that calamity's mana; a node of kind 8 is the player's own power.
        if (const ZVTechTreeNode* node = technologyId != 0 ? NodeOf(local, technologyId) : nullptr;
            node != nullptr && node->Data().mSubKind == kzvCalamityPowerSubKind) {
            // The node's item value is the calamity's id. It is tested for a negative value before
            // the cast, since -1 as uint32_t would ask for class 4294967295.
            const int32_t id = node->Data().mItemValue;
            if (const ZVCalamityClass* c = id >= 0 ? ZVCalamityManager::GetSingleton().GetCalamityClass(uint32_t(id))
                                                   : nullptr)
                out.mCalamityCost = static_cast<float>(c->GetManaCost());
            // Set for a node of sub-kind 41 even if its calamity class was not found; other nodes
            // leave it at its default.
            out.mGlobalPower = node->Data().mKind == kzvGlobalPowerKind;
        }
        // Comes after the calamity part, so the mana cost and the global-power flag are filled
        // even when nothing is selected.
        const ZVSelectedGroup* group = selection();
        if (group == nullptr) return;
        for (size_t i = 0; i < group->GetUnitCount(); ++i) {
            const ZVComplexUnit* u = group->GetUnit(i);
            // Empty slots are left out, so mUnits can be shorter than the group's unit count.
            if (u == nullptr) continue;
            ZVHUDSelectedUnit m;
            m.mId = u->GetID();
            m.mFull = true;
            m.mTileX = u->GetTileX();
            m.mTileY = u->GetTileY();
            m.mCharge = static_cast<float>(u->mAbilityPoints);
            // Technology 0 means none is asked about, and then no unit can cast.
            m.mCanCast = technologyId != 0 && ZVSelectedGroup::CanUseTechnology(*u, technologyId);
            if (const ZVUnitClass* c = u->GetClass()) {
                m.mClassId = c->mId;
                m.mClassKind = c->mKind;
                m.mRallyBuilding = c->IsBuildingOfCategory1();
                // A converter's reach and the mana a conversion costs it
                // (the convert command asks for both).
                if (c->mConversionRate > 0.0f) {
                    // The range is the class's, while the cost is worked out for this very unit. A
                    // class with a conversion rate of 0 leaves both fields at their defaults.
                    m.mConversionRange = c->mRange;
                    m.mConversionCost = static_cast<float>(ZVUnitClass::GetCappedUpgradeValue(*u));
                }
            }
            out.mUnits.push_back(m);
        }
    };
    // The unit a portrait shows: which it is, whether it lives and is the
    // local player's, the picture of its class, what it produces and
    // whether its class may have that cancelled, and the improvement its
    // owner's class has under way.
    s.describePortrait = [player](RTSUnit* unit, ZVHUDPortraitView& out) {
        // A null unit, or one that is no ZVUnit, leaves the view untouched.
        const auto* u = dynamic_cast<const ZVUnit*>(unit);
        if (u == nullptr) return;
        out.mUnitId = u->GetID();
        out.mAlive = u->GetIsValid() && u->mHitPoints > 0;
        // The owner is tested for null first: without that, a unit with no owner would equal a
        // missing local player and count as local.
        out.mLocal = u->GetComplexUnit() != nullptr && u->GetOwner() != nullptr && u->GetOwner() == player();
        out.mButtonIndex = PortraitButtonOf(*u);
        const ZVUnitClass* c = u->GetClass();
        auto* owner = dynamic_cast<ZVPlayer*>(u->GetOwner());
        // The current stats: the unit's own, else its owner's of the class.
        const ZVUnitClassUpgrade* stats = u->GetStats();
        if (stats == nullptr && owner != nullptr && c != nullptr) stats = owner->GetUnitClassUpgrade(c->mId);
        // The count: the improvements the class has been given.
        if (stats != nullptr) out.mCount = uint32_t(std::max(0, stats->mImprovement.GetPoints()));
        if (c != nullptr) {
            out.mProductionTest = c->IsProductionBuilding();
            out.mNeedsConstruction = c->IsBuilding();
        }
        // What a full unit produces: the item, its time and the time left,
        // and the item's name (the class it makes, else the technology's).
        const ZVComplexUnit* full = u->GetComplexUnit();
        if (full != nullptr) out.mConstructionComplete = full->mConstructionComplete != 0;
        // With nothing in production the item, its times and its name keep their defaults.
        if (full != nullptr && full->mProductionItemId != kzvNoProduction) {
            out.mItem = full->mProductionItemId;
            out.mRemainingTime = float(full->mProductionTimeLeft);
            // The duration comes from the unit's owner's node, but the name below is looked up in
            // the local player's tree. If that tree lacks the item, the view still has the item id
            // and the remaining time, only no name.
            if (const ZVTechTreeNode* node = full->FindOwnerNode(full->mProductionItemId))
                out.mProductionTime = float(full->GetProductionTime(*node));
            if (const ZVTechTreeNode* node = NodeOf(player(), full->mProductionItemId)) {
                const ZVUnitClass* made = node->mData->mUnitClass >= 1 ? ZVGetUnitClass(node->mData->mUnitClass) : nullptr;
                out.mItemName = made != nullptr ? made->GetName() : ZVPlayerText(node->mData->mNameTextID);
            }
        }
        if (owner != nullptr && c != nullptr) {
            out.mLevel = ZVUICPortrait::GetClassImprovementLevel(*owner, c->mId);
            out.mPoints = ZVUICPortrait::GetClassImprovementPoints(*owner, c->mId);
            // mLevel serves as a category here: it is the argument of both GetLevel and
            // GetCategoryTextId. At 16 the flag and the name are not filled.
            if (out.mLevel != 16) {
                // Without stats the flag is false.
                out.mLevelValueIsOne = stats != nullptr && stats->mImprovement.GetLevel(out.mLevel) == 1;
                if (const int32_t text = ZVUnitClassImprovement::GetCategoryTextId(*c, out.mLevel); text > 0)
                    out.mImprovementName = ZVPlayerText(text);
            }
        }
    };
    s.describeCommand = [selection](int32_t, uint32_t code, ZVHUDCommandView& out) {
        const ZVSelectedGroup* group = selection();
        // An empty selection is treated like none: mHasSelection stays as the caller set it.
        if (group == nullptr || group->GetUnitCount() == 0) return;
        out.mHasSelection = true;
        for (size_t i = 0; i < group->GetUnitCount(); ++i) {
            const ZVComplexUnit* u = group->GetUnit(i);
            ZVHUDCommandMember m;
            m.mExists = u != nullptr && u->IsAlive();
            if (u != nullptr && u->GetClass() != nullptr) m.mClassId = u->GetClass()->mId;
            // Null and dead members get an entry too, with mExists false, so that mMembers keeps
            // the group's positions and mCommandUnit can index it. In a group of A, null, B where
            // B carries out the command, IndexOf gives 2 and mMembers[2] is B.
            out.mMembers.push_back(m);
        }
        out.mCommandUnit = IndexOf(group, group->FindUnitForCommand(code));
        std::vector<ZVComplexUnit*> offering;
        // One class id is added per member offering command 6, so two units of one class put its
        // id in the list twice.
        group->CollectMembersOfferingCommand(6, offering);
        for (const ZVComplexUnit* u : offering)
            if (u->GetClass() != nullptr) out.mAttackGroundClasses.push_back(u->GetClass()->mId);
    };
}
