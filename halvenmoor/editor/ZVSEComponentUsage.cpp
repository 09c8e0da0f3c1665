/*
 * Searches the scenario's records for references to one component and shows the hits in a list
 * that jumps to them. The form's FindUsages sets the title, runs ZVSETSFindUsages and appends its
 * lines; a click goes through the list's JumpToSelection, which passes the line's kind and place
 * on to ZVSEJumpToComponent. A search starts from a manager index, whereas the lines carry tab
 * positions, and the two differ by the kind's offset in kzvTSKindTable.
 */
#include "halvenmoor/editor/ZVSEComponentUsage.h"

#include <string>

#include "corvane/ui/UIEntityGroup.h"
#include "corvane/ui/UIStyledText.h"
#include "corvane/ui/UITextLabel.h"
#include "halvenmoor/editor/ZVSETSText.h"
#include "halvenmoor/editor/ZVSETriggerScreen.h"
#include "halvenmoor/editor/ZVUILBCondition.h"
#include "halvenmoor/scenario/ZVScenarioManager.h"
#include "halvenmoor/uishell/ZVUserInterface.h"

extern ZVUserInterface* gUserInterface;

std::vector<ZVSETSUIComponentData> ZVSETSFindUsages(const ZVScenarioManager& m, uint32_t kind, uint32_t index)
{
    std::vector<ZVSETSUIComponentData> out;
    const auto hit = [&out](const UWideString& name, uint32_t walked, uint32_t managerIndex) {
        const uint32_t offset = kzvTSKindTable[walked].mOffset;
        if (managerIndex >= offset) out.push_back({name, walked, managerIndex - offset});
    };
    for (uint32_t i = 0; i < m.mTriggers.size(); ++i) {
        const ZVSMTrigger& t = *m.mTriggers[i];
        // An area or trigger search matches nothing here; areas turn up under the effects and
        // objects, triggers under the conditions and effects.
        const bool uses = (kind == kzvTSCondition && t.UsesCondition(index)) ||
                          (kind == kzvTSEffect && t.UsesEffect(index)) ||
                          (kind == kzvTSObject && t.UsesObjectInConditions(index, m)) ||
                          (kind == kzvTSCamera && t.UsesCameraPath(index, m));
        if (uses) hit(t.mName, kzvTSTrigger, i);
    }
    // A condition's line is its place among the listed conditions.
    for (uint32_t i = 0; i < m.mConditions.size(); ++i)
        if (kind == kzvTSTrigger && m.mConditions[i]->mKind != ZVSMCondition::kObject && m.mConditions[i]->UsesTrigger(index))
            hit(m.mConditions[i]->mName, kzvTSCondition, i);
    for (uint32_t i = 0; i < m.mEffects.size(); ++i) {
        const ZVSMEffect& e = *m.mEffects[i];
        const bool uses = (kind == kzvTSTrigger && e.UsesTrigger(index)) ||
                          (kind == kzvTSObject && e.UsesObject(index)) || (kind == kzvTSArea && e.UsesArea(index));
        if (uses) hit(e.mName, kzvTSEffect, i);
    }
    for (uint32_t i = 0; i < m.mObjects.size(); ++i) {
        const ZVSMObject& o = *m.mObjects[i];
        // An object may refer to other objects, so an object search can list lines of its own
        // kind.
        const bool uses = (kind == kzvTSObject && o.UsesObject(index)) || (kind == kzvTSArea && o.UsesArea(index));
        if (uses) hit(o.mName, kzvTSObject, i);
    }
    return out;
}

// ---- the list ----------------------------------------------------------------

namespace {
std::vector<ZVSETSUIComponentData>& NoLines()
{
    // A function static is built on first use and lives until the program ends, so a reference
    // kept by the list box base would not dangle.
    static std::vector<ZVSETSUIComponentData> none;
    return none;
}
unsigned long LineHeight(const UIStyledText* style)
{
    // A font height of 12 gives 13, and a missing style gives 16.
    return (style != nullptr ? static_cast<unsigned long>(style->GetFontHeight()) : 15) + 1;
}
} // namespace

ZVSETSUIComponentListBox::ZVSETSUIComponentListBox(unsigned long id, const UIStyledText* style,
                                                   const GERectangle& rect, UIForm* form, unsigned long index)
    : UIListBox<ZVSETSUIComponentData>(id, NoLines(), LineHeight(style), true, rect, form, index, 0, 0),
      mTexts(std::make_unique<ZVSETSRowTexts>(style))
{
}

ZVSETSUIComponentListBox::~ZVSETSUIComponentListBox() = default;

