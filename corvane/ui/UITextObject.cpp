#include "corvane/ui/UITextObject.h"

#include <algorithm>
#include <cmath>

#include "corvane/thread/TMTime.h"
#include "corvane/ui/UIControl.h"
#include "corvane/ui/UIForm.h"
#include "corvane/ui/UISlider.h"
#include "corvane/ui/UITOParser.h"
#include "corvane/ui/UITOScroll.h"
#include "corvane/ui/UITextLayout.h"

UITextObject::UITextObject(const GERectangle& rect, const UIStyledText* defaultText, UIManager* manager,
                           UITOParser* parser, unsigned long alignment)
    : mRectangle(rect), mManager(manager),
      mDefaultText(std::make_unique<UIStyledText>(defaultText != nullptr ? *defaultText : UIStyledText())),
      mParser(parser)
{
    mDefaultText->SetFlag(UIStyledText::kTransparent, true);
    mDefaultText->SetAlignment(alignment);
}

UITextObject::UITextObject(const GERectangle& rect, const UIStyledText* defaultText, unsigned long id,
                           unsigned long index, UIForm* form, UITOParser* parser, UITOScroll* scroll,
                           unsigned long widthBorder, unsigned long heightBorder, unsigned long alignment)
    : UITextObject(rect, defaultText, form != nullptr ? form->GetManager() : nullptr, parser, alignment)
{
    mScroll.reset(scroll);
    if (mScroll) CreateScrollBar(form, id, index, nullptr, widthBorder, heightBorder);
}

UITextObject::~UITextObject() = default;

void UITextObject::CreateScrollBar(UIForm* form, unsigned long id, unsigned long index, UIBackground* background,
                                   unsigned long widthBorder, unsigned long heightBorder)
{
    const GE2DPoint at(mRectangle.GetRight() - 20.0f + 1.0f, mRectangle.GetTop());
    mScrollBar = std::make_unique<UIScrollBar>(id, at, mRectangle.GetBottom() - mRectangle.GetTop() - 1.0f,
                                               UISlider::kVertical, form, index, widthBorder, heightBorder);
    mScrollBar->SetUIBackground(background);
    mRectangle.SetRight(mRectangle.GetRight() - 20.0f);
    auto* scroll = new UITOEScroll(this);
    mScrollBar->GetSlider()->SetTriggerEvent(1000, scroll);
    scroll->Dereference();
}

void UITextObject::SetScroll(UITOScroll* scroll, UIControl* control)
{
    mScroll.reset(scroll);
    if (!mScroll) {
        if (mScrollBar) {
            mScrollBar.reset();
            mRectangle.SetRight(mRectangle.GetRight() + 19.0f);
        }
    } else if (!mScrollBar && control != nullptr) {
        CreateScrollBar(control->GetForm(), control->GetId(), control->GetIndex(), control->GetUIBackground(),
                        control->GetWidthBorderThickness(), 0);
    }
    ValidateScrollBarRange();
}

void UITextObject::ValidateScrollBarRange()
{
    if (mScroll) mScroll->ComputeScrollRange(this);
}

void UITextObject::SetTextRectangle(const GERectangle& rect)
{
    mRectangle = rect;
    if (!mScrollBar) return;
    mScrollBar->SetRectangle(GERectangle(rect.GetRight() - 20.0f + 1.0f, rect.GetTop(), rect.GetRight(), rect.GetBottom()));
    mRectangle.SetRight(rect.GetRight() - 20.0f);
    ValidateScrollBarRange();
}

void UITextObject::SetScrollBarBgColor(const GEColor& color)
{
    if (mScrollBar) mScrollBar->SetBgColor(color);
}

void UITextObject::SetScrollBarBgOpacity(float opacity)
{
    if (mScrollBar) mScrollBar->SetBgOpacity(opacity);
}

void UITextObject::SetScrollBarUIBackground(UIBackground* background)
{
    if (mScrollBar) mScrollBar->SetUIBackground(background);
}

long UITextObject::MouseLButtonDown(UIControl* control)
{
    if (!mScrollBar || control == nullptr) return 0;
    if (!mScrollBar->GetRectangle().Contains(control->GetForm() != nullptr ? control->GetForm()->GetMouseLocation()
                                                                           : GE2DPoint()))
        return 0;
    // The bar's own capture goes to the control the form holds at its index.
    return mScrollBar->MouseLButtonDown();
}

long UITextObject::MouseLButtonUp(UIControl* control)
{
    if (!mScrollBar) return 0;
    const long result = mScrollBar->MouseLButtonUp();
    if (control != nullptr) control->ReleaseCapturedMouse();
    return result;
}

