#pragma once
// The game's player, on the strategy layer's player: its tech tree, resources
// and population, statistics, the timed research queue, counted one-shot
// items and the per-tick update of what runs on game time.
//
// Its saved record (Save, Load, RepairPointers) nests the strategy layer's
// player record, the tech tree, the statistics and the event list; between
// Load and RepairPointers unit references wait as ids and player references
// as player numbers.

#include <array>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <deque>
#include <functional>
#include <map>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "corvane/util/UWideString.h"
#include "halvenmoor/calamities/ZVUnitSetFunctor.h"
#include "halvenmoor/orders/ZVPlayerOrders.h"
#include "halvenmoor/players/RTSPlayer.h"
#include "halvenmoor/players/ZVPlayerResources.h"
#include "halvenmoor/players/ZVPlayerServices.h"
#include "halvenmoor/players/ZVPlayerStatistics.h"
#include "halvenmoor/players/ZVTechTree.h"
#include "halvenmoor/units/ZVFlagSet.h"
#include "halvenmoor/unitclasses/ZVUnitClassUpgrade.h"
#include "halvenmoor/players/ZVPPlayerEventList.h"
#include "halvenmoor/players/ZVCustomCivilization.h"
#include "halvenmoor/players/ZVPUnitStateChange.h"
#include "halvenmoor/players/ZVWUnitsOffMapInfo.h"
#include "halvenmoor/pathing/ZVHerd.h"
#include "halvenmoor/pathing/ZVTown.h"
#include "halvenmoor/world/ZVAirTrafficControl.h"

class GE3DPoint;
class RTSTile;
class RTSWorld;
class ZVActiveGroup;
class ZVArchive;
class ZVComplexUnit;
class ZVComputerPlayer;
class ZVUnit;
class ZVSavedGroup;
class ZVTeam;
class ZVSelectedGroup;

// One research entry: milliseconds left and the technology.
struct ZVPResearchNode {
    float mRemaining = 0.0f;
    int32_t mTechID = 0;
};

// A counted one-shot technology and how many further uses it has.
struct ZVPOneTimeUseTech {
    int32_t mTechID = 0;
    uint32_t mCount = 0;
};

// An improvement the player has bought for one of its units before it held
// the item: the item, the unit, the upgrade slot asked for and the building
// that makes the item for it (the charge its research brings goes to the
// unit).
struct ZVPImprovementAim {
    int32_t mItemID = 0;
    uint32_t mUnitID = 0;
    int32_t mSlot = 0;
    uint32_t mMakerID = 0;
};

// An on-screen message and its display time left.
struct ZVPTimedMessage {
    UWideString mText;
    int32_t mValue = 0;
    float mRemaining = 0.0f;
};

// A record kept in a ZVArchive, written to or read from the file in place
// (reading checks every field against the bytes the file still holds).
long ZVSaveArchivedRecord(FSFile& file, const std::function<long(ZVArchive&)>& save);
long ZVLoadArchivedRecord(FSFile& file, const std::function<long(ZVArchive&)>& load);

// The project's shuffle: for each position i from 1 up, the entries at i and
// at draw(0, i) swap places (the draws come from the simulation's generator).
void ZVShuffle(std::vector<int32_t>& ids, const std::function<int32_t(int32_t, int32_t)>& draw);

// Reason texts of the research test.
inline constexpr int32_t kzvTextCannotAfford = 10042;
inline constexpr int32_t kzvTextPopulationCap = 10059;
inline constexpr int32_t kzvTextCannotAffordResearch = 10061;
inline constexpr int32_t kzvTextPrerequisiteNotQueued = 10072;
inline constexpr int32_t kzvTextSpecialUnitLimit = 23000;
inline constexpr int32_t kzvTextUniqueBuildingExists = 33233;
// The civilisation of a player not met yet.
inline constexpr int32_t kzvTextUnknownCivilization = 31896;
// The epoch a game starts in when its options name none.
inline constexpr int32_t kzvDefaultStartingEpoch = 5;
// No housing left for a unit.
inline constexpr long kzvNoHousingRoom = 7;

// The most gatherers a player puts at one resource while no civilisation
// power raises it (its variant limit): the game variant's own.
inline constexpr int32_t kzvDefaultVariantLimit = 6;
// No unit class of interest: the first id past the class table's (the
// unit-placing cheat's class 2049 then names no class).
inline constexpr uint32_t kzvNoClassOfInterest = 2049;
// The saved games from which a player keeps its unit class of interest.
inline constexpr uint32_t kzvClassOfInterestMinor = 65;
// The saved games from which a player keeps whether it was defeated or left
// the game, and when it was taken out.
inline constexpr uint32_t kzvPlayerOutcomeMinor = 74;

// The power technology: researched, the one effect of its research event
// (an event of the first 1500 holding an effect of the first 2000) adds its
// value, rounded half up, to the power (the upgraded maximum mana) of every
// class of the effect's unit set that the player holds with power.
inline constexpr int32_t kzvPowerTechnology = 9641;
inline constexpr int32_t kzvPowerTechnologyEvents = 1500;
inline constexpr uint32_t kzvPowerTechnologyEffects = 2000;

class ZVPlayer;

// Told each class of a unit set: the player's upgraded class whose power is
// 1 or more gains the amount. Always goes on.
class ZVPMAddPowerForEachUnit : public ZVUnitSetFunctor {
public:
    ZVPMAddPowerForEachUnit(ZVPlayer& player, int32_t amount) : mPlayer(player), mAmount(amount) {}
    bool operator()(uint32_t unitClassNumber) override;

private:
    ZVPlayer& mPlayer;
    int32_t mAmount;
};

class ZVPlayer : public RTSPlayer, public ZVTechTreeOwner, public ZVPlayerResources {
public:
    ZVPlayer(const UWideString& name, uint32_t number);
    ~ZVPlayer() override;

    // Makes the player's tech tree a copy of the template and names the
    // statistics.
    void Initialise(const ZVTechTree& techTemplate);
    // The tree of a player joining a game: a player without one takes a
    // copy of the template for its civilisation (0 to 11, else 0); a tree
    // not loaded from a saved game spans the game's epochs (the default
    // start, and the last epoch, where these name none); then the tree
    // replays its states (a loaded tree's saved ones, under the load's
    // rules). Nothing without a template.
    void PrepareTechTreeForGame(int32_t civilisation, int32_t startEpoch, int32_t endEpoch);
    // Whether a loaded tree is replaying its saved states just now: what it
    // reports researched then happened before the save.
    bool IsReplayingLoadedTree() const { return mReplayingLoadedTree; }

    // The strategy layer's player.
    // Population and the units counted against the unit limit, recounted
    // from the listed and pending units (and the units that keep the player
    // in the game); the result is the limited count.
    uint32_t RecountPopulation() override;
    bool IsTakingPart() override { return mQuitState == 0; }
    // Not defeated, or with an outcome.
    bool IsStillPlaying() override { return mDefeated == 0 || mQuitState != 0; }
    void OnUnitRemoved(RTSUnit&) override {}
    void OnUnitsRemoved() override {}
    // A unit leaving the list that has not departed yet (deleted, or taken
    // over by another player) departs now.
    void OnUnitRemoving(RTSUnit& unit) override;

