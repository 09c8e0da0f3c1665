/*
 * Turns the key, mouse and input-method calls of a UIControl into edits of mLines, the text shared
 * by the editing, caret, selection and drawing methods. A selection has no record of its own end:
 * it runs between the stored anchor and the caret, so moving either one changes it. CopyData
 * stands between editing and drawing, and the fields with Copied in their names hold what was
 * taken for drawing, apart from the live ones. Clipboard access and the cancelling of a
 * composition go through free functions that reach one installed UITextService.
 */
#pragma once
// The text-entry control. A single-line field scrolls sideways under its
// caret and may accept only digits (optionally with the decimal point) or
// show its text as asterisks; a multi-line box wraps words at the width of
// its text area, keeps paragraphs apart with stored newlines and scrolls
// vertically with a scroll bar of its own.
//
// Text is held as display lines; positions are (line, character index) with
// characters of the multibyte text. The caret never rests at the end of a
// wrapped line except on the last line. An open IME composition is part of
// the text while it is being composed.
#include <cstdint>
#include <memory>
#include <vector>

#include "corvane/graphics/GERectangle.h"
#include "corvane/ui/UIControl.h"
#include "corvane/util/UWideString.h"

class GELine;
class GERhombus;
class TMPoll;
class UIScrollBar;
class UIStyledText;

// The system's text services the edit box reaches: the clipboard (plain
// text) and the cancelling of an open input-method composition. The
// program's window installs them; without them copying does nothing and the
// clipboard reads as empty.
class UITextService {
public:
    virtual ~UITextService() = default;
    virtual void SetClipboardText(const UWideString& text) = 0;
    // False when the clipboard holds no text or cannot be read.
    virtual bool GetClipboardText(UWideString& out) = 0;
    virtual void CancelComposition() = 0;
};

void UISetTextService(UITextService* service);
// Code that needs just the clipboard or the cancelling of a composition can call the wrappers
// below, which also cover the case where no service is installed.
UITextService* UIGetTextService();
void UISetClipboardText(const UWideString& text);
bool UIGetClipboardText(UWideString& out);
void UICancelTextComposition();

class UIEditBox : public UIControl {
public:
    // The flag isMultiLine has the opposite sense of the field mIsSingleLine. The bool arguments
    // convert freely to and from numbers, so a swapped pair still compiles.
    UIEditBox(unsigned long id, UIFont* font, unsigned long maxChars, bool isNumeric, const GERectangle& rectangle,
              UIForm* form, unsigned long index, unsigned long widthBorderThickness,
              unsigned long heightBorderThickness, bool isMultiLine, bool isPasswordBox, bool isFloat);
    // Must be defined where GELine, GERhombus, TMPoll, UIScrollBar and UIStyledText are complete
    // types, because the unique_ptr members delete them and this header has forward declarations
    // alone.
    ~UIEditBox() override;

    // Control slots.
    void AddIMEResultString(const UWideString& text) override;
    long ChangeIMECompositionString(const UWideString& text, const UWideString& attributes,
                                    unsigned long cursor) override;
    void ChangeFont(UIFont* font) override;
    long CloseIMECompositionString() override;
    // Serves drawing, not the clipboard; the clipboard call is Copy.
    long CopyData() override;
    long DrawPolygons() override;
    long DrawTextA() override;
    bool GetIMEEnabled() const override { return mIMEEnabled; }
    long MouseLButtonDown() override;
    long MouseLButtonUp() override;
    long MouseLButtonDoublePressed() override;
    long MouseMove(const GE2DPoint& location) override;
    long MouseRButtonDown() override { return 0; }
    long MouseWheelTurned(long delta) override;
    long OpenIMECompositionString() override;
    void ReleaseCapturedKeyboard() override;
    void SetBgOpacity(float opacity) override;
    void SetLocation(const GE2DPoint& location) override;
    void TabbedTo() override;
    void TabbedFrom() override;
    long UpdateKeyboard() override;
    long UpdateTranslatedKey(const char* text, short count) override;
    // Marks the control dirty and does nothing else here; a derived class that overrides it has to
    // call SetDirty itself if it still wants that.
    virtual void ButtonDown() { SetDirty(true); }
    virtual void ProcessEnterKey();

