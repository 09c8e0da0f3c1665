#pragma once
// The transport sub-groups: the computer player's transport ships (a sea
// kind) and transport aircraft (an air kind). Each carries at most one land
// sub-group at a time. The carriage runs in steps: the transports are
// offered to the land sub-group (8000), which orders its units aboard;
// once every unit is aboard the transports carry them (8001) and unload at
// the point the land sub-group chooses; when nobody is aboard any more the
// link is let go and the transports head home (8002).
//
// References: the transport holds one reference on the land sub-group it
// carries and the land sub-group one on its transport. Either side lets go
// of the pair when its link is released; a saved link is an id until the
// repair after a load finds the land sub-group again.

#include <vector>

#include "halvenmoor/ai/tactics/ZVCPASGAir.h"
#include "halvenmoor/ai/tactics/ZVCPASGSea.h"

class ZVCPASGLand;

// The link of a transport sub-group (its owner) to the land sub-group it
// carries, and the carriage's status: 0 nothing offered yet, 1 transports
// offered, 2 unload ordered.
class ZVCPASGTransport {
public:
    explicit ZVCPASGTransport(ZVCPAttackSubGroup* owner) : mOwner(owner) {}
    ZVCPASGTransport(const ZVCPASGTransport&) = delete;
    ZVCPASGTransport& operator=(const ZVCPASGTransport&) = delete;
    virtual ~ZVCPASGTransport() { ReleaseLink(); }

    // Units aboard the owner's transports, and the room their classes give.
    int32_t CountCarriedUnits() const;
    int32_t GetCargoCapacity() const;
    // With units of the carried sub-group still outside, the owner offers
    // its transports again (mode 8000).
    void ResumeLoadingIfCargoLeft();
    // Drops the old link (both sides), then holds the new one.
    void SetCarriedSubGroup(ZVCPASGLand* land);
    ZVCPASGLand* GetCarriedSubGroup() const { return mCarried; }
    // The live transports go to the carried sub-group; the status becomes 1.
    void OfferTransports();
    // Every loaded transport unloads at the point; an empty one, or one the
    // spot refuses, waits within 7 tiles of it (a refused spot is reported
    // to the carried sub-group). The status becomes 2.
    void Unload(const U2DPoint<long>& point);
    // The share of transports hurt to 30 % or below, at least 0.75 when a
    // hurt one carries units; 0 in mode 8003.
    float GetDamagedFraction() const;
    // The link's record: the carried sub-group's id (0 none) and status.
    void VisitLink(ZVArchive& a);
    // The saved id becomes the land sub-group of the owner's commander
    // (none when no land sub-group has it).
    void RelinkLink();
    // The carried sub-group lets go of its transport when it names this
    // one; then the reference goes.
    void ReleaseLink();

    int32_t mStatus = 0;

protected:
    ZVCPAttackSubGroup* mOwner = nullptr;
    ZVCPASGLand* mCarried = nullptr;
    uint32_t mCarriedID = 0;
};

// What both transport kinds add to their kind's sub-group: the link is let
// go with the sub-group, its members are kept spare, a member that leaves
// while the transports are offered has the loading resumed, and the link is
// saved and found again after a load. Made for the sea and the air kind.
template <class Kind>
class ZVCPASGTransportOf : public Kind, public ZVCPASGTransport {
public:
    ZVCPASGTransportOf(ZVComputerPlayer* player, ZVCPAttackGroup* group, int32_t kindCode)
        : Kind(player, group, kindCode), ZVCPASGTransport(this)
    {
    }
    ~ZVCPASGTransportOf() override;

    void StartTask(const ZVCPAGTask& task) override;
    // Transports never attack.
    void AttackTarget(ZVCPAttackSubGroupUnit&, ZVComplexUnit*, const U2DPoint<long>&, bool) override {}
    void Disband() override;
    bool RemoveUnit(ZVComplexUnit* unit) override;
    void Visit(ZVArchive& a, uint32_t major, uint32_t minor) override;
    long RepairPointers() override;
};

class ZVCPASGSeaTransport : public ZVCPASGTransportOf<ZVCPASGSea> {
public:
    ZVCPASGSeaTransport(ZVComputerPlayer* player, ZVCPAttackGroup* group, int32_t kindCode = kzvcpSubGroupSeaTransport)
        : ZVCPASGTransportOf<ZVCPASGSea>(player, group, kindCode)
    {
    }

    void SetShortDelay(uint32_t now) override;
    void SetMode(int32_t mode, uint32_t now) override;
    bool TestCondition(int32_t code, uint32_t now) override;
    bool ConsiderSplit() override { return false; }
    // Home: a landing spot near one of the player's docks; the assembly
    // point otherwise.
    void GetGatheringPoint(U2DPoint<long>& out);
    // A transport standing still with a load order whose unit, beside it,
    // can step on neither tile flanking the way to it (condition 5005).
    bool IsLoadingBlocked() const;
};

class ZVCPASGAirTransport : public ZVCPASGTransportOf<ZVCPASGAir> {
public:
    ZVCPASGAirTransport(ZVComputerPlayer* player, ZVCPAttackGroup* group, int32_t kindCode = kzvcpSubGroupAirTransport)
        : ZVCPASGTransportOf<ZVCPASGAir>(player, group, kindCode)
    {
    }

    void SetShortDelay(uint32_t now) override;
    void SetMode(int32_t mode, uint32_t now) override;
    bool TestCondition(int32_t code, uint32_t now) override;
    // Home: a town of the player (or, when asked, of an ally).
    void GetGatheringPoint(U2DPoint<long>& out, bool includeAllies);
};

// Installs the transport kinds' makers (3 and 4) in the sub-group factory.
void ZVCPRegisterTransportSubGroups();
