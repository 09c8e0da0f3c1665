// The help-text keyword parsers over a described subject given by the test.
#include <gtest/gtest.h>

#include <chrono>
#include <map>
#include <string>
#include <tuple>

#include "corvane/ui/UITOLine.h"
#include "corvane/util/UResourceFile.h"
#include "halvenmoor/hud/ZVHUDTextParsers.h"
#include "halvenmoor/hud/ZVUIHotKeyManager.h"
#include "platform/strings/StringTable.h"

// Tests the help-text parsers in their two stages: PreprocessString expands keywords into a new
// string, and ProcessGETextString later turns a remaining layout code at the cursor into a text
// segment. The fixture stands in for the game by answering the HUD text hooks from its own
// members, chiefly one described subject that a test edits before it parses. Fixed words such as
// "no cost" come from a small string table installed through gResource. The hooks and gResource
// are global, so they are set up before each test and taken down after it.
extern UResourceFile* gResource;

namespace {

class TextParsers : public ::testing::Test {
protected:
    void SetUp() override
    {
        // The default subject is the local player's own, with node and class present, so that the
        // cost, name and population keywords all have something to expand. Tests change single
        // fields from here.
        subject.mLocalPlayer = true;
        subject.mHasNode = true;
        subject.mHasClass = true;
        // The leading "/fe" marks the name as feminine. It selects the /funit block and is left
        // out of the shown name, which is "Archer".
        subject.mUnitName = "/feArcher";
        subject.mNodeName = "Archery";
        subject.mPopulation = 2;
        // Keeps the price factor apart from the text: the parser's output shows only the fixed
        // "[cost]", while the factor it asked for is checked in factors.
        subject.costText = [this](float factor) {
            factors.push_back(factor);
            return std::string("[cost]");
        };
        strings = {{30280, "no cost"}, {30461, "off"},       {30100, "Mana"},   {30528, "Engage"},
                   {30529, "Attack"},  {30542, "Move"},      {500, "Dig"},      {501, "Walk"},
                   {31528, "Shift"},   {31529, "Ctrl"},      {31530, "Alt"}};
        ZVHUDTextServices& s = ZVGetHUDTextServices();
        // Copies the subject as it stands at the moment of the call, so edits must be made before
        // the parser asks. The request is kept to check what the parser passed on.
        s.describeHelpSubject = [this](const ZVHUDHelpRequest& request, ZVHUDHelpSubject& out) {
            requests.push_back(request);
            out = subject;
        };
        // The first string resource holds the texts (the parsers' and the
        // key texts' modifier words alike).
        std::string table = "language\t9\ncodepage\t65001\n";
        // One line per string, the id and the text split by a tab, after the two header lines.
        for (const auto& [id, text] : strings) table += std::to_string(id) + "\t" + text + "\n";
        platform::strings::StringTable parsed;
        ASSERT_EQ(parsed.Parse(table), 0);
        module = platform::strings::StringModule::Adopt(std::move(parsed));
        resource = new UResourceFile(module);
        // The parsers reach their strings through this global, so it must be set before the first
        // parse and cleared before the resource is deleted.
        gResource = resource;
        s.mouseMode = [this] { return mode; };
        s.hotKeys = [this] { return &keys; };
    }
    void TearDown() override
    {
        // The hooks capture the fixture, so they go first. The resource was built on the module
        // and is deleted before the module is released. The null check covers a SetUp that stopped
        // at the failed parse, since TearDown runs even then.
        ZVResetHUDTextServices();
        gResource = nullptr;
        delete resource;
        if (module != nullptr) module->Release();
    }

    // Makes a new parser for each call, so a test can edit the subject between calls. The 7 and
    // 1234 are the object type and tech id that the request is expected to carry.
    std::string Pre(const std::string& in)
    {
        ZVUITOPTechGETextParser parser(nullptr, nullptr, nullptr, 7, 1234, 1, 1, 0);
        UWideString out;
        parser.PreprocessString(UWideString(in.c_str()), out);
        return std::string(static_cast<const char*>(out));
    }
    // One layout-time code: whether it made a segment, its text, and how
    // far the cursor moved.
    struct Segment {
        bool made;
        std::string text;
        long moved;
    };
    // The parser takes the cursor by reference and moves it past what it used. The target starts
    // empty, so its text is this one code's output.
    Segment Code(ZVUITOPTechGETextParser& parser, const std::string& code)
    {
        const char* cursor = code.c_str();
        UIStyledText target;
        const bool made = parser.ProcessGETextString(nullptr, nullptr, cursor, target, 0xFF);
        return {made, std::string(static_cast<const char*>(target.GetText())), long(cursor - code.c_str())};
    }

