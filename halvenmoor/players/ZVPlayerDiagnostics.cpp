// The player's out-of-synch dump and media report, its attack reports, the
// research progress the panels show, the death of a holder's units and of
// the units a load could not restore.
#include <algorithm>
#include <cstdio>
#include <string>

#include "halvenmoor/orders/ZVActiveGroup.h"
#include "halvenmoor/orders/ZVSelectedGroup.h"
#include "halvenmoor/players/ZVPlayer.h"
#include "halvenmoor/tables/ZVSavedGameChecks.h"
#include "halvenmoor/units/ZVArchive.h"
#include "halvenmoor/units/ZVComplexUnit.h"

namespace {

// A victim whose tile x has this value is not standing on the map, so ReportAttack has no place to
// report.
constexpr int32_t kOffMapTile = -10000;
constexpr int32_t kAttackEvent = 1;
constexpr int32_t kMarkedAttackEvent = 17;

void DumpGroupUnits(std::FILE* out, const ZVGroup& group)
{
    for (size_t i = 0; i < group.GetUnitCount(); ++i) {
        const ZVComplexUnit* unit = group.GetUnit(i);
        const uint32_t id = unit != nullptr ? unit->GetID() : krtsNoUnitID;
        // The same id is written as a signed decimal and as hexadecimal: 255 prints as
        // 255(000000ff), and an id with its top bit set prints as a negative number.
        std::fprintf(out, "OUT OF SYNCH DUMP: Unit #%d has an id of %d(%08x)\n", int(i), int(id), unsigned(id));
    }
}

} // namespace

// Writes the state in a fixed order of sections, so dumps from two machines can be compared line
// by line. A missing tech tree or order list still prints its count as 0, while a missing
// selection leaves out its whole section.
void ZVPlayer::DumpOutOfSync(std::FILE* out, uint32_t tick) const
{
    (void)tick;
    for (const auto& town : mTowns) town->DumpOutOfSynch(out);
    for (const auto& herd : mHerds) herd->DumpOutOfSynch(out);
    for (size_t i = 0; i < mTeamPlayers.size(); ++i)
        std::fprintf(out, "OUT OF SYNCH DUMP:  Allied Player %6d is player number:    %6d\n", int(i),
                     int(mTeamPlayers[i]->GetPlayerNumber()));
    std::fprintf(out, "\n");
    for (const ZVPOneTimeUseTech& item : mCountedItems) {
        std::fprintf(out, "OUT OF SYNCH DUMP:  One Time Use Tech ID:    %6d\n", int(item.mTechID));
        std::fprintf(out, "OUT OF SYNCH DUMP:  One Time Use Count:    %6d\n", int(item.mCount));
    }
    std::fprintf(out, "\n");
    std::vector<int32_t> ids;
    if (mTechTree != nullptr) mTechTree->GetAllNodes(ids);
    std::fprintf(out, "OUT OF SYNCH DUMP:  Number of Nodes:    %6d\n", int(ids.size()));
    // The number printed is the place in the list from GetAllNodes, not the node's id, so two
    // dumps match only if both trees list their nodes in the same order.
    for (size_t i = 0; i < ids.size(); ++i) {
        const ZVTechTreeNode* node = mTechTree->GetNode(ids[i]);
        std::fprintf(out, "OUT OF SYNCH DUMP:  Node %d is Researched:    %6d\n", int(i), node->mResearched != 0 ? 1 : 0);
        std::fprintf(out, "OUT OF SYNCH DUMP:  Node %d is Available:    %6d\n", int(i), node->IsAvailable() ? 1 : 0);
    }
    std::fprintf(out, "\n");
    std::string events;
    mEvents.DumpOutOfSync(events);
    std::fputs(events.c_str(), out);
    std::fprintf(out, "\n");
    if (mSelection != nullptr) {
        std::fprintf(out, "OUT OF SYNCH DUMP:  **************  Selected Group Count: %d  *************\n",
                     int(mSelection->GetUnitCount()));
        DumpGroupUnits(out, *mSelection);
    }
    std::fprintf(out, "\n");
    const size_t groups = mOrders != nullptr ? mOrders->GetActiveGroupCount() : 0;
    std::fprintf(out, "OUT OF SYNCH DUMP:  **************  Active Group Count: %d  *************\n", int(groups));
    for (size_t i = 0; i < groups; ++i) {
        const ZVActiveGroup* group = mOrders->GetActiveGroup(i);
        std::fprintf(out, "OUT OF SYNCH DUMP:  Active Group #%d has a unit count of %d\n", int(i),
                     int(group->GetUnitCount()));
        DumpGroupUnits(out, *group);
    }
    std::fprintf(out, "\n");
    for (const auto& control : mAirTrafficControls) control->DumpOOSInformation(out);
    std::fprintf(out, "\n");
    // The values saved from 2.33 on, each by its name.
    ESChecksum added(true);
    ZVArchive fields = ZVArchive::Summer(added);
    // The visitor is not const, hence the cast. It passes each field to the summing archive, and
    // the named entries this leaves in the checksum are printed below.
    const_cast<ZVPlayer*>(this)->VisitAddedFields(fields);
    for (const ESChecksumEntry& entry : added.GetEntries())
        std::fprintf(out, "OUT OF SYNCH DUMP:  %s:    %6lu\n", static_cast<const char*>(entry.GetDescription()),
                     entry.GetChecksum());
    std::fprintf(out, "\n");
    // The listed units whose arrival a recount would not find (none in most
    // games: no lines then).
    for (const auto& [id, mark] : GetArrivalExceptions())
        std::fprintf(out, "OUT OF SYNCH DUMP:  Arrival Exception: unit %lu mark %d\n", static_cast<unsigned long>(id),
                     int(mark));
    // The improvements bought before their items were held (none in most
    // games: no lines then).
    for (const ZVPImprovementAim& aim : mImprovementAims)
        std::fprintf(out, "OUT OF SYNCH DUMP:  Improvement Aim: item %d unit %lu slot %d maker %lu\n",
                     int(aim.mItemID), static_cast<unsigned long>(aim.mUnitID), int(aim.mSlot),
                     static_cast<unsigned long>(aim.mMakerID));
    // The unit state changes still waiting, each field by its name (none
    // between most steps: no lines then).
    if (!mUnitStateChanges.empty()) {
        // A checksum of its own keeps these entries apart from the added fields printed above.
        ESChecksum changes(true);
        ZVArchive visit = ZVArchive::Summer(changes);
        const_cast<ZVPlayer*>(this)->VisitUnitStateChanges(visit, kzvSaveVersionMajor, kzvSaveVersionMinor);
        for (const ESChecksumEntry& entry : changes.GetEntries())
            std::fprintf(out, "OUT OF SYNCH DUMP:  Unit State Change %s:    %6lu\n",
                         static_cast<const char*>(entry.GetDescription()), entry.GetChecksum());
    }
    std::fprintf(out, "OUT OF SYNCH DUMP:  Default Behavior:    %6d\n", int(mDefaultBehavior));
}

