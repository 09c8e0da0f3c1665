/*
 * Saves and loads the chat log and shows it in a form. Save and Load walk the same field order,
 * line by line, and stop at the first file error. Opening the form reads the local player's name
 * under the world lock, takes a copy of the log and turns each line into text marked by who sent
 * it. A press outside the form posts a close action, while the form's own control closes it
 * directly.
 */
#include "halvenmoor/screens/ZVUIChatLog.h"

#include "corvane/file/FSFile.h"
#include "corvane/graphics/GEColor.h"
#include "corvane/ui/UIForm.h"
#include "corvane/ui/UIManager.h"
#include "corvane/ui/UITextLabel.h"
#include "halvenmoor/players/ZVPlayer.h"
#include "halvenmoor/screens/ZVScreenEvents.h"
#include "halvenmoor/uishell/ZVChatLog.h"
#include "halvenmoor/uishell/ZVUIFormCatalogue.h"
#include "halvenmoor/uishell/ZVUIManager.h"
#include "halvenmoor/uishell/ZVUserInterface.h"
#include "halvenmoor/world/ZVWorld.h"
#include "halvenmoor/world/ZVWorldServices.h"

namespace {

inline constexpr unsigned long kLogLabel = 1;
inline constexpr long kEmptyLogString = 31707;

// Closes the chat log.
class ZVUIECLECloseChatLog : public UIEvent {
public:
    long ProcessEvent(UIForm* form, UIEntity*) override
    {
        // The posted close has no form and takes the global manager; the control's event uses the
        // manager of the form it is given.
        UIManager* manager = form != nullptr ? form->GetManager() : gUIManager;
        if (manager != nullptr) manager->Pop(true);
        return 0;
    }
};

} // namespace

long ZVChatLogSave(FSFile& file)
{
    const std::vector<ZVChatLine> lines = ZVChatLogGet();
    // The count goes first and the fields follow in the order Load reads them; changing one side
    // alone makes saved logs unreadable.
    long result = file.Write(static_cast<unsigned int>(lines.size()));
    for (const ZVChatLine& line : lines) {
        // Catches a failed count write, or a failed duration write of the line before.
        if (result != 0) break;
        if ((result = file.Write(static_cast<unsigned int>(line.mKind))) != 0) break;
        if ((result = line.mSender.Save(file)) != 0) break;
        if ((result = GEColor(line.mColor[0], line.mColor[1], line.mColor[2]).Save(file)) != 0) break;
        if ((result = line.mText.Save(file)) != 0) break;
        result = file.Write(static_cast<unsigned int>(line.mDisplayTime));
    }
    return result;
}

long ZVChatLogLoad(FSFile& file)
{
    // Cleared before the first read, so a failing file leaves an empty or shortened log and not
    // the old lines.
    ZVChatLogClear();
    unsigned int count = 0;
    long result = file.Read(count);
    // Each line is read before it is kept: a damaged count ends at the
    // file's end, and the log never holds more than its limit.
    for (unsigned int i = 0; result == 0 && i < count; ++i) {
        ZVChatLine line;
        unsigned int kind = 0;
        unsigned int duration = 0;
        GEColor colour;
        if ((result = file.Read(kind)) != 0) break;
        if ((result = line.mSender.Load(file)) != 0) break;
        if ((result = colour.Load(file)) != 0) break;
        if ((result = line.mText.Load(file)) != 0) break;
        if ((result = file.Read(duration)) != 0) break;
        // Save wrote the signed kind as unsigned; the cast back restores it, so -1, stored as
        // 4294967295, comes back as -1.
        line.mKind = static_cast<int32_t>(kind);
        line.mDisplayTime = duration;
        line.mColor[0] = colour.GetRed();
        line.mColor[1] = colour.GetGreen();
        line.mColor[2] = colour.GetBlue();
        ZVChatLogAdd(line);
    }
    return result;
}

std::string ZVChatLogDisplayLine(const ZVChatLine& line, const UWideString& localName)
{
    const std::string sender = static_cast<const char*>(line.mSender);
    const std::string text = static_cast<const char*>(line.mText);
    // Tested before the local name, which is empty when no local player is found: a system line
    // would then match it and show as "  <> text".
    if (sender.empty()) return "  - " + text;
    if (sender == static_cast<const char*>(localName)) return "  <" + sender + "> " + text;
    return "  [" + sender + "] " + text;
}

long ZVUIECLEOpenChatLog::ProcessEvent(UIForm* form, UIEntity*)
{
    auto* label = dynamic_cast<UITextLabel*>(form != nullptr ? form->GetControl(kLogLabel) : nullptr);
    if (label == nullptr) return 0;
    UWideString localName;
    {
        // The lock covers just the name lookup; the label is filled after the hold has ended.
        ZVReadHold hold(gWorld.GetLock());
        if (auto* local = dynamic_cast<ZVPlayer*>(gWorld.GetPlayer(gWorld.mLocalPlayer))) localName = local->GetName();
    }
    const std::vector<ZVChatLine> lines = ZVChatLogGet();
    label->DeleteArray();
    label->SetAlignment(1);
    for (const ZVChatLine& line : lines)
        label->AppendText(ZVLiteralText(UWideString(ZVChatLogDisplayLine(line, localName).c_str())), true);
    // An empty log shows a text from the string table instead, with alignment 2 rather than 1.
    if (lines.empty()) {
        label->SetAlignment(2);
        label->SetText(ZVScreenText(kEmptyLogString));
    }
    return 0;
}

long ZVUIECLEMousePressed::ProcessEvent(UIForm* form, UIEntity*)
{
    if (form == nullptr || form->GetRectangle().Contains(form->GetMouseLocation())) return 0;
    auto* close = new ZVUIECLECloseChatLog;
    if (gUserInterface != nullptr)
        gUserInterface->PostExecuteAction(close, nullptr);
    // Drops the creation reference whether or not the close was posted; without an interface
    // nothing closes.
    close->Dereference();
    return 0;
}

void ZVEnterChatLogRows()
{
    ZVEnterFormEvent(18, [](UIManager*, unsigned long) -> UIEvent* { return new ZVUIECLEOpenChatLog; });
    for (uint32_t id : {19u, 20u})
        ZVEnterFormEvent(id, [](UIManager*, unsigned long) -> UIEvent* { return new ZVUIECLEMousePressed; });
    ZVEnterControlEvent(ZVUIEventTable::ChatLog, 213, [](UIForm*, unsigned long) -> UIEvent* { return new ZVUIECLECloseChatLog; });
}
