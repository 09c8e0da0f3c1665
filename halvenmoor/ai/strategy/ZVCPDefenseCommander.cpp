/*
 * Guards a computer player's towns, and those of its allies, against the enemy armies its
 * intelligence knows of. While defence is enabled, each update refreshes the intelligence, ticks
 * the aid packages filed by town ID and then makes packages for unguarded towns, so the later
 * steps work from fresh figures. A package holds sub-group IDs, not pointers, and reads or changes
 * the sub-groups through the commander's peer callbacks, handing them back when it is destroyed.
 * Town jeopardy, from 0 to 1, decides whether a package reinforces, deploys or stands down.
 * Shelter alarms, the last-stand attack and guard tasks for other groups run beside this.
 */
#include "halvenmoor/ai/strategy/ZVCPDefenseCommander.h"

#include <algorithm>
#include <cmath>
#include <set>

#include "corvane/util/ESChecksum.h"
#include "halvenmoor/ai/strategy/ZVAIFunctionObjects.h"
#include "halvenmoor/ai/strategy/ZVCPIArmy.h"
#include "halvenmoor/ai/strategy/ZVCPUnitManager.h"
#include "halvenmoor/orders/ZVUGAttackUnit.h"
#include "halvenmoor/orders/ZVUGLocation.h"
#include "halvenmoor/orders/ZVUnitGoal.h"
#include "halvenmoor/unitclasses/ZVUnitClass.h"
#include "halvenmoor/units/ZVComplexUnit.h"
#include "halvenmoor/ai/strategy/ZVCPIntelligence.h"
#include "halvenmoor/ai/strategy/ZVCPOneTimeObjectAnalyzer.h"
#include "halvenmoor/ai/strategy/ZVCPServices.h"
#include "halvenmoor/ai/strategy/ZVCPSpecialPowersManager.h"
#include "halvenmoor/ai/strategy/ZVComputerPlayer.h"
#include "halvenmoor/pathing/ZVAIContinent.h"
#include "halvenmoor/pathing/ZVAIContinentManager.h"
#include "halvenmoor/pathing/ZVTown.h"
#include "halvenmoor/unitclasses/ZVUnitClassUpgrade.h"
#include "halvenmoor/units/ZVArchive.h"
#include "halvenmoor/world/ZVWorld.h"

namespace {

// An own army outside the hull counts when its centre is less than 15 tiles away, 225 being 15
// squared. The factor is 1/225, so a squared distance of 90 scales a cost by about 0.4 and the
// scale stays below 1. The two constants must be changed together.
constexpr float kOwnArmyRadiusSquared = 225.0f;
constexpr float kOwnArmyFactor = 0.004444444f;

// The result is a squared tile distance, which saves the root, so every limit it is compared with
// must be squared too: 144 stands for 12 tiles, 900 for 30.
double Distance2(const U2DPoint<long>& a, const U2DPoint<long>& b)
{
    const double dx = double(a.x - b.x), dy = double(a.y - b.y);
    return dx * dx + dy * dy;
}

// The hull vertex nearest to q: the last first, then the others from the
// second-to-last down; only a strictly smaller distance replaces.
U2DPoint<long> NearestVertex(const ZVTown& town, const U2DPoint<long>& q)
{
    const std::vector<U2DPoint<long>>& points = town.GetHull().GetPoints();
    if (points.empty()) return q;
    U2DPoint<long> best = points.back();
    double bestD = Distance2(best, q);
    for (std::size_t i = points.size() - 1; i-- > 0;) {
        const double d = Distance2(points[i], q);
        if (d < bestD) {
            bestD = d;
            best = points[i];
        }
    }
    return best;
}

// Indexing creates the point on first use, and later armies that share a vertex add to it. An
// enemy weight of 600 and an own weight of 200 at one vertex give a single point of 600 against
// 200, not two points.
void AddWeight(ZVCPThreatPointMap& map, const U2DPoint<long>& at, int32_t enemy, int32_t friendly)
{
    ZVCPDefenseThreatPoint& p = map[at];
    p.mPoint = at;
    p.mEnemyWeight += enemy;
    p.mFriendlyWeight += friendly;
}

// Gives null both for a number past the player count and for a player that is not a ZVPlayer, so
// callers can pass numbers from saved games or army records and need test only the pointer.
ZVPlayer* PlayerOf(uint32_t number)
{
    return number < gWorld.GetPlayerCount() ? dynamic_cast<ZVPlayer*>(gWorld.GetPlayer(number)) : nullptr;
}

uint32_t Now() { return ZVGetComputerPlayerServices().GameTime(); }

// Sums enemy less friendly weight over all points, so a surplus at one point offsets a shortage at
// another: points of 600 against 200 and 0 against 500 give 400 - 500 = -100. Callers read a
// result below 1 as no need for more units.
int32_t NeedOf(const ZVCPThreatPointMap& points)
{
    int32_t need = 0;
    for (const auto& [at, p] : points) need += p.mEnemyWeight - p.mFriendlyWeight;
    return need;
}

} // namespace

// Picks one of six parameters by difficulty level and death match; any level other than 0 and 1
// takes the hard value. A negative parameter becomes 0, as the cast to unsigned would otherwise
// turn it into a huge time that does not run out.
uint32_t ZVCPTimeForDifficulty(const ZVComputerPlayer& player, int32_t easy, int32_t medium, int32_t hard,
                               int32_t deathEasy, int32_t deathMedium, int32_t deathHard)
{
    const bool death = player.IsDeathMatchGame();
    int32_t value = 0;
    switch (player.GetParameters().mDifficultyLevel) {
    case 0: value = death ? deathEasy : easy; break;
    case 1: value = death ? deathMedium : medium; break;
    default: value = death ? deathHard : hard; break;
    }
    return uint32_t(std::max(0, value));
}

// ---- the package ----

ZVCPMilitaryAidPackage::ZVCPMilitaryAidPackage(ZVComputerPlayer* helping) : mHelpingPlayer(helping)
{
    // The expiry marks when the package may next be reinforced, or dropped if it is done. A
    // package without a helper has no parameters to read the guard time from, so its expiry is
    // left alone.
    if (helping != nullptr) mExpiryTime = Now() + TownGuardTime();
}

// Erasing a package from the map is enough to free its sub-groups for other work. Code that wants
// to keep their tasks as they are must empty the ID list before the package goes, as
// RepairPointers does.
ZVCPMilitaryAidPackage::~ZVCPMilitaryAidPackage() { ReleaseSubGroups(); }

// Needs a helping player: the constructor tests for one before calling, and Update gets past its
// first check only when Commander found one.
uint32_t ZVCPMilitaryAidPackage::TownGuardTime() const
{
    const ZVCPParameters& p = mHelpingPlayer->GetParameters();
    return ZVCPTimeForDifficulty(*mHelpingPlayer, p.mTownGuardUpdateTimeEasy, p.mTownGuardUpdateTimeMedium,
                                 p.mTownGuardUpdateTimeHard, p.mTownGuardUpdateTimeDeathMatchEasy,
                                 p.mTownGuardUpdateTimeDeathMatchMedium, p.mTownGuardUpdateTimeDeathMatchHard);
}

// Looks the commander up on each call. A package made with a null helper, like the scratch records
// filled by FindMostEndangeredTown, gets null here, so its destructor clears its list without
// touching a sub-group.
ZVCPDefenseCommander* ZVCPMilitaryAidPackage::Commander() const
{
    return mHelpingPlayer != nullptr ? mHelpingPlayer->GetCombatManager().GetDefenseCommander() : nullptr;
}

// The town is looked up by ID each time and not held as a pointer, because it can disappear
// between two ticks. Tick takes a null result as the end of the package.
ZVTown* ZVCPMilitaryAidPackage::FindAidedTown() const
{
    return mAidedPlayer != nullptr ? mAidedPlayer->GetTownByID(int32_t(mTownID)) : nullptr;
}

void ZVCPMilitaryAidPackage::CopyFrom(const ZVCPMilitaryAidPackage& other)
{
    // Replaces the helping player and the expiry time along with the rest, so a package copied
    // from a record made without a helper must be given its helper again. The IDs are copied too,
    // leaving both packages listing the same sub-groups, and either one's destructor would release
    // them.
    mSubGroupIDs = other.mSubGroupIDs;
    mHelpingPlayer = other.mHelpingPlayer;
    mAidedPlayer = other.mAidedPlayer;
    mThreatLevel = other.mThreatLevel;
    mTownID = other.mTownID;
    mState = other.mState;
    mNextUpdateTime = other.mNextUpdateTime;
    mExpiryTime = other.mExpiryTime;
    mEnemyPlayerNumber = other.mEnemyPlayerNumber;
}

bool ZVCPMilitaryAidPackage::IsDone() const
{
    // A package is done when the threat is at or below the minimum or when it has no sub-groups
    // left. Being done does not remove it: UpdatePackages also asks that its expiry has passed
    // and, for the player's own towns, that the list is empty.
    if (mHelpingPlayer == nullptr || mThreatLevel <= mHelpingPlayer->GetParameters().mMinimumJeopardyLevelOfTown)
        return true;
    return mSubGroupIDs.empty();
}

U2DPoint<long> ZVCPMilitaryAidPackage::GetTownPoint() const
{
    // The first tile stands for the town in saved games. A missing town or one without tiles gives
    // 0, 0, which is a placeholder and not a place to search from.
    const ZVTown* town = FindAidedTown();
    if (town == nullptr || town->GetTileCount() < 1) return U2DPoint<long>(0, 0);
    return town->GetTiles()[0];
}

void ZVCPMilitaryAidPackage::DropLostSubGroups()
{
    ZVCPDefenseCommander* dc = Commander();
    // Runs from the end so that erasing an entry leaves the indices still to visit unchanged.
    // Without a commander or its find callback no sub-group can be confirmed, and the whole list
    // is emptied.
    for (std::size_t i = mSubGroupIDs.size(); i-- > 0;) {
        ZVCPDefenseSubGroup g;
        const bool exists = dc != nullptr && dc->GetPeers().mFindSubGroup && dc->GetPeers().mFindSubGroup(mSubGroupIDs[i], g);
        if (!exists) mSubGroupIDs.erase(mSubGroupIDs.begin() + std::ptrdiff_t(i));
    }
}

