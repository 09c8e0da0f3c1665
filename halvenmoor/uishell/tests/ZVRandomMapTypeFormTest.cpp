// The random-map type picker: which types get pictures and which go to the
// combo box, the choice read back, and its acceptance into the options.
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "corvane/ui/UIButton.h"
#include "corvane/ui/UIComboBox.h"
#include "corvane/ui/UIForm.h"
#include "corvane/ui/UIStyledText.h"
#include "corvane/ui/UITextLabel.h"
#include "halvenmoor/tables/ZVGameOptions.h"
#include "halvenmoor/uishell/ZVRandomMapTypeForm.h"

namespace {

// Names each type after its position, so that a test can pick one by index: Types({7, 0}) holds
// Map0 with string id 7 and Map1 with string id 0.
std::vector<ZVRandomMapType> Types(const std::vector<int32_t>& stringIds)
{
    std::vector<ZVRandomMapType> types;
    for (size_t i = 0; i < stringIds.size(); ++i)
        types.emplace_back(UWideString(("Map" + std::to_string(i)).c_str()), stringIds[i]);
    return types;
}

TEST(RandomMapTypeForm, PicturesForTypesWithAStringIdUpToFifteen)
{
    struct Case {
        const char* label;
        std::vector<int32_t> ids;
        const char* current;
        size_t pictures, further;
        // The current type is in one place only, so at most one of these is set; -1 marks the
        // other. Both are -1 only when there are no types.
        long currentPicture, currentLine;
    } cases[] = {
        {"sixteen with ids: the last one in the combo", std::vector<int32_t>(16, 7), "Map15", 15, 1, -1, 0},
        {"no id never a picture, slots free", {7, 0, 7}, "Map1", 2, 1, -1, 0},
        {"all pictures: the combo is empty", {7, 7, 7}, "Map2", 3, 0, 2, -1},
        {"an unknown name takes the first type", {0, 7}, "Gone", 1, 1, -1, 0},
        {"no types at all", {}, "Map0", 0, 0, -1, -1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.label);
        const ZVRandomMapLayout layout = ZVLayOutRandomMapTypes(Types(c.ids), UWideString(c.current));
        EXPECT_EQ(layout.mPictures.size(), c.pictures);
        EXPECT_EQ(layout.mFurther.size(), c.further);
        EXPECT_EQ(layout.mCurrentPicture, c.currentPicture);
        EXPECT_EQ(layout.mCurrentLine, c.currentLine);
    }
}

TEST(RandomMapTypeForm, TheChoiceFromThePictureElseTheComboLine)
{
    // Types 0, 2 and 3 have pictures; 1 and 4 are combo lines 0 and 1.
    const ZVRandomMapLayout layout = ZVLayOutRandomMapTypes(Types({7, 0, 7, 7, 0}), UWideString("Map0"));
    struct Case {
        long picture, line;
        bool chosen;
        size_t type;
    } cases[] = {{1, -1, true, 2}, {2, 1, true, 3}, {-1, 0, true, 1}, {-1, 1, true, 4},
                 {-1, -1, false, 0}, {-1, 2, false, 0}, {3, -1, false, 0}};
    for (const Case& c : cases) {
        // 99 lies outside the five types, so a choice reported as made without writing the index
        // fails the comparison below. After a refusal the index is not looked at.
        size_t type = 99;
        EXPECT_EQ(ZVChosenRandomMapType(layout, c.picture, c.line, type), c.chosen) << c.picture << " " << c.line;
        if (c.chosen) {
            EXPECT_EQ(type, c.type);
        }
    }
}

TEST(RandomMapTypeForm, AcceptingChangesTheOptionsAndTellsEveryMachineOnce)
{
    ZVGameOptions options;
    options.SetMapType(UWideString("Coast"));
    std::vector<std::string> sent;
    // Flattens each message into kind:index:name, so that one string comparison covers all three
    // arguments.
    auto send = [&sent](int32_t kind, size_t index, const UWideString& name) {
        sent.push_back(std::to_string(kind) + ":" + std::to_string(index) + ":" + static_cast<const char*>(name));
    };
    EXPECT_TRUE(ZVAcceptRandomMapType(options, 3, ZVRandomMapType(UWideString("Highlands"), 7), send));
    EXPECT_EQ(options.mMapType, UWideString("Highlands"));
    EXPECT_EQ(sent, std::vector<std::string>{"2:3:Highlands"});
    // The current type again: nothing sent.
    EXPECT_FALSE(ZVAcceptRandomMapType(options, 3, ZVRandomMapType(UWideString("Highlands"), 7), send));
    // The return value alone would not show a stray message, so the count is checked too.
    EXPECT_EQ(sent.size(), 1u);
    // A name the message cannot carry whole, or none: refused.
    const std::string longest(kzvMapTypeNameLimit, 'a');
    EXPECT_TRUE(ZVAcceptRandomMapType(options, 4, ZVRandomMapType(UWideString(longest.c_str()), 7), send));
    // One character over the limit tips the result: a name of exactly kzvMapTypeNameLimit
    // characters has just been accepted.
    EXPECT_FALSE(ZVAcceptRandomMapType(options, 5, ZVRandomMapType(UWideString((longest + "b").c_str()), 7), send));
    EXPECT_FALSE(ZVAcceptRandomMapType(options, 6, ZVRandomMapType(UWideString(""), 7), send));
    // Both refusals must leave the option as the last accepted call set it. The two messages are
    // the one for Highlands and the one for the longest name.
    EXPECT_EQ(options.mMapType, UWideString(longest.c_str()));
    EXPECT_EQ(sent.size(), 2u);
}



// The form's events over the picker's controls: the open event lays the
// types out on the pictures and the combo box and binds them; a click picks,
// OK sends the picked type once.
class RandomMapTypeFormEvents : public ::testing::Test {
protected:
    void SetUp() override
    {
        // The form comes first because the controls below are constructed with a pointer to it.
        form = std::make_unique<UIForm>(40, 1, nullptr, kzvFormRandomMapType, false);
        std::vector<UWideString> none;
        Add(new UIComboBox(kzvRandomMapCombo, 1, none, &style, GERectangle(0L, 0L, 50L, 10L), 30, form.get(),
                           kzvRandomMapCombo, 0, 0, 0, 0));
        for (unsigned long index : {kzvRandomMapCaption, kzvRandomMapCancel, kzvRandomMapOk}) AddButton(index);
        // Each slot takes two control indexes in a row, the caption and then its picture: slot 2
        // has its caption at kzvRandomMapFirstCaption + 4 and its picture at + 5. The tests reach
        // the pictures in the same steps of two from kzvRandomMapFirstPicture.
        for (unsigned long k = 0; k < kzvRandomMapPictureSlots; ++k) {
            const unsigned long caption = kzvRandomMapFirstCaption + 2 * k;
            Add(new UITextLabel(nullptr, caption, GERectangle(0L, 0L, 50L, 10L), form.get(), 0, caption, 0, 0, 0));
            AddButton(caption + 1);
        }
        // The services are global and this lambda holds the fixture's pointer, so TearDown has to
        // reset them before the fixture is gone.
        ZVGetRandomMapFormServices().send = [this](int32_t kind, size_t index, const UWideString& name) {
            sent.push_back(std::to_string(kind) + " " + std::to_string(index) + " " + std::string(name));
        };
        remembered = gGameOptions.mMapType;
    }
    void TearDown() override
    {
        gGameOptions.mMapType = remembered;
        ZVGetRandomMapFormServices() = ZVRandomMapFormServices();
        // Controls go in reverse order of creation, and each leaves the form before it is deleted,
        // so that the form, which is destroyed later as a member, holds no pointer to a dead
        // control.
        for (auto it = controls.rbegin(); it != controls.rend(); ++it) {
            form->RemoveControl(*it, 0);
            delete *it;
        }
    }
    void Add(UIControl* control)
    {
        // Every control has to be added through here, since TearDown removes and deletes just
        // those in the list.
        form->AddControl(control, 0);
        controls.push_back(control);
    }
    void AddButton(unsigned long index)
    {
        Add(new UIButton(index, nullptr, nullptr, nullptr, GERectangle(0L, 0L, 10L, 10L), form.get(), index, 0, 0, 0,
                         false));
    }
    // Opens the form over these types with that map type in the options.
    void Open(const std::vector<int32_t>& ids, const char* current)
    {
        // The ids are captured by copy because the lambda stays in the services after Open
        // returns.
        ZVGetRandomMapFormServices().mapTypes = [ids] { return Types(ids); };
        // The option is set before the event runs, as the layout looks for the current type by
        // this name.
        gGameOptions.mMapType = UWideString(current);
        ZVUIERMEOpenRandomMapForm open;
        open.ProcessEvent(form.get(), nullptr);
    }
    // Fires the event a control's trigger holds, from that control.
    void Fire(unsigned long index, unsigned long trigger)
    {
        // A failed ASSERT here leaves only this helper; the calling test goes on, so its later
        // expectations may fail as well.
        UIControl* control = form->GetControl(index);
        ASSERT_NE(control, nullptr);
        UIEvent* event = control->GetTriggerEvent(trigger);
        ASSERT_NE(event, nullptr) << index << " " << trigger;
        event->ProcessEvent(form.get(), control);
    }
    std::vector<unsigned long> ShownPictures()
    {
        // Gives slot numbers, not type indexes: for ids {7, 0, 7} the result is 0 and 1, although
        // slot 1 shows type 2.
        std::vector<unsigned long> shown;
        for (unsigned long k = 0; k < kzvRandomMapPictureSlots; ++k)
            if (form->GetControl(kzvRandomMapFirstPicture + 2 * k)->GetDisplayMode() != 0) shown.push_back(k);
        return shown;
    }

