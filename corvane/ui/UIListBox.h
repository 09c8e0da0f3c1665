/*
 * Keeps a live state, which input and callers change, apart from a snapshot, which drawing uses.
 * Changes mark the control dirty; CopyData then copies the visible lines, the highlight and the
 * draw flags, and the draw methods work from these. The scroll bar ties the parts together: its
 * slider value is the first visible line, used by hit testing, keys and copying alike. It is
 * created as soon as the lines no longer fit but destroyed only in CopyData. Whatever changes the
 * number of lines must therefore end in CheckScrollBar.
 */
#pragma once
// A scrolling list of lines of one type T with one selected line. The list
// stores lines by value and never looks inside them; derived classes draw
// the lines, the template draws the selection highlight, the focus
// rectangle and its vertical scroll bar, and handles selection, scrolling,
// the keyboard and the mouse. Trigger kinds: 1003 selection changed, 1004
// line double-clicked, 1007 pressed, 1008 released, 1009 Enter, 1016 tabbed
// to. Every line is mLineHeight pixels high; a height of 0 counts as 1.
#include <algorithm>
#include <cmath>
#include <cstdint>
#include <memory>
#include <vector>

#include "corvane/graphics/GEColor.h"
#include "corvane/graphics/GELine.h"
#include "corvane/graphics/GERectangle.h"
#include "corvane/graphics/GERhombus.h"
#include "corvane/thread/TMPoll.h"
#include "corvane/ui/UIControl.h"
#include "corvane/ui/UIForm.h"
#include "corvane/ui/UISlider.h"

// Orders nothing: a line goes exactly where it is asked to.
template <class T>
struct UILBNoSort {
    // Under a binary search this makes the very first position the answer, which is how the
    // unsorted InsertLine gets its exact place.
    bool operator()(const T&, const T&) const { return false; }
};

template <class T>
class UIListBox : public UIControl {
public:
    // The lines are copied, so the caller's vector is free afterwards. The line height is set
    // before the body runs because the geometry divides by it.
    UIListBox(unsigned long id, std::vector<T>& lines, unsigned long lineHeight, bool autoSelect,
              const GERectangle& rect, UIForm* form, unsigned long index, unsigned long widthBorder,
              unsigned long heightBorder)
        : UIControl(5, id, rect, form, index, widthBorder, heightBorder), mSelectedBackground(new GERhombus()),
          mCopySelectedBackground(new GERhombus()), mRepeatPoll(new TMPoll(100)), mRepeatDelayPoll(new TMPoll(500)),
          mLineHeight(static_cast<uint32_t>(lineHeight != 0 ? lineHeight : 1)), mAutoSelect(autoSelect)
    {
        // The order matters: CheckScrollBar compares the number of lines with the number that fit,
        // so both must be known. GetNumLines is virtual, but during construction this class's own
        // version runs.
        ComputeGeometry();
        mCopyLineArray.resize(mNumberLinesDisplayed);
        mDataArray = lines;
        CheckScrollBar();
    }
    ~UIListBox() override
    {
        mDataArray.clear();
        mScrollBar.reset();
    }

