// The game's one model manager; start-up creates it with the data search path
// and shutdown destroys it.

#include "corvane/graphics/GEModelManager.h"

GEModelManager* gModelManager = nullptr;
