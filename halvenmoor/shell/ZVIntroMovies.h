#pragma once
// The intro movies, played full screen on the main thread before the front
// end, and the switch to the game's video mode after them; the mouse
// pointer of the game by its table record.

#include <functional>
#include <string>
#include <vector>

class FSFileSpec;

// The intro movies in playing order.
const std::vector<std::string>& ZVGetIntroMovieNames();
// The thread message a movie posts on its events.
inline constexpr unsigned long kzvMovieEventMessage = 1053;

// What ends a movie early, asked once a frame (the keyboard's Escape and
// Space, the first mouse button); replaceable for tests.
extern std::function<bool()> gIntroMovieSkipPressed;

// Whether this start plays the intro movies: the command line allows them,
// and they have not played before or the settings ask for them every start.
bool ZVIntroMoviesWanted(bool commandLineAllows, bool seenBefore, bool everyStart);

// Plays the intro movies unless skip (each one that is missing or cannot be
// made is passed over), then clears the screen and switches to the
// configured game mode. Returns how many movies played.
int ZVPlayIntroMovies(bool skip);

// Plays one movie full screen on the calling thread until it ends or is
// skipped (the interface's drawing must be paused meanwhile), then clears
// the screen. The thread's message queue is left alone. False when the
// movie cannot be made or played.
bool ZVPlayMovieFile(const FSFileSpec& file);

// Shows the mouse pointer of record n of the pointer table (nothing for a
// record that is not registered).
void ZVSetMousePointer(unsigned long n);
