/*
 * Unit scripts are followed here from raw text to a unit changing state. The first tests turn text
 * into state maps and compare them as short strings; later ones read files from a temporary data
 * folder, then bind condition handlers to unit classes and evaluate the rules on units. Cached
 * maps and condition handlers are global, so tests end by freeing them. For the bound tests the
 * order is fixed: write the script, make the class, which reads it, bind the handlers, then make
 * the unit and step it. The last test checks the sample scripts themselves.
 */
#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <memory>
#include <string>
#include <vector>

#include "corvane/file/FSPath.h"
#include "halvenmoor/orders/ZVUnitScript.h"
#include "halvenmoor/orders/ZVUnitStateNames.h"
#include "halvenmoor/orders/tests/TestGoals.h"
#include "halvenmoor/tables/ZVDataPath.h"
#include "halvenmoor/simulation/ZVSimulationClock.h"
#include "halvenmoor/unitclasses/ZVUnitClassKinds.h"
#include "halvenmoor/unitclasses/tests/UnitClassFixture.h"
#include "halvenmoor/units/ZVComplexUnit.h"

namespace fs = std::filesystem;

namespace {

// "code{rule rule}" per state in code order; a rule is any|all, its
// condition codes, ">" true code "/" false code.
std::string Describe(const ZVUnitStateMap& map)
{
    // An enemy rule of the idle state followed by a group reads "5000{any(5015)>2001/0
    // all(2037,2040)>2020/0}". A code of 0 stands for an unknown name or an outcome that was not
    // given.
    std::string out;
    for (const auto& [code, state] : map.mStates) {
        if (!out.empty()) out += ' ';
        out += std::to_string(code) + "{";
        bool first = true;
        for (const ZVUnitTrigger* rule : state->mRules) {
            if (!first) out += ' ';
            first = false;
            // The all-of flag is asked first, as a rule with both flags set is evaluated as
            // all-of.
            out += rule->mAllOf ? "all(" : rule->mAnyOf ? "any(" : "none(";
            for (size_t i = 0; i < rule->mConditions.size(); ++i)
                out += (i ? "," : "") + std::to_string(rule->mConditions[i].first);
            out += ")>" + std::to_string(rule->mTrueCode) + "/" + std::to_string(rule->mFalseCode);
        }
        out += "}";
    }
    return out;
}

std::string ParseText(const std::string& text)
{
    std::string described;
    {
        // The inner block destroys the map before the handlers are freed, because the conditions
        // of its rules hold pointers to them. The text is taken out as a string beforehand and
        // survives both.
        ZVUnitStateMap map;
        ZVParseUnitScriptText(text, map);
        described = Describe(map);
    }
    ZVFreeUnitScripts(); // the condition handlers the text made
    return described;
}

// A data folder with a "Unit AI Scripts" folder on the data search path.
class Scripts : public ::testing::Test {
protected:
    void SetUp() override
    {
        // The process id and the test's name keep runs side by side out of each other's folders;
        // the removal below clears what an aborted run may have left under the same name.
        mRoot = fs::temp_directory_path() /
                ("unitscripts-" + std::to_string(::getpid()) + "-" +
                 ::testing::UnitTest::GetInstance()->current_test_info()->name());
        fs::remove_all(mRoot);
        fs::create_directories(mRoot / "Unit AI Scripts");
        // The search path is global. The old pointer is kept without being released, and TearDown
        // puts it back.
        mOldPath = gDataPath;
        gDataPath = new FSPath;
        gDataPath->AddDirectory(FSFileSpec(UWideString((mRoot.string() + "/").c_str())), true);
    }
    void TearDown() override
    {
        ZVFreeUnitScripts();
        gDataPath->Dereference();
        gDataPath = mOldPath;
        // Taking an error code keeps a failed removal from throwing out of TearDown.
        std::error_code ignored;
        fs::remove_all(mRoot, ignored);
    }
    // With inScripts false the file lands one folder above the scripts, where a script's include
    // must not reach it. Binary mode writes line ends exactly as given.
    void Write(const std::string& name, const std::string& text, bool inScripts = true)
    {
        std::ofstream((inScripts ? mRoot / "Unit AI Scripts" : mRoot) / (name + ".tai"), std::ios::binary) << text;
    }
    std::string Read(const std::string& name)
    {
        // Each call parses into a new map and goes round the cache, so a file rewritten between
        // two calls gives its new content.
        ZVUnitStateMap map;
        ZVParseUnitScript(UWideString(name.c_str()), map);
        return Describe(map);
    }

