/*
 * Gives the lobby one set of list functions over two kinds of control, told apart by a
 * dynamic_cast in each call. A combo box keeps its lines in an inner list box, while a UILBString
 * is itself the list. Reading, deleting and selecting a line first compare it with
 * ZVLobbyListCount, which is 0 for null and for other controls, so there every line is refused.
 * The last two functions make the text of a single entry.
 */
#include "halvenmoor/screens/ZVLobbyLists.h"

#include <string>

#include "corvane/ui/UIComboBox.h"
#include "corvane/ui/UIEvent.h"
#include "corvane/ui/UILBString.h"
#include "halvenmoor/screens/ZVScreenEvents.h"

unsigned long ZVLobbyListCount(UIControl* list)
{
    if (auto* combo = dynamic_cast<UIComboBox*>(list)) return combo->GetListBox()->GetLineCount();
    if (auto* lines = dynamic_cast<UILBString*>(list)) return lines->GetLineCount();
    return 0;
}

// The controls return 0 for success, hence the comparisons. The caller should use line only after
// true; for a control of another kind it is not written.
bool ZVLobbyListSelection(UIEntity* list, unsigned long& line)
{
    if (auto* combo = dynamic_cast<UIComboBox*>(list)) return combo->GetCurrentSelection(line) == 0;
    if (auto* lines = dynamic_cast<UILBString*>(list)) return lines->GetCurrentSelection(line) == 0;
    return false;
}

UWideString ZVLobbyListText(UIControl* list, unsigned long line)
{
    UWideString text;
    // Lines count from 0, so a list of three accepts 0 to 2 and gives an empty text for 3.
    if (line >= ZVLobbyListCount(list)) return text;
    if (auto* combo = dynamic_cast<UIComboBox*>(list))
        combo->GetListBox()->GetData(text, line);
    else if (auto* lines = dynamic_cast<UILBString*>(list))
        lines->GetData(text, line);
    return text;
}

void ZVLobbyListFill(UIControl* list, const std::vector<UWideString>& lines)
{
    if (auto* combo = dynamic_cast<UIComboBox*>(list)) {
        combo->DeleteAllEntries();
        for (const UWideString& line : lines) combo->AppendLine(line);
    } else if (auto* box = dynamic_cast<UILBString*>(list)) {
        box->DeleteAllEntries();
        for (const UWideString& line : lines) box->AppendLine(line);
    }
}

void ZVLobbyListInsert(UIControl* list, const UWideString& text, unsigned long at)
{
    if (auto* combo = dynamic_cast<UIComboBox*>(list))
        combo->InsertLine(text, at);
    else if (auto* box = dynamic_cast<UILBString*>(list))
        box->InsertLine(text, at);
}

void ZVLobbyListDelete(UIControl* list, unsigned long line)
{
    if (line >= ZVLobbyListCount(list)) return;
    if (auto* combo = dynamic_cast<UIComboBox*>(list))
        combo->DeleteLine(line);
    else if (auto* box = dynamic_cast<UILBString*>(list))
        box->DeleteLine(line);
}

void ZVLobbyListSelectQuietly(UIControl* list, unsigned long line)
{
    if (list == nullptr || line >= ZVLobbyListCount(list)) return;
    if (auto* box = dynamic_cast<UILBString*>(list)) {
        box->ChangeSelectionIndex(line, false, false);
        return;
    }
    auto* combo = dynamic_cast<UIComboBox*>(list);
    if (combo == nullptr) return;
    // The box fires its event on every selection: it is taken off meanwhile.
    UIEvent* event = combo->GetTriggerEvent(kzvTriggerSelectionChanged);
    // Emptying the slot gives up the slot's reference, which may be the last. With one reference
    // at the start the count goes 2 here, 1 while the slot is empty, 2 when the event is put back
    // and 1 after the Dereference. Without this the event could be gone before it is bound again.
    if (event != nullptr) event->Reference();
    combo->SetTriggerEvent(kzvTriggerSelectionChanged, nullptr);
    combo->SetCurrentSelection(line);
    combo->SetTriggerEvent(kzvTriggerSelectionChanged, event);
    if (event != nullptr) event->Dereference();
}

UWideString ZVLobbyEntryText(long id)
{
    bool found = false;
    UWideString text = ZVScreenText(id, &found);
    // A string that is in the table but empty is treated like a missing one, so entry 120 would
    // then read "120".
    return found && text.GetLength() > 0 ? text : UWideString(std::to_string(id).c_str());
}

UWideString ZVLobbyEntryText(const UWideString& text) { return text.GetLength() > 0 ? text : UWideString("-"); }
