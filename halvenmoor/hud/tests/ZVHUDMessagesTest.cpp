// The chat lines on the test clock (wrapping with the sender once, a
// newline at the break dropped, repeat suppression, lines too narrow for a
// character) and the dialogue voice (one voice at a time, names that point
// outside the game's folders, pause and resume).
#include <gtest/gtest.h>

#include <algorithm>
#include <thread>
#include <string>
#include <vector>

#include "halvenmoor/hud/ZVHUDMessages.h"
#include "halvenmoor/hud/ZVUICChatLine.h"
#include "ZVHUDTestSupport.h"

namespace {

// The copy into std::string makes the tests compare characters. Comparing the converted const char
// pointers would compare addresses.
std::string S(const UWideString& s) { return static_cast<const char*>(s); }

// Chat line controls on a form. The vector keeps plain pointers in ascending id order, so
// lines.back() is the newest line whenever OpenLines has made the full set.
struct ChatLinesFixture : uitest::ControlFixture {
    uitest::Fonts fonts; // 10 pixels a character
    UIFont* font = nullptr;
    std::vector<ZVUICChatLine*> lines;

    void OpenLines(float width, bool withNewest = true)
    {
        // The form has to be open before the loop, because each line is constructed with
        // form.get().
        Open(400);
        font = fonts.FindOrCreateFont(UWideString("Sans"), 20, 0, 0);
        font->Dereference();
        // The ids decide both the order and the place: a line's top is (id - 383) * 22 and its
        // bottom 20 more, so id 385 spans 44 to 64 and a gap of 2 separates neighbours.
        for (unsigned long i = kzvFirstChatLine; i <= kzvLastChatLine; ++i) {
            // Leaving out the last id gives the form on which DisplayChatLine has no newest line
            // to write to.
            if (!withNewest && i == kzvLastChatLine) break;
            auto& line = Make<ZVUICChatLine>(font, i, GERectangle(0.0f, float(i - 383) * 22.0f, width, 20.0f + float(i - 383) * 22.0f),
                                             form.get(), i, GEColor(0.0f, 0.0f, 0.0f), 1.0f);
            // Lines start hidden, so a line that Shown() reports was switched on after the setup.
            line.SetDisplayMode(0);
            Add(line);
            lines.push_back(&line);
        }
        Show();
    }
    // "sender|message" of each shown line, oldest first.
    std::vector<std::string> Shown() const
    {
        // Ascending ids read as oldest to newest because new text enters at the last id and older
        // text moves toward the first. The bar keeps an empty sender visible in the result, as in
        // "|zz".
        std::vector<std::string> out;
        for (ZVUICChatLine* l : lines)
            if (l->GetDisplayMode() == 1) out.push_back(S(l->GetSender()) + "|" + S(l->GetMessage()));
        return out;
    }
};

TEST_F(ChatLinesFixture, ALongMessageWrapsWithTheSenderOnceAndDropsTheNewlineAtTheBreak)
{
    OpenLines(200.0f);
    ZVHUDChatLines chat(form.get());
    const GEColor red(1.0f, 0.0f, 0.0f);
    // "Al: " takes 46 pixels of room: 14 characters fit on the first line,
    // 18 on the others.
    const unsigned long first = lines.back()->SetMessage(red, "Al: ", "", "aaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaa", 10);
    const unsigned long others = lines.back()->SetMessage(red, "", "", "aaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaa", 10);
    ASSERT_LT(first, others);
    // The probes wrote into the newest line. It is hidden again and the clock moved 20, past the
    // 10 given to the probes, so that they leave nothing behind in the lines counted below.
    lines.back()->SetDisplayMode(0);
    clock.Advance(20);

    // With 14 and 18 characters of room the text is 14 x, a newline, 18 y and "zz". The newline
    // falls exactly where the first line is full. If it were kept, it would add an empty line or
    // push a y off the second one, and the three expected lines would not match.
    std::string text(first, 'x');
    text += "\n";
    text += std::string(others, 'y');
    text += "zz";
    EXPECT_TRUE(chat.DisplayChatLine(red, "Al: ", "", text.c_str(), 5000, 0));
    EXPECT_EQ(Shown(), (std::vector<std::string>{"Al: |" + std::string(first, 'x'), "|" + std::string(others, 'y'),
                                                 "|zz"}));
    // One more short message makes 3 + 1 = 4 lines. It enters at the newest line, and its sender
    // is shown again because the sender is dropped only on continuation lines of the same message.
    chat.AddChatText(red, "Bo: ", "", "hi", 5000);
    EXPECT_EQ(Shown().size(), 4u);
    EXPECT_EQ(Shown().back(), "Bo: |hi");
    EXPECT_EQ(Shown().front(), "Al: |" + std::string(first, 'x')) << "older lines scroll up";
}

TEST_F(ChatLinesFixture, ARepeatedTextIsSuppressedWithinItsInterval)
{
    OpenLines(400.0f);
    ZVHUDChatLines chat(form.get());
    const GEColor white(1.0f, 1.0f, 1.0f);
    // The last argument is the repeat interval and the one before it the display time. This call
    // at clock 0 suppresses the same text until 2000.
    EXPECT_TRUE(chat.DisplayChatLine(white, "", "", "Your town is under attack", 3000, 2000));
    clock.Advance(1500);
    // At 1500 the repeat is refused, since 1500 is less than 2000. Suppression goes by text, so
    // the different text right after it passes.
    EXPECT_FALSE(chat.DisplayChatLine(white, "", "", "Your town is under attack", 3000, 2000));
    EXPECT_TRUE(chat.DisplayChatLine(white, "", "", "Another text", 3000, 2000));
    EXPECT_TRUE(chat.DisplayChatLine(white, "", "", "Your town is under attack", 3000, 0)) << "no interval";
    // The clock reaches 2100, which is 2100 after the first showing but just 600 after the one
    // without an interval. The text is accepted, so neither the refused call nor the call with
    // interval 0 started a new wait of 2000.
    clock.Advance(600);
    EXPECT_TRUE(chat.DisplayChatLine(white, "", "", "Your town is under attack", 3000, 2000)) << "after the interval";
    // Five calls, one of them refused, leave four lines. All four are still up at 2100 because
    // each was given 3000.
    EXPECT_EQ(Shown().size(), 4u);
}

TEST_F(ChatLinesFixture, WithoutTheNewestLineNothingIsShownOrRemembered)
{
    OpenLines(400.0f, false);
    ZVHUDChatLines chat(form.get());
    // The interval of 2000 would normally put the text on the suppression list. A text that could
    // not be shown must stay off it, or the same text would be refused later without ever having
    // been seen.
    EXPECT_FALSE(chat.DisplayChatLine(GEColor(1.0f, 1.0f, 1.0f), "", "", "hello", 3000, 2000));
    EXPECT_EQ(chat.GetSuppressedTextCount(), 0u);
    EXPECT_TRUE(Shown().empty());
}

TEST_F(ChatLinesFixture, ALineTooNarrowForOneCharacterStillEnds)
{
    // The sender leaves no room at all, so a wrap that took just what fits would take 0 characters
    // and never advance. Taking at least one character per line is what ends the loop.
    OpenLines(60.0f); // "Sender: " alone is wider than the line
    ZVHUDChatLines chat(form.get());
    chat.AddChatText(GEColor(1.0f, 1.0f, 1.0f), "Sender: ", "", "abcdef", 1000);
    const auto shown = Shown();
    // This has to be an ASSERT, because front() on an empty vector is undefined.
    ASSERT_FALSE(shown.empty());
    EXPECT_EQ(shown.front().substr(0, 9), "Sender: |");
    // Everything after the bar is the message part. Joining the parts in order shows a lost,
    // doubled or reordered character at whatever place the text was broken.
    std::string joined;
    for (const auto& s : shown) joined += s.substr(s.find('|') + 1);
    EXPECT_EQ(joined, "abcdef") << "nothing lost, and the text came to its end";
    EXPECT_EQ(shown.front(), "Sender: |a") << "the sender's line takes one character";
}

// A sound system made of plain data. Calls that change something go into the log, while the
// queries isPlaying, timeLeft and totalTime do not, so the tests can compare whole logs without
// counting how often the voice asks.
struct Voices {
    std::vector<std::string> log;
    std::vector<std::string> loadable{"voice\\intro.mp3", "voice\\second.wav"};
    // Handles start at 10 and sound ids at 0, so a handle passed where an id belongs, or the
    // reverse, shows up in the log.
    int32_t nextHandle = 10;
    std::vector<int32_t> playing;
    // With the fixed total of 10000, 4000 left means a play position of 6000.
    uint32_t left = 4000;
    // The hooks capture this, so the Voices object must outlive the voice that uses them and must
    // not move. The tests declare it first for that reason.
    ZVDialogueSound Hooks()
    {
        ZVDialogueSound s;
        s.load = [this](const UWideString& f) {
            log.push_back("load " + S(f));
            // A sound's id is its index in loadable: intro.mp3 is 0 and second.wav is 1. The name
            // must match exactly, extension included, and -1 reports a file that cannot be loaded.
            for (size_t i = 0; i < loadable.size(); ++i)
                if (loadable[i] == S(f)) return int32_t(i);
            return int32_t(-1);
        };
        s.play = [this](int32_t id, uint32_t from) {
            log.push_back("play " + std::to_string(id) + " at " + std::to_string(from));
            playing.push_back(nextHandle);
            return nextHandle++;
        };
        s.isPlaying = [this](int32_t h) { return std::find(playing.begin(), playing.end(), h) != playing.end(); };
        s.timeLeft = [this](int32_t) { return left; };
        s.totalTime = [](int32_t) { return 10000u; };
        s.stop = [this](int32_t h) {
            log.push_back("stop " + std::to_string(h));
            // Only stop takes a handle out of playing. A voice that was unloaded without being
            // stopped would stay in the list and fail the checks on its size.
            playing.erase(std::remove(playing.begin(), playing.end(), h), playing.end());
        };
        s.unload = [this](int32_t id) { log.push_back("unload " + std::to_string(id)); };
        return s;
    }
};

TEST(DialogueVoice, NamesOutsideTheGamesFoldersPlayNothing)
{
    struct Case {
        const char* name;
        bool ok;
    };
    // Relative names pass with either slash and with or without an extension. A leading slash, a
    // colon, an empty name and a path part that is exactly ".." are refused, also when it comes
    // last. "a..b.wav" passes because its dots are just part of a file name.
    const Case cases[] = {{"voice\\intro", true},         {"voice/intro.wav", true},  {"a..b.wav", true},
                          {"\\voice\\intro.wav", false},   {"/etc/passwd", false},     {"C:voice.wav", false},
                          {"c:\\voice.wav", false},        {"..\\voice.wav", false},   {"voice\\..\\..\\x.wav", false},
                          {"voice/..", false},             {"", false}};
    for (const Case& c : cases) EXPECT_EQ(ZVDialogueVoice::IsAcceptableName(c.name), c.ok) << c.name;
    Voices v;
    ZVDialogueVoice voice(v.Hooks());
    // A refused name gives back the caller's own scroll time, 7000, so the text still scrolls
    // although no voice plays.
    EXPECT_EQ(voice.Show("..\\voice\\intro.mp3", 7000), 7000u);
    EXPECT_TRUE(v.log.empty()) << "nothing is even loaded";
}

TEST(DialogueVoice, OneVoiceAtATimeThroughShowPauseAndResume)
{
    Voices v;
    ZVDialogueVoice voice(v.Hooks());
    // The sound's total of 10000 plus 300 replaces the 7000 passed in. The name has no extension,
    // and .mp3 is tried first.
    EXPECT_EQ(voice.Show("voice\\intro", 7000), 10300u) << "found as .mp3; scrolls over its play time + 300";
    EXPECT_EQ(v.log, (std::vector<std::string>{"load voice\\intro.mp3", "play 0 at 0"}));
    v.log.clear();

    voice.Resume();
    EXPECT_TRUE(v.log.empty()) << "resuming while it plays starts no second voice";
    voice.Pause();
    // The first pause stored 10000 - 4000 = 6000. If the second one measured again, it would store
    // 10000 - 1000 = 9000 and the voice would skip ahead on resume.
    v.left = 1000;
    voice.Pause();
    EXPECT_EQ(voice.GetPosition(), 6000u) << "a second pause keeps the first position";
    // The first resume plays from 6000 under handle 11. The second finds that handle playing and
    // does nothing, so the log holds a single play.
    voice.Resume();
    voice.Resume();
    EXPECT_EQ(v.log, (std::vector<std::string>{"stop 10", "play 0 at 6000"}));
    EXPECT_EQ(v.playing.size(), 1u);
    v.log.clear();

    // Stop comes before unload, and both before the next load, so two sounds are never held
    // together. The new voice starts at 0, which shows that the stored position of 6000 does not
    // carry over.
    EXPECT_EQ(voice.Show("voice\\second", 7000), 10300u);
    EXPECT_EQ(v.log, (std::vector<std::string>{"stop 11", "unload 0", "load voice\\second.mp3",
                                                "load voice\\second.wav", "play 1 at 0"}))
        << "the previous voice is closed first; .wav after .mp3";
    EXPECT_EQ(v.playing.size(), 1u);
    voice.Close();
    EXPECT_TRUE(v.playing.empty());
    // Clearing the log after Close leaves just what Resume does, which must be nothing.
    v.log.clear();
    voice.Resume();
    EXPECT_TRUE(v.log.empty()) << "nothing loaded: nothing to resume";
}

} // namespace