    fs::path mRoot;
    FSPath* mOldPath = nullptr;
};

} // namespace

TEST(ScriptText, PreparationTable)
{
    struct Case {
        std::string in, out;
    } cases[] = {
        {"", ""},
        {"  \r\n\t a \r\n\t b  ", "a b "},
        {"a / comment\n b", "a b"},
        {"a/glued\nb", "ab"},
        {"/ only\n/ comments\n", ""},
        {"anyof(A B) x)", "anyof(A B,) x)"},
        {"allof(A,B)", "allof(A,B,)"},
        {"Anyof(A)", "Anyof(A)"},
        // Every opener grows the text by one: no fixed-size buffer overruns.
        {"anyof()anyof()anyof()", "anyof(,)anyof(,)anyof(,)"},
    };
    // A comment runs from its slash through the newline, so "a/glued\nb" joins to "ab", while runs
    // of blanks shrink to one space. The lower-case openers anyof( and allof( gain a comma before
    // the next closing bracket; "Anyof(" does not match and stays as it is.
    for (const Case& c : cases) EXPECT_EQ(ZVPrepareScriptText(c.in), c.out) << c.in;
}

TEST(ScriptText, TokensKeepQuotedDelimitersAndConsumeOneDelimiter)
{
    const std::string text = "#include(\"a b.tai\") x,,y";
    const char* cursor = text.c_str();
    std::string token;
    ASSERT_TRUE(ZVGetNextScriptToken(" ", cursor, token));
    EXPECT_EQ(token, "#include(\"a b.tai\")");
    ASSERT_TRUE(ZVGetNextScriptToken(", ", cursor, token));
    EXPECT_EQ(token, "x");
    // Taking "x" consumed the first comma, so the cursor stands on the second and the token is
    // empty. The call returns false but still steps over that comma, which is why the next one
    // finds "y".
    EXPECT_FALSE(ZVGetNextScriptToken(", ", cursor, token)); // the second comma
    ASSERT_TRUE(ZVGetNextScriptToken(", ", cursor, token));
    EXPECT_EQ(token, "y");
    // The end of the text also gives false, so the return value alone does not tell an empty token
    // from the end.
    EXPECT_FALSE(ZVGetNextScriptToken(" ", cursor, token));
}

