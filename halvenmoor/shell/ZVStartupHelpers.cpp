/*
 * Gathers the sound, scenario-end and media-dump routines that the start-up code and the interface
 * lean on, together with a few start-up tasks that return true whatever happens. Playing a file
 * and ending a scenario reach other subsystems through structs of std::function, whose entries are
 * tested before they are called. Narration is reduced to a bare file name and then takes the same
 * path as a one-shot sound. The media dump relies on two static hooks in the world, which have to
 * be installed before a dump and are cleared at shutdown.
 */
#include "halvenmoor/shell/ZVStartupHelpers.h"

#include <cctype>
#include <string>

#include "corvane/error/ESError.h"
#include "corvane/file/FSFileSpec.h"
#include "corvane/sound/SESample.h"
#include "corvane/sound/SESoundManager.h"
#include "halvenmoor/effects/ZVAmbientSoundManager.h"
#include "halvenmoor/effects/ZVMusicManager.h"
#include "halvenmoor/players/ZVPlayer.h"
#include "halvenmoor/players/ZVTechnologyEffects.h"
#include "halvenmoor/screens/ZVScreenEvents.h"
#include "halvenmoor/shell/ZVBinaryChecksum.h"
#include "halvenmoor/tables/ZVButtonMedia.h"
#include "halvenmoor/tables/ZVGameOptions.h"
#include "halvenmoor/tables/ZVMedia.h"
#include "halvenmoor/tables/ZVMediaTables.h"
#include "halvenmoor/tables/ZVRegistrySettings.h"
#include "halvenmoor/shell/ZVSoundStart.h"
#include "halvenmoor/world/ZVWorld.h"
#include "halvenmoor/world/ZVWorldServices.h"

namespace {

bool EndsWithSoundType(const std::string& name)
{
    // A bare ".wav" has four characters and no name before the ending, so it does not count as
    // typed.
    if (name.size() <= 4) return false;
    std::string ending = name.substr(name.size() - 4);
    // Lowering the copy lets "Horn.WAV" match. The cast to unsigned char is needed because tolower
    // is undefined for negative values, which a char above 127 can be.
    for (char& c : ending) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    return ending == ".wav" || ending == ".mp3";
}

} // namespace

// The lambdas hold the manager by reference, so the returned calls must not be used after the
// manager is destroyed.
ZVOneShotSoundCalls ZVOneShotSoundCallsOf(SESoundManager& manager)
{
    ZVOneShotSoundCalls calls;
    calls.load = [&manager](const UWideString& name, uint32_t category) { return manager.Load(name, category, 1); };
    calls.play = [&manager](uint32_t sample, uint32_t offset) {
        SESoundDescription description(sample);
        description.mStartOffset = offset;
        return manager.Play(description);
    };
    calls.unload = [&manager](uint32_t sample) { manager.Unload(sample); };
    calls.registerOneShot = [&manager](uint32_t sample, uint32_t play) { manager.RegisterOneShotSound(sample, play); };
    return calls;
}

void ZVPlayOneShotSoundFile(const ZVOneShotSoundCalls& calls, const UWideString& name, uint32_t category,
                            uint32_t& soundID, uint32_t& playID, bool registerOneShot, uint32_t startOffsetMs,
                            bool preferMp3)
{
    // Both ids are cleared first, so each early return below reports "nothing played" whatever the
    // caller passed in.
    soundID = kzvNoSound;
    playID = kzvNoSound;
    const std::string text(static_cast<const char*>(name), name.GetTCHARLength());
    if (EndsWithSoundType(text)) {
        if (!calls.load) return;
        soundID = calls.load(name, category);
        if (soundID == kzvNoSound) return;
        playID = calls.play ? calls.play(soundID, startOffsetMs) : kzvNoSound;
        // Clearing the sound id after the unload does more than report failure: the untyped path
        // tests that id, so a file that loads but does not play still leads to the other ending
        // being tried.
        if (playID == kzvNoSound) {
            if (calls.unload) calls.unload(soundID);
            soundID = kzvNoSound;
        } else if (registerOneShot && calls.registerOneShot) {
            calls.registerOneShot(soundID, playID);
        }
        return;
    }
    const char* first = preferMp3 ? ".mp3" : ".wav";
    const char* second = preferMp3 ? ".wav" : ".mp3";
    // With the ending appended the nested call takes the branch above, where preferMp3 plays no
    // part. "horn" becomes "horn.wav", then "horn.mp3" if the first gave no sound.
    ZVPlayOneShotSoundFile(calls, UWideString((text + first).c_str()), category, soundID, playID, registerOneShot,
                           startOffsetMs, false);
    if (soundID == kzvNoSound)
        ZVPlayOneShotSoundFile(calls, UWideString((text + second).c_str()), category, soundID, playID,
                               registerOneShot, startOffsetMs, false);
}

long ZVPlayNarration(const ZVOneShotSoundCalls& calls, const UWideString& file)
{
    std::string name(static_cast<const char*>(file), file.GetTCHARLength());
    // Both separators are accepted: "Briefings\first.mp3" gives "first.mp3". A path that ends in a
    // separator leaves an empty name and returns -1.
    const size_t slash = name.find_last_of("\\/");
    if (slash != std::string::npos) name = name.substr(slash + 1);
    if (name.empty()) return -1;
    uint32_t sound = kzvNoSound, play = kzvNoSound;
    ZVPlayOneShotSoundFile(calls, UWideString(name.c_str()), kzvNarrationCategory, sound, play, true, 0, true);
    return play == kzvNoSound ? -1 : static_cast<long>(play);
}

