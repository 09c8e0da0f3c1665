/*
 * Shows one chat line of sender, markup and message for a set time, fading it out over the last
 * second. SetMessage cuts the message to the room left and returns how many characters it took, so
 * that a caller can carry the rest to another line. RebuildText composes the three stored pieces
 * with the current fade, and Restart arms the timer. CopyData then derives fade and visibility
 * from the time left, and the two draw methods follow that visibility.
 */
#include "halvenmoor/hud/ZVUICChatLine.h"

#include <algorithm>

#include "corvane/ui/UIControlsTable.h"
#include "corvane/ui/UIFont.h"
#include "corvane/ui/UIStyledText.h"
#include "corvane/ui/UITOParser.h"
#include "corvane/ui/UITextLayout.h"
#include "corvane/ui/UITextObject.h"
#include "halvenmoor/hud/ZVUIFMGButtons.h"
#include "halvenmoor/uishell/ZVUIFormCatalogue.h"
#include "halvenmoor/uishell/ZVUIManager.h"

namespace {
// Tied to the factor 0.001 in CopyData: at 1000 left the fade is exactly 1, so changing one alone
// makes the opacity jump.
constexpr uint32_t kFadeMilliseconds = 1000;
}

ZVUICChatLine::ZVUICChatLine(const GERectangle& rectangle, UIControlsTable& row, UIForm* form)
    : UITextLabel(row.GetFont(), static_cast<unsigned long>(row.GetID()), rectangle, form, 0,
                  static_cast<unsigned long>(row.GetFormIndex()), row.GetWidthBorderThickness(),
                  row.GetHeightBorderThickness(), 0)
{
    Setup(row.GetBackground(), row.GetBackgroundOpacity());
}

ZVUICChatLine::ZVUICChatLine(UIFont* font, unsigned long id, const GERectangle& rectangle, UIForm* form,
                             unsigned long index, const GEColor& background, float fullOpacity)
    : UITextLabel(font, id, rectangle, form, 0, index, 0, 0, 0)
{
    Setup(background, fullOpacity);
}

void ZVUICChatLine::Setup(const GEColor& background, float fullOpacity)
{
    // An opacity of 0 leaves the label's background visibility as it was. The default parser
    // serves sender and message, the advanced one just the markup text.
    SetBgColor(background);
    mFullOpacity = fullOpacity;
    if (fullOpacity != 0.0f) mIsBgVisible = true;
    SetFitRectToText(true);
    mTimer = std::make_unique<TMPoll>(1);
    mDefaultParser = std::make_unique<UITOParser>(new UITOPDefaultGETextParser(GetManager()), new UITOPSingleLineParser());
    mAdvancedParser =
        std::make_unique<UITOParser>(new UITOPAdvancedGETextParser(GetManager()), new UITOPSingleLineParser());
}

ZVUICChatLine::~ZVUICChatLine() = default;

unsigned long ZVUICChatLine::CharactersTaken(unsigned long fitted, unsigned long length)
{
    // An empty message has to leave first, as std::clamp is undefined when its lower bound 1
    // exceeds its upper bound 0. For 5 characters, a fit of 0 gives 1 and a fit of 9 gives 5.
    if (length == 0) return 0;
    return std::clamp(fitted, 1ul, length);
}

void ZVUICChatLine::Restart(uint32_t period)
{
    mTimer->Stop();
    // A period of 0 becomes 1, so the line still runs out through the timer in CopyData.
    mTimer->SetTimeDelay(std::max<uint32_t>(period, 1));
    mTimer->Start();
    SetDisplayMode(1);
    SetDirty(true);
}