void ZVCPMilitaryAidPackage::ReleaseSubGroups()
{
    ZVCPDefenseCommander* dc = Commander();
    if (dc != nullptr && dc->GetPeers().mSetSubGroupTask && dc->GetPeers().mFindSubGroup)
        for (uint32_t id : mSubGroupIDs) {
            // The lookup serves as an existence test: an ID whose sub-group has broken up is
            // passed over, and the list is cleared afterwards either way. Sub code 0 and flag 0
            // take the sub-group off its guard task.
            ZVCPDefenseSubGroup g;
            if (dc->GetPeers().mFindSubGroup(id, g)) dc->GetPeers().mSetSubGroupTask(id, 0, 0);
        }
    mSubGroupIDs.clear();
}

// Relaxes the guards without letting go of them: the IDs stay listed, so the same sub-groups are
// at hand when the threat returns. ReleaseSubGroups is the one that gives them up.
void ZVCPMilitaryAidPackage::StandDown()
{
    ZVCPDefenseCommander* dc = Commander();
    if (dc == nullptr || !dc->GetPeers().mFindSubGroup || !dc->GetPeers().mSetSubGroupTask) return;
    for (std::size_t i = mSubGroupIDs.size(); i-- > 0;) {
        ZVCPDefenseSubGroup g;
        if (!dc->GetPeers().mFindSubGroup(mSubGroupIDs[i], g) || g.mUnitCount < 1) continue;
        // Mode 3 is what ReuseIdleSubGroup and CreateTownGuard set on a town's guards. Those
        // return to sub code 2 and keep their flag, while a sub-group in another mode keeps its
        // sub code and loses the flag.
        if (g.mMode == 3)
            dc->GetPeers().mSetSubGroupTask(g.mID, 2, g.mTaskFlag);
        else
            dc->GetPeers().mSetSubGroupTask(g.mID, g.mTaskSubCode, 0);
    }
}

// Spreads the package's sub-groups over the threat points in turn. Each is tested for being near
// enough to help, for not standing at a threat point already and for not being on its way to one,
// so repeated updates do not keep redirecting the same sub-group.
void ZVCPMilitaryAidPackage::DeploySubGroups(const std::vector<ZVCPDefenseThreatPoint>& points)
{
    ZVCPDefenseCommander* dc = Commander();
    const ZVTown* town = FindAidedTown();
    if (dc == nullptr || town == nullptr || points.empty() || !dc->GetPeers().mFindSubGroup) return;
    const ZVCPDefensePeers& peers = dc->GetPeers();
    const auto isThreatPoint = [&points](const U2DPoint<long>& at) {
        return std::any_of(points.begin(), points.end(), [&at](const ZVCPDefenseThreatPoint& p) { return p.mPoint == at; });
    };
    std::size_t index = 0;
    for (auto id = mSubGroupIDs.rbegin(); id != mSubGroupIDs.rend(); ++id) {
        ZVCPDefenseSubGroup g;
        if (!peers.mFindSubGroup(*id, g) || g.mUnitCount < 1 || g.mBusy) continue;
        const U2DPoint<long> q = town->GetClosestHullPoint(g.mPosition);
        const double d = Distance2(g.mPosition, q);
        // A sub-group farther than about 34 tiles from the hull is left out unless it stands
        // inside it. The limit 1201 is squared: 34 tiles give 1156 and pass, 35 give 1225 and do
        // not.
        if (!(d < 1201.0 || town->GetHull().Contains(g.mPosition))) continue;
        // Leaves a sub-group in place when it is within 12 tiles of a hull point that is itself a
        // threat point; the next test leaves alone one whose flagged task already leads to a
        // threat point.
        if (!(d > 144.0 || !isThreatPoint(q))) continue;
        if (!(g.mTaskFlag == 0 || !isThreatPoint(g.mLocation))) continue;
        // The index counts the sub-groups placed, not those looked at, so skipped ones leave no
        // gap. With points A, B and C, four placed sub-groups go to A, B, C and A again. The
        // caller's order puts the point with the greatest net threat first.
        ZVCPILocation location(points[index % points.size()].mPoint);
        location.mPlayerNumber = mAidedPlayer->GetPlayerIndex();
        if (peers.mSetSubGroupLocation) peers.mSetSubGroupLocation(g.mID, location);
        // A sub-group under one of these orders has its task location changed but gets no move, so
        // the order it is carrying out is not broken off. Others are moved when they are more than
        // 12 tiles from the point.
        switch (g.mOrderCode) {
        case 1000: case 2002: case 2005: case 2006: case 2007: case 3000: case 3003: case 8000: case 8001: break;
        default:
            if (Distance2(g.mPosition, location.mPoint) > 144.0 && peers.mMoveSubGroup) peers.mMoveSubGroup(g.mID, location);
            break;
        }
        ++index;
    }
}

// Entering state 0 stands the guards down and entering state 1 runs Update at once. Callers must
// therefore not call Update again after switching to 1, or the package could be reinforced and
// deployed twice in one tick.
void ZVCPMilitaryAidPackage::SetState(uint32_t state)
{
    mState = state;
    if (state == 0)
        StandDown();
    else if (state == 1)
        Update();
}

// In early mode the package also counts as expired once the rush check time has come. With an
// expiry of 500000 and a check time of 300000 it expires at 300000 in early mode and at 500000
// otherwise.
bool ZVCPMilitaryAidPackage::IsExpired(uint32_t now) const
{
    const ZVCPDefenseCommander* dc = Commander();
    const bool early = dc != nullptr && dc->mEarlyMode != 0;
    if (now < mExpiryTime && (!early || now < dc->mEarlyRushCheckTime)) return false;
    return true;
}

// Measures the threat again and lets it drive the state, returning the time until the package
// wants its next tick. It adds and removes nothing in the commander's package map, which matters
// because UpdatePackages is walking that map when it calls this.
uint32_t ZVCPMilitaryAidPackage::Tick(uint32_t now)
{
    uint32_t interval = 35000;
    // Lost sub-groups go first because the next test depends on the list being true. With nobody
    // left, no state 1 and time still to run, there is nothing to direct. That return leaves
    // mNextUpdateTime as it was, so the package is ticked again at the next update.
    DropLostSubGroups();
    if (mSubGroupIDs.empty() && mState != 1 && !IsExpired(now)) return interval;
    ZVCPDefenseCommander* dc = Commander();
    ZVTown* town = FindAidedTown();
    if (town == nullptr || dc == nullptr) {
        // With the town gone the sub-groups are freed now. The empty list makes IsDone true and
        // the zero expiry makes the package overdue, so UpdatePackages erases it in the same pass.
        ReleaseSubGroups();
        mExpiryTime = 0;
        mThreatLevel = 0.0f;
    } else {
        const float min = mHelpingPlayer->GetParameters().mMinimumJeopardyLevelOfTown;
        uint32_t enemy = 0;
        std::vector<ZVCPDefenseArmyRecord> armies;
        switch (mState) {
        case 0:
            // A quiet package does nothing but watch. Once the threat passes the minimum, SetState
            // runs Update itself, and the next tick comes after 20000 instead of 35000.
            mThreatLevel = dc->ComputeTownJeopardy(*town, enemy);
            if (mThreatLevel > min) {
                SetState(1);
                interval = 20000;
            }
            break;
        default: {
            mThreatLevel = mState == 1 ? dc->ComputeTownJeopardy(*town, enemy, nullptr, &armies)
                                       : dc->ComputeTownJeopardy(*town, enemy);
            if (mThreatLevel > min) {
                Update();
                interval = mState == 1 ? 20000 : mState == 2 ? 25000 : 30000;
            } else {
                SetState(0);
            }
            break;
        }
        }
    }
    mNextUpdateTime = now + interval;
    return interval;
}

// Compares the guards at hand with the worst threat points, asks for more when they are too few
// and the package's time allows it, and then places them. DeploySubGroups runs after
// AssignDefenders so that a sub-group just added can be placed in the same pass.
void ZVCPMilitaryAidPackage::Update()
{
    ZVCPDefenseCommander* dc = Commander();
    if (dc == nullptr || mAidedPlayer == nullptr) return;
    const uint32_t now = Now();
    ZVCPThreatPointMap points;
    std::vector<ZVCPDefenseThreatPoint> top;
    std::vector<ZVCPDefenseArmyRecord> armies;
    dc->ComputeThreatPoints(*mAidedPlayer, mTownID, points, top, armies);
    // A package under a heavy threat asks for the player's one-time powers.
    const auto askForPowers = [this] {
        // ComputeTownJeopardy caps its result at 1, so this asks for powers only at the top of the
        // scale, for instance when the net threat equals or exceeds the cost of all the owner's
        // forces.
        if (mThreatLevel >= 1.0f) mHelpingPlayer->GetSpecialPowersManager().UsePower(this, 0, 0);
    };
    if (top.empty()) {
        askForPowers();
        return;
    }
    const std::size_t k = top.size(), n = mSubGroupIDs.size();
    // Every package wants one sub-group for each threat point, at most three. The player's own
    // towns may go on to twice that while the points show a net need: with 3 points and 4
    // sub-groups an own town asks for more, an ally's does not.
    const bool more = n < k || (mAidedPlayer == mHelpingPlayer && n < 2 * k && NeedOf(points) > 0);
    // IsEarlyRushShort is last because it moves the check time forward when it runs. The first
    // package to reach it in a period uses up the check, and the others find the check time still
    // ahead.
    const bool early = dc->mEarlyMode == 1 && dc->mEarlyRushCheckTime <= now && dc->IsEarlyRushShort(*this);
    const bool reassign = more && (mExpiryTime <= now || early);
    if (reassign) dc->AssignDefenders(*this, false);
    // Defenders are placed at the threat points when a person is involved:
    // the aided player or the owner of a threatening army.
    bool deploy = mAidedPlayer->IsHuman();
    // The loop stops at the first human owner found. PlayerOf can give null for an army's owner
    // number, hence the test before IsHuman.
    for (auto r = armies.rbegin(); r != armies.rend() && !deploy; ++r) {
        const ZVPlayer* owner = PlayerOf(r->mOwnerPlayerNumber);
        deploy = owner != nullptr && owner->IsHuman();
    }
    if (deploy) DeploySubGroups(top);
    if (!reassign) {
        askForPowers();
        return;
    }
    // Help was sent: the powers are asked whatever the threat.
    mHelpingPlayer->GetSpecialPowersManager().UsePower(this, 0, 0);
    const ZVCPParameters& p = mHelpingPlayer->GetParameters();
    // A town of a computer player, the helper included, is looked at again after the town guard
    // time, a human ally's after the ally timer. The ally values are passed twice, so a death
    // match makes no difference to them.
    const bool guardTime = mAidedPlayer == nullptr || mAidedPlayer->GetComputerPlayer() != nullptr;
    mExpiryTime = now + (guardTime ? TownGuardTime()
                                   : ZVCPTimeForDifficulty(*mHelpingPlayer, p.mAllyTimerEasy, p.mAllyTimerMedium,
                                                           p.mAllyTimerHard, p.mAllyTimerEasy, p.mAllyTimerMedium,
                                                           p.mAllyTimerHard));
}

