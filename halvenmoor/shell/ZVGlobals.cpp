// The game's process-wide objects, built before the program entry in this
// order and destroyed in reverse after it returns. Constructors only set
// initial values and create their locks; none reads another object of this
// list. (The registry settings and their defaults live with the settings,
// whose defaults must be built first.)

#include <atomic>
#include <cstdint>

#include "corvane/graphics/GEModelManager.h"
#include "corvane/graphics/GETechnique.h"
#include "corvane/graphics/GEViewport.h"
#include "corvane/util/UResourceFile.h"
#include "halvenmoor/players/ZVPlayerServices.h"
#include "halvenmoor/render/RTSGraphics.h"
#include "halvenmoor/render/ZVUnitPicker.h"
#include "halvenmoor/players/ZVTechTables.h"
#include "halvenmoor/shell/ZVBinaryChecksum.h"
#include "halvenmoor/shell/ZVCheatCodes.h"
#include "halvenmoor/shell/ZVDataPreLoading.h"
#include "halvenmoor/shell/ZVGameState.h"
#include "halvenmoor/shell/ZVHeadlessInterface.h"
#include "halvenmoor/shell/ZVSaveLoadThread.h"
#include "halvenmoor/shell/ZVStartup.h"
#include "halvenmoor/shell/ZVStartupManager.h"
#include "halvenmoor/units/RTSUnitManager.h"
#include "halvenmoor/world/ZVCameraControl.h"
#include "halvenmoor/world/ZVTeam.h"
#include "halvenmoor/world/ZVUnitSet.h"
#include "halvenmoor/world/ZVWorld.h"
#include "halvenmoor/world/ZVWorldServices.h"
#include "halvenmoor/world/ZVWorldStart.h"
#include "halvenmoor/uishell/ZVUIManager.h"

GEViewport gMainViewport;
ZVWorld gWorld;
// The tech tables (technology records by id) and the services the players
// and their trees call.
ZVTechTables gTechTables;
ZVPlayerServices gPlayerServices;
// The game being assembled or loaded, and the variant of the last one.
ZVGameState gGameState;
int32_t gGameVariant = 0;
ZVUnitSetManager gUnitSetManager;
// The data checksum over the program's files (nodes added by start-up).
ZVBinaryChecksumManager gBinaryChecksumManager;
// The start-up manager and the save/load thread's manager (their threads
// start with the program).
ZVStartupManager gStartupManager;
ZVSaveLoadThreadManager gSaveLoadThreadManager;
// The headless profile's stand-in for the interface thread.
ZVHeadlessInterface gHeadlessInterface;
// Where the wonder condition counts wonders; set while the scenario editor
// is open.
ZVWonderSource gWonderSource;
bool gInScenarioEditor = false;

// Start-up creates the model manager with the data search path; shutdown
// destroys it.
GEModelManager* gModelManager = nullptr;
// The string libraries (user texts, database texts), the unit-descriptor
// cache and the cheat words: made by start-up, released by shutdown.
UResourceFile* gResource = nullptr;
UResourceFile* gDBResource = nullptr;
RTSUnitManager* gUnitManager = nullptr;
ZVCheatCodes* gCheatCodes = nullptr;
// The data pre-loading thread's object (made and deleted by start-up).
ZVDataPreLoading* gDataPreLoading = nullptr;

float gGameRateFactor = 1.0f;
std::atomic<uint8_t> gLocalPlayerDefeated{0};
float gSightAdjustment = 0.0f;
std::atomic<uint8_t> gPendingDeletion{0};

ZVMiniMap* gMiniMap = nullptr;
float gMiniMapDiagonal = 0.0f;
// The one unit picker (its candidates are the units of the last frame).
static ZVUnitPicker sUnitPicker(ZVUnitPicker::kDefaultCapacity);
ZVUnitPicker* gUnitPicker = &sUnitPicker;
ZVUserInterface* gUserInterface = nullptr;
ZVGraphics* gGraphicsThread = nullptr;
ZVMusicManager* gMusicManager = nullptr;

// The game's graphics object while it runs.
RTSGraphics* gGraphics = nullptr;
// The game's technique registry (it owns every technique) and the one
// parameter block of the terrain, water and sky techniques.
GETechniqueManager gTechniqueManager;
GETerrainParameters gTerrainParameters;
// A game start's progress flags (see ZVWorldStart.h).
std::atomic<uint8_t> gPlayersInstalled{0};
std::atomic<uint8_t> gGameReady{0};
// The game's UI manager (made by the start-up once the display exists) and
// the flag that holds off mouse-over picking and the screenshot key.
ZVUIManager* gUIManager = nullptr;
std::atomic<bool> gSuppressMouseOverPicking{false};

// The display the game draws on (made by the start-up on screen).
class GERasterizer;
class GEWindow;
class GETextureManager;
GERasterizer* gRasterizer = nullptr;
GEWindow* gGameWindow = nullptr;
GETextureManager* gTextureManager = nullptr;

// The options of the game being set up in the lobby.
ZVGameOptions gGameOptions;

// The frame's effects in view (filled by the effects layer's copy step).
#include "halvenmoor/effects/ZVEffect.h"
#include "halvenmoor/render/ZVVisibleEffects.h"
ZVEffectsRenderList& ZVGetEffectsRenderList()
{
    static ZVEffectsRenderList sList;
    return sList;
}

// The simulation's hooks to the layers that show it, before the program entry.
#include "halvenmoor/shell/ZVPlayWiringSimulation.h"
namespace {
const bool sSimulationPresentationInstalled = (ZVInstallSimulationPresentation(), true);
} // namespace