    // Text.
    void SetText(const UWideString& text);
    // The numeric overloads need an argument of exactly the right type: SetText(5) is ambiguous,
    // since int converts equally well to long, unsigned long and float. Write 5L, 5UL or 5.0f.
    void SetText(long value);
    void SetText(unsigned long value);
    void SetText(float value);
    const char* GetText(unsigned long line) const;
    long GetTextAsInt(unsigned long line) const;
    float GetTextAsFloat(unsigned long line) const;
    void GetAllText(UWideString& out) const;
    void GetSelectedText(UWideString& out) const;
    unsigned long GetCharCount() const;
    unsigned long GetLineCount() const { return static_cast<unsigned long>(mLines.size()); }
    void DeleteText();
    void DeleteText(unsigned long startIndex, unsigned long startLine, unsigned long endIndex, unsigned long endLine);
    void DeleteSelectedText();
    void TruncateText(unsigned long maxCount);
    void ChangeWidth(unsigned long width);

    // Caret and selection.
    void SetCaretLocation(unsigned long index, unsigned long line);
    void GetCaretLocation(GE2DPoint& out) const;
    unsigned long GetCaretIndex() const { return static_cast<unsigned long>(mCaretIndex); }
    unsigned long GetCaretLine() const { return mCurrentLine; }
    void SelectText();
    void SelectText(unsigned long caretIndex, unsigned long anchorIndex, unsigned long caretLine,
                    unsigned long anchorLine);
    // Gives the anchor first, the reverse of SelectText, and leaves out the lines, so in a
    // multi-line box the two numbers alone do not fix the selection.
    void GetSelectedTextIndices(unsigned long& anchorIndex, unsigned long& caretIndex) const;
    // Outputs the line before the index, while SetCaretLocation takes the index first.
    void CalculateCaretFromMouseLocation(unsigned long& line, long& index, const GE2DPoint& point) const;
    long GetStartingDisplayIndex() const { return mStartingDisplayIndex; }

    // Appearance.
    void SetCursorColor(const GEColor& c) { mCursorColor = c; }
    void SetIMETextColor(const GEColor& c) { mIMETextColor = c; }
    void SetSelectedBgColor(const GEColor& c) { mSelectedBgColor = c; }
    void SetCharScroll(unsigned long n) { mCharScroll = static_cast<uint32_t>(n); }
    // Stored without regard to mIsNumeric, so GetIsFloat can be true for a box that is not
    // numeric.
    void SetIsFloat(bool v) { mIsFloat = v; }
    // Asterisks are for single-line boxes: on a multi-line box, passing true leaves the flag
    // false. The result depends on mIsSingleLine already holding its final value.
    void SetIsPasswordBox(bool v) { mIsPasswordBox = mIsSingleLine && v; }
    // The box keeps ownership through its unique_ptr; callers must not delete the pointer or hold
    // it longer than the box lives.
    UIStyledText* GetGEText() const { return mGEText.get(); }
    bool GetIsNumeric() const { return mIsNumeric; }
    bool GetIsFloat() const { return mIsFloat; }
    bool GetIsPasswordBox() const { return mIsPasswordBox; }
    bool GetIsTextSelected() const { return mIsTextSelected; }
    bool GetCursorOn() const { return mCursorOn; }
    bool GetIsSingleLine() const { return mIsSingleLine; }
    unsigned long GetVisibleLineCount() const { return mVisibleLineCount; }
    bool GetIsScrollBarShown() const { return mIsScrollBarShown; }
    UIScrollBar* GetScrollBar() const { return mScrollBar.get(); }
    const GERectangle& GetTextRectangle() const { return mTextRectangle; }
    // What the last copy took for drawing: one row per displayed line.
    const std::vector<UWideString>& GetCopiedLines() const { return mCopiedLines; }
    bool GetCopiedCursorVisible() const { return mCopiedCursorVisible; }
    bool GetCopiedSelectionVisible() const { return mCopiedSelectionVisible; }
    unsigned long GetCompositionLength() const { return mIMECompositionLength; }

