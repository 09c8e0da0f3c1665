#pragma once
// The multi-line text of a control: laid-out lines made by a parser from a
// source string, a vertical scroll position (first line and pixel offset),
// and the copy of the visible lines that drawing reads.
#include <cstdint>
#include <memory>
#include <vector>

#include "corvane/graphics/GE2DPoint.h"
#include "corvane/graphics/GEColor.h"
#include "corvane/graphics/GERectangle.h"
#include "corvane/ui/UITOLine.h"
#include "corvane/util/UWideString.h"

class UIBackground;
class UIControl;
class UIForm;
class UIManager;
class UIScrollBar;
class UITOParser;
class UITOPGETextParser;
class UITOScroll;

class UITextObject {
public:
    UITextObject(const GERectangle& rect, const UIStyledText* defaultText, UIManager* manager, UITOParser* parser,
                 unsigned long alignment);
    // With a scroll strategy (owned; may be null) the text object makes its
    // vertical scroll bar in the 20 pixels at the right of the rectangle.
    UITextObject(const GERectangle& rect, const UIStyledText* defaultText, unsigned long id, unsigned long index,
                 UIForm* form, UITOParser* parser, UITOScroll* scroll, unsigned long widthBorder,
                 unsigned long heightBorder, unsigned long alignment);
    UITextObject(const UITextObject&) = delete;
    UITextObject& operator=(const UITextObject&) = delete;
    virtual ~UITextObject();

    virtual long CopyData();
    virtual long DrawPolygons(UIControl* control);
    virtual long DrawTextA(UIControl* control);
    // Handed to the scroll bar when there is one.
    virtual long MouseLButtonDown(UIControl* control);
    virtual long MouseLButtonUp(UIControl* control);
    virtual long MouseMove(const GE2DPoint& p);
    // Without a scroll bar the wheel is not handled (9).
    virtual long MouseWheelTurned(long delta);

    // A new strategy (owned); null removes the scroll bar and gives its width
    // back to the text less one pixel.
    void SetScroll(UITOScroll* scroll, UIControl* control);
    UITOScroll* GetScroll() const { return mScroll.get(); }
    UIScrollBar* GetScrollBar() const { return mScrollBar.get(); }
    bool GetCopiedScrollBarVisible() const { return mCopiedScrollBarVisible; }
    void SetScrollBarBgColor(const GEColor& color);
    void SetScrollBarBgOpacity(float opacity);
    void SetScrollBarUIBackground(UIBackground* background);

    static UITOPGETextParser* CreateTextParser(unsigned long type, UIManager* manager);
    void SetParser(UITOParser* parser);
    UITOParser* GetParser() const { return mParser.get(); }
    void SetDefaultText(const UIStyledText* text, bool reparse);
    const UIStyledText* GetDefaultText() const { return mDefaultText.get(); }
    unsigned long GetDefaultAlignment() const { return mDefaultText->GetAlignment(); }
    void SetDefaultAlignment(unsigned long alignment) { mDefaultText->SetAlignment(alignment); }

    void SetText(const UWideString& text);
    void SetText(const UWideString& text, UITOParser* parser);
    void AppendText(const UWideString& text, bool newLine);
    void AppendText(const UWideString& text, UITOParser* parser, bool newLine);
    void AppendText(const std::vector<UWideString>& texts);
    void DeleteAllText();
    void DeleteLine(unsigned long line);
    void ChangeGEText(const UIStyledText* style, unsigned long first, unsigned long last);
    void ChangeGEText(const UIStyledText* style);
    void ChangeColor(const GEColor& color);
    void GetText(UWideString& out, unsigned long line) const;
    void GetUnparsedText(UWideString& out) const;
    void GetUnparsedText(UWideString& out, unsigned long line) const;

    unsigned long GetLineCount() const { return static_cast<unsigned long>(mLineArray.size()); }
    unsigned long GetLineMaxHeight(unsigned long line) const
    {
        return line < mLineArray.size() ? mLineArray[line].mMaxHeight : 0;
    }
    unsigned long GetTotalPixelHeight() const { return mTotalPixelHeight; }
    unsigned long GetDrawHeight(unsigned long first, unsigned long last) const;
    unsigned long GetMaxWidth();
    unsigned long GetMaxWidth(const GERectangle& rect);
    unsigned long GetMaxWidth(unsigned long first, unsigned long last);
    unsigned long GetMaxWidth(const GERectangle& rect, unsigned long first, unsigned long last);
    void ComputeRectangleToFit(const GE2DPoint& at, GERectangle& out);
    unsigned long GetNumberOfLinesDisplayed() const;
    bool GetLineFromMousePosition(const GE2DPoint& p, unsigned long& line) const;

    const GERectangle& GetRectangle() const { return mRectangle; }
    const GERectangle& GetCopiedTextRectangle() const { return mCopiedTextRectangle; }
    // With a scroll bar, the bar takes the right 20 pixels.
    void SetTextRectangle(const GERectangle& rect);
    UIManager* GetManager() const { return mManager; }
    unsigned long GetDrawLineNum() const { return mDrawLineNum; }
    void SetDrawLineNum(unsigned long line) { mDrawLineNum = static_cast<uint32_t>(line); }
    long GetPixelOffset() const { return mPixelOffset; }
    void SetPixelOffset(long offset) { mPixelOffset = static_cast<int32_t>(offset); }
    void SetDrawClippedText(bool clipped) { mDrawClippedText = clipped; }
    const UITOLineArray& GetLineArray() const { return mLineArray; }
    const UITOLineArray& GetCopiedLineArray() const { return mCopiedLineArray; }

    // Lays the lines out in the rectangle and draws their text (or their
    // pictures) through the control's form.
    static long DrawTextLineArray(UITOLineArray& lines, UIControl* control, const GERectangle& rect, long pixelOffset,
                                  unsigned long totalPixelHeight);
    static long DrawPolygonLineArray(UITOLineArray& lines, UIControl* control, const GERectangle& rect,
                                     long pixelOffset, unsigned long totalPixelHeight);

protected:
    void ComputeTotalPixelHeight();
    void CreateScrollBar(UIForm* form, unsigned long id, unsigned long index, UIBackground* background,
                         unsigned long widthBorder, unsigned long heightBorder);
    void ValidateScrollBarRange();

private:
    template <typename Visit>
    void WalkVisibleLines(Visit visit) const;
    static long LayOut(UITOLineArray& lines, UIControl* control, const GERectangle& rect, long pixelOffset,
                       unsigned long totalPixelHeight, bool textPass);

    UITOLineArray mLineArray;
    UITOLineArray mCopiedLineArray;
    GERectangle mRectangle;
    GERectangle mCopiedTextRectangle;
    UIManager* mManager;
    std::unique_ptr<UIStyledText> mDefaultText;
    std::unique_ptr<UITOParser> mParser;
    std::unique_ptr<UITOScroll> mScroll;
    std::unique_ptr<UIScrollBar> mScrollBar;
    uint32_t mDrawLineNum = 0;
    uint32_t mCopiedTotalPixelHeight = 0;
    uint32_t mTotalPixelHeight = 0;
    int32_t mPixelOffset = 0;
    int32_t mCopiedPixelOffset = 0;
    bool mDrawClippedText = false;
    bool mCopiedScrollBarVisible = false;
};
