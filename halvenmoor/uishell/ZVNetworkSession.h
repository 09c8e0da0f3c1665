#pragma once
// The user-interface thread's side of the network session: the checks of
// the names a player types (the player's and the hosted game's), the text of
// an address to join, the pause allowance of a player, and the order and
// kept selection of the list of games found on the local network.

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "corvane/util/UWideString.h"

class UResourceFile;

// The address every failed parse answers with; it is also the broadcast
// address, which therefore cannot be joined.
inline constexpr uint32_t kzvNoAddress = 0xFFFFFFFFu;

// The text of an address to join by the system's rule for dotted addresses:
// one to four parts separated by dots, each decimal, octal (leading 0) or
// hexadecimal (leading 0x); the last part fills the bytes the others left
// ("127.1" is 127.0.0.1). Whitespace ends the address. The address in host
// byte order, or kzvNoAddress.
uint32_t ZVParseDottedAddress(const std::string& text);

// The join-or-host action's name check: true when the text may be used as a
// player name (isPlayerName) or a game name; otherwise message holds the
// reason, built from the string table's texts (their ids where a text is
// missing).
bool ZVValidateSessionName(const UWideString& text, bool isPlayerName, UWideString& message,
                           const UResourceFile* strings);

// A player may pause unless out of the game; in a multiplayer session only
// while it has paused at most three times before (the fifth is refused).
bool ZVMayPauseGame(uint32_t pauseCount, bool multiplayer, bool outOfGame);

// The games list after a search: the found names in ascending order; the
// line of the name that was selected before (or -1 when it is gone or
// nothing was selected).
struct ZVGamesList {
    std::vector<UWideString> mLines;
    long mSelected = -1;
};
ZVGamesList ZVOrderGamesList(std::vector<UWideString> found, const UWideString* previousSelection);

// Replaces each "%s" of a text of the string table by the next argument
// (the texts come from a file: no other formatting is done).
UWideString ZVFillTextArguments(const UWideString& text, const std::vector<UWideString>& arguments);
