#pragma once
// Area-effect zones: areas of the map that act on the units in them (heal
// them, lift their morale, change one of their values, time a status of
// the unit that carries them). A zone keeps the units inside its shape and
// the potential units near it (inside its tile rectangle but outside the
// exact shape); the units keep their side of the relation (the zones they
// are under, near, or generate) and one zone container per zone type that
// ranks the zones of that type by strength.
//
// Zones are counted: whoever keeps a zone pointer holds one reference
// (count 1 after construction, the creator's). Everything here runs on the
// simulation thread under the world lock.
//
// The saved fields of a zone are listed once (Visit): the saved form, the
// checksum fields and the out-of-synch dump follow that list.

#include <cstdint>
#include <algorithm>
#include <cstdio>
#include <memory>
#include <string>
#include <vector>

#include "corvane/util/UReferenceCounter.h"
#include "halvenmoor/calamities/ZVCalamityTableRecord.h"
#include "halvenmoor/calamities/ZVZoneShapes.h"

class ZVArchive;
class ZVComplexUnit;
class ZVZoneManager;
class ZVZoneRegionTable;

// Zone type codes.
enum ZVZoneType : uint32_t {
    kzvZoneHealing = 1,
    kzvZoneMeteorology = 2,
    kzvZoneMorale = 4,
    kzvZoneCalamityImmunity = 5,
    kzvZoneConversionImmunity = 6,
    kzvZoneMoraleFromBuildings = 7,
    kzvZoneMoraleFromHeroes = 8,
    kzvZoneEconomyFromUnits = 9,
    kzvZoneCloaking = 10,
    kzvZoneManaRegeneration = 11,
    kzvZoneCapturableUnits = 12,
    kzvZoneCamouflageUnits = 13,
    kzvZoneRadarUnits = 15,
    kzvZoneStealth = 21,
    kzvZoneCloakingDetection = 22,
    kzvZoneUnitAttribute = 26,
    kzvZoneAllTypes = 29,
};

// Whether a type code makes a unit-based timer zone (a timed status of the
// unit that carries it).
bool ZVIsUnitTimerZoneType(uint32_t type);

class ZVZoneAreaEffect;
class ZVZoneHealing;
class ZVZoneMorale;

// Each zone starts a cache line, so that what a unit's move reads of it
// (see the first fields below) is one line.
class alignas(64) ZVZoneBase : public UReferenceCounter {
public:
    // The zone as one of the kinds a unit's every zone entry and exit asks
    // about, or null (what a cast to the kind gives, for a fraction of its
    // cost).
    virtual const ZVZoneAreaEffect* AsAreaEffect() const { return nullptr; }
    virtual const ZVZoneHealing* AsHealing() const { return nullptr; }
    virtual const ZVZoneMorale* AsMorale() const { return nullptr; }
    ZVZoneBase(uint32_t zoneID, uint32_t type, ZVComplexUnit* source, uint32_t owningPlayerID);
    // The empty zone a load fills.
    explicit ZVZoneBase(uint32_t type);
    ZVZoneBase(const ZVZoneBase&) = delete;
    ZVZoneBase& operator=(const ZVZoneBase&) = delete;
    ~ZVZoneBase() override;

    uint32_t GetZoneType() const { return mZoneType; }
    uint32_t GetZoneID() const { return mZoneID; }
    uint32_t GetOwningPlayerID() const { return mOwningPlayerID; }
    ZVComplexUnit* GetSourceUnit() const { return mSourceUnit; }
    const std::vector<ZVComplexUnit*>& GetUnits() const { return mUnits; }
    const std::vector<ZVComplexUnit*>& GetPotentialUnits() const { return mPotentialUnits; }
    // The zone's area (null only in an empty zone a load has not filled).
    const ZVZoneShapeBase* GetShape() const { return mShape.get(); }
    // Every tile the zone may cover (empty without a shape).
    ZVTileRectangle GetTileRectangle() const
    {
        return mShape ? mShape->GetTileRectangle() : ZVTileRectangle(-1, 0, -1, 0);
    }
    bool TilesContain(int32_t tileX, int32_t tileY) const
    {
        return mShape != nullptr && mShape->GetTileRectangle().Contains(tileX, tileY);
    }
    bool IsOffMap() const { return mOffMap != 0; }

    // The unit comes under the zone (false when listed already); the unit
    // is told (AddAffectingZone) and the kind's entry hook runs.
    bool AddUnit(ZVComplexUnit* unit);
    bool AddPotentialUnit(ZVComplexUnit* unit);
    // False when the unit is not listed. notifyUnit tells the unit, passing
    // unordered and followReplacement to its removal.
    bool RemoveUnit(ZVComplexUnit* unit, bool notifyUnit, bool unordered, bool followReplacement);
    bool RemovePotentialUnit(ZVComplexUnit* unit, bool notifyUnit, bool unordered, bool followReplacement);
    void RemoveAllUnits(bool notifyUnits, bool callOnUnitLeft);
    void RemoveAllPotentialUnits(bool notifyUnits);
    bool HasUnit(const ZVComplexUnit* unit) const;
    bool HasPotentialUnit(const ZVComplexUnit* unit) const;

