#pragma once
// The random map of a new game: the game start's map seam filled with the
// random-map driver over the types found at start-up. The map is made for
// the game state's players (the neutral player first), its size and type
// from the game's options and the game's seed, so every machine of a game
// makes the same map. The two pseudo map types ("Random", "Tourney") are
// drawn to a real type the same way on every machine.

#include <cstdint>
#include <functional>
#include <string>

#include "corvane/util/UWideString.h"

class UResourceFile;

// The texts that name the two pseudo map types, and the string id of the
// type a tourney draw may fall back to.
inline constexpr long kzvRandomMapTypeText = 27007;
inline constexpr long kzvTourneyMapTypeText = 27019;
inline constexpr int32_t kzvPlainMapTypeStringID = 27001;

// The real map type a game of this map-type name is made with: "Random"
// (or its text) draws among all real types, "Tourney" among the tourney
// types (falling back by a second draw to the type of string 27001), the
// same draws on every machine; any other name stands as given.
UWideString ZVResolveMapType(const UWideString& name, const UWideString& randomText, const UWideString& tourneyText);

// How the seam makes its maps.
struct ZVRandomMapStartOptions {
    // The string table whose texts also name the pseudo map types (none:
    // only the types' own names do).
    const UResourceFile* mStrings = nullptr;
    // The options the map is made from: the world's, read under their lock
    // (the program, where the lobby may still write them), or the game
    // state's own copy.
    bool mWorldOptionsUnderLock = false;
    // One line for each map made (type and units placed) or failed.
    std::function<void(const std::string&)> mTrace;
};

// Fills the seam (the program's start and the test programs call it once
// the random-map types are known).
void ZVInstallRandomMapStart(const ZVRandomMapStartOptions& options = {});