    // ---- units coming and going ----
    // The strategy layer's addition with the population, the unit-limit
    // count, the node of the class and the arrival bookkeeping.
    void AddUnit(RTSUnit& unit, bool keepID) override;
    // Arrival: heroes, towns and herds while a game runs; nothing while a
    // game is saved or loaded.
    virtual void OnUnitAdded(RTSUnit& unit);
    // A unit added without the player's own bookkeeping: nothing for a
    // player without a strategy layer.
    virtual void OnUnitAddedQuietly(RTSUnit& unit) { (void)unit; }
    // A unit was made for the player (trained or produced): the strategy
    // layer's cue that its first orders are still to come. The maker sets
    // mMakingUnit while it places the unit, so that its arrival is known
    // as a made unit's (never saved).
    virtual void OnUnitCreated(ZVComplexUnit& unit) { (void)unit; }
    uint8_t mMakingUnit = 0;
    // Departure, once per arrival: population, counts, power units, heroes,
    // flagships, housing and the units that keep the player in the game.
    void OnUnitDeparted(RTSUnit& unit, uint8_t removed, uint8_t replaced, uint32_t killerId) override;
    // The unit's orders ran out: it leaves its moving group when nothing
    // else is queued.
    virtual void OnUnitGoalsFinished(ZVComplexUnit& unit);
    // The unit has become idle (its class entered the idle state): the
    // strategy layer's cue to find it work; nothing for a player without one.
    virtual void OnUnitIdle(ZVComplexUnit& unit) { (void)unit; }
    // The path manager gave up the unit's searches: it kept asking for one
    // destination. The strategy layer's cue to send it elsewhere; a human
    // player ignores it.
    virtual void OnUnitStuck(ZVComplexUnit& unit) { (void)unit; }
    // The scenario takes the unit over: it sets the unit's scenario-
    // controlled switch; a computer player also gives the unit up.
    virtual void MarkScenarioControlled(ZVComplexUnit& unit);
    // The living units of the detector set (unit set 286) the player owns.
    int32_t CountDetectors() const;
    // Whether another player of the table (index 1 up, nature aside) that
    // owns a detector is at war (stance 1) with the unit's owner: the
    // unit's camouflage fails.
    static bool IsSeenByDetector(const ZVComplexUnit& unit);
    // Whether a unit keeps its owner in the game: a living full unit that
    // is neither scenery, a resource, a projectile nor an animal.
    static bool KeepsOwnerInGame(const RTSUnit& unit);
    // The units that keep the player in the game (what the victory test
    // reads as mUnitsKeepingInGame).
    int32_t CountUnitsKeepingInGame() const { return mUnitsKeepingInGame; }
    // Heroes (class role 27) listed, and being made, recounted.
    void CountHeroes();
    // A unit of mUnitsC replaced by another; false (no change) when it is
    // not there.
    bool ReplaceInUnitsC(RTSUnit* unit, RTSUnit* replacement);
    bool IsDroppedUnitId(uint32_t id) const;
    // ---- media of unit classes ----
    // One media (and data) reference of the class's upgraded values given
    // back; the class's linked class loses a media reference too. Ids
    // outside the table, classes without upgraded values and values holding
    // no reference are left alone.
    void ReleaseUnitClassMedia(int32_t unitClass) override;
    void ReleaseUnitClassData(int32_t unitClass) override;
    // The first (fromFront) or last preload list's classes are released
    // (through the data pre-loading thread; at once while the world takes
    // every unit off the map) and the list goes.
    void ReleasePreloadGroups(bool fromFront);
    // Every preload entry of the old class becomes the new one, its loading
    // moved with it.
    void ReplacePreloadedUnitClass(int32_t oldClass, int32_t newClass);
    // Warnings for classes used without their media (or buttons) loaded.
    void CheckUnitClassPreloaded(int32_t unitClass);
    void CheckUnitClassButtonsPreloaded(int32_t unitClass);
    std::vector<UWideString> mWarnings;
    // One media reference on the class's upgraded values (the first loads
    // the class's graphic effect, button and the classes it refers to for
    // the player), and one on its linked class's; one data reference (the
    // first takes its command items). Ids outside the table and classes
    // without upgraded values do nothing.
    void AcquireUnitClassMedia(int32_t unitClass) override;
    void AcquireUnitClassData(int32_t unitClass) override;
    // The class's graphic effect (A) or button (B) in the player's upgraded
    // values; held media move from the old one to the new one.
    void ApplyUpgradeValueA(int32_t unitClass, int32_t value);
    void ApplyUpgradeValueB(int32_t unitClass, int32_t value);
    // A medal slot (0 or 1) of this player's copy of the class takes the
    // technology (kzvEmptyTechSlot: none), the old medal's effects undone;
    // given a unit of the class, the class's pack or unpack counterpart
    // takes it too.
    void SetClassMedal(int32_t unitClass, int32_t slot, int32_t technology, ZVUnit* unit = nullptr);
    bool ApplyClassGraphicEffect(int32_t unitClass, int32_t effect) override;
    bool ApplyClassButton(int32_t unitClass, int32_t button) override;
    // The media the class's upgraded values use (while the player holds
    // them) join the set; respectively its abilities' media.
    void AddClassMediaToPreload(int32_t unitClass, ZVMediaUsage& set);
    void AddClassAbilityMediaToPreload(int32_t unitClass, ZVMediaUsage& set);
    // Every unit's class media join the set (units in list order), then
    // each need the set lists is loaded once: area-effect templates (their
    // hook), graphic effects, sound objects, buttons, graphic objects. The
    // caller owns the set and gives it back with ReleaseMediaSet.
    void CollectMediaNeeds(ZVMediaUsage& set);
    // Gives back what CollectMediaNeeds loaded for the set, each kind in
    // ascending order: templates are left to their manager, then graphic
    // effects, graphic objects, buttons, sound objects.
    static void ReleaseMediaSet(ZVMediaUsage& set);
    // Upgraded values read from a saved game take their upgrade slots'
    // effects again (after a player's units change hands on loading).
    void ReapplyUnitClassUpgrades();

    // ---- housekeeping ----
    // A unit leaves the selection (a full unit that is not the selected
    // object), else the selected object goes.
    void DeselectUnit(RTSUnit* unit);
    void DeselectUnitByID(uint32_t id);
    // Queues a notice of the unit (a state change of kind 2).
    void QueueUnitNotice(ZVComplexUnit* unit);
    // The next listed full unit after the given one (from the first for
    // null); null when none follows.
    ZVComplexUnit* NextComplexUnit(RTSUnit* after) const;
    // Units replaced by others (old, new): the selection and the hot-key
    // groups take the new unit where it has the same owner, an unfinished
    // own wall joins the walls laid, a power unit keeps its place, and a
    // flagship counts again.
    virtual void OnUnitsReplaced(const std::vector<std::pair<ZVComplexUnit*, ZVComplexUnit*>>& replaced);
    // With limited pauses a player may pause four times; an observer never.
    bool MayPause(bool limitedPauses) const { return (!limitedPauses || mPauseCount <= 3) && !GetIsObserver(); }
    void CountPause() { ++mPauseCount; }
    // The network address of a human player's machine and the value the
    // host keeps for it, as the host told them (session state: neither
    // saved nor checksummed). A new host is found by its address.
    const UWideString& GetMachineAddress() const { return mMachineAddress; }
    void SetMachineAddress(const UWideString& address) { mMachineAddress = address; }
    uint32_t GetSlotValue() const { return mSlotValue; }
    void SetSlotValue(uint32_t value) { mSlotValue = value; }
    // A building of the player was completed: a power building grants its
    // power, the building counts against the unit limit, units on its
    // footprint move off, and its housing joins the player's.
    void OnPowerBuildingCompleted(ZVComplexUnit& unit);
    // A finished building gives its owner its class's technology (once: a
    // second finds it had); one that joins already standing makes the node
    // available first. The buildings standing finished as a game begins (a
    // random map's, a scenario's) give theirs through
    // ResearchStandingBuildingTechnologies; a saved game's trees come back
    // as they were saved and take nothing from it.
    void ResearchOwnTechnology(ZVComplexUnit& unit, bool joining);
    void ResearchStandingBuildingTechnologies();
    // Raised first by OnPowerBuildingCompleted: a computer player's managers
    // hear of the finished building.
    virtual void OnUnitCompleted(ZVComplexUnit& unit) { (void)unit; }
    // Units standing on a completed building's footprint move off it: along
    // their own waypoints when one lies outside, else to the free tile
    // around the footprint nearest its first row's far corner (queueing a
    // return to idle); with no such tile they stay.
    void DisplaceUnitsFromFootprint(ZVComplexUnit& building);
    // A living unit that may be pushed aside (not scenery, a building, an
    // aircraft, a projectile, a wall; a resource only when it moves).
    static bool IsDisplaceableUnit(const ZVComplexUnit& unit);

    // The saved record. Save and Load follow the version given (the held
    // tribute is there from 2.23); Load refuses with 9 any
    // count beyond its cap or beyond the bytes left. A failed load releases
    // the units it read; the player is then to be discarded.
    long Save(uint32_t major, uint32_t minor, FSFile& file) override;
    long Load(uint32_t major, uint32_t minor, FSFile& file) override;
    long RepairPointers(uint32_t major, uint32_t minor) override;
    // One unit entry: class id, a present byte, a full-unit byte, the unit's
    // own record and an end marker. A unit whose class is missing, or is of
    // the other kind, is read into a stand-in and dropped (its id goes to
    // mDroppedUnitIds).
    long SaveUnit(RTSUnit& unit, uint32_t major, uint32_t minor, FSFile& file) override;
    long LoadUnit(uint32_t major, uint32_t minor, FSFile& file) override;
    void ClearGameObjects() override;

