#include "halvenmoor/shell/ZVStartup.h"

#include "halvenmoor/comms/ZVGameSpy.h"

#include "halvenmoor/ai/strategy/ZVArtificialIntelligence.h"
#include "halvenmoor/render/ZVGraphicsPreferences.h"
#include "halvenmoor/shell/ZVBinaryChecksum.h"
#include "halvenmoor/shell/ZVDataPreLoading.h"
#include "halvenmoor/shell/ZVHeadlessInterface.h"
#include "halvenmoor/shell/ZVLoadingScreen.h"
#include "halvenmoor/shell/ZVSaveHelpers.h"
#include "halvenmoor/shell/ZVSaveLoadThread.h"
#include "halvenmoor/uishell/ZVMainWindow.h"
#include "halvenmoor/uishell/ZVUIMultiplayerScreen.h"
#include "platform/registry/Registry.h"
#include "platform/sync/PSInstanceLock.h"
#include "platform/window/DesktopOpen.h"
#include "platform/window/MessageBox.h"

#include <clocale>
#include <cstring>
#include <filesystem>
#include <cstdio>
#include <memory>
#include <mutex>

#include "corvane/error/ESError.h"
#include "corvane/file/FSFileSpec.h"
#include "corvane/file/FSPersistentList.h"
#include "corvane/graphics/GEModelManager.h"
#include "corvane/network/NEInitialize.h"
#include "corvane/network/NEMessage.h"
#include "corvane/thread/TMTime.h"
#include "corvane/thread/TSThread.h"
#include "corvane/util/PIMModule.h"
#include "corvane/util/UMFastMath.h"
#include "corvane/util/UResourceFile.h"
#include "corvane/util/UShutdown.h"
#include "halvenmoor/orders/ZVActiveGroup.h"
#include "halvenmoor/orders/ZVUGAttackUnit.h"
#include "halvenmoor/orders/ZVUGCastCalamity.h"
#include "halvenmoor/orders/ZVUGBuildRepair.h"
#include "halvenmoor/orders/ZVUGExplore.h"
#include "halvenmoor/orders/ZVUGGather.h"
#include "halvenmoor/orders/ZVAutoCastHandler.h"
#include "halvenmoor/orders/ZVUGLoadContainer.h"
#include "halvenmoor/orders/ZVUGLocation.h"
#include "halvenmoor/orders/ZVUGAttachToUnit.h"
#include "halvenmoor/orders/ZVUGUnloadTransport.h"
#include "halvenmoor/orders/ZVUGHealUnit.h"
#include "halvenmoor/comms/ZVMessage.h"
#include "halvenmoor/players/ZVTechnologyEffects.h"
#include "halvenmoor/render/ZVGraphicsSetup.h"
#include "halvenmoor/shell/ZVCheatCodes.h"
#include "halvenmoor/shell/ZVCommandLine.h"
#include "halvenmoor/shell/ZVGameSession.h"
#include "halvenmoor/shell/ZVSavedGameConversion.h"
#include "halvenmoor/comms/ZVSelectionSequence.h"
#include "halvenmoor/tables/ZVDataPath.h"
#include "halvenmoor/shell/ZVDatabase.h"
#include "halvenmoor/tables/ZVGameSetupTables.h"
#include "halvenmoor/shell/ZVIntroMovies.h"
#include "halvenmoor/tables/ZVRegistrySettings.h"
#include "halvenmoor/shell/ZVStartupHelpers.h"
#include "halvenmoor/shell/ZVStartupManager.h"
#include "halvenmoor/simulation/ZVPhysicsModel.h"
#include "halvenmoor/simulation/ZVPMAirplane.h"
#include "halvenmoor/unitclasses/ZVUnitClassTable.h"
#include "halvenmoor/units/RTSUnitManager.h"
#include "halvenmoor/units/ZVSight.h"
#include "halvenmoor/world/ZVEnvironmentManager.h"
#include "halvenmoor/world/ZVMap.h"
#include "halvenmoor/world/ZVWorld.h"

extern GEModelManager* gModelManager;
extern ZVWorld gWorld;

extern UResourceFile* gResource;
extern UResourceFile* gDBResource;