void ZVCPMilitaryAidPackage::Visit(ZVArchive& a)
{
    // The same calls write, read and sum, so their order is the saved format and a new field
    // changes saves and checksums together. The count is checked against its maximum before the
    // list is sized, and a state above 3 fails the read.
    uint32_t count = uint32_t(mSubGroupIDs.size());
    if (!a.Count("mSubGroupIDs-Size", count, kzvcpMaxPackageSubGroups, 4)) return;
    if (a.IsReading()) mSubGroupIDs.assign(count, 0u);
    for (uint32_t& id : mSubGroupIDs) a.U32("mSubGroupIDs", id);
    // Writes the town's first tile instead of mLocation. After a load RepairAfterLoad uses that
    // point to find the town again and takes the ID from the town it finds, so the saved mTownID
    // need not match.
    U2DPoint<long> point = a.IsReading() ? mLocation : GetTownPoint();
    int32_t x = int32_t(point.x), y = int32_t(point.y);
    a.I32("mLocation.x", x);
    a.I32("mLocation.y", y);
    if (a.IsReading()) mLocation = U2DPoint<long>(x, y);
    // Pointers cannot be saved, so the player's number goes out. While a loaded package has no
    // pointer yet, the number it read is used, which keeps a save or checksum taken before the
    // repair the same.
    uint32_t aided = a.IsReading() ? 0 : (mAidedPlayer != nullptr ? mAidedPlayer->GetPlayerIndex() : mAidedPlayerNumber);
    a.U32("mAidedPlayer", aided);
    if (a.IsReading()) mAidedPlayerNumber = aided;
    a.F32("mThreatLevel", mThreatLevel);
    a.U32("mTownID", mTownID);
    a.U32("mState", mState);
    a.U32("mNextUpdateTime", mNextUpdateTime);
    a.U32("mEnemyPlayerNumber", mEnemyPlayerNumber);
    a.U32("mExpiryTime", mExpiryTime);
    if (a.IsReading() && mState > 3) a.Fail();
}

long ZVCPMilitaryAidPackage::RepairAfterLoad()
{
    // Only a number naming a player of the game (not nature) is taken.
    const uint32_t n = mAidedPlayerNumber;
    mAidedPlayer = n >= 1 ? PlayerOf(n) : nullptr;
    if (mSavedWithoutTown != 0) {
        // Its town had no tiles at the save: the package waits for its next
        // tick under the id it was filed by, as in the unbroken game, where
        // that tick lets go of its sub-groups and ends it.
        mSavedWithoutTown = 0;
        if (mAidedPlayer == nullptr) mTownID = 0;
    } else {
        ZVTown* town = nullptr;
        if (mAidedPlayer != nullptr) {
            ZVAIArea::Point nearest;
            town = mAidedPlayer->FindTownForPoint(mLocation, nearest);
        }
        mTownID = town != nullptr ? uint32_t(town->GetTownID()) : 0;
    }
    if (mEnemyPlayerNumber != 0 && PlayerOf(mEnemyPlayerNumber) == nullptr) mEnemyPlayerNumber = 0;
    // The sub-group ids stay as saved. A sub-group that broke up before the
    // save stays listed in the unbroken game until the package's next tick
    // lets go of it (and an empty list ends a package sooner); the loaded
    // game lets go of it at that same tick.
    return 0;
}

// ---- the commander ----

ZVCPDefenseCommander::ZVCPDefenseCommander(ZVComputerPlayer& player, bool drawDelay) : mComputerPlayer(&player)
{
    // The player's number staggers the first updates so that the computer players do not all think
    // at the same moment: player 1 starts at 6000, player 2 at 7000.
    const uint32_t start = (player.GetPlayerIndex() + 5) * 1000;
    mNextUpdateTime = start;
    uint32_t delay = 0;
    const ZVCPParameters& p = player.GetParameters();
    // The drawn delay is in minutes: a draw of 3 puts the first build-up 180000 after the start.
    // No number is drawn when drawDelay is false or both limits are 0, and a negative draw counts
    // as none.
    if (drawDelay && (p.mInitialDefensiveUpdateDelayMax > 0 || p.mInitialDefensiveUpdateDelayMin > 0))
        delay = uint32_t(std::max(0, ZVGetComputerPlayerServices().RandomBetween(p.mInitialDefensiveUpdateDelayMin,
                                                                                 p.mInitialDefensiveUpdateDelayMax))) *
                60000u;
    mNextBuildUpTime = start + delay;
}

ZVCPDefenseCommander::~ZVCPDefenseCommander()
{
    // Packages release their sub-groups through the commander's peers as they are destroyed.
    // Clearing both lists in the body gets this done before the members themselves go, whatever
    // order they are declared in.
    ClearAidPackages();
    mLoadedAidPackages.clear();
}

ZVCPIntelligence& ZVCPDefenseCommander::Intelligence() const
{
    return mComputerPlayer->GetCombatManager().GetIntelligence();
}

bool ZVCPDefenseCommander::IsAllyOf(const ZVPlayer& player) const
{
    return &player == mComputerPlayer || mComputerPlayer->GetStance(player.GetPlayerIndex()) == 0;
}

std::vector<ZVCPDefenseSubGroup> ZVCPDefenseCommander::TaskSubGroups() const
{
    std::vector<ZVCPDefenseSubGroup> out;
    if (mPeers.mListTaskSubGroups) mPeers.mListTaskSubGroups(out);
    return out;
}

// The order matters: jeopardy is computed from the army lists that the intelligence update
// refreshes, and packages are ticked before GuardOwnTowns so that a town whose package has just
// been erased can get a new one in the same update.
void ZVCPDefenseCommander::Update(uint32_t now)
{
    uint32_t interval = kzvcpDefenseInterval;
    if (mEarlyMode == 1) {
        // Early mode ends for good here, either at time 600000 or when the difficulty slider is 6
        // or less, since nothing in this update turns it on again. The largest time is then stored
        // so that the check does not come due.
        mEarlyMode = mComputerPlayer->GetParameters().mDifficultySlider > 6 && now < 600000 ? 1 : 0;
        if (mEarlyMode == 0) mEarlyRushCheckTime = 0xFFFFFFFFu;
    }
    if (mComputerPlayer->GetParameters().mDefenseEnabled != 0 && mGuardTroopsEnabled == 1) {
        UpdateIntelligenceFiles();
        interval = UpdatePackages(now);
        GuardOwnTowns();
        OfferAidToAllies();
        if (now >= mNextBuildUpTime) UpdateBuildUpTroops(now);
        UpdateBanzaiAttack(now);
    }
    // Alarms stand outside the defence switch, so that a bell already rung is silenced in time
    // even when guarding has been turned off.
    if (!mAlarms.empty()) UpdateAlarms(now);
    mNextUpdateTime = now + interval;
}

void ZVCPDefenseCommander::UpdateIntelligenceFiles()
{
    for (uint32_t p = 1; p < gWorld.GetPlayerCount(); ++p) {
        ZVPlayer* player = PlayerOf(p);
        if (player == nullptr) continue;
        ZVCPIntelligencePlayerFile* file = Intelligence().GetPlayerFile(player);
        if (file != nullptr) file->Update(mComputerPlayer, file->mArmies.empty(), true);
    }
}

// Ticks the packages that are due, erases those finished and returns the shortest wait wanted, at
// most 30000. A package that was not due contributes 0, which is ignored.
uint32_t ZVCPDefenseCommander::UpdatePackages(uint32_t now)
{
    uint32_t interval = 30000;
    for (auto it = mAidPackages.begin(); it != mAidPackages.end();) {
        ZVCPMilitaryAidPackage& package = *it->second;
        const uint32_t t = now >= package.mNextUpdateTime ? package.Tick(now) : 0;
        // All three conditions are needed: a package still in its time is kept even when quiet,
        // and one for the player's own town is kept while it has sub-groups, so the town does not
        // lose its guards just because the threat has passed.
        if (package.IsDone() && (package.mAidedPlayer != mComputerPlayer || package.mSubGroupIDs.empty()) &&
            package.mExpiryTime <= now) {
            it = mAidPackages.erase(it);
            continue;
        }
        if (t != 0 && t <= interval) interval = t;
        ++it;
    }
    return interval;
}

// A package is filed only if it got defenders, so a town that found none stays without one and is
// tried again at the next update.
void ZVCPDefenseCommander::GuardOwnTowns()
{
    for (std::size_t i = mComputerPlayer->GetTownCount(); i-- > 0;) {
        const ZVTown* town = mComputerPlayer->GetTownAt(i);
        if (town != nullptr && mAidPackages.count(uint32_t(town->GetTownID())) == 0)
            AddOrUpdateAidPackage(*mComputerPlayer, uint32_t(town->GetTownID()), false);
    }
}

