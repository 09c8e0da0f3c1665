#pragma once
// Measuring text for wrapping and sizing, one character at a time with the
// font in question.
#include <vector>

#include "corvane/graphics/GE2DPoint.h"
#include "corvane/graphics/GERectangle.h"
#include "corvane/ui/UITOLine.h"
#include "corvane/util/UWideString.h"

class UIFont;

// The number of leading characters that form the first line.
unsigned long UIGetStringCutOffIndex(const UWideString& text, UIFont* font, unsigned long width, bool breakAtSpaces,
                                     bool breakAtNewlines);
// True when the pieces do not fit on one line; piece and character then name
// where the next line begins.
bool UIGetStringCutOffIndex(const UITOLine& line, unsigned long& piece, unsigned long& character, unsigned long width,
                            bool breakAtSpaces, bool breakAtNewlines);
// The same over a run of pieces.
bool UIGetPiecesCutOffIndex(const UITOPiece* pieces, size_t count, unsigned long& piece, unsigned long& character,
                            unsigned long width, bool breakAtSpaces, bool breakAtNewlines);
void UICreateMultilineTextFromString(const UWideString& text, UIFont* font, unsigned long width,
                                     std::vector<UWideString>& lines);
unsigned long UIGetMaxWidthFromLineArray(UITOLineArray& lines, const GERectangle& rect, unsigned long first,
                                         unsigned long last);
bool UICreateRectangleToFitLineArray(UITOLineArray& lines, const GE2DPoint& location, const GERectangle& formRectangle,
                                     GERectangle& out, unsigned long horizontalMargin, unsigned long verticalMargin);
