#pragma once
// One laid-out line of text: its height, the widths of its column runs and
// its styled pieces, each with the mark-up source that came before it.
// Copies are deep.
#include <cstdint>
#include <memory>
#include <utility>
#include <vector>

#include "corvane/ui/UIStyledText.h"
#include "corvane/util/UWideString.h"

struct UITOPiece {
    UIStyledText mText;
    UWideString mTag;
};

class UITOLine {
public:
    uint32_t mMaxHeight = 0;
    std::vector<uint32_t> mColumnWidths;
    std::vector<UITOPiece> mTexts;

    // The display text of the line, without tags.
    UWideString GetText() const
    {
        UWideString out;
        for (const UITOPiece& piece : mTexts) out += piece.mText.GetText();
        return out;
    }
    // The mark-up source the line was read from: each piece's tags (an
    // escaped slash among them), then its text.
    UWideString GetSourceText() const
    {
        UWideString out;
        for (const UITOPiece& piece : mTexts) {
            out += piece.mTag;
            out += piece.mText.GetText();
        }
        return out;
    }
};

using UITOLineArray = std::vector<UITOLine>;