    ZVHUDHelpSubject subject;
    std::vector<float> factors;
    std::vector<ZVHUDHelpRequest> requests;
    std::map<int32_t, std::string> strings;
    int32_t mode = 0;
    ZVUIHotKeyManager keys;
    platform::strings::StringModule* module = nullptr;
    UResourceFile* resource = nullptr;
};

TEST_F(TextParsers, WorkedExampleBecomesItsLayoutText)
{
    // /unit gives "Archer", and /pop brings its own leading space, icon code and number 2. Of the
    // two gender blocks only /funit stays, as the name is feminine; the /munit block vanishes
    // whole.
    EXPECT_EQ(Pre("Train a /unit/pop. /funit[She]/munit[He] fights."),
              "Train a Archer /t[textures\\population] 2. She fights.");
    ASSERT_FALSE(requests.empty());
    EXPECT_EQ(requests.front().mObjectType, 7);
    EXPECT_EQ(requests.front().mTechID, 1234);
}

TEST_F(TextParsers, EveryKeywordExpandsAsDescribed)
{
    // A null setUp means the default subject.
    struct Case {
        const char* name;
        std::function<void(ZVHUDHelpSubject&)> setUp;
        const char* in;
        const char* out;
    };
    // Some rules the rows fix: another player's /res drops the text after it up to the next code
    // or the end, so " 10 gold" goes but "/fd" stays. Halving a population of 5 gives 2, rounded
    // down. /mine and /fish carry two string ids, each closed by "#": the first is used when the
    // condition holds, the second otherwise. A hidden node counts as having its prerequisites met.
    const Case cases[] = {
        {"doubled slash", nullptr, "a//b", "a/b"},
        {"slash before line feed", nullptr, "a/\nb", "a\nb"},
        {"toolkit codes pass", nullptr, "/r255/g0/b0#x/fd", "/r255/g0/b0#x/fd"},
        {"own cost", nullptr, "costs /res now", "costs [cost] now"},
        {"other player's cost dropped to next code", [](auto& s) { s.mLocalPlayer = false; },
         "costs /res 10 gold/fdend", "costs /fdend"},
        {"other player's cost at the end", [](auto& s) { s.mLocalPlayer = false; }, "a/res tail", "a"},
        {"unit name without marker", nullptr, "/unit!", "Archer!"},
        {"masculine name", [](auto& s) { s.mUnitName = "Knight"; }, "/funit[She]/munit[He]", "He"},
        {"tech name", nullptr, "/tech", "Archery"},
        {"type name", [](auto& s) { s.mTypeName = "/feInfantry"; }, "/type /ftype[f]/mtype[m]", "Infantry f"},
        {"no type name: the unit name", nullptr, "/type /ftype[f]/mtype[m]", "Archer f"},
        {"masculine type of feminine unit", [](auto& s) { s.mTypeName = "Troop"; }, "/ftype[f]/mtype[m]", "m"},
        {"population 1 inserts nothing", [](auto& s) { s.mPopulation = 1; }, "x/pop.", "x."},
        {"population halved", [](auto& s) { s.mPopulation = 5; s.mHalvePopulation = true; }, "/pop",
         " /t[textures\\population] 2"},
        {"mouse help", [](auto& s) { s.mMouseHelp = "click"; }, "[/mouse]", "[click]"},
        {"blank mouse help", [](auto& s) { s.mMouseHelp = " "; }, "[/mouse]", "[]"},
        {"tile mouse help", [](auto& s) { s.mTileMouseHelp = "tile"; }, "/tilemouse", "tile"},
        {"mine: a miner selected", [](auto& s) { s.mSelectionHasMiner = true; }, "/mine500#501#.", "Dig."},
        {"mine: none", nullptr, "/mine500#501#.", "Walk."},
        {"fish group", [](auto& s) { s.mSelectionIsFishing = true; }, "/fish500#501#", "Dig"},
        {"special texts", [](auto& s) { s.mSpecialUnitText = "U"; s.mSpecialTechText = "T"; },
         "/specunit/spectech", "UT"},
        {"prerequisites unmet", [](auto& s) { s.mPrerequisitesUnmet = true; s.mPrerequisiteText = "Needs X"; },
         "/prereq[Ready]!", "Needs X!"},
        {"prerequisites met", nullptr, "/prereq[Ready]!", "Ready!"},
        {"hidden node", [](auto& s) { s.mPrerequisitesUnmet = true; s.mNodeHidden = true; },
         "/prereq[Ready]", "Ready"},
        {"expansion expanded again", [](auto& s) { s.mNodeName = "of /unit"; }, "/tech", "of Archer"},
        {"missing node and class", [](auto& s) { s = ZVHUDHelpSubject(); }, "<</unit/tech/pop>>", "<<>>"},
        {"layout codes kept for later", nullptr, "/mana /hotkey", "/mana /hotkey"},
    };
    const ZVHUDHelpSubject base = subject;
    for (const Case& c : cases) {
        // Starts each case from the default again, so no field set by one case reaches the next.
        subject = base;
        if (c.setUp) c.setUp(subject);
        EXPECT_EQ(Pre(c.in), c.out) << c.name;
    }
}

TEST_F(TextParsers, GenderBlocksShowExactlyOneChoice)
{
    // Covers a marked name, an unmarked one, the marker alone, no name at all and a cut-off
    // marker. Only the count of choices is checked: never both, never neither.
    for (const char* name : {"/feArcher", "Archer", "/fe", "", "/f"}) {
        subject.mUnitName = name;
        const std::string out = Pre("/funit[F]/munit[M]");
        EXPECT_TRUE(out == "F" || out == "M") << name << " -> " << out;
    }
}

TEST_F(TextParsers, PriceFactorFollowsThePowers)
{
    struct Case {
        std::function<void(ZVHUDHelpSubject&)> setUp;
        float factor; // 0: no cost shown
    };
    // The doubled price needs a first selected unit, power 67, the first toggle and the unit
    // building the node, all together; leave out the last and the factor is 1 again.
    const Case cases[] = {
        {[](auto&) {}, 1.0f},
        {[](auto& s) { s.mHasFirstSelected = true; }, 1.0f},
        {[](auto& s) { s.mHasFirstSelected = s.mOwnsPower67 = s.mFirstToggle = s.mUnitBuildingNode = true; }, 2.0f},
        {[](auto& s) {
             s.mHasFirstSelected = s.mOwnsPower67 = s.mFirstToggle = s.mUnitBuildingNode = true;
             // With power sets, the value of the set the subject is in replaces the 2, here by
             // 1.5.
             s.mCivilisationPowerSets = s.mInSecondPowerSet = true;
             s.mSecondPowerValue = 1.5f;
         },
         1.5f},
        {[](auto& s) {
             s.mHasFirstSelected = s.mOwnsPower67 = s.mFirstToggle = s.mUnitBuildingNode = true;
             // In both sets at once, the first set's value is the one expected.
             s.mCivilisationPowerSets = s.mInFirstPowerSet = s.mInSecondPowerSet = true;
             s.mFirstPowerValue = 3.0f;
         },
         3.0f},
        {[](auto& s) { s.mHasFirstSelected = s.mOwnsPower67 = s.mFirstToggle = s.mNodeLinksPower = true; }, 0.0f},
        {[](auto& s) { s.mHasFirstSelected = s.mOwnsPower67 = s.mFirstToggle = true; }, 1.0f},
        {[](auto& s) { s.mHasFirstSelected = s.mLongRange = s.mCivilisationNoLongRangeCost = s.mOwnsPower78 = true; },
         0.0f},
        {[](auto& s) { s.mHasFirstSelected = s.mLongRange = s.mOwnsPower78 = true; }, 1.0f},
        {[](auto& s) { s.mLongRange = s.mCivilisationNoLongRangeCost = s.mOwnsPower78 = true; }, 1.0f},
    };
    const ZVHUDHelpSubject base = subject;
    for (size_t i = 0; i < std::size(cases); ++i) {
        subject = base;
        cases[i].setUp(subject);
        factors.clear();
        const std::string out = Pre("/res");
        // For a free item the text is string 30280 in brackets, and costText must not be called at
        // all.
        if (cases[i].factor <= 0.0f) {
            EXPECT_EQ(out, "(no cost)") << i;
            EXPECT_TRUE(factors.empty()) << i;
        } else {
            EXPECT_EQ(out, "[cost]") << i;
            // Exactly one call: a cost worked out twice would fail here even with the right text.
            ASSERT_EQ(factors.size(), 1u) << i;
            EXPECT_FLOAT_EQ(factors[0], cases[i].factor) << i;
        }
    }
}

TEST_F(TextParsers, SelfNamingNameStaysBounded)
{
    std::string name;
    // Each /unit expands to a thousand more, so expanding again without a bound would never end.
    // Both the time and the length of the result are limited, while the "a " before the keyword
    // must survive.
    for (int i = 0; i < 1000; ++i) name += "/unit";
    subject.mUnitName = name;
    const auto start = std::chrono::steady_clock::now();
    const std::string out = Pre("a /unit b");
    EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::seconds(5));
    EXPECT_LE(out.size(), kzvHelpTextMaxLength);
    EXPECT_EQ(out.compare(0, 2, "a "), 0);

