#include "halvenmoor/world/ZVFixtureWorld.h"

#include <vector>

#include "corvane/util/UFixture.h"
#include "halvenmoor/tables/ZVFixtureTable.h"
#include "halvenmoor/hud/ZVUIFixtureBar.h"
