/*
 * Fills the options form from a settings record, lets some controls take effect while they are
 * moved, and stores the choices on OK. The open event hides the three pages, fills them, binds the
 * controls and then shows the video page; OK reads the controls back into gRegistrySettings,
 * writes them, and queues the display and effect changes that follow. Cancel sends the stored
 * volumes, mouse settings and music state out again. Hardware and engine work goes through the
 * table of optional callbacks from ZVGetOptionsServices, where an entry is tested before it is
 * called. Lists must be filled in the order rendering system, screen, mode, since each depends on
 * the selection before it. The in-game flag and the set of controls hidden with their page are
 * shared by the functions here.
 */
#include "halvenmoor/screens/ZVUIOptionsScreen.h"

#include <algorithm>
#include <cmath>
#include <set>
#include <tuple>

#include <cstdio>
#include <string>
#include <cstdlib>

#include <strings.h>

#include "corvane/ui/UICheckBox.h"
#include "corvane/ui/UIComboBox.h"
#include "corvane/ui/UILBString.h"
#include "corvane/ui/UIEntityGroup.h"
#include "corvane/ui/UIForm.h"
#include "corvane/ui/UISlider.h"
#include "corvane/ui/UITextLabel.h"
#include "halvenmoor/screens/ZVScreenEvents.h"
#include "halvenmoor/comms/ZVGameMessages.h"
#include "halvenmoor/effects/ZVEffectManagers.h"
#include "halvenmoor/uishell/ZVAction.h"
#include "halvenmoor/render/ZVGraphics.h"
#include "halvenmoor/screens/ZVUICustomHotKeysForm.h"
#include "halvenmoor/screens/ZVUIInGameMenu.h"
#include "halvenmoor/screens/ZVUIMainScreen.h"
#include "halvenmoor/tables/ZVRegistrySettings.h"
#include "halvenmoor/uishell/ZVPreLoadRequests.h"
#include "halvenmoor/uishell/ZVUIFormCatalogue.h"
#include "halvenmoor/uishell/ZVUIManager.h"
#include "halvenmoor/uishell/ZVUserInterface.h"
#include "halvenmoor/world/ZVWorld.h"
#include "halvenmoor/world/ZVWorldServices.h"