    // The same with a small name: each keyword turns into three, so the text grows at every pass
    // although it starts short.
    subject.mUnitName = "/unit/unit/unit";
    EXPECT_LE(Pre("/unit/unit/unit/unit").size(), kzvHelpTextMaxLength);
}

TEST_F(TextParsers, EmptyResultClearsHasText)
{
    ZVUITOPTechGETextParser parser(nullptr, nullptr, nullptr, 0, 5, 1, 0, 0);
    UWideString out;
    subject.mLocalPlayer = false;
    // The subject is another player's, so /res drops everything to the end and nothing is left.
    // The second call on the same parser shows that the flag follows the latest text and does not
    // stay cleared.
    parser.PreprocessString("/res gone", out);
    EXPECT_FALSE(parser.HasText());
    parser.PreprocessString("kept", out);
    EXPECT_TRUE(parser.HasText());
}

TEST_F(TextParsers, LayoutCodesMakeTheirSegments)
{
    ZVUIHKMHotKeyData f9;
    // Modifier bits 1 and 2 come out as "Shift" and "Ctrl", strings 31528 and 31529, and key 67 as
    // "F9".
    f9.mModifiers = 1 | 2;
    f9.mKey = 67;
    subject.mCivilisation = 3;
    subject.mHotKeyGroup = 5;
    subject.mHotKeyName = "Archer Line";
    // The binding is found by civilisation, group and name together, so these have to equal the
    // three subject fields set above.
    keys.AddEntry(3, 5, "Archer Line", f9, 0, true);

    ZVUITOPTechGETextParser nodeKey(nullptr, nullptr, nullptr, 0, 10, 1, 1, 0);
    // Moves 7, the length of "/hotkey"; " rest" is left for whoever reads on.
    Segment s = Code(nodeKey, "/hotkey rest");
    EXPECT_TRUE(s.made);
    EXPECT_EQ(s.text, "(Shift-Ctrl-F9 key)");
    EXPECT_EQ(s.moved, 7);

    // Another civilisation has no such binding: an empty segment, still consumed.
    subject.mCivilisation = 4;
    // A new parser, made after the civilisation changed to 4. The missing binding still counts as
    // a made segment, unlike the /mana and /action codes that do not apply.
    ZVUITOPTechGETextParser otherCiv(nullptr, nullptr, nullptr, 0, 10, 1, 1, 0);
    s = Code(otherCiv, "/hotkey");
    EXPECT_TRUE(s.made);
    EXPECT_EQ(s.text, "");
    EXPECT_EQ(s.moved, 7);

    ZVUIHKMHotKeyData a;
    a.mKey = 30;
    keys.AddEntry(0, 0, "Global_Action Select", a, 0, true);
    // Built with the last two arguments swapped against the parsers above; it finds the global
    // entry under civilisation 0 and group 0 although the subject still names civilisation 4 and
    // group 5.
    ZVUITOPTechGETextParser actionKey(nullptr, nullptr, nullptr, 0, 10, 1, 0, 1);
    EXPECT_EQ(Code(actionKey, "/hotkey").text, "(A key)");

    // The mouse mode is asked for at each code, so the one parser from above follows the changes.
    // Mode 0 gives "Attack", 28 "Move" and 19 "Engage".
    for (auto [m, text] : {std::pair{0, "Attack"}, {28, "Move"}, {19, "Engage"}}) {
        mode = m;
        s = Code(nodeKey, "/engage");
        EXPECT_EQ(s.text, text);
        EXPECT_EQ(s.moved, 7);
    }
}