namespace {

ZVStartupProfile sProfile = ZVStartupProfile::Full;
std::string sInjectedFailure;
long sFailureText = 0; // the string id to show when the start failed

ZVStartupSeams& Seams()
{
    static ZVStartupSeams seams;
    return seams;
}

bool Headless() { return sProfile == ZVStartupProfile::Headless; }

void ReassertFloatingPointMode()
{
    if (UMGetFloatingPointPrecision() != kumFPPrecision53) UMSetFloatingPointPrecision(kumFPPrecision53);
}

// --- the stops each step registers as it starts ---

void ShutdownSettingsAndLog(bool)
{
    ZVRegistrySettings::WriteAll();
    ESEndRecording();
}

void StopStartupManager(bool)
{
    gStartupManager.Stop();
    gStartupManager.DeleteAllNodes();
}

void ShutdownSound(bool) {}

void ShutdownNetwork(bool) { NEDeleteAllProtocols(); }

void ShutdownGameObjects(bool)
{
    ZVRemoveMediaDumpWriters();
    delete gCheatCodes;
    gCheatCodes = nullptr;
    delete gArtificialIntelligence;
    gArtificialIntelligence = nullptr;
    ZVReleaseUnitClasses();
    delete gUnitManager;
    gUnitManager = nullptr;
    delete gModelManager;
    gModelManager = nullptr;
}

void ShutdownManagers(bool)
{
    delete gUnitManager;
    gUnitManager = nullptr;
    delete gModelManager;
    gModelManager = nullptr;
}

void ShutdownPersistentList(bool) { FSPersistentList::Shutdown(false); }

// The saves still queued are written before the thread ends.
void StopSaveLoadThread(bool) { ZVStopSaveLoadThread(); }

void StopDataPreLoading(bool)
{
    if (ZVGetStartupProfile() == ZVStartupProfile::Headless) gHeadlessInterface.Uninstall();
    ZVRemovePreLoadRequests();
    if (gDataPreLoading == nullptr) return;
    gDataPreLoading->Synchronize();
    gDataPreLoading->Stop();
    delete gDataPreLoading;
    gDataPreLoading = nullptr;
}

void ShutdownResources(bool)
{
    delete gDBResource;
    gDBResource = nullptr;
    delete gResource;
    gResource = nullptr;
    ZVReleaseDataPath();
}

bool RunNodeReporting(int32_t id)
{
    const bool ok = gStartupManager.RunNode(id);
    return ok;
}

// --- the steps ---

bool StepResources()
{
    URegisterShutdown(ShutdownResources);
    const UWideString folder = gStartupVolume + gStartupDirectory;
    gResource = new UResourceFile(FSFileSpec(folder + "Language.dll"));
    gDBResource = new UResourceFile(FSFileSpec(folder + "Language2.dll"));
    UWideString locale;
    if (gResource->GetString(10, locale) == 0 && locale.GetLength() != 0) {
        std::setlocale(LC_ALL, static_cast<const char*>(locale));
    }
    std::setlocale(LC_NUMERIC, "C");
    return true;
}

// A damaged settings file is mended before it is read: what reads well of
// it is kept, the damaged lines are skipped (their settings take their
// defaults), the file as it was is kept beside it, and the player is told.
void RepairSettingsFiles()
{
    namespace reg = platform::registry;
    for (const reg::Root root : {reg::Root::CurrentUser, reg::Root::LocalMachine}) {
        std::vector<std::string> skipped;
        std::string copy;
        std::string file;
        reg::RootFile(root, file);
        const int result = reg::RepairRoot(root, skipped, copy);
        if (result != 0) {
            ZVReportStartupProblem("settings file " + file + ": " + std::strerror(result));
            continue;
        }
        if (skipped.empty()) continue;
        std::string text = "The settings file " + file + " was damaged. What could not be read was skipped " +
                           "and those settings are back at their defaults; the file as it was is kept as " +
                           copy + ".";
        for (size_t i = 0; i < skipped.size() && i < 8; ++i) text += "\n" + skipped[i];
        if (skipped.size() > 8) text += "\n(" + std::to_string(skipped.size() - 8) + " more)";
        // The box says it on standard error where it cannot be shown.
        if (Headless())
            std::fprintf(stderr, "%s\n", text.c_str());
        else
            platform::window::ShowMessageBox("", text);
    }
}

bool StepSettings()
{
    RepairSettingsFiles();
    ZVRegistrySettings::SetDefaultNames(gResource);
    // The settings are written back at the end whatever happens after here.
    URegisterShutdown(ShutdownSettingsAndLog);
    return ZVRegistrySettings::ReadAll() == 0;
}

bool StepDataPath()
{
    ZVOpenDataArchive();
    ZVBuildDataPath();
    ZVSetDataPath(gDataPath);
    return gDataPath != nullptr;
}

bool StepServices()
{
    if (PIMInitialize() != 0) return false;
    ReassertFloatingPointMode();
    if (TSInitialize() != 0) return false;
    ReassertFloatingPointMode();
    return TMInitialize() == 0;
}

bool StepStartupThread()
{
    URegisterShutdown(StopStartupManager);
    gStartupManager.Start();
    return gStartupManager.GetThread() != nullptr;
}

bool StepRenderTechniques()
{
    if (!Headless()) ZVRegisterTechniques();
    if (!Headless() && Seams().createRenderTechniques) Seams().createRenderTechniques();
    return true;
}

bool StepGraphics()
{
    if (Headless() || !Seams().initializeGraphics) return true;
    if (!Seams().initializeGraphics()) {
        sFailureText = 10093;
        return false;
    }
    return true;
}

bool StepSounds()
{
    URegisterShutdown(ShutdownSound);
    gStartupManager.AddNode(new ZVStartupNode(48, {}, [](ZVStartupNode*) {
        if (Headless() || !Seams().initializeSounds) return true;
        return Seams().initializeSounds();
    }));
    if (!gStartupManager.RunNode(48)) {
        sFailureText = 10094;
        return false;
    }
    return true;
}

bool StepSoundTable()
{
    ZVAddDatabaseTableTask(4);
    gStartupManager.RunNode(4);
    gStartupManager.Start();
    ReassertFloatingPointMode();
    return true;
}

bool StepManagers()
{
    ZVAddDatabaseTableTask(10);
    URegisterShutdown(ShutdownManagers);
    gModelManager = new GEModelManager(gDataPath);
    gUnitManager = new RTSUnitManager(gDataPath);
    if (!Headless() && Seams().createScreenObjects) Seams().createScreenObjects();
    ReassertFloatingPointMode();
    return true;
}

bool StepMessages()
{
    if (NEInitialize(FSFileSpec(gStartupVolume + gStartupDirectory)) != 0) return false;
    NEMessage::RegisterKnownMessages();
    ZVMessage::RegisterGameMessages();
    URegisterShutdown(ShutdownNetwork);
    // The data checksum's files: the program's libraries and its data.
    if (gBinaryChecksumManager.GetNodeCount() == 0) {
        const bool attributesOnly = gRegistrySettings.mChecksumStartFlag;
        const UWideString start = gStartupVolume + gStartupDirectory;
        for (const char* name : {"libcorvane.so", "halvenmoor", "Lanward.so"})
            gBinaryChecksumManager.AddFiles(FSFileSpec(start), UWideString(name), attributesOnly);
        gBinaryChecksumManager.AddFiles(FSFileSpec(start + "Data\\Db\\"), UWideString("*.dat"), attributesOnly);
        gBinaryChecksumManager.AddFiles(FSFileSpec(start + "Data\\Unit AI Scripts\\"), UWideString("*.tai"),
                                        attributesOnly);
        gBinaryChecksumManager.AddFiles(FSFileSpec(start + "Data\\Models\\"), UWideString("*.cem"), attributesOnly);
    }
    gStartupManager.AddNode(new ZVStartupNode(49, {}, &ZVTaskComputeVersionNumber));
    gStartupManager.Post(kzvStartupRunNode, 49, 0);
    return true;
}

bool StepUserFolders() { return ZVPrepareUserFolders(); }

// The game cannot be played without its tables (no unit table: a game of
// no units): a table file missing from the data refuses the start.
bool StepDataTables()
{
    const std::vector<std::string> missing = ZVTakeMissingDatabaseTables();
    for (const std::string& file : missing)
        ZVReportStartupProblem("the game's data is incomplete: " + file + " is missing");
    return missing.empty();
}

bool StepGameObjects()
{
    RunNodeReporting(30);
    RunNodeReporting(39);
    RunNodeReporting(15);
    gWorld.mGameOptions.ResetToDefaults();
    gWorld.mSetupOptions.ResetToDefaults();
    gStartupManager.AddNode(new ZVStartupNode(47, {15, 2}, &ZVTaskAllocatePhysicalModels));
    // The classes read their technologies' nodes: the template tree first.
    gStartupManager.AddNode(new ZVStartupNode(42, {2, 22, 6}, &ZVTaskLoadUnitClasses));
    gStartupManager.AddNode(new ZVStartupNode(50, {7, 2, 6}, &ZVTaskCreateTechEffectPreLoadTable));
    ZVInstallMediaDumpWriters();
    URegisterShutdown(ShutdownGameObjects);
    gArtificialIntelligence = new ZVArtificialIntelligence();
    gCheatCodes = new ZVCheatCodes(gResource);
    gCheatCodes->SetWorld(&gWorld);
    return true;
}

bool StepFirstNodes()
{
    RunNodeReporting(5);
    return gStartupManager.RunNode(48) || gStartupManager.GetNode(48) != nullptr;
}

bool StepPersistentClasses()
{
    URegisterShutdown(ShutdownPersistentList);
    return ZVRegisterPersistentClasses();
}

bool StepSaveLoadThread()
{
    URegisterShutdown(StopSaveLoadThread);
    return ZVStartSaveLoadThread();
}

bool StepGameThreads()
{
    URegisterShutdown(StopDataPreLoading);
    if (gDataPreLoading == nullptr) gDataPreLoading = new ZVDataPreLoading(0);
    ZVInstallPreLoadRequests();
    // The drawing's preferences (quality, detail, movie mode) from the settings.
    ZVCreateGraphicsPreferences();
    URegisterShutdown([](bool) { ZVDeleteGraphicsPreferences(); });
    // Without a window the stand-in takes the interface's posts.
    if (Headless()) gHeadlessInterface.Install();
    return true;
}

struct Step {
    const char* name;
    bool (*run)();
};

const Step kSteps[] = {
    {"resources", StepResources},
    {"settings", StepSettings},
    {"data path", StepDataPath},
    {"services", StepServices},
    {"start-up thread", StepStartupThread},
    {"render techniques", StepRenderTechniques},
    {"graphics", StepGraphics},
    {"sounds", StepSounds},
    {"sound table", StepSoundTable},
    {"managers", StepManagers},
    {"messages", StepMessages},
    {"user folders", StepUserFolders},
    {"data tables", StepDataTables},
    {"game objects", StepGameObjects},
    {"first nodes", StepFirstNodes},
    {"persistent classes", StepPersistentClasses},
    {"save/load thread", StepSaveLoadThread},
    {"game threads", StepGameThreads},
};

} // namespace