namespace {

// Slider positions are hundredths: divided (not multiplied by 0.01) so that
// the stored whole percentage reads back as the position chosen.
UISlider* Slider(UIForm& form, unsigned long index) { return dynamic_cast<UISlider*>(form.GetControl(index)); }
UICheckBox* Check(UIForm& form, unsigned long index) { return dynamic_cast<UICheckBox*>(form.GetControl(index)); }

// A form without this slider is accepted silently, so one fill routine can serve forms that lack
// some controls.
void SetSlider(UIForm& form, unsigned long index, long value)
{
    if (UISlider* slider = Slider(form, index)) slider->SetCurrentRangeValue(value);
}

// The fallback is returned when the slider is missing. OK passes the current setting as the
// fallback, so an absent control does not overwrite it with zero.
long SliderValue(UIForm& form, unsigned long index, long otherwise)
{
    UISlider* slider = Slider(form, index);
    return slider != nullptr ? slider->GetCurrentRangeValue() : otherwise;
}

// The box is set without its trigger, so that filling the form does not run the event meant for a
// player's click.
void SetChecked(UIForm& form, unsigned long index, bool checked)
{
    if (UICheckBox* box = Check(form, index)) box->SetCheckedWithoutEventTrigger(checked);
}

// Like SliderValue, a missing box yields the caller's fallback, normally the setting as it stands.
bool Checked(UIForm& form, unsigned long index, bool otherwise)
{
    UICheckBox* box = Check(form, index);
    return box != nullptr ? box->GetIsChecked() : otherwise;
}

// The volume now in use is preferred; the stored one serves only when no callback can tell it.
float MusicVolume()
{
    const auto& services = ZVGetOptionsServices();
    return services.musicVolume ? services.musicVolume() : gRegistrySettings.mMusicVolume;
}

float SoundVolume()
{
    const auto& services = ZVGetOptionsServices();
    return services.soundVolume ? services.soundVolume() : gRegistrySettings.mSoundVolume;
}

// Turns the slider position into a whole percentage of its range, truncated: position 1 in a range
// of 3 gives 33.3 and so 33. It runs while the slider moves and again from OK, and stores the
// result in the settings at once.
void ApplyBrightness(UIForm& form)
{
    UISlider* slider = Slider(form, kzvOptionsBrightness);
    // The range is a divisor below, so an empty or negative one ends the call.
    if (slider == nullptr || slider->GetMaxRange() <= 0) return;
    const auto b = static_cast<int32_t>(
        std::trunc(static_cast<double>(slider->GetCurrentRangeValue()) / slider->GetMaxRange() * 100.0));
    // An unchanged percentage stops here, which spares the display callback while the slider moves
    // within one step.
    if (b == gRegistrySettings.mBrightness) return;
    gRegistrySettings.SetBrightness(static_cast<uint32_t>(std::clamp(b, 0, 100)));
    // Called after SetBrightness, so the gamma and ambient modifier passed on are read from the
    // updated record.
    if (ZVGetOptionsServices().setBrightness)
        ZVGetOptionsServices().setBrightness(gRegistrySettings.mGamma, gRegistrySettings.mAmbientIntensityModifier);
}

UIComboBox* Combo(UIForm& form, unsigned long index) { return dynamic_cast<UIComboBox*>(form.GetControl(index)); }
// A combo box is answered with its inner list box, so callers can add lines to either kind of
// control in the same way.
UILBString* List(UIForm& form, unsigned long index)
{
    UIControl* control = form.GetControl(index);
    if (auto* combo = dynamic_cast<UIComboBox*>(control)) return combo->GetListBox();
    return dynamic_cast<UILBString*>(control);
}

// One past the last page index. PageOf returns it for a control in no page group, and ShowPage
// takes it to hide all three pages.
constexpr unsigned long kNoPage = 3;

// The page (0 video, 1 audio, 2 interface) whose group holds a control.
unsigned long PageOf(UIForm& form, const UIControl* control)
{
    // Searches the three groups by pointer; the first group that holds the control decides its
    // page.
    for (unsigned long page = 0; page < 3; ++page)
        if (UIEntityGroup* group = form.GetEntityGroup(kzvOptionsFirstPageGroup + page))
            for (unsigned long i = 0; i < group->GetEntityCount(); ++i)
                if (group->GetEntity(i) == control) return page;
    return kNoPage;
}

// Rests on ShowPage enabling the group of the shown page and disabling the others.
bool PageShown(UIForm& form, unsigned long page)
{
    UIEntityGroup* group = form.GetEntityGroup(kzvOptionsFirstPageGroup + page);
    return group != nullptr && group->GetIsEnabled();
}

// The controls a hidden page took off the screen, shown again with their page.
std::set<const UIControl*>& HiddenWithPage()
{
    // One set for the whole program, keyed by control pointer. A control in it has display mode 0
    // only because its page is hidden; a control with mode 0 that is not in it was hidden for
    // itself. Show and ShowPage must keep the set and the display modes in step.
    static std::set<const UIControl*> hidden;
    return hidden;
}

// A control's own shown state: on a hidden page it is kept for the page's
// showing (a control hidden for itself stays hidden then).
void Show(UIForm& form, unsigned long index, bool shown)
{
    UIControl* control = form.GetControl(index);
    if (control == nullptr) return;
    // The control is off the screen with its page. Asking to show it changes nothing, since it
    // will return anyway; asking to hide it removes it from the set, so that ShowPage does not
    // bring it back.
    if (HiddenWithPage().count(control) != 0) {
        if (!shown) HiddenWithPage().erase(control);
        return;
    }
    // A control hidden for itself that should now be shown, while its page is not, is only noted
    // in the set. Setting its mode here would draw it over the page on display.
    if (control->GetDisplayMode() == 0 && shown && PageOf(form, control) != kNoPage &&
        !PageShown(form, PageOf(form, control))) {
        HiddenWithPage().insert(control);
        return;
    }
    // Reached for a control on the shown page, for one outside the pages, and for one whose mode
    // is already as wanted or still visible.
    control->SetDisplayMode(shown ? 1 : 0);
}

// Shows one page's group (kNoPage: none) and hides the others: their
// controls leave the screen and the mouse, and come back as they were.
void ShowPage(UIForm& form, unsigned long shown)
{
    // Hiding twice is harmless: a control already at mode 0 is skipped, so one that was hidden for
    // itself never enters the set by a page change.
    for (unsigned long page = 0; page < 3; ++page) {
        UIEntityGroup* group = form.GetEntityGroup(kzvOptionsFirstPageGroup + page);
        if (group == nullptr) continue;
        for (unsigned long i = 0; i < group->GetEntityCount(); ++i) {
            auto* control = dynamic_cast<UIControl*>(group->GetEntity(i));
            if (control == nullptr) continue;
            if (page == shown) {
                // The erase returns how many entries it removed, so only controls that this
                // function or Show had put in the set are made visible again.
                if (HiddenWithPage().erase(control) != 0) control->SetDisplayMode(1);
            } else if (control->GetDisplayMode() != 0) {
                control->SetDisplayMode(0);
                HiddenWithPage().insert(control);
            }
        }
        if (page == shown) {
            // The group's enabled state is also the record of which page is shown; PageShown reads
            // it.
            group->Enable();
        } else {
            group->Disable();
        }
    }
}

// The lines of a list or combo box, the selection clamped to them (none when
// the list is empty). A combo's selection is set without running its event.
void SetLines(UIForm& form, unsigned long index, const std::vector<UWideString>& lines, unsigned long selected)
{
    // Works for a plain list box and for a combo box; for a combo both the inner list and the
    // combo itself are given the selection.
    UILBString* list = List(form, index);
    if (list == nullptr) return;
    list->DeleteAllEntries();
    for (const UWideString& line : lines) list->AppendLine(line);
    // Must come before the clamp: with no lines, size minus one would wrap to a huge index.
    if (lines.empty()) return;
    selected = std::min<unsigned long>(selected, static_cast<unsigned long>(lines.size() - 1));
    list->ChangeSelectionIndex(selected, false, true);
    if (UIComboBox* combo = Combo(form, index)) {
        // The selection trigger is taken off while the selection is set and put back afterwards.
        // Otherwise filling one list could run the event that refills the next.
        UIEvent* event = combo->GetTriggerEvent(1003);
        // The extra reference keeps the event alive while the combo no longer holds it; it is
        // given back once the event is bound again.
        if (event != nullptr) event->Reference();
        combo->SetTriggerEvent(1003, nullptr);
        combo->SetCurrentSelection(selected);
        combo->SetTriggerEvent(1003, event);
        if (event != nullptr) event->Dereference();
    }
}

// Both text ids are included, so 7024 to 7025 gives two lines, and line n shows the text with id
// first + n.
void SetTextLines(UIForm& form, unsigned long index, long first, long last, unsigned long selected)
{
    std::vector<UWideString> lines;
    for (long id = first; id <= last; ++id) lines.push_back(ZVScreenText(id));
    SetLines(form, index, lines, selected);
}

// A list with no selection counts as line 0.
unsigned long Selection(UIForm& form, unsigned long index)
{
    // GetCurrentSelection returns 0 on success; on any other result the line is set back to 0 in
    // case it was touched.
    unsigned long line = 0;
    if (UIComboBox* combo = Combo(form, index)) {
        if (combo->GetCurrentSelection(line) != 0) line = 0;
    } else if (UILBString* list = List(form, index)) {
        if (list->GetCurrentSelection(line) != 0) line = 0;
    }
    return line;
}

bool HasSelection(UIForm& form, unsigned long index)
{
    unsigned long line = 0;
    if (UIComboBox* combo = Combo(form, index)) return combo->GetCurrentSelection(line) == 0;
    if (UILBString* list = List(form, index)) return list->GetCurrentSelection(line) == 0;
    return false;
}

// The order matters: the index of a name in this vector is the number handed to the callbacks for
// screens, modes and switching. Without a callback, or when it names none, the stored name is the
// only line, and an empty stored name gives an empty list.
std::vector<UWideString> Rasterizers(const ZVRegistrySettings& s)
{
    const ZVOptionsServices& services = ZVGetOptionsServices();
    if (services.rasterizers) {
        std::vector<UWideString> names = services.rasterizers();
        if (!names.empty()) return names;
    }
    if (s.mRasterizerName.GetLength() == 0) return {};
    return {s.mRasterizerName};
}

// Gives at least one line: screen 0 stands in when there is no callback or it reports no screens.
std::vector<UWideString> Screens(unsigned long rasterizer)
{
    const ZVOptionsServices& services = ZVGetOptionsServices();
    if (services.screens) {
        std::vector<UWideString> screens = services.screens(rasterizer);
        if (!screens.empty()) return screens;
    }
    return {UWideString("0")};
}

// Both sources pass through the 4:3 filter, so the result may be empty. A stored 1024 x 768 is
// kept, while a stored 1920 x 1080 leaves no mode at all. FillModes and OK must both use this
// function, since a line in the list is an index into its result.
std::vector<ZVDisplayMode> Modes(unsigned long rasterizer, unsigned long screen, const ZVRegistrySettings& s)
{
    const ZVOptionsServices& services = ZVGetOptionsServices();
    if (services.displayModes) return ZVFourThreeModes(services.displayModes(rasterizer, screen));
    return ZVFourThreeModes({{static_cast<uint32_t>(s.mGameWindowWidth), static_cast<uint32_t>(s.mGameWindowHeight),
                              static_cast<uint32_t>(s.mGameBitDepth), 0}});
}

// Reads the selected rendering system and screen from the form rather than from the settings, so
// those two lists must be filled first.
void FillModes(UIForm& form, const ZVRegistrySettings& s)
{
    const std::vector<ZVDisplayMode> modes =
        Modes(Selection(form, kzvOptionsRenderingSystems), Selection(form, kzvOptionsVideoCard), s);
    std::vector<UWideString> lines;
    // The settings' mode, else the one the screen runs now, else the first.
    ZVDisplayMode running;
    const ZVOptionsServices& services = ZVGetOptionsServices();
    // The running mode is used only if the callback exists and returns true; otherwise its fields
    // are not looked at.
    const bool hasRunning = services.currentMode && services.currentMode(running);
    long selected = -1;
    long runningLine = -1;
    for (size_t i = 0; i < modes.size(); ++i) {
        // Three numbers of at most ten digits and the fixed text come to 40 characters, well
        // within the buffer.
        char text[64];
        std::snprintf(text, sizeof text, "%u x %u x %u Bit", modes[i].mWidth, modes[i].mHeight, modes[i].mBitDepth);
        lines.emplace_back(text);
        // The first match wins. Modes that differ only in refresh rate make identical lines, and
        // as the higher rate sorts first, it is the one selected.
        if (selected < 0 && static_cast<int32_t>(modes[i].mWidth) == s.mGameWindowWidth &&
            static_cast<int32_t>(modes[i].mHeight) == s.mGameWindowHeight &&
            static_cast<int32_t>(modes[i].mBitDepth) == s.mGameBitDepth)
            selected = static_cast<long>(i);
        if (hasRunning && runningLine < 0 && modes[i].mWidth == running.mWidth && modes[i].mHeight == running.mHeight &&
            modes[i].mBitDepth == running.mBitDepth)
            runningLine = static_cast<long>(i);
    }
    if (selected < 0) selected = std::max(runningLine, 0L);
    SetLines(form, kzvOptionsDisplayModes, lines, static_cast<unsigned long>(selected));
}

// Filling the screens always refills the modes, because those belong to the selected screen. A
// negative stored screen counts as 0.
void FillScreens(UIForm& form, const ZVRegistrySettings& s)
{
    SetLines(form, kzvOptionsVideoCard, Screens(Selection(form, kzvOptionsRenderingSystems)),
             static_cast<unsigned long>(std::max(s.mScreenID, 0)));
    FillModes(form, s);
}

void FillVideo(UIForm& form, const ZVRegistrySettings& s, bool inGame)
{
    // The rendering systems come first, since FillScreens reads the selection made here.
    const std::vector<UWideString> names = Rasterizers(s);
    unsigned long chosen = 0;
    for (size_t i = 0; i < names.size(); ++i)
        if (strcasecmp(static_cast<const char*>(names[i]), static_cast<const char*>(s.mRasterizerName)) == 0) chosen = static_cast<unsigned long>(i);
    SetLines(form, kzvOptionsRenderingSystems, names, chosen);
    FillScreens(form, s);
    SetTextLines(form, kzvOptionsModelDetail, 7024, 7025, s.mModelDetail == 1 ? 1 : 0);
    Show(form, kzvOptionsModelDetail, !inGame);
    // Two lines of shadows, four where the screen can draw the better ones;
    // the setting at most the last line.
    const bool betterShadows = ZVGetOptionsServices().betterShadows && ZVGetOptionsServices().betterShadows();
    const long lastShadow = betterShadows ? 34023 : 34021;
    SetTextLines(form, kzvOptionsShadows, 34020, lastShadow,
                 static_cast<unsigned long>(std::clamp<long>(s.mShadowQuality, 0, lastShadow - 34020)));
    SetChecked(form, kzvOptionsReflections, s.mRenderReflections);
    SetChecked(form, kzvOptionsHighResolutionAnimations, s.mHighResolutionAnimations);
    Show(form, kzvOptionsHighResolutionAnimations, !inGame);
    SetChecked(form, kzvOptionsBlood, s.mShowBlood);
    Show(form, kzvOptionsBlood, s.mIsBloodAllowed);
    // The slider runs against the setting: with a range of 100, a stored quality of 30 puts it at
    // 70. OK makes the same subtraction to get 30 back.
    if (UISlider* quality = Slider(form, kzvOptionsGraphicsQuality))
        quality->SetCurrentRangeValue(quality->GetMaxRange() - s.mGraphicsQuality);
    // In a game a high quality stays: the slider gives way to a notice.
    const bool fixedQuality = inGame && s.mGraphicsQuality >= kzvFixedInGameGraphicsQuality;
    // The slider with its label and the notice are opposites, so exactly one side is wanted at a
    // time. Show is used so that this also holds while the page is still hidden.
    Show(form, kzvOptionsGraphicsQuality, !fixedQuality);
    Show(form, kzvOptionsGraphicsQualityLabel, !fixedQuality);
    Show(form, kzvOptionsGraphicsQualityNotice, fixedQuality);
    SetSlider(form, kzvOptionsBrightness, s.mBrightness);
}

void FillAudio(UIForm& form, const ZVRegistrySettings& s, bool inGame)
{
    // A volume of 0.35 becomes position 35. Rounding keeps a product that falls just short of a
    // whole number from losing a step.
    SetSlider(form, kzvOptionsMusicVolume, std::lround(MusicVolume() * 100.0f));
    SetSlider(form, kzvOptionsSoundVolume, std::lround(SoundVolume() * 100.0f));
    // The setting is a fraction of the slider's range, not a count: 0.5 on a range of 64 gives
    // position 32.
    if (UISlider* count = Slider(form, kzvOptionsSoundCount))
        count->SetCurrentRangeValue(std::lround(count->GetMaxRange() * s.mMaxSoundsFraction));
    // Music that is off wins over the reverb flag, so a stored reverb setting does not make the
    // list show music as on.
    SetTextLines(form, kzvOptionsMusic, 7024, 7026,
                 !s.mMusicEnabled ? kzvMusicOff : s.mReverbEnabled ? kzvMusicWithReverb : 1);
    SetTextLines(form, kzvOptionsSoundQuality, 7024, 7025, s.mUseHighQualitySounds ? 0 : 1);
    Show(form, kzvOptionsSoundQuality, !inGame);
    SetChecked(form, kzvOptionsAmbient, s.mAmbientSounds);
}

void FillInterface(UIForm& form, const ZVRegistrySettings& s)
{
    SetChecked(form, kzvOptionsFormation, s.mFormationMovement);
    SetSlider(form, kzvOptionsMouseSensitivity, std::lround(s.mMouseSensitivity * 100.0f));
    SetSlider(form, kzvOptionsSideScroll, std::lround(s.mSideScrollSpeed * 100.0f));
    SetSlider(form, kzvOptionsGrabScroll, std::lround(s.mGrabScrollSpeed * 100.0f));
    // The first line, then the protocol's adapters; a setting beyond them
    // selects the first line.
    std::vector<UWideString> adapters = {ZVScreenText(32813)};
    // Adapter names follow the fixed first line, so a stored value of 1 means the first adapter
    // from the callback.
    if (ZVGetOptionsServices().networkAdapters)
        for (const UWideString& name : ZVGetOptionsServices().networkAdapters()) adapters.push_back(name);
    // The sign is tested before the cast, since a negative value would turn into a very large
    // index.
    const bool listed = s.mNetworkAdapter >= 0 && static_cast<size_t>(s.mNetworkAdapter) < adapters.size();
    SetLines(form, kzvOptionsNetworkAdapter, adapters, listed ? static_cast<unsigned long>(s.mNetworkAdapter) : 0);
    SetTextLines(form, kzvOptionsMouseHand, 7049, 7050, s.mRightHandMouseOrientation ? 0 : 1);
    // The setting is in milliseconds and the slider in minutes: 300000 gives 5. The division drops
    // any part of a minute.
    SetSlider(form, kzvOptionsAutoSave, s.mAutoSaveInterval / 60000);
    SetSlider(form, kzvOptionsAutoSaveCount, s.mNumberOfAutoSaves);
    SetChecked(form, kzvOptionsAdvancedHelp, s.mUseAdvancedHelp);
    SetTextLines(form, kzvOptionsCameraView, 8624, 8626, static_cast<unsigned long>(std::clamp(s.mCameraView, 0, 2)));
    unsigned long behavior = 0;
    for (unsigned long line = 0; line < 4; ++line)
        if (kzvBehaviorOfLine[line] == s.mUnitDefaultBehavior) behavior = line;
    SetTextLines(form, kzvOptionsUnitBehavior, 31297, 31300, behavior);
}

// The auto-save labels: "off" for 0, else the minutes; the count.
void ShowAutoSaveTexts(UIForm& form)
{
    // The text is built from the slider's position, not from the settings, so it is right both
    // while the slider moves and after a fill.
    if (auto* label = dynamic_cast<UITextLabel*>(form.GetControl(kzvOptionsAutoSaveText))) {
        const long minutes = SliderValue(form, kzvOptionsAutoSave, 0);
        char text[128];
        if (minutes == 0) {
            label->SetText(ZVScreenText(30280));
        } else {
            // The screen text is copied through a bounded buffer, so at most 127 characters of it
            // are kept.
            std::snprintf(text, sizeof text, "%s", static_cast<const char*>(ZVScreenText(6997)));
            const std::string format = text;
            // The text is data: only its first "%d" is filled.
            const size_t at = format.find("%d");
            // A text such as "%d min" with 5 minutes becomes "5 min": the part before the mark,
            // the number, then the rest from two characters on. A text without the mark is shown
            // as it is. Since the text is never used as a format itself, other percent signs in it
            // do no harm.
            const std::string shown = at == std::string::npos
                                          ? format
                                          : format.substr(0, at) + std::to_string(minutes) + format.substr(at + 2);
            label->SetText(UWideString(shown.c_str()));
        }
    }
    if (auto* label = dynamic_cast<UITextLabel*>(form.GetControl(kzvOptionsAutoSaveCountText)))
        label->SetText(SliderValue(form, kzvOptionsAutoSaveCount, 0));
}

// Bound to both auto-save sliders; either one redraws both labels.
class ZVUIEGSEAutoSaveSlider : public UIEvent {
public:
    long ProcessEvent(UIForm* form, UIEntity*) override
    {
        if (form != nullptr) ShowAutoSaveTexts(*form);
        return 0;
    }
};

// Set by the open event from its own flag, and read later by OK and by RestoreDefaults, which is
// handed nothing but the form.
bool sInGame = false;

void SetMusicOn(bool on)
{
    if (ZVGetOptionsServices().setMusicOn) ZVGetOptionsServices().setMusicOn(on);
}

void RestoreDefaults(void* data);

} // namespace