    // The combo box is given this object's address. Being declared before the form, it is also
    // destroyed after it.
    UIStyledText style;
    std::unique_ptr<UIForm> form;
    std::vector<UIControl*> controls;
    std::vector<std::string> sent;
    UWideString remembered;
};

TEST_F(RandomMapTypeFormEvents, OpeningLaysOutThePicturesAndTheComboBox)
{
    // Types 0 and 2 have string ids; type 1 goes to the combo box.
    Open({7, 0, 7}, "Map2");
    EXPECT_EQ(ShownPictures(), (std::vector<unsigned long>{0, 1}));
    // Map2 is type 2 but sits in slot 1, because type 1 takes no slot.
    EXPECT_EQ(ZVRandomMapCheckedPicture(), 1);
    auto* combo = dynamic_cast<UIComboBox*>(form->GetControl(kzvRandomMapCombo));
    EXPECT_EQ(combo->GetDisplayMode(), 1u);
    EXPECT_NE(combo->GetTriggerEvent(1003), nullptr);
    for (unsigned long k : {0ul, 1ul}) {
        EXPECT_NE(form->GetControl(kzvRandomMapFirstPicture + 2 * k)->GetTriggerEvent(1008), nullptr);
        EXPECT_NE(form->GetControl(kzvRandomMapFirstPicture + 2 * k)->GetTriggerEvent(1004), nullptr);
    }
    EXPECT_NE(form->GetControl(kzvRandomMapOk)->GetTriggerEvent(1008), nullptr);
    EXPECT_NE(form->GetControl(kzvRandomMapCancel)->GetTriggerEvent(1008), nullptr);
    // Every type a picture: no combo box.
    Open({7, 7, 7}, "Map0");
    // The same form is opened a second time, so the layout must also undo what the first opening
    // left, here by hiding the combo box that was shown.
    EXPECT_EQ(ShownPictures(), (std::vector<unsigned long>{0, 1, 2}));
    EXPECT_EQ(combo->GetDisplayMode(), 0u);
}

TEST_F(RandomMapTypeFormEvents, APickedTypeIsSentOnceOnOk)
{
    const struct {
        const char* label;
        const char* current;
        long clickedPicture; // -1: the combo box's line 0
        // The text is kind, type index and name. Clicking slot 1 sends "2 2 Map2", with the type's
        // index and not the slot's.
        const char* sent;    // null: nothing sent
    } cases[] = {
        {"another picture", "Map0", 1, "2 2 Map2"},
        {"the current picture", "Map2", 1, nullptr},
        {"the combo box's first further type", "Map0", -1, "2 1 Map1"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.label);
        sent.clear();
        // Opening again puts the option back to the case's starting type, which the case before
        // may have changed.
        Open({7, 0, 7}, c.current);
        if (c.clickedPicture >= 0) {
            Fire(kzvRandomMapFirstPicture + 2 * static_cast<unsigned long>(c.clickedPicture), 1008);
        } else {
            // The line is set first and the trigger then fired by hand. Picture 0 starts out
            // checked for Map0, so Map1 is sent only if choosing a line takes precedence over that
            // earlier check.
            dynamic_cast<UIComboBox*>(form->GetControl(kzvRandomMapCombo))->SetCurrentSelection(0);
            Fire(kzvRandomMapCombo, 1003);
        }
        Fire(kzvRandomMapOk, 1008);
        EXPECT_EQ(sent, c.sent != nullptr ? std::vector<std::string>{c.sent} : std::vector<std::string>{});
        // substr(4) cuts off the kind, the index and their two spaces, which works while both
        // numbers have one digit: "2 1 Map1" leaves "Map1".
        EXPECT_EQ(std::string(gGameOptions.mMapType),
                  c.sent != nullptr ? std::string(c.sent).substr(4) : std::string(c.current));
    }
    // A double click accepts at once.
    sent.clear();
    Open({7, 0, 7}, "Map2");
    Fire(kzvRandomMapFirstPicture, 1004);
    EXPECT_TRUE(sent.empty()); // the double click accepts the checked picture: still the current one
    // The click moves the check to slot 0 first; only then does the same double click have a new
    // type to accept.
    Fire(kzvRandomMapFirstPicture, 1008);
    Fire(kzvRandomMapFirstPicture, 1004);
    EXPECT_EQ(sent, (std::vector<std::string>{"2 0 Map0"}));
}

} // namespace
