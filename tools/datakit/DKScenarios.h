#pragma once
// Scenarios: data/scenarios/NAME.toml is one scenario of the sample set,
// written as "Scenarios\FILE.scn" in the program folder's data folder. A
// scenario file is a saved game whose header carries the scenario's media
// texts, so it is made by the game itself: the data set just written is
// read as the game reads it, a new game of the source's players is set up
// on a blank map with a finished town centre for each at its place, and the
// game is saved.
//
//   file = "Ford"              one plain file name (no extension)
//   name = "..."               the scenario's name
//   instructions, hints, history = "..."   the briefing's pages
//   seed = 7                   the game's random seed
//   starting_epoch = 5
//   [[player]]  human = true|false, name = "...", town_centre = [x, y],
//               open = true|false (a computer's place that a person who
//               joins a network game takes, as a network lobby offers a
//               scenario's places beside the host's; false unless given),
//               flagged = true|false (a human's place kept for a person:
//               the file's entry is flagged; false unless given)
//   [[unit]]    name = "...", class = N, player = 0..8, position = [x, y]
//   and the elements' tables (DKScenarioTables.h)
//
// Only the first human is the local player; two to eight players.
//
// Campaigns: data/campaigns/NAME.toml describes one campaign, packed as
// "Campaigns\NAME.vkd" with its scenarios (data/campaigns/NAME/FILE.toml,
// scenario sources as above) in the listed order:
//   name = "Brasshelm"  description = "..."  required_civ = "..."
//   background = "..."  (a picture of the campaign's archive, optional)
//   [[scenario]]  file = "FILE", title = "..." (empty: the file's name)

#include <string>

// Writes every scenario of the source folder's "scenarios" folder into the
// game folder's "data\Scenarios\" (the game folder holds the data set built
// in its "data" folder). False with the reason on the first failure; no
// scenario folder is no failure.
bool DKWriteScenarios(const std::string& sourceFolder, const std::string& gameFolder, std::string& error);
