// The game's process-wide objects, built before the program entry in this
// order and destroyed in reverse after it returns. Constructors only set
// initial values and create their locks. (The registry settings and their
// defaults live with the settings, whose defaults must be built first.)

#include <atomic>
#include <cstdint>

#include "corvane/graphics/GEModelManager.h"
#include "corvane/graphics/GEViewport.h"
#include "corvane/util/UResourceFile.h"
#include "halvenmoor/shell/ZVCheatCodes.h"
#include "halvenmoor/shell/ZVStartup.h"
#include "halvenmoor/units/RTSUnitManager.h"
#include "halvenmoor/world/ZVUnitSet.h"
#include "halvenmoor/world/ZVWorld.h"
#include "halvenmoor/world/ZVWorldServices.h"

GEViewport gMainViewport;
ZVWorld gWorld;
ZVUnitSetManager gUnitSetManager;
// Start-up creates the model manager with the data search path; shutdown
// destroys it.
GEModelManager* gModelManager = nullptr;
// The string libraries (user texts, database texts), the unit-descriptor
// cache and the cheat words: made by start-up, released by shutdown.
UResourceFile* gResource = nullptr;
UResourceFile* gDBResource = nullptr;
RTSUnitManager* gUnitManager = nullptr;
ZVCheatCodes* gCheatCodes = nullptr;

float gGameRateFactor = 1.0f;
std::atomic<uint8_t> gLocalPlayerDefeated{0};
float gSightAdjustment = 0.0f;
std::atomic<uint8_t> gPendingDeletion{0};

ZVMiniMap* gMiniMap = nullptr;
ZVUnitPicker* gUnitPicker = nullptr;
ZVUserInterface* gUserInterface = nullptr;
ZVGraphicsThread* gGraphicsThread = nullptr;
ZVMusicManager* gMusicManager = nullptr;

// The game being assembled or loaded, and the variant of the last one.
#include "halvenmoor/shell/ZVGameState.h"
ZVGameState gGameState;
int32_t gGameVariant = 0;

// The save/load thread's manager (its thread starts with the program).
#include "halvenmoor/shell/ZVSaveLoadThread.h"
ZVSaveLoadThreadManager gSaveLoadThreadManager;

// The data pre-loading thread's object (made and deleted by start-up).
#include "halvenmoor/shell/ZVDataPreLoading.h"
ZVDataPreLoading* gDataPreLoading = nullptr;

// The data checksum over the program's files (nodes added by start-up).
#include "halvenmoor/shell/ZVBinaryChecksum.h"
ZVBinaryChecksumManager gBinaryChecksumManager;

// The headless profile's stand-in for the interface thread.
#include "halvenmoor/shell/ZVHeadlessInterface.h"
ZVHeadlessInterface gHeadlessInterface;