TEST(ScriptText, ParserTable)
{
    // Several rows follow from the tokenizer's empty token. In "EnemyUnitInLOS, AlwaysTrue" the
    // comma is consumed and the space then yields an empty token, which the parser takes as the
    // end of the text, so the unfinished rule is lost and the state stays empty.
    struct Case {
        const char* what;
        std::string text, expected;
    } cases[] = {
        {"empty", "", ""},
        {"comments only", "/ a\n/ b\n", ""},
        {"two rules", "Idle { EnemyUnitInLOS true(AttackEnemyUnit) allof(AmIUnderAttack,AttackerIsReachable) "
                      "true(RetaliateAgainstAttacker) }",
         "5000{any(5015)>2001/0 all(2037,2040)>2020/0}"},
        {"glued brace is an unknown state", "Idle{ AlwaysTrue true(Dying) }", "0{}"},
        {"tokens skipped until a brace", "Idle junk { AlwaysTrue true(Dying) }", "5000{any(5018)>6000/0}"},
        {"group by commas", "Idle { anyof(EnemyUnitInLOS,AlwaysTrue) true(Dying) }", "5000{any(5015,5018)>6000/0}"},
        {"group by spaces", "Idle { anyof(EnemyUnitInLOS AlwaysTrue) true(Dying) }", "5000{any(5015,5018)>6000/0}"},
        {"comma and space end the file", "Idle { anyof(EnemyUnitInLOS, AlwaysTrue) true(Dying) }", "5000{}"},
        {"space after the opener ends the file", "Idle { anyof( EnemyUnitInLOS) true(Dying) }", "5000{}"},
        {"allof of one is not an override", "Idle { allof(AlwaysTrue) true(Dying) AlwaysTrue true(Dead) }",
         "5000{all(5018)>6000/0 any(5018)>6003/0}"},
        {"comment mid-line", "Idle { AlwaysTrue true(Dying) / note\n }", "5000{any(5018)>6000/0}"},
        {"comment joins lines", "Idle { Always/x\nTrue true(Dying) }", "5000{any(5018)>6000/0}"},
        {"override in place",
         "Idle { AlwaysTrue true(Dying) EnemyUnitInLOS true(Dead) } Idle { AlwaysTrue true(Kill) }",
         "5000{any(5018)>6005/0 any(5015)>6003/0}"},
        {"override by remove",
         "Idle { AlwaysTrue true(Dying) EnemyUnitInLOS true(Dead) } Idle { AlwaysTrue remove() }",
         "5000{any(5015)>6003/0}"},
        {"override with no outcome removes", "Idle { AlwaysTrue true(Dying) } Idle { AlwaysTrue }", "5000{}"},
        {"override by false", "Idle { AlwaysTrue true(Dying) } Idle { AlwaysTrue false(Kill) }",
         "5000{any(5018)>0/6005}"},
        {"groups always appended", "Idle { anyof(A,B) true(Dying) } Idle { anyof(A,B) true(Dead) }",
         "5000{any(0,0)>6000/0 any(0,0)>6003/0}"},
        {"last true wins", "Idle { AlwaysTrue true(Dying) true(Dead) }", "5000{any(5018)>6003/0}"},
        {"name between the brackets", "Idle { AlwaysTrue xtrue(Dying)) }", "5000{any(5018)>6000/0}"},
        {"unknown target", "Idle { AlwaysTrue true(Nowhere) false(Dying) }", "5000{any(5018)>0/6000}"},
        {"bare outcome opener", "Idle { AlwaysTrue true( }", "5000{any(5018)>0/0}"},
        {"unclosed last rule lost", "Idle { AlwaysTrue true(Dying) EnemyUnitInLOS true(Dead)",
         "5000{any(5018)>6000/0}"},
        {"include inside a block is a condition", "Idle { #include(\"x.tai\") true(Dying) }",
         "5000{any(0)>6000/0}"},
        {"group after a finished rule", "Idle { AlwaysTrue true(Dying) anyof(EnemyUnitInLOS,AmIUnderAttack) "
                                        "true(Dead) }",
         "5000{any(5018)>6000/0 any(5015,2037)>6003/0}"},
        {"blocks add to one state", "Idle { AlwaysTrue true(Dying) } PrepareToMove { AlwaysTrue true(Idle) } "
                                    "Idle { EnemyUnitInLOS true(Dead) }",
         "5000{any(5018)>6000/0 any(5015)>6003/0} 8000{any(5018)>5000/0}"},
    };
    // A later rule with one plain condition replaces the earlier rule on the same condition and
    // keeps its place: 5018>6000 becomes 5018>6005 and still stands before 5015. Groups, even an
    // allof of one name, are appended and override nothing.
    for (const Case& c : cases) EXPECT_EQ(ParseText(c.text), c.expected) << c.what;
}

TEST_F(Scripts, IncludesOverridesAndHostileIncludes)
{
    Write("base", "Idle { AlwaysTrue true(Dying) EnemyUnitInLOS true(Dead) }");
    Write("child", "#include(\"base.tai\")\nIdle { AlwaysTrue true(Kill) }");
    // A script that includes itself must end: the inner include adds nothing and the script's own
    // block is read once.
    Write("self", "#include(\"self.tai\") Idle { AlwaysTrue true(Dying) }");
    Write("ping", "#include(\"pong.tai\") Idle { AlwaysTrue true(Dying) }");
    // Reading ping enters pong first, whose include of ping is then skipped. Pong's rule on 5015
    // therefore comes before ping's rule on 5018.
    Write("pong", "#include(\"ping.tai\") Idle { EnemyUnitInLOS true(Dead) }");
    // This file lies outside the scripts folder, and its outcome 6005 appears in none of the odd
    // results below. Were it read, any(5018)>6005/0 would show up there.
    Write("secret", "Idle { AlwaysTrue true(Kill) }", false);
    struct Case {
        std::string script, expected;
    } cases[] = {
        {"child", "5000{any(5018)>6005/0 any(5015)>6003/0}"},
        {"self", "5000{any(5018)>6000/0}"},
        {"ping", "5000{any(5015)>6003/0 any(5018)>6000/0}"},
        {"missing", ""},
    };
    for (const Case& c : cases) EXPECT_EQ(Read(c.script), c.expected) << c.script;

    // None of these reads another file. "../" opens a comment inside the
    // quotes, so the rest of the text is one token and nothing is read.
    const std::string kept = "5000{any(5015)>6003/0}";
    const std::pair<std::string, std::string> odd[] = {
        {"#include(\"missing.tai\")", kept},   {"#include(\"..\\secret.tai\")", kept},
        {"#include(\"../secret.tai\")", ""},   {"#include(\"sub\\secret.tai\")", kept},
        {"#include(\"\")", kept},              {"#include(\".tai\")", kept},
        {"#include(secret.tai)", kept},         {"x#include(\"secret.tai\")", kept},
        {"#include(\"secret.tai\")tail", kept}, {"#include(\"secret\")", kept},
        {"#include(\"C:secret.tai\")", kept},  {"#include(", kept},
    };
    for (const auto& [line, expected] : odd) {
        // The block after the odd line shows how far parsing got: the kept rule means the line was
        // passed over and reading went on, an empty result that the rest was swallowed.
        Write("odd", line + "\nIdle { EnemyUnitInLOS true(Dead) }");
        EXPECT_EQ(Read("odd"), expected) << line;
    }
}