UWideString ZVSETSUIComponentListBox::LineText(const ZVSETSUIComponentData& data)
{
    // The modulo keeps an out-of-range kind inside the table, though it then shows another kind's
    // caption.
    std::string text = static_cast<const char*>(ZVSETSText(kzvTSKindTable[data.mKind % kzvTSKindCount].mCaption));
    text += ": \"";
    text += static_cast<const char*>(data.mName);
    text += '"';
    return UWideString(text.c_str());
}

long ZVSETSUIComponentListBox::CopyData()
{
    const long r = UIListBox<ZVSETSUIComponentData>::CopyData();
    // Built from mCopyLineArray, so this has to follow the base copy; the prepared texts wait in
    // mTexts for DrawTextA.
    std::vector<ZVUILBDrawnLine> rows;
    for (const ZVSETSUIComponentData& line : mCopyLineArray) rows.push_back({LineText(line), UWideString(), false});
    mTexts->Copy(mCopyTextRectangle, mLineHeight, mForm, rows);
    return r;
}

long ZVSETSUIComponentListBox::DrawTextA()
{
    UIListBox<ZVSETSUIComponentData>::DrawTextA();
    mTexts->Draw(this);
    return 0;
}

void ZVSETSUIComponentListBox::JumpToSelection()
{
    unsigned long line = 0;
    // A nonzero result means no selection, and the bound check keeps a stale line number from
    // reading past mDataArray.
    if (GetCurrentSelection(line) != 0 || line >= GetNumLines()) return;
    const ZVSETSUIComponentData& data = mDataArray[line];
    ZVSEJumpToComponent(data.mKind, data.mLine);
}

long ZVSETSUIComponentListBox::MouseLButtonUp()
{
    const long r = UIListBox<ZVSETSUIComponentData>::MouseLButtonUp();
    JumpToSelection();
    return r;
}

long ZVSETSUIComponentListBox::MouseRButtonUp()
{
    UIListBox<ZVSETSUIComponentData>::MouseLButtonDown();
    return MouseLButtonUp();
}

long ZVSETSCUOK::MouseLButtonUp()
{
    // The form deletes this button in its destructor, so the base handler finishes first and the
    // pop is requested last; after it only the local r is used.
    const long r = UIButton::MouseLButtonUp();
    if (gUserInterface != nullptr) gUserInterface->PostPopForm(GetForm(), false);
    return r;
}

// ---- the form ----------------------------------------------------------------

ZVSETSComponentUsageForm::ZVSETSComponentUsageForm(UIManager* manager, const UIStyledText* style)
    : UIForm(8, 1, manager, kFormId, false)
{
    SetRectangle(GERectangle(0L, 0L, 799L, 599L));
    mList = new ZVSETSUIComponentListBox(2016, style, GERectangle(240L, 50L, 560L, 200L), this, 0);
    mList->SetBgOpacity(0.4f);
    AddControl(mList, 0);
    mOkButton = new ZVSETSCUOK(2, nullptr, nullptr, nullptr, GERectangle(375L, 210L, 425L, 235L), this, 1, 0, 0, 0,
                               false);
    mOkButton->SetText(ZVSETSText(30228), nullptr);
    AddControl(mOkButton, 0);
    mTitle = new UITextLabel(nullptr, 2017, GERectangle(250L, 35L, 550L, 47L), this, 0, 2, 0, 0, 0);
    AddControl(mTitle, 0);
    if (UIEntityGroup* group = GetEntityGroup(0)) group->Enable();
}

ZVSETSComponentUsageForm::~ZVSETSComponentUsageForm()
{
    for (UIControl* c : {static_cast<UIControl*>(mTitle), static_cast<UIControl*>(mOkButton),
                         static_cast<UIControl*>(mList)}) {
        // Taken out of the group before it is freed, as the base form's destructor runs after this
        // one and could otherwise meet a dangling pointer.
        RemoveControl(c, 0);
        delete c;
    }
}

UWideString ZVSETSComponentUsageForm::GetTitle() const
{
    UWideString text;
    mTitle->GetText(text, 0);
    return text;
}

void ZVSETSComponentUsageForm::FindUsages(const UWideString& name, uint32_t kind, uint32_t index)
{
    mName = name;
    mKind = kind;
    mIndex = index;
    mTitle->SetText(UWideString(("\"" + std::string(static_cast<const char*>(name)) + "\" " +
                                 static_cast<const char*>(ZVSETSText(33308)))
                                    .c_str()));
    // Emptied first so that a second search does not add to the first one's lines; without a
    // manager the list stays empty.
    mList->DeleteAllEntries();
    if (ZVScenarioManager* m = ZVSETSManager())
        for (const ZVSETSUIComponentData& line : ZVSETSFindUsages(*m, kind, index)) mList->AppendLine(line);
}