void ZVRegisterUnitGoals()
{
    ZVUGLocation::Register();
    ZVUGAttackUnit::Register();
    ZVUGHealUnit::Register();
    ZVUGCastCalamity::Register();
    ZVUGBuildRepair::Register();
    ZVUGGather::Register();
    ZVUGUnloadTransport::Register();
    ZVUGLoadTransport::Register();
    ZVUGLoadGarrison::Register();
    ZVUGExplore::Register();
    ZVUGAttachToUnit::Register();
}

bool ZVTaskLoadUnitClasses(ZVStartupNode*)
{
    ZVInstallActiveGroupHooks();
    ZVInstallAutoCastHandlers();
    ZVRegisterUnitGoals();
    ZVLoadUnitClasses();
    return true;
}

bool ZVTaskAllocatePhysicalModels(ZVStartupNode*)
{
    ZVSightBuildRings();
    if (Seams().allocatePhysicalModels)
        Seams().allocatePhysicalModels();
    else
        AllocatePhysicalModels(ZVWorldTable::GetFloat(79));
    ZVPMAirplane::sAltitudeScalePercent = ZVWorldTable::GetFloat(89);
    return true;
}

void ZVSetStartupProfile(ZVStartupProfile profile) { sProfile = profile; }
ZVStartupProfile ZVGetStartupProfile() { return sProfile; }
ZVStartupSeams& ZVGetStartupSeams() { return Seams(); }

