// What a scenario shows and plays on this machine in real play: the
// cinematic's letterbox and camera, a View effect's camera, the scenario's
// chat lines, the new-briefing notice, its sounds and visual effects,
// ambient sounds, the cycle time it sets and the end of a scenario game. The
// simulation decides each at the same tick on every machine; these only
// show it (the cycle time paces this machine's clock alone).

#include "halvenmoor/shell/ZVPlayWiringScenario.h"
#include "halvenmoor/shell/ZVPlayWiringCampaign.h"

#include <algorithm>
#include <atomic>
#include <cmath>
#include <cstdio>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "corvane/error/ESError.h"
#include "corvane/file/FSFileSpec.h"
#include "corvane/graphics/GE3DPoint.h"
#include "corvane/graphics/GEVector.h"
#include "corvane/file/FSPath.h"
#include "corvane/sound/SESoundManager.h"
#include "platform/paths/PFPath.h"
#include "halvenmoor/editor/ZVSECameraFlight.h"
#include "halvenmoor/effects/RTSEffect.h"
#include "halvenmoor/effects/RTSEffectInstanceManager.h"
#include "halvenmoor/effects/ZVAmbientSoundManager.h"
#include "halvenmoor/effects/ZVEffectInstance.h"
#include "halvenmoor/effects/ZVEffectManagers.h"
#include "halvenmoor/hud/ZVUIFMainGame.h"
#include "halvenmoor/screens/ZVUIDecision.h"
#include "halvenmoor/uishell/ZVUIManager.h"
#include "corvane/thread/TSReadWriteLock.h"
#include "corvane/ui/UIForm.h"
#include "halvenmoor/render/ZVGraphics.h"
#include "halvenmoor/players/ZVPlayer.h"
#include "halvenmoor/players/ZVPlayerServices.h"
#include "halvenmoor/scenario/ZVCampaign.h"
#include "halvenmoor/scenario/ZVCampaignProgress.h"
#include "halvenmoor/scenario/ZVSMArea.h"
#include "halvenmoor/scenario/ZVSMCameraPath.h"
#include "halvenmoor/scenario/ZVSMDisplay.h"
#include "halvenmoor/scenario/ZVSMEffect.h"
#include "halvenmoor/scenario/ZVSMObject.h"
#include "halvenmoor/scenario/ZVSMServices.h"
#include "halvenmoor/scenario/ZVScenarioManager.h"
#include "halvenmoor/shell/ZVGameState.h"
#include "halvenmoor/shell/ZVPlayWiring.h"
#include "halvenmoor/shell/ZVPlayWiringEffects.h"
#include "halvenmoor/shell/ZVStartupHelpers.h"
#include "halvenmoor/simulation/ZVPhysics.h"
#include "halvenmoor/tables/ZVDataPath.h"
#include "halvenmoor/tables/ZVRegistrySettings.h"
#include "halvenmoor/tables/ZVMediaManagers.h"
#include "halvenmoor/uishell/ZVUserInterface.h"
#include "halvenmoor/units/ZVUnit.h"
#include "halvenmoor/unitclasses/ZVUnitClass.h"
#include "halvenmoor/world/ZVCameraControl.h"
#include "halvenmoor/world/ZVMap.h"
#include "halvenmoor/world/ZVWorld.h"