void ZVPlayer::WriteMediaReport(std::string& report) const
{
    char line[512];
    // snprintf cuts the line at 511 characters and still ends it with a null, so a very long name
    // shortens the heading instead of overrunning the buffer.
    std::snprintf(line, sizeof line, "Media Information For Player %d, The Players Name is %s\n\n",
                  int(GetPlayerNumber()), static_cast<const char*>(GetName()));
    report += line;
    for (const auto& upgrade : mUnitClassUpgrades)
        if (upgrade != nullptr) report += upgrade->PrintMediaCount();
    report += "\n\n\t\tMedia that might not have been loaded correctly:\n";
    for (const UWideString& warning : mWarnings) {
        report += "\t\t";
        // Just the tabs are added here; a line break has to come with the warning's own text.
        report += static_cast<const char*>(warning);
    }
}

// Adds an attack event, with where the fire came from and where it struck, to this player's
// events. The origin starts as the victim's own tile and stays so when the attacker is null or is
// not a ZVComplexUnit.
void ZVPlayer::ReportAttack(RTSUnit* attacker, RTSUnit& victim)
{
    if ((gPlayerServices.mEventsSuppressed && gPlayerServices.mEventsSuppressed()) || victim.GetTileX() == kOffMapTile)
        return;
    const ZVTilePosition target{victim.GetTileX(), victim.GetTileY()};
    ZVTilePosition origin = target;
    int32_t kind = kAttackEvent;
    if (attacker != nullptr) {
        auto* full = dynamic_cast<ZVComplexUnit*>(attacker);
        if (full != nullptr) {
            // Fire from a launcher or a carrier comes from where that stands.
            const RTSUnit* from = full->mHolder.Get() != nullptr ? full->mHolder.Get() : attacker;
            origin = {from->GetTileX(), from->GetTileY()};
            // A source off the map has negative coordinates; the victim's tile then stands in for
            // it.
            if (origin.x < 0 || origin.y < 0) origin = target;
        }
        // This player's own attacker is dropped only when it is not a ZVComplexUnit; fire from its
        // own complex units is still reported.
        if (attacker->GetOwner() == this && full == nullptr) return;
        if (gPlayerServices.mMarkedAttack && gPlayerServices.mMarkedAttack(attacker, victim)) kind = kMarkedAttackEvent;
    }
    mEvents.AddLocatedEvent(origin, target, kind, UWideString(), false, 1);
}