    // ------------------------------------------------------------ lines
    virtual void AppendLine(const T& line)
    {
        mDataArray.push_back(line);
        SetDirty(true);
        CheckScrollBar();
    }
    // The argument must not be this list's own array, since a vector cannot insert a range of
    // itself.
    virtual void AppendStringArray(const std::vector<T>& lines)
    {
        mDataArray.insert(mDataArray.end(), lines.begin(), lines.end());
        CheckScrollBar();
        SetDirty(true);
    }
    void InsertLine(const T& line, unsigned long start)
    {
        UILBNoSort<T> none;
        InsertLine(line, start, none);
    }
    // Sorted insertion from position start: in front of the first line the
    // sorter does not order before the new one.
    template <class Sorter>
    void InsertLine(const T& line, unsigned long start, Sorter& sorter)
    {
        // A start beyond the end means appending.
        if (start > mDataArray.size()) start = static_cast<unsigned long>(mDataArray.size());
        // A binary search, so the lines from start on must already be in the sorter's order. With
        // A, C, E and a new D from 0, the position is 2.
        auto at = std::lower_bound(mDataArray.begin() + static_cast<std::ptrdiff_t>(start), mDataArray.end(), line,
                                   [&](const T& a, const T& b) { return sorter(a, b); });
        // Taken before the insertion, which makes the iterator invalid.
        const unsigned long p = static_cast<unsigned long>(at - mDataArray.begin());
        mDataArray.insert(at, line);
        SetDirty(true);
        // Keeps the same line selected: with selection 2, an insertion at 1 moves it to 3. The
        // first line of an empty list is itself the selected one, so index 0 stays.
        if (mCurrentSelection >= p && mDataArray.size() > 1) ++mCurrentSelection;
        CheckScrollBar();
    }
    void ReplaceLine(const T& line, unsigned long index)
    {
        if (index >= mDataArray.size()) return;
        mDataArray[index] = line;
        SetDirty(true);
    }
    // The selection stays with the index, so swapping the selected line away selects the one that
    // takes its place.
    void SwapData(unsigned long i, unsigned long j)
    {
        if (i < mDataArray.size() && j < mDataArray.size()) std::swap(mDataArray[i], mDataArray[j]);
    }
    // An index past the end is ignored. No selection event fires, even when another line becomes
    // the selected one.
    virtual void DeleteLine(unsigned long index)
    {
        if (index >= mDataArray.size()) return;
        mDataArray.erase(mDataArray.begin() + static_cast<std::ptrdiff_t>(index));
        SetDirty(true);
        if (mHasSelection) {
            const unsigned long n = static_cast<unsigned long>(mDataArray.size());
            if (mCurrentSelection > index || (mCurrentSelection == n && n != 0)) --mCurrentSelection;
        }
        CheckScrollBar();
    }
    // Leaves nothing selected, so lines added later are not highlighted until a selection is made.
    virtual void DeleteAllEntries()
    {
        mDataArray.clear();
        mCurrentSelection = 0;
        ClearSelection();
        SetDirty(true);
        CheckScrollBar();
    }
    // Unchecked: the index must be below the number of stored lines.
    const T& GetData(unsigned long index) const { return mDataArray[index]; }
    const std::vector<T>& GetDataArray() const { return mDataArray; }
    const std::vector<T>& GetCopyLineArray() const { return mCopyLineArray; }
    typename std::vector<T>::const_iterator Begin() const { return mDataArray.begin(); }
    typename std::vector<T>::const_iterator End() const { return mDataArray.end(); }
    // Selection, scrolling and copying all go by this count. An override must not return more than
    // the stored lines, because CopyData reads the array up to it.
    virtual unsigned long GetNumLines() const { return static_cast<unsigned long>(mDataArray.size()); }
    unsigned long GetLineCount() const { return static_cast<unsigned long>(mDataArray.size()); }

    // ------------------------------------------------------------ selection
    // 13 while the list is empty or nothing is selected; the index is written anyway.
    long GetCurrentSelection(unsigned long& index) const
    {
        index = mCurrentSelection;
        return !mDataArray.empty() && mHasSelection ? 0 : 13;
    }
    bool GetHasSelection() const { return mHasSelection; }
    virtual void ClearSelection() { mHasSelection = false; }
    // An index past the end selects the last line. The event fires only on a real change, so
    // selecting the same line again is silent.
    virtual void ChangeSelectionIndex(unsigned long index, bool fireEvent, bool adjustScrollBar)
    {
        const unsigned long n = GetNumLines();
        if (n > 0 && index >= n) index = n - 1;
        if (!(mHasSelection && mCurrentSelection == index)) {
            // Stored before the event fires, so that a handler reads the new index.
            mCurrentSelection = static_cast<uint32_t>(index);
            SetDirty(true);
            if (fireEvent) FireTriggerEvent(1003);
            mHasSelection = true;
        }
        if (adjustScrollBar && mScrollBar) {
            // The slider's range must fit the present number of lines before the selection is
            // scrolled into view.
            CheckScrollBar();
            KeepSelectionVisible();
        }
    }
    bool ComputeSelectionIndexFromYScreenPos(float y, unsigned long& index) const
    {
        if (y < mTextRectangle.GetTop() || y > mTextRectangle.GetBottom()) return false;
        unsigned long line = 0;
        if (!HitLine(static_cast<long>(std::floor(FloatLine())), line)) return false;
        index = line;
        return true;
    }