    // What the zones' lists hold for one unit, known at once during a walk
    // over the zones near it: MarkListsOf marks every zone that lists the
    // unit (from the unit's record of them) with a new stamp and the lists
    // it names the unit in; ListsMarked answers them (bit 0 inside, bit 1
    // near, 0 for a zone that lists it in neither) while MarksHold, that is
    // until any zone's lists change or another walk marks its own. The
    // marks are scratch of that walk: never saved, never summed.
    struct ListMarks {
        uint64_t mStamp = 0;
        uint64_t mChanges = ~uint64_t(0);
    };
    static void MarkListsOf(const ZVComplexUnit& unit, ListMarks& marks);
    // After the walk changed one of the zone's lists for its unit, the zone
    // now listing it in `lists`: when that was the only change of any
    // zone's lists since the marks were made, they hold on, the zone's own
    // brought up to date (else the next question marks them anew).
    static void KeepMarks(const ZVZoneBase& zone, ListMarks& marks, uint8_t lists, uint64_t changes = 1)
    {
        if (marks.mStamp != sLastMarkStamp || sListChanges != marks.mChanges + changes) return;
        marks.mChanges = sListChanges;
        zone.mMarkStamp = marks.mStamp;
        zone.mMarkedLists = lists;
    }
    // How many changes of any zone's two lists there have been so far.
    static uint64_t GetListChangeCount() { return sListChanges; }
    static bool MarksHold(const ListMarks& marks)
    {
        return marks.mStamp == sLastMarkStamp && marks.mChanges == sListChanges;
    }
    uint8_t ListsMarked(const ListMarks& marks) const { return mMarkStamp == marks.mStamp ? mMarkedLists : 0; }

    // The check of every unit's record of the zones that list it against
    // the zones' own lists (on with HALVENMOOR_ZONE_LISTING_CHECKS=1, or where a test turns it
    // on before making its zones): the live zones are known from their
    // making to their end while it is on. DescribeListingDrift names the
    // first difference between the records of the units given (with every
    // unit a live zone lists) and the lists, empty when there is none. It
    // only reads.
    static void SetListingChecks(bool on);
    static bool ListingChecksOn();
    static std::string DescribeListingDrift(const std::vector<ZVComplexUnit*>& units);

    // A unit object replaced by another: the lists and the source name the
    // new one (references move; a new unit listed already keeps its entry).
    virtual void ReplaceUnit(ZVComplexUnit* oldUnit, ZVComplexUnit* newUnit);
    // The zone is carried by the unit (one reference), or by none.
    void SetSourceUnit(ZVComplexUnit* unit);
    // The source the zone lets go of (a new one taking its place, or none).
    virtual void OnSourceReleased(ZVComplexUnit&) {}

    // Whether the unit is inside the exact shape at (x, y) and acceptable.
    bool Contains(const ZVComplexUnit& unit, float x, float y) const
    {
        return !IsOffMap() && ShapeContains(x, y) && AcceptsUnit(unit);
    }
    // Whether the point lies in the zone's shape (never off the map).
    bool ContainsPointBounded(float x, float y) const
    {
        return !IsOffMap() && mShape != nullptr && mShape->ContainsPointBounded(x, y);
    }
    // Where the shape goes for a centre: a square (or circle) of the zone's
    // radius; the kinds size it their own way.
    virtual void ComputeShapeParameters(ZVZoneShapeParameters& p, float x, float y) const;
    // The shape goes to (x, y) around the source; the members are re-tested
    // and new ones looked for on the tiles it newly covers only (nothing
    // when the shape stays where it was).
    void MoveTo(float x, float y);
    // Whether a unit inside at (x, y) must be re-tested on moves within its
    // tile: false once it lies far enough inside that no such move can
    // carry it out.
    virtual bool NeedsPositionTracking(const ZVComplexUnit& unit, float x, float y) const;
    // How many map tiles the zone's member walks have looked at so far.
    uint64_t GetTilesWalked() const { return mTilesWalked; }
    // The source moved with the zone on the map (after MoveTo).
    virtual void OnMovedWithSource() {}
    // Suspended: no shape, no members (with removeUnits); the manager's
    // region queries no longer find it.
    virtual void LeaveMap(bool removeUnits, bool notifyUnits);
    // Back at the source unit when off the map (and still following it).
    virtual void ReturnToMap();
    // A new zone's shape (the class's own, made when missing) goes to its
    // source unit (to the all-zero record when the unit is off the map); a
    // rectangle whose edges fall on whole numbers then loses its margin.
    void PlaceAtSource();
    // Rebuilds the shape at the source and re-tests the members.
    virtual void Rebuild(bool moveToSource, bool refresh, bool full);

    // The region table that lists the zone while it is on the map (with
    // mInRegionTable); the zone keeps its cells current as its shape moves.
    // Null takes it out of the table.
    void SetRegionTable(ZVZoneRegionTable* table);
    ZVZoneRegionTable* GetRegionTable() const { return mRegions; }
    bool IsListedInRegions() const { return mRegions != nullptr && !mOffMap && mInRegionTable; }

    // The calamity class the zone applies (0 none) and the value its table
    // record gives at offset 228.
    void SetCalamityClass(int32_t classID, int32_t tableValue);
    int32_t GetCalamityClass() const { return mCalamityClassID; }
    int32_t GetCalamityTableValue() const { return mCalamityTableValue; }

    virtual bool AcceptsUnit(const ZVComplexUnit& unit) const;
    virtual bool IsUnitValid(const ZVComplexUnit& unit) const;
    // A unit inside shows the zone's status (GetUnitEffect) while it stays.
    virtual void OnUnitEntered(ZVComplexUnit& unit);
    virtual void OnUnitLeft(ZVComplexUnit& unit);
    // The icon a unit inside shows in its status box, shown again on a
    // loaded unit (none here).
    virtual void ShowIconAgain(ZVComplexUnit&) const {}
    // The unit that carries the zone shows the zone's own status
    // (GetSourceUnitEffect) while it carries it.
    void ShowSourceUnitEffect(ZVComplexUnit& unit) const;
    void RemoveSourceUnitEffect(ZVComplexUnit& unit) const;
    virtual void OnExpired(bool) {}
    // The radius of the shape around the source (0: the source's own tile).
    virtual float GetRadius() const { return 0.0f; }
    // The status the zone shows on a unit it acts on, on the unit that
    // carries it and when its effect acts (false: none, effect 170).
    virtual bool GetUnitEffect(int32_t& effectID) const
    {
        effectID = 170;
        return false;
    }
    virtual bool GetSourceUnitEffect(int32_t& effectID) const
    {
        effectID = 170;
        return false;
    }
    virtual bool GetTriggerEffect(int32_t& effectID) const
    {
        effectID = 170;
        return false;
    }
    // Timed update; false ends the zone.
    virtual bool Update(uint32_t nowMs);

