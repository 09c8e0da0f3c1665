/*
 * Turns objectives into marked-up paragraphs of a wrapped label and remembers which text lines
 * each one filled. A mouse move is resolved to a line and then to an objective, and a change of
 * objective makes the form refresh its help. SetHelpString reads the stored hover, shows the text
 * and queues an action that marks the objective as seen. The table of lines has to match the
 * label's text, so AddObjective extends it and DeleteArray empties it together with the text.
 */
#include "halvenmoor/hud/ZVUITLObjectives.h"

#include <string>

#include "corvane/graphics/GEColor.h"
#include "corvane/ui/UIControlsTable.h"
#include "corvane/ui/UIForm.h"
#include "corvane/ui/UIStyledText.h"
#include "corvane/ui/UITextObject.h"
#include "halvenmoor/hud/ZVUIFMGButtons.h"
#include "halvenmoor/uishell/ZVUIFormCatalogue.h"
#include "halvenmoor/uishell/ZVUIGameInput.h"
#include "halvenmoor/uishell/ZVUIManager.h"

namespace {

// Advanced mark-up over wrapped whole lines.
constexpr unsigned long kWrappedLines = 2;
constexpr unsigned long kAdvancedParser = 2;

// An unset hook counts as 0, which makes each index fail the range checks made against it.
int32_t ObjectiveCount()
{
    const ZVObjectiveServices& s = ZVGetObjectiveServices();
    return s.objectiveCount ? s.objectiveCount() : 0;
}

} // namespace

ZVObjectiveServices& ZVGetObjectiveServices()
{
    static ZVObjectiveServices services;
    return services;
}

// Completion wins over keepColour. An open objective "A/B" that doesn't keep the label's colour
// becomes the open icon's tag, a space, then "/r0/g128/b255A//B".
UWideString ZVObjectiveMarkup(const UWideString& text, int32_t objective, bool keepColour, bool completed)
{
    if (objective < 0) return text;
    std::string markup = std::string("/t[") + (completed ? kzvObjectiveCompletedIcon : kzvObjectiveOpenIcon) + "] ";
    // A completed objective is grey and struck through.
    if (completed)
        markup += "/r128/g128/b128/ft";
    else if (!keepColour)
        markup += "/r0/g128/b255";
    // A slash of the text itself stays a slash.
    for (const char* c = static_cast<const char*>(text); *c != 0; ++c) {
        markup += *c;
        if (*c == '/') markup += '/';
    }
    return UWideString(markup.c_str());
}

ZVUITLObjectives::ZVUITLObjectives(UIFont* font, unsigned long id, const GERectangle& rectangle, UIForm* form,
                                   unsigned long index)
    : UITextLabel(font, id, rectangle, form, kWrappedLines, index, 0, 0, kAdvancedParser)
{
    SetFitRectToText(true);
    UIStyledText style(font);
    // The label's present style replaces the one made from the font, so only the colour and the
    // transparency change.
    if (const UIStyledText* current = GetGEText()) style = *current;
    style.SetFgColor(GEColor(1.0f, 1.0f, 1.0f));
    style.SetFlag(UIStyledText::kTransparent, true);
    if (UITextObject* text = GetTextObject()) text->SetDefaultText(&style, false);
}

// The lines a paragraph takes are found by counting before and after, since wrapping decides their
// number: from 2 to 5 lines, entries 2, 3 and 4 get this objective.
void ZVUITLObjectives::AddObjective(const UWideString& text, int32_t objective, bool keepColour, bool completed)
{
    const unsigned long before = GetLineCount();
    AppendText(ZVObjectiveMarkup(text, objective, keepColour, completed), true);
    const unsigned long after = GetLineCount();
    // Lines that were appended without an objective have no entries yet; -1 fills them so that
    // later indexes stay aligned.
    if (mLineObjectives.size() < before) mLineObjectives.resize(before, -1);
    mLineObjectives.resize(after, objective);
    // Resizing sets new entries only; the loop also overwrites entries that were already there.
    for (unsigned long line = before; line < after; ++line) mLineObjectives[line] = objective;
}

void ZVUITLObjectives::DeleteArray()
{
    mLineObjectives.clear();
    // The hover goes with the lines, or SetHelpString could show help for an objective no longer
    // listed.
    mHoverObjective = -1;
    UITextLabel::DeleteArray();
}

int32_t ZVUITLObjectives::GetLineObjective(unsigned long line) const
{
    return line < mLineObjectives.size() ? mLineObjectives[line] : -1;
}

long ZVUITLObjectives::LineAt(const GE2DPoint& point) const
{
    const UITextObject* text = GetTextObject();
    const GERectangle& area = GetTextRectangle();
    if (text == nullptr || point.GetX() < area.GetLeft() || point.GetX() > area.GetRight()) return -1;
    float top = area.GetTop();
    for (unsigned long line = 0; line < text->GetLineCount(); ++line) {
        const auto height = static_cast<float>(text->GetLineMaxHeight(line));
        if (point.GetY() >= top && point.GetY() < top + height) return static_cast<long>(line);
        top += height;
    }
    return -1;
}

long ZVUITLObjectives::MouseMove(const GE2DPoint& point)
{
    const long line = LineAt(point);
    const int32_t hover = line >= 0 ? GetLineObjective(static_cast<unsigned long>(line)) : -1;
    if (hover != mHoverObjective) {
        // Stored before the form is told, because SetHelpString takes the objective from this
        // field.
        mHoverObjective = hover;
        if (UIForm* form = GetForm()) form->UpdateHelpString();
    }
    return UITextLabel::MouseMove(point);
}

// Hides the label and returns false when there is nothing to show; a null label is left alone.
bool ZVUITLObjectives::SetHelpString(UITextLabel* label) const
{
    const ZVObjectiveServices& s = ZVGetObjectiveServices();
    if (label == nullptr) return false;
    if (mHoverObjective < 0 || mHoverObjective >= ObjectiveCount() || !s.helpText) {
        label->SetDisplayMode(0);
        return false;
    }
    label->SetText(s.helpText(mHoverObjective));
    label->SetDisplayMode(1);
    auto* seen = new ZVAHelpTextDisplayedForObjective(mHoverObjective);
    ZVActionQueue::Add(seen);
    // The creator's reference is given up after the hand-over, so the pointer must not be used
    // past this line.
    seen->Dereference();
    return true;
}

long ZVAHelpTextDisplayedForObjective::Execute()
{
    const ZVObjectiveServices& s = ZVGetObjectiveServices();
    // The index is checked again against the count at the time the action runs.
    if (mObjective >= 0 && mObjective < ObjectiveCount() && s.markSeen) s.markSeen(mObjective);
    return 0;
}

void ZVEnterObjectivesKind()
{
    ZVEnterControlKind(1024, [](ZVUIManager& manager, UIControlsTable& row) -> UIControl* {
        UIForm* form = manager.GetFormByID(static_cast<unsigned long>(row.GetFormID()));
        return new ZVUITLObjectives(row.GetFont(), static_cast<unsigned long>(row.GetID()), ZVRowRectangle(manager, row),
                                    form, static_cast<unsigned long>(row.GetFormIndex()));
    });
}
