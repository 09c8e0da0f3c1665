/*
 * Edits the effects that act on a scenario object's units: orders, stance, attributes, owner,
 * names, heading and replacement. Each editor places its controls beside the family's own, shows a
 * record in them and reads changes back, while ZVSETSMakeObjectKind chooses the editor for a kind
 * number. Lists whose lines are not simply the stored numbers keep a parallel vector of ids, which
 * ShowListed and ReadListed translate. That vector and the combo have to be filled together, in
 * the same order, before a record is shown.
 */
#include "halvenmoor/editor/ZVSETSEffectKinds.h"

#include <algorithm>
#include <cstring>
#include <vector>

#include "corvane/ui/UICheckBox.h"
#include "corvane/ui/UIEditBox.h"
#include "corvane/ui/UILBString.h"
#include "corvane/ui/UITextLabel.h"
#include "halvenmoor/editor/ZVSETSControls.h"
#include "halvenmoor/editor/ZVSETSText.h"
#include "halvenmoor/editor/ZVSETSUICBPlayer.h"
#include "halvenmoor/scenario/ZVSMEffect.h"
#include "halvenmoor/unitclasses/ZVUnitClass.h"
#include "halvenmoor/unitclasses/ZVUnitClassTable.h"

namespace {

using namespace zvsets;

// Selects the line of the id in the list; none when the id is not listed
// (the stored id is kept then).
void ShowListed(ZVSETSEffectControls& p, UIComboBox* combo, const std::vector<uint32_t>& ids, uint32_t id)
{
    const auto at = std::find(ids.begin(), ids.end(), id);
    p.ShowChoice(combo, static_cast<uint32_t>(at == ids.end() ? ids.size() : size_t(at - ids.begin())));
}

// The id of a line the user picked since the record was shown.
void ReadListed(ZVSETSEffectControls& p, const UIComboBox* combo, const std::vector<uint32_t>& ids, uint32_t& field)
{
    // Starts out of range, and ReadChoice changes it only for a new pick. Without one the test
    // below fails and the field keeps its id, even an id the list does not offer.
    uint32_t line = static_cast<uint32_t>(ids.size());
    p.ReadChoice(combo, line);
    if (line < ids.size()) field = ids[line];
}

// The centred "to" label before a kind's controls, right of the subject.
void ToLabel(ZVSETSEffectControls& p)
{
    p.mLabels[5]->SetRectangle(GERectangle(425L, 473L, 450L, 493L));
    p.mLabels[5]->SetText(ZVSETSText(30355));
    // Centring is set on a shared label, so a kind that calls ToLabel has to call HideToLabel too,
    // which puts the alignment back to 1. The dialogue's sound caption, for one, uses this label
    // without setting an alignment.
    p.mLabels[5]->SetAlignment(2);
    Show(p.mLabels[5], true);
}

void HideToLabel(ZVSETSEffectControls& p)
{
    p.mLabels[5]->SetAlignment(1);
    Show(p.mLabels[5], false);
}

// Sends the subject's units to an area or to another object with an order:
// the nine fixed orders, then the calamity classes offered to scenario
// effects (code = class id + 9).
class OrderKind : public ZVSETSEffectType {
public:
    OrderKind(bool toArea) : mToArea(toArea) {}
    void ShowControls(ZVSETSEffectControls& p) override
    {
        ToLabel(p);
        Caption(p.mLabels[3], mToArea ? 30303 : 30302, 455, 448);
        Target(p)->Fill();
        Place(Target(p), 455, 473);
        Caption(p.mLabels[4], 30354, 455, 503);
        // Rebuilt at each showing, since the calamity choices are asked for anew. mCodes and lines
        // grow together, so that line n of the combo stands for mCodes[n].
        mCodes.clear();
        std::vector<UWideString> lines;
        for (uint32_t n = 0; n < 9; ++n) {
            mCodes.push_back(n);
            lines.push_back(ZVSETSText(29375 + long(n)));
        }
        // The source of the calamity classes is a function that may not be set; the list then
        // holds just the nine fixed orders.
        if (ZVSETSEffect::sCalamityChoices != nullptr)
            for (const auto& [id, name] : ZVSETSEffect::sCalamityChoices()) {
                // Codes 0 to 8 are the fixed orders, so class ids are moved up by 9: class 0 is
                // stored as 9 and class 5 as 14.
                mCodes.push_back(id + 9);
                lines.push_back(name);
            }
        Fill(Orders(p), lines);
        Place(Orders(p), 455, 528);
        p.mCheckBoxes[0]->SetText(ZVSETSText(30523), nullptr);
        Place(p.mCheckBoxes[0], 220, 528);
    }
    void HideControls(ZVSETSEffectControls& p) override
    {
        HideToLabel(p);
        HideAll({p.mLabels[3], p.mLabels[4], Target(p), Orders(p), p.mCheckBoxes[0]});
    }
    void ShowEffect(const ZVSMEffect& e, ZVSETSEffectControls& p) override
    {
        p.ShowChoice(Target(p), mToArea ? e.mTargetArea : e.mSecondObject);
        ShowListed(p, Orders(p), mCodes, e.mDestination);
        p.ShowCheck(p.mCheckBoxes[0], e.mOption5);
    }
    void ApplyEffect(ZVSMEffect& e, ZVSETSEffectControls& p) override
    {
        // The conditional yields the field itself, not a copy, so ReadChoice writes straight into
        // the area or the object. The other field of the record stays untouched.
        p.ReadChoice(Target(p), mToArea ? e.mTargetArea : e.mSecondObject);
        ReadListed(p, Orders(p), mCodes, e.mDestination);
        p.ReadCheck(p.mCheckBoxes[0], e.mOption5);
    }

private:
    // The two variants use different combos of the pool: scenario combo 3 and refresh combo 0 for
    // an area, scenario combo 2 and refresh combo 1 for an object. Going through these helpers
    // keeps showing, reading and hiding on the same pair.
    ZVSETSEScenarioComboBox* Target(ZVSETSEffectControls& p) const { return p.mScenarioCombos[mToArea ? 3 : 2]; }
    UIComboBox* Orders(ZVSETSEffectControls& p) const { return p.mRefreshCombos[mToArea ? 0 : 1]; }