    // ------------------------------------------------------------ scrolling
    unsigned long GetDisplayLine() const
    {
        return mScrollBar ? static_cast<unsigned long>(mScrollBar->GetSlider()->GetCurrentRangeValue()) : 0;
    }
    void SetStartingDisplayLine(unsigned long line)
    {
        if (mScrollBar) mScrollBar->GetSlider()->SetCurrentRangeValue(static_cast<long>(line));
    }
    void SetScrollBarCurrentRange(unsigned long line) { SetStartingDisplayLine(line); }
    // Takes the old first line as the starting point and moves only if the selection would be out
    // of view. With 5 lines shown of 20, selection 7 and an old first of 10 give 3, which puts the
    // selection at the bottom. Selection 12 and an old first of 2 give 12, which puts it at the
    // top. Selection 17 gives 15, so that the last page stays full.
    virtual void AdjustScrollBarToOldRangeValue(unsigned long oldFirst)
    {
        if (!mScrollBar || !mHasSelection) return;
        const long S = mCurrentSelection, D = mNumberLinesDisplayed, N = static_cast<long>(GetNumLines());
        const long F0 = static_cast<long>(oldFirst);
        long first = F0;
        if (S < F0)
            first = S >= D ? S - D + 1 : 0;
        else if (S >= F0 + D)
            first = N - S < D ? N - D : S;
        mScrollBar->GetSlider()->SetCurrentRangeValue(first);
    }
    void ChangeWidth(unsigned long width)
    {
        // The right edge belongs to the rectangle: left 10 and width 100 give right 109.
        SetRectangle(GERectangle(mRectangle.GetLeft(), mRectangle.GetTop(),
                                 mRectangle.GetLeft() + static_cast<float>(width) - 1.0f, mRectangle.GetBottom()));
    }
    void SetScrollBarBgColor(const GEColor& c)
    {
        // Remembered as well as passed on, because the scroll bar comes and goes and a new one is
        // given these values.
        mScrollBarBgColor = c;
        if (mScrollBar) mScrollBar->SetBgColor(c);
    }
    void SetScrollBarBgOpacity(float o)
    {
        mScrollBarBgOpacity = o;
        if (mScrollBar) mScrollBar->SetBgOpacity(o);
    }
    void SetAutoSelect(bool v) { mAutoSelect = v; }
    void SetFocusedRectColor(const GEColor& c) { mFocusedRectColor = c; }
    float GetFocusedLineOpacity() const { return mFocusedLineOpacity; }
    void SetFocusedLineOpacity(float o) { mFocusedLineOpacity = o; }
    unsigned long GetNumberLinesDisplayed() const { return mNumberLinesDisplayed; }
    unsigned long GetLineHeight() const { return mLineHeight; }
    unsigned long GetDrawCount() const { return mDrawLineCount; }
    UIScrollBar* GetScrollBar() const { return mScrollBar.get(); }
    bool ScrollBarExists() const { return mScrollBar != nullptr; }
    bool GetScrollBarCaptured() const { return mScrollBarCaptured; }
    GERhombus* GetSelectedBackground() const { return mSelectedBackground.get(); }
    const GERectangle& GetTextRectangle() const { return mTextRectangle; }
    const GERectangle& GetCopyTextRectangle() const { return mCopyTextRectangle; }
    bool GetDrawSelection() const { return mDrawSelection; }
    bool GetDrawFocusedRect() const { return mDrawFocusedRect; }

