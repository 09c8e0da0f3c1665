/*
 * Drives the in-game form's passing texts, looking controls up by number at each use and skipping
 * those the form lacks. Chat text passes a repeat check, then is wrapped line by line while older
 * lines move up. A dialogue fills its labels, then starts its voice, whose play time sets how long
 * the text scrolls; pausing, resuming and closing act on labels and voice together. The result
 * notice closes the dialogue on its first call. Error lines are stored under a lock until the form
 * copies them.
 */
#include "halvenmoor/hud/ZVHUDMessages.h"

#include <cctype>
#include <cmath>
#include <cstring>

#include "corvane/sound/SESample.h"
#include "corvane/sound/SESoundManager.h"
#include "corvane/thread/TMTime.h"
#include "corvane/ui/UIForm.h"
#include "corvane/ui/UILBString.h"
#include "corvane/ui/UITextLabel.h"
#include "halvenmoor/hud/ZVUICChatLine.h"

// ====================================================================== chat lines

ZVUICChatLine* ZVHUDChatLines::Line(unsigned long index) const
{
    return mForm != nullptr ? dynamic_cast<ZVUICChatLine*>(mForm->GetControl(index)) : nullptr;
}

// Repeats are judged by the text alone, so the same words from another sender or in another colour
// are held back too. With an interval of 5000 at time 10000 the text is kept until 15000: a repeat
// at 14999 is refused, one at 15000 is shown.
bool ZVHUDChatLines::DisplayChatLine(const GEColor& colour, const UWideString& sender, const UWideString& second,
                                     const UWideString& text, uint32_t displayTime, uint32_t interval)
{
    const uint32_t now = TMGetTime();
    const std::string key = static_cast<const char*>(text);
    if (interval > 0) {
        auto found = mRepeatTimes.find(key);
        if (found != mRepeatTimes.end()) {
            // Read before the sweep below, which may erase the very entry that found points to.
            const bool suppressed = found->second > now;
            for (auto it = mRepeatTimes.begin(); it != mRepeatTimes.end();)
                it = it->second <= now ? mRepeatTimes.erase(it) : std::next(it);
            if (suppressed) return false;
        }
    }
    // Checked before the time is stored, so a text that had no line to appear on does not suppress
    // its next attempt.
    if (Line(kzvLastChatLine) == nullptr) return false;
    AddChatText(colour, sender, second, text, displayTime);
    if (interval > 0) mRepeatTimes[key] = now + interval;
    return true;
}

void ZVHUDChatLines::ScrollUp()
{
    // Runs from the top down, so each line is copied upwards before the one below overwrites it. A
    // hidden or missing line hides the one above, and the newest line keeps its old text until the
    // caller replaces it.
    for (unsigned long k = kzvFirstChatLine + 1; k <= kzvLastChatLine; ++k) {
        ZVUICChatLine* above = Line(k - 1);
        ZVUICChatLine* line = Line(k);
        if (above == nullptr) continue;
        if (line != nullptr && line->GetDisplayMode() == 1)
            above->CopyFrom(*line);
        else
            above->SetDisplayMode(0);
    }
}

void ZVHUDChatLines::AddChatText(const GEColor& colour, const UWideString& sender, const UWideString& second,
                                 const UWideString& text, uint32_t displayTime)
{
    ZVUICChatLine* newest = Line(kzvLastChatLine);
    if (newest == nullptr) return;
    UWideString rest = text;
    UWideString from = sender;
    // One line per pass; each pass takes at least one character.
    for (bool first = true; first || rest.GetLength() > 0; first = false) {
        ScrollUp();
        const unsigned long length = rest.GetLength();
        const unsigned long fitted = newest->SetMessage(colour, from, second, rest, displayTime);
        if (fitted >= length) break;
        const unsigned long taken = ZVUICChatLine::CharactersTaken(fitted, length);
        rest = rest.GetSubstring(taken, length - taken);
        if (rest.GetLength() > 0 && static_cast<const char*>(rest)[0] == '\n')
            rest = rest.GetSubstring(1, rest.GetLength() - 1);
        // Only the first line carries the sender; the second text is passed again for every line.
        from = "";
    }
}

// ====================================================================== dialogue voice