    // ---- relations and sight ----
    // True for the player itself; otherwise only when both stance entries
    // toward each other are 0.
    bool IsAlliedWith(const ZVPlayer* other) const;
    // This machine's player is this one or stands in its ally list: what
    // this machine shows of the player's notices (never a simulation input).
    bool IsShownToLocalPlayer() const;
    // The relation tests of targeting and scenario conditions (codes 1 to 5).
    bool MatchesRelation(const ZVPlayer* other, int32_t code) const;
    bool MatchesTargetRelation(const ZVPlayer* other, int32_t code) const;
    // The viewer lists: the player's affected units leave their tiles around
    // the change and register again.
    void AddBuildingViewer(ZVPlayer* viewer);
    void AddUnitViewer(ZVPlayer* viewer);
    void RemoveBuildingViewer(ZVPlayer* viewer);
    void RemoveUnitViewer(ZVPlayer* viewer);
    // Team players; a team player that shares vision (when this one does
    // too) becomes a vision sharer directly, the caller wrapping the change.
    void AddTeamPlayer(ZVPlayer* player);
    void RemoveTeamPlayer(ZVPlayer* player);
    // Vision sharers, each change wrapped in the unit-effects pass.
    void AddVisionSharer(ZVPlayer* player);
    void RemoveVisionSharer(ZVPlayer* player);
    // One sight source on a tile for this player and every sharer (last
    // first); the player's first sight of a tile counts as explored. A null
    // tile, or a point off the map, does nothing.
    void AddVisionAtTile(RTSTile* tile, int32_t x, int32_t y);
    void AddVisionAt(const GE3DPoint& point);
    void AddOwnVisionAtTile(RTSTile* tile, int32_t x, int32_t y);
    void AddOwnVisionAt(const GE3DPoint& point);
    void RemoveVisionAtTile(RTSTile* tile, int32_t x, int32_t y);
    void RemoveVisionAt(const GE3DPoint& point);
    void RemoveOwnVisionAtTile(RTSTile* tile, int32_t x, int32_t y);
    void RemoveOwnVisionAt(const GE3DPoint& point);
    // Sight of a map tile given (or taken back) by one of the player's
    // events, as one more sight source; a tile off the map does nothing.
    void GiveEventSight(ZVTilePosition tile, bool add);
    // The first team holding the player (0 when none); the last team
    // holding it (null for an observer or when none does).
    uint32_t GetTeamIndex() const;
    const ZVTeam* GetTeam() const;
    int32_t CountTeamPlayers(bool humans, bool computers) const;
    // Every unit withdraws its tile contributions (and the calamities and
    // events let go of the player), and the counterpart.
    void WithdrawUnitEffects();
    void ReapplyUnitEffects();
    // The stance toward another player, with the consequences of making or
    // breaking a mutual alliance when mutual is set.
    void SetStance(ZVPlayer* other, int32_t stance, int32_t mutual);
    // The player is told its stance toward the other was changed for it: a
    // computer player hands the change to its combat manager (its own
    // override), a human ignores it; any other player tells
    // gPlayerServices.mStanceChanged when it is set.
    virtual void NotifyStanceChange(const ZVPlayer& other, int32_t stance);
    // Adds to the player's tribute tally (0 paid, 1 received) of a resource
    // (2 to 6; others are ignored) and raises statistic 17 (paid) or 18
    // (received) by the amount: the match table the scenario's conditions
    // read.
    void AddToTally(uint32_t tally, int32_t resource, uint32_t amount);
    // Moves every game-time deadline of the player (the next grant) on by
    // the milliseconds: the time a cinematic held the game up.
    void ShiftTimers(uint32_t milliseconds);
    void SetTeamVisionSharing(uint8_t flag);
    // The map's drawn fog takes this player's sight counts: every map tile's
    // count for the player becomes its terrain point's (what this machine
    // shows; nothing the simulation reads).
    void CopyVisibilityToMap() const;
    void RestampPrimaryUnits(ZVPlayer* other);
    // The first power unit, or null.
    RTSUnit* GetPrimaryUnit() const { return mPowerUnits.empty() ? nullptr : mPowerUnits.front(); }
    // The object shown as selected (any player's unit; one reference);
    // with clearGroup the selection group is emptied.
    RTSUnit* GetSelectedObject() const { return mSelectedObject; }
    // What the player's orders act on: the lock-step selection (own units
    // only; a foreign unit is only ever the selected object), the moving
    // groups its orders made and its shift mode. The one accessor for the
    // selection: GetOrders().GetSelection().
    ZVPlayerOrders& GetOrders() const { return *mOrders; }
    bool HasOrders() const { return mOrders != nullptr; }
    // A unit given with clearGroup empties the selection group first; the
    // unit's owner is then one whose objects the player has looked at.
    void SetSelectedObject(RTSUnit* unit, bool clearGroup);
    // Nothing selected: no object, an empty group.
    void UnselectAll();
    // The group's members rotate until one of the class leads.
    void SwapSelectedUnits(int32_t unitClass);
    // What this machine shows at once, before the selection message comes
    // back (the panels and the unit copies read it), and the unit whose
    // research the panels show; one reference each.
    RTSUnit* GetLocalSelectedObject() const { return mLocalSelectedObject; }
    void SetLocalSelectedObject(RTSUnit* unit) { SetHeldUnit(mLocalSelectedObject, unit); }
    RTSUnit* GetResearchDisplayUnit() const { return mResearchDisplayUnit; }
    void SetResearchDisplayUnit(RTSUnit* unit) { SetHeldUnit(mResearchDisplayUnit, unit); }

    // ---- civilisation powers ----
    // A power unit joins (with a reference unless already listed); the
    // first unit of its class switches the class's power kind on.
    void AddPowerUnit(RTSUnit* unit, bool alreadyListed);
    void ActivatePowerKind(RTSUnit& unit);
    // Kinds 1, 3, 4, 5 and 7 without a unit; other kinds do nothing.
    void GrantPowerKind(int32_t kind);
    // The last unit of its class leaving takes the kind away.
    void RemovePowerUnit(RTSUnit* unit);
    void RemovePowerKindOfUnit(RTSUnit& unit);
    void RemovePowerKind(int32_t kind);
    // The time stamp (game time, ms) of power unit n, 0 past the list; every
    // stamp moved by the delta. A power unit is a wonder: its stamp is the
    // start of its countdown, kept on the unit (saved with it) as it is
    // completed, restamped when the player's relations change.
    uint32_t GetPowerUnitTime(size_t index) const;
    // The stamps of every power unit, in list order (the wonder list).
    std::vector<uint32_t> GetPowerUnitTimes() const;
    void ShiftPowerUnitTimes(int32_t delta);
    // Sets the stamp a power unit carries (nothing for a unit without one).
    static void StampPowerUnit(RTSUnit* unit, uint32_t time);
    // The unit joins the units held in the player's fortresses (one
    // reference) when the housing left takes its population cost; 7 (and
    // no change) when it does not.
    long AddToSharedGarrison(RTSUnit& unit);
    // The unit leaves the units held in the fortresses (its reference goes)
    // and gives its population cost back to the housing left; false when it
    // was not there.
    bool RemoveFromSharedGarrison(RTSUnit& unit);
    // The population room left in the shared garrison.
    int32_t GetSharedGarrisonRoom() const { return mValues.mHousedPopulation; }
    const std::vector<RTSUnit*>& GetSharedGarrison() const { return mUnitsC; }
    // A unit of the shared garrison moves into the first of the player's
    // garrison buildings (classes of unit set 223), other than the building
    // given, that stands (1 hit point or more) and has room for the unit. The buildings are collected into the list when it is
    // empty, so that one list serves a run of units. True when it moved.
    bool MoveToGarrisonBuilding(ZVComplexUnit& building, ZVComplexUnit& unit, std::vector<ZVComplexUnit*>& buildings);
    // A unit of the shared garrison is let out of the fortress: the first
    // garrison building (unit set 223) holding it hands it to the fortress
    // unless it is the fortress, and the unit comes out there once its
    // re-entry delay (GetReentryDelay) has run down, its housing given back
    // at once. False, and no change, when the fortress is another player's
    // or cannot let units out where it stands, no standing garrison
    // building holds the unit, or the hand-over fails; a unit already on
    // its way out stays on it.
    bool ReleaseFromFortress(ZVComplexUnit& fortress, ZVComplexUnit& unit);
    bool IsInUnitsB(const RTSUnit* unit) const;
    // The housing of the player's finished buildings counted afresh, in
    // unit-list order (twice with ability 52), after a housing change.
    void RecomputePopulationCapacity();
    // How long a unit let out of a fortress waits before it may enter
    // again: 100 ms for every tile of the map's width.
    uint32_t GetReentryDelay() const;
    // The unit of mUnitsB nearest the unit's tile within a squared distance
    // below 100, the earlier among equals; null for none.
    RTSUnit* FindNearbyUnitB(const RTSUnit& unit) const;
    // After a load: class counts, the kind-1 flag and regeneration from the
    // power units and the granted kinds.
    void RebuildPowerState();