    // Clipboard.
    void Copy();
    void Cut();
    void Paste();

private:
    unsigned long Count(unsigned long line) const { return mLines[line].GetLength(); }
    // Tells a paragraph break, which is a newline stored in the text, from a break made by
    // wrapping at the width of the text area.
    bool HasNewline(unsigned long line) const;
    float Width(const UWideString& text) const;
    float CharWidth(const UWideString& text, unsigned long index) const;
    long FontHeight() const;
    unsigned long FirstDisplayedLine() const;
    // Built as a new string because a password box shows asterisks in place of what mLines holds.
    // Widths and caret positions on screen have to follow this text, as an asterisk need not be as
    // wide as the letter it hides.
    UWideString ShownText(unsigned long line) const;
    const char* AddChar(const char* text);
    void BackSpaceChar();
    void CheckScrollBar();
    // Passing false leaves mUpDownOffset as it was, which a vertical move needs in order to keep
    // its sideways position.
    void ComputeCaretLocation(bool updateOffset);
    void ComputeDrawingIndex();
    void DecrementCaretPos();
    void DeleteChar();
    void DeleteLine(unsigned long line);
    void GetLocationFromIndex(unsigned long index, unsigned long line, GE2DPoint& out) const;
    void GetText(unsigned long startLine, unsigned long endLine, unsigned long startIndex, unsigned long endIndex,
                 UWideString& out) const;
    void IncrementCaretPos(long n);
    void OrderedSelection(unsigned long& sl, unsigned long& si, unsigned long& el, unsigned long& ei) const;
    void ProcessDownKey();
    void ProcessEndKey();
    void ProcessHomeKey();
    void ProcessUpKey();
    void ScrollLeft();
    void ScrollRight(long n);
    void SetIndexFromUpDownOffset();
    bool ProcessInput(bool gate);
    bool ProcessShiftInput(bool gate);
    bool ProcessControlInput(bool gate);
    void RemoveIMECompositionString();
    void SetupKeyboardForCapture();
    void ResetRepeat();

    GERectangle mCopiedTextRectangle;
    std::unique_ptr<GERhombus> mSelectionRhombus;
    GERectangle mTextRectangle;
    GEColor mSelectedBgColor{1.0f, 1.0f, 1.0f};
    GEColor mCursorColor{1.0f, 1.0f, 1.0f};
    GEColor mIMETextColor{0.0f, 1.0f, 0.0f};
    GEColor mCopiedIMETextColor{0.0f, 1.0f, 0.0f};
    std::unique_ptr<UIScrollBar> mScrollBar;
    std::unique_ptr<GELine> mCursor;
    std::unique_ptr<UIStyledText> mGEText;
    std::unique_ptr<UIStyledText> mCopiedGEText;
    std::unique_ptr<TMPoll> mKeyRepeatPoll;
    std::unique_ptr<TMPoll> mKeyRepeatDelayPoll;
    std::unique_ptr<TMPoll> mCursorBlinkPoll;
    std::unique_ptr<TMPoll> mMouseScrollPoll;
    std::vector<UWideString> mLines;
    std::vector<UWideString> mCopiedLines;
    UWideString mIMEAttributes;
    UWideString mCopiedIMEAttributes;
    // Sideways position that Up and Down aim for, kept apart from mCaretIndex so that passing
    // through a short line does not lose it.
    float mUpDownOffset = 0.0f;
    float mOriginalBgOpacity = 0.0f;
    uint32_t mAnchorLine = 0;
    uint32_t mCopiedSelectionStartLine = 0, mCopiedSelectionEndLine = 0;
    uint32_t mMaxChars = 0;
    uint32_t mCharScroll = 1;
    uint32_t mCurrentLine = 0;
    uint32_t mVisibleLineCount = 0;
    uint32_t mIMECompositionLength = 0;
    // Together with mIMECompositionLength these mark which part of mLines is the open composition,
    // so an edit that shifts text before it has to keep them in step.
    uint32_t mIMECompositionIndex = 0, mIMECompositionLine = 0;
    uint32_t mCopiedIMEStartIndex = 0, mCopiedIMEStartLine = 0, mCopiedIMEEndIndex = 0, mCopiedIMEEndLine = 0;
    uint32_t mCopiedSelectionEndIndex = 0, mCopiedSelectionStartIndex = 0;
    uint32_t mAnchorIndex = 0;
    int32_t mCaretIndex = 0;
    int32_t mStartingDisplayIndex = 0;
    // Zero is itself a valid opacity, so the starting value of mOriginalBgOpacity cannot show that
    // nothing has been recorded yet; this flag can.
    bool mIsFirstBgOpacity = true;
    bool mIsTextSelected = false;
    bool mIsKeyHeld = false;
    bool mCursorOn = false;
    bool mIsMouseSelecting = false;
    bool mCopiedCursorVisible = false, mCopiedSelectionVisible = false;
    bool mIsNumeric = false;
    bool mIsFloat = false;
    bool mIsSingleLine = true;
    bool mScrollBarHasMouse = false;
    bool mIsScrollBarShown = false;
    bool mIsPasswordBox = false;
    bool mIMEEnabled = false;
    bool mCopiedIMEVisible = false;
    bool mSavedAlwaysDirty = false;
};