bool ZVDialogueVoice::IsAcceptableName(const UWideString& name)
{
    const char* text = name;
    const size_t n = std::strlen(text);
    if (n == 0) return false;
    if (text[0] == '\\' || text[0] == '/') return false;
    if (n >= 2 && std::isalpha(static_cast<unsigned char>(text[0])) && text[1] == ':') return false;
    // ".." as a whole path component.
    for (size_t i = 0; i + 1 < n; ++i) {
        // Only a component that is exactly two dots is refused: "a/../b.wav" fails, while
        // "take..2.wav" passes because its dots touch neither a separator nor an end of the name.
        if (text[i] != '.' || text[i + 1] != '.') continue;
        const bool startsComponent = i == 0 || text[i - 1] == '\\' || text[i - 1] == '/';
        const bool endsComponent = i + 2 == n || text[i + 2] == '\\' || text[i + 2] == '/';
        if (startsComponent && endsComponent) return false;
    }
    return true;
}

namespace {
bool HasSoundExtension(const UWideString& name)
{
    const std::string s = static_cast<const char*>(name);
    if (s.size() < 4) return false;
    std::string tail = s.substr(s.size() - 4);
    // The cast matters because tolower is undefined for negative char values. Lowering the copy
    // lets "Intro.MP3" count as having an extension.
    for (char& c : tail) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    return tail == ".wav" || tail == ".mp3";
}
} // namespace

uint32_t ZVDialogueVoice::Show(const UWideString& file, uint32_t scrollTime)
{
    Close();
    mPosition = 0;
    if (!IsAcceptableName(file) || !mSound.load) return scrollTime;
    if (HasSoundExtension(file)) {
        mSoundId = mSound.load(file);
    } else {
        mSoundId = mSound.load(file + ".mp3");
        if (mSoundId < 0) mSoundId = mSound.load(file + ".wav");
    }
    if (mSoundId < 0) return scrollTime;
    mHandle = mSound.play ? mSound.play(mSoundId, 0) : -1;
    // The sound stays loaded when it could not be played, so Resume can try it again and Close
    // still unloads it.
    if (mHandle < 0) return scrollTime;
    // A sound of 4200 ms gives 4500.
    return (mSound.totalTime ? mSound.totalTime(mSoundId) : 0) + 300;
}

void ZVDialogueVoice::Pause()
{
    // The first pause sets the handle to -1, so a second one returns here and leaves the stored
    // position alone.
    if (mSoundId < 0 || mHandle < 0) return;
    if (mSound.isPlaying && !mSound.isPlaying(mHandle)) {
        mHandle = -1;
        return;
    }
    const uint32_t total = mSound.totalTime ? mSound.totalTime(mSoundId) : 0;
    const uint32_t left = mSound.timeLeft ? mSound.timeLeft(mHandle) : 0;
    // With a total of 10000 ms and 7500 left, the voice resumes at 2500. The comparison keeps the
    // unsigned subtraction from wrapping when the time left exceeds the total.
    mPosition = total > left ? total - left : 0;
    if (mSound.stop) mSound.stop(mHandle);
    mHandle = -1;
}

void ZVDialogueVoice::Resume()
{
    if (mSoundId < 0) return;
    // Without an isPlaying function, a held handle counts as playing.
    if (mHandle >= 0 && (!mSound.isPlaying || mSound.isPlaying(mHandle))) return; // one voice at a time
    mHandle = mSound.play ? mSound.play(mSoundId, mPosition) : -1;
}

void ZVDialogueVoice::Close()
{
    // Playback stops before its sound is unloaded. Both ids then become -1, so closing again does
    // nothing, as when the destructor follows an explicit close.
    if (mHandle >= 0 && mSound.stop) mSound.stop(mHandle);
    if (mSoundId >= 0 && mSound.unload) mSound.unload(mSoundId);
    mHandle = -1;
    mSoundId = -1;
}

// ====================================================================== error log and result

ZVHUDErrorLines::ZVHUDErrorLines() : mLines(kzvErrorLogLines) {}

void ZVHUDErrorLines::SetMessageText(const UWideString& text, unsigned long line)
{
    if (line >= kzvErrorLogLines) return;
    std::lock_guard lock(mLock);
    mLines[line] = text;
    mDirty = true;
}