#include "corvane/ui/UILBString.h"

namespace {

TEST_F(ChatLinesFixture, ErrorLinesReachTheListOnlyWhenChanged)
{
    // This test needs the form and the font that OpenLines sets up; the chat lines themselves play
    // no part in it.
    OpenLines(200.0f);
    std::vector<UWideString> none;
    UIStyledText style(font);
    auto& list = Make<UILBString>(kzvErrorLogControl, none, &style, false, GERectangle(0.0f, 200.0f, 300.0f, 400.0f),
                                  form.get(), kzvErrorLogControl, 0, 0, 0);
    Add(list);
    ZVHUDErrorLines lines;
    // The first copy counts as a change even with no message set, and it gives the list its full
    // number of rows. Later copies can then replace rows by index.
    EXPECT_TRUE(lines.CopyInto(form.get()));
    EXPECT_EQ(list.GetLineCount(), kzvErrorLogLines);
    EXPECT_FALSE(lines.CopyInto(form.get())) << "nothing changed";
    // The message is set on another thread and copied into the control on this one. The join
    // guarantees that the write is finished before the next copy looks for changes.
    std::thread writer([&] { lines.SetMessageText("checksum 1234", 28); });
    writer.join();
    lines.SetMessageText("ignored", 36);
    EXPECT_TRUE(lines.CopyInto(form.get()));
    UWideString text;
    // The row is read back at index 28, the index it was written with, so the messages keep their
    // places in the list.
    list.GetData(text, 28);
    EXPECT_EQ(S(text), "checksum 1234");
}

TEST(GameResult, ThePictureShowsForFifteenSecondsThenTheText)
{
    ZVHUDGameResult result;
    bool first = false;
    // The two flags choose the picture: 428 and 429 for won and lost in English, 430 and 431 for
    // the same otherwise. The time of the first call is kept and first is set for that call alone.
    EXPECT_EQ(result.Show(true, true, 1000, first), 428u);
    EXPECT_TRUE(first);
    // 15999 - 1000 = 14999 is still below 15000, while 16000 gives exactly 15000 and switches to
    // the text, 13.
    EXPECT_EQ(result.Show(true, true, 15999, first), 428u);
    EXPECT_FALSE(first);
    EXPECT_EQ(result.Show(true, true, 16000, first), 13u);
    result.Reset();
    EXPECT_EQ(result.Show(false, false, 20000, first), 431u);
    // The picture follows the flags of the current call, even when they change without a reset.
    EXPECT_EQ(result.Show(false, true, 20001, first), 429u);
    result.Reset();
    EXPECT_EQ(result.Show(true, false, 0, first), 430u);
}

// The scenario dialogue on the form: laid out from design pixels, text and
// speaker shown, the voice played once and scrolled over; pause and resume
// hold both; closing hides everything, gives the voice back and lets the
// game go on; the result notice closes the dialogue and shows its picture
// for 15 s, then the text, until a new game resets it.
struct DialogueFixture : uitest::ControlFixture {
    uitest::Fonts fonts;
    UIFont* font = nullptr;
    // Built in OpenDialogue because it needs the font. The scrolling text is given a plain pointer
    // to it, so it is kept here for the whole test.
    std::unique_ptr<UIStyledText> style;
    Voices voices;
    // One entry per dialogueEnded call, holding its argument, so the size also tells how often the
    // game was let go on.
    std::vector<uint8_t> ended;

