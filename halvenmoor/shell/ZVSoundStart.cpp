/*
 * Starts the sound engine, its mixer and the music conductor from the settings, then builds the
 * sound manager over a search path of folders and archives. A later change of scenario archive
 * rebuilds that path and hands the data path to the texture, model and raster objects again. The
 * current scenario archive is shared state that the shutdown releases, and a run without a mixer
 * leaves the sound manager unset.
 */
#include "halvenmoor/shell/ZVSoundStart.h"
#include "halvenmoor/shell/ZVStartupManager.h"

#include <cmath>

#include "corvane/error/ESError.h"
#include "corvane/file/FSArchive.h"
#include "corvane/file/FSFileSpec.h"
#include "corvane/file/FSPath.h"
#include "corvane/graphics/GEModelManager.h"
#include "corvane/graphics/GERasterizer.h"
#include "corvane/graphics/GETextureManager.h"
#include "corvane/sound/SEConductor.h"
#include "corvane/sound/SEMixer.h"
#include "corvane/sound/SESoundManager.h"
#include "corvane/util/UShutdown.h"
#include "halvenmoor/tables/ZVDataPath.h"
#include "halvenmoor/shell/ZVDisplaySetup.h"
#include "halvenmoor/tables/ZVRegistrySettings.h"

extern GEModelManager* gModelManager;

namespace {

// Owns one reference while not null: taken when an archive becomes current, given back when it is
// replaced, cleared or the sound shuts down.
FSArchive* sScenarioArchive = nullptr;

UWideString SoundsFolder() { return gStartupVolume + gStartupDirectory + "data\\" + kzvSoundFolder; }

// Both quality folders go in, so a sound that exists in one quality only is still found. With
// highQuality the order is High, Low, then the Sounds folder itself.
void AddSoundFolders(FSPath* path, bool highQuality)
{
    const UWideString sounds = SoundsFolder();
    path->AddDirectory(FSFileSpec(sounds + (highQuality ? kzvHighSoundFolder : kzvLowSoundFolder)), true);
    path->AddDirectory(FSFileSpec(sounds + (highQuality ? kzvLowSoundFolder : kzvHighSoundFolder)), true);
    path->AddDirectory(FSFileSpec(sounds), true);
}

// Compares by pointer: a second archive object over the same file counts as a different one.
bool PathHolds(const FSPath* path, const FSArchive* archive)
{
    for (uint32_t i = 0; i < path->GetArchiveCount(); ++i)
        if (path->GetArchive(i) == archive) return true;
    return false;
}

} // namespace

uint32_t ZVSoundChannelCount(uint32_t mixerMaximum, float fraction)
{
    // The sign of the fraction is dropped and halves round up: 33 channels at 0.5 give 16.5, then
    // 17.
    const double product = std::floor(std::fabs(static_cast<double>(mixerMaximum) * fraction) + 0.5);
    // Written as a negated comparison so that a NaN fraction also ends at 8; 10 channels at 0.25
    // round to 3 and are raised to 8.
    if (!(product >= 8.0)) return 8;
    // Converting a double beyond the range of uint32_t is undefined, so it is capped first.
    if (product > 4294967295.0) return 0xFFFFFFFFu;
    return static_cast<uint32_t>(product);
}

// With a scenario archive both archives precede the folders, so its sounds win over loose files;
// without one the folders precede the data archive. The caller owns the returned reference and
// must drop it.
FSPath* ZVMakeSoundPath(bool highQuality, FSArchive* dataArchive, FSArchive* scenarioArchive)
{
    auto* path = new FSPath();
    if (scenarioArchive != nullptr) {
        path->AddArchive(scenarioArchive, true);
        if (dataArchive != nullptr) path->AddArchive(dataArchive, true);
        AddSoundFolders(path, highQuality);
        return path;
    }
    AddSoundFolders(path, highQuality);
    if (dataArchive != nullptr) path->AddArchive(dataArchive, true);
    return path;
}

bool ZVInitSounds()
{
    FSFileSpec folder(gStartupVolume + gStartupDirectory);
    if (SEInitialize(folder, gGameWindow, false) != 0) {
        ZVReportStartupProblem("no sound plug-in could be started from the program's folder");
        return false;
    }
    // Registered once the engine runs but before the mixer is tried, so the silent return below is
    // covered too.
    URegisterShutdown(ZVShutdownSound);
    SEMixer* mixer = nullptr;
    if (SEMixer::GetMixer(0, mixer) != keseOK || mixer == nullptr || SEMixer::UseMixer(mixer) != keseOK) {
        // No audio device: the game runs without sound.
        ESReportMessage("no sound: the mixer could not be started");
        return true;
    }
    SEConductor& conductor = mixer->GetConductor();
    ES_VERIFY(conductor.SetChannelGroupCount(8) == keseOK);
    if (gRegistrySettings.mMusicEnabled) {
        const long result = conductor.SetConductorState(1);
        // A conductor that is already in this state counts as success.
        ES_VERIFY(result == keseOK || result == keseAlready);
    } else {
        ES_VERIFY(conductor.SetConductorState(0) == keseOK);
    }
    conductor.SetVolume(gRegistrySettings.mMusicVolume, 0);
    conductor.SetAction(0, false, true);
    conductor.SetMood(0, false);
    FSPath* path = ZVMakeSoundPath(gRegistrySettings.mUseHighQualitySounds, gDataArchive, nullptr);
    gSoundManager = new SESoundManager(path, mixer, 50, 0);
    path->Dereference();
    gSoundManager->SetMaxChannels(ZVSoundChannelCount(mixer->GetMaximumChannelCount(), gRegistrySettings.mMaxSoundsFraction));
    gSoundManager->SetMasterVolume(gRegistrySettings.mSoundVolume);
    gSoundManager->SetCategoryPriority(49, 0);
    gSoundManager->SetCategoryPercentage(49, 1.0f);
    mixer->SetLatency(200);
    return true;
}

void ZVShutdownSound(bool)
{
    delete gSoundManager;
    gSoundManager = nullptr;
    // The sound instances' pool outlives every manager until here.
    SESoundManager::CleanupMemoryPoolAndDestroyCriticalSections();
    if (sScenarioArchive != nullptr) sScenarioArchive->Dereference();
    sScenarioArchive = nullptr;
}

void ZVSetScenarioArchive(FSArchive* archive)
{
    if (archive == nullptr) {
        if (sScenarioArchive != nullptr) sScenarioArchive->Dereference();
        sScenarioArchive = nullptr;
    } else {
        if (gDataPath != nullptr && !PathHolds(gDataPath, archive)) gDataPath->AddArchive(archive, false);
        // Setting the current archive again takes no second reference, which keeps the single
        // release at shutdown balanced.
        if (archive != sScenarioArchive) {
            archive->Reference();
            if (sScenarioArchive != nullptr) sScenarioArchive->Dereference();
            sScenarioArchive = archive;
        }
    }
    if (gTextureManager != nullptr) gTextureManager->SetTexturePath(gDataPath);
    if (gModelManager != nullptr) gModelManager->SetModelPath(gDataPath);
    if (gRasterizer != nullptr) gRasterizer->SetDataPath(gDataPath);
    // The path is built anew because the scenario archive changes the order of the entries, not
    // just their number; with null it returns to the start-up order.
    if (gSoundManager != nullptr) {
        FSPath* path = ZVMakeSoundPath(gRegistrySettings.mUseHighQualitySounds, gDataArchive, sScenarioArchive);
        gSoundManager->SetPath(path);
        path->Dereference();
    }
}

FSArchive* ZVGetScenarioArchive() { return sScenarioArchive; }