TEST_F(Scripts, HostileCorpusRunsClean)
{
    // These texts have no expected maps. What is checked is that parsing ends and that the
    // resulting map keeps its rules.
    std::vector<std::string> corpus = {
        "true(",
        "Idle { true(",
        "Idle { AlwaysTrue true(",
        "anyof(",
        "Idle { allof(((((((( true(Dying) }",
        "}}}}{{{{",
        "\"",
        "Idle { \"unterminated AlwaysTrue true(Dying) }",
        "Idle { anyof(anyof(anyof(A) B) C) true(Dying) }",
        "Idle { anyof(A,B,C,D,E,F,G,H,I,J) ) ) ) true(Dying) false(Dead) remove() }",
        "#include(\"hostile.tai\") Idle { AlwaysTrue true(Idle) }",
        std::string(2000, '('),
        "Idle {" + std::string(3000, ' ') + "AlwaysTrue",
    };
    std::string groups;
    // Preparation lengthens the text by one character for each opener, so this entry grows by 500.
    for (int i = 0; i < 500; ++i) groups += "anyof()";
    corpus.push_back("Idle { " + groups + " }");
    // Deterministic noise over the script alphabet.
    uint32_t seed = 12345;
    const std::string alphabet = "{}()\",/ \n\tabyfltrueIdlAlwaysTrue#include.tai\\";
    for (int n = 0; n < 40; ++n) {
        std::string text;
        for (int i = 0; i < 300; ++i) {
            // The unsigned arithmetic wraps at 32 bits, so the same texts come out on any
            // platform. The upper bits choose the character because the low bits of such a
            // generator repeat after short periods.
            seed = seed * 1103515245u + 12345u;
            text.push_back(alphabet[(seed >> 16) % alphabet.size()]);
        }
        corpus.push_back(text);
    }
    for (const std::string& text : corpus) {
        Write("hostile", text);
        // Unlike Read, this goes through the cache and resolves the targets of the rules.
        ZVUnitStateMap* map = ZVGetUnitScript(UWideString("hostile"), nullptr);
        ASSERT_NE(map, nullptr);
        // The idle state must be there even when the text defines no state at all.
        ASSERT_NE(map->Find(5000), nullptr);
        for (const auto& [code, state] : map->mStates)
            for (const ZVUnitTrigger* rule : state->mRules) {
                // A target pointer is set exactly when its code is not 0, so code that follows a
                // target can rely on either one.
                EXPECT_EQ(rule->mTrueCode == 0, rule->mTrueState == nullptr);
                EXPECT_EQ(rule->mFalseCode == 0, rule->mFalseState == nullptr);
            }
        // The cache is keyed by script name. Without this the next round would get the map of the
        // first text again, as all of them are written to "hostile".
        ZVFreeUnitScripts();
    }
}

// ---- the cache, the binding and evaluation ----