TEST_F(TextParsers, ManaAndActionProduceTextOnlyWhenTheyApply)
{
    struct Case {
        std::function<void(ZVHUDHelpSubject&)> setUp;
        const char* code;
        bool made;
        const char* text;
        long moved;
    };
    // /mana takes its cost from a field chosen by the record or action kind; action kind 6 also
    // needs a first selected unit of class 1561, and class 5 gives nothing. /action needs an
    // action node and a selected unit, and shows "(off)", or "(no cost)" with mFirstSwitch set.
    const Case cases[] = {
        {[](auto& s) { s.mRecordKind = 3; s.mCalamityCost = 40; }, "/mana", true, "Mana: 40", 5},
        {[](auto& s) { s.mRecordKind = 3; }, "/mana", false, "", 1},
        {[](auto& s) { s.mActionKind = 6; s.mFirstSelectedClass = 1561; s.mCalamity78Cost = 12; }, "/mana", true,
         "Mana: 12", 5},
        {[](auto& s) { s.mActionKind = 6; s.mFirstSelectedClass = 5; s.mCalamity78Cost = 12; }, "/mana", false, "",
         1},
        {[](auto& s) { s.mActionKind = 58; s.mSpecialPowerCost = 9; }, "/mana", true, "Mana: 9", 5},
        {[](auto& s) { s.mActionNode = s.mHasFirstSelected = true; }, "/action", true, "(off)", 7},
        {[](auto& s) { s.mActionNode = s.mHasFirstSelected = s.mFirstSwitch = true; }, "/action", true,
         "(no cost)", 7},
        {[](auto& s) { s.mActionNode = true; }, "/action", false, "", 1},
    };
    const ZVHUDHelpSubject base = subject;
    for (size_t i = 0; i < std::size(cases); ++i) {
        subject = base;
        cases[i].setUp(subject);
        ZVUITOPTechGETextParser parser(nullptr, nullptr, nullptr, 0, 10, 1, 1, 0);
        const Segment s = Code(parser, cases[i].code);
        EXPECT_EQ(s.made, cases[i].made) << i;
        if (s.made) {
            EXPECT_EQ(s.text, cases[i].text) << i;
        }
        // A code that does not apply moves the cursor by 1, past the slash only; one that does
        // moves by its whole length, 5 for "/mana" and 7 for "/action".
        EXPECT_EQ(s.moved, cases[i].moved) << i;
    }
}

