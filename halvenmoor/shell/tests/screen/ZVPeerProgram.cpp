/*
 * Checks a peer's arguments and environment, then runs the staged program beside two threads, one
 * for the script and one for focus, and writes the outcome once the run returns.
 */
#include "ZVPeerProgram.h"

#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <thread>

#include "ScreenHands.h"

namespace screenhands {

const char* PeerProgramFolder(int argc, const char* usage)
{
    if (argc != 3) {
        std::fprintf(stderr, "usage: %s\n", usage);
        return nullptr;
    }
    const char* game = std::getenv("CORVANE_GAME_DIR");
    if (game == nullptr || std::getenv("DISPLAY") == nullptr) return nullptr;
    // The final 0 keeps a value already set in the environment.
    setenv("CORVANE_D3D_ADAPTER", "cursor=none", 0);
    return game;
}

int RunPeer(const char* game, const char* resultFile, int seconds, std::atomic<bool>& keepFocus,
            const std::function<void()>& script, const std::vector<std::string>& reached, const std::string& failure)
{
    std::atomic<bool> stop{false};
    std::thread focus([&] {
        Player hands;
        while (!stop) {
            // Read anew every 250 ms, so a script can hand focus over mid-run.
            if (keepFocus) hands.Focus();
            Sleep(250);
        }
    });
    std::thread driver(script);
    const int result = RunStagedProgram(game, "", seconds, stop, driver, {&focus});
    std::ofstream out(resultFile);
    // Both are references, so what the script added during the run shows here.
    for (const std::string& line : reached) out << line << "\n";
    if (!failure.empty()) out << "failed: " << failure << "\n";
    return failure.empty() ? result : 1;
}

} // namespace screenhands