    uint32_t GetChecksum() const;
    // The id of a zone made again on load: from its unit's id and its type,
    // above every id the manager counts out, so that it is the same in a
    // loaded game and in the unbroken one.
    static uint32_t MadeAgainZoneID(uint32_t unitID, uint32_t type);
    static constexpr uint32_t kMadeAgainZoneIDs = 0x80000000u;
    // The sum (wrapping) of the zone type, the last and next update times,
    // the owning player and the two member counts.
    uint32_t GetQuickChecksum() const;
    void OutOfSynchDump(std::FILE* out) const;

    // The saved fields (the source as its id until RepairPointers). The
    // older form (saved games before 2.48) kept a circle or square by its
    // centre and radius and the member lists; reading it gives the zone its
    // own shape, placed at the source once repaired, and drops the lists
    // (the units find their zones again).
    // minor: the saved game's minor version (major 2); the kinds' fields
    // from 2.51 are read and written only from that version on.
    long Visit(ZVArchive& a, bool olderForm = false, uint32_t minor = kKindFieldsMinor);
    static constexpr uint32_t kKindFieldsMinor = 51;
    // The saved source id back to a unit; 9 when it has gone.
    using UnitLookup = ZVComplexUnit* (*)(uint32_t id, void* context);
    long RepairPointers(UnitLookup lookup, void* context);
    // After the repair: the listed units learn of the zone again, in list
    // order, and those inside show its icon again (a unit's icons are not
    // saved).
    void ReattachMembers();

protected:
    virtual void VisitKind(ZVArchive&) {}
    static void VisitMembers(ZVArchive& a, const char* name, const std::vector<ZVComplexUnit*>& units,
                             std::vector<uint32_t>& saved);
    void RepairMembers(UnitLookup lookup, void* context);
    // AddUnit and AddPotentialUnit for a unit the zone is known not to
    // list (by the manager's marks during a unit's move).
    friend class ZVZoneManager;
    void AppendUnit(ZVComplexUnit* unit);
    void AppendPotentialUnit(ZVComplexUnit* unit);
    // RemoveUnit and RemovePotentialUnit for the unit at a place of the
    // list (a list names a unit once: the place a search would find).
    void RemoveUnitAt(size_t i, bool notifyUnit, bool unordered, bool followReplacement);
    void RemovePotentialUnitAt(size_t i, bool notifyUnit, bool unordered, bool followReplacement);
    // The unit at i of the near list comes inside, or the unit at i of the
    // inside list goes near: the removal from the one list and the
    // addition to the other in one (both records, the hooks in their
    // places), the list's reference carried over. Only for a zone whose
    // entry and exit are quiet, listing the unit in the one list alone,
    // whose unit's own list names it: false, and nothing done, otherwise.
    // soleKnown: the caller knows the zone lists the unit in the one list
    // alone (by the marks of its walk).
    bool MoveNearUnitInside(size_t i, bool soleKnown);
    bool MoveInsideUnitNear(size_t i, bool soleKnown);
    // The unit's record of the zones that list it follows a change of one
    // of the two lists (near: the near list).
    void NoteListed(ZVComplexUnit* unit, bool near);
    void NoteUnlisted(ZVComplexUnit* unit, bool near);
    // The place of the zone's entry for one list in the unit's record (the
    // first such entry), or -1.
    long FindListing(const ZVComplexUnit* unit, bool near) const;
    // Every change of any zone's lists, and the last stamp of the marks.
    static inline uint64_t sListChanges = 0;
    static inline uint64_t sLastMarkStamp = 0;
    // Re-tests the listed units and gathers new ones from the map's tiles
    // the tile rectangle covers, leaving out those of `covered` when given
    // (the tiles the shape covered before a move, whose units are listed).
    void RefreshMembers(const ZVTileRectangle* covered = nullptr);
    // After the shape moved from oldTiles: the region cells follow it.
    void ShapeMoved(const ZVTileRectangle& oldTiles);
    // Places the shape for a centre; true when its tile rectangle changed.
    bool PlaceShapeAt(float x, float y);
    // A rectangle covering exactly the tiles given, or no shape for an
    // empty rectangle (the region table is not told).
    void PlaceShapeOnTiles(int32_t left, int32_t bottom, int32_t right, int32_t top);
    void SetShape(std::unique_ptr<ZVZoneShapeBase> shape) { mShape = std::move(shape); }
    // The shape a zone of the class has when made (also after an older load).
    virtual std::unique_ptr<ZVZoneShapeBase> MakeOwnShape() const;
    bool ShapeContains(float x, float y) const { return mShape != nullptr && mShape->ContainsPointBounded(x, y); }

