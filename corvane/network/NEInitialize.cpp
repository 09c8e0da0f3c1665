/*
 * Turns each network module of a folder into a protocol object and registers a shutdown callback
 * that empties the protocol list.
 */
#include "corvane/network/NEInitialize.h"

#include "corvane/file/FSFileSpec.h"
#include "corvane/network/NEProtocol.h"
#include "corvane/util/PIMModule.h"
#include "corvane/util/UShutdown.h"

namespace {

bool sShutdownRegistered = false;

void ShutdownProtocols(bool) { NEDeleteAllProtocols(); }

} // namespace

void NEDeleteAllProtocols()
{
    // The loop relies on each deletion taking the protocol out of the list, so that index 0 then
    // names the next one.
    NEProtocol* protocol = nullptr;
    while (NEProtocol::GetProtocol(0, protocol) == 0) delete protocol;
}

long NEInitialize(const FSFileSpec& pluginFolder)
{
    if (!sShutdownRegistered) {
        const long registered = URegisterShutdown(&ShutdownProtocols);
        if (registered != 0) return registered;
        // Set only after success, so a failed registration is tried again by the next call.
        sShutdownRegistered = true;
    }
    PIMModule* module = nullptr;
    long result = PIMModule::GetFirstModule(pluginFolder, kpimTypeNetwork, module);
    while (result == 0) {
        long activation = 0;
        NEProtocol* protocol = NEProtocol::CreateFromModule(module, activation);
        // A plug-in that cannot work here is unloaded again; its deletion
        // deactivates nothing.
        if (protocol != nullptr && !protocol->IsValid()) delete protocol;
        module = nullptr;
        result = PIMModule::GetNextModule(module);
    }
    // 7 is how the scan reports that no modules are left.
    if (result != 7) return result;
    return NEProtocol::GetCount() > 0 ? 0 : 3;
}