bool ZVHUDErrorLines::CopyInto(UIForm* form)
{
    auto* list = form != nullptr ? dynamic_cast<UILBString*>(form->GetControl(kzvErrorLogControl)) : nullptr;
    // Returns with the dirty flag untouched, so the lines are still copied once the form has its
    // list.
    if (list == nullptr) return false;
    std::lock_guard lock(mLock);
    // The list adds no line for an empty text: an empty line is one blank.
    auto shown = [](const UWideString& t) { return t.GetLength() > 0 ? t : UWideString(" "); };
    for (unsigned long i = list->GetLineCount(); i < kzvErrorLogLines; ++i) {
        list->AppendLine(shown(mLines[i]));
        // A list that was too short may also hold outdated lines, so all of them are rewritten
        // below.
        mDirty = true;
    }
    if (!mDirty) return false;
    for (unsigned long i = 0; i < kzvErrorLogLines && i < list->GetLineCount(); ++i) list->ReplaceLine(shown(mLines[i]), i);
    mDirty = false;
    return true;
}

// A deadline of 0 means the notice has not started. A first call at 1000 sets 16000: the picture
// is answered up to 15999 and the text control from 16000 on.
unsigned long ZVHUDGameResult::Show(bool won, bool english, uint32_t nowMs, bool& firstCall)
{
    firstCall = mDeadline == 0;
    if (firstCall) mDeadline = nowMs + 15000;
    if (nowMs >= mDeadline) return 13;
    if (english) return won ? 428 : 429;
    return won ? 430 : 431;
}

namespace {

constexpr unsigned long kDialogueText = 1, kDialogueName = 28, kDialogueSecondText = 211, kDialogueFrame = 223;
constexpr unsigned long kResultText = 13, kFirstResultPicture = 428, kLastResultPicture = 431;
constexpr int32_t kWonText = 30401, kLostText = 30402;

void ShowControl(UIControl* control, bool shown)
{
    // The mode is set only when it differs, so calling this on every update does not disturb a
    // control already in the right state.
    if (control != nullptr && control->GetDisplayMode() != (shown ? 1u : 0u)) control->SetDisplayMode(shown ? 1 : 0);
}

} // namespace

ZVDialogueSound ZVMakeDialogueSound(SESoundManager* (*manager)(), uint32_t category)
{
    // The manager's "no sound" id, turned into the -1 that ZVDialogueVoice tests for as a negative
    // id or handle.
    constexpr uint32_t kNone = 0xFFFFFFFFu;
    ZVDialogueSound sound;
    // The functions are left empty here; ZVDialogueVoice tests each before calling it, and without
    // load it answers the given scroll time.
    if (manager == nullptr) return sound;
    sound.load = [manager, category](const UWideString& file) {
        SESoundManager* m = manager();
        const uint32_t id = m != nullptr ? m->Load(file, category, 1) : kNone;
        return id == kNone ? -1 : static_cast<int32_t>(id);
    };
    sound.play = [manager](int32_t id, uint32_t fromMs) {
        SESoundManager* m = manager();
        if (m == nullptr) return -1;
        SESoundDescription description(static_cast<uint32_t>(id));
        description.mStartOffset = fromMs;
        const uint32_t instance = m->Play(description);
        return instance == kNone ? -1 : static_cast<int32_t>(instance);
    };
    sound.isPlaying = [manager](int32_t handle) {
        SESoundManager* m = manager();
        return m != nullptr && m->GetIsPlaying(static_cast<uint32_t>(handle));
    };
    sound.timeLeft = [manager](int32_t handle) {
        SESoundManager* m = manager();
        const long left = m != nullptr ? m->GetTimeLeftInMilli(static_cast<uint32_t>(handle)) : 0;
        return left > 0 ? static_cast<uint32_t>(left) : 0u;
    };
    sound.totalTime = [manager](int32_t id) {
        SESoundManager* m = manager();
        const long total = m != nullptr ? m->GetTotalPlayTimeInMilli(static_cast<uint32_t>(id)) : 0;
        return total > 0 ? static_cast<uint32_t>(total) : 0u;
    };
    sound.stop = [manager](int32_t handle) {
        if (SESoundManager* m = manager()) m->Stop(static_cast<uint32_t>(handle), false);
    };
    sound.unload = [manager](int32_t id) {
        if (SESoundManager* m = manager()) m->Unload(static_cast<uint32_t>(id));
    };
    return sound;
}