    bool mToArea;
    std::vector<uint32_t> mCodes;
};

// The stance the subject's units take.
class Stance : public ZVSETSEffectType {
public:
    void ShowControls(ZVSETSEffectControls& p) override
    {
        ToLabel(p);
        Caption(p.mLabels[4], 30356, 455, 473);
        // Thirteen lines, strings 29475 to 29487; the line number, 0 to 12, is stored as mCode.
        // AppendNameDetails has to start from the same first string.
        Fill(p.mRefreshCombos[1], Texts(29475, 29487));
        Place(p.mRefreshCombos[1], 455, 498);
    }
    void HideControls(ZVSETSEffectControls& p) override
    {
        HideToLabel(p);
        HideAll({p.mLabels[4], p.mRefreshCombos[1]});
    }
    void ShowEffect(const ZVSMEffect& e, ZVSETSEffectControls& p) override { p.ShowChoice(p.mRefreshCombos[1], e.mCode); }
    void ApplyEffect(ZVSMEffect& e, ZVSETSEffectControls& p) override { p.ReadChoice(p.mRefreshCombos[1], e.mCode); }
    void AppendNameDetails(std::string& name, const ZVSMEffect&, ZVSETSEffectControls& p) override
    {
        ZVSETSAppendLineText(name, p.mRefreshCombos[1], 29475);
    }
};

// An attribute of the units (first 0) or of their class (first 23): the
// attribute, the mode, the amount and the option.
class Attribute : public ZVSETSEffectType {
public:
    explicit Attribute(bool ofClass) : mFirst(ofClass ? 23 : 0), mModes(ofClass ? 2 : 3) {}
    void ShowControls(ZVSETSEffectControls& p) override
    {
        Caption(p.mLabels[3], 30357, 430, 448);
        // The two lists follow each other in the string table: 23 attributes of the units (0 to
        // 22), then 22 of the class (23 to 44). The mode list has three lines for units and two
        // for a class.
        Fill(p.mRefreshCombos[0], mFirst == 0 ? Texts(29100, 29122) : Texts(29123, 29144));
        Place(p.mRefreshCombos[0], 430, 473);
        Fill(p.mRefreshCombos[1], Texts(29590, 29590 + long(mModes) - 1));
        Place(p.mRefreshCombos[1], 430, 503, 100);
        p.mCheckBoxes[0]->SetText(ZVSETSText(30361), nullptr);
        Place(p.mCheckBoxes[0], 430, 528);
        Place(p.mNumberBoxes[0], 535, 503);
    }
    void HideControls(ZVSETSEffectControls& p) override
    {
        HideAll({p.mRefreshCombos[1], p.mRefreshCombos[0], p.mLabels[3], p.mCheckBoxes[0], p.mNumberBoxes[0]});
    }
    void ShowEffect(const ZVSMEffect& e, ZVSETSEffectControls& p) override
    {
        // An attribute of the other list, or none of this one, shows no line.
        const uint32_t line = e.mAttribute >= mFirst ? e.mAttribute - mFirst : ~0u;
        p.ShowChoice(p.mRefreshCombos[0], line);
        p.ShowChoice(p.mRefreshCombos[1], e.mValue2);
        p.ShowNumber(p.mNumberBoxes[0], e.mAmount);
        p.ShowCheck(p.mCheckBoxes[0], e.mOption5);
    }
    void ApplyEffect(ZVSMEffect& e, ZVSETSEffectControls& p) override
    {
        uint32_t line = ~0u;
        p.ReadChoice(p.mRefreshCombos[0], line);
        if (line != ~0u) e.mAttribute = line + mFirst;
        p.ReadChoice(p.mRefreshCombos[1], e.mValue2);
        p.ReadNumber(p.mNumberBoxes[0], e.mAmount);
        p.ReadCheck(p.mCheckBoxes[0], e.mOption5);
    }
    void AppendNameDetails(std::string& name, const ZVSMEffect&, ZVSETSEffectControls& p) override
    {
        ZVSETSAppendLineText(name, p.mRefreshCombos[0], mFirst == 0 ? 29100 : 29123);
    }

private:
    // The attribute number of the list's first line; 0 also marks the units' variant wherever the
    // two differ.
    uint32_t mFirst;
    uint32_t mModes;
};

// The player the subject's units go to.
class Owner : public ZVSETSEffectType {
public:
    void ShowControls(ZVSETSEffectControls& p) override
    {
        ToLabel(p);
        Caption(p.mLabels[4], 30310, 455, 473);
        // Set again at each showing, because the media kinds use this same combo with another
        // mask; the list has to be built after it.
        p.mPlayerCombos[0]->mPlayerMask = 198;
        p.mPlayerCombos[0]->BuildPlayerList();
        Place(p.mPlayerCombos[0], 455, 498);
    }
    void HideControls(ZVSETSEffectControls& p) override
    {
        HideToLabel(p);
        HideAll({p.mLabels[4], p.mPlayerCombos[0]});
    }
    void ShowEffect(const ZVSMEffect& e, ZVSETSEffectControls& p) override { p.ShowPlayer(p.mPlayerCombos[0], e.mNewOwner); }
    void ApplyEffect(ZVSMEffect& e, ZVSETSEffectControls& p) override { p.ReadPlayer(p.mPlayerCombos[0], e.mNewOwner); }
};

// A new name: the object's (one option) or its units' (two options).
class NewName : public ZVSETSEffectType {
public:
    explicit NewName(bool units) : mUnits(units) {}
    void ShowControls(ZVSETSEffectControls& p) override
    {
        p.mLabels[3]->SetRectangle(GERectangle(430L, 473L, 580L, 493L));
        p.mLabels[3]->SetText(ZVSETSText(30307));
        Show(p.mLabels[3], true);
        p.mTextBox->SetText(UWideString());
        Place(p.mTextBox, 430, 498);
        // The first box changes its meaning with the variant: for units it is mOption5 and the
        // second box mOption4, while for the object's own name it is mOption4. The text 31307 goes
        // with mOption4 in both.
        p.mCheckBoxes[0]->SetText(ZVSETSText(mUnits ? 31291 : 31307), nullptr);
        Place(p.mCheckBoxes[0], 430, 524);
        if (mUnits) {
            p.mCheckBoxes[1]->SetText(ZVSETSText(31307), nullptr);
            Place(p.mCheckBoxes[1], 430, 547);
        }
    }
    void HideControls(ZVSETSEffectControls& p) override
    {
        HideAll({p.mTextBox, p.mLabels[3], p.mCheckBoxes[0]});
        // The second box is hidden only by the variant that placed it.
        if (mUnits) Show(p.mCheckBoxes[1], false);
    }
    void ShowEffect(const ZVSMEffect& e, ZVSETSEffectControls& p) override
    {
        p.ShowText(p.mTextBox, e.mNewName);
        p.ShowCheck(p.mCheckBoxes[0], mUnits ? e.mOption5 : e.mOption4);
        if (mUnits) p.ShowCheck(p.mCheckBoxes[1], e.mOption4);
    }
    void ApplyEffect(ZVSMEffect& e, ZVSETSEffectControls& p) override
    {
        p.ReadText(p.mTextBox, e.mNewName);
        // The same pairing of boxes and options as in ShowEffect; the two have to change together,
        // or an option would be read back into the wrong field.
        p.ReadCheck(p.mCheckBoxes[0], mUnits ? e.mOption5 : e.mOption4);
        if (mUnits) p.ReadCheck(p.mCheckBoxes[1], e.mOption4);
    }

private:
    bool mUnits;
};

// The class each unit of the subject is replaced by: the movable classes
// (flag 8 and a movement model), in name order, listed once per editor
// (when the kind is first shown, the unit classes loaded by then).
class Replace : public ZVSETSEffectType {
public:
    void ShowControls(ZVSETSEffectControls& p) override
    {
        if (!mBuilt) Build();
        // Set even if no class qualified, so an empty list is not built again at the next showing.
        mBuilt = true;
        Fill(p.mRefreshCombos[1], mNames);
        Caption(p.mLabels[3], 30504, 430, 473);
        Place(p.mRefreshCombos[1], 430, 498);
    }
    void HideControls(ZVSETSEffectControls& p) override { HideAll({p.mLabels[3], p.mRefreshCombos[1]}); }
    void ShowEffect(const ZVSMEffect& e, ZVSETSEffectControls& p) override { ShowListed(p, p.mRefreshCombos[1], mIds, e.mUnitClass); }
    void ApplyEffect(ZVSMEffect& e, ZVSETSEffectControls& p) override { ReadListed(p, p.mRefreshCombos[1], mIds, e.mUnitClass); }

private:
    // The classes loaded when the kind is first shown.
    void Build()
    {
        std::vector<std::pair<std::string, uint32_t>> named;
        for (int32_t id = 0; id < kzvMaxUnitClassId; ++id) {
            const ZVUnitClass* c = ZVGetUnitClass(id);
            // Ids without a class are passed over, as are classes that fail either test. Line
            // numbers therefore do not match class ids, and mIds is needed to translate them.
            if (c == nullptr || !c->mClassFlags.Test(8) || c->mHasMovementModel != 1) continue;
            UWideString name;
            c->GetFullName(name);
            const char* text = static_cast<const char*>(name);
            // A name without text is listed as an empty string, because a std::string cannot be
            // made from a null pointer.
            named.emplace_back(text != nullptr ? text : "", static_cast<uint32_t>(id));
        }
        // strcmp orders by bytes, so capitals come before small letters in plain ASCII. The stable
        // sort keeps classes of the same name in id order, which gives the same list each time.
        std::stable_sort(named.begin(), named.end(),
                         [](const auto& a, const auto& b) { return std::strcmp(a.first.c_str(), b.first.c_str()) < 0; });
        for (const auto& [name, id] : named) {
            // Both vectors are filled from the sorted list in one pass, so line n of the combo is
            // always class mIds[n].
            mIds.push_back(id);
            mNames.emplace_back(name.c_str());
        }
    }

