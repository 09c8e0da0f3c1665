#pragma once
// The HUD's part of real play on screen: the views of the local player's
// tech tree and selection, the help texts' services, the targeting modes'
// scene, the minimap's source and camera action, the attribute icons, and
// the in-game form's panels (the command buttons of the selection's first
// unit and the status box's attribute rows). The panels also write what a
// player sees change to the play trace: the selection's size, where the
// selection stands and where the camera looks.

#include <cstdint>

#include "halvenmoor/hud/ZVUIMainGameTargeting.h"

class ZVACalamity;
struct ZVUICalamityChoice;
class ZVComplexUnit;
class ZVUserInterface;

// After ZVInstallPlayWiring (the in-game form and the click scene exist).
void ZVInstallPlayWiringHUD(ZVUserInterface& ui);
// Before the interface goes away.
void ZVRemovePlayWiringHUD();

// The world's answers the in-game form's calamity action asks before it
// casts: the class of a caster that still lives, the height of a map tile.
// Installed on the form's action with the HUD; read under the caller's lock.
void ZVInstallCalamityCastWiring(ZVACalamity& cast);

// What a technology of the local player's tree casts and who casts it (the
// in-game form's calamity choice): the calamity class, and the living
// members of the local selection able to use the technology, in selection
// order (the node lists their class, or their class values hold it in an
// ability slot); none for a power of the player's own. False when the
// technology names no calamity. Read under the caller's world lock.
bool ZVPlayCalamityChoice(int32_t technology, ZVUICalamityChoice& out);

// The running game's answers to the targeting modes (the scene the HUD's
// wiring installs): they read the world, under the caller's read lock.
ZVTargetingScene& ZVPlayTargetingScene();

// The sounds the players' code and the game messages play for the local
// player (research done, a technology's sound, another player's chat line,
// a refused order) come from the sound table, once each. Only sounds: what
// the simulation decides never depends on them. Installed with the HUD;
// removed with it (then nothing plays).
void ZVInstallLocalPlayerSounds();
void ZVRemoveLocalPlayerSounds();

// What a garrison click of the unit on the holder would do (the targeting
// modes' answer): the holder must be the unit's owner's, alive and built,
// and take the unit in by the test of the order the click sends: the
// garrison order for the local civilisation's garrison building
// (garrisonClass set), the load order for any other holder. Full when the
// unit would not fit in the room left.
ZVGarrisonVerdict ZVPlayGarrisonVerdict(const ZVComplexUnit& unit, const ZVComplexUnit& holder, bool& garrisonClass);