// The values are squared distances of 15, 30 and 55 tiles. A harder opponent thus notices an
// approaching army from farther off.
float ZVCPDefenseCommander::GetThreatRadiusSquared() const
{
    switch (mComputerPlayer->GetParameters().mDifficultyLevel) {
    case 0: return 225.0f;
    case 1: return 900.0f;
    default: return 3025.0f;
    }
}

// Weighs known enemy armies in and near the town against the owner's, and returns the balance as a
// share of the owner's total force. The points and armies are optional extras for the caller;
// enemy is set to the costliest hostile player even when the result is 0.
float ZVCPDefenseCommander::ComputeTownJeopardy(const ZVTown& town, uint32_t& enemy, ZVCPThreatPointMap* points,
                                                std::vector<ZVCPDefenseArmyRecord>* armies)
{
    ZVPlayer* owner = town.GetPlayer();
    const float radius = GetThreatRadiusSquared();
    enemy = 0;
    int64_t jeopardy = 0;
    if (owner == nullptr) return 0.0f;
    const U2DConvexHull<long>& hull = town.GetHull();
    struct Enemy {
        ZVPlayer* player;
        uint32_t cost;
    };
    std::vector<Enemy> enemies;
    // Counts down from the last player to 1, leaving out player 0. The list therefore starts with
    // the highest number, which the stable sort further down keeps for enemies of equal cost.
    for (uint32_t p = gWorld.GetPlayerCount(); p-- > 1;) {
        ZVPlayer* other = PlayerOf(p);
        if (other != nullptr && other != owner && owner->GetStance(p) != 0) enemies.push_back({other, 0});
    }
    const U2DPoint<long> townPoint = hull.GetCenter();
    for (auto e = enemies.rbegin(); e != enemies.rend(); ++e) {
        ZVCPIntelligencePlayerFile* file = Intelligence().GetPlayerFile(e->player);
        if (file == nullptr) continue;
        for (auto a = file->mArmies.rbegin(); a != file->mArmies.rend(); ++a) {
            const ZVCPIArmy& army = **a;
            const int32_t s = army.mTotalCost;
            // The cost is added before any distance test, so the main enemy is judged by all its
            // known armies and not just by those near this town.
            e->cost += uint32_t(s);
            if (s == 0) continue;
            const U2DPoint<long> centre = army.GetHull().GetCenter();
            if (hull.Contains(centre)) {
                // An enemy army inside the hull counts double. One costing 400 adds 800 to the
                // jeopardy, and its nearest vertex gets a weight of 600, which is 1.5 times the
                // cost.
                jeopardy += 2 * int64_t(s);
                if (points != nullptr) AddWeight(*points, NearestVertex(town, centre), int32_t(1.5 * double(s)), 0);
                if (armies != nullptr)
                    armies->push_back({townPoint, NearestVertex(town, centre), &army, e->player->GetPlayerIndex(), 0.0f});
                continue;
            }
            const U2DPoint<long> q = town.GetClosestHullPoint(centre);
            const float d = float(Distance2(centre, q));
            if (d >= radius) continue;
            const int32_t t = int32_t((d / radius) * float(s));
            jeopardy += int64_t(t) + s;
            if (points != nullptr) AddWeight(*points, NearestVertex(town, q), t, 0);
            if (armies != nullptr) armies->push_back({townPoint, q, &army, e->player->GetPlayerIndex(), d});
        }
    }
    ZVCPIntelligencePlayerFile* own = Intelligence().GetPlayerFile(owner);
    if (own != nullptr)
        for (auto a = own->mArmies.rbegin(); a != own->mArmies.rend(); ++a) {
            const ZVCPIArmy& army = **a;
            const int32_t s = army.mTotalCost;
            if (s == 0) continue;
            const U2DPoint<long> centre = army.GetHull().GetCenter();
            if (hull.Contains(centre)) {
                // An own army inside the hull takes its full cost off the jeopardy but adds no
                // friendly weight to a threat point.
                jeopardy -= s;
                continue;
            }
            const U2DPoint<long> q = town.GetClosestHullPoint(centre);
            const float d = float(Distance2(centre, q));
            if (d >= kOwnArmyRadiusSquared) continue;
            const int32_t u = int32_t(d * kOwnArmyFactor * float(s));
            jeopardy -= u;
            if (points != nullptr) AddWeight(*points, NearestVertex(town, q), 0, u);
        }
    float result = 0.0f;
    // With 800 from an enemy inside and 300 from own troops inside, 500 remains; against own
    // forces costing 1000 that gives 0.5. An owner with no forces at all gets 1, which also avoids
    // dividing by zero. A balance below 1, or no file on the owner, gives 0.
    if (jeopardy >= 1 && own != nullptr) {
        const int64_t total = int64_t(own->mSeaCost) + own->mLandCost + own->mAirCost;
        result = total == 0 ? 1.0f : std::min(1.0f, float(double(jeopardy) / double(total)));
    }
    if (!enemies.empty()) {
        // Sorting moves the enemy with the greatest cost to the front. This happens after both
        // army passes because the loops above rely on the list staying still while they add up the
        // costs.
        std::stable_sort(enemies.begin(), enemies.end(), [](const Enemy& a, const Enemy& b) { return a.cost > b.cost; });
        enemy = enemies.front().player->GetPlayerIndex();
        if (points != nullptr)
            for (auto& [at, p] : *points) {
                p.mEnemyPlayerNumber = enemy;
                p.mOwnerPlayerNumber = owner->GetPlayerIndex();
            }
    }
    return result;
}

// Fills the points and armies and picks the worst three points for the caller. If the town is gone
// or no army weighs on it, top is left as passed in, so callers hand over an empty vector.
void ZVCPDefenseCommander::ComputeThreatPoints(ZVPlayer& player, uint32_t townID, ZVCPThreatPointMap& points,
                                               std::vector<ZVCPDefenseThreatPoint>& top,
                                               std::vector<ZVCPDefenseArmyRecord>& armies)
{
    const ZVTown* town = player.GetTownByID(int32_t(townID));
    if (town == nullptr) return;
    uint32_t enemy = 0;
    ComputeTownJeopardy(*town, enemy, &points, &armies);
    if (points.empty()) return;
    top.clear();
    for (const auto& [at, p] : points) top.push_back(p);
    // Two sorts with a cut between them: the three strongest enemy points are chosen first, then
    // ordered by net need. Points of 900 against 800, 500, 400 and 300 against none keep 900, 500
    // and 400, and end as 500, 400, 900, since the 900 point nets only 100.
    std::stable_sort(top.begin(), top.end(), [](const ZVCPDefenseThreatPoint& a, const ZVCPDefenseThreatPoint& b) {
        return a.mEnemyWeight > b.mEnemyWeight;
    });
    if (top.size() > 3) top.resize(3);
    std::stable_sort(top.begin(), top.end(), [](const ZVCPDefenseThreatPoint& a, const ZVCPDefenseThreatPoint& b) {
        return a.mEnemyWeight - a.mFriendlyWeight > b.mEnemyWeight - b.mFriendlyWeight;
    });
}

int32_t ZVCPDefenseCommander::GetDefenseUnitAllowance() const
{
    int32_t committed = 0;
    const std::vector<ZVCPDefenseSubGroup> groups = TaskSubGroups();
    for (auto g = groups.rbegin(); g != groups.rend(); ++g)
        if (g->mKind == 0 || g->mKind == 1 || g->mKind == 2 || g->mKind == 5 || g->mKind == 6)
            committed += g->mPopulation;
    const int32_t cap = mComputerPlayer->GetCombatManager().GetResponseUnitCap();
    if (cap <= 0) return committed;
    // The population already on task is set against the response cap. With 25 committed, a cap of
    // 100 and a share of 0.5, the ratio is 0.25 and 25 more are allowed; at or above the share the
    // answer is 0. The callers here test only for more than 0.
    const float ratio = float(committed) / float(cap);
    const float share = mComputerPlayer->GetParameters().mMaxMilitaryUnitsOnDefensePercent;
    if (share <= ratio) return 0;
    return int32_t((share - ratio) * float(cap));
}

// Writes the chosen town into the record and returns its ID, or 0. Continent 0 takes in all the
// player's towns. For another player who is an ally, a town without a package may be returned even
// with no threat, whereas for the computer's own towns 0 then comes back.
uint32_t ZVCPDefenseCommander::FindMostEndangeredTown(ZVPlayer& player, ZVCPMilitaryAidPackage& record,
                                                      uint16_t continent)
{
    record.mThreatLevel = 0.0f;
    record.mTownID = 0;
    record.mLocation = U2DPoint<long>(0, 0);
    float best = 0.0f;
    const ZVTown* chosen = nullptr;
    uint32_t enemy = 0, chosenEnemy = 0;
    std::vector<const ZVTown*> allies;
    std::vector<const ZVTown*> towns;
    for (std::size_t i = player.GetTownCount(); i-- > 0;) {
        const ZVTown* town = player.GetTownAt(i);
        if (town != nullptr && (continent == 0 || town->GetRegionID() == continent)) towns.push_back(town);
    }
    // Sorted by falling cost and then walked from the back, the towns are tried cheapest first. As
    // only a strictly greater threat replaces the choice, equal threats go to the cheaper town.
    std::stable_sort(towns.begin(), towns.end(),
                     [](const ZVTown* a, const ZVTown* b) { return a->GetCost() > b->GetCost(); });
    for (auto t = towns.rbegin(); t != towns.rend(); ++t) {
        const ZVTown& town = **t;
        float j = 0.0f;
        if (const ZVCPMilitaryAidPackage* p = GetAidPackage(uint32_t(town.GetTownID())); p != nullptr) {
            j = p->mThreatLevel;
        } else {
            j = ComputeTownJeopardy(town, enemy);
            if (&player != mComputerPlayer && mComputerPlayer->GetStance(player.GetPlayerIndex()) == 0)
                allies.push_back(&town);
        }
        if (j > best) {
            best = j;
            chosen = &town;
            chosenEnemy = enemy;
        }
    }
    // The enemy stored is the one of the town chosen.
    if (chosen != nullptr) {
        record.mThreatLevel = best;
        record.mTownID = uint32_t(chosen->GetTownID());
        record.mLocation = chosen->GetHull().GetCenter();
        record.mEnemyPlayerNumber = chosenEnemy;
        return record.mTownID;
    }
    if (!allies.empty()) {
        record.mTownID = uint32_t(allies.front()->GetTownID());
        record.mLocation = allies.front()->GetHull().GetCenter();
        record.mEnemyPlayerNumber = enemy;
        return record.mTownID;
    }
    return 0;
}