    // What a unit's move reads of every zone near it comes first, together
    // in the zone's first cache line (shape, cells, id, marks, flags); what
    // only saving and loading read, last.
    std::unique_ptr<ZVZoneShapeBase> mShape;
    ZVZoneRegionTable* mRegions = nullptr; // not owned
    uint32_t mZoneType = 0;
    uint32_t mZoneID = 0;
    mutable uint64_t mMarkStamp = 0;
    mutable uint64_t mVisitStamp = 0; // the manager's walks over a unit's zones
    uint8_t mOffMap = 0;
    mutable uint8_t mMarkedLists = 0;
    // An area effect's template takes every unit of any owner (no unit set,
    // relation 4): its acceptance asks the unit alone (kept with the
    // template by the area-effect zone).
    uint8_t mTakesAnyOwnersUnits = 0;
    // What the zone's class does of the questions a unit's move asks of
    // every zone near it, learnt from the class once (0 until then).
    mutable uint8_t mKindTraits = 0;
    // Where MarkListsOf found the zone's first entry in the unit's record
    // it marked (a hint the record's searches try first: any change of a
    // record may move the entry away).
    mutable uint16_t mMarkedAt = 0;
    enum : uint8_t {
        kTraitsKnown = 0x80,
        // Its acceptance and validity are the area effect's own.
        kAreaEffectAcceptance = 1,
        // A unit's entry and exit run only the status hooks every zone has:
        // they change nothing any zone's acceptance or place reads.
        kQuietEntryAndExit = 2,
    };
    uint8_t KindTraits() const
    {
        if (mKindTraits == 0) mKindTraits = ComputeKindTraits();
        return mKindTraits;
    }
    uint8_t ComputeKindTraits() const;
    // AcceptsUnit and IsUnitValid for a unit whose hit points and state the
    // caller read once: an area effect that takes any owner's units asks
    // nothing more of it (the common case, answered without a call).
    bool AcceptsUnitFast(const ZVComplexUnit& unit, bool complete) const
    {
        if (mTakesAnyOwnersUnits != 0 && (KindTraits() & kAreaEffectAcceptance) != 0) return complete;
        return AcceptsUnit(unit);
    }
    bool IsUnitValidFast(const ZVComplexUnit& unit, bool alive) const
    {
        if ((KindTraits() & kAreaEffectAcceptance) != 0) return alive;
        return IsUnitValid(unit);
    }

public:
    uint8_t mAddPotentialUnits = 1;
    uint8_t mAutomaticAddRemoveUnit = 1;
    uint8_t mInRegionTable = 1;
    uint8_t mUnitWasOffMap = 0;
    // Read from a saved game before 2.48: placed again once repaired.
    uint8_t mLoadedFromOlderForm = 0;
    // Made by its unit from the unit's class, never saved: a loaded game
    // makes it again. Its id is its unit's (ZVZoneBase::MadeAgainZoneID),
    // and what it sums leaves out what tells when and in which order it was
    // made and filled (its next update time, the order of its lists), so a
    // loaded game sums as the unbroken one.
    uint8_t mMadeAgainOnLoad = 0;
    uint8_t mIsUpdateable = 1;
    uint32_t mNextUpdateTime = 0;
    uint32_t mLastUpdateTime = 0;

protected:
    uint64_t mTilesWalked = 0;
    // The two lists change only through the base's operations, which keep
    // each unit's record of the zones that list it with them.
    std::vector<ZVComplexUnit*> mUnits;          // one reference each
    std::vector<ZVComplexUnit*> mPotentialUnits; // one reference each
    ZVComplexUnit* mSourceUnit = nullptr;        // one reference
    uint32_t mOwningPlayerID = 0;
    int32_t mCalamityClassID = 0;
    int32_t mCalamityTableValue = 0;
    uint32_t mSavedSourceID = 0xFFFFFFFFu;
    std::vector<uint32_t> mSavedUnitIDs, mSavedPotentialIDs; // until RepairPointers
    uint8_t mVisitingOlderForm = 0; // while VisitKind reads the older form
    uint32_t mVisitingMinor = kKindFieldsMinor; // the version VisitKind visits
};

// A zone a unit carries because its class or a technology gives it an area
// effect: shape, radius, affected units and numbers come from a template.
class ZVZoneAreaEffect : public ZVZoneBase {
public:
    ZVZoneAreaEffect(uint32_t zoneID, const ZVAreaEffectTemplate& areaEffect, ZVComplexUnit* source, uint32_t type,
                     uint32_t owningPlayerID);
    explicit ZVZoneAreaEffect(uint32_t type) : ZVZoneBase(type) {}

    const ZVAreaEffectTemplate& GetTemplate() const { return mTemplate; }
    const ZVZoneAreaEffect* AsAreaEffect() const override { return this; }
    void SetTemplate(const ZVAreaEffectTemplate& areaEffect);

    bool AcceptsUnit(const ZVComplexUnit& unit) const override;
    bool IsUnitValid(const ZVComplexUnit& unit) const override;
    // A unit inside also counts the template among its active area effects:
    // the status box shows the template's button while it stays.
    void OnUnitEntered(ZVComplexUnit& unit) override;
    void OnUnitLeft(ZVComplexUnit& unit) override;
    void ShowIconAgain(ZVComplexUnit& unit) const override;
    float GetRadius() const override;
    void ComputeShapeParameters(ZVZoneShapeParameters& p, float x, float y) const override;

    // Whether the area-effect point queries find the zone for the players
    // its relation names: the immunity zones.
    virtual bool IsActiveForQueries() const { return false; }
    virtual bool HasModifier(int32_t) const { return false; }
    // The template's first integer parameter (0 when below 0).
    virtual uint32_t GetStrength() const;
    virtual float GetFloatValue() const { return 0.0f; }
    // False: the result stays as it is.
    virtual bool ModifyIntegerValue(int32_t, int32_t, int32_t&, ZVComplexUnit*) const { return false; }

protected:
    void VisitKind(ZVArchive& a) override;
    std::unique_ptr<ZVZoneShapeBase> MakeOwnShape() const override;
    // After the template was set or read.
    virtual void TemplateChanged() {}

    ZVAreaEffectTemplate mTemplate;
    // After every change of the template: whether it takes any owner's units.
    void NoteTemplate() { mTakesAnyOwnersUnits = mTemplate.mUnitSet < 0 && mTemplate.mRelation == 4 ? 1 : 0; }
};

// Heals the damaged units inside every two seconds, by its rate (the
// template's second integer) per second of the time since its last update,
// at least 1 hit point; a unit is healed only by the first zone of its
// healing container, and not again before the template's third integer in
// milliseconds has passed.
class ZVZoneHealing : public ZVZoneAreaEffect {
public:
    using ZVZoneAreaEffect::ZVZoneAreaEffect;
    const ZVZoneHealing* AsHealing() const override { return this; }
    static constexpr uint32_t kStepMs = 2000;
    // The template's second integer.
    int32_t GetHealingRate() const { return mTemplate.mIntegers[1]; }
    uint32_t GetStrength() const override { return GetHealingRate() > 0 ? uint32_t(GetHealingRate()) : 0u; }
    bool GetUnitEffect(int32_t& effectID) const override
    {
        effectID = 8;
        return false;
    }
    bool GetSourceUnitEffect(int32_t& effectID) const override
    {
        effectID = 110;
        return false;
    }
    bool Update(uint32_t nowMs) override;
};

