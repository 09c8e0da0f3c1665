#include "halvenmoor/screens/ZVUIOptionsScreen.h"

long ZVUIEGSEOpen::ProcessEvent(UIForm*, UIEntity*) { return 0; }

void ZVEnterOptionsRows() {}
