#pragma once
#include "corvane/util/UFixture.h"