const std::vector<std::string>& ZVGetStartupStepNames()
{
    static const std::vector<std::string> names = [] {
        std::vector<std::string> list;
        for (const Step& step : kSteps) list.emplace_back(step.name);
        return list;
    }();
    return names;
}

void ZVInjectStartupFailure(const std::string& stepName) { sInjectedFailure = stepName; }

bool ZVInitialize(UWideString& errorText)
{
    errorText = UWideString();
    sFailureText = 0;
    ZVTakeMissingDatabaseTables();
    UMSetFloatingPointPrecision(kumFPPrecision53);
    // The loading picture shows from the moment the settings and the data
    // are known until the start ends, success or not. This thread paints it
    // between the steps: it also opens the game's window meanwhile, and the
    // window system is only ever used from here.
    std::unique_ptr<ZVLoadingScreen> loadingScreen;
    for (const Step& step : kSteps) {
        const bool ok = sInjectedFailure != step.name && step.run();
        ReassertFloatingPointMode();
        if (!ok) {
            loadingScreen.reset();
            ZVReportStartupProblem(std::string("start-up step failed: ") + step.name);
            if (sFailureText != 0 && gResource != nullptr) gResource->GetString(sFailureText, errorText);
            return false;
        }
        if (loadingScreen != nullptr) {
            loadingScreen->Refresh();
        } else if (step.run == StepDataPath) {
            loadingScreen = std::make_unique<ZVLoadingScreen>(gRegistrySettings.mFullScreenMode,
                                                              ZVLoadingScreenPainting::CallerThread);
            loadingScreen->Start();
        }
    }
    return true;
}

