#pragma once
// The reordering every analyzer and the personnel's transports use on their
// candidate lists: a fixed walk of swaps driven by a seed (the analyzers pass
// the rounded or truncated fraction of a draw, so 0 or 1).

#include <array>
#include <map>
#include <memory>
#include <cstdint>
#include <utility>
#include <vector>

template <class T>
void ZVCPOTOScrambleVector(std::vector<T>& v, uint32_t seed)
{
    const int64_t n = int64_t(v.size());
    if (n <= 1) return;
    int64_t k = int64_t(seed) % n;
    int64_t i = n - 1;
    while (i > 0) {
        if (i != k) std::swap(v[std::size_t(i)], v[std::size_t(k)]);
        const int64_t j = n - k - 1;
        --i;
        if (i != j) std::swap(v[std::size_t(i)], v[std::size_t(j)]);
        k = (2 * j + 1) % n;
        --i;
    }
    if (i == 0 && k > 0 && k < n) std::swap(v[0], v[std::size_t(k)]);
}

// ---------------------------------------------------------------------------
// One-time-power analyzers. A computer player keeps one analyzer for every
// use of a one-time power it holds (a counted item of its tech tree). An
// analyzer says whether it may look at an attack sub-group or an aid package
// now, how good a use would be there (a score, scaled by the difficulty) and
// uses the power. The families differ in how the power is used: a calamity
// cast (with or without a caster of the player's), an immediate one-shot
// message, a trait or a medal for one of the player's units.
//
// Save and Load (Visit) cover what changes while an analyzer lives, for the
// special-powers manager's record; a target unit waits as an id until the
// repair.


class ZVArchive;
class ZVCalamityClass;
class ZVComplexUnit;
class ZVUnitGoal;
class ZVComputerPlayer;
class ZVCPIArmy;
class ZVUnitClassUpgrade;
class ZVCPMilitaryAidPackage;
class ZVPlayer;
struct ZVCPOTOSubGroupView;

// The families, for the creation table and its users.
enum class ZVCPOTOFamily : uint8_t { Empty, Calamity, CalamityWithCaster, ActionMessage, AddTrait, Medal, StealTechnology };

inline constexpr uint32_t kzvcpOTONeverRecheck = 16777215;
inline constexpr uint32_t kzvcpOTOMaxRestEntries = 1024;
inline constexpr int32_t kzvcpOTOKindCount = 43;
inline constexpr float kzvcpOTOMinimumScore = 0.295f;

// A hostile army near an aided town, as the package analyzers score it.
struct ZVCPOTOArmyWrapper {
    int32_t mX = 0, mY = 0;
    const ZVCPMilitaryAidPackage* mPackage = nullptr;
    const class ZVCPOneTimeObjectAnalyzerBase* mAnalyzer = nullptr;
    const ZVCPIArmy* mArmy = nullptr;
    float mDistanceSquared = 0.0f;
    float mScore = 0.0f;

    void UpdateScore();
};

class ZVCPOneTimeObjectAnalyzerBase {
public:
    ZVCPOneTimeObjectAnalyzerBase(ZVComputerPlayer* player, int32_t kind, uint32_t powerID);
    ZVCPOneTimeObjectAnalyzerBase(const ZVCPOneTimeObjectAnalyzerBase&) = delete;
    ZVCPOneTimeObjectAnalyzerBase& operator=(const ZVCPOneTimeObjectAnalyzerBase&) = delete;
    virtual ~ZVCPOneTimeObjectAnalyzerBase() = default;

    // The sub-group is named by its serial id (0: none).
    virtual float Score(const ZVCPMilitaryAidPackage* package, uint32_t subGroup, uint32_t now);
    // Looks the sub-group up among the player's attack sub-groups and
    // scores what it faces (0 when there is no such sub-group).
    virtual float EvaluateAttackSubGroup(uint32_t subGroup, uint32_t now);
    // The score of a use where the sub-group fights: 0 unless the kind has
    // its own rule.
    virtual float EvaluateSubGroup(const ZVCPOTOSubGroupView& subGroup, uint32_t now);
    virtual float EvaluateAidPackage(const ZVCPMilitaryAidPackage* package, uint32_t now);
    virtual bool AcceptsSubGroup(uint32_t subGroup, uint32_t now) const;
    virtual bool AcceptsTarget(const ZVCPMilitaryAidPackage* package, uint32_t now) const;
    virtual float ScoreArmy(const ZVCPOTOArmyWrapper& wrapper) const;
    virtual void SetParameters(uint32_t minimumSlider, float low, float mid, float high);
    virtual void ResetScore() { mScore = 0.0f; }
    virtual bool Execute() = 0;
    virtual bool IsUsedUp() const { return mUsedUp != 0; }
    virtual float ApplyDifficultyFactor(float score) const { return score > 0.0f ? score * mDifficultyFactor : score; }
    virtual void Update(uint32_t now) = 0;
    virtual ZVCPOTOFamily GetFamily() const = 0;
    // The fields that change while the analyzer lives, in record order.
    virtual void Visit(ZVArchive& a);
    // Installs a loaded target (only while it exists). Always 0.
    virtual long RepairAfterLoad() { return 0; }
    // The sum of the fields Visit lists.
    uint32_t GetChecksum() const;
    // The stand-in of a kind that does nothing (or is above the slider).
    bool IsEmpty() const { return GetFamily() == ZVCPOTOFamily::Empty; }

