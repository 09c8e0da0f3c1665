#pragma once
// What the computer players read of the game: its options, the simulation's
// clock and its generator (installed with a game's session).

class ZVWorld;
class ZVWorldExecution;

void ZVInstallComputerPlayerServices(ZVWorld& world);
void ZVRemoveComputerPlayerServices();

// The message execution asks the scheduler whether a player is an active
// computer player, and a resignation switches it off; the combat reports
// make the computer players attack.
void ZVInstallComputerPlayerExecution(ZVWorldExecution& execution);

// The program on screen asks its user whether a computer player that has
// lost most of its people may resign, and sends the answer to every machine.
void ZVInstallComputerPlayerQuestions();
void ZVRemoveComputerPlayerQuestions();