// Takes ownership in every case. When the town already has a package, the new one is destroyed on
// return and its sub-groups are released, so callers must not count on it after a false.
bool ZVCPDefenseCommander::FilePackage(std::unique_ptr<ZVCPMilitaryAidPackage> package)
{
    if (package == nullptr || mAidPackages.count(package->mTownID) != 0) return false;
    // The ID is read before the pointer is moved, since the package can no longer be reached
    // through it inside the emplace call.
    const uint32_t town = package->mTownID;
    mAidPackages.emplace(town, std::move(package));
    return true;
}

// An existing package is reinforced in place. A new one is filed only after defenders were found;
// otherwise it is destroyed here and the town stays free for a later try.
bool ZVCPDefenseCommander::AddOrUpdateAidPackage(ZVPlayer& player, uint32_t townID, bool newGuard)
{
    const ZVTown* town = player.GetTownByID(int32_t(townID));
    if (town == nullptr) return false;
    if (ZVCPMilitaryAidPackage* filed = GetAidPackage(townID); filed != nullptr) return AssignDefenders(*filed, newGuard);
    auto package = std::make_unique<ZVCPMilitaryAidPackage>(mComputerPlayer);
    package->mTownID = townID;
    package->mLocation = town->GetHull().GetCenter();
    uint32_t enemy = 0;
    package->mThreatLevel = ComputeTownJeopardy(*town, enemy);
    package->mAidedPlayer = &player;
    // No hostile player was found for the town's owner, so one is drawn. A package without an
    // enemy number is useless, because CreateTownGuard refuses it, and so nothing is assigned or
    // filed when the draw gives none either.
    if (enemy == 0)
        if (const ZVPlayer* e = ZVCPIntelligence::PickRandomEnemyPlayer(player); e != nullptr)
            enemy = e->GetPlayerIndex();
    bool result = false;
    if (enemy != 0) {
        package->mEnemyPlayerNumber = enemy;
        result = AssignDefenders(*package, newGuard);
    }
    // A human's package starts out expired: its first tick under threat may send more troops
    // straight away, and it is dropped as soon as it is done instead of being held for the guard
    // time.
    if (player.IsHuman()) package->mExpiryTime = 0;
    if (result) FilePackage(std::move(package));
    return result;
}

// Tries an idle sub-group first and creates a new one when none fits; newGuard skips the search.
// Works on packages not yet filed as well, since it touches the package and not the map.
bool ZVCPDefenseCommander::AssignDefenders(ZVCPMilitaryAidPackage& package, bool newGuard)
{
    ZVPlayer* aided = package.mAidedPlayer;
    if (aided == nullptr || !IsAllyOf(*aided)) return false;
    const ZVTown* town = aided->GetTownByID(int32_t(package.mTownID));
    if (town == nullptr) return false;
    bool result = false;
    if (!newGuard) {
        // Collects the IDs listed by any filed package, so one sub-group is not taken from another
        // town or added twice to the same one.
        std::set<uint32_t> serving;
        for (const auto& [id, p] : mAidPackages) serving.insert(p->mSubGroupIDs.begin(), p->mSubGroupIDs.end());
        std::vector<ZVCPDefenseSubGroup> candidates;
        for (const ZVCPDefenseSubGroup& g : TaskSubGroups()) {
            // A sub-group of kind 1 qualifies only for a coastal town. Any candidate must also be
            // on the town's continent or marked as connected to it.
            const bool kind = g.mKind == 0 || g.mKind == 2 || g.mKind == 5 || (g.mKind == 1 && town->IsCoastal());
            const bool place = g.mContinentID == town->GetRegionID() || g.mConnected;
            if (kind && place && serving.count(g.mID) == 0) candidates.push_back(g);
        }
        result = ReuseIdleSubGroup(candidates, package);
    }
    if (newGuard || !result) result = CreateTownGuard(package);
    return result;
}

bool ZVCPDefenseCommander::ReuseIdleSubGroup(const std::vector<ZVCPDefenseSubGroup>& candidates,
                                             ZVCPMilitaryAidPackage& package)
{
    if (candidates.empty() || package.mAidedPlayer == nullptr) return false;
    const ZVTown* town = package.mAidedPlayer->GetTownByID(int32_t(package.mTownID));
    if (town == nullptr) return false;
    ZVCPThreatPointMap points;
    std::vector<ZVCPDefenseThreatPoint> top;
    std::vector<ZVCPDefenseArmyRecord> armies;
    ComputeThreatPoints(*package.mAidedPlayer, package.mTownID, points, top, armies);
    const int32_t need = NeedOf(points);
    const U2DPoint<long> centre = town->GetHull().GetCenter();
    const ZVCPDefenseSubGroup* kept = nullptr;
    double bestValue = 0.0;
    for (auto g = candidates.rbegin(); g != candidates.rend(); ++g) {
        if (g->mKind != 0) continue;
        // Without a need the sub-group nearest the town centre is best; otherwise the one whose
        // cost comes closest to the need. For a need of 300, a cost of 250 misses by 50 and wins
        // over 420, which misses by 120. Ties go to the later candidate in the list.
        const double value = need < 1 ? Distance2(g->mPosition, centre) : std::fabs(double(g->mCostValue - need));
        if (kept == nullptr || value < bestValue) {
            kept = &*g;
            bestValue = value;
        }
    }
    if (kept == nullptr) return false;
    // Mode 3 marks the sub-group as a town guard, which StandDown reads later to decide how to
    // relax it.
    if (mPeers.mSetSubGroupMode) mPeers.mSetSubGroupMode(kept->mID, 3);
    package.mSubGroupIDs.push_back(kept->mID);
    return true;
}

// Orders new sub-groups through the attack commander and lists them in the package. All checks
// come before the order is placed, so a false return leaves no sub-group behind that nobody lists.
bool ZVCPDefenseCommander::CreateTownGuard(ZVCPMilitaryAidPackage& package)
{
    if (package.mEnemyPlayerNumber == 0 || package.mAidedPlayer == nullptr) return false;
    const ZVTown* town = package.mAidedPlayer->GetTownByID(int32_t(package.mTownID));
    if (town == nullptr) return false;
    // An ally's town is not one the new troops can be tied to, so the computer looks for a town of
    // its own at that spot. Failing that, the strategy names the town's region instead of a town
    // ID.
    const ZVTown* home = town->GetPlayer() == mComputerPlayer ? town : nullptr;
    if (home == nullptr) {
        const int32_t id = mComputerPlayer->FindTownIDAtTile(int32_t(town->GetHull().GetCenter().x),
                                                             int32_t(town->GetHull().GetCenter().y));
        home = id > 0 ? mComputerPlayer->GetTownByID(id) : nullptr;
    }
    if (GetDefenseUnitAllowance() <= 0) return false;
    ZVCPAGTask task;
    task.mLocation.mRegionID = town->GetSerial();
    task.mLocation.mRegionKind = kzvAreaTown;
    task.mLocation.mPlayerNumber = town->GetPlayer() != nullptr ? town->GetPlayer()->GetPlayerIndex() : 0;
    // The point is derived from the region fields, so those must be filled in first. A negative
    // coordinate means no point was found, and no guard is ordered.
    task.mLocation.SetPointFromRegion();
    if (task.mLocation.mPoint.x < 0 || task.mLocation.mPoint.y < 0) return false;
    task.mTargetPlayer = package.mEnemyPlayerNumber;
    task.mCode = 1;
    task.mSubCode = 2;
    task.mFlag = 1;
    ZVCPCombatStrategy strategy;
    strategy.mKindCode = 1;
    strategy.mFlag = 1;
    if (home != nullptr)
        strategy.mWordA = uint32_t(home->GetTownID());
    else
        strategy.mWordB = town->GetRegionID();
    for (int32_t kind : {2, 5, 0}) strategy.AddRequirement(ZVCPUnitRequirement(kind, 0));
    if (!mPeers.mCreateAttackGroupWithStrategy) return false;
    const std::vector<uint32_t> ids = mPeers.mCreateAttackGroupWithStrategy(task, strategy);
    if (ids.empty()) return false;
    for (auto id = ids.rbegin(); id != ids.rend(); ++id) {
        if (mPeers.mSetSubGroupMode) mPeers.mSetSubGroupMode(*id, 3);
        package.mSubGroupIDs.push_back(*id);
    }
    return true;
}