namespace {

// The view the in-game form returns to after a cinematic, as bottom, left,
// right and top in the 1600 x 1200 reference space.
constexpr float kViewAfterCinematic[4] = {1085.0f, 0.0f, 1600.0f, 0.0f};

// The sounds the scenario started, so that an empty name stops them all.
std::mutex gScenarioSoundsLock;
std::vector<uint32_t> gScenarioSounds;

// The camera looks at the area's centre tile, or at the map's centre when
// the area has none on the map.
void LookAtArea(uint32_t areaIndex)
{
    ZVScenarioManager* scenario = gWorld.GetScenarioManager();
    auto* map = dynamic_cast<ZVMap*>(gWorld.GetMap());
    if (map == nullptr) return;
    ZVCameraControl& camera = gWorld.mCameraControl;
    if (ZVSMArea* area = scenario != nullptr && areaIndex != 0 ? scenario->GetArea(areaIndex) : nullptr) {
        ZVSMTile centre;
        area->GetCenter(*scenario, centre);
        GE3DPoint point;
        if (centre.x >= 0 && centre.y >= 0 && map->GetTilePoint((unsigned long)centre.x, (unsigned long)centre.y, point)) {
            camera.LookAt(GEVector(point.GetX(), point.GetY(), std::max(0.0f, point.GetZ())), true, false);
            return;
        }
    }
    const float middle = float(map->GetWidth()) * 0.5f;
    camera.LookAt(GEVector(middle, middle, 0.0f), true, true);
}

// The camera flies through the path's camera units, as the editor's Play
// button flies it.
void PlayCameraPath(uint32_t pathIndex)
{
    ZVScenarioManager* scenario = gWorld.GetScenarioManager();
    const ZVSMCameraPath* path = scenario != nullptr ? scenario->GetCameraPath(pathIndex) : nullptr;
    if (path == nullptr) {
        gWorld.mCameraControl.SkipToPathEnd();
        return;
    }
    ZVSEFlyCameraPath(gWorld.mCameraControl, *path);
}

// The camera flies through the camera units an object holds, in its order,
// each reached in the effect's time (with more than one, the first at
// once). False, and nothing done, unless the object holds camera units
// only.
constexpr uint32_t kCameraUnitClass = 359;

bool FlyObjectCameraUnits(ZVScenarioManager& scenario, const ZVSMEffect& view)
{
    if (view.mUseAreaA != 0 || view.mUseAreaB != 0 || view.mObjectB == 0 || view.mObjectA != view.mObjectB) return false;
    const ZVSMObject* object = scenario.GetObject(view.mObjectB);
    if (object == nullptr || object->mUnits.empty()) return false;
    std::vector<const ZVUnit*> units;
    for (uint32_t id : object->mUnits) {
        const auto* unit = dynamic_cast<const ZVUnit*>(gWorld.GetUnit(id));
        if (unit == nullptr || unit->GetClass() == nullptr || uint32_t(unit->GetClass()->mId) != kCameraUnitClass)
            return false;
        units.push_back(unit);
    }
    ZVCameraControl& camera = gWorld.mCameraControl;
    if (view.mValueB != 0) {
        camera.SetZoomStyle(3);
        camera.SetZoom(std::max(0.0f, float(view.mValueB - 1) * 0.02f - 1.0f));
    }
    // Each unit's own time, laid end to end on the one path.
    const float step = float(view.mValueA);
    std::vector<float> reached;
    float total = 0.0f;
    for (size_t i = 0; i < units.size(); ++i) {
        total += units.size() == 1 || i != 0 ? step : 0.0f;
        reached.push_back(total);
    }
    for (size_t i = 0; i < units.size(); ++i) {
        ZVCCScriptWaypoint waypoint;
        waypoint.mOffset = camera.mToOffset;
        waypoint.mFieldOfView = camera.mToFieldOfView;
        camera.GetRideOrientation(*units[i], 0.0f, waypoint.mOrientation);
        const GE3DPoint& p = units[i]->GetPosition3D();
        waypoint.mFocus = GEVector(p.GetX(), p.GetY(), p.GetZ());
        waypoint.mTime = total > 0.0f ? reached[i] / total : 0.0f;
        waypoint.mSpeed = total > 0.0f ? 1.0f / total : 1.0f;
        waypoint.mInstant = total > 0.0f ? 0 : 1;
        camera.AddPathWaypoint(waypoint);
    }
    camera.StartPath();
    return true;
}

// One subject of a View effect: an object's first unit, or an area's
// centre on the map (an off-map or anywhere area names none). The
// simulation refreshed the objects' units on every machine before.
void ViewSubject(ZVScenarioManager& scenario, bool useArea, uint32_t objectIndex, uint32_t areaIndex, RTSUnit*& unit,
                 GEVector& point)
{
    unit = nullptr;
    point = GEVector(-10000.0f, -10000.0f, -10000.0f);
    if (!useArea) {
        ZVSMObject* object = objectIndex != 0 ? scenario.GetObject(objectIndex) : nullptr;
        if (object != nullptr && !object->mUnits.empty()) unit = gWorld.GetUnit(object->mUnits.front());
        return;
    }
    auto* map = dynamic_cast<ZVMap*>(gWorld.GetMap());
    ZVSMArea* area = areaIndex != 0 ? scenario.GetArea(areaIndex) : nullptr;
    if (map == nullptr || area == nullptr || area->IsOffMap() || area->IsAnywhere()) return;
    ZVSMTile centre;
    area->GetCenter(scenario, centre);
    GE3DPoint at;
    if (centre.x >= 0 && centre.y >= 0 && map->GetTilePoint((unsigned long)centre.x, (unsigned long)centre.y, at))
        point = GEVector(at.GetX(), at.GetY(), at.GetZ());
}

// The View effect on this machine's camera: a camera path flown, one area
// recentred on, or the camera centred on one subject and turned toward the
// other.
void PlayView(const ZVSMEffect& view)
{
    if (view.mFlag != 0) {
        PlayCameraPath(view.mValueA);
        return;
    }
    ZVScenarioManager* scenario = gWorld.GetScenarioManager();
    if (scenario == nullptr) return;
    ZVCameraControl& camera = gWorld.mCameraControl;
    camera.SkipToPathEnd();
    if (view.mUseAreaA != 0 && view.mUseAreaB != 0 && view.mAreaA == view.mAreaB && view.mValueB == 51 &&
        view.mValueA == 0 && scenario->GetArea(view.mAreaB) != nullptr) {
        LookAtArea(view.mAreaB);
        camera.ResetView();
        return;
    }
    if (FlyObjectCameraUnits(*scenario, view)) return;
    RTSUnit* firstUnit = nullptr;
    RTSUnit* secondUnit = nullptr;
    GEVector firstPoint, secondPoint;
    ViewSubject(*scenario, view.mUseAreaB != 0, view.mObjectB, view.mAreaB, firstUnit, firstPoint);
    ViewSubject(*scenario, view.mUseAreaA != 0, view.mObjectA, view.mAreaA, secondUnit, secondPoint);
    // Zoom steps 1 to 101 run from -1 to 1; 0 keeps the camera's zoom.
    float zoom = -1.1f;
    if (view.mValueB != 0) {
        camera.SetZoomStyle(3);
        zoom = float(view.mValueB - 1) * 0.02f - 1.0f;
    }
    camera.Move(firstUnit, firstPoint, view.mOption1 != 0, float(view.mValueA), secondUnit, secondPoint,
                view.mOption2 != 0, zoom, 0.0f, 0.0f);
}

void PlayScenarioSound(const UWideString& name)
{
    if (gSoundManager == nullptr) return;
    std::lock_guard<std::mutex> hold(gScenarioSoundsLock);
    if (name.GetLength() == 0) {
        for (uint32_t handle : gScenarioSounds) gSoundManager->Stop(handle, false);
        gScenarioSounds.clear();
        return;
    }
    uint32_t soundId = 0, handle = 0;
    ZVPlayOneShotSoundFile(ZVOneShotSoundCallsOf(*gSoundManager), name, kzvNarrationCategory, soundId, handle, false, 0,
                           false);
    if (handle != kzvNoSound) gScenarioSounds.push_back(handle);
}

// An effect class is the named one, or one of its parents.
bool IsOfClass(const RTSEffect* effect, const UWideString& name)
{
    for (int depth = 0; effect != nullptr && depth < 64; ++depth, effect = effect->mParent)
        if (effect->mName == name) return true;
    return false;
}

// The running effects of a class a scenario ends: on one of the units, or
// standing on one of the tiles.
class ScenarioEffectFinder : public RTSEIMFindEffectInstanceFOBase {
public:
    ScenarioEffectFinder(const UWideString& name, std::vector<uint32_t> units,
                         std::vector<std::pair<int32_t, int32_t>> tiles)
        : mName(name), mUnits(std::move(units)), mTiles(std::move(tiles))
    {
        std::sort(mUnits.begin(), mUnits.end());
        std::sort(mTiles.begin(), mTiles.end());
    }
    bool TestInstance(RTSEffectInstance* instance) override
    {
        auto* effect = dynamic_cast<ZVEffectInstance*>(instance);
        if (effect == nullptr || !IsOfClass(effect->GetEffect(), mName)) return false;
        if (!mUnits.empty()) return std::binary_search(mUnits.begin(), mUnits.end(), effect->mPrimaryUnitID);
        const std::pair<int32_t, int32_t> tile{int32_t(std::floor(effect->mWorldPosition.GetX() + 0.5f)),
                                               int32_t(std::floor(effect->mWorldPosition.GetY() + 0.5f))};
        return std::binary_search(mTiles.begin(), mTiles.end(), tile);
    }

private:
    UWideString mName;
    std::vector<uint32_t> mUnits;
    std::vector<std::pair<int32_t, int32_t>> mTiles;
};

void EndScenarioEffects(ScenarioEffectFinder& finder)
{
    ZVFXManager* fx = gWorld.GetFXManager();
    if (fx == nullptr) return;
    std::vector<RTSEffectInstance*> found;
    fx->FindEffectInstances(finder, found);
    std::vector<uint32_t> ids;
    for (RTSEffectInstance* instance : found) ids.push_back(instance->GetID());
    for (uint32_t id : ids) fx->RemoveEffectInstance(id);
}

// The auto battle generator's results, appended to two text files of the
// start-up folder, each line also a chat line and a debug line. The files
// are named through the engine's file specifications: the start-up folder
// is kept in the engine's own path form, not as a native path.
void WriteAutoBattleReport(ZVUserInterface& ui, const ZVSMAutoBattleReport& report)
{
    FSFileSpec simple, detailed;
    for (FSFileSpec* file : {&simple, &detailed}) {
        file->SetVolume(gStartupVolume);
        file->SetDirectory(gStartupDirectory);
    }
    simple.SetFile(UWideString("AutoBattleGeneratorSimple.txt"));
    detailed.SetFile(UWideString("AutoBattleGeneratorDetailed.txt"));
    for (FSFileSpec* file : {&simple, &detailed}) {
        if (report.mNewFiles) file->Delete();
        file->Create();
        file->FOpen("a+");
    }
    FILE* simpleStream = simple;
    FILE* detailedStream = detailed;
    if (report.mNewFiles) {
        if (detailedStream != nullptr)
            std::fprintf(detailedStream, "Auto Battle Generator Detailed Results - Build # %s\n", kzvVersionText);
        if (simpleStream != nullptr)
            std::fprintf(simpleStream, "Auto Battle Generator Simple Results - Build # %s\n", kzvVersionText);
    }
    const float white[3] = {1.0f, 1.0f, 1.0f};
    for (const auto& [toDetailed, line] : report.mLines) {
        ESDebugOutNoFilter("%s", line.c_str());
        if (FILE* stream = toDetailed ? detailedStream : simpleStream) std::fprintf(stream, "%s\n", line.c_str());
        ui.PostChatLine(white, UWideString(), UWideString(line.c_str()), 15000, 1, 0);
    }
    for (FILE* stream : {simpleStream, detailedStream})
        if (stream != nullptr) std::fflush(stream);
    simple.Close();
    detailed.Close();
}

// A campaign chosen on the menu: its archive on the data path must open as
// a campaign; the archive then holds its scenarios.
long OpenCampaignScenario(const UWideString& campaignFile, UWideString& archiveName)
{
    FSFileSpec* found = nullptr;
    if (gDataPath == nullptr || gDataPath->FindFile(campaignFile, found) != 0 || found == nullptr)
        return ZVCampaign::kCannotOpen;
    std::unique_ptr<FSFileSpec> file(found);
    if (gDataPath->GetIsArchiveFile(*file)) return ZVCampaign::kCannotOpen;
    std::string native;
    const UWideString path = file->GetVolume() + file->GetDirectory() + file->GetFile();
    if (!PFPath::ToNative(std::string_view(path, path.GetTCHARLength()), native)) return ZVCampaign::kCannotOpen;
    ZVCampaign campaign;
    uint32_t error = 0;
    UWideString missing;
    if (!campaign.Open(native, error, missing)) return long(error);
    archiveName = campaignFile;
    return 0;
}

// A question of the scenario waits for this machine's player: the in-game
// form opens the decision dialog (read on the drawing thread, so a flag).
std::atomic<bool> sDecisionPending{false};
// The dialog's push is on its way (the form asks each frame until it is
// covered): asked once until the dialog takes the question.
std::atomic<bool> sDecisionPosted{false};

// The question is taken as the dialog opens, inside the form push, which
// holds the world's read lock: a write lock here would wait for this very
// thread. The read lock (readers never wait for one another) keeps the
// simulation, the list's only other writer, out; the mutex keeps two takes
// apart.
std::mutex sDecisionTakeLock;

bool TakeDecision(ZVDecision& decision)
{
    TSReadWriteLock* lock = gWorld.GetLock();
    if (lock != nullptr) lock->ReadLock();
    std::lock_guard take(sDecisionTakeLock);
    bool taken = false;
    ZVScenarioManager* scenario = gWorld.GetScenarioManager();
    if (scenario != nullptr && !scenario->mQuestions.empty()) {
        const uint32_t serial = scenario->mQuestions.front();
        scenario->mQuestions.erase(scenario->mQuestions.begin());
        if (const ZVSMEffect* question = scenario->GetEffectBySerial(serial)) {
            decision.mSerial = serial;
            decision.mText = question->mText;
            decision.mOptions = question->mAnswers;
            taken = true;
        }
    }
    sDecisionPending = scenario != nullptr && !scenario->mQuestions.empty();
    sDecisionPosted = false;
    if (lock != nullptr) lock->ReadUnlock();
    return taken;
}

// A won scenario of a campaign game goes into the profile's progress file
// when that reads (the end of the game's own recording).
constexpr int32_t kScenarioTextSound = 439;

void RecordCampaignWin()
{
    const ZVGameOptions& options = gWorld.mGameOptions;
    if (options.mCampaignName.GetLength() == 0) return;
    const ZVEndScenarioGameCalls& calls = ZVGetEndScenarioGameCalls();
    if (calls.loadProgress && calls.writeProgress &&
        calls.loadProgress(gRegistrySettings.mPlayerName, options.mCampaignName, options.mCampaignScenarioNumber))
        calls.writeProgress(gRegistrySettings.mPlayerName, options.mCampaignName, options.mCampaignScenarioName,
                            options.mCampaignScenarioNumber);
}

} // namespace