namespace {

// Condition tests are plain function pointers and carry no state of their own, so the counter and
// the answer are globals. Tests set them before use.
int gCalls = 0;
bool gAnswer = false;
bool KindTrue(ZVComplexUnit*, ZVUnitGoal*) { return true; }
bool KindFalse(ZVComplexUnit*, ZVUnitGoal*) { return false; }
bool Counting(ZVComplexUnit*, ZVUnitGoal*)
{
    ++gCalls;
    return gAnswer;
}
// True only when a goal is handed in, which lets a test see that the goal's own condition was
// asked with its goal.
bool GoalAnswer(ZVComplexUnit*, ZVUnitGoal* goal) { return goal != nullptr; }

// The land family answers AlwaysTrue, EnemyUnitInLOS (counting) and
// ResourceInRange (false); the hovercraft family only AlwaysTrue.
ZVConditionTest LandTests(uint32_t code)
{
    if (code == 5018) return &KindTrue;
    if (code == 5015) return &Counting;
    if (code == 4009) return &KindFalse;
    return nullptr;
}
ZVConditionTest HoverTests(uint32_t code) { return code == 5018 ? &KindTrue : nullptr; }

// A gather goal whose class answers ResourceInRange.
class GatherGoal : public TestGoal {
public:
    GatherGoal() : TestGoal(kzvGoalGather, 0, true) {}
    ZVUnitGoal* Clone() const override { return new GatherGoal(*this); }
    ConditionTest GetConditionTest(uint32_t code) const override
    {
        // Other codes go to the base class directly, passing over the answers that TestGoal adds.
        return code == 4009 ? &GoalAnswer : ZVUnitGoal::GetConditionTest(code);
    }
    static ZVUnitGoal* Make() { return new GatherGoal; }
};

class BoundScripts : public Scripts {
protected:
    void SetUp() override
    {
        Scripts::SetUp();
        TestGoal::RegisterTypes();
        // This follows RegisterTypes so that the gather type ends up with this class whatever that
        // call registers.
        ZVRegisterGoalType(kzvGoalGather, &GatherGoal::Make);
        // The finder set for 0 answers for kinds 5 and 15 in the tests below, and the one set for
        // 8 answers for kind 8.
        ZVSetKindConditionFinder(0, &LandTests);
        ZVSetKindConditionFinder(8, &HoverTests);
        ZVGetSimulationClock() = ZVSimulationClock();
    }
    void TearDown() override
    {
        // Units go before the classes they were made from, and both before Scripts::TearDown frees
        // the maps that the classes point to.
        for (ZVComplexUnit* u : mUnits) u->ReleaseReference();
        for (ZVUnitClass* c : mClasses) c->Dereference();
        ZVSetKindConditionFinder(0, nullptr);
        ZVSetKindConditionFinder(8, nullptr);
        TestGoal::RegisterTypes();
        ZVRegisterGoalType(kzvGoalGather, nullptr);
        ZVComplexUnit::SetTransitionTest(nullptr);
        ZVGetSimulationClock() = ZVSimulationClock();
        Scripts::TearDown();
    }
    ZVUnitClass* MakeClass(int32_t id, int32_t kind, const std::string& script)
    {
        ZVTableRecord record = MakeClassRecord(id, kind, "class" + std::to_string(id));
        // The script's name has to be in the record before the class is created, because creating
        // the class already reads the script or finds it in the cache.
        record.SetText(240, 52, script);
        ZVUnitClass* c = ZVCreateUnitClass(record, mSources);
        mClasses.push_back(c);
        return c;
    }
    ZVComplexUnit* MakeUnit(ZVUnitClass* c)
    {
        ZVComplexUnit* u = ZVComplexUnit::Create(c, GETransformation(), nullptr, 1);
        mUnits.push_back(u);
        return u;
    }
    static int Step(ZVComplexUnit& unit, uint32_t& next)
    {
        // Step asks the rules of the unit's present state without moving the unit to the target,
        // so a test can step the same state repeatedly. It returns -1 when the unit has no state
        // record, and next is 0 when no target was chosen.
        const auto* state = static_cast<const ZVUnitAction*>(unit.mStateRecord);
        ZVUnitAction* to = nullptr;
        const int result = state != nullptr ? state->Evaluate(unit, to) : -1;
        next = to != nullptr ? to->mCode : 0;
        return result;
    }

    FixtureSources mSources;
    std::vector<ZVUnitClass*> mClasses;
    std::vector<ZVComplexUnit*> mUnits;
};

} // namespace

