#pragma once
// What both ends of a file transfer check in the start message: the file's
// name is a bounded base name of letters, digits, '.', '_', '-' and spaces,
// with no "..", no separators and nothing that names another folder, so a
// receiver can only ever write inside its own transfer folder.

#include <cstdint>

#include "corvane/util/UWideString.h"

// Transfer status ids.
inline constexpr uint8_t knexsStarted = 0;
inline constexpr uint8_t knexsProgress = 1;
inline constexpr uint8_t knexsComplete = 2;
inline constexpr uint8_t knexsClientFailed = 3;
inline constexpr uint8_t knexsHostFailed = 4;
// Transfer message ids.
inline constexpr uint8_t knexmStart = 0;
inline constexpr uint8_t knexmChunk = 1;
inline constexpr uint8_t knexmEnd = 2;
inline constexpr uint8_t knexmAbort = 3;
inline constexpr uint8_t knexmConnectionClosed = 4;

inline constexpr uint32_t kneMaxTransferNameLength = 64;

bool NEIsSafeTransferName(const char* name, uint32_t length);
// The start data: u32 transfer id, u32 tag, the name and its zero byte, all
// inside the chunk's data size. False for anything else.
bool NEParseTransferStart(const unsigned char* data, uint32_t size, uint32_t& outXferID, uint32_t& outTag,
                          UWideString& outName);