// Raises the morale of the units inside: a value modified by morale loses
// 10 % per level, up to 10 levels. Its level is the template's second
// integer; area effect 49 is a morale zone that shows nothing and changes
// no value.
class ZVZoneMorale : public ZVZoneAreaEffect {
public:
    using ZVZoneAreaEffect::ZVZoneAreaEffect;
    const ZVZoneMorale* AsMorale() const override { return this; }
    static constexpr int32_t kSilentAreaEffect = 49;

    bool HasModifier(int32_t kind) const override { return kind == 1; }
    // The level, negative levels as 0.
    uint32_t GetStrength() const override
    {
        const int32_t level = GetMoraleLevel();
        return level > 0 ? uint32_t(level) : 0u;
    }
    bool GetUnitEffect(int32_t& effectID) const override;
    bool GetSourceUnitEffect(int32_t& effectID) const override
    {
        effectID = 95;
        return true;
    }
    bool ModifyIntegerValue(int32_t kind, int32_t value, int32_t& result, ZVComplexUnit* unit) const override;
    virtual int32_t GetMoraleLevel() const { return mTemplate.mIntegers[1]; }
    // Whether the zone leaves the unit's morale alone although it stands in
    // it: a plain morale zone lifts every unit it holds, its carrier too.
    virtual bool ExcludesUnit(const ZVComplexUnit*) const { return false; }
};

// A morale aura whose level is the number of buildings of one class inside
// it (those buildings are not lifted by it), at most the game's limit plus
// the template's first integer.
class ZVZoneMoraleFromBuildings : public ZVZoneMorale {
public:
    ZVZoneMoraleFromBuildings(uint32_t zoneID, const ZVAreaEffectTemplate& areaEffect, ZVComplexUnit* source,
                              uint32_t type, uint32_t owningPlayerID);
    explicit ZVZoneMoraleFromBuildings(uint32_t type) : ZVZoneMorale(type) {}

    int32_t GetMoraleLevel() const override { return std::min(mLevel, mMaxLevel); }
    bool ExcludesUnit(const ZVComplexUnit* unit) const override;
    bool AcceptsUnit(const ZVComplexUnit& unit) const override;
    void OnUnitEntered(ZVComplexUnit& unit) override;
    void OnUnitLeft(ZVComplexUnit& unit) override;

    int32_t GetBuildingClassID() const { return mBuildingClassID; }
    int32_t GetBuildingCount() const { return mBuildingCount; }
    int32_t GetMaxLevel() const { return mMaxLevel; }

protected:
    void VisitKind(ZVArchive& a) override;

private:
    bool IsCountedBuilding(const ZVComplexUnit& unit) const;
    void CountChanged(int32_t count);

    int32_t mBuildingClassID = 0;
    int32_t mMaxLevel = 0;
    int32_t mLevel = 0;
    int32_t mBuildingCount = 0;
};

// A morale aura whose level is its hero's own morale value, rounded (0 once
// the hero has no hit points left).
class ZVZoneMoraleFromMilitaryHeroes : public ZVZoneMorale {
public:
    using ZVZoneMorale::ZVZoneMorale;
    int32_t GetMoraleLevel() const override;
};

// Changes the weather factor of the units of the meteorology power's unit
// set (civilisation power 86, its second unit set) whose owners hold the
// template's relation towards the zone's owner: the first meteorology zone a
// unit enters gives it the template's first float as its factor, later ones
// only count, and the factor is 1.0 again once the unit has left them all.
class ZVZoneMeteorology : public ZVZoneAreaEffect {
public:
    static constexpr int32_t kPower = 86;
    using ZVZoneAreaEffect::ZVZoneAreaEffect;

    float GetWeatherFactor() const { return mTemplate.mFloats[0]; }
    bool AcceptsUnit(const ZVComplexUnit& unit) const override;
    void OnUnitEntered(ZVComplexUnit& unit) override;
    void OnUnitLeft(ZVComplexUnit& unit) override;
};

// Restores the mana of the mana users inside every step (the template's
// third integer, in ms) by its second integer, for a unit whose strongest
// mana zone it is; the units show status 153 while they are restored.
class ZVZoneManaRegeneration : public ZVZoneAreaEffect {
public:
    using ZVZoneAreaEffect::ZVZoneAreaEffect;
    static constexpr int32_t kStatus = 153;

    uint32_t GetStrength() const override
    {
        return mTemplate.mIntegers[1] > 0 ? uint32_t(mTemplate.mIntegers[1]) : 0u;
    }
    bool GetUnitEffect(int32_t& effectID) const override
    {
        effectID = 112;
        return false;
    }
    bool GetSourceUnitEffect(int32_t& effectID) const override
    {
        effectID = 111;
        return false;
    }
    bool AcceptsUnit(const ZVComplexUnit& unit) const override;
    bool IsUnitValid(const ZVComplexUnit& unit) const override;
    void OnUnitEntered(ZVComplexUnit& unit) override;
    void OnUnitLeft(ZVComplexUnit& unit) override;
    // Its update shows the icon again where a unit is short of mana.
    void ShowIconAgain(ZVComplexUnit&) const override {}
    bool Update(uint32_t nowMs) override;

private:
    bool UsesMana(const ZVComplexUnit& unit) const;
};

// Finds the cloaked units around its carrier: it follows the carrier at its
// own timed updates (every template's first integer ms) rather than as the
// carrier moves, and drops its units while the carrier is off the map; a
// dead carrier ends it. Area effect 51 marks the units it finds (effect 26)
// with a sound.
class ZVZCloakingDetection : public ZVZoneAreaEffect {
public:
    ZVZCloakingDetection(uint32_t zoneID, const ZVAreaEffectTemplate& areaEffect, ZVComplexUnit* source,
                         uint32_t type, uint32_t owningPlayerID);
    explicit ZVZCloakingDetection(uint32_t type);
    static constexpr int32_t kMarkingAreaEffect = 51;
    // The marking detection's sound, heard where each unit it finds stands.
    static constexpr int32_t kMarkingSound = 1157;

