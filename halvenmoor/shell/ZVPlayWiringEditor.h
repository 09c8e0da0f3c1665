#pragma once
// The lists the trigger page of the scenario editor offers, filled from the
// loaded tables and the data folders: research and medal technologies,
// calamity classes, unit sets and the data files of a folder.

#include <cstdint>
#include <string>
#include <utility>
#include <vector>

#include "corvane/util/UWideString.h"
#include "halvenmoor/editor/ZVSETSEffect.h"

// Installs the trigger page's list hooks, and takes them out again.
void ZVInstallEditorLists();
void ZVRemoveEditorLists();

// The lists themselves (what the hooks answer), for the program and its tests.
std::vector<std::pair<uint32_t, UWideString>> ZVEditorResearchChoices();
std::vector<std::pair<uint32_t, UWideString>> ZVEditorMedalChoices();
// The technology effect's lists: 0 the civilisation powers (table index),
// 1 the counted items, 2 the technologies and epochs the editor may name.
std::vector<std::pair<uint32_t, UWideString>> ZVEditorTechnologyChoices(uint32_t list);
// The behaviour values the computer-player effect offers (those the table
// marks for the editor), with their ranges.
std::vector<ZVSETSEffect::BehaviorChoice> ZVEditorBehaviorChoices();
std::vector<std::pair<uint32_t, UWideString>> ZVEditorCalamityChoices();
std::vector<std::pair<uint32_t, UWideString>> ZVEditorUnitSetChoices();
// The files of the data folder (the archive's, then the loose ones) whose
// names end in one of the extensions (".wav" or ".wav,.mp3"), without that
// extension, in name order.
std::vector<UWideString> ZVEditorFileChoices(const char* folder, const char* extensions);
