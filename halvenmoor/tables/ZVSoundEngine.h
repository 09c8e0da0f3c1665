#pragma once
// The game's sound manager: made by the sound start over the sound folders,
// null while there is none (headless, or no audio device).

class SESoundManager;

extern SESoundManager* gSoundManager;