    bool GetUnitEffect(int32_t& effectID) const override;
    void OnUnitEntered(ZVComplexUnit& unit) override;
    uint32_t GetStrength() const override;
    // Each update re-places the zone on its carrier and looks for units only
    // while it holds some or its owner has influence over its tiles.
    bool Update(uint32_t nowMs) override;

private:
    bool OwnerHasInfluenceOver(const ZVTileRectangle& tiles) const;
};

// Multiplies the economic values of the units inside (modifier kind 2):
// value × multiplier, rounded, the multiplier held to 0..10.
class ZVZoneEconomy : public ZVZoneAreaEffect {
public:
    using ZVZoneAreaEffect::ZVZoneAreaEffect;
    static constexpr float kMostMultiplier = 10.0f;
    bool HasModifier(int32_t kind) const override { return kind == 2; }
    bool ModifyIntegerValue(int32_t kind, int32_t value, int32_t& result, ZVComplexUnit* unit) const override;
    virtual float GetMultiplier() const = 0;
};

// The multiplier is the economy-zone value of the carrier's class; the
// strength is ten times it, truncated.
class ZVZoneEconomyFromUnits : public ZVZoneEconomy {
public:
    using ZVZoneEconomy::ZVZoneEconomy;
    float GetMultiplier() const override;
    uint32_t GetStrength() const override;
};

// Cloaks the units inside: a cloaking value asked of a unit (modifier kind
// 3) is the zone's strength, the template's first integer.
class ZVZoneCloaking : public ZVZoneAreaEffect {
public:
    using ZVZoneAreaEffect::ZVZoneAreaEffect;
    bool HasModifier(int32_t kind) const override { return kind == 3; }
    bool ModifyIntegerValue(int32_t kind, int32_t, int32_t& result, ZVComplexUnit*) const override
    {
        if (kind != 3) return false;
        result = int32_t(GetStrength());
        return true;
    }
};

// Units inside are immune to calamities (type 5) or to conversion (type 6);
// the area-effect point queries find these zones.
class ZVZoneCalamityImmunity : public ZVZoneAreaEffect {
public:
    using ZVZoneAreaEffect::ZVZoneAreaEffect;
    bool IsActiveForQueries() const override { return true; }
    bool GetSourceUnitEffect(int32_t& effectID) const override
    {
        effectID = 37;
        return true;
    }
    bool GetUnitEffect(int32_t& effectID) const override { return ZVZoneBase::GetUnitEffect(effectID); }
    bool GetTriggerEffect(int32_t& effectID) const override
    {
        effectID = 36;
        return true;
    }
};

class ZVZoneConversionImmunity : public ZVZoneAreaEffect {
public:
    using ZVZoneAreaEffect::ZVZoneAreaEffect;
    bool IsActiveForQueries() const override { return true; }
    bool GetUnitEffect(int32_t& effectID) const override { return ZVZoneBase::GetUnitEffect(effectID); }
};

// Hides the unit that carries it while no enemy detector (a unit of the
// template's unit set whose owner holds a stance towards the carrier's
// owner) stands inside: a detector entering shows the unit at once and
// stops the clock; when the last one has left, the unit hides again after
// the stealth delay (world constant 88, in ms). A new zone hides its unit
// at its first update. The carrier's stealthed flag follows the zone.
class ZVZStealth : public ZVZoneAreaEffect {
public:
    static constexpr size_t kDelayConstant = 88;
    static constexpr uint32_t kNever = 0xFFFFFFFFu;

    ZVZStealth(uint32_t zoneID, const ZVAreaEffectTemplate& areaEffect, ZVComplexUnit* source, uint32_t type,
               uint32_t owningPlayerID);
    explicit ZVZStealth(uint32_t type) : ZVZoneAreaEffect(type), mStealthTime(kNever) {}
    ~ZVZStealth() override;

    bool IsStealthed() const { return mIsStealthed != 0; }
    uint32_t GetStealthTime() const { return mStealthTime; }
    // The delay after the last detector has left (0 without the constant).
    static uint32_t GetStealthDelay();

    void ComputeShapeParameters(ZVZoneShapeParameters& p, float x, float y) const override;
    bool AcceptsUnit(const ZVComplexUnit& unit) const override;
    void OnUnitEntered(ZVComplexUnit& unit) override;
    void OnUnitLeft(ZVComplexUnit& unit) override;
    // The detectors inside show nothing.
    void ShowIconAgain(ZVComplexUnit&) const override {}
    bool Update(uint32_t nowMs) override;
    // The new carrier is hidden as the old one was.
    void ReplaceUnit(ZVComplexUnit* oldUnit, ZVComplexUnit* newUnit) override;
    // A carrier let go of is shown again (unless another zone hides it).
    void OnSourceReleased(ZVComplexUnit& old) override;

protected:
    void VisitKind(ZVArchive& a) override;

private:
    void SetStealthed(bool stealthed);
    // The next update (and the stealth time) at t; the manager learns of it.
    void SetNextTime(uint32_t t);

    uint32_t mStealthTime = 0;
    uint8_t mIsStealthed = 0;
};

// What a unit-attribute zone changes on the units in it, apart from the
// zone: whether it affects a unit and the zone's strength.
class ZVZUnitFunctor {
public:
    virtual ~ZVZUnitFunctor() = default;
    virtual bool AffectsUnit(const ZVComplexUnit&) const { return true; }
    virtual uint32_t GetIntegerStrength() const { return 0; }
    virtual float GetFloatStrength() const { return 0.0f; }
    virtual void ApplyToUnit(ZVComplexUnit&) = 0;
    virtual void RemoveFromUnit(ZVComplexUnit&) = 0;
};