    // ------------------------------------------------------------ keys
    virtual void ProcessDown()
    {
        if (mCurrentSelection + 1 < GetNumLines()) ChangeSelectionIndex(mCurrentSelection + 1, true, false);
        KeepSelectionVisible();
        SetDirty(true);
    }
    virtual void ProcessUp()
    {
        if (mCurrentSelection != 0) ChangeSelectionIndex(mCurrentSelection - 1, true, false);
        KeepSelectionVisible();
        SetDirty(true);
    }
    virtual void ProcessHome()
    {
        if (mCurrentSelection == 0) return;
        if (mScrollBar) mScrollBar->GetSlider()->SetCurrentRangeValue(0);
        ChangeSelectionIndex(0, true, false);
        SetDirty(true);
    }
    virtual void ProcessEnd()
    {
        const unsigned long n = GetNumLines();
        // Also true of an empty list, where n - 1 would wrap around.
        if (mCurrentSelection >= n) return;
        if (mScrollBar) mScrollBar->GetSlider()->SetCurrentRangeValue(mScrollBar->GetSlider()->GetMaxRange());
        ChangeSelectionIndex(n - 1, true, false);
        SetDirty(true);
    }
    // Holding Up or Down steps at once, waits for the delay poll, then steps at the pace of the
    // shorter repeat poll. Home, End and Enter are not held back by this gate.
    long UpdateKeyboard() override
    {
        bool gate = false;
        if (mRepeatDelayPoll->GetIsRunning()) {
            if (mRepeatDelayPoll->Poll() != 0) {
                // The delay is over: this step goes through and the repeat poll takes over from
                // here.
                gate = true;
                mRepeatDelayPoll->Stop();
                mRepeatPoll->Start();
            }
        } else if (mRepeatPoll->GetIsRunning()) {
            gate = mRepeatPoll->Poll() != 0;
        } else {
            // Neither poll runs, so this is a fresh press and acts immediately. With no key down
            // the delay is started as well, but stopped again at the end of the call.
            mRepeatDelayPoll->Start();
            gate = true;
        }
        bool seen = false;
        if (DownKeyPressed()) {
            seen = true;
            if (gate) ProcessDown();
        }
        if (UpKeyPressed()) {
            seen = true;
            if (gate) ProcessUp();
        }
        if (HomeKeyPressed()) {
            seen = true;
            ProcessHome();
        }
        if (EndKeyPressed()) {
            seen = true;
            ProcessEnd();
        }
        if (EnterKeyPressed()) {
            seen = true;
            FireTriggerEvent(1009);
        }
        // Letting go resets both polls; otherwise the next press would be held back by the old
        // delay.
        if (!seen) {
            mRepeatDelayPoll->Stop();
            mRepeatPoll->Stop();
        }
        return 0;
    }

