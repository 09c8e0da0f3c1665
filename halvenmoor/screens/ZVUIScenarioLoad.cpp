#include "halvenmoor/screens/ZVUIScenarioLoad.h"

namespace {
UIForm* sReturnForm = nullptr;
} // namespace

void ZVSetScenarioLoadReturnForm(UIForm* form) { sReturnForm = form; }
UIForm* ZVGetScenarioLoadReturnForm() { return sReturnForm; }