    // Every upgraded class recomputed from its class; the units of a class
    // whose values changed keep their share of hit points and flight time.
    void RescaleUnitsToUpgrades();
    // The tree becomes a fresh copy of the template (this player's number
    // and owner), the effect values their starting ones, and every full
    // unit's cached node its class's node again.
    void ResetTechTree();
    // The tree rebuilt in place after its civilisation or epochs changed:
    // the civilisation's powers withdrawn, the tree reset, the upgraded
    // classes and units recomputed, then the old tree's state read back
    // (unless keepTemplate: then the template's states under the old epoch
    // range) and the powers applied again. The units' media stay loaded
    // throughout.
    void RebuildTechTree(uint8_t keepTemplate);
    // The player briefly sees the resources around units: every tile of the
    // discs of radius r (tiles) that holds a resource object (not a
    // building, kinds 6 and 22 aside) gains one own sight source and loses
    // it at once, so it counts as explored and its remembered images are
    // refreshed; sight counts end as they began. byUnit: around the unit of
    // that id; otherwise around every own unit on the map of class id.
    // Overlapping discs reveal a tile more than once.
    void RevealResourcesAround(uint8_t byUnit, float radius, int32_t id);
    // Around every own unit of the unit set, for this player and then for
    // every existing player 1 to 15 allied with it (itself included). A set
    // index beyond the sets reveals nothing.
    void RevealResourcesAroundUnitSet(float radius, int32_t unitSet);

    // ---- deferred unit state changes ----
    void AddUnitStateChange(const ZVPUnitStateChange& change) { mUnitStateChanges.push_back(change); }
    // Applies, in order, the changes queued before the pass began; changes
    // queued while it runs wait for the next pass.
    void ApplyUnitStateChanges();
    // The queued changes as saved: those about units still listed by the
    // player (or about none), with the orders given with them. Reading
    // refuses a change of an unknown kind, of a unit outside the player's
    // numbering or not among its loaded units; a change of a unit the load
    // dropped goes with it. The units come back in RepairPointers.
    void VisitUnitStateChanges(ZVArchive& a, uint32_t major, uint32_t minor);
    // Drops every queued change with the orders given with them.
    void ClearUnitStateChanges();
    // A queued change's order, or a moving group's goal, that needs a unit
    // out of the game goes, as a loaded game that cannot find that unit
    // drops it; the change itself stays. A computer player lets go of such
    // units in its own records too.
    virtual void DropGoalsNeedingUnitsOutOfGame();
    // A unit's state changed (the computer player looks again).
    virtual void OnUnitStateChanged(ZVComplexUnit& unit) { (void)unit; }
    // The computer player's replanning; nothing for other players.
    virtual void Rethink() {}
    // The player as a computer player; null for any other player.
    virtual ZVComputerPlayer* GetComputerPlayer() { return nullptr; }
    // The combat state (0 no contact, 1 contact, 2 at war): the one setter.
    virtual void SetCombatState(uint32_t state) { mStateCode = state; }
    uint32_t GetCombatState() const { return mStateCode; }
    // One of the player's units took damage from the attacking player (after
    // the damage was counted); the computer player's cue to defend.
    virtual void OnUnitAttacked(uint32_t attackerPlayer, int32_t damage, ZVUnit& unit)
    {
        (void)attackerPlayer, (void)damage, (void)unit;
    }
    // How many units of the class one production order may ask for at once
    // (a computer player trains its citizens in larger batches).
    virtual int32_t GetClassBatchLimit(int32_t unitClass) const
    {
        (void)unitClass;
        return 1;
    }
    // Whether one of the player's buildings may take its shot at its
    // target now (a computer player holds its towers back by difficulty).
    virtual bool MayStructureAttack(const ZVComplexUnit& structure, const ZVComplexUnit* target)
    {
        (void)structure, (void)target;
        return true;
    }
    // Another player's wonder was finished (its owner tells every other player).
    virtual void OnWonderEvent(ZVComplexUnit& wonder) { (void)wonder; }

    // ---- selection by id ----
    // One unit by id: the selected object goes (the group stays unless
    // clearGroup); a living unit is clicked (SelectUnit) unless only its
    // remembered image is seen; a unit holding resources may be looked at.
    // The id is looked up in the given world (the game's world when null).
    void SelectUnitByID(uint32_t id, uint8_t mode, uint8_t clearGroup, const RTSWorld* world = nullptr);
    // The group becomes the listed own full units, in order, each once; with
    // classFilter only classes of behaviour bit 0.
    void SelectUnits(const std::vector<uint32_t>& ids, uint8_t ignored, uint8_t classFilter);
    // The listed own full units join the group (in order, each once; with
    // classFilter only classes of behaviour bit 0) after the selected object
    // goes; Toggle takes listed members out instead. The last unit added
    // answers when the command runs locally.
    void AddUnitsToSelection(const std::vector<uint32_t>& ids, bool classFilter);
    void ToggleUnitsInSelection(const std::vector<uint32_t>& ids, bool classFilter);
    // A selection message's click on a unit by id: mode 0 keeps the group;
    // other modes clear it for a foreign unit, an empty group or a group led
    // by another player's unit.
    void SelectUnitFromMessage(uint32_t id, uint8_t mode, const RTSWorld* world = nullptr);
    // The local player hears its own unit answer to a selection, at most
    // once every world-table-93 milliseconds.
    virtual void AcknowledgeSelection(RTSUnit& unit);
    // The local player hears its own unit answer to an order, at most once
    // every world-table-83 milliseconds.
    virtual void AcknowledgeOrder(RTSUnit& unit);
    // Runs a command at once on this machine: the local selection stands in
    // for the lock-step one while it runs (with the local-selection flag
    // set), and the object it selects becomes the local selected object.
    void ExecuteLocally(const std::function<void()>& execute);
    // Set only while a command runs through ExecuteLocally; clear whenever
    // the simulation executes messages.
    static bool IsExecutingLocally() { return sExecutingLocally != 0; }
    ZVSelectedGroup* GetLocalSelection() const { return mLocalSelection; }

    // ---- clicks and sync values ----
    // A click on a unit (mode 0 plain, others adding): an own full unit
    // joins the selection; any other unit can only become the selected
    // object, and only while the selection is empty. False when refused.
    bool SelectUnit(RTSUnit* unit, uint8_t mode);
    // The per-tick sync value: team players by position, counted items, the
    // events, with flag 0x800 the tree's nodes, with 0x200 the selection,
    // with 0x40 the air traffic.
    uint32_t GetSyncValue(uint32_t flags) const;
    // The out-of-synch dump: team players, counted items, the tree's nodes,
    // the events, the selection, the moving groups, the air traffic and the
    // default behaviour, each section closed by an empty line.
    void DumpOutOfSync(std::FILE* out, uint32_t tick) const;
    // The media each class's values hold, then the classes used without
    // their media.
    void WriteMediaReport(std::string& report) const;
    // An attack on one of the player's units becomes a located event from
    // where the attacker fires (its launcher's or carrier's tile, else its
    // own; the victim's without one) to the victim; an own attacker that is
    // no full unit reports nothing, nor does a victim off the map or a game
    // that suppresses events. A marked attack (the services' test) is of
    // kind 17, others of kind 1.
    void ReportAttack(RTSUnit* attacker, RTSUnit& victim);
    // The done fraction of what the research display unit makes, 0 without
    // one.
    float GetResearchDisplayProgress() const;
    // A unit whose state a load could not restore marks itself: its
    // outermost holder joins the doomed units (once, with a reference).
    void MarkForDestruction(ZVComplexUnit& unit);
    // Once a game has started or loaded: each doomed unit, the last first,
    // dies when it has hit points, else lets the units it holds go; then it
    // is queued for removal. The list ends empty.
    void DestroyMarkedUnits();
    const std::vector<RTSUnit*>& GetDoomedUnits() const { return mDoomedUnits; }
    // The newest moving group of the player's orders that holds the unit, or
    // null.
    ZVActiveGroup* FindActiveGroup(const ZVComplexUnit* unit) const;
    // Every unit the holder holds dies, the last first, killed by the
    // attacker (when given).
    void KillHeldUnits(ZVComplexUnit& holder, RTSUnit* attacker);

    // The off-map records (newest last).
    void AddOffMapRecord(RTSUnit* unit);
    ZVWUnitsOffMapInfo* FindUnitEntry(const RTSUnit* unit) const;
    // The unit is back on the map: its newest record goes.
    void RemoveUnitsOffMapRecord(const RTSUnit* unit);
    void GetChecksum(ESChecksum& checksum) override;
    void Update() override;