bool ZVTaskInitEffects(ZVStartupNode*)
{
    ZVGraphicObject::GroupByEffectKind();
    return true;
}

bool ZVTaskInitMemoryPools(ZVStartupNode*)
{
    // The pool serves the sound manager and goes with it (without one, as
    // in the headless start, there is nothing to size).
    if (gSoundManager != nullptr) SESoundManager::InitializeSoundsPool(512, 150, 10);
    return true;
}

bool ZVTaskInitCivilizationSpecialization(ZVStartupNode*) { return true; }

bool ZVTaskComputeVersionNumber(ZVStartupNode*)
{
    gBinaryChecksumManager.GetVersionNumber(true);
    return true;
}

bool ZVTaskCreateTechEffectPreLoadTable(ZVStartupNode*)
{
    ZVTechTreeCreateEffectPreLoadTable();
    return true;
}

ZVEndScenarioGameCalls& ZVGetEndScenarioGameCalls()
{
    // Built on the first call and shared from then on, so entries set through the returned
    // reference are the ones ZVEndScenarioGame uses.
    static ZVEndScenarioGameCalls calls;
    return calls;
}

void ZVEndScenarioGame(const ZVGameOptions& options, const UWideString& profile, int32_t result)
{
    const ZVEndScenarioGameCalls& calls = ZVGetEndScenarioGameCalls();
    auto post = [&calls](uint32_t id, uintptr_t value1, uintptr_t value2) {
        if (calls.postToInterface) calls.postToInterface(id, value1, value2);
    };
    // Tested before the campaign, so a network game records no progress even if its options name a
    // campaign. If either query is unset, the game is treated as not networked.
    if (calls.interfaceModeSet && calls.interfaceModeSet() && calls.networkGameOn && calls.networkGameOn()) {
        if (calls.stopSimulation) calls.stopSimulation();
        // The game is not closing (that is part of being on), then paused.
        post(1041, 0, 0);
        post(1063, 1, 0);
        return;
    }
    // Both parts are required: a campaign name with scenario number 0 ends as an ordinary game.
    if (options.mCampaignName.GetLength() > 0 && options.mCampaignScenarioNumber > 0) {
        // Only a win is recorded, and only into a record that read: an
        // unreadable progress file is not overwritten.
        const bool read = result == 1 && calls.loadProgress &&
                          calls.loadProgress(profile, options.mCampaignName, options.mCampaignScenarioNumber);
        if (read && calls.writeProgress)
            calls.writeProgress(profile, options.mCampaignName, options.mCampaignScenarioName,
                                options.mCampaignScenarioNumber);
        // Posted for a loss or an unreadable record too. Going through uint32_t keeps a negative
        // result to 32 bits: -1 arrives as 0xFFFFFFFF, not sign-extended where uintptr_t is wider.
        post(1050, static_cast<uintptr_t>(static_cast<uint32_t>(result)), 1);
        return;
    }
    if (calls.endOrdinaryGame) calls.endOrdinaryGame();
}

void ZVStopAllSounds()
{
    if (gMusicManager != nullptr) gMusicManager->Stop();
    if (gAmbientSoundManager != nullptr) {
        gAmbientSoundManager->StopAllSounds();
        gAmbientSoundManager->SetEnabled(false, !gRegistrySettings.mUseHighQualitySounds);
    }
    if (gSoundManager != nullptr) gSoundManager->StopAllOneShotSounds();
}

void ZVInstallMediaDumpWriters()
{
    // A player that is not a ZVPlayer fails the cast and adds nothing to the dump.
    ZVWorld::sWritePlayerMedia = [](RTSPlayer& player, std::FILE* out) {
        const auto* game = dynamic_cast<const ZVPlayer*>(&player);
        if (game == nullptr) return;
        std::string report;
        game->WriteMediaReport(report);
        std::fputs(report.c_str(), out);
    };
    ZVWorld::sWriteMediaTables = [](std::FILE* out) {
        ZVButtonObjectMedia::DumpTable(out);
        ZVGraphicEffectUses::DumpUnpreloaded(out);
        ZVGraphicObjectMedia::DumpReferences(out);
        ZVSoundObjectMedia::DumpTable(out);
        ZVTerrainTable::DumpTable(out);
    };
}

void ZVRemoveMediaDumpWriters()
{
    ZVWorld::sWritePlayerMedia = nullptr;
    ZVWorld::sWriteMediaTables = nullptr;
}

long ZVDumpLoadedMedia(const FSFileSpec& folder, bool newFile, bool detailed)
{
    // Works on a copy, so the caller's folder spec keeps its value.
    FSFileSpec file(folder);
    file.SetFile(UWideString(kzvMediaDumpFile));
    if (newFile) file.Delete();
    // Append mode creates a missing file, so one open serves both the fresh dump and the continued
    // one.
    if (file.FOpen("a+") != 0) return 1;
    {
        // The inner braces limit the hold on the world's lock to the dump itself; it ends before
        // the file is closed and the message reported.
        ZVReadHold hold(gWorld.GetLock());
        gWorld.DumpLoadedMedia(file, detailed);
    }
    file.Close();
    ESReportMessage("Dumped Media Information.");
    return 0;
}
