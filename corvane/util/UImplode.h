#pragma once
// The implode/explode codec: a sliding-window coder with fixed prefix codes,
// used inside "PK01" blocks (UDataCompression).
//
// Stream: byte 0 is the literal mode (0 plain, 1 coded), byte 1 the dictionary
// code k (4, 5 or 6: a window of 64 << k bytes), then a bit stream read from the
// least significant bit of each byte upward, ending with the end item.
//
// Both directions work through caller-supplied reader and writer functions and
// a caller-supplied work area, and allocate nothing.

// Delivers up to *size bytes of input into buffer and returns how many it
// placed; 0 at the end of the input.
using UCodecReader = unsigned int (*)(char* buffer, unsigned int* size, void* parameter);
// Receives the next *size bytes of output.
using UCodecWriter = void (*)(char* buffer, unsigned int* size, void* parameter);

// Result codes of implode and explode.
inline constexpr unsigned int kuicOK = 0;
inline constexpr unsigned int kuicBadDictionary = 1;  // dictionary size or code not accepted
inline constexpr unsigned int kuicBadLiteralMode = 2; // literal mode not accepted
inline constexpr unsigned int kuicShortInput = 3;     // first read gave fewer than 5 bytes
inline constexpr unsigned int kuicBadStream = 4;      // stream ended before its end item

// Literal modes.
inline constexpr unsigned int kuicPlainLiterals = 0;
inline constexpr unsigned int kuicCodedLiterals = 1;

// Sizes of the work areas the caller supplies (any alignment); the caller
// clears them to zeros before each call.
inline constexpr unsigned int kuicImplodeWorkSize = 320 * 1024;
inline constexpr unsigned int kuicExplodeWorkSize = 12 * 1024;

// Compresses everything the reader delivers. dictionarySize is 1024, 2048 or
// 4096; literalMode is kuicPlainLiterals or kuicCodedLiterals.
unsigned int implode(UCodecReader reader, UCodecWriter writer, char* workArea, void* parameter,
                     unsigned int literalMode, unsigned int dictionarySize);

// Decompresses one stream.
unsigned int explode(UCodecReader reader, UCodecWriter writer, char* workArea, void* parameter);
