#pragma once
// The lobby's lists: drop-down boxes in the tables, plain string lists in
// some screens. The few things the lobby does with a list, for either kind;
// a control of another kind (or none) counts as an empty list.

#include <vector>

#include "corvane/util/UWideString.h"

class UIControl;
class UIEntity;

unsigned long ZVLobbyListCount(UIControl* list);
// The selected line; false without one.
bool ZVLobbyListSelection(UIEntity* list, unsigned long& line);
UWideString ZVLobbyListText(UIControl* list, unsigned long line);
// Replaces every line (nothing is selected afterwards).
void ZVLobbyListFill(UIControl* list, const std::vector<UWideString>& lines);
void ZVLobbyListInsert(UIControl* list, const UWideString& text, unsigned long at);
void ZVLobbyListDelete(UIControl* list, unsigned long line);
// Selects a line without firing the list's selection event (what a refresh
// shows is no one's choice); a line past the end selects nothing.
void ZVLobbyListSelectQuietly(UIControl* list, unsigned long line);

// A list entry's text: a missing string shows its number and an empty text
// a dash, so that no entry goes missing and the entries keep their values.
UWideString ZVLobbyEntryText(long id);
UWideString ZVLobbyEntryText(const UWideString& text);