    // ------------------------------------------------------------ mouse
    long MouseLButtonDown() override
    {
        // A press anywhere on the list makes it the form's tab stop, if it can be one.
        if (mForm != nullptr && mForm->GetTabStop() != mIndex && GetTabable()) mForm->SetTabStop(mIndex);
        const GE2DPoint at = GetMouseLocation();
        // The bar is tested before the text. Once it has taken the press, mScrollBarCaptured sends
        // the following moves and the release to it, even when the mouse leaves the bar.
        if (mScrollBar && mScrollBar->GetRectangle().Contains(at)) {
            const long r = mScrollBar->MouseLButtonDown();
            CaptureMouse();
            mScrollBarCaptured = true;
            return r;
        }
        if (mTextRectangle.Contains(at)) {
            ButtonDown();
            CaptureMouse();
        }
        return 0;
    }
    // Does nothing in an auto-select list, where moving the mouse selects. The press event fires
    // even if no line was hit, for instance below the last line; the selection then stays as it
    // was.
    virtual void ButtonDown()
    {
        if (mButtonDown || mAutoSelect) return;
        unsigned long line = 0;
        if (HitLine(static_cast<long>(std::floor(FloatLine())), line)) ChangeSelectionIndex(line, true, false);
        FireTriggerEvent(1007);
        mButtonDown = true;
    }
    long MouseLButtonUp() override
    {
        long r = 0;
        if (mScrollBarCaptured) {
            r = mScrollBar ? mScrollBar->MouseLButtonUp() : 0;
        } else {
            const GE2DPoint at = GetMouseLocation();
            const float top = mTextRectangle.GetTop() + static_cast<float>(static_cast<long>(mCurrentSelection) -
                                                                           static_cast<long>(GetDisplayLine())) *
                                                            static_cast<float>(mLineHeight);
            const GERectangle band(mTextRectangle.GetLeft(), top, mTextRectangle.GetRight(),
                                   top + static_cast<float>(mLineHeight));
            // Only a release over the selected line counts, so dragging away before letting go
            // cancels the click.
            if (mTextRectangle.Contains(at) && band.Contains(at)) ButtonUp();
        }
        // Done for both cases, so no capture or pressed state outlives the button.
        ReleaseCapturedMouse();
        mScrollBarCaptured = false;
        mButtonDown = false;
        return r;
    }
    virtual void ButtonUp() { FireTriggerEvent(1008); }
    // A double press outside the text is handled as another single press, so that quick clicks on
    // the scroll bar each have their effect.
    long MouseLButtonDoublePressed() override
    {
        if (mTextRectangle.Contains(GetMouseLocation())) {
            unsigned long line = 0;
            if (HitLine(static_cast<long>(std::floor(FloatLine())), line)) ChangeSelectionIndex(line, true, false);
            FireTriggerEvent(1004);
            return 0;
        }
        mLeftMouseButtonDown = true;
        return MouseLButtonDown();
    }
    long MouseMove(const GE2DPoint& p) override
    {
        if (mScrollBarCaptured) return mScrollBar ? mScrollBar->MouseMove(p) : 0;
        if (mAutoSelect && mTextRectangle.Contains(p)) {
            const long F = static_cast<long>(GetDisplayLine());
            const long D = mNumberLinesDisplayed;
            long L = static_cast<long>(static_cast<unsigned long>(std::floor(p.GetY() - mTextRectangle.GetTop())) /
                                       mLineHeight) +
                     F;
            // The strip below the last whole line counts as that line. HitLine, used for presses,
            // turns the same strip away.
            if (L >= F + D) L = F + D - 1;
            if (L >= 0 && L < static_cast<long>(GetNumLines()))
                ChangeSelectionIndex(static_cast<unsigned long>(L), true, false);
        }
        return 0;
    }
    long MouseRButtonDown() override { return 0; }
    // Returns 9 when there is no scroll bar and so nothing to turn.
    long MouseWheelTurned(long amount) override
    {
        if (!mScrollBar) return 9;
        mScrollBar->IncrementBy(amount);
        return 0;
    }
    void TabbedTo() override
    {
        FireTriggerEvent(1016);
        SetDirty(true);
    }
    // Losing the focus ends a press or a scroll bar drag in progress, so a later move is not taken
    // for part of it.
    void TabbedFrom() override
    {
        ReleaseCapturedMouse();
        ReleaseCapturedKeyboard();
        mButtonDown = false;
        mScrollBarCaptured = false;
        SetDirty(true);
    }
    void SetLocation(const GE2DPoint& p) override
    {
        UIControl::SetLocation(p);
        // This sets the text rectangle back to full width, so the room for the scroll bar has to
        // be taken off again below.
        ComputeGeometry();
        if (mScrollBar && !mRemoveScrollBar) {
            // The bar takes the last 20 pixels: with a right edge of 219 the text ends at 199 and
            // the bar covers 200 to 219.
            mTextRectangle.SetRight(mRectangle.GetRight() - 20.0f);
            mScrollBar->SetRectangle(GERectangle(mRectangle.GetRight() - 20.0f + 1.0f, mTextRectangle.GetTop(),
                                                 mRectangle.GetRight(), mTextRectangle.GetBottom()));
        }
        SetBgRectangle(mTextRectangle);
        // A new height can change how many lines fit, and so whether a bar is needed or what its
        // range is.
        CheckScrollBar();
    }