void ZVShutdown()
{
    // The online object goes before the communications object it may use.
    ZVGameSpy::Destroy();
    // Let the start-up thread finish what it still runs before the objects
    // its tasks fill are released.
    gStartupManager.Stop();
}

int ZVRunProgram(const UWideString& commandLine)
{
    bool playIntroMovies = true;
    ZVCheckCommandLine(commandLine, playIntroMovies);
    // One copy at a time plays with one player's settings: a second start
    // ends at once (the first copy keeps its window and display).
    platform::sync::PSInstanceLock instance;
    if (!Headless()) {
        std::string settings;
        if (platform::registry::RootFile(platform::registry::Root::CurrentUser, settings) == 0) {
            const std::filesystem::path folder = std::filesystem::path(settings).parent_path();
            std::error_code ignored;
            std::filesystem::create_directories(folder, ignored);
            if (!instance.Acquire((folder / "running.lock").string())) {
                std::fprintf(stderr, "The game is already running.\n");
                return 0;
            }
        }
    }
    UWideString errorText;
    if (!ZVInitialize(errorText)) {
        UShutdown(false, false);
        // The player is told what failed (a box where a display can show
        // one, standard error otherwise) and the program ends with an error.
        std::string message = errorText.GetLength() != 0 ? std::string(static_cast<const char*>(errorText))
                                                         : std::string("The game could not start.");
        for (const std::string& problem : ZVTakeStartupProblems()) message += "\n" + problem;
        if (Headless())
            std::fprintf(stderr, "%s\n", message.c_str());
        else
            platform::window::ShowMessageBox("", message);
        return 1;
    }
    // The movies play at the first start (the headless profile has none to
    // play unless a test gives it a player). The settings keep at once that
    // they did: a program that ends without its shutdown (killed, or lost
    // with its machine) does not play them again at the next start.
    if (Seams().playIntroMovies) {
        const bool wanted = ZVIntroMoviesWanted(playIntroMovies, gRegistrySettings.mIntroMoviesSeen,
                                                gRegistrySettings.mIntroMoviesEveryStart);
        Seams().playIntroMovies(!wanted);
        if (wanted && !gRegistrySettings.mIntroMoviesSeen) {
            gRegistrySettings.mIntroMoviesSeen = true;
            ZVRegistrySettings::WriteAll();
        }
    }
    // The conversion runs its loads as local games of a session of its own.
    if (!ZVGetCommandLineActions().convertSavedGames) {
        ZVGetCommandLineActions().convertSavedGames = [] {
            ZVSelectionSequence sequence;
            ZVGameSession session(gWorld, sequence);
            ZVConvertSavedGames();
        };
    }
    // False: the saved games were converted; the program ends without the
    // interface loop, but still stops every thread and writes the settings.
    if (!ZVProcessCommandLine(commandLine)) {
        ZVShutdown();
        UShutdown(true, false);
        return 0;
    }
    // The remaining tables load on the start-up thread while the interface runs.
    gStartupManager.Post(kzvStartupRunAllAndQuit, 0, 0);
    long loop = 0;
    if (!Headless() && Seams().runInterfaceLoop) {
        loop = Seams().runInterfaceLoop(commandLine);
    } else if (!Headless() && platform::window::GetMainWindow() != nullptr) {
        // The interface loop runs on this thread until the game quits.
        loop = ZVRunUserInterface();
    } else {
        // Headless: nothing to show; the stand-in waits for the start-up
        // tasks and finishes any the thread has not reached.
        gStartupManager.RunAllNodes();
        for (const std::string& problem : ZVTakeStartupProblems()) std::fprintf(stderr, "%s\n", problem.c_str());
    }
    ZVShutdown();
    UShutdown(loop == 0, false);
    // The online launcher's page, when the multiplayer screen asked for it.
    if (!ZVAddressToOpenAtExit().empty()) platform::window::OpenWithDesktop(ZVAddressToOpenAtExit());
    return 0;
}
