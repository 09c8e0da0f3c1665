/*
 * Builds and draws the trigger tab's lists of condition and effect references, and resolves a
 * right-click on them or on a reference combo box to a component elsewhere in the editor. Each
 * frame, CopyData composes the visible lines into drawn rows, and DrawPolygons and DrawTextA then
 * paint from those rows, not from the list's data. The two concrete lists supply only Compose and
 * Jump; the shared template does the rest. A click records the line in mLastSelection before Jump
 * reads it, and the free jump functions turn an index into a tab and a line there.
 */
#include "halvenmoor/editor/ZVUILBCondition.h"

#include <cstdio>

#include "corvane/graphics/GELine.h"
#include "corvane/ui/UIManager.h"
#include "corvane/ui/UIStyledText.h"
#include "corvane/ui/UITOParser.h"
#include "corvane/ui/UITextObject.h"
#include "halvenmoor/editor/ZVSETSText.h"
#include "halvenmoor/editor/ZVSETSTrigger.h"
#include "halvenmoor/editor/ZVSETriggerScreen.h"
#include "halvenmoor/scenario/ZVScenarioManager.h"

namespace {

unsigned long LineHeight(const UIStyledText* text)
{
    // The extra unit is the gap between rows, so a font height of 15 gives 16, as does a missing
    // style.
    return (text != nullptr ? static_cast<unsigned long>(text->GetFontHeight()) : 15) + 1;
}

UITextObject* MakeText(const GERectangle& rect, const UIStyledText* style, UIForm* form, unsigned long alignment)
{
    UIManager* manager = form != nullptr ? form->GetManager() : nullptr;
    return new UITextObject(rect, style, manager,
                            new UITOParser(new UITOPBasicGETextParser(manager), new UITOPSingleLineParser()),
                            alignment);
}

// The base constructor is handed this vector by reference, so it is static and outlives every
// list. All lists of one line type share it, so it must stay empty.
template <class T>
std::vector<T>& NoLines()
{
    static std::vector<T> none;
    return none;
}

} // namespace

// The style is copied because the colour set here must not reach the caller's style.
ZVSETSRowTexts::ZVSETSRowTexts(const UIStyledText* style)
    : mStyle(std::make_unique<UIStyledText>(style != nullptr ? *style : UIStyledText()))
{
    mStyle->SetFgColor(GEColor(254.0f / 255.0f, 247.0f / 255.0f, 32.0f / 255.0f));
}

// Defined here because the header only forward-declares the text and style classes, and unique_ptr
// needs the complete types to delete them.
ZVSETSRowTexts::~ZVSETSRowTexts() = default;

void ZVSETSRowTexts::Copy(const GERectangle& inner, unsigned long lineHeight, UIForm* form,
                          const std::vector<ZVUILBDrawnLine>& rows)
{
    const float height = static_cast<float>(lineHeight);
    // Text pairs are only ever added, and a pair keeps the rectangle computed when it was created.
    // With a line height of 16 and an inner top of 100, the third row spans 132 to 147.
    while (mLeftTexts.size() < rows.size()) {
        const float top = inner.GetTop() + static_cast<float>(mLeftTexts.size()) * height;
        const GERectangle row(inner.GetLeft(), top, inner.GetRight(), top + height - 1.0f);
        mLeftTexts.emplace_back(MakeText(row, mStyle.get(), form, UIStyledText::kLeft | UIStyledText::kTop));
        mRightTexts.emplace_back(MakeText(row, mStyle.get(), form, UIStyledText::kRight | UIStyledText::kTop));
    }
    // Pairs beyond the current rows are blanked, so a shrinking list leaves no old text in them.
    for (size_t i = 0; i < mLeftTexts.size(); ++i) {
        const bool used = i < rows.size();
        mLeftTexts[i]->SetText(used ? rows[i].mLeft : UWideString());
        mRightTexts[i]->SetText(used ? rows[i].mRight : UWideString());
        mLeftTexts[i]->CopyData();
        mRightTexts[i]->CopyData();
    }
    mRows = rows.size();
}

void ZVSETSRowTexts::Draw(UIControl* control)
{
    for (size_t i = 0; i < mRows && i < mLeftTexts.size(); ++i) {
        mLeftTexts[i]->DrawTextA(control);
        mRightTexts[i]->DrawTextA(control);
    }
}

template <class T>
ZVUILBReferenceList<T>::ZVUILBReferenceList(unsigned long id, const UIStyledText* text, const GERectangle& rect,
                                            UIForm* form, unsigned long index)
    : UIListBox<T>(id, NoLines<T>(), LineHeight(text), true, rect, form, index, 0, 0),
      mTexts(text)
{
}

