#pragma once
// The control that shows text: a caption, a paragraph with mark-up, or a
// scrolling list of messages. It can fit its rectangle to its text, show one
// bitmap in its corner, and scroll by lines or pixels with a scroll bar.
// UITLScrolling rolls its text upwards over a set time (a credits roll) and
// fires trigger kind 1012 when the roll ends.
#include <cstdint>
#include <memory>

#include "corvane/graphics/GERectangle.h"
#include "corvane/ui/UIControl.h"

class GEBitmap;
class UIESliderChange;
class UIScrollBar;
class UIStyledText;
class UITOParser;
class UITextObject;

class UITextLabel : public UIControl {
public:
    // Line mode 0: one line, clipped; 2: wrapped lines, whole lines only; any
    // other: wrapped lines with a scroll bar (pixel steps of 4 with parser
    // type 2, else whole lines).
    UITextLabel(UIFont* font, unsigned long id, const GERectangle& rect, UIForm* form, unsigned long lineMode,
                unsigned long index, unsigned long widthBorder, unsigned long heightBorder, unsigned long parserType);
    ~UITextLabel() override;

    void ChangeFont(UIFont* font) override;
    long CopyData() override;
    long DrawPolygons() override;
    long DrawTextA() override;
    float GetColumnWidthToMultiplyBy() const override { return mColumnWidth; }
    bool GetTabable() const override { return false; }
    long MouseLButtonDown() override;
    long MouseLButtonUp() override;
    long MouseMove(const GE2DPoint& p) override;
    long MouseRButtonDown() override { return 0; }
    long MouseWheelTurned(long delta) override;
    void SetLocation(const GE2DPoint& p) override;
    void SetRectangle(const GERectangle& r) override;
    void SetUIBackground(UIBackground* background) override { UIControl::SetUIBackground(background); }
    void TabbedTo() override {}
    void TabbedFrom() override {}
    long UpdateKeyboard() override { return 9; }

    virtual void AppendText(const UWideString& text, UITOParser* parser, bool newLine);
    virtual void AppendText(const UWideString& text, bool newLine);
    virtual void DeleteArray();

    // The parser (may be null) is lent for the call.
    void SetText(const UWideString& text, UITOParser* parser = nullptr);
    void SetText(long value, UITOParser* parser = nullptr);
    void DeleteLine(unsigned long line);
    void GetText(UWideString& out, unsigned long line) const;
    long GetTextAsInt(unsigned long line) const;
    unsigned long GetLineCount() const;
    const UIStyledText* GetGEText() const;
    UIScrollBar* GetScrollBar() const;
    bool ScrollBarExists() const { return GetScrollBar() != nullptr; }
    // All zero without a scroll bar.
    GERectangle GetScrollBarRectangle() const;
    const GERectangle& GetTextRectangle() const;
    const GERectangle& GetCopiedTextRectangle() const;
    UITextObject* GetTextObject() const { return mTextObject.get(); }

    void SetAlignment(unsigned long alignment);
    void ChangeGEText(const UIStyledText* style);
    void SetStartingDisplayLine(unsigned long line);
    void SetScrollBarBgColor(const GEColor& color);
    void SetScrollBarBgOpacity(float opacity);
    GEBitmap* GetBitmap() const { return mBitmap; }
    void SetBitmap(GEBitmap* bitmap);
    bool GetFitRectToText() const { return mFitRectToText; }
    void SetFitRectToText(bool fit);
    unsigned long GetFitAlignment() const { return mFitAlignment; }
    void SetFitAlignment(unsigned long alignment) { mFitAlignment = static_cast<uint32_t>(alignment); }
    const GERectangle& GetCreatedRectangle() const { return mCreatedRectangle; }
    void SetCreatedRectangle(const GERectangle& r);

protected:
    void ComputeTextRectangle(GERectangle& out) const;
    void SetTextRectangle(const GERectangle& r);

private:
    friend class UIESliderChange;
    friend class UIControlsTable;
    friend class UIControl;
    friend class UIForm;
    void SetText(const UWideString& text, bool replace, bool newLine, UITOParser* parser);
    void RecomputeRectangle();

    GERectangle mCreatedRectangle;
    float mColumnWidth = 0.0f;
    GEBitmap* mBitmap = nullptr;
    GEBitmap* mCopiedBitmap = nullptr;
    std::unique_ptr<UITextObject> mTextObject;
    uint32_t mFitAlignment = 9;
    bool mFitRectToText = false;
};

class UITLScrolling : public UITextLabel {
public:
    UITLScrolling(const UWideString& text, const UIStyledText* style, unsigned long id, const GERectangle& rect,
                  UIForm* form, unsigned long index, unsigned long widthBorder, unsigned long heightBorder,
                  unsigned long parserType);
    long CopyData() override;

    // Speed in pixels per second, delays in milliseconds.
    void ScrollText(float speed, long startDelay, long endDelay, long topMargin, long bottomMargin);
    // The whole roll lasts the duration (milliseconds).
    void ScrollText(unsigned long duration, unsigned long endDelay);
    void PauseScrolling();
    void ResumeScrolling();
    // Fires 1012 when a roll was running.
    void StopScrolling();
    bool GetIsScrolling() const { return mIsScrolling; }
    long GetScrollDistance() const { return mScrollDistance; }
    unsigned long GetStartDelay() const { return mStartDelay; }
    unsigned long GetScrollEndTime() const { return mScrollEndTime; }
    unsigned long GetStopTime() const { return mStopTime; }

private:
    void Start(unsigned long endDelay);

    int32_t mScrollDistance = 0;
    uint32_t mStartDelay = 0;
    uint32_t mStopTime = 0;
    uint32_t mScrollEndTime = 0;
    uint32_t mTopMargin = 0;
    uint32_t mBottomMargin = 0;
    uint32_t mElapsedTime = 0;
    uint32_t mLastTime = 0;
    bool mIsScrolling = false;
};