void ZVInstallPlayWiringScenario(ZVUserInterface& ui)
{
    ZVInstallPlayWiringCampaign();
    ZVSMDisplay& display = ZVGetScenarioDisplay();
    display.enterCinematic = [&ui](uint32_t ms) {
        if (gGraphicsThread != nullptr) gGraphicsThread->PostEnterMovieMode(ms);
        ui.PostEnterMovieMode();
    };
    display.cinematicEnding = [](uint32_t ms) {
        if (gGraphicsThread != nullptr) gGraphicsThread->PostLeaveMovieMode(ms);
    };
    display.leaveCinematic = [&ui](uint32_t viewArea) {
        gWorld.mCameraControl.SkipToPathEnd();
        LookAtArea(viewArea);
        gWorld.mCameraControl.ResetView();
        if (gGraphicsThread != nullptr) gGraphicsThread->PostFadeIn(0);
        ui.PostLeaveMovieMode(kViewAfterCinematic, true);
    };
    display.playView = [](const ZVSMEffect& view) { PlayView(view); };
    display.chatLine = [&ui](const UWideString& text, uint32_t ms) {
        const float white[3] = {1.0f, 1.0f, 1.0f};
        ui.PostChatLine(white, UWideString(), text, ms, 0, 0);
    };
    // A changed scenario text is heard (sound-table entry 439) and its
    // button blinks.
    display.textsChanged = [] {
        if (gPlayerServices.mPlaySound) gPlayerServices.mPlaySound(kScenarioTextSound);
        if (ZVUIFMainGame* form = ZVPlayInGameForm()) form->SetBriefingBlink(true);
    };
    display.questionAsked = [] { sDecisionPending = true; };
    ZVGetDecisionServices().takeDecision = TakeDecision;
    sDecisionPending = false;
    sDecisionPosted = false;
    ZVBindDecisionForm(gUIManager);
    if (ZVUIFMainGame* form = ZVPlayInGameForm()) {
        form->GetHooks().hasPendingDecision = [] { return sDecisionPending.load() && !sDecisionPosted.load(); };
        form->GetHooks().postPushForm = [&ui](unsigned long id) {
            if (id == kzvFormDecision) sDecisionPosted = true;
            if (UIForm* pushed = gUIManager != nullptr ? gUIManager->GetFormByID(id) : nullptr) ui.PostPushForm(pushed, true);
        };
    }
    ZVSMGameServices& game = ZVGetScenarioGameServices();
    game.setCycleTime = [](bool on, float ms) {
        if (gPhysicsThread != nullptr) gPhysicsThread->SetCycleTimeOverride(on, ms);
    };
    game.setAmbientSounds = [](uint8_t on) {
        if (gAmbientSoundManager != nullptr) gAmbientSoundManager->SetEnabled(on != 0);
    };
    // A won scenario of a campaign is written into the player's progress
    // file before the end is posted, so that the next scenario finds it.
    game.endScenario = [&ui](int32_t outcome) {
        if (outcome == 1) RecordCampaignWin();
        ui.PostScenarioEnded(uint32_t(outcome), true);
    };
    // The win is in the progress file already: only the question again.
    game.offerEnd = [&ui](int32_t outcome) { ui.PostScenarioEnded(uint32_t(outcome), true); };
    // A game ended by the victory test rather than by its scenario: a
    // campaign scenario records its win and asks what comes next.
    ZVGetEndScenarioGameCalls().postToInterface = [&ui](uint32_t id, uintptr_t value1, uintptr_t value2) {
        ui.Post(id, value1, value2);
    };
    game.gameEnded = [](int32_t outcome) {
        ZVEndScenarioGame(gWorld.mGameOptions, gRegistrySettings.mPlayerName, outcome);
    };
    game.playSound = PlayScenarioSound;
    game.stopSounds = [] {
        PlayScenarioSound(UWideString());
        if (gSoundManager != nullptr) gSoundManager->StopAllOneShotSounds();
    };
    ZVGetGameStartSeams().openCampaignScenario = OpenCampaignScenario;
    game.reportAutoBattle = [&ui](const ZVSMAutoBattleReport& report) { WriteAutoBattleReport(ui, report); };
    // The scenario's visual effects last as their classes say.
    game.startUnitEffect = [](const UWideString& name, uint32_t unit, uint32_t second, float, int32_t list, int32_t point) {
        ZVEffectAttachment units;
        units.mPrimaryUnitID = unit;
        units.mSecondaryUnitID = second;
        if (list >= 0 && point >= 0) {
            units.mAttachPartKey = uint32_t(list);
            units.mAttachPointIndex = uint32_t(point);
        }
        ZVStartUnitEffect(name, 1.0f, 1.0f, units);
    };
    game.startPointEffect = [](const UWideString& name, float x, float y, float z, float) {
        ZVStartWorldEffect(name, GE3DPoint(x, y, z));
    };
    game.stopUnitEffects = [](const UWideString& name, const std::vector<uint32_t>& units) {
        if (units.empty()) return;
        ScenarioEffectFinder finder(name, units, {});
        EndScenarioEffects(finder);
    };
    game.stopPointEffects = [](const UWideString& name, const std::vector<std::pair<int32_t, int32_t>>& tiles) {
        if (tiles.empty()) return;
        ScenarioEffectFinder finder(name, {}, tiles);
        EndScenarioEffects(finder);
    };
}

