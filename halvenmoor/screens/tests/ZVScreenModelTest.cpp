// The screens' shared model: difficulty conversions, binding into slots,
// the name rules and the literal-text rule.
#include <gtest/gtest.h>

#include "ScreenFixture.h"

namespace {

TEST(ScreenModel, DifficultyConversionsMatchTheSliderBands)
{
    // Levels 0 to 2 have slider positions of their own; the values just outside, 3 and -1, both
    // fall to position 1.
    const struct {
        int32_t level;
        int32_t slider;
    } levels[] = {{0, 3}, {1, 6}, {2, 9}, {3, 1}, {-1, 1}};
    for (const auto& c : levels) EXPECT_EQ(ZVDifficultyLevelToSlider(c.level), c.slider) << c.level;
    // Indexed by slider position: 0 to 4 give level 0, 5 to 7 level 1, and 8 to 10 level 2.
    const int32_t bands[] = {0, 0, 0, 0, 0, 1, 1, 1, 2, 2, 2};
    for (int32_t value = 0; value <= 10; ++value)
        EXPECT_EQ(ZVDifficultySliderToLevel(value), bands[value]) << value;
    // Level 1 survives the round trip (1 to 6 to 1), but a slider position need not: 4 gives level
    // 0, which comes back as 3.
    EXPECT_EQ(ZVDifficultySliderToLevel(ZVDifficultyLevelToSlider(1)), 1);
    EXPECT_EQ(ZVDifficultyLevelToSlider(ZVDifficultySliderToLevel(4)), 3);
}

// Counts its own deletion.
class Counted : public UIEvent {
public:
    // Holds a reference to the test's counter, so the counter must outlive the event.
    explicit Counted(int& deleted) : mDeleted(deleted) {}
    long ProcessEvent(UIForm*, UIEntity*) override { return 0; }

protected:
    // Protected, so a test cannot delete the event directly or put it on the stack; it dies
    // through its reference count.
    ~Counted() override { ++mDeleted; }

private:
    int& mDeleted;
};

class BindingTest : public ScreenFixture {};

TEST_F(BindingTest, TheSlotIsTheOnlyOwnerAndASecondBindingDeletesTheFirst)
{
    UIForm* form = AddForm(6);
    UIButton* button = AddButton(form, 2);
    int deleted = 0;
    auto* first = new Counted(deleted);
    ZVBindTrigger(button, kzvTriggerReleased, first);
    // The slot's reference is the only one, so the test must not dereference the event, and the
    // pointer is dead once the next binding replaces it.
    EXPECT_EQ(first->GetReferenceCount(), 1u);
    EXPECT_TRUE(first->GetIsInitialized());
    ZVBindControlTrigger(form, 2, kzvTriggerReleased, new Counted(deleted));
    EXPECT_EQ(deleted, 1);
    // A missing control or form releases the event at once.
    ZVBindControlTrigger(form, 9, kzvTriggerReleased, new Counted(deleted));
    ZVBindFormOpenEvent(nullptr, new Counted(deleted));
    // One replaced event plus two that found no place to go.
    EXPECT_EQ(deleted, 3);
    ZVBindFormOpenEvent(form, new Counted(deleted));
    // Binding null empties the slot, which deletes the event bound just before.
    ZVBindFormOpenEvent(form, nullptr);
    EXPECT_EQ(deleted, 4);
    ZVBindTrigger(button, kzvTriggerReleased, nullptr);
    // The button still held the second event; with it, all five created here are deleted.
    EXPECT_EQ(deleted, 5);
}

class NameRulesTest : public ScreenFixture {};

TEST_F(NameRulesTest, EachRuleGivesItsOwnText)
{
    // Where a space stands decides the text: leading gives 10085, trailing 10082, and two in a row
    // inside the name 10083. A single inner space is accepted.
    const struct {
        const char* name;
        const char* why; // null: accepted
    } cases[] = {
        {"Anna", nullptr},
        {"Anna Lind", nullptr},
        {"", "text 10084"},
        {"An\tna", "text 10081"},
        {"An\x7Fna", "text 10081"},
        {"An\\na", "text 10081"},
        {"an@home", "text 10081"},
        {" Anna", "text 10085"},
        {"Anna ", "text 10082"},
        {"Anna  Lind", "text 10083"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // Fresh for each case, so a text left by an earlier name cannot satisfy the check.
        UWideString error;
        EXPECT_EQ(ZVValidateName(c.name, true, error), c.why == nullptr);
        if (c.why != nullptr) {
            EXPECT_EQ(std::string(error), c.why);
        }
    }
    UWideString error;
    // The empty name is refused with the same text when the second argument is false.
    EXPECT_FALSE(ZVValidateName("", false, error));
    EXPECT_EQ(std::string(error), "text 10084");
}

TEST(ScreenModel, PlainFileNamesAreOneShortComponentWithoutControlCharacters)
{
    const struct {
        const char* name;
        bool plain;
    } cases[] = {
        {"t1", true},
        {"My game 2", true},
        {"", false},
        {"a/b", false},
        {"a\\b", false},
        {"c:game", false},
        {"..", false},
        {"a..b", false},
        {"line\nbreak", false},
        {"tab\there", false},
        {"del\x7F", false},
    };
    for (const auto& c : cases) EXPECT_EQ(ZVIsPlainFileName(c.name), c.plain) << c.name;
    // The limit is inclusive: a name of exactly that length passes, one character more fails. The
    // temporary string lives to the end of the full expression, so the pointer stays valid during
    // the call.
    EXPECT_TRUE(ZVIsPlainFileName(std::string(kzvPlainNameLimit, 'x').c_str()));
    EXPECT_FALSE(ZVIsPlainFileName(std::string(kzvPlainNameLimit + 1, 'x').c_str()));
    EXPECT_FALSE(ZVIsPlainFileName(nullptr));
}

TEST(ScreenModel, LiteralTextDoublesEverySlash)
{
    // Each slash is doubled by itself, so the pair in "a//b" becomes four, and the brackets stay
    // as they are.
    EXPECT_EQ(std::string(ZVLiteralText("/t[x] a//b")), "//t[x] a////b");
    EXPECT_EQ(std::string(ZVLiteralText("")), "");
}

} // namespace