// The record need not be the live one: RestoreDefaults passes a temporary. The auto-save labels
// come last because they read slider positions that FillInterface has just set.
void ZVOptionsFill(UIForm& form, const ZVRegistrySettings& settings, bool inGame)
{
    FillAudio(form, settings, inGame);
    FillInterface(form, settings);
    FillVideo(form, settings, inGame);
    ShowAutoSaveTexts(form);
}

namespace {

// Fills the controls from a fresh record without copying that record into gRegistrySettings, so OK
// is still needed to keep the values. The argument is the options form, passed through the
// question form as plain data.
void RestoreDefaults(void* data)
{
    auto* form = static_cast<UIForm*>(data);
    if (form == nullptr) return;
    const ZVRegistrySettings& live = gRegistrySettings;
    const ZVOptionsServices& services = ZVGetOptionsServices();
    ZVRegistrySettings defaults;
    // The defaults as this machine would be set up: the hardware guess may
    // raise the video values.
    if (services.detectHardware) services.detectHardware(defaults);
    // The display stays as it is; so do the settings the machine was set up for.
    defaults.mRasterizerName = live.mRasterizerName;
    // These values are copied from the live settings after the hardware guess, so that the guess
    // cannot replace them.
    defaults.mScreenID = live.mScreenID;
    defaults.mGameWindowWidth = live.mGameWindowWidth;
    defaults.mGameWindowHeight = live.mGameWindowHeight;
    defaults.mGameBitDepth = live.mGameBitDepth;
    defaults.mRenderReflections = live.mRenderReflections;
    defaults.mHighResolutionAnimations = live.mHighResolutionAnimations;
    defaults.mModelDetail = live.mModelDetail;
    defaults.mShadowQuality = live.GetEffectiveShadowQuality(true);
    defaults.mGraphicsQuality = live.mGraphicsQuality;
    defaults.mIsBloodAllowed = live.mIsBloodAllowed;
    // The default volumes are heard at once; Cancel puts the stored ones back.
    if (services.setMusicVolume) services.setMusicVolume(defaults.mMusicVolume);
    // Both volumes must be set before the fill below, because FillAudio asks the callbacks for the
    // current volumes and does not take them from the record it is given.
    if (services.setSoundVolume) services.setSoundVolume(defaults.mSoundVolume);
    ZVOptionsFill(*form, defaults, sInGame);
}

} // namespace

