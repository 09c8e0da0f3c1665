#pragma once
// The sound start: the sound engine over the program folder's sound
// plug-ins, its first mixer and the mixer's music conductor, the game's
// sound manager over the sound folders, and the switch of a scenario
// archive that puts the archive in front of the data and sound lookups.

#include <cstdint>

#include "halvenmoor/tables/ZVMediaManagers.h" // gSoundManager

class FSArchive;
class FSPath;
class SEMixer;

// The folder below the data folder (and below an archive's root) that
// effect sounds are played from, and its quality folders, searched first.
inline constexpr const char* kzvSoundFolder = "Sounds\\";
inline constexpr const char* kzvHighSoundFolder = "High\\";
inline constexpr const char* kzvLowSoundFolder = "Low\\";

// The channels the sound manager may use: the mixer's maximum times the
// setting's fraction, rounded, at least 8.
uint32_t ZVSoundChannelCount(uint32_t mixerMaximum, float fraction);
// The sound folders' lookup order at start: the quality folder, the other
// quality folder, "Sounds\", then the data archive (null: none).
FSPath* ZVMakeSoundPath(bool highQuality, FSArchive* dataArchive, FSArchive* scenarioArchive);

// False only when the sound engine does not start. A machine whose sound
// plug-in cannot open an audio device runs silent (true, no manager).
bool ZVInitSounds();
void ZVShutdownSound(bool normal);
// Makes a scenario or campaign archive current for data and sound lookups
// (null: none). An archive already on the data path is not added twice.
void ZVSetScenarioArchive(FSArchive* archive);
FSArchive* ZVGetScenarioArchive();