    // What the tech tree and the effects ask.
    uint32_t GetPlayerNumber() const override { return RTSPlayer::GetPlayerNumber(); }
    ZVTechTree* GetTechTree() override { return mTechTree.get(); }
    bool IsLocalPlayer() const override { return mLocal; }
    // This machine's player or not; its event list follows.
    void SetLocal(bool local)
    {
        mLocal = local;
        mEvents.mHooks.mLocal = local;
    }
    bool IsHuman() const override { return mHuman; }
    // A human or a computer player (a saved game's player kind).
    void SetHuman(bool human) { mHuman = human; }
    void OnTechnologyResearched(int32_t id) override;
    void AddStatistic(uint32_t stat, int32_t delta) override
    {
        mStatistics.IncreaseStatistic(stat, static_cast<uint32_t>(delta));
    }
    void SetStatistic(uint32_t stat, int32_t value) override
    {
        mStatistics.SetStatistic(stat, static_cast<uint32_t>(value));
    }
    void AddCountedItem(int32_t id) override;
    void ApplyPendingPowerGrants() override;
    float GetCostFactor() const override { return mValues.mRateE; }
    Values* GetEffectValues() override { return &mValues; }
    long ApplyClassAttribute(const ZVEffectRecord& record, int32_t unitClass, bool undo) override;
    // Takes a movement kind (0 to 16) from the class's upgraded values; when
    // the class had it, the player's units first leave the forest (kind 14)
    // or the cliffs (kind 9) through the unit services' unstick steps.
    void ClearPathfindingBit(int32_t unitClass, int32_t bit);
    // The player's upgraded values of a class, or null.
    ZVUnitClassUpgrade* GetUnitClassUpgrade(int32_t unitClass) const;
    // Puts the ability node into slot of the player's upgrade of the class
    // (false when the class or the node is not the player's).
    bool SetClassAbilitySlot(int32_t unitClass, int32_t slot, int32_t node);
    // One set of upgraded values for every class the class table holds.
    void CreateUnitClassUpgrades();

    // Resources.
    bool HasAbilityFlag(uint32_t bit) const override { return mAbilityFlags.Test(bit); }
    bool KeepsResourceStatistics() const override { return mHuman; }
    ZVPlayerStatistics* GetResourceStatistics() override { return &mStatistics; }

    // Bonus unit lists (class ids), first in, first out: each choice of
    // bonus units appends one list, each spawn takes the oldest and drops it.
    // They are the preload lists: the classes chosen stay loaded until their
    // units are made, and the lists are saved with the player.
    void QueueBonusUnitClasses(std::vector<int32_t> classes) { mPreloadGroups.push_back(std::move(classes)); }
    // A copy of the oldest list; false (and empty) when none is queued.
    bool GetNextBonusUnitClasses(std::vector<int32_t>& classes) const
    {
        classes = mPreloadGroups.empty() ? std::vector<int32_t>() : mPreloadGroups.front();
        return !mPreloadGroups.empty();
    }
    void DropBonusUnitClasses()
    {
        if (!mPreloadGroups.empty()) mPreloadGroups.erase(mPreloadGroups.begin());
    }
    size_t GetBonusUnitListCount() const { return mPreloadGroups.size(); }
    // Takes a grant back: the last list (fromFront 0) or the first, its
    // classes released.
    void WithdrawGrant(uint8_t fromFront) { ReleasePreloadGroups(fromFront != 0); }

    // The class that plays a role (define index 0 to 28) for the player's
    // civilisation: the first class of the define's unit set whose node the
    // tree lets research, else the define's fixed class, else the built-in
    // default; 0 for none.
    int32_t GetCivSpecificUnitClassID(uint32_t define) const;
    // The same without the built-in default: 0 when the civilisation names
    // no class of its own for the role.
    int32_t GetOwnCivSpecificUnitClassID(uint32_t define) const;
    // The class the player's civilisation places for a class a map script
    // names: its own class of the first define that holds the class, else
    // the script's class (the built-in defaults name classes of other data);
    // 0 when no define holds the class.
    int32_t GetCivSpecificSubstitute(int32_t classId) const;
    // Appends the index of every civilisation-specific define that holds the
    // class for any civilisation, the last define first (only the first
    // found when asked); true when the list grew.
    static bool FindCivSpecificUnitDefines(uint32_t unitClass, std::vector<uint32_t>& defines, bool firstOnly);

    // The population limit: the bonuses and the world's base limit.
    int32_t GetPopulationLimit(bool ignoreCap) const;
    // The research test of a node: whether it may be queued now, with its
    // price when checkCost is set; reason (when given) names the refusal.
    virtual bool CanUseTechNode(int32_t id, int32_t producerClass, int32_t count, bool checkCost, int32_t limitMode,
                                bool allProducers, bool checkPopulation, int32_t* reason, int32_t* missing);

    // ---- requirements, production and population ----
    // A requirement id of powers and unit functions: 0 to 59 an ability
    // flag, 1000 to 1028 a civilisation-specific unit define the
    // civilisation fills, 10000 the special requirement; others never met.
    bool IsRequirementMet(int32_t id) const;
    // The node that makes the class available, through CanUseTechNode with
    // one unit, its price, limit mode 3 and the population test.
    bool CanProduceUnitClass(int32_t unitClass, int32_t producerClass, int32_t* reason);
    // A class outside the population always fits; else its cost in the
    // player's values fits under the limit and the class's allowance.
    bool HasPopulationRoomFor(int32_t unitClass) const;
    // How far over its population limit the player may go for a unit of the
    // class: one (a player at its limit may still add a unit of cost 1).
    virtual int32_t GetPopulationAllowance(int32_t unitClass) const
    {
        (void)unitClass;
        return 1;
    }
    // The special units (role 27) existing and being made.
    int32_t GetProductionCount(bool units, bool production) const
    {
        return (units ? mProductionCountA : 0) + (production ? mProductionCountB : 0);
    }
    // The heroes the special-unit limit counts: those existing and/or being
    // made, as asked (a computer player counts its own census).
    virtual int32_t GetHeroCount(bool existing, bool pending) const { return GetProductionCount(existing, pending); }
    // Damage taken from a player (by number); damage from another player
    // held as not allied puts the player at war (state 2).
    void AddDamageFromPlayer(uint32_t number, int32_t amount, int32_t unused);
    // The first sight of a unit of another player than nature (state 1).
    void MarkContacted(const RTSUnit& unit);
    // With ability flag 1, every world-table-84th call a producer of unit
    // set 257 makes a citizen for free while the population stays below the
    // limit less world-table integer 22.
    void SpawnFreeCitizen();

    // ---- improvements, epochs and the civilisation ----
    // The price of one improvement of the node at the factor; reason 10042.
    bool CanAffordImprovement(int32_t nodeId, float factor, int32_t* reason) const;
    // Whether the share amount / the unit's maximum hit points of its class's
    // price (at the producer's class, the level) can be paid, once; missing
    // as CanAfford. A unit without a class node or without hit points to
    // share is never affordable.
    bool CanAffordShare(const RTSUnit& unit, const RTSUnit* producer, uint32_t amount, int32_t* missing) const;
    // The limits of CanImproveUnitClass (queue counted) fail, or the class
    // has no node.
    bool IsImprovementLimitReached(int32_t unitClass, int32_t kind) const;
    // The queue of one class moves to another.
    void MoveImprovementQueue(int32_t fromClass, int32_t toClass);
    // A scenario area's objects exempt from building there: a first value of
    // 0 or less keeps the area closed to everyone; later values of 0 or less
    // empty the list.
    void AddNoBuildZoneValue(uint32_t area, int32_t value);
    bool IsInNoBuildZone(const RTSUnit* unit, int32_t x, int32_t y) const;
    // A value leaves the area's list, and a list left empty takes the area
    // with it; a value of 0 opens the area at once. Nothing for an area or
    // a value not there.
    void RemoveNoBuildZoneValue(uint32_t area, int32_t value);
    // The current epoch is world-table integer 95 (96) epochs past the
    // start, or the game spans one epoch.
    bool HasReachedEpochLimit() const;
    bool HasReachedEpochLimitB() const;
    // The node the civilisation's record names, or null.
    ZVTechTreeNode* GetCivilizationNode() const;
    // The civilisation's unit set (229 to 239), 0 without one.
    int32_t GetCivilizationUnitSetID() const;
    // The latest-epoch class of the civilisation's unit set the tree offers;
    // else one researched and granted; else one granted of any
    // civilisation's set; 0 for none.
    int32_t GetCivilizationUnitClass() const;
    // The citizen's movement kinds: 4 land, 2 water, 1 the third kind.
    int32_t GetCitizenMovementFlags() const;
    // The node of the first offering class whose node is granted to the
    // civilisation, or null.
    ZVTechTreeNode* FindGrantedNode(const ZVTechTreeNode& node) const;
    // A copy of the first preload list (empty when none).
    void GetFirstPreloadGroup(std::vector<int32_t>& out) const
    {
        out = mPreloadGroups.empty() ? std::vector<int32_t>{} : mPreloadGroups.front();
    }

