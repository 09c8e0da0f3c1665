#pragma once
// Small steps the trigger page's editors take on the controls they borrow:
// showing, placing, filling a combo box without its event, and binding an
// event made of a function.

#include <initializer_list>
#include <utility>
#include <vector>

#include "corvane/ui/UIComboBox.h"
#include "corvane/ui/UIControl.h"
#include "corvane/ui/UIEvent.h"
#include "corvane/ui/UILBString.h"
#include "corvane/ui/UITextLabel.h"
#include "corvane/util/UWideString.h"
#include "halvenmoor/editor/ZVSETSText.h"
#include "halvenmoor/editor/ZVSETriggerScreen.h"
#include "halvenmoor/editor/ZVUIFScenarioEditor.h"

namespace zvsets {

inline void Show(UIControl* control, bool shown)
{
    if (control != nullptr) control->SetDisplayMode(shown ? 1 : 0);
}

inline void HideAll(std::initializer_list<UIControl*> controls)
{
    for (UIControl* c : controls) Show(c, false);
}

// A label's text (none for 0) in a 200 by 20 box at the point, shown.
inline void Caption(UITextLabel* label, long text, long x, long y)
{
    label->SetRectangle(GERectangle(x, y, x + 199, y + 19));
    label->SetText(text != 0 ? ZVSETSText(text) : UWideString());
    Show(label, true);
}

// Places a control's top-left corner and shows it.
inline void Place(UIControl* control, long x, long y)
{
    control->SetLocation(GE2DPoint(static_cast<float>(x), static_cast<float>(y)));
    Show(control, true);
}

// Places a control at the point with a width of its own (its height kept)
// and shows it: the pools' controls are shared by editors of other widths.
inline void Place(UIControl* control, long x, long y, long width)
{
    const GERectangle& r = control->GetRectangle();
    const float height = r.GetBottom() - r.GetTop();
    control->SetRectangle(GERectangle(static_cast<float>(x), static_cast<float>(y), static_cast<float>(x + width - 1),
                                      static_cast<float>(y) + height));
    Show(control, true);
}

// The lines, without the combo's selection event; an empty text still takes
// its line, so that line n stays entry n.
inline void Fill(UIComboBox* combo, std::vector<UWideString> lines)
{
    ZVSETSMute mute(combo, {1003});
    combo->DeleteAllEntries();
    for (UWideString& line : lines)
        if (line.GetLength() == 0) line = UWideString(" ");
    combo->AppendStringArray(lines);
}

// Line n of a list drawn in a colour of its own (nothing past the end).
inline void ColourLine(UILBString* list, unsigned long n, const GEColor& colour)
{
    if (list == nullptr || n >= list->GetNumLines()) return;
    UITOLine line = list->GetData(n);
    for (UITOPiece& piece : line.mTexts) piece.mText.SetFgColor(colour);
    list->UIListBox<UITOLine>::ReplaceLine(line, n);
}

// The editor form's minimap (control 8 of the form holding the control),
// which the panels that need its corner put away while they are up.
inline constexpr unsigned long kzvSEMiniMapControl = 8;
inline void ShowEditorMiniMap(const UIControl* anyOfTheForm, bool shown)
{
    UIForm* form = anyOfTheForm != nullptr ? anyOfTheForm->GetForm() : nullptr;
    if (form != nullptr) Show(form->GetControlById(kzvSEMiniMapControl), shown);
}

// Flagged objectives (new ones, flag 1) are listed in green.
inline const GEColor kFlaggedObjectiveColour(0.0f, 1.0f, 0.0f);

// The texts of string ids first to last.
inline std::vector<UWideString> Texts(long first, long last)
{
    std::vector<UWideString> out;
    for (long id = first; id <= last; ++id) out.push_back(ZVSETSText(id));
    return out;
}

// An event that calls a function with the form and the firing control.
template <class Handler>
class Event : public UIEvent {
public:
    explicit Event(Handler handler) : mHandler(std::move(handler)) {}
    long ProcessEvent(UIForm* form, UIEntity* entity) override
    {
        mHandler(form, dynamic_cast<UIControl*>(entity));
        return 0;
    }

private:
    Handler mHandler;
};

// One reference for the caller.
template <class Handler>
UIEvent* MakeEvent(Handler handler)
{
    return new Event<Handler>(std::move(handler));
}

template <class Handler>
void Bind(UIControl* control, std::initializer_list<unsigned long> kinds, Handler handler)
{
    UIEvent* event = MakeEvent(std::move(handler));
    for (unsigned long kind : kinds) control->SetTriggerEvent(kind, event);
    event->Dereference();
}

inline void Unbind(UIControl* control, std::initializer_list<unsigned long> kinds)
{
    for (unsigned long kind : kinds) control->SetTriggerEvent(kind, nullptr);
}

// A tab's kind chooser: its caption label at (329, 336) and its combo box
// of texts first to last under it, in the tab's control group.
inline void MakeChooser(ZVSETriggerScreen& screen, uint32_t group, unsigned long labelId, long caption,
                        unsigned long comboId, long first, long last, UITextLabel*& label, UIComboBox*& combo)
{
    UIForm* form = screen.GetForm();
    label = new UITextLabel(screen.GetFont(), labelId, GERectangle(329L, 336L, 528L, 355L), form, 0,
                            screen.NextIndex(), 0, 0, 0);
    label->SetText(ZVSETSText(caption));
    label->SetBgOpacity(0.4f);
    screen.Own(label, group);
    std::vector<UWideString> lines = Texts(first, last);
    combo = new UIComboBox(comboId, 1, lines, screen.GetTextStyle(), GERectangle(329L, 359L, 528L, 378L), 400, form,
                           screen.NextIndex(), 0, 0, 0, 0);
    combo->SetListBoxSelectedBgColor(GEColor(0.0f, 0.0f, 1.0f));
    screen.Own(combo, group);
}

} // namespace zvsets
