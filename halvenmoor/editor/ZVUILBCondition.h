#pragma once
// The trigger tab's two reference lists and its reference combo boxes. A
// condition line shows the condition's name (with the NOT text in front
// when it is negated), an effect line its effect's name and, at the right,
// its delay in seconds. A green line closes every group of references an OR
// ends. A right-click on a line or a combo jumps to the component it names.

#include <cstdint>
#include <memory>
#include <vector>

#include "corvane/ui/UIComboBox.h"
#include "corvane/ui/UIListBox.h"
#include "corvane/util/UWideString.h"

class UITextObject;
class UIStyledText;
class ZVScenarioManager;

struct ZVUILBCData {
    UWideString mText;
    uint32_t mOperator = 0;  // 0 none, 1 AND, 2 OR
    uint8_t mNot = 0;
};

struct ZVUILBEData {
    UWideString mText;
    uint32_t mOperator = 0;
    uint32_t mDelay = 0;  // hundredths of a second
};

// What a visible line draws: its text, the text at its right and whether a
// separator closes it.
struct ZVUILBDrawnLine {
    UWideString mLeft;
    UWideString mRight;
    bool mSeparatorBelow = false;
};

// The texts of a list's visible rows: one at the left and one right-aligned
// per row, laid out from the list's inner rectangle each frame.
class ZVSETSRowTexts {
public:
    explicit ZVSETSRowTexts(const UIStyledText* style);
    ~ZVSETSRowTexts();
    ZVSETSRowTexts(const ZVSETSRowTexts&) = delete;
    ZVSETSRowTexts& operator=(const ZVSETSRowTexts&) = delete;
    void Copy(const GERectangle& inner, unsigned long lineHeight, UIForm* form,
              const std::vector<ZVUILBDrawnLine>& rows);
    void Draw(UIControl* control);

private:
    std::unique_ptr<UIStyledText> mStyle;
    std::vector<std::unique_ptr<UITextObject>> mLeftTexts, mRightTexts;
    size_t mRows = 0;
};

template <class T>
class ZVUILBReferenceList : public UIListBox<T> {
public:
    ZVUILBReferenceList(unsigned long id, const UIStyledText* text, const GERectangle& rect, UIForm* form,
                        unsigned long index);
    ~ZVUILBReferenceList() override;

    long CopyData() override;
    long DrawPolygons() override;
    long DrawTextA() override;
    long MouseRButtonUp() override;

    void SetLine(unsigned long i, const T& line);
    const T* GetLine(unsigned long i) const { return i < this->mDataArray.size() ? &this->mDataArray[i] : nullptr; }
    void SwapLines(unsigned long i, unsigned long j) { this->SwapData(i, j); }
    // The visible lines as the last copy composed them, and whether a
    // separator runs along the top edge (the line above them ends an OR).
    const std::vector<ZVUILBDrawnLine>& GetDrawnLines() const { return mDrawn; }
    bool GetSeparatorOnTop() const { return mOperatorAbove == 2; }

    uint32_t mLastSelection = 0;

protected:
    virtual ZVUILBDrawnLine Compose(const T& line) const = 0;
    // Shows line i in the tab's controls and jumps to its component.
    virtual void Jump() = 0;

private:
    ZVSETSRowTexts mTexts;
    std::vector<ZVUILBDrawnLine> mDrawn;
    uint32_t mOperatorAbove = 1;
};

class ZVUILBCondition : public ZVUILBReferenceList<ZVUILBCData> {
public:
    using ZVUILBReferenceList::ZVUILBReferenceList;

protected:
    ZVUILBDrawnLine Compose(const ZVUILBCData& line) const override;
    void Jump() override;
};

class ZVUILBEffect : public ZVUILBReferenceList<ZVUILBEData> {
public:
    using ZVUILBReferenceList::ZVUILBReferenceList;
    // The delay as the line shows it: seconds with two decimals.
    static UWideString FormatDelay(uint32_t delay);

protected:
    ZVUILBDrawnLine Compose(const ZVUILBEData& line) const override;
    void Jump() override;
};

// Line n is condition n (kind 1) or effect n (kind 2) of the manager.
class ZVSETSTriggerUIComboBox : public UIComboBox {
public:
    ZVSETSTriggerUIComboBox(uint32_t referenceKind, unsigned long id, std::vector<UWideString>& lines,
                            const UIStyledText* text, const GE2DPoint& topLeft, float width,
                            unsigned long listHeight, UIForm* form, unsigned long index);
    long MouseRButtonUp() override;
    uint32_t mReferenceKind;
};

// The jumps of the trigger tab: a condition to the condition tab (an
// object's condition to the object tab), an effect to the effect tab (a
// camera view effect to the camera tab). Built-in entries jump nowhere.
// The tab and its line; false for no jump.
bool ZVSETSConditionJumpTarget(const ZVScenarioManager& manager, uint32_t condition, uint32_t& tab,
                               uint32_t& line);
bool ZVSETSEffectJumpTarget(const ZVScenarioManager& manager, uint32_t effect, uint32_t& tab, uint32_t& line);