    // The research queue.
    bool QueueResearch(int32_t id);
    void RemoveResearch(int32_t id);
    void RemoveResearchAndReorder(int32_t id);
    void OrderResearchQueue();
    bool ResearchRequires(const ZVPResearchNode& a, const ZVPResearchNode& b) const;
    void UpdateResearchQueue(float elapsed);
    bool GetResearchTimes(int32_t id, int32_t& done, int32_t& total) const;
    void DecrementCountedItem(int32_t id);
    // Whether the player holds a charge of a counted (one-time) item.
    bool HasCountedItem(int32_t id) const;
    // Aims a bought improvement at one of the player's units: the charge
    // that the item's research at the maker (the building the purchase was
    // queued at) brings goes to the unit's class (as the improvement order
    // gives it), and no other charge of the item; an aim whose unit is gone
    // or cannot take the item then leaves the charge held.
    void AimImprovementWhenHeld(int32_t itemId, uint32_t unitId, int32_t slot, uint32_t makerId);
    // Drops the aims that their purchase no longer makes: an aim whose maker
    // is gone (not a standing unit of the player's any more) or no longer
    // has the item queued or in the making (the purchase cancelled) goes,
    // so that no other purchase of the item, aimed or not, is taken by it.
    void DropUnmadeImprovementAims();
    // A purchase of the item cancelled at the unit (taken off its queue or
    // stopped in the making): the newest aim it was made for goes at once,
    // so that a purchase queued there again, aimed or not, is not taken by
    // it.
    void DropImprovementAim(uint32_t makerId, int32_t itemId);
    // A charge of a counted item researched at a building: it is held, and
    // the aim that the building's purchase was made for takes it.
    void AddResearchedCountedItem(int32_t id, RTSUnit* researcher) override;
    const std::vector<ZVPImprovementAim>& GetImprovementAims() const { return mImprovementAims; }
    // The aims waiting for their items, in the order they were made (their
    // makers from 2.62 on).
    void VisitImprovementAims(ZVArchive& a, uint32_t major, uint32_t minor);
    // Gives each aim of a game saved without the aims' makers the first of
    // the player's units making its item that no earlier aim has; drops the
    // aims that find none.
    void BindLoadedImprovementAims();
    // Improvements of unit classes, queued per class; the first of a class
    // counts down, 0 meaning not started.
    struct QueuedImprovements {
        float mCountdown = 0.0f;
        std::vector<int32_t> mKinds;
    };
    int32_t GetImprovementLevel(int32_t unitClass, int32_t kind) const;
    int32_t CountQueuedImprovements(int32_t unitClass, int32_t kind) const;
    // Reason (when given) 10060 past a limit, 10042 short of the price.
    bool CanImproveUnitClass(int32_t unitClass, int32_t kind, int32_t* reason) const;
    bool CanImproveIgnoringQueue(int32_t unitClass, int32_t kind) const;
    virtual bool QueueImprovement(int32_t unitClass, int32_t kind, bool atFront, bool alreadyPaid);
    void RemoveQueuedImprovement(int32_t unitClass, int32_t kind, bool notTheFirst);
    // True when the class's entry has nothing to start and may go.
    bool StartNextImprovement(int32_t unitClass);
    void UpdateImprovements(float elapsed);
    void ApplyUnitClassImprovement(int32_t unitClass, int32_t kind, bool decrease);

    // New messages go in front of both queues (a duration of 0 only into the
    // history); the history keeps 10 s.
    void AddOnScreenMessage(const UWideString& text, int32_t value, float duration);
    // A charge of the power (a counted node) this player spent: when the
    // node carries the announce flag, every player from index 1 is shown
    // the power's name with this player's number, for the duration given
    // (0: in the history only), and, when the cast was aimed, gets a located
    // event of the cast kind at the tile. A human's own cast and a computer
    // player's tell alike.
    void AnnounceSpentCharge(int32_t nodeId, float duration, bool aimed, int32_t tileX, int32_t tileY) const;
    // Diplomatic stances by player number: 0 allied, any other value not
    // allied (1 enemy). Numbers outside the table read as enemy and are not
    // set.
    int32_t GetStance(uint32_t number) const { return number < mStance.size() ? mStance[number] : 1; }
    void SetDiplomaticStance(uint32_t number, int32_t stance)
    {
        if (number < mStance.size()) mStance[number] = stance;
    }
    // Whether the player's list of active power kinds holds the kind.
    bool HoldsPowerKind(int32_t kind) const;
    // Stores the outcome (0 playing, 1 won, 2 lost). A new outcome of 1 or 2
    // is announced on the chat line of every other machine (not in a
    // single-player scenario); the players form is refreshed each time.
    void SetQuitState(int32_t state);
    // ---- civilisation ----
    // Withdraws the old civilisation's powers and specialisation effects
    // (withdraw), switches the tree, grants the new civilisation's powers
    // (reapply) and swaps the event sounds.
    void ChangeCivilization(int32_t civilisation, int32_t argument, bool withdraw, bool reapply) override;
    void RemoveCivilizationPowers();
    void ApplyCivilizationPowers();
    // A power the tree grants (its civilisation's, when it is set up again):
    // handed on through the custom civilisation without paying.
    void BuyPower(int32_t power) override;
    void SetCustomCivilizationPoints(uint32_t points) { mCustomCivilization.SetPoints(points); }
    // With 1, the current epoch's civilisation nodes are offered again.
    void SetEpochRestriction(int32_t flag) override;
    void SetDisplayedUnitClass(int32_t unitClass) { mDisplayedUnitClass = unitClass; }
    int32_t GetDisplayedUnitClass() const { return mDisplayedUnitClass; }
    // The civilisation's name as the viewer sees it: with concealUnmet,
    // the unknown civilisation's text (31896) while the viewer has not met
    // the player (no damage from it, no alliance, no unit of the player
    // seen); else the name the game gave (mCivilizationName, then
    // mSecondName), else the name text of the tree's civilisation.
    UWideString GetCivilizationNameFor(const ZVPlayer* viewer, bool concealUnmet) const;
    int32_t GetQuitState() const { return mQuitState; }
    bool IsDefeated() const { return mDefeated != 0; }
    // The left-game flag (mLeftGame): the player no longer takes part.
    void SetHasLeftGame(bool left) { mLeftGame = left ? 1 : 0; }
    bool GetHasLeftGame() const { return mLeftGame != 0; }
    void SetRevealAll(bool reveal) { mRevealAll = reveal; }

    // ---- the per-tick steps ----
    // A selected object (lock-step and local) goes when its tile is not in
    // sight or it has no hit points left, unless it is nature's resource
    // that is not a building.
    void DropUnseenSelectedObjects();
    void UpdateAirTrafficControls();
    // The control of an aircraft category (1 or 2; null for any other).
    ZVAirTrafficControl* GetAirTrafficControl(int32_t category) const;
    // A finished airport of the player's joins the control of its class's
    // airport category, and leaves it (its death, its removal, its hold).
    void JoinAirTrafficControl(ZVComplexUnit& airport);
    void LeaveAirTrafficControl(ZVComplexUnit& airport);
    // The cargo weight of the player's aircraft: a new aircraft's is added,
    // a departed one's taken off again.
    void CountAircraftWeight(const ZVComplexUnit& aircraft, int32_t sign);
    // Whether the control of the class's category has room for one more
    // of its weight (always for a class of category 0).
    bool HasAircraftRoomFor(const ZVUnitClass& unitClass) const;
    // Each watched unit's timed states run on by the time; the units whose
    // states are done leave the list, the last done first.
    void UpdateWatchedUnits(float elapsed);
    // A unit joins the watched units once (with a reference), and leaves.
    void AddWatchedUnit(RTSUnit* unit);
    void RemoveWatchedUnit(RTSUnit* unit);
    // While regeneration is on, every world-table-37 period the living,
    // hurt units of the regenerating classes heal by an amount that grows
    // with the epochs.
    void UpdateRegeneration(float elapsed);
    // The herds, the last first: a herd due to think at the game time (and
    // that roams) thinks; a herd leaving the map lets its animals go, the
    // last first.
    void UpdateHerds(uint32_t gameTime);
    // Every town, the last first, runs its update (its waiting roads).
    void UpdateTowns();