// Keeps the modes with a 4:3 shape and sorts them with the largest first. The test multiplies
// instead of dividing, so it is exact: 800 x 600 gives 2400 on both sides, while 1280 x 1024 gives
// 4096 against 3840 and is dropped. The 64-bit products cannot overflow, and the width test keeps
// out 0 x 0, which would otherwise pass.
std::vector<ZVDisplayMode> ZVFourThreeModes(const std::vector<ZVDisplayMode>& modes)
{
    std::vector<ZVDisplayMode> kept;
    for (const ZVDisplayMode& mode : modes)
        if (mode.mWidth != 0 && static_cast<uint64_t>(mode.mHeight) * 4 == static_cast<uint64_t>(mode.mWidth) * 3)
            kept.push_back(mode);
    // The greater-than on the tuples gives descending order by width, then height, then bit depth,
    // then refresh rate.
    std::stable_sort(kept.begin(), kept.end(), [](const ZVDisplayMode& a, const ZVDisplayMode& b) {
        return std::tie(a.mWidth, a.mHeight, a.mBitDepth, a.mRefresh) > std::tie(b.mWidth, b.mHeight, b.mBitDepth, b.mRefresh);
    });
    return kept;
}

// The share is rounded down and then raised to the minimum: 32 channels at 0.7 give 22, and a
// mixer that reports 0 channels still gives the minimum.
uint32_t ZVSoundChannels(uint32_t mixerChannels, float fraction)
{
    const auto channels = static_cast<uint32_t>(std::trunc(static_cast<double>(mixerChannels) * fraction));
    return std::max(channels, kzvMinimumSoundChannels);
}

