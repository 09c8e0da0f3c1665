#pragma once
#include "halvenmoor/units/ZVFixtureUnit.h"