    // ---- towns and herds (ZVPlayerTowns.cpp) ----
    // A town building joins the town that accepts it; several accepting
    // towns merge first into the one with most buildings (the first in the
    // list among equals); none founds a town with the next town id. False
    // when the unit is no town building or no town took it.
    bool AssignUnitToTown(ZVComplexUnit& unit);
    // Every listed building outside every town (not held in another unit,
    // not fallen), then each in list order.
    void AssignBuildingsToTowns();
    // Every listed herd animal in no herd joins one, the last found first.
    void AssignUnherdedAnimals();
    // A living herd animal joins an accepting herd (the one holding its
    // herd partner, else one drawn) or founds one with the next herd number.
    bool AddAnimalToHerd(ZVComplexUnit& unit);
    // A departing unit leaves the herds / towns holding it; a herd or town
    // left empty is unregistered and deleted.
    void RemoveFromHerds(ZVComplexUnit& unit);
    void RemoveFromTowns(ZVComplexUnit& unit);
    ZVTown* GetTownByID(int32_t id) const;
    std::size_t GetTownCount() const { return mTowns.size(); }
    ZVTown* GetTownAt(std::size_t index) const { return index < mTowns.size() ? mTowns[index].get() : nullptr; }
    ZVTown* FindTownContaining(const ZVAIArea::Point& point) const;
    ZVTown* FindTownAtUnit(const ZVComplexUnit& unit) const;
    // The town holding the point (nearest = the point), else the town whose
    // hull comes nearest (nearest = that point); null and nearest unchanged
    // without towns.
    ZVTown* FindTownForPoint(const ZVAIArea::Point& point, ZVAIArea::Point& nearest) const;
    ZVTown* FindNearestTown(const ZVAIArea::Point& point, bool sameRegionOnly) const;
    // The id of the first town with a building at the tile; 0 when none.
    int32_t FindTownIDAtTile(int32_t x, int32_t y) const;
    // Each town / herd takes a fresh area serial and is registered with the
    // map analysis (after the analysis was rebuilt).
    void RegisterTowns();
    // The town refresh of a game's start or load: the towns join the map
    // analysis again (a computer player then hands over what it held back).
    virtual void RefreshTowns() { RegisterTowns(); }
    void RegisterHerds();
    // Members of the herds of an animal type.
    uint32_t CountHerdAnimals(int32_t herdType) const;
    const std::vector<std::unique_ptr<ZVHerd>>& GetHerds() const { return mHerds; }
    // The herds (the last first) of the animal type of the class; nothing
    // for a class that is no animal.
    void CollectHerdsOfAnimal(std::vector<ZVHerd*>& out, int32_t animalClassId) const;
    void ClearTowns();
    void ClearHerds();
    // The towns again from the player's units (nature keeps none).
    void RebuildTowns();
    // Each herd's start-up step, the last first.
    void PrepareHerds();
    // What a game's start and load run: herds prepared, nature's animals
    // herded, every player's buildings put in towns.
    void AssignTownsAndHerdsAtStart();

    // The periodic grants of a power building (step 12 of the update).
    void UpdateGrants(uint32_t gameTime);

    // ---- the start of a game (ZVPlayerGameStart.cpp) ----
    // The world runs the three on every player of a new or loaded game, in
    // this order, once the players, the map and the managers are in place.
    // Prepare: the population and the units that keep the player in the
    // game are counted afresh. Start: the civilisation's powers that wait
    // for a running world are applied. Finish: nothing for a player of its
    // own; a computer player's strategy takes the game up there.
    virtual void PrepareStartOfGame();
    virtual void StartOfGame();
    virtual void FinishStartOfGame();
    // The civilisation's bought powers registered at the start: each one
    // applies, those that wait for a running world are kept for
    // StartOfGame. 0, or 13 when a power could not be applied.
    long RegisterCivilizationPowers();

    // ---- the values saved from 2.33 on: one field list ----
    // Every use of these fields (the saved record, the checksum, the
    // out-of-synch dump) goes through this visit; a record older than 2.33
    // leaves them as a new player has them.
    void VisitAddedFields(ZVArchive& a);
    // The values a new player has (what an older game's player loads with).
    void ResetAddedFields();

    // ---- special vision modes (saved from 2.50, checksummed) ----
    // Each mode is counted: it holds while its count is above 0. While mode
    // 5 holds, the buildings of every player this player treats as an
    // enemy are visible to it; while mode 7 holds, every enemy unit is.
    static constexpr uint32_t kVisionModeCount = 8;
    static constexpr uint32_t kEnemyBuildingsVision = 5;
    static constexpr uint32_t kEnemyUnitsVision = 7;
    void AddVisionMode(uint32_t mode)
    {
        if (mode < kVisionModeCount) ++mVisionModes[mode];
    }
    void RemoveVisionMode(uint32_t mode)
    {
        if (mode < kVisionModeCount && mVisionModes[mode] > 0) --mVisionModes[mode];
    }
    bool HasVisionMode(uint32_t mode) const { return mode < kVisionModeCount && mVisionModes[mode] > 0; }
    uint32_t GetVisionModeCount(uint32_t mode) const { return mode < kVisionModeCount ? mVisionModes[mode] : 0; }
    // Whether either mode holds, and whether they show this unit of another
    // player (one at stance entry 1) wherever it stands: what the drawn map
    // and the minimap show beside the player's sight.
    bool HasUnitVisionModes() const { return HasVisionMode(kEnemyUnitsVision) || HasVisionMode(kEnemyBuildingsVision); }
    bool SeesByVisionMode(const RTSUnit& unit) const;
    void VisitVisionModes(ZVArchive& a);
    // The classes' direct-unit-class changes (ZVUnitClassUpgrade::
    // ClassChanges) after the player's attribute values (the population
    // bonus and the upgrade offset): the count of changed classes, then
    // each class id and its changes; the reset empties them all.
    void VisitClassChanges(ZVArchive& a);
    void ResetClassChanges();
    // The arrival exceptions: the listed units whose arrival record a
    // recount of the list would not make, in list order, each as its id and
    // a mark: 0 its departure has run (a body that still lies in the
    // world), 1 arrived without keeping the player in the game, 2 arrived
    // keeping it. A read keeps them for the recounts of the load.
    enum ArrivalMark : uint8_t { kArrivalDeparted = 0, kArrivalNotKeeping = 1, kArrivalKeeping = 2 };
    std::vector<std::pair<uint32_t, uint8_t>> GetArrivalExceptions() const;
    void VisitArrivals(ZVArchive& a);
    bool HasArrived(uint32_t id) const { return mArrivedUnits.count(id) != 0; }
    std::array<uint32_t, kVisionModeCount> mVisionModes{};
    // The instant-conversion count: running instant-conversion effects on
    // the player (the player-effect calamity raises it when it starts and
    // lowers it when it ends); while it is above 0 the player's converters
    // convert at once and its new priests join the effect.
    int32_t GetInstantConversionCount() const { return int32_t(mPlayerEffectCount); }
    void BeginInstantConversion() { ++mPlayerEffectCount; }
    void EndInstantConversion()
    {
        if (mPlayerEffectCount > 0) --mPlayerEffectCount;
    }
    // The elevation bonus: what the player's civilisation adds to the
    // factor of shots from high ground (civilisation attribute kind 20
    // adds to it; saved as the record's mRateA).
    float GetElevationBonus() const { return std::isfinite(mRateA) ? mRateA : 0.0f; }
    void AddElevationBonus(float value)
    {
        if (std::isfinite(value)) mRateA += value;
    }
    float mRateC = 1.0f;
    int32_t mWorldValue48 = 0;   // world-table integer 48 at initialisation
    uint32_t mComputerValue = 0;
    uint32_t mComputerValueB = 0;
    uint32_t mSpareValue = 0;
    uint32_t mSlotValue = 0;     // carried by a human player's slot information
    uint8_t mSpareFlag = 0;
    uint8_t mSpareFlagB = 0;
    uint8_t mSpareFlagC = 0;
    // Set by a calamity that shook this player's view in the current tick
    // (view state: never saved, never summed).
    uint8_t mShakenThisTick = 0;
    // Unit-class templates held for the player (class ids).
    std::vector<int32_t> mClassTemplates;
    // The time stamps of the acknowledgements (game time of the last
    // selection answer, of the last order answer) and the selection stamp
    // of the last order answer: the local machine's, neither saved nor
    // checksummed.
    uint32_t mNoticeValueA = 0;
    uint32_t mNoticeValueB = 0;
    uint32_t mNoticeValueC = 0xFFFFFFFFu;
    // A third selection group, released with the others (one reference).
    ZVSelectedGroup* mThirdSelection = nullptr;

