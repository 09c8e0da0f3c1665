/*
 * Passes whole text files through the scenario manager's export and import and compares the
 * results with the manager's state. Export and Import carry the text through a temporary stream,
 * and Question adds the one question effect that several tests edit. An import with the check on
 * is all or nothing, while one without it applies what it can; both return 9 when something was
 * refused and 0 otherwise. The refusals are read from the manager's mImportProblems, which the
 * next import replaces.
 */
#include <gtest/gtest.h>

#include <cstdio>
#include <string>

#include "halvenmoor/scenario/tests/ZVScenarioFixture.h"

namespace {

class TextTest : public ScenarioFixture {
protected:
    std::string Export()
    {
        FILE* f = std::tmpfile();
        EXPECT_EQ(manager.ExportText(f), 0);
        std::rewind(f);
        std::string out;
        // The character is kept in an int so that a byte of 255 is not taken for EOF.
        for (int c; (c = std::fgetc(f)) != EOF;) out += char(c);
        std::fclose(f);
        return out;
    }
    long Import(const std::string& text, bool check)
    {
        FILE* f = std::tmpfile();
        std::fputs(text.c_str(), f);
        std::rewind(f);
        const long result = manager.ImportText(f, 0, check);
        std::fclose(f);
        return result;
    }
    // The effect has three numbered texts, which the keys of the tests count on: 0 is "Cross?", 1
    // is "Yes" and 2 is "No". The name "Ask" is part of each key as well. The manager owns the
    // effect.
    ZVSMEffect& Question()
    {
        ZVSMEffect* e = manager.NewEffect(1);
        e->mName = "Ask";
        e->mFamily = ZVSMEffect::kMedia;
        e->mMediaKind = 4;
        e->mText = "Cross?";
        e->mAnswers = {{"Yes", 0}, {"No", 0}};
        return *e;
    }
};

TEST_F(TextTest, AnEmptyScenarioExportsItsTextsAndPlayers)
{
    P(1).SetName("Anna");
    // A text is written as its key line, the text and two line feeds, so an empty one leaves three
    // line feeds in a row. The scenario name and the player names stand inside their keys and have
    // no text below.
    EXPECT_EQ(Export(), "{1_After Math}\n\n\n{0_Hints}\n\n\n{3_Instructions}\n\n\n{2_History}\n\n\n{5_ScenarioName:}\n"
                        "{1_Player Name:Anna}\n{2_Player Name:p}\n{3_Player Name:p}\n");
}

TEST_F(TextTest, ExportThenImportChangesNothing)
{
    ZVSMEffect& q = Question();
    manager.mMediaStrings.mHints = "Wall the ford.\nThen wait.";
    manager.mMediaStrings.ResizeObjectives(1);
    manager.mMediaStrings.mObjectives[0].mHelp = "Hold";
    ZVSMCondition* chat = manager.NewCondition(3);
    chat->mKind = ZVSMCondition::kChatMessage;
    chat->mChatText = "ford";
    const std::string text = Export();
    EXPECT_NE(text.find("{" + std::to_string(q.mSerialNumber) + "_2_Effect:Ask}\nNo\n\n"), std::string::npos);
    // The saved bytes stand for the whole scenario, so a change the import makes to saved data
    // other than the texts fails the test too.
    const Bytes before = Saved(manager);
    EXPECT_EQ(Import(text, true), 0);
    EXPECT_TRUE(manager.mImportProblems.empty());
    EXPECT_EQ(Saved(manager), before);
    // Edited texts come in.
    std::string edited = text;
    edited.replace(edited.find("Cross?"), 6, "Ford?");
    // The line feeds belong to the search so that only a whole line "No" matches. The 4 counts
    // both of them, and the replacement puts them back.
    edited.replace(edited.find("\nNo\n"), 4, "\nNever\n");
    EXPECT_EQ(Import(edited, true), 0);
    EXPECT_EQ(std::string(q.mText), "Ford?");
    EXPECT_EQ(std::string(q.mAnswers[1].mText), "Never");
}

TEST_F(TextTest, TheCheckReportsEveryProblemAndAppliesNothing)
{
    ZVSMEffect& q = Question();
    // A condition that is not made a chat message, unlike the one in the round trip above. Its key
    // below has the right number and name and is still refused, with 10053 and not the 10054 of a
    // condition that does not exist.
    ZVSMCondition* plain = manager.NewCondition(3);
    const std::string serial = std::to_string(q.mSerialNumber);
    struct Case {
        std::string key;
        long problem;
    } cases[] = {
        {"{x_Effect:y}", 10027},
        {"{99_0_Effect:Ask}", 10028},
        {"{" + serial + "_3_Effect:Ask}", 10029},  // the question has texts 0-2
        {"{" + serial + "_0_Effect:Other}", 10030},
        {"{" + std::to_string(plain->mSerialNumber) + "_0_Condition:" + std::string(plain->mName) + "}", 10053},
        {"{98_0_Condition:x}", 10054},
        {"{0_Player Name:Nature}", 10056},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(Import(c.key + "\nchanged\n\n", true), 9) << c.key;
        // An assertion, because the next line reads element 0. The manager is the same for each
        // case, so a count of one also shows that no problem is left from the case before.
        ASSERT_EQ(manager.mImportProblems.size(), 1u) << c.key;
        EXPECT_NE(std::string(manager.mImportProblems[0]).find(std::to_string(c.problem)), std::string::npos)
            << c.key << ": " << std::string(manager.mImportProblems[0]);
        EXPECT_EQ(std::string(q.mText), "Cross?");
        EXPECT_EQ(std::string(q.mName), "Ask");
    }
}

// A text ends at two line feeds, and a further one before them belongs to it: "A" and three line
// feeds read as "A" and one. A blank line followed by something that is no complete key line stays
// inside the text.
TEST_F(TextTest, LinesAreReadAsTheFormatSays)
{
    ZVSMEffect& q = Question();
    const std::string key = "{" + std::to_string(q.mSerialNumber) + "_0_Effect:Ask}";
    struct Case {
        std::string file;
        std::string text;
    } cases[] = {
        {key + "\nA\n\n", "A"},
        {key + "\nA\n\n\n", "A\n"},                              // a text ending with a line feed loses it
        {key + "\nB\n{a}{b}\n\n", "B\n{a}{b}"},                 // three tokens: text
        {key + "\nC\n\n{0_Hints}", "C\n\n{0_Hints}"},           // a last key without its line feed: one token, text
    };
    for (const Case& c : cases) {
        EXPECT_EQ(Import(c.file, false), 0) << c.file;
        EXPECT_EQ(std::string(q.mText), c.text) << c.file;
    }
    EXPECT_EQ(Import("{1_2_Effect:x", false), 0) << "one token: no key, nothing read";
}

TEST_F(TextTest, LongLinesAreReadWhole)
{
    // A name of 300 two-byte characters makes a key line past 511 bytes.
    std::string name;
    // These are 600 bytes, and the key around them brings the line to 617. The hint below tests
    // the same for a text line, with 1500 bytes.
    for (int i = 0; i < 300; ++i) name += "\xC3\xA9";
    const std::string text(1500, 't');
    EXPECT_EQ(Import("{5_ScenarioName:" + name + "}\n{0_Hints}\n" + text + "\n\n", true), 0);
    EXPECT_EQ(std::string(manager.mMediaStrings.mScenarioName), name);
    EXPECT_EQ(std::string(manager.mMediaStrings.mHints), text);
}

TEST_F(TextTest, AnImportWithoutTheCheckSkipsWhatCannotBeApplied)
{
    ZVSMEffect& q = Question();
    const std::string key = "{" + std::to_string(q.mSerialNumber) + "_0_Effect:Ask}";
    // One key without an effect stands before two good ones, so the import without the check has
    // to go on past a refused entry to reach them.
    const std::string file = "{99_0_Effect:Gone}\nLost\n\n" + key + "\nFord?\n\n{0_Hints}\nNew\n\n";
    EXPECT_EQ(Import(file, true), 9);
    EXPECT_EQ(std::string(q.mText), "Cross?") << "checked: nothing";
    EXPECT_EQ(Import(file, false), 9) << "the missing effect is still reported";
    EXPECT_EQ(std::string(q.mText), "Ford?");
    EXPECT_EQ(std::string(manager.mMediaStrings.mHints), "New");
    // The length is given because a plain literal would end at the null character: 9 for the key,
    // 1 line feed, 3 for the text and 2 line feeds make 15. Import would lose the rest in fputs,
    // so the string goes to the manager directly.
    const std::string withNull("{0_Hints}\nA\0B\n\n", 15);
    EXPECT_EQ(manager.ImportText(withNull, 0, false), 9) << "no text holds a null character";
    EXPECT_EQ(std::string(manager.mMediaStrings.mHints), "New");
}

} // namespace
