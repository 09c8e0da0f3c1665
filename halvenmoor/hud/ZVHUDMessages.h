#pragma once
// The in-game form's passing texts: the chat lines (seven one-line
// controls, 389 the newest at the bottom, that scroll up, wrap a long
// message onto further lines without its sender, and suppress a repeated
// text within its interval) and the scenario dialogue's voice (played once,
// paused and resumed with the dialogue, never two at a time).

#include <cstdint>
#include <functional>
#include <map>
#include <mutex>
#include <vector>
#include <string>

#include "corvane/graphics/GEColor.h"
#include "corvane/util/UWideString.h"

class UIForm;
class ZVUICChatLine;

inline constexpr unsigned long kzvFirstChatLine = 383;
inline constexpr unsigned long kzvLastChatLine = 389;

class ZVHUDChatLines {
public:
    explicit ZVHUDChatLines(UIForm* form) : mForm(form) {}

    // A chat line of message 1048; `interval` (ms) suppresses the same text
    // until it has passed (0: never suppressed). False when suppressed or
    // there is no line to show it on.
    bool DisplayChatLine(const GEColor& colour, const UWideString& sender, const UWideString& second,
                         const UWideString& text, uint32_t displayTime, uint32_t interval);
    // Scrolls the lines up and shows the text on the newest, carrying what
    // does not fit onto further lines (without the sender, less a newline
    // at the break). Every line takes at least one character, so a text
    // always ends.
    void AddChatText(const GEColor& colour, const UWideString& sender, const UWideString& second,
                     const UWideString& text, uint32_t displayTime);
    size_t GetSuppressedTextCount() const { return mRepeatTimes.size(); }

private:
    ZVUICChatLine* Line(unsigned long index) const;
    void ScrollUp();

    UIForm* mForm;
    std::map<std::string, uint32_t> mRepeatTimes;
};

// The 36 error-log lines: any thread writes a line; the form's copy phase
// moves them into its list control (27) when they changed.
inline constexpr unsigned long kzvErrorLogLines = 36;
inline constexpr unsigned long kzvErrorLogControl = 27;
class ZVHUDErrorLines {
public:
    ZVHUDErrorLines();
    // Lines outside 0 to 35 are ignored.
    void SetMessageText(const UWideString& text, unsigned long line);
    // Fills the form's list with the lines when they changed (true), or
    // fills it with empty lines when it holds fewer than 36.
    bool CopyInto(UIForm* form);

private:
    std::mutex mLock;
    std::vector<UWideString> mLines;
    bool mDirty = true;
};

// The game-result notice: the picture shows for 15 s from the first call,
// then the text replaces it. English has pictures 428 (won) and 429
// (lost), other languages 430 and 431.
class ZVHUDGameResult {
public:
    // Answers the control to show: a picture, or 13 (the text) after the
    // deadline. `firstCall` is set on the call that starts the deadline.
    unsigned long Show(bool won, bool english, uint32_t nowMs, bool& firstCall);
    void Reset() { mDeadline = 0; }
    uint32_t GetDeadline() const { return mDeadline; }

private:
    uint32_t mDeadline = 0;
};

// What the dialogue's voice needs of the sound manager.
struct ZVDialogueSound {
    // A loaded sound id (-1: it could not be loaded).
    std::function<int32_t(const UWideString& file)> load;
    // Plays from a position (ms); the playing handle, -1 for none.
    std::function<int32_t(int32_t sound, uint32_t fromMs)> play;
    std::function<bool(int32_t handle)> isPlaying;
    std::function<uint32_t(int32_t handle)> timeLeft;
    std::function<uint32_t(int32_t sound)> totalTime;
    std::function<void(int32_t handle)> stop;
    std::function<void(int32_t sound)> unload;
};

class SESoundManager;

// The dialogue's voice through the game's sound manager, looked up on every
// call (null: nothing loads or plays, and a voice of a manager that is gone
// is not touched): loaded once under a category, played from a position,
// stopped and given back.
ZVDialogueSound ZVMakeDialogueSound(SESoundManager* (*manager)(), uint32_t category);

class ZVDialogueVoice {
public:
    explicit ZVDialogueVoice(ZVDialogueSound sound) : mSound(std::move(sound)) {}
    ~ZVDialogueVoice() { Close(); }

    // A voice file name the game may open: relative, no drive, no "..".
    static bool IsAcceptableName(const UWideString& name);
    // Closes the previous voice, then loads and plays the file once (a name
    // without ".wav" or ".mp3" is tried with ".mp3", then ".wav"). Answers
    // the scroll time: the sound's play time + 300 ms, or `scrollTime`
    // when nothing plays.
    uint32_t Show(const UWideString& file, uint32_t scrollTime);
    // Keeps the position and stops the voice; a second pause keeps the
    // first position.
    void Pause();
    // Plays the voice again from its position, only when it is loaded and
    // none plays.
    void Resume();
    // Stops and unloads.
    void Close();

    int32_t GetSoundId() const { return mSoundId; }
    int32_t GetHandle() const { return mHandle; }
    uint32_t GetPosition() const { return mPosition; }

private:
    ZVDialogueSound mSound;
    int32_t mSoundId = -1;
    int32_t mHandle = -1;
    uint32_t mPosition = 0;
};

// One line of a scenario's dialogue as the form shows it: the text, the
// speaker's name (empty: the name label keeps its text), the voice file and
// the scroll time used when no voice plays.
struct ZVScenarioDialogueRecord {
    UWideString mText;
    UWideString mSpeaker;
    UWideString mVoiceFile;
    uint32_t mScrollTime = 0;
};

// The in-game form's scenario dialogue (text label 1, name label 28, the
// second scrolling text 211, the frame 223) with its voice, and the game's
// result notice (control 13, pictures 428 to 431).
class ZVHUDScenarioDialogue {
public:
    ZVHUDScenarioDialogue(UIForm* form, ZVDialogueSound sound) : mForm(form), mVoice(std::move(sound)) {}

    // Lays the labels out (name at 47 design pixels down, 25 in a
    // cinematic; the text below it; half-opaque backgrounds outside a
    // cinematic), shows the text and the speaker and plays the voice once
    // (the previous voice closed first); the text scrolls over the voice's
    // time + 300 ms, or the record's scroll time. Without the text label
    // it only closes (resuming the game).
    void Show(const ZVScenarioDialogueRecord& record, bool cinematic, float designHeight);
    // The scrolling and the voice stop where they are and go on from there.
    void Pause();
    void Resume();
    // Stops and hides the texts, tells the simulation the dialogue ended
    // when the game resumes (1 when neither text control exists), hides
    // the frame and the name, and gives the voice back.
    void Close(bool resumeGame);
    // The result notice while the local player's result is set: the text
    // (won: 30401, else 30402) and, for 15 s from the first call, the
    // picture in its place (the dialogue is closed then).
    void ShowGameResult(bool won, bool english, uint32_t nowMs);
    // A new game: the notice's deadline is forgotten.
    void ResetHud() { mResult.Reset(); }

    // The simulation's dialogue flag (set: the game may go on).
    std::function<void(uint8_t noText)> dialogueEnded;
    // A string of the interface's text table.
    std::function<UWideString(int32_t id)> text;
    const ZVDialogueVoice& GetVoice() const { return mVoice; }
    const ZVHUDGameResult& GetResult() const { return mResult; }

private:
    UIForm* mForm;
    ZVDialogueVoice mVoice;
    ZVHUDGameResult mResult;
};