long UITextObject::MouseMove(const GE2DPoint& p) { return mScrollBar ? mScrollBar->MouseMove(p) : 0; }

long UITextObject::MouseWheelTurned(long delta)
{
    if (!mScrollBar) return 9;
    mScrollBar->IncrementBy(delta);
    return 0;
}

UITOPGETextParser* UITextObject::CreateTextParser(unsigned long type, UIManager* manager)
{
    if (type == 1) return new UITOPBasicGETextParser(manager);
    if (type == 2) return new UITOPAdvancedGETextParser(manager);
    return new UITOPDefaultGETextParser(manager);
}

void UITextObject::SetParser(UITOParser* parser) { mParser.reset(parser); }

void UITextObject::SetDefaultText(const UIStyledText* text, bool reparse)
{
    if (text == nullptr || text == mDefaultText.get()) return;
    mDefaultText = std::make_unique<UIStyledText>(*text);
    if (reparse) {
        UWideString source;
        GetUnparsedText(source);
        SetText(source);
    }
}

void UITextObject::ComputeTotalPixelHeight()
{
    mTotalPixelHeight = 0;
    for (const UITOLine& line : mLineArray) mTotalPixelHeight += line.mMaxHeight;
}

void UITextObject::SetText(const UWideString& text)
{
    UISlider* slider = mScroll && mScrollBar ? mScrollBar->GetSlider() : nullptr;
    const long kept = slider != nullptr ? slider->GetCurrentRangeValue() : 0;
    DeleteAllText();
    if (mParser) mParser->ParseText(mDefaultText.get(), mManager, mRectangle, text, mLineArray);
    ComputeTotalPixelHeight();
    ValidateScrollBarRange();
    if (slider != nullptr) {
        slider->SetCurrentRangeValue(kept);
        mDrawLineNum = static_cast<uint32_t>(slider->GetCurrentRangeValue());
    }
}

void UITextObject::SetText(const UWideString& text, UITOParser* parser)
{
    std::unique_ptr<UITOParser> own(mParser.release());
    mParser.reset(parser);
    SetText(text);
    (void)mParser.release();
    mParser = std::move(own);
}

void UITextObject::AppendText(const UWideString& text, bool newLine)
{
    if (!mParser) return;
    UITOLineArray temporary;
    if (!newLine && !mLineArray.empty()) {
        temporary.push_back(mLineArray.back());
        mLineArray.pop_back();
    }
    mParser->ParseText(mDefaultText.get(), mManager, mRectangle, text, temporary);
    mLineArray.insert(mLineArray.end(), temporary.begin(), temporary.end());
    ComputeTotalPixelHeight();
    ValidateScrollBarRange();
}

void UITextObject::AppendText(const UWideString& text, UITOParser* parser, bool newLine)
{
    std::unique_ptr<UITOParser> own(mParser.release());
    mParser.reset(parser);
    AppendText(text, newLine);
    (void)mParser.release();
    mParser = std::move(own);
}

void UITextObject::AppendText(const std::vector<UWideString>& texts)
{
    if (!mParser) return;
    UITOLineArray temporary;
    for (const UWideString& text : texts) mParser->ParseText(mDefaultText.get(), mManager, mRectangle, text, temporary);
    mLineArray.insert(mLineArray.end(), temporary.begin(), temporary.end());
    ComputeTotalPixelHeight();
    ValidateScrollBarRange();
}

void UITextObject::DeleteAllText()
{
    mLineArray.clear();
    ComputeTotalPixelHeight();
    ValidateScrollBarRange();
}

void UITextObject::DeleteLine(unsigned long line)
{
    if (line >= mLineArray.size()) return;
    mLineArray.erase(mLineArray.begin() + static_cast<std::ptrdiff_t>(line));
    ComputeTotalPixelHeight();
    ValidateScrollBarRange();
}

void UITextObject::ChangeGEText(const UIStyledText* style, unsigned long first, unsigned long last)
{
    if (style != nullptr)
        for (unsigned long i = first; i <= last && i < mLineArray.size(); ++i)
            for (UITOPiece& piece : mLineArray[i].mTexts) piece.mText.CopyStyle(*style);
    if (mParser) mParser->ComputeMaxHeightsAndLineWidths(mLineArray);
    ComputeTotalPixelHeight();
    ValidateScrollBarRange();
}

void UITextObject::ChangeGEText(const UIStyledText* style)
{
    if (mLineArray.empty()) return;
    ChangeGEText(style, 0, static_cast<unsigned long>(mLineArray.size() - 1));
}

