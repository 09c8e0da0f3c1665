/*
 * Plugs two functions into the groups' path services, so that a group's route request becomes a
 * route search of the installed manager. Creating a request starts the search and wraps it in an
 * object that owns one reference to it. The group then calls Refresh until the route has been
 * copied out. Install must run before any request can be created, and after removal creation
 * yields null.
 */
#include "halvenmoor/pathing/ZVGroupPathRequests.h"

#include "halvenmoor/orders/ZVGroup.h"
#include "halvenmoor/pathing/ZVPathManager.h"

namespace {

ZVPathManager* gManager = nullptr;

// A group's request over one route search of the manager.
class ManagedRouteRequest : public ZVGroupAutoPathRequest {
public:
    explicit ManagedRouteRequest(ZVAutoPathRequest* search) : mSearch(search)
    {
        mId = search->mID;
        // An immediate search may already be finished here, so its route is taken at once.
        Refresh();
    }

    void Refresh() override
    {
        // Copies the route once only; later calls return early and leave mRoute as it is.
        if (mDone || mSearch == nullptr || !mSearch->mDone) return;
        mRoute.clear();
        mRoute.reserve(mSearch->mRoute.size());
        for (const U2DPoint<long>& p : mSearch->mRoute) mRoute.emplace_back(int32_t(p.x), int32_t(p.y));
        mDone = true;
    }

    void Cancel(ZVPathManager& manager)
    {
        // Only an unfinished search is cancelled. The reference stays held until the destructor
        // gives it back.
        if (mSearch != nullptr && !mSearch->mDone) manager.CancelRequest(mSearch);
    }

protected:
    ~ManagedRouteRequest() override
    {
        if (mSearch != nullptr) mSearch->Dereference();
    }

private:
    ZVAutoPathRequest* mSearch; // one reference
};

ZVGroupAutoPathRequest* CreateRequest(uint32_t ownerNumber, int32_t startX, int32_t startY, int32_t goalX, int32_t goalY,
                                      const ZVPathTerrainRules& access, int32_t /*movementKind*/, int32_t cap,
                                      void* modifier, bool immediate)
{
    if (gManager == nullptr) return nullptr;
    // The route may cross the path-area kinds the members' terrain rules allow.
    uint8_t kinds[ZVAutoPathRequest::kKindCount] = {};
    // Stops at the shorter of the two lists; kinds without a flag stay 0.
    for (int k = 0; k < ZVAutoPathRequest::kKindCount && size_t(k) < access.mFlags.size(); ++k)
        kinds[k] = access.mFlags[size_t(k)];
    // The modifier arrives as void*, so the caller must have converted it to
    // ZVAIGraphPathGoalModifierBase* beforehand.
    ZVAutoPathRequest* search =
        gManager->CreateAutoPathRequest(int32_t(ownerNumber), U2DPoint<long>(startX, startY),
                                        U2DPoint<long>(goalX, goalY), kinds, cap, immediate,
                                        static_cast<ZVAIGraphPathGoalModifierBase*>(modifier));
    if (search == nullptr) return nullptr;
    // The search's reference passes to the group's request.
    return new ManagedRouteRequest(search);
}

void CancelRequest(ZVGroupAutoPathRequest* request)
{
    if (auto* managed = dynamic_cast<ManagedRouteRequest*>(request); managed != nullptr && gManager != nullptr)
        managed->Cancel(*gManager);
}

} // namespace

void ZVInstallGroupPathRequests(ZVPathManager& manager)
{
    gManager = &manager;
    ZVGroupPathServices& services = ZVGetGroupPathServices();
    services.mCreateAutoPathRequest = &CreateRequest;
    services.mCancelRequest = &CancelRequest;
}

void ZVRemoveGroupPathRequests()
{
    gManager = nullptr;
    ZVGroupPathServices& services = ZVGetGroupPathServices();
    services.mCreateAutoPathRequest = nullptr;
    services.mCancelRequest = nullptr;
}