// A snapshot of the display settings. OK takes one before it changes anything and another
// afterwards, and compares the two.
ZVDisplayChoice ZVDisplayChoiceOf(const ZVRegistrySettings& settings)
{
    ZVDisplayChoice choice;
    choice.mRasterizer = settings.mRasterizerName;
    choice.mScreen = settings.mScreenID;
    choice.mWidth = settings.mGameWindowWidth;
    choice.mHeight = settings.mGameWindowHeight;
    choice.mBitDepth = settings.mGameBitDepth;
    return choice;
}

// The larger change wins: if the screen and the resolution both differ, the answer is Rasterizer,
// as that switch takes the new mode along. Names that differ only in case count as the same.
ZVDisplayChange ZVCompareDisplay(const ZVDisplayChoice& before, const ZVDisplayChoice& after)
{
    const bool sameRasterizer =
        strcasecmp(static_cast<const char*>(before.mRasterizer), static_cast<const char*>(after.mRasterizer)) == 0;
    if (!sameRasterizer || before.mScreen != after.mScreen) return ZVDisplayChange::Rasterizer;
    if (before.mWidth != after.mWidth || before.mHeight != after.mHeight || before.mBitDepth != after.mBitDepth)
        return ZVDisplayChange::Mode;
    return ZVDisplayChange::None;
}

// Ends the options form in one of two ways, picked by the display flag. OK calls it directly when
// the form change could not be requested.
void ZVOptionsFormChange(uint32_t flags, uint32_t)
{
    if (gUserInterface == nullptr) return;
    // The re-made display goes with a pop of the top form; otherwise the
    // options form slides away.
    if ((flags & kzvOptionsDisplayChanged) != 0)
        gUserInterface->PostRestoreDisplayAndPop(0, nullptr);
    else
        gUserInterface->PostPopForm(nullptr, true);
}

namespace {

// Runs where the interface holds the world's write lock: the effects
// manager takes the quality now in the settings and rebuilds what the new
// detail level changes.
class ZVEffectQualityAction : public ZVAction {
public:
    // The earlier quality and level are stored in the action because the settings already hold the
    // new ones by the time it runs.
    ZVEffectQualityAction(int32_t previousQuality, uint32_t previousLevel)
        : ZVAction(false), mPreviousQuality(previousQuality), mPreviousLevel(previousLevel)
    {
    }
    long Execute() override
    {
        ZVFXManager* effects = gWorld.GetFXManager();
        if (effects == nullptr) return 0;
        // The manager's settings are taken, changed in one field and put back, so its other values
        // stay. This comes before the change call, which then works with the new quality.
        ZVFXManager::Settings settings = effects->GetSettings();
        settings.mGraphicsQuality = gRegistrySettings.mGraphicsQuality;
        effects->SetSettings(settings);
        effects->OnGraphicsQualityChangedWhileWriting(mPreviousQuality, mPreviousLevel);
        return 0;
    }

private:
    int32_t mPreviousQuality;
    uint32_t mPreviousLevel;
};

} // namespace

void ZVOptionsQueueEffectQuality(int32_t previousQuality, uint32_t previousDetailLevel)
{
    if (gUserInterface == nullptr) return;
    auto* action = new ZVEffectQualityAction(previousQuality, previousDetailLevel);
    gUserInterface->AddAction(action);
    // Gives up the creator's reference once the action is queued; the pointer is not used after
    // this.
    action->Dereference();
}

// The table is built on first use and shared by all callers. Its entries may be unset, so test one
// before calling it.
ZVOptionsServices& ZVGetOptionsServices()
{
    static ZVOptionsServices services;
    return services;
}

