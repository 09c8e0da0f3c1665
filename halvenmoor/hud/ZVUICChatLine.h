#pragma once
// One line of the in-game chat and message area: the sender in the
// sender's colour, a second text with the advanced markup, and the message
// in white, shown for a given time; its background fades out during the
// last second and the line hides itself when the time is up. The in-game
// form stacks several and scrolls messages through them.

#include <cstdint>
#include <memory>

#include "corvane/graphics/GEColor.h"
#include "corvane/thread/TMPoll.h"
#include "corvane/ui/UITextLabel.h"
#include "corvane/util/UWideString.h"

class UIControlsTable;
class UITOParser;

class ZVUICChatLine : public UITextLabel {
public:
    // From a layout row: its font, id, index and borders; the row's
    // background colour, and its background opacity as the full opacity.
    ZVUICChatLine(const GERectangle& rectangle, UIControlsTable& row, UIForm* form);
    // A line of no table row (the form's own lines and tests).
    ZVUICChatLine(UIFont* font, unsigned long id, const GERectangle& rectangle, UIForm* form, unsigned long index,
                  const GEColor& background, float fullOpacity);
    ~ZVUICChatLine() override;

    long CopyData() override;
    long DrawPolygons() override;
    long DrawTextA() override;
    long MouseMove(const GE2DPoint&) override { return 0; }
    long MouseLButtonDown() override { return 0; }
    long MouseLButtonUp() override { return 0; }
    long MouseRButtonDown() override { return 0; }
    long MouseRButtonUp() override { return 0; }

    // Shows the texts for the display time (0 counts as 1 ms); the message
    // is cut to what fits, one character at least. Answers the number of
    // message characters shown: the caller carries the rest on to the next
    // line.
    unsigned long SetMessage(const GEColor& colour, const UWideString& sender, const UWideString& markup,
                             const UWideString& message, uint32_t displayTime);
    // Takes another line's texts and fade with the time it has left.
    void CopyFrom(const ZVUICChatLine& other);

    // The characters a continuation takes from a message of `length` when
    // `fitted` fit on the line: at least one, so that a text always ends.
    static unsigned long CharactersTaken(unsigned long fitted, unsigned long length);

    bool GetVisible() const { return mVisible != 0; }
    float GetFade() const { return mFade; }
    float GetFullOpacity() const { return mFullOpacity; }
    const UWideString& GetSender() const { return mSender; }
    const UWideString& GetMarkupText() const { return mMarkupText; }
    const UWideString& GetMessage() const { return mMessage; }
    const GEColor& GetSenderColor() const { return mSenderColor; }
    uint32_t GetTimeLeft() const { return mTimer->GetTimeLeft(); }

private:
    void Setup(const GEColor& background, float fullOpacity);
    void RebuildText();
    void Restart(uint32_t period);

    std::unique_ptr<TMPoll> mTimer;
    GEColor mSenderColor{1.0f, 1.0f, 1.0f};
    UWideString mSender;
    UWideString mMarkupText;
    UWideString mMessage;
    float mFullOpacity = 1.0f;
    float mFade = 0.0f;
    uint8_t mVisible = 0;
    std::unique_ptr<UITOParser> mDefaultParser;
    std::unique_ptr<UITOParser> mAdvancedParser;
};

// Enters kind 1010 into the catalogue.
void ZVEnterChatLineKind();