void ZVCPDefenseCommander::UpdateBuildUpTroops(uint32_t now)
{
    const ZVCPServices& services = ZVGetComputerPlayerServices();
    if (GetDefenseUnitAllowance() > 0) {
        const float g = float(services.RandomUnit());
        // The roll decides the use of the troops: with a chance of 0.3, a roll of 0.2 strengthens
        // a town's guard and a roll of 0.5 sends a free build-up group.
        if (g >= mComputerPlayer->GetParameters().mChanceDefendingBuildUpTroopsWillBeTownGuard) {
            SendBuildUpTroops();
        } else {
            ZVCPMilitaryAidPackage record(nullptr);
            const uint32_t town = FindMostEndangeredTown(*mComputerPlayer, record, 0);
            if (town != 0) {
                if (record.mThreatLevel > 0.0f) {
                    AddOrUpdateAidPackage(*mComputerPlayer, town, true);
                } else {
                    std::vector<const ZVTown*> towns;
                    for (std::size_t i = 0; i < mComputerPlayer->GetTownCount(); ++i)
                        towns.push_back(mComputerPlayer->GetTownAt(i));
                    std::stable_sort(towns.begin(), towns.end(),
                                     [](const ZVTown* a, const ZVTown* b) { return a->GetCost() > b->GetCost(); });
                    if (towns.size() > 3) towns.resize(3);
                    if (!towns.empty() && float(services.RandomUnit()) <= 0.25f)
                        for (std::size_t i = 1; i < towns.size(); ++i)
                            std::swap(towns[i], towns[std::size_t(services.RandomBetween(0, int32_t(i)))]);
                    if (!towns.empty()) AddOrUpdateAidPackage(*mComputerPlayer, uint32_t(towns.front()->GetTownID()), true);
                }
            }
        }
    }
    // The next time is set whether or not anything was sent, so a player without allowance is not
    // tried again on every update.
    ScheduleNextBuildUp(now);
}

void ZVCPDefenseCommander::ScheduleNextBuildUp(uint32_t now)
{
    const ZVCPParameters& p = mComputerPlayer->GetParameters();
    mNextBuildUpTime = now + ZVCPTimeForDifficulty(*mComputerPlayer, p.mDefenseTimerEasy, p.mDefenseTimerMedium,
                                                   p.mDefenseTimerHard, p.mDefenseTimerDeathMatchEasy,
                                                   p.mDefenseTimerDeathMatchMedium, p.mDefenseTimerDeathMatchHard);
}

// These sub-groups get mode 1 and are listed in no package, so AssignDefenders may later pick them
// up as idle guards for a town.
void ZVCPDefenseCommander::SendBuildUpTroops()
{
    const ZVPlayer* enemy = ZVCPIntelligence::PickRandomEnemyPlayer(*mComputerPlayer);
    if (enemy == nullptr || GetDefenseUnitAllowance() <= 0 || !mPeers.mCreateAttackGroup) return;
    ZVCPAGTask task;
    task.mTargetPlayer = enemy->GetPlayerIndex();
    task.mCode = 1;
    task.mSubCode = 1;
    task.mFlag = 0;
    const std::vector<uint32_t> ids = mPeers.mCreateAttackGroup(task, 1);
    if (mPeers.mSetSubGroupMode)
        for (auto id = ids.rbegin(); id != ids.rend(); ++id) mPeers.mSetSubGroupMode(*id, 1);
}

// Helps at most one ally per update: once an ally passes the tests, the method returns even if no
// defenders could be found. Scrambling the list first keeps the same ally from being served ahead
// of the others each time.
void ZVCPDefenseCommander::OfferAidToAllies()
{
    std::vector<ZVPlayer*> allies;
    for (uint32_t p = 1; p < gWorld.GetPlayerCount(); ++p) {
        ZVPlayer* other = PlayerOf(p);
        if (other != nullptr && other != mComputerPlayer && mComputerPlayer->GetStance(p) == 0) allies.push_back(other);
    }
    if (allies.empty()) return;
    ZVCPOTOScrambleVector(allies, uint32_t(std::floor(ZVGetComputerPlayerServices().RandomUnit() + 0.5)));
    for (auto a = allies.rbegin(); a != allies.rend(); ++a) {
        ZVPlayer& ally = **a;
        if (ally.GetComputerPlayer() != nullptr && ally.GetComputerPlayer()->GetParameters().mDifficultySlider < 4)
            continue;
        ZVCPMilitaryAidPackage record(nullptr);
        uint32_t town = FindMostEndangeredTown(ally, record, 0);
        if (town == 0) {
            // When the search returns nothing, which happens if none of the ally's towns is
            // threatened and all have packages or there are none, a town of more than two tiles
            // without a package is sought from the end of the list.
            for (std::size_t i = ally.GetTownCount(); i-- > 0;) {
                const ZVTown* t = ally.GetTownAt(i);
                if (t != nullptr && t->GetTileCount() > 2 && mAidPackages.count(uint32_t(t->GetTownID())) == 0) {
                    town = uint32_t(t->GetTownID());
                    record.mTownID = town;
                    break;
                }
            }
            if (town == 0) continue;
        }
        if (mAidPackages.count(town) != 0) continue;
        if (record.mThreatLevel <= mComputerPlayer->GetParameters().mMinimumJeopardyLevelOfTown &&
            mComputerPlayer->GetStance(ally.GetPlayerIndex()) != 0)
            continue;
        if (GetDefenseUnitAllowance() <= 0) continue;
        // The record was made without a helper, and CopyFrom carries that null over the one set
        // here, so the helping player has to be assigned again after the copy. Without it
        // AssignDefenders could still add sub-groups, but the package could not release them.
        auto package = std::make_unique<ZVCPMilitaryAidPackage>(mComputerPlayer);
        package->CopyFrom(record);
        package->mHelpingPlayer = mComputerPlayer;
        package->mAidedPlayer = &ally;
        if (AssignDefenders(*package, false)) {
            if (ally.IsHuman()) package->mExpiryTime = 0;
            FilePackage(std::move(package));
        }
        return;
    }
}

bool ZVCPDefenseCommander::IsEarlyRushShort(const ZVCPMilitaryAidPackage&)
{
    const uint32_t now = Now();
    if (mEarlyMode != 1 || mEarlyRushCheckTime > now) return false;
    ZVCPUGatherRushUnitsCount rush(true, true, false);
    mComputerPlayer->GetUnitManager().ForEachUnit(rush);
    // The next check is set before the count is judged, so the answer is good for one package and
    // the question is not asked again for 120000.
    mEarlyRushCheckTime = now + 120000;
    return rush.GetTotal() < 20;
}

void ZVCPDefenseCommander::UpdateBanzaiAttack(uint32_t now)
{
    const ZVCPParameters& p = mComputerPlayer->GetParameters();
    // A check time of 0 means not yet set. It becomes the longest starting attack delay in
    // minutes, so a value of 10 puts the first check at 600000.
    if (mNextBanzaiCheckTime == 0) mNextBanzaiCheckTime = uint32_t(std::max(0, p.mAttackDelayStartingMaximum)) * 60000u;
    if (p.mFirstAttackComplete == 0 || mNextBanzaiCheckTime > now) return;
    ZVCPUGatherBuildingUnitsCount buildings(true, false, true);
    mComputerPlayer->GetUnitManager().ForEachUnit(buildings);
    // The short wait is set before the tests that may return, so units are counted at most once
    // per 80000. A launched attack replaces it with the longer wait of 300000.
    mNextBanzaiCheckTime = now + 80000;
    if (buildings.GetTotal() >= p.mBuildingsForBonzaiAttack) return;
    ZVPlayer* enemy = ZVCPIntelligence::PickRandomEnemyPlayer(*mComputerPlayer);
    if (enemy == nullptr || enemy->GetPlayerIndex() == 0) return;
    LaunchBanzaiAttack(enemy);
    mNextBanzaiCheckTime = now + 300000;
}

// Checks stance and defeat on both sides itself, although the caller has just drawn an enemy.
// Without a target nothing is launched, and the citizens are sent only after the armed forces have
// their orders.
void ZVCPDefenseCommander::LaunchBanzaiAttack(ZVPlayer* enemy)
{
    if (enemy == nullptr || enemy == mComputerPlayer || mComputerPlayer->GetStance(enemy->GetPlayerIndex()) == 0 ||
        enemy->IsDefeated() || mComputerPlayer->IsDefeated())
        return;
    ZVComplexUnit* target = ZVCPCombatManager::FindAttackTargetOfPlayer(*enemy);
    if (target == nullptr) return;
    mComputerPlayer->GetCombatManager().LaunchAllOutAttack(*target);
    // The last stand: every land citizen marches on the target too, those
    // that can fight on a move that lets them, the others on a forced one.
    ZVCPUGatherCitizenUnits citizens(mComputerPlayer, true, false, true, false);
    mComputerPlayer->GetUnitManager().ForEachUnit(citizens);
    if (citizens.mCitizens.empty()) return;
    const float x = float(target->GetTileX()), y = float(target->GetTileY());
    // One goal is built for the citizens that can fight and cloned for each, so every citizen has
    // a goal object of its own and none shares one with another.
    const ZVUGLocation shared(x, y, 0.0f, true, false, false, 0.0f, false, 0, false, false, false);
    for (auto c = citizens.mCitizens.rbegin(); c != citizens.mCitizens.rend(); ++c) {
        ZVComplexUnit* citizen = *c;
        if (citizen == nullptr || citizen->mHitPoints <= 0 || citizen->GetTileX() == -10000 || citizen->mHeld != 0)
            continue;
        ZVUnitGoal* goal = citizen->GetAttack() <= 0.0f
                               ? new ZVUGLocation(x, y, 0.0f, false, true, false, 0.0f, false, 0, false, false, false)
                               : shared.Clone();
        // The goal is given before the state is changed, and the handler is run at once, so the
        // citizen starts on the new goal now and not at its next turn.
        citizen->AssignGoal(goal, false, 0);
        citizen->SetState(kzvStatePrepareToMove);
        citizen->RunStateHandler();
    }
}

