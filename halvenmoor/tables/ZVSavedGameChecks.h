#pragma once
// The checks a saved game or scenario passes before anything of it is
// loaded: the format version, the chunk list of its header (bounded by the
// bytes the body still holds), and a walk over its chunks.

#include <cstdint>
#include <vector>

#include "corvane/util/UWideString.h"

class FSFile;

// The bytes a file still holds after its position (files whose length is
// unknown: no bound).
uint64_t ZVBytesLeft(FSFile& file);
// A count or index in a saved record beyond what the record can hold.
inline constexpr long kzvRecordOutOfRange = 10;

// The format this program writes.
inline constexpr uint32_t kzvSaveVersionMajor = 2;
// 2.23: player tribute and the unit combat block; 2.24: unit movement; 2.25:
// the unit economy block; 2.26: a move goal's group path state; 2.27: the
// zone manager's zones; 2.28: the world's effect managers (the units' terrain
// effects and the running visual effects), its voting record and unit order;
// 2.29: a full unit's rocking and bobbing phases and the players' moving
// groups; 2.30: an attack goal's destination, a unit's next idle
// evaluation, the players' herds and towns; 2.31: the players' chosen
// recipients of custom-target chat; 2.32: the scenario manager's texts (its
// briefing); 2.33: the players' further values (the default behaviour, the
// special-unit limit, the damage taken by player, the class templates and
// the values carried for the computer player and the slot) and the full
// units' timed modifiers; 2.42: the full units' commanded modes (the house
// mode, the special mode and the working mode); 2.43: the full units'
// turret yaws; 2.44: the full units' completion times and gate-site marks;
// 2.45: the full units' activity codes and places held at simple resources;
// 2.46: the forests' next times for creatures; 2.47: the computer players'
// records, the scenario texts as named fields with the objectives, and the
// scenario manager's elements; 2.48: the zones with their shapes, the
// computer players' training requests, and the world's gatherer counts and
// rubble amounts by unit id; 2.49: the computer players' combat and
// exploration records and their economy (the resource, civilisation, build
// and research managers and the resource centres), and the running
// calamities; 2.50: the computer players' personnel, attack commanders
// (their attack groups with the sub-groups and their members), wall managers
// and special-powers managers, the scenario manager's game-over state, the
// contagion groups of the running calamities, the full units' affliction
// flags and the players' vision modes; 2.51: the world's wind, the full
// units' countdown factor, banzai mark, meteorology count and weather
// factor, their remembered unreachable targets and their herd family (an
// animal's mother and young) with its wander, growth and birth timers, the
// kind fields of the camouflage and unit-based timer zones, the route
// searches and defensive modes of the computer players' attack sub-groups
// with their statistics and four shared cast timers, the land attack
// sub-groups' own record (transport locations and state, crossing, landing
// and attack points, bad unload points, wall re-check time), and the
// transport sub-groups' link (the carried land sub-group's id and the
// carriage's status), the casters' analyzers' scores, aims, target
// units and rejected marks, the towns' roads waiting and under way, a
// gather goal's gone resource (its id, class, tile and place; for a full
// unit, an animal, also its owner, hit points, amount, heading and model
// place) with the goal's gathering and waiting flags, the path
// sub-sectors as play numbered them (each tile's sub-sector id, each one's
// sector, kind, continent, path area, centre, neighbours and corner links,
// the free ids, the sectors waiting for their repair and the repair's next
// step) and the path areas they name (each tile's area id, each area's
// continent, kind, blocking unit, groups, cell bounds and sectors, the
// continents' and sectors' area ids, the next and free ids, the group
// counts) and every registered area's serial (by kind and key) with the
// next serial, the full
// units' scenario switches (hidden, placed by the scenario and
// scenario-controlled) with their remembered positions, the players'
// class changes of the direct-unit-class calamities and of the
// civilisation attributes (with the population bonus and upgrade offset),
// and the computer players' own-action units and new units, and a
// defence commander's aid package whose town has no tiles, kept whole
// (its mark 2) until its next tick; 2.52: an unload goal's tile its
// passengers walk on to; 2.53: the players' arrival exceptions (the listed
// units whose departure has run, the bodies still in the world, and those
// whose keep-in-game mark a recount would not give); 2.54: a herd's region
// (the tiles its members stood on when it was last set) and the players'
// team players; 2.55: the players' improvements bought before their items
// were held, with the units they go to; 2.56: the time a computer player's
// gathering attack sub-group stops waiting for its members; 2.57: the
// players' queued unit state changes (with the orders given with them);
// 2.58: a computer player's commisar member's next ally search time; 2.59:
// an aircraft's drop counter, boarded flag, crash spin rate and bomb bay
// countdown; 2.60: the power units' wonder countdown starts (carried in a
// word every full unit already saved; an older game's wonders start theirs at
// the load); 2.61: a computer player's shore tiles (its dock sites), as
// they were found when its game began, and a gather goal's gathering and
// waiting flags once its resource has left it; 2.62: the building that
// makes the item of a player's improvement aim (an older game's aims take
// the first of the player's units making their items); 2.63: the path
// manager's request history, its repeat counts and the times of its next
// history and stuck passes, with its next route request id (an older
// game's passes start again at the load); 2.64: the full units' active
// byte (an older game's units are all active); 2.65: the full units'
// mounted byte and the players' unit class of interest (an older game's
// units are not mounted and its players have none); 2.66: the map
// analysis's forests as felled trees left them, with the shore values they
// lowered (an older game's forests are found anew from the trees at the
// load); 2.67: the units' tile searches suspended in the path manager's
// queue, as their machines stood (an older game's units ask for theirs
// again at the load); 2.68: a water unit's suspended search with its sea
// rules (an older game's water units ask for theirs again); 2.69: a
// campaign game's choice of the campaign screens (an older campaign game
// keeps the screens' choice as it stands); 2.70: the full units' marks and
// counts of the one-time area calamities, with the two status bits those
// set (an older game's units carry none); 2.71: a unit's order to board the
// unit it walks beside once it arrives (no older game holds one); 2.72: the
// towns' road searches suspended in the path manager's queue, with their
// requests, and the towns' roads under way kept as such, the route searches
// over the path sub-sectors suspended in their queue (a unit's, and a land
// attack sub-group's request with its planner) and the id of the request a
// land sub-group waits for (an older game's towns, units and sub-groups ask
// for those searches again); 2.73: every attack sub-group's measured
// position with its expiry (an older game's sea and air sub-groups measure
// theirs again at once); 2.74: whether each player was defeated or left
// the game, and its elimination time (an older game's players load as still
// playing).
inline constexpr uint32_t kzvSaveVersionMinor = 74;

