/*
 * Fills the map-type picker when it opens, follows the player's clicks and writes the accepted
 * type to the game options. Opening copies the type list, lays it out into picture slots and combo
 * lines, and keeps both with the checked slot in file-level state. The select event changes just
 * the checked slot; accepting turns that slot or the combo line back into an index of the copied
 * list, so there is nothing to choose until the open event has run. Layout, choice and acceptance
 * are free functions that work on their parameters and touch none of that state.
 */
#include "halvenmoor/uishell/ZVRandomMapTypeForm.h"

#include <cstring>

#include "corvane/thread/TSReadWriteLock.h"
#include "corvane/graphics/GEBitmap.h"
#include "corvane/graphics/GETexture.h"
#include "corvane/ui/UIBackgroundKinds.h"
#include "corvane/ui/UIButton.h"
#include "corvane/ui/UIComboBox.h"
#include "corvane/ui/UIControl.h"
#include "corvane/ui/UIDisplay.h"
#include "corvane/ui/UIForm.h"
#include "corvane/ui/UIManager.h"
#include "corvane/ui/UITextLabel.h"
#include "halvenmoor/tables/ZVGameOptions.h"
#include "halvenmoor/uishell/ZVUserInterface.h"
#include "halvenmoor/world/ZVWorldServices.h"

namespace {

// The open form's layout and its checked picture (the form is laid out anew
// each time it opens).
std::vector<ZVRandomMapType> sTypes;
// The indices in the layout count into sTypes, so the two are replaced together.
ZVRandomMapLayout sLayout;
long sChecked = -1;

std::vector<ZVRandomMapType> MapTypes()
{
    const ZVRandomMapFormServices& services = ZVGetRandomMapFormServices();
    if (services.mapTypes) return services.mapTypes();
    std::vector<ZVRandomMapType> types;
    for (size_t i = 0; i < ZVRandomMap::GetMapTypeCount(); ++i) {
        ZVRandomMapType type;
        if (ZVRandomMap::GetMapType(i, type)) types.push_back(type);
    }
    return types;
}

// Binds an event made for this control alone (the control keeps the only
// reference).
void Bind(UIControl* control, unsigned long trigger, UIEvent* event)
{
    if (control != nullptr) {
        control->SetTriggerEvent(trigger, event);
    }
    // The creator's reference is dropped even when the control is missing; the event is then freed
    // instead of leaking.
    event->Dereference();
}

void Show(UIForm* form, unsigned long index, bool shown)
{
    if (UIControl* control = form->GetControl(index)) control->SetDisplayMode(shown ? 1 : 0);
}

// The type's preview picture: its own, else the default picture, else none.
GETexture* PreviewTexture(UIForm* form, const ZVRandomMapType& type)
{
    UIDisplay* display = form->GetManager() != nullptr ? form->GetManager()->GetDisplay() : nullptr;
    if (display == nullptr) return nullptr;
    // The temporary string lives to the end of the full expression, so the converted pointer stays
    // good during the GetTexture call.
    GETexture* texture = display->GetTexture(static_cast<const char*>(UWideString("textures\\") + type.GetPictureName()));
    if (texture == nullptr)
        texture = display->GetTexture(static_cast<const char*>(UWideString("textures\\") + UWideString(kRMDefaultPictureName)));
    if (texture != nullptr) UITextureBackground::ApplyInterfaceStages(*texture, -1.0f);
    return texture;
}

// The picture of a button's map type: the normal image shows the 209 x 157
// area inside the picture's two-pixel margin, the pressed one the same area
// moved up and left by two pixels; no preview leaves the button without one.
void ShowPreview(UIButton& button, GETexture* texture)
{
    GEBitmap* images[2] = {nullptr, nullptr};
    if (texture != nullptr) {
        const GERectangle& place = button.GetRectangle();
        const GERectangle areas[2] = {GERectangle(2.0f, 2.0f, 211.0f, 159.0f), GERectangle(0.0f, 0.0f, 209.0f, 157.0f)};
        for (int k = 0; k < 2; ++k) {
            images[k] = new GEBitmap();
            images[k]->SetTexture(texture);
            images[k]->ComputeStretchedCoordsAndScale(place, place, areas[k]);
        }
    }
    button.SetNormalBitmap(images[0]);
    button.SetFocusedBitmap(images[0]);
    button.SetPressedBitmap(images[1]);
    // Drops the references from creation; the button keeps the images by its own.
    for (GEBitmap* image : images)
        if (image != nullptr) image->Dereference();
}

void ClosePicker()
{
    if (gUserInterface == nullptr) return;
    gUserInterface->PostPopForm(nullptr, true);
}

} // namespace