// Prepares the form anew at each opening. The pages are hidden before the fill, so that Show only
// notes what should appear, and the last step shows page 0 with the controls that are due there.
long ZVUIEGSEOpen::ProcessEvent(UIForm* form, UIEntity*)
{
    if (form == nullptr) return 0;
    // Must be set before any event that reads the flag can run.
    sInGame = mInGame;
    // The pages are filled hidden; the video page shows at the end.
    ShowPage(*form, kNoPage);
    // The last OK left its buttons disabled while the form went.
    for (unsigned long button : {kzvOptionsOK, kzvOptionsCancel})
        if (UIControl* control = form->GetControl(button)) control->SetEnabled(true);
    ZVOptionsFill(*form, gRegistrySettings, mInGame);
    // Goes through Show rather than setting the display mode directly, so that a button on a
    // hidden page waits for its page.
    Show(*form, kzvOptionsCredits, !mInGame);
    Show(*form, kzvOptionsCustomHotKeys, true);
    ZVBindControlTrigger(form, kzvOptionsCustomHotKeys, kzvTriggerReleased, new ZVUIEGSECustomHotKeysEvent);
    ZVBindControlTrigger(form, kzvOptionsAutoSave, kzvTriggerSliderMoved, new ZVUIEGSEAutoSaveSlider);
    ZVBindControlTrigger(form, kzvOptionsAutoSaveCount, kzvTriggerSliderMoved, new ZVUIEGSEAutoSaveSlider);
    ZVBindControlTrigger(form, kzvOptionsOK, kzvTriggerReleased, new ZVUIEGSEOk);
    ZVBindControlTrigger(form, kzvOptionsCancel, kzvTriggerReleased, new ZVUIEGSECancel);
    ZVBindControlTrigger(form, kzvOptionsBrightness, kzvTriggerSliderMoved, new ZVBrightnessSliderEvent);
    ZVBindControlTrigger(form, kzvOptionsMusicVolume, kzvTriggerSliderMoved, new ZVUIEGSEVolumeSlider(true));
    ZVBindControlTrigger(form, kzvOptionsSoundVolume, kzvTriggerSliderMoved, new ZVUIEGSEVolumeSlider(false));
    for (unsigned long page = 0; page < 3; ++page)
        ZVBindControlTrigger(form, kzvOptionsVideoTab + page, kzvTriggerReleased, new ZVUIEGSETab(page));
    // The tab event is used directly as a local object and is not handed to the form, so it needs
    // no reference count.
    ZVUIEGSETab video(0);
    video.ProcessEvent(form, nullptr);
    return 0;
}

long ZVUIEGSECustomHotKeysEvent::ProcessEvent(UIForm* form, UIEntity*)
{
    UIManager* manager = form != nullptr ? form->GetManager() : gUIManager;
    UIForm* keys = ZVGetForm(manager, kzvFormCustomHotKeys);
    if (keys == nullptr) return 0;
    // The event is bound before the push, as the form runs it on opening. Without a user interface
    // it is given a null set of hot keys.
    ZVBindFormOpenEvent(keys, new ZVUIECHKEOpenCustomHotKeys(gUserInterface != nullptr ? gUserInterface->GetHotKeys()
                                                                                        : nullptr));
    manager->Push(keys, true);
    return 0;
}

long ZVBrightnessSliderEvent::ProcessEvent(UIForm* form, UIEntity*)
{
    if (form != nullptr) ApplyBrightness(*form);
    return 0;
}

// Makes the volume heard while the slider moves: position 45 sends 0.45. The settings are not
// touched here; OK stores the value and Cancel sends the stored one again.
long ZVUIEGSEVolumeSlider::ProcessEvent(UIForm* form, UIEntity*)
{
    if (form == nullptr) return 0;
    const ZVOptionsServices& services = ZVGetOptionsServices();
    const float value = static_cast<float>(SliderValue(*form, mMusic ? kzvOptionsMusicVolume : kzvOptionsSoundVolume, 0)) / 100.0f;
    if (mMusic && services.setMusicVolume) services.setMusicVolume(value);
    if (!mMusic && services.setSoundVolume) services.setSoundVolume(value);
    return 0;
}

long ZVUIEGSEMusicQualityRadio::ProcessEvent(UIForm* form, UIEntity*)
{
    // Only on or off takes effect at once; the choice between plain music and reverb is read by
    // OK.
    if (form != nullptr) SetMusicOn(Selection(*form, kzvOptionsMusic) != kzvMusicOff);
    return 0;
}

// The remainder gives an index from 0 to 3 into the test sounds.
long ZVUIEGSETestSoundVolume::ProcessEvent(UIForm*, UIEntity*)
{
    // The sound is the screen's own choice, not the simulation's.
    if (ZVGetOptionsServices().playSound) ZVGetOptionsServices().playSound(kzvTestSounds[std::rand() % 4]);
    return 0;
}

// Hands RestoreDefaults to the question form together with this form as its data; nothing is reset
// here.
long ZVUIEGSERestoreDefault::ProcessEvent(UIForm* form, UIEntity*)
{
    if (form == nullptr || gUIManager == nullptr) return 0;
    gUIManager->OpenErrorFormEx(ZVScreenText(8534), 2, form, RestoreDefaults, nullptr, nullptr, nullptr);
    return 0;
}

// Another rendering system has other screens and modes, so both lists are refilled, again starting
// from the stored settings.
long ZVUIEGSERenderingSystemListBox::ProcessEvent(UIForm* form, UIEntity*)
{
    if (form != nullptr) FillScreens(*form, gRegistrySettings);
    return 0;
}

// Only the modes depend on the screen, so the screen list itself is left as the player set it.
long ZVUIEGSEVideoCardComboBox::ProcessEvent(UIForm* form, UIEntity*)
{
    if (form != nullptr) FillModes(*form, gRegistrySettings);
    return 0;
}

long ZVUIEGSETab::ProcessEvent(UIForm* form, UIEntity*)
{
    if (form == nullptr) return 0;
    ShowPage(*form, mPage);
    return 0;
}

