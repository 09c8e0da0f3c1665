#pragma once
#include "halvenmoor/world/ZVFixtureWorld.h"
#include "halvenmoor/tables/ZVFixtureTable.h"
