#pragma once
// The managers every drawing and sounding part loads its media from: the
// chosen screen's texture manager (defined with the game's other globals,
// halvenmoor/shell/ZVGlobals.cpp) and the game's sound manager (defined with
// the media that play through it, ZVMedia.cpp). Both stay null until the
// display start and the sound start make them (a game without a display or
// sound keeps them null); every reader tests them first. The model manager
// is the engine's own (GEModelManager.h).

class GETextureManager;
class SESoundManager;

extern GETextureManager* gTextureManager;
extern SESoundManager* gSoundManager;
