#pragma once
// The game state the shell assembles a game in: what a game starts from
// (ZVGameStartState), made from the game options, a recorded game's start or
// a saved game. The one instance is gGameState.

#include <cstdint>

#include "corvane/util/UWideString.h"
#include "halvenmoor/world/ZVGameStartState.h"

class FSFileSpec;
class URandomIntegers;

class ZVGameState : public ZVGameStartState {
public:
    // Assembles a game from the options (see the .cpp): true, or false with
    // the text to show in error (what was made so far stays for Clear).
    bool StartGame(const ZVGameOptions& options, UWideString& error);
    // A recorded game's start: its starting state, its players controlled
    // from the recorded slots (false with the text when it cannot start).
    bool StartRecordedGame(FSFileSpec& file, UWideString& error);
    // Gives every entry on team 5 (random) a team 1 to 4.
    static void AssignRandomTeams(ZVGameOptions& options, URandomIntegers& random);
    // Gives random civilisations for the epoch; false when the epoch offers
    // none to draw from.
    static bool AssignRandomCivilizations(int32_t epoch, URandomIntegers& random, ZVGameOptions& options);
};

// Named seams of a game start for subsystems that come later.
struct ZVGameStartSeams {
    // The random map for the players (not flagged), the local player's place
    // among them, the type's name and the seed: 0 and the start position
    // the map reports, or an error. Unset: the map stays flat.
    long (*generateRandomMap)(ZVGameState&, const UWideString& mapType, uint32_t seed, GE3DPoint& start) = nullptr;
    // The random seed held by the user interface (unset: the world's).
    uint32_t (*getRandomSeed)() = nullptr;
    // The campaign code: given "Campaigns\" + a campaign's name + ".vkd", 0
    // and the name on the data path of the archive that holds the campaign's
    // scenarios. Unset: no campaign can be played.
    long (*openCampaignScenario)(const UWideString& campaignFile, UWideString& archiveName) = nullptr;
    // Empties the in-game form's message line (line 0), which still holds
    // what the last game wrote there. Unset: there is no in-game form.
    void (*clearMessageLine)() = nullptr;
};
ZVGameStartSeams& ZVGetGameStartSeams();

// The scenario editor's own game: the options reset for a new game from the
// starting epoch 5, slot 0 the local human player named by string 20552 and
// slots 1 to 15 named by string 30241 (each with its slot's colour and the
// default civilisation). The slots past the first stay open, so a random map
// gives them no town: the editor's world fills them with computer players.
void ZVSetEditorGameOptions(ZVGameOptions& options);
// Whether the world about to start is the scenario editor's (the interface
// manager's editor flag): its every empty slot up to 16 then holds a computer
// player, whether the world is new or a scenario loaded into the editor.
bool ZVIsEditorWorldStarting();

extern ZVGameState gGameState;
// The game variant of the game that starts or was loaded last.
extern int32_t gGameVariant;