// Reads the form into the live settings, writes them all, then starts what depends on them. The
// order matters: the old display choice and the old quality are kept before they are overwritten,
// and the write comes after the last setting is read. The form is not closed here but by a posted
// request at the end.
long ZVUIEGSEOk::ProcessEvent(UIForm* form, UIEntity*)
{
    if (form == nullptr) return 0;
    ZVRegistrySettings& s = gRegistrySettings;
    // Taken before any display setting changes; the comparison after the write needs the old
    // values.
    const ZVDisplayChoice before = ZVDisplayChoiceOf(s);
    ApplyBrightness(*form);
    s.mAmbientSounds = Checked(*form, kzvOptionsAmbient, s.mAmbientSounds);
    // The sliders hold the volumes the player chose: without a sound device
    // (or music) there is nothing to ask for them, and they are kept all the same.
    s.mSoundVolume = static_cast<float>(SliderValue(*form, kzvOptionsSoundVolume, std::lround(SoundVolume() * 100.0f))) / 100.0f;
    s.mMusicVolume = static_cast<float>(SliderValue(*form, kzvOptionsMusicVolume, std::lround(MusicVolume() * 100.0f))) / 100.0f;
    // The range is a divisor, so a slider with no range leaves the sound count as it was. Position
    // 16 of 64 is stored as 0.25.
    if (UISlider* count = Slider(*form, kzvOptionsSoundCount); count != nullptr && count->GetMaxRange() > 0) {
        s.mMaxSoundsFraction = static_cast<float>(count->GetCurrentRangeValue()) / static_cast<float>(count->GetMaxRange());
        const ZVOptionsServices& services = ZVGetOptionsServices();
        // Without a callback for the mixer's channels 0 is passed, which ZVSoundChannels raises to
        // the minimum.
        if (services.setMaxChannels)
            services.setMaxChannels(ZVSoundChannels(services.mixerChannels ? services.mixerChannels() : 0,
                                                    s.mMaxSoundsFraction));
    }
    // The floor of 0.01 keeps a slider at 0 from storing a sensitivity of 0, with which the mouse
    // value would be scaled away.
    s.mMouseSensitivity =
        std::max(static_cast<float>(SliderValue(*form, kzvOptionsMouseSensitivity, std::lround(s.mMouseSensitivity * 100))) / 100.0f,
                 0.01f);
    if (ZVGetOptionsServices().setMouseSensitivity) ZVGetOptionsServices().setMouseSensitivity(s.mMouseSensitivity);
    s.mSideScrollSpeed = static_cast<float>(SliderValue(*form, kzvOptionsSideScroll, std::lround(s.mSideScrollSpeed * 100))) / 100.0f;
    s.mGrabScrollSpeed = static_cast<float>(SliderValue(*form, kzvOptionsGrabScroll, std::lround(s.mGrabScrollSpeed * 100))) / 100.0f;
    // Minutes back to milliseconds: 5 becomes 300000, and 0 stays 0, which the label shows as off.
    s.mAutoSaveInterval = static_cast<int32_t>(SliderValue(*form, kzvOptionsAutoSave, s.mAutoSaveInterval / 60000) * 60000);
    s.mNumberOfAutoSaves = static_cast<int32_t>(SliderValue(*form, kzvOptionsAutoSaveCount, s.mNumberOfAutoSaves));
    s.mFormationMovement = Checked(*form, kzvOptionsFormation, s.mFormationMovement);
    // The video page: the chosen mode and the rest of the page.
    const std::vector<UWideString> rasterizers = Rasterizers(s);
    const unsigned long rasterizer = Selection(*form, kzvOptionsRenderingSystems);
    // The bound test covers an empty list, for which Selection still answers 0; the stored name
    // then stays.
    if (rasterizer < rasterizers.size()) s.mRasterizerName = rasterizers[rasterizer];
    s.mScreenID = static_cast<int32_t>(Selection(*form, kzvOptionsVideoCard));
    if (HasSelection(*form, kzvOptionsDisplayModes)) {
        // Asks again for the same filtered and sorted modes that FillModes listed, so the selected
        // line picks the mode the player saw. The new screen number must already be stored at this
        // point.
        const std::vector<ZVDisplayMode> modes = Modes(rasterizer, static_cast<unsigned long>(s.mScreenID), s);
        const unsigned long line = Selection(*form, kzvOptionsDisplayModes);
        if (line < modes.size()) {
            s.mGameWindowWidth = static_cast<int32_t>(modes[line].mWidth);
            s.mGameWindowHeight = static_cast<int32_t>(modes[line].mHeight);
            s.mGameBitDepth = static_cast<int32_t>(modes[line].mBitDepth);
            s.mTextureBitDepth = s.mGameBitDepth;
        }
    }
    s.mNetworkAdapter = static_cast<int32_t>(Selection(*form, kzvOptionsNetworkAdapter));
    s.mShowBlood = Checked(*form, kzvOptionsBlood, s.mShowBlood);
    s.mHighResolutionAnimations = Checked(*form, kzvOptionsHighResolutionAnimations, s.mHighResolutionAnimations);
    if (HasSelection(*form, kzvOptionsShadows)) s.mShadowQuality = static_cast<int32_t>(Selection(*form, kzvOptionsShadows));
    s.mRenderReflections = Checked(*form, kzvOptionsReflections, s.mRenderReflections);
    // A new graphics quality chooses the rendering techniques again.
    const int32_t previousQuality = s.mGraphicsQuality;
    // The level is signed in the settings but unsigned for the effects; a negative one is passed
    // on as 0.
    const auto previousLevel = static_cast<uint32_t>(std::max(s.mGraphicsQualityLevel, 0));
    if (UISlider* quality = Slider(*form, kzvOptionsGraphicsQuality); quality != nullptr && quality->GetDisplayMode() != 0) {
        // Undoes the reversal made when the form was filled: range 100 and position 70 give
        // quality 30. The result is capped at 100.
        const int32_t chosen =
            std::min<int32_t>(static_cast<int32_t>(quality->GetMaxRange() - quality->GetCurrentRangeValue()), 100);
        // The level is recomputed, and the callback run, only for a real change.
        if (chosen != s.mGraphicsQuality) {
            s.mGraphicsQuality = chosen;
            s.UpdateGraphicsQualityLevel();
            if (ZVGetOptionsServices().applyGraphicsQuality) ZVGetOptionsServices().applyGraphicsQuality(chosen);
        }
    }
    if (HasSelection(*form, kzvOptionsModelDetail)) s.mModelDetail = Selection(*form, kzvOptionsModelDetail) == 1 ? 1 : 0;
    // The audio page.
    if (HasSelection(*form, kzvOptionsMusic)) {
        // One list holds two settings. Choosing off also clears the reverb flag, since the line
        // cannot equal both constants.
        const unsigned long music = Selection(*form, kzvOptionsMusic);
        s.mMusicEnabled = music != kzvMusicOff;
        s.mReverbEnabled = music == kzvMusicWithReverb;
    }
    // Another sound quality puts the other quality's sound folder first.
    if (!sInGame && HasSelection(*form, kzvOptionsSoundQuality)) {
        const bool highQuality = Selection(*form, kzvOptionsSoundQuality) == 0;
        if (highQuality != s.mUseHighQualitySounds) {
            s.mUseHighQualitySounds = highQuality;
            if (ZVGetOptionsServices().rebuildSearchPaths) ZVGetOptionsServices().rebuildSearchPaths();
        }
    }
    // The interface page.
    if (HasSelection(*form, kzvOptionsMouseHand)) s.mRightHandMouseOrientation = Selection(*form, kzvOptionsMouseHand) == 0;
    UIManager::SetMouseLeftHanded(!s.mRightHandMouseOrientation);
    s.mUseAdvancedHelp = Checked(*form, kzvOptionsAdvancedHelp, s.mUseAdvancedHelp);
    if (HasSelection(*form, kzvOptionsCameraView)) {
        // The line is limited to 2 before it is stored, the same range the fill allows.
        const unsigned long view = std::min<unsigned long>(Selection(*form, kzvOptionsCameraView), 2);
        s.mCameraView = static_cast<int32_t>(view);
        const ZVOptionsServices& services = ZVGetOptionsServices();
        // The camera is left alone if it already has this view, or if there is no callback to ask
        // it.
        if (services.cameraView && services.setCameraView && services.cameraView() != view)
            services.setCameraView(static_cast<uint32_t>(view));
    }
    // Turns the line back into a behaviour through the table that FillInterface searched; the
    // limit of 3 keeps the index inside its four entries.
    if (HasSelection(*form, kzvOptionsUnitBehavior))
        s.mUnitDefaultBehavior = kzvBehaviorOfLine[std::min<unsigned long>(Selection(*form, kzvOptionsUnitBehavior), 3)];
    // Everything read from the form must be in the settings by now. A result of 0 counts as
    // success below.
    const long written = ZVRegistrySettings::WriteAll();
    // The display: another rendering system or screen is switched to (which
    // takes the configured mode), another mode of the same screen is set as
    // the form goes. Out of a game a failed write leaves the display alone.
    uint32_t flags = 0;
    if (written == 0 || sInGame) {
        // A new rendering system or screen is switched to right here, while a mere mode change
        // only raises a flag that goes along with the closing of the form.
        switch (ZVCompareDisplay(before, ZVDisplayChoiceOf(s))) {
        case ZVDisplayChange::Rasterizer:
            if (ZVGetOptionsServices().changeRasterizer)
                ZVGetOptionsServices().changeRasterizer(rasterizer, static_cast<unsigned long>(std::max(s.mScreenID, 0)));
            break;
        case ZVDisplayChange::Mode:
            flags |= kzvOptionsDisplayChanged;
            break;
        case ZVDisplayChange::None:
            break;
        }
    }
    // The reflections and the quality decide which tiles mirror units: the
    // graphics thread rebuilds the mask from the new settings at its next
    // copy step.
    ZVGraphics::PrepareReflectionMask();
    // The effects follow the quality once the world may be written; the
    // camera takes its default view again.
    ZVOptionsQueueEffectQuality(previousQuality, previousLevel);
    if (ZVGetOptionsServices().resetCameraView) ZVGetOptionsServices().resetCameraView();
    // In a game every machine learns this player's new default behaviour.
    if (sInGame && ZVGetInGameMenuServices().send)
        ZVGetInGameMenuServices().send(ZVMDefaultUnitBehavior(static_cast<uint32_t>(gWorld.mLocalPlayer),
                                                              static_cast<uint32_t>(s.mUnitDefaultBehavior)));
    // In a game the ambient sounds follow their box (only the base loop
    // with the low-quality sounds).
    if (sInGame && ZVGetOptionsServices().setAmbient)
        ZVGetOptionsServices().setAmbient(s.mAmbientSounds, !s.mUseHighQualitySounds);
    // Both buttons stay disabled while the closing request is pending, so a second press cannot
    // run this again. The open event enables them for the next time.
    if (UIControl* ok = form->GetControl(kzvOptionsOK)) ok->SetEnabled(false);
    if (UIControl* cancel = form->GetControl(kzvOptionsCancel)) cancel->SetEnabled(false);
    // The form goes after the media work already queued for the loader.
    if (!ZVRequestFormChange(flags, 0)) ZVOptionsFormChange(flags, 0);
    return 0;
}