unsigned long ZVUICChatLine::SetMessage(const GEColor& colour, const UWideString& sender, const UWideString& markup,
                                        const UWideString& message, uint32_t displayTime)
{
    // The pieces are stored apart because RebuildText needs them again whenever the fade changes.
    mSenderColor = colour;
    mSender = sender;
    mMarkupText = markup;
    const UIStyledText* style = GetTextObject() != nullptr ? GetTextObject()->GetDefaultText() : nullptr;
    UIFont* font = style != nullptr ? style->GetFont() : nullptr;
    const float senderWidth = font != nullptr ? font->MeasureText(sender, sender.GetLength()) : 0.0f;
    // Measured on the line's full rectangle, not the one fitted to its last text.
    if (GetFitRectToText()) SetRectangle(GetCreatedRectangle());
    const GERectangle& text = GetTextRectangle();
    // With a text width of 300, a sender 80 wide and borders of 4, the room is 300 - (80 + 8 + 6)
    // = 206.
    const float room = (text.GetRight() - text.GetLeft()) -
                       (senderWidth + 2.0f * static_cast<float>(GetWidthBorderThickness()) + 6.0f);
    const unsigned long width = room > 0.0f ? static_cast<unsigned long>(room) : 0;
    // A line always takes one character at least, so that a caller carrying
    // the rest on comes to its end.
    // (No room at all fits nothing; the cut-off search would take a width of
    // 0 for no limit.)
    const unsigned long fits = font == nullptr ? message.GetLength()
                               : width == 0    ? 0
                                               : UIGetStringCutOffIndex(message, font, width, true, true);
    const unsigned long cut = CharactersTaken(fits, message.GetLength());
    mMessage = cut < message.GetLength() ? message.GetSubstring(0, cut) : message;
    // Has to come before RebuildText, which writes the fade into the text style; otherwise a
    // reused line would start with the faded text of its predecessor.
    mFade = 1.0f;
    RebuildText();
    Restart(displayTime);
    return cut;
}

void ZVUICChatLine::CopyFrom(const ZVUICChatLine& other)
{
    // Takes over the message as already cut, without measuring it again, so the target should be
    // at least as wide. The timer gets the time left and not the full period, so the copy runs out
    // with the original; an expired original gives 0, which Restart raises to 1.
    mSenderColor = other.mSenderColor;
    mSender = other.mSender;
    mMarkupText = other.mMarkupText;
    mMessage = other.mMessage;
    mFade = other.mFade;
    RebuildText();
    Restart(other.mTimer->GetTimeLeft());
}

void ZVUICChatLine::RebuildText()
{
    UITextObject* object = GetTextObject();
    if (object == nullptr || object->GetDefaultText() == nullptr) return;
    DeleteArray();
    // Works on a copy of the default style, keeping its font while changing opacity and colour.
    // The style is set before the text it is meant for: first the sender's colour, then white for
    // markup and message.
    UIStyledText style(*object->GetDefaultText());
    style.SetOpacity(mFade);
    style.SetFgColor(mSenderColor);
    object->SetDefaultText(&style, false);
    SetText(mSender, mDefaultParser.get());
    style.SetFgColor(GEColor(1.0f, 1.0f, 1.0f));
    object->SetDefaultText(&style, false);
    AppendText(mMarkupText, mAdvancedParser.get(), false);
    AppendText(mMessage, mDefaultParser.get(), false);
}

long ZVUICChatLine::CopyData()
{
    if (mTimer->GetIsRunning() && mTimer->GetTimeLeft() > 0) {
        const uint32_t left = mTimer->GetTimeLeft();
        // The fade is 1 until the last second and then falls evenly: 250 left gives 0.25, which a
        // full opacity of 0.8 turns into 0.2.
        const float f = left <= kFadeMilliseconds ? static_cast<float>(left) * 0.001f : 1.0f;
        // Composing the text again is the costly part, so it is skipped when the stored fade
        // already equals the new value.
        if (f != mFade) {
            mFade = f * mFullOpacity;
            RebuildText();
        }
        // With neither sender nor message the background goes to opacity 0, so no empty strip
        // shows; markup text alone does not count as content here.
        if (mSender.GetLength() == 0 && mMessage.GetLength() == 0) mFade = 0.0f;
        SetBgOpacity(mFade);
        mVisible = 1;
    } else {
        // Reached on expiry and also before the first message, when the timer is not running.
        mVisible = 0;
        SetDisplayMode(0);
        mTimer->Stop();
    }
    return UITextLabel::CopyData();
}

// Polygons and text both test mVisible, so an expired line loses its background and its text
// together.
long ZVUICChatLine::DrawPolygons() { return mVisible != 0 ? UITextLabel::DrawPolygons() : 0; }

long ZVUICChatLine::DrawTextA() { return mVisible != 0 ? UITextLabel::DrawTextA() : 0; }

void ZVEnterChatLineKind()
{
    // Rows of kind 1010 become chat lines, with colours, borders and font taken from the row and
    // the rectangle from ZVRowRectangle.
    ZVEnterControlKind(1010, [](ZVUIManager& manager, UIControlsTable& row) -> UIControl* {
        UIForm* form = manager.GetFormByID(static_cast<unsigned long>(row.GetFormID()));
        return new ZVUICChatLine(ZVRowRectangle(manager, row), row, form);
    });
}