TEST_F(BoundScripts, ClassesShareOneReadAndTargetsResolve)
{
    Write("soldier", "Idle { AlwaysTrue true(Nowhere) false(Dying) EnemyUnitInLOS true(CheckRange) }");
    ZVUnitClass* a = MakeClass(1, 5, "soldier");
    // The file changes after the first read: the second class gets the cached map.
    Write("soldier", "Idle { }");
    ZVUnitClass* b = MakeClass(2, 5, "soldier");
    ZVUnitClass* none = MakeClass(3, 5, "absent");
    ASSERT_NE(a->mBehaviourStates, nullptr);
    // Both classes point to the very same map, so a change made through one is seen by the other.
    EXPECT_EQ(a->mBehaviourStates, b->mBehaviourStates);
    const ZVUnitScriptEntry* entry = ZVFindUnitScriptEntry("soldier");
    ASSERT_NE(entry, nullptr);
    EXPECT_EQ(entry->mUsers.size(), 2u);
    // "soldier" and "absent" make two entries: a script that cannot be found is cached as well.
    EXPECT_EQ(ZVGetUnitScriptCount(), 2u);
    // The undefined target of the second rule is entered empty; Nowhere is
    // code 0 and names nothing.
    EXPECT_EQ(Describe(*entry->mStates), "2013{} 5000{any(5018)>0/6000 any(5015)>2013/0} 6000{}");
    const ZVUnitTrigger* rule = entry->mStates->Find(5000)->mRules[1];
    // The target is resolved to the state object in the same map, not to a copy.
    EXPECT_EQ(rule->mTrueState, entry->mStates->Find(2013));
    // A missing script leaves only the empty idle state.
    EXPECT_EQ(Describe(*ZVFindUnitScriptEntry("absent")->mStates), "5000{}");
    (void)none;
}

TEST_F(BoundScripts, BindingCoversBaseKindsAndGoalTests)
{
    Write("hover", "Idle { AlwaysTrue true(Dying) ResourceInRange true(Dead) }");
    ZVUnitClass* hover = MakeClass(1, 8, "hover");
    // A second class of the same kind adds a user to the entry but no further kind.
    MakeClass(2, 8, "hover");
    ZVBindUnitScriptHandlers();
    // Both classes are of kind 8, yet 5 and 15 are listed too, because binding also covers the
    // kinds that 8 builds on.
    EXPECT_EQ(ZVFindUnitScriptEntry("hover")->mKinds, (std::vector<uint32_t>{5, 8, 15}));
    EXPECT_EQ(ZVFindUnitScriptEntry("hover")->mUsers.size(), 2u);
    const ZVUnitSingleTriggerHandler* always = ZVGetConditionHandler(5018);
    EXPECT_EQ(always->GetMinKind(), 5);
    EXPECT_EQ(always->GetMaxKind(), 15);
    // Kind 6 lies between the lowest and highest kind but was not bound, and 31 lies outside the
    // range. Both give null, so the range alone does not promise a handler.
    EXPECT_EQ(always->GetGoalHandler(6), nullptr);
    EXPECT_EQ(always->GetGoalHandler(31), nullptr);
    // Kinds 5 and 15 answer from the land family, 8 from the hovercraft's.
    const ZVUnitSingleTriggerHandler* resource = ZVGetConditionHandler(4009);
    EXPECT_EQ(resource->GetGoalHandler(5)->GetRecord(0).mTest, &KindFalse);
    EXPECT_EQ(resource->GetGoalHandler(15)->GetRecord(0).mTest, &KindFalse);
    EXPECT_EQ(resource->GetGoalHandler(8)->GetRecord(0).mTest, nullptr);
    // The gather goal's test is bound for goal type 6 only; the other types
    // fall back to the kind's record.
    const ZVUnitSingleTriggerGoalHandler* goals = resource->GetGoalHandler(8);
    EXPECT_EQ(goals->GetRecord(6).mTest, &GoalAnswer);
    EXPECT_EQ(goals->GetRecord(6).mGoalBound, 1);
    EXPECT_FALSE(goals->HasOwnRecord(1));
    EXPECT_FALSE(goals->HasOwnRecord(15));
    // A goal type with no record of its own gets the kind's record, which for kind 8 holds no
    // test.
    EXPECT_EQ(goals->GetRecord(200).mTest, nullptr);

    // Without a goal the hovercraft unit has no test for ResourceInRange;
    // with a gather goal the goal answers it.
    ZVComplexUnit* u = MakeUnit(hover);
    u->SetState(5000);
    uint32_t next = 0;
    EXPECT_EQ(Step(*u, next), 1);
    EXPECT_EQ(next, 6000u);
    ZVUnitStateMap* map = ZVFindUnitScriptEntry("hover")->mStates;
    // A rule that holds but has target code 0 decides nothing, so evaluation goes on to the
    // ResourceInRange rule, which has no test yet and leaves the result at 0.
    map->Find(5000)->mRules[0]->mTrueCode = 0; // let the second rule speak
    EXPECT_EQ(Step(*u, next), 0);
    u->AssignGoal(new GatherGoal, false, 0);
    // The state is set once more so that the Idle rules are the ones asked, whatever state the
    // assignment left behind.
    u->SetState(5000);
    EXPECT_EQ(Step(*u, next), 1);
    EXPECT_EQ(next, 6003u);
}