ZVRandomMapFormServices& ZVGetRandomMapFormServices()
{
    static ZVRandomMapFormServices services;
    return services;
}

long ZVRandomMapCheckedPicture() { return sChecked; }

long ZVUIERMEOpenRandomMapForm::ProcessEvent(UIForm* form, UIEntity*)
{
    if (form == nullptr) return 0;
    sTypes = MapTypes();
    UWideString current;
    // The name is copied out under the read lock, because an acceptance writes it under the write
    // lock.
    if (TSReadWriteLock* lock = gGameOptions.GetLock()) {
        lock->ReadLock();
        current = gGameOptions.mMapType;
        lock->ReadUnlock();
    } else {
        current = gGameOptions.mMapType;
    }
    sLayout = ZVLayOutRandomMapTypes(sTypes, current);
    sChecked = sLayout.mCurrentPicture;
    // One accept and one select event are shared by the controls bound below. The references from
    // new are dropped after the last binding.
    auto* accept = new ZVUIERMEAcceptRandomMapType;
    auto* select = new ZVUIERMESelectRandomMapType;
    if (UIControl* ok = form->GetControl(kzvRandomMapOk)) ok->SetTriggerEvent(1008, accept);
    for (size_t k = 0; k < kzvRandomMapPictureSlots; ++k) {
        // Captions and pictures alternate: slot 3 has caption 8 + 6 = 14 and picture 15.
        const unsigned long caption = kzvRandomMapFirstCaption + 2 * static_cast<unsigned long>(k);
        const unsigned long picture = caption + 1;
        const bool used = k < sLayout.mPictures.size();
        Show(form, caption, used);
        Show(form, picture, used);
        if (!used) continue;
        const ZVRandomMapType& type = sTypes[sLayout.mPictures[k]];
        if (auto* label = dynamic_cast<UITextLabel*>(form->GetControl(caption))) label->SetText(type.mDisplayName);
        if (UIControl* button = form->GetControl(picture)) {
            if (auto* pictureButton = dynamic_cast<UIButton*>(button))
                ShowPreview(*pictureButton, PreviewTexture(form, type));
            button->SetTriggerEvent(1008, select);
            button->SetTriggerEvent(1004, accept);
        }
    }
    auto* combo = dynamic_cast<UIComboBox*>(form->GetControl(kzvRandomMapCombo));
    if (combo != nullptr) {
        combo->DeleteAllEntries();
        for (size_t i : sLayout.mFurther) combo->AppendLine(sTypes[i].mDisplayName);
        combo->SetDisplayMode(sLayout.mFurther.empty() ? 0 : 1);
        if (!sLayout.mFurther.empty()) {
            combo->SetTriggerEvent(1003, select);
            // mCurrentLine is -1 when the current type has a picture; converted to unsigned, that
            // would select a huge line number.
            if (sLayout.mCurrentLine >= 0) combo->SetCurrentSelection(static_cast<unsigned long>(sLayout.mCurrentLine));
        }
    }
    select->Dereference();
    accept->Dereference();
    Show(form, kzvRandomMapCaption, true);
    Bind(form->GetControl(kzvRandomMapCancel), 1008, new ZVUIERMECancel);
    return 0;
}

long ZVUIERMESelectRandomMapType::ProcessEvent(UIForm*, UIEntity* entity)
{
    auto* source = dynamic_cast<UIControl*>(entity);
    if (source == nullptr) return 0;
    const unsigned long index = source->GetIndex();
    if (index == kzvRandomMapCombo) {
        // Unchecking the picture lets the combo line count, since ZVChosenRandomMapType asks the
        // picture first.
        sChecked = -1;
        return 0;
    }
    if (index < kzvRandomMapFirstPicture) return 0;
    const unsigned long slot = (index - kzvRandomMapFirstPicture) / 2;
    // Index 13 gives slot (13 - 9) / 2 = 2. Index 12 is a caption: its distance 3 is odd, so it is
    // passed over.
    if ((index - kzvRandomMapFirstPicture) % 2 != 0 || slot >= sLayout.mPictures.size()) return 0;
    sChecked = static_cast<long>(slot);
    return 0;
}

