/*
 * Passes requests on through function pointers kept in one shared record: a request whose pointer
 * is unset answers false, otherwise the installed function's own answer comes back.
 */
#include "halvenmoor/uishell/ZVPreLoadRequests.h"

ZVPreLoadRequests& ZVGetPreLoadRequests()
{
    // Made on first use, so the installer and the callers reach the same record.
    static ZVPreLoadRequests requests;
    return requests;
}

bool ZVRequestTechNodeMedia(uint32_t player, uint32_t node)
{
    const ZVPreLoadRequests& r = ZVGetPreLoadRequests();
    return r.loadTechNode != nullptr && r.loadTechNode(player, node);
}

bool ZVReleaseTechNodeMedia(uint32_t player, uint32_t node)
{
    const ZVPreLoadRequests& r = ZVGetPreLoadRequests();
    return r.unloadTechNode != nullptr && r.unloadTechNode(player, node);
}

bool ZVRequestFormChange(uint32_t flags, uint32_t form)
{
    const ZVPreLoadRequests& r = ZVGetPreLoadRequests();
    return r.formChange != nullptr && r.formChange(flags, form);
}