// A speed factor: the units' maximum velocity is multiplied by it (through
// their zone containers); its strength is the factor's magnitude, rounded.
class ZVZSpeedFunctor : public ZVZUnitFunctor {
public:
    explicit ZVZSpeedFunctor(float factor) : mFactor(factor) {}
    uint32_t GetIntegerStrength() const override;
    float GetFloatStrength() const override { return mFactor; }
    void ApplyToUnit(ZVComplexUnit&) override {}
    void RemoveFromUnit(ZVComplexUnit&) override {}

private:
    float mFactor;
};

// Changes one value of the units in it by a factor (the speed factor of the
// units of a technology's area effect). An area effect of kind 14 gives it
// a speed functor with the template's first float parameter; any other
// kind gives it none (strength 0).
class ZVZGenericUnitAttribute : public ZVZoneAreaEffect {
public:
    ZVZGenericUnitAttribute(uint32_t zoneID, const ZVAreaEffectTemplate& areaEffect, ZVComplexUnit* source,
                            uint32_t type, uint32_t owningPlayerID);
    explicit ZVZGenericUnitAttribute(uint32_t type) : ZVZoneAreaEffect(type) {}

    float GetFloatValue() const override { return mFunctor ? mFunctor->GetFloatStrength() : 0.0f; }
    uint32_t GetStrength() const override { return mFunctor ? mFunctor->GetIntegerStrength() : 0u; }
    bool HasModifier(int32_t kind) const override { return kind == kzvZoneUnitAttribute; }
    // The value times the factor, truncated.
    bool ModifyIntegerValue(int32_t kind, int32_t value, int32_t& result, ZVComplexUnit* unit) const override;
    const ZVZUnitFunctor* GetFunctor() const { return mFunctor.get(); }

protected:
    void TemplateChanged() override;
    void VisitKind(ZVArchive& a) override;

private:
    std::unique_ptr<ZVZUnitFunctor> mFunctor;
};

// A timed status of the unit that carries it: covers nothing, accepts no
// unit (its carrier neither) and ends the status when its time has run out.
// Its three kind values are only carried through the saved game.
class ZVZUnitBasedTimer : public ZVZoneBase {
public:
    ZVZUnitBasedTimer(uint32_t zoneID, uint32_t type, ZVComplexUnit* source, uint32_t owningPlayerID,
                      uint32_t startMs, uint32_t durationMs);
    // The empty timer a load fills: off the map and in no region cell as
    // every timer (the saved form keeps only whether it is off the map).
    explicit ZVZUnitBasedTimer(uint32_t type);
    bool AcceptsUnit(const ZVComplexUnit&) const override { return false; }
    bool IsUnitValid(const ZVComplexUnit&) const override { return true; }
    bool Update(uint32_t nowMs) override;
    void OnExpired(bool remove) override;
    uint32_t GetEndTime() const { return mEndTime; }

    float mSavedFloat = 0.0f;
    uint32_t mSavedWord = 0;
    uint8_t mSavedFlag = 0;

protected:
    void VisitKind(ZVArchive& a) override;

    uint32_t mEndTime = 0;
};

// The radar around a unit whose class has a radar range: it holds the
// living, mapped units of the players its carrier's owner keeps a relation
// entry for (never buildings, projectiles or nature's units). Made again by
// its unit, never saved, and updated by no timer.
class ZVZRadarUnits : public ZVZoneBase {
public:
    ZVZRadarUnits(uint32_t zoneID, ZVComplexUnit* source, uint32_t owningPlayerID);
    explicit ZVZRadarUnits(uint32_t type) : ZVZoneBase(type) {}
    // Its circle leaves the minimap with it.
    ~ZVZRadarUnits() override;
    // The carrier's radar range (0 without a carrier or its values).
    float GetRadarRange() const;
    // The minimap of the carrier's owner shows the radar's circle (enemy
    // units inside it show through the fog) while the zone is on the map.
    void LeaveMap(bool removeUnits, bool notifyUnits) override;
    void ReturnToMap() override;
    void ShowOnMiniMap() const;
    void HideFromMiniMap() const;
    // The circle follows its carrier.
    void OnMovedWithSource() override;
    void ReplaceUnit(ZVComplexUnit* oldUnit, ZVComplexUnit* newUnit) override;
    float GetRadius() const override { return GetRadarRange(); }
    bool AcceptsUnit(const ZVComplexUnit& unit) const override;
    bool Update(uint32_t nowMs) override
    {
        mNextUpdateTime = nowMs + 2000;
        return true;
    }

protected:
    void OnSourceReleased(ZVComplexUnit& old) override;
};

// Sets the carrier's hidden flag from its stealth and camouflage zones, the
// zone `self` counting as `selfHides`.
void ZVSetCarrierHidden(ZVComplexUnit* unit, const ZVZoneBase* self, bool selfHides);

// Hides its carrier once it has stood idle (state 5000, 2025 or 16000) for
// the camouflage power's delay (power 50, its first value, in ms) with no
// enemy detector (the power's unit set) within the power's first factor.
// While the carrier moves the zone stays off the map.

class ZVZCamouflageUnits : public ZVZoneBase {
public:
    static constexpr int32_t kPower = 50;
    ZVZCamouflageUnits(uint32_t zoneID, ZVComplexUnit* source, uint32_t owningPlayerID, uint32_t nowMs);
    // The empty zone a load fills.
    explicit ZVZCamouflageUnits(uint32_t type) : ZVZoneBase(type), mNextToggleTime(0xFFFFFFFFu) {}
    // A hidden carrier is shown again (unless another zone hides it).
    ~ZVZCamouflageUnits() override;

    bool IsCamouflaged() const { return mIsCamouflaged != 0; }
    uint32_t GetNextToggleTime() const { return mNextToggleTime; }
    static bool IsIdle(const ZVComplexUnit& unit);

