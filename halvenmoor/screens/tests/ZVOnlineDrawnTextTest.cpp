// What the online forms draw, as the built data set makes them: their lists,
// chat boxes and texts carry markup (colours, columns, marks) around the
// service's texts, which are escaped to show literally, so each of these
// controls must read the markup rather than draw it; and each form lies on
// a background of its own, so nothing of the form under it shows through.
#include <gtest/gtest.h>

#include "OnlineFormsFixture.h"

#include <string>
#include <typeinfo>

#include "corvane/ui/UIBackground.h"
#include "corvane/ui/UILBString.h"
#include "corvane/ui/UITextLabel.h"
#include "corvane/ui/UITextObject.h"
#include "halvenmoor/screens/ZVScreenEvents.h"

namespace {

constexpr unsigned long kForms[] = {49, 50, 52, 53, 56, 57, 61, 67, 68, 73};
// Every online form: the three that fill the screen and the dialogs.
constexpr unsigned long kAllForms[] = {48, 49, 50, 52, 53, 54, 55, 56, 57, 59, 60, 61, 65, 66, 67, 68, 69, 71, 72, 73};

class OnlineDrawnText : public OnlineFormsFixture {
protected:
    void SetUp() override
    {
        ASSERT_NO_FATAL_FAILURE(StartOnline("/tmp/online-drawn-text-XXXXXX",
                                            {48, 49, 50, 52, 53, 54, 55, 56, 57, 59, 60, 61, 65, 66, 67, 68, 69, 71,
                                             72, 73},
                                            true));
        WithOnline([](ZVGameSpy& online) { online.SetNick("Ann"); });
    }
    void TearDown() override { StopOnline(); }
};

// The text a control draws for one line given it: a list's new last line,
// a text's first line.
std::string Drawn(UIControl* control, const UWideString& line)
{
    if (auto* list = dynamic_cast<UILBString*>(control)) {
        list->AppendLine(line);
        if (list->GetLineCount() == 0) return "no line";
        return static_cast<const char*>(list->GetData(list->GetLineCount() - 1).GetText());
    }
    if (auto* label = dynamic_cast<UITextLabel*>(control); label != nullptr && label->GetTextObject() != nullptr) {
        label->SetText(line);
        UWideString text;
        label->GetTextObject()->GetText(text, 0);
        return static_cast<const char*>(text);
    }
    return control == nullptr ? std::string("no control") : std::string("neither a list nor a text: ") + typeid(*control).name();
}

TEST_F(OnlineDrawnText, TheirListsAndTextsDrawTheMarkupsTextAndTheServicesTextsLiterally)
{
    struct Case {
        unsigned long form;
        unsigned long control;
        const char* what;
    };
    const Case cases[] = {
        {49, 0, "welcome room list"},     {49, 6, "welcome chat box"},         {49, 7, "welcome player list"},
        {50, 8, "chat lobby chat box"},   {50, 9, "chat lobby player list"},   {50, 11, "chat lobby player menu"},
        {50, 12, "chat lobby game list"}, {52, 1, "nickname list"},            {53, 1, "staging title"},
        {53, 8, "staging chat box"},      {53, 9, "staging member list"},      {53, 10, "staging member menu"},
        {56, 11, "find user results"},    {57, 2, "buddy request text"},       {61, 1, "online message text"},
        {67, 2, "edit account nicknames"}, {68, 4, "delete nickname text"},    {73, 0, "reverse buddy list"},
    };
    // A nick of the service with a slash and what looks like a colour, in
    // the colours and a mark the forms put around it.
    const UWideString line = UWideString("/r255/g0/b0#") + ZVLiteralText(UWideString("Bob/r255#x")) +
                             UWideString("/r255/g255/b255#!");
    for (unsigned long id : kForms) {
        // Each form as it opens (its controls are made then), alone.
        manager->PopAll();
        Cycles(4);
        UIForm* form = Open(id, nullptr);
        ASSERT_NE(form, nullptr) << id;
        ASSERT_EQ(Current(), id);
        for (const Case& c : cases) {
            if (c.form == id) {
                EXPECT_EQ(Drawn(form->GetControl(c.control), line), "Bob/r255#x!") << c.what;
            }
        }
    }
}

TEST_F(OnlineDrawnText, EachFormLiesOnABackgroundThatCoversIt)
{
    for (unsigned long id : kAllForms) {
        manager->PopAll();
        Cycles(4);
        UIForm* form = Open(id, nullptr);
        ASSERT_NE(form, nullptr) << id;
        bool covered = false;
        const GERectangle& f = form->GetRectangle();
        for (const UIBackground* background : form->GetBackgrounds()) {
            const GERectangle& b = background->GetRectangle();
            covered = covered || (b.GetLeft() <= f.GetLeft() && b.GetTop() <= f.GetTop() && b.GetRight() >= f.GetRight() &&
                                  b.GetBottom() >= f.GetBottom());
        }
        EXPECT_TRUE(covered) << "form " << id << " at " << f.GetLeft() << "," << f.GetTop() << "-" << f.GetRight() << ","
                             << f.GetBottom() << ": " << form->GetBackgrounds().size() << " backgrounds";
    }
}

}  // namespace