float ZVPlayer::GetResearchDisplayProgress() const
{
    // The cast gives null for a null pointer as well as for another kind of unit, and both show as
    // 0.
    const auto* unit = dynamic_cast<const ZVComplexUnit*>(mResearchDisplayUnit);
    return unit != nullptr ? unit->GetProductionDoneFraction() : 0.0f;
}

void ZVPlayer::KillHeldUnits(ZVComplexUnit& holder, RTSUnit* attacker)
{
    const uint32_t killer = attacker != nullptr ? attacker->GetID() : krtsNoUnitID;
    // Each victim leaves the holder's list as it dies: walk a copy, the
    // last first, each kept alive until its death is over.
    const std::vector<ZVComplexUnit*> held = holder.mCargo;
    // Testing before the decrement visits 2, 1, 0 for three units and nothing for an empty list,
    // without the unsigned index running below zero.
    for (size_t i = held.size(); i-- > 0;) {
        ZVComplexUnit* unit = held[i];
        unit->Reference();
        unit->Die(true, false, false, false, killer);
        // Covers a unit that its death left in the list. The reference is given back only after
        // this, since RemoveCargo still needs the unit.
        if (std::find(holder.mCargo.begin(), holder.mCargo.end(), unit) != holder.mCargo.end()) holder.RemoveCargo(unit);
        unit->ReleaseReference();
    }
}

// Marks the whole stack through its top: for a unit in a truck on a ship, the ship goes on the
// list. If A holds B and B holds A, starting from A stops at B.
void ZVPlayer::MarkForDestruction(ZVComplexUnit& unit)
{
    // The outermost holder; a loop of holders stops where it closes.
    ZVComplexUnit* outer = &unit;
    std::vector<const ZVComplexUnit*> seen{outer};
    while (ZVComplexUnit* holder = outer->mHolder.Get()) {
        if (std::find(seen.begin(), seen.end(), holder) != seen.end()) break;
        seen.push_back(holder);
        outer = holder;
    }
    // An outer unit already listed takes no second reference, so each entry matches the one
    // release in DestroyMarkedUnits.
    if (std::find(mDoomedUnits.begin(), mDoomedUnits.end(), outer) != mDoomedUnits.end()) return;
    outer->Reference();
    mDoomedUnits.push_back(outer);
}

void ZVPlayer::DestroyMarkedUnits()
{
    std::vector<RTSUnit*> doomed;
    // Taking the list over first leaves mDoomedUnits empty, so a unit marked while these die waits
    // for the next call instead of changing the list being walked.
    doomed.swap(mDoomedUnits);
    for (size_t i = doomed.size(); i-- > 0;) {
        RTSUnit* unit = doomed[i];
        if (unit == nullptr) continue;
        auto* full = dynamic_cast<ZVComplexUnit*>(unit);
        // A unit with hit points left dies through Die. One already at zero or below skips it, so
        // its cargo is queued for removal here, each held unit once even if listed twice.
        if (full != nullptr && full->mHitPoints > 0) {
            full->Die(false, false, false, false, 0);
        } else if (full != nullptr) {
            std::vector<RTSUnit*> queued;
            for (ZVComplexUnit* held : full->mCargo)
                if (std::find(queued.begin(), queued.end(), held) == queued.end()) {
                    queued.push_back(held);
                    if (RTSPlayer* owner = held->GetOwner()) owner->QueueUnitRemoval(*held, false);
                }
        }
        // Reached on each path above, for plain units too. The reference taken when marking is
        // released last, as the unit is used up to this point.
        if (RTSPlayer* owner = unit->GetOwner()) owner->QueueUnitRemoval(*unit, false);
        unit->ReleaseReference();
    }
}

ZVActiveGroup* ZVPlayer::FindActiveGroup(const ZVComplexUnit* unit) const
{
    if (mOrders == nullptr || unit == nullptr) return nullptr;
    // Searches from the last group to the first, so if several hold the unit the one latest in the
    // list is returned.
    for (size_t i = mOrders->GetActiveGroupCount(); i-- > 0;)
        if (ZVActiveGroup* group = mOrders->GetActiveGroup(i); group != nullptr && group->ContainsUnit(unit))
            return group;
    return nullptr;
}
