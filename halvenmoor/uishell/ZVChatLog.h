#pragma once
// The chat line record that travels with the interface's chat post, and the
// log of the newest lines that the chat-history screen shows.

#include <cstdint>
#include <vector>

#include "corvane/util/UWideString.h"

inline constexpr int32_t kzvChatKindDialogue = 1;
inline constexpr int32_t kzvChatKindNotLogged = 2;
inline constexpr size_t kzvChatLogLimit = 40;

struct ZVChatLine {
    float mColor[3] = {1.0f, 1.0f, 1.0f};
    UWideString mSender;
    UWideString mSecondText;
    UWideString mText;
    int32_t mKind = 0;
    uint32_t mDisplayTime = 0; // milliseconds
    int32_t mExtra = 0;
};

// Appends a copy; the oldest lines beyond the limit are dropped. Any thread.
void ZVChatLogAdd(const ZVChatLine& line);
// The logged lines, oldest first.
std::vector<ZVChatLine> ZVChatLogGet();
void ZVChatLogClear();