void ZVHUDScenarioDialogue::Show(const ZVScenarioDialogueRecord& record, bool cinematic, float designHeight)
{
    if (mForm == nullptr) return;
    auto* name = dynamic_cast<UITextLabel*>(mForm->GetControl(kDialogueName));
    auto* label = dynamic_cast<UITextLabel*>(mForm->GetControl(kDialogueText));
    // A missing name label ends the dialogue just as a missing text label does. Closing with true
    // reports the end, so the game does not wait for a dialogue that cannot be shown.
    if (label == nullptr || name == nullptr) {
        Close(true);
        return;
    }
    // Rectangle edges are inclusive, hence the added 1: top 0 and bottom 599 make 600. Against a
    // design height of 480, 47 becomes 58.75 and rounds to 59. A design height of 0 or less leaves
    // positions unscaled.
    const float height = mForm->GetRectangle().GetBottom() - mForm->GetRectangle().GetTop() + 1.0f;
    auto scaled = [&](float n) { return designHeight > 0.0f ? std::floor(height * n / designHeight + 0.5f) : n; };
    GERectangle r = name->GetRectangle();
    const float nameHeight = r.GetBottom() - r.GetTop();
    r.SetTop(scaled(cinematic ? 25.0f : 47.0f));
    r.SetBottom(r.GetTop() + nameHeight);
    name->SetRectangle(r);
    GERectangle t = label->GetRectangle();
    const float textHeight = t.GetBottom() - t.GetTop();
    const float textWidth = t.GetRight() - t.GetLeft();
    // The text takes the name's left edge and starts one pixel below its bottom, keeping its own
    // size.
    t = GERectangle(r.GetLeft(), r.GetBottom() + 1.0f, r.GetLeft() + textWidth, r.GetBottom() + 1.0f + textHeight);
    label->SetRectangle(t);
    for (UITextLabel* l : {name, label}) l->SetBgOpacity(cinematic ? 0.0f : 0.5f);
    label->SetText(record.mText);
    ShowControl(label, true);
    if (record.mSpeaker.GetLength() > 0) name->SetText(record.mSpeaker);
    ShowControl(name, true);
    // Started after the text is set, because its answer is the time the label then scrolls over.
    const uint32_t scroll = mVoice.Show(record.mVoiceFile, record.mScrollTime);
    if (auto* rolling = dynamic_cast<UITLScrolling*>(label)) rolling->ScrollText(scroll, 0);
}

void ZVHUDScenarioDialogue::Pause()
{
    for (unsigned long i : {kDialogueSecondText, kDialogueText})
        if (auto* rolling = mForm != nullptr ? dynamic_cast<UITLScrolling*>(mForm->GetControl(i)) : nullptr)
            if (rolling->GetDisplayMode() != 0) rolling->PauseScrolling();
    mVoice.Pause();
}

void ZVHUDScenarioDialogue::Resume()
{
    for (unsigned long i : {kDialogueSecondText, kDialogueText})
        if (auto* rolling = mForm != nullptr ? dynamic_cast<UITLScrolling*>(mForm->GetControl(i)) : nullptr)
            if (rolling->GetDisplayMode() != 0) rolling->ResumeScrolling();
    mVoice.Resume();
}

void ZVHUDScenarioDialogue::Close(bool resumeGame)
{
    bool anyText = false;
    for (unsigned long i : {kDialogueSecondText, kDialogueText}) {
        UIControl* control = mForm != nullptr ? mForm->GetControl(i) : nullptr;
        anyText = anyText || control != nullptr;
        if (auto* rolling = dynamic_cast<UITLScrolling*>(control)) rolling->StopScrolling();
        ShowControl(control, false);
    }
    // Reported after the texts are hidden. The value is 0 if either text control exists, even one
    // that cannot scroll.
    if (resumeGame && dialogueEnded) dialogueEnded(anyText ? 0 : 1);
    for (unsigned long i : {kDialogueFrame, kDialogueName})
        ShowControl(mForm != nullptr ? mForm->GetControl(i) : nullptr, false);
    mVoice.Close();
}

void ZVHUDScenarioDialogue::ShowGameResult(bool won, bool english, uint32_t nowMs)
{
    if (mForm == nullptr) return;
    UIControl* notice = mForm->GetControl(kResultText);
    if (auto* label = dynamic_cast<UITextLabel*>(notice))
        if (text) label->SetText(text(won ? kWonText : kLostText));
    bool first = false;
    const unsigned long shown = mResult.Show(won, english, nowMs, first);
    // Only the call that starts the deadline closes the dialogue, so the simulation is told once
    // per notice.
    if (first) Close(true);
    // At most one picture matches. After the deadline the number is 13, which hides all four and
    // lets the text appear.
    for (unsigned long i = kFirstResultPicture; i <= kLastResultPicture; ++i)
        ShowControl(mForm->GetControl(i), i == shown);
    ShowControl(notice, shown == kResultText);
}
