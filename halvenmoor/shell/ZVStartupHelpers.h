#pragma once
// Small routines that live with the program's start-up code: the one-shot
// playing of a sound file by name, and the task functions of the start-up
// manager's plain nodes.

#include <cstdint>
#include <functional>

#include "corvane/util/UWideString.h"

class FSFileSpec;
class SESoundManager;
class ZVStartupNode;

// The main screen's dump keys: the world's loaded media written into
// "Media Dump.txt" of the folder (appended, or a new file), with the pool's
// counts and the references still held when detailed. 0, or 1 when the file
// could not be opened.
inline constexpr const char* kzvMediaDumpFile = "Media Dump.txt";
long ZVDumpLoadedMedia(const FSFileSpec& folder, bool newFile, bool detailed);
// What the world's media dump writes besides the textures and models: each
// player's media report, then the media tables in their order (buttons,
// graphic effects used without being pre-loaded, graphic-object references,
// sound objects, terrain). The game object step installs them, its shutdown
// takes them away.
void ZVInstallMediaDumpWriters();
void ZVRemoveMediaDumpWriters();

inline constexpr uint32_t kzvNoSound = 0xFFFFFFFFu;

// What playing a file once needs of the sound manager (the manager's own
// binding below; tests give their own).
struct ZVOneShotSoundCalls {
    // The sample id, or kzvNoSound.
    std::function<uint32_t(const UWideString& name, uint32_t category)> load;
    // The play id, or kzvNoSound.
    std::function<uint32_t(uint32_t sampleID, uint32_t startOffsetMs)> play;
    std::function<void(uint32_t sampleID)> unload;
    std::function<void(uint32_t sampleID, uint32_t playID)> registerOneShot;
};
ZVOneShotSoundCalls ZVOneShotSoundCallsOf(SESoundManager& manager);

// Plays a sound file once. A name ending in ".wav" or ".mp3" (any case,
// longer than the ending) is loaded as it is; any other name is tried with
// ".wav" and then ".mp3" appended (the other way round with preferMp3). A
// sample that does not play is unloaded again. Both ids are kzvNoSound
// when nothing played.
void ZVPlayOneShotSoundFile(const ZVOneShotSoundCalls& calls, const UWideString& name, uint32_t category,
                            uint32_t& soundID, uint32_t& playID, bool registerOneShot, uint32_t startOffsetMs,
                            bool preferMp3);

// A scenario briefing's narration, played once by its file's name (the
// folder left to the sound folders' lookup) in the briefing's sound
// category (49): its play id, or -1 when it does not play.
inline constexpr uint32_t kzvNarrationCategory = 49;
long ZVPlayNarration(const ZVOneShotSoundCalls& calls, const UWideString& file);

// Silences the game: the music stops, the ambient sounds stop and are
// switched off (keeping only the base loop without high-quality sounds),
// and every one-shot sound stops. Each manager that does not exist is
// skipped.
void ZVStopAllSounds();

// What the end of a scenario's game needs of the interface, the network
// and the campaign progress (the program's binding is installed with the
// interface; tests give their own). Unset entries do nothing.
struct ZVEndScenarioGameCalls {
    // The interface manager's mode flag is 1.
    std::function<bool()> interfaceModeSet;
    // A network game is on: it runs, has players and is not closing.
    std::function<bool()> networkGameOn;
    // Stops the simulation's ticking (1026).
    std::function<void()> stopSimulation;
    std::function<void(uint32_t id, uintptr_t value1, uintptr_t value2)> postToInterface;
    // True when the profile's progress record for the campaign reads (no
    // record yet reads as an empty one); the win is then written.
    std::function<bool(const UWideString& profile, const UWideString& campaign, int32_t number)> loadProgress;
    std::function<void(const UWideString& profile, const UWideString& campaign, const UWideString& scenario,
                       int32_t number)>
        writeProgress;
    // The interface's ordinary end of a game.
    std::function<void()> endOrdinaryGame;
};
ZVEndScenarioGameCalls& ZVGetEndScenarioGameCalls();

class ZVGameOptions;
// A scenario's game has ended with the result: a network game stops its
// simulation and pauses the interface (1041, 1063); a campaign scenario
// records a win (result 1) in the profile's progress when that reads and
// shows the result (1050); any other game ends as an ordinary one.
void ZVEndScenarioGame(const ZVGameOptions& options, const UWideString& profile, int32_t result);

// The plain nodes' tasks (each reports success):
// 42 the unit classes from the unit-object table, with the goal kinds and
// hooks they need (ZVStartup.cpp);
bool ZVTaskLoadUnitClasses(ZVStartupNode* node);
// The goal kinds a game makes, each registered with the goal factory. The
// unit classes' behaviour scripts find a
// goal kind's conditions only through the factory, so this comes before
// the classes are read: a kind registered after has no conditions of its
// own in the scripts (a unit given such a goal never sees its rules).
void ZVRegisterUnitGoals();
// 43 the graphic objects grouped by effect kind;
bool ZVTaskInitEffects(ZVStartupNode* node);
// 45 the memory pools sized: the sound instances' pool of a running sound
// manager (512 a block, ten blocks at once); the program's other objects
// come from the allocator;
bool ZVTaskInitMemoryPools(ZVStartupNode* node);
// 46 the civilisations' specialisation set-up (the players keep no
// specialisation list of their own yet: nothing to prepare);
bool ZVTaskInitCivilizationSpecialization(ZVStartupNode* node);
// 47 the simulation's physical models and the sight rings (ZVStartup.cpp);
bool ZVTaskAllocatePhysicalModels(ZVStartupNode* node);
// 49 the program's version number from the data checksum;
bool ZVTaskComputeVersionNumber(ZVStartupNode* node);
// 50 the media each technology effect needs.
bool ZVTaskCreateTechEffectPreLoadTable(ZVStartupNode* node);
