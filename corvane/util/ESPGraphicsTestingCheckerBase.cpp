#include "corvane/util/ESPGraphicsTestingCheckerBase.h"

ESPGraphicsTestingCheckerBase::~ESPGraphicsTestingCheckerBase() = default;
