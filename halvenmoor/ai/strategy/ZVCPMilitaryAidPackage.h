#pragma once
// One computer player's commitment to defend one town, its own or an ally's:
// the attack sub-groups (by serial id) that serve the town, the town's last
// threat level, the enemy a town guard was raised against and the package's
// timers. The defense commander files packages by town id; a package's tick
// moves it between calm (0), defending (1) and two watch states (2, 3) and
// asks for more defenders while the threat lasts.
//
// Its record keeps the aided player as a number until the repair, which
// drops the package (town id 0) when the number names no player.

#include <cstdint>
#include <vector>

#include "corvane/graphics/U2DPolygon.h"

class ZVArchive;
class ZVComputerPlayer;
class ZVCPDefenseCommander;
struct ZVCPDefenseThreatPoint;
class ZVPlayer;
class ZVTown;

inline constexpr uint32_t kzvcpMaxPackageSubGroups = 256;

class ZVCPMilitaryAidPackage {
public:
    explicit ZVCPMilitaryAidPackage(ZVComputerPlayer* helping);
    ZVCPMilitaryAidPackage(const ZVCPMilitaryAidPackage&) = delete;
    ZVCPMilitaryAidPackage& operator=(const ZVCPMilitaryAidPackage&) = delete;
    virtual ~ZVCPMilitaryAidPackage();

    // The main step while the town is threatened: more defenders when too
    // few serve the threat points.
    void Update();
    // Calm enough, or nobody left to serve.
    bool IsDone() const;
    void StandDown();
    void EnterStateThree() { mState = 3; }
    // The first tile of the aided town ((0, 0) without one).
    U2DPoint<long> GetTownPoint() const;
    void SetState(uint32_t state);
    // The timed step; the interval until the next one.
    uint32_t Tick(uint32_t now);
    bool IsExpired(uint32_t now) const;
    // Sends the idle sub-groups near the town to the threat points in turn.
    void DeploySubGroups(const std::vector<ZVCPDefenseThreatPoint>& points);
    void DropLostSubGroups();
    void ReleaseSubGroups();
    // Every member but the location.
    void CopyFrom(const ZVCPMilitaryAidPackage& other);
    ZVTown* FindAidedTown() const;

    // The record's fields (reading keeps the aided player as a number).
    void Visit(ZVArchive& a);
    // The aided player from its number (a number naming no player drops
    // the town id) and the town from the location; the sub-group ids stay
    // as saved for the next tick to drop the lost ones. A package saved
    // without its town keeps the town id it was filed under.
    long RepairAfterLoad();

    std::vector<uint32_t> mSubGroupIDs;
    U2DPoint<long> mLocation{0, 0};
    ZVComputerPlayer* mHelpingPlayer = nullptr;
    ZVPlayer* mAidedPlayer = nullptr;
    float mThreatLevel = 0.0f;
    uint32_t mTownID = 0;
    uint32_t mState = 0;
    uint32_t mNextUpdateTime = 0;
    uint32_t mExpiryTime = 0;
    uint32_t mEnemyPlayerNumber = 0;
    // The aided player's number as read, until the repair.
    uint32_t mAidedPlayerNumber = 0;
    // Read from a record of a package whose town had no tiles (or was
    // gone) at the save, until the repair.
    uint8_t mSavedWithoutTown = 0;

private:
    ZVCPDefenseCommander* Commander() const;
    uint32_t TownGuardTime() const;
};
