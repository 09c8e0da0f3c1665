/*
 * Builds the page's labels, edit boxes and buttons on the shared form and copies text between
 * those boxes and the media strings of the world's current scenario. Reload fills the boxes and
 * Apply stores them, so a Reload without an Apply before it discards what was typed. Activate and
 * Refresh lead to Reload, Deactivate and ApplyChanges to Apply, each after the base class has done
 * its part. Separately, an event on the instructions box replaces a list of string ids with the
 * texts they name.
 */
#include "halvenmoor/editor/ZVSEInstructions.h"

#include <string>

#include "corvane/ui/UIButton.h"
#include "corvane/ui/UIEditBox.h"
#include "corvane/ui/UIForm.h"
#include "corvane/ui/UITextLabel.h"
#include "halvenmoor/editor/ZVSETextFile.h"
#include "halvenmoor/editor/ZVUIFScenarioEditor.h"
#include "halvenmoor/scenario/ZVScenarioManager.h"
#include "halvenmoor/screens/ZVScreenEvents.h"
#include "halvenmoor/world/ZVWorld.h"

namespace {

// The longest single-line text the boxes take.
constexpr unsigned long kLineLength = 256;

// Looked up anew on each call, because the pointer leads into the current world's scenario manager
// and must not be kept once that world is replaced. Null when the world has no scenario manager.
ZVSMMediaStrings* Media()
{
    ZVScenarioManager* scenario = gWorld.GetScenarioManager();
    return scenario != nullptr ? &scenario->mMediaStrings : nullptr;
}

UWideString TextOf(const UIEditBox* box)
{
    UWideString text;
    if (box != nullptr) box->GetAllText(text);
    return text;
}

// Past this many digits no string id is meant: the reading stops.
constexpr size_t kLongestId = 9;

} // namespace

// Walks the text once, collecting digits until a comma or the end of the text completes an id.
// "///12,34x" gives only the text of 12: the x stops the loop early, so the pending 34 is never
// looked up.
UWideString ZVSEFindTextOfIds(const UWideString& text)
{
    const char* raw = static_cast<const char*>(text);
    const std::string all(raw != nullptr ? raw : "");
    if (all.compare(0, 3, "///") != 0) return UWideString();
    std::string result;
    std::string digits;
    // With no digits collected this adds nothing, so a doubled or trailing comma is harmless.
    auto takeId = [&] {
        if (!digits.empty()) result += static_cast<const char*>(ZVScreenText(std::stol(digits)));
        digits.clear();
    };
    size_t at = 3;
    for (; at < all.size(); ++at) {
        // Digits are kept across the line break, so an id split as "1" and "2" on two lines reads
        // as 12.
        const char c = all[at];
        // A line's end moves on to the next line.
        if (c == '\n' || c == '\r') continue;
        if (c == ',') {
            takeId();
            continue;
        }
        // A tenth digit stops the reading. Nine digits reach at most 999999999, which fits a
        // 32-bit long, so std::stol cannot overflow.
        if (c < '0' || c > '9' || digits.size() == kLongestId) break;
        digits += c;
    }
    // The end of the text ends the id read so far; a stop drops it.
    if (at == all.size()) takeId();
    return UWideString(result.c_str());
}

long ZVSEEFindText::ProcessEvent(UIForm*, UIEntity* entity)
{
    auto* box = dynamic_cast<UIEditBox*>(entity);
    if (box == nullptr) return 0;
    UWideString text;
    box->GetAllText(text);
    const UWideString found = ZVSEFindTextOfIds(text);
    if (found.GetLength() != 0) box->SetText(found);
    return 0;
}

// Each box made here also goes into mControls, which is how the destructor finds it. The counter
// is a reference, so every control created takes the next number.
UIEditBox* ZVSEInstructions::Box(unsigned long id, const GERectangle& rectangle, UIFont* font, unsigned long& counter,
                                 bool multiLine, bool shown)
{
    auto* box = new UIEditBox(id, font, multiLine ? 0 : kLineLength, false, rectangle, mForm, counter++, 0, 0, multiLine,
                              false, false);
    box->SetBgOpacity(0.4f);
    mForm->AddControl(box, mGroup);
    if (!shown) box->SetDisplayMode(0);
    mControls.push_back(box);
    return box;
}