// Reacts to a lost citizen by ringing the bells of empty shelters nearby. A loss within 12 tiles
// of a shelter already under alarm raises nothing new, so a raid does not add alarms with each
// victim.
void ZVCPDefenseCommander::OnCitizenLost(const ZVComplexUnit& unit)
{
    if (!mComputerPlayer->IsActive() || mAlarms.size() >= kzvcpMaxDefenseAlarms) return;
    const U2DPoint<long> at(unit.GetTileX(), unit.GetTileY());
    for (auto r = mAlarms.rbegin(); r != mAlarms.rend(); ++r)
        if (Distance2(r->mPoint, at) <= 144.0) return;
    // The chance to react grows with the difficulty slider, between 0.25 and 0.85. A failed roll
    // ends the matter for this loss, but the next loss rolls again.
    const float chance = ZVComputerPlayer::InterpolateIncreasing(mComputerPlayer->GetParameters().mDifficultySlider,
                                                                 0.25f, 0.62f, 0.85f);
    const ZVCPServices& services = ZVGetComputerPlayerServices();
    if (float(services.RandomUnit()) > chance) return;
    const int32_t shelterClass = mComputerPlayer->GetCivSpecificUnitClassID(kzvcpShelterDefine);
    const uint32_t now = Now();
    std::vector<ZVComplexUnit*> shelters;
    for (RTSUnit* u = mComputerPlayer->GetFirstUnit(); u != nullptr; u = u->GetNextInPlayer()) {
        auto* s = dynamic_cast<ZVComplexUnit*>(u);
        if (s == nullptr || s->GetClass() == nullptr || s->GetClass()->mId != shelterClass) continue;
        if (std::abs(s->GetTileX() - at.x) > 12 || std::abs(s->GetTileY() - at.y) > 12) continue;
        // A shelter must be alive, finished and able to hold units, and the next line asks that it
        // is idle: bell not rung, no goal and nobody inside. Ringing a busy one would mix the
        // alarm with what it is already doing.
        if (s->mHitPoints < 1 || s->mConstructionComplete == 0 || s->GetClass()->mGarrisonCapacity <= 0) continue;
        if (s->mTownBellRung != 0 || s->GetCurrentGoal() != nullptr || !s->mCargo.empty()) continue;
        shelters.push_back(s);
    }
    for (auto s = shelters.rbegin(); s != shelters.rend() && mAlarms.size() < kzvcpMaxDefenseAlarms; ++s) {
        // Each alarm gets its own length between 120000 and 360000, so shelters rung together do
        // not all open again together. The loop stops at the maximum, which is also the limit when
        // alarms are read from a save.
        const uint32_t length = uint32_t(std::max(0, services.RandomBetween(120000, 360000)));
        mAlarms.push_back({U2DPoint<long>((*s)->GetTileX(), (*s)->GetTileY()), (*s)->GetID(), 0, now, now + length});
        // The alarm is the shelter's town bell: the citizens near it go in.
        (*s)->RingTownBell(true);
    }
}

void ZVCPDefenseCommander::UpdateAlarms(uint32_t now)
{
    // Goes from the end because drop erases the entry at i. The reference r is not valid after
    // that, which is why every drop is followed by a continue or by the end of the loop body.
    for (std::size_t i = mAlarms.size(); i-- > 0;) {
        ZVCPDefenseAlarm& r = mAlarms[i];
        if (now <= r.mNextCheckTime) continue;
        r.mNextCheckTime = now + kzvcpAlarmCheckInterval;
        auto* s = dynamic_cast<ZVComplexUnit*>(gWorld.GetUnit(r.mUnitID));
        const auto drop = [this, i, s](bool clear) {
            // Silenced, the bell lets everyone out again.
            if (clear && s != nullptr) s->RingTownBell(false);
            mAlarms.erase(mAlarms.begin() + std::ptrdiff_t(i));
        };
        // A shelter that is gone, dead or already silenced loses its alarm without a ring; the
        // bell has nothing left to undo.
        if (s == nullptr || s->mHitPoints < 1 || s->mTownBellRung == 0) {
            drop(false);
            continue;
        }
        if (s->mCargo.empty() && s->GetCurrentGoal() == nullptr) {
            drop(true);
            continue;
        }
        // The hostile fighters within 12 tiles, and how many attack it.
        int32_t hostile = 0, attackers = 0;
        for (uint32_t p = 1; p < gWorld.GetPlayerCount(); ++p) {
            auto* owner = dynamic_cast<ZVPlayer*>(gWorld.GetPlayer(p));
            if (owner == nullptr || owner == mComputerPlayer || owner->GetStance(mComputerPlayer->GetPlayerIndex()) == 0)
                continue;
            for (RTSUnit* u = owner->GetFirstUnit(); u != nullptr; u = u->GetNextInPlayer()) {
                auto* h = dynamic_cast<ZVComplexUnit*>(u);
                if (h == nullptr || h->GetClass() == nullptr || h->mHitPoints < 1 || h->GetClass()->mAttack < 1 ||
                    h->GetAttack() <= 0.0f)
                    continue;
                if (std::abs(h->GetTileX() - r.mPoint.x) > 12 || std::abs(h->GetTileY() - r.mPoint.y) > 12) continue;
                ++hostile;
                const auto* attack = dynamic_cast<const ZVUGAttackUnit*>(h->GetCurrentGoal());
                if (attack != nullptr && attack->GetTarget() == s) ++attackers;
            }
        }
        // The shelter opens when no hostile fighter is near or its time is up. Fighters were
        // counted in a square of 12 tiles to each side, not in a circle.
        if (hostile == 0 || r.mEndTime <= now) {
            drop(true);
            continue;
        }
        const int32_t most = s->GetStats() != nullptr ? s->GetStats()->mMaxHitPoints : s->GetMaxHitPoints();
        // A shelter without hit points to lose is as hurt as can be.
        const float f = most > 0 ? float(s->mHitPoints) / float(most) : 0.0f;
        // Above 0.55 of its hit points the shelter holds on whatever attacks it. At 0.25 or less
        // it lets everyone out, and in between only with four or more attackers: 300 of 1000 hit
        // points with three attackers stays shut, with a fourth it opens.
        if (f > 0.55f) continue;
        if (f <= 0.25f || attackers >= 4) drop(true);
    }
}

namespace {

// A region is near a point inside its hull or within 35 tiles of it.
constexpr long kGuardNearDistanceSquared = 1225;
constexpr double kForestGuardChance = 0.8;
constexpr double kNeighbourGuardChance = 0.45;
constexpr double kHillGuardChance = 0.35;

bool IsNearGuardPoint(const ZVAIArea& area, const U2DPoint<long>& p)
{
    return area.GetHull().Contains(p) || area.NearestPointTo(p).DistanceToSquared(p) <= kGuardNearDistanceSquared;
}

bool HasGuardKind(const ZVCPGuardRequest& request, int32_t kind)
{
    return std::find(request.mGuardKinds.begin(), request.mGuardKinds.end(), kind) != request.mGuardKinds.end();
}

// The task goes to a random tile of the region: a guard's move there.
void GuardAt(ZVCPAGTask& task, const ZVAIArea& area, uint32_t kind, bool setSubCode)
{
    task.mLocation = ZVCPILocation();
    task.mLocation.mRegionID = area.GetSerial();
    task.mLocation.mRegionKind = kind;
    task.mLocation.SetPointFromRegion();
    task.mCode = 1;
    if (setSubCode) task.mSubCode = 1;
    task.mFlag = 1;
    task.mValid = 1;
}

// One of the regions, drawn.
const ZVAIArea* DrawRegion(const std::vector<const ZVAIArea*>& list)
{
    if (list.empty()) return nullptr;
    const int32_t n = int32_t(list.size());
    // The draw is clamped to the list, so a random service that returns a value outside its range
    // cannot index past the end.
    return list[size_t(std::clamp(ZVGetComputerPlayerServices().RandomBetween(0, n - 1), 0, n - 1))];
}

} // namespace