    void OpenDialogue()
    {
        Open(440);
        font = fonts.FindOrCreateFont(UWideString("Sans"), 12, 0, 0);
        font->Dereference();
        style = std::make_unique<UIStyledText>(font);
        auto label = [&](unsigned long i) {
            auto& l = Make<UITextLabel>(font, i, GERectangle(10.0f, 10.0f, 200.0f, 30.0f), form.get(), 0, i, 0, 0, 0);
            l.SetDisplayMode(0);
            Add(l);
        };
        // Every control starts hidden, so a display mode of 1 later on was set by the dialogue.
        for (unsigned long i : {28ul, 223ul, 13ul, 428ul, 429ul, 430ul, 431ul}) label(i);
        auto& text = Make<UITLScrolling>(UWideString(""), style.get(), 1, GERectangle(10.0f, 40.0f, 300.0f, 100.0f),
                                         form.get(), 1, 0, 0, 0);
        text.SetDisplayMode(0);
        Add(text);
        Show();
    }
    // The hooks capture the fixture and not the local d, so they stay valid when d is returned.
    // The text hook answers with the id as digits, which lets a test read from a label which text
    // was asked for.
    ZVHUDScenarioDialogue Dialogue(UIForm* on)
    {
        ZVHUDScenarioDialogue d(on, voices.Hooks());
        d.dialogueEnded = [this](uint8_t noText) { ended.push_back(noText); };
        d.text = [](int32_t id) { return UWideString(std::to_string(id).c_str()); };
        return d;
    }
    UIControl* At(unsigned long i) const { return form->GetControl(i); }
};

TEST_F(DialogueFixture, ShowPauseResumeAndCloseTheScenarioDialogue)
{
    OpenDialogue();
    ZVHUDScenarioDialogue dialogue = Dialogue(form.get());
    const GERectangle& f = form->GetRectangle();
    // The edges are inclusive, hence the + 1 for the height. Half of it as design height gives a
    // scale of 2: 47 design pixels land at 94, and 25 at 50.
    const float design = (f.GetBottom() - f.GetTop() + 1.0f) / 2.0f; // the form is twice its design height
    dialogue.Show({UWideString("Hold the ford."), UWideString("Captain"), UWideString("voice\\intro"), 5000}, false,
                  design);
    auto* text = static_cast<UITLScrolling*>(At(1));
    auto* name = static_cast<UITextLabel*>(At(28));
    EXPECT_EQ(name->GetRectangle().GetTop(), 94.0f) << "47 design pixels down";
    // The text starts one pixel below the name's bottom edge, since that edge still belongs to the
    // name.
    EXPECT_EQ(text->GetRectangle().GetTop(), name->GetRectangle().GetBottom() + 1.0f);
    EXPECT_EQ(text->GetBgOpacity(), 0.5f);
    EXPECT_EQ(text->GetDisplayMode(), 1u);
    EXPECT_EQ(name->GetDisplayMode(), 1u);
    UWideString shown;
    name->GetText(shown, 0);
    EXPECT_EQ(S(shown), "Captain");
    EXPECT_TRUE(text->GetIsScrolling());
    EXPECT_EQ(voices.playing.size(), 1u);

    dialogue.Pause();
    EXPECT_TRUE(voices.playing.empty()) << "the voice stops where it is";
    dialogue.Resume();
    dialogue.Resume();
    EXPECT_EQ(voices.playing.size(), 1u) << "one voice again, never two";

    // The second dialogue is shown without closing the first, so Show itself has to end the
    // earlier voice. The flag true selects the cinematic layout, higher up and without a
    // background.
    dialogue.Show({UWideString("Now."), UWideString(), UWideString("voice\\second"), 5000}, true, design);
    EXPECT_EQ(voices.playing.size(), 1u) << "the previous voice is closed first";
    EXPECT_EQ(name->GetRectangle().GetTop(), 50.0f) << "25 design pixels down in a cinematic";
    EXPECT_EQ(text->GetBgOpacity(), 0.0f);
    name->GetText(shown, 0);
    EXPECT_EQ(S(shown), "Captain") << "no speaker: the name stays";

    dialogue.Close(true);
    // 0 means that a dialogue with text has ended. The form without text controls reports 1
    // further down.
    EXPECT_EQ(ended, std::vector<uint8_t>{0});
    EXPECT_TRUE(voices.playing.empty());
    EXPECT_EQ(dialogue.GetVoice().GetSoundId(), -1);
    for (unsigned long i : {1ul, 28ul, 223ul}) EXPECT_EQ(At(i)->GetDisplayMode(), 0u) << i;
    EXPECT_FALSE(text->GetIsScrolling());

    // A form without the text controls: showing only lets the game go on.
    UIForm bare(4, 1, manager.get(), 2, false);
    // The hooks of both dialogues write to the same ended vector, so the 1 is added after the 0 of
    // the first dialogue.
    ZVHUDScenarioDialogue none = Dialogue(&bare);
    none.Show({UWideString("x"), UWideString(), UWideString(), 100}, false, design);
    EXPECT_EQ(ended, (std::vector<uint8_t>{0, 1}));
}

TEST_F(DialogueFixture, TheResultNoticeClosesTheDialogueAndShowsItsPictureThenItsText)
{
    OpenDialogue();
    ZVHUDScenarioDialogue dialogue = Dialogue(form.get());
    dialogue.Show({UWideString("Hold."), UWideString(), UWideString("voice\\intro"), 5000}, false, 0.0f);
    // Lost and in English selects picture 429. The notice text is already set by this first call,
    // although label 13 stays hidden until the 15 seconds are over.
    dialogue.ShowGameResult(false, true, 1000);
    EXPECT_EQ(ended, std::vector<uint8_t>{0}) << "the first call closes the dialogue";
    EXPECT_TRUE(voices.playing.empty());
    EXPECT_EQ(At(429)->GetDisplayMode(), 1u);
    EXPECT_EQ(At(13)->GetDisplayMode(), 0u);
    UWideString notice;
    static_cast<UITextLabel*>(At(13))->GetText(notice, 0);
    EXPECT_EQ(S(notice), "30402");
    dialogue.ShowGameResult(false, true, 15999);
    EXPECT_EQ(ended.size(), 1u) << "closed once";
    EXPECT_EQ(At(429)->GetDisplayMode(), 1u);
    dialogue.ShowGameResult(false, true, 16000);
    EXPECT_EQ(At(429)->GetDisplayMode(), 0u);
    EXPECT_EQ(At(13)->GetDisplayMode(), 1u);
    // Without the reset, 20000 would be 19000 after the first call and the text would stay. After
    // it, the next call counts as a first one and shows a picture again.
    dialogue.ResetHud();
    dialogue.ShowGameResult(true, false, 20000);
    EXPECT_EQ(At(430)->GetDisplayMode(), 1u) << "won, not English";
    EXPECT_EQ(At(13)->GetDisplayMode(), 0u);
}

} // namespace
