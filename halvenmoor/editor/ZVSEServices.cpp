/*
 * Keeps the single service table that all callers share.
 */
#include "halvenmoor/editor/ZVSEServices.h"

ZVScenarioEditorServices& ZVGetScenarioEditorServices()
{
    // Built on the first call, with every entry unset.
    static ZVScenarioEditorServices services;
    return services;
}