TEST_F(BoundScripts, RuleResultsTable)
{
    Write("land", "Idle { AlwaysTrue true(Dying) }");
    ZVUnitClass* land = MakeClass(1, 5, "land");
    ZVBindUnitScriptHandlers();
    ZVComplexUnit* u = MakeUnit(land);
    ZVUnitAction target(6000), other(6003);
    ZVUnitSingleTriggerHandler* yes = ZVGetConditionHandler(5018);
    // A handler is made for an unknown code too; it just has no test for any kind, and a condition
    // without a test counts as not met.
    ZVUnitSingleTriggerHandler* unknown = ZVGetConditionHandler(77777);
    struct Case {
        const char* what;
        bool any, all;
        std::vector<ZVConditionPair> conditions;
        int result;
        uint32_t next;
    } cases[] = {
        {"allOf empty takes true", true, true, {}, 1, 6000},
        {"anyOf empty takes false", true, false, {}, 1, 6003},
        {"neither flag", false, false, {{5018, yes}}, 0, 0},
        {"all with an unanswered condition", false, true, {{5018, yes}, {77777, unknown}}, 1, 6003},
        {"any with one true", true, false, {{77777, unknown}, {5018, yes}}, 1, 6000},
    };
    // An empty all-of holds because no condition fails, and an empty any-of does not because none
    // succeeds. Choosing either side gives 1 as long as that side has a target; with neither flag
    // set the rule gives 0.
    for (const Case& c : cases) {
        ZVUnitTrigger rule;
        rule.mAnyOf = c.any;
        rule.mAllOf = c.all;
        rule.mConditions = c.conditions;
        rule.mTrueCode = 6000;
        rule.mTrueState = &target;
        rule.mFalseCode = 6003;
        rule.mFalseState = &other;
        ZVUnitAction* next = nullptr;
        EXPECT_EQ(rule.Evaluate(*u, next), c.result) << c.what;
        EXPECT_EQ(next != nullptr ? next->mCode : 0u, c.next) << c.what;
    }
    // A side with code 0 gives 0 and leaves next alone.
    ZVUnitTrigger rule;
    // The condition is true but the true side has no code. The false side is not taken in its
    // place, although it has a target.
    rule.mConditions = {{5018, yes}};
    rule.mFalseCode = 6003;
    rule.mFalseState = &other;
    ZVUnitAction* next = &target;
    EXPECT_EQ(rule.Evaluate(*u, next), 0);
    EXPECT_EQ(next, &target);
}

TEST_F(BoundScripts, GoalBoundTestBehindAMoveGivesTwoAndIdleIsThrottled)
{
    Write("citizen", "Idle { EnemyUnitInLOS true(Dead) ResourceInRange true(Dying) }\n"
                     "PrepareToMove { ResourceInRange true(Dying) }");
    ZVUnitClass* land = MakeClass(1, 5, "citizen");
    ZVBindUnitScriptHandlers();
    ZVComplexUnit* u = MakeUnit(land);
    auto* gather = new GatherGoal;
    u->AssignGoal(gather, false, 0);
    auto* move = new TestGoal(kzvGoalLocation, 1, true);
    // As an automatic waypoint the move stands in front but is not the order, so the current goal
    // is the gather goal behind it. The two checks below secure this setup.
    move->mAutoWaypoint = 1;
    u->AssignGoal(move, true, 0);
    ASSERT_EQ(u->GetCurrentGoal(), gather);
    ASSERT_EQ(u->GetFirstRealGoal(), move);
    u->SetState(5000);
    gAnswer = false;
    uint32_t next = 0;
    // The result is 2 and not 1 because the condition was answered by the gather goal while the
    // move still stood before it. The unit's step uses this to skip the move first.
    EXPECT_EQ(Step(*u, next), 2);
    EXPECT_EQ(next, 6000u);

    // Through the unit's step: the move goal is skipped, the gather goal
    // begins (PrepareToMove), its rules speak once more and the unit enters
    // Dying.
    ZVGetSimulationClock().mNowMs = 1000;
    u->EvaluateState(1000);
    EXPECT_EQ(u->GetFirstRealGoal(), gather);
    EXPECT_EQ(u->GetStateCode(), 6000);

    // An idle unit looks at its rules at most every 350 ms of game time.
    ZVComplexUnit* idle = MakeUnit(land);
    // The unit has no goal, so ResourceInRange gets the land family's false. With gAnswer false
    // too, no rule fires and the unit stays idle through all the ticks.
    idle->SetState(5000);
    // The steps above ran the counting condition as well, so the count starts afresh here.
    gCalls = 0;
    struct Tick {
        uint32_t now;
        int calls;
    } ticks[] = {{2000, 1}, {2100, 1}, {2349, 1}, {2350, 2}, {2351, 2}, {2700, 3}};
    for (const Tick& t : ticks) {
        ZVGetSimulationClock().mNowMs = t.now;
        idle->EvaluateState(t.now);
        // The count rises at 2000, not at 2349, which is 349 ms later, but at 2350; the next look
        // is due at 2350 + 350 = 2700.
        EXPECT_EQ(gCalls, t.calls) << t.now;
    }
    EXPECT_EQ(idle->GetStateCode(), 5000);
}