template <class T>
ZVUILBReferenceList<T>::~ZVUILBReferenceList() = default;

template <class T>
void ZVUILBReferenceList<T>::SetLine(unsigned long i, const T& line)
{
    this->ReplaceLine(line, i);
}

template <class T>
long ZVUILBReferenceList<T>::CopyData()
{
    // The base copy comes first: the first visible line, the copied lines and the text rectangle
    // are all read after it.
    const long r = UIListBox<T>::CopyData();
    const unsigned long first = this->GetDisplayLine();
    mOperatorAbove = first > 0 && first - 1 < this->mDataArray.size() ? this->mDataArray[first - 1].mOperator : 1;
    mDrawn.clear();
    for (const T& line : this->mCopyLineArray) {
        ZVUILBDrawnLine drawn = Compose(line);
        // Set here rather than in Compose, so both kinds of list treat the operator alike.
        drawn.mSeparatorBelow = line.mOperator == 2;
        mDrawn.push_back(drawn);
    }
    mTexts.Copy(this->mCopyTextRectangle, this->mLineHeight, this->mForm, mDrawn);
    return r;
}

template <class T>
long ZVUILBReferenceList<T>::DrawPolygons()
{
    long r = UIListBox<T>::DrawPolygons();
    if (this->mForm == nullptr) return r;
    const GERectangle& inner = this->mCopyTextRectangle;
    const GEColor green(0.0f, 1.0f, 0.0f);
    const auto separator = [&](float y) {
        GELine line(GE2DPoint(inner.GetLeft(), y), GE2DPoint(inner.GetRight(), y), green, green, 1.0f);
        r = this->mForm->Draw(line, true);
    };
    if (mOperatorAbove == 2) separator(inner.GetTop());
    // The separator takes the last unit of its row: with a line height of 16, row 0's lies at the
    // inner top plus 15.
    for (size_t i = 0; i < mDrawn.size(); ++i)
        if (mDrawn[i].mSeparatorBelow)
            separator(inner.GetTop() + static_cast<float>((i + 1) * this->mLineHeight) - 1.0f);
    return r;
}

template <class T>
long ZVUILBReferenceList<T>::DrawTextA()
{
    UIListBox<T>::DrawTextA();
    mTexts.Draw(this);
    return 0;
}

template <class T>
long ZVUILBReferenceList<T>::MouseRButtonUp()
{
    // The shown line's edits go into the trigger first.
    if (ZVSETriggerScreen* screen = ZVSEGetTriggerScreen(this->mForm))
        if (ZVSETSBaseObject* tab = screen->GetTab(kzvTSTrigger); tab != nullptr && tab->mHasEntry) tab->ApplyEntry();
    {
        // A right-click first selects as a left click would, by replaying the press and release.
        // The braces end the mute before the selection is read and Jump runs.
        ZVSETSMute mute(this, {1003});
        UIListBox<T>::MouseLButtonDown();
        UIListBox<T>::MouseLButtonUp();
    }
    unsigned long line = 0;
    // A non-zero result means there is no selected line, so mLastSelection keeps its value and
    // nothing jumps.
    if (this->GetCurrentSelection(line) != 0) return 0;
    this->mLastSelection = static_cast<uint32_t>(line);
    Jump();
    return 0;
}

// The template's members are defined in this source file, so a list with another line type needs
// its own instantiation here to link.
template class ZVUILBReferenceList<ZVUILBCData>;
template class ZVUILBReferenceList<ZVUILBEData>;

ZVUILBDrawnLine ZVUILBCondition::Compose(const ZVUILBCData& line) const
{
    ZVUILBDrawnLine out;
    // Only the exact value 1 counts as negated; the prefix and the name are joined as narrow text,
    // then converted back.
    if (line.mNot == 1) {
        std::string text = static_cast<const char*>(ZVSETSText(30502));
        text += ' ';
        text += static_cast<const char*>(line.mText);
        out.mLeft = UWideString(text.c_str());
    } else {
        out.mLeft = line.mText;
    }
    return out;
}

UWideString ZVUILBEffect::FormatDelay(uint32_t delay)
{
    char text[32];
    // A delay of 250 becomes "2.50" and 5 becomes "0.05". The largest 32-bit value gives 11
    // characters, well within the buffer.
    std::snprintf(text, sizeof text, "%.2f", static_cast<double>(delay) * 0.01);
    return UWideString(text);
}

ZVUILBDrawnLine ZVUILBEffect::Compose(const ZVUILBEData& line) const
{
    ZVUILBDrawnLine out;
    out.mLeft = line.mText;
    out.mRight = FormatDelay(line.mDelay);
    return out;
}

