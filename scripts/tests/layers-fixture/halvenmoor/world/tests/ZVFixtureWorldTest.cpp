// Tests may include across layers.
#include "halvenmoor/shell/ZVFixtureSettings.h"
#include "halvenmoor/hud/ZVUIFixtureBar.h"