    // ------------------------------------------------------------ copy and draw
    long CopyData() override
    {
        long r = UIControl::CopyData();
        mDrawFocusedRect = mDrawSelection = false;
        mCopyTextRectangle = mTextRectangle;
        // The one place where a bar no longer needed is destroyed; until then the live code may
        // still use it. A drag on it ends here too.
        if (mRemoveScrollBar) {
            mScrollBar.reset();
            mRemoveScrollBar = false;
            mScrollBarCaptured = false;
        }
        const unsigned long n = GetNumLines();
        // Without a bar the whole list is copied. With one, last may lie past the end, which the
        // copying loop checks for separately.
        unsigned long first = 0, last = n;
        if (mScrollBar) {
            first = static_cast<unsigned long>(mScrollBar->GetSlider()->GetCurrentRangeValue());
            last = first + mNumberLinesDisplayed;
            mDrawLineCount = mNumberLinesDisplayed;
            r = mScrollBar->CopyData();
            mDrawScrollBar = true;
        } else {
            mDrawLineCount = static_cast<uint32_t>(n);
            mDrawScrollBar = false;
        }
        mCopyLineArray.clear();
        for (unsigned long i = first; i < last && i < n; ++i) mCopyLineArray.push_back(mDataArray[i]);
        // A selection scrolled out of view gets no highlight and no focus rectangle.
        if (n > 0 && mHasSelection && first <= mCurrentSelection && mCurrentSelection < last) {
            mDrawSelection = true;
            const float top = mCopyTextRectangle.GetTop() +
                              static_cast<float>(mCurrentSelection - first) * static_cast<float>(mLineHeight);
            mSelectedBackground->SetRectangle(GERectangle(mCopyTextRectangle.GetLeft(), top,
                                                          mCopyTextRectangle.GetRight(),
                                                          top + static_cast<float>(mLineHeight) - 1.0f));
            *mCopySelectedBackground = *mSelectedBackground;
            // The focus rectangle shows only while the form's tabbing is on and this list is its
            // tab stop. The opacity merely switches it on or off here.
            if (mForm != nullptr && mForm->GetTabbingOn() && mForm->GetTabStop() == mIndex) {
                mDrawFocusedRect = mFocusedLineOpacity > 0.0f;
                mCopyFocusedRectColor = mFocusedRectColor;
            }
        }
        return r;
    }
    long DrawPolygons() override
    {
        long r = UIControl::DrawPolygons();
        // The flag comes from the last copy, so a bar created since then is not drawn until it has
        // been copied itself.
        if (mDrawScrollBar && mScrollBar) r = mScrollBar->DrawPolygons();
        if (mDrawSelection && mForm != nullptr) {
            const bool apply = !mIsNotAffectedByTransition;
            r = mForm->Draw(*mCopySelectedBackground, apply);
            if (mDrawFocusedRect) {
                const GERectangle& b = mCopySelectedBackground->GetRectangle();
                const GE2DPoint tl(b.GetLeft(), b.GetTop()), tr(b.GetRight(), b.GetTop()),
                    bl(b.GetLeft(), b.GetBottom()), br(b.GetRight(), b.GetBottom());
                // The four sides of the highlight, drawn after it so that they lie on top.
                const std::pair<GE2DPoint, GE2DPoint> edges[4] = {{tl, tr}, {tl, bl}, {br, bl}, {br, tr}};
                for (const auto& e : edges) {
                    GELine line(e.first, e.second, mCopyFocusedRectColor, mCopyFocusedRectColor, 1.0f);
                    r = mForm->Draw(line, apply);
                }
            }
        }
        return r;
    }
    long DrawTextA() override
    {
        DrawScrollBarText();
        UIControl::DrawTextA();
        return 0;
    }

protected:
    // Kept apart from DrawTextA so that derived classes can draw the bar's text and then their own
    // lines.
    long DrawScrollBarText() { return mDrawScrollBar && mScrollBar ? mScrollBar->DrawTextA() : 0; }
    // The scroll bar appears while the lines do not fit, and goes at the
    // next copy after they fit again.
    void CheckScrollBar()
    {
        const unsigned long n = GetNumLines();
        const unsigned long d = mNumberLinesDisplayed;
        if (mScrollBar && !mRemoveScrollBar) {
            // The text gets its width back at once, while the bar object lives on until CopyData.
            if (n <= d) {
                mRemoveScrollBar = true;
                SetDirty(true);
                mTextRectangle.SetRight(mRectangle.GetRight() - static_cast<float>(mWidthBorderThickness));
                SetBgRectangle(mTextRectangle);
            } else {
                // The slider holds the first visible line, so with 20 lines and 5 shown it runs
                // from 0 to 15.
                mScrollBar->GetSlider()->SetRange(0, n - d);
            }
            return;
        }
        if (n <= d) return;
        // A bar still waiting for removal is kept and used again; a new one is made only if there
        // is none.
        if (!mScrollBar) {
            mScrollBar = std::make_unique<UIScrollBar>(mId, GE2DPoint(mRectangle.GetRight() - 20.0f, mRectangle.GetTop()),
                                                       mRectangle.GetBottom() - mRectangle.GetTop(), UISlider::kVertical,
                                                       mForm, mIndex, mWidthBorderThickness, 0);
            // Paging moves one line less than a full view, so one line stays in sight for
            // orientation.
            mScrollBar->SetPageSize(d > 1 ? d - 1 : d);
            mScrollBar->SetCurrentRangeValue(mCurrentSelection);
            mScrollBar->SetBgColor(mScrollBarBgColor);
            mScrollBar->SetBgOpacity(mScrollBarBgOpacity);
        }
        mTextRectangle.SetRight(mRectangle.GetRight() - 20.0f);
        mScrollBar->GetSlider()->SetRange(0, n - d);
        SetBgRectangle(mTextRectangle);
        // Cancels a removal that was pending when the lines stopped fitting again.
        mRemoveScrollBar = false;
    }