    bool IsAllowedAtDifficulty() const;

    std::map<uint32_t, uint32_t> mSubGroupRestUntil;
    std::map<uint32_t, uint32_t> mAidPackageRestUntil;
    ZVComputerPlayer* mPlayer;
    uint32_t mNextAnalysisTime = 0;
    int32_t mKind;
    uint32_t mNodeID;
    uint32_t mMinimumDifficultySlider = 0;
    float mScore = 0.0f;
    float mDifficultyFactor = 1.0f;
    uint8_t mUsedUp = 0;
    uint8_t mConsidersAttackSubGroups = 1;
    uint8_t mConsidersAidPackages = 1;
    uint8_t mWaitsForGlobalTimer = 0;
};

// The rising and falling interpolations of a (low, mid, high) triple by the
// difficulty slider.
float ZVCPOTOInterpolate(uint32_t slider, float low, float mid, float high);

class ZVCPOTOEmpty : public ZVCPOneTimeObjectAnalyzerBase {
public:
    using ZVCPOneTimeObjectAnalyzerBase::ZVCPOneTimeObjectAnalyzerBase;
    bool Execute() override { return false; }
    void Update(uint32_t) override {}
    float Score(const ZVCPMilitaryAidPackage*, uint32_t, uint32_t) override { return 0.0f; }
    ZVCPOTOFamily GetFamily() const override { return ZVCPOTOFamily::Empty; }
};

// A unit held by an analyzer: a counted reference while installed, its id
// after a load until the repair.
class ZVCPOTOHeldUnit {
public:
    ZVCPOTOHeldUnit() = default;
    ZVCPOTOHeldUnit(const ZVCPOTOHeldUnit&) = delete;
    ZVCPOTOHeldUnit& operator=(const ZVCPOTOHeldUnit&) = delete;
    ~ZVCPOTOHeldUnit() { Set(nullptr); }
    void Set(ZVComplexUnit* unit);
    // The unit held, while it is still in the game: one that has left reads
    // as none (and is saved as none), as a game loaded from a save, which
    // cannot find it, holds none.
    ZVComplexUnit* Get() const;
    void Visit(ZVArchive& a, const char* name);
    void Repair();

private:
    ZVComplexUnit* mUnit = nullptr;
    uint32_t mStoredID = 0xFFFFFFFFu;
};