// Sends the stored values out again for what the sliders and lists changed while the form was
// open. The volumes are still the old ones in gRegistrySettings, because only OK writes them
// there. It does not need the form, as the pop is posted for the top one.
long ZVUIEGSECancel::ProcessEvent(UIForm*, UIEntity*)
{
    const ZVOptionsServices& services = ZVGetOptionsServices();
    if (services.setMusicVolume) services.setMusicVolume(gRegistrySettings.mMusicVolume);
    if (services.setSoundVolume) services.setSoundVolume(gRegistrySettings.mSoundVolume);
    if (services.setMouseSensitivity) services.setMouseSensitivity(gRegistrySettings.mMouseSensitivity);
    SetMusicOn(gRegistrySettings.mMusicEnabled);
    UIManager::SetMouseLeftHanded(!gRegistrySettings.mRightHandMouseOrientation);
    if (gUserInterface != nullptr) gUserInterface->PostPopForm(nullptr, true);
    if (services.resetCameraView) services.resetCameraView();
    return 0;
}

// Enters the options controls in the event table, each with a function that makes a new event on
// request, so that no event object is shared between controls.
void ZVEnterOptionsRows()
{
    ZVEnterControlEvent(ZVUIEventTable::Options, 46, [](UIForm*, unsigned long) -> UIEvent* { return new ZVUIEGSECancel; });
    ZVEnterControlEvent(ZVUIEventTable::Options, 47, [](UIForm*, unsigned long) -> UIEvent* { return new ZVUIEGSERestoreDefault; });
    ZVEnterControlEvent(ZVUIEventTable::Options, 72,
                        [](UIForm*, unsigned long) -> UIEvent* { return new ZVUIEGSEVideoCardComboBox; });
    ZVEnterControlEvent(ZVUIEventTable::Options, 73,
                        [](UIForm*, unsigned long) -> UIEvent* { return new ZVUIEGSERenderingSystemListBox; });
    // The three ids can share one event because it reads the selected line from the form and not
    // from the control that fired.
    for (uint32_t id : {76u, 77u, 78u})
        ZVEnterControlEvent(ZVUIEventTable::Options, id,
                            [](UIForm*, unsigned long) -> UIEvent* { return new ZVUIEGSEMusicQualityRadio; });
    ZVEnterControlEvent(ZVUIEventTable::Options, 84,
                        [](UIForm*, unsigned long) -> UIEvent* { return new ZVUIEGSETestSoundVolume; });
    for (uint32_t id : {260u, 261u})
        ZVEnterControlEvent(ZVUIEventTable::Options, id,
                            [](UIForm*, unsigned long) -> UIEvent* { return new ZVUIEGSESoundQualityRadio; });
    // Ids 48, 49 and 50 open pages 0, 1 and 2, the same order in which the open event binds the
    // tabs.
    ZVEnterControlEvent(ZVUIEventTable::Options, 48, [](UIForm*, unsigned long) -> UIEvent* { return new ZVUIEGSETab(0); });
    ZVEnterControlEvent(ZVUIEventTable::Options, 49, [](UIForm*, unsigned long) -> UIEvent* { return new ZVUIEGSETab(1); });
    ZVEnterControlEvent(ZVUIEventTable::Options, 50, [](UIForm*, unsigned long) -> UIEvent* { return new ZVUIEGSETab(2); });
    // The flag picks the slider that is read and the volume that is set: true for music, false for
    // sounds.
    ZVEnterControlEvent(ZVUIEventTable::Options, 74,
                        [](UIForm*, unsigned long) -> UIEvent* { return new ZVUIEGSEVolumeSlider(true); });
    ZVEnterControlEvent(ZVUIEventTable::Options, 75,
                        [](UIForm*, unsigned long) -> UIEvent* { return new ZVUIEGSEVolumeSlider(false); });
}