    void ComputeShapeParameters(ZVZoneShapeParameters& p, float x, float y) const override;
    bool AcceptsUnit(const ZVComplexUnit& unit) const override;
    bool Update(uint32_t nowMs) override;
    // A new carrier takes the hidden state with the zone.
    void ReplaceUnit(ZVComplexUnit* oldUnit, ZVComplexUnit* newUnit) override;

protected:
    void VisitKind(ZVArchive& a) override;
    // A carrier let go of is shown again (unless another zone hides it).
    void OnSourceReleased(ZVComplexUnit& old) override;

private:
    // The state and the carrier's hidden flag with it.
    void SetCamouflaged(bool camouflaged);

    uint32_t mNextToggleTime = 0;
    uint8_t mIsCamouflaged = 0;
};

// Lets the enemy capturers (owners holding civilisation power 70, units of
// its second unit set) standing on a building take it once its hit points
// are at most half and no defender of that set, the owner's or a friend's,
// stands within the power's first factor (rounded, in tiles).
class ZVZCapturableUnits : public ZVZoneBase {
public:
    static constexpr int32_t kPower = 70;
    ZVZCapturableUnits(uint32_t zoneID, ZVComplexUnit* building, uint32_t owningPlayerID);
    explicit ZVZCapturableUnits(uint32_t type);

    int32_t GetCaptureRadius() const { return mCaptureRadius; }
    bool AcceptsUnit(const ZVComplexUnit& unit) const override;
    bool IsUnitValid(const ZVComplexUnit&) const override { return true; }
    bool Update(uint32_t nowMs) override;
    void OnExpired(bool remove) override;
    // Whether a defender stands in the square of the capture radius around
    // the building.
    virtual bool IsDefended() const;
    // Its update beat: the first whole beat after the time (at or after it
    // for a zone being made).
    static constexpr uint32_t kUpdateBeatMs = 2000;
    static uint32_t NextBeat(uint32_t nowMs, bool fromNow);

private:
    int32_t mCaptureRadius = 0;
};

// Zones of the unit-attribute kinds that need nothing but their type
// (capturable, camouflage, radar): they act on the units of their shape.
class ZVZUnitAttribute : public ZVZoneBase {
public:
    ZVZUnitAttribute(uint32_t zoneID, uint32_t type, ZVComplexUnit* source, uint32_t owningPlayerID)
        : ZVZoneBase(zoneID, type, source, owningPlayerID)
    {
    }
    explicit ZVZUnitAttribute(uint32_t type) : ZVZoneBase(type) {}
};

// The handler a unit keeps per zone type: the zones of that type it is
// under, the strongest first for the area-effect kinds.
class ZVZoneContainer {
public:
    ZVZoneContainer(uint32_t type, uint16_t kind, ZVComplexUnit* unit);
    ZVZoneContainer(const ZVZoneContainer&) = delete;
    ZVZoneContainer& operator=(const ZVZoneContainer&) = delete;
    virtual ~ZVZoneContainer();

    // 0 added; 2 listed already.
    virtual long AddZone(ZVZoneBase* zone);
    void Clear();
    // 0 removed; 3 absent.
    virtual long RemoveZone(ZVZoneBase* zone, bool unordered);

    size_t GetZoneCount() const { return mZones.size(); }
    const std::vector<ZVZoneBase*>& GetZones() const { return mZones; }
    uint32_t GetZoneType() const { return mZoneType; }
    uint16_t GetContainerKind() const { return mContainerKind; }
    // Whether the container answers for a zone type (29: every type).
    bool AcceptsType(uint32_t type) const { return type == kzvZoneAllTypes || type == mZoneType; }
    // The value the handler combines from its zones (the strongest zone's
    // strength; 0 for a plain container).
    virtual uint32_t GetCombinedValue() const { return 0; }
    virtual float GetCombinedFactor() const { return 1.0f; }
    virtual uint32_t GetStrength() const { return 0; }
    // Lets the active zone (every zone without onlyActive) modify a value of
    // the unit for a modifier kind; true when one did.
    virtual bool Apply(int32_t kind, int32_t value, int32_t& result, ZVComplexUnit* unit, bool onlyActive);
    virtual void Resort() {}

    uint32_t mLastApplyTime = 0;

protected:
    std::vector<ZVZoneBase*> mZones; // one reference each
    ZVComplexUnit* mUnit;            // one reference
    uint32_t mZoneType;
    uint16_t mContainerKind;
};

class ZVZoneAreaEffectContainer : public ZVZoneContainer {
public:
    using ZVZoneContainer::ZVZoneContainer;
    long AddZone(ZVZoneBase* zone) override;
    long RemoveZone(ZVZoneBase* zone, bool unordered) override;
    virtual ZVZoneAreaEffect* GetActiveZone() const;
    virtual void SortZones();
    virtual uint32_t GetActiveStrength() const;
    virtual float GetActiveFloatValue() const;
    ZVZoneAreaEffect* GetStrongestZone() const;
    bool HasModifier(int32_t kind) const;

    uint32_t GetCombinedValue() const override { return GetActiveStrength(); }
    float GetCombinedFactor() const override;
    uint32_t GetStrength() const override { return GetActiveStrength(); }
    bool Apply(int32_t kind, int32_t value, int32_t& result, ZVComplexUnit* unit, bool onlyActive) override;
    void Resort() override { SortZones(); }
};

class ZVZoneMoraleAreaEffectContainer : public ZVZoneAreaEffectContainer {
public:
    using ZVZoneAreaEffectContainer::ZVZoneAreaEffectContainer;
    ZVZoneAreaEffect* GetActiveZone() const override;
    void SortZones() override;
    uint32_t GetActiveStrength() const override;
    float GetActiveFloatValue() const override { return float(GetActiveStrength()); }
};

// 1 plain, 2 area effect, 3 morale area effect.
uint16_t ZVGetZoneContainerKind(const ZVZoneBase& zone);
ZVZoneContainer* ZVCreateZoneContainerOfKind(uint16_t kind, uint32_t type, ZVComplexUnit* unit);
ZVZoneContainer* ZVCreateZoneContainer(const ZVZoneBase& zone, ZVComplexUnit* unit);