// The minor version saves are written with: kzvSaveVersionMinor, except
// while a ZVOlderSaveFormat lives. Every object then writes the fields of
// that version only, as a program of that version wrote them; the tests of
// the conversion make their older saved games so.
uint32_t ZVGetSaveWriterMinor();

class ZVOlderSaveFormat {
public:
    // A minor above the current one writes the current format.
    explicit ZVOlderSaveFormat(uint32_t minor);
    ZVOlderSaveFormat(const ZVOlderSaveFormat&) = delete;
    ZVOlderSaveFormat& operator=(const ZVOlderSaveFormat&) = delete;
    ~ZVOlderSaveFormat();

private:
    uint32_t mPrevious;
};

// The chunks of a saved game, by the tag of the object each holds.
enum ZVChunkID : uint32_t {
    kzvcidInvalid = 0,
    kzvcidChecksum = 1,
    kzvcidRandomMapSeed = 2,
    kzvcidCamera = 3,
    kzvcidMap = 4,
    kzvcidPlayers = 5,
    kzvcidScenarioManager = 6,
    kzvcidWorld = 7,
    kzvcidMultiplayer = 8,
    kzvcidUnitUpgrades = 9,
    kzvcidEffects = 10,
    kzvcidCalamityList = 11,
    kzvcidEnvironment = 12,
    kzvcidZones = 13,
};

// The most chunks a header may list.
inline constexpr uint32_t kzvMaxSavedChunks = 64;

// String ids of the load and save messages.
inline constexpr long kzvslCannotOpen = 7152;
inline constexpr long kzvslSaveGameInvalid = 7153;
inline constexpr long kzvslSaveGameTooNew = 7154;
inline constexpr long kzvslInvalidChunk = 7156;
inline constexpr long kzvslChunkMissingOrRepeated = 7157;

// True for a name from outside (a file, a message) that may name a file:
// one component of at most 64 bytes, without "\\", "/", ":" or "..".
bool ZVIsPlainFileName(const UWideString& name);

// True when the name, case ignored, ends in ".scn".
bool ZVIsScenarioFileName(const UWideString& name);

// The header's own version rule: 9 for major 0 and for major 1 below minor
// 182, else 0.
long ZVCheckHeaderVersion(uint32_t major, uint32_t minor);
// 0, or kzvslSaveGameTooNew for a version above this program's.
long ZVCheckVersionNotNewer(uint32_t major, uint32_t minor);

// A header's chunk list: 0, kzvslInvalidChunk when id 0 occurs, or
// kzvslChunkMissingOrRepeated unless each of 1-7, 10 and 11 occurs once.
long ZVCheckChunkList(const std::vector<uint32_t>& ids);
// True for the tags a saved game's chunk may carry (1-8, 10-13).
bool ZVIsLoadableChunkTag(uint32_t tag);

// Reads K and the K ids from the file: 9 when K is above the limit or the
// ids need more than bytesLeft bytes (nothing is allocated for them), the
// file's result when a read fails. ids is filled as they are read.
long ZVReadChunkIdList(FSFile& file, uint64_t bytesLeft, std::vector<uint32_t>& ids);

// Reads the header and skips the data of count chunks: 0, 3 when a header
// cannot be read, 14 for a stored size above 0x7FFFFFFF, or the skip's result.
long ZVSkipSavedChunks(FSFile& file, size_t count);
