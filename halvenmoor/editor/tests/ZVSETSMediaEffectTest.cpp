// The media family of the effect tab: its kinds authored through the panel,
// saved and read back, the kind written as soon as it is chosen, and the
// composed names.

#include <functional>
#include <string>
#include <vector>

#include "EffectTabFixture.h"
#include "corvane/ui/UIEditBox.h"
#include "halvenmoor/editor/ZVSETSText.h"
#include "halvenmoor/editor/ZVSETSUICBPlayer.h"

namespace {

class MediaEffectTest : public EffectTabTest {
public:
    ZVSMEffect& OpenMediaEffect(uint32_t kind)
    {
        ZVSMEffect& e = OpenEffect();
        Pick(tab->GetFamilyCombo(), ZVSMEffect::kMedia - 1);
        Pick(panel().mCombos[0], kind);
        return e;
    }
};

struct MediaCase {
    uint32_t kind;
    std::function<void(MediaEffectTest&)> edit;
    std::function<void(const ZVSMEffect&)> check;
};

TEST_F(MediaEffectTest, EveryMediaKindWithAnEditorAuthoredSavedAndReloaded)
{
    const MediaCase cases[] = {
        {ZVSMEffect::kPlaySound, [](MediaEffectTest& f) { f.Pick(f.panel().mFileCombo, 2); },
         [](const ZVSMEffect& e) { EXPECT_STREQ(static_cast<const char*>(e.mMediaName), "snow"); }},
        {ZVSMEffect::kChangeText,
         [](MediaEffectTest& f) {
             f.Pick(f.panel().mRefreshCombos[1], 2);
             f.Fire(f.panel().mRadioButtons[0], 1001);
             EXPECT_EQ(f.panel().mMultiLineBoxes[0]->GetDisplayMode(), 0u);
             f.Fire(f.panel().mRadioButtons[1], 1001);
             EXPECT_EQ(f.panel().mMultiLineBoxes[0]->GetDisplayMode(), 1u);
             f.panel().mMultiLineBoxes[0]->SetText(UWideString("Hold the bridge"));
         },
         [](const ZVSMEffect& e) {
             EXPECT_EQ(e.mTextSlot, 2u);
             EXPECT_EQ(e.mOption4, 0);
             EXPECT_STREQ(static_cast<const char*>(e.mExtraText), "Hold the bridge");
         }},
        // Fixed entries 1 and 3, then the players.
        {ZVSMEffect::kSendMessage,
         [](MediaEffectTest& f) {
             EXPECT_EQ(f.panel().mPlayerCombos[0]->GetListBox()->GetNumLines(), 4u);
             f.Pick(f.panel().mPlayerCombos[0], 3);
             f.panel().mNumberBoxes[0]->SetText(UWideString("15"));
             f.panel().mMultiLineBoxes[0]->SetText(UWideString("Reinforcements"));
         },
         [](const ZVSMEffect& e) {
             EXPECT_EQ(e.mPlayers, 8u);
             EXPECT_EQ(e.mSeconds, 15u);
             EXPECT_STREQ(static_cast<const char*>(e.mText), "Reinforcements");
         }},
        // No music table: the stored piece is kept.
        {ZVSMEffect::kPlayMusic, [](MediaEffectTest& f) { f.Pick(f.panel().mPlayerCombos[0], 1); },
         [](const ZVSMEffect& e) {
             EXPECT_EQ(e.mPlayers, 3u);
             EXPECT_EQ(e.mSeconds, 20u);
         }},
        {ZVSMEffect::kStopMusic, [](MediaEffectTest& f) { f.Pick(f.panel().mPlayerCombos[0], 2); },
         [](const ZVSMEffect& e) { EXPECT_EQ(e.mPlayers, 7u); }},
        {ZVSMEffect::kMusicAction, [](MediaEffectTest& f) { f.panel().mNumberBoxes[0]->SetText(UWideString("4")); },
         [](const ZVSMEffect& e) { EXPECT_EQ(e.mSeconds, 4u); }},
        {ZVSMEffect::kMusicMood, [](MediaEffectTest& f) { f.panel().mNumberBoxes[0]->SetText(UWideString("2")); },
         [](const ZVSMEffect& e) { EXPECT_EQ(e.mSeconds, 2u); }},
    };
    AuthorSaveAndReload<MediaCase>(
        cases, std::size(cases),
        [this](const MediaCase& c) -> ZVSMEffect& {
            ZVSMEffect& e = OpenMediaEffect(c.kind);
            // The kind is the record's as soon as another is chosen.
            if (c.kind != ZVSMEffect::kPlaySound) {
                EXPECT_EQ(e.mMediaKind, c.kind);
                EXPECT_EQ(e.mFamily, uint32_t(ZVSMEffect::kMedia));
            }
            c.edit(*this);
            return e;
        },
        [](const MediaCase& c, const ZVSMEffect& e) {
            EXPECT_EQ(e.mFamily, uint32_t(ZVSMEffect::kMedia));
            EXPECT_EQ(e.mMediaKind, c.kind);
            c.check(e);
        });
}

TEST_F(MediaEffectTest, ClearingATextKeepsTheTextAndUnlistedValuesStay)
{
    ZVSMEffect& e = OpenMediaEffect(ZVSMEffect::kChangeText);
    e.mExtraText = UWideString("kept");
    e.mTextSlot = 9;
    e.mOption4 = 0;
    screen->Refresh();
    Fire(panel().mRadioButtons[0], 1001);
    panel().mMultiLineBoxes[0]->SetText(UWideString("typed"));
    screen->ApplyChanges();
    EXPECT_EQ(e.mOption4, 1);
    EXPECT_STREQ(static_cast<const char*>(e.mExtraText), "kept");
    EXPECT_EQ(e.mTextSlot, 9u);
    // A sound the folder no longer has is kept until another is chosen.
    e.mMediaKind = ZVSMEffect::kPlaySound;
    e.mMediaName = UWideString("gone");
    const std::string before = SavedBytes(*scenario);
    screen->Refresh();
    screen->ApplyChanges();
    EXPECT_EQ(SavedBytes(*scenario), before);
    Pick(panel().mFileCombo, 0);
    screen->ApplyChanges();
    EXPECT_EQ(e.mMediaName.GetLength(), 0u);
}

TEST_F(MediaEffectTest, ComposedNamesCarryKindAndDetail)
{
    struct Case {
        uint32_t kind;
        std::function<void(MediaEffectTest&)> edit;
        const char* name;
    };
    const Case cases[] = {
        {ZVSMEffect::kPlaySound, [](MediaEffectTest& f) { f.Pick(f.panel().mFileCombo, 1); }, "<29525 rain>"},
        // No sound: a blank before '>'.
        {ZVSMEffect::kPlaySound, [](MediaEffectTest& f) { f.Pick(f.panel().mFileCombo, 0); }, "<29525 >"},
        {ZVSMEffect::kChangeText, [](MediaEffectTest& f) { f.Pick(f.panel().mRefreshCombos[1], 2); }, "<29526 29552>"},
        {ZVSMEffect::kSendMessage, [](MediaEffectTest& f) { f.Pick(f.panel().mPlayerCombos[0], 3); }, "<29528 29057 2>"},
        {ZVSMEffect::kStopMusic, [](MediaEffectTest& f) { f.Pick(f.panel().mPlayerCombos[0], 0); }, "<29531 29051>"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        OpenMediaEffect(c.kind);
        c.edit(*this);
        ExpectComposedName(c.name);
    }
}

} // namespace
