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

std::string S(const UWideString& s) { return static_cast<const char*>(s); }

struct ChatLinesFixture : uitest::ControlFixture {
    uitest::Fonts fonts; // 10 pixels a character
    UIFont* font = nullptr;
    std::vector<ZVUICChatLine*> lines;

    void OpenLines(float width, bool withNewest = true)
    {
        Open(400);
        font = fonts.FindOrCreateFont(UWideString("Sans"), 20, 0, 0);
        font->Dereference();
        for (unsigned long i = kzvFirstChatLine; i <= kzvLastChatLine; ++i) {
            if (!withNewest && i == kzvLastChatLine) break;
            auto& line = Make<ZVUICChatLine>(font, i, GERectangle(0.0f, float(i - 383) * 22.0f, width, 20.0f + float(i - 383) * 22.0f),
                                             form.get(), i, GEColor(0.0f, 0.0f, 0.0f), 1.0f);
            line.SetDisplayMode(0);
            Add(line);
            lines.push_back(&line);
        }
        Show();
    }
    // "sender|message" of each shown line, oldest first.
    std::vector<std::string> Shown() const
    {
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
    lines.back()->SetDisplayMode(0);
    clock.Advance(20);

    std::string text(first, 'x');
    text += "\n";
    text += std::string(others, 'y');
    text += "zz";
    EXPECT_TRUE(chat.DisplayChatLine(red, "Al: ", "", text.c_str(), 5000, 0));
    EXPECT_EQ(Shown(), (std::vector<std::string>{"Al: |" + std::string(first, 'x'), "|" + std::string(others, 'y'),
                                                 "|zz"}));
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
    EXPECT_TRUE(chat.DisplayChatLine(white, "", "", "Your town is under attack", 3000, 2000));
    clock.Advance(1500);
    EXPECT_FALSE(chat.DisplayChatLine(white, "", "", "Your town is under attack", 3000, 2000));
    EXPECT_TRUE(chat.DisplayChatLine(white, "", "", "Another text", 3000, 2000));
    EXPECT_TRUE(chat.DisplayChatLine(white, "", "", "Your town is under attack", 3000, 0)) << "no interval";
    clock.Advance(600);
    EXPECT_TRUE(chat.DisplayChatLine(white, "", "", "Your town is under attack", 3000, 2000)) << "after the interval";
    EXPECT_EQ(Shown().size(), 4u);
}

TEST_F(ChatLinesFixture, WithoutTheNewestLineNothingIsShownOrRemembered)
{
    OpenLines(400.0f, false);
    ZVHUDChatLines chat(form.get());
    EXPECT_FALSE(chat.DisplayChatLine(GEColor(1.0f, 1.0f, 1.0f), "", "", "hello", 3000, 2000));
    EXPECT_EQ(chat.GetSuppressedTextCount(), 0u);
    EXPECT_TRUE(Shown().empty());
}

TEST_F(ChatLinesFixture, ALineTooNarrowForOneCharacterStillEnds)
{
    OpenLines(60.0f); // "Sender: " alone is wider than the line
    ZVHUDChatLines chat(form.get());
    chat.AddChatText(GEColor(1.0f, 1.0f, 1.0f), "Sender: ", "", "abcdef", 1000);
    const auto shown = Shown();
    ASSERT_FALSE(shown.empty());
    EXPECT_EQ(shown.front().substr(0, 9), "Sender: |");
    std::string joined;
    for (const auto& s : shown) joined += s.substr(s.find('|') + 1);
    EXPECT_EQ(joined, "abcdef") << "nothing lost, and the text came to its end";
    EXPECT_EQ(shown.front(), "Sender: |a") << "the sender's line takes one character";
}

struct Voices {
    std::vector<std::string> log;
    std::vector<std::string> loadable{"voice\\intro.mp3", "voice\\second.wav"};
    int32_t nextHandle = 10;
    std::vector<int32_t> playing;
    uint32_t left = 4000;
    ZVDialogueSound Hooks()
    {
        ZVDialogueSound s;
        s.load = [this](const UWideString& f) {
            log.push_back("load " + S(f));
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
    const Case cases[] = {{"voice\\intro", true},         {"voice/intro.wav", true},  {"a..b.wav", true},
                          {"\\voice\\intro.wav", false},   {"/etc/passwd", false},     {"C:voice.wav", false},
                          {"c:\\voice.wav", false},        {"..\\voice.wav", false},   {"voice\\..\\..\\x.wav", false},
                          {"voice/..", false},             {"", false}};
    for (const Case& c : cases) EXPECT_EQ(ZVDialogueVoice::IsAcceptableName(c.name), c.ok) << c.name;
    Voices v;
    ZVDialogueVoice voice(v.Hooks());
    EXPECT_EQ(voice.Show("..\\voice\\intro.mp3", 7000), 7000u);
    EXPECT_TRUE(v.log.empty()) << "nothing is even loaded";
}

TEST(DialogueVoice, OneVoiceAtATimeThroughShowPauseAndResume)
{
    Voices v;
    ZVDialogueVoice voice(v.Hooks());
    EXPECT_EQ(voice.Show("voice\\intro", 7000), 10300u) << "found as .mp3; scrolls over its play time + 300";
    EXPECT_EQ(v.log, (std::vector<std::string>{"load voice\\intro.mp3", "play 0 at 0"}));
    v.log.clear();

    voice.Resume();
    EXPECT_TRUE(v.log.empty()) << "resuming while it plays starts no second voice";
    voice.Pause();
    v.left = 1000;
    voice.Pause();
    EXPECT_EQ(voice.GetPosition(), 6000u) << "a second pause keeps the first position";
    voice.Resume();
    voice.Resume();
    EXPECT_EQ(v.log, (std::vector<std::string>{"stop 10", "play 0 at 6000"}));
    EXPECT_EQ(v.playing.size(), 1u);
    v.log.clear();

    EXPECT_EQ(voice.Show("voice\\second", 7000), 10300u);
    EXPECT_EQ(v.log, (std::vector<std::string>{"stop 11", "unload 0", "load voice\\second.mp3",
                                                "load voice\\second.wav", "play 1 at 0"}))
        << "the previous voice is closed first; .wav after .mp3";
    EXPECT_EQ(v.playing.size(), 1u);
    voice.Close();
    EXPECT_TRUE(v.playing.empty());
    v.log.clear();
    voice.Resume();
    EXPECT_TRUE(v.log.empty()) << "nothing loaded: nothing to resume";
}

} // namespace

#include "corvane/ui/UILBString.h"

namespace {

TEST_F(ChatLinesFixture, ErrorLinesReachTheListOnlyWhenChanged)
{
    OpenLines(200.0f);
    std::vector<UWideString> none;
    UIStyledText style(font);
    auto& list = Make<UILBString>(kzvErrorLogControl, none, &style, false, GERectangle(0.0f, 200.0f, 300.0f, 400.0f),
                                  form.get(), kzvErrorLogControl, 0, 0, 0);
    Add(list);
    ZVHUDErrorLines lines;
    EXPECT_TRUE(lines.CopyInto(form.get()));
    EXPECT_EQ(list.GetLineCount(), kzvErrorLogLines);
    EXPECT_FALSE(lines.CopyInto(form.get())) << "nothing changed";
    std::thread writer([&] { lines.SetMessageText("checksum 1234", 28); });
    writer.join();
    lines.SetMessageText("ignored", 36);
    EXPECT_TRUE(lines.CopyInto(form.get()));
    UWideString text;
    list.GetData(text, 28);
    EXPECT_EQ(S(text), "checksum 1234");
}

TEST(GameResult, ThePictureShowsForFifteenSecondsThenTheText)
{
    ZVHUDGameResult result;
    bool first = false;
    EXPECT_EQ(result.Show(true, true, 1000, first), 428u);
    EXPECT_TRUE(first);
    EXPECT_EQ(result.Show(true, true, 15999, first), 428u);
    EXPECT_FALSE(first);
    EXPECT_EQ(result.Show(true, true, 16000, first), 13u);
    result.Reset();
    EXPECT_EQ(result.Show(false, false, 20000, first), 431u);
    EXPECT_EQ(result.Show(false, true, 20001, first), 429u);
    result.Reset();
    EXPECT_EQ(result.Show(true, false, 0, first), 430u);
}

} // namespace