class ZVCPOTOCalamityBasedAnalyzer : public ZVCPOneTimeObjectAnalyzerBase {
public:
    ZVCPOTOCalamityBasedAnalyzer(ZVComputerPlayer* player, int32_t kind, uint32_t powerID, uint32_t calamityID,
                                 uint32_t recheckInterval);
    void ResetScore() override;
    bool Execute() override { return CastCalamity(); }
    void Update(uint32_t now) override;
    ZVCPOTOFamily GetFamily() const override { return ZVCPOTOFamily::Calamity; }
    void Visit(ZVArchive& a) override;
    long RepairAfterLoad() override;
    virtual bool ShouldActNow(uint32_t) { return false; }
    // Keeps the units (visited from the last) whose class is in the
    // calamity's unit set (every unit without one); counts the visible ones
    // when asked (only until the first with stopCountingAtFirst), and with
    // requireVisible keeps only those.
    virtual void FilterUnits(const std::vector<ZVComplexUnit*>& units, std::vector<ZVComplexUnit*>& out,
                             uint32_t& visible, bool requireVisible, bool countVisible, bool stopCountingAtFirst);
    // The same for the units of a hostile army.
    virtual void FilterArmyUnits(const std::vector<ZVComplexUnit*>& units, std::vector<ZVComplexUnit*>& out,
                                 uint32_t& visible, bool requireVisible, bool countVisible, bool stopCountingAtFirst)
    {
        FilterUnits(units, out, visible, requireVisible, countVisible, stopCountingAtFirst);
    }
    // The unit on the tile nearest the units' centre (visible ones only with
    // requireVisible) when the calamity may strike it and it is not struck
    // already, else the first such unit from the last; it becomes the
    // target and its tile the target tile. Null (target unchanged) when
    // none qualifies.
    virtual ZVComplexUnit* ChooseTargetUnit(const std::vector<ZVComplexUnit*>& units, bool requireVisible);
    // Whether the power's calamity may be cast at the unit and its tile
    // without a caster, and the unit is not struck by it already.
    bool MayStrike(const ZVComplexUnit& unit) const;
    // Casts the power's calamity for the player, without a caster, at the
    // target; a cast spends one use of the power and, when the power's node
    // is announced, is told to every player.
    virtual bool CastCalamity();
    void SetTargetUnit(ZVComplexUnit* unit) { mTargetUnit.Set(unit); }
    // The target unit and its tile.
    void AimAt(ZVComplexUnit& unit);
    // The score after the difficulty factor when it reaches the least worth
    // a use and a target is chosen among the units (it is aimed at), else 0.
    float AimedScore(float score, const std::vector<ZVComplexUnit*>& units, bool requireVisible);

    uint32_t mTargetX = 0, mTargetY = 0;
    ZVCPOTOHeldUnit mTargetUnit;
    uint32_t mCalamityID;
    uint32_t mRecheckInterval;

private:
    // Every player from index 1 is shown the power's name (for the
    // calamity's duration when its announcement is timed) and, unless it is
    // global, given a located event at the tile.
    void AnnounceCast(const ZVCalamityClass& calamity, int32_t x, int32_t y) const;
};

class ZVCPOTOCalamityBasedAnalyzerWithCaster : public ZVCPOTOCalamityBasedAnalyzer {
public:
    using ZVCPOTOCalamityBasedAnalyzer::ZVCPOTOCalamityBasedAnalyzer;
    void ResetScore() override;
    ZVCPOTOFamily GetFamily() const override { return ZVCPOTOFamily::CalamityWithCaster; }
    void Visit(ZVArchive& a) override;
    long RepairAfterLoad() override;
    // Orders the caster to cast the power at the target.
    bool CastCalamity() override;
    // While the power's node stays available the analyzer stays.
    bool IsUsedUp() const override;
    // Appends the goal to the unit's queue and enters the state: false for a
    // unit dead, off the map or on its way out.
    virtual bool GiveOrderToCaster(ZVComplexUnit* unit, ZVUnitGoal* goal, uint32_t queue, int32_t state);

    ZVCPOTOHeldUnit mCaster;
};

class ZVCPOTOActionMessageBasedAnalyzer : public ZVCPOneTimeObjectAnalyzerBase {
public:
    ZVCPOTOActionMessageBasedAnalyzer(ZVComputerPlayer* player, int32_t kind, uint32_t powerID,
                                      uint32_t recheckInterval)
        : ZVCPOneTimeObjectAnalyzerBase(player, kind, powerID), mRecheckInterval(recheckInterval)
    {
    }
    bool Execute() override;
    void Update(uint32_t now) override;
    ZVCPOTOFamily GetFamily() const override { return ZVCPOTOFamily::ActionMessage; }
    virtual bool ShouldActNow(uint32_t) { return false; }

    uint32_t mRecheckInterval;
};

class ZVCPOTOAddTraitToUnitAnalyzerBase : public ZVCPOTOCalamityBasedAnalyzer {
public:
    using ZVCPOTOCalamityBasedAnalyzer::ZVCPOTOCalamityBasedAnalyzer;
    ZVCPOTOFamily GetFamily() const override { return ZVCPOTOFamily::AddTrait; }
    // Looks for a class of the player's own with units that lacks the trait
    // (the power's calamity must change a unit class; otherwise nothing is
    // drawn): a favourite (now and then), else the most numerous class of
    // the kind's gatherer (now and then), else the classes of the favourite
    // groups picked at random. Its first unit becomes the target.
    bool ShouldActNow(uint32_t now) override;

    float mFavoriteChance = 0.35f;
    float mGathererChance = 0.45f;
    uint8_t mUseLandFavorite = 1, mUseSeaFavorite = 1, mUseAirFavorite = 1;
};

