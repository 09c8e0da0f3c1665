#pragma once
// The effects and sound of real play: the caches of effect classes and
// sound definitions, the music thread, the ambient sound, the game's
// effect layers over the rasterizer (the visible area and the batches made
// in each frame's copy step, the layers drawn with the world camera) and
// the menu scenes' services, drawer and model painter.

#include <cstdint>
#include <vector>

#include "corvane/util/UWideString.h"

class GE3DPoint;
class RTSUnitDescriptor;
class ZVComplexUnit;
class ZVEventEffectSink;
class ZVUnit;
class ZVUserInterface;
struct ZVEffectAttachment;
struct ZVEventCall;

// The caches of effect classes and sound definitions and the menu scenes'
// services and drawer: at screen start-up, once the display is active and
// before the forms (and their scenes) are made. They are given back at
// the program's end, after the forms.
void ZVInstallEffectClassesAndScenes();
// After the graphics thread and the interface exist (the play wiring): the
// music, the ambient sound and the game's effect layers.
void ZVInstallEffectsAndSound(ZVUserInterface& ui);
// Ends the music thread, stops the ambient sound and takes the layers'
// services out.
void ZVRemoveEffectsAndSound();

// What the local player hears of the world's sounds: nothing on a tile it
// does not see now (every tile while the map is revealed). The effects and
// sound install it and take it out, with the view the sounds are placed in.
void ZVInstallLocalSoundSight();
void ZVRemoveLocalSoundSight();

// Gives the music choice the local player's level and stage (its technology
// tree's civilisation and current epoch); nothing without a local player.
void ZVUpdateMusicProgress();

// Starts an effect class of the data ("effects\NAME.edf") at a point of the
// world's effect manager, its media loaded; the effect id, or 0xFFFFFFFF
// when there is no class or no manager.
uint32_t ZVStartWorldEffect(const UWideString& name, const GE3DPoint& at);
// The same with a scale, a time scale and the units it belongs to.
uint32_t ZVStartWorldEffect(const UWideString& name, const GE3DPoint& at, float scale, float timeScale,
                            const ZVEffectAttachment& units);
// A class started at its source unit's attachment point (the unit found by
// id in the world); the id, or 0xFFFFFFFF.
uint32_t ZVStartUnitEffect(const UWideString& name, float scale, float timeScale, const ZVEffectAttachment& units);

// What the units' impact and event effects and sounds go through: a
// descriptor's effect attachment started at a point (the signature of the
// unit classes' effect hook), on a unit (at the other unit instead when
// atOther; -1 when nothing was made), and a sound attachment or a named
// sound definition played once through the engine (0xFFFFFFFF: none).
void ZVFXCreateEffectAt(const RTSUnitDescriptor& descriptor, uint32_t attachment, const GE3DPoint& point);
int32_t ZVFXCreateUnitEffect(const RTSUnitDescriptor& descriptor, uint32_t attachment, ZVUnit& unit, ZVUnit* other,
                             float size, float timeFactor, bool atOther);
void ZVFXPlaySoundAt(const RTSUnitDescriptor& descriptor, uint32_t attachment, const GE3DPoint& point);
uint32_t ZVFXPlaySound(const UWideString& name);
// The unit events' sink over the two above (owner-only sounds only for the
// local player's units).
ZVEventEffectSink& ZVGetFXEventEffectSink();

// The units' event service of the game on screen: a full unit's event
// shows its descriptor's effects and plays its sounds through the sink
// above; the effect ids of a kept event come back for the unit's entry (an
// event the unit keeps already makes nothing new). The standing effects
// (events 6 and 29) are also noted apart, by unit, so that a change of
// detail level can make them again. Nothing here is read by the
// simulation: its choices come from a generator of the effects' own.
std::vector<uint32_t> ZVFXCreateUnitEvent(ZVUnit& unit, const ZVEventCall& call);
// The cues of an animation frame (event 0 with the frame): the effects and
// sounds the unit's descriptor ties to the frame, shown and heard through
// the units' event service; nothing is kept on the unit. A looping sound
// among them stays on the unit while later frames play it again, until a
// one-shot frame sound, a hold that stops it or a change of animation ends
// it.
void ZVFXFrameEvent(ZVComplexUnit& unit, uint32_t frame);
// What a unit's change of animation brings for eye and ear: its looping
// sound ends; starting to move, to fly or to dive plays the movement events
// (13 flying, 14 on land or water, 15 diving), whose looping sounds go on
// until the next change; and a new frame that is not held plays its cues.
void ZVFXAnimationChanged(ZVComplexUnit& unit, int32_t oldKind, int32_t newKind, uint32_t oldFrame, uint32_t newFrame,
                          bool holding);
// The units' animation hooks of the game on screen (frame cues, changes of
// animation, the looping sounds' stops, view test and placing), installed
// with the effects and sound and taken out with them. None of them changes
// what the simulation reads.
void ZVInstallUnitAnimationHooks();
void ZVRemoveUnitAnimationHooks();
// A new detail level: every unit's standing effects go (events 29, then 6)
// and are made again (6, then 29); the units keep their entries and use
// counts, which name the new effects.
void ZVFXRebuildStandingUnitEffects();

// The in-game form's pointer change: the pointer, then its cursor effect at
// that scale in the world's effect manager (the form's setMousePointer).
void ZVSetGameMousePointer(uint32_t pointer, float scale);
// The pointer record the in-game form asked for last (0 before any): the
// record stands whether or not the pointer table draws a picture for it.
uint32_t ZVGetGameMousePointer();

// The tiles of the last frame's visible area (the terrain's visible region,
// or the tiles around the camera's ground point until the terrain has one);
// false when there is none (no game, or a camera that does not look down).
bool ZVGetWorldEffectArea(int32_t& x0, int32_t& y0, int32_t& x1, int32_t& y1);

// What the game's effect layers drew (instances filed in the last frame's
// batches, quads and models handed to the rasterizer since start-up).
uint32_t ZVGetWorldEffectsInLastFrame();
uint32_t ZVGetWorldEffectDraws();