void UITextObject::ChangeColor(const GEColor& color)
{
    UIStyledText style(*mDefaultText);
    style.SetFgColor(color);
    ChangeGEText(&style);
}

void UITextObject::GetText(UWideString& out, unsigned long line) const
{
    out = line < mLineArray.size() ? mLineArray[line].GetText() : UWideString();
}

void UITextObject::GetUnparsedText(UWideString& out) const
{
    out = "";
    if (mParser) mParser->UnparseText(mLineArray, out);
}

void UITextObject::GetUnparsedText(UWideString& out, unsigned long line) const
{
    out = "";
    if (!mParser || line >= mLineArray.size()) return;
    mParser->UnparseText(UITOLineArray(1, mLineArray[line]), out);
}

unsigned long UITextObject::GetDrawHeight(unsigned long first, unsigned long last) const
{
    unsigned long height = 0;
    for (unsigned long i = first; i <= last && i < mLineArray.size(); ++i) height += mLineArray[i].mMaxHeight;
    return height;
}

unsigned long UITextObject::GetMaxWidth() { return GetMaxWidth(mRectangle); }

unsigned long UITextObject::GetMaxWidth(const GERectangle& rect)
{
    if (mLineArray.empty()) return 0;
    return UIGetMaxWidthFromLineArray(mLineArray, rect, 0, static_cast<unsigned long>(mLineArray.size() - 1));
}

unsigned long UITextObject::GetMaxWidth(const GERectangle& rect, unsigned long first, unsigned long last)
{
    return UIGetMaxWidthFromLineArray(mLineArray, rect, first, last);
}

unsigned long UITextObject::GetMaxWidth(unsigned long first, unsigned long last)
{
    return UIGetMaxWidthFromLineArray(mLineArray, mRectangle, first, last);
}

void UITextObject::ComputeRectangleToFit(const GE2DPoint& at, GERectangle& out)
{
    out = GERectangle(at.GetX(), at.GetY(), at.GetX() + static_cast<float>(GetMaxWidth()) - 1.0f,
                      at.GetY() + static_cast<float>(mTotalPixelHeight) - 1.0f);
}

template <typename Visit>
void UITextObject::WalkVisibleLines(Visit visit) const
{
    long y = static_cast<long>(std::floor(mRectangle.GetTop() + static_cast<float>(mPixelOffset)));
    const long top = static_cast<long>(mRectangle.GetTop());
    const long bottom = static_cast<long>(mRectangle.GetBottom());
    for (size_t i = mDrawLineNum; i < mLineArray.size(); ++i) {
        const long height = static_cast<long>(mLineArray[i].mMaxHeight);
        if (mDrawClippedText || (top <= y && y + height <= bottom)) visit(mLineArray[i]);
        y += height;
        if (y >= bottom) break;
    }
}

unsigned long UITextObject::GetNumberOfLinesDisplayed() const
{
    unsigned long count = 0;
    WalkVisibleLines([&](const UITOLine&) { ++count; });
    return count;
}

bool UITextObject::GetLineFromMousePosition(const GE2DPoint& p, unsigned long& line) const
{
    if (!mRectangle.Contains(p)) return false;
    float bottom = mRectangle.GetTop();
    for (size_t i = 0; i < mLineArray.size(); ++i) {
        bottom += static_cast<float>(mLineArray[i].mMaxHeight);
        if (bottom > p.GetY()) {
            line = static_cast<unsigned long>(i);
            return true;
        }
    }
    return false;
}

long UITextObject::CopyData()
{
    mCopiedTextRectangle = mRectangle;
    mCopiedPixelOffset = mPixelOffset;
    mCopiedTotalPixelHeight = mTotalPixelHeight;
    mCopiedLineArray.clear();
    WalkVisibleLines([&](const UITOLine& line) { mCopiedLineArray.push_back(line); });
    if (mScrollBar && mScrollBar->GetSlider()->GetMaxRange() > 0) {
        mCopiedScrollBarVisible = true;
        return mScrollBar->CopyData();
    }
    mCopiedScrollBarVisible = false;
    return 0;
}

long UITextObject::DrawPolygons(UIControl* control)
{
    const long result = DrawPolygonLineArray(mCopiedLineArray, control, mCopiedTextRectangle, mCopiedPixelOffset,
                                             mCopiedTotalPixelHeight);
    return mCopiedScrollBarVisible && mScrollBar ? mScrollBar->DrawPolygons() : result;
}

long UITextObject::DrawTextA(UIControl* control)
{
    const long result = DrawTextLineArray(mCopiedLineArray, control, mCopiedTextRectangle, mCopiedPixelOffset,
                                          mCopiedTotalPixelHeight);
    return mCopiedScrollBarVisible && mScrollBar ? mScrollBar->DrawTextA() : result;
}

