#pragma once
// A table reader that reaches up into the shell.
#include "corvane/util/UFixture.h"

#include "halvenmoor/shell/ZVFixtureSettings.h"
