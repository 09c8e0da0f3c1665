#pragma once
// The shader source preprocessor: text macros ("#define NAME VALUE"),
// include-once files ("#include "name"") and one-level conditional blocks
// ("#if SYMBOL < <= == >= > NUMBER", "#else", "#endif") over symbols the loader
// gives. Words are split at space, tab, CR, LF, NUL, ".", "-", "_" and ",";
// each word is replaced through the macro table until it is no macro name
// (a chain stops at its first repeated name). Directives and their operands
// leave no output except the separator that follows a directive keyword.
//
// The tables (keywords, macros, symbols, included files) are shared by the
// whole run, the main file and its includes; the main file is not entered as
// included. A missing or unreadable file gives no output; so does a word or
// include name over 1,023 characters, which ends the whole run.

#include <cstdint>
#include <utility>
#include <vector>

#include "corvane/util/UWideString.h"

class FSPath;

using DX8ShaderSymbols = std::vector<std::pair<UWideString, uint32_t>>;

// The processed text of the file found through the path (no terminating
// zero); empty for a missing file, an empty file or a refused run.
void PreprocessShaderSource(const UWideString& file, const DX8ShaderSymbols& symbols, FSPath& path,
                            std::vector<char>& output);
