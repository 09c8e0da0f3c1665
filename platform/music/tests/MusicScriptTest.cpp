/*
 * Checks the music script from its text to the commands it yields. The first test parses one
 * script, sets its variables step by step, runs a routine each time and compares the commands as
 * text made by Played. The second feeds faulty texts to copies of a good script and checks the
 * reason given and that the old rule still applies.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "platform/music/MusicScript.h"

using platform::music::Command;
using platform::music::Script;

namespace {

// Rule order decides: silence comes before battle, battle before tense, and calm has no conditions
// and catches the rest.
const char* kScript = R"(# calm or battle music, by mood and action
track calm   calm.wav
track tense  tense.wav
track battle battle.wav
track ending ending.wav
variable MusicOn 1
variable Mood 0
variable Action 0

rule none   MusicOn=0
rule battle Action=1
rule tense  Mood=2 Action!=1
rule calm

routine Init
  choose 0
end
routine MoodTransition
  choose
end
routine ActionTransition
  if Action=1 play battle 500
  if Action!=1 choose 3000
end
routine PlayEnding
  set MusicOn 0
  play ending 0
end
routine Stop
  stop 1000
end
)";

std::string Played(const std::vector<Command>& commands)
{
    std::string out;
    for (const Command& c : commands) {
        if (!out.empty()) out += ",";
        out += c.kind == Command::Play ? c.track + "/" + std::to_string(c.fadeMs) : "stop/" + std::to_string(c.fadeMs);
    }
    return out;
}

TEST(MusicScript, MoodAndActionChooseTheTrack)
{
    Script s;
    std::string why;
    ASSERT_TRUE(s.Parse(kScript, why)) << why;
    // With mood 2, action 0 and music on, the none and battle rules fail and tense matches, faded
    // over the default 2000 ms. In ActionTransition the two conditions exclude each other, so one
    // command results.
    const struct {
        int32_t mood, action, on;
        const char* routine;
        const char* played;
    } steps[] = {
        {0, 0, 1, "Init", "calm/0"},
        {2, 0, 1, "MoodTransition", "tense/2000"},
        {2, 1, 1, "ActionTransition", "battle/500"},
        {1, 1, 1, "MoodTransition", "battle/2000"},
        {1, 0, 1, "ActionTransition", "calm/3000"},
        {2, 0, 0, "MoodTransition", "stop/2000"},
        {0, 0, 1, "PlayEnding", "ending/0"},
        {0, 0, 1, "Stop", "stop/1000"},
    };
    for (const auto& step : steps) {
        // All three variables are set afresh each time, which also undoes the MusicOn 0 that
        // PlayEnding leaves for the next step.
        s.SetVariable("Mood", step.mood);
        s.SetVariable("Action", step.action);
        s.SetVariable("MusicOn", step.on);
        std::vector<Command> out;
        ASSERT_TRUE(s.CallRoutine(step.routine, out)) << step.routine;
        EXPECT_EQ(Played(out), step.played) << step.routine << " mood " << step.mood << " action " << step.action;
    }
    int32_t on = 7;
    ASSERT_TRUE(s.GetVariable("MusicOn", on));
    EXPECT_EQ(on, 1);
    std::vector<Command> out;
    ASSERT_TRUE(s.CallRoutine("PlayEnding", out));
    ASSERT_TRUE(s.GetVariable("MusicOn", on));
    EXPECT_EQ(on, 0) << "a routine sets variables";
    EXPECT_FALSE(s.CallRoutine("Missing", out));
    EXPECT_EQ(*s.TrackFile("battle"), "battle.wav");
    EXPECT_EQ(s.TrackFile("none"), nullptr);
}

TEST(MusicScript, FaultsNameTheLineAndKeepTheOldScript)
{
    Script s;
    std::string why;
    ASSERT_TRUE(s.Parse("track a a.wav\nrule a\n", why));
    const struct {
        const char* text;
        const char* reason;
    } bad[] = {
        {"track a\n", "line 1"},
        {"variable x 99999999999\n", "line 1: bad value"},
        {"\n\nrule a Mood>2\n", "line 3: bad condition"},
        {"routine Init\n  choose\n", "has no end"},
        {"routine Init\n  jump\nend\n", "line 2: unknown statement 'jump'"},
        {"routine Init\n  play nowhere\nend\n", "unknown track 'nowhere'"},
        {"rule ghost\n", "unknown track 'ghost'"},
        {"track a ../../etc/passwd\n", "inside the music folder"},
        {"routine A\nend\nroutine A\nend\n", "given twice"},
        {"routine A\n  if Mood=1 if Mood=2 stop\nend\n", "unknown statement 'if'"},
        {"routine A\n  stop -5\nend\n", "bad fade time"},
        {"bogus\n", "unknown statement 'bogus'"},
    };
    for (const auto& b : bad) {
        Script t = s;
        EXPECT_FALSE(t.Parse(b.text, why)) << b.text;
        EXPECT_NE(why.find(b.reason), std::string::npos) << b.text << " gave: " << why;
        EXPECT_EQ(t.Choose(), "a") << "a failed parse keeps the old script";
    }
    // One byte over each limit; the first text fails on its size before being split into lines.
    EXPECT_FALSE(s.Parse(std::string(Script::kMaxBytes + 1, '#'), why));
    EXPECT_FALSE(s.Parse(std::string(Script::kMaxLine + 1, 'x'), why));
}

} // namespace