    std::vector<uint32_t> mIds;
    std::vector<UWideString> mNames;
    bool mBuilt = false;
};

// The heading the subject's units turn to (degrees), or towards another
// object's first unit; with the option, they turn only when idle.
class LogObject : public ZVSETSEffectType {
public:
    void ShowControls(ZVSETSEffectControls& p) override
    {
        p.mLabels[3]->SetRectangle(GERectangle(430L, 473L, 529L, 493L));
        p.mLabels[3]->SetText(ZVSETSText(13008));
        Show(p.mLabels[3], true);
        p.mNumberBoxes[0]->SetText(UWideString("0"));
        Place(p.mNumberBoxes[0], 430, 498);
        p.mCheckBoxes[0]->SetText(ZVSETSText(20573), nullptr);
        Place(p.mCheckBoxes[0], 535, 498);
        Caption(p.mLabels[4], 30302, 430, 522);
        // Scenario combo 2 is also the target list of the object order, and in both editors it is
        // read into mSecondObject.
        p.mScenarioCombos[2]->Fill();
        Place(p.mScenarioCombos[2], 430, 547);
    }
    void HideControls(ZVSETSEffectControls& p) override
    {
        HideAll({p.mLabels[3], p.mCheckBoxes[0], p.mNumberBoxes[0], p.mScenarioCombos[2], p.mLabels[4]});
    }
    void ShowEffect(const ZVSMEffect& e, ZVSETSEffectControls& p) override
    {
        p.ShowNumber(p.mNumberBoxes[0], e.mAmount);
        p.ShowCheck(p.mCheckBoxes[0], e.mOption5);
        p.ShowChoice(p.mScenarioCombos[2], e.mSecondObject);
    }
    void ApplyEffect(ZVSMEffect& e, ZVSETSEffectControls& p) override
    {
        // The number, the option and the object are read independently: the check box does not
        // decide which of the others is stored, so the record keeps both the heading and the
        // object.
        p.ReadChoice(p.mScenarioCombos[2], e.mSecondObject);
        p.ReadNumber(p.mNumberBoxes[0], e.mAmount);
        p.ReadCheck(p.mCheckBoxes[0], e.mOption5);
    }
};

} // namespace