    std::vector<T> mDataArray;
    std::vector<T> mCopyLineArray;
    // The area inside the borders, less the scroll bar while one is in use.
    GERectangle mTextRectangle;
    GERectangle mCopyTextRectangle;
    GEColor mScrollBarBgColor{0.0f, 0.0f, 0.0f};
    GEColor mFocusedRectColor{1.0f, 1.0f, 0.0f};
    GEColor mCopyFocusedRectColor{1.0f, 1.0f, 0.0f};
    std::unique_ptr<GERhombus> mSelectedBackground;
    std::unique_ptr<GERhombus> mCopySelectedBackground;
    std::unique_ptr<UIScrollBar> mScrollBar;
    std::unique_ptr<TMPoll> mRepeatPoll;
    std::unique_ptr<TMPoll> mRepeatDelayPoll;
    float mScrollBarBgOpacity = 0.0f;
    float mFocusedLineOpacity = 0.0f;
    // Whole lines that fit the height; a cut-off line at the bottom is not counted.
    uint32_t mNumberLinesDisplayed = 0;
    // Means something only while mHasSelection is true and the list is not empty.
    uint32_t mCurrentSelection = 0;
    uint32_t mDrawLineCount = 0;
    uint32_t mLineHeight = 1;
    bool mAutoSelect = false;
    bool mButtonDown = false;
    bool mScrollBarCaptured = false;
    bool mDrawFocusedRect = false;
    bool mDrawSelection = false;
    // Set when the lines fit again; the next CopyData then destroys the bar unless CheckScrollBar
    // has taken it back.
    bool mRemoveScrollBar = false;
    bool mDrawScrollBar = false;
    bool mHasSelection = true;

private:
    // A height of 100 with borders of 2 leaves 96 pixels, which is 6 lines of 16. A rectangle
    // smaller than its borders counts as 0 pixels, since a negative float must not be cast to an
    // unsigned type.
    void ComputeGeometry()
    {
        const GERectangle& R = mRectangle;
        const float w = static_cast<float>(mWidthBorderThickness), h = static_cast<float>(mHeightBorderThickness);
        mTextRectangle = GERectangle(R.GetLeft() + w, R.GetTop() + h, R.GetRight() - w, R.GetBottom() - h);
        const float span = std::floor(R.GetBottom() - R.GetTop() - 2.0f * h);
        const unsigned long pixels = span > 0.0f ? static_cast<unsigned long>(span) : 0;
        mNumberLinesDisplayed = static_cast<uint32_t>(pixels / mLineHeight);
    }
    // The line under the mouse as a float, from the text rectangle's top.
    float FloatLine() const
    {
        return (GetMouseLocation().GetY() - mTextRectangle.GetTop()) / static_cast<float>(mLineHeight) +
               static_cast<float>(GetDisplayLine());
    }
    // Turns away points past the last line or below the last whole one. Lines above the first
    // visible one are not refused, so the mouse handlers test the text rectangle beforehand.
    bool HitLine(long L, unsigned long& out) const
    {
        const long F = static_cast<long>(GetDisplayLine());
        if (L < 0 || L >= static_cast<long>(GetNumLines()) || L - F >= static_cast<long>(mNumberLinesDisplayed))
            return false;
        out = static_cast<unsigned long>(L);
        return true;
    }
    // Scrolls no further than needed. With 5 lines shown from 10, selection 8 makes 8 the first
    // line, selection 17 makes it 13, and 10 to 14 change nothing.
    void KeepSelectionVisible()
    {
        if (!mScrollBar) return;
        UISlider* slider = mScrollBar->GetSlider();
        const long F = slider->GetCurrentRangeValue();
        const long S = mCurrentSelection, D = mNumberLinesDisplayed;
        if (S < F)
            slider->SetCurrentRangeValue(S);
        else if (S >= F + D)
            slider->SetCurrentRangeValue(S - D + 1);
    }
};
