#pragma once
#include "halvenmoor/hud/ZVUIFixtureBar.h"
#include "plugins/lanward/LWFixture.h"