namespace {
ZVSETSTrigger* TriggerTab(UIForm* form)
{
    ZVSETriggerScreen* screen = ZVSEGetTriggerScreen(form);
    // Null when the form has no trigger screen or the tab is of another type; both Jump methods
    // then do nothing.
    return screen != nullptr ? dynamic_cast<ZVSETSTrigger*>(screen->GetTab(kzvTSTrigger)) : nullptr;
}
} // namespace

void ZVUILBCondition::Jump()
{
    ZVSETSTrigger* tab = TriggerTab(mForm);
    ZVScenarioManager* m = ZVSETSManager();
    if (tab == nullptr || m == nullptr) return;
    // The line is shown before its target is looked up, so a reference that jumps nowhere still
    // appears in the tab's controls.
    tab->ShowConditionLine(mLastSelection);
    ZVSMTrigger* trigger = tab->GetTrigger();
    const ZVSMTConditionWrapper* w = trigger != nullptr ? trigger->GetConditionWrapper(mLastSelection) : nullptr;
    uint32_t target = 0, line = 0;
    if (w != nullptr && ZVSETSConditionJumpTarget(*m, w->mCondition, target, line)) ZVSEJumpToComponent(target, line);
}

void ZVUILBEffect::Jump()
{
    ZVSETSTrigger* tab = TriggerTab(mForm);
    ZVScenarioManager* m = ZVSETSManager();
    if (tab == nullptr || m == nullptr) return;
    tab->ShowEffectLine(mLastSelection);
    ZVSMTrigger* trigger = tab->GetTrigger();
    // A missing trigger or wrapper ends the jump here, with the line already shown.
    const ZVSMTEffectWrapper* w = trigger != nullptr ? trigger->GetEffectWrapper(mLastSelection) : nullptr;
    uint32_t target = 0, line = 0;
    if (w != nullptr && ZVSETSEffectJumpTarget(*m, w->mEffect, target, line)) ZVSEJumpToComponent(target, line);
}

bool ZVSETSConditionJumpTarget(const ZVScenarioManager& manager, uint32_t condition, uint32_t& tab, uint32_t& line)
{
    return ZVSETSEScenarioComboBox::JumpTarget(manager, kzvTSCondition, condition, tab, line);
}

bool ZVSETSEffectJumpTarget(const ZVScenarioManager& manager, uint32_t effect, uint32_t& tab, uint32_t& line)
{
    // Returns with the outputs untouched, and also keeps the subtraction at the end from wrapping
    // below zero.
    if (effect < ZVScenarioManager::kBuiltInEffects) return false;
    const ZVSMEffect* e = manager.GetEffect(effect);
    if (e != nullptr && e->IsCameraEffect()) {
        tab = kzvTSCamera;
        line = effect - manager.GetCameraEffectBlockStart();
        return true;
    }
    // An index past the list opens the effect tab, which clamps the line.
    tab = kzvTSEffect;
    line = effect - ZVScenarioManager::kBuiltInEffects;
    return true;
}

// Edges are inclusive, hence the minus one: a width of 100 at x 10 ends at 109, and the box is 20
// units high.
ZVSETSTriggerUIComboBox::ZVSETSTriggerUIComboBox(uint32_t referenceKind, unsigned long id,
                                                 std::vector<UWideString>& lines, const UIStyledText* text,
                                                 const GE2DPoint& topLeft, float width, unsigned long listHeight,
                                                 UIForm* form, unsigned long index)
    : UIComboBox(id, 1, lines, text,
                 GERectangle(topLeft.GetX(), topLeft.GetY(), topLeft.GetX() + width - 1.0f, topLeft.GetY() + 19.0f),
                 listHeight, form, index, 0, 0, 0, 0),
      mReferenceKind(referenceKind)
{
}

long ZVSETSTriggerUIComboBox::MouseRButtonUp()
{
    unsigned long selection = 0;
    ZVScenarioManager* m = ZVSETSManager();
    if (m == nullptr || GetCurrentSelection(selection) != 0) return 0;
    uint32_t tab = 0, line = 0;
    const uint32_t index = static_cast<uint32_t>(selection);
    // The selected line number serves directly as the condition or effect index, so the combo's
    // lines must keep the manager's order. Any kind other than kzvTSCondition is resolved as an
    // effect.
    const bool jumps = mReferenceKind == kzvTSCondition ? ZVSETSConditionJumpTarget(*m, index, tab, line)
                                                         : ZVSETSEffectJumpTarget(*m, index, tab, line);
    if (jumps) ZVSEJumpToComponent(tab, line);
    return 0;
}