// Resolves the choice, then closes the form and posts the lobby update even when nothing was
// chosen or the options stayed as they were.
long ZVUIERMEAcceptRandomMapType::ProcessEvent(UIForm* form, UIEntity*)
{
    long line = -1;
    if (auto* combo = dynamic_cast<UIComboBox*>(form != nullptr ? form->GetControl(kzvRandomMapCombo) : nullptr)) {
        unsigned long selected = 0;
        // Any result but 0 leaves line at -1, which counts as no combo choice.
        if (combo->GetCurrentSelection(selected) == 0) line = static_cast<long>(selected);
    }
    size_t type = 0;
    if (ZVChosenRandomMapType(sLayout, sChecked, line, type) && type < sTypes.size()) {
        ZVAcceptRandomMapType(gGameOptions, type, sTypes[type], ZVGetRandomMapFormServices().send);
    }
    ClosePicker();
    if (gUserInterface != nullptr) gUserInterface->PostLobbyOptionsChanged();
    return 0;
}

long ZVUIERMECancel::ProcessEvent(UIForm*, UIEntity*)
{
    ClosePicker();
    return 0;
}

// Deals the types out in their order and notes where the current one lands. With no matching name
// mCurrent stays 0, so the first type is marked as current; of equal names the first counts.
ZVRandomMapLayout ZVLayOutRandomMapTypes(const std::vector<ZVRandomMapType>& types, const UWideString& currentName)
{
    ZVRandomMapLayout layout;
    for (size_t i = 0; i < types.size(); ++i)
        if (types[i].mName == currentName) {
            layout.mCurrent = i;
            break;
        }
    for (size_t i = 0; i < types.size(); ++i) {
        if (types[i].mStringID != 0 && layout.mPictures.size() < kzvRandomMapPictureSlots) {
            if (i == layout.mCurrent) layout.mCurrentPicture = static_cast<long>(layout.mPictures.size());
            layout.mPictures.push_back(i);
        } else {
            if (i == layout.mCurrent) layout.mCurrentLine = static_cast<long>(layout.mFurther.size());
            layout.mFurther.push_back(i);
        }
    }
    return layout;
}

// A valid picture wins over the combo line. When false comes back, type has not been written.
bool ZVChosenRandomMapType(const ZVRandomMapLayout& layout, long checkedPicture, long comboLine, size_t& type)
{
    if (checkedPicture >= 0 && static_cast<size_t>(checkedPicture) < layout.mPictures.size()) {
        type = layout.mPictures[static_cast<size_t>(checkedPicture)];
        return true;
    }
    if (comboLine < 0 || static_cast<size_t>(comboLine) >= layout.mFurther.size()) return false;
    type = layout.mFurther[static_cast<size_t>(comboLine)];
    return true;
}

bool ZVAcceptRandomMapType(ZVGameOptions& options, size_t typeIndex, const ZVRandomMapType& type,
                           const std::function<void(int32_t kind, size_t index, const UWideString& name)>& send)
{
    const size_t length = std::strlen(static_cast<const char*>(type.mName));
    // The length counts the characters of the converted name: 64 pass, 65 are refused before the
    // lock is taken.
    if (length == 0 || length > kzvMapTypeNameLimit) return false;
    TSReadWriteLock* lock = options.GetLock();
    if (lock != nullptr) lock->WriteLock();
    // Compared under the same write lock as the change, so no other writer gets in between.
    const bool changed = !(type.mName == options.mMapType);
    if (changed) {
        // Called with the write lock held: readers of the options wait until send returns.
        if (send) send(2, typeIndex, type.mName);
        options.SetMapType(type.mName);
    }
    if (lock != nullptr) lock->WriteUnlock();
    return changed;
}