void ZVRemovePlayWiringScenario()
{
    ZVSMDisplay& display = ZVGetScenarioDisplay();
    display.enterCinematic = nullptr;
    display.cinematicEnding = nullptr;
    display.leaveCinematic = nullptr;
    display.playView = nullptr;
    display.chatLine = nullptr;
    display.textsChanged = nullptr;
    display.questionAsked = nullptr;
    ZVGetDecisionServices() = ZVDecisionServices();
    ZVSMGameServices& game = ZVGetScenarioGameServices();
    game.setCycleTime = nullptr;
    game.setAmbientSounds = nullptr;
    game.endScenario = nullptr;
    game.offerEnd = nullptr;
    game.gameEnded = nullptr;
    ZVGetEndScenarioGameCalls().postToInterface = nullptr;
    game.playSound = nullptr;
    game.stopSounds = nullptr;
    game.reportAutoBattle = nullptr;
    ZVGetGameStartSeams().openCampaignScenario = nullptr;
    game.startUnitEffect = nullptr;
    game.startPointEffect = nullptr;
    game.stopUnitEffects = nullptr;
    game.stopPointEffects = nullptr;
    ZVRemovePlayWiringCampaign();
    std::lock_guard<std::mutex> hold(gScenarioSoundsLock);
    gScenarioSounds.clear();
}