void ZVSETSAppendLineText(std::string& name, const UIComboBox* combo, long first)
{
    unsigned long line = 0;
    // The order of the tests matters: the combo is checked before it is used, and line counts only
    // once GetCurrentSelection has returned 0. The last test rejects a selection beyond the list.
    if (combo == nullptr || combo->GetCurrentSelection(line) != 0 || line >= combo->GetListBox()->GetNumLines()) return;
    name += ' ';
    name += static_cast<const char*>(ZVSETSText(first + long(line)));
}

std::unique_ptr<ZVSETSEffectType> ZVSETSMakeObjectKind(uint32_t kind)
{
    switch (kind) {
    // These five kinds get an editor that does nothing instead of null, so that a caller can tell
    // a kind without controls of its own from one this family does not have.
    case ZVSMEffect::kCreateObject:
    case ZVSMEffect::kFreeze:
    case ZVSMEffect::kUnfreeze:
    case ZVSMEffect::kKill:
    case ZVSMEffect::kRemove: return std::make_unique<ZVSETSETNothing>();
    case ZVSMEffect::kObjectToObject: return std::make_unique<OrderKind>(false);
    case ZVSMEffect::kObjectToArea: return std::make_unique<OrderKind>(true);
    case ZVSMEffect::kSetObjectStance: return std::make_unique<Stance>();
    case ZVSMEffect::kSetObjectAttribute: return std::make_unique<Attribute>(false);
    case ZVSMEffect::kSetObjectOwner: return std::make_unique<Owner>();
    case ZVSMEffect::kSetObjectName: return std::make_unique<NewName>(false);
    case ZVSMEffect::kSetObjectClassAttribute: return std::make_unique<Attribute>(true);
    case ZVSMEffect::kSetObjectUnitName: return std::make_unique<NewName>(true);
    case ZVSMEffect::kSetHeading: return std::make_unique<LogObject>();
    case ZVSMEffect::kReplaceObject: return std::make_unique<Replace>();
    case ZVSMEffect::kSetAnimation: return ZVSETSMakeAnimationKind();
    default: return nullptr;
    }
}