class ZVCPOTOMedalAnalyzerBase : public ZVCPOneTimeObjectAnalyzerBase {
public:
    ZVCPOTOMedalAnalyzerBase(ZVComputerPlayer* player, int32_t kind, uint32_t powerID, uint32_t recheckInterval)
        : ZVCPOneTimeObjectAnalyzerBase(player, kind, powerID), mRecheckInterval(recheckInterval)
    {
    }
    void ResetScore() override;
    bool Execute() override;
    void Update(uint32_t now) override;
    ZVCPOTOFamily GetFamily() const override { return ZVCPOTOFamily::Medal; }
    void Visit(ZVArchive& a) override;
    long RepairAfterLoad() override;
    // Looks for a class of the player's own that may wear the medal and a
    // unit of it: a favourite class (now and then), else the most numerous
    // combat class (now and then), else the classes of the favourite groups
    // picked at random; the first class whose record gives a free slot and
    // which has units gives the target (its first unit) and the slot.
    virtual bool FindUnitForMedal(uint32_t now);
    // The slot of the two a medal of this power may take (-1: none): both
    // slots are made non-negative; slot 0 must be empty (100000), and a slot
    // holding this power already gives none.
    int32_t FindFreeMedalSlot(std::array<int32_t, 2>& slots) const;
    // The same on the player's record of the class: -1 without a record or
    // for a class outside the power's unit set (when it names one). The
    // record is not changed.
    int32_t FindFreeMedalSlot(int32_t classId) const;

    ZVCPOTOHeldUnit mTargetUnit;
    float mFavoriteChance = 0.35f;
    float mGathererChance = 0.45f;
    uint32_t mRecheckInterval;
    int32_t mMedalSlot = -1;
    uint8_t mUseLandFavorite = 1, mUseSeaFavorite = 1, mUseAirFavorite = 1;
};

class ZVCPOTOStealTechnology : public ZVCPOneTimeObjectAnalyzerBase {
public:
    ZVCPOTOStealTechnology(ZVComputerPlayer* player, int32_t kind, uint32_t powerID)
        : ZVCPOneTimeObjectAnalyzerBase(player, kind, powerID)
    {
    }
    // Steals the improvement from the target while its owner is hostile;
    // the analyzer stays while the player holds the power.
    bool Execute() override;
    void Update(uint32_t now) override { mNextAnalysisTime = now + mRecheckInterval; }
    ZVCPOTOFamily GetFamily() const override { return ZVCPOTOFamily::StealTechnology; }
    void Visit(ZVArchive& a) override;
    float EvaluateSubGroup(const ZVCPOTOSubGroupView& subGroup, uint32_t now) override;
    float EvaluateAidPackage(const ZVCPMilitaryAidPackage* package, uint32_t now) override;
    // The units (from the last) whose class record holds an improvement,
    // counting the visible ones as the calamity family's filter does.
    void FilterUnits(const std::vector<ZVComplexUnit*>& units, std::vector<ZVComplexUnit*>& out, uint32_t& visible,
                     bool requireVisible, bool countVisible, bool stopCountingAtFirst) const;
    // A unit of the list at random (with requireVisible the last visible
    // one of the scrambled copy); null for none.
    ZVComplexUnit* PickRandomUnit(const std::vector<ZVComplexUnit*>& units, bool requireVisible) const;
    // The last slot of the record whose filled state (neither empty, 100000,
    // nor below 1) is the one asked for; -1 for none or no record.
    static int32_t FindImprovementIndex(const ZVUnitClassUpgrade* record, bool filled);
    static int32_t FindImprovementIndex(const ZVComplexUnit& unit, bool filled);

    uint32_t mTargetUnitID = 0xFFFFFFFFu;
    uint32_t mRecheckInterval = kzvcpOTONeverRecheck;
    int32_t mImprovementSlot = -1;
};

// The analyzer of one use of the power of this kind (0 to 42), configured by
// the creation table: its family, recheck interval, what it looks at, its
// favourites and chances and the difficulty parameters of the kind table.
// Null for a kind outside 0..42. An analyzer whose minimum slider the
// player's slider does not reach is an empty one that looks at nothing. It
// draws nothing: its first analysis time is the caller's (the special-powers
// manager draws it for a new analyzer; a loaded one reads it).
std::unique_ptr<ZVCPOneTimeObjectAnalyzerBase> ZVCPCreateOneTimeObjectAnalyzer(ZVComputerPlayer& player, int32_t kind,
                                                                               uint32_t powerID, uint32_t calamityID);
// The name of the per-power analyzer the table gives the kind.
const char* ZVCPOTOAnalyzerName(int32_t kind);