// The sample scripts as the kit stages them: every name they use is known,
// and the fighting units share the included rules.
TEST(SampleScripts, BuiltScriptsNameOnlyKnownStatesAndConditions)
{
    const char* game = std::getenv("CORVANE_GAME_DIR");
    const char* source = std::getenv("CORVANE_SOURCE_DIR");
    // Both folders are checked before the global path is replaced, so a failure here returns with
    // the path untouched.
    ASSERT_NE(game, nullptr);
    ASSERT_NE(source, nullptr);
    FSPath* old = gDataPath;
    gDataPath = new FSPath;
    gDataPath->AddDirectory(FSFileSpec(UWideString((std::string(game) + "/data/").c_str())), true);
    size_t count = 0;
    // The names come from the source folder, while the scripts themselves are read through the
    // data path from the game folder.
    for (const fs::directory_entry& file : fs::directory_iterator(fs::path(source) / "data" / "unitai")) {
        const std::string name = file.path().stem().string();
        ++count;
        ZVUnitStateMap* map = ZVGetUnitScript(UWideString(name.c_str()), nullptr);
        // Blocks with an unknown state name collect under code 0, so finding that state means a
        // misspelled name.
        EXPECT_EQ(map->Find(0), nullptr) << name;
        size_t rules = 0;
        for (const auto& [code, state] : map->mStates)
            for (const ZVUnitTrigger* rule : state->mRules) {
                ++rules;
                for (const ZVConditionPair& c : rule->mConditions) EXPECT_NE(c.first, 0u) << name;
            }
        EXPECT_GT(rules, 0u) << name;
        // Every outcome names a state that exists.
        std::ifstream in(file.path());
        const std::string text((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
        // The map cannot show a misspelled outcome, since it gets code 0 just like an outcome left
        // out. The raw text is therefore searched, and the name between the opener and the next
        // closing bracket is looked up.
        for (const char* opener : {"true(", "false("})
            for (size_t at = text.find(opener); at != std::string::npos; at = text.find(opener, at + 1)) {
                const size_t from = at + std::strlen(opener);
                const std::string target = text.substr(from, text.find(')', from) - from);
                EXPECT_NE(ZVGetStateCode(target.c_str()), 0u) << name << ": " << target;
            }
    }
    // An empty or wrong folder would pass the loop without a single check; the minimum rules that
    // out.
    EXPECT_GE(count, 9u);
    // The spearman is the shared soldier, who waits out its reload between
    // blows; the archer's own reload rule takes the place of the soldier's.
    const ZVUnitStateMap* spearman = ZVFindUnitScriptEntry("Spearman")->mStates;
    const ZVUnitStateMap* archer = ZVFindUnitScriptEntry("Archer")->mStates;
    for (uint32_t state : {5000u, 8000u, 2013u, 2016u, 2001u, 2021u})
        EXPECT_NE(spearman->Find(state), nullptr) << state;
    // Equal numbers of rules show that the archer's rule replaced the soldier's and was not added
    // beside it.
    EXPECT_EQ(archer->Find(2001)->mRules.size(), spearman->Find(2001)->mRules.size());
    EXPECT_NE(archer->Find(2021), nullptr);
    const ZVUnitStateMap* healer = ZVFindUnitScriptEntry("Healer")->mStates;
    EXPECT_NE(healer->Find(16002), nullptr);
    EXPECT_NE(healer->Find(16001), nullptr);
    // The fixture is not used here, so the cache is emptied and the old path restored by hand.
    // Entries left in the cache would answer later tests that use the same script names.
    ZVFreeUnitScripts();
    gDataPath->Dereference();
    gDataPath = old;
}