TEST_F(TextParsers, SpellParserNamesItsCalamityOrAreaEffect)
{
    ZVHUDTextServices& s = ZVGetHUDTextServices();
    // Returns false for an id it does not know, which is how the parser learns that there is no
    // name to show.
    s.calamityName = [](int32_t id, std::string& name) {
        if (id != 4) return false;
        name = "Plague";
        return true;
    };
    s.areaEffectName = [](int32_t index, std::string& name) {
        if (index != 2) return false;
        name = "Healing zone";
        return true;
    };
    ZVUITOPSpellGETextParser calamity(nullptr, 4, 0);
    UWideString out;
    // The first stage only folds the doubled slash here; /calamity has to come through untouched
    // for the layout stage.
    calamity.PreprocessString("a//b /calamity", out);
    EXPECT_STREQ(static_cast<const char*>(out), "a/b /calamity");

    // Does for the spell parser what Code does for the other one. Each call starts with its own
    // cursor and an empty target, so calling it twice on one parser is fine.
    auto code = [](ZVUITOPSpellGETextParser& p, const std::string& text) {
        const char* cursor = text.c_str();
        UIStyledText target;
        const bool made = p.ProcessGETextString(nullptr, nullptr, cursor, target, 0xEF);
        return std::make_tuple(made, std::string(static_cast<const char*>(target.GetText())),
                               long(cursor - text.c_str()));
    };
    EXPECT_EQ(code(calamity, "/calamity!"), std::make_tuple(true, std::string("Plague"), 9L));
    // The hook knows only id 4, so id 9 makes no segment and just the slash is passed.
    ZVUITOPSpellGETextParser unknown(nullptr, 9, 0);
    EXPECT_EQ(std::get<0>(code(unknown, "/calamity")), false);
    EXPECT_EQ(std::get<2>(code(unknown, "/calamity")), 1L);
    ZVUITOPSpellGETextParser zone(nullptr, 0, 2);
    // This code has a space inside it, and all 12 characters must be used up, not just "/area".
    EXPECT_EQ(code(zone, "/area effect"), std::make_tuple(true, std::string("Healing zone"), 12L));
}

} // namespace
