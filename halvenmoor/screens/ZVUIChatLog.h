#pragma once
// The chat log (form 29): the game's last forty chat lines, shown on request
// and saved with the game. The log itself is the interface's chat log store
// (one lock: the interface adds lines while the save thread writes them).

#include <string>
#include <vector>

#include "corvane/ui/UIEvent.h"
#include "corvane/util/UWideString.h"

class FSFile;
struct ZVChatLine;

// The saved form: a line count, then per line its kind, sender, colour,
// text and duration. Save writes one snapshot of the log; Load clears the
// log and adds the lines read until the count or the first file error.
long ZVChatLogSave(FSFile& file);
long ZVChatLogLoad(FSFile& file);

// A logged line as the chat log form shows it: "  - text" for a system line,
// "  <sender> text" for the local player's, "  [sender] text" for another's.
std::string ZVChatLogDisplayLine(const ZVChatLine& line, const UWideString& localName);

// Form event 18: fills the chat log's label with the logged lines.
class ZVUIECLEOpenChatLog : public UIEvent {
public:
    long ProcessEvent(UIForm* form, UIEntity* entity) override;
};

// Form events 19 and 20 (its mouse buttons): a press outside the chat log
// closes it, after the event.
class ZVUIECLEMousePressed : public UIEvent {
public:
    long ProcessEvent(UIForm* form, UIEntity* entity) override;
};

void ZVEnterChatLogRows();
