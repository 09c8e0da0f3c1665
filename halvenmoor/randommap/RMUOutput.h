#pragma once
// Where the checker's messages go (standard output unless a test redirects
// it) and the location every line message carries: the full path of the
// file being read and the number of its current line.

#include <cstdint>
#include <cstdio>
#include <string>
#include <vector>

extern FILE* gRMUOutput;

// When set, every message becomes one entry of this list instead of going to
// gRMUOutput (the generator keeps the messages of a script it reads).
extern std::vector<std::string>* gRMUMessageList;
// Messages given since the count was last cleared, wherever they went.
extern size_t gRMUMessageCount;

extern std::vector<std::string> gFileNameStack;
extern std::vector<int32_t> gLineNumberStack;

// "<file> (<line>) : " followed by the formatted text.
void RMULineMessage(const char* format, ...) __attribute__((format(printf, 1, 2)));
// The formatted text alone.
void RMUPrint(const char* format, ...) __attribute__((format(printf, 1, 2)));
// The current file's full path ("" when none is open) and line number.
const char* RMUCurrentFile();
int32_t RMUCurrentLine();