ZVSEInstructions::ZVSEInstructions(const ZVSEPageContext& context) : ZVUIFSEMainGroup(context.mForm, context.mGroup)
{
    unsigned long& counter = *context.mControlCounter;
    struct Label {
        unsigned long id;
        long text, left, top, right;
    };
    static constexpr Label kLabels[] = {
        {1100, 20543, 630, 2, 779}, {1106, 20549, 20, 62, 779}, {1116, 30516, 20, 2, 419}, {1114, 30473, 200, 494, 599}};
    for (const Label& l : kLabels) {
        auto* label = new UITextLabel(context.mFont, l.id, GERectangle(l.left, l.top, l.right, l.top + 15L), mForm, 0,
                                      counter++, 0, 0, 0);
        label->SetText(ZVScreenText(l.text));
        label->SetBgOpacity(0.4f);
        mForm->AddControl(label, mGroup);
        mControls.push_back(label);
    }
    // The shown boxes must not overlap: the hidden movie box crosses this one, and the hidden
    // sound box has the picture box's very rectangle.
    mName = Box(kzvSEIScenarioNameBox, GERectangle(20L, 22L, 419L, 41L), context.mFont, counter, false, true);
    mInstructions = Box(kzvSEIInstructionsBox, GERectangle(20L, 80L, 779L, 479L), context.mFont, counter, true, true);
    auto* findText = new ZVSEEFindText;
    mInstructions->SetTriggerEvent(1009, findText);
    // Gives up the reference from creation, now that the box has the event.
    findText->Dereference();
    mPicture = Box(kzvSEIPictureBox, GERectangle(630L, 22L, 779L, 41L), context.mFont, counter, false, true);
    // The movie and the sound are kept as they are stored; the page shows
    // neither.
    mMovie = Box(kzvSEIMovieBox, GERectangle(325L, 22L, 474L, 41L), context.mFont, counter, false, false);
    mSound = Box(kzvSEISoundBox, GERectangle(630L, 22L, 779L, 41L), context.mFont, counter, false, false);
    // The text file: its two buttons and the name box they read.
    struct Button {
        unsigned long id;
        long text, help, top;
        UIEvent* event;
        UIButton** out;
    } const buttons[] = {{kzvSEIImportButton, 30471, 11001, 494, new ZVSEIEImport, &mImport},
                         {kzvSEIExportButton, 30472, 11002, 516, new ZVSEIEExport, &mExport}};
    for (const Button& b : buttons) {
        auto* button = new UIButton(b.id, nullptr, nullptr, nullptr, GERectangle(20L, b.top, 169L, b.top + 19), mForm,
                                    counter++, 0, 0, 0, false);
        button->SetText(ZVScreenText(b.text), GetTextStyle());
        button->SetHelpString(ZVScreenText(b.help));
        button->SetBgOpacity(0.4f);
        button->SetTriggerEvent(1008, b.event);
        b.event->Dereference();
        mForm->AddControl(button, mGroup);
        mControls.push_back(button);
        *b.out = button;
    }
    mTextFile = Box(kzvSEITextFileBox, GERectangle(200L, 516L, 599L, 535L), context.mFont, counter, false, true);
}

ZVSEInstructions::~ZVSEInstructions()
{
    // Last created goes first, and each control leaves the form before it is deleted, so the form
    // is never left pointing at a freed one.
    for (auto it = mControls.rbegin(); it != mControls.rend(); ++it) {
        mForm->RemoveControl(*it, mGroup);
        delete *it;
    }
}

void ZVSEInstructions::Reload()
{
    const ZVSMMediaStrings* media = Media();
    const UWideString none;
    mName->SetText(media != nullptr ? media->mScenarioName : none);
    mInstructions->SetText(media != nullptr ? media->mInstructions : none);
    mPicture->SetText(media != nullptr ? media->mPicture : none);
    // The hidden boxes must be filled too, since Apply writes them back and would otherwise
    // replace the stored names.
    mMovie->SetText(media != nullptr ? media->mMovie : none);
    mSound->SetText(media != nullptr ? media->mSound : none);
    mTextFile->SetText(ZVSEShownTextFileName());
}

// Overwrites all five media strings with whatever the boxes hold, so a Reload must have come
// first. The text file's name is not among them and is not stored here.
void ZVSEInstructions::Apply()
{
    ZVSMMediaStrings* media = Media();
    if (media == nullptr) return;
    media->mScenarioName = TextOf(mName);
    media->mPicture = TextOf(mPicture);
    media->mMovie = TextOf(mMovie);
    media->mSound = TextOf(mSound);
    // The whole text, every line of it.
    mInstructions->GetAllText(media->mInstructions);
}

void ZVSEInstructions::Activate()
{
    ZVUIFSEMainGroup::Activate();
    Reload();
}

void ZVSEInstructions::Refresh()
{
    ZVUIFSEMainGroup::Refresh();
    Reload();
}

void ZVSEInstructions::Deactivate()
{
    ZVUIFSEMainGroup::Deactivate();
    Apply();
}

void ZVSEInstructions::ApplyChanges()
{
    ZVUIFSEMainGroup::ApplyChanges();
    Apply();
}

ZVUIFSEMainGroup* ZVSECreateInstructionsPage(const ZVSEPageContext& context) { return new ZVSEInstructions(context); }
