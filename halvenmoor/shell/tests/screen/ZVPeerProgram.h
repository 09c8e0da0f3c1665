#pragma once
// The start and the run every peer program shares (the LAN peer, the
// online peer): two programs of the game on one display, each played by a
// script of SDL input in a thread of its own.

#include <atomic>
#include <functional>
#include <string>
#include <vector>

namespace screenhands {

// The program folder (CORVANE_GAME_DIR) for a peer called with a role and
// a result file; null, with the usage written to standard error when the
// arguments are not two, when no folder or no display is named. The two
// peers share one display and so one system pointer: each moves its own by
// the relative motion its hands send.
const char* PeerProgramFolder(int argc, const char* usage);

// Runs the staged program with the script in a thread of its own, for some
// seconds at most. Only one of the two windows has the display's focus, and
// an inactive program holds its interface: while keepFocus is set the
// program's window is told it has the focus again and again. The result
// file then gets the steps reached, a line a step, and "failed: ..." for
// the failure, if any. The exit status: the program's, or 1 when a step
// failed.
int RunPeer(const char* game, const char* resultFile, int seconds, std::atomic<bool>& keepFocus,
            const std::function<void()>& script, const std::vector<std::string>& reached, const std::string& failure);

} // namespace screenhands