    // ---- carried by the saved record ----
    std::array<uint32_t, 10> mMatchValues{};
    uint32_t mAuxValue = 0;
    std::array<uint8_t, 17> mStanceFlags{};
    uint32_t mStateCode = 0;
    uint32_t mUnitsEverAdded = 0;
    uint8_t mSharesVision = 1;
    uint32_t mChatType = 1;
    // The players (by number) who get this player's lines of the custom
    // chat target (1 chosen, 0 not); chosen on the diplomacy screen, saved
    // with the player from 2.31 on.
    std::array<uint8_t, 16> mChatRecipients{};
    ZVCustomCivilization mCustomCivilization;
    UWideString mCivilizationName;
    std::array<std::array<uint32_t, 5>, 2> mMatchTable{};
    float mRateA = 0.0f;
    float mRegenerationCountdown = 0.0f;
    std::array<uint8_t, 4> mFlagsAToD{};
    uint32_t mCycleCounter = 0;
    uint32_t mAIProfile = 6;
    uint8_t mFlagE = 0;
    uint32_t mPlayerEffectCount = 0;
    uint32_t mResearchBlockCount = 0;
    uint8_t mFlagF = 1;
    uint32_t mPopulationCapacity = 0;
    uint32_t mFlagshipCount = 0;
    UWideString mSecondName;
    uint32_t mVisibleOwners = 0;
    uint32_t mPowerKind7Count = 0;
    // The unit class this player's user looks at (the load-unit-data
    // message sets it; the unit-placing cheat's class 2049 stands for it).
    // kzvNoClassOfInterest: none.
    uint32_t mUnitClassOfInterest = kzvNoClassOfInterest;
    std::vector<std::vector<int32_t>> mPreloadGroups;
    std::map<uint32_t, std::vector<uint32_t>> mNoBuildZones;
    std::array<std::unique_ptr<ZVAirTrafficControl>, 2> mAirTrafficControls;
    ZVSelectedGroup* mSelection = nullptr;              // one reference
    ZVSelectedGroup* mLocalSelection = nullptr;         // one reference
    std::unique_ptr<ZVPlayerOrders> mOrders;            // over mSelection
    std::array<ZVSavedGroup*, 10> mSavedGroups{};       // one reference each
    std::vector<std::unique_ptr<ZVHerd>> mHerds;
    std::vector<std::unique_ptr<ZVTown>> mTowns;
    std::map<int32_t, ZVTown*> mTownIndex;
    // The strategy's settings: whether walls and mobile buildings belong to
    // towns (not saved).
    uint8_t mWallsInTowns = 0;
    uint8_t mMobileBuildingsInTowns = 0;
    // Whether the player's towns lay roads (not saved).
    uint8_t mBuildsRoads = 1;
    std::vector<std::unique_ptr<ZVWUnitsOffMapInfo>> mUnitsOffMap;
    // Unit lists, one reference each: the walls laid, the units granting a
    // power kind (the first is the primary one), the units held in the
    // player's fortresses and the watched units.
    std::vector<RTSUnit*> mUnitsB;
    std::vector<RTSUnit*> mPowerUnits;
    std::vector<RTSUnit*> mUnitsC;
    std::vector<RTSUnit*> mDoomedUnits; // one reference each; empty between passes
    std::vector<RTSUnit*> mWatchedUnits;
    // The players that see this player's buildings and units (not counted).
    std::vector<ZVPlayer*> mBuildingViewers;
    std::vector<ZVPlayer*> mUnitViewers;
    // Between Load and RepairPointers.
    struct PendingReferences {
        std::vector<uint32_t> mUnitsB, mPowerUnits, mUnitsC, mWatchedUnits;
        std::vector<uint32_t> mBuildingViewers, mUnitViewers;
        std::vector<uint32_t> mTeamPlayers;
        bool mTeamSaved = false;
    } mPendingReferences;
    std::vector<uint32_t> mDroppedUnitIds;
    std::vector<ZVPUnitStateChange> mUnitStateChanges;
    // The team players are saved (from 2.53); the vision sharers follow them.
    std::vector<ZVPlayer*> mVisionSharers;
    std::vector<ZVPlayer*> mTeamPlayers;
    std::array<int32_t, 17> mDamageFromPlayer{};
    RTSUnit* mSelectedObject = nullptr;
    RTSUnit* mLocalSelectedObject = nullptr;
    RTSUnit* mResearchDisplayUnit = nullptr;
    uint32_t mDefaultBehavior = 9;
    std::map<int32_t, int32_t> mPowerClassCounts;
    uint8_t mPowerFlag = 0;
    // The most of the player's gatherers that work at one resource at once,
    // which civilisation powers 48 and 64 raise (the game variant's own
    // without them), and whether power 95 is held; a loaded game grants its
    // powers again, which sets them afresh.
    int32_t mVariantLimit = kzvDefaultVariantLimit;
    uint8_t mCivPower95Active = 0;
    // The media civilisation power 63 keeps loaded while it is held: its
    // graphic effect (kind 0) and its sound object (kind 1), by id.
    std::vector<std::pair<int32_t, int32_t>> mKeptMedia;
    // Takes the entry out of the kept media; false when it is not there.
    bool RemoveMedia(int32_t kind, int32_t id);
    uint8_t mRegenerationEnabled = 0;
    int32_t mRegeneratingClasses = -1; // a unit set, -1 none

    ZVPlayerStatistics mStatistics;
    ZVPPlayerEventList mEvents;
    std::unique_ptr<ZVTechTree> mTechTree;
    bool mReplayingLoadedTree = false;
    std::vector<std::unique_ptr<ZVUnitClassUpgrade>> mUnitClassUpgrades;
    std::vector<ZVPResearchNode> mResearchQueue;
    std::vector<ZVPOneTimeUseTech> mCountedItems;
    std::vector<ZVPImprovementAim> mImprovementAims;
    std::map<int32_t, QueuedImprovements> mQueuedImprovements;
    std::vector<int32_t> mPendingPowers;
    std::vector<int32_t> mGrantTechnologies;
    std::vector<int32_t> mPendingGrants;
    int32_t mNextGrantTime = -1;
    uint32_t mGrantPeriod = 0; // of the power building that grants; 0 none
    std::deque<ZVPTimedMessage> mTimedMessages;
    std::deque<ZVPTimedMessage> mMessageHistory;
    ZVFlagSet mAbilityFlags{60};
    Values mValues;
    std::array<int32_t, 17> mStance{};
    int32_t mPopulation = 0;
    int32_t mUnitsAdded = 0;
    int32_t mPopulationBonusA = 0;
    // What civilisation attributes of kind 20 added up (saved with the
    // class changes).
    float mCivUpgradeOffset = 0.0f;
    int32_t mBasePopulationLimit = 0;
    int32_t mQuitState = 0;  // 0 playing, 1 won, 2 lost
    uint8_t mEpochRestriction = 0;
    // The class whose media every machine keeps loaded for this player
    // (2049 none).
    int32_t mDisplayedUnitClass = 2049;
    std::vector<int32_t> mActivePowerKinds;
    int32_t mUnitLimitBonus = 0;
    // The units that keep the player in the game (buildings and citizens as
    // the classes count them).
    int32_t mUnitsKeepingInGame = 0;
    // Every unit whose arrival ran and whose departure has not, by id; the
    // value says whether it keeps the player in the game. A recount takes
    // every listed unit that has arrived, with the flag its class and hit
    // points give now; what a recount would not find is saved (the arrival
    // exceptions, below).
    std::map<uint32_t, uint8_t> mArrivedUnits;
    // The arrival exceptions a loaded game read: each recount until the
    // game has started applies them (the start's own recount among them).
    std::vector<std::pair<uint32_t, uint8_t>> mLoadedArrivals;
    // Pauses asked for in this game (not saved).
    int32_t mPauseCount = 0;
    UWideString mMachineAddress;
    // Heroes listed and heroes being made.
    int32_t mProductionCountA = 0;
    int32_t mProductionCountB = 0;
    uint32_t mEliminationTime = 0;  // simulation milliseconds
    uint8_t mDefeated = 0;
    uint8_t mLeftGame = 0;
    // Tribute by resource: what the tribute screen has set aside from the
    // stock and not yet given, and what was given and received.
    std::array<int32_t, 7> mHeldTribute{};
    std::array<uint32_t, 7> mTributeGiven{};
    std::array<uint32_t, 7> mTributeReceived{};
    // Shown after the name in the post-game summary.
    UWideString mSummaryText;
    bool mRevealAll = false;
    uint8_t mQuickCompletion = 0;
    bool mLocal = false;
    bool mHuman = true;
    // Production: the special units (class category 27) queued or being
    // made and their limit, the switch that makes every item take one unit
    // of work, and the unit working on the current advance (kept for the
    // local player; its id, none when 0).
    int32_t mQueuedSpecialUnits = 0;
    int32_t mTechNodeMode = 1;
    uint8_t mInstantBuild = 0;
    uint32_t mAdvanceSiteId = 0;

private:
    static uint8_t sExecutingLocally;
    // The air-traffic controls, the selection and the ten hot-key groups.
    void CreateCompanions();
    // Holds one reference of the unit in the slot, letting go of the old.
    static void SetHeldUnit(RTSUnit*& held, RTSUnit* unit);
};