// Runs through the choices from a filed defend task down to the sub-group's own continent. A zero
// mFlag means still undecided, so each step tests it and the first that succeeds sets it. False is
// returned only when even the continent is missing.
bool ZVCPDefenseCommander::ChooseGuardTask(ZVCPGuardRequest& request, ZVCPAGTask& task, bool limit)
{
    const ZVCPServices& services = ZVGetComputerPlayerServices();
    const ZVCPParameters& parameters = mComputerPlayer->GetParameters();
    ZVCPCombatManager& combat = mComputerPlayer->GetCombatManager();
    const uint16_t continentID = request.mContinentID;
    const ZVAIContinent* continent = gAIContinentManager.GetContinent(continentID);
    const U2DPoint<long>& p = request.mPosition;
    request.mTakesGuardRole = false;

    const bool foreign = double(request.mForeignContinentChance) > services.RandomUnit();
    task.mFlag = 0;
    task.mValid = 0;
    const size_t defendTasks = combat.GetRecord().mDefendTasks.size();
    if (defendTasks >= 1) {
        bool land = true, sea = true;
        if (request.mKind == 0) sea = false;
        if (request.mKind == 1 || request.mKind == 3 || request.mKind == 6) land = false;
        const double chance = std::max(0.9, 0.5 + 0.05 * double(defendTasks));
        if (services.RandomUnit() < chance && combat.PickDefendTask(task, land, sea, foreign ? 0 : continentID)) {
            task.mFlag = 1;
            task.mValid = 1;
        }
    }
    // Set after PickDefendTask so that the request's target player holds in every case. A defend
    // task returns on the next line with mTakesGuardRole still false; the role is meant for the
    // guard choices below.
    task.mTargetPlayer = request.mTargetPlayer;
    if (task.mFlag != 0) return true;

    if (HasGuardKind(request, kzvcpGuardForest) && services.RandomUnit() < kForestGuardChance && continent != nullptr) {
        std::vector<const ZVAIArea*> near;
        for (size_t i = continent->mForestIDs.size(); i-- > 0;)
            if (const ZVAIForest* f = gAIContinentManager.GetForest(continent->mForestIDs[i]);
                f != nullptr && IsNearGuardPoint(*f, p))
                near.push_back(f);
        if (const ZVAIArea* chosen = DrawRegion(near)) GuardAt(task, *chosen, kzvAreaForest, true);
    }
    if (task.mFlag == 0 && HasGuardKind(request, kzvcpGuardNeighbourContinent) &&
        services.RandomUnit() < kNeighbourGuardChance) {
        std::vector<uint16_t> ids;
        gAIContinentManager.GetAdjacentContinentIDs(continentID, ids);
        std::vector<const ZVAIArea*> near;
        for (uint16_t id : ids)
            if (const ZVAIContinent* c = gAIContinentManager.GetContinent(id); c != nullptr && IsNearGuardPoint(*c, p))
                near.push_back(c);
        if (const ZVAIArea* chosen = DrawRegion(near)) GuardAt(task, *chosen, kzvAreaPathArea, true);
    }
    if (task.mFlag == 0 && services.RandomUnit() < kHillGuardChance && continent != nullptr) {
        std::vector<const ZVAIArea*> near;
        for (size_t i = continent->mHillIDs.size(); i-- > 0;)
            if (const ZVAIHill* h = gAIContinentManager.GetHill(continent->mHillIDs[i]);
                h != nullptr && IsNearGuardPoint(*h, p))
                near.push_back(h);
        if (const ZVAIArea* chosen = DrawRegion(near)) GuardAt(task, *chosen, kzvAreaHill, true);
    }
    if (task.mFlag == 0) {
        const double g6 = services.RandomUnit();
        std::vector<ZVAIChokePoint*> all;
        gAIContinentManager.GetChokePointsOfContinent(0, all, true);
        if (double(request.mChokePointChance) > g6 && !all.empty()) {
            std::vector<ZVAIChokePoint*> list;
            if (continentID != 0) gAIContinentManager.GetChokePointsOfContinent(continentID, list, true);
            else list = all;
            const size_t low = size_t(std::max(0, parameters.mLowChokePointCountForContinent));
            const long width = long(gAIContinentManager.GetWidth());
            const bool onMap = p.x >= 0 && p.y >= 0 && p.x < width && p.y < width;
            if (list.empty()) {
                if (limit) list = all;
            } else if (limit) {
                // Keeps only the nearest choke points: with a low count of 2 and a list of 5, the
                // two closest to the position remain. A position off the map has no meaningful
                // distances, so the list is then left whole. A low count of 0 empties it, and the
                // next choice is tried.
                if ((list.size() > low || !foreign) && onMap) {
                    std::map<long, ZVAIChokePoint*> byDistance;
                    for (size_t i = list.size(); i-- > 0;)
                        byDistance.emplace(list[i]->NearestPointTo(p).DistanceToSquared(p), list[i]);
                    list.clear();
                    for (const auto& [d, c] : byDistance) {
                        if (list.size() >= low) break;
                        list.push_back(c);
                    }
                } else if (list.size() <= low && foreign) {
                    list = all;
                }
            }
            std::vector<const ZVAIArea*> areas(list.begin(), list.end());
            if (const ZVAIArea* chosen = DrawRegion(areas)) GuardAt(task, *chosen, kzvAreaChokePoint, true);
        }
    }
    if (task.mFlag == 0 && double(request.mTownChance) > services.RandomUnit()) {
        ZVCPMilitaryAidPackage scratch(mComputerPlayer);
        const uint32_t townID = FindMostEndangeredTown(*mComputerPlayer, scratch, foreign ? 0 : continentID);
        if (const ZVTown* town = townID != 0 ? mComputerPlayer->GetTownByID(int32_t(townID)) : nullptr) {
            // If the town has a package, the asking sub-group joins it, so later ticks direct it
            // and AssignDefenders sees it as taken.
            if (ZVCPMilitaryAidPackage* package = GetAidPackage(townID)) package->mSubGroupIDs.push_back(request.mID);
            GuardAt(task, *town, kzvAreaTown, true);
            task.mLocation.mPlayerNumber = mComputerPlayer->GetPlayerIndex();
        }
    }
    // The last resort is any tile of the continent. The sub code is left as the caller had it,
    // unlike in the other guard choices.
    if (task.mFlag == 0 && continent != nullptr) GuardAt(task, *continent, kzvAreaContinent, false);
    if (task.mFlag == 1) request.mTakesGuardRole = true;
    return task.mFlag != 0;
}

ZVCPMilitaryAidPackage* ZVCPDefenseCommander::GetAidPackage(uint32_t townID) const
{
    const auto found = mAidPackages.find(townID);
    return found != mAidPackages.end() ? found->second.get() : nullptr;
}

void ZVCPDefenseCommander::ClearAidPackages() { mAidPackages.clear(); }

// ---- saved state ----

void ZVCPDefenseCommander::Visit(ZVArchive& a)
{
    // One routine serves saving, loading, the checksum and the dump, so the order of the calls is
    // the format and new fields belong at the end.
    a.U32("mNextUpdateTime", mNextUpdateTime);
    a.Bool("mGuardTroopsEnabled", mGuardTroopsEnabled);
    std::vector<uint32_t> released = mReleasedSubGroupIDs;
    if (a.IsReading()) {
        uint32_t count = 0;
        if (!a.Count("mAidPackages-Size", count, kzvcpMaxAidPackages, 1)) return;
        mLoadedAidPackages.clear();
        ClearAidPackages();
        for (uint32_t i = 0; i < count && !a.Failed(); ++i) {
            uint8_t valid = 0;
            a.U8("mAidPackages.mValid", valid);
            if (valid > 2) a.Fail();
            if (valid == 0 || a.Failed()) continue;
            auto package = std::make_unique<ZVCPMilitaryAidPackage>(mComputerPlayer);
            package->Visit(a);
            package->mSavedWithoutTown = valid == 2 ? 1 : 0;
            // Loaded packages wait in a list of their own, because their towns and players are not
            // resolved yet and the map needs a town ID as its key. RepairPointers moves them over
            // once the world can be searched.
            mLoadedAidPackages.push_back(std::move(package));
        }
    } else {
        // 1: the package of a town with tiles. 2: a package whose town has
        // none (or is gone), kept whole: the unbroken game holds it until
        // its next tick lets go of its sub-groups, and so does the loaded
        // one. (0, a package left out with its sub-groups released at the
        // load, is read from older files.)
        uint32_t count = uint32_t(mAidPackages.size());
        a.Count("mAidPackages-Size", count, kzvcpMaxAidPackages, 1);
        for (auto& [id, package] : mAidPackages) {
            const ZVTown* town = package->FindAidedTown();
            uint8_t valid = town != nullptr && town->GetTileCount() >= 1 ? 1 : 2;
            a.U8("mAidPackages.mValid", valid);
            package->Visit(a);
        }
    }
    if (a.Failed()) return;
    a.U32("mNextBuildUpTime", mNextBuildUpTime);
    uint32_t count = uint32_t(released.size());
    if (!a.Count("mReleasedSubGroupIDs-Size", count, kzvcpMaxReleasedSubGroups, 4)) return;
    if (a.IsReading()) released.assign(count, 0u);
    for (uint32_t& id : released) a.U32("mReleasedSubGroupIDs", id);
    if (a.IsReading()) mReleasedSubGroupIDs = released;
    a.U32("mNextNavalMaintenanceTime", mNextNavalMaintenanceTime);
    count = uint32_t(mAlarms.size());
    if (!a.Count("mAlarms-Size", count, kzvcpMaxDefenseAlarms, 24)) return;
    if (a.IsReading()) mAlarms.assign(count, ZVCPDefenseAlarm{});
    for (ZVCPDefenseAlarm& alarm : mAlarms) {
        int32_t x = int32_t(alarm.mPoint.x), y = int32_t(alarm.mPoint.y);
        a.I32("mAlarms.x", x);
        a.I32("mAlarms.y", y);
        alarm.mPoint = U2DPoint<long>(x, y);
        a.U32("mAlarms.mUnitID", alarm.mUnitID);
        a.U32("mAlarms.mNextCheckTime", alarm.mNextCheckTime);
        a.U32("mAlarms.mStartTime", alarm.mStartTime);
        a.U32("mAlarms.mEndTime", alarm.mEndTime);
    }
    a.U32("mEarlyRushCheckTime", mEarlyRushCheckTime);
    // Appended: a reloaded game checks for the banzai attack and stays in
    // early mode as the unbroken one.
    a.U32("mNextBanzaiCheckTime", mNextBanzaiCheckTime);
    a.Bool("mEarlyMode", mEarlyMode);
}

long ZVCPDefenseCommander::RepairPointers()
{
    std::vector<std::unique_ptr<ZVCPMilitaryAidPackage>> dropped;
    // Files the loaded packages, last one first, so of two that resolve to the same town the later
    // one in the save is kept. Those with no town or a town already taken hand over their
    // sub-group IDs for release.
    for (auto p = mLoadedAidPackages.rbegin(); p != mLoadedAidPackages.rend(); ++p) {
        std::unique_ptr<ZVCPMilitaryAidPackage>& package = *p;
        package->RepairAfterLoad();
        if (package->mTownID == 0 || mAidPackages.count(package->mTownID) != 0) {
            for (auto id = package->mSubGroupIDs.rbegin(); id != package->mSubGroupIDs.rend(); ++id)
                mReleasedSubGroupIDs.push_back(*id);
            package->mSubGroupIDs.clear();
            // The ID list was emptied first, so destroying the package does not reset its
            // sub-groups with sub code 0. They get sub code 1 and flag 0 from the loop below
            // instead, which also covers the released IDs read from the save.
            dropped.push_back(std::move(package));
            continue;
        }
        FilePackage(std::move(package));
    }
    if (mPeers.mFindSubGroup && mPeers.mSetSubGroupTask)
        for (auto id = mReleasedSubGroupIDs.rbegin(); id != mReleasedSubGroupIDs.rend(); ++id) {
            ZVCPDefenseSubGroup g;
            if (mPeers.mFindSubGroup(*id, g)) mPeers.mSetSubGroupTask(*id, 1, 0);
        }
    dropped.clear();
    mReleasedSubGroupIDs.clear();
    mLoadedAidPackages.clear();
    return 0;
}

void ZVCPDefenseCommander::GetChecksum(ESChecksum& checksum)
{
    // Summing goes through Visit, so whatever is saved is also compared, and a field left out of
    // Visit would go unnoticed in both.
    ZVArchive summer = ZVArchive::Summer(checksum);
    Visit(summer);
}

void ZVCPDefenseCommander::WriteOutOfSynchDump(std::FILE* out)
{
    ZVCPDumpFields(out, [this](ZVArchive& a) { Visit(a); });
}