long UITextObject::DrawTextLineArray(UITOLineArray& lines, UIControl* control, const GERectangle& rect,
                                     long pixelOffset, unsigned long totalPixelHeight)
{
    return LayOut(lines, control, rect, pixelOffset, totalPixelHeight, true);
}

long UITextObject::DrawPolygonLineArray(UITOLineArray& lines, UIControl* control, const GERectangle& rect,
                                        long pixelOffset, unsigned long totalPixelHeight)
{
    return LayOut(lines, control, rect, pixelOffset, totalPixelHeight, false);
}

long UITextObject::LayOut(UITOLineArray& lines, UIControl* control, const GERectangle& rect, long pixelOffset,
                          unsigned long totalPixelHeight, bool textPass)
{
    if (control == nullptr || control->GetForm() == nullptr) return 0;
    UIForm* form = control->GetForm();
    const float c = control->GetColumnWidthToMultiplyBy();
    const float total = static_cast<float>(totalPixelHeight);
    const float offset = static_cast<float>(pixelOffset);
    long result = 0;
    float y0 = 0.0f;
    for (UITOLine& line : lines) {
        float x0 = 0.0f;
        size_t k = 0;
        unsigned long alignment = 9;
        float columnStart = 0.0f;
        float w = 0.0f;
        if (!line.mTexts.empty()) {
            alignment = line.mTexts[0].mText.GetAlignment();
            columnStart = line.mTexts[0].mText.GetXStartPixelOffset();
            w = line.mColumnWidths.empty() ? 0.0f : static_cast<float>(line.mColumnWidths[0]);
        }
        const float height = static_cast<float>(line.mMaxHeight);
        for (UITOPiece& piece : line.mTexts) {
            UIStyledText& t = piece.mText;
            if (t.GetAlignment() != alignment || t.GetXStartPixelOffset() != columnStart) {
                x0 = 0.0f;
                alignment = t.GetAlignment();
                columnStart = t.GetXStartPixelOffset();
                if (k + 1 < line.mColumnWidths.size()) {
                    ++k;
                    w = static_cast<float>(line.mColumnWidths[k]);
                }
            }
            GERectangle clip(0.0f, rect.GetTop(), 0.0f, rect.GetBottom());
            clip.SetLeft(std::floor(c * t.GetXStartPixelOffset()) + rect.GetLeft());
            clip.SetRight(std::min(std::floor(c * t.GetMaxWidthPercent()) - 1.0f + clip.GetLeft(), rect.GetRight()));
            const float fontHeight = static_cast<float>(t.GetFontHeight());
            if (textPass && t.HasInlineBitmap()) x0 += fontHeight;
            float x;
            if ((t.GetAlignment() & UIStyledText::kLeft) != 0)
                x = clip.GetLeft() + x0;
            else if ((t.GetAlignment() & UIStyledText::kCentre) != 0)
                x = (clip.GetRight() - clip.GetLeft()) * 0.5f + clip.GetLeft() - w * 0.5f + x0;
            else
                x = clip.GetRight() - w + x0;
            float y;
            if ((t.GetAlignment() & UIStyledText::kTop) != 0 || totalPixelHeight == 0)
                y = rect.GetTop() + y0 + offset;
            else if ((t.GetAlignment() & UIStyledText::kMiddle) != 0)
                y = std::floor((rect.GetBottom() - rect.GetTop()) * 0.5f + rect.GetTop() - total * 0.5f + y0 + offset);
            else
                y = std::floor(rect.GetBottom() - total - offset + height + y0 - fontHeight);
            const bool blinkOff = t.GetFlag(UIStyledText::kBlinking) && TMGetTime() % 1000 <= 500;
            if (!blinkOff) {
                if (textPass) {
                    t.SetLocation(GE2DPoint(x, y));
                    result = form->DrawClippedText(clip, t, control);
                } else if (t.HasBitmap()) {
                    const GERectangle target = t.GetFlag(UIStyledText::kBackgroundBitmap)
                                                   ? clip
                                                   : GERectangle(x, y, x + fontHeight - 1.0f, y + fontHeight - 1.0f);
                    result = form->DrawQuad(t.GetBitmap(), t.GetTextureRect(), target, t.GetOpacity(),
                                            !control->GetIsNotAffectedByTransition());
                    x0 += height;
                }
            }
            x0 += t.GetExtent().GetRight() - t.GetExtent().GetLeft();
        }
        y0 += height;
    }
    return result;
}
